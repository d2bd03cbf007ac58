#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "render/surface.h"
#include "scene/scene_object.h"

namespace velmora::scene {

// The bottom layer of a scene: a colour, a picture, a movie or another screen saver, centred,
// tiled or stretched over a bitmap of the canvas size, which is copied onto the canvas each frame.
class CBackgroundObject : public CSceneObject {
  public:
    enum BackgroundKind : uint8_t {
        kColour = 0,
        kPictureBackground = 1,
        kMovieBackground = 2,
        kScreenSaver = 3
    };
    enum DisplayMode : uint8_t { kCentred = 0, kTiled = 1, kStretched = 2 };

    explicit CBackgroundObject(const SceneContext& context);

    // Builds the background from the first record of the Work's object table whose kind is a
    // background kind; the black default when there is none, the table cannot be read, or the
    // content does not load. True when a record was used.
    bool CreateFromWork(const std::filesystem::path& tableFile, int32_t displayDepth);
    // Builds it from a kind text and data directly (the single media files: a black colour).
    bool CreateFromData(std::string_view kindText, std::span<const uint8_t> data);
    // Draws the background for a frame (>= 1) with its top-left corner at (x, y).
    void DrawFrame(int32_t frame, render::CSurface& canvas, int32_t x, int32_t y, double scale);

    // The background kind of a kind text, or -1.
    static int32_t BackgroundKindOf(std::string_view kindText);

    std::unique_ptr<render::CSurface> canvasBitmap;
    uint8_t displayMode = kCentred;
    uint8_t backgroundKind = kColour;
    uint32_t fillColour = 0;
    std::string filePath;  // UTF-8
    int32_t moviePosition = -1;
    // Set when an embedded screen saver could not be written (UTF-8), for the front end to show.
    std::string fileError;

  private:
    bool Build(std::string_view kindText, int32_t recordId, std::string_view recordName,
               std::span<const uint8_t> data, std::string_view recordOtherData, int32_t depth);
    bool WriteScreenSaver(std::span<const uint8_t> file);
    void UseDefault();
    void RenderContent(int32_t contentWidth, int32_t contentHeight,
                       const std::function<void(const render::Rect&)>& drawAt);
    void RenderPicture();
    void RenderMovieFrame();
};

}  // namespace velmora::scene
