#include "package/log_font.h"

#include <gtest/gtest.h>

#include <string>

namespace velmora::package {
namespace {

// The face name field is 32 bytes and its name must end with a zero inside them: a reader of
// the field stops at the zero, and one that does not find it reads on into the colours.
TEST(LogFontTest, TheFaceNameKeepsItsTerminatingZero) {
    struct Case {
        const char* name;
        std::string face;
        std::string stored;  // what the field holds before its zero
    };
    const std::string ascii40(40, 'F');
    // "ゴ" in cp932 is 83 53: sixteen of them are 32 bytes.
    std::string gothic16;
    for (int i = 0; i < 16; ++i) {
        gothic16 += "\x83\x53";
    }
    const Case cases[] = {
        {"empty", "", ""},
        {"short", "Arial", "Arial"},
        {"thirtyOne", ascii40.substr(0, 31), ascii40.substr(0, 31)},
        {"thirtyTwo", ascii40.substr(0, 32), ascii40.substr(0, 31)},
        {"forty", ascii40, ascii40.substr(0, 31)},
        // Fifteen whole characters fit in 31 bytes; the sixteenth is not cut in half.
        {"twoByteCharacters", gothic16, gothic16.substr(0, 30)},
        {"oddThenTwoByte", "A" + gothic16, "A" + gothic16.substr(0, 30)},
    };
    for (const Case& c : cases) {
        LogFont font;
        font.faceName = c.face;
        font.height = -16;
        const auto bytes = EncodeLogFont(font);
        const std::size_t length = c.stored.size();
        EXPECT_EQ(std::string(bytes.begin() + 28, bytes.begin() + 28 + length), c.stored) << c.name;
        for (std::size_t i = 28 + length; i < kLogFontSize; ++i) {
            EXPECT_EQ(bytes[i], 0) << c.name << " byte " << i;
        }
        EXPECT_EQ(DecodeLogFont(bytes).faceName, c.stored) << c.name;
        EXPECT_EQ(DecodeLogFont(bytes).height, -16) << c.name;
    }
}

}  // namespace
}  // namespace velmora::package
