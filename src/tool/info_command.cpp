/*
 * Opens a file the way playback would, without sound, and reports the state that loading left
 * behind without stepping to another frame. The engine's state and scene are copied into one
 * ordered JSON object, which is printed as it is or turned into a short text listing. Some keys
 * exist only for certain kinds of media, and the text printer tests for them before reading.
 * Options are settled first and the file opened next, so a failure in either ends the command
 * before anything is described.
 */
#include <cstdio>
#include <nlohmann/json.hpp>

#include "base/cp932.h"
#include "tool/render_session.h"
#include "tool/subcommands.h"

namespace velmora::tool {
namespace {

using json = nlohmann::ordered_json;

constexpr char kHelp[] =
    "usage: velmora-tool info FILE [--modes LIST] [--json]\n"
    "\n"
    "Loads FILE as the player would (a Work, a picture and its folder's slideshow, a movie or a\n"
    "sound) on a virtual display and prints what the load produced: the timeline, the content\n"
    "size, the objects, the tracks and the background. The file is only read.\n"
    "\n"
    "  --modes LIST  the display modes offered, WIDTHxHEIGHTxBITS separated by commas\n"
    "                (default: 640x480, 800x600, 1024x768, 1280x720, 1280x1024, 1920x1080,\n"
    "                each at 16, 24 and 32 bits)\n"
    "  --json        the same as one JSON object (texts in UTF-8)\n"
    "\n"
    "Exit status: 0 loaded, 1 not loaded (code and message on stderr), 2 bad arguments; a fatal\n"
    "condition exits with its own code after its message.\n";

// Texts of Works are cp932; file paths are already UTF-8.
std::string Text(const std::string& cp932) {
    return base::Cp932ToUtf8(cp932);
}

// Copies what it needs into the result, which therefore does not depend on the engine afterwards.
// Strings are turned into UTF-8 here, so the printing code does no conversion.
json Describe(player::PlaybackEngine& engine) {
    const player::PlaybackState& state = engine.state;
    const loader::Scene& scene = engine.Scene();
    // Decides two things below: whether the Work's own details are added, and whether names need
    // converting. Running a name that is already UTF-8 through the cp932 conversion would garble
    // its non-ASCII characters.
    bool work = engine.MediaKind() == loader::MediaKind::Work;
    json out;
    out["mediaKind"] = static_cast<int>(engine.MediaKind());
    if (work) {
        out["tableFile"] = scene.work.tableFile.string();
        out["extracted"] = scene.work.extracted;
    }
    json environment = {
        {"firstFrame", state.firstFrame},     {"lastFrame", state.lastFrame},
        {"currentFrame", state.currentFrame}, {"speed", state.speed},
        {"msPerFrame", state.msPerFrame},     {"oneFramePerTick", state.oneFramePerTick},
        {"contentWidth", state.contentWidth}, {"contentHeight", state.contentHeight},
        {"colourBits", state.colourBits}};
    // These keys are added together, and PrintText tests only "displayMode" before it reads the
    // author and the application as well.
    if (work) {
        environment["displayMode"] = Text(scene.work.displayMode);
        // A braced list of plain numbers becomes an array, for example [640, 480, 16], unlike the
        // lists of named pairs around it, which become objects.
        environment["authoredMode"] = {scene.work.authoredWidth, scene.work.authoredHeight,
                                       scene.work.authoredBits};
        environment["author"] = Text(scene.work.author);
        environment["appInfo"] = Text(scene.work.appInfo);
    }
    out["environment"] = environment;
    // Starts as an array so that a scene without items gives [] instead of null; the tracks below
    // do the same.
    json items = json::array();
    for (const auto& item : scene.items) {
        // The name is converted only for a Work, but the kind always is, since it is cp932
        // whatever was loaded.
        items.push_back({{"id", item->Id()},
                         {"name", work ? Text(item->Name()) : item->Name()},
                         {"kind", Text(item->Kind())},
                         {"objectKind", static_cast<int32_t>(item->ContentKind())},
                         {"width", item->ContentWidth()},
                         {"height", item->ContentHeight()}});
    }
    out["items"] = items;
    json tracks = json::array();
    // A track refers to its object by name, not by id, so the name printed here is to be matched
    // against the names in the item list.
    for (const auto& track : scene.tracks) {
        tracks.push_back({{"id", track->Id()},
                          {"event", work ? Text(track->EventName()) : track->EventName()},
                          {"object", work ? Text(track->ObjectName()) : track->ObjectName()},
                          {"keyCount", track->Keys().keyCount}});
    }
    out["tracks"] = tracks;
    // A scene can lack a background, and then the key is missing altogether. The mask keeps the
    // low 24 bits of the colour, so 0xFF336699 is reported as 0x336699 and fits the six digits of
    // the text output.
    if (scene.background) {
        out["background"] = {{"kind", scene.background->backgroundKind},
                             {"fillColour", scene.background->fillColour & 0xFFFFFF},
                             {"displayMode", scene.background->displayMode}};
    }
    // Only a picture brings a list of neighbouring files. The paths go in unconverted, and the
    // list appears in the JSON output alone.
    if (engine.MediaKind() == loader::MediaKind::Picture) {
        json pictures = json::array();
        for (const auto& picture : scene.pictureList) {
            pictures.push_back(picture.path);
        }
        out["pictures"] = pictures;
    }
    return out;
}

void PrintText(const json& info) {
    // The order must follow the numeric values of loader::MediaKind, because the number stored by
    // Describe is used as the index.
    static const char* kKinds[] = {"none", "work", "picture", "movie", "sound"};
    int kind = info["mediaKind"].get<int>();
    // A number outside 0 to 4 falls back to the first name instead of reading past the array, and
    // is still shown: 7 prints as "none (7)".
    std::printf("kind: %s (%d)\n", kKinds[kind >= 0 && kind <= 4 ? kind : 0], kind);
    // Present for a Work only, and always together with "extracted", so one test covers both
    // reads.
    if (info.contains("tableFile")) {
        std::printf("table file: %s%s\n", info["tableFile"].get<std::string>().c_str(),
                    info["extracted"].get<bool>() ? " (extracted now)" : "");
    }
    const json& e = info["environment"];
    std::printf("frames: %d ... %d, %.3f ms per frame (%.3f per second)%s\n",
                e["firstFrame"].get<int>(), e["lastFrame"].get<int>(),
                e["msPerFrame"].get<double>(), e["speed"].get<double>(),
                e["oneFramePerTick"].get<bool>() ? ", one frame per tick" : "");
    std::printf("content: %d x %d, %d bits\n", e["contentWidth"].get<int>(),
                e["contentHeight"].get<int>(), e["colourBits"].get<int>());
    // Looked up through a const reference, where reading a missing key is undefined behaviour in
    // the JSON library, so the test is needed for media other than a Work.
    if (e.contains("displayMode")) {
        std::printf("display mode: %s\n", e["displayMode"].get<std::string>().c_str());
        std::printf("author: %s\napplication: %s\n", e["author"].get<std::string>().c_str(),
                    e["appInfo"].get<std::string>().c_str());
    }
    std::printf("items: %zu\n", info["items"].size());
    for (const json& item : info["items"]) {
        std::printf("  %d %s [%s] %d x %d\n", item["id"].get<int>(),
                    item["name"].get<std::string>().c_str(),
                    item["kind"].get<std::string>().c_str(), item["width"].get<int>(),
                    item["height"].get<int>());
    }
    std::printf("tracks: %zu\n", info["tracks"].size());
    for (const json& track : info["tracks"]) {
        std::printf("  %d %s -> %s, %d keys\n", track["id"].get<int>(),
                    track["event"].get<std::string>().c_str(),
                    track["object"].get<std::string>().c_str(), track["keyCount"].get<int>());
    }
    if (info.contains("background")) {
        const json& b = info["background"];
        // Read as unsigned to match the hexadecimal conversion; the mask in Describe keeps the
        // value within six digits.
        std::printf("background: kind %d, colour 0x%06x, mode %d\n", b["kind"].get<int>(),
                    b["fillColour"].get<unsigned>(), b["displayMode"].get<int>());
    }
}

}  // namespace

int RunInfo(const std::vector<std::string>& args) {
    auto parsed = ParseCommandArgs("info", kHelp, args, {kModesOption}, {"--json"});
    if (!parsed) {
        return parsed.error();
    }
    const ParsedArgs& a = *parsed;
    if (a.positional.size() != 1) {
        return UsageError("info", "expected one FILE (see --help)");
    }
    // Only the display modes can be given here, so the other session settings keep what
    // SessionOptions provides without them.
    auto options = SessionOptions(a);
    if (!options) {
        return UsageError("info", options.error());
    }
    player::HeadlessPlayer player(*options, SilentMedia());
    // A value means that the command is over and holds its exit status. Describe runs only when
    // there is none, so it finds a loaded scene.
    if (auto status = OpenForCommand("info", player, a.positional[0])) {
        return *status;
    }
    json info = Describe(player.Engine());
    if (a.flags.count("--json")) {
        // Paths may hold bytes that are not valid UTF-8. They are replaced in the output, where
        // the library's default would throw and lose the whole report.
        std::printf("%s\n", info.dump(2, ' ', false, json::error_handler_t::replace).c_str());
    } else {
        PrintText(info);
    }
    return kExitSound;
}

}  // namespace velmora::tool
