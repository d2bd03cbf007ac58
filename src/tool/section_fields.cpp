/*
 * Supplies the table that ties a section's JSON name to its table name and typed fields.
 * KnownSections builds it and FindSection searches it by table name.
 */
#include "tool/section_fields.h"

#include "package/work_words.h"

namespace velmora::tool {

using package::FieldType;

// Built on the first call and kept until the program ends, so references and pointers into it stay
// valid.
const std::vector<SectionSpec>& KnownSections() {
    static const std::vector<SectionSpec> sections = {
        {"environment",
         package::kEnvironmentTableName,
         {{"id", FieldType::Int32},
          {"frameCount", FieldType::Int32},
          {"displayMode", FieldType::Text},
          {"speed", FieldType::Text},
          {"oneFramePerTick", FieldType::Int32},
          {"author", FieldType::Text},
          {"applicationInfo", FieldType::Text},
          {"unused", FieldType::Text}}},
        {"workspace",
         package::kWorkspaceTableName,
         {{"id", FieldType::Int32},
          {"width", FieldType::Int32},
          {"height", FieldType::Int32},
          {"x", FieldType::Int32},
          {"y", FieldType::Int32},
          {"frame", FieldType::Int32}}},
        {"objects",
         package::kObjectTableName,
         {{"id", FieldType::Int32},
          {"name", FieldType::Text},
          {"data", FieldType::Bytes},
          {"kind", FieldType::Text},
          {"otherData", FieldType::Text}}},
        {"world",
         package::kWorldTableName,
         {{"id", FieldType::Int32},
          {"eventName", FieldType::Text},
          {"objectName", FieldType::Text},
          {"position", FieldType::Text},
          {"program1", FieldType::Text},
          {"program2", FieldType::Bytes}}},
    };
    return sections;
}

// Compares bytes exactly, without folding case or converting the encoding, so the caller passes
// the name in cp932. The result points into the static list and is not to be freed.
const SectionSpec* FindSection(std::string_view tableName) {
    for (const SectionSpec& section : KnownSections()) {
        if (section.tableName == tableName) {
            return &section;
        }
    }
    return nullptr;
}

}  // namespace velmora::tool
