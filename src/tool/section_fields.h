#pragma once

#include <string_view>
#include <vector>

#include "package/table_file_format.h"

namespace velmora::tool {

// The fields of the tables the sections know, with the names the JSON forms of dump and pack
// use for them.
struct FieldSpec {
    std::string_view name;
    package::FieldType type;
};
struct SectionSpec {
    std::string_view section;    // "environment", "workspace", "objects", "world"
    std::string_view tableName;  // cp932
    std::vector<FieldSpec> fields;
};

const std::vector<SectionSpec>& KnownSections();
// The section whose table has exactly this name, or nullptr.
const SectionSpec* FindSection(std::string_view tableName);

}  // namespace velmora::tool
