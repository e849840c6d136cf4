/*
 * Builds PDF objects from text in a document held in memory and makes fonts from them. Streams are
 * wrapped as text and go through Add, which parses them into the document; the Font overloads then
 * hand a dictionary to CPdfFont::FromDictionary. Objects have to be added before a font that needs
 * them is requested.
 */
#include "FontModelFixtures.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include "pdf/base/PdfExcpt.h"
#include "pdf/objects/PdfIndirect.h"

void FontObjects::Add(int number, const std::string& body)
{
    const std::string text = std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
    m_document.AddObject(CPdfIndirect::ParseFromBuf(number, 0, text.data(), static_cast<int>(text.size())));
}

void FontObjects::AddStream(int number, const std::string& dictionary, const std::string& data)
{
    // Length is the size of the data alone, without the newline before endstream. Zero bytes in
    // the data survive, since the text is passed on with its size.
    Add(number, "<< " + dictionary + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
                    "\nendstream");
}

void FontObjects::AddFlateStream(int number, const std::string& dictionary, const std::string& data)
{
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::string packed(size, '\0');
    // On entry size is the room in packed, the worst case from compressBound; on return it is the
    // number of bytes written, and the resize below drops the rest.
    compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
             static_cast<uLong>(data.size()));
    packed.resize(size);
    AddStream(number, dictionary + " /Filter /FlateDecode", packed);
}

IPdfObject* FontObjects::Object(int number)
{
    return m_document.GetObjectValue(number, 0);
}

CPdfDictionary& FontObjects::Dictionary(int number)
{
    IPdfObject* object = Object(number);
    // The type has to be checked before the static_cast, which checks nothing itself.
    if (!object || object->GetType() != PdfObjectType::Dictionary)
        throw std::runtime_error("object " + std::to_string(number) + " is no dictionary");
    return static_cast<CPdfDictionary&>(*object);
}

std::unique_ptr<CPdfFont> FontObjects::Font(int number)
{
    return CPdfFont::FromDictionary(m_document, "F1", CPdfIndirectRef(number, 0), Dictionary(number));
}

std::unique_ptr<CPdfFont> FontObjects::Font(const std::string& dictionaryText)
{
    int consumed = 0;
    // Kept in a member so that the dictionary outlives this call; the next call replaces and
    // destroys it.
    m_direct = CPdfDictionary::ParseFromBuf(dictionaryText.data(), static_cast<int>(dictionaryText.size()),
                                            consumed);
    return CPdfFont::FromDictionary(m_document, "F1", CPdfIndirectRef(-1, -1), *m_direct);
}

void AddType0Font(FontObjects& objects, const std::string& type0Extra, const std::string& descendantExtra,
                  const std::string& subtype, const std::string& descendants, const std::string& systemInfo)
{
    // With "Subtype" and "/CIDFontType2" this gives " /Subtype /CIDFontType2"; the value brings
    // its own slash.
    auto entry = [](const std::string& key, const std::string& value) {
        return value.empty() ? std::string() : " /" + key + " " + value;
    };
    objects.Add(1, "<< /Type /Font /Subtype /Type0 /BaseFont /ABCDEF+Test" +
                       entry("DescendantFonts", descendants) + " " + type0Extra + " >>");
    objects.Add(2, "<< /Type /Font" + entry("Subtype", subtype) + " /BaseFont /ABCDEF+Test" +
                       entry("CIDSystemInfo", systemInfo) + " " + descendantExtra + " >>");
}

std::u32string UnicodeOf(const CPdfFont& font, uint32_t code, double* width)
{
    // Keeps the low eight bits only: code 0x141 gives byte 0x41, while the full code is passed
    // beside it.
    const unsigned char byte = static_cast<unsigned char>(code);
    uint32_t values[8] = {};
    int count = 0;
    double dx = 0, dy = 0, ox = 0, oy = 0;
    font.GetNextChar(&byte, 1, code, values, 8, count, dx, dy, ox, oy);
    if (width)
        *width = dx;
    return std::u32string(values, values + count);
}
