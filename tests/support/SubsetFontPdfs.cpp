/*
 * Builds one-page PDFs whose fonts are subsets of given TrueType fonts, embedded either as simple
 * fonts with one-byte codes or as composite fonts addressed by glyph number. WriteSubsetFontPage
 * lays out the fixed objects, has AddFont append those of each font, then fills in the page and
 * writes the file. GlyphIdString makes the text strings that a page's content needs for composite
 * fonts, and must be given the same TrueType data as the font it is shown in.
 */
#include "support/SubsetFontPdfs.h"

#include "pdf/fonts/TrueTypeEmbedding.h"
#include "support/EbookMakers.h"

#include <cstdio>
#include <map>

namespace {

// The mask keeps the value to four digits, the size of one two-byte code.
std::string Hex4(unsigned value)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04X", value & 0xFFFF);
    return text;
}

std::string Descriptor(const CGlyphIdFont& font, const std::string& baseName, int fontFile)
{
    const TrueTypeEmbedding& facts = font.Description();
    return "<< /Type /FontDescriptor /FontName /" + baseName + " /Flags " + std::to_string(facts.flags) +
           " /FontBBox [" + std::to_string(facts.bbox[0]) + " " + std::to_string(facts.bbox[1]) + " " +
           std::to_string(facts.bbox[2]) + " " + std::to_string(facts.bbox[3]) + "] /ItalicAngle 0 /Ascent " +
           std::to_string(facts.ascent) + " /Descent " + std::to_string(facts.descent) + " /CapHeight " +
           std::to_string(facts.capHeight) + " /StemV " + std::to_string(facts.stemV) + " /FontFile2 " +
           std::to_string(fontFile) + " 0 R >>";
}

// Appends the objects of one font (its dictionary first) and returns its number.
int AddFont(std::vector<std::string>& bodies, const SubsetPageFont& spec)
{
    const CGlyphIdFont font(spec.trueType);
    std::vector<std::uint16_t> glyphs;
    // Keyed by glyph, so repeated characters give one entry; if two characters share a glyph, the
    // later one is kept.
    std::map<std::uint16_t, std::uint32_t> unicodes;
    for (const char c : spec.characters) {
        const std::uint16_t glyph = font.GlyphFor(static_cast<unsigned char>(c));
        glyphs.push_back(glyph);
        unicodes[glyph] = static_cast<unsigned char>(c);
    }
    const std::string program = font.Subset(glyphs);
    // Six capitals and a plus sign before the name mark an embedded font as a subset.
    const std::string baseName = "AAAAAA+" + font.Description().postScriptName;
    // Object numbers are positions in bodies plus one, and the references below count on from
    // here, so the push order must match them. With four bodies present, first is 5 and a simple
    // font's program is object 7.
    const int first = static_cast<int>(bodies.size()) + 1;
    if (!spec.composite) {
        std::string widths;
        // /Widths needs an entry for every code from 32 to 126, so characters left out of the
        // subset get 0.
        for (int code = 32; code <= 126; ++code) {
            const bool kept = spec.characters.find(static_cast<char>(code)) != std::string::npos;
            widths +=
                std::to_string(kept ? font.AdvanceOf(font.GlyphFor(static_cast<std::uint32_t>(code))) : 0) +
                " ";
        }
        bodies.push_back("<< /Type /Font /Subtype /TrueType /BaseFont /" + baseName +
                         " /FirstChar 32 /LastChar 126 /Widths [" + widths +
                         "] /Encoding /WinAnsiEncoding /FontDescriptor " + std::to_string(first + 1) +
                         " 0 R >>");
        bodies.push_back(Descriptor(font, baseName, first + 2));
        bodies.push_back(StreamBody(program, " /Length1 " + std::to_string(program.size())));
        return first;
    }
    std::string widths;
    for (const auto& [glyph, unicode] : unicodes)
        widths += std::to_string(glyph) + " [" + std::to_string(font.AdvanceOf(glyph)) + "] ";
    bodies.push_back("<< /Type /Font /Subtype /Type0 /BaseFont /" + baseName +
                     " /Encoding /Identity-H /DescendantFonts [" + std::to_string(first + 1) +
                     " 0 R] /ToUnicode " + std::to_string(first + 4) + " 0 R >>");
    // With Identity-H and an identity CIDToGIDMap, the codes in the text are glyph numbers. This
    // relies on Subset keeping the numbers of the full font.
    bodies.push_back("<< /Type /Font /Subtype /CIDFontType2 /BaseFont /" + baseName +
                     " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /W [" +
                     widths + "] /CIDToGIDMap /Identity /FontDescriptor " + std::to_string(first + 2) +
                     " 0 R >>");
    bodies.push_back(Descriptor(font, baseName, first + 3));
    bodies.push_back(StreamBody(program, " /Length1 " + std::to_string(program.size())));
    bodies.push_back(StreamBody(GlyphIdToUnicodeCMap(unicodes)));
    return first;
}

} // namespace

std::string WriteSubsetFontPage(const std::string& path, const std::vector<SubsetPageFont>& fonts,
                                const std::string& content)
{
    // The empty third body holds the page's place as object 3, since its resources are known only
    // once the fonts have their numbers. Fonts start at object 5 and are named /F1, /F2 and so on
    // in the order given, which the content must use.
    std::vector<std::string> bodies = {"<< /Type /Catalog /Pages 2 0 R >>",
                                       "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", "", StreamBody(content)};
    std::string resources;
    for (size_t i = 0; i < fonts.size(); ++i) {
        const int number = AddFont(bodies, fonts[i]);
        resources += "/F" + std::to_string(i + 1) + " " + std::to_string(number) + " 0 R ";
    }
    bodies[2] =
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Font << " +
        resources + ">> >> >>";
    return WriteObjectsPdf(path, bodies);
}

std::string GlyphIdString(const std::string& trueType, const std::string& text)
{
    const CGlyphIdFont font(trueType);
    std::string hex = "<";
    // Each byte is looked up as one character code, so multi-byte UTF-8 text is not decoded.
    for (const char c : text)
        hex += Hex4(font.GlyphFor(static_cast<unsigned char>(c)));
    return hex + ">";
}
