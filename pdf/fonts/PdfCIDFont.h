#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pdf/fonts/PdfFont.h"

class CMap;
class CPdfArray;

// A composite (Type 0) font with its one descendant CID font: two-byte codes
// through an Identity CMap, per-CID widths from W, Unicode from ToUnicode.
class CPdfCIDFont : public CPdfFont {
public:
    struct WidthException {
        int32_t first;
        int32_t last;
        double width; // text space units
    };
    struct VerticalException {
        int32_t first;
        int32_t last;
        double height;
        double originX;
        double originY;
    };

    // Builds the font; raises PdfExcpt (context "CPdfCIDFont") when the
    // dictionary or its descendant cannot be read.
    CPdfCIDFont(CPdfDocument& document, const std::string& tag, const CPdfIndirectRef& reference,
                CPdfDictionary& dictionary, const std::string& baseFont);
    ~CPdfCIDFont() override;

    bool IsCIDFont() const override { return true; }
    int GetNextChar(const unsigned char* bytes, int count, uint32_t& code, uint32_t* unicode,
                    int unicodeCapacity, int& unicodeCount, double& dx, double& dy, double& originX,
                    double& originY) const override;
    int GetCodeForUnicode(uint32_t& code, uint32_t unicode) const override;
    uint32_t GetCodeForUnicodes(const uint32_t* unicode, int count) const override;
    // The CID's advance, as GetNextChar gives it.
    double GetCharWidth(uint32_t code) const override;
    const char* GetCharName(uint32_t) const override { return nullptr; }

    const CMap* GetCMap() const { return m_cmap.get(); }
    const CCharCodeToUnicode* GetToUnicode() const { return m_toUnicode.get(); }
    const std::string& GetCollection() const { return m_collection; }
    double GetDefaultWidth() const { return m_defaultWidth; }
    double GetDefaultHeight() const { return m_defaultHeight; }
    double GetDefaultOriginY() const { return m_defaultOriginY; }
    const std::vector<WidthException>& GetWidthExceptions() const { return m_widths; }
    const std::vector<VerticalException>& GetVerticalExceptions() const { return m_verticalWidths; }

private:
    void Build(CPdfDictionary& dictionary);
    CPdfDictionary& ReadDescendant(CPdfDictionary& dictionary);
    void ReadCollection(CPdfDictionary& descendant);
    void ReadCMap(CPdfDictionary& dictionary);
    void ReadCIDToGIDMap(CPdfDictionary& descendant);
    void ReadWidths(CPdfDictionary& descendant);
    void ReadVerticalWidths(CPdfDictionary& descendant);
    double WidthOf(uint32_t cid) const;

    std::unique_ptr<CMap, FontRefRelease> m_cmap;
    CharCodeToUnicodePtr m_toUnicode;
    std::string m_collection;
    double m_defaultWidth = 1.0;
    double m_defaultHeight = -1.0;
    double m_defaultOriginY = 0.88;
    std::vector<WidthException> m_widths;            // sorted by first
    std::vector<VerticalException> m_verticalWidths; // sorted by first
};
