#pragma once

#include <memory>
#include <string>

#include "pdf/base/PdfExcpt.h"
#include "pdf/document/PdfDocument.h"
#include "pdf/fonts/PdfFont.h"

// A document held in memory, filled object by object from PDF text, for
// building fonts from hand-written dictionaries.
class FontObjects {
public:
    // Adds object `number` (generation 0) with the given body text.
    void Add(int number, const std::string& body);
    // Adds a stream object: `dictionary` is the inside of its dictionary
    // (without Length), `data` its bytes as stored.
    void AddStream(int number, const std::string& dictionary, const std::string& data);
    // Adds a FlateDecode stream holding `data` compressed.
    void AddFlateStream(int number, const std::string& dictionary, const std::string& data);

    CPdfDictionary& Dictionary(int number);
    IPdfObject* Object(int number);

    // The font of object `number`, tag "F1".
    std::unique_ptr<CPdfFont> Font(int number);
    // The font of a direct dictionary written as text ("<< ... >>"), tag "F1".
    std::unique_ptr<CPdfFont> Font(const std::string& dictionaryText);

    CPdfDocument& Document() { return m_document; }

private:
    CPdfDocument m_document;
    std::unique_ptr<CPdfDictionary> m_direct;
};

// A Type 0 font dictionary (object 1) and its descendant (object 2); the
// texts are added inside the two dictionaries. `subtype` and `descendants`
// are the values written for the descendant's Subtype and for
// DescendantFonts ("" leaves the entry out).
void AddType0Font(
    FontObjects& objects, const std::string& type0Extra, const std::string& descendantExtra,
    const std::string& subtype = "/CIDFontType2", const std::string& descendants = "[2 0 R]",
    const std::string& systemInfo = "<< /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>");

// The Unicode values GetNextChar gives for one code (read from one byte for
// a simple font, passed in for a composite one).
std::u32string UnicodeOf(const CPdfFont& font, uint32_t code, double* width = nullptr);

// Runs `body` and returns the "context: message" of the PdfExcpt it raises,
// or "" when it raises none.
template <class Body> std::string ErrorOf(Body&& body)
{
    try {
        body();
    } catch (const PdfExcpt& error) {
        return error.GetContext() + ": " + error.GetMessage();
    }
    return "";
}
