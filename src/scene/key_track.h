#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "render/rect.h"
#include "render/surface.h"
#include "scene/key_script.h"
#include "scene/motion_path.h"
#include "scene/scene_context.h"
#include "scene/scene_object.h"

namespace velmora::scene {

// The values of one world-object record that a track keeps (texts in cp932).
struct WorldObjectRecord {
    int32_t id = 0;
    std::string eventName;
    std::string objectName;
    std::string positionText;
    std::string scriptText;  // the key script
    std::vector<uint8_t> program2;
};

class CKeyTrack;
// The scene's tracks in the order of the world table; the first is drawn on top.
using TrackList = std::vector<std::unique_ptr<CKeyTrack>>;

// The timeline of one object: its split key script and the state evaluated for a frame.
class CKeyTrack {
  public:
    enum TrackFlag : uint32_t { kVisible = 1, kTransparent = 2, kSpline = 4 };
    enum MediaFlag : uint32_t { kPlaying = 1, kPaused = 2, kLooping = 4 };
    enum MediaCommand : uint8_t { kNoCommand = 0, kPlay = 3, kStop = 4, kPause = 5 };

    // `context` (not owned) must outlive the track.
    explicit CKeyTrack(const SceneContext& context);
    CKeyTrack(const CKeyTrack&) = delete;
    CKeyTrack& operator=(const CKeyTrack&) = delete;

    // Copies the record, splits its script and binds the object (not owned; it must outlive the
    // track). Always succeeds.
    void Load(const WorldObjectRecord& record, CSceneObject* object);
    void ParseKeyScript(std::string_view scriptTextToSplit);
    void Bind(CSceneObject* object);
    void ResetTrack();
    void SetRunning(bool on);
    void RestartMotion(int32_t frameCount, CMotionPath::CanvasSize contentSize);
    void EvaluateFrame(int32_t frame, bool resetWhenBackwards);

    // The steps of a frame, each over every track: evaluate, draw (when there is a canvas),
    // apply. What a frame starts, seeks or stops is decided by the evaluation alone, so a run
    // without a canvas plays its movies and sounds as a drawn one does.
    static void EvaluateTracks(const TrackList& tracks, int32_t frame, bool resetWhenBackwards);
    // Draws the visible tracks, last to first.
    static void DrawTracks(render::CSurface& canvas, const TrackList& tracks, int32_t centreX,
                           int32_t centreY, double scale);
    // Hands the evaluated media commands to the players, last to first. After the drawing, so
    // that a movie shows the picture of the frame's position before the frame's command moves
    // its stream.
    static void ApplyMediaCommands(const TrackList& tracks);
    static void ResetAllTracks(const TrackList& tracks);

    // The frame of the bound movie's or sound's position; -1 without one.
    int32_t MediaFrame() const;
    int32_t ContentWidth() const;
    int32_t ContentHeight() const;
    bool IsVisible() const { return (trackFlags_ & kVisible) != 0; }
    bool HasVisualContent() const;
    bool HasMedia() const { return Movie() || Sound(); }

    int32_t Id() const { return id_; }
    const std::string& EventName() const { return eventName_; }
    const std::string& ObjectName() const { return objectName_; }
    const std::string& ScriptText() const { return scriptText_; }
    const CSceneObject* SceneObject() const { return sceneObject_; }
    const KeyTable& Keys() const { return keys_; }
    int32_t EvaluatedFrame() const { return evaluatedFrame_; }
    bool IsRunning() const { return running_ != 0; }

    // The picture state of the evaluated frame.
    const CMotionPath* Motion() const { return motion_.get(); }
    double MagX() const { return magX_; }
    double MagY() const { return magY_; }
    float Opacity() const { return opacity_; }
    const render::Rect& ViewRect() const { return viewRect_; }
    int32_t EffectStartTime() const { return effectStartTime_; }
    int32_t EffectProgress() const { return effectProgress_; }
    int32_t EffectType() const { return effectType_; }
    int32_t SequenceIndex() const { return sequenceState_.sequenceIndex; }

    // The media state of the evaluated frame. The commands wait for the players until they are
    // applied, and read kNoCommand and 0 after that.
    uint8_t PendingCommand() const { return mediaCommand_; }
    uint8_t PendingLoopCommand() const { return loopCommand_; }
    uint32_t MediaFlags() const { return mediaFlags_; }
    // The frame the movie or sound started at (moved by pauses), or a picture was shown at.
    int32_t ShownOrStartFrame() const { return shownOrStartFrame_; }
    int32_t MediaPosition() const { return mediaPosition_; }      // ms, -1 when not playing
    int32_t CommandPosition() const { return commandPosition_; }  // ms of the last stop or pause
    int32_t PauseFrame() const { return pauseFrame_; }
    int32_t Volume() const { return volume_; }
    int32_t Balance() const { return balance_; }

  private:
    void EvaluateVisual(int32_t a);
    void EvaluateMedia(int32_t a);
    void MakeVisible(int32_t a);
    void Hide();
    // The sequence's time origin and picture index at `frame` for current key `i`.
    std::pair<int32_t, int32_t> SequencePicture(int32_t frame, int32_t i) const;
    // The magnification at a frame from the key lines alone (what the random movers see).
    std::pair<double, double> MagnificationAt(int32_t a, int32_t i, int32_t n) const;
    void DrawContent(render::CSurface& canvas, int32_t centreX, int32_t centreY, double scale);
    void ApplyMedia();
    // The bound object's content of each kind, or null.
    render::CSurface* Picture() const { return sceneObject_ ? sceneObject_->Picture() : nullptr; }
    media::CMovie* Movie() const { return sceneObject_ ? sceneObject_->Movie() : nullptr; }
    media::CSound* Sound() const { return sceneObject_ ? sceneObject_->Sound() : nullptr; }
    CTextObject* Text() const { return sceneObject_ ? sceneObject_->Text() : nullptr; }
    CClockObject* Clock() const { return sceneObject_ ? sceneObject_->Clock() : nullptr; }
    CContinueGraphics* Sequence() const {
        return sceneObject_ ? sceneObject_->Sequence() : nullptr;
    }

    struct SequenceState {
        int32_t sequenceOrigin = 0;  // ms
        int32_t sequenceIndex = 0;
    };

    int32_t id_ = 0;
    std::string eventName_;
    std::string objectName_;
    std::string positionText_;
    std::string scriptText_;
    std::vector<uint8_t> program2_;
    CSceneObject* sceneObject_ = nullptr;
    KeyTable keys_;
    int32_t evaluatedFrame_ = -1;
    std::unique_ptr<CMotionPath> motion_;
    double magX_ = 1.0;
    double magY_ = 1.0;
    uint32_t trackFlags_ = 0;
    float opacity_ = 1.0f;
    render::Rect viewRect_;
    int32_t effectStartTime_ = 0;
    int32_t effectProgress_ = 0;
    int32_t effectType_ = 0;
    SequenceState sequenceState_;
    uint8_t mediaCommand_ = kNoCommand;
    uint8_t loopCommand_ = 0;
    uint32_t mediaFlags_ = 0;
    int32_t shownOrStartFrame_ = -1;
    int32_t mediaPosition_ = -1;
    int32_t commandPosition_ = -1;
    int32_t pauseFrame_ = 0;
    uint8_t running_ = 0;
    int32_t volume_ = 0;
    int32_t balance_ = 0;

    // The media state after replaying the key lines up to `upTo`, so that consecutive frames
    // replay only the lines they add (a script of a million keys must not be walked per frame).
    struct MediaReplay {
        int32_t upTo = -1;
        double msPerFrame = 0;
        int32_t shownOrStartFrame = -1;
        int32_t commandPosition = -1;
        uint8_t mediaCommand = kNoCommand;
        uint8_t loopCommand = 0;
        uint32_t mediaFlags = 0;
        int32_t pauseFrame = 0;
    };
    MediaReplay replay_;

    const SceneContext* context_;
};

}  // namespace velmora::scene
