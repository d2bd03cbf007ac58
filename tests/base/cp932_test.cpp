#include "base/cp932.h"

#include <gtest/gtest.h>

namespace velmora::base {
namespace {

TEST(Cp932, RoundTripsJapanese) {
    const std::string cp932 = "\x94\x83\x82\xc1\x82\xc4\x82\xcb";  // 買ってね
    EXPECT_EQ(Cp932ToUtf8(cp932), "買ってね");
    EXPECT_EQ(Utf8ToCp932("買ってね"), cp932);
    EXPECT_EQ(Cp932ToUtf8("\xb1\xcc\xdf"), "ｱﾌﾟ");  // half-width katakana are single bytes
}

TEST(Cp932, AByteThatDoesNotConvertKeepsTheRest) {
    // 0xA0 is unassigned in cp932; a lead byte at the very end is cut short.
    EXPECT_EQ(Cp932ToUtf8("ab\xa0" "cd"), "ab\xEF\xBF\xBD" "cd");
    EXPECT_EQ(Cp932ToUtf8("xy\x82"), "xy\xEF\xBF\xBD");
    EXPECT_EQ(Utf8ToCp932("a\xF0\x9F\x98\x80z"), "a?z");  // an emoji has no cp932 form
}

TEST(Cp932, Utf16LeFromResources) {
    const std::string utf16("S\0c\0r\0", 6);
    EXPECT_EQ(Utf16LeToCp932(utf16), "Scr");
}

}  // namespace
}  // namespace velmora::base
