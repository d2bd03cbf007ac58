/*
 * Turns a Work held in memory into bytes, one finished buffer per stage. WorkTables gathers the
 * records into table images, EncodeTableFile lays these out as a table file,
 * EncodeCompressedStream cuts that into chunks compressed on their own, and EncodePackage wraps
 * the result between markers and a trailer. Each stage needs the complete output of the one
 * before, because sizes and offsets are written from finished buffers. The stages keep no state
 * between calls; threads appear only inside the compression stage and are given separate chunks.
 */
#include "package/work_writer.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>

#include "base/input_file.h"
#include "base/joining_thread.h"
#include "base/output_file.h"
#include "package/byte_order.h"
#include "package/work_words.h"

namespace velmora::package {
namespace {

// No type code is written, so the stored order of the fields alone tells how to read them. A
// text's length counts its closing zero: "pic" is stored as 4, three characters and a zero. A byte
// array stores its bare size, and a number has no length at all.
void AppendField(Bytes& out, const FieldValue& field) {
    switch (field.type) {
        case FieldType::Int32:
            AppendI32(out, field.number);
            break;
        case FieldType::Text:
            AppendU32(out, static_cast<uint32_t>(field.bytes.size() + 1));
            AppendBytes(out, field.bytes);
            AppendByte(out, 0);
            break;
        case FieldType::Bytes:
            AppendU32(out, static_cast<uint32_t>(field.bytes.size()));
            AppendBytes(out, field.bytes);
            break;
    }
}

Bytes CompressChunk(std::span<const uint8_t> chunk, int level) {
    // compressBound gives the worst case for this input size, so data that does not shrink still
    // fits the buffer.
    uLongf size = compressBound(static_cast<uLong>(chunk.size()));
    Bytes out(size);
    if (compress2(out.data(), &size, chunk.data(), static_cast<uLong>(chunk.size()), level) !=
        Z_OK) {
        return {};
    }
    // compress2 has replaced the capacity in size with the real length; the unused tail must not
    // reach the stream.
    out.resize(size);
    return out;
}

}  // namespace

Bytes EncodeRecord(const RecordImage& record) {
    // Room for the length, which is known only after the fields are appended. It counts these 4
    // bytes too: a record with a single number is stored with length 8.
    Bytes out(4);
    for (const FieldValue& field : record) {
        AppendField(out, field);
    }
    StoreU32(out.data(), static_cast<uint32_t>(out.size()));
    return out;
}

Bytes EncodeTableFile(const std::vector<TableImage>& tables) {
    // The directory comes before the data areas but holds their sizes, so the areas are built
    // first and kept aside.
    std::vector<Bytes> areas;
    for (const TableImage& table : tables) {
        Bytes area;
        // The tag stands once per area, ahead of the first record, and counts in the area's size:
        // one record of 8 bytes makes an area of 12.
        if (!table.records.empty() || table.tagWithoutRecords) {
            AppendU32(area, kAreaTag);
        }
        for (const RecordImage& record : table.records) {
            AppendBytes(area, EncodeRecord(record));
        }
        areas.push_back(std::move(area));
    }
    Bytes out;
    AppendU32(out, kTableFileMagic);
    AppendU32(out, static_cast<uint32_t>(tables.size()));
    for (size_t i = 0; i < tables.size(); ++i) {
        // The zeroed array pads a shorter name with zeros up to the fixed width; a longer one is
        // cut before the copy so that it cannot run past the array.
        uint8_t name[kTableNameSize] = {};
        std::string_view stored = std::string_view(tables[i].name).substr(0, kMaxTableNameLength);
        std::copy(stored.begin(), stored.end(), name);
        AppendRaw(out, name, kTableNameSize);
        AppendU32(out, static_cast<uint32_t>(areas[i].size()));
        AppendU32(out, static_cast<uint32_t>(tables[i].records.size()));
    }
    // No offsets are stored. An area's place follows from the sizes before it, so this order must
    // match the directory's.
    for (const Bytes& area : areas) {
        AppendBytes(out, area);
    }
    return out;
}

// In this and the following overloads the order of the list is the file's column order. Moving an
// entry changes the format, since no column names are written.
RecordImage ToRecord(const ObjectRecord& r) {
    return {FieldValue::Int(r.id), FieldValue::Text(r.name), FieldValue::Data(r.data),
            FieldValue::Text(r.kind), FieldValue::Text(r.otherData)};
}

RecordImage ToRecord(const WorldRecord& r) {
    return {FieldValue::Int(r.id),          FieldValue::Text(r.eventName),
            FieldValue::Text(r.objectName), FieldValue::Text(r.position),
            FieldValue::Text(r.program1),   FieldValue::Data(r.program2)};
}

RecordImage ToRecord(const EnvironmentRecord& r) {
    return {FieldValue::Int(r.id),
            FieldValue::Int(r.frameCount),
            FieldValue::Text(r.displayMode),
            FieldValue::Text(r.speed),
            FieldValue::Int(r.oneFramePerTick),
            FieldValue::Text(r.author),
            FieldValue::Text(r.applicationInfo),
            FieldValue::Text(r.unused)};
}

RecordImage ToRecord(const WorkspaceRecord& r) {
    return {FieldValue::Int(r.id), FieldValue::Int(r.width), FieldValue::Int(r.height),
            FieldValue::Int(r.x),  FieldValue::Int(r.y),     FieldValue::Int(r.frame)};
}

namespace {

// The overload of ToRecord is picked by the record type. The tag flag stays false, so an empty
// vector gives a data area of 0 bytes.
template <typename Record>
TableImage MakeTable(std::string_view name, const std::vector<Record>& records) {
    TableImage table{std::string(name), {}, false};
    for (const Record& record : records) {
        table.records.push_back(ToRecord(record));
    }
    return table;
}

}  // namespace

TableImage ObjectTable(const std::vector<ObjectRecord>& records) {
    return MakeTable(kObjectTableName, records);
}
TableImage WorldTable(const std::vector<WorldRecord>& records) {
    return MakeTable(kWorldTableName, records);
}
TableImage EnvironmentTable(const std::vector<EnvironmentRecord>& records) {
    return MakeTable(kEnvironmentTableName, records);
}
TableImage WorkspaceTable(const std::vector<WorkspaceRecord>& records) {
    return MakeTable(kWorkspaceTableName, records);
}

std::vector<TableImage> WorkTables(const WorkContent& work) {
    std::vector<TableImage> tables;
    if (work.environment) {
        tables.push_back(EnvironmentTable(*work.environment));
    }
    if (work.workspace) {
        tables.push_back(WorkspaceTable(*work.workspace));
    }
    if (work.objects) {
        tables.push_back(ObjectTable(*work.objects));
    }
    if (work.world) {
        tables.push_back(WorldTable(*work.world));
    }
    // Names are not compared, so an extra table may repeat the name of one of the four.
    tables.insert(tables.end(), work.extraTables.begin(), work.extraTables.end());
    return tables;
}

Bytes EncodeCompressedStream(std::span<const uint8_t> data, const StreamOptions& options) {
    Bytes out;
    AppendU32(out, 0);
    AppendU32(out, options.reserved1);
    // The length before compression, not the size of the chunks that follow.
    AppendU64(out, data.size());
    AppendU32(out, options.chunkLength);
    AppendU32(out, options.reserved2);
    // Prevents the division by zero below; the result is then just the 24 header bytes.
    if (options.chunkLength == 0) {
        return out;
    }
    // Rounds up so that a partial last chunk counts: 2,500,000 bytes in chunks of 1,048,576 give
    // 3, the last holding 402,848. Empty data gives no chunks.
    size_t count = (data.size() + options.chunkLength - 1) / options.chunkLength;
    std::vector<Bytes> chunks(count);
    // Each call writes only its own slot of a vector that is already at full size, so the threads
    // need no lock.
    auto compressOne = [&](size_t i) {
        size_t begin = i * options.chunkLength;
        size_t length = std::min<size_t>(options.chunkLength, data.size() - begin);
        chunks[i] = CompressChunk(data.subspan(begin, length), options.level);
    };
    // At most one thread per chunk and at least one in total: 8 threads asked for 3 chunks become
    // 3, and 0 becomes 1.
    unsigned threads =
        std::max(1u, static_cast<unsigned>(std::min<size_t>(options.threads, count)));
    if (threads == 1) {
        for (size_t i = 0; i < count; ++i) {
            compressOne(i);
        }
    } else {
        // The atomic increment hands each index to exactly one thread, and a thread that finishes
        // early simply takes the next one.
        std::atomic<size_t> next{0};
        auto work = [&] {
            for (size_t i = next++; i < count; i = next++) {
                compressOne(i);
            }
        };
        // Declared after next and work, so it is destroyed first, while both still exist for the
        // running threads. Reading the chunks below relies on that destruction waiting for the
        // threads.
        std::vector<base::JoiningThread> pool;
        pool.reserve(threads - 1);
        for (unsigned t = 1; t < threads; ++t) {
            try {
                pool.emplace_back(work);
            } catch (const std::system_error&) {
                break;  // a process at its thread limit: fewer hands, the same chunks
            }
        }
        // This thread takes part, so the chunks are compressed even when no other one started.
        work();
    }
    // Joined by index, not by order of completion, which keeps the bytes the same for any thread
    // count.
    for (const Bytes& chunk : chunks) {
        AppendU32(out, static_cast<uint32_t>(chunk.size()));
        AppendBytes(out, chunk);
    }
    return out;
}

Bytes EncodePackage(std::span<const uint8_t> payload, const PackageOptions& options) {
    Bytes out = options.programPrefix;
    // The marker begins right after the prefix, so its offset is the prefix's size, 0 when there
    // is none.
    uint32_t markerOffset = static_cast<uint32_t>(out.size());
    AppendBytes(out, kPackageMarker);
    AppendBytes(out, kPackageMarker);
    AppendRaw(out, options.reserved.data(), options.reserved.size());
    AppendBytes(out, payload);
    // These last 7 bytes have a fixed size, so the marker can be located from the end of the file
    // whatever the prefix's length.
    AppendU32(out, markerOffset);
    AppendBytes(out, std::string_view("END"));
    return out;
}

Bytes EncodeWorkPackage(const Bytes& tableFile, const StreamOptions& stream,
                        const PackageOptions& package) {
    return EncodePackage(EncodeCompressedStream(tableFile, stream), package);
}

bool WriteFileBytes(const std::filesystem::path& path, std::span<const uint8_t> bytes) {
    // The call returns a value only on failure; its details are dropped here.
    return !base::WriteFileReplacing(path, bytes).has_value();
}

std::optional<Bytes> ReadFileBytes(const std::filesystem::path& path) {
    auto bytes = base::ReadRegularFile(path);
    if (!bytes) {
        return std::nullopt;
    }
    return std::move(bytes).value();
}

}  // namespace velmora::package
