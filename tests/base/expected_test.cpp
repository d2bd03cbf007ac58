/*
 * Checks a result type that holds either a value or the reason there is none. A small halving
 * function supplies both outcomes from a table, and the other tests use the same text on both
 * sides, a value that cannot be copied and a reason that is a struct. The last test asks each kind
 * of result for the side it does not hold and expects the process to die.
 */
#include "base/expected.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace velmora::base {
namespace {

Expected<int> Half(int number) {
    // The remainder keeps the sign of the dividend, so -1 % 2 is -1; comparing with 0 catches
    // negative odd numbers as well.
    if (number % 2 != 0) {
        return Unexpected{std::to_string(number) + " is odd"};
    }
    return number / 2;
}

TEST(ExpectedTest, CarriesTheValueOrTheReasonOfEachCall) {
    struct Case {
        int number;
        bool halved;
        int half;
        std::string reason;
    };
    for (const Case& c : {Case{8, true, 4, ""}, Case{0, true, 0, ""}, Case{-6, true, -3, ""},
                          Case{7, false, 0, "7 is odd"}, Case{-1, false, 0, "-1 is odd"}}) {
        SCOPED_TRACE(c.number);
        Expected<int> result = Half(c.number);
        ASSERT_EQ(result.has_value(), c.halved);
        EXPECT_EQ(static_cast<bool>(result), c.halved);
        if (c.halved) {
            EXPECT_EQ(*result, c.half);
        } else {
            EXPECT_EQ(result.error(), c.reason);
        }
    }
}

// A text value and a text reason: which one was meant must survive, whatever the text says.
TEST(ExpectedTest, ATextValueIsNeverTakenForATextReason) {
    Expected<std::string> made = std::string("cannot open");
    Expected<std::string> failed = Unexpected{std::string("cannot open")};
    ASSERT_TRUE(made.has_value());
    EXPECT_EQ(made.value(), "cannot open");
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error(), "cannot open");
}

TEST(ExpectedTest, HandsOverAValueThatCanOnlyBeMoved) {
    Expected<std::unique_ptr<int>> made = std::make_unique<int>(42);
    ASSERT_TRUE(made);
    EXPECT_EQ(**made, 42);
    // The result must be an rvalue here: a unique_ptr can leave it by a move only.
    std::unique_ptr<int> taken = std::move(made).value();
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(*taken, 42);
}

struct Reason {
    int code = 0;
    std::string text;
};

TEST(ExpectedTest, KeepsAReasonOfItsOwnType) {
    Expected<std::string, Reason> failed = Unexpected{Reason{5, "no such file"}};
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().code, 5);
    EXPECT_EQ(failed.error().text, "no such file");
}

TEST(ExpectedDeathTest, AskingAFailureForItsValueEndsTheProgram) {
    Expected<int> failed = Unexpected{std::string("odd")};
    // The statement runs in a child process, so this test survives it and goes on to the opposite
    // case.
    EXPECT_DEATH((void)failed.value(), "");
    Expected<int> made = 3;
    EXPECT_DEATH((void)made.error(), "");
}

}  // namespace
}  // namespace velmora::base
