// Writes the seed corpora of the fuzz targets, from the Work writer, into FOLDER/<target>/:
//   velmora-fuzz-seeds FOLDER
// The seeds are kept small so the corpus folders stay small in the repository. Regression inputs
// of past findings are not written here: they are kept in the corpus folders as they were found.

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "package/display_mode_text.h"
#include "package/key_script_writer.h"
#include "package/object_data_writer.h"
#include "package/program_writer.h"
#include "package/work_package.h"
#include "package/work_words.h"
#include "package/work_writer.h"
#include "sample_works.h"

namespace {

using velmora::fuzz::PutLe;
using velmora::fuzz::SmallBmp;
using velmora::fuzz::SmallMidi;
using velmora::fuzz::SmallWav;
using velmora::package::Bytes;
using velmora::package::KeyCommands;
using velmora::package::ToBytes;

// Seeds of one target, by file name.
using Seeds = std::map<std::string, Bytes>;

// Byte by byte: gcc takes the insert of a range into a one-byte vector for an overflow.
void Append(Bytes& out, const Bytes& more) {
    // The two arguments must be different vectors: push_back may move the storage that this loop
    // is still reading.
    for (uint8_t byte : more) {
        out.push_back(byte);
    }
}

// Settings text, the separator the target splits on, then the script.
Bytes SettingsAndScript(const std::string& settings, const std::string& script) {
    // Settings that hold the byte pair FF FE themselves would make the split ambiguous, so the
    // callers pass none.
    return ToBytes(settings + "\xff\xfe" + script);
}

// The key lines come from the package's own writers, except in the synthesised and unterminated
// seeds, whose literal text has forms chosen by hand: a comma before the closing bracket, an empty
// line, and a last key cut off before its bracket.
Seeds KeyScriptSeeds() {
    namespace p = velmora::package;
    // A hidden key at frame 0, used as the opening line of the visual, sound and movie scripts
    // alike. Here and below, designated initialisers must follow the order in which KeyCommands
    // declares its fields, or the code does not compile.
    KeyCommands first{.frame = 0, .show = false, .move = std::pair{0.0, 0.0}};
    KeyCommands shown{.frame = 5,
                      .show = true,
                      .move = std::pair{-120.5, 40.0},
                      .mftion = std::pair{1.5, 0.5},
                      .opacity = 0.25,
                      .cgrposset = 300,
                      .viewRect = std::array<int32_t, 4>{1, 2, 30, 40},
                      .effect = std::pair{3, 500}};
    KeyCommands later{.frame = 20, .show = true, .move = std::pair{200.0, -80.0}, .priority = 2};
    KeyCommands last{.frame = 40, .show = false, .move = std::pair{0.0, 0.0}, .temp = true};
    // The frames rise 0, 5, 20, 40 in this script. The spline seed joins it to itself, so there
    // the frame numbers fall back from 40 to 0 half-way.
    const std::string visual = p::VisualKeyLine(first) + p::VisualKeyLine(shown) +
                               p::VisualKeyLine(later) + p::VisualKeyLine(last);

    KeyCommands sound{.frame = 3,
                      .loop = true,
                      .media = KeyCommands::Media::Play,
                      .volume = -300,
                      .balance = 2000};
    KeyCommands soundStop{.frame = 9, .loop = false, .media = KeyCommands::Media::Stop};
    const std::string sounds =
        p::SoundKeyLine(first) + p::SoundKeyLine(sound) + p::SoundKeyLine(soundStop);

    // The copy keeps frame 5 and the position, opacity and effect of the visual key, so one record
    // given to the movie writer holds visual and media commands together.
    KeyCommands movie = shown;
    movie.loop = true;
    movie.media = KeyCommands::Media::Pause;
    movie.volume = -1000;
    const std::string movies = p::MovieKeyLine(first) + p::MovieKeyLine(movie);

    p::RandomMotion random{
        .type = 1, .speedMin = 2, .speedMax = 9, .legTimeMin = 100, .legTimeMax = 900, .items = 3};
    return {
        {"seed-linear", SettingsAndScript(p::MotionSettings(0), visual)},
        {"seed-spline", SettingsAndScript(p::MotionSettings(1) + "spline", visual + visual)},
        {"seed-random", SettingsAndScript(p::RandomMotionSettings(random), visual)},
        {"seed-sound", SettingsAndScript("", sounds)},
        {"seed-movie", SettingsAndScript(p::ContinueGraphicsSettings(1, 100), movies)},
        {"seed-synthesised",
         SettingsAndScript("",
                           "key(0,hide,move(0,0))\r\nkey(7,priority(1),play(0,7),show,"
                           "move(3,4),mftion(1.0,1.0),)\r\n")},
        {"seed-unterminated", SettingsAndScript("", "key(0,show)\r\n\r\nkey(9,hide")},
    };
}

Seeds DisplayModeTextSeeds() {
    namespace p = velmora::package;
    // The last seed leaves the range of real screens on both sides: a width below zero and an
    // eight-digit height that still fits in 32 signed bits.
    return {
        {"seed-plain", ToBytes(p::DisplayModeText(640, 480, 16))},
        {"seed-authored",
         ToBytes(p::DisplayModeText(800, 600, 32) + p::AuthoredModeSuffix(1024, 768, 24))},
        {"seed-negative", ToBytes(p::DisplayModeText(-1, 99999999, 8))},
    };
}

// A small Work with records of every section, some out of ID order.
velmora::package::WorkContent SmallWork() {
    namespace p = velmora::package;
    // The arrows below rely on a new WorkContent already holding its object and world lists.
    // Pushing through an empty optional would be undefined behaviour.
    p::WorkContent work;
    // The object IDs go in as 2, 0, 100001 and the world IDs as 1, 0, so neither order nor an
    // unbroken run of IDs can be assumed by a reader. The data is four bytes, only the start of a
    // picture, which keeps each seed built on this Work small.
    work.objects->push_back({.id = 2, .name = "pic", .data = ToBytes("BM.."), .kind = "bmp"});
    work.objects->push_back({.id = 0,
                             .name = "words",
                             .data = {},
                             .kind = std::string(p::kTextKind),
                             .otherData = "GraphicMoveType1,"});
    work.objects->push_back({.id = 100001, .name = "far", .data = ToBytes("x"), .kind = "wav"});
    // World records name their object by text, so these names must match the ones above. The
    // object "far" is left without a world record.
    work.world->push_back({.id = 1, .objectName = "pic", .program1 = "key(0,show)\r\n"});
    work.world->push_back({.id = 0, .objectName = "words", .program1 = "key(0,hide)\r\n"});
    return work;
}

Seeds TableFileSeeds() {
    namespace p = velmora::package;
    const Bytes work = p::EncodeTableFile(p::WorkTables(SmallWork()));
    p::WorkContent empty;
    // An empty list and no list are different states: the objects have a list with no records,
    // while the world has no list at all. The extra table "t" adds a third case, a tag without
    // records.
    empty.objects = std::vector<p::ObjectRecord>{};
    empty.world = std::nullopt;
    auto tables = p::WorkTables(empty);
    tables.push_back({.name = "t", .records = {}, .tagWithoutRecords = true});
    const Bytes sparse = p::EncodeTableFile(tables);
    // Puts the control byte in front of the file, so the same table bytes can serve several seeds
    // that differ in their first byte alone.
    auto withControl = [](uint8_t control, const Bytes& file) {
        Bytes out{control};
        Append(out, file);
        return out;
    };
    return {
        {"seed-objects-walk", withControl(0x00, work)},
        {"seed-objects-edit-add-delete", withControl(0x38, work)},
        {"seed-world-edit", withControl(0x09, work)},
        {"seed-environment-add", withControl(0x12, work)},
        {"seed-workspace-delete", withControl(0x23, work)},
        {"seed-missing-table-add", withControl(0x14, sparse)},
        {"seed-tag-only-add", withControl(0x1c, sparse)},
        {"seed-not-a-table-file", withControl(0x38, ToBytes("RIFF\x10\0\0\0WAVEfmt "))},
    };
}

Seeds CompressedStreamSeeds() {
    namespace p = velmora::package;
    const Bytes table = p::EncodeTableFile(p::WorkTables(SmallWork()));
    Bytes repeated(3000);
    for (size_t i = 0; i < repeated.size(); ++i) {
        // Multiplying before dividing makes the value climb slowly, each one held for one or two
        // bytes: indexes 0 and 1 give 0, 2 and 3 give 1. The cast wraps it, so index 475 gives 255
        // and index 476 gives 0 again.
        repeated[i] = static_cast<uint8_t>(i * 7 / 13);
    }
    // The lengths are picked around the chunk size: 3000 bytes are eleven times 256 with 184 left
    // over, while 512 is exactly four times 128 with no remainder. The parentheses in Bytes(512,
    // 1) matter, since braces would make a vector of two bytes.
    return {
        {"seed-one-chunk", p::EncodeCompressedStream(table, {.chunkLength = 4096})},
        {"seed-many-chunks", p::EncodeCompressedStream(repeated, {.chunkLength = 256, .level = 9})},
        {"seed-exact-multiple", p::EncodeCompressedStream(Bytes(512, 1), {.chunkLength = 128})},
        {"seed-empty", p::EncodeCompressedStream({}, {.chunkLength = 64})},
        {"seed-stored", p::EncodeCompressedStream(table, {.chunkLength = 100, .level = 0})},
    };
}

// The kind byte (its index in the target's kind list), the settings, the separator, the data.
Bytes ObjectInput(uint8_t kind, const std::string& settings, const Bytes& data) {
    // Braces give a vector of one byte with this value; parentheses would give that many zero
    // bytes.
    Bytes out{kind};
    const Bytes head = ToBytes(settings + "\xff\xfe");
    Append(out, head);
    Append(out, data);
    return out;
}

// The kind numbers are positions in kKinds of the scene object target, such as 4 for "wav" and 10
// for the sequence word. Inserting or reordering entries there silently turns these seeds into
// other kinds, so both must change together.
Seeds SceneObjectSeeds() {
    namespace p = velmora::package;
    const Bytes bmp = SmallBmp();
    p::LogFont font;
    font.height = -12;
    // Spelled as Shift-JIS bytes, so the name does not depend on the encoding in which the
    // compiler reads the source.
    font.faceName = "\x82\x6c\x82\x72 \x83\x53\x83\x56\x83\x62\x83\x4e";  // ＭＳ ゴシック
    const std::string sequenceSettings = p::ContinueGraphicsSettings(1, 100);
    // The sequence mixes a compressed entry, a plain one and an empty one. With three entries it
    // stays within the four that the target draws at most.
    return {
        {"seed-picture", ObjectInput(0, std::string(p::kBlackTransparentWord), bmp)},
        {"seed-compressed-picture",
         ObjectInput(0, p::MotionSettings(1), p::CompressedObjectData(bmp))},
        {"seed-stored-path", ObjectInput(0, "", ToBytes("C:\\Works\\missing.bmp"))},
        {"seed-sound", ObjectInput(4, "", SmallWav())},
        {"seed-text", ObjectInput(8, "", p::TextObjectData(font, 0xFFFFFF, 0, "Hello\r\nWorld"))},
        {"seed-clock", ObjectInput(9, "", p::ClockObjectData(font, 0x00FF00, 0x000080, 3))},
        {"seed-sequence",
         ObjectInput(10, sequenceSettings,
                     p::SequenceBlob({p::CompressedSequenceEntry(bmp), bmp, Bytes{}}))},
        {"seed-background-colour", ObjectInput(11, "", p::BackgroundColourData(0x123456))},
        {"seed-background-picture",
         ObjectInput(12, "", p::BackgroundEmbeddedData(bmp, 1, 0x0000FF))},
        {"seed-background-path",
         ObjectInput(12, "", p::BackgroundPathData("C:\\Works\\back.bmp", 2, 0))},
        {"seed-background-screen-saver", ObjectInput(14, "", p::BackgroundEmbeddedData(bmp, 0, 0))},
    };
}

Seeds MediaSeeds() {
    // The selector is the first input byte. The two WAV seeds have the same data and differ in
    // this byte alone.
    auto withSelector = [](uint8_t selector, const Bytes& data) {
        Bytes out{selector};
        Append(out, data);
        return out;
    };
    return {
        {"seed-wav", withSelector(1, SmallWav())},
        {"seed-midi", withSelector(1, SmallMidi())},
        {"seed-wav-as-movie", withSelector(0, SmallWav())},
    };
}

Seeds PackageSeeds() {
    namespace p = velmora::package;
    // The layers are built from the inside out: table file, compressed stream, then package. The
    // second package holds the same stream but has a program in front of it.
    const Bytes table = p::EncodeTableFile(p::WorkTables(SmallWork()));
    const Bytes stream = p::EncodeCompressedStream(table, {.chunkLength = 512});
    const Bytes spv = p::EncodePackage(stream, {});
    const Bytes scr = p::EncodePackage(stream, {.programPrefix = p::ScreenSaverProgram()});
    auto withControl = [](uint8_t control, const Bytes& data) {
        Bytes out{control};
        Append(out, data);
        return out;
    };
    // Without its trailer the marker is searched for from the start.
    Bytes noTrailer = spv;
    // Works on a copy, so the whole package stays usable for the other seeds. The package must be
    // at least three bytes long, or the subtraction would wrap to a huge size.
    noTrailer.resize(noTrailer.size() - 3);
    Bytes badChunk = spv;
    // Flipping all eight bits changes the byte whatever it held, which writing a fixed value would
    // not ensure. The index is unchecked, so the package must reach more than 40 bytes past its
    // header.
    badChunk[p::kPackageHeaderLength + 40] ^= 0xff;
    return {
        {"seed-spv", withControl(0, spv)},
        {"seed-scr", withControl(1, scr)},
        {"seed-spv-staging-threads", withControl(6, spv)},
        {"seed-no-trailer", withControl(0, noTrailer)},
        {"seed-damaged-chunk", withControl(2, badChunk)},
    };
}

Seeds PeVersionSeeds() {
    namespace p = velmora::package;
    // Each entry after the first changes a single option of the default program, so the seeds
    // differ in one property at a time.
    return {
        {"seed-screen-saver", p::ScreenSaverProgram()},
        {"seed-pe32plus", p::ScreenSaverProgram({.pe32plus = true})},
        {"seed-project",
         p::ScreenSaverProgram({.fileDescription = std::string(p::kProjectDescription)})},
        {"seed-other-block", p::ScreenSaverProgram({.languageBlock = "040904b0"})},
        {"seed-no-resources", p::ScreenSaverProgram({.withVersionInfo = false})},
    };
}

// The mode-list header of the sections target: flags and count, then each mode.
Bytes ModeList(uint8_t flags, const std::vector<std::array<int, 3>>& modes) {
    // The target reads the count from the low four bits, so there may be at most 15 modes and the
    // flags must keep clear of those bits. Four modes with flag 16 give 20, read back as four
    // modes with scaling on.
    Bytes out{static_cast<uint8_t>(flags | modes.size())};
    for (const auto& [w, h, bits] : modes) {
        // One is taken off because the target adds one after reducing the value modulo 4096: 640
        // is stored as 639 and read as 640. Sizes from 1 to 4096 survive this unchanged; larger
        // ones would wrap.
        PutLe(out, static_cast<uint32_t>(w - 1), 2);
        PutLe(out, static_cast<uint32_t>(h - 1), 2);
        out.push_back(static_cast<uint8_t>(bits));
    }
    return out;
}

Seeds SectionsSeeds() {
    namespace p = velmora::package;
    const std::vector<std::array<int, 3>> desktop = {
        {640, 480, 16}, {800, 600, 32}, {1024, 768, 24}, {1920, 1080, 32}};
    // Replaces the mode and speed texts in the first environment record, so a new WorkContent must
    // come with at least one such record.
    auto work = [](const std::string& mode, const std::string& speed) {
        p::WorkContent content = SmallWork();
        content.environment->front().displayMode = mode;
        content.environment->front().speed = speed;
        return p::EncodeTableFile(p::WorkTables(content));
    };
    auto seed = [&](uint8_t flags, const Bytes& file) {
        Bytes out = ModeList(flags, desktop);
        Append(out, file);
        return out;
    };
    p::WorkContent noEnvironment = SmallWork();
    noEnvironment.environment = std::nullopt;
    // The desktop list offers 800 by 600 at 32 bits but not 720 by 400 at 8, so the first two
    // seeds cover an exact match and a choice among other modes. Flag 16 is the bit that the
    // target tests for scaling.
    return {
        {"seed-offered-mode", seed(0, work(p::DisplayModeText(800, 600, 32), "20"))},
        {"seed-closest-mode", seed(0, work(p::DisplayModeText(720, 400, 8), "12.5"))},
        {"seed-scaled-authored",
         seed(16,
              work(p::DisplayModeText(1024, 768, 24) + p::AuthoredModeSuffix(320, 240, 16), "30"))},
        {"seed-damaged-text", seed(0, work("\x89\xA1x", "-4"))},
        {"seed-no-environment", seed(0, p::EncodeTableFile(p::WorkTables(noEnvironment)))},
        {"seed-no-modes",
         [&] {
             // A zero control byte announces no modes, so the table file starts right at the
             // second byte and the target opens the environment with an empty mode list.
             Bytes out{0};
             Append(out, work(p::DisplayModeText(640, 480, 16), "20"));
             return out;
         }()},
    };
}

Seeds LoadWorkSeeds() {
    namespace p = velmora::package;
    // Options not named here keep their defaults, such as two pictures of size 16. Eight frames
    // instead of 60 keep the key scripts, and so the seed, short.
    velmora::fuzz::SampleWorkOptions plain{.frameCount = 8, .randomCopies = 2, .sequenceLength = 2};
    // Copied before the changes, so the second Work keeps the short timeline and differs only in
    // its uncompressed pictures and missing sound.
    velmora::fuzz::SampleWorkOptions stored = plain;
    stored.compressed = false;
    stored.sound = false;
    return {
        {"seed-every-kind", p::EncodeTableFile(p::WorkTables(velmora::fuzz::SampleWork(plain)))},
        {"seed-stored-pictures",
         p::EncodeTableFile(p::WorkTables(velmora::fuzz::SampleWork(stored)))},
        {"seed-small", p::EncodeTableFile(p::WorkTables(SmallWork()))},
    };
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: velmora-fuzz-seeds FOLDER\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    // The keys become folder names under FOLDER, and a new target gets seeds only once it has an
    // entry here. Storing functions rather than finished seeds means that each set is built when
    // its turn comes.
    const std::map<std::string, std::function<Seeds()>> targets = {
        {"compressed_stream", CompressedStreamSeeds},
        {"display_mode_text", DisplayModeTextSeeds},
        {"key_script", KeyScriptSeeds},
        {"load_work", LoadWorkSeeds},
        {"media", MediaSeeds},
        {"package", PackageSeeds},
        {"pe_version", PeVersionSeeds},
        {"scene_object", SceneObjectSeeds},
        {"sections", SectionsSeeds},
        {"table_file", TableFileSeeds},
    };
    for (const auto& [target, make] : targets) {
        // Creates missing parents and accepts a folder that already exists; other failures throw.
        // Nothing is deleted, so inputs kept there under other names stay, as does the old file of
        // a seed that has been renamed.
        std::filesystem::create_directories(folder / target);
        for (const auto& [name, bytes] : make()) {
            // The first failed write ends the run with 1, leaving the files written before it in
            // place. Wrong usage returns 2, so a caller can tell the two apart.
            if (!velmora::package::WriteFileBytes(folder / target / name, bytes)) {
                std::fprintf(stderr, "cannot write %s/%s\n", target.c_str(), name.c_str());
                return 1;
            }
        }
    }
    return 0;
}
