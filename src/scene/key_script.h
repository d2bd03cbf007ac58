#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::scene {

// A key script split into its key lines. Lines keep script order and are never sorted; every
// lookup assumes the frames ascend, as the authoring tool writes them.
struct KeyTable {
    std::vector<int32_t> keyFrames;
    std::vector<std::string> keyLines;  // each with "key(", the frame and the CR LF
    int32_t keyCount = 0;
    // The greatest frame of the lines up to each one: the first line whose frame exceeds a frame
    // is found by halving even in a script whose frames do not ascend.
    std::vector<int32_t> frameCeiling;
    // The last line up to each one that holds an Effect1 command, -1 when none does: the search
    // for the effect in force passes over the lines without one at once.
    std::vector<int32_t> lastEffectLine;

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
    int32_t LastEffectLineUpTo(int32_t index) const {
        return index < 0 || lastEffectLine.empty()
                   ? -1
                   : lastEffectLine[static_cast<size_t>(std::min(index, keyCount - 1))];
    }

    std::string_view Line(int32_t index) const { return keyLines[static_cast<size_t>(index)]; }
    int32_t Frame(int32_t index) const { return keyFrames[static_cast<size_t>(index)]; }

    static constexpr int32_t kNoKey = -1;
};

// The commands of a key line, each with its own matching rule. Several commands are looked up
// differently in the current key line and in the interpolation target ("Target").
enum class KeyCommand {
    Show,
    Hide,          // in the current key line
    HideAnywhere,  // in backward searches
    Move,
    Mftion,
    MftionTarget,
    Opacity,
    OpacityTarget,
    CgrPosSet,
    ViewRectKey,
    Effect1,
    Loop,
    LoopStop,
    Play,
    Stop,
    Pouse,
    Volume,
    VolumeTarget,
    Balance,
    BalanceTarget,
    Spline,
};

// Position of the command's keyword in `line`, or npos when the line does not hold the command.
// `loopingAndPlaying` relaxes the comma rule of Play as the media state machine needs.
size_t FindKeyCommand(std::string_view line, KeyCommand command, bool loopingAndPlaying = false);
inline bool HasKeyCommand(std::string_view line, KeyCommand command,
                          bool loopingAndPlaying = false) {
    return FindKeyCommand(line, command, loopingAndPlaying) != std::string_view::npos;
}

// The numeric arguments of the command. Returns false (and leaves `out` alone) when the line does
// not hold the command. The first number stands at the command's fixed offset from its keyword,
// each further one after the next comma; unreadable numbers are 0.
bool ReadKeyReals(std::string_view line, KeyCommand command, double* out, int count);
bool ReadKeyInts(std::string_view line, KeyCommand command, int32_t* out, int count);

// Effect1's EType and ETime, searched from the Effect1 keyword to the end of the line. Each flag
// tells whether its keyword was present; the values are only written when it was.
struct Effect1Values {
    bool hasType = false;
    bool hasTime = false;
    int32_t type = 0;
    int32_t time = 0;
};
bool ReadEffect1(std::string_view line, Effect1Values& out);

}  // namespace velmora::scene
