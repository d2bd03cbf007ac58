/*
 * Finds commands and their numbers in the text of one key line, driven by a table with one
 * matching rule per command. A lookup takes the first match of the keyword and then tests the
 * character before it. The number readers start at that position plus the rule's offset and step
 * from comma to comma. MatchKeyLine applies every rule to a line in one call, and the "At" readers
 * take the positions it found, so a caller need not search again. Nothing is kept between calls.
 */
#include "scene/key_line.h"

#include "base/c_numbers.h"

namespace velmora::scene {
namespace {

constexpr size_t npos = std::string_view::npos;

enum class Where { AfterFirstComma, WholeLine, FirstLineOnly };

// `needsComma` asks for a comma directly before the keyword. `offset` covers the keyword and one
// separator: "opacity" has seven letters, so its number starts at 8, while "move(" already
// includes its bracket and uses 5.
struct MatchRule {
    std::string_view keyword;
    Where where;
    bool needsComma;
    size_t offset;  // where the first number starts, counted from the keyword
};

// One row per KeyCommand, in the enum's order.
constexpr MatchRule kRules[] = {
    {"show", Where::AfterFirstComma, true, 0},       // Show
    {"hide", Where::AfterFirstComma, true, 0},       // Hide
    {"hide", Where::WholeLine, false, 0},            // HideAnywhere
    {"move(", Where::WholeLine, false, 5},           // Move
    {"mftion", Where::AfterFirstComma, true, 7},     // Mftion
    {"mftion", Where::WholeLine, true, 7},           // MftionTarget
    {"opacity", Where::AfterFirstComma, true, 8},    // Opacity
    {"opacity", Where::WholeLine, true, 8},          // OpacityTarget
    {"cgrposset(", Where::WholeLine, false, 10},     // CgrPosSet
    {"ViewRectKey", Where::WholeLine, true, 12},     // ViewRectKey
    {"Effect1(", Where::WholeLine, false, 8},        // Effect1
    {"loop,", Where::AfterFirstComma, true, 0},      // Loop
    {"loopstop,", Where::AfterFirstComma, true, 0},  // LoopStop
    {"play", Where::AfterFirstComma, true, 0},       // Play
    {"stop", Where::AfterFirstComma, true, 0},       // Stop
    {"pouse", Where::AfterFirstComma, true, 0},      // Pouse
    {"volume", Where::AfterFirstComma, true, 7},     // Volume
    {"volume", Where::WholeLine, true, 7},           // VolumeTarget
    {"balance", Where::AfterFirstComma, true, 8},    // Balance
    {"balance", Where::WholeLine, true, 8},          // BalanceTarget
    {"spline", Where::FirstLineOnly, false, 0},      // Spline
};
// Catches a missing or surplus row, but not two rows swapped. RuleOf indexes by enum value, so a
// new command needs its row at the same place as in KeyCommand.
static_assert(std::size(kRules) == kKeyCommandCount);

const MatchRule& RuleOf(KeyCommand command) {
    return kRules[static_cast<size_t>(command)];
}

// The test of `at` comes first, because a keyword at the very start of the line has no character
// before it to read.
bool CommaBefore(std::string_view line, size_t at) {
    return at > 0 && line[at - 1] == ',';
}

// substr throws when the position lies past the end, which happens when a line breaks off right
// after its keyword. Such a number is read from an empty view instead.
std::string_view From(std::string_view line, size_t at) {
    return at < line.size() ? line.substr(at) : std::string_view{};
}

// The start of every further number: just after the next comma from the previous one.
size_t NextNumber(std::string_view line, size_t previous) {
    // This also catches npos, so once a comma is missing all later numbers stay npos and are read
    // as 0.
    if (previous >= line.size())
        return npos;
    size_t comma = line.find(',', previous);
    return comma == npos ? npos : comma + 1;
}

// FindKeyCommand with the line's first comma already found (npos when it has none).
size_t FindWithComma(std::string_view line, KeyCommand command, bool loopingAndPlaying,
                     size_t firstComma) {
    const MatchRule& rule = RuleOf(command);
    size_t from = 0;
    if (rule.where == Where::AfterFirstComma) {
        if (firstComma == npos)
            return npos;
        from = firstComma + 1;
    }
    // Only the first match counts. In "key 5,xhide,hide" Hide meets the "hide" inside "xhide",
    // sees no comma before it and reports the command as absent.
    size_t at = line.find(rule.keyword, from);
    if (at == npos || !rule.needsComma || CommaBefore(line, at))
        return at;
    if (command == KeyCommand::Play && loopingAndPlaying)
        return at;
    // `at` is at least 1 here, since Stop is searched from behind the first comma. The second
    // search starts on that comma, as it may be the one before "stop". In "key 5,loopstop,stop"
    // the first match is at 10, ",stop" is at 14 and the result is 15.
    if (command == KeyCommand::Stop && line[at - 1] == 'p') {
        // The first "stop" lies inside "loopstop": a stop command of its own follows a comma.
        size_t own = line.find(",stop", from - 1);
        return own == npos ? npos : own + 1;
    }
    return npos;
}

}  // namespace

size_t FindKeyCommand(std::string_view line, KeyCommand command, bool loopingAndPlaying) {
    return FindWithComma(line, command, loopingAndPlaying, line.find(','));
}

KeyLineMatches MatchKeyLine(std::string_view line) {
    const size_t firstComma = line.find(',');
    KeyLineMatches matches;
    // Fills every element of `at`, which has no initial value. Play is then looked up a second
    // time, as its relaxed match can exist where the strict one does not.
    for (size_t c = 0; c < matches.at.size(); ++c)
        matches.at[c] = FindWithComma(line, static_cast<KeyCommand>(c), false, firstComma);
    matches.playRelaxed = FindWithComma(line, KeyCommand::Play, true, firstComma);
    return matches;
}

// `at` must come from a successful search for the same command, and `out` needs room for `count`
// values, all of which are written. "move(10,20" gives 10 and 20; "move(10" gives 10 and 0.
void ReadKeyRealsAt(std::string_view line, KeyCommand command, size_t at, double* out, int count) {
    size_t number = at + RuleOf(command).offset;
    for (int k = 0; k < count; ++k) {
        out[k] = number == npos ? 0.0 : base::AtoF(From(line, number));
        number = NextNumber(line, number);
    }
}

void ReadKeyIntsAt(std::string_view line, KeyCommand command, size_t at, int32_t* out, int count) {
    size_t number = at + RuleOf(command).offset;
    for (int k = 0; k < count; ++k) {
        out[k] = number == npos ? 0 : base::AtoI(From(line, number));
        number = NextNumber(line, number);
    }
}

void ReadEffect1At(std::string_view line, size_t at, Effect1Values& out) {
    // `at` must be a found position, as substr throws on npos. The two keywords are searched
    // independently, so they may stand in either order, and each number is read right behind its
    // five letters.
    std::string_view tail = line.substr(at);
    if (size_t type = tail.find("EType"); type != npos) {
        out.hasType = true;
        out.type = base::AtoI(From(tail, type + 5));
    }
    if (size_t time = tail.find("ETime"); time != npos) {
        out.hasTime = true;
        out.time = base::AtoI(From(tail, time + 5));
    }
}

bool ReadKeyReals(std::string_view line, KeyCommand command, double* out, int count) {
    size_t at = FindKeyCommand(line, command);
    if (at == npos)
        return false;
    ReadKeyRealsAt(line, command, at, out, count);
    return true;
}

bool ReadKeyInts(std::string_view line, KeyCommand command, int32_t* out, int count) {
    size_t at = FindKeyCommand(line, command);
    if (at == npos)
        return false;
    ReadKeyIntsAt(line, command, at, out, count);
    return true;
}

bool ReadEffect1(std::string_view line, Effect1Values& out) {
    size_t at = FindKeyCommand(line, KeyCommand::Effect1);
    if (at == npos)
        return false;
    ReadEffect1At(line, at, out);
    return true;
}

}  // namespace velmora::scene
