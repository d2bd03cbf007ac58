#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>

namespace velmora::package {

// A file read and written at absolute offsets. Every call reports failure by its result; nothing
// throws. Files are opened through the base helpers: only regular files are read, and no file is
// written through a symbolic link.
class RandomAccessFile {
  public:
    enum class Mode {
        Read,             // existing file, reading only
        ReadWriteCreate,  // reading and writing, created when missing, never truncated
        CreateTruncate,   // writing (and reading), created or emptied
        CreateExclusive,  // a new file only: fails when the name exists
    };

    RandomAccessFile() = default;
    RandomAccessFile(const RandomAccessFile&) = delete;
    RandomAccessFile& operator=(const RandomAccessFile&) = delete;
    RandomAccessFile(RandomAccessFile&& other) noexcept;
    RandomAccessFile& operator=(RandomAccessFile&& other) noexcept;
    ~RandomAccessFile() { Close(); }

    bool Open(const std::filesystem::path& path, Mode mode);
    bool IsOpen() const { return file_ != nullptr; }
    const std::filesystem::path& Path() const { return path_; }
    void Close();

    // The current length, or -1 when it cannot be taken.
    int64_t Length();
    // Reads up to `size` bytes at `offset`; the number read (short at the end of the file), or
    // -1 on an error.
    int64_t ReadAt(int64_t offset, void* out, size_t size);
    // Writes all `size` bytes at `offset`.
    bool WriteAt(int64_t offset, const void* data, size_t size);
    // Cuts or extends the file to `length` bytes.
    bool Truncate(int64_t length);
    bool Flush();

  private:
    std::FILE* file_ = nullptr;
    std::filesystem::path path_;
};

}  // namespace velmora::package
