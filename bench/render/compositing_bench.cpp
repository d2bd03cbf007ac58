// Compositing on a 1024 x 768 canvas: a 256 x 256 sprite (a fifth of its pixels equal to the
// key) copied, scaled to 400 x 300, keyed, blended and drawn with effect cells; and a
// 640 x 480 picture stretched to 1920 x 1080. Each beside its reference.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstring>
#include <random>
#include <vector>

#include "bench_goals.h"
#include "render/surface.h"

namespace velmora::bench {
namespace {

using render::CSurface;
using render::Rect;

// The top byte is 0, as in the other sprite pixels, which are masked with 0x00FFFFFF.
constexpr std::uint32_t kKey = 0x00FF00FF;

// The surfaces that all benchmarks here share. None of them restores the canvas or the screen, so
// a benchmark draws over whatever the previous one left there.
struct Scene {
    CSurface canvas;
    CSurface sprite;
    CSurface picture;  // 640 x 480
    CSurface screen;   // 1920 x 1080

    Scene() {
        canvas.CreateBlank(1024, 768, 32);
        sprite.CreateBlank(256, 256, 32);
        picture.CreateBlank(640, 480, 32);
        screen.CreateBlank(1920, 1080, 32);
        // The fixed seed gives the same sprite, with its key pixels in the same places, on each
        // run.
        std::mt19937 random(7);
        for (std::int32_t y = 0; y < 256; ++y) {
            for (std::int32_t x = 0; x < 256; ++x) {
                sprite.SetPixel(x, y, random() % 5 == 0 ? kKey : (random() & 0x00FFFFFF));
            }
        }
        for (std::int32_t y = 0; y < 480; ++y) {
            for (std::int32_t x = 0; x < 640; ++x) {
                // One step in x adds 1 to red, 2 to green and 3 to blue; one step in y adds 3, 2
                // and 1, with carries running into the next channel. The largest sum is about 137
                // million, so the int arithmetic does not overflow before the mask.
                picture.SetPixel(
                    x, y, static_cast<std::uint32_t>(x * 0x010203 + y * 0x030201) & 0x00FFFFFF);
            }
        }
        canvas.FillColour(0x00204060);
    }
};

// Built on the first call. The benchmarks fetch it before their timing loop, which keeps the
// filling of the surfaces out of the measured time.
Scene& Shared() {
    static Scene scene;
    return scene;
}

// A pixman view of the surface's own pixels, without a copy: the surface must outlive the image,
// and the caller releases the image with pixman_image_unref. The x8 format ignores the top byte,
// so pixels holding 0 there still count as opaque.
pixman_image_t* Wrap(CSurface& s) {
    return pixman_image_create_bits(PIXMAN_x8r8g8b8, s.Width(), s.Height(), s.LockPixels(),
                                    s.Pitch());
}

// The SDL counterpart of Wrap, with the same 0x00RRGGBB layout. SDL_FreeSurface releases only the
// SDL header here, since the pixels were supplied from outside.
SDL_Surface* WrapSdl(CSurface& s) {
    return SDL_CreateRGBSurfaceWithFormatFrom(s.LockPixels(), s.Width(), s.Height(), 32, s.Pitch(),
                                              SDL_PIXELFORMAT_RGB888);
}

// Makes the items-per-second column read as pixels per second. Call it after the loop, when the
// iteration count is final.
void SetPixelsProcessed(benchmark::State& state, std::int64_t pixels) {
    state.SetItemsProcessed(state.iterations() * pixels);
}

// --- unscaled opaque ---
void BM_DrawSurface_Opaque(benchmark::State& state) {
    Scene& s = Shared();
    for (auto _ : state) {
        s.sprite.DrawSurface(s.canvas, {300, 200, 256, 256}, {0, 0, 256, 256});
        // Makes the compiler assume that memory is read here, so it cannot drop or merge the pixel
        // writes of successive iterations.
        benchmark::ClobberMemory();
    }
    SetPixelsProcessed(state, 256 * 256);
}
BENCHMARK(BM_DrawSurface_Opaque);

void BM_Memcpy_SameBytes(benchmark::State& state) {
    Scene& s = Shared();
    for (auto _ : state) {
        for (std::int32_t y = 0; y < 256; ++y) {
            // The same target as BM_DrawSurface_Opaque, at (300, 200), copied as 256 rows of 1024
            // bytes.
            std::memcpy(s.canvas.Row(200 + y) + 300, s.sprite.Row(y), 256 * 4);
        }
        benchmark::ClobberMemory();
    }
    SetPixelsProcessed(state, 256 * 256);
}
BENCHMARK(BM_Memcpy_SameBytes);

// --- nearest-neighbour scaled ---
void BM_DrawSurface_Scaled(benchmark::State& state) {
    Scene& s = Shared();
    for (auto _ : state) {
        s.sprite.DrawSurface(s.canvas, {100, 100, 400, 300}, {0, 0, 256, 256});
        benchmark::ClobberMemory();
    }
    SetPixelsProcessed(state, 400 * 300);
}
BENCHMARK(BM_DrawSurface_Scaled);

// Reference for both scaled draws. The images, transform and filter are set up once outside the
// loop, so only the composite call is timed.
void PixmanScaled(benchmark::State& state, CSurface& from, CSurface& to, const Rect& d) {
    pixman_image_t* src = Wrap(from);
    pixman_image_t* dst = Wrap(to);
    pixman_transform_t transform;
    // Pixman's transform maps destination coordinates back to the source, so the scale is source
    // over destination. The sprite drawn at 400 x 300 gets 256 / 400 = 0.64 across, stored in
    // 16.16 fixed point as 41943, and 256 / 300 = 0.853 down.
    pixman_transform_init_scale(&transform,
                                pixman_double_to_fixed(static_cast<double>(from.Width()) / d.w),
                                pixman_double_to_fixed(static_cast<double>(from.Height()) / d.h));
    pixman_image_set_transform(src, &transform);
    pixman_image_set_filter(src, PIXMAN_FILTER_NEAREST, nullptr, 0);
    for (auto _ : state) {
        // PIXMAN_OP_SRC with no mask replaces the destination without blending, as an opaque draw
        // does.
        pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, d.x, d.y, d.w, d.h);
        benchmark::ClobberMemory();
    }
    pixman_image_unref(src);
    pixman_image_unref(dst);
    SetPixelsProcessed(state, static_cast<std::int64_t>(d.w) * d.h);
}

void BM_Pixman_ScaledNearest(benchmark::State& state) {
    PixmanScaled(state, Shared().sprite, Shared().canvas, {100, 100, 400, 300});
}
BENCHMARK(BM_Pixman_ScaledNearest);

void BM_DrawSurface_Stretch1080(benchmark::State& state) {
    Scene& s = Shared();
    for (auto _ : state) {
        // Enlarges by 3 across but 2.25 down, so source rows repeat unevenly, two or three times
        // each.
        s.picture.DrawSurface(s.screen, {0, 0, 1920, 1080}, {0, 0, 640, 480});
        benchmark::ClobberMemory();
    }
    SetPixelsProcessed(state, 1920 * 1080);
}
BENCHMARK(BM_DrawSurface_Stretch1080);

void BM_Pixman_Stretch1080(benchmark::State& state) {
    PixmanScaled(state, Shared().picture, Shared().screen, {0, 0, 1920, 1080});
}
BENCHMARK(BM_Pixman_Stretch1080);

// --- colour key ---
void BM_DrawSurface_Keyed(benchmark::State& state) {
    Scene& s = Shared();
    for (auto _ : state) {
        s.sprite.DrawSurface(s.canvas, {300, 200, 256, 256}, {0, 0, 256, 256}, true, kKey);
        benchmark::ClobberMemory();
    }
    SetPixelsProcessed(state, 256 * 256);
}
BENCHMARK(BM_DrawSurface_Keyed);

void BM_DrawSurface_KeyedScaled(benchmark::State& state) {
    Scene& s = Shared();
    for (auto _ : state) {
        // The same rectangles as BM_DrawSurface_Scaled, so one of the goals can set the two
        // against each other and show the cost of the key alone.
        s.sprite.DrawSurface(s.canvas, {100, 100, 400, 300}, {0, 0, 256, 256}, true, kKey);
        benchmark::ClobberMemory();
    }
    SetPixelsProcessed(state, 400 * 300);
}
BENCHMARK(BM_DrawSurface_KeyedScaled);

// Reference for both keyed draws, with the same target rectangles as ours.
void SdlKeyed(benchmark::State& state, bool scaled) {
    Scene& s = Shared();
    SDL_Surface* src = WrapSdl(s.sprite);
    SDL_Surface* dst = WrapSdl(s.canvas);
    // SDL expects the key as a pixel value in the surface's own format; WrapSdl's layout lets kKey
    // be passed unchanged.
    SDL_SetColorKey(src, SDL_TRUE, kKey);
    SDL_Rect to = scaled ? SDL_Rect{100, 100, 400, 300} : SDL_Rect{300, 200, 256, 256};
    for (auto _ : state) {
        // SDL writes the clipped rectangle back through this argument, so each pass starts from a
        // fresh copy.
        SDL_Rect rect = to;
        if (scaled) {
            SDL_BlitScaled(src, nullptr, dst, &rect);
        } else {
            SDL_BlitSurface(src, nullptr, dst, &rect);
        }
        benchmark::ClobberMemory();
    }
    SDL_FreeSurface(src);
    SDL_FreeSurface(dst);
    SetPixelsProcessed(state, static_cast<std::int64_t>(to.w) * to.h);
}

void BM_Sdl_Keyed(benchmark::State& state) {
    SdlKeyed(state, false);
}
BENCHMARK(BM_Sdl_Keyed);
void BM_Sdl_KeyedScaled(benchmark::State& state) {
    SdlKeyed(state, true);
}
BENCHMARK(BM_Sdl_KeyedScaled);

// --- opacity ---
void BM_DrawSurface_Blend(benchmark::State& state) {
    Scene& s = Shared();
    for (auto _ : state) {
        s.sprite.DrawSurface(s.canvas, {300, 200, 256, 256}, {0, 0, 256, 256}, false, 0, 0, 0.5f);
        benchmark::ClobberMemory();
    }
    SetPixelsProcessed(state, 256 * 256);
}
BENCHMARK(BM_DrawSurface_Blend);

void BM_Pixman_OverConstantMask(benchmark::State& state) {
    Scene& s = Shared();
    pixman_image_t* src = Wrap(s.sprite);
    pixman_image_t* dst = Wrap(s.canvas);
    // Pixman colours have 16 bits per channel, so 0x8000 of 0xFFFF is about one half, matching the
    // 0.5f of BM_DrawSurface_Blend. Only the mask's alpha is used, so its black does not tint the
    // result: 200 over 100 gives about 150.
    const pixman_color_t half = {0, 0, 0, 0x8000};
    pixman_image_t* mask = pixman_image_create_solid_fill(&half);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_OVER, src, mask, dst, 0, 0, 0, 0, 300, 200, 256, 256);
        benchmark::ClobberMemory();
    }
    pixman_image_unref(mask);
    pixman_image_unref(src);
    pixman_image_unref(dst);
    SetPixelsProcessed(state, 256 * 256);
}
BENCHMARK(BM_Pixman_OverConstantMask);

// --- effect cells at progress 500 ---
void BM_DrawSurface_EffectTiles(benchmark::State& state) {
    Scene& s = Shared();
    for (auto _ : state) {
        s.sprite.DrawSurface(s.canvas, {300, 200, 256, 256}, {0, 0, 256, 256}, false, 0, 0, 1.0f, 3,
                             500);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DrawSurface_EffectTiles);

// The same visible cells copied row by row: 256 pixels make 7 cells of 256 / 6 pixels (the
// last starts at the edge), each showing trunc(500 * 42.67 * 0.001) = 21 pixels.
void BM_PlainCopy_VisibleCells(benchmark::State& state) {
    Scene& s = Shared();
    const double cell = 256.0 / 6;
    for (auto _ : state) {
        for (int i = 0; i < 6; ++i) {
            // Truncation puts the cells at 0, 42, 85, 128, 170 and 213, so the last copied row is
            // 213 + 20 = 233, inside the sprite.
            const auto oy = static_cast<std::int32_t>(cell * i);
            for (int j = 0; j < 6; ++j) {
                const auto ox = static_cast<std::int32_t>(cell * j);
                for (std::int32_t y = 0; y < 21; ++y) {
                    std::memcpy(s.canvas.Row(200 + oy + y) + 300 + ox, s.sprite.Row(oy + y) + ox,
                                21 * 4);
                }
            }
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PlainCopy_VisibleCells);

// In the kAtLeast goals the reference time is the numerator, so the ratio says how many times as
// fast our draw is: a target of 3.0 asks for a third of SDL's time or less.
[[maybe_unused]] const bool registered = [] {
    AddGoal({"opaque_unscaled_vs_memcpy", "BM_Memcpy_SameBytes", "BM_DrawSurface_Opaque",
             GoalOp::kAtLeast, 0.7});
    AddGoal({"nearest_scaled_vs_pixman", "BM_Pixman_ScaledNearest", "BM_DrawSurface_Scaled",
             GoalOp::kAtLeast, 1.0});
    AddGoal({"stretch_1080_vs_pixman", "BM_Pixman_Stretch1080", "BM_DrawSurface_Stretch1080",
             GoalOp::kAtLeast, 1.0});
    AddGoal(
        {"keyed_unscaled_vs_sdl2", "BM_Sdl_Keyed", "BM_DrawSurface_Keyed", GoalOp::kAtLeast, 3.0});
    AddGoal({"keyed_scaled_vs_sdl2", "BM_Sdl_KeyedScaled", "BM_DrawSurface_KeyedScaled",
             GoalOp::kAtLeast, 3.0});
    // Both times are ours: the target of 0.8 lets the key make a scaled draw take at most 1 / 0.8
    // = 1.25 times as long.
    AddGoal({"keyed_scaled_vs_own_unkeyed_scaled", "BM_DrawSurface_Scaled",
             "BM_DrawSurface_KeyedScaled", GoalOp::kAtLeast, 0.8});
    AddGoal({"blend_vs_pixman_over_mask", "BM_Pixman_OverConstantMask", "BM_DrawSurface_Blend",
             GoalOp::kAtLeast, 1.5});
    // Our time is the numerator here, so the ratio is overhead, and 1.2 allows 20 % more than the
    // plain copies.
    AddGoal({"effect_tiles_vs_plain_cells", "BM_DrawSurface_EffectTiles",
             "BM_PlainCopy_VisibleCells", GoalOp::kAtMost, 1.2});
    return true;
}();

}  // namespace
}  // namespace velmora::bench
