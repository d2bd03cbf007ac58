#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "package/random_access_file.h"
#include "package/table_file_format.h"

namespace velmora::package {

// A file that cannot be opened, created, read or written, a file that exists but is not a table
// file (it is never written then), or a table file whose records run past its end.
class TableFileError : public std::runtime_error {
  public:
    enum class Reason { OpenFailed, ReadFailed, WriteFailed, NotTableFile, Corrupt };
    TableFileError(Reason reason, const std::filesystem::path& path, const std::string& what);
    Reason reason() const { return reason_; }
    const std::filesystem::path& path() const { return path_; }

  private:
    Reason reason_;
    std::filesystem::path path_;
};

// Raised by MoveFirst when the table has records but none can be located.
class NoCurrentRecord : public std::exception {
  public:
    static constexpr uint32_t kCode = 0x800A0BCD;
    uint32_t code() const { return kCode; }
    const char* what() const noexcept override { return "no current record"; }
};

// One field of the record, bound to the caller's variable: int32, text (cp932, read up to its
// first zero byte) or bytes.
class FieldBinding {
  public:
    FieldBinding(int32_t* number) : type_(FieldType::Int32), number_(number) {}
    FieldBinding(std::string* text) : type_(FieldType::Text), text_(text) {}
    FieldBinding(Bytes* bytes) : type_(FieldType::Bytes), bytes_(bytes) {}
    FieldType type() const { return type_; }
    int32_t* number() const { return number_; }
    std::string* text() const { return text_; }
    Bytes* bytes() const { return bytes_; }

  private:
    FieldType type_;
    int32_t* number_ = nullptr;
    std::string* text_ = nullptr;
    Bytes* bytes_ = nullptr;
};

// Results of OpenTable (and of every access that reaches the file).
enum TableAccessResult : int {
    kTableFound = 0,
    kTableFileCreated = 1,
    kTableAdded = 2,
    kNoRecordLocated = 3,
};

// The cursor over one table of a table file. The cursor walks the records in ascending ID order
// (IDs below 100000; a larger ID is reached only by an exact match), whatever their file order;
// the bound variables receive each record's fields. Every operation leaves the file's bytes as
// the format prescribes; the file stays open between operations and the directory and record
// offsets are kept until any recordset of the process writes.
class TableFileRecordset {
  public:
    TableFileRecordset();
    TableFileRecordset(const TableFileRecordset&) = delete;
    TableFileRecordset& operator=(const TableFileRecordset&) = delete;
    virtual ~TableFileRecordset();

    // Binds the recordset and locates the record with the smallest ID: kTableFound (the record,
    // if any, is in the variables), kTableFileCreated (a missing or empty file was made a new
    // table file), kTableAdded, or kNoRecordLocated. Throws TableFileError.
    int OpenTable(const std::filesystem::path& path, std::string_view tableName,
                  std::vector<FieldBinding> fields);

    // To the smallest ID. Throws NoCurrentRecord when the table has records but none can be
    // located (the cursor is then at the end); over a table without records IsEOF is true.
    void MoveFirst();
    // To the next larger ID; at the end IsEOF becomes true.
    void MoveNext();
    bool IsEOF() const { return position >= recordCount; }

    virtual void AddNew();
    virtual void Edit();
    // Writes the variables as the current record (after AddNew: as a new last record).
    virtual int Update();
    // Removes the current record from the file.
    virtual int Delete();
    virtual std::string_view TableName() const { return tableName; }

    // Finds the first record whose field `fieldIndex` is a text equal to `text` (bytes); true
    // also for a table without records (the variables are then unchanged).
    bool FindText(int fieldIndex, std::string_view text);

    const std::filesystem::path& Path() const { return path; }
    int32_t Position() const { return position; }
    int32_t RecordCount() const { return recordCount; }
    int32_t WantedID() const { return wantedID; }
    int32_t CurrentIndex() const { return currentIndex; }
    int32_t CurrentLength() const { return currentLength; }
    int32_t DataSize() const { return dataSize; }

  protected:
    std::filesystem::path path;
    std::string tableName;
    std::vector<FieldBinding> fields;

    int32_t position = 0;
    int32_t wantedID = 0;
    int32_t currentIndex = 0;
    int32_t currentLength = 0;
    int32_t recordCount = 0;
    int32_t dataSize = 0;
    int64_t fileLength = 0;
    int64_t entryOffset = 0;
    int64_t areaStart = 0;

    int searchField = -1;
    std::string searchText;
    int32_t searchStart = 0;
    bool editing = false;

  private:
    enum class Step { Locate, Write, Remove, Search };
    int Access(Step step);

    struct Snapshot;
    void EnsureOpen();
    void Load();
    void IndexRecords();
    int Locate();
    int Search();
    int Write();
    int Remove();
    int CreateOrAddTable(bool makeNew);
    void ReadFields(int64_t offset);
    void CheckFieldLength(int64_t at, int32_t length) const;
    void ReadAt(int64_t offset, void* out, size_t size) const;  // within the file, or throws
    void WriteAt(int64_t offset, const void* data, size_t size);
    void Truncate(int64_t length);
    void ReplaceRange(int64_t begin, int64_t end, const Bytes& bytes);
    void WriteDirectoryEntry();
    void Invalidate();
    [[noreturn]] void Fail(TableFileError::Reason reason, const std::string& what) const;

    mutable RandomAccessFile file_;  // reading moves its position
    std::unique_ptr<Snapshot> snapshot_;
};

}  // namespace velmora::package
