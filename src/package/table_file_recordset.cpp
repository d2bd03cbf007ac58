/*
 * Keeps one table's current record in bound variables and finds, adds, replaces and removes
 * records in the file itself. OpenTable comes first, since it sets the path, table name and
 * bindings that the rest use. It, the moves, FindText, Update and Delete go through Access, which
 * opens the file, reloads an outdated snapshot and runs one step. Reading steps work from the
 * snapshot's record index. Changing steps move the bytes behind the change, store the new sizes
 * and end in Invalidate, which makes the snapshots of all recordsets in the process outdated.
 */
#include "package/table_file_recordset.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <limits>
#include <random>
#include <unordered_map>

#include "base/work_folder.h"
#include "package/byte_order.h"

namespace velmora::package {
namespace {

// Bumped by every write of any recordset of the process: a cached directory or record index is
// only used while the count is the one it was read at.
std::atomic<uint64_t> g_writeCount{1};

// IDs at or above this are reached only by an exact match.
constexpr int32_t kCandidateLimit = 100000;
// A tail that goes through a spare file is moved in blocks of this size (1 MiB).
constexpr size_t kCopyBlock = 1 << 20;
// An area of small records up to this size is kept in memory between steps, so that a walk in
// any order of IDs reads the file once. Any other area is read through a window of the file: a
// walk then holds only the block at hand beside the record it returns, not the whole table.
constexpr int64_t kAreaCacheLimit = 16 << 20;
// Compared with the average, not with single records: 10 records pass while their area takes at
// most 10 * 1024 = 10240 bytes.
constexpr int64_t kSmallRecordSize = 1024;
constexpr int64_t kReadWindow = 64 << 10;
// Bytes moved by an Update or Delete up to this size are set aside in memory, larger ones in a
// temporary file of the private work folder.
constexpr int64_t kMemoryTailLimit = 16 << 20;

std::string ErrnoText() {
    return std::strerror(errno);
}

}  // namespace

TableFileError::TableFileError(Reason reason, const std::filesystem::path& file,
                               const std::string& what)
    : std::runtime_error(file.string() + ": " + what), reason_(reason), path_(file) {}

// What is known of the file at one write count. Load fills the directory part; the part from
// `indexed` on is built by IndexRecords when a step first needs records. Offsets and lengths
// describe the file before a change, until Invalidate drops the whole object.
struct TableFileRecordset::Snapshot {
    // `length` counts its own 4 bytes, and `id` is the word right after it, so a table's first
    // field has to be its Int32 ID.
    struct Record {
        int64_t offset;
        int32_t length;
        int32_t id;
    };
    uint64_t writeCount = 0;
    int64_t fileLength = 0;
    int32_t tableCount = 0;
    bool found = false;
    int64_t entryOffset = 0;
    int64_t areaStart = 0;
    int32_t dataSize = 0;
    int32_t recordCount = 0;

    bool indexed = false;
    std::vector<Record> records;  // file order
    // Maps an ID to its index in `records`; of records that share an ID, the first in the file
    // counts.
    std::unordered_map<int32_t, int32_t> firstById;
    // Sorted so that Locate can find the next higher ID by binary search.
    std::vector<int32_t> ids;  // ascending, distinct
    Bytes cached;              // the bytes of the file from cachedStart on
    int64_t cachedStart = 0;
    bool wholeArea = false;  // `cached` is the data area, kept; otherwise a window that slides
};

// Defined here and not in the header, because destroying snapshot_ needs the complete Snapshot
// type.
TableFileRecordset::TableFileRecordset() = default;

TableFileRecordset::~TableFileRecordset() = default;

// Does not return, so callers carry on after it without an else.
void TableFileRecordset::Fail(TableFileError::Reason reason, const std::string& what) const {
    throw TableFileError(reason, path, what);
}

// Not a pure read: a missing file or table is created on the way, and the result tells which. The
// name is cut to 47 bytes to leave room for its zero in the directory entry. With wantedID at 0,
// the record located is the one with ID 0 or else the next higher ID.
int TableFileRecordset::OpenTable(const std::filesystem::path& file, std::string_view name,
                                  std::vector<FieldBinding> boundFields) {
    path = file;
    tableName = std::string(name.substr(0, kMaxTableNameLength));
    fields = std::move(boundFields);
    wantedID = 0;
    currentIndex = 0;
    snapshot_.reset();
    return Access(Step::Locate);
}

// Goes by ID, not by place in the file: records stored with IDs 7, 3, 5 start at 3. Negative IDs
// are passed over, since the search begins at 0.
void TableFileRecordset::MoveFirst() {
    position = 0;
    wantedID = 0;
    if (Access(Step::Locate) != kTableFound) {
        // A position equal to recordCount marks the end, here and in MoveNext.
        position = recordCount;
        // A table without records simply ends here; only records that cannot be located are
        // the missing current record.
        if (recordCount > 0) {
            throw NoCurrentRecord();
        }
    }
}

// Asks for the ID after the last one wanted, and Locate moves wantedID on to the ID it finds. With
// IDs 3, 5, 7, a step from 3 asks for 4 and lands on 5. A second record with the same ID is
// therefore passed over.
void TableFileRecordset::MoveNext() {
    // Added as unsigned because signed overflow would be undefined; the highest ID wraps to the
    // lowest.
    wantedID = static_cast<int32_t>(static_cast<uint32_t>(wantedID) + 1);
    position += 1;
    if (Access(Step::Locate) != kTableFound) {
        position = recordCount;
    }
}

// Touches nothing on disk. An index equal to recordCount lies outside the records, which Write
// takes as a request to append.
void TableFileRecordset::AddNew() {
    currentIndex = recordCount;
    editing = true;
}

// Leaves currentIndex alone, so the next Update replaces the current record.
void TableFileRecordset::Edit() {
    editing = true;
}

int TableFileRecordset::Update() {
    return Access(Step::Write);
}

// Leaves currentIndex and the bound variables as they are. The index then means the record that
// followed the deleted one, or the append position if it was the last.
int TableFileRecordset::Delete() {
    return Access(Step::Remove);
}

// Scans from the first record in file order. After a hit the search field and text stay set and
// searchStart holds the index of the match; after a miss field and text are reset.
bool TableFileRecordset::FindText(int fieldIndex, std::string_view text) {
    searchField = fieldIndex;
    searchText = std::string(text);
    searchStart = 0;
    if (Access(Step::Search) == kTableFound) {
        return true;
    }
    searchField = -1;
    searchText.clear();
    return false;
}

void TableFileRecordset::EnsureOpen() {
    if (file_.IsOpen() && file_.Path() == path) {
        return;
    }
    // The old snapshot describes another file or an earlier handle. A missing file is created
    // empty here, and Access then gives it its header and first table.
    snapshot_.reset();
    if (!file_.Open(path, RandomAccessFile::Mode::ReadWriteCreate)) {
        Fail(TableFileError::Reason::OpenFailed, "cannot open the table file: " + ErrnoText());
    }
}

// Serves a read from the cached bytes, from a freshly filled window or straight from the file. It
// needs a loaded snapshot: the range is checked against its fileLength first, so a damaged offset
// is reported as Corrupt and not as a short read.
void TableFileRecordset::ReadAt(int64_t offset, void* out, size_t size) const {
    if (offset < 0 || offset + static_cast<int64_t>(size) > snapshot_->fileLength) {
        Fail(TableFileError::Reason::Corrupt, "the table file ends inside a record");
    }
    if (size == 0) {
        return;  // an empty field: its variable may have no storage to copy into
    }
    Snapshot& s = *snapshot_;
    auto inCache = [&] {
        int64_t at = offset - s.cachedStart;
        return !s.cached.empty() && at >= 0 && at + static_cast<int64_t>(size) <= ssize(s.cached);
    };
    // The window begins at the wanted offset and stops at the end of the file: at offset 100000 of
    // 120000 bytes it holds 20000. A kept area is not replaced by a window, and requests of 64 KiB
    // or more bypass it.
    if (!inCache() && !s.wholeArea && static_cast<int64_t>(size) < kReadWindow) {
        s.cached.resize(static_cast<size_t>(std::min(kReadWindow, s.fileLength - offset)));
        s.cachedStart = offset;
        if (file_.ReadAt(offset, s.cached.data(), s.cached.size()) != ssize(s.cached)) {
            // A partly filled window must not answer later reads.
            s.cached.clear();
            Fail(TableFileError::Reason::ReadFailed, "cannot read the table file");
        }
    }
    if (inCache()) {
        std::memcpy(out, s.cached.data() + (offset - s.cachedStart), size);
        return;
    }
    // Reached by large reads, and by small ones that a kept area does not hold, for instance after
    // a write has emptied it.
    if (file_.ReadAt(offset, out, size) != static_cast<int64_t>(size)) {
        Fail(TableFileError::Reason::ReadFailed, "cannot read the table file");
    }
}

// Leaves the snapshot's fileLength and offsets at their old values; ReplaceRange counts on that
// while it moves the tail.
void TableFileRecordset::WriteAt(int64_t offset, const void* data, size_t size) {
    snapshot_->cached.clear();  // the bytes it holds may be the ones written
    if (!file_.WriteAt(offset, data, size)) {
        Fail(TableFileError::Reason::WriteFailed, "cannot write the table file: " + ErrnoText());
    }
}

void TableFileRecordset::Truncate(int64_t length) {
    snapshot_->cached.clear();
    if (!file_.Truncate(length)) {
        Fail(TableFileError::Reason::WriteFailed, "cannot cut the table file");
    }
}

void TableFileRecordset::Load() {
    snapshot_ = std::make_unique<Snapshot>();
    Snapshot& s = *snapshot_;
    // Taken before the file is read, so a write by another recordset during the load makes this
    // snapshot outdated instead of seemingly current.
    s.writeCount = g_writeCount.load();
    s.fileLength = file_.Length();
    if (s.fileLength < 0) {
        Fail(TableFileError::Reason::ReadFailed, "cannot examine the table file: " + ErrnoText());
    }
    // An empty file leaves `found` false, and Access then creates the table.
    if (s.fileLength == 0) {
        return;
    }
    uint8_t header[kTableFileHeaderSize] = {};
    if (s.fileLength < static_cast<int64_t>(kTableFileHeaderSize)) {
        Fail(TableFileError::Reason::NotTableFile, "not a table file");
    }
    ReadAt(0, header, sizeof header);
    s.tableCount = ReadI32(header + 4);
    if (ReadU32(header) != kTableFileMagic || s.tableCount < 0) {
        Fail(TableFileError::Reason::NotTableFile, "not a table file");
    }
    int64_t directoryEnd = kTableFileHeaderSize + int64_t{s.tableCount} * kDirectoryEntrySize;
    if (directoryEnd > s.fileLength) {
        Fail(TableFileError::Reason::Corrupt, "the table directory runs past the end of the file");
    }
    Bytes directory(static_cast<size_t>(directoryEnd - kTableFileHeaderSize));
    ReadAt(kTableFileHeaderSize, directory.data(), directory.size());
    // Areas have no stored offset: each starts after the sizes of those before it. With two tables
    // of 100 and 40 bytes the directory ends at 120 and the second area starts at 220.
    int64_t sum = 0;
    for (int32_t i = 0; i < s.tableCount; ++i) {
        const uint8_t* entry = directory.data() + size_t(i) * kDirectoryEntrySize;
        int32_t size = ReadI32(entry + kTableNameSize);
        if (std::memcmp(entry, tableName.data(), tableName.size()) == 0) {
            s.found = true;
            s.entryOffset = kTableFileHeaderSize + int64_t{i} * kDirectoryEntrySize;
            s.dataSize = size;
            s.recordCount = ReadI32(entry + kTableNameSize + 4);
            s.areaStart = directoryEnd + sum;
            break;
        }
        sum += size;
    }
    // A negative size in an earlier entry shows up as an area that starts inside the directory.
    if (s.found && (s.areaStart < directoryEnd || s.dataSize < 0)) {
        Fail(TableFileError::Reason::Corrupt, "a table's data size is negative");
    }
}

// Follows the length words from record to record and reads just the first 8 bytes of each, then
// builds the ID lookups. The work is done once per snapshot.
void TableFileRecordset::IndexRecords() {
    Snapshot& s = *snapshot_;
    if (s.indexed) {
        return;
    }
    if (s.recordCount > 0 && s.dataSize <= kAreaCacheLimit &&
        s.dataSize <= int64_t{s.recordCount} * kSmallRecordSize) {
        // The directory may claim more than the file holds, so only what exists is read.
        int64_t length = std::min<int64_t>(s.dataSize, s.fileLength - s.areaStart);
        if (length > 0) {
            Bytes area(static_cast<size_t>(length));
            // Read into a separate buffer, since ReadAt may itself refill `cached` during the
            // call.
            ReadAt(s.areaStart, area.data(), area.size());
            s.cached = std::move(area);
            s.cachedStart = s.areaStart;
            s.wholeArea = true;
        }
    }
    int64_t offset = s.areaStart + 4;
    // A damaged directory can place the area past the end of the file: no room at all then.
    const int64_t room = std::max<int64_t>(0, (s.fileLength - s.areaStart) / 8 + 1);
    // The count comes from the file, so memory is reserved for no more than the file could
    // plausibly hold: 800 bytes from the area start give 101 entries.
    s.records.reserve(static_cast<size_t>(std::clamp<int64_t>(s.recordCount, 0, room)));
    for (int32_t k = 0; k < s.recordCount; ++k) {
        uint8_t head[8];
        ReadAt(offset, head, sizeof head);
        int32_t length = ReadI32(head);
        // A length under 4 would stall the walk or turn it backwards.
        if (length < 4 || offset + length > s.fileLength) {
            Fail(TableFileError::Reason::Corrupt, "a record length is out of range");
        }
        s.records.push_back({offset, length, ReadI32(head + 4)});
        offset += length;
    }
    // emplace refuses an ID it already has, so the earliest record wins and `ids` receives each ID
    // once.
    for (size_t k = 0; k < s.records.size(); ++k) {
        if (s.firstById.emplace(s.records[k].id, static_cast<int32_t>(k)).second) {
            s.ids.push_back(s.records[k].id);
        }
    }
    std::sort(s.ids.begin(), s.ids.end());
    s.indexed = true;
}

void TableFileRecordset::Invalidate() {
    // Every change is on disk when the operation returns, as if the file had been closed.
    bool flushed = file_.Flush();
    // Happens even when the flush failed, because the file may have changed in part and no older
    // snapshot may be used again.
    g_writeCount.fetch_add(1);
    snapshot_.reset();
    if (!flushed) {
        Fail(TableFileError::Reason::WriteFailed, "cannot write the table file: " + ErrnoText());
    }
}

// The common way in for all steps. It copies the directory values into the members on each call,
// so a step sees the table as it is now and not as it was at OpenTable.
int TableFileRecordset::Access(Step step) {
    EnsureOpen();
    if (snapshot_ && snapshot_->writeCount == g_writeCount.load() && step != Step::Locate &&
        step != Step::Search) {
        // Before changing the file, make sure no other process changed its length meanwhile.
        if (file_.Length() != snapshot_->fileLength) {
            snapshot_.reset();
        }
    }
    if (!snapshot_ || snapshot_->writeCount != g_writeCount.load()) {
        Load();
    }
    const Snapshot& s = *snapshot_;
    fileLength = s.fileLength;
    // A missing table is created whatever step was asked for. The step itself is then not run,
    // which the caller can tell from the result.
    if (s.fileLength == 0 || !s.found) {
        return CreateOrAddTable(s.fileLength == 0);
    }
    entryOffset = s.entryOffset;
    areaStart = s.areaStart;
    dataSize = s.dataSize;
    recordCount = s.recordCount;
    switch (step) {
        case Step::Locate:
            return Locate();
        case Step::Search:
            return Search();
        case Step::Write:
            return Write();
        case Step::Remove:
            return Remove();
    }
    return kTableFound;
}

// The new entry has size 0 and count 0 and gets no data area; Write adds the tag along with the
// first record.
int TableFileRecordset::CreateOrAddTable(bool makeNew) {
    uint8_t entry[kDirectoryEntrySize] = {};
    std::memcpy(entry, tableName.data(), tableName.size());
    if (makeNew) {
        uint8_t header[kTableFileHeaderSize];
        StoreU32(header, kTableFileMagic);
        StoreU32(header + 4, 1);
        Truncate(0);
        WriteAt(0, header, sizeof header);
        WriteAt(kTableFileHeaderSize, entry, sizeof entry);
    } else {
        int32_t count = snapshot_->tableCount;
        int64_t directoryEnd = kTableFileHeaderSize + int64_t{count} * kDirectoryEntrySize;
        // An empty range makes this an insertion. All data areas shift by 56 bytes, but no offset
        // needs changing, since they are counted from the directory's end.
        ReplaceRange(directoryEnd, directoryEnd, Bytes(entry, entry + sizeof entry));
        uint8_t newCount[4];
        StoreU32(newCount, static_cast<uint32_t>(count + 1));
        WriteAt(4, newCount, 4);
    }
    recordCount = 0;
    dataSize = 0;
    wantedID = 0;
    currentLength = 0;
    Invalidate();
    return makeNew ? kTableFileCreated : kTableAdded;
}

// `at` is where the value's bytes begin, after its length word.
void TableFileRecordset::CheckFieldLength(int64_t at, int32_t length) const {
    // Checked before anything is allocated for the field.
    if (length < 0 || at + length > snapshot_->fileLength) {
        Fail(TableFileError::Reason::Corrupt, "a field length is out of range");
    }
}

// Walks the record in binding order, which must match the stored order because the file holds no
// types. Variables are set one by one, so a failure midway leaves the earlier ones with new
// values.
void TableFileRecordset::ReadFields(int64_t offset) {
    int64_t at = offset + 4;
    for (const FieldBinding& field : fields) {
        uint8_t word[4];
        ReadAt(at, word, 4);
        at += 4;
        if (field.type() == FieldType::Int32) {
            *field.number() = ReadI32(word);
            continue;
        }
        int32_t length = ReadI32(word);
        CheckFieldLength(at, length);
        // The length of a text includes its zero: "abc" is stored as 4 followed by 4 bytes, and
        // the variable receives 3.
        Bytes value(static_cast<size_t>(length));
        ReadAt(at, value.data(), value.size());
        at += length;
        if (field.type() == FieldType::Text) {
            auto end = std::find(value.begin(), value.end(), uint8_t{0});
            field.text()->assign(value.begin(), end);
        } else {
            *field.bytes() = std::move(value);
        }
    }
}

// Tries wantedID itself, then the next higher ID below 100000. Wanting 4 among 3, 5, 9 gives 5.
// Among 3 and 200000, wantedID becomes 100000, the second look-up misses, and the bound variables
// keep their values.
int TableFileRecordset::Locate() {
    if (recordCount <= 0) {
        // A table without records counts as found, and MoveFirst relies on that to end quietly.
        return kTableFound;
    }
    IndexRecords();
    const Snapshot& s = *snapshot_;
    auto match = s.firstById.find(wantedID);
    if (match == s.firstById.end()) {
        auto next = std::upper_bound(s.ids.begin(), s.ids.end(), wantedID);
        wantedID = (next != s.ids.end() && *next < kCandidateLimit) ? *next : kCandidateLimit;
        match = s.firstById.find(wantedID);
        if (match == s.firstById.end()) {
            return kNoRecordLocated;
        }
    }
    const Snapshot::Record& record = s.records[static_cast<size_t>(match->second)];
    // The place in file order, which Write and Remove work on; `position` merely counts steps of
    // the walk.
    currentIndex = match->second;
    currentLength = record.length;
    ReadFields(record.offset);
    return kTableFound;
}

// Compares one text field, record by record in file order, and loads the bound variables once the
// outcome is known. wantedID stays as it was, so a later MoveNext continues from there and not
// from the match.
int TableFileRecordset::Search() {
    if (recordCount <= 0) {
        return kTableFound;
    }
    IndexRecords();
    const Snapshot& s = *snapshot_;
    // Any other field type or an index out of range skips the loop and ends as no match.
    bool textField = searchField >= 0 && searchField < ssize(fields) &&
                     fields[static_cast<size_t>(searchField)].type() == FieldType::Text;
    for (int32_t k = std::max(searchStart, 0); textField && k < ssize(s.records); ++k) {
        const Snapshot::Record& record = s.records[static_cast<size_t>(k)];
        // Skip to the searched field, then compare its text up to the first zero.
        int64_t at = record.offset + 4;
        // An Int32 takes its word alone, other types a length word and that many bytes. To reach
        // field 1 behind an Int32, `at` ends at the record's offset + 8.
        for (int i = 0; i < searchField; ++i) {
            uint8_t word[4];
            ReadAt(at, word, 4);
            at += 4;
            if (fields[static_cast<size_t>(i)].type() != FieldType::Int32) {
                int32_t length = ReadI32(word);
                CheckFieldLength(at, length);
                at += length;
            }
        }
        uint8_t word[4];
        ReadAt(at, word, 4);
        int32_t length = ReadI32(word);
        CheckFieldLength(at + 4, length);
        Bytes value(static_cast<size_t>(length));
        ReadAt(at + 4, value.data(), value.size());
        auto end = std::find(value.begin(), value.end(), uint8_t{0});
        if (std::string_view(reinterpret_cast<const char*>(value.data()),
                             static_cast<size_t>(end - value.begin())) == searchText) {
            ReadFields(record.offset);
            currentIndex = k;
            searchStart = k;
            currentLength = record.length;
            return kTableFound;
        }
    }
    // Without a match every record was read: the variables hold the last one.
    ReadFields(s.records.back().offset);
    return kNoRecordLocated;
}

namespace {

// A file for set-aside bytes in the private work folder, removed at once so that it goes with
// its handle even when the process dies.
RandomAccessFile OpenSpareFile() {
    // Handed back closed when there is no folder or no free name, and ReplaceRange then uses
    // memory. The name is gone once the file is open, so Truncate, which works by path, cannot be
    // used on it.
    RandomAccessFile spare;
    auto folder = base::PrivateWorkFolder();
    if (!folder) {
        return spare;
    }
    std::random_device random;
    for (int attempt = 0; attempt < 8; ++attempt) {
        char name[32];
        std::snprintf(name, sizeof name, "GTM%08x", static_cast<unsigned>(random()));
        // Exclusive creation fails on a name already taken, so an existing file is not overwritten
        // and another name is tried.
        if (spare.Open(*folder / name, RandomAccessFile::Mode::CreateExclusive)) {
            std::error_code error;
            std::filesystem::remove(*folder / name, error);
            break;
        }
    }
    return spare;
}

}  // namespace

// Puts `bytes` in place of the range from `begin` up to `end`; an empty range inserts, empty
// `bytes` removes. Replacing 200 to 230 by 50 bytes in a file of 1000 sets 770 bytes aside, puts
// them back at 250 and leaves 1020.
void TableFileRecordset::ReplaceRange(int64_t begin, int64_t end, const Bytes& bytes) {
    int64_t length = snapshot_->fileLength;
    int64_t tail = length - end;
    // Nothing has to move when the size stays the same or nothing follows the range.
    if (static_cast<int64_t>(bytes.size()) == end - begin || tail <= 0) {
        WriteAt(begin, bytes.data(), bytes.size());
        if (tail <= 0) {
            Truncate(begin + ssize(bytes));
        }
        return;
    }
    // Set the bytes after the changed range aside, write the new bytes, put the rest back.
    RandomAccessFile spare;
    if (tail > kMemoryTailLimit) {
        spare = OpenSpareFile();
    }
    Bytes block(spare.IsOpen() ? kCopyBlock : 0);
    for (int64_t done = 0; spare.IsOpen() && done < tail;) {
        size_t n = static_cast<size_t>(std::min<int64_t>(kCopyBlock, tail - done));
        ReadAt(end + done, block.data(), n);
        if (!spare.WriteAt(done, block.data(), n)) {
            // Closing also ends the loop. The file is still unchanged at this point, so the whole
            // tail can be read again below.
            spare.Close();  // the copy failed: keep the bytes in memory instead
        }
        done += static_cast<int64_t>(n);
    }
    Bytes inMemory;
    if (!spare.IsOpen()) {
        inMemory.resize(static_cast<size_t>(tail));
        ReadAt(end, inMemory.data(), inMemory.size());
    }
    int64_t newEnd = begin + ssize(bytes);
    // Must come after the tail is set aside in full, since longer new bytes overwrite its
    // beginning.
    WriteAt(begin, bytes.data(), bytes.size());
    if (spare.IsOpen()) {
        for (int64_t done = 0; done < tail;) {
            size_t n = static_cast<size_t>(std::min<int64_t>(kCopyBlock, tail - done));
            if (spare.ReadAt(done, block.data(), n) != static_cast<int64_t>(n)) {
                Fail(TableFileError::Reason::WriteFailed, "cannot read the set-aside bytes back");
            }
            WriteAt(newEnd + done, block.data(), n);
            done += static_cast<int64_t>(n);
        }
    } else {
        WriteAt(newEnd, inMemory.data(), inMemory.size());
    }
    // After a shrinking change the old end of the file is still there and has to be cut off.
    Truncate(newEnd + tail);
}

// Writes all 56 bytes from the members, so dataSize and recordCount must hold their new values
// before the call.
void TableFileRecordset::WriteDirectoryEntry() {
    uint8_t entry[kDirectoryEntrySize] = {};
    std::memcpy(entry, tableName.data(), tableName.size());
    StoreU32(entry + kTableNameSize, static_cast<uint32_t>(dataSize));
    StoreU32(entry + kTableNameSize + 4, static_cast<uint32_t>(recordCount));
    WriteAt(entryOffset, entry, sizeof entry);
}

// Builds the complete record in memory, then makes one ReplaceRange call. The record replaces the
// current one, goes after the last one, or becomes the first of its area. Range and size checks
// come before the first write, so a refused record leaves the file untouched.
int TableFileRecordset::Write() {
    Bytes bytes;
    int64_t writeAt = 0;
    int64_t replacedEnd = 0;
    int32_t oldLength = 0;
    bool appended = true;
    int32_t baseSize = dataSize;
    if (recordCount > 0) {
        IndexRecords();
        const auto& records = snapshot_->records;
        if (currentIndex >= 0 && currentIndex < recordCount) {
            const Snapshot::Record& record = records[static_cast<size_t>(currentIndex)];
            writeAt = record.offset;
            oldLength = record.length;
            appended = false;
        } else {
            // oldLength stays 0, so the replaced range is empty and the record is inserted before
            // the next table's area.
            writeAt = records.back().offset + records.back().length;
            currentIndex = recordCount;
        }
        replacedEnd = writeAt + oldLength;
    } else if (dataSize == 4) {
        // Only the tag is left, as after deleting the last record; it is kept and the record goes
        // behind it.
        writeAt = areaStart + 4;
        replacedEnd = writeAt;
        currentIndex = 0;
    } else {
        // The first record of an area: the tag goes first. An area without records holds
        // nothing else, so whatever its size claimed is replaced.
        AppendU32(bytes, kAreaTag);
        writeAt = areaStart;
        replacedEnd = areaStart + dataSize;
        // Counts the new tag in place of the claimed size. A first record of an Int32 and the text
        // "ab" takes 4 + 4 + 4 + 3 = 15 bytes, which makes the data size 19.
        baseSize = 4;
        currentIndex = 0;
    }
    if (replacedEnd > fileLength) {
        Fail(TableFileError::Reason::Corrupt,
             "the table's data area runs past the end of the file");
    }
    size_t recordAt = bytes.size();
    // Holds the place of the record's length, which is known once the fields are appended.
    AppendU32(bytes, 0);
    for (const FieldBinding& field : fields) {
        switch (field.type()) {
            case FieldType::Int32:
                AppendI32(bytes, *field.number());
                break;
            case FieldType::Text: {
                std::string_view text(*field.text());
                // Cut at the first zero because reading stops there too; the stored length adds
                // one for the ending zero.
                text = text.substr(0, text.find('\0'));
                AppendU32(bytes, static_cast<uint32_t>(text.size() + 1));
                AppendBytes(bytes, text);
                AppendByte(bytes, 0);
                break;
            }
            case FieldType::Bytes:
                AppendU32(bytes, static_cast<uint32_t>(field.bytes()->size()));
                AppendBytes(bytes, *field.bytes());
                break;
        }
    }
    int32_t length = static_cast<int32_t>(bytes.size() - recordAt);
    StoreU32(bytes.data() + recordAt, static_cast<uint32_t>(length));
    // A damaged directory can claim a data size near the limit of its 32 bits: refused before
    // anything is written, rather than stored wrapped around.
    const int64_t newDataSize = int64_t{baseSize} + length - oldLength;
    if (newDataSize > std::numeric_limits<int32_t>::max() ||
        newDataSize < std::numeric_limits<int32_t>::min()) {
        Fail(TableFileError::Reason::Corrupt, "the table's data size leaves its range");
    }
    ReplaceRange(writeAt, replacedEnd, bytes);
    // Replacing a record of 30 bytes by one of 45 takes a data size of 100 to 115.
    dataSize = static_cast<int32_t>(newDataSize);
    if (appended) {
        recordCount += 1;
    }
    currentLength = length;
    // Has to come before Invalidate, which drops the snapshot that WriteAt uses.
    WriteDirectoryEntry();
    Invalidate();
    return kTableFound;
}

int TableFileRecordset::Remove() {
    if (recordCount <= 0) {
        return kTableFound;
    }
    IndexRecords();
    // After AddNew there is no current record to remove, so nothing happens.
    if (currentIndex < 0 || currentIndex >= recordCount) {
        return kTableFound;
    }
    Snapshot::Record record = snapshot_->records[static_cast<size_t>(currentIndex)];
    const int64_t newDataSize = int64_t{dataSize} - record.length;
    if (newDataSize < std::numeric_limits<int32_t>::min()) {
        Fail(TableFileError::Reason::Corrupt, "the table's data size leaves its range");
    }
    dataSize = static_cast<int32_t>(newDataSize);
    recordCount -= 1;
    uint8_t sizes[8];
    StoreU32(sizes, static_cast<uint32_t>(dataSize));
    StoreU32(sizes + 4, static_cast<uint32_t>(recordCount));
    // Overwrites just the two numbers behind the name. Removing the 15-byte record of a 19-byte
    // area leaves 4, the tag alone, which Write recognises.
    WriteAt(entryOffset + kTableNameSize, sizes, sizeof sizes);
    // Empty bytes close the gap, and the areas of later tables move down with the rest.
    ReplaceRange(record.offset, record.offset + record.length, {});
    Invalidate();
    return kTableFound;
}

}  // namespace velmora::package
