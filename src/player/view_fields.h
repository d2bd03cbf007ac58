#pragma once

#include <string>
#include <string_view>

namespace velmora::player {

// A number field of the control bar read after the user changed it: the leading integer of the
// text (0 when there is none), brought into range; `rewrite` says that the field must show
// `value` instead of what was typed ("12a" becomes 12, 999 in 1 ... 40 becomes 40).
struct FieldValue {
    int value = 0;
    bool rewrite = false;
    bool operator==(const FieldValue&) const = default;
};

FieldValue ReadClampedField(std::string_view text, int minimum, int maximum);
// The magnification field: any percentage from 0 up.
FieldValue ReadPercentField(std::string_view text);

// The frame after stepping `delta` from `current` within minimum ... maximum: below the start it
// goes round to the end and past the end round to the start.
int SteppedFrame(int current, int delta, int minimum, int maximum);

// The text of a number field ("%d").
std::string FieldText(int value);

}  // namespace velmora::player
