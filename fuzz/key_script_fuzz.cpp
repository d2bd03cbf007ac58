// Key scripts and the motion settings of the object record: split the script, check that every
// typed key answers for every command as the text of its line does (presence, numbers, Effect1),
// look the keys up around their frames, and drive the motion path (linear, spline or random
// copies) through those frames.
//
// Input: the settings text, the separator "\xff\xfe", then the key script.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string>

#include "base/c_numbers.h"
#include "base/random.h"
#include "fuzz_support.h"
#include "scene/key_script.h"
#include "scene/motion_path.h"

namespace {

using velmora::fuzz::CheckFailed;
using velmora::scene::KeyCommand;
using velmora::scene::KeyNumbers;
using velmora::scene::KeyTable;

// Doubles compare by their bits: -0 and 0 differ, and a NaN equals the NaN read the same way.
bool SameBits(const void* a, const void* b, size_t bytes) {
    return std::memcmp(a, b, bytes) == 0;
}

void CheckNumbers(const KeyTable& table, int32_t index, std::string_view line, KeyCommand command) {
    const int count = velmora::scene::KeyArgumentCount(command);
    // Both start from the same marks, so a number one side leaves alone shows.
    switch (velmora::scene::KeyNumbersOf(command)) {
        case KeyNumbers::Reals: {
            double typed[4] = {-7.5, -7.5, -7.5, -7.5}, text[4] = {-7.5, -7.5, -7.5, -7.5};
            if (table.ReadReals(index, command, typed) !=
                    velmora::scene::ReadKeyReals(line, command, text, count) ||
                !SameBits(typed, text, sizeof typed)) {
                CheckFailed("a typed key reads other reals than its line");
            }
            break;
        }
        case KeyNumbers::Ints: {
            int32_t typed[4] = {-7, -7, -7, -7}, text[4] = {-7, -7, -7, -7};
            if (table.ReadInts(index, command, typed) !=
                    velmora::scene::ReadKeyInts(line, command, text, count) ||
                !SameBits(typed, text, sizeof typed)) {
                CheckFailed("a typed key reads other integers than its line");
            }
            break;
        }
        case KeyNumbers::None:
            break;
    }
}

void CheckEffect1(const KeyTable& table, int32_t index, std::string_view line) {
    // Values an earlier line found stay where this one has no keyword of its own.
    velmora::scene::Effect1Values typed{false, false, 11, 13}, text = typed;
    if (table.ReadEffect1(index, typed) != velmora::scene::ReadEffect1(line, text) ||
        typed.hasType != text.hasType || typed.hasTime != text.hasTime || typed.type != text.type ||
        typed.time != text.time) {
        CheckFailed("a typed key reads another Effect1 than its line");
    }
}

// Every typed key against the text of its line, and the lookups against walks over the lines.
void CheckAgainstText(const KeyTable& table, std::string_view script) {
    const std::vector<std::string> lines = velmora::scene::SplitKeyLines(script);
    if (table.keyCount != static_cast<int32_t>(lines.size()) ||
        table.keyFrames.size() != lines.size()) {
        CheckFailed("the table holds another number of keys than the script has lines");
    }
    int32_t lastEffect = -1;
    for (int32_t k = 0; k < table.keyCount; ++k) {
        const std::string_view line = lines[static_cast<size_t>(k)];
        if (table.Frame(k) != velmora::base::AtoI(line.substr(std::min<size_t>(4, line.size())))) {
            CheckFailed("a key's frame is not the number after the line's first four characters");
        }
        for (int c = 0; c < velmora::scene::kKeyCommandCount; ++c) {
            const auto command = static_cast<KeyCommand>(c);
            for (bool relaxed : {false, true}) {
                if (table.Has(k, command, relaxed) !=
                    velmora::scene::HasKeyCommand(line, command, relaxed)) {
                    CheckFailed("a typed key and its line disagree on a command");
                }
            }
            CheckNumbers(table, k, line, command);
        }
        CheckEffect1(table, k, line);
        if (velmora::scene::HasKeyCommand(line, KeyCommand::Effect1))
            lastEffect = k;
        if (table.LastEffectLineUpTo(k) != lastEffect)
            CheckFailed("the last Effect1 line up to a key is not the one the lines show");
    }
}

// The frames worth evaluating: around each key frame and a few before the first.
std::vector<int32_t> FramesOf(const KeyTable& table) {
    std::vector<int32_t> frames = {-1, 0, 1};
    for (int32_t i = 0; i < table.keyCount && frames.size() < 64; ++i) {
        const int32_t frame = table.Frame(i);
        for (int64_t delta : {-1, 0, 1}) {
            const int64_t near = frame + delta;
            if (near >= INT32_MIN && near <= INT32_MAX) {
                frames.push_back(static_cast<int32_t>(near));
            }
        }
    }
    return frames;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    velmora::fuzz::FuzzInput input(data, size);
    const std::string_view settings = velmora::fuzz::AsText(input.TakePart());
    const std::string_view script = velmora::fuzz::AsText(input.Rest());

    KeyTable table;
    table.Parse(script);
    CheckAgainstText(table, script);
    for (int32_t frame : FramesOf(table)) {
        // The current line is the one before the first whose frame exceeds the frame.
        int32_t passed = 0;
        while (passed < table.keyCount && table.Frame(passed) <= frame)
            ++passed;
        if (table.FindKeyIndex(frame) != (passed == 0 ? 0 : passed - 1))
            CheckFailed("the current key is not the one a walk over the frames finds");
    }

    velmora::scene::CMotionPath path;
    path.Configure(settings);
    path.SetKeys(&table);
    // Thousands of random copies cost a thousand times the work for the same branches; their
    // count limit is reached by Configure already.
    if (path.CopyCount() > 64) {
        return 0;
    }
    velmora::base::CRandom random;
    path.Restart(1000, velmora::scene::CMotionPath::CanvasSize{640, 480}, random);
    path.Activate();
    // Every frame of a small range, in order as playback brings them (a far seek is bounded by
    // the movers' step limit, which costs time here without reaching more).
    for (int32_t frame = -2; frame < 62; ++frame) {
        velmora::scene::MoverFrame f;
        f.frame = frame;
        f.objectWidth = 32;
        f.objectHeight = 24;
        f.random = &random;
        path.Evaluate(f);
        double x, y;
        for (int32_t j = 0; j < std::min(path.CopyCount(), 4); ++j) {
            path.CopyPosition(j, x, y);
        }
    }
    return 0;
}
