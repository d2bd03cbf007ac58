/*
 * Joins key positions with a smooth curve and finds the place on it for a frame. Build measures
 * the straight distances between the points, scales them to run from 0 to 1 and solves one spline
 * for x and one for y over that scale. Evaluate turns a frame into a value on the same scale and
 * reads both splines there, so Build must have succeeded first.
 */
#include "scene/spline_segment.h"

#include <cmath>

namespace velmora::scene {

// Solves the tridiagonal system by elimination: d holds the pivots, r the right-hand sides, s the
// slopes. For t = {0, 0.5, 1} and v = {0, 1, 0}, d[1] = 2 and r[1] = -4, so z[1] = -2.
std::vector<double> SolveNaturalSpline(const std::vector<double>& t, const std::vector<double>& v) {
    const size_t n = t.size();
    std::vector<double> z(n, 0.0);
    if (n < 3)
        return z;
    std::vector<double> h(n, 0.0), s(n, 0.0), d(n, 0.0), r(n, 0.0);
    for (size_t k = 0; k + 1 < n; ++k) {
        h[k] = t[k + 1] - t[k];
        s[k + 1] = h[k] != 0 ? (v[k + 1] - v[k]) / h[k] : 1.0;
    }
    d[1] = 2 * (t[2] - t[0]);
    r[1] = s[2] - s[1];
    for (size_t k = 2; k + 1 < n; ++k) {
        double c = h[k - 1] / d[k - 1];
        r[k] = (s[k + 1] - s[k]) - c * r[k - 1];
        d[k] = 2 * (t[k + 1] - t[k - 1]) - c * h[k - 1];
    }
    // Both end coefficients stay 0, so k stops at 1 and the unsigned index never wraps.
    for (size_t k = n - 2; k >= 1; --k) {
        z[k] = (r[k] - h[k] * z[k + 1]) / d[k];
    }
    return z;
}

// Finds the first knot at or above u and uses the interval to its left. With knots {0, 0.5, 1}, u
// = 0.6 gives lo = 2 and j = 1.
double EvaluateSpline(const std::vector<double>& t, const std::vector<double>& v,
                      const std::vector<double>& z, double u) {
    size_t lo = 0, hi = t.size() - 1;
    while (lo < hi) {
        size_t mid = (lo + hi) / 2;
        if (u <= t[mid]) {
            hi = mid;
        } else {
            lo = mid + 1;
        }
    }
    size_t j = lo == 0 ? 0 : lo - 1;
    double h = t[j + 1] - t[j];
    if (h == 0)
        return v[j];
    double d = u - t[j];
    return v[j] + d * ((v[j + 1] - v[j]) / h - h * (2 * z[j] + z[j + 1]) +
                       d * (3 * z[j] + d * (z[j + 1] - z[j]) / h));
}

bool CSplineSegment::Build(const std::vector<Point>& points) {
    const size_t n = points.size();
    if (n < 3)
        return false;
    x.resize(n);
    y.resize(n);
    t.resize(n);
    frames.resize(n);
    for (size_t k = 0; k < n; ++k) {
        x[k] = points[k].x;
        y[k] = points[k].y;
        frames[k] = points[k].frame;
        // Points (0,0), (3,4) and (3,9) give 0, 5 and 10, which become 0, 0.5 and 1.
        t[k] = k == 0 ? 0.0 : t[k - 1] + std::hypot(x[k] - x[k - 1], y[k] - y[k - 1]);
    }
    // Runs end at repeated points, so neighbours differ and the total length is positive.
    double total = t[n - 1];
    if (total > 0) {
        for (double& value : t)
            value /= total;
    }
    zx = SolveNaturalSpline(t, x);
    zy = SolveNaturalSpline(t, y);
    return true;
}

void CSplineSegment::Evaluate(int32_t frame, double& outX, double& outY) const {
    const size_t n = frames.size();
    size_t k = 0;
    while (k + 1 < n && frames[k + 1] <= frame)
        ++k;
    // A frame on a key returns the stored point exactly. Past this test frames[k + 1] is greater
    // than frames[k], so span cannot be zero.
    if (frame == frames[k] || k + 1 == n || frame < frames[k]) {
        outX = x[k];
        outY = y[k];
        return;
    }
    // Key frames may lie anywhere in the int range: their differences are taken as doubles.
    double span = static_cast<double>(frames[k + 1]) - frames[k];
    double u = t[k] + (static_cast<double>(frame) - frames[k]) / span * (t[k + 1] - t[k]);
    outX = EvaluateSpline(t, x, zx, u);
    outY = EvaluateSpline(t, y, zy, u);
}

}  // namespace velmora::scene
