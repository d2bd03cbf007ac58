#pragma once

#include <memory>
#include <string>

#include "loader/media_kind.h"
#include "player/playback_state.h"
#include "render/draw_context.h"

namespace velmora::app {

class CFullScreenDlg;

// The core's playback engine as the shell uses it: one medium at a time, its scene, the frame
// clock and the presentation targets. The shell never reaches into the scene itself.
class PlayerCore {
  public:
    PlayerCore();
    ~PlayerCore();
    PlayerCore(const PlayerCore&) = delete;
    PlayerCore& operator=(const PlayerCore&) = delete;

    player::PlaybackState& State();
    loader::MediaKind Kind() const;
    void SetKind(loader::MediaKind kind);
    // Whether the picture slideshow takes the subfolders too (read at each picture open).
    void SetIncludeSubfolders(bool on);

    // One step of the scene and its presentation; advance moves the clock. 0 done, 100 the
    // slideshow loaded another picture, other values: nothing was shown.
    int Tick(render::CDrawContext* target, int originX, int originY, int viewWidth, int viewHeight,
             double zoom, bool advance);
    void StartPlayback();
    void StopPlayback();
    void ResetClock(bool rewind);
    void UnloadMedia();
    void ReleaseTargets();
    // Window targets without `fullScreen`, else the full-screen display on that window.
    int CreateTargets(int width, int height, CFullScreenDlg* fullScreen);

    // Loads `path` according to the current kind: 0 or 100 loaded, else failed (the loader has
    // told the user why).
    int LoadMedia(const std::string& path);
    // A ".scr" file that really carries a Work.
    bool IsWorkPackage(const std::string& path);
    // The name of the first item, the document title of the slideshow's current picture.
    std::string FirstItemName() const;
    // Messages the last load wants shown to the user (UTF-8), taken once.
    std::string TakeMessage();

  private:
    struct Engine;
    std::unique_ptr<Engine> engine_;
};

}  // namespace velmora::app
