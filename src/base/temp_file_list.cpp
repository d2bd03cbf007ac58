#include "base/temp_file_list.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace velmora::base {
namespace {

constexpr int kMaxNameVariants = 64;

bool WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

std::string ReadAll(int fd) {
    std::string text;
    char buffer[4096];
    lseek(fd, 0, SEEK_SET);
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buffer, static_cast<size_t>(n));
    }
    return text;
}

}  // namespace

TempFileList::~TempFileList() { Close(); }

bool TempFileList::Open(const std::filesystem::path& folder) {
    Close();
    std::string name = (folder / "Quillondef.fil").string();
    for (int variant = 0; variant < kMaxNameVariants; ++variant, name += 't') {
        int fd = open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) return false;
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
            lseek(fd, 0, SEEK_END);
            fd_ = fd;
            path_ = name;
            return true;
        }
        int error = errno;
        close(fd);
        if (error != EWOULDBLOCK) return false;
    }
    return false;
}

void TempFileList::AddTempFile(const std::filesystem::path& path) {
    if (fd_ < 0) return;
    lseek(fd_, 0, SEEK_END);
    WriteAll(fd_, path.string() + "\n");
    fdatasync(fd_);
}

void TempFileList::PurgeTempFiles() {
    if (fd_ < 0) return;
    std::string text = ReadAll(fd_);
    if (ftruncate(fd_, 0) == 0) {
        lseek(fd_, 0, SEEK_SET);
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            std::string line = text.substr(start, end - start);
            start = end + 1;
            if (line.empty()) continue;
            std::error_code ec;
            std::filesystem::path file(line);
            if (!std::filesystem::exists(std::filesystem::symlink_status(file, ec))) continue;
            if (!std::filesystem::remove(file, ec)) WriteAll(fd_, line + "\n");
        }
    }
    Close();
}

void TempFileList::Close() {
    if (fd_ >= 0) {
        close(fd_);
        fd_ = -1;
    }
}

TempFileList& ProcessTempFileList() {
    static TempFileList list;
    return list;
}

}  // namespace velmora::base
