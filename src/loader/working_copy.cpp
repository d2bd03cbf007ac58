/*
 * Makes a randomly named copy of a file in the private work folder and ties its lifetime to one
 * object. A non-empty path means ownership: moves hand it on and leave the source empty, and the
 * destructor removes the file it names. Failures while copying come back as a message, with the
 * partial file removed.
 */
#include "loader/working_copy.h"

#include <cerrno>
#include <cstdio>
#include <random>
#include <system_error>

#include "base/file_copy.h"
#include "base/file_errors.h"
#include "base/output_file.h"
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
        // Two 32-bit values give 16 hex digits, so the name takes 26 of the 40 bytes with its
        // terminator.
        std::snprintf(name, sizeof name, "work-%08x%08x.sav", random(), random());
        fs::path copy = *folder / name;
        // A new file only, never through a link: a name that exists meanwhile is another's.
        std::FILE* file = base::OpenFileNoFollow(copy, base::OpenForWriting::CreateNew);
        // Only a name collision earns another of the 16 attempts; other errors end the call at
        // once.
        if (file == nullptr && errno == EEXIST) {
            continue;
        }
        if (file == nullptr) {
            return base::Unexpected{
                Error{"cannot copy " + source.string() +
                      " to the work folder: " + base::DescribeFileError(errno, copy)}};
        }
        base::ProcessTempFileList().AddTempFile(copy);
        auto problem = base::CopyRegularFileInto(source, file, copy);
        // Closing flushes buffered data, so a full disk may show only here; an earlier copy error
        // is kept.
        if (std::fclose(file) != 0 && !problem) {
            problem = base::DescribeFileError(errno, copy);
        }
        if (!problem) {
            return WorkingCopy(copy);
        }
        std::error_code ignored;
        fs::remove(copy, ignored);
        return base::Unexpected{
            Error{"cannot copy " + source.string() + " to the work folder: " + *problem}};
    }
    return base::Unexpected{
        Error{"cannot find a free name for a working copy of " + source.string()}};
}

WorkingCopy::WorkingCopy(WorkingCopy&& other) noexcept : path_(std::move(other.path_)) {
    // A moved-from path has unspecified contents; left uncleared, it could make both destructors
    // remove the same file.
    other.path_.clear();
}

WorkingCopy& WorkingCopy::operator=(WorkingCopy&& other) noexcept {
    // Without this test, self-assignment would delete the file still owned.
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
