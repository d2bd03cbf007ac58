/*
 * Checks a recordset over table files, mostly by comparing the file on disk byte for byte with
 * what EncodeTableFile makes for the expected rows. Table and Write turn rows into a file; a
 * Cursor opens it and has its three members filled from the current record. A change goes the
 * other way: a test moves to a record, alters the members and calls Update. Records keep their
 * file order while the cursor walks by ID, so the two orders often differ here. Later tests open
 * damaged files and expect an error with the bytes left alone.
 */
#include "package/table_file_recordset.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>

#include "package/byte_order.h"
#include "package/work_writer.h"
#include "table_test_support.h"

namespace velmora::package {
namespace {

using testing::FileBytes;
using testing::TempFolder;

// The test table: an ID, a text and a byte array.
struct Row {
    int32_t id;
    std::string text;
    std::string data;
};

// The values must come in the order in which Cursor::Open binds its members, since fields are
// matched by position.
RecordImage Image(const Row& row) {
    return {FieldValue::Int(row.id), FieldValue::Text(row.text),
            FieldValue::Data(ToBytes(row.data))};
}

// Keeps the rows in the order given, which becomes their order in the file; ID 5 can so be stored
// before ID 1.
TableImage Table(const std::string& name, const std::vector<Row>& rows) {
    TableImage table{name, {}};
    for (const Row& row : rows) {
        table.records.push_back(Image(row));
    }
    return table;
}

// A recordset bound to the test table's three fields.
struct Cursor : TableFileRecordset {
    int32_t id = -1;
    std::string text;
    Bytes data;
    // Hands over the addresses of the members. Later moves fill them and Update reads them without
    // being passed anything, so the object has to stay at its address while it is open.
    int Open(const std::filesystem::path& file, const std::string& name = "T") {
        return OpenTable(file, name, {&id, &text, &data});
    }
    void Set(const Row& row) {
        id = row.id;
        text = row.text;
        data = ToBytes(row.data);
    }
    std::vector<int32_t> WalkIds() {
        std::vector<int32_t> ids;
        for (MoveFirst(); !IsEOF(); MoveNext()) {
            ids.push_back(id);
        }
        return ids;
    }
};

// A failed ASSERT leaves this helper but not the test that called it, which is marked as failed
// and runs on.
void Write(const std::filesystem::path& file, const std::vector<TableImage>& tables) {
    ASSERT_TRUE(WriteFileBytes(file, EncodeTableFile(tables)));
}

// Another program writing into the same file, which open cursors then read too (WriteFileBytes
// puts a new file in its place instead).
void RewriteInPlace(const std::filesystem::path& file, const std::vector<TableImage>& tables) {
    const Bytes bytes = EncodeTableFile(tables);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good());
}

// The 64 bytes are an 8-byte header, whose second half counts the tables, and one 56-byte
// directory entry. The area of the new table has no tag yet, so nothing follows.
TEST(TableFileRecordset, OpeningAMissingOrEmptyFileMakesA64ByteTableFile) {
    for (bool exists : {false, true}) {
        TempFolder dir;
        if (exists) {
            ASSERT_TRUE(WriteFileBytes(dir / "new.sav", Bytes{}));
        }
        Cursor cursor;
        EXPECT_EQ(cursor.Open(dir / "new.sav", "[X]"), kTableFileCreated);
        EXPECT_EQ(FileBytes(dir / "new.sav"), EncodeTableFile({TableImage{"[X]", {}}}));
        EXPECT_EQ(FileBytes(dir / "new.sav").size(), 64u);
        // A table without records: no exception, the cursor is at the end at once.
        EXPECT_NO_THROW(cursor.MoveFirst());
        EXPECT_TRUE(cursor.IsEOF());
    }
}

// Update finds no entry for T, so it appends an empty table and reports kTableAdded; the record
// begun by AddNew is not stored.
TEST(TableFileRecordset, AnUpdateOfATableThatVanishedOnlyAddsTheTable) {
    TempFolder dir;
    Write(dir / "t.sav", {Table("T", {{1, "a", ""}})});
    Cursor cursor;
    cursor.Open(dir / "t.sav");
    RewriteInPlace(dir / "t.sav", {Table("U", {{2, "b", ""}})});  // behind the cursor's back
    Cursor other;
    other.Open(dir / "t.sav", "U");
    other.Update();  // a write of any recordset: the cursor reads the file again
    cursor.AddNew();
    EXPECT_EQ(cursor.Update(), kTableAdded);
    EXPECT_EQ(FileBytes(dir / "t.sav"),
              EncodeTableFile({Table("U", {{2, "b", ""}}), TableImage{"T", {}}}));
}

// The new 56-byte entry goes in front of the areas, so those of A and B move towards the end by as
// much. Opening B shows that its area is found at the new place.
TEST(TableFileRecordset, OpeningAMissingTableInsertsItsEntryAndShiftsTheAreas) {
    TempFolder dir;
    std::vector<TableImage> tables = {Table("A", {{1, "one", "x"}}), Table("B", {{2, "two", ""}})};
    Write(dir / "t.sav", tables);
    Cursor added;
    EXPECT_EQ(added.Open(dir / "t.sav", "C"), kTableAdded);
    tables.push_back(TableImage{"C", {}});
    Bytes after = FileBytes(dir / "t.sav");
    EXPECT_EQ(after, EncodeTableFile(tables));
    Cursor b;
    EXPECT_EQ(b.Open(dir / "t.sav", "B"), kTableFound);
    EXPECT_EQ(b.id, 2);
    EXPECT_EQ(b.text, "two");
}

// A walk moves on to the next higher ID, whatever the file order. With 3, 1, 2 stored it visits 1,
// 2, 3; with 0, 5, 100001 it ends after 5, because 100001 lies above the limit of 100000.
TEST(TableFileRecordset, TheCursorWalksAscendingIdsBelowTheCandidateLimit) {
    struct Case {
        std::vector<int32_t> stored;
        std::vector<int32_t> visited;
        // Set where the table has records but none the walk can reach: MoveFirst then throws,
        // whereas a table without records just ends.
        bool noCurrentRecord;
    };
    const Case cases[] = {
        {{3, 1, 2}, {1, 2, 3}, false},
        {{0, 5, 100001}, {0, 5}, false},
        {{7, 7, 8}, {7, 8}, false},         // the second 7 is never reached
        {{-4, 2}, {2}, false},              // negative IDs are below every wanted ID
        {{100000, 9}, {9, 100000}, false},  // the limit itself is reached by the exact retry
        {{100001, 200000}, {}, true},
        {{}, {}, false},
    };
    for (const Case& c : cases) {
        TempFolder dir;
        std::vector<Row> rows;
        for (int32_t id : c.stored) {
            rows.push_back({id, std::to_string(id), ""});
        }
        Write(dir / "t.sav", {Table("T", rows)});
        Cursor cursor;
        cursor.Open(dir / "t.sav");
        if (c.noCurrentRecord) {
            EXPECT_THROW(cursor.MoveFirst(), NoCurrentRecord);
            EXPECT_TRUE(cursor.IsEOF());
            continue;
        }
        EXPECT_EQ(cursor.WalkIds(), c.visited) << ::testing::PrintToString(c.stored);
    }
}

TEST(TableFileRecordset, LocatingLoadsEveryFieldOfTheRecord) {
    TempFolder dir;
    // The data of ID 4 begins with a zero byte, so the literal needs its length of 3; without it
    // the string would be empty.
    Write(dir / "t.sav", {Table("T", {{4, "four", std::string("\0\1\2", 3)}, {2, "two", "zz"}})});
    Cursor cursor;
    cursor.Open(dir / "t.sav");
    EXPECT_EQ(cursor.id, 2);
    EXPECT_EQ(cursor.text, "two");
    EXPECT_EQ(AsText(cursor.data), "zz");
    cursor.MoveNext();
    EXPECT_EQ(cursor.id, 4);
    EXPECT_EQ(AsText(cursor.data), std::string_view("\0\1\2", 3));
    // CurrentIndex counts in file order: ID 4 comes second in the walk but is stored first.
    EXPECT_EQ(cursor.CurrentIndex(), 0);
}

// Each change through the cursor must leave exactly the file the writer makes for the result.
TEST(TableFileRecordset, ChangesLeaveTheExactLayout) {
    const std::vector<Row> rows = {{5, "five", "55"}, {1, "one", ""}, {3, "three", "333"}};
    struct Case {
        const char* name;
        std::function<void(Cursor&)> change;
        // In file order: an edited record keeps its place, an added one goes to the end and a
        // deleted one leaves no gap.
        std::vector<Row> expected;
    };
    const Case cases[] = {
        {"longer",
         [](Cursor& c) {  // the cursor visits 1, 3, 5: ID 3 becomes longer
             c.MoveNext();
             c.Edit();
             c.text = "three and more";
             c.Update();
         },
         {{5, "five", "55"}, {1, "one", ""}, {3, "three and more", "333"}}},
        {"shorter",
         [](Cursor& c) {
             // The steps lead from ID 1 to 3, to 5 and past the end; MoveFirst must then load ID 1
             // again for the edit.
             c.MoveNext();
             c.MoveNext();
             c.MoveNext();  // past the end; then back to the first
             c.MoveFirst();
             c.Edit();
             c.text = "";
             c.data.clear();
             c.Update();
         },
         {{5, "five", "55"}, {1, "", ""}, {3, "three", "333"}}},
        {"last record shorter",
         [](Cursor& c) {
             c.MoveNext();
             c.MoveNext();
             c.MoveNext();
             c.MoveFirst();
             c.MoveNext();  // ID 3, the last record in the file
             c.data.clear();
             // No Edit comes before this Update; the current record is overwritten all the same.
             c.Update();
         },
         {{5, "five", "55"}, {1, "one", ""}, {3, "three", ""}}},
        {"added",
         [](Cursor& c) {
             c.AddNew();
             c.Set({0, "zero", "0"});
             c.Update();
         },
         {{5, "five", "55"}, {1, "one", ""}, {3, "three", "333"}, {0, "zero", "0"}}},
        {"deleted",
         [](Cursor& c) {
             c.MoveNext();
             c.Delete();
         },
         {{5, "five", "55"}, {1, "one", ""}}},
    };
    for (const Case& c : cases) {
        TempFolder dir;
        // Other follows T in the file, so each change in T's size has to move its area without
        // altering the contents.
        TableImage other = Table("Other", {{9, "nine", "999"}});
        Write(dir / "t.sav", {Table("T", rows), other});
        Cursor cursor;
        cursor.Open(dir / "t.sav");
        c.change(cursor);
        EXPECT_EQ(FileBytes(dir / "t.sav"), EncodeTableFile({Table("T", c.expected), other}))
            << c.name;
        Cursor check;
        EXPECT_EQ(check.Open(dir / "t.sav", "Other"), kTableFound) << c.name;
        EXPECT_EQ(check.text, "nine") << c.name;
    }
}

// Records of pictures and movies are large: their area is not held in memory but read in blocks,
// a field larger than a block straight from the file. Sizes around the block size (64 KiB) and
// an ID order unlike the file order show any slip of offsets or any block kept past a change.
TEST(TableFileRecordset, LargeRecordsReadAndChangeLikeSmallOnes) {
    // The bytes repeat after 251 positions, which does not divide a block of 65536. A read that is
    // one block off lands 25 positions further in the pattern, so the wrong bytes cannot pass for
    // the right ones.
    auto pattern = [](size_t size, int seed) {
        std::string data(size, '\0');
        for (size_t i = 0; i < size; ++i) {
            data[i] = static_cast<char>((i * 7 + static_cast<size_t>(seed) * 13) % 251);
        }
        return data;
    };
    // In ID order the walk takes the file positions 3, 1, 4, 2, 0, 5 and so jumps back and forth.
    // 70000 and 140000 bytes exceed one and two blocks; 65535 is one byte short of a block.
    std::vector<Row> rows = {{4, "four", pattern(3000, 4)},   {1, "one", pattern(70000, 1)},
                             {3, "three", pattern(65535, 3)}, {0, "zero", pattern(10, 0)},
                             {2, "two", pattern(140000, 2)},  {5, "five", pattern(65520, 5)}};
    auto walk = [&](Cursor& cursor, const std::vector<Row>& expected) {
        std::vector<Row> sorted = expected;
        std::sort(sorted.begin(), sorted.end(),
                  [](const Row& a, const Row& b) { return a.id < b.id; });
        size_t k = 0;
        for (cursor.MoveFirst(); !cursor.IsEOF(); cursor.MoveNext(), ++k) {
            ASSERT_LT(k, sorted.size());
            EXPECT_EQ(cursor.id, sorted[k].id);
            EXPECT_EQ(cursor.text, sorted[k].text) << sorted[k].id;
            // Compared inside EXPECT_TRUE because EXPECT_EQ would print the large contents on a
            // mismatch.
            EXPECT_TRUE(AsText(cursor.data) == sorted[k].data) << sorted[k].id;
        }
        EXPECT_EQ(k, sorted.size());
    };
    TempFolder dir;
    TableImage other = Table("Other", {{9, "nine", pattern(2000, 9)}});
    Write(dir / "t.sav", {Table("T", rows), other});
    Cursor cursor;
    cursor.Open(dir / "t.sav");
    walk(cursor, rows);

    cursor.MoveFirst();
    cursor.MoveNext();  // ID 1, the second record in the file
    cursor.Edit();
    cursor.text = "one, shorter";
    cursor.data = ToBytes(pattern(500, 11));
    cursor.Update();
    rows[1] = {1, "one, shorter", pattern(500, 11)};
    EXPECT_TRUE(FileBytes(dir / "t.sav") == EncodeTableFile({Table("T", rows), other}));
    walk(cursor, rows);

    cursor.MoveFirst();
    cursor.MoveNext();
    cursor.MoveNext();
    cursor.MoveNext();  // ID 3
    cursor.Delete();
    rows.erase(rows.begin() + 2);
    EXPECT_TRUE(FileBytes(dir / "t.sav") == EncodeTableFile({Table("T", rows), other}));
    walk(cursor, rows);
    Cursor check;
    EXPECT_EQ(check.Open(dir / "t.sav", "Other"), kTableFound);
    EXPECT_TRUE(AsText(check.data) == pattern(2000, 9));
}

// An area without records may or may not hold its 4-byte tag. The first record must lead to the
// same bytes either way: the tag is written if absent and not repeated if present.
TEST(TableFileRecordset, TheFirstRecordOfAnEmptyAreaBringsTheAreaTag) {
    for (bool tagged : {false, true}) {
        TempFolder dir;
        TableImage empty{"T", {}, tagged};
        TableImage after = Table("U", {{1, "u", "uu"}});
        Write(dir / "t.sav", {empty, after});
        Cursor cursor;
        cursor.Open(dir / "t.sav");
        cursor.AddNew();
        cursor.Set({8, "eight", ""});
        cursor.Update();
        EXPECT_EQ(FileBytes(dir / "t.sav"),
                  EncodeTableFile({Table("T", {{8, "eight", ""}}), after}))
            << tagged;
        // Tag, record length, ID, text and the length of the empty data, 26 bytes in sum. The text
        // takes 10: 4 for its length, 5 letters and one byte more.
        EXPECT_EQ(cursor.DataSize(), 4 + 4 + 4 + 10 + 4);
        EXPECT_EQ(cursor.WalkIds(), std::vector<int32_t>{8});
    }
}

TEST(TableFileRecordset, DeletingEveryRecordLeavesTheTagAndTheNextRecordReusesIt) {
    TempFolder dir;
    Write(dir / "t.sav", {Table("T", {{1, "a", ""}})});
    Cursor cursor;
    cursor.Open(dir / "t.sav");
    cursor.Delete();
    EXPECT_EQ(FileBytes(dir / "t.sav"), EncodeTableFile({TableImage{"T", {}, true}}));
    cursor.MoveFirst();
    EXPECT_TRUE(cursor.IsEOF());
    cursor.AddNew();
    cursor.Set({2, "b", ""});
    cursor.Update();
    EXPECT_EQ(FileBytes(dir / "t.sav"), EncodeTableFile({Table("T", {{2, "b", ""}})}));
}

// The stored name may go on after the wanted one, so TABLE opens TABLE-LONG. The update must leave
// nothing of the longer name behind, or the comparison with a freshly encoded TABLE fails.
TEST(TableFileRecordset, ATableNameMatchesAStoredNameThatBeginsWithIt) {
    TempFolder dir;
    Write(dir / "t.sav", {Table("TABLE-LONG", {{1, "a", ""}})});
    Cursor cursor;
    EXPECT_EQ(cursor.Open(dir / "t.sav", "TABLE"), kTableFound);
    EXPECT_EQ(cursor.text, "a");
    // A write stores the wanted name in the entry.
    cursor.Update();
    EXPECT_EQ(FileBytes(dir / "t.sav"), EncodeTableFile({Table("TABLE", {{1, "a", ""}})}));
}

// Fields count from 0 in the order bound by Open, so 1 is the text. Unlike table names, texts must
// match in full. A failed search has moved the cursor away from the record it stood on.
TEST(TableFileRecordset, FindTextMatchesWholeTexts) {
    TempFolder dir;
    Write(dir / "t.sav",
          {Table("T", {{1, "alpha", ""}, {2, "beta", "b"}, {3, "gamma", "g"}}), Table("E", {})});
    Cursor cursor;
    cursor.Open(dir / "t.sav");
    EXPECT_TRUE(cursor.FindText(1, "beta"));
    EXPECT_EQ(cursor.id, 2);
    EXPECT_EQ(cursor.CurrentIndex(), 1);
    EXPECT_FALSE(cursor.FindText(1, "bet"));
    EXPECT_EQ(cursor.id, 3);                    // every record was read
    EXPECT_FALSE(cursor.FindText(0, "alpha"));  // not a text field
    // The search starts at the first record wherever the cursor stands.
    EXPECT_TRUE(cursor.FindText(1, "alpha"));
    EXPECT_EQ(cursor.id, 1);
    EXPECT_EQ(cursor.CurrentIndex(), 0);

    Cursor empty;
    empty.Open(dir / "t.sav", "E");
    // Without records the search returns true and loads nothing, so true alone does not prove a
    // match; 77 would be gone if the ID had been written.
    empty.id = 77;
    EXPECT_TRUE(empty.FindText(1, "anything"));
    EXPECT_EQ(empty.id, 77);
}

// Both cursors are open before the change. A's text grows from 1 to 1000 bytes and moves B's area
// by 999, so b must not rely on the position it found when opening.
TEST(TableFileRecordset, ChangesThroughOneCursorAreSeenByAnother) {
    TempFolder dir;
    Write(dir / "t.sav", {Table("A", {{0, "a", ""}}), Table("B", {{0, "b0", ""}, {1, "b1", ""}})});
    Cursor b;
    b.Open(dir / "t.sav", "B");
    Cursor a;
    a.Open(dir / "t.sav", "A");
    a.text = std::string(1000, 'x');
    a.Update();  // moves B's area
    b.MoveNext();
    EXPECT_EQ(b.text, "b1");
    b.MoveFirst();
    EXPECT_EQ(b.text, "b0");
}

// The text grows by 20 bytes, so the 20 MiB table behind it must move by as much. TempFolder
// points the work folder into the test's own folder, where the set-aside file would show.
TEST(TableFileRecordset, ALargeRestOfTheFileIsSetAsideAndPutBack) {
    TempFolder dir;
    std::string blob(20 << 20, '\0');
    for (size_t i = 0; i < blob.size(); ++i) {
        blob[i] = static_cast<char>(i * 131 % 251);
    }
    TableImage big = Table("Big", {{0, "blob", blob}});
    Write(dir / "t.sav", {Table("T", {{0, "short", ""}}), big});
    Cursor cursor;
    cursor.Open(dir / "t.sav");
    cursor.text = "a longer text than before";
    cursor.Update();
    EXPECT_TRUE(FileBytes(dir / "t.sav") ==
                EncodeTableFile({Table("T", {{0, "a longer text than before", ""}}), big}));
    EXPECT_TRUE(std::filesystem::is_empty(dir / "work"));  // the set-aside file is gone
}

// An empty file is turned into a table file, but one with foreign contents must keep its bytes. A
// table count of -1 makes the file foreign, while a huge positive count is reported as Corrupt in
// the next test.
TEST(TableFileRecordset, AFileThatIsNotATableFileIsNeverWritten) {
    const std::string contents[] = {
        "just some text that is not a table file",
        std::string("\x77\x77\x11\x11\xFF\xFF\xFF\xFF", 8),  // negative table count
        std::string("\x77\x77", 2),
    };
    for (const std::string& content : contents) {
        TempFolder dir;
        ASSERT_TRUE(WriteFileBytes(dir / "x.sav", ToBytes(content)));
        Cursor cursor;
        try {
            cursor.Open(dir / "x.sav");
            ADD_FAILURE() << "opened " << content;
        } catch (const TableFileError& e) {
            EXPECT_EQ(e.reason(), TableFileError::Reason::NotTableFile);
        }
        EXPECT_EQ(AsText(FileBytes(dir / "x.sav")), content);
    }
}

// Damage may be noticed at different steps, so opening, walking and updating share one try.
// Whichever step throws, nothing may have been written to the file before.
TEST(TableFileRecordset, DamagedFilesGiveAnErrorAndAreNotWritten) {
    Bytes good = EncodeTableFile({Table("T", {{0, "zero", "00"}, {1, "one", "11"}})});
    // Header, one directory entry and the area's tag put the first record at byte 68. Its length
    // comes first, then the ID at 72 and the length of the text at 76.
    const size_t firstRecord = 8 + 56 + 4;
    struct Case {
        const char* name;
        std::function<void(Bytes&)> damage;
    };
    const Case cases[] = {
        {"truncated in a record", [](Bytes& b) { b.resize(b.size() - 3); }},
        {"truncated directory", [](Bytes& b) { b.resize(40); }},
        {"lying record length", [&](Bytes& b) { StoreU32(b.data() + firstRecord, 0x7FFFFFF0); }},
        {"zero record length", [&](Bytes& b) { StoreU32(b.data() + firstRecord, 0); }},
        {"lying field length", [&](Bytes& b) { StoreU32(b.data() + firstRecord + 8, 0x7FFFFFF0); }},
        {"negative field length", [&](Bytes& b) { StoreU32(b.data() + firstRecord + 8, -5); }},
        {"lying record count", [](Bytes& b) { StoreU32(b.data() + 8 + 52, 1000000000); }},
        {"huge table count", [](Bytes& b) { StoreU32(b.data() + 4, 0x7FFFFFFF); }},
    };
    for (const Case& c : cases) {
        TempFolder dir;
        Bytes damaged = good;
        c.damage(damaged);
        ASSERT_TRUE(WriteFileBytes(dir / "t.sav", damaged));
        Cursor cursor;
        try {
            cursor.Open(dir / "t.sav");
            cursor.WalkIds();
            cursor.AddNew();
            cursor.Update();
            ADD_FAILURE() << c.name << ": no error";
        } catch (const TableFileError& e) {
            EXPECT_EQ(e.reason(), TableFileError::Reason::Corrupt) << c.name;
        }
        EXPECT_EQ(FileBytes(dir / "t.sav"), damaged) << c.name;
    }
}

// T's area is found by adding up the data sizes of the tables before it. Byte 56 holds A's size,
// and 0x40000000 there puts T about 1 GiB into a tiny file.
TEST(TableFileRecordset, AnAreaPlacedPastTheEndOfTheFileIsAnError) {
    TempFolder dir;
    Bytes file = EncodeTableFile({Table("A", {{0, "a", ""}}), Table("T", {{1, "t", ""}})});
    StoreU32(file.data() + 8 + 48, 0x40000000);  // A's data size pushes T's area far away
    ASSERT_TRUE(WriteFileBytes(dir / "t.sav", file));
    Cursor cursor;
    try {
        cursor.Open(dir / "t.sav");
        ADD_FAILURE() << "no error";
    } catch (const TableFileError& e) {
        EXPECT_EQ(e.reason(), TableFileError::Reason::Corrupt);
    }
    EXPECT_EQ(FileBytes(dir / "t.sav"), file);
}

// Open creates a file that does not exist, but not the folder it should lie in.
TEST(TableFileRecordset, AFileThatCannotBeOpenedThrows) {
    TempFolder dir;
    Cursor cursor;
    EXPECT_THROW(cursor.Open(dir / "missing-folder" / "t.sav"), TableFileError);
}

}  // namespace
}  // namespace velmora::package
