#pragma once

#include <cstdint>
#include <vector>

namespace velmora::scene {

// One run of at least three key positions joined by a natural cubic spline in x and y over their
// normalised arc length.
class CSplineSegment {
  public:
    struct Point {
        double x = 0;
        double y = 0;
        int32_t frame = 0;
    };

    // Builds the segment; false when fewer than three points are given.
    bool Build(const std::vector<Point>& points);

    int32_t FirstFrame() const { return frames.front(); }
    int32_t LastFrame() const { return frames.back(); }
    // Position at `frame`, for FirstFrame() <= frame < LastFrame() (outside, the nearest end).
    void Evaluate(int32_t frame, double& outX, double& outY) const;

    std::vector<double> x, y, t, zx, zy;
    std::vector<int32_t> frames;
};

// The natural-spline coefficients (a sixth of the second derivative, zero at both ends) of `v`
// over `t`, and the spline's value at `u`. Both take n >= 3 points.
std::vector<double> SolveNaturalSpline(const std::vector<double>& t, const std::vector<double>& v);
double EvaluateSpline(const std::vector<double>& t, const std::vector<double>& v,
                      const std::vector<double>& z, double u);

}  // namespace velmora::scene
