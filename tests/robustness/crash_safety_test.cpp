// What a process that is killed leaves behind: never a cache that a later opening takes as
// current, and no temporary copy that the next normal run does not remove; the user's files are
// only ever read.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

#include "base/file_time.h"
#include "base/temp_file_list.h"
#include "base/work_folder.h"
#include "loader/load_media.h"
#include "loader/working_copy.h"
#include "package/work_package.h"
#include "package/work_words.h"
#include "package/work_writer.h"
#include "render/display_mode_list.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using package::Bytes;

class CrashSafetyTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/velmora-robustness-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        work_ = root_ / "work";
        user_ = root_ / "user";
        fs::create_directories(user_);
        ASSERT_EQ(setenv("VELMORA_WORK_DIR", work_.c_str(), 1), 0);
        ASSERT_TRUE(base::PrivateWorkFolder().has_value());
        settings_.programPath = "/usr/bin/velmora";
        settings_.workFolder = work_;
        settings_.threads = 1;
    }
    void TearDown() override {
        unsetenv("VELMORA_WORK_DIR");
        fs::remove_all(root_);
    }

    // A Work whose extraction takes a while: tens of megabytes that inflate chunk by chunk.
    static const Bytes& LargeTableFile() {
        static const Bytes table = [] {
            Bytes data(24u << 20);
            uint32_t state = 12345;
            for (auto& byte : data) {
                state = state * 1103515245u + 12345u;
                byte = static_cast<uint8_t>((state >> 16) & 0x0F);  // compresses, not too well
            }
            package::WorkContent work;
            work.objects->push_back(
                {.id = 0, .name = "big", .data = std::move(data), .kind = "bmp"});
            return package::EncodeTableFile(package::WorkTables(work));
        }();
        return table;
    }

    fs::path WriteLargePackage(const std::string& name) {
        fs::path path = user_ / name;
        EXPECT_TRUE(package::WriteFileBytes(
            path,
            package::EncodeWorkPackage(LargeTableFile(), {.chunkLength = 1u << 18, .level = 1})));
        return path;
    }

    // Files of the work folder whose names start with `prefix`, other than `except`.
    std::vector<fs::path> WorkFiles(const std::string& prefix, const fs::path& except = {}) const {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(work_)) {
            if (entry.path().filename().string().starts_with(prefix) && entry.path() != except) {
                found.push_back(entry.path());
            }
        }
        return found;
    }

    // Runs `work` in a child process and kills it (SIGKILL) as soon as `ready` holds, or lets
    // it finish. True when the child was killed before it ended by itself.
    static bool RunAndKill(const std::function<void()>& work, const std::function<bool()>& ready) {
        pid_t child = fork();
        if (child == 0) {
            work();
            _exit(0);
        }
        bool killed = false;
        int status = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            if (waitpid(child, &status, WNOHANG) == child) {
                return false;
            }
            if (ready()) {
                kill(child, SIGKILL);
                killed = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        if (!killed) {
            kill(child, SIGKILL);
        }
        waitpid(child, &status, 0);
        return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    }

    fs::path root_, work_, user_;
    package::PackageSettings settings_;
};

TEST_F(CrashSafetyTest, AnExtractionKilledHalfwayNeverLeavesACurrentCache) {
    const fs::path package = WriteLargePackage("big.spv");
    const auto packageBytes = package::ReadFileBytes(package);
    const auto packageTime = base::FileModifiedSeconds(package);
    const fs::path cache = package::CacheFileFor(package, work_);

    // Killed at growing amounts of written output: never a current cache afterwards.
    int interrupted = 0;
    for (uintmax_t written : {uintmax_t{0}, uintmax_t{1} << 20, uintmax_t{8} << 20}) {
        auto partOut = [&] {
            for (const fs::path& part : WorkFiles("big.pdh.")) {
                std::error_code error;
                if (fs::file_size(part, error) > written && !error) {
                    return true;
                }
            }
            return false;
        };
        auto extract = [&] { package::PrepareTableFile(package, settings_); };
        if (RunAndKill(extract, partOut)) {
            ++interrupted;
            EXPECT_FALSE(package::IsCacheCurrent(package, cache)) << "killed after " << written;
        }
    }
    EXPECT_GT(interrupted, 0) << "no extraction was caught halfway";

    // The next opening extracts again and gets the whole Work.
    auto prepared = package::PrepareTableFile(package, settings_);
    ASSERT_TRUE(prepared.has_value());
    EXPECT_EQ(prepared->tableFile, cache);
    EXPECT_TRUE(package::IsCacheCurrent(package, cache));
    EXPECT_EQ(package::ReadFileBytes(cache), LargeTableFile());
    EXPECT_EQ(package::ReadFileBytes(package), packageBytes);
    EXPECT_EQ(base::FileModifiedSeconds(package), packageTime);
}

TEST_F(CrashSafetyTest, WhatAKilledRunLeftIsPurgedByTheNextNormalRun) {
    const fs::path package = WriteLargePackage("big.scr");
    const fs::path save = user_ / "mine.sav";
    ASSERT_TRUE(package::WriteFileBytes(save, LargeTableFile()));
    const auto saveTime = base::FileModifiedSeconds(save);
    const fs::path cache = package::CacheFileFor(package, work_);

    // A run that made a working copy of the .sav and was extracting the package when it died.
    auto run = [&] {
        base::ProcessTempFileList().Open(work_);
        auto copy = loader::WorkingCopy::Make(save);
        package::PrepareTableFile(package, settings_);
    };
    auto extracting = [&] {
        for (const fs::path& part : WorkFiles("big.ddh.")) {
            std::error_code error;
            if (fs::file_size(part, error) > 0 && !error) {
                return true;
            }
        }
        return false;
    };
    ASSERT_TRUE(RunAndKill(run, extracting));
    ASSERT_FALSE(WorkFiles("work-").empty()) << "the working copy was not left behind";
    ASSERT_FALSE(WorkFiles("big.ddh.").empty()) << "no partial extraction was left behind";

    // The next run ends normally: its purge removes both; the user's files are as they were.
    base::TempFileList next;
    ASSERT_TRUE(next.Open(work_));
    next.PurgeTempFiles();
    EXPECT_TRUE(WorkFiles("work-").empty());
    // Only the cache's lock file stays (it is reused, never a copy of anything).
    EXPECT_TRUE(WorkFiles("big.ddh.", work_ / "big.ddh.lock").empty());
    EXPECT_FALSE(package::IsCacheCurrent(package, cache));
    EXPECT_EQ(package::ReadFileBytes(save), LargeTableFile());
    EXPECT_EQ(base::FileModifiedSeconds(save), saveTime);
}

// Loading renumbers records, adds the missing environment record and deletes records it cannot
// use: all of it happens in the cache or a private copy, never in the file the user opened.
TEST_F(CrashSafetyTest, OpeningWorksNeverWritesTheUsersFiles) {
    package::WorkContent work;
    work.environment = std::vector<package::EnvironmentRecord>{};  // no record: one is added
    work.objects->push_back({.id = 7, .name = "words", .data = {}, .kind = "bmp"});
    work.objects->push_back(
        {.id = 3, .name = "broken", .data = package::ToBytes("BM??"), .kind = "bmp"});
    work.world->push_back({.id = 9, .objectName = "words", .program1 = "key(0,show)\r\n"});
    work.world->push_back({.id = 2, .objectName = "nobody", .program1 = "key(0,show)\r\n"});
    const Bytes table = package::EncodeTableFile(package::WorkTables(work));
    const fs::path save = user_ / "mine.sav";
    const fs::path packed = user_ / "mine.spv";
    ASSERT_TRUE(package::WriteFileBytes(save, table));
    ASSERT_TRUE(package::WriteFileBytes(packed, package::EncodeWorkPackage(table)));
    const auto saveTime = base::FileModifiedSeconds(save);
    const auto packedBytes = package::ReadFileBytes(packed);

    const std::vector<render::DisplayMode> reported = {{640, 480, 16}, {800, 600, 32}};
    const render::DisplayModeList modes(reported);
    loader::LoadSettings settings;
    settings.modes = &modes;
    settings.package = settings_;
    for (const fs::path& path : {save, packed}) {
        loader::TimelineState timeline;
        loader::Scene scene;
        const loader::LoadOutcome outcome =
            loader::LoadMedia(loader::MediaKind::Work, path, timeline, scene, settings);
        EXPECT_TRUE(outcome.Loaded()) << path << ": " << outcome.code;
    }
    // The load does write: the package's cache holds what it changed (the .sav's private copy
    // got the same and is gone with the load).
    EXPECT_NE(package::ReadFileBytes(package::CacheFileFor(packed, work_)), table);
    EXPECT_EQ(package::ReadFileBytes(save), table);
    EXPECT_EQ(base::FileModifiedSeconds(save), saveTime);
    EXPECT_EQ(package::ReadFileBytes(packed), packedBytes);

    // The copy of the .sav goes with the run.
    base::ProcessTempFileList().PurgeTempFiles();
    EXPECT_TRUE(WorkFiles("work-").empty());
}

}  // namespace
}  // namespace velmora
