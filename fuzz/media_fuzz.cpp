// Movies and sounds opened from bytes held in memory (as a Work's objects are), through FFmpeg or
// the MIDI synthesiser; an opened movie draws its first, middle and last frame, a sound seeks.
//
// Input: one byte (bit 0: sound instead of movie), then the media bytes.

#include <cstdint>

#include "fuzz_support.h"
#include "media/movie.h"
#include "media/sound.h"
#include "render/surface.h"
#include "silent_media.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    velmora::fuzz::SilentMedia();
    velmora::fuzz::ScratchFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    velmora::fuzz::FuzzInput input(data, size);
    const bool sound = (input.TakeByte() & 1) != 0;
    const auto bytes = input.Rest();
    if (sound) {
        velmora::media::CSound player(velmora::fuzz::SilentMedia());
        if (player.OpenBytes(bytes.data(), bytes.size()) == velmora::media::sound_result::kOpened) {
            player.Seek(player.Length() / 2);
            player.Seek(player.Length());
        }
        return 0;
    }
    velmora::media::CMovie movie(velmora::fuzz::SilentMedia());
    if (movie.OpenBytes(bytes.data(), bytes.size()) != velmora::media::movie_result::kOpened) {
        return 0;
    }
    velmora::render::CSurface target;
    if (target.CreateBlank(32, 24, 32) != 0) {
        return 0;
    }
    const velmora::render::Rect into{0, 0, 32, 24};
    const velmora::render::Rect all{0, 0, movie.Width(), movie.Height()};
    for (int32_t position : {0, movie.Length() / 2, movie.Length()}) {
        movie.DrawFrame(target, into, all, false, position, 1.0f, 0, 0);
    }
    return 0;
}
