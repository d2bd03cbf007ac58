/*
 * Computes where an object is at a given frame, by straight lines, splines or random movers.
 * Configure and SetKeys both end in Rebuild, which derives the segments or movers from the
 * settings and the key table. Restart then gives the movers their canvas and start positions,
 * Evaluate advances the path to a frame, and CopyPosition reads the result. Straight-line
 * evaluation also serves as the fallback wherever no spline segment covers the frame.
 */
#include "scene/motion_path.h"

#include <algorithm>

#include "base/c_numbers.h"
#include "scene/truncate.h"

namespace velmora::scene {
namespace {

// The keyword is matched as a bare substring at its first occurrence and the number must follow it
// directly, as in "RMNITEMS5". A new keyword must therefore not occur inside another one.
int32_t SettingInt(std::string_view settings, std::string_view keyword, int32_t absent) {
    size_t at = settings.find(keyword);
    if (at == std::string_view::npos)
        return absent;
    return base::AtoI(settings.substr(at + keyword.size()));
}

}  // namespace

void KeyLinePosition(const KeyTable& keys, int32_t index, double& x, double& y) {
    double xy[2] = {0, 0};
    keys.ReadReals(index, KeyCommand::Move, xy);
    x = xy[0];
    y = xy[1];
}

void CMotionPath::Configure(std::string_view settingsText) {
    settings.assign(settingsText);
    Rebuild();
}

void CMotionPath::SetKeys(const KeyTable* table) {
    keys = table;
    Rebuild();
}

// Replaces the movers, so whatever Restart and Activate had set on the old ones is lost. The
// position, canvas size and stored frame count survive, and so does the move type when the
// settings do not name one.
void CMotionPath::Rebuild() {
    segments.clear();
    movers.clear();
    moverCount = 0;
    moverPositions.clear();
    if (settings.find("GraphicMoveType") != std::string::npos) {
        moveType = SettingInt(settings, "GraphicMoveType", moveType);
    }
    // An object's own path has no keys, so its segments appear only once SetKeys supplies a table.
    if (moveType == 1 && keys)
        BuildSegments();
    if (moveType == 2) {
        CRandomMover prototype;
        prototype.moverType = SettingInt(settings, "RMType", 0);
        prototype.speedMin = SettingInt(settings, "RML", 0);
        prototype.speedMax = SettingInt(settings, "RMB", 0);
        prototype.legTimeMin = SettingInt(settings, "RMTL", -1);
        prototype.legTimeMax = SettingInt(settings, "RMTB", -1);
        int32_t count = SettingInt(settings, "RMNITEMS", 1);
        if (count < 0)
            count = 0;
        // Every copy is drawn each frame; a count beyond any screen's worth is a damaged setting.
        constexpr int32_t kMaxMovers = 10000;
        if (count > kMaxMovers)
            count = kMaxMovers;
        // The count, the movers and the coordinate pairs must stay in step, since the loops index
        // moverPositions by 2 * j. With a count of 0, CopyCount still reports one copy and
        // CopyPosition gives it the path's own position.
        moverCount = count;
        movers.assign(static_cast<size_t>(count), prototype);
        moverPositions.assign(2 * static_cast<size_t>(count), 0.0);
    }
}

void CMotionPath::BuildSegments() {
    if (keys->keyCount < 4)
        return;
    std::vector<CSplineSegment::Point> run;
    auto close = [&] {
        if (run.size() >= 3) {
            CSplineSegment segment;
            segment.Build(run);
            segments.push_back(std::move(segment));
        }
        run.clear();
    };
    for (int32_t k = 1; k < keys->keyCount; ++k) {
        CSplineSegment::Point p;
        KeyLinePosition(*keys, k, p.x, p.y);
        p.frame = keys->Frame(k);
        // A repeated position ends one run and begins the next. Positions A, B, C, C, D, E give
        // the segments A-B-C and C-D-E; the frames between the two Cs belong to neither, and the
        // linear fallback holds the object at C. Runs of fewer than three points are dropped and
        // also move linearly.
        if (!run.empty() && run.back().x == p.x && run.back().y == p.y)
            close();
        run.push_back(p);
    }
    close();
}

void CMotionPath::Restart(int32_t frameCount, std::optional<CanvasSize> canvas,
                          base::CRandom& random) {
    if (frameCount == -1) {
        // Returns before the canvas is stored, so a new size passed with -1 is ignored until a
        // frame count has been set.
        if (workFrameCount == -1)
            return;
    } else {
        workFrameCount = frameCount;
    }
    if (canvas) {
        canvasWidth = canvas->width;
        canvasHeight = canvas->height;
    }
    if (moveType != 2)
        return;
    // The movers share one generator and use it in index order, so changing the order changes
    // their paths.
    for (size_t j = 0; j < movers.size(); ++j) {
        movers[j].Restart(canvasWidth, canvasHeight, random, moverPositions[2 * j],
                          moverPositions[2 * j + 1]);
    }
}

void CMotionPath::Activate() {
    active = 1;
    for (CRandomMover& mover : movers)
        mover.moverActive = 1;
}

void CMotionPath::EvaluateLinear(int32_t frame) {
    if (!keys)
        return;
    const int32_t i = keys->LinesUpTo(frame);
    if (i < 2)
        return;
    double x0, y0;
    KeyLinePosition(*keys, i - 1, x0, y0);
    posX = x0;
    posY = y0;
    if (i == keys->keyCount)
        return;
    double x1, y1;
    KeyLinePosition(*keys, i, x1, y1);
    double f0 = keys->Frame(i - 1), f1 = keys->Frame(i);
    // Two lines on the same frame would divide by zero; the position of the earlier one, set
    // above, stands.
    if (f1 == f0)
        return;
    posX = x0 + (frame - f0) * (x1 - x0) / (f1 - f0);
    posY = y0 + (frame - f0) * (y1 - y0) / (f1 - f0);
}

void CMotionPath::Evaluate(const MoverFrame& f) {
    switch (moveType) {
        case 0:
            EvaluateLinear(f.frame);
            break;
        case 1: {
            bool onSegment = false;
            for (const CSplineSegment& segment : segments) {
                // The last frame is excluded, so there either the next segment or the linear path
                // takes over, and the latter returns the key's position itself.
                if (f.frame >= segment.FirstFrame() && f.frame < segment.LastFrame()) {
                    segment.Evaluate(f.frame, posX, posY);
                    onSegment = true;
                }
            }
            if (!onSegment)
                EvaluateLinear(f.frame);
            break;
        }
        case 2: {
            // One update of all movers takes at most about ten million steps.
            MoverFrame shared = f;
            // The budget is split among the movers: 200 movers get 50,000 steps each unless the
            // caller allows fewer. At kMaxMovers the share is exactly the minimum of 1000, so a
            // higher maximum would exceed the total. The inner max avoids a division by zero when
            // there are no movers.
            shared.maxSteps = std::min<int64_t>(
                f.maxSteps, std::max<int64_t>(1000, 10'000'000 / std::max(moverCount, 1)));
            for (size_t j = 0; j < movers.size(); ++j) {
                movers[j].Update(shared, moverPositions[2 * j], moverPositions[2 * j + 1]);
            }
            break;
        }
        default:
            break;
    }
}

void CMotionPath::CopyPosition(int32_t j, double& x, double& y) const {
    // An index outside the movers falls through to the path's own position, which is not
    // truncated.
    if (moveType == 2 && j >= 0 && j < moverCount) {
        x = Trunc32(moverPositions[2 * static_cast<size_t>(j)]);
        y = Trunc32(moverPositions[2 * static_cast<size_t>(j) + 1]);
        return;
    }
    x = posX;
    y = posY;
}

}  // namespace velmora::scene
