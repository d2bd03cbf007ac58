#pragma once

#include <string>

#include "render/font_face.h"

namespace velmora::render {

// The font file that draws a request: the installed families of FontFamiliesFor, best first.
struct FontFileMatch {
    std::string file;
    std::string family;
    int index = 0;  // the face within a collection
};

// False when no installed font fits the request. Fontconfig answers on the desktop; the web build
// has its own lookup over the fonts it ships.
bool FindFontFile(const FontRequest& request, FontFileMatch& out);

}  // namespace velmora::render
