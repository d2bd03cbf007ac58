#pragma once

#include <memory>
#include <optional>
#include <string>

#include "base/fatal.h"
#include "loader/media_kind.h"
#include "media/media_services.h"
#include "player/playback_engine.h"
#include "player/playback_state.h"
#include "render/draw_context.h"

namespace velmora::app {

class CFullScreenDlg;

// The core's playback engine as the shell uses it, with the services a desktop gives it: the
// steady clock, the usual display modes, the full-screen window as the display's exclusive
// target and the media services the application opened (not owned; they must outlive it).
class PlayerCore {
  public:
    explicit PlayerCore(const media::MediaServices& media);
    ~PlayerCore();
    PlayerCore(const PlayerCore&) = delete;
    PlayerCore& operator=(const PlayerCore&) = delete;

    player::PlaybackState& State();
    // The kind of the medium loaded; None after an open that failed, whatever it was taken for.
    loader::MediaKind Kind() const;
    player::PlaybackEngine& Engine();
    // Whether the picture slideshow takes the subfolders too (read at each picture open).
    void SetIncludeSubfolders(bool on);
    void SetScreenSize(int width, int height);

    player::OpenOutcome OpenMedia(const std::string& path);
    // Reloads the medium last opened (a Work around a full-screen switch).
    loader::LoadOutcome LoadMedia();
    void CloseMedia();

    player::TickResult Tick(render::CDrawContext* target, const player::Viewport& view,
                            bool advance);
    void StartPlayback();
    void StopPlayback();
    void UnloadMedia();
    void ReleaseTargets();
    // Window targets without `fullScreen`, else the full-screen display on that window.
    player::TargetResult CreateTargets(int width, int height, CFullScreenDlg* fullScreen);

    // The name of the first item, the document title of the slideshow's current picture.
    std::string FirstItemName() const;
    // A condition met during a tick or a target change that must end the program.
    std::optional<base::Fatal> TakePendingFatal();

  private:
    struct Services;
    std::unique_ptr<Services> services_;
    bool opened_ = false;
};

}  // namespace velmora::app
