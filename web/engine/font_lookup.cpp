// The browser has no fontconfig: the site ships the desktop's Japanese fonts, and a request is
// answered from them with the same family list the desktop asks fontconfig with, so a text is
// drawn from the same file with the same FreeType and comes out in the same pixels.
#include <emscripten.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <string_view>

#include "render/font_face_map.h"
#include "render/font_lookup.h"

namespace velmora::render {
namespace {

struct ShippedFont {
    std::string_view family;
    std::string_view file;
};

// The families of Debian's fonts-ipafont-gothic and fonts-ipafont-mincho, with their files.
constexpr std::array<ShippedFont, 4> kShipped = {{
    {"IPAGothic", "ipag.ttf"},
    {"IPAPGothic", "ipagp.ttf"},
    {"IPAMincho", "ipam.ttf"},
    {"IPAPMincho", "ipamp.ttf"},
}};

constexpr std::string_view kFontFolder = "/fonts/";

// Fontconfig compares family names without case and without blanks.
std::string Folded(std::string_view name) {
    std::string folded;
    for (char c : name) {
        if (c != ' ')
            folded += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return folded;
}

// The font file in the in-memory file system, fetched from the site the first time it is asked
// for (a synchronous request, which only a worker may make; the page loads fonts in its worker).
// clang-format off
EM_JS(int, velmora_fetch_font, (const char* file, const char* target), {
    var name = UTF8ToString(file);
    var path = UTF8ToString(target);
    try {
        if (FS.analyzePath(path).exists)
            return 1;
        if (typeof XMLHttpRequest == 'undefined')
            return 0;
        var request = new XMLHttpRequest();
        request.open('GET', (Module.fontBase || 'fonts/') + name, false);
        request.responseType = 'arraybuffer';
        request.send(null);
        if (request.status != 200 && request.status != 0)
            return 0;
        FS.mkdirTree(PATH.dirname(path));
        FS.writeFile(path, new Uint8Array(request.response));
        return 1;
    } catch (e) {
        return 0;
    }
});
// clang-format on

}  // namespace

bool FindFontFile(const FontRequest& request, FontFileMatch& out) {
    for (const std::string& family : FontFamiliesFor(request.faceName, request.pitchAndFamily)) {
        std::string wanted = Folded(family);
        auto shipped = std::find_if(kShipped.begin(), kShipped.end(), [&](const ShippedFont& font) {
            return Folded(font.family) == wanted;
        });
        if (shipped == kShipped.end())
            continue;
        std::string path = std::string(kFontFolder) + std::string(shipped->file);
        if (velmora_fetch_font(std::string(shipped->file).c_str(), path.c_str()) == 0)
            continue;
        out.file = path;
        out.family = std::string(shipped->family);
        out.index = 0;
        return true;
    }
    return false;
}

}  // namespace velmora::render
