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

namespace {

using velmora::package::Bytes;
using velmora::package::KeyCommands;
using velmora::package::ToBytes;

// Seeds of one target, by file name.
using Seeds = std::map<std::string, Bytes>;

// Byte by byte: gcc takes the insert of a range into a one-byte vector for an overflow.
void Append(Bytes& out, const Bytes& more) {
    for (uint8_t byte : more) {
        out.push_back(byte);
    }
}

// Settings text, the separator the target splits on, then the script.
Bytes SettingsAndScript(const std::string& settings, const std::string& script) {
    return ToBytes(settings + "\xff\xfe" + script);
}

Seeds KeyScriptSeeds() {
    namespace p = velmora::package;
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
    p::WorkContent work;
    work.objects->push_back({.id = 2, .name = "pic", .data = ToBytes("BM.."), .kind = "bmp"});
    work.objects->push_back({.id = 0,
                             .name = "words",
                             .data = {},
                             .kind = std::string(p::kTextKind),
                             .otherData = "GraphicMoveType1,"});
    work.objects->push_back({.id = 100001, .name = "far", .data = ToBytes("x"), .kind = "wav"});
    work.world->push_back({.id = 1, .objectName = "pic", .program1 = "key(0,show)\r\n"});
    work.world->push_back({.id = 0, .objectName = "words", .program1 = "key(0,hide)\r\n"});
    return work;
}

Seeds TableFileSeeds() {
    namespace p = velmora::package;
    const Bytes work = p::EncodeTableFile(p::WorkTables(SmallWork()));
    p::WorkContent empty;
    empty.objects = std::vector<p::ObjectRecord>{};
    empty.world = std::nullopt;
    auto tables = p::WorkTables(empty);
    tables.push_back({.name = "t", .records = {}, .tagWithoutRecords = true});
    const Bytes sparse = p::EncodeTableFile(tables);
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
        repeated[i] = static_cast<uint8_t>(i * 7 / 13);
    }
    return {
        {"seed-one-chunk", p::EncodeCompressedStream(table, {.chunkLength = 4096})},
        {"seed-many-chunks", p::EncodeCompressedStream(repeated, {.chunkLength = 256, .level = 9})},
        {"seed-exact-multiple", p::EncodeCompressedStream(Bytes(512, 1), {.chunkLength = 128})},
        {"seed-empty", p::EncodeCompressedStream({}, {.chunkLength = 64})},
        {"seed-stored", p::EncodeCompressedStream(table, {.chunkLength = 100, .level = 0})},
    };
}

void PutLe(Bytes& out, uint32_t value, int size) {
    for (int i = 0; i < size; ++i) {
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

// A BMP file of 3 x 2 pixels at 24 bits.
Bytes SmallBmp() {
    Bytes out = ToBytes("BM");
    const uint32_t stride = 12, pixels = stride * 2;
    PutLe(out, 54 + pixels, 4);
    PutLe(out, 0, 4);
    PutLe(out, 54, 4);
    for (uint32_t value : {40u, 3u, 2u}) {
        PutLe(out, value, 4);
    }
    PutLe(out, 1, 2);
    PutLe(out, 24, 2);
    for (uint32_t value : {0u, pixels, 2835u, 2835u, 0u, 0u}) {
        PutLe(out, value, 4);
    }
    for (uint32_t i = 0; i < pixels; ++i) {
        out.push_back(static_cast<uint8_t>(i * 40));
    }
    return out;
}

// A WAV file of 64 mono 16-bit samples at 8000 Hz.
Bytes SmallWav() {
    Bytes out = ToBytes("RIFF");
    PutLe(out, 36 + 128, 4);
    for (char c : std::string_view("WAVEfmt ")) {
        out.push_back(static_cast<uint8_t>(c));
    }
    PutLe(out, 16, 4);
    PutLe(out, 1, 2);
    PutLe(out, 1, 2);
    PutLe(out, 8000, 4);
    PutLe(out, 16000, 4);
    PutLe(out, 2, 2);
    PutLe(out, 16, 2);
    for (char c : std::string_view("data")) {
        out.push_back(static_cast<uint8_t>(c));
    }
    PutLe(out, 128, 4);
    for (int i = 0; i < 64; ++i) {
        PutLe(out, static_cast<uint32_t>((i % 16) * 2000), 2);
    }
    return out;
}

// A type-0 MIDI file playing one note.
Bytes SmallMidi() {
    const uint8_t bytes[] = {'M', 'T', 'h', 'd',  0,   0,   0, 6,    0,    0,  0, 1,
                             0,   96,  'M', 'T',  'r', 'k', 0, 0,    0,    12, 0, 0x90,
                             60,  100, 96,  0x80, 60,  0,   0, 0xFF, 0x2F, 0};
    return Bytes(std::begin(bytes), std::end(bytes));
}

// The kind byte (its index in the target's kind list), the settings, the separator, the data.
Bytes ObjectInput(uint8_t kind, const std::string& settings, const Bytes& data) {
    Bytes out{kind};
    const Bytes head = ToBytes(settings + "\xff\xfe");
    Append(out, head);
    Append(out, data);
    return out;
}

Seeds SceneObjectSeeds() {
    namespace p = velmora::package;
    const Bytes bmp = SmallBmp();
    p::LogFont font;
    font.height = -12;
    font.faceName = "\x82\x6c\x82\x72 \x83\x53\x83\x56\x83\x62\x83\x4e";  // ＭＳ ゴシック
    const std::string sequenceSettings = p::ContinueGraphicsSettings(1, 100);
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
    noTrailer.resize(noTrailer.size() - 3);
    Bytes badChunk = spv;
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
    return {
        {"seed-screen-saver", p::ScreenSaverProgram()},
        {"seed-pe32plus", p::ScreenSaverProgram({.pe32plus = true})},
        {"seed-project",
         p::ScreenSaverProgram({.fileDescription = std::string(p::kProjectDescription)})},
        {"seed-other-block", p::ScreenSaverProgram({.languageBlock = "040904b0"})},
        {"seed-no-resources", p::ScreenSaverProgram({.withVersionInfo = false})},
    };
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: velmora-fuzz-seeds FOLDER\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    const std::map<std::string, std::function<Seeds()>> targets = {
        {"key_script", KeyScriptSeeds},     {"display_mode_text", DisplayModeTextSeeds},
        {"table_file", TableFileSeeds},     {"compressed_stream", CompressedStreamSeeds},
        {"scene_object", SceneObjectSeeds}, {"package", PackageSeeds},
        {"pe_version", PeVersionSeeds},     {"media", MediaSeeds},
    };
    for (const auto& [target, make] : targets) {
        std::filesystem::create_directories(folder / target);
        for (const auto& [name, bytes] : make()) {
            if (!velmora::package::WriteFileBytes(folder / target / name, bytes)) {
                std::fprintf(stderr, "cannot write %s/%s\n", target.c_str(), name.c_str());
                return 1;
            }
        }
    }
    return 0;
}
