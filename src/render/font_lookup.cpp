/*
 * Asks fontconfig for the installed font closest to a request and returns its file, face index and
 * family name. The pattern is filled first, then completed by the two substitution steps, and only
 * then matched.
 */
#include "render/font_lookup.h"

#include <fontconfig/fontconfig.h>

#include <mutex>

#include "render/font_face_map.h"

namespace velmora::render {

bool FindFontFile(const FontRequest& request, FontFileMatch& out) {
    // Fontconfig is started once, whichever thread comes first; a failed start makes every later
    // lookup return false.
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] { ready = FcInit() == FcTrue; });
    if (!ready)
        return false;
    FcPattern* pattern = FcPatternCreate();
    if (!pattern)
        return false;
    for (const std::string& family : FontFamiliesFor(request.faceName, request.pitchAndFamily)) {
        // Values added earlier are preferred, so the families keep their best-first order.
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    }
    FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
    const bool wantBold = request.weight >= 600;
    FcPatternAddInteger(pattern, FC_WEIGHT, wantBold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, request.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match)
        return false;
    FcChar8* file = nullptr;
    FcChar8* family = nullptr;
    int index = 0;
    bool found = FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch;
    if (found) {
        // The strings belong to the match and vanish with it, so they are copied into out before
        // it is destroyed.
        out.file = reinterpret_cast<const char*>(file);
        if (FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch) {
            out.family = reinterpret_cast<const char*>(family);
        }
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
        out.index = index;
    }
    FcPatternDestroy(match);
    return found;
}

}  // namespace velmora::render
