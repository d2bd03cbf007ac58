/*
 * Turns a frame number into the look and media state of one scene object by way of its key script,
 * and draws the result. Load parses the script, binds the object and resets the track.
 * EvaluateFrame then stores position, size, opacity, view rectangle and effect in members, which
 * DrawContent reads later, so a frame has to be evaluated before it is drawn. The static functions
 * run a step over a whole list: evaluation goes forwards, drawing backwards, which puts the first
 * track on top.
 */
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
    // Also keeps the division below from dividing by zero.
    if (f1 == f0)
        return v;
    // The frame differences are taken in 64 bits so that extreme frame numbers do not wrap. From 1
    // at frame 10 to 2 at frame 20, frame 15 gives 1 + 5 x 1 / 10 = 1.5.
    return v + static_cast<Real>(int64_t{a} - f0) * (t - v) / static_cast<Real>(int64_t{f1} - f0);
}

}  // namespace

// Only the address is kept, so the context must outlive the track.
CKeyTrack::CKeyTrack(const SceneContext& context) : context_(&context) {}

void CKeyTrack::Load(const WorldObjectRecord& record, CSceneObject* object) {
    id_ = record.id;
    eventName_ = record.eventName;
    objectName_ = record.objectName;
    positionText_ = record.positionText;
    // The keys have to be parsed before Bind, because the reset at its end looks for "spline" in
    // the first key line.
    ParseKeyScript(record.scriptText);
    program2_ = record.program2;
    Bind(object);
}

// The table is refilled in place. The spline flag is not renewed here; it is taken from the new
// keys at the next ResetTrack.
void CKeyTrack::ParseKeyScript(std::string_view scriptTextToSplit) {
    scriptText_.assign(scriptTextToSplit);
    keys_.Parse(scriptText_);
    replay_ = MediaReplay{};
    if (motion_)
        motion_->SetKeys(&keys_);
}

void CKeyTrack::Bind(CSceneObject* object) {
    sceneObject_ = object;
    // Cleared before ResetTrack, which measures the content: the size of a sequence is that of the
    // picture at the stored index.
    sequenceState_ = SequenceState{};
    if (object && object->Motion()) {
        // The track works on its own copy of the object's path, so its progress does not touch the
        // object's. The copy must be pointed at this track's keys before it is restarted.
        motion_ = std::make_unique<CMotionPath>(*object->Motion());
        motion_->SetKeys(&keys_);
        RestartMotion(context_->lastFrame,
                      CMotionPath::CanvasSize{context_->contentWidth, context_->contentHeight});
        motion_->Activate();
    }
    ResetTrack();
}

void CKeyTrack::ResetTrack() {
    // With 0 as the last frame, the next evaluation of frame 0 or later does not count as going
    // backwards and does not reset again.
    evaluatedFrame_ = 0;
    if (HasVisualContent()) {
        if (motion_) {
            motion_->posX = 0;
            motion_->posY = 0;
        }
        magX_ = magY_ = 1.0;
        // This clears the visible flag too, so the object stays undrawn until a key or an effect
        // shows it.
        trackFlags_ = 0;
        // Has does not check its index, so an empty table must be ruled out first.
        if (keys_.keyCount > 0 && keys_.Has(0, KeyCommand::Spline)) {
            trackFlags_ |= kSpline;
        }
        viewRect_ = render::Rect{0, 0, ContentWidth(), ContentHeight()};
        effectStartTime_ = effectProgress_ = effectType_ = 0;
    }
    if (HasMedia()) {
        mediaCommand_ = kNoCommand;
        loopCommand_ = 0;
        mediaFlags_ = 0;
        shownOrStartFrame_ = -1;
        mediaPosition_ = -1;
        pauseFrame_ = 0;
        volume_ = balance_ = 0;
        if (media::CSound* sound = Sound())
            sound->StopAt(0);
        if (media::CMovie* movie = Movie())
            movie->StopAt(0);
    }
}

void CKeyTrack::SetRunning(bool on) {
    running_ = on ? 1 : 0;
    if (motion_)
        motion_->Activate();
}

void CKeyTrack::RestartMotion(int32_t frameCount, CMotionPath::CanvasSize contentSize) {
    if (motion_)
        motion_->Restart(frameCount, contentSize, context_->Random());
}

void CKeyTrack::ResetAllTracks(const TrackList& tracks) {
    for (const auto& track : tracks) {
        if (track)
            track->ResetTrack();
    }
}

// The kinds of content are tried in the same order as in ContentHeight and DrawContent, so that
// size and drawing refer to the same one. For a sequence the answer changes with the current
// index. Without visual content it is -1.
int32_t CKeyTrack::ContentWidth() const {
    if (const render::CSurface* picture = Picture())
        return picture->Width();
    if (media::CMovie* movie = Movie())
        return movie->Width();
    if (const CTextObject* text = Text())
        return text->Width();
    if (const CClockObject* clock = Clock())
        return clock->Width();
    if (CContinueGraphics* sequence = Sequence())
        return sequence->PictureWidth(sequenceState_.sequenceIndex);
    return -1;
}

int32_t CKeyTrack::ContentHeight() const {
    if (const render::CSurface* picture = Picture())
        return picture->Height();
    if (media::CMovie* movie = Movie())
        return movie->Height();
    if (const CTextObject* text = Text())
        return text->Height();
    if (const CClockObject* clock = Clock())
        return clock->Height();
    if (CContinueGraphics* sequence = Sequence())
        return sequence->PictureHeight(sequenceState_.sequenceIndex);
    return -1;
}

bool CKeyTrack::HasVisualContent() const {
    return Picture() || Movie() || Text() || Clock() || Sequence();
}

void CKeyTrack::EvaluateFrame(int32_t frame, bool resetWhenBackwards) {
    // Compared before evaluatedFrame_ is overwritten at the end. Evaluating the same frame twice
    // does not reset. Values such as magnification and visibility carry over from earlier keys,
    // which is why a step back needs a fresh start.
    if (frame < evaluatedFrame_ && resetWhenBackwards)
        ResetTrack();
    if (Picture() || Text() || Clock() || Sequence()) {
        EvaluateVisual(frame);
    } else if (Movie()) {
        EvaluateVisual(frame);
        EvaluateMedia(frame);
    } else if (Sound()) {
        EvaluateMedia(frame);
    }
    evaluatedFrame_ = frame;
}

// The frame is noted only on the change from hidden to visible, so it must be tested before the
// flag is set. A "show" key calls this at every evaluated frame it covers; a picture shown at
// frame 30 and drawn at 42 is still told that 12 frames have passed.
void CKeyTrack::MakeVisible(int32_t a) {
    if (!IsVisible() && Picture())
        shownOrStartFrame_ = a;
    trackFlags_ |= kVisible;
}

void CKeyTrack::Hide() {
    // A hidden random object comes back from new random places.
    if (motion_)
        motion_->Restart(-1, std::nullopt, context_->Random());
    trackFlags_ &= ~kVisible;
}

// Computes the factors from the keys alone. A key without "mftion" gives 1 here, whereas magX_ and
// magY_ keep their last values in that case.
std::pair<double, double> CKeyTrack::MagnificationAt(int32_t a, int32_t i, int32_t n) const {
    double m[2] = {1.0, 1.0};
    if (i == 0 || !keys_.ReadReals(i, KeyCommand::Mftion, m))
        return {1.0, 1.0};
    double t[2];
    if (n != KeyTable::kNoKey && keys_.ReadReals(n, KeyCommand::MftionTarget, t)) {
        m[0] = Interpolate(m[0], t[0], a, keys_.Frame(i), keys_.Frame(n));
        m[1] = Interpolate(m[1], t[1], a, keys_.Frame(i), keys_.Frame(n));
    }
    return {m[0], m[1]};
}

// Returns the sequence's origin in milliseconds and the picture index. With 20 ms per frame, an
// origin of 1000, 100 ms per picture and 4 pictures, frame 75 lies 500 ms in, which is step 5 and
// so picture 1.
std::pair<int32_t, int32_t> CKeyTrack::SequencePicture(int32_t frame, int32_t i) const {
    const CContinueGraphics* sequence = Sequence();
    const double msPerFrame = context_->msPerFrame;
    int32_t origin = 0;
    bool decided = false;
    if (sequence->originKeys != 0) {
        for (int32_t k = i; k >= 1 && !decided; --k) {
            if (keys_.Has(k, KeyCommand::HideAnywhere)) {
                // A "hide" met before any "cgrposset" settles the origin at 0 and keeps the search
                // by key times below from running.
                decided = true;
            } else if (keys_.ReadInts(k, KeyCommand::CgrPosSet, {&origin, 1})) {
                decided = true;
            }
        }
    }
    if (!decided) {
        // The time of the earliest key of the current run of keys without "hide".
        for (int32_t k = i; k >= 1; --k) {
            if (keys_.Has(k, KeyCommand::HideAnywhere))
                break;
            // Overwritten on each step back, so the earliest key of the run has the last word. If
            // key `i` itself holds "hide", the origin stays 0.
            origin = Trunc32(keys_.Frame(k) * msPerFrame);
        }
    }
    const int32_t count = sequence->Count();
    const int32_t time = sequence->frameTime;
    int32_t index = 0;
    // Without a picture time or pictures there is nothing to divide by, and the index stays 0. A
    // frame before the origin gives a negative remainder, which is raised to 0 as well.
    if (time != 0 && count > 0) {
        const int64_t step = Trunc32((frame * msPerFrame - origin) / time);
        index = static_cast<int32_t>(step % count);
        if (index < 0)
            index = 0;
    }
    return {origin, index};
}

void CKeyTrack::EvaluateVisual(int32_t a) {
    if (keys_.keyCount <= 1)
        return;
    const int32_t i = keys_.FindKeyIndex(a);
    if (i == 0)
        return;
    const int32_t n = keys_.NextKeyIndex(i);
    const int32_t f0 = keys_.Frame(i);
    const int32_t f1 = n != KeyTable::kNoKey ? keys_.Frame(n) : f0;

    // Visibility: "show" wins over "hide"; neither leaves it as it was.
    if (keys_.Has(i, KeyCommand::Show)) {
        MakeVisible(a);
    } else if (keys_.Has(i, KeyCommand::Hide)) {
        Hide();
    }

    if (motion_) {
        auto [mx, my] = MagnificationAt(a, i, n);
        MoverFrame f;
        f.frame = a;
        f.msPerFrame = context_->msPerFrame;
        f.objectWidth = Trunc32(ContentWidth() * mx);
        f.objectHeight = Trunc32(ContentHeight() * my);
        f.random = &context_->Random();
        motion_->Evaluate(f);
    }

    double m[2];
    // A key without "mftion" leaves the last magnification in force. A target without one leaves
    // the current key's values uninterpolated.
    if (keys_.ReadReals(i, KeyCommand::Mftion, m)) {
        magX_ = m[0];
        magY_ = m[1];
        double t[2];
        if (n != KeyTable::kNoKey && keys_.ReadReals(n, KeyCommand::MftionTarget, t)) {
            magX_ = Interpolate(magX_, t[0], a, f0, f1);
            magY_ = Interpolate(magY_, t[1], a, f0, f1);
        }
    }

    // Opacity is kept as a float, and interpolated as one.
    double read = 1.0;
    // Unlike magnification, a missing opacity is not carried over but counts as 1, at the target
    // too. A key with opacity 0 at frame 10, followed by one without opacity at frame 20, is at
    // 0.5 at frame 15.
    keys_.ReadReals(i, KeyCommand::Opacity, {&read, 1});
    float o = static_cast<float>(read);
    if (n != KeyTable::kNoKey) {
        double targetRead = 1.0;
        keys_.ReadReals(n, KeyCommand::OpacityTarget, {&targetRead, 1});
        o = Interpolate(o, static_cast<float>(targetRead), a, f0, f1);
    }
    opacity_ = o;

    // Must come before the size is taken below, since that is the size of the picture chosen here.
    // While hidden, the sequence keeps its last index.
    if (Sequence() && IsVisible()) {
        auto [origin, index] = SequencePicture(a, i);
        sequenceState_.sequenceOrigin = origin;
        sequenceState_.sequenceIndex = index;
    }

    const int32_t W = ContentWidth(), H = ContentHeight();
    int32_t r[4] = {0, 0, W, H};
    // The key's view rectangle applies to a sequence only while it shows the same picture as at
    // the key's own frame. After that the whole picture is used.
    const bool sequenceMoved =
        Sequence() && SequencePicture(f0, i).second != SequencePicture(a, i).second;
    if (!sequenceMoved) {
        // ReadInts leaves `r` alone when the command is absent, so the whole content set above
        // serves as the default. The target is read the same way, so a target without the command
        // widens the view towards the whole content.
        keys_.ReadInts(i, KeyCommand::ViewRectKey, r);
        if (n != KeyTable::kNoKey && !Sequence()) {
            int32_t t[4] = {0, 0, W, H};
            keys_.ReadInts(n, KeyCommand::ViewRectKey, t);
            for (int c = 0; c < 4; ++c) {
                if (f1 == f0)
                    continue;
                // Integer division drops the fraction towards zero: a third of the way from 0 to
                // 100 gives 33.
                const int64_t step =
                    (int64_t{a} - f0) * (int64_t{t[c]} - r[c]) / (int64_t{f1} - f0);
                r[c] = static_cast<int32_t>(std::clamp<int64_t>(r[c] + step, INT32_MIN, INT32_MAX));
            }
        }
        r[0] = std::max(r[0], 0);
        r[1] = std::max(r[1], 0);
    }
    // The corner is limited first, as the size is cut against it. With W = 100, a rectangle at x =
    // 80 and 50 wide becomes 20 wide.
    r[0] = std::min(r[0], W);
    r[1] = std::min(r[1], H);
    if (int64_t{r[0]} + r[2] > W)
        r[2] = W - r[0];
    if (int64_t{r[1]} + r[3] > H)
        r[3] = H - r[1];
    viewRect_ = render::Rect{r[0], r[1], r[2], r[3]};

    // Evaluated after the key's own "show" and "hide", so the effect's visibility overrides them
    // for this frame.
    const EffectState effect = EvaluateEffect(keys_, i, a, context_->msPerFrame);
    if (effect.visibility == EffectState::Visibility::Show)
        MakeVisible(a);
    if (effect.visibility == EffectState::Visibility::Hide)
        Hide();
    effectType_ = effect.type;
    effectProgress_ = effect.progress;
    effectStartTime_ = effect.startTime;
}

void CKeyTrack::DrawTracks(render::CSurface& canvas, const TrackList& tracks, int32_t centreX,
                           int32_t centreY, double scale) {
    // Walked from the back, so earlier tracks in the list paint over later ones.
    for (auto it = tracks.rbegin(); it != tracks.rend(); ++it) {
        CKeyTrack* track = it->get();
        if (!track)
            continue;
        if (track->HasVisualContent() && track->IsVisible()) {
            track->DrawContent(canvas, centreX, centreY, scale);
        }
    }
}

void CKeyTrack::EvaluateTracks(const TrackList& tracks, int32_t frame, bool resetWhenBackwards) {
    for (const auto& track : tracks) {
        if (track)
            track->EvaluateFrame(frame, resetWhenBackwards);
    }
}

void CKeyTrack::ApplyMediaCommands(const TrackList& tracks) {
    for (auto it = tracks.rbegin(); it != tracks.rend(); ++it) {
        if (*it && (*it)->HasMedia())
            (*it)->ApplyMedia();
    }
}

// Draws from the members set by the last evaluation; the keys are not consulted again. The view
// rectangle selects the part of the content, and each copy of the motion path gets its own
// destination.
void CKeyTrack::DrawContent(render::CSurface& canvas, int32_t centreX, int32_t centreY,
                            double scale) {
    render::CSurface* picture = Picture();
    media::CMovie* movie = Movie();
    CTextObject* text = Text();
    CClockObject* clock = Clock();
    CContinueGraphics* sequence = Sequence();
    const bool transparent =
        (sceneObject_ && sceneObject_->BlackTransparent()) || (trackFlags_ & kTransparent) != 0;
    // A random path that was never activated draws nothing; nor does one without movers (a
    // count of 0 or below): its copies are its movers.
    if (motion_ && motion_->IsRandom() && (!motion_->active || motion_->moverCount < 1))
        return;
    const int32_t copies = motion_ ? motion_->CopyCount() : 1;
    const render::Rect source = viewRect_;
    const int32_t W = ContentWidth(), H = ContentHeight();
    // The right and bottom edges must lie within the content. This also turns away content whose
    // size is 0 or -1, as no edge can satisfy both limits.
    if (int64_t{source.y} + source.h < 1 || int64_t{source.y} + source.h > H ||
        int64_t{source.x} + source.w < 1 || int64_t{source.x} + source.w > W) {
        return;
    }
    if (clock)
        clock->Refresh(context_->now());
    const double sx = scale * magX_, sy = scale * magY_;
    // The path position is the centre of the whole content, relative to the given centre. With W =
    // 200, sx = 0.5, px = 10 and centreX = 400, the full picture spans 360 to 460, centred on 410.
    // A partial source is shifted by source.x, so it stays where it would lie in the whole
    // picture.
    auto destinationOf = [&](int32_t j, render::Rect& destination) {
        double px = 0, py = 0;
        if (motion_)
            motion_->CopyPosition(j, px, py);
        // A path between infinite positions has no place to draw at (inf - inf).
        if (std::isnan(px) || std::isnan(py))
            return false;
        // A "move" or "mftion" to an absurd value (1e300, inf) must not overflow the edges; such
        // a rectangle is cut to a far one that covers the canvas the same way.
        const int64_t left = int64_t{Trunc32(source.x * sx + px - W * sx * 0.5)} + centreX;
        const int64_t top = int64_t{Trunc32(source.y * sy + py - H * sy * 0.5)} + centreY;
        // The size is truncated apart from the position, so it does not vary by a pixel as the
        // object moves.
        const int64_t right = left + Trunc32(source.w * sx);
        const int64_t bottom = top + Trunc32(source.h * sy);
        destination = render::Rect{ClampFar(left), ClampFar(top), ClampFar(right) - ClampFar(left),
                                   ClampFar(bottom) - ClampFar(top)};
        return true;
    };
    // Many copies paint at most a bounded number of canvases a frame: the topmost ones.
    int32_t firstCopy = 0;
    if (copies > 1) {
        // A copy without a valid position keeps area 0 and takes nothing from the budget.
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
    // Copies are painted in ascending order, so the last ones lie on top, and leaving some out at
    // the start drops the lowest.
    for (int32_t j = firstCopy; j < copies; ++j) {
        render::Rect destination;
        if (!destinationOf(j, destination))
            continue;
        if (picture) {
            picture->DrawSurface(canvas, destination, source, transparent, 0,
                                 evaluatedFrame_ - shownOrStartFrame_, opacity_, effectType_,
                                 effectProgress_);
        } else if (movie) {
            // After a reset mediaPosition_ is -1, which is raised to 0 when it is passed on.
            int32_t position = (mediaFlags_ & kPaused) ? commandPosition_ : mediaPosition_;
            movie->DrawFrame(canvas, destination, source, transparent, std::max(position, 0),
                             opacity_, effectType_, effectProgress_);
        } else if (text) {
            text->DrawSurface(canvas, destination, source, transparent, text->BackPixel(), 0,
                              opacity_, effectType_, effectProgress_);
        } else if (clock) {
            clock->DrawSurface(canvas, destination, source, transparent, clock->BackPixel(), 0,
                               opacity_, effectType_, effectProgress_);
        } else if (sequence) {
            sequence->Draw(canvas, destination, source, transparent, opacity_,
                           sequenceState_.sequenceIndex, effectType_, effectProgress_);
        }
    }
}

}  // namespace velmora::scene
