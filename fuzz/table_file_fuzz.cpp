// The table file on arbitrary file bytes: open one table with the field list of a section (or a
// small generic one), walk it, search a text, change, add and delete a record, then read the
// table again with a fresh cursor.
//
// Input: one control byte (bits 0-2 the table and field list, bits 3-5 which writes to make),
// then the file's bytes. Checks: a walk ends after at most record-count steps; a file that is
// not a table file is left exactly as it was; after writes that succeeded on a file without
// damage, the table reads back without being found damaged.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "package/table_file_reader.h"
#include "package/table_file_recordset.h"
#include "package/work_words.h"
#include "package/work_writer.h"

namespace {

namespace p = velmora::package;

// The variables of every layout; each layout binds some of them.
struct Variables {
    int32_t numbers[6] = {};
    std::string texts[5];
    p::Bytes bytes[2];
};

struct Layout {
    std::string_view tableName;
    std::vector<p::FieldBinding> fields;
};

std::vector<p::FieldType> TypesOf(const std::vector<p::FieldBinding>& fields) {
    std::vector<p::FieldType> types;
    for (const p::FieldBinding& field : fields) {
        types.push_back(field.type());
    }
    return types;
}

// Whether every table's records lie inside its own area and the cursor's table holds records
// whose fields fit them. Only of such a file can the cursor promise that what it writes reads
// back: in a damaged record the fields run on into whatever follows it.
bool WellFormed(std::span<const uint8_t> file, const Layout& layout) {
    const auto parsed = p::ParseTableFile(file);
    if (!parsed) {
        return false;
    }
    bool cursorTableSeen = false;
    const std::vector<p::FieldType> types = TypesOf(layout.fields);
    for (const p::TableView& table : parsed->tables) {
        const int64_t areaEnd = table.areaStart + table.dataSize;
        if (!table.error.empty() || table.recordCount < 0 ||
            areaEnd > static_cast<int64_t>(file.size()) ||
            (table.recordCount > 0 && table.dataSize < 4)) {
            return false;
        }
        const bool cursorTable = !cursorTableSeen && table.name.starts_with(layout.tableName);
        cursorTableSeen = cursorTableSeen || cursorTable;
        for (const p::RecordView& record : table.records) {
            if (record.offset + static_cast<int64_t>(record.bytes.size()) > areaEnd ||
                (cursorTable && !p::DecodeRecord(record, types))) {
                return false;
            }
        }
    }
    return true;
}

Layout MakeLayout(int which, Variables& v) {
    switch (which) {
        case 0:  // the object table
            return {p::kObjectTableName,
                    {&v.numbers[0], &v.texts[0], &v.bytes[0], &v.texts[1], &v.texts[2]}};
        case 1:  // the world-object table
            return {
                p::kWorldTableName,
                {&v.numbers[0], &v.texts[0], &v.texts[1], &v.texts[2], &v.texts[3], &v.bytes[0]}};
        case 2:  // the environment
            return {p::kEnvironmentTableName,
                    {&v.numbers[0], &v.numbers[1], &v.texts[0], &v.texts[1], &v.numbers[2],
                     &v.texts[2], &v.texts[3], &v.texts[4]}};
        case 3:  // the workspace
            return {p::kWorkspaceTableName,
                    {&v.numbers[0], &v.numbers[1], &v.numbers[2], &v.numbers[3], &v.numbers[4],
                     &v.numbers[5]}};
        default:  // a table the file may not have
            return {"t", {&v.numbers[0], &v.texts[0], &v.bytes[0]}};
    }
}

void Walk(p::TableFileRecordset& table) {
    try {
        table.MoveFirst();
    } catch (const p::NoCurrentRecord&) {
        return;
    }
    int32_t steps = 0;
    while (!table.IsEOF()) {
        table.MoveNext();
        if (++steps > table.RecordCount() + 1) {
            velmora::fuzz::CheckFailed("the cursor must reach the end after record-count moves");
        }
    }
}

// Changes the first record, appends one and deletes the first, as the control byte says. True
// when at least one write went through.
bool Write(p::TableFileRecordset& table, Variables& v, uint8_t control) {
    bool wrote = false;
    if (control & 0x08) {
        try {
            table.MoveFirst();
            table.Edit();
            v.texts[0] += "edited";
            v.bytes[0].resize(v.bytes[0].size() / 2);
            v.numbers[0] += 1;
            table.Update();
            wrote = true;
        } catch (const p::NoCurrentRecord&) {
        }
    }
    if (control & 0x10) {
        table.AddNew();
        v.numbers[0] = 99;
        v.texts[0] = "added";
        table.Update();
        wrote = true;
    }
    if (control & 0x20) {
        try {
            table.MoveFirst();
            table.Delete();
            wrote = true;
        } catch (const p::NoCurrentRecord&) {
        }
    }
    return wrote;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    velmora::fuzz::FuzzInput input(data, size);
    const uint8_t control = input.TakeByte();
    const auto fileBytes = input.Rest();
    const std::filesystem::path file = velmora::fuzz::ScratchFolder() / "work.sav";
    if (!velmora::fuzz::WriteScratchFile(file, fileBytes)) {
        return 0;
    }

    Variables v;
    bool wrote = false;
    bool wellFormed = false;
    try {
        p::TableFileRecordset table;
        Layout layout = MakeLayout(control & 7, v);
        wellFormed = WellFormed(fileBytes, layout);
        table.OpenTable(file, layout.tableName, std::move(layout.fields));
        Walk(table);
        table.FindText(1, "added");
        wrote = Write(table, v, control);
    } catch (const p::TableFileError& error) {
        if (error.reason() == p::TableFileError::Reason::NotTableFile) {
            const auto after = p::ReadFileBytes(file);
            if (!after ||
                !std::equal(after->begin(), after->end(), fileBytes.begin(), fileBytes.end())) {
                velmora::fuzz::CheckFailed("a file that is not a table file is never written");
            }
        }
        return 0;
    } catch (const p::NoCurrentRecord&) {
    }

    Variables again;
    try {
        p::TableFileRecordset table;
        Layout layout = MakeLayout(control & 7, again);
        table.OpenTable(file, layout.tableName, std::move(layout.fields));
        Walk(table);
    } catch (const p::TableFileError& error) {
        if (wrote && wellFormed && error.reason() == p::TableFileError::Reason::Corrupt) {
            velmora::fuzz::CheckFailed("what the cursor wrote it must read back");
        }
    } catch (const p::NoCurrentRecord&) {
    }
    return 0;
}
