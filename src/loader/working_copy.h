#pragma once

#include <filesystem>
#include <string>

#include "base/expected.h"

namespace velmora::loader {

// A private copy of a user's file, deleted when this object goes. A .sav is the user's own Work:
// the load renumbers, rewrites and deletes records in the file it reads, so it reads a copy and
// the user's file is never written.
class WorkingCopy {
  public:
    struct Error {
        std::string message;  // UTF-8
    };
    // Copies `source` into the private work folder under a fresh name. The copy is listed in the
    // process's temporary-file list first, so a run that dies before deleting it still has it
    // removed by the next run.
    static base::Expected<WorkingCopy, Error> Make(const std::filesystem::path& source);

    WorkingCopy(WorkingCopy&& other) noexcept;
    WorkingCopy& operator=(WorkingCopy&& other) noexcept;
    WorkingCopy(const WorkingCopy&) = delete;
    WorkingCopy& operator=(const WorkingCopy&) = delete;
    ~WorkingCopy();

    const std::filesystem::path& Path() const { return path_; }

  private:
    explicit WorkingCopy(std::filesystem::path path) : path_(std::move(path)) {}
    std::filesystem::path path_;
};

}  // namespace velmora::loader
