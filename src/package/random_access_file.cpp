#include "package/random_access_file.h"

#include "base/input_file.h"
#include "base/output_file.h"

#include <unistd.h>

#include <system_error>
#include <utility>

namespace velmora::package {

RandomAccessFile::RandomAccessFile(RandomAccessFile&& other) noexcept
    : file_(std::exchange(other.file_, nullptr)), path_(std::move(other.path_)) {}

RandomAccessFile& RandomAccessFile::operator=(RandomAccessFile&& other) noexcept {
    if (this != &other) {
        Close();
        file_ = std::exchange(other.file_, nullptr);
        path_ = std::move(other.path_);
    }
    return *this;
}

bool RandomAccessFile::Open(const std::filesystem::path& path, Mode mode) {
    Close();
    path_ = path;
    switch (mode) {
        case Mode::Read: {
            // Only a regular file: a device or FIFO named as a Work would read or wait for ever.
            const auto fd = base::OpenRegularFile(path);
            file_ = fd ? ::fdopen(*fd, "rb") : nullptr;
            if (file_ == nullptr && fd) {
                ::close(*fd);
            }
            // Unbuffered: reads are of whole chunks or a few bytes far apart, and a buffer would
            // only add a copy and a look-up of the file.
            if (file_ != nullptr) {
                std::setvbuf(file_, nullptr, _IONBF, 0);
            }
            break;
        }
        case Mode::ReadWriteCreate:
            file_ = base::OpenFileNoFollow(path, base::OpenForWriting::KeepOrCreate);
            break;
        case Mode::CreateTruncate:
            file_ = base::OpenFileNoFollow(path, base::OpenForWriting::TruncateOrCreate);
            break;
        case Mode::CreateExclusive:
            file_ = base::OpenFileNoFollow(path, base::OpenForWriting::CreateNew);
            break;
    }
    return file_ != nullptr;
}

void RandomAccessFile::Close() {
    if (file_ != nullptr) {
        std::fclose(file_);
        file_ = nullptr;
    }
}

int64_t RandomAccessFile::Length() {
    if (file_ == nullptr || std::fseek(file_, 0, SEEK_END) != 0) {
        return -1;
    }
    return std::ftell(file_);
}

int64_t RandomAccessFile::ReadAt(int64_t offset, void* out, size_t size) {
    if (size == 0) {
        return file_ != nullptr ? 0 : -1;  // nothing to read, and `out` may be null
    }
    if (file_ == nullptr || offset < 0 || std::fseek(file_, static_cast<long>(offset), SEEK_SET)) {
        return -1;
    }
    size_t n = std::fread(out, 1, size, file_);
    if (n < size && std::ferror(file_)) {
        std::clearerr(file_);
        return -1;
    }
    return static_cast<int64_t>(n);
}

bool RandomAccessFile::WriteAt(int64_t offset, const void* data, size_t size) {
    if (size == 0) {
        return file_ != nullptr;  // nothing to write, and `data` may be null
    }
    if (file_ == nullptr || offset < 0 || std::fseek(file_, static_cast<long>(offset), SEEK_SET)) {
        return false;
    }
    return std::fwrite(data, 1, size, file_) == size;
}

bool RandomAccessFile::Truncate(int64_t length) {
    if (file_ == nullptr || std::fflush(file_) != 0) {
        return false;
    }
    std::error_code error;
    std::filesystem::resize_file(path_, static_cast<uintmax_t>(length), error);
    return !error;
}

bool RandomAccessFile::Flush() {
    return file_ != nullptr && std::fflush(file_) == 0;
}

}  // namespace velmora::package
