#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "scene/key_line.h"

namespace velmora::scene {

// A key script split into its key lines, each read once into a typed key: which commands it
// holds and their numbers. Lines keep script order and are never sorted; every lookup assumes the
// frames ascend, as the authoring tool writes them.
struct KeyTable {
    std::vector<int32_t> keyFrames;
    int32_t keyCount = 0;

    // Replaces the table with the lines of `text` (cp932). Never fails.
    void Parse(std::string_view text);
    // The current key line for `frame`: the line before the first one whose frame exceeds it
    // (the last line when none does), 0 when none. Logarithmic in the number of lines.
    int32_t FindKeyIndex(int32_t frame) const;
    // The number of lines before the first one whose frame exceeds `frame`.
    int32_t LinesUpTo(int32_t frame) const;
    // The interpolation target of line `index`, or kNoKey. Two-line scripts never interpolate.
    int32_t NextKeyIndex(int32_t index) const;
    // The last line at or before `index` that holds an Effect1 command; -1 when none does.
    int32_t LastEffectLineUpTo(int32_t index) const;

    int32_t Frame(int32_t index) const { return keyFrames[static_cast<size_t>(index)]; }

    // Whether line `index` holds the command, by the rules of HasKeyCommand.
    bool Has(int32_t index, KeyCommand command, bool loopingAndPlaying = false) const;
    // The command's numbers, as ReadKeyReals / ReadKeyInts give them: false (and `out` left
    // alone) when the line does not hold the command. A key keeps as many numbers as its command
    // takes (KeyArgumentCount) and in its kind (KeyNumbersOf); `out` may ask for fewer.
    bool ReadReals(int32_t index, KeyCommand command, std::span<double> out) const;
    bool ReadInts(int32_t index, KeyCommand command, std::span<int32_t> out) const;
    // Effect1's values as ReadEffect1 gives them, fields of absent keywords left alone.
    bool ReadEffect1(int32_t index, Effect1Values& out) const;

    static constexpr int32_t kNoKey = -1;

  private:
    struct TypedKey {
        uint32_t flags = 0;      // the commands present, see key_script.cpp
        uint32_t firstWord = 0;  // where its numbers start in `words_`
    };
    void AddLine(std::string_view line);
    const uint32_t* NumbersOf(int32_t index, KeyCommand command) const;

    std::vector<TypedKey> keys_;
    // The numbers of every key in key order, each key's in the order of its flags: integers one
    // word each, reals two.
    std::vector<uint32_t> words_;
    // The greatest frame of the lines up to each one, kept only when the frames do not ascend:
    // the first line whose frame exceeds a frame is found by halving either way.
    std::vector<int32_t> frameCeiling_;
    // The lines that hold an Effect1 command, ascending: the search for the effect in force
    // passes over the lines without one at once.
    std::vector<int32_t> effectLines_;
};

// The key lines of `text` as Parse splits them, each with its CR LF: the text each typed key was
// read from.
std::vector<std::string> SplitKeyLines(std::string_view text);

}  // namespace velmora::scene
