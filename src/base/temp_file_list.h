#pragma once

#include <filesystem>
#include <mutex>
#include <string>

namespace velmora::base {

// The list of temporary copies to delete at the end of the run: a text file "Quillondef.fil" in
// the private work folder, one path per line. A list held by another running Velmora (an advisory
// lock) makes this one use "Quillondef.filt", "Quillondef.filtt" and so on. When the list cannot
// be opened, registering and purging do nothing. Purging deletes only what this list may have
// made: regular files (never a link) inside the list's own folder and owned by this
// user; a line naming anything else is dropped untouched, since the list file is outside input
// too. Safe to use from several threads (the termination clean-up purges from its own).
class TempFileList {
  public:
    TempFileList() = default;
    TempFileList(const TempFileList&) = delete;
    TempFileList& operator=(const TempFileList&) = delete;
    ~TempFileList();

    // Opens (creating when missing, keeping the content) the list in `folder`.
    bool Open(const std::filesystem::path& folder);
    bool IsOpen() const;
    std::filesystem::path FilePath() const;

    // Records `path` at the end of the list before the caller writes that file.
    void AddTempFile(const std::filesystem::path& path);
    // Deletes every listed file that exists; the lines of files that could not be deleted stay for
    // the next run. Then closes the list (the list file itself stays).
    void PurgeTempFiles();
    void Close();

    // What a run that was killed left behind in `folder`, removed at the start of the next one.
    // Every existing list that no running Velmora holds is purged (the one a killed run took
    // because another held the first name too); nothing is created.
    static void PurgeLeftovers(const std::filesystem::path& folder);

  private:
    void PurgeLocked();
    void CloseLocked();
    bool MayDelete(const std::filesystem::path& file) const;

    mutable std::mutex mutex_;
    int fd_ = -1;
    std::filesystem::path path_;
};

// TempFileList::PurgeLeftovers on the private work folder: the first step of every front end.
void PurgeLeftoverTempFiles();

// The process-wide list, opened by the first load and purged at exit.
TempFileList& ProcessTempFileList();

// Opens the process-wide list in the private work folder unless it is open already (when that
// folder cannot be had, it stays closed and registering does nothing).
void OpenProcessTempFileList();

}  // namespace velmora::base
