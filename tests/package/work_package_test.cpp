/*
 * Checks how a package is turned into a table file that can be opened. The tests build a package
 * in memory, write it into a TempFolder and call PrepareTableFile, which gives either the path of
 * the table file with a code or a fatal error with an exit code and a message. A .sav is used
 * where it lies; a .spv or .scr is inflated into a cache in the work folder. File times and inodes
 * show whether that cache was reused. Further tests cover damaged packages, the recognition of
 * programs by their version strings, and disks that are full or read-only.
 */
#include "package/work_package.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include "base/file_time.h"
#include "package/byte_order.h"
#include "package/pe_version_info.h"
#include "package/program_writer.h"
#include "package/work_words.h"
#include "package/work_writer.h"
#include "table_test_support.h"

namespace velmora::package {
namespace {

namespace fs = std::filesystem;
using testing::FileBytes;
using testing::TempFolder;

// The author's length sets the size of the result: a test passes a long string to get a file of
// several chunks, or two names to get tables that differ.
Bytes SampleTableFile(const std::string& author) {
    WorkContent work;
    work.environment->front().author = author;
    work.objects->push_back({.id = 0, .name = "pic", .data = ToBytes("BMdata"), .kind = "bmp"});
    return EncodeTableFile(WorkTables(work));
}

PackageSettings Settings(const TempFolder& dir) {
    return {.programPath = "/usr/bin/velmora", .workFolder = dir / "work"};
}

// For tests that expect no fatal error: one is recorded as a failure, and the empty result lets
// the test run on.
PreparedTableFile Prepare(const fs::path& path, const PackageSettings& settings) {
    auto result = PrepareTableFile(path, settings);
    if (!result) {
        ADD_FAILURE() << "fatal " << result.error().exitCode << ": " << result.error().message;
        return {};
    }
    return *result;
}

// Tells a file that was left alone from one that was replaced under the same name. If stat fails,
// the zeroed structure gives 0.
ino_t Inode(const fs::path& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_ino;
}

// The .sav does not exist here; its path is still handed back with code 0.
TEST(WorkPackage, ASavIsUsedInPlace) {
    TempFolder dir;
    PreparedTableFile prepared = Prepare(dir / "a.sav", Settings(dir));
    EXPECT_EQ(prepared.code, 0);
    EXPECT_EQ(prepared.tableFile, dir / "a.sav");
}

// The extension is matched without regard to case and picks the cache's own: W.SPV gives W.pdh,
// w.Scr gives w.ddh. The cache takes over the package's modification time, and a package whose
// time changes, here by 5 seconds, is extracted again.
TEST(WorkPackage, APackageIsInflatedIntoItsCacheOnceWhileUnchanged) {
    for (const char* name : {"w.spv", "w.scr", "W.SPV", "w.Scr"}) {
        TempFolder dir;
        Bytes table = SampleTableFile("me");
        ASSERT_TRUE(WriteFileBytes(dir / name, EncodeWorkPackage(table)));
        base::SetFileModifiedSeconds(dir / name, 1000000000);
        PreparedTableFile first = Prepare(dir / name, Settings(dir));
        std::string extension = fs::path(name).extension().string();
        bool scr = extension == ".scr" || extension == ".Scr";
        std::string cacheName = fs::path(name).stem().string() + (scr ? ".ddh" : ".pdh");
        EXPECT_EQ(first.tableFile, dir / "work" / cacheName) << name;
        EXPECT_TRUE(FileBytes(first.tableFile) == table) << name;
        EXPECT_EQ(base::FileModifiedSeconds(first.tableFile), 1000000000) << name;

        ino_t inode = Inode(first.tableFile);
        EXPECT_EQ(Prepare(dir / name, Settings(dir)).tableFile, first.tableFile);
        EXPECT_EQ(Inode(first.tableFile), inode) << name << ": extracted again";

        base::SetFileModifiedSeconds(dir / name, 1000000005);
        Prepare(dir / name, Settings(dir));
        EXPECT_NE(Inode(first.tableFile), inode) << name << ": not extracted after a change";
        EXPECT_EQ(base::FileModifiedSeconds(first.tableFile), 1000000005) << name;
    }
}

// Both packages map to same.pdh and carry the same time, so neither name nor time tells them
// apart. The third call returns to the first package and must not get the second one's table.
TEST(WorkPackage, PackagesOfTheSameNameAndTimeDoNotShareACache) {
    TempFolder dir;
    fs::create_directories(dir / "a");
    fs::create_directories(dir / "b");
    Bytes tableA = SampleTableFile("first");
    Bytes tableB = SampleTableFile("second");
    ASSERT_TRUE(WriteFileBytes(dir / "a" / "same.spv", EncodeWorkPackage(tableA)));
    ASSERT_TRUE(WriteFileBytes(dir / "b" / "same.spv", EncodeWorkPackage(tableB)));
    base::SetFileModifiedSeconds(dir / "a" / "same.spv", 1200000000);
    base::SetFileModifiedSeconds(dir / "b" / "same.spv", 1200000000);
    EXPECT_TRUE(FileBytes(Prepare(dir / "a" / "same.spv", Settings(dir)).tableFile) == tableA);
    EXPECT_TRUE(FileBytes(Prepare(dir / "b" / "same.spv", Settings(dir)).tableFile) == tableB);
    EXPECT_TRUE(FileBytes(Prepare(dir / "a" / "same.spv", Settings(dir)).tableFile) == tableA);
}

TEST(WorkPackage, ExtractionLeavesOnlyTheCacheItsIdentityAndItsLock) {
    for (bool staging : {false, true}) {
        TempFolder dir;
        // 3 MiB in chunks of 65536 bytes make at least 48 chunks.
        Bytes table = SampleTableFile(std::string(3 << 20, 'x'));  // several chunks and blocks
        ASSERT_TRUE(
            WriteFileBytes(dir / "w.spv", EncodeWorkPackage(table, {.chunkLength = 65536})));
        PackageSettings settings = Settings(dir);
        settings.staging = staging;
        PreparedTableFile prepared = Prepare(dir / "w.spv", settings);
        EXPECT_TRUE(FileBytes(prepared.tableFile) == table) << staging;
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir / "work")) {
            names.push_back(entry.path().filename().string());
        }
        // A directory is listed in no particular order, so the names are sorted before the
        // comparison.
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"w.pdh", "w.pdh.lock", "w.pdh.src"})) << staging;
    }
}

TEST(WorkPackage, AStagingCopyOfWholeBlocksOnlyInflatesTheSame) {
    // A stored (level 0) stream whose length is exactly 1 MiB: the copy reads one whole block.
    TempFolder dir;
    Bytes table;
    Bytes stream;
    // Tries table sizes from 200 bytes below 1 MiB upwards until the stream, which is slightly
    // longer than the table, is exactly 1 MiB. Subtracting the size of a table file with an empty
    // author gives the number of letters needed.
    for (size_t size = (1 << 20) - 200; size < (1 << 20); ++size) {
        table = SampleTableFile(std::string(size - SampleTableFile("").size(), 'y'));
        stream = EncodeCompressedStream(table, {.chunkLength = 1 << 20, .level = 0});
        if (stream.size() == (1 << 20)) {
            break;
        }
    }
    // Stops the test if no size in the range fitted, since a stream of another length would not
    // exercise the whole-block case.
    ASSERT_EQ(stream.size(), 1u << 20);
    ASSERT_TRUE(WriteFileBytes(dir / "w.spv", EncodePackage(stream, {})));
    PackageSettings settings = Settings(dir);
    settings.staging = true;
    EXPECT_TRUE(FileBytes(Prepare(dir / "w.spv", settings).tableFile) == table);
}

// A package that does not exist is reported through the code of a normal result, not as a fatal
// error.
TEST(WorkPackage, AMissingPackageIs18) {
    TempFolder dir;
    EXPECT_EQ(Prepare(dir / "gone.scr", Settings(dir)).code, kPackageMissing);
}

// The damaged package starts as 300 prefix bytes, two markers of 66 bytes in a row, the stream,
// and a 7-byte trailer of a 4-byte offset and END. Byte 300 + 66 + 5 therefore lies in the second
// marker. The message names the program from the settings, not the package.
TEST(WorkPackage, CorruptPackagesAreFatalWithTheProgramsPath) {
    Bytes good = EncodeWorkPackage(SampleTableFile("x"), {}, {.programPrefix = Bytes(300, 'P')});
    struct Case {
        const char* name;
        std::function<void(Bytes&)> damage;
    };
    const Case cases[] = {
        {"no END", [](Bytes& b) { b.back() = 'X'; }},
        {"trailer points elsewhere", [](Bytes& b) { StoreU32(b.data() + b.size() - 7, 10); }},
        {"trailer points past the end",
         [](Bytes& b) { StoreU32(b.data() + b.size() - 7, 0xFFFFFF00); }},
        {"second marker damaged", [](Bytes& b) { b[300 + 66 + 5] = 'x'; }},
        {"empty file", [](Bytes& b) { b.clear(); }},
        // A doubled marker without the trailer passes the check but cannot be extracted.
        {"doubled marker, no trailer", [](Bytes& b) { b.resize(b.size() - 3); }},
    };
    for (const Case& c : cases) {
        TempFolder dir;
        Bytes damaged = good;
        c.damage(damaged);
        ASSERT_TRUE(WriteFileBytes(dir / "w.scr", damaged));
        auto result = PrepareTableFile(dir / "w.scr", Settings(dir));
        ASSERT_FALSE(result.has_value()) << c.name;
        const base::Fatal& fatal = result.error();
        EXPECT_EQ(fatal.exitCode, -7) << c.name;
        EXPECT_EQ(fatal.message, "/usr/bin/velmora\n         のプログラムは壊れています。");
        EXPECT_TRUE(FileBytes(dir / "w.scr") == damaged) << c.name;
    }
}

// An empty result from CheckPackage means that the package passed. A single marker followed by
// other bytes must not end the search. The resize keeps 155 bytes, which end 10 bytes into the
// last marker, so no complete pair is left and an error is returned.
TEST(WorkPackage, CheckPackageFindsADoubledMarkerAfterASingleOne) {
    TempFolder dir;
    Bytes file = ToBytes("prefix");
    AppendBytes(file, kPackageMarker);
    AppendBytes(file, std::string_view("between"));
    AppendBytes(file, kPackageMarker);
    AppendBytes(file, kPackageMarker);
    AppendBytes(file, std::string_view("tail without trailer"));
    ASSERT_TRUE(WriteFileBytes(dir / "w.scr", file));
    EXPECT_FALSE(CheckPackage(dir / "w.scr", Settings(dir)).has_value());
    file.resize(6 + 66 + 7 + 66 + 10);  // the second pair cut
    ASSERT_TRUE(WriteFileBytes(dir / "w.scr", file));
    EXPECT_TRUE(CheckPackage(dir / "w.scr", Settings(dir)).has_value());
}

// The chunks before the damaged one are still inflated, so the cache holds the beginning of the
// table and is returned with code 0. It must not count as current, or the incomplete table would
// be taken for a finished cache later.
TEST(WorkPackage, AFailedInflationIsUsedButNotKeptAsCurrent) {
    TempFolder dir;
    Bytes table = SampleTableFile(std::string(100000, 'z'));
    Bytes package = EncodeWorkPackage(table, {.chunkLength = 4096});
    package[package.size() - 7 - 10] ^= 0x55;  // inside the last chunk
    ASSERT_TRUE(WriteFileBytes(dir / "w.spv", package));
    PreparedTableFile first = Prepare(dir / "w.spv", Settings(dir));
    EXPECT_EQ(first.code, 0);
    Bytes partial = FileBytes(first.tableFile);
    EXPECT_LT(partial.size(), table.size());
    EXPECT_TRUE(std::equal(partial.begin(), partial.end(), table.begin()));
    EXPECT_FALSE(IsCacheCurrent(dir / "w.spv", first.tableFile));
}

// The link leads to an existing folder, so the error comes from the link itself.
TEST(WorkPackage, AWorkFolderThatIsALinkIsAPlatformError) {
    TempFolder dir;
    fs::create_directories(dir / "real");
    fs::create_symlink(dir / "real", dir / "link");
    ASSERT_TRUE(WriteFileBytes(dir / "w.spv", EncodeWorkPackage(SampleTableFile(""))));
    PackageSettings settings = Settings(dir);
    settings.workFolder = dir / "link";
    auto result = PrepareTableFile(dir / "w.spv", settings);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().exitCode, 2);
}

// An accepted description is not enough: with another product name, another language block or
// different letter case the program is not recognised.
TEST(IsWorkPackage, ReadsTheVersionStringsOfBothPeFormats) {
    struct Case {
        ProgramVersion version;
        bool expected;
    };
    const Case cases[] = {
        {{}, true},
        {{.pe32plus = true}, true},
        {{.fileDescription = std::string(kProjectDescription)}, true},
        {{.fileDescription = std::string(kProjectDescription), .productName = "Other"}, false},
        {{.fileDescription = "quillon screen saver application"}, false},  // case matters
        {{.languageBlock = "040904b0"}, false},
        {{.withVersionInfo = false}, false},
    };
    for (const Case& c : cases) {
        TempFolder dir;
        Bytes program = ScreenSaverProgram(c.version);
        // The package is built with an empty stream, so the answer cannot depend on a table
        // inside.
        ASSERT_TRUE(WriteFileBytes(dir / "p.scr", EncodePackage({}, {.programPrefix = program})));
        EXPECT_EQ(IsWorkPackage(dir / "p.scr"), c.expected)
            << c.version.fileDescription << " / " << c.version.languageBlock;
    }
}

TEST(IsWorkPackage, DamagedOrForeignFilesAreNotWorkPackages) {
    Bytes program = ScreenSaverProgram();
    TempFolder dir;
    ASSERT_TRUE(WriteFileBytes(dir / "p.scr", program));
    // Shows that the undamaged program has readable version strings, so that the failures below
    // come from the cuts.
    auto strings = ReadVersionStrings(dir / "p.scr");
    ASSERT_TRUE(strings.has_value());
    EXPECT_EQ(strings->productName, std::string(kScreenSaverProductName));
    // Every cut of the program, and garbage in each header byte, is simply "not a package".
    for (size_t size = 0; size < program.size(); size += 7) {
        ASSERT_TRUE(
            WriteFileBytes(dir / "cut.scr", Bytes(program.begin(), program.begin() + size)));
        EXPECT_FALSE(IsWorkPackage(dir / "cut.scr")) << size;
    }
    // Flips the bits of one byte at a time, starting from the undamaged program in each turn.
    for (size_t at = 0; at < program.size(); ++at) {
        Bytes damaged = program;
        damaged[at] ^= 0xFF;
        ASSERT_TRUE(WriteFileBytes(dir / "bad.scr", damaged));
        IsWorkPackage(dir / "bad.scr");  // must not crash or hang; the answer may be either
    }
    ASSERT_TRUE(WriteFileBytes(dir / "text.scr", ToBytes("not an executable")));
    EXPECT_FALSE(IsWorkPackage(dir / "text.scr"));
    EXPECT_FALSE(IsWorkPackage(dir / "missing.scr"));
}

}  // namespace
}  // namespace velmora::package

namespace velmora::package {
namespace {

// A small file system of its own (tmpfs) for the disk-full and read-only cases; nothing when
// this machine does not let the test mount one (the test then says so and skips).
class SmallDisk {
  public:
    // Mounting needs rights that an ordinary user lacks; a failure is kept in mounted_ instead of
    // being raised.
    SmallDisk(const fs::path& where, const char* options) : path_(where) {
        fs::create_directories(path_);
        mounted_ = ::mount("tmpfs", path_.c_str(), "tmpfs", 0, options) == 0;
    }
    ~SmallDisk() {
        if (mounted_) {
            ::umount(path_.c_str());
        }
    }
    bool Mounted() const { return mounted_; }

  private:
    fs::path path_;
    bool mounted_ = false;
};

TEST(WorkPackage, AFullOrReadOnlyDiskSaysSo) {
    TempFolder dir;
    Bytes table = SampleTableFile(std::string(2 << 20, 'x'));
    ASSERT_TRUE(WriteFileBytes(dir / "w.spv", EncodeWorkPackage(table)));
    struct Case {
        const char* name;
        const char* options;
        const char* words;
    };
    const Case cases[] = {
        {"full", "size=256k", "the disk is full"},
        {"read-only", "size=256k,ro", "read-only disk"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Destroyed at the end of each turn, before dir, so the disk is unmounted by the time
        // TempFolder removes the folder beneath it.
        SmallDisk disk(dir / c.name, c.options);
        if (!disk.Mounted()) {
            GTEST_SKIP() << "cannot mount a small file system here (needs root)";
        }
        PackageSettings settings = Settings(dir);
        settings.workFolder = dir / c.name / "work";
        // On the full disk the work folder exists beforehand, so the failure comes while the 2 MiB
        // table is written to 256 KiB. The read-only disk cannot hold such a folder.
        if (std::string(c.name) == "full") {
            fs::create_directories(settings.workFolder);
            fs::permissions(settings.workFolder, fs::perms::owner_all, fs::perm_options::replace);
        }
        auto result = PrepareTableFile(dir / "w.spv", settings);
        ASSERT_FALSE(result.has_value());
        const base::Fatal& fatal = result.error();
        EXPECT_EQ(fatal.exitCode, 2);
        EXPECT_NE(fatal.message.find(c.words), std::string::npos) << fatal.message;
        // On the read-only disk the folder does not exist, and listing it would throw.
        if (fs::exists(settings.workFolder)) {
            for (const auto& entry : fs::directory_iterator(settings.workFolder)) {
                EXPECT_EQ(entry.path().filename(), "w.pdh.lock");  // no partial cache
            }
        }
    }
}

}  // namespace
}  // namespace velmora::package
