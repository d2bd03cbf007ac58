#include "scene/key_script.h"

#include <gtest/gtest.h>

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
    const std::pair<int32_t, int32_t> current[] = {{4, 0}, {5, 2},   {8, 2},
                                                   {9, 3}, {100, 3}, {-3, 0}};
    for (auto [frame, index] : current)
        EXPECT_EQ(table.FindKeyIndex(frame), index) << frame;
    EXPECT_EQ(KeyTable{}.FindKeyIndex(10), 0);

    KeyTable two, three;
    two.Parse("key(0)\r\nkey(5)\r\n");
    three.Parse("key(0)\r\nkey(5)\r\nkey(9)\r\n");
    EXPECT_EQ(two.NextKeyIndex(0), KeyTable::kNoKey);
    EXPECT_EQ(two.NextKeyIndex(1), KeyTable::kNoKey);
    EXPECT_EQ(three.NextKeyIndex(0), 1);
    EXPECT_EQ(three.NextKeyIndex(1), 2);
    EXPECT_EQ(three.NextKeyIndex(2), KeyTable::kNoKey);
}

TEST(KeyScript, MatchingRules) {
    struct Case {
        const char* line;
        KeyCommand command;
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
    double xy[2] = {9, 9};
    EXPECT_TRUE(ReadKeyReals("key(3,show,move(-12.500,40.250),mftion(1.5,2))\r\n", KeyCommand::Move,
                             xy, 2));
    EXPECT_DOUBLE_EQ(xy[0], -12.5);
    EXPECT_DOUBLE_EQ(xy[1], 40.25);
    EXPECT_TRUE(ReadKeyReals("key(3,mftion(1.5,2))\r\n", KeyCommand::Mftion, xy, 2));
    EXPECT_DOUBLE_EQ(xy[0], 1.5);
    EXPECT_DOUBLE_EQ(xy[1], 2.0);
    // A second number without a comma to find reads as 0.
    EXPECT_TRUE(ReadKeyReals("key(3,mftion(1.5)\r\n", KeyCommand::Mftion, xy, 2));
    EXPECT_DOUBLE_EQ(xy[1], 0.0);
    double o = 7;
    EXPECT_FALSE(ReadKeyReals("key(3,show)\r\n", KeyCommand::Opacity, &o, 1));
    EXPECT_DOUBLE_EQ(o, 7);
    EXPECT_TRUE(ReadKeyReals("key(3,opacity(0.250000))\r\n", KeyCommand::Opacity, &o, 1));
    EXPECT_DOUBLE_EQ(o, 0.25);

    int32_t rect[4] = {};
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
    EXPECT_TRUE(
        ReadKeyInts("key(1,volume(-2500),balance(300))\r\n", KeyCommand::Balance, &volume, 1));
    EXPECT_EQ(volume, 300);
}

TEST(KeyScript, Effect1KeywordsAreSearchedToTheEndOfTheLine) {
    struct Case {
        const char* line;
        bool found, hasType, hasTime;
        int32_t type, time;
    };
    const Case cases[] = {
        {"key(1,show,Effect1(EType3,ETime-1500))\r\n", true, true, true, 3, -1500},
        {"key(1,Effect1(EType2),ETime700)\r\n", true, true, true, 2, 700},
        {"key(1,Effect1(ETime400))\r\n", true, false, true, 0, 400},
        {"key(1,ETime400,Effect1(EType1))\r\n", true, true, false, 1, 0},
        {"key(1,show)\r\n", false, false, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Effect1Values v;
        EXPECT_EQ(ReadEffect1(c.line, v), c.found);
        EXPECT_EQ(v.hasType, c.hasType);
        EXPECT_EQ(v.hasTime, c.hasTime);
        EXPECT_EQ(v.type, c.type);
        EXPECT_EQ(v.time, c.time);
    }
}

}  // namespace
}  // namespace velmora::scene
