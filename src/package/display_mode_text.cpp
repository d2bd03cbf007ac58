/*
 * Builds display mode texts from three numbers and reads the numbers back, using the same markers
 * in both directions so that a written text returns its values.
 */
#include "package/display_mode_text.h"

#include "base/c_numbers.h"
#include "package/work_words.h"

namespace velmora::package {
namespace {

int32_t NumberAfter(std::string_view text, std::string_view marker) {
    size_t at = text.find(marker);
    if (at == std::string_view::npos) {
        return 0;
    }
    return base::AtoI(text.substr(at + marker.size()));
}

}  // namespace

std::string DisplayModeText(int32_t width, int32_t height, int32_t bits) {
    std::string text;
    text += kWidthMarker;
    text += std::to_string(width);
    text += ", ";
    text += kHeightMarker;
    text += std::to_string(height);
    text += ", ";
    text += kBitsMarker;
    text += std::to_string(bits);
    return text;
}

std::string AuthoredModeSuffix(int32_t width, int32_t height, int32_t bits) {
    return ", " + std::string(kAuthoredModeMarker) + DisplayModeText(width, height, bits);
}

// Each search starts at the beginning of `text`, so with an authored mode suffix attached the mode
// in front is read; a caller wanting the suffix's numbers cuts the text at kAuthoredModeMarker
// first.
DisplayModeNumbers ReadDisplayModeText(std::string_view text) {
    return {NumberAfter(text, kWidthMarker), NumberAfter(text, kHeightMarker),
            NumberAfter(text, kBitsMarker)};
}

}  // namespace velmora::package
