/*
 * Pins AtoI, StrToL and AtoF to the C library's reading rules: leading white space is skipped, the
 * longest valid number is read and the rest is ignored. Text without a number gives 0. Where a
 * consumed length is asked for, it counts from the start of the view.
 */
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
        {"42", 42},
        {"  \t-17,3", -17},
        {"+8x", 8},
        {"", 0},
        {"abc", 0},
        {"- 5", 0},
        {"0012", 12},
        {"99999999999", INT32_MAX},
        {"-99999999999", INT32_MIN},
        {"3.9", 3},
        {"\n\v\f\r 7", 7},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AtoI(c.text), c.expected) << c.text;
}

TEST(CNumbers, ReadsOnlyTheViewNotPastIt) {
    // The view ends inside a longer literal, so a reader that looked for a terminating null would
    // return 123456.
    std::string_view text("123456", 3);
    EXPECT_EQ(AtoI(text), 123);
}

TEST(CNumbers, StrToLBasesAndConsumedLength) {
    size_t consumed = 99;
    EXPECT_EQ(StrToL("0x1F rest", 0, &consumed), 31);
    EXPECT_EQ(consumed, 4u);
    // Base 0 takes the base from the prefix: a leading 0 means octal, so 017 is 1 * 8 + 7.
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
        {"1.5", 1.5},   {" -2.25e2x", -225.0}, {".5", 0.5}, {"+3.", 3.0},
        {"1e-2", 0.01}, {"x1", 0.0},           {"", 0.0},   {"7,5", 7.0},
    };
    // A decimal comma locale must not change what is read.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(AtoF(c.text), c.expected) << c.text;
    // The locale belongs to the whole process, so it is put back before other tests run.
    std::setlocale(LC_NUMERIC, "C");
    EXPECT_TRUE(std::isinf(AtoF("1e999")));
}

// Where the number ends follows C's decimal grammar: an exponent counts only with digits, and
// hexadecimal is not read (the "0" before the "x" is the number).
TEST(CNumbers, AtoFStopsWhereTheDecimalNumberEnds) {
    // Skipped white space counts only when a number follows: "\t+4.5" consumes 5, but " ."
    // consumes 0.
    struct Case {
        std::string_view text;
        double expected;
        size_t consumed;
    } cases[] = {
        {"1e", 1.0, 1},   {"2e+", 2.0, 1},    {"3e-1x", 0.3, 4},
        {"0x10", 0.0, 1}, {" .", 0.0, 0},     {"-.25E1", -2.5, 6},
        {"12.", 12.0, 3}, {"1e-400", 0.0, 6}, {"\t+4.5", 4.5, 5},
    };
    for (const Case& c : cases) {
        size_t consumed = 99;
        EXPECT_DOUBLE_EQ(AtoF(c.text, &consumed), c.expected) << c.text;
        EXPECT_EQ(consumed, c.consumed) << c.text;
    }
    size_t consumed = 0;
    EXPECT_TRUE(std::isinf(AtoF("-Infinity", &consumed)) && AtoF("-inf") < 0);
    EXPECT_EQ(consumed, 9u);
    EXPECT_TRUE(std::isnan(AtoF("nan(x1)", &consumed)));
    EXPECT_EQ(consumed, 7u);
    // Without the closing bracket only the three letters belong to the number.
    EXPECT_TRUE(std::isnan(AtoF("NaN(", &consumed)));
    EXPECT_EQ(consumed, 3u);
}

}  // namespace
}  // namespace velmora::base
