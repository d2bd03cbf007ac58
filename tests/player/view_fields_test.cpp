/*
 * Checks how typed text becomes a number within a range, and how stepping moves through frames.
 * The flag beside each value is true when the text does not stand for exactly that value, whether
 * through clamping, stray characters or an empty field.
 */
#include "player/view_fields.h"

#include <gtest/gtest.h>

namespace velmora::player {
namespace {

TEST(ViewFields, FrameFieldReadsTheLeadingNumberAndClamps) {
    struct Case {
        const char* text;
        FieldValue expected;
    };
    for (Case c :
         {Case{"12", {12, false}}, Case{"12a", {12, true}}, Case{"999", {40, true}},
          Case{"0", {1, true}}, Case{"-3", {1, true}}, Case{"", {1, true}}, Case{"abc", {1, true}},
          Case{" 7", {7, true}}, Case{"40", {40, false}}, Case{"99999999999999", {40, true}}}) {
        EXPECT_EQ(ReadClampedField(c.text, 1, 40), c.expected) << '"' << c.text << '"';
    }
}

TEST(ViewFields, VolumeAndBalanceFieldsUseTheirRanges) {
    EXPECT_EQ(ReadClampedField("1200", 0, 1000), (FieldValue{1000, true}));
    EXPECT_EQ(ReadClampedField("-150", -100, 100), (FieldValue{-100, true}));
    EXPECT_EQ(ReadClampedField("-50", -100, 100), (FieldValue{-50, false}));
    // An empty slider range (minimum above maximum) must not break the clamp.
    EXPECT_EQ(ReadClampedField("5", 3, 1).value, 3);
}

TEST(ViewFields, PercentFieldFloorsAtZero) {
    EXPECT_EQ(ReadPercentField("-5"), (FieldValue{0, true}));
    // There is a floor but no ceiling, so 150 passes unchanged.
    EXPECT_EQ(ReadPercentField("150"), (FieldValue{150, false}));
    EXPECT_EQ(ReadPercentField("15x"), (FieldValue{15, true}));
}

TEST(ViewFields, SteppingWrapsAroundTheRange) {
    EXPECT_EQ(SteppedFrame(40, 1, 1, 40), 1);
    EXPECT_EQ(SteppedFrame(1, -1, 1, 40), 40);
    EXPECT_EQ(SteppedFrame(20, 1, 1, 40), 21);
    // The lower end may be 0 as well as 1, so wrapping has to use the given bounds.
    EXPECT_EQ(SteppedFrame(4, 1, 0, 4), 0);
    EXPECT_EQ(SteppedFrame(0, -1, 0, 4), 4);
}

}  // namespace
}  // namespace velmora::player
