#pragma once

#include <filesystem>
#include <string>

namespace velmora::base {

// The list of temporary copies to delete at the end of the run: a text file "Quillondef.fil" in
// the private work folder, one path per line. A list held by another running Velmora (an advisory
// lock) makes this one use "Quillondef.filt", "Quillondef.filtt" and so on. When the list cannot
// be opened, registering and purging do nothing.
class TempFileList {
public:
    TempFileList() = default;
    TempFileList(const TempFileList&) = delete;
    TempFileList& operator=(const TempFileList&) = delete;
    ~TempFileList();

    // Opens (creating when missing, keeping the content) the list in `folder`.
    bool Open(const std::filesystem::path& folder);
    bool IsOpen() const { return fd_ >= 0; }
    const std::filesystem::path& FilePath() const { return path_; }

    // Records `path` at the end of the list before the caller writes that file.
    void AddTempFile(const std::filesystem::path& path);
    // Deletes every listed file that exists; the lines of files that could not be deleted stay for
    // the next run. Then closes the list (the list file itself stays).
    void PurgeTempFiles();
    void Close();

private:
    int fd_ = -1;
    std::filesystem::path path_;
};

// The process-wide list, opened by the first load and purged at exit.
TempFileList& ProcessTempFileList();

}  // namespace velmora::base
