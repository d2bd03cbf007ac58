/*
 * Builds a complete Work in memory for player tests by filling the environment, object and world
 * tables through the package writers. BusyKey makes single script lines, and BusyWork joins them
 * into one script per object. Nothing is written to disk here; the caller receives the content and
 * decides what to do with it.
 */
#pragma once

// A Work whose frames depend on every frame before them: random movers of every kind, hidden and
// shown again (which sends them to new random places), pictures fading through effects, a picture
// sequence and (unless left out: it shows the time of the run) a clock; 160 x 120 at 10 frames per
// second. Made by the Work writer.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "../render/bmp_file.h"
#include "package/key_script_writer.h"
#include "package/object_data_writer.h"
#include "package/work_words.h"
#include "package/work_writer.h"

namespace velmora::testing_support {

// At 10 frames per second this is 6 seconds. Keys must stay below this number to be reached; the
// last one used here is at 45.
inline constexpr int32_t kBusyWorkFrames = 60;

// The position is written even for a hiding key, while effect and opacity appear only when given.
// Each result ends with a line break, so calls can be joined with + into a script. For example,
// frame 1 at (-30, -20) with effect {3, 1500} and opacity 0.7 gives
// key(1,show,move(-30.000,-20.000),opacity(0.700000),Effect1(EType3,ETime1500)).
inline std::string BusyKey(int32_t frame, bool show, double x, double y,
                           std::optional<std::pair<int32_t, int32_t>> effect = std::nullopt,
                           std::optional<double> opacity = std::nullopt) {
    package::KeyCommands key;
    key.frame = frame;
    key.show = show;
    key.move = {x, y};
    key.effect = effect;
    key.opacity = opacity;
    return package::VisualKeyLine(key);
}

inline package::WorkContent BusyWork(bool withClock = true) {
    package::WorkContent work;
    package::EnvironmentRecord environment;
    environment.frameCount = kBusyWorkFrames;
    environment.displayMode = package::DisplayModeText(160, 120, 32);
    environment.speed = "10";
    work.environment = {{environment}};
    work.objects = {{{0, "bg", package::BackgroundColourData(0x00402010),
                      std::string(package::kBackgroundColourKind), ""}}};
    // The add helper reaches this table through ->, so it must hold a vector, even an empty one,
    // before the first call.
    work.world = std::vector<package::WorldRecord>{};
    // Object 0 is the background, which has no world record, so placed objects count from 1 and
    // their world records from 0.
    int32_t id = 1;
    auto add = [&](std::string name, package::Bytes data, std::string kind, std::string settings,
                   std::string script) {
        // The world record copies the name and must come first, because the object record below
        // moves it away.
        work.world->push_back({id - 1, name, name, "", std::move(script), {}});
        work.objects->push_back(
            {id, std::move(name), std::move(data), std::move(kind), std::move(settings)});
        ++id;
    };
    // Each type gets its own width, 6 to 13 pixels, and is hidden from frame 24 until it is shown
    // again at 27.
    for (int32_t type = 0; type <= 7; ++type) {
        package::RandomMotion motion;
        motion.type = type;
        motion.speedMin = 100;
        motion.speedMax = 400;
        motion.legTimeMin = 100;
        motion.legTimeMax = 300;
        motion.items = 5;
        const uint32_t colour = 0x00202020u * static_cast<uint32_t>(type + 1);
        add("movers" + std::to_string(type), render::testing::SolidBmp(6 + type, 5, colour), "bmp",
            package::RandomMotionSettings(motion),
            BusyKey(0, false, 0, 0) + BusyKey(1, true, 0, 0) + BusyKey(24, false, 0, 0) +
                BusyKey(27, true, 0, 0));
    }
    add("fading", render::testing::SolidBmp(40, 30, 0x00FF8000), "bmp", package::MotionSettings(0),
        BusyKey(0, true, 0, 0) + BusyKey(1, true, -30, -20, std::pair{3, 1500}, 0.7) +
            BusyKey(20, true, 30, 20, std::pair{5, 2000}) + BusyKey(45, true, 0, 10));
    std::vector<package::Bytes> pictures;
    for (uint32_t colour : {0x00FF0000u, 0x0000FF00u, 0x000000FFu}) {
        pictures.push_back(render::testing::SolidBmp(12, 12, colour));
    }
    // The two settings strings are simply joined, so each must bring its own separator, as
    // ContinueGraphicsSettings does with its closing comma.
    add("sequence", package::SequenceBlob(pictures), std::string(package::kSequenceKind),
        package::MotionSettings(0) + package::ContinueGraphicsSettings(0, 150),
        BusyKey(0, true, 0, 0) + BusyKey(1, true, 50, -40) + BusyKey(25, false, 50, -40) +
            BusyKey(28, true, -50, 40));
    // The clock is added last, as object 11, so leaving it out does not change the number of any
    // other object.
    if (!withClock) {
        return work;
    }
    package::LogFont font;
    font.height = -12;
    font.faceName = "MS Gothic";
    add("clock", package::ClockObjectData(font, 0x00FFFFFF, 0, 3), std::string(package::kClockKind),
        package::MotionSettings(0), BusyKey(0, true, 0, 0) + BusyKey(1, true, 0, 45));
    return work;
}

}  // namespace velmora::testing_support
