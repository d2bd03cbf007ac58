// Picture decoding: our GIF decoder beside giflib, and JPEG and PNG loading into surfaces beside
// bare libjpeg-turbo and libpng decoding into the same pixels.
#include <benchmark/benchmark.h>
#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "../../tests/render/test_pictures.h"
#include "bench_goals.h"
#include "render/dib_bitmap.h"
#include "render/surface.h"

namespace velmora::bench {
namespace {

// One pass over the GIF decodes 320 * 240 * 30 = 2,304,000 pixels, the figure both GIF benchmarks
// report as items.
constexpr int kGifWidth = 320;
constexpr int kGifHeight = 240;
constexpr int kGifFrames = 30;
constexpr int kPhotoWidth = 1024;
constexpr int kPhotoHeight = 768;

// Smooth shading, a moving disc and some grain: about what animated pictures and photos hold.
std::uint32_t Scenery(int x, int y, int frame, std::mt19937& grain) {
    // The disc has radius 40 and moves 8 units right per frame: its centre is at x = 40 in frame 0
    // and at x = 272 in frame 29.
    const int dx = x - (40 + frame * 8);
    const int dy = y - 120;
    const bool disc = dx * dx + dy * dy < 40 * 40;
    const auto r = static_cast<std::uint32_t>(disc ? 230 : (x * 255 / 1024));
    const auto g = static_cast<std::uint32_t>(disc ? 40 : (y * 255 / 768));
    // The grain changes only the low three bits of blue. Each call advances the generator, so a
    // pixel's grain depends on the order in which pixels are visited.
    const auto b = static_cast<std::uint32_t>((x + y) / 8 % 256) ^ (grain() & 7);
    return r << 16 | g << 8 | b;
}

// Giflib's output callback. UserData is the vector given to EGifOpen, and returning the full
// length tells giflib that everything was written.
int WriteToVector(GifFileType* gif, const GifByteType* bytes, int length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(gif->UserData);
    out->insert(out->end(), bytes, bytes + length);
    return length;
}

// Encodes the frames straight into memory. One generator runs through all of them, so the grain
// differs from frame to frame and no two frames repeat exactly by design of the picture alone.
std::vector<std::uint8_t> MakeAnimatedGif() {
    std::vector<std::uint8_t> bytes;
    int error = 0;
    GifFileType* gif = EGifOpen(&bytes, WriteToVector, &error);
    ColorMapObject* map = GifMakeMapObject(256, nullptr);
    for (int i = 0; i < 256; ++i) {
        // The index itself holds the colour: three bits of red, three of green, two of blue. Index
        // 0xB6 becomes red 0xA0, green 0xA0, blue 0x80.
        map->Colors[i] = GifColorType{static_cast<GifByteType>(i & 0xE0),
                                      static_cast<GifByteType>((i << 3) & 0xE0),
                                      static_cast<GifByteType>((i << 6) & 0xC0)};
    }
    // Selects the GIF89a header, so it has to come before EGifPutScreenDesc, which writes that
    // header.
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(gif, kGifWidth, kGifHeight, 8, 0, map);
    std::mt19937 grain(3);
    std::vector<GifPixelType> line(kGifWidth);
    for (int frame = 0; frame < kGifFrames; ++frame) {
        // With no colour map of its own, each frame uses the global one from the screen
        // descriptor.
        EGifPutImageDesc(gif, 0, 0, kGifWidth, kGifHeight, false, nullptr);
        for (int y = 0; y < kGifHeight; ++y) {
            for (int x = 0; x < kGifWidth; ++x) {
                // Coordinates are tripled, so the small frame spans most of the 1024 x 768 scene
                // and the disc shrinks to a radius of about 13 pixels.
                const std::uint32_t c = Scenery(x * 3, y * 3, frame, grain);
                // Packs the top bits into the palette's layout. Colour 0xE62890 gives 0xE0 from
                // red, 0x04 from green and 2 from blue: index 0xE6.
                line[x] = static_cast<GifPixelType>(((c >> 16) & 0xE0) | ((c >> 11) & 0x1C) |
                                                    ((c >> 6) & 3));
            }
            EGifPutLine(gif, line.data(), kGifWidth);
        }
    }
    // Closing writes the GIF trailer into `bytes`, so it must happen before they are returned.
    EGifCloseFile(gif, &error);
    // The encoder made its own copy of the map, so this one is released separately.
    GifFreeMapObject(map);
    return bytes;
}

// Encoded once, before either GIF benchmark enters its loop, so both decode the same bytes and
// encoding is not timed.
const std::vector<std::uint8_t>& AnimatedGif() {
    static const std::vector<std::uint8_t> bytes = MakeAnimatedGif();
    return bytes;
}

// Points at bytes it does not own; `pos` is the next unread one.
struct MemoryInput {
    const std::vector<std::uint8_t>* bytes;
    std::size_t pos;
};

// Hands out at most what remains, and 0 at the end; giflib takes a short count as a read error.
int ReadFromMemory(GifFileType* gif, GifByteType* out, int length) {
    auto* in = static_cast<MemoryInput*>(gif->UserData);
    const std::size_t n =
        std::min<std::size_t>(static_cast<std::size_t>(length), in->bytes->size() - in->pos);
    std::memcpy(out, in->bytes->data() + in->pos, n);
    in->pos += n;
    return static_cast<int>(n);
}

void BM_Gif_Ours(benchmark::State& state) {
    const auto& gif = AnimatedGif();
    for (auto _ : state) {
        render::CDIBitmap dib;
        // The frame count is checked as well, so a decoder that stopped early cannot pass for a
        // fast one.
        if (dib.LoadImageBytes(gif.data(), gif.size()) != 0 || dib.frameCount != kGifFrames) {
            state.SkipWithError("GIF not decoded");
            break;
        }
        benchmark::DoNotOptimize(dib.Bits());
    }
    state.SetItemsProcessed(state.iterations() * kGifWidth * kGifHeight * kGifFrames);
}
BENCHMARK(BM_Gif_Ours)->Unit(benchmark::kMillisecond);

void BM_Gif_GiflibSlurp(benchmark::State& state) {
    const auto& gif = AnimatedGif();
    for (auto _ : state) {
        // Reading moves `pos` to the end, so each pass needs a new input.
        MemoryInput input{&gif, 0};
        int error = 0;
        GifFileType* file = DGifOpen(&input, ReadFromMemory, &error);
        // The tests run left to right, so a null file is never passed to DGifSlurp, which decodes
        // all frames into SavedImages.
        if (file == nullptr || DGifSlurp(file) != GIF_OK || file->ImageCount != kGifFrames) {
            state.SkipWithError("giflib failed");
            break;
        }
        benchmark::DoNotOptimize(file->SavedImages[kGifFrames - 1].RasterBits);
        DGifCloseFile(file, &error);
    }
    state.SetItemsProcessed(state.iterations() * kGifWidth * kGifHeight * kGifFrames);
}
BENCHMARK(BM_Gif_GiflibSlurp)->Unit(benchmark::kMillisecond);

// The fixed seed gives the JPEG and PNG benchmarks the same picture. Frame 40 puts the disc's
// centre at x = 40 + 320 = 360.
std::vector<std::uint32_t> Photo() {
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(kPhotoWidth) * kPhotoHeight);
    std::mt19937 grain(5);
    for (int y = 0; y < kPhotoHeight; ++y) {
        for (int x = 0; x < kPhotoWidth; ++x) {
            pixels[static_cast<std::size_t>(y) * kPhotoWidth + x] = Scenery(x, y, 40, grain);
        }
    }
    return pixels;
}

std::vector<std::uint8_t> MakeJpeg() {
    return render::testing::MakeJpeg(kPhotoWidth, kPhotoHeight, Photo(), 90);
}

std::vector<std::uint8_t> MakePng() {
    auto pixels = Photo();
    for (auto& p : pixels) {
        p |= 0xFF000000u;
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = kPhotoWidth;
    image.height = kPhotoHeight;
    image.format = PNG_FORMAT_BGR;
    std::vector<std::uint8_t> bgr(static_cast<std::size_t>(kPhotoWidth) * kPhotoHeight * 3);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        // Blue goes first to match PNG_FORMAT_BGR: pixel 0x112233 is stored as 33 22 11.
        bgr[3 * i] = static_cast<std::uint8_t>(pixels[i]);
        bgr[3 * i + 1] = static_cast<std::uint8_t>(pixels[i] >> 8);
        bgr[3 * i + 2] = static_cast<std::uint8_t>(pixels[i] >> 16);
    }
    png_alloc_size_t size = 0;
    // With a null buffer this call only reports the size needed. The second call writes the file
    // and sets `size` to the bytes used, to which the vector is then trimmed.
    png_image_write_to_memory(&image, nullptr, &size, 0, bgr.data(), 0, nullptr);
    std::vector<std::uint8_t> out(size);
    png_image_write_to_memory(&image, out.data(), &size, 0, bgr.data(), 0, nullptr);
    out.resize(size);
    return out;
}

// The surface is created inside the loop, so its allocation and release are timed, as the pixel
// buffers of the bare decoders are.
void LoadIntoSurface(benchmark::State& state, const std::vector<std::uint8_t>& bytes) {
    for (auto _ : state) {
        render::CSurface surface;
        if (surface.LoadPictureBytes(bytes.data(), bytes.size(), 32) != 0) {
            state.SkipWithError("not loaded");
            break;
        }
        benchmark::DoNotOptimize(surface.LockPixels());
    }
    state.SetItemsProcessed(state.iterations() * kPhotoWidth * kPhotoHeight);
}

void BM_Jpeg_LoadPictureBytes(benchmark::State& state) {
    static const auto jpeg = MakeJpeg();
    LoadIntoSurface(state, jpeg);
}
BENCHMARK(BM_Jpeg_LoadPictureBytes)->Unit(benchmark::kMillisecond);

void BM_Jpeg_BareLibjpegTurbo(benchmark::State& state) {
    static const auto jpeg = MakeJpeg();
    for (auto _ : state) {
        jpeg_decompress_struct info{};
        jpeg_error_mgr errors{};
        info.err = jpeg_std_error(&errors);
        jpeg_create_decompress(&info);
        jpeg_mem_src(&info, jpeg.data(), jpeg.size());
        jpeg_read_header(&info, TRUE);
        // Goes after jpeg_read_header, which sets the default, and before jpeg_start_decompress,
        // which fixes the output format. BGRX is a libjpeg-turbo extension with four bytes per
        // pixel, so each row fills kPhotoWidth 32-bit values.
        info.out_color_space = JCS_EXT_BGRX;
        jpeg_start_decompress(&info);
        // Plain new[] leaves the pixels unset, so the reference does not pay for clearing memory
        // that it overwrites.
        std::unique_ptr<std::uint32_t[]> pixels(
            new std::uint32_t[static_cast<std::size_t>(kPhotoWidth) * kPhotoHeight]);
        while (info.output_scanline < info.output_height) {
            // jpeg_read_scanlines advances output_scanline, which both ends the loop and selects
            // the next row.
            JSAMPROW row = reinterpret_cast<JSAMPROW>(
                pixels.get() + static_cast<std::size_t>(info.output_scanline) * kPhotoWidth);
            jpeg_read_scanlines(&info, &row, 1);
        }
        jpeg_finish_decompress(&info);
        jpeg_destroy_decompress(&info);
        benchmark::DoNotOptimize(pixels.get());
    }
    state.SetItemsProcessed(state.iterations() * kPhotoWidth * kPhotoHeight);
}
BENCHMARK(BM_Jpeg_BareLibjpegTurbo)->Unit(benchmark::kMillisecond);

void BM_Png_LoadPictureBytes(benchmark::State& state) {
    static const auto png = MakePng();
    LoadIntoSurface(state, png);
}
BENCHMARK(BM_Png_LoadPictureBytes)->Unit(benchmark::kMillisecond);

struct PngInput {
    const std::vector<std::uint8_t>* bytes;
    std::size_t pos;
};

void BM_Png_BareLibpng(benchmark::State& state) {
    static const auto png = MakePng();
    for (auto _ : state) {
        png_structp reader =
            png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(reader);
        PngInput input{&png, 0};
        // Libpng asks for exactly the bytes it needs next. `input` must stay alive until
        // png_read_end has returned.
        png_set_read_fn(reader, &input, [](png_structp p, png_bytep out, png_size_t n) {
            auto* in = static_cast<PngInput*>(png_get_io_ptr(p));
            std::memcpy(out, in->bytes->data() + in->pos, n);
            in->pos += n;
        });
        png_read_info(reader, info);
        // These conversions must be requested after png_read_info and before png_read_update_info,
        // which applies them to the row layout. Together they turn three-byte RGB into B, G, R,
        // 0xFF, four bytes per pixel.
        png_set_bgr(reader);
        png_set_add_alpha(reader, 0xFF, PNG_FILLER_AFTER);
        png_read_update_info(reader, info);
        std::unique_ptr<std::uint32_t[]> pixels(
            new std::uint32_t[static_cast<std::size_t>(kPhotoWidth) * kPhotoHeight]);
        // png_read_image wants one pointer per row; they lie 1024 * 4 = 4096 bytes apart in the
        // single buffer.
        std::vector<png_bytep> rows(kPhotoHeight);
        for (int y = 0; y < kPhotoHeight; ++y) {
            rows[static_cast<std::size_t>(y)] = reinterpret_cast<png_bytep>(
                pixels.get() + static_cast<std::size_t>(y) * kPhotoWidth);
        }
        png_read_image(reader, rows.data());
        png_read_end(reader, nullptr);
        png_destroy_read_struct(&reader, &info, nullptr);
        benchmark::DoNotOptimize(pixels.get());
    }
    state.SetItemsProcessed(state.iterations() * kPhotoWidth * kPhotoHeight);
}
BENCHMARK(BM_Png_BareLibpng)->Unit(benchmark::kMillisecond);

[[maybe_unused]] const bool registered = [] {
    // Giflib's time is the numerator, so 1.0 means that our decoder is at least as fast.
    AddGoal({"gif_decoder_vs_giflib_slurp", "BM_Gif_GiflibSlurp", "BM_Gif_Ours", GoalOp::kAtLeast,
             1.0});
    // Our time is the numerator in this goal and the next. If the bare decoder needs 5.0 ms,
    // loading into a surface may take up to 5.5 ms.
    AddGoal({"jpeg_load_overhead_vs_libjpeg_turbo", "BM_Jpeg_LoadPictureBytes",
             "BM_Jpeg_BareLibjpegTurbo", GoalOp::kAtMost, 1.10});
    AddGoal({"png_load_overhead_vs_libpng", "BM_Png_LoadPictureBytes", "BM_Png_BareLibpng",
             GoalOp::kAtMost, 1.10});
    return true;
}();

}  // namespace
}  // namespace velmora::bench
