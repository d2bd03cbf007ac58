#pragma once

#include <string>
#include <string_view>

namespace velmora::base {

// Texts of Works are code-page-932 byte strings; these convert them at the edges of the program.
// A byte sequence that does not convert becomes U+FFFD (or '?' towards cp932) and the conversion
// goes on with the rest of the text.
std::string Cp932ToUtf8(std::string_view cp932);
std::string Utf8ToCp932(std::string_view utf8);
// UTF-16LE bytes (as stored in executables' resources) to cp932.
std::string Utf16LeToCp932(std::string_view utf16le);

}  // namespace velmora::base
