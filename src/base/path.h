#pragma once

#include <string>
#include <string_view>

namespace velmora::base {

// The four parts of a path as _splitpath gives them: "C:\Works\pic.bmp" is drive "C:",
// folder "\Works\", base name "pic" and extension ".bmp". Joining the parts gives the path back.
struct PathParts {
    std::string drive;
    std::string folder;
    std::string baseName;
    std::string extension;

    std::string Join() const { return drive + folder + baseName + extension; }
};

// Windows-style paths, as stored inside Works: both '\' and '/' separate. Byte strings (cp932):
// the second byte of a double-byte character is never taken for a separator.
PathParts SplitWindowsPath(std::string_view path);
// POSIX paths: only '/' separates and there is no drive.
PathParts SplitPosixPath(std::string_view path);

// ASCII lower case of a byte string, leaving the double-byte characters of cp932 alone.
std::string FoldAsciiLower(std::string_view text);

// True for the first byte of a two-byte cp932 character.
constexpr bool IsCp932LeadByte(unsigned char c) {
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

}  // namespace velmora::base
