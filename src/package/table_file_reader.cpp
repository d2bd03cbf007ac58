/*
 * Turns the bytes of a table file into lists of tables and records, then splits single records
 * into fields on request. ParseTableFile walks the directory once, adding up data sizes to find
 * where each area starts, and follows the record lengths inside each area. DecodeRecord takes one
 * of those records with the caller's field types, as the file stores none. Record views borrow the
 * parsed buffer, so it must outlive them; decoded fields are copies.
 */
#include "package/table_file_reader.h"

#include <algorithm>

#include "package/byte_order.h"

namespace velmora::package {

base::Expected<TableFileView> ParseTableFile(std::span<const uint8_t> file) {
    // As the table code opens it: an empty file is a table file that has no tables yet.
    if (file.empty()) {
        return TableFileView{};
    }
    if (file.size() < kTableFileHeaderSize || ReadU32(file.data()) != kTableFileMagic ||
        ReadI32(file.data() + 4) < 0) {
        return base::Unexpected{std::string("not a table file")};
    }
    // Worked out in 64 bits, so a huge count cannot overflow. Two tables give 8 + 2 * 56 = 120.
    int64_t count = ReadI32(file.data() + 4);
    int64_t directoryEnd = kTableFileHeaderSize + count * int64_t{kDirectoryEntrySize};
    if (directoryEnd > static_cast<int64_t>(file.size())) {
        return base::Unexpected{std::string("the table directory runs past the end of the file")};
    }
    TableFileView view;
    int64_t areaStart = directoryEnd;
    for (int64_t i = 0; i < count; ++i) {
        const uint8_t* entry = file.data() + kTableFileHeaderSize + i * kDirectoryEntrySize;
        TableView table;
        table.name.assign(reinterpret_cast<const char*>(entry),
                          std::find(entry, entry + kTableNameSize, uint8_t{0}) - entry);
        table.dataSize = ReadI32(entry + kTableNameSize);
        table.recordCount = ReadI32(entry + kTableNameSize + 4);
        table.areaStart = areaStart;
        // Steps over the area tag, whose value is not checked here.
        int64_t at = areaStart + 4;
        for (int32_t k = 0; k < table.recordCount; ++k) {
            if (at < 0 || at + 4 > static_cast<int64_t>(file.size())) {
                table.error = "record " + std::to_string(k) + " lies past the end of the file";
                break;
            }
            int32_t length = ReadI32(file.data() + at);
            // A length under 4 would not cover its own word, and 0 would hold the walk in place.
            if (length < 4 || at + length > static_cast<int64_t>(file.size())) {
                table.error = "record " + std::to_string(k) + " has a length out of range";
                break;
            }
            table.records.push_back(
                {at, file.subspan(static_cast<size_t>(at), static_cast<size_t>(length))});
            at += length;
        }
        if (table.dataSize < 0 && table.error.empty()) {
            table.error = "negative data size";
        }
        // A negative size counts as 0, so the next table's start does not move backwards.
        areaStart += std::max(table.dataSize, 0);
        view.tables.push_back(std::move(table));
    }
    return view;
}

std::optional<RecordImage> DecodeRecord(const RecordView& record,
                                        std::span<const FieldType> types) {
    RecordImage fields;
    size_t at = 4;
    const auto& bytes = record.bytes;
    for (FieldType type : types) {
        if (at + 4 > bytes.size()) {
            return std::nullopt;
        }
        uint32_t word = ReadU32(bytes.data() + at);
        at += 4;
        if (type == FieldType::Int32) {
            fields.push_back(FieldValue::Int(static_cast<int32_t>(word)));
            continue;
        }
        // The check above keeps `at` within the record, so this subtraction cannot wrap.
        if (word > bytes.size() - at) {
            return std::nullopt;
        }
        auto value = bytes.subspan(at, word);
        at += word;
        if (type == FieldType::Text) {
            auto end = std::find(value.begin(), value.end(), uint8_t{0});
            fields.push_back({FieldType::Text, 0, Bytes(value.begin(), end)});
        } else {
            fields.push_back(FieldValue::Data(Bytes(value.begin(), value.end())));
        }
    }
    return fields;
}

}  // namespace velmora::package
