#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace velmora::scene {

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
inline constexpr int kKeyCommandCount = static_cast<int>(KeyCommand::Spline) + 1;

// What a command's arguments are read as, and how many of them it takes. Effect1's numbers follow
// keywords of their own (ReadEffect1).
enum class KeyNumbers { None, Reals, Ints };
constexpr KeyNumbers KeyNumbersOf(KeyCommand command) {
    switch (command) {
        case KeyCommand::Move:
        case KeyCommand::Mftion:
        case KeyCommand::MftionTarget:
        case KeyCommand::Opacity:
        case KeyCommand::OpacityTarget:
            return KeyNumbers::Reals;
        case KeyCommand::CgrPosSet:
        case KeyCommand::ViewRectKey:
        case KeyCommand::Volume:
        case KeyCommand::VolumeTarget:
        case KeyCommand::Balance:
        case KeyCommand::BalanceTarget:
            return KeyNumbers::Ints;
        default:
            return KeyNumbers::None;
    }
}
constexpr int KeyArgumentCount(KeyCommand command) {
    switch (command) {
        case KeyCommand::Move:
        case KeyCommand::Mftion:
        case KeyCommand::MftionTarget:
            return 2;
        case KeyCommand::ViewRectKey:
            return 4;
        default:
            return KeyNumbersOf(command) == KeyNumbers::None ? 0 : 1;
    }
}

// The matching rules searched on the text of one key line. A key table reads each of its lines
// once through these and evaluation asks the table's typed keys; the text form stays the
// reference the typed keys are checked against.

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

// Where FindKeyCommand finds every command in `line`, Play's also with the relaxation, in one
// reading of the line.
struct KeyLineMatches {
    std::array<size_t, kKeyCommandCount> at;
    size_t playRelaxed;
};
KeyLineMatches MatchKeyLine(std::string_view line);
// The readers above for a command already found at `at`.
void ReadKeyRealsAt(std::string_view line, KeyCommand command, size_t at, double* out, int count);
void ReadKeyIntsAt(std::string_view line, KeyCommand command, size_t at, int32_t* out, int count);
void ReadEffect1At(std::string_view line, size_t at, Effect1Values& out);

}  // namespace velmora::scene
