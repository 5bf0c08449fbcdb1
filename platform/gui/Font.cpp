/*
 * Turns a font request into a cairo font face through fontconfig. MatchPattern builds the query
 * from the file stem, a bold-or-regular weight and the slant. CairoFontFace caches the resulting
 * face per family, boldness and italic under a mutex, so repeated and concurrent requests share
 * one face. ResolveFontFamily reports which family fontconfig actually picked.
 */
#include "platform/gui/Font.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <map>
#include <mutex>
#include <tuple>

#include "platform/core/Paths.h"

namespace trek::platform {
namespace {

// "\Windows\Arial.ttf" -> "Arial": the handheld named fonts by file.
std::string FamilyOf(const std::string& face) {
    const std::string f = PathStem(face);
    return f.empty() ? "Arial" : f;
}

// The returned match belongs to the caller, who destroys it. Weights from 600 up count as bold, so
// 600 and 900 both ask for FC_WEIGHT_BOLD. The two substitution calls fill in the configured and
// default values before FcFontMatch runs.
FcPattern* MatchPattern(const std::string& face, int weight, bool italic) {
    FcPattern* pattern = FcPatternCreate();
    std::string family = FamilyOf(face);
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, weight >= 600 ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    return match;
}

struct FaceCache {
    std::mutex mutex;
    std::map<std::tuple<std::string, bool, bool>, cairo_font_face_t*> faces;
};

FaceCache& Cache() {
    static FaceCache cache;
    return cache;
}

}  // namespace

// Returns the family the match names, which can differ from the request when fontconfig
// substitutes another font. It returns an empty string when nothing matches.
std::string ResolveFontFamily(const std::string& face) {
    FcPattern* match = MatchPattern(face, 400, false);
    if (!match) return {};
    FcChar8* family = nullptr;
    std::string out;
    if (FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch) out = reinterpret_cast<char*>(family);
    FcPatternDestroy(match);
    return out;
}

cairo_font_face_t* CairoFontFace(const Font& font) {
    auto& cache = Cache();
    std::lock_guard lock(cache.mutex);
    // The key folds the weight to bold or not, as MatchPattern does, so weights 400 and 500 share
    // one face.
    auto key = std::make_tuple(FamilyOf(font.face), font.weight >= 600, font.italic);
    auto it = cache.faces.find(key);
    if (it != cache.faces.end()) return it->second;
    cairo_font_face_t* face = nullptr;
    if (FcPattern* match = MatchPattern(font.face, font.weight, font.italic)) {
        face = cairo_ft_font_face_create_for_pattern(match);
        FcPatternDestroy(match);  // cairo keeps its own reference
    }
    // When the FreeType face cannot be made, cairo's toy face with the same family, slant and
    // weight is used instead.
    if (!face || cairo_font_face_status(face) != CAIRO_STATUS_SUCCESS)
        face = cairo_toy_font_face_create(FamilyOf(font.face).c_str(), font.italic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                                          font.weight >= 600 ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    // Nothing outside this file can reach the cache and nothing here removes from it, so a
    // returned face stays valid for the rest of the run.
    cache.faces[key] = face;
    return face;
}

}  // namespace trek::platform
