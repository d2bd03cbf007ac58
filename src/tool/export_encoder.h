#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "render/surface.h"

struct AVFrame;

namespace velmora::tool {

// The one palette of a GIF export, from the colours of all its frames (FFmpeg's palettegen), so
// that a Work's pictures keep their colours instead of a fixed 256-colour cube. Every call
// returns an empty string when it worked, else a message.
class ExportPalette {
  public:
    ExportPalette();
    ~ExportPalette();
    ExportPalette(const ExportPalette&) = delete;
    ExportPalette& operator=(const ExportPalette&) = delete;

    std::string Open(int32_t width, int32_t height);
    std::string AddFrame(const render::CSurface& frame);
    // Makes the palette from the frames added.
    std::string Finish();
    // The palette as palettegen gives it (16 x 16 colours); none before Finish.
    const AVFrame* Palette() const;

  private:
    struct State;
    std::unique_ptr<State> state_;
};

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
        // A GIF's colours (required for .gif): each frame is mapped to it with ordered
        // dithering, which keeps unchanged areas the same from frame to frame, so the encoder
        // writes only the rectangle that changed, with the unchanged pixels transparent.
        const ExportPalette* palette = nullptr;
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
