#pragma once

// Small files and whole Works made by code, for the fuzz seeds and the soak run.

#include <cstdint>

#include "package/work_writer.h"

namespace velmora::fuzz {

using package::Bytes;

void PutLe(Bytes& out, uint32_t value, int size);

// A 24-bit BMP file of the given size with a colour pattern.
Bytes PatternBmp(int32_t width, int32_t height);
inline Bytes SmallBmp() {
    return PatternBmp(3, 2);
}
// A WAV file of `samples` mono 16-bit samples at 8000 Hz.
Bytes SmallWav(int32_t samples = 64);
// A type-0 MIDI file playing one note.
Bytes SmallMidi();

// A Work with objects of every kind, each driven by a key script over the whole frame range:
// pictures (some with random copies), texts, clocks, picture sequences, a looping sound and a
// background picture.
struct SampleWorkOptions {
    int32_t frameCount = 60;
    int32_t pictures = 2;
    int32_t pictureSize = 16;
    int32_t randomCopies = 3;  // of every second picture
    int32_t texts = 1;
    int32_t clocks = 1;
    int32_t sequences = 1;
    int32_t sequenceLength = 3;
    bool sound = true;
    bool compressed = true;  // the pictures stored as "圧縮データ"
};
package::WorkContent SampleWork(const SampleWorkOptions& options);

}  // namespace velmora::fuzz
