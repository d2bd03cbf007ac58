/*
 * Cuts byte-string paths into parts and folds ASCII case without damaging cp932 characters. Both
 * public splitters run Split; its flag turns on the drive, the backslash separator and the
 * stepping over double-byte characters.
 */
#include "base/path.h"

namespace velmora::base {
namespace {

PathParts Split(std::string_view path, bool windows) {
    PathParts parts;
    if (windows && path.size() >= 2 && path[1] == ':' &&
        !IsCp932LeadByte(static_cast<unsigned char>(path[0]))) {
        parts.drive = std::string(path.substr(0, 2));
        path.remove_prefix(2);
    }
    // Last separator and last dot of the file name, stepping over double-byte characters.
    size_t lastSeparator = std::string_view::npos;
    size_t lastDot = std::string_view::npos;
    for (size_t i = 0; i < path.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(path[i]);
        // The second byte of a cp932 character can equal a backslash, as in 0x83 0x5C. A lead byte
        // at the very end has no partner and counts as an ordinary byte.
        if (windows && IsCp932LeadByte(c) && i + 1 < path.size()) {
            ++i;
            continue;
        }
        if (c == '/' || (windows && c == '\\')) {
            lastSeparator = i;
            // Dots seen so far belong to folder names: "a.b\c" has no extension.
            lastDot = std::string_view::npos;
        } else if (c == '.') {
            lastDot = i;
        }
    }
    size_t nameStart = lastSeparator == std::string_view::npos ? 0 : lastSeparator + 1;
    parts.folder = std::string(path.substr(0, nameStart));
    std::string_view name = path.substr(nameStart);
    if (lastDot == std::string_view::npos) {
        parts.baseName = std::string(name);
    } else {
        // Both indexes count from the start of the path after the drive: "\Works\pic.bmp" has
        // nameStart 7 and lastDot 10, so the base name is 3 bytes long.
        parts.baseName = std::string(name.substr(0, lastDot - nameStart));
        parts.extension = std::string(name.substr(lastDot - nameStart));
    }
    return parts;
}

}  // namespace

PathParts SplitWindowsPath(std::string_view path) { return Split(path, true); }
PathParts SplitPosixPath(std::string_view path) { return Split(path, false); }

std::string FoldAsciiLower(std::string_view text) {
    std::string out(text);
    for (size_t i = 0; i < out.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(out[i]);
        if (IsCp932LeadByte(c)) {
            // The second byte may lie in 'A' to 'Z', and changing it would make another character.
            ++i;
        } else if (c >= 'A' && c <= 'Z') {
            out[i] = static_cast<char>(c + 32);
        }
    }
    return out;
}

}  // namespace velmora::base
