#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/fatal.h"
#include "package/table_file_recordset.h"
#include "package/work_words.h"

namespace velmora::package {

// The exit code of the quit request made when renumbering a section fails.
inline constexpr int kRenumberFailedExitCode = 256;
// The text reported for the no-current-record exception.
inline constexpr std::string_view kNoCurrentRecordText = "ｴﾗｰ ﾒｯｾｰｼﾞはありません。";

// Renumbers the records of an opened section 0 .. n-1 in the order of their old IDs. A table
// file exception on the way becomes the quit request (exit code 256) with its text; the load
// may go on until control returns to the front end.
std::optional<base::Fatal> Renumber(TableFileRecordset& section, int32_t& id);

// The object table: one record per scene object with its data, kind and settings.
class ObjectTableSection : public TableFileRecordset {
  public:
    // OpenTable on the table (its result kept in openResult), then Renumber. Table file
    // exceptions of the opening pass to the caller.
    std::optional<base::Fatal> Open(const std::filesystem::path& file);

    std::string_view TableName() const override { return kObjectTableName; }
    const std::filesystem::path& FilePath() const { return path; }

    int openResult = 0;
    int32_t id = 0;
    std::string objectName;  // "[オブジェクト名]"
    Bytes objectData;        // "[オブジェクト]"
    std::string kind;        // "[種類]"
    std::string otherData;   // "[その他データ]"
};

// The world object table: one record per placement of an object, with its key script.
class WorldTableSection : public TableFileRecordset {
  public:
    std::optional<base::Fatal> Open(const std::filesystem::path& file);

    std::string_view TableName() const override { return kWorldTableName; }
    const std::filesystem::path& FilePath() const { return path; }

    int32_t id = 0;
    std::string eventName;   // "[イベント名]"
    std::string objectName;  // "[オブジェクト名]"
    std::string position;    // "[位置]"
    std::string program1;    // "[プログラム1]": the key script
    Bytes program2;          // "[プログラム2]"
};

}  // namespace velmora::package
