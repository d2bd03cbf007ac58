/*
 * Checks the Work writer's encoders against byte layouts and text lines spelled out by hand.
 * Encoders are called directly on small inputs, and the results are compared whole, read back at
 * fixed offsets with the byte-order helpers, or inflated again with zlib. Expected numbers are
 * written as literals rather than taken from the writer, so a change in a layout shows up here as
 * a failure. The last test leaves the encoders and exercises the file writing itself in a
 * temporary folder.
 */
#include "package/work_writer.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <zlib.h>

#include <filesystem>

#include "package/byte_order.h"
#include "package/key_script_writer.h"
#include "package/object_data_writer.h"
#include "package/work_words.h"

namespace velmora::package {
namespace {

// Takes ints so that byte lists need no casts at the call site; each value is cut to its low eight
// bits.
Bytes Hex(std::initializer_list<int> values) {
    Bytes out;
    for (int v : values) {
        out.push_back(static_cast<uint8_t>(v));
    }
    return out;
}

TEST(WorkWriter, TableFileLayoutIsByteExact) {
    // One row with an empty text and empty bytes covers the two zero-length encodings, which
    // differ: text still stores a length of 1 and its zero, while bytes store only a length of 0.
    TableImage table{"T", {{FieldValue::Int(7), FieldValue::Text(""), FieldValue::Data({})}}};
    Bytes file = EncodeTableFile({table, TableImage{"U", {}}});
    Bytes expected = Hex({0x77, 0x77, 0x11, 0x11, 2, 0, 0, 0});
    // A directory entry is 56 bytes: the name from offset 0, zero filled, the area length at 48
    // and the record count at 52. The record's 17 bytes are its own length field (4), the ID (4),
    // the text (5) and the empty bytes (4), so the area length is 21.
    Bytes entry(56, 0);
    entry[0] = 'T';
    StoreU32(entry.data() + 48, 4 + 17);  // area tag + record
    StoreU32(entry.data() + 52, 1);
    expected.insert(expected.end(), entry.begin(), entry.end());
    // A table without records keeps its directory entry, but both numbers stay zero and no area,
    // not even an area tag, follows for it.
    Bytes second(56, 0);
    second[0] = 'U';
    expected.insert(expected.end(), second.begin(), second.end());
    Bytes area = Hex({0x88, 0x77, 0x35, 0x12,     // area tag
                      17,   0,    0,    0,        // R
                      7,    0,    0,    0,        // ID
                      1,    0,    0,    0,    0,  // empty text: length 1, one zero
                      0,    0,    0,    0});      // empty bytes: length 0
    expected.insert(expected.end(), area.begin(), area.end());
    EXPECT_EQ(file, expected);
}

TEST(WorkWriter, CompressedStreamChunksInflateBack) {
    Bytes data(10000);
    for (size_t i = 0; i < data.size(); ++i) {
        data[i] = static_cast<uint8_t>(i * 7 % 251);
    }
    // The stream must decode the same way whether one thread or several compress the chunks, so
    // chunk order may not depend on which thread finishes first.
    for (unsigned threads : {1u, 4u}) {
        Bytes stream =
            EncodeCompressedStream(data, {.chunkLength = 4096, .level = 9, .threads = threads});
        ASSERT_GE(stream.size(), 24u);
        EXPECT_EQ(ReadU32(stream.data()), 0u);
        EXPECT_EQ(ReadU64(stream.data() + 8), data.size());
        EXPECT_EQ(ReadU32(stream.data() + 16), 4096u);
        Bytes inflated;
        // Chunks start after the 24-byte header, each as a 32-bit compressed length followed by
        // that many zlib bytes.
        size_t at = 24;
        int chunks = 0;
        while (at < stream.size()) {
            uint32_t length = ReadU32(stream.data() + at);
            Bytes out(4096);
            // On entry this is the room in the buffer, on return the size written. 10000 bytes in
            // chunks of 4096 give 4096, 4096 and 1808, so the last chunk fills only part of the
            // buffer.
            uLongf outLength = out.size();
            ASSERT_EQ(uncompress(out.data(), &outLength, stream.data() + at + 4, length), Z_OK);
            inflated.insert(inflated.end(), out.begin(), out.begin() + outLength);
            at += 4 + length;
            ++chunks;
        }
        EXPECT_EQ(chunks, 3);
        EXPECT_EQ(inflated, data);
    }
}

TEST(WorkWriter, PackageCarriesTheMarkerTwiceAndTheTrailer) {
    Bytes payload = ToBytes("payload");
    Bytes package = EncodePackage(payload, {.programPrefix = ToBytes("MZprogram")});
    // The prefix is 9 bytes, the header 149 and the trailer 7, so this package has 172 bytes. The
    // two 66-byte markers stand back to back at 9 and 75, and the payload starts at 158.
    ASSERT_EQ(package.size(), 9 + 149 + payload.size() + 7);
    EXPECT_EQ(AsText(package).substr(9, 66), kPackageMarker);
    EXPECT_EQ(AsText(package).substr(75, 66), kPackageMarker);
    EXPECT_EQ(AsText(package).substr(9 + 149, payload.size()), "payload");
    // The trailer holds the length of the program prefix, which is also the offset of the first
    // marker, so a reader can find the package from the end of the file.
    EXPECT_EQ(ReadU32(package.data() + package.size() - 7), 9u);
    EXPECT_EQ(AsText(package).substr(package.size() - 3), "END");
}

TEST(WorkWriter, ObjectDataLayouts) {
    Bytes sequence = SequenceBlob({ToBytes("ab"), {}});
    // The explicit length 18 is needed because the literal holds zero bytes, which would otherwise
    // end the view early. An empty item still takes its four length bytes.
    EXPECT_EQ(AsText(sequence), std::string_view("CONG\x02\0\0\0\x02\0\0\0ab\0\0\0\0", 18));

    Bytes compressed = CompressedObjectData(ToBytes("hello hello hello"));
    ASSERT_EQ(AsText(compressed).substr(0, 10), kCompressedDataTag);
    // The uncompressed size follows the 10-byte tag, and the zlib data starts at 14.
    EXPECT_EQ(ReadU32(compressed.data() + 10), 17u);
    Bytes out(17);
    uLongf outLength = out.size();
    ASSERT_EQ(uncompress(out.data(), &outLength, compressed.data() + 14, compressed.size() - 14),
              Z_OK);
    EXPECT_EQ(AsText(out), "hello hello hello");

    Bytes background = BackgroundPathData("C:\\a.bmp", 1, 0x00FF8040);
    // The path is closed by a zero, then come the second argument as one byte and the colour in
    // little-endian order: 0x00FF8040 becomes 40 80 FF 00.
    EXPECT_EQ(AsText(background), std::string_view("\0C:\\a.bmp\0\x01\x40\x80\xFF\0", 15));

    LogFont font;
    font.faceName = "Gothic";
    Bytes text = TextObjectData(font, 0xFFFFFF, 0, "Hi");
    ASSERT_EQ(text.size(), 60u + 12 + 3);
    // The stored length leaves out the closing zero: "Hi" counts 2 but takes 3 bytes from offset
    // 72.
    EXPECT_EQ(ReadU32(text.data() + 68), 2u);
    EXPECT_EQ(AsText(text).substr(72), std::string_view("Hi\0", 3));
    EXPECT_EQ(DecodeLogFont(text).faceName, "Gothic");
    Bytes clock = ClockObjectData(font, 1, 2, 5);
    ASSERT_EQ(clock.size(), 72u);
    EXPECT_EQ(ReadU32(clock.data() + 68), 5u);
}

TEST(WorkWriter, KeyLinesFollowTheAuthoringTemplates) {
    KeyCommands visual{
        .frame = 12, .show = true, .move = {{1.5, -2}}, .opacity = 0.5, .effect = {{3, 400}}};
    EXPECT_EQ(VisualKeyLine(visual),
              "key(12,show,move(1.500,-2.000),opacity(0.500000),Effect1(EType3,ETime400))\r\n");
    // Full opacity is left out of the line, while the other commands set above stay in it.
    visual.opacity = 1.0;
    visual.priority = 4;
    EXPECT_EQ(VisualKeyLine(visual),
              "key(12,priority(4),show,move(1.500,-2.000),Effect1(EType3,ETime400))\r\n");
    KeyCommands sound{.frame = 0, .loop = false, .media = KeyCommands::Media::Stop, .volume = -100};
    EXPECT_EQ(SoundKeyLine(sound), "key(0,loopstop,stop,volume(-100))\r\n");
    KeyCommands movie{
        .frame = 3, .show = false, .loop = true, .media = KeyCommands::Media::Play, .balance = 20};
    EXPECT_EQ(MovieKeyLine(movie), "key(3,loop,play,hide,balance(20))\r\n");
    EXPECT_EQ(RandomMotionSettings({.type = 3, .speedMin = 10, .speedMax = 20, .items = 5}),
              "GraphicMoveType2,RMType3,RML10,RMB20,RMTL-1,RMTB-1,RMNITEMS5");
    EXPECT_EQ(ContinueGraphicsSettings(1, 250), "ContinueGraphics(1,250),");
}

// A written Work replaces what was at its name, a link too, and never writes where a link leads.
TEST(WorkWriter, WritingAFileReplacesALinkInsteadOfFollowingIt) {
    namespace fs = std::filesystem;
    // mkdtemp replaces the X characters in place, so it needs a writable string, and the folder
    // name is only valid after the call.
    std::string pattern = (fs::temp_directory_path() / "velmora-writer-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path folder = pattern;
    const Bytes precious = ToBytes("the user's file");
    ASSERT_TRUE(WriteFileBytes(folder / "victim", precious));
    fs::create_symlink(folder / "victim", folder / "work.sav");
    ASSERT_TRUE(WriteFileBytes(folder / "old.sav", ToBytes("an older and longer Work")));
    const Bytes work = EncodeTableFile({TableImage{"T", {}}});
    // The three names cover a link, an existing plain file and a name not yet in use.
    for (const char* name : {"work.sav", "old.sav", "new.sav"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(WriteFileBytes(folder / name, work));
        // Reading back alone would not notice a followed link, since the read goes through it too;
        // the entry itself has to be looked at.
        EXPECT_FALSE(fs::is_symlink(folder / name));
        EXPECT_EQ(ReadFileBytes(folder / name), work);
    }
    EXPECT_EQ(ReadFileBytes(folder / "victim"), precious);
    EXPECT_FALSE(WriteFileBytes(folder / "missing" / "w.sav", work));
    // Nothing but the four files is left in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 4);
    fs::remove_all(folder);
}

}  // namespace
}  // namespace velmora::package
