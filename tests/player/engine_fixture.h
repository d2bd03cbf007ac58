#pragma once

// Works and folders for engine tests, made with the Work writer, and a headless player on a
// private work folder with sound going nowhere.

#include <stdlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../loader/loader_fixture.h"
#include "media/media_services.h"
#include "package/key_script_writer.h"
#include "package/object_data_writer.h"
#include "package/work_words.h"
#include "package/work_writer.h"
#include "platform/audio_output.h"
#include "platform/wav_header.h"
#include "player/headless_player.h"

namespace velmora::testing_support {

// Caches and working copies go to a folder of the test; sounds play nowhere.
class PrivateRun {
  public:
    PrivateRun() { setenv("VELMORA_WORK_DIR", work_.Path().c_str(), 1); }
    ~PrivateRun() { unsetenv("VELMORA_WORK_DIR"); }
    const std::filesystem::path& WorkFolder() const { return work_.Path(); }
    // What the run's players play their movies and sounds through.
    const media::MediaServices& Media() const { return silent_.services; }

  private:
    TempFolder work_;
    media::OwnedMediaServices silent_{platform::OpenAudioOutput("null")};
};

inline package::Bytes Bytes(const std::vector<uint8_t>& bytes) {
    return bytes;
}

// One key line of a visual object at `frame`, shown at (x, y) relative to the canvas centre.
inline std::string ShowAt(int32_t frame, double x, double y) {
    package::KeyCommands key;
    key.frame = frame;
    key.show = true;
    key.move = {x, y};
    return package::VisualKeyLine(key);
}

inline package::ObjectRecord ColourBackground(int32_t id, uint32_t colorref) {
    return {id, "bg", package::BackgroundColourData(colorref),
            std::string(package::kBackgroundColourKind), ""};
}

inline package::ObjectRecord Picture(int32_t id, std::string name, int w, int h, uint32_t colour,
                                     std::string settings = package::MotionSettings(0)) {
    return {id, std::move(name), SolidBmp(w, h, colour), "bmp", std::move(settings)};
}

inline package::EnvironmentRecord Environment(int32_t frames, int32_t w, int32_t h,
                                              std::string speed) {
    package::EnvironmentRecord environment;
    environment.frameCount = frames;
    environment.displayMode = package::DisplayModeText(w, h, 32);
    environment.speed = std::move(speed);
    environment.author = "author";
    environment.applicationInfo = "info";
    return environment;
}

inline void WriteWork(const std::filesystem::path& path, const package::WorkContent& work) {
    package::Bytes table = package::EncodeTableFile(package::WorkTables(work));
    std::string extension = path.extension().string();
    if (extension == ".sav") {
        package::WriteFileBytes(path, table);
    } else {
        package::WriteFileBytes(path, package::EncodeWorkPackage(table));
    }
}

// A picture's pixels row by row, to compare whole frames.
using Frame = std::vector<uint32_t>;
inline Frame PixelsOf(const render::CSurface& picture) {
    Frame pixels;
    for (int32_t y = 0; y < picture.Height(); ++y) {
        for (int32_t x = 0; x < picture.Width(); ++x) {
            pixels.push_back(picture.GetPixel(x, y));
        }
    }
    return pixels;
}

// Frames 1 ... `last` of an opened player, each painted as playback shows it; an empty frame
// where a step shows nothing.
inline std::vector<Frame> StepThrough(player::HeadlessPlayer& player, int32_t last) {
    std::vector<Frame> frames;
    for (int32_t f = 1; f <= last; ++f) {
        int result = 0;
        const render::CSurface* picture = player.StepTo(f, result);
        EXPECT_NE(picture, nullptr) << f << " result " << result;
        frames.push_back(picture ? PixelsOf(*picture) : Frame{});
    }
    return frames;
}

inline player::HeadlessPlayer::Options ModesFor(int32_t w, int32_t h) {
    player::HeadlessPlayer::Options options;
    options.modes = {{w, h, 32}, {640, 480, 16}};
    return options;
}

// A 160 x 120 Work of 20 frames: a red 20 x 10 picture at the canvas centre on a black background.
inline package::WorkContent RedPictureWork() {
    package::WorkContent work;
    work.environment = {{Environment(20, 160, 120, "10")}};
    work.objects = {{ColourBackground(0, 0), Picture(1, "red", 20, 10, 0x00FF0000)}};
    work.world = {{{0, "e", "red", "", ShowAt(0, 0, 0) + ShowAt(1, 0, 0), {}}}};
    return work;
}

// A WAV file of `ms` milliseconds of silence: 8000 Hz, 16-bit mono.
inline std::vector<uint8_t> SilentWav(int ms) {
    uint32_t dataBytes = static_cast<uint32_t>(ms) * 8 * 2;
    auto header = platform::WavHeader({platform::kWavPcm, 1, 8000, 16}, dataBytes);
    std::vector<uint8_t> out(header.size() + dataBytes, 0);
    std::copy(header.begin(), header.end(), out.begin());
    return out;
}

}  // namespace velmora::testing_support
