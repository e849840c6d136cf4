#pragma once

#include "pdf/search/FallbackGlyphs.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

class CGlyphIdFont;
class CPdfDictionary;
class CPdfDocument;
class CPdfFont;

// One TrueType file drawing, in one document, the characters of values that
// the tags' fonts cannot draw.
//
// It enters the document as a composite font: /Type0 with /Identity-H over
// a /CIDFontType2 whose CIDs are the file's glyph ids (/CIDToGIDMap
// /Identity), so any character the file has can be shown, Greek or Cyrillic
// as well as Latin. The font objects are added when the first glyph is
// asked for (each page that shows one gets the font under a resource name
// of its own, TSn, as the font job's font does); Finish completes them
// once every glyph drawn is known: the program subset to those glyphs at
// their ids, their widths, and a ToUnicode CMap, so that text extraction
// reads the values exactly.
class CPdfFallbackFont final : public IFallbackGlyphs {
public:
    // Reads the font file; PdfExcpt (context "CGlyphIdFont") when it cannot
    // be used. The document is not touched yet.
    CPdfFallbackFont(CPdfDocument& document, const std::string& path);
    ~CPdfFallbackFont();
    CPdfFallbackFont(const CPdfFallbackFont&) = delete;
    CPdfFallbackFont& operator=(const CPdfFallbackFont&) = delete;

    void BeginTag(const std::wstring&) override {}
    // The tag's font does not matter: the file is the fallback for all.
    FallbackGlyph GlyphFor(int page, const CPdfFont* tagFont, std::uint32_t character) override;

    // Completes the font objects with the glyphs drawn; nothing when none
    // was. Glyphs asked for afterwards are not given.
    void Finish();

    // The family name of the file ("DejaVu Sans").
    const std::string& FamilyName() const;

private:
    void AddFontObjects();
    CPdfFont* FontOnPage(int page);
    std::string ResourceNameOn(CPdfDictionary& page);

    CPdfDocument& m_document;
    std::unique_ptr<CGlyphIdFont> m_font;
    int m_type0Number = 0; // 0 until the objects are added
    int m_cidFontNumber = 0;
    std::map<std::uint16_t, std::uint32_t> m_drawn; // glyph id -> the character it was drawn for
    std::map<int, CPdfFont*> m_fontOfPage;          // kept alive by the page contents
    bool m_finished = false;
};
