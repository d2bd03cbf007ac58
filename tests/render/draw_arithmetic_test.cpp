// The arithmetic of drawing, case by case against the rules computed here: the clipped copy
// (both clips cut by the scale of the normalised rectangles), the translucent scaled draw (the
// visible part of the whole blended copy), and the effect cells.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "render/surface.h"

namespace velmora::render {
namespace {

constexpr std::uint32_t kBackground = 0x00ABCDEF;

// Every source pixel tells where it came from.
std::uint32_t Marker(std::int32_t x, std::int32_t y) {
    return (static_cast<std::uint32_t>(x) << 12 | static_cast<std::uint32_t>(y)) + 1;
}

void FillMarkers(CSurface& s) {
    for (std::int32_t y = 0; y < s.Height(); ++y) {
        for (std::int32_t x = 0; x < s.Width(); ++x) {
            s.SetPixel(x, y, Marker(x, y));
        }
    }
}

// A w x h canvas as plain pixels.
struct Canvas {
    std::int32_t w;
    std::int32_t h;
    std::vector<std::uint32_t> pixels;
    Canvas(std::int32_t width, std::int32_t height)
        : w(width), h(height), pixels(static_cast<std::size_t>(width) * height, kBackground) {}
    std::uint32_t& At(std::int64_t x, std::int64_t y) {
        return pixels[static_cast<std::size_t>(y * w + x)];
    }
};

// One axis of the rule's copy: destination and source start and length, mirrored or not.
struct RuleAxis {
    std::int64_t d, dl, s, sl;
    bool mirror;
};

// Steps 1, 3 and 4 of the copy on one axis: normalise, cut at the target by trunc(cut / scale)
// and at the picture by trunc(cut * scale), with the one scale of the normalised sizes.
// False when nothing is left.
bool RuleClip(RuleAxis& a, std::int64_t targetLength, std::int64_t pictureLength) {
    if (a.dl < 0) {
        a.d += a.dl;
        a.dl = -a.dl;
        a.mirror = true;
    }
    if (a.dl == 0 || a.sl <= 0 || a.d >= targetLength || a.d + a.dl <= 0) {
        return false;
    }
    const double scale = static_cast<double>(a.dl) / static_cast<double>(a.sl);
    auto cutDestination = [&](std::int64_t cut, bool low) {
        const auto lost = static_cast<std::int64_t>(std::trunc(static_cast<double>(cut) / scale));
        a.dl -= cut;
        if (low) {
            a.d += cut;
        }
        if (low != a.mirror) {
            a.s += lost;  // the source loses its low side
        }
        a.sl -= lost;
    };
    auto cutSource = [&](std::int64_t cut, bool low) {
        const auto lost = static_cast<std::int64_t>(std::trunc(static_cast<double>(cut) * scale));
        a.sl -= cut;
        if (low) {
            a.s += cut;
        }
        if (low != a.mirror) {
            a.d += lost;
        }
        a.dl -= lost;
    };
    if (a.d < 0) {
        cutDestination(-a.d, true);
    }
    if (a.d + a.dl > targetLength) {
        cutDestination(a.d + a.dl - targetLength, false);
    }
    if (a.sl > 0 && a.dl > 0 && a.s < 0) {
        cutSource(-a.s, true);
    }
    if (a.sl > 0 && a.dl > 0 && a.s + a.sl > pictureLength) {
        cutSource(a.s + a.sl - pictureLength, false);
    }
    return a.dl > 0 && a.sl > 0;
}

// Step 6: destination index i shows the source at the proportional position.
std::int64_t RuleSource(const RuleAxis& a, std::int64_t i) {
    const std::int64_t offset = i * a.sl / a.dl;
    return a.mirror ? a.s + a.sl - 1 - offset : a.s + offset;
}

// The whole copy of a picture of markers by the rule, into the canvas.
void RuleCopy(Canvas& t, std::int32_t pw, std::int32_t ph, const Rect& d, const Rect& s) {
    RuleAxis ax{d.x, d.w, s.x, s.w, false};
    RuleAxis ay{d.y, d.h, s.y, s.h, false};
    if (!RuleClip(ax, t.w, pw) || !RuleClip(ay, t.h, ph)) {
        return;
    }
    for (std::int64_t j = 0; j < ay.dl; ++j) {
        for (std::int64_t i = 0; i < ax.dl; ++i) {
            t.At(ax.d + i, ay.d + j) = Marker(static_cast<std::int32_t>(RuleSource(ax, i)),
                                              static_cast<std::int32_t>(RuleSource(ay, j)));
        }
    }
}

void ExpectCanvas(const CSurface& got, Canvas& want, const std::string& name) {
    std::int32_t wrong = 0;
    for (std::int32_t y = 0; y < want.h; ++y) {
        for (std::int32_t x = 0; x < want.w; ++x) {
            if (got.GetPixel(x, y) != want.At(x, y) && ++wrong <= 3) {
                ADD_FAILURE() << name << " at " << x << "," << y << ": " << std::hex
                              << got.GetPixel(x, y) << " instead of " << want.At(x, y);
            }
        }
    }
    EXPECT_EQ(wrong, 0) << name;
}

struct Draw {
    const char* name;
    Rect destination;
    Rect source;
};

constexpr std::int32_t kPictureW = 30;
constexpr std::int32_t kPictureH = 24;
constexpr std::int32_t kCanvasW = 80;
constexpr std::int32_t kCanvasH = 60;

class ClippedCopyTest : public ::testing::TestWithParam<Draw> {};

TEST_P(ClippedCopyTest, CutsBothEdgesByTheNormalisedScale) {
    const Draw& c = GetParam();
    CSurface picture;
    CSurface canvas;
    ASSERT_EQ(picture.CreateBlank(kPictureW, kPictureH, 32), 0);
    ASSERT_EQ(canvas.CreateBlank(kCanvasW, kCanvasH, 32), 0);
    FillMarkers(picture);
    canvas.FillColour(kBackground);
    ASSERT_EQ(picture.DrawSurface(canvas, c.destination, c.source), 0);
    Canvas want(kCanvasW, kCanvasH);
    RuleCopy(want, kPictureW, kPictureH, c.destination, c.source);
    ExpectCanvas(canvas, want, c.name);
}

// Each combination of a target edge and a picture edge, mirrored and not, enlarged and reduced.
INSTANTIATE_TEST_SUITE_P(
    Edges, ClippedCopyTest,
    ::testing::Values(Draw{"targetLeftPictureLeft", {-7, 0, 100, 20}, {-5, 0, 30, 24}},
                      Draw{"targetLeftPictureRight", {-9, 3, 70, 20}, {4, 0, 33, 24}},
                      Draw{"targetRightPictureLeft", {20, 0, 75, 50}, {-4, -3, 26, 21}},
                      Draw{"targetRightPictureRight", {11, 5, 83, 61}, {6, 5, 31, 23}},
                      Draw{"targetTopPictureTop", {2, -11, 40, 73}, {0, -6, 30, 22}},
                      Draw{"targetBottomPictureBottom", {0, 17, 50, 67}, {0, 7, 30, 21}},
                      Draw{"mirroredTargetLeftPictureLeft", {93, 0, -100, 20}, {-5, 0, 30, 24}},
                      Draw{"mirroredTargetRightPictureRight", {94, 64, -83, -61}, {6, 5, 31, 23}},
                      Draw{"mirroredTargetLeftPictureRight", {61, 2, -70, 20}, {4, 0, 33, 24}},
                      Draw{"reducedTargetLeftPictureLeft", {-3, -2, 17, 13}, {-7, -5, 40, 31}},
                      Draw{"reducedTargetRightPictureRight", {70, 50, 19, 14}, {3, 2, 41, 29}},
                      Draw{"reducedMirrored", {86, 0, -19, 14}, {-6, 1, 41, 29}},
                      Draw{"bothAxesAllEdges", {-13, -9, 111, 83}, {-3, -2, 37, 29}}),
    [](const auto& info) { return std::string(info.param.name); });

// The target pattern under every draw, so a blend of the wrong target pixel shows too.
std::uint32_t Under(std::int64_t x, std::int64_t y) {
    return static_cast<std::uint32_t>((x * 37 + y * 11) & 0xFF) << 16 |
           static_cast<std::uint32_t>((x * 5 + y * 29) & 0xFF) << 8 |
           static_cast<std::uint32_t>((x + y) & 0xFF);
}

struct Translucent {
    const char* name;
    Rect destination;
    Rect source;
    float opacity;
    bool keyed;
};

class TranslucentDrawTest : public ::testing::TestWithParam<Translucent> {};

// The draw onto a small canvas, clipped, against the same draw onto a canvas large enough to
// hold it whole, cut to the small canvas afterwards: pixel for pixel the same.
TEST_P(TranslucentDrawTest, ShowsTheVisiblePartOfTheWholeBlend) {
    const Translucent& c = GetParam();
    constexpr std::int32_t kMargin = 200;
    CSurface picture;
    CSurface small;
    CSurface large;
    ASSERT_EQ(picture.CreateBlank(kPictureW, kPictureH, 32), 0);
    ASSERT_EQ(small.CreateBlank(kCanvasW, kCanvasH, 32), 0);
    ASSERT_EQ(large.CreateBlank(kCanvasW + 2 * kMargin, kCanvasH + 2 * kMargin, 32), 0);
    FillMarkers(picture);
    // A key that some source pixels match.
    const std::uint32_t key = Marker(3, 4);
    for (std::int32_t y = 0; y < kPictureH; y += 3) {
        picture.SetPixel(5, y, key);
    }
    for (std::int32_t y = 0; y < small.Height(); ++y) {
        for (std::int32_t x = 0; x < small.Width(); ++x) {
            small.SetPixel(x, y, Under(x, y));
        }
    }
    for (std::int32_t y = 0; y < large.Height(); ++y) {
        for (std::int32_t x = 0; x < large.Width(); ++x) {
            large.SetPixel(x, y, Under(x - kMargin, y - kMargin));
        }
    }
    const Rect moved{c.destination.x + kMargin, c.destination.y + kMargin, c.destination.w,
                     c.destination.h};
    ASSERT_EQ(picture.DrawSurface(small, c.destination, c.source, c.keyed, key, 0, c.opacity), 0);
    ASSERT_EQ(picture.DrawSurface(large, moved, c.source, c.keyed, key, 0, c.opacity), 0);
    std::int32_t wrong = 0;
    for (std::int32_t y = 0; y < small.Height(); ++y) {
        for (std::int32_t x = 0; x < small.Width(); ++x) {
            const std::uint32_t whole = large.GetPixel(x + kMargin, y + kMargin);
            if (small.GetPixel(x, y) != whole && ++wrong <= 3) {
                ADD_FAILURE() << c.name << " at " << x << "," << y << std::hex << ": "
                              << small.GetPixel(x, y) << " instead of " << whole;
            }
        }
    }
    EXPECT_EQ(wrong, 0) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Edges, TranslucentDrawTest,
    ::testing::Values(
        // A 10-pixel-wide part magnified 2.5 times with its left edge at x = -7.
        Translucent{"magnifiedOffLeft", {-7, 0, 25, 20}, {0, 0, 10, 8}, 0.5f, false},
        Translucent{"magnifiedOffRight", {63, 3, 25, 20}, {2, 1, 10, 8}, 0.5f, false},
        Translucent{"magnifiedOffTopAndBottom", {5, -9, 40, 80}, {0, 0, 30, 24}, 0.3f, false},
        Translucent{"reducedOffLeft", {-5, 2, 21, 17}, {0, 0, 30, 24}, 0.75f, false},
        Translucent{"keyedMagnifiedOffLeft", {-7, -3, 31, 27}, {1, 0, 13, 11}, 0.5f, true},
        Translucent{"mirroredMagnifiedOffLeft", {18, 0, -25, 20}, {0, 0, 10, 8}, 0.5f, false},
        Translucent{"mirroredKeyedOffRight", {100, 59, -37, -29}, {0, 0, 30, 24}, 0.4f, true},
        Translucent{"sourcePastThePicture", {-11, 4, 45, 36}, {15, 12, 20, 16}, 0.6f, false},
        Translucent{"unscaledOffLeft", {-9, -4, 30, 24}, {0, 0, 30, 24}, 0.5f, false}),
    [](const auto& info) { return std::string(info.param.name); });

struct Cells {
    const char* name;
    Rect destination;
    Rect source;
    std::int32_t type;
    std::int32_t progress;
};

// Step 5 of the effect cells, each product in the order written, each tile drawn by the rule's
// copy; cells and counts from steps 3 and 4.
void RuleCells(Canvas& t, std::int32_t u, std::int32_t v, const Cells& c) {
    const bool columns = (c.type & 1) != 0;
    const bool rows = (c.type & 2) != 0;
    auto count = [](std::int32_t extent, bool on, double& size) {
        size = extent;
        if (!on) {
            return 1;
        }
        std::int32_t n = 2;
        while (std::trunc(size) > 50) {
            size = static_cast<double>(extent) / n;
            n = n + 1;
        }
        return n;
    };
    double b = 0;
    double f = 0;
    const std::int32_t n = count(u, columns, b);
    const std::int32_t m = count(v, rows, f);
    const double e = columns ? std::trunc((1000 - c.progress) * b * 0.001) : u;
    const double hh = rows ? std::trunc((1000 - c.progress) * f * 0.001) : v;
    const Rect& d = c.destination;
    const Rect& s = c.source;
    const double sx = static_cast<double>(d.w) / s.w;
    const double sy = static_cast<double>(d.h) / s.h;
    for (std::int32_t i = 0; i < m; ++i) {
        for (std::int32_t j = 0; j < n; ++j) {
            const auto ox = static_cast<std::int64_t>(std::trunc(b * j));
            const auto oy = static_cast<std::int64_t>(std::trunc(f * i));
            const auto x = static_cast<std::int64_t>(std::trunc(d.x + sx * ox));
            const auto y = static_cast<std::int64_t>(std::trunc(sy * oy + d.y));
            std::int64_t w = static_cast<std::int64_t>(std::trunc(e * sx));
            std::int64_t h = static_cast<std::int64_t>(std::trunc(sy * hh));
            w = std::min<std::int64_t>(w, d.x + d.w - x);
            h = std::min<std::int64_t>(h, d.y + d.h - y);
            std::int64_t fw = static_cast<std::int64_t>(std::trunc(w / sx));
            std::int64_t fh = static_cast<std::int64_t>(std::trunc(h / sy));
            fw = std::min<std::int64_t>(fw, s.w - ox);
            fh = std::min<std::int64_t>(fh, s.h - oy);
            if (ox >= s.w || oy >= s.h || w <= 0 || h <= 0 || fw <= 0 || fh <= 0) {
                continue;
            }
            RuleCopy(t, u, v,
                     Rect{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y),
                          static_cast<std::int32_t>(w), static_cast<std::int32_t>(h)},
                     Rect{static_cast<std::int32_t>(s.x + ox), static_cast<std::int32_t>(s.y + oy),
                          static_cast<std::int32_t>(fw), static_cast<std::int32_t>(fh)});
        }
    }
}

class EffectCellTest : public ::testing::TestWithParam<Cells> {};

TEST_P(EffectCellTest, TilesFollowTheCellArithmetic) {
    const Cells& c = GetParam();
    constexpr std::int32_t kU = 130;
    constexpr std::int32_t kV = 110;
    CSurface picture;
    CSurface canvas;
    ASSERT_EQ(picture.CreateBlank(kU, kV, 32), 0);
    ASSERT_EQ(canvas.CreateBlank(200, 160, 32), 0);
    FillMarkers(picture);
    canvas.FillColour(kBackground);
    ASSERT_EQ(
        picture.DrawSurface(canvas, c.destination, c.source, false, 0, 0, 1.0f, c.type, c.progress),
        0);
    Canvas want(200, 160);
    RuleCells(want, kU, kV, c);
    ExpectCanvas(canvas, want, c.name);
}

// Scales whose products are not whole numbers, so the order and the truncations show.
INSTANTIATE_TEST_SUITE_P(
    Scales, EffectCellTest,
    ::testing::Values(Cells{"columnsUnscaled", {3, 4, 130, 110}, {0, 0, 130, 110}, 1, 500},
                      Cells{"columnsEnlarged", {1, 2, 171, 143}, {0, 0, 130, 110}, 1, 333},
                      Cells{"rowsReduced", {5, 0, 97, 83}, {0, 0, 130, 110}, 2, 271},
                      Cells{"bothEnlarged", {-3, -5, 187, 151}, {0, 0, 130, 110}, 3, 117},
                      Cells{"bothReduced", {7, 9, 61, 47}, {0, 0, 130, 110}, 3, 650},
                      Cells{"bothOfAPart", {2, 3, 149, 121}, {11, 7, 97, 79}, 3, 420},
                      Cells{"cutAtTheCanvas", {90, 70, 171, 143}, {0, 0, 130, 110}, 3, 90}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velmora::render
