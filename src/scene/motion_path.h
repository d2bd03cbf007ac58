#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/random.h"
#include "scene/key_script.h"
#include "scene/random_mover.h"
#include "scene/spline_segment.h"

namespace velmora::scene {

// How an object moves: in straight lines (type 0) or along a spline (type 1) through the
// positions of its key lines' "move(" commands, or as random copies (type 2). Positions are
// canvas pixels from the canvas centre and give the centre of the object's full picture.
// A copy carries everything; a track copies its object's path and hands it its own keys.
class CMotionPath {
  public:
    struct CanvasSize {
        int32_t width = 0;
        int32_t height = 0;
    };

    uint8_t active = 0;
    int32_t moveType = 0;
    int32_t workFrameCount = -1;
    int32_t canvasWidth = 0;
    int32_t canvasHeight = 0;
    double posX = 0;
    double posY = 0;
    const KeyTable* keys = nullptr;  // the track's table, not owned; none for an object's path
    std::string settings;
    std::vector<CSplineSegment> segments;
    std::vector<CRandomMover> movers;
    int32_t moverCount = 0;
    std::vector<double> moverPositions;  // x0, y0, x1, y1, ...

    // Stores the settings string and rebuilds the path.
    void Configure(std::string_view settingsText);
    // Stores the key table (not owned; it must outlive the path or be replaced) and rebuilds.
    void SetKeys(const KeyTable* table);
    // frameCount -1 reuses the stored count and then does nothing when there is none. Random
    // movers are re-seeded from their canvas.
    void Restart(int32_t frameCount, std::optional<CanvasSize> canvas, base::CRandom& random);
    void Activate();
    // Brings the path to f.frame (f carries the object's drawn size for the movers).
    void Evaluate(const MoverFrame& f);

    bool IsRandom() const { return moveType == 2; }
    int32_t CopyCount() const { return moverCount >= 1 ? moverCount : 1; }
    // Where copy j is drawn: the path's position, or mover j's truncated to whole pixels.
    void CopyPosition(int32_t j, double& x, double& y) const;

  private:
    void Rebuild();
    void BuildSegments();
    void EvaluateLinear(int32_t frame);
};

// The "move(" position of key line `index`; (0, 0) when the line has none.
void KeyLinePosition(const KeyTable& keys, int32_t index, double& x, double& y);

}  // namespace velmora::scene
