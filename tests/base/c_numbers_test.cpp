#include "base/c_numbers.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string_view>

namespace velmora::base {
namespace {

TEST(CNumbers, AtoIFollowsTheCLibrary) {
    struct Case {
        std::string_view text;
        int32_t expected;
    } cases[] = {
        {"42", 42},          {"  \t-17,3", -17}, {"+8x", 8},          {"", 0},
        {"abc", 0},          {"- 5", 0},         {"0012", 12},        {"99999999999", INT32_MAX},
        {"-99999999999", INT32_MIN},             {"3.9", 3},          {"\n\v\f\r 7", 7},
    };
    for (const Case& c : cases) EXPECT_EQ(AtoI(c.text), c.expected) << c.text;
}

TEST(CNumbers, ReadsOnlyTheViewNotPastIt) {
    std::string_view text("123456", 3);
    EXPECT_EQ(AtoI(text), 123);
}

TEST(CNumbers, StrToLBasesAndConsumedLength) {
    size_t consumed = 99;
    EXPECT_EQ(StrToL("0x1F rest", 0, &consumed), 31);
    EXPECT_EQ(consumed, 4u);
    EXPECT_EQ(StrToL("017", 0), 15);
    EXPECT_EQ(StrToL("ff", 16), 255);
    EXPECT_EQ(StrToL("0xZ", 16, &consumed), 0);
    EXPECT_EQ(consumed, 1u);  // the "0" is read, the "x" is not part of a number
    EXPECT_EQ(StrToL("zz", 10, &consumed), 0);
    EXPECT_EQ(consumed, 0u);
}

TEST(CNumbers, AtoFFractionsExponentsAndLocale) {
    struct Case {
        std::string_view text;
        double expected;
    } cases[] = {
        {"1.5", 1.5}, {" -2.25e2x", -225.0}, {".5", 0.5}, {"+3.", 3.0}, {"1e-2", 0.01},
        {"x1", 0.0},  {"", 0.0},              {"7,5", 7.0},
    };
    // A decimal comma locale must not change what is read.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(AtoF(c.text), c.expected) << c.text;
    std::setlocale(LC_NUMERIC, "C");
    EXPECT_TRUE(std::isinf(AtoF("1e999")));
}

}  // namespace
}  // namespace velmora::base
