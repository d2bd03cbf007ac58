#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include <filesystem>
#include <string>

#include "package/work_writer.h"

namespace velmora::package::testing {

// A fresh folder under the build's temporary directory, removed at the end of the test. The
// private work folder is pointed there too, so set-aside and cache files stay inside.
class TempFolder {
  public:
    TempFolder() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "_" + info->name();
        for (char& c : name) {
            if (c == '/') {
                c = '_';
            }
        }
        path_ = std::filesystem::temp_directory_path() /
                ("velmora-test-" + std::to_string(::getpid()) + "-" + name);
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_ / "work");
        std::filesystem::permissions(path_ / "work", std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace);
        ::setenv("VELMORA_WORK_DIR", (path_ / "work").c_str(), 1);
    }
    ~TempFolder() { std::filesystem::remove_all(path_); }
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

  private:
    std::filesystem::path path_;
};

inline Bytes FileBytes(const std::filesystem::path& path) {
    auto bytes = ReadFileBytes(path);
    return bytes ? *bytes : Bytes{};
}

}  // namespace velmora::package::testing
