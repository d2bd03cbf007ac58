/*
 * Drives the built command-line tool as a child process and checks its exit status, its printed
 * text and the files it leaves behind. The inputs are table files and packages encoded in the test
 * process or JSON descriptions written as text; what the tool makes or prints is compared with the
 * same library's encoders, so both sides must agree on the format. Status 0 stands for success, 1
 * for an input that fails, 2 for a bad command line and 249 for a package with a damaged trailer.
 * The last tests plant or provoke leftovers in the private work folder and expect the next run to
 * clear them.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <signal.h>

#include <chrono>
#include <thread>

#include <nlohmann/json.hpp>

#include "../package/table_test_support.h"
#include "base/cp932.h"
#include "base/file_time.h"
#include "package/byte_order.h"
#include "package/display_mode_text.h"
#include "package/object_data_writer.h"
#include "package/program_writer.h"
#include "package/work_words.h"
#include "package/work_writer.h"
#include "tool_process.h"

namespace velmora::package {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// GoogleTest builds a new fixture object for every test, so files written by one test are not seen
// by the next.
class ToolTest : public ::testing::Test {
  protected:
    using Result = ToolResult;
    // Blocks until the tool has ended, so its output files can be read at once. The captured text
    // goes through stdout.txt and stderr.txt in dir_, which the next run truncates; a Result holds
    // its own copy and stays valid. Inputs must not use those two names.
    Result Tool(std::vector<std::string> args) { return RunTool(std::move(args), dir_); }
    fs::path Write(const std::string& name, const Bytes& bytes) {
        // EXPECT rather than ASSERT, because GoogleTest's ASSERT macros return without a value and
        // so cannot be used in a function that returns a path.
        EXPECT_TRUE(WriteFileBytes(dir_ / name, bytes));
        return dir_ / name;
    }
    fs::path WriteText(const std::string& name, const std::string& text) {
        return Write(name, ToBytes(text));
    }
    // A fresh folder, with the private work folder inside it.
    velmora::package::testing::TempFolder temp_;
    // Must stay below temp_: members are initialised in declaration order, and this one reads
    // temp_.
    fs::path dir_ = temp_.path();
};

// The digest as lowercase hex, two digits for each byte, so 32 bytes give 64 characters. It is
// worked out here through OpenSSL to check the hashes that dump prints.
std::string Sha256(std::span<const uint8_t> bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        // Two digits and the closing NUL; %02x keeps the leading zero, so the byte 10 becomes
        // "0a".
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", digest[i]);
        hex += pair;
    }
    return hex;
}

// The files a run left in the private folder, beside its temporary-file list (which stays).
std::vector<fs::path> LeftInWorkFolder(const fs::path& folder, const std::string& prefix = "") {
    std::vector<fs::path> found;
    // With an error_code the iterator does not throw when the folder cannot be opened: the loop
    // then sees no entries and the result is empty.
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        // rfind from position 0 matches at the very start or not at all, which makes it a prefix
        // test. The default empty prefix matches every name.
        if (name != "Quillondef.fil" && name.rfind(prefix, 0) == 0) {
            found.push_back(entry.path());
        }
    }
    return found;
}

// The common input of most tests here. ID 4 stands before ID 2, so a dump that sorted its records
// by ID would be noticed, and the extra table belongs to no known section.
WorkContent SampleWork() {
    WorkContent work;
    // Relies on a default WorkContent already having its sections and one environment record;
    // front() on an empty list would be undefined.
    work.environment->front().frameCount = 50;
    // Text is stored in the Work as CP932 bytes, while the dump's JSON is compared with UTF-8
    // literals, so the tests cover the conversion too.
    work.environment->front().author = base::Utf8ToCp932("作者");
    work.objects->push_back({.id = 4, .name = "pic", .data = ToBytes("BMxx"), .kind = "bmp"});
    work.objects->push_back({.id = 2,
                             .name = base::Utf8ToCp932("背景"),
                             .data = BackgroundColourData(0xFF),
                             .kind = std::string(kBackgroundColourKind)});
    work.world->push_back({.id = 0, .objectName = "pic", .program1 = "key(0,show)\r\n"});
    work.extraTables.push_back({"Extra", {{FieldValue::Int(9), FieldValue::Text("x")}}});
    return work;
}

// Compares the packed file as a whole with one encoded here, so record order, default values and
// line endings all count, not just the fields the description names.
TEST_F(ToolTest, PackBuildsExactlyTheDescribedWork) {
    WriteText("pic.bmp", "BM picture");
    // The description names the picture by its bare file name, so the picture is written into the
    // folder that holds work.json.
    fs::path description = WriteText("work.json", R"json({
      "environment": {"frameCount": 120, "displayMode": {"width": 800, "height": 600, "bits": 32},
                      "speed": "25", "oneFramePerTick": 1, "author": "作者"},
      "objects": [
        {"id": 3, "name": "背景", "kind": "背景 色", "data": {"colour": 255}},
        {"id": 1, "name": "pic", "kind": "bmp", "otherData": "GraphicMoveType0,",
         "data": {"file": "pic.bmp", "compress": 9}},
        {"id": 2, "name": "seq", "kind": "連続画像",
         "data": {"sequence": [{"file": "pic.bmp"}, {}], "compressEntries": true}},
        {"id": 5, "name": "clock", "kind": "watch",
         "data": {"clock": {"format": 3, "textColour": 65280, "font": {"height": -20}}}}
      ],
      "world": [
        {"id": 7, "objectName": "pic", "keys": ["key(0,show)", "key(9,hide)\r\n"],
         "program2": {"hex": "00ff"}}
      ]
    })json");
    ASSERT_EQ(Tool({"pack", description.string(), "-o", (dir_ / "w.sav").string()}).status, 0);

    WorkContent expected;
    // Assigns the whole record: fields not listed take their defaults, and the tool must arrive at
    // the same values for settings the description leaves out.
    expected.environment->front() = {.frameCount = 120,
                                     .displayMode = DisplayModeText(800, 600, 32),
                                     .speed = "25",
                                     .oneFramePerTick = 1,
                                     .author = base::Utf8ToCp932("作者")};
    Bytes picture = ToBytes("BM picture");
    LogFont font;
    font.height = -20;
    // The objects follow the order of the description, IDs 3, 1, 2 and 5; pack must not sort them.
    expected.objects->push_back({.id = 3,
                                 .name = base::Utf8ToCp932("背景"),
                                 .data = BackgroundColourData(255),
                                 .kind = std::string(kBackgroundColourKind)});
    expected.objects->push_back({.id = 1,
                                 .name = "pic",
                                 .data = CompressedObjectData(picture, 9),
                                 .kind = "bmp",
                                 .otherData = "GraphicMoveType0,"});
    // The empty {} in the description's sequence becomes an empty entry here and keeps its place
    // instead of being dropped.
    expected.objects->push_back({.id = 2,
                                 .name = "seq",
                                 .data = SequenceBlob({CompressedSequenceEntry(picture), {}}),
                                 .kind = std::string(kSequenceKind)});
    expected.objects->push_back(
        {.id = 5, .name = "clock", .data = ClockObjectData(font, 65280, 0, 3), .kind = "watch"});
    // The first key line of the description has no line ending and the second has one, yet each
    // must end in exactly one CRLF once joined. The hex text "00ff" becomes the two bytes 0x00 and
    // 0xFF.
    expected.world->push_back({.id = 7,
                               .objectName = "pic",
                               .program1 = "key(0,show)\r\nkey(9,hide)\r\n",
                               .program2 = {0x00, 0xFF}});
    // Comparing inside EXPECT_TRUE keeps a failure from printing both files byte by byte, as
    // EXPECT_EQ would.
    EXPECT_TRUE(*ReadFileBytes(dir_ / "w.sav") == EncodeTableFile(WorkTables(expected)));

    // The same Work as packages: they unpack to the same table file.
    for (const char* name : {"w.spv", "w.scr"}) {
        // The extension given after -o selects the form of the output: .sav above gave a bare
        // table file, .spv and .scr give packages. The status is asserted before u.sav is read,
        // because the second round would otherwise find the file of the first.
        ASSERT_EQ(Tool({"pack", description.string(), "-o", (dir_ / name).string()}).status, 0);
        ASSERT_EQ(Tool({"unpack", (dir_ / name).string(), "-o", (dir_ / "u.sav").string()}).status,
                  0);
        EXPECT_TRUE(*ReadFileBytes(dir_ / "u.sav") == *ReadFileBytes(dir_ / "w.sav")) << name;
    }
    Result check = Tool({"check", (dir_ / "w.scr").string()});
    EXPECT_EQ(check.status, 0) << check.out;
    EXPECT_NE(check.out.find("work package: yes"), std::string::npos) << check.out;
}

TEST_F(ToolTest, DumpListsTablesInFileOrderAndDecodesTheSections) {
    Bytes table = EncodeTableFile(WorkTables(SampleWork()));
    fs::path sav = Write("w.sav", table);
    // A fixed old time, set after the write that would replace it. If dump rewrote its input even
    // with the same bytes, the time check further down would fail.
    base::SetFileModifiedSeconds(sav, 1100000000);
    Write("w.spv", EncodeWorkPackage(table));
    Result sav_dump = Tool({"dump", sav.string(), "--json"});
    ASSERT_EQ(sav_dump.status, 0) << sav_dump.err;
    json dump = json::parse(sav_dump.out);
    // Asserted before the indexing below: reading past the end of a const json array is undefined.
    ASSERT_EQ(dump["tables"].size(), 5u);
    EXPECT_EQ(dump["tables"][0]["name"], "[環境変数]");
    EXPECT_EQ(dump["tables"][0]["records"][0]["fields"]["author"], "作者");
    const json& objects = dump["tables"][2];
    EXPECT_EQ(objects["section"], "objects");
    EXPECT_EQ(objects["recordCount"], 2);
    EXPECT_EQ(objects["records"][0]["fields"]["id"], 4);  // file order, not ID order
    EXPECT_EQ(objects["records"][1]["fields"]["kind"], "背景 色");
    EXPECT_EQ(objects["records"][0]["fields"]["data"]["size"], 4);
    // Object data is shown by its size and hash, so "BMxx" appears as size 4 and the digest of
    // those four bytes.
    EXPECT_EQ(objects["records"][0]["fields"]["data"]["sha256"], Sha256(ToBytes("BMxx")));
    const json& extra = dump["tables"][4];
    // A table outside the known sections has a null section, and its records are described by
    // encoded length and hash instead of named fields.
    EXPECT_TRUE(extra["section"].is_null());
    Bytes record = EncodeRecord({FieldValue::Int(9), FieldValue::Text("x")});
    EXPECT_EQ(extra["records"][0]["length"], record.size());
    EXPECT_EQ(extra["records"][0]["sha256"], Sha256(record));

    json package_dump = json::parse(Tool({"dump", (dir_ / "w.spv").string(), "--json"}).out);
    // Only the tables are compared between the two dumps; they must be equal because the package
    // was made from the same table bytes.
    EXPECT_EQ(package_dump["tables"], dump["tables"]);
    EXPECT_TRUE(*ReadFileBytes(sav) == table);
    EXPECT_EQ(base::FileModifiedSeconds(sav), 1100000000);
    // The temporary copies are gone.
    EXPECT_EQ(LeftInWorkFolder(dir_ / "work"), std::vector<fs::path>{});

    Result text = Tool({"dump", sav.string()});
    EXPECT_EQ(text.status, 0);
    EXPECT_NE(text.out.find("table \"[オブジェクト　テーブル]\" (objects): data size"),
              std::string::npos)
        << text.out;
}

TEST_F(ToolTest, DamagedInputGivesItsStatusAndChangesNothing) {
    Bytes table = EncodeTableFile(WorkTables(SampleWork()));
    Bytes package = EncodeWorkPackage(table, {.chunkLength = 64});
    Bytes noTrailer = package;
    // The three damaged packages each change a single byte of a good one, so a case shows which
    // part of the package the tool blames.
    noTrailer.back() = 'X';
    Bytes badChunk = package;
    // XOR with a non-zero value is certain to change the byte, here the twelfth from the end. It
    // must fall in the compressed data and not in the trailer, since the cases expect the stream
    // to be reported.
    badChunk[package.size() - 7 - 5] ^= 0x5A;
    Bytes badMarker = package;
    // Flips the lowest bit at offset 69. The case below expects the markers to be blamed, so the
    // offset has to land in one; a change of the chunk length above can move them.
    badMarker[66 + 3] ^= 1;
    Bytes cutTable(table.begin(), table.begin() + table.size() - 9);
    struct Case {
        const char* name;
        Bytes bytes;
        std::vector<std::string> command;  // the file is appended
        int status;
        const char* message;  // in stdout or stderr
    };
    // The same damage can give different statuses: a bad trailer ends unpack and dump with 249,
    // while check reports it and ends with 1. A cut table still makes dump --json print JSON, with
    // an "error" in it.
    const Case cases[] = {
        {"w.scr", noTrailer, {"unpack", "-o", "out.sav"}, 249, "のプログラムは壊れています。"},
        {"w.spv", noTrailer, {"dump"}, 249, "のプログラムは壊れています。"},
        {"w.spv", noTrailer, {"check"}, 1, "package trailer: damaged"},
        {"w.spv", badMarker, {"check"}, 1, "package markers: damaged"},
        {"w.spv", badChunk, {"unpack", "-o", "out.sav"}, 1, "damaged"},
        {"w.spv", badChunk, {"check"}, 1, "compressed stream: damaged"},
        {"w.sav", ToBytes("not a table file at all"), {"dump"}, 1, "not a table file"},
        {"w.sav", ToBytes("not a table file at all"), {"check"}, 1, "table file: damaged"},
        {"w.sav", cutTable, {"dump", "--json"}, 1, "\"error\""},
        {"w.scr",
         EncodePackage(EncodeCompressedStream(table, {}),
                       {.programPrefix = ScreenSaverProgram({.productName = "other"})}),
         {"check"},
         1,
         "work package: no"},
    };
    for (const Case& c : cases) {
        fs::path file = Write(c.name, c.bytes);
        std::vector<std::string> args = c.command;
        // The file goes right after the command's name: {"unpack", "-o", "out.sav"} becomes
        // unpack, the file, -o, out.sav. The loop below then turns the bare out.sav into a path in
        // the test folder.
        args.insert(args.begin() + 1, file.string());
        for (std::string& arg : args) {
            if (arg == "out.sav") {
                arg = (dir_ / "out.sav").string();
            }
        }
        Result result = Tool(args);
        EXPECT_EQ(result.status, c.status) << c.command[0] << " " << c.name << ": " << result.err;
        // Both streams are searched together, because check writes its findings to stdout while
        // failures of other commands go to stderr.
        EXPECT_NE((result.out + result.err).find(c.message), std::string::npos)
            << c.command[0] << " " << c.name << ": " << result.out << result.err;
        EXPECT_TRUE(*ReadFileBytes(file) == c.bytes) << c.name;
        EXPECT_FALSE(fs::exists(dir_ / "out.sav")) << c.name;
        if (c.status == 249) {
            // The message names the damaged file the user gave, after the command's name.
            EXPECT_EQ(result.err.rfind("velmora-tool " + c.command[0] + ": " + file.string(), 0),
                      0u)
                << result.err;
        }
    }
}

TEST_F(ToolTest, BadArgumentsAreStatus2AndEveryCommandHasHelp) {
    fs::path sav = Write("w.sav", EncodeTableFile(WorkTables(SampleWork())));
    WriteText("w.txt", "neither a table file nor a package");
    // Neither w.spv nor d.json is created in this test, so status 2 rather than 1 shows that the
    // command line is judged before the input is opened. Unreadable content in w.txt is also a bad
    // argument, whereas under the name w.sav it is a damaged file with status 1.
    const std::vector<std::vector<std::string>> bad = {
        {},
        {"frobnicate"},
        {"check"},
        {"check", sav.string(), sav.string()},
        {"dump", sav.string(), "--yaml"},
        {"dump", (dir_ / "w.txt").string()},
        {"unpack", sav.string(), "-o", (dir_ / "x.sav").string()},
        {"unpack", (dir_ / "w.spv").string()},
        {"unpack", (dir_ / "w.spv").string(), "-o"},
        {"pack", (dir_ / "d.json").string()},
        {"pack", (dir_ / "d.json").string(), "-o", (dir_ / "w.zip").string()},
    };
    for (const auto& args : bad) {
        Result result = Tool(args);
        EXPECT_EQ(result.status, 2) << ::testing::PrintToString(args);
        EXPECT_FALSE(result.err.empty()) << ::testing::PrintToString(args);
    }
    for (const char* command : {"check", "unpack", "dump", "pack"}) {
        Result help = Tool({command, "--help"});
        EXPECT_EQ(help.status, 0) << command;
        EXPECT_EQ(help.out.rfind(std::string("usage: velmora-tool ") + command, 0), 0u) << command;
    }
    EXPECT_EQ(Tool({"--help"}).status, 0);
}

TEST_F(ToolTest, PackReportsBadDescriptions) {
    // One kind of mistake each: broken syntax, a number as name, a file that does not exist, a
    // digit that is not hex, an object where a list belongs, and a chunk length of zero.
    const char* descriptions[] = {
        "{ not json",
        R"({"objects": [{"name": 5}]})",
        R"({"objects": [{"name": "a", "data": {"file": "missing.bmp"}}]})",
        R"({"objects": [{"name": "a", "data": {"hex": "0g"}}]})",
        R"({"world": {"objectName": "a"}})",
        R"({"stream": {"chunkLength": 0}})",
    };
    for (const char* text : descriptions) {
        fs::path description = WriteText("d.json", text);
        Result result = Tool({"pack", description.string(), "-o", (dir_ / "w.spv").string()});
        EXPECT_EQ(result.status, 1) << text;
        // The message must name the description, also when the fault lies in a file it refers to,
        // such as missing.bmp.
        EXPECT_NE(result.err.find("d.json"), std::string::npos) << result.err;
        EXPECT_FALSE(fs::exists(dir_ / "w.spv")) << text;
    }
}

}  // namespace
}  // namespace velmora::package

namespace velmora::package {
namespace {

// dump and check tell a table file and a package by their bytes, whatever the name; an empty
// file is a table file without tables.
TEST_F(ToolTest, WorksAreToldByTheirBytesNotTheirNames) {
    Bytes table = EncodeTableFile(WorkTables(SampleWork()));
    Bytes package = EncodeWorkPackage(table, {.chunkLength = 64});
    // The dump of the plainly named table file is the reference for every non-empty case below.
    json expected = json::parse(Tool({"dump", Write("w.sav", table).string(), "--json"}).out);
    struct Case {
        const char* name;
        Bytes bytes;
        size_t tables;
        const char* checkLine;
    };
    // The names mislead in both directions: a package ends in .bin or .txt, and a bare table file
    // ends in .spv. Zero bytes count as an intact table file whichever name they have.
    const Case cases[] = {
        {"work.tbl", table, expected["tables"].size(), "table file: intact"},
        {"work.bin", package, expected["tables"].size(), "compressed stream: inflates"},
        {"work.spv.txt", package, expected["tables"].size(), "package markers: intact"},
        {"table.spv", table, expected["tables"].size(), "table file: intact"},
        {"empty.sav", {}, 0, "table file: intact, 0 tables"},
        {"empty.bin", {}, 0, "table file: intact, 0 tables"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path file = Write(c.name, c.bytes);
        Result dump = Tool({"dump", file.string(), "--json"});
        ASSERT_EQ(dump.status, 0) << dump.err;
        json tables = json::parse(dump.out)["tables"];
        EXPECT_EQ(tables.size(), c.tables);
        if (c.tables != 0) {
            EXPECT_EQ(tables, expected["tables"]);
        }
        Result check = Tool({"check", file.string()});
        EXPECT_EQ(check.status, 0) << check.out << check.err;
        EXPECT_NE(check.out.find(c.checkLine), std::string::npos) << check.out;
        // SampleWork has no sound object, so the report must not speak of sound.
        EXPECT_EQ(check.out.find("sound"), std::string::npos) << check.out;
        EXPECT_TRUE(*ReadFileBytes(file) == c.bytes);
    }
}

// Every message starts with the command's name and says what the input is.
TEST_F(ToolTest, MessagesSayWhatTheInputIs) {
    fs::create_directory(dir_ / "folder.spv");
    // A program that is not a screen saver of the authoring tool.
    fs::path program = Write("other.scr", ScreenSaverProgram({.productName = "other"}));
    struct Case {
        std::vector<std::string> args;
        const char* words;
    };
    const Case cases[] = {
        {{"check", (dir_ / "folder.spv").string()}, "is a folder"},
        {{"dump", (dir_ / "folder.spv").string()}, "is a folder"},
        {{"unpack", (dir_ / "folder.spv").string(), "-o", (dir_ / "o.sav").string()},
         "is a folder"},
        {{"info", (dir_ / "folder.spv").string()}, "is a folder"},
        {{"info", (dir_ / "missing.spv").string()}, "no such file"},
        {{"info", program.string()}, "not a screen saver made by the authoring tool"},
        {{"thumbnail", program.string(), (dir_ / "t.png").string()},
         "not a screen saver made by the authoring tool"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        Result r = Tool(c.args);
        // Status 1, not 2: these command lines are well formed, and it is the input that cannot be
        // used.
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err.rfind("velmora-tool " + c.args[0] + ": ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.words), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("(code 0)"), std::string::npos) << r.err;
    }
    Result version = Tool({"--version"});
    EXPECT_EQ(version.status, 0);
    // The whole of stdout is compared, so nothing but this one line may be printed.
    EXPECT_EQ(version.out, std::string("velmora-tool ") + VELMORA_VERSION + "\n");
}

}  // namespace
}  // namespace velmora::package

namespace velmora::package {
namespace {

// What a killed run left in the private folder goes at the start of the next tool run; a path
// the list names outside the folder is never deleted.
TEST_F(ToolTest, AToolRunPurgesWhatAKilledRunLeft) {
    const fs::path work = dir_ / "work";
    fs::path leftover = work / "big.pdh.0badf00d";
    fs::path outside = dir_ / "mine.txt";
    WriteFileBytes(leftover, ToBytes("partial cache"));
    WriteFileBytes(outside, ToBytes("the user's"));
    // The list holds one full path per line. Both files are listed, so only their place, inside or
    // outside the private folder, decides which one may be deleted.
    WriteFileBytes(work / "Quillondef.fil",
                   ToBytes(leftover.string() + "\n" + outside.string() + "\n"));
    fs::path sav = Write("w.sav", EncodeTableFile(WorkTables(SampleWork())));
    Result r = Tool({"check", sav.string()});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_FALSE(fs::exists(leftover));
    EXPECT_EQ(FileText(outside), "the user's");
}

// A real dump killed by SIGKILL while its copy of the table file exists: the signal leaves no
// chance to remove it, so the next run of the tool must.
TEST_F(ToolTest, TheCopyOfAKilledDumpGoesWithTheNextRun) {
    WorkContent work = SampleWork();
    // Adds IDs 1 to 1999 to the sample's record 0, which makes 2000 world records. A Linux pipe
    // holds 65536 bytes by default, so about 33 printed bytes per record are enough to fill it.
    for (int32_t id = 1; id < 2000; ++id) {
        work.world->push_back({.id = id, .objectName = "pic", .program1 = "key(0,show)\r\n"});
    }
    const fs::path sav = Write("many.sav", EncodeTableFile(WorkTables(work)));
    const fs::path folder = dir_ / "work";

    // The dump writes far more than a pipe holds into one that is never read: it stops there,
    // after its copy was made and before it could remove it.
    int out[2];
    // O_CLOEXEC closes both pipe ends in the tool when it starts; the copy made on descriptor 1
    // does not inherit the flag and stays open as its stdout.
    ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
    std::string program = VELMORA_TOOL_PATH;
    std::string command = "dump";
    std::string file = sav.string();
    char* argv[] = {program.data(), command.data(), file.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    pid_t pid = 0;
    // Started directly and not through RunTool, which would wait for an exit that does not come
    // while the pipe is full.
    ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Polls until the copy appears. If the deadline passes first, the loop just ends and the count
    // of leftovers below fails the test.
    while (LeftInWorkFolder(folder, "tool-").empty() &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Long enough for the copy to be complete and the dump to fill the pipe.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_EQ(kill(pid, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // The read end stays open until the dump is dead: closed earlier, the dump's next write would
    // raise SIGPIPE or fail, and it would not stay blocked.
    close(out[0]);
    // kill also succeeds on a process that has ended but was not yet waited for, so only the wait
    // status proves that SIGKILL stopped the dump.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the dump ended by itself";
    const std::vector<fs::path> left = LeftInWorkFolder(folder, "tool-");
    ASSERT_EQ(left.size(), 1u) << "the killed dump left no copy behind";

    // A second file, so that many.sav is left alone and its survival can be checked at the end.
    const fs::path small = Write("w.sav", EncodeTableFile(WorkTables(SampleWork())));
    Result r = Tool({"check", small.string()});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_FALSE(fs::exists(left.front()));
    // Covers two removals: the purge of the old copy at the start, and the check's own copy at its
    // end.
    EXPECT_TRUE(LeftInWorkFolder(folder, "tool-").empty()) << "the check's own copy stayed";
    EXPECT_TRUE(fs::exists(sav));
}

}  // namespace
}  // namespace velmora::package
