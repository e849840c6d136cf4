#include "app/platform/SystemFonts.h"

#include <fontconfig/fontconfig.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <strings.h>

namespace SystemFonts {

namespace {

// Fontconfig builds its configuration once and may be asked from any thread,
// but the answers are cheap to keep and a lookup walks every font: one at a
// time is plenty.
std::mutex g_mutex;

struct FontSetDeleter {
    void operator()(FcFontSet* set) const { FcFontSetDestroy(set); }
};
using FontSetPtr = std::unique_ptr<FcFontSet, FontSetDeleter>;

struct ConfigDeleter {
    void operator()(FcConfig* config) const { FcConfigDestroy(config); }
};
// A configuration of our own for each lookup, destroyed after it: the
// library's default one lives until the process ends and is never freed
// (leak checkers report it), and lookups are few (the answers are kept).
using ConfigPtr = std::unique_ptr<FcConfig, ConfigDeleter>;

// Every installed font, the best match for the family, weight and slant
// first. Null when fontconfig cannot start.
FontSetPtr SortedFonts(FcConfig* config, const std::string& family, bool bold, bool italic)
{
    FcPattern* pattern = FcPatternCreate();
    if (pattern == nullptr)
        return nullptr;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FontSetPtr fonts(FcFontSort(config, pattern, FcFalse, nullptr, &result));
    FcPatternDestroy(pattern);
    return fonts;
}

bool HasFamily(FcPattern* font, const std::string& family)
{
    FcChar8* name = nullptr;
    for (int i = 0; FcPatternGetString(font, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
        if (::strcasecmp(reinterpret_cast<const char*>(name), family.c_str()) == 0)
            return true;
    }
    return false;
}

// The font's file when it is a TrueType font the embedder can take.
std::string TrueTypeFileOf(FcPattern* font)
{
    FcChar8* format = nullptr;
    FcChar8* file = nullptr;
    int index = 0;
    if (FcPatternGetString(font, FC_FONTFORMAT, 0, &format) != FcResultMatch ||
        std::strcmp(reinterpret_cast<const char*>(format), "TrueType") != 0 ||
        FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch)
        return {};
    // A face beyond the first lives in a collection, which the embedder does not read.
    if (FcPatternGetInteger(font, FC_INDEX, 0, &index) == FcResultMatch && index != 0)
        return {};
    std::string path = reinterpret_cast<const char*>(file);
    return IsTrueTypeFile(path) ? path : std::string();
}

// The first TrueType font of the sorted list, of `family` when it is given.
std::string FirstTrueType(const std::string& family, bool bold, bool italic, bool familyMustMatch)
{
    const ConfigPtr config(FcInitLoadConfigAndFonts());
    if (config == nullptr)
        return {};
    const FontSetPtr fonts = SortedFonts(config.get(), family, bold, italic);
    if (fonts == nullptr)
        return {};
    for (int i = 0; i < fonts->nfont; ++i) {
        if (familyMustMatch && !HasFamily(fonts->fonts[i], family))
            continue;
        std::string file = TrueTypeFileOf(fonts->fonts[i]);
        if (!file.empty())
            return file;
    }
    return {};
}

std::uint32_t ReadBigEndian32(const unsigned char* bytes)
{
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
           (std::uint32_t{bytes[2]} << 8) | std::uint32_t{bytes[3]};
}

} // namespace

std::vector<std::string> FamiliesFor(const FallbackFontStyle& style)
{
    if (style.fixedPitch)
        return {"DejaVu Sans Mono", "DejaVu Sans"};
    if (style.serif)
        return {"DejaVu Serif", "DejaVu Sans"};
    return {"DejaVu Sans"};
}

std::string FindFace(const std::string& family, bool bold, bool italic)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return FirstTrueType(family, bold, italic, true);
}

std::string FindTrueType(const std::vector<std::string>& families, bool bold, bool italic)
{
    for (const std::string& family : families) {
        std::string file = FindFace(family, bold, italic);
        if (!file.empty())
            return file;
    }
    std::lock_guard<std::mutex> lock(g_mutex);
    return FirstTrueType("sans-serif", bold, italic, false);
}

std::string FindFallbackFont(const FallbackFontStyle& style)
{
    static std::mutex s_cacheMutex;
    static std::map<std::array<bool, 4>, std::string> s_cache;
    const std::array<bool, 4> key = {style.serif, style.bold, style.italic, style.fixedPitch};
    std::lock_guard<std::mutex> lock(s_cacheMutex);
    const auto cached = s_cache.find(key);
    if (cached != s_cache.end())
        return cached->second;
    std::string file = FindTrueType(FamiliesFor(style), style.bold, style.italic);
    s_cache.emplace(key, file);
    return file;
}

bool IsTrueTypeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    unsigned char header[12];
    if (!in.read(reinterpret_cast<char*>(header), sizeof header))
        return false;
    // 0x00010000 and "true" are TrueType; "OTTO" is CFF, "ttcf" a collection.
    const std::uint32_t version = ReadBigEndian32(header);
    if (version != 0x00010000u && version != 0x74727565u)
        return false;
    const unsigned tableCount = (unsigned{header[4]} << 8) | header[5];
    for (unsigned i = 0; i < tableCount; ++i) {
        unsigned char record[16];
        if (!in.read(reinterpret_cast<char*>(record), sizeof record))
            return false;
        if (std::memcmp(record, "glyf", 4) == 0)
            return true;
    }
    return false;
}

} // namespace SystemFonts
