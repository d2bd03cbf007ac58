/*
 * Opens the two tables of a table file, binding each one's variables in field order, and then
 * gives their records consecutive IDs from 0.
 */
#include "package/table_sections.h"

namespace velmora::package {

// The id must be the variable bound to the section's ID field, since the cursor loads it and
// Update writes it back. IDs 3, 7, 8 become 0, 1, 2; a record already numbered right is not
// written.
std::optional<base::Fatal> Renumber(TableFileRecordset& section, int32_t& id) {
    try {
        section.MoveFirst();
        int32_t count = section.RecordCount();
        for (int32_t i = 0; i < count; ++i) {
            if (id != i) {
                section.Edit();
                id = i;
                section.Update();
            }
            section.MoveNext();
        }
    } catch (const NoCurrentRecord&) {
        return base::Fatal{kRenumberFailedExitCode, std::string(kNoCurrentRecordText)};
    } catch (const TableFileError& error) {
        return base::Fatal{kRenumberFailedExitCode, error.what()};
    }
    return std::nullopt;
}

std::optional<base::Fatal> ObjectTableSection::Open(const std::filesystem::path& file) {
    openResult =
        OpenTable(file, kObjectTableName, {&id, &objectName, &objectData, &kind, &otherData});
    return Renumber(*this, id);
}

std::optional<base::Fatal> WorldTableSection::Open(const std::filesystem::path& file) {
    OpenTable(file, kWorldTableName,
              {&id, &eventName, &objectName, &position, &program1, &program2});
    return Renumber(*this, id);
}

}  // namespace velmora::package
