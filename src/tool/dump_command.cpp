/*
 * Turns a Work into one JSON document and prints either that document or a text listing made from
 * it. Package or bare table file, the input first becomes a table file on disk, which is read,
 * parsed and converted table by table. The text printer sees nothing but the document, so a key
 * renamed where it is built must be renamed where it is printed too. Damage is noted along the way
 * and decides the exit status only after everything has been listed.
 */
#include <cstdio>
#include <nlohmann/json.hpp>

#include "base/cp932.h"
#include "package/compressed_stream.h"
#include "package/table_file_reader.h"
#include "package/work_writer.h"
#include "tool/section_fields.h"
#include "tool/subcommands.h"
#include "tool/tool_support.h"

namespace velmora::tool {
namespace {

using nlohmann::ordered_json;

constexpr char kHelp[] =
    "usage: velmora-tool dump FILE [--json]\n"
    "\n"
    "Lists every table of a Work (a table file or a package, told by its bytes, whatever its\n"
    "name; an empty file is a table file without tables) in file order: its name, data size, "
    "record\n"
    "count and records. Records of the known sections are decoded field by field (numbers,\n"
    "texts as UTF-8, byte fields as size and sha256); records of other tables as their length\n"
    "and sha256. A package is inflated into a temporary file; FILE is only read.\n"
    "Exit status: 0 listed, 1 damaged or unreadable, 2 bad arguments, 249 corrupt package.\n";

// The bytes of a byte field are never listed, only their count and digest, which keeps the output
// short and still lets two dumps be compared.
ordered_json FieldJson(const package::FieldValue& field) {
    switch (field.type) {
        case package::FieldType::Int32:
            return field.number;
        case package::FieldType::Text:
            return base::Cp932ToUtf8(package::AsText(field.bytes));
        case package::FieldType::Bytes:
            // The JSON library reads a braced list of pairs that start with a string as an object,
            // so this gives {"size": ..., "sha256": ...} and not nested arrays.
            return {{"size", field.bytes.size()}, {"sha256", Sha256Hex(field.bytes)}};
    }
    // Reached only by a value outside the cases above. Without a default label, compilers can warn
    // when a new field type is not handled.
    return nullptr;
}

ordered_json TableJson(const package::TableView& table) {
    const SectionSpec* section = FindSection(table.name);
    ordered_json json;
    json["name"] = base::Cp932ToUtf8(table.name);
    // The key is written as null for an unknown table instead of being left out, because PrintText
    // reads it without testing whether it exists.
    json["section"] = section ? ordered_json(section->section) : ordered_json(nullptr);
    json["dataSize"] = table.dataSize;
    json["recordCount"] = table.recordCount;
    ordered_json records = ordered_json::array();
    // Kept in the order of the section's fields, so that value i of a decoded record belongs to
    // field name i below.
    std::vector<package::FieldType> types;
    if (section) {
        for (const FieldSpec& field : section->fields) {
            types.push_back(field.type);
        }
    }
    for (const package::RecordView& record : table.records) {
        ordered_json entry;
        entry["offset"] = record.offset;
        entry["length"] = record.bytes.size();
        // No value here means either an unknown table or a record too short for its fields. Both
        // fall back to the digest of the whole record.
        auto fields = section ? package::DecodeRecord(record, types) : std::nullopt;
        if (fields) {
            ordered_json values;
            for (size_t i = 0; i < fields->size(); ++i) {
                values[std::string(section->fields[i].name)] = FieldJson((*fields)[i]);
            }
            entry["fields"] = values;
        } else {
            if (section) {
                entry["error"] = "the fields run past the record";
            }
            // Written whenever "fields" is absent; PrintText relies on finding one or the other.
            entry["sha256"] = Sha256Hex(record.bytes);
        }
        records.push_back(entry);
    }
    json["records"] = records;
    // The records read before the damage stay in the listing beside the error.
    if (!table.error.empty()) {
        json["error"] = table.error;
    }
    return json;
}

void PrintText(const ordered_json& dump) {
    std::printf("%s: %zu tables\n", dump["file"].get<std::string>().c_str(), dump["tables"].size());
    for (const auto& table : dump["tables"]) {
        // The section name is a temporary string whose characters are used by printf. It lives
        // until the end of this full expression, so the call must not be split up with the pointer
        // stored in between.
        std::printf(
            "table \"%s\"%s: data size %d, %d records\n", table["name"].get<std::string>().c_str(),
            table["section"].is_null() ? ""
                                       : (" (" + table["section"].get<std::string>() + ")").c_str(),
            table["dataSize"].get<int>(), table["recordCount"].get<int>());
        for (const auto& record : table["records"]) {
            std::printf("  record at %lld, %zu bytes:", record["offset"].get<long long>(),
                        record["length"].get<size_t>());
            if (record.contains("fields")) {
                for (const auto& [name, value] : record["fields"].items()) {
                    // Values are printed as compact JSON: a number stands bare, a text is quoted
                    // and escaped. The replace handler substitutes invalid UTF-8, where the
                    // default handler would throw.
                    std::printf(
                        " %s=%s", name.c_str(),
                        value.dump(-1, ' ', false, ordered_json::error_handler_t::replace).c_str());
                }
            } else {
                std::printf(" sha256 %s", record["sha256"].get<std::string>().c_str());
            }
            std::printf("\n");
        }
        if (table.contains("error")) {
            std::printf("  damaged: %s\n", table["error"].get<std::string>().c_str());
        }
    }
}

}  // namespace

int RunDump(const std::vector<std::string>& args) {
    auto parsed = ParseCommandArgs("dump", kHelp, args, {}, {"--json"});
    if (!parsed) {
        return parsed.error();
    }
    const ParsedArgs& a = *parsed;
    if (a.positional.size() != 1) {
        return UsageError("dump", "expected one FILE");
    }
    std::filesystem::path file = a.positional[0];
    if (auto problem = InputProblem(file)) {
        return Failure("dump", *problem);
    }
    // Tested before anything is copied. Here a file of another kind is a usage error, while the
    // check command reports it as a verdict.
    if (KindByContent(file) == WorkFileKind::Other) {
        return UsageError("dump", file.string() +
                                      " is not a Work: neither a table file nor a package (by its "
                                      "bytes)");
    }
    TableFileCopy copy = CopyTableFile(file);
    if (copy.fatal) {
        std::fprintf(stderr, "velmora-tool dump: %s\n", copy.fatal->message.c_str());
        return ExitStatusOf(*copy.fatal);
    }
    if (!copy.error.empty()) {
        return Failure("dump", copy.error);
    }
    auto bytes = package::ReadFileBytes(copy.file->path());
    if (!bytes) {
        return Failure("dump", "cannot read the table file");
    }
    auto view = package::ParseTableFile(*bytes);
    if (!view) {
        return Failure("dump", file.string() + ": " + view.error());
    }
    ordered_json dump;
    dump["file"] = file.string();
    // A stream that failed to inflate does not end the dump: the table file in the copy is still
    // read and listed, and the run counts as damaged.
    if (copy.inflateResult != package::kInflateDone) {
        dump["inflateResult"] = copy.inflateResult;
    }
    // Set as an array up front, so that a Work without tables gives [] and a size of 0, and
    // PrintText finds the key.
    dump["tables"] = ordered_json::array();
    bool damaged = copy.inflateResult != package::kInflateDone;
    for (const package::TableView& table : view->tables) {
        dump["tables"].push_back(TableJson(table));
        damaged = damaged || !table.error.empty();
    }
    if (a.flags.contains("--json")) {
        // File names on this platform can hold bytes that are not UTF-8, which the replace handler
        // turns into substitutes instead of an exception.
        std::printf("%s\n",
                    dump.dump(2, ' ', false, ordered_json::error_handler_t::replace).c_str());
    } else {
        PrintText(dump);
    }
    return damaged ? kExitFailed : kExitSound;
}

}  // namespace velmora::tool
