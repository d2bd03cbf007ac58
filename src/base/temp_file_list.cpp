/*
 * Keeps a lock-guarded text file of temporary paths and deletes the files it names. Opening takes
 * an flock and holds the descriptor; adding appends a line through it; purging reads the whole
 * file, empties it, unlinks what passes the ownership and folder checks and writes back the lines
 * that failed. The descriptor and path are shared under one mutex, which callers of the Locked
 * methods and of MayDelete must already hold. Paths added before a successful open are ignored.
 */
#include "base/temp_file_list.h"

#include "base/work_folder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace velmora::base {
namespace {

constexpr int kMaxNameVariants = 64;

bool WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    // A write may take only part of the text: if 4 of 10 bytes go out, the next round sends the
    // remaining 6 from offset 4.
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

std::string ReadAll(int fd) {
    std::string text;
    char buffer[4096];
    // Appending leaves the offset at the end, where a read would return nothing.
    lseek(fd, 0, SEEK_SET);
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        text.append(buffer, static_cast<size_t>(n));
    }
    return text;
}

}  // namespace

TempFileList::~TempFileList() {
    Close();
}

bool TempFileList::IsOpen() const {
    std::lock_guard lock(mutex_);
    return fd_ >= 0;
}

std::filesystem::path TempFileList::FilePath() const {
    std::lock_guard lock(mutex_);
    return path_;
}

bool TempFileList::Open(const std::filesystem::path& folder) {
    std::lock_guard lock(mutex_);
    CloseLocked();
    std::string name = (folder / "Quillondef.fil").string();
    for (int variant = 0; variant < kMaxNameVariants; ++variant, name += 't') {
        // Without O_TRUNC the lines of an earlier run survive. O_CLOEXEC matters for the lock too:
        // a started program that inherited the descriptor would keep the flock held after this
        // process closes it.
        int fd = open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0)
            return false;
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
            lseek(fd, 0, SEEK_END);
            fd_ = fd;
            path_ = name;
            return true;
        }
        // Saved first because close may overwrite errno. Only a lock held elsewhere leads on to
        // the next name.
        int error = errno;
        close(fd);
        if (error != EWOULDBLOCK)
            return false;
    }
    return false;
}

void TempFileList::AddTempFile(const std::filesystem::path& path) {
    std::lock_guard lock(mutex_);
    // Only a whole path is ever deleted from the list; a relative one that cannot be made whole
    // (the working folder is gone) names nothing that could still be created.
    std::error_code error;
    const std::filesystem::path whole = std::filesystem::absolute(path, error);
    if (fd_ < 0 || error)
        return;
    lseek(fd_, 0, SEEK_END);
    WriteAll(fd_, whole.string() + "\n");
    fdatasync(fd_);
}

bool TempFileList::MayDelete(const std::filesystem::path& file) const {
    std::error_code ec;
    if (!file.is_absolute())
        return false;
    // Only the parent is resolved, so a link in the last name stays visible to lstat below and is
    // refused.
    auto parent = std::filesystem::canonical(file.parent_path(), ec);
    if (ec)
        return false;
    auto own = std::filesystem::canonical(path_.parent_path(), ec);
    if (ec)
        return false;
    // Inside the folder: every name of the folder's resolved path begins the file's folder.
    auto [ownEnd, parentAt] = std::mismatch(own.begin(), own.end(), parent.begin(), parent.end());
    // Whole names are compared, not characters: with own folder /w/a, the file /w/a/sub/x passes
    // but /w/ab/x does not.
    if (ownEnd != own.end())
        return false;
    struct stat info {};
    return lstat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == geteuid();
}

void TempFileList::PurgeLocked() {
    if (fd_ < 0)
        return;
    std::string text = ReadAll(fd_);
    if (ftruncate(fd_, 0) != 0)
        return;
    // Truncating does not move the offset; writing back from the old one would leave a gap of zero
    // bytes at the front.
    lseek(fd_, 0, SEEK_SET);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (line.empty())
            continue;
        std::filesystem::path file(line);
        if (!MayDelete(file))
            continue;  // gone already, or not ours to delete
        // A file that vanished since the check counts as deleted. Writing back here cannot disturb
        // the loop, which walks the copy in memory.
        if (unlink(file.c_str()) != 0 && errno != ENOENT)
            WriteAll(fd_, line + "\n");
    }
}

void TempFileList::PurgeLeftovers(const std::filesystem::path& folder) {
    // Names are taken in order and never removed, so the first missing one ends the variants.
    std::string name = (folder / "Quillondef.fil").string();
    for (int variant = 0; variant < kMaxNameVariants; ++variant, name += 't') {
        int fd = open(name.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            return;
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            close(fd);
            continue;  // a running Velmora's own list
        }
        TempFileList list;
        // The temporary list takes over the descriptor with its lock, and the purge closes it. The
        // path must be set as well, since MayDelete derives the permitted folder from it.
        list.fd_ = fd;
        list.path_ = name;
        list.PurgeTempFiles();
    }
}

void TempFileList::PurgeTempFiles() {
    std::lock_guard lock(mutex_);
    // The mutex is not recursive, so calling the public Close here would deadlock.
    PurgeLocked();
    CloseLocked();
}

void TempFileList::Close() {
    std::lock_guard lock(mutex_);
    CloseLocked();
}

void TempFileList::CloseLocked() {
    if (fd_ >= 0) {
        // Closing also releases the flock, which frees the name for another process.
        close(fd_);
        fd_ = -1;
    }
}

void PurgeLeftoverTempFiles() {
    auto folder = PrivateWorkFolder();
    if (folder) {
        TempFileList::PurgeLeftovers(*folder);
    }
}

TempFileList& ProcessTempFileList() {
    static TempFileList list;
    return list;
}

void OpenProcessTempFileList() {
    TempFileList& list = ProcessTempFileList();
    // Open begins by closing the current list, so a repeated call would give up the lock for a
    // moment.
    if (list.IsOpen())
        return;
    auto folder = PrivateWorkFolder();
    if (folder)
        list.Open(*folder);
}

}  // namespace velmora::base
