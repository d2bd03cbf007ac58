// The file-name pattern of picture sequences: '*' and '?' against a name, in time linear in each.
// Short inputs are checked against the plain backtracking definition of a match, which is only
// fast enough for them.
//
// Input: the pattern, the separator "\xff\xfe", then the name.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

#include "base/windows_path.h"
#include "fuzz_support.h"

namespace {

size_t CharacterLength(unsigned char c) {
    if (c < 0x80)
        return 1;
    if ((c >> 5) == 6)
        return 2;
    if ((c >> 4) == 14)
        return 3;
    if ((c >> 3) == 30)
        return 4;
    return 1;
}

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// A '*' tries every character boundary from where it stands, a '?' takes one character.
bool Backtracking(std::string_view p, std::string_view n) {
    while (!p.empty()) {
        if (p[0] == '*') {
            while (!p.empty() && p[0] == '*')
                p.remove_prefix(1);
            if (p.empty())
                return true;
            for (size_t i = 0; i <= n.size();
                 i += i < n.size() ? CharacterLength(static_cast<unsigned char>(n[i])) : 1) {
                if (Backtracking(p, n.substr(i)))
                    return true;
            }
            return false;
        }
        if (n.empty())
            return false;
        if (p[0] == '?') {
            p.remove_prefix(1);
            n.remove_prefix(std::min(n.size(), CharacterLength(static_cast<unsigned char>(n[0]))));
            continue;
        }
        if (Lower(p[0]) != Lower(n[0]))
            return false;
        p.remove_prefix(1);
        n.remove_prefix(1);
    }
    return n.empty();
}

std::string_view AsText(std::span<const uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    velmora::fuzz::FuzzInput input(data, size);
    const std::string_view pattern = AsText(input.TakePart());
    const std::string_view name = AsText(input.TakePart());
    const bool matched = velmora::base::MatchWindowsPattern(pattern, name);
    // Few stars keep the backtracking definition quick enough to compare with.
    size_t stars = 0;
    for (char c : pattern)
        stars += c == '*' ? 1 : 0;
    if (pattern != "*.*" && stars <= 4 && name.size() <= 64 &&
        matched != Backtracking(pattern, name))
        std::abort();
    return 0;
}
