/*
 * Turns typed text into usable numbers and steps a frame number with wrap-around. Both readers
 * parse first and then compare the text with FieldText of the result, so "007" is rewritten as
 * well as an out-of-range number.
 */
#include "player/view_fields.h"

#include <algorithm>

#include "base/c_numbers.h"

namespace velmora::player {

FieldValue ReadClampedField(std::string_view text, int minimum, int maximum) {
    // std::clamp needs ordered bounds, so a maximum below the minimum is raised to it: 1 ... 0
    // yields 1.
    const int value = std::clamp(base::AtoI(text), minimum, std::max(minimum, maximum));
    return FieldValue{value, text != FieldText(value)};
}

FieldValue ReadPercentField(std::string_view text) {
    const int value = std::max(base::AtoI(text), 0);
    return FieldValue{value, text != FieldText(value)};
}

int SteppedFrame(int current, int delta, int minimum, int maximum) {
    // The sum is made in 64 bits because current + delta could overflow an int.
    const long long next = static_cast<long long>(current) + delta;
    if (next < minimum) {
        return maximum;
    }
    if (next > maximum) {
        return minimum;
    }
    return static_cast<int>(next);
}

std::string FieldText(int value) {
    return std::to_string(value);
}

}  // namespace velmora::player
