#pragma once

// The Work writer: the authoring side of every format Velmora reads. Tests and velmora-tool build
// Works with it: table files with any tables, records in any order and with any IDs, compressed
// streams with a chosen chunk length and zlib level, and .spv/.scr packages around them.
//
// All texts are cp932 byte strings (convert UTF-8 with base::Utf8ToCp932 first); the kind words
// and table names are in package/work_words.h. Object data helpers are in
// package/object_data_writer.h, key lines and settings words in package/key_script_writer.h,
// the program prefix of a .scr (with the version information IsWorkPackage looks for) in
// package/program_writer.h. package/table_file_reader.h reads a table file back in file order.
//
// Typical use:
//   WorkContent work;
//   work.environment->front().frameCount = 100;  // one record: 640 x 480 x 16 at 20 fps
//   work.objects->push_back({.id = 0, .name = "pic", .data = bmpBytes, .kind = "bmp"});
//   work.world->push_back({.id = 0, .objectName = "pic", .program1 = "key(0,show)\r\n"});
//   Bytes sav = EncodeTableFile(WorkTables(work));
//   Bytes spv = EncodePackage(EncodeCompressedStream(sav, {}), {});
//   WriteFileBytes("/tmp/x.spv", spv);

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "package/display_mode_text.h"
#include "package/table_file_format.h"

namespace velmora::package {

// One stored field. `bytes` holds the text (the writer adds its zero; a reader takes the bytes up
// to the first zero) or the byte array.
struct FieldValue {
    FieldType type = FieldType::Int32;
    int32_t number = 0;
    Bytes bytes{};

    static FieldValue Int(int32_t value) { return {FieldType::Int32, value, {}}; }
    static FieldValue Text(std::string_view text) { return {FieldType::Text, 0, ToBytes(text)}; }
    static FieldValue Data(Bytes data) { return {FieldType::Bytes, 0, std::move(data)}; }
};
using RecordImage = std::vector<FieldValue>;

// One table as it is written: its records in file order.
struct TableImage {
    std::string name{};  // at most 47 bytes are stored
    std::vector<RecordImage> records{};
    // A table without records gets a data area of 0 bytes; with this set, one of 4 bytes holding
    // only the area tag (as a table whose records were all deleted).
    bool tagWithoutRecords = false;
};

// The byte image of one record (its length R first) and of a whole table file.
Bytes EncodeRecord(const RecordImage& record);
Bytes EncodeTableFile(const std::vector<TableImage>& tables);

// The records of the four sections, field by field in stored order.
struct ObjectRecord {
    int32_t id = 0;
    std::string name{};       // "[オブジェクト名]"
    Bytes data{};             // "[オブジェクト]"
    std::string kind{};       // "[種類]"
    std::string otherData{};  // "[その他データ]"
};
struct WorldRecord {
    int32_t id = 0;
    std::string eventName{};   // "[イベント名]"
    std::string objectName{};  // "[オブジェクト名]"
    std::string position{};    // "[位置]"
    std::string program1{};    // "[プログラム1]": the key script
    Bytes program2{};          // "[プログラム2]"
};
struct EnvironmentRecord {
    int32_t id = 0;
    int32_t frameCount = 1001;                                // "[フレーム数]"
    std::string displayMode = DisplayModeText(640, 480, 16);  // "[画像ピクセル数]"
    std::string speed = "20";                                 // "[スピード]"
    int32_t oneFramePerTick = 0;
    std::string author{};           // "[製作者]"
    std::string applicationInfo{};  // "[アプリケーション情報]"
    std::string unused{};           // the eighth field
};
struct WorkspaceRecord {
    int32_t id = 0;
    int32_t width = 640;
    int32_t height = 480;
    int32_t x = 0;
    int32_t y = 0;
    int32_t frame = 0;
};

RecordImage ToRecord(const ObjectRecord& record);
RecordImage ToRecord(const WorldRecord& record);
RecordImage ToRecord(const EnvironmentRecord& record);
RecordImage ToRecord(const WorkspaceRecord& record);

TableImage ObjectTable(const std::vector<ObjectRecord>& records);
TableImage WorldTable(const std::vector<WorldRecord>& records);
TableImage EnvironmentTable(const std::vector<EnvironmentRecord>& records);
TableImage WorkspaceTable(const std::vector<WorkspaceRecord>& records);

// A whole Work. Each std::nullopt table is left out of the file (a missing table); an empty
// vector writes the table without records.
struct WorkContent {
    std::optional<std::vector<EnvironmentRecord>> environment = std::vector<EnvironmentRecord>{{}};
    std::optional<std::vector<WorkspaceRecord>> workspace = std::vector<WorkspaceRecord>{{}};
    std::optional<std::vector<ObjectRecord>> objects = std::vector<ObjectRecord>{};
    std::optional<std::vector<WorldRecord>> world = std::vector<WorldRecord>{};
    std::vector<TableImage> extraTables{};  // written after the four
};
// The tables in the order environment, workspace, objects, world, extras (the order can be
// changed on the result before encoding).
std::vector<TableImage> WorkTables(const WorkContent& work);

// A CompressedStream: format word 0, reserved, 64-bit total length, chunk length C, reserved,
// then each chunk as its compressed length and one zlib stream made by compress2.
struct StreamOptions {
    uint32_t chunkLength = 1u << 20;
    int level = 6;
    unsigned threads = 1;    // chunks may be compressed in parallel; the bytes do not change
    uint32_t reserved1 = 0;  // the two reserved words, ignored by the reader
    uint32_t reserved2 = 0;
};
Bytes EncodeCompressedStream(std::span<const uint8_t> data, const StreamOptions& options);

// A package (.spv or .scr): the program prefix (empty for a .spv; for a .scr the screen-saver
// program, see ScreenSaverProgram), the marker twice, 17 reserved bytes, the payload, then the
// marker's offset as 32 bits and "END".
struct PackageOptions {
    Bytes programPrefix{};
    std::array<uint8_t, 17> reserved{};
};
Bytes EncodePackage(std::span<const uint8_t> payload, const PackageOptions& options);

// Table file -> compressed stream -> package in one call.
Bytes EncodeWorkPackage(const Bytes& tableFile, const StreamOptions& stream = {},
                        const PackageOptions& package = {});

// Writes (creating or replacing) a file with `bytes`, whole or not at all: under a new name beside
// it, then renamed into place, so a link at `path` is replaced itself and the file it leads to is
// never written. False when that fails.
bool WriteFileBytes(const std::filesystem::path& path, std::span<const uint8_t> bytes);
// Reads a whole file; nothing when it cannot be read.
std::optional<Bytes> ReadFileBytes(const std::filesystem::path& path);

}  // namespace velmora::package
