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
#include "package/work_words.h"
#include "package/work_writer.h"

namespace {

using velmora::package::Bytes;
using velmora::package::KeyCommands;
using velmora::package::ToBytes;

// Seeds of one target, by file name.
using Seeds = std::map<std::string, Bytes>;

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
        out.insert(out.end(), file.begin(), file.end());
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

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: velmora-fuzz-seeds FOLDER\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    const std::map<std::string, std::function<Seeds()>> targets = {
        {"key_script", KeyScriptSeeds},
        {"display_mode_text", DisplayModeTextSeeds},
        {"table_file", TableFileSeeds},
        {"compressed_stream", CompressedStreamSeeds},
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
