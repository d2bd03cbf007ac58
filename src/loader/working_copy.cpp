#include "loader/working_copy.h"

#include <cstdio>
#include <random>
#include <system_error>

#include "base/temp_file_list.h"
#include "base/work_folder.h"

namespace velmora::loader {
namespace fs = std::filesystem;

base::Expected<WorkingCopy, WorkingCopy::Error> WorkingCopy::Make(const fs::path& source) {
    auto folder = base::PrivateWorkFolder();
    if (!folder) {
        return base::Unexpected{Error{folder.error().message}};
    }
    std::random_device random;
    for (int attempt = 0; attempt < 16; ++attempt) {
        char name[40];
        std::snprintf(name, sizeof name, "work-%08x%08x.sav", random(), random());
        fs::path copy = *folder / name;
        if (fs::exists(copy)) {
            continue;
        }
        base::ProcessTempFileList().AddTempFile(copy);
        std::error_code error;
        // Without overwrite the copy refuses a file that appeared under the same name meanwhile.
        if (fs::copy_file(source, copy, fs::copy_options::none, error)) {
            return WorkingCopy(copy);
        }
        if (error != std::errc::file_exists) {
            std::string reason = error.message();
            fs::remove(copy, error);
            return base::Unexpected{
                Error{"cannot copy " + source.string() + " to the work folder: " + reason}};
        }
    }
    return base::Unexpected{
        Error{"cannot find a free name for a working copy of " + source.string()}};
}

WorkingCopy::WorkingCopy(WorkingCopy&& other) noexcept : path_(std::move(other.path_)) {
    other.path_.clear();
}

WorkingCopy& WorkingCopy::operator=(WorkingCopy&& other) noexcept {
    if (this != &other) {
        std::error_code error;
        if (!path_.empty()) {
            fs::remove(path_, error);
        }
        path_ = std::move(other.path_);
        other.path_.clear();
    }
    return *this;
}

WorkingCopy::~WorkingCopy() {
    if (!path_.empty()) {
        std::error_code error;
        fs::remove(path_, error);
    }
}

}  // namespace velmora::loader
