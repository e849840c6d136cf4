/*
 * Reads a font file once, checks that it may be embedded, measures it with FreeType and cuts it
 * down with HarfBuzz. CEmbeddableFont holds the bytes and the open face, and EmbedTrueType,
 * SubsetTrueType and CGlyphIdFont each start by making one. The first two pick glyphs by Unicode
 * value; CGlyphIdFont picks them by glyph id and keeps the ids. ReadWinAnsiGlyphs has to run
 * before DescribeFont, which takes its list, and before CGlyphIdFont looks up characters, because
 * it selects the face's Unicode map. The ToUnicode writers need no font: they turn a table of
 * codes into CMap text.
 */
#include "pdf/fonts/TrueTypeEmbedding.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_ADVANCES_H

#include <hb-subset.h>
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "pdf/base/PdfExcpt.h"
#include "pdf/fonts/SfntFile.h"
#include "pdf/fonts/TrueTypeFace.h"
#include "pdf/fonts/WinAnsiUnicode.h"

namespace {

const char* const kEmbedContext = "EmbedTrueType()";
const char* const kSubsetContext = "SubsetTrueType()";

// The descriptor flags of PDF's font descriptor.
constexpr int kFixedPitch = 1;
constexpr int kSerif = 2;
constexpr int kNonsymbolic = 32;
constexpr int kItalic = 64;
constexpr int kForceBold = 1 << 18;

// --- HarfBuzz objects, released on every way out ---------------------------

struct HbRelease {
    // HarfBuzz objects are reference counted, so each call gives up one reference. A face keeps
    // its own reference to its blob, and a font to its face, so the order in which these pointers
    // are released does not matter.
    void operator()(hb_blob_t* blob) const { hb_blob_destroy(blob); }
    void operator()(hb_face_t* face) const { hb_face_destroy(face); }
    void operator()(hb_font_t* font) const { hb_font_destroy(font); }
    void operator()(hb_subset_input_t* input) const { hb_subset_input_destroy(input); }
};
using HbBlob = std::unique_ptr<hb_blob_t, HbRelease>;
using HbFace = std::unique_ptr<hb_face_t, HbRelease>;
using HbFont = std::unique_ptr<hb_font_t, HbRelease>;
using HbSubsetInput = std::unique_ptr<hb_subset_input_t, HbRelease>;

// Tables a PDF viewer never reads: the layout tables (the page already
// holds positioned glyphs) and those of variable fonts (their glyf and hmtx
// tables are the default instance, which is what FreeType measured).
constexpr const char* kDroppedTables[] = {"GSUB", "GPOS", "GDEF", "MATH", "fvar", "gvar",
                                          "avar", "cvar", "HVAR", "VVAR", "MVAR", "STAT"};

// --- The font file ---------------------------------------------------------

// A font file read, checked and opened once, so that FreeType and HarfBuzz
// see the same bytes.
class CEmbeddableFont {
public:
    // The face reads m_file.bytes in place, so the file has to be read first; the order of the
    // members, not of this list, ensures that.
    CEmbeddableFont(const std::string& path, const char* context)
        : m_file(ReadSfntFile(path, context)), m_face(CTrueTypeFace::FromBytes(m_file.bytes, context)),
          m_context(context)
    {
        // glyf is looked for first, so a CFF table beside it does no harm. The CFF test merely
        // picks the more precise message. Tags have four characters, hence the space in "CFF ".
        if (!m_file.tables.Has(SfntTag("glyf"))) {
            if (m_file.tables.Has(SfntTag("CFF ")) || m_file.tables.Has(SfntTag("CFF2")))
                Fail("Font has PostScript (CFF) outlines, which cannot be embedded as TrueType");
            Fail("Font has no TrueType outlines");
        }
        CheckLicense();
    }

    FT_Face Face() const { return m_face.Get(); }

    // The context pointer is kept, not copied, so it must outlive this object; the callers here
    // pass string constants.
    [[noreturn]] void Fail(const char* message) const { throw PdfExcpt(m_context, message); }

    // The font cut down to the glyphs of `unicodes` and .notdef. A font that
    // may not be subset keeps every glyph (and its glyph numbers).
    std::string Subset(const std::vector<uint32_t>& unicodes) const { return Cut(unicodes, {}, false); }

    // The font cut down to .notdef and `glyphs`, each keeping its glyph id.
    std::string SubsetKeepingIds(const std::vector<uint16_t>& glyphs) const { return Cut({}, glyphs, true); }

private:
    // Shared by both kinds of subset: the caller fills one of the two lists and leaves the other
    // empty. HarfBuzz adds .notdef and the glyphs that composite outlines refer to by itself. The
    // result is copied into a string because the blob holding it is released on return.
    std::string Cut(const std::vector<uint32_t>& unicodes, const std::vector<uint16_t>& glyphs,
                    bool keepIds) const
    {
        // Read-only mode lets HarfBuzz use the bytes of m_file without copying them. There is no
        // destroy callback, since m_file stays their owner.
        HbBlob blob(hb_blob_create(m_file.bytes.data(), static_cast<unsigned>(m_file.bytes.size()),
                                   HB_MEMORY_MODE_READONLY, nullptr, nullptr));
        // Index 0 is also the face FreeType opened, so in a collection both libraries look at the
        // same font.
        HbFace source(hb_face_create(blob.get(), 0));
        HbSubsetInput input(hb_subset_input_create_or_fail());
        if (!input)
            Fail("Font cannot be subset");
        unsigned flags = HB_SUBSET_FLAGS_GLYPH_NAMES;
        // Glyph ids already handed out as character codes would point at other glyphs if the
        // subset were renumbered.
        if (keepIds)
            flags |= HB_SUBSET_FLAGS_RETAIN_GIDS;
        // Both sets belong to the input and are freed with it, so they get no owner of their own.
        hb_set_t* unicodeSet = hb_subset_input_unicode_set(input.get());
        hb_set_t* glyphSet = hb_subset_input_glyph_set(input.get());
        // Asking for the full glyph range also keeps glyphs that have no Unicode value, and
        // collecting the font's Unicode values keeps their cmap entries. The caller's lists are
        // ignored here.
        if (MayNotBeSubset()) {
            flags |= HB_SUBSET_FLAGS_RETAIN_GIDS | HB_SUBSET_FLAGS_NAME_LEGACY;
            hb_face_collect_unicodes(source.get(), unicodeSet);
            // With a count of 0, glyphCount - 1 would wrap around to the largest unsigned value.
            const unsigned glyphCount = hb_face_get_glyph_count(source.get());
            if (glyphCount > 0)
                hb_set_add_range(glyphSet, 0, glyphCount - 1);
        } else {
            for (const uint32_t unicode : unicodes)
                hb_set_add(unicodeSet, unicode);
            for (const uint16_t glyph : glyphs)
                hb_set_add(glyphSet, glyph);
        }
        // This call replaces the whole flag word, so it comes after the branches that may still
        // add to it.
        hb_subset_input_set_flags(input.get(), flags);
        // HarfBuzz fills this set with its own default tables to drop; the loop adds to them
        // rather than replacing them.
        hb_set_t* dropped = hb_subset_input_set(input.get(), HB_SUBSET_SETS_DROP_TABLE_TAG);
        for (const char* tag : kDroppedTables)
            hb_set_add(dropped, hb_tag_from_string(tag, 4));

        HbFace subset(hb_subset_or_fail(source.get(), input.get()));
        if (!subset)
            Fail("Font cannot be subset");
        HbBlob program(hb_face_reference_blob(subset.get()));
        unsigned length = 0;
        const char* data = hb_blob_get_data(program.get(), &length);
        // An empty result counts as a failure, so a caller never gets an empty font program.
        if (data == nullptr || length == 0)
            Fail("Font cannot be subset");
        return std::string(data, length);
    }

    bool MayNotBeSubset() const { return (FT_Get_FSType_Flags(Face()) & FT_FSTYPE_NO_SUBSETTING) != 0; }

    // The embedding bits of OS/2 fsType. Of the usage bits 1 to 3 the least
    // restrictive counts, so "restricted" holds only when bit 1 stands alone.
    void CheckLicense() const
    {
        // FreeType reports 0 for a font without an OS/2 table, which counts as having no
        // restriction.
        const FT_UShort fsType = FT_Get_FSType_Flags(Face());
        const FT_UShort usage =
            fsType & (FT_FSTYPE_RESTRICTED_LICENSE_EMBEDDING | FT_FSTYPE_PREVIEW_AND_PRINT_EMBEDDING |
                      FT_FSTYPE_EDITABLE_EMBEDDING);
        // An fsType of 0x0002 is refused, while 0x0006, which adds preview and print, gives a
        // usage of 6 and passes.
        if (usage == FT_FSTYPE_RESTRICTED_LICENSE_EMBEDDING)
            Fail("Font license forbids embedding");
        if (fsType & FT_FSTYPE_BITMAP_EMBEDDING_ONLY)
            Fail("Font license allows embedding bitmaps only");
    }

    // Must stay declared before m_face: members are destroyed in reverse order, so the face is
    // closed while its bytes still exist.
    SfntFile m_file;
    CTrueTypeFace m_face;
    const char* m_context;
};

// Each of `unicodes` must still have a glyph in the subset: a cmap that
// HarfBuzz read otherwise than FreeType would leave codes undrawn.
void CheckSubsetDraws(const std::string& program, const std::vector<uint32_t>& unicodes,
                      const CEmbeddableFont& font)
{
    // Opens the finished program afresh, because the subsetter does not report Unicode values it
    // found no glyph for. Glyph 0 is .notdef and counts as missing.
    HbBlob blob(hb_blob_create(program.data(), static_cast<unsigned>(program.size()), HB_MEMORY_MODE_READONLY,
                               nullptr, nullptr));
    HbFace face(hb_face_create(blob.get(), 0));
    HbFont hbFont(hb_font_create(face.get()));
    for (const uint32_t unicode : unicodes) {
        hb_codepoint_t glyph = 0;
        if (!hb_font_get_nominal_glyph(hbFont.get(), unicode, &glyph) || glyph == 0)
            font.Fail("Font cannot be subset");
    }
}

// --- The font descriptor's facts -------------------------------------------

const TT_OS2* Os2Table(FT_Face face)
{
    // FreeType marks a missing OS/2 table with version 0xFFFF, so a non-null pointer alone does
    // not prove that the table exists.
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    return os2 != nullptr && os2->version != 0xFFFF ? os2 : nullptr;
}

int WeightClass(FT_Face face)
{
    // A class of 0 or above 1000 is taken as unset, and the bold style flag decides between 700
    // and 400.
    if (const TT_OS2* os2 = Os2Table(face);
        os2 != nullptr && os2->usWeightClass >= 1 && os2->usWeightClass <= 1000)
        return os2->usWeightClass;
    return (face->style_flags & FT_STYLE_FLAG_BOLD) ? 700 : 400;
}

// Asks PANOSE, then the IBM family class, then the family name, and the first clear answer wins. A
// PANOSE of 2 and 11 gives false even if the name contains "Serif"; a serif style of 0 or 1 says
// nothing, so the next source is asked.
bool HasSerifs(FT_Face face)
{
    if (const TT_OS2* os2 = Os2Table(face)) {
        // PANOSE of Latin text (family kind 2): serif styles 2 to 10 are
        // serifs (cove, square, thin, triangle...), 11 to 15 sans serif.
        const FT_Byte familyKind = os2->panose[0];
        const FT_Byte serifStyle = os2->panose[1];
        if (familyKind == 2 && serifStyle >= 2 && serifStyle <= 10)
            return true;
        if (familyKind == 2 && serifStyle >= 11 && serifStyle <= 15)
            return false;
        // IBM family classes: 1 to 5 and 7 are serif ones, 8 sans serif.
        const int familyClass = os2->sFamilyClass >> 8;
        // The class is the high byte and the subclass the low one: 0x0805 gives 8, so sans serif.
        // Other classes, such as 0, leave the decision to the name.
        if ((familyClass >= 1 && familyClass <= 5) || familyClass == 7)
            return true;
        if (familyClass == 8)
            return false;
    }
    const std::string family = face->family_name != nullptr ? face->family_name : "";
    return family.find("Serif") != std::string::npos && family.find("Sans") == std::string::npos;
}

// Fills in everything except fontProgram. `glyphs` must come from ReadWinAnsiGlyphs on the same
// face. An empty name is not an error here; the callers check for it.
TrueTypeEmbedding DescribeFont(FT_Face face, const std::vector<WinAnsiGlyph>& glyphs)
{
    const int unitsPerEm = face->units_per_EM;
    TrueTypeEmbedding font;
    font.postScriptName = PostScriptNameOf(face);
    font.ascent = Thousandths(face->ascender, unitsPerEm);
    font.descent = Thousandths(face->descender, unitsPerEm);
    font.bbox = {Thousandths(face->bbox.xMin, unitsPerEm), Thousandths(face->bbox.yMin, unitsPerEm),
                 Thousandths(face->bbox.xMax, unitsPerEm), Thousandths(face->bbox.yMax, unitsPerEm)};
    for (const WinAnsiGlyph& glyph : glyphs) {
        font.hasGlyph[static_cast<size_t>(glyph.code)] = true;
        font.widths[static_cast<size_t>(glyph.code)] = glyph.width;
    }

    // The ascent is the last resort and is overwritten when something better turns up.
    font.capHeight = font.ascent;
    const TT_OS2* os2 = Os2Table(face);
    // sCapHeight exists from OS/2 version 2 on, so older tables fall through to the measured top
    // of "H".
    if (os2 != nullptr && os2->version >= 2 && os2->sCapHeight > 0) {
        font.capHeight = Thousandths(os2->sCapHeight, unitsPerEm);
    } else {
        for (const WinAnsiGlyph& glyph : glyphs) {
            if (glyph.code == 'H' && glyph.box[3] > 0)
                font.capHeight = glyph.box[3];
        }
    }

    const int weight = WeightClass(face);
    // The division must be in floating point: weight 600 gives 9.23 squared, or 85.2, plus 50,
    // rounded to 135, while integer division would give 131.
    font.stemV = static_cast<int>(std::lround(50 + (weight / 65.0) * (weight / 65.0)));

    // A slant of -12 degrees is stored as -786432, which divided by 65536 is -12. Without a post
    // table the angle stays 0.
    if (const auto* post = static_cast<const TT_Postscript*>(FT_Get_Sfnt_Table(face, FT_SFNT_POST)))
        font.italicAngle = post->italicAngle / 65536.0; // 16.16 degrees

    font.flags = kNonsymbolic;
    if (FT_IS_FIXED_WIDTH(face))
        font.flags |= kFixedPitch;
    if (HasSerifs(face))
        font.flags |= kSerif;
    // Uses the angle read above, so a slanted font that lacks the italic style bit is still
    // flagged.
    if ((face->style_flags & FT_STYLE_FLAG_ITALIC) || font.italicAngle != 0)
        font.flags |= kItalic;
    if (weight >= 700 || (face->style_flags & FT_STYLE_FLAG_BOLD))
        font.flags |= kForceBold;
    return font;
}

std::string HexByte(unsigned value)
{
    char text[8];
    std::snprintf(text, sizeof text, "%02X", value & 0xFF);
    return text;
}

// Writes one UTF-16 unit or one two-byte code as four digits, 0x41 as "0041". The mask cuts off
// higher bits, so larger values must be split into surrogates first.
std::string HexUnit(unsigned value)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04X", value & 0xFFFF);
    return text;
}

} // namespace

TrueTypeEmbedding EmbedTrueType(const std::string& path)
{
    const CEmbeddableFont font(path, kEmbedContext);
    const std::vector<WinAnsiGlyph> glyphs = ReadWinAnsiGlyphs(font.Face(), kEmbedContext);
    // Name and glyph list are checked before the cut, so an unusable font fails with its own
    // message and not as a failed subset.
    TrueTypeEmbedding embedding = DescribeFont(font.Face(), glyphs);
    if (embedding.postScriptName.empty())
        font.Fail("Font has no name");
    if (glyphs.empty())
        font.Fail("Font has no glyph for any Windows-1252 character");

    std::vector<uint32_t> unicodes;
    for (const WinAnsiGlyph& glyph : glyphs)
        unicodes.push_back(glyph.unicode);
    // Unicode values rather than glyph ids are passed because the subset's cmap is built from
    // them.
    embedding.fontProgram = font.Subset(unicodes);
    CheckSubsetDraws(embedding.fontProgram, unicodes, font);
    return embedding;
}

std::string SubsetTrueType(const std::string& path, const std::vector<std::uint32_t>& unicodes)
{
    const CEmbeddableFont font(path, kSubsetContext);
    // Only a font with a Unicode cmap can answer for Unicode values.
    if (FT_Select_Charmap(font.Face(), FT_ENCODING_UNICODE) != 0)
        font.Fail("Font has no Unicode character map");
    // CheckSubsetDraws is not called here, since values the font lacks are allowed and HarfBuzz
    // passes over them.
    return font.Subset(unicodes);
}

namespace {

// A ToUnicode CMap of the given codespace and bfchar entries ("<code> <unicode>\n").
std::string ToUnicodeCMapText(const char* codespace, const std::vector<std::string>& entries)
{
    std::string text = "/CIDInit /ProcSet findresource begin\n"
                       "12 dict begin\n"
                       "begincmap\n"
                       "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                       "/CMapName /Adobe-Identity-UCS def\n"
                       "/CMapType 2 def\n"
                       "1 begincodespacerange\n";
    text += codespace;
    text += "\nendcodespacerange\n";
    // A bfchar block holds at most 100 entries.
    for (size_t first = 0; first < entries.size(); first += 100) {
        // 250 entries make blocks of 100, 100 and 50; an empty list makes no block at all.
        const size_t count = std::min<size_t>(100, entries.size() - first);
        text += std::to_string(count) + " beginbfchar\n";
        for (size_t i = first; i < first + count; ++i)
            text += entries[i];
        text += "endbfchar\n";
    }
    text += "endcmap\n"
            "CMapName currentdict /CMap defineresource pop\n"
            "end\n"
            "end\n";
    return text;
}

} // namespace

std::string WinAnsiToUnicodeCMap(const std::array<bool, 256>& codes)
{
    std::vector<std::string> entries;
    for (int code = 0; code < 256; ++code) {
        // Undefined codes come back as 0 and get no entry, even when their flag is set.
        // Windows-1252 characters lie below U+10000, so one unit is enough: code 0x41 gives "<41>
        // <0041>".
        const char32_t unicode = UnicodeOfWinAnsiCode(code);
        if (codes[static_cast<size_t>(code)] && unicode != 0)
            entries.push_back("<" + HexByte(static_cast<unsigned>(code)) + "> <" +
                              HexUnit(static_cast<unsigned>(unicode)) + ">\n");
    }
    return ToUnicodeCMapText("<00> <FF>", entries);
}

std::string GlyphIdToUnicodeCMap(const std::map<std::uint16_t, std::uint32_t>& unicodes)
{
    std::vector<std::string> entries;
    for (const auto& [glyph, unicode] : unicodes) {
        std::string value;
        if (unicode > 0xFFFF && unicode <= 0x10FFFF) {
            // For U+1F600, taking off 0x10000 leaves 0xF600; its upper ten bits are 0x3D and its
            // lower ten 0x200, which gives D83D and DE00, written as "D83DDE00".
            value = HexUnit(0xD800 + ((unicode - 0x10000) >> 10)) +
                    HexUnit(0xDC00 + ((unicode - 0x10000) & 0x3FF));
        } else if (unicode <= 0xFFFF) {
            value = HexUnit(unicode);
        } else {
            continue; // no Unicode value
        }
        entries.push_back("<" + HexUnit(glyph) + "> <" + value + ">\n");
    }
    return ToUnicodeCMapText("<0000> <FFFF>", entries);
}

// --- CGlyphIdFont ------------------------------------------------------------

namespace {

const char* const kGlyphIdContext = "CGlyphIdFont";

} // namespace

// Keeps the font open as long as the CGlyphIdFont lives, so lookups, widths and the final subset
// refer to the same glyph ids.
struct CGlyphIdFont::Impl {
    explicit Impl(const std::string& path) : font(path, kGlyphIdContext) {}

    CEmbeddableFont font;
    TrueTypeEmbedding description;
    std::string familyName;
};

CGlyphIdFont::CGlyphIdFont(const std::string& path) : m_impl(std::make_unique<Impl>(path))
{
    const FT_Face face = m_impl->font.Face();
    // ReadWinAnsiGlyphs selects the Unicode map, which GlyphFor reads; a
    // font drawing no Windows-1252 character (Greek alone) is fine here.
    const std::vector<WinAnsiGlyph> glyphs = ReadWinAnsiGlyphs(face, kGlyphIdContext);
    m_impl->description = DescribeFont(face, glyphs);
    if (m_impl->description.postScriptName.empty())
        m_impl->font.Fail("Font has no name");
    m_impl->familyName = face->family_name != nullptr ? LineSafe(face->family_name, true) : "";
}

// Defined here because unique_ptr needs the complete Impl to delete it, and the header only
// declares that type.
CGlyphIdFont::~CGlyphIdFont() = default;

std::uint16_t CGlyphIdFont::GlyphFor(std::uint32_t unicode) const
{
    // Searches the character map selected by the constructor and gives 0, the id of .notdef, for a
    // character it does not contain.
    const FT_UInt glyph = FT_Get_Char_Index(m_impl->font.Face(), unicode);
    // Codes are two bytes: a glyph beyond them cannot be shown.
    return glyph <= 0xFFFF ? static_cast<std::uint16_t>(glyph) : 0;
}

int CGlyphIdFont::AdvanceOf(std::uint16_t glyph) const
{
    const FT_Face face = m_impl->font.Face();
    // Unscaled, the advance comes in font units (from hmtx, no outline loaded).
    FT_Fixed advance = 0;
    // A glyph FreeType gives no advance for counts as 0 wide instead of raising an error. An
    // advance of 1024 in a 2048-unit em becomes 500.
    if (FT_Get_Advance(face, glyph, FT_LOAD_NO_SCALE, &advance) != 0)
        return 0;
    return Thousandths(advance, face->units_per_EM);
}

int CGlyphIdFont::GlyphCount() const
{
    return static_cast<int>(m_impl->font.Face()->num_glyphs);
}

const TrueTypeEmbedding& CGlyphIdFont::Description() const
{
    return m_impl->description;
}

const std::string& CGlyphIdFont::FamilyName() const
{
    return m_impl->familyName;
}

std::string CGlyphIdFont::Subset(const std::vector<std::uint16_t>& glyphs) const
{
    // Ids from GlyphFor can be passed as they are; .notdef need not be listed.
    return m_impl->font.SubsetKeepingIds(glyphs);
}
