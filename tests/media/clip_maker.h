#pragma once

// Media made with the ffmpeg program: pictures whose frame number can be read back and sounds
// whose level tells the position. Shared by the media tests and benchmarks.

#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "render/surface.h"

namespace velmora::media::testing {

constexpr int kRate = 48000;
constexpr int kFrameBits = 10;  // columns of the frame-number pattern

// A private folder for the test program's files, removed when the program ends.
inline const std::filesystem::path& ScratchFolder() {
    struct Folder {
        Folder() {
            std::string pattern = std::filesystem::temp_directory_path() / "velmora-media-XXXXXX";
            if (mkdtemp(pattern.data()) != nullptr)
                path = pattern;
        }
        ~Folder() {
            std::error_code ignored;
            if (!path.empty())
                std::filesystem::remove_all(path, ignored);
        }
        std::filesystem::path path;
    };
    static const Folder folder;
    return folder.path;
}

// Runs ffmpeg with the arguments (no shell); true when it succeeded.
inline bool RunFfmpeg(const std::vector<std::string>& arguments) {
    std::vector<std::string> all = {"ffmpeg", "-hide_banner", "-loglevel",
                                    "error",  "-nostdin",     "-y"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        execvp("ffmpeg", argv.data());
        _exit(127);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child)
        return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Each frame shows its number in binary: column i of kFrameBits is light when bit i is set.
inline std::string PatternSource(int width, int height, int seconds) {
    return "color=c=black:s=" + std::to_string(width) + "x" + std::to_string(height) +
           ":r=25:d=" + std::to_string(seconds) +
           ",format=yuv420p,geq=lum='if(mod(floor(N/pow(2,floor(X*" + std::to_string(kFrameBits) +
           "/W))),2),235,16)':cb=128:cr=128";
}

// Both channels rise linearly from 0 to 0.8 over the whole sound: the level tells the position.
inline std::string RampSource(int seconds) {
    const std::string s = std::to_string(seconds);
    return "aevalsrc=exprs='0.8*t/" + s + "|0.8*t/" + s + "':s=48000:d=" + s;
}

struct ClipFormat {
    const char* name;
    const char* extension;
    std::vector<std::string> codec;  // ffmpeg arguments after the inputs
};
// Parameterised test names print the case's name, not the object's bytes.
inline void PrintTo(const ClipFormat& value, std::ostream* out) {
    *out << value.name;
}

inline const std::vector<ClipFormat>& ClipFormats() {
    static const std::vector<ClipFormat> formats = {
        {"mjpeg_avi", ".avi", {"-c:v", "mjpeg", "-q:v", "3", "-c:a", "pcm_s16le"}},
        {"mpeg4_avi",
         ".avi",
         {"-c:v", "mpeg4", "-g", "12", "-bf", "2", "-q:v", "4", "-c:a", "pcm_s16le"}},
        {"h264_bframes_avi",
         ".avi",
         {"-c:v", "libx264", "-bf", "3", "-g", "24", "-c:a", "pcm_s16le"}},
        {"mpeg1_mpg",
         ".mpg",
         {"-c:v", "mpeg1video", "-g", "12", "-bf", "2", "-q:v", "4",
          // Closed groups: ffmpeg's open ones repeat timestamps.
          "-flags", "+cgop", "-sc_threshold", "1000000000", "-c:a", "mp2", "-f", "mpeg"}},
        {"quicktime_mov", ".mov", {"-c:v", "mpeg4", "-g", "12", "-q:v", "4", "-c:a", "pcm_s16le"}},
        {"asf", ".asf", {"-c:v", "wmv2", "-g", "12", "-q:v", "4", "-c:a", "wmav2"}},
    };
    return formats;
}

// A clip of the format (cached per test program); empty when ffmpeg cannot make it.
inline std::filesystem::path Clip(const ClipFormat& format, int width = 160, int height = 120,
                                  int seconds = 4, bool sound = true) {
    static std::map<std::string, std::filesystem::path> made;
    const std::string key = std::string(format.name) + std::to_string(width) + "x" +
                            std::to_string(height) + "-" + std::to_string(seconds) +
                            (sound ? "s" : "");
    if (auto found = made.find(key); found != made.end())
        return found->second;
    const auto path = ScratchFolder() / (key + format.extension);
    std::vector<std::string> arguments = {"-f", "lavfi", "-i",
                                          PatternSource(width, height, seconds)};
    if (sound) {
        arguments.insert(arguments.end(), {"-f", "lavfi", "-i", RampSource(seconds)});
    } else {
        arguments.push_back("-an");
    }
    for (const auto& a : format.codec) {
        if (!sound && (a == "-c:a" || a == "pcm_s16le" || a == "mp2" || a == "wmav2"))
            continue;
        arguments.push_back(a);
    }
    arguments.push_back(path.string());
    return made[key] = RunFfmpeg(arguments) ? path : std::filesystem::path();
}

// A sound file of a ramp (or of a 440 Hz tone) made with the given codec arguments.
inline std::filesystem::path Sound(const std::string& name, const std::vector<std::string>& codec,
                                   int seconds = 2, bool tone = false) {
    const auto path = ScratchFolder() / name;
    if (std::filesystem::exists(path))
        return path;
    std::vector<std::string> arguments = {
        "-f", "lavfi", "-i",
        tone ? "sine=frequency=440:sample_rate=48000:duration=" + std::to_string(seconds)
             : RampSource(seconds)};
    arguments.insert(arguments.end(), codec.begin(), codec.end());
    arguments.push_back(path.string());
    return RunFfmpeg(arguments) ? path : std::filesystem::path();
}

// The frame number shown in a surface, or -1 when a column is neither light nor dark.
inline int FrameNumber(const render::CSurface& surface) {
    int number = 0;
    const int y = surface.Height() / 2;
    for (int bit = 0; bit < kFrameBits; ++bit) {
        const int x = (2 * bit + 1) * surface.Width() / (2 * kFrameBits);
        const std::uint32_t pixel = surface.GetPixel(x, y);
        const int green = (pixel >> 8) & 0xFF;
        if (green > 170) {
            number |= 1 << bit;
        } else if (green > 80) {
            return -1;
        }
    }
    return number;
}

inline std::vector<std::uint8_t> ReadFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

}  // namespace velmora::media::testing
