#include "scene/key_script.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace velmora::scene {
namespace {

TEST(KeyScript, SplitsLinesAndReadsFrames) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<int32_t> frames;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"two lines",
         "key(0,show)\r\nkey(5,hide)\r\n",
         {0, 5},
         {"key(0,show)\r\n", "key(5,hide)\r\n"}},
        {"last line without CR LF",
         "key(0,show)\r\nkey(7,hide)",
         {0, 7},
         {"key(0,show)\r\n", "key(7,hide)\r\n"}},
        {"fragment without key dropped", "key(0,show)\r\nxyz", {0}, {"key(0,show)\r\n"}},
        {"empty line ends the scan",
         "key(0,show)\r\n\r\nkey(9,hide)\r\n",
         {0, 0},
         {"key(0,show)\r\n", "\r\nkey(9,hide)\r\n\r\n"}},
        {"spaces before the frame", "key(  12,show)\r\n", {12}, {"key(  12,show)\r\n"}},
        {"any first four characters", "abcd-3,show\r\n", {-3}, {"abcd-3,show\r\n"}},
        {"empty text", "", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KeyTable table;
        table.Parse("key(99,old)\r\n");  // a parse replaces what was there
        table.Parse(c.text);
        EXPECT_EQ(table.keyFrames, c.frames);
        EXPECT_EQ(SplitKeyLines(c.text), c.lines);
        EXPECT_EQ(table.keyCount, static_cast<int32_t>(c.frames.size()));
    }
}

TEST(KeyScript, FindsTheCurrentAndTheNextKey) {
    KeyTable table;
    table.Parse("key(0)\r\nkey(5)\r\nkey(5)\r\nkey(9)\r\n");
    // The current key is the last one whose frame is not after the given frame. Of the two keys at
    // frame 5 the later one, index 2, is chosen. Frame -3 lies before the first key and still
    // gives index 0.
    const std::pair<int32_t, int32_t> current[] = {{4, 0}, {5, 2},   {8, 2},
                                                   {9, 3}, {100, 3}, {-3, 0}};
    for (auto [frame, index] : current)
        EXPECT_EQ(table.FindKeyIndex(frame), index) << frame;
    // An empty table also answers 0, so the result alone does not prove that a key exists;
    // keyCount tells.
    EXPECT_EQ(KeyTable{}.FindKeyIndex(10), 0);

    KeyTable two, three;
    two.Parse("key(0)\r\nkey(5)\r\n");
    three.Parse("key(0)\r\nkey(5)\r\nkey(9)\r\n");
    // With two keys there is no next key even from index 0, while a table of three gives 1 from 0
    // and 2 from 1.
    EXPECT_EQ(two.NextKeyIndex(0), KeyTable::kNoKey);
    EXPECT_EQ(two.NextKeyIndex(1), KeyTable::kNoKey);
    EXPECT_EQ(three.NextKeyIndex(0), 1);
    EXPECT_EQ(three.NextKeyIndex(1), 2);
    EXPECT_EQ(three.NextKeyIndex(2), KeyTable::kNoKey);
}

// Most commands count only with a comma directly before the word. Loop and LoopStop also need
// something after them: loop alone is not found but loop,play is, and loopstop needs the stop that
// follows. Move and HideAnywhere are found without a comma.
TEST(KeyScript, MatchingRules) {
    struct Case {
        const char* line;
        KeyCommand command;
        // Passed on to HasKeyCommand. The two xplay cases show its effect: with it set, Play is
        // found even where no comma stands directly before the word.
        bool looping;
        bool found;
    };
    const Case cases[] = {
        {"key(1,show)\r\n", KeyCommand::Show, false, true},
        {"key(1, show)\r\n", KeyCommand::Show, false, false},  // a space defeats it
        {"key(1)show\r\n", KeyCommand::Show, false, false},    // no comma at all
        {"key(1,move(0,0),hide)\r\n", KeyCommand::Hide, false, true},
        {"key(1,xhide)\r\n", KeyCommand::Hide, false, false},
        {"key(1,xhide)\r\n", KeyCommand::HideAnywhere, false, true},
        {"key(1)hide\r\n", KeyCommand::HideAnywhere, false, true},
        {"key(1)move(3,4)\r\n", KeyCommand::Move, false, true},
        {"key(1,mftion(2,2))\r\n", KeyCommand::Mftion, false, true},
        {"key(1)mftion(2,2)\r\n", KeyCommand::MftionTarget, false, false},
        {"key(1,loopstop,stop)\r\n", KeyCommand::LoopStop, false, true},
        {"key(1,loopstop,stop)\r\n", KeyCommand::Stop, false, true},
        {"key(1,loopstop)\r\n", KeyCommand::LoopStop, false, false},
        {"key(1,loopstop)\r\n", KeyCommand::Stop, false, false},
        {"key(1,stop)\r\n", KeyCommand::Stop, false, true},
        {"key(1,loop)\r\n", KeyCommand::Loop, false, false},
        {"key(1,loop,play)\r\n", KeyCommand::Loop, false, true},
        {"key(1,loop,play)\r\n", KeyCommand::Play, false, true},
        {"key(1,xplay)\r\n", KeyCommand::Play, false, false},
        {"key(1,xplay)\r\n", KeyCommand::Play, true, true},
        {"key(1,pouse)\r\n", KeyCommand::Pouse, false, true},
        {"key(1,volume(-50))\r\n", KeyCommand::Volume, false, true},
        {"key(1)volume(-50)\r\n", KeyCommand::VolumeTarget, false, false},
        {"key(1)x,volume(-50)\r\n", KeyCommand::VolumeTarget, false, true},
        {"key(1,ViewRectKey(1,2,3,4))\r\n", KeyCommand::ViewRectKey, false, true},
        {"key(1)ViewRectKey(1,2,3,4)\r\n", KeyCommand::ViewRectKey, false, false},
        {"key(0,spline)\r\n", KeyCommand::Spline, false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HasKeyCommand(c.line, c.command, c.looping), c.found)
            << c.line << " command " << static_cast<int>(c.command);
    }
}

TEST(KeyScript, ReadsNumbersAtFixedOffsets) {
    // Starts from values that do not occur in the lines, so a number that was not written would be
    // noticed.
    double xy[2] = {9, 9};
    EXPECT_TRUE(ReadKeyReals("key(3,show,move(-12.500,40.250),mftion(1.5,2))\r\n", KeyCommand::Move,
                             xy, 2));
    EXPECT_DOUBLE_EQ(xy[0], -12.5);
    EXPECT_DOUBLE_EQ(xy[1], 40.25);
    // Both numbers belong to the command asked for; a move earlier on a line, or its absence,
    // makes no difference to mftion.
    EXPECT_TRUE(ReadKeyReals("key(3,mftion(1.5,2))\r\n", KeyCommand::Mftion, xy, 2));
    EXPECT_DOUBLE_EQ(xy[0], 1.5);
    EXPECT_DOUBLE_EQ(xy[1], 2.0);
    // A second number without a comma to find reads as 0.
    EXPECT_TRUE(ReadKeyReals("key(3,mftion(1.5)\r\n", KeyCommand::Mftion, xy, 2));
    EXPECT_DOUBLE_EQ(xy[1], 0.0);
    double o = 7;
    // When the command is missing the call returns false and leaves the output alone, so a caller
    // can preset a default and keep it.
    EXPECT_FALSE(ReadKeyReals("key(3,show)\r\n", KeyCommand::Opacity, &o, 1));
    EXPECT_DOUBLE_EQ(o, 7);
    EXPECT_TRUE(ReadKeyReals("key(3,opacity(0.250000))\r\n", KeyCommand::Opacity, &o, 1));
    EXPECT_DOUBLE_EQ(o, 0.25);

    int32_t rect[4] = {};
    // The fourth field is the letter x, which reads as 0. The call still returns true, so the
    // result tells that the command was found, not that its fields were valid numbers.
    EXPECT_TRUE(
        ReadKeyInts("key(1,ViewRectKey(10,-20,300,x))\r\n", KeyCommand::ViewRectKey, rect, 4));
    EXPECT_EQ(rect[0], 10);
    EXPECT_EQ(rect[1], -20);
    EXPECT_EQ(rect[2], 300);
    EXPECT_EQ(rect[3], 0);
    int32_t ms = 0;
    EXPECT_TRUE(ReadKeyInts("key(1,cgrposset(1500))\r\n", KeyCommand::CgrPosSet, &ms, 1));
    EXPECT_EQ(ms, 1500);
    int32_t volume = 0;
    // The search goes to the balance keyword itself, past the -2500 of the volume on the same
    // line.
    EXPECT_TRUE(
        ReadKeyInts("key(1,volume(-2500),balance(300))\r\n", KeyCommand::Balance, &volume, 1));
    EXPECT_EQ(volume, 300);
}

// An Effect1 line and what reading it gives.
struct Effect1Case {
    const char* line;
    bool found, hasType, hasTime;
    int32_t type, time;
};

TEST(KeyScript, Effect1KeywordsAreSearchedToTheEndOfTheLine) {
    const Effect1Case cases[] = {
        {"key(1,show,Effect1(EType3,ETime-1500))\r\n", true, true, true, 3, -1500},
        {"key(1,Effect1(EType2),ETime700)\r\n", true, true, true, 2, 700},
        {"key(1,Effect1(ETime400))\r\n", true, false, true, 0, 400},
        {"key(1,ETime400,Effect1(EType1))\r\n", true, true, false, 1, 0},
        {"key(1,show)\r\n", false, false, false, 0, 0},
    };
    for (const Effect1Case& c : cases) {
        SCOPED_TRACE(c.line);
        Effect1Values v;
        EXPECT_EQ(ReadEffect1(c.line, v), c.found);
        EXPECT_EQ(v.hasType, c.hasType);
        EXPECT_EQ(v.hasTime, c.hasTime);
        EXPECT_EQ(v.type, c.type);
        EXPECT_EQ(v.time, c.time);
    }
}

// Bits, so that -0 and 0 differ.
bool SameReal(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// What a typed key answers for each command of a line, against what the rules give: where each
// keyword is searched, the comma before it, the fixed offset of its first number and the comma
// before each further one, and the C library's reading of the numbers.
TEST(KeyScript, TypedKeysFollowTheMatchingRules) {
    struct Expect {
        KeyCommand command;
        bool found;
        std::vector<double> numbers = {};  // integers for the commands that take them
        bool looping = false;
    };
    struct Case {
        const char* name;
        std::string text;  // a one-line script
        std::vector<Expect> expects;
    };
    using C = KeyCommand;
    const Case cases[] = {
        {"loopstop as the last command is neither loopstop nor stop",
         "key(1,loopstop)\r\n",
         {{C::LoopStop, false}, {C::Stop, false}, {C::Loop, false}}},
        {"loopstop then stop is both",
         "key(1,loopstop,stop)\r\n",
         {{C::LoopStop, true}, {C::Stop, true}, {C::Loop, false}}},
        {"a stop of its own after loopstop and play",
         "key(1,loopstop,play,stop)\r\n",
         {{C::Stop, true}, {C::Play, true}}},
        {"stop after another letter", "key(1,xstop)\r\n", {{C::Stop, false}}},
        {"loop needs the comma after it",
         "key(1,loop,play)\r\n",
         {{C::Loop, true}, {C::LoopStop, false}, {C::Play, true}}},
        {"play without its comma only while looping and playing",
         "key(1,xplay)\r\n",
         {{C::Play, false}, {C::Play, true, {}, true}}},
        {"play with its comma either way",
         "key(1,play(0,30))\r\n",
         {{C::Play, true}, {C::Play, true, {}, true}}},
        {"play before the first comma is not searched",
         "key(1)play,x\r\n",
         {{C::Play, false}, {C::Play, false, {}, true}}},
        {"hide inside a word counts only in backward searches",
         "key(1,xhide)\r\n",
         {{C::Hide, false}, {C::HideAnywhere, true}, {C::Show, false}}},
        {"a space after the comma defeats a keyword",
         "key(1, show,move(1,2))\r\n",
         {{C::Show, false}, {C::Move, true, {1, 2}}}},
        {"move is searched in the whole line without a comma",
         "key(1)move(3.5,-4)\r\n",
         {{C::Move, true, {3.5, -4}}, {C::Show, false}}},
        {"a move without its parenthesis is none", "key(1,move[5,6])\r\n", {{C::Move, false}}},
        {"the offset skips whatever follows the keyword",
         "key(1,mftionX7,8)\r\n",
         {{C::Mftion, true, {7, 8}}, {C::MftionTarget, true, {7, 8}}}},
        {"the target's first match lacks its comma, the current key's later one has it",
         "key(1)mftion(2,3),mftion(4,5)\r\n",
         {{C::Mftion, true, {4, 5}}, {C::MftionTarget, false}}},
        {"the target is searched before the first comma too",
         "key(1)x,opacity(0.5)\r\n",
         {{C::Opacity, true, {0.5}}, {C::OpacityTarget, true, {0.5}}}},
        {"a second opacity after the comma is the current key's only",
         "key(1)opacity(0.5),opacity(0.25)\r\n",
         {{C::Opacity, true, {0.25}}, {C::OpacityTarget, false}}},
        {"reals read exponents, integers stop at them",
         "key(1,mftion(1e3,2.5E-1),volume(1e3))\r\n",
         {{C::Mftion, true, {1000, 0.25}}, {C::Volume, true, {1}}, {C::VolumeTarget, true, {1}}}},
        {"a negative zero and a hexadecimal number",
         "key(1,move( -0,0x10))\r\n",
         {{C::Move, true, {-0.0, 0.0}}}},
        {"leading blanks before the numbers",
         "key(1,opacity(   0.5),cgrposset(\t-12),balance(  +7))\r\n",
         {{C::Opacity, true, {0.5}}, {C::CgrPosSet, true, {-12}}, {C::Balance, true, {7}}}},
        {"each further number follows the next comma",
         "key(1,ViewRectKey(10 20,30))\r\n",
         {{C::ViewRectKey, true, {10, 30, 0, 0}}}},
        {"ViewRectKey needs its comma",
         "key(1)ViewRectKey(1,2,3,4)\r\n",
         {{C::ViewRectKey, false}}},
        {"cgrposset is found without a comma",
         "key(1)cgrposset(1500)\r\n",
         {{C::CgrPosSet, true, {1500}}}},
        {"balance and volume apart",
         "key(1,volume(-2500),balance(300))\r\n",
         {{C::Volume, true, {-2500}}, {C::Balance, true, {300}}, {C::BalanceTarget, true, {300}}}},
        {"a last line without CR LF",
         "key(3,show,move(1.5,2.5)",
         {{C::Show, true}, {C::Move, true, {1.5, 2.5}}}},
        {"a number cut off by the end of the text", "key(3,volume(", {{C::Volume, true, {0}}}},
        {"before the first comma only the whole-line searches find",
         "key(1)showhide move(1,1)spline\r\n",
         {{C::Show, false},
          {C::Hide, false},
          {C::HideAnywhere, true},
          {C::Move, true, {1, 1}},
          {C::Spline, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KeyTable table;
        table.Parse(c.text);
        ASSERT_EQ(table.keyCount, 1);
        for (const Expect& e : c.expects) {
            SCOPED_TRACE(static_cast<int>(e.command));
            EXPECT_EQ(table.Has(0, e.command, e.looping), e.found);
            const size_t count = static_cast<size_t>(KeyArgumentCount(e.command));
            if (KeyNumbersOf(e.command) == KeyNumbers::Reals) {
                std::vector<double> read(count, 99.0);
                EXPECT_EQ(table.ReadReals(0, e.command, read), e.found);
                if (e.found) {
                    ASSERT_EQ(read.size(), e.numbers.size());
                    for (size_t k = 0; k < count; ++k)
                        EXPECT_TRUE(SameReal(read[k], e.numbers[k])) << k << ": " << read[k];
                } else {
                    EXPECT_EQ(read, std::vector<double>(count, 99.0));  // left alone
                }
            } else if (KeyNumbersOf(e.command) == KeyNumbers::Ints) {
                std::vector<int32_t> read(count, 99);
                EXPECT_EQ(table.ReadInts(0, e.command, read), e.found);
                std::vector<int32_t> expected(count, 99);
                if (e.found) {
                    ASSERT_EQ(e.numbers.size(), count);
                    for (size_t k = 0; k < count; ++k)
                        expected[k] = static_cast<int32_t>(e.numbers[k]);
                }
                EXPECT_EQ(read, expected);
            }
        }
        // Every command, whether the case names it or not, as the text of the line answers.
        const std::string line = SplitKeyLines(c.text).at(0);
        for (int k = 0; k < kKeyCommandCount; ++k) {
            const auto command = static_cast<KeyCommand>(k);
            for (bool looping : {false, true})
                EXPECT_EQ(table.Has(0, command, looping), HasKeyCommand(line, command, looping))
                    << k;
            double typed[4] = {}, text[4] = {};
            int32_t typedInts[4] = {}, textInts[4] = {};
            const int count = KeyArgumentCount(command);
            if (KeyNumbersOf(command) == KeyNumbers::Reals) {
                EXPECT_EQ(table.ReadReals(0, command, typed),
                          ReadKeyReals(line, command, text, count));
                for (int n = 0; n < 4; ++n)
                    EXPECT_TRUE(SameReal(typed[n], text[n])) << k << " number " << n;
            } else if (KeyNumbersOf(command) == KeyNumbers::Ints) {
                EXPECT_EQ(table.ReadInts(0, command, typedInts),
                          ReadKeyInts(line, command, textInts, count));
                EXPECT_EQ(std::vector<int32_t>(typedInts, typedInts + 4),
                          std::vector<int32_t>(textInts, textInts + 4))
                    << k;
            }
        }
    }
}

TEST(KeyScript, TypedEffect1KeepsWhatAnEarlierLineFound) {
    // Values an absent keyword leaves alone carry over, as the backward search needs.
    const Effect1Case cases[] = {
        {"key(1,Effect1(EType2),ETime700)\r\n", true, true, true, 2, 700},
        {"key(1,ETime400,Effect1(EType1))\r\n", true, true, false, 1, 13},
        {"key(1,Effect1(ETypex,ETime-5))\r\n", true, true, true, 0, -5},
        {"key(1,Effect1()\r\n", true, false, false, 11, 13},
        {"key(1,Effect1EType3)\r\n", false, false, false, 11, 13},
    };
    for (const Effect1Case& c : cases) {
        SCOPED_TRACE(c.line);
        KeyTable table;
        table.Parse(std::string("key(0)\r\n") + c.line);
        Effect1Values v{false, false, 11, 13};
        EXPECT_EQ(table.ReadEffect1(1, v), c.found);
        EXPECT_EQ(table.Has(1, KeyCommand::Effect1), c.found);
        EXPECT_EQ(v.hasType, c.hasType);
        EXPECT_EQ(v.hasTime, c.hasTime);
        EXPECT_EQ(v.type, c.type);
        EXPECT_EQ(v.time, c.time);
        EXPECT_EQ(table.LastEffectLineUpTo(1), c.found ? 1 : -1);
        EXPECT_EQ(table.LastEffectLineUpTo(0), -1);
    }
}

TEST(KeyScript, KeysOfAScriptKeepTheirOwnNumbers) {
    // Keys with different sets of commands side by side: each reads its own numbers, not a
    // neighbour's, and the Effect1 lines are found from any later line.
    KeyTable table;
    table.Parse(
        "key(0,hide,move(1,2))\r\n"
        "key(10,show,ViewRectKey(1,2,3,4),Effect1(EType5,ETime300))\r\n"
        "key(20,mftion(2,3),opacity(0.5),volume(-7))\r\n"
        "key(30,show)\r\n"
        "key(40,move(9,8),Effect1(EType1,ETime-100),balance(4))\r\n");
    ASSERT_EQ(table.keyCount, 5);
    EXPECT_EQ(table.keyFrames, (std::vector<int32_t>{0, 10, 20, 30, 40}));
    double xy[2];
    ASSERT_TRUE(table.ReadReals(0, KeyCommand::Move, xy));
    EXPECT_EQ(xy[0], 1);
    EXPECT_EQ(xy[1], 2);
    ASSERT_TRUE(table.ReadReals(4, KeyCommand::Move, xy));
    EXPECT_EQ(xy[0], 9);
    EXPECT_EQ(xy[1], 8);
    EXPECT_FALSE(table.ReadReals(3, KeyCommand::Move, xy));
    int32_t rect[4];
    ASSERT_TRUE(table.ReadInts(1, KeyCommand::ViewRectKey, rect));
    EXPECT_EQ(std::vector<int32_t>(rect, rect + 4), (std::vector<int32_t>{1, 2, 3, 4}));
    double m[2], o;
    ASSERT_TRUE(table.ReadReals(2, KeyCommand::MftionTarget, m));
    EXPECT_EQ(m[1], 3);
    ASSERT_TRUE(table.ReadReals(2, KeyCommand::Opacity, {&o, 1}));
    EXPECT_EQ(o, 0.5);
    int32_t v = 0;
    ASSERT_TRUE(table.ReadInts(2, KeyCommand::VolumeTarget, {&v, 1}));
    EXPECT_EQ(v, -7);
    ASSERT_TRUE(table.ReadInts(4, KeyCommand::Balance, {&v, 1}));
    EXPECT_EQ(v, 4);
    Effect1Values late, early;
    ASSERT_TRUE(table.ReadEffect1(4, late));
    EXPECT_EQ(late.type, 1);
    EXPECT_EQ(late.time, -100);
    ASSERT_TRUE(table.ReadEffect1(1, early));
    EXPECT_EQ(early.type, 5);
    EXPECT_EQ(early.time, 300);
    const std::pair<int32_t, int32_t> lastEffect[] = {{-1, -1}, {0, -1}, {1, 1},
                                                      {3, 1},   {4, 4},  {9, 4}};
    for (auto [index, line] : lastEffect)
        EXPECT_EQ(table.LastEffectLineUpTo(index), line) << index;
}

}  // namespace
}  // namespace velmora::scene
