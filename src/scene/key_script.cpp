#include "scene/key_script.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>

#include "base/c_numbers.h"

namespace velmora::scene {
namespace {

constexpr std::string_view kCrLf = "\r\n";
constexpr size_t npos = std::string_view::npos;

// The flags of a typed key: one per KeyCommand, then these.
constexpr int kPlayRelaxedFlag = kKeyCommandCount;  // Play while looping and playing
constexpr int kEffectTypeFlag = kKeyCommandCount + 1;
constexpr int kEffectTimeFlag = kKeyCommandCount + 2;
constexpr int kFlagCount = kKeyCommandCount + 3;
static_assert(kFlagCount <= 32);

constexpr uint32_t Bit(int flag) {
    return uint32_t{1} << flag;
}
constexpr int FlagOf(KeyCommand command) {
    return static_cast<int>(command);
}

// The command whose numbers answer for `command`. A target command counts only where a comma
// precedes the first match of its keyword; the current command, searched from the line's first
// comma on, then finds that same match. So a line holding the target holds the current command
// at the same place, and the key keeps their numbers once.
constexpr KeyCommand NumbersHolder(KeyCommand command) {
    switch (command) {
        case KeyCommand::MftionTarget:
            return KeyCommand::Mftion;
        case KeyCommand::OpacityTarget:
            return KeyCommand::Opacity;
        case KeyCommand::VolumeTarget:
            return KeyCommand::Volume;
        case KeyCommand::BalanceTarget:
            return KeyCommand::Balance;
        default:
            return command;
    }
}

constexpr int WordsOf(int flag) {
    if (flag == kEffectTypeFlag || flag == kEffectTimeFlag)
        return 1;
    if (flag >= kKeyCommandCount)
        return 0;
    const auto command = static_cast<KeyCommand>(flag);
    if (NumbersHolder(command) != command)
        return 0;
    const int perNumber = KeyNumbersOf(command) == KeyNumbers::Reals  ? 2
                          : KeyNumbersOf(command) == KeyNumbers::Ints ? 1
                                                                      : 0;
    return perNumber * KeyArgumentCount(command);
}

// The flags whose count of words has bit b set, for b = 0 .. 3: the words before a flag are then
// a few population counts.
constexpr std::array<uint32_t, 4> kWordBits = [] {
    std::array<uint32_t, 4> masks{};
    for (int flag = 0; flag < kFlagCount; ++flag) {
        for (int b = 0; b < 4; ++b) {
            if ((WordsOf(flag) >> b) & 1)
                masks[static_cast<size_t>(b)] |= Bit(flag);
        }
    }
    return masks;
}();
static_assert([] {
    for (int flag = 0; flag < kFlagCount; ++flag) {
        if (WordsOf(flag) >= 16)
            return false;
    }
    return true;
}());
constexpr int kMostWordsPerKey = [] {
    int words = 0;
    for (int flag = 0; flag < kFlagCount; ++flag)
        words += WordsOf(flag);
    return words;
}();

uint32_t WordsBefore(uint32_t flags, int flag) {
    const uint32_t below = flags & (Bit(flag) - 1);
    uint32_t words = 0;
    for (size_t b = 0; b < kWordBits.size(); ++b)
        words += static_cast<uint32_t>(std::popcount(below & kWordBits[b])) << b;
    return words;
}

void AppendReals(std::vector<uint32_t>& words, const double* values, int count) {
    for (int k = 0; k < count; ++k) {
        uint32_t pair[2];
        std::memcpy(pair, &values[k], sizeof pair);
        words.push_back(pair[0]);
        words.push_back(pair[1]);
    }
}

void AppendInt(std::vector<uint32_t>& words, int32_t value) {
    words.push_back(static_cast<uint32_t>(value));
}

int32_t IntOf(uint32_t word) {
    return static_cast<int32_t>(word);
}

// Calls `visit` with every key line of `text`, each ending in CR LF.
template <typename Visit>
void ForEachKeyLine(std::string_view text, Visit&& visit) {
    std::string_view rest = text;
    for (;;) {
        size_t end = rest.find(kCrLf);
        if (end == 0 || end == npos)
            break;
        const std::string_view line = rest.substr(0, end + kCrLf.size());
        visit(line);
        rest.remove_prefix(line.size());
    }
    // What follows an empty line, or a last line without CR LF, is one more line when it looks
    // like a key at all.
    if (rest.find("key") != npos) {
        std::string line(rest);
        line += kCrLf;
        visit(std::string_view(line));
    }
}

}  // namespace

std::vector<std::string> SplitKeyLines(std::string_view text) {
    std::vector<std::string> lines;
    ForEachKeyLine(text, [&](std::string_view line) { lines.emplace_back(line); });
    return lines;
}

void KeyTable::Parse(std::string_view text) {
    size_t lines = 0;
    ForEachKeyLine(text, [&](std::string_view) { ++lines; });
    keyFrames.clear();
    keys_.clear();
    words_.clear();
    frameCeiling_.clear();
    effectLines_.clear();
    keyFrames.reserve(lines);
    keys_.reserve(lines);
    ForEachKeyLine(text, [&](std::string_view line) { AddLine(line); });
    keyFrames.shrink_to_fit();
    keys_.shrink_to_fit();
    words_.shrink_to_fit();
    effectLines_.shrink_to_fit();
    keyCount = static_cast<int32_t>(keys_.size());
    if (!std::is_sorted(keyFrames.begin(), keyFrames.end())) {
        frameCeiling_.resize(keyFrames.size());
        for (size_t k = 0; k < keyFrames.size(); ++k) {
            frameCeiling_[k] = k == 0 ? keyFrames[k] : std::max(frameCeiling_[k - 1], keyFrames[k]);
        }
    }
}

void KeyTable::AddLine(std::string_view line) {
    // Numbers are found by 32-bit offsets. A key keeps fewer words of numbers than its line has
    // bytes, so only a text beyond 4 GiB, more than any Work holds, reaches their end; its further
    // lines are not read.
    if (words_.size() > std::numeric_limits<uint32_t>::max() - kMostWordsPerKey)
        return;
    TypedKey key;
    key.firstWord = static_cast<uint32_t>(words_.size());
    const KeyLineMatches found = MatchKeyLine(line);
    // Every command's numbers in the order of the flags.
    for (int flag = 0; flag < kKeyCommandCount; ++flag) {
        const auto command = static_cast<KeyCommand>(flag);
        const size_t at = found.at[static_cast<size_t>(flag)];
        if (at == npos)
            continue;
        key.flags |= Bit(flag);
        if (NumbersHolder(command) != command)
            continue;
        const int count = KeyArgumentCount(command);
        if (KeyNumbersOf(command) == KeyNumbers::Reals) {
            double values[4];
            ReadKeyRealsAt(line, command, at, values, count);
            AppendReals(words_, values, count);
        } else if (KeyNumbersOf(command) == KeyNumbers::Ints) {
            int32_t values[4];
            ReadKeyIntsAt(line, command, at, values, count);
            for (int k = 0; k < count; ++k)
                AppendInt(words_, values[k]);
        }
    }
    if (found.playRelaxed != npos)
        key.flags |= Bit(kPlayRelaxedFlag);
    if (const size_t at = found.at[static_cast<size_t>(FlagOf(KeyCommand::Effect1))]; at != npos) {
        Effect1Values effect;
        ReadEffect1At(line, at, effect);
        effectLines_.push_back(static_cast<int32_t>(keys_.size()));
        if (effect.hasType) {
            key.flags |= Bit(kEffectTypeFlag);
            AppendInt(words_, effect.type);
        }
        if (effect.hasTime) {
            key.flags |= Bit(kEffectTimeFlag);
            AppendInt(words_, effect.time);
        }
    }
    keyFrames.push_back(base::AtoI(line.size() > 4 ? line.substr(4) : std::string_view{}));
    keys_.push_back(key);
}

int32_t KeyTable::LinesUpTo(int32_t frame) const {
    const std::vector<int32_t>& ceiling = frameCeiling_.empty() ? keyFrames : frameCeiling_;
    return static_cast<int32_t>(std::upper_bound(ceiling.begin(), ceiling.end(), frame) -
                                ceiling.begin());
}

int32_t KeyTable::FindKeyIndex(int32_t frame) const {
    const int32_t passed = LinesUpTo(frame);
    // The result is 0 both before the first line's frame and on the first line itself; LinesUpTo
    // tells the two apart.
    return passed == 0 ? 0 : passed - 1;
}

int32_t KeyTable::NextKeyIndex(int32_t index) const {
    return keyCount > 2 && index < keyCount - 1 ? index + 1 : kNoKey;
}

int32_t KeyTable::LastEffectLineUpTo(int32_t index) const {
    if (index < 0)
        return -1;
    const auto after = std::upper_bound(effectLines_.begin(), effectLines_.end(), index);
    return after == effectLines_.begin() ? -1 : *(after - 1);
}

bool KeyTable::Has(int32_t index, KeyCommand command, bool loopingAndPlaying) const {
    const uint32_t flags = keys_[static_cast<size_t>(index)].flags;
    const int flag =
        command == KeyCommand::Play && loopingAndPlaying ? kPlayRelaxedFlag : FlagOf(command);
    return (flags & Bit(flag)) != 0;
}

// The first word of the command's numbers in line `index`, or null when the line lacks it.
const uint32_t* KeyTable::NumbersOf(int32_t index, KeyCommand command) const {
    const TypedKey& key = keys_[static_cast<size_t>(index)];
    if ((key.flags & Bit(FlagOf(command))) == 0)
        return nullptr;
    return words_.data() + key.firstWord + WordsBefore(key.flags, FlagOf(NumbersHolder(command)));
}

bool KeyTable::ReadReals(int32_t index, KeyCommand command, std::span<double> out) const {
    if (KeyNumbersOf(command) != KeyNumbers::Reals)
        return false;
    const uint32_t* words = NumbersOf(index, command);
    if (!words)
        return false;
    const size_t count = std::min(out.size(), static_cast<size_t>(KeyArgumentCount(command)));
    for (size_t k = 0; k < count; ++k)
        std::memcpy(&out[k], words + 2 * k, sizeof(double));
    return true;
}

bool KeyTable::ReadInts(int32_t index, KeyCommand command, std::span<int32_t> out) const {
    if (KeyNumbersOf(command) != KeyNumbers::Ints)
        return false;
    const uint32_t* words = NumbersOf(index, command);
    if (!words)
        return false;
    const size_t count = std::min(out.size(), static_cast<size_t>(KeyArgumentCount(command)));
    for (size_t k = 0; k < count; ++k)
        out[k] = IntOf(words[k]);
    return true;
}

bool KeyTable::ReadEffect1(int32_t index, Effect1Values& out) const {
    const TypedKey& key = keys_[static_cast<size_t>(index)];
    if ((key.flags & Bit(FlagOf(KeyCommand::Effect1))) == 0)
        return false;
    const uint32_t* words = words_.data() + key.firstWord;
    if (key.flags & Bit(kEffectTypeFlag)) {
        out.hasType = true;
        out.type = IntOf(words[WordsBefore(key.flags, kEffectTypeFlag)]);
    }
    if (key.flags & Bit(kEffectTimeFlag)) {
        out.hasTime = true;
        out.time = IntOf(words[WordsBefore(key.flags, kEffectTimeFlag)]);
    }
    return true;
}

}  // namespace velmora::scene
