#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "render/surface.h"

namespace velmora::tool {

// Encodes frames (and optionally the mixed sound) into a video file with FFmpeg. The container
// follows the file's extension: .mp4 (H.264 and AAC), .webm (VP9 and Opus or Vorbis) or .gif
// (no sound). Every call returns an empty string when it worked, else a message.
class ExportEncoder {
  public:
    struct Options {
        std::filesystem::path path;
        int32_t width = 0;
        int32_t height = 0;
        double msPerFrame = 50.0;
        bool withSound = false;
        int sampleRate = 48000;  // of the stereo float samples handed to AddSound
    };

    ExportEncoder();
    ~ExportEncoder();
    ExportEncoder(const ExportEncoder&) = delete;
    ExportEncoder& operator=(const ExportEncoder&) = delete;

    std::string Open(const Options& options);
    // The frame is scaled to the encoder's size when it differs (video sizes must be even).
    std::string AddFrame(const render::CSurface& frame);
    // Interleaved stereo float samples, following the frames in time.
    std::string AddSound(const float* stereo, std::size_t frames);
    // Drains the encoders and completes the file.
    std::string Finish();

    bool HasSound() const;

  private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace velmora::tool
