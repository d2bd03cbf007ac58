#include "scene/key_track.h"

#include <algorithm>
#include <cmath>

#include "scene/copy_budget.h"
#include "scene/effect_timing.h"
#include "scene/truncate.h"

namespace velmora::scene {
namespace {

// v + (a - f0) x (t - v) / (f1 - f0), multiplied before it is divided and in the type the value
// is kept in, so that a frame lands on the same side of a whole pixel as the author saw. f1 > f0
// in an ascending script; a script that does not ascend holds the current value.
template <typename Real>
Real Interpolate(Real v, Real t, int32_t a, int32_t f0, int32_t f1) {
    if (f1 == f0)
        return v;
    return v + static_cast<Real>(int64_t{a} - f0) * (t - v) / static_cast<Real>(int64_t{f1} - f0);
}

}  // namespace

CKeyTrack::CKeyTrack(const SceneContext& context) : context_(&context) {}

void CKeyTrack::Load(const WorldObjectRecord& record, CSceneObject* object) {
    id = record.id;
    eventName = record.eventName;
    objectName = record.objectName;
    positionText = record.positionText;
    ParseKeyScript(record.scriptText);
    program2 = record.program2;
    Bind(object);
}

void CKeyTrack::ParseKeyScript(std::string_view scriptTextToSplit) {
    scriptText.assign(scriptTextToSplit);
    keys.Parse(scriptText);
    replay_ = MediaReplay{};
    if (motion)
        motion->SetKeys(&keys);
}

void CKeyTrack::Bind(CSceneObject* object) {
    sceneObject = object;
    picture = object ? object->Picture() : nullptr;
    movie = object ? object->Movie() : nullptr;
    sound = object ? object->Sound() : nullptr;
    text = object ? object->Text() : nullptr;
    clock = object ? object->Clock() : nullptr;
    sequence = object ? object->Sequence() : nullptr;
    if (sequence) {
        if (!sequenceState)
            sequenceState = std::make_unique<SequenceState>();
        *sequenceState = SequenceState{};
    }
    if (object && object->Motion()) {
        motion = std::make_unique<CMotionPath>(*object->Motion());
        motion->SetKeys(&keys);
        RestartMotion(context_->lastFrame,
                      CMotionPath::CanvasSize{context_->contentWidth, context_->contentHeight});
        motion->Activate();
    }
    ResetTrack();
}

void CKeyTrack::ResetTrack() {
    evaluatedFrame = 0;
    if (HasVisualContent()) {
        if (motion) {
            motion->posX = 0;
            motion->posY = 0;
        }
        magX = magY = 1.0;
        trackFlags = 0;
        if (keys.keyCount > 0 && keys.Has(0, KeyCommand::Spline)) {
            trackFlags |= kSpline;
        }
        viewRect = render::Rect{0, 0, ContentWidth(), ContentHeight()};
        effectStartTime = effectProgress = effectType = 0;
    }
    if (movie || sound) {
        mediaCommand = kNoCommand;
        loopCommand = 0;
        mediaFlags = 0;
        shownOrStartFrame = -1;
        mediaPosition = -1;
        pauseFrame = 0;
        volume = balance = 0;
        if (sound)
            sound->StopAt(0);
        if (movie)
            movie->StopAt(0);
    }
}

void CKeyTrack::SetRunning(bool on) {
    running = on ? 1 : 0;
    if (motion)
        motion->Activate();
}

void CKeyTrack::RestartMotion(int32_t frameCount, CMotionPath::CanvasSize contentSize) {
    if (motion)
        motion->Restart(frameCount, contentSize, context_->Random());
}

void CKeyTrack::ResetAllTracks(const TrackList& tracks) {
    for (const auto& track : tracks) {
        if (track)
            track->ResetTrack();
    }
}

int32_t CKeyTrack::ContentWidth() const {
    if (picture)
        return picture->Width();
    if (movie)
        return movie->Width();
    if (text)
        return text->Width();
    if (clock)
        return clock->Width();
    if (sequence) {
        return sequence->PictureWidth(sequenceState ? sequenceState->sequenceIndex : 0);
    }
    return -1;
}

int32_t CKeyTrack::ContentHeight() const {
    if (picture)
        return picture->Height();
    if (movie)
        return movie->Height();
    if (text)
        return text->Height();
    if (clock)
        return clock->Height();
    if (sequence) {
        return sequence->PictureHeight(sequenceState ? sequenceState->sequenceIndex : 0);
    }
    return -1;
}

void CKeyTrack::EvaluateFrame(int32_t frame, bool resetWhenBackwards) {
    if (frame < evaluatedFrame && resetWhenBackwards)
        ResetTrack();
    if (picture || text || clock || sequence) {
        EvaluateVisual(frame);
    } else if (movie) {
        EvaluateVisual(frame);
        EvaluateMedia(frame);
    } else if (sound) {
        EvaluateMedia(frame);
    }
    evaluatedFrame = frame;
}

void CKeyTrack::MakeVisible(int32_t a) {
    if (!IsVisible() && picture)
        shownOrStartFrame = a;
    trackFlags |= kVisible;
}

void CKeyTrack::Hide() {
    // A hidden random object comes back from new random places.
    if (motion)
        motion->Restart(-1, std::nullopt, context_->Random());
    trackFlags &= ~kVisible;
}

std::pair<double, double> CKeyTrack::MagnificationAt(int32_t a, int32_t i, int32_t n) const {
    double m[2] = {1.0, 1.0};
    if (i == 0 || !keys.ReadReals(i, KeyCommand::Mftion, m))
        return {1.0, 1.0};
    double t[2];
    if (n != KeyTable::kNoKey && keys.ReadReals(n, KeyCommand::MftionTarget, t)) {
        m[0] = Interpolate(m[0], t[0], a, keys.Frame(i), keys.Frame(n));
        m[1] = Interpolate(m[1], t[1], a, keys.Frame(i), keys.Frame(n));
    }
    return {m[0], m[1]};
}

std::pair<int32_t, int32_t> CKeyTrack::SequencePicture(int32_t frame, int32_t i) const {
    const double msPerFrame = context_->msPerFrame;
    int32_t origin = 0;
    bool decided = false;
    if (sequence->originKeys != 0) {
        for (int32_t k = i; k >= 1 && !decided; --k) {
            if (keys.Has(k, KeyCommand::HideAnywhere)) {
                decided = true;
            } else if (keys.ReadInts(k, KeyCommand::CgrPosSet, {&origin, 1})) {
                decided = true;
            }
        }
    }
    if (!decided) {
        // The time of the earliest key of the current run of keys without "hide".
        for (int32_t k = i; k >= 1; --k) {
            if (keys.Has(k, KeyCommand::HideAnywhere))
                break;
            origin = Trunc32(keys.Frame(k) * msPerFrame);
        }
    }
    const int32_t count = sequence->Count();
    const int32_t time = sequence->frameTime;
    int32_t index = 0;
    if (time != 0 && count > 0) {
        const int64_t step = Trunc32((frame * msPerFrame - origin) / time);
        index = static_cast<int32_t>(step % count);
        if (index < 0)
            index = 0;
    }
    return {origin, index};
}

void CKeyTrack::EvaluateVisual(int32_t a) {
    if (keys.keyCount <= 1)
        return;
    const int32_t i = keys.FindKeyIndex(a);
    if (i == 0)
        return;
    const int32_t n = keys.NextKeyIndex(i);
    const int32_t f0 = keys.Frame(i);
    const int32_t f1 = n != KeyTable::kNoKey ? keys.Frame(n) : f0;

    // Visibility: "show" wins over "hide"; neither leaves it as it was.
    if (keys.Has(i, KeyCommand::Show)) {
        MakeVisible(a);
    } else if (keys.Has(i, KeyCommand::Hide)) {
        Hide();
    }

    if (motion) {
        auto [mx, my] = MagnificationAt(a, i, n);
        MoverFrame f;
        f.frame = a;
        f.msPerFrame = context_->msPerFrame;
        f.objectWidth = Trunc32(ContentWidth() * mx);
        f.objectHeight = Trunc32(ContentHeight() * my);
        f.random = &context_->Random();
        motion->Evaluate(f);
    }

    double m[2];
    if (keys.ReadReals(i, KeyCommand::Mftion, m)) {
        magX = m[0];
        magY = m[1];
        double t[2];
        if (n != KeyTable::kNoKey && keys.ReadReals(n, KeyCommand::MftionTarget, t)) {
            magX = Interpolate(magX, t[0], a, f0, f1);
            magY = Interpolate(magY, t[1], a, f0, f1);
        }
    }

    // Opacity is kept as a float, and interpolated as one.
    double read = 1.0;
    keys.ReadReals(i, KeyCommand::Opacity, {&read, 1});
    float o = static_cast<float>(read);
    if (n != KeyTable::kNoKey) {
        double targetRead = 1.0;
        keys.ReadReals(n, KeyCommand::OpacityTarget, {&targetRead, 1});
        o = Interpolate(o, static_cast<float>(targetRead), a, f0, f1);
    }
    opacity = o;

    if (sequence && IsVisible()) {
        auto [origin, index] = SequencePicture(a, i);
        sequenceState->sequenceOrigin = origin;
        sequenceState->sequenceIndex = index;
    }

    const int32_t W = ContentWidth(), H = ContentHeight();
    int32_t r[4] = {0, 0, W, H};
    const bool sequenceMoved =
        sequence && SequencePicture(f0, i).second != SequencePicture(a, i).second;
    if (!sequenceMoved) {
        keys.ReadInts(i, KeyCommand::ViewRectKey, r);
        if (n != KeyTable::kNoKey && !sequence) {
            int32_t t[4] = {0, 0, W, H};
            keys.ReadInts(n, KeyCommand::ViewRectKey, t);
            for (int c = 0; c < 4; ++c) {
                if (f1 == f0)
                    continue;
                const int64_t step =
                    (int64_t{a} - f0) * (int64_t{t[c]} - r[c]) / (int64_t{f1} - f0);
                r[c] = static_cast<int32_t>(std::clamp<int64_t>(r[c] + step, INT32_MIN, INT32_MAX));
            }
        }
        r[0] = std::max(r[0], 0);
        r[1] = std::max(r[1], 0);
    }
    r[0] = std::min(r[0], W);
    r[1] = std::min(r[1], H);
    if (int64_t{r[0]} + r[2] > W)
        r[2] = W - r[0];
    if (int64_t{r[1]} + r[3] > H)
        r[3] = H - r[1];
    viewRect = render::Rect{r[0], r[1], r[2], r[3]};

    const EffectState effect = EvaluateEffect(keys, i, a, context_->msPerFrame);
    if (effect.visibility == EffectState::Visibility::Show)
        MakeVisible(a);
    if (effect.visibility == EffectState::Visibility::Hide)
        Hide();
    effectType = effect.type;
    effectProgress = effect.progress;
    effectStartTime = effect.startTime;
}

void CKeyTrack::DrawTracks(render::CSurface& canvas, const TrackList& tracks, int32_t centreX,
                           int32_t centreY, double scale) {
    for (auto it = tracks.rbegin(); it != tracks.rend(); ++it) {
        CKeyTrack* track = it->get();
        if (!track)
            continue;
        if (track->HasVisualContent() && track->IsVisible()) {
            track->DrawContent(canvas, centreX, centreY, scale);
        }
        if (track->movie || track->sound)
            track->ApplyMediaCommands();
    }
}

void CKeyTrack::DrawContent(render::CSurface& canvas, int32_t centreX, int32_t centreY,
                            double scale) {
    const bool transparent =
        (sceneObject && sceneObject->BlackTransparent()) || (trackFlags & kTransparent) != 0;
    // A random path that was never activated draws nothing; nor does one without movers (a
    // count of 0 or below): its copies are its movers.
    if (motion && motion->IsRandom() && (!motion->active || motion->moverCount < 1))
        return;
    const int32_t copies = motion ? motion->CopyCount() : 1;
    const render::Rect source = viewRect;
    const int32_t W = ContentWidth(), H = ContentHeight();
    if (int64_t{source.y} + source.h < 1 || int64_t{source.y} + source.h > H ||
        int64_t{source.x} + source.w < 1 || int64_t{source.x} + source.w > W) {
        return;
    }
    if (clock)
        clock->Refresh(context_->now());
    const double sx = scale * magX, sy = scale * magY;
    auto destinationOf = [&](int32_t j, render::Rect& destination) {
        double px = 0, py = 0;
        if (motion)
            motion->CopyPosition(j, px, py);
        // A path between infinite positions has no place to draw at (inf - inf).
        if (std::isnan(px) || std::isnan(py))
            return false;
        // A "move" or "mftion" to an absurd value (1e300, inf) must not overflow the edges; such
        // a rectangle is cut to a far one that covers the canvas the same way.
        const int64_t left = int64_t{Trunc32(source.x * sx + px - W * sx * 0.5)} + centreX;
        const int64_t top = int64_t{Trunc32(source.y * sy + py - H * sy * 0.5)} + centreY;
        const int64_t right = left + Trunc32(source.w * sx);
        const int64_t bottom = top + Trunc32(source.h * sy);
        destination = render::Rect{ClampFar(left), ClampFar(top), ClampFar(right) - ClampFar(left),
                                   ClampFar(bottom) - ClampFar(top)};
        return true;
    };
    // Many copies paint at most a bounded number of canvases a frame: the topmost ones.
    int32_t firstCopy = 0;
    if (copies > 1) {
        std::vector<int64_t> areas(static_cast<size_t>(copies), 0);
        for (int32_t j = 0; j < copies; ++j) {
            render::Rect destination;
            if (destinationOf(j, destination))
                areas[static_cast<size_t>(j)] =
                    AreaOnCanvas(destination, canvas.Width(), canvas.Height());
        }
        firstCopy = static_cast<int32_t>(FirstCopyWithinBudget(
            areas, kCopyCanvasesPerFrame * int64_t{canvas.Width()} * canvas.Height()));
    }
    for (int32_t j = firstCopy; j < copies; ++j) {
        render::Rect destination;
        if (!destinationOf(j, destination))
            continue;
        if (picture) {
            picture->DrawSurface(canvas, destination, source, transparent, 0,
                                 evaluatedFrame - shownOrStartFrame, opacity, effectType,
                                 effectProgress);
        } else if (movie) {
            int32_t position = (mediaFlags & kPaused) ? commandPosition : mediaPosition;
            movie->DrawFrame(canvas, destination, source, transparent, std::max(position, 0),
                             opacity, effectType, effectProgress);
        } else if (text) {
            text->DrawSurface(canvas, destination, source, transparent, text->BackPixel(), 0,
                              opacity, effectType, effectProgress);
        } else if (clock) {
            clock->DrawSurface(canvas, destination, source, transparent, clock->BackPixel(), 0,
                               opacity, effectType, effectProgress);
        } else if (sequence) {
            sequence->Draw(canvas, destination, source, transparent, opacity,
                           sequenceState ? sequenceState->sequenceIndex : 0, effectType,
                           effectProgress);
        }
    }
}

}  // namespace velmora::scene
