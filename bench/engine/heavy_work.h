#pragma once

// The heavy Work of the engine benchmark, which the web benchmark plays too.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "../../tests/render/bmp_file.h"
#include "package/key_script_writer.h"
#include "package/object_data_writer.h"
#include "package/work_words.h"
#include "package/work_writer.h"

namespace velmora::bench {

namespace pkg = velmora::package;

// A disc on black, so that keyed drawing has work to do; the grain counts rows from the bottom.
inline std::vector<uint8_t> Bitmap(int w, int h, uint32_t seed) {
    return velmora::render::testing::BmpFile(w, h, [w, h, seed](int x, int top) {
        int y = h - 1 - top;
        int dx = x - w / 2, dy = y - h / 2;
        bool inside = dx * dx + dy * dy < (w / 2) * (h / 2);
        return inside ? (seed * 2654435761u + static_cast<uint32_t>(x * 7 + y)) & 0xFFFFFF : 0u;
    });
}

// "prefix" followed by the number (snprintf keeps GCC 12's false -Wrestrict alarm away).
inline std::string Numbered(const char* prefix, int i) {
    char text[32];
    std::snprintf(text, sizeof text, "%s%d", prefix, i);
    return text;
}

inline std::string Key(int32_t frame, double x, double y, double sx, double sy, double opacity,
                       int effect) {
    pkg::KeyCommands key;
    key.frame = frame;
    key.show = true;
    key.move = {x, y};
    key.mftion = {sx, sy};
    if (opacity != 1.0) {
        key.opacity = opacity;
    }
    if (effect != 0) {
        key.effect = {effect, 100000};
    }
    return pkg::VisualKeyLine(key);
}

// 800 x 600 at 20 frames per second; 100 objects: keyed, translucent, scaled, mirrored, with
// effects, picture sequences and texts, all moving.
inline pkg::WorkContent HeavyWork() {
    pkg::WorkContent work;
    pkg::EnvironmentRecord environment;
    environment.frameCount = 400;
    environment.displayMode = pkg::DisplayModeText(800, 600, 32);
    environment.speed = "20";
    work.environment = {{environment}};
    work.objects = {{{0, "bg", pkg::BackgroundEmbeddedData(Bitmap(800, 600, 99), 2, 0),
                      std::string(pkg::kBackgroundPictureKind), ""}}};
    work.world = std::vector<pkg::WorldRecord>{};
    std::vector<pkg::Bytes> sequence;
    for (int i = 0; i < 8; ++i) {
        sequence.push_back(Bitmap(48, 48, 1000 + i));
    }
    pkg::LogFont font;
    font.height = -20;
    font.faceName = "MS Gothic";
    for (int i = 0; i < 100; ++i) {
        std::string name = Numbered("o", i);
        std::string settings = std::string(pkg::kBlackTransparentWord) + pkg::MotionSettings(i % 2);
        pkg::Bytes data;
        std::string kind = "bmp";
        double sx = 1.0, sy = 1.0, opacity = 1.0;
        int effect = 0;
        if (i < 40) {  // keyed and scaled
            data = Bitmap(64, 64, i);
            sx = sy = 1.5;
        } else if (i < 60) {  // translucent
            data = Bitmap(96, 96, i);
            opacity = 0.5;
        } else if (i < 70) {  // mirrored
            data = Bitmap(80, 60, i);
            sx = -1.0;
        } else if (i < 80) {  // a running effect
            data = Bitmap(120, 120, i);
            effect = 3;
        } else if (i < 90) {  // picture sequences
            data = pkg::SequenceBlob(sequence);
            kind = std::string(pkg::kSequenceKind);
            settings += pkg::ContinueGraphicsSettings(0, 100);
        } else {  // texts
            data = pkg::TextObjectData(font, 0x00FFFFFF, 0, Numbered("Velmora ", i));
            kind = std::string(pkg::kTextKind);
        }
        work.objects->push_back({i + 1, name, data, kind, settings});
        double x = (i % 10) * 70 - 320, y = (i / 10) * 55 - 260;
        std::string script =
            Key(0, x, y, sx, sy, opacity, 0) + Key(1, x, y, sx, sy, opacity, effect) +
            Key(200, -x, y + 20, sx, sy, opacity, 0) + Key(400, x, y, sx, sy, opacity, 0);
        work.world->push_back({i, name, name, "", script, {}});
    }
    return work;
}

}  // namespace velmora::bench
