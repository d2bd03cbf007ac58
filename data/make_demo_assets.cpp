// Draws the pictures and the sound of the bundled demo Work, which demo.json refers to. Everything
// here is made by code, so the demo carries no art of anyone else's. Usage: velmora-demo-assets
// OUTPUT_FOLDER

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "package/work_writer.h"

namespace {

using velmora::package::Bytes;

// Channels are doubles on a nominal 0 to 255 scale, so blends keep their fractions until Bitmap
// rounds and clamps them to bytes.
struct Colour {
    double r = 0, g = 0, b = 0;
};

// Blends linearly from a at t = 0 to b at t = 1. t is not clamped here: a value outside that range
// runs past the end colours, so callers keep it in bounds.
Colour Mix(Colour a, Colour b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// A 24-bit bottom-up BMP of width x height, each pixel from `paint`.
Bytes Bitmap(int width, int height, const std::function<Colour(int, int)>& paint) {
    // BMP rows take a multiple of four bytes. A width of 5 needs 15 bytes, and (15 + 3) & ~3 gives
    // 16, one byte of padding.
    int stride = (width * 3 + 3) & ~3;
    uint32_t imageSize = static_cast<uint32_t>(stride * height);
    Bytes out;
    auto put16 = [&](uint32_t v) {
        out.push_back(v & 0xFF);
        out.push_back((v >> 8) & 0xFF);
    };
    auto put32 = [&](uint32_t v) {
        put16(v & 0xFFFF);
        put16(v >> 16);
    };
    out.push_back('B');
    out.push_back('M');
    put32(14 + 40 + imageSize);
    put32(0);
    put32(14 + 40);
    put32(40);
    put32(static_cast<uint32_t>(width));
    // A positive height declares the rows bottom-up, which is why the pixel loop below starts at
    // the last row. The two must change together.
    put32(static_cast<uint32_t>(height));
    put16(1);
    put16(24);
    put32(0);
    put32(imageSize);
    put32(2835);
    put32(2835);
    put32(0);
    put32(0);
    auto channel = [](double v) {
        return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L));
    };
    // paint still sees y = 0 as the top row; only the order of writing is reversed. Each pixel
    // goes out blue first, as 24-bit BMP stores it.
    for (int y = height - 1; y >= 0; --y) {
        size_t rowStart = out.size();
        for (int x = 0; x < width; ++x) {
            Colour c = paint(x, y);
            out.push_back(channel(c.b));
            out.push_back(channel(c.g));
            out.push_back(channel(c.r));
        }
        out.resize(rowStart + static_cast<size_t>(stride), 0);
    }
    return out;
}

// The backdrop: an evening sky over two rows of hills, with a sprinkle of stars.
Bytes Backdrop() {
    const int w = 480, h = 320;
    return Bitmap(w, h, [&](int x, int y) {
        double t = static_cast<double>(y) / h;
        // Both blends meet at {120, 60, 130} when t is 0.6, so the sky has no visible seam.
        Colour sky = t < 0.6 ? Mix({16, 20, 70}, {120, 60, 130}, t / 0.6)
                             : Mix({120, 60, 130}, {250, 150, 90}, (t - 0.6) / 0.4);
        // The unsigned products wrap, giving a fixed scatter without a random generator: every run
        // puts the stars in the same places. Pixel (0, 0) hashes to 0 and so is a star.
        uint32_t hash = static_cast<uint32_t>(x) * 2654435761u ^ static_cast<uint32_t>(y) * 40503u;
        if (t < 0.5 && (hash % 997) == 0) {
            sky = {255, 255, 230};
        }
        double far = h * 0.72 + 18 * std::sin(x * 0.021) + 9 * std::sin(x * 0.057 + 1.0);
        double near = h * 0.84 + 14 * std::sin(x * 0.013 + 2.0) + 6 * std::sin(x * 0.09);
        // The near hills are tested first because a pixel inside them usually lies below the far
        // ridge too, and would otherwise take the far colour.
        if (y > near) {
            return Colour{20, 60, 35};
        }
        if (y > far) {
            return Colour{45, 90, 70};
        }
        return sky;
    });
}

// Inside test of a five-pointed star centred in a size x size square.
bool InStar(double x, double y, double size) {
    double cx = size / 2, cy = size / 2, outer = size * 0.48, inner = outer * 0.4;
    std::vector<std::pair<double, double>> points;
    for (int i = 0; i < 10; ++i) {
        // y grows downwards, so starting at minus a quarter turn puts the first tip at the top.
        // Ten steps of 36 degrees alternate between outer tips and inner notches.
        double a = -std::numbers::pi / 2 + i * std::numbers::pi / 5;
        double r = i % 2 == 0 ? outer : inner;
        points.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    bool inside = false;
    // Even-odd rule: each edge crossed to the right of the point flips the answer. j trails i and
    // starts at the last point, which closes the outline. The first test also rules out level
    // edges, so the division never meets yj == yi.
    for (size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
        auto [xi, yi] = points[i];
        auto [xj, yj] = points[j];
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) {
            inside = !inside;
        }
    }
    return inside;
}

// Sprites stand on pure black, which the Work marks as transparent.
Bytes Star() {
    const int s = 48;
    return Bitmap(s, s, [&](int x, int y) {
        if (!InStar(x + 0.5, y + 0.5, s)) {
            return Colour{0, 0, 0};
        }
        double d = std::hypot(x - s / 2.0, y - s / 2.0) / (s / 2.0);
        return Mix({255, 250, 180}, {240, 160, 20}, d);
    });
}

Bytes Ball() {
    const int s = 24;
    return Bitmap(s, s, [&](int x, int y) {
        double dx = x + 0.5 - s / 2.0, dy = y + 0.5 - s / 2.0;
        double d = std::hypot(dx, dy) / (s / 2.0);
        if (d > 1.0) {
            return Colour{0, 0, 0};
        }
        // Distance from a highlight up and to the left of the centre. At the far rim it reaches
        // about 17.7 / 24 * 1.6 = 1.18, hence the cap at 1 before Mix.
        double light = std::hypot(dx + 4, dy + 4) / s;
        return Mix({255, 190, 150}, {200, 30, 40}, std::min(1.0, light * 1.6));
    });
}

Bytes Tile() {
    const int s = 64;
    return Bitmap(s, s, [&](int x, int y) {
        bool check = ((x / 16) + (y / 16)) % 2 == 0;
        Colour c = check ? Colour{30, 150, 160} : Colour{235, 245, 240};
        if (std::abs(x - y) < 3) {
            c = {250, 120, 40};  // a diagonal, so a mirrored draw shows which way it faces
        }
        return c;
    });
}

Bytes Panel() {
    const int w = 200, h = 120;
    return Bitmap(w, h, [&](int x, int y) {
        if (x < 4 || y < 4 || x >= w - 4 || y >= h - 4) {
            return Colour{250, 250, 250};
        }
        // Inside the border x + y is at most 195 + 115 = 310 of 320, so the blend stays within its
        // two colours.
        return Mix({40, 170, 110}, {30, 80, 180}, (x + y) / static_cast<double>(w + h));
    });
}

// One picture of the spinner sequence: a bar turned by `step` eighths of a half turn.
Bytes SpinnerFrame(int step) {
    const int s = 40;
    // A bar looks the same after half a turn, so step 8 would repeat step 0 and steps 0 to 7 loop
    // without a jump.
    double a = step * std::numbers::pi / 8;
    return Bitmap(s, s, [&](int x, int y) {
        double dx = x + 0.5 - s / 2.0, dy = y + 0.5 - s / 2.0;
        // Turns the pixel's offset into the bar's own axes, where the inside test is a plain 34 x
        // 8 rectangle.
        double along = dx * std::cos(a) + dy * std::sin(a);
        double across = -dx * std::sin(a) + dy * std::cos(a);
        if (std::abs(along) < 17 && std::abs(across) < 4) {
            return Mix({120, 240, 255}, {255, 255, 255}, std::abs(along) / 17);
        }
        return Colour{0, 0, 0};
    });
}

// A short chime: three decaying notes, 22050 Hz, 16-bit mono PCM.
Bytes Chime() {
    const int rate = 22050;
    const double notes[] = {523.25, 659.25, 783.99, 1046.5};
    std::vector<int16_t> samples;
    for (double f : notes) {
        for (int i = 0; i < rate / 2; ++i) {
            double t = static_cast<double>(i) / rate;
            // t restarts with each note, so each begins at zero and fades to about 8% of its
            // starting level after half a second. The factor 0.5 keeps samples well inside the
            // 16-bit range.
            double v = std::sin(2 * std::numbers::pi * f * t) * std::exp(-5 * t) * 0.5;
            samples.push_back(static_cast<int16_t>(v * 32767));
        }
    }
    uint32_t dataSize = static_cast<uint32_t>(samples.size() * 2);
    Bytes out;
    // Writes the low n bytes of v, lowest first, the byte order WAV uses for its numbers.
    auto put = [&](uint32_t v, int n) {
        for (int i = 0; i < n; ++i) {
            out.push_back((v >> (8 * i)) & 0xFF);
        }
    };
    auto tag = [&](const char* t) { out.insert(out.end(), t, t + 4); };
    tag("RIFF");
    // The RIFF size leaves out its own tag and size field: 44 header bytes less 8 is 36, plus the
    // samples.
    put(36 + dataSize, 4);
    tag("WAVE");
    tag("fmt ");
    put(16, 4);
    put(1, 2);
    put(1, 2);
    put(rate, 4);
    put(rate * 2, 4);
    put(2, 2);
    put(16, 2);
    tag("data");
    put(dataSize, 4);
    for (int16_t s : samples) {
        put(static_cast<uint16_t>(s), 2);
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    namespace pkg = velmora::package;
    if (argc != 2) {
        std::fprintf(stderr, "usage: velmora-demo-assets OUTPUT_FOLDER\n");
        return 2;
    }
    std::filesystem::path out = argv[1];
    std::filesystem::create_directories(out);

    // All these pictures and the sound are built in memory before the first write. A failed write
    // ends the run with 1 and leaves the files already written in place.
    std::vector<std::pair<std::string, Bytes>> files = {
        {"backdrop.bmp", Backdrop()}, {"star.bmp", Star()},   {"ball.bmp", Ball()},
        {"tile.bmp", Tile()},         {"panel.bmp", Panel()}, {"chime.wav", Chime()},
    };
    for (int i = 0; i < 8; ++i) {
        files.push_back({"spinner" + std::to_string(i) + ".bmp", SpinnerFrame(i)});
    }
    for (const auto& [name, bytes] : files) {
        if (!pkg::WriteFileBytes(out / name, bytes)) {
            std::fprintf(stderr, "velmora-demo-assets: cannot write %s\n", (out / name).c_str());
            return 1;
        }
    }
    return 0;
}
