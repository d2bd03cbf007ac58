#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/expected.h"
#include "package/table_file_format.h"
#include "package/work_writer.h"

namespace velmora::package {

// A read-only view of a whole table file in memory, tables and records in file order (the
// cursor of TableFileRecordset orders by ID instead). For inspection tools and tests.
struct RecordView {
    int64_t offset = 0;              // in the file
    std::span<const uint8_t> bytes;  // all R bytes, the length word first
};
struct TableView {
    std::string name;  // cp932, up to the first zero of the 48 bytes
    int32_t dataSize = 0;
    int32_t recordCount = 0;
    int64_t areaStart = 0;
    std::vector<RecordView> records;
    std::string error;  // the records after a damaged one are not listed
};
struct TableFileView {
    std::vector<TableView> tables;
};

// Fails (with a message) on a file that is not a table file or whose directory is cut short.
base::Expected<TableFileView> ParseTableFile(std::span<const uint8_t> file);

// The fields of a record by their types; nothing when a field runs past the record's end.
std::optional<RecordImage> DecodeRecord(const RecordView& record, std::span<const FieldType> types);

}  // namespace velmora::package
