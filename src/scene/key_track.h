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
    struct SequenceState {
        int32_t sequenceOrigin = 0;  // ms
        int32_t sequenceIndex = 0;
    };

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
    // Draws the visible tracks, last to first, and hands their media commands to the players.
    static void DrawTracks(render::CSurface& canvas, const TrackList& tracks, int32_t centreX,
                           int32_t centreY, double scale);
    static void ResetAllTracks(const TrackList& tracks);

    // The frame of the bound movie's or sound's position; -1 without one.
    int32_t MediaFrame() const;
    int32_t ContentWidth() const;
    int32_t ContentHeight() const;
    bool IsVisible() const { return (trackFlags & kVisible) != 0; }
    bool HasVisualContent() const { return picture || movie || text || clock || sequence; }

    int32_t id = 0;
    std::string eventName;
    std::string objectName;
    std::string positionText;
    std::string scriptText;
    std::vector<uint8_t> program2;
    CSceneObject* sceneObject = nullptr;
    KeyTable keys;
    int32_t evaluatedFrame = -1;
    render::CSurface* picture = nullptr;
    media::CMovie* movie = nullptr;
    media::CSound* sound = nullptr;
    CTextObject* text = nullptr;
    CClockObject* clock = nullptr;
    CContinueGraphics* sequence = nullptr;
    std::unique_ptr<CMotionPath> motion;
    double magX = 1.0;
    double magY = 1.0;
    uint32_t trackFlags = 0;
    float opacity = 1.0f;
    render::Rect viewRect;
    int32_t effectStartTime = 0;
    int32_t effectProgress = 0;
    int32_t effectType = 0;
    std::unique_ptr<SequenceState> sequenceState;
    uint8_t mediaCommand = kNoCommand;
    uint8_t loopCommand = 0;
    uint32_t mediaFlags = 0;
    int32_t shownOrStartFrame = -1;
    int32_t mediaPosition = -1;
    int32_t commandPosition = -1;
    int32_t pauseFrame = 0;
    uint8_t running = 0;
    int32_t volume = 0;
    int32_t balance = 0;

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
    void ApplyMediaCommands();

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
