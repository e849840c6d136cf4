#include "pdf/content/InlineImage.h"

#include "pdf/base/PdfExcpt.h"
#include "pdf/base/PdfLexer.h"
#include "pdf/objects/PdfArray.h"
#include "pdf/objects/PdfBoolean.h"
#include "pdf/objects/PdfDictionary.h"
#include "pdf/objects/PdfName.h"
#include "pdf/objects/PdfNumeric.h"
#include "pdf/objects/PdfRender.h"
#include "pdf/objects/PdfStream.h"
#include "pdf/objects/PdfValueParser.h"

#include <optional>
#include <string_view>

namespace {

bool EndsToken(const char* buf, int length, int pos)
{
    if (pos >= length)
        return true;
    const auto c = static_cast<unsigned char>(buf[pos]);
    return CPdfLexer::IsWhiteSpace(c) || CPdfLexer::IsDelimiter(c);
}

// The entries between "BI" and "ID", and where the data starts (after the
// one white-space byte that follows "ID"). None when they do not parse.
struct ImageHeader {
    std::unique_ptr<CPdfDictionary> entries;
    int dataStart = 0;
};

std::optional<ImageHeader> ReadHeader(const char* buf, int length, int from)
{
    ImageHeader header;
    header.entries = std::make_unique<CPdfDictionary>();
    int pos = from;
    try {
        while ((pos = CPdfLexer::SkipWhiteSpaceAndComments(buf, length, pos)) < length) {
            if (CPdfLexer::StartsWith(buf, length, pos, "ID") && EndsToken(buf, length, pos + 2)) {
                header.dataStart = pos + 2;
                if (header.dataStart < length &&
                    CPdfLexer::IsWhiteSpace(static_cast<unsigned char>(buf[header.dataStart])))
                    ++header.dataStart;
                return header;
            }
            if (buf[pos] != '/')
                return std::nullopt;
            int used = 0;
            const auto key = CPdfName::ParseFromBuf(buf + pos, length - pos, used);
            pos = CPdfLexer::SkipWhiteSpaceAndComments(buf, length, pos + used);
            auto value = CPdfValueParser::Parse(buf + pos, length - pos, used, 1, "CInlineImage::FindEnd");
            pos += used;
            header.entries->Insert(key->GetName(), std::move(value));
        }
    } catch (const PdfExcpt&) {
    }
    return std::nullopt;
}

const IPdfObject* Entry(const CPdfDictionary& entries, std::string_view shortKey, std::string_view longKey)
{
    const IPdfObject* value = entries.Lookup(shortKey);
    return value ? value : entries.Lookup(longKey);
}

std::optional<long long> IntegerEntry(const CPdfDictionary& entries, std::string_view shortKey,
                                      std::string_view longKey)
{
    const auto* number = dynamic_cast<const CPdfNumeric*>(Entry(entries, shortKey, longKey));
    if (!number || !number->IsInteger() || number->GetInt() < 0)
        return std::nullopt;
    return number->GetInt();
}

// Colour components of a sample; none for a colour space named in the
// page's resources, which the content alone cannot tell.
std::optional<long long> Components(const CPdfDictionary& entries)
{
    const IPdfObject* space = Entry(entries, "CS", "ColorSpace");
    if (const auto* array = dynamic_cast<const CPdfArray*>(space)) {
        const auto* family = array->GetCount() > 0 ? dynamic_cast<const CPdfName*>(array->GetAt(0)) : nullptr;
        if (family && (family->GetName() == "I" || family->GetName() == "Indexed"))
            return 1;
        return std::nullopt;
    }
    const auto* name = dynamic_cast<const CPdfName*>(space);
    if (!name)
        return std::nullopt;
    const std::string& family = name->GetName();
    if (family == "G" || family == "DeviceGray" || family == "CalGray")
        return 1;
    if (family == "RGB" || family == "DeviceRGB" || family == "CalRGB")
        return 3;
    if (family == "CMYK" || family == "DeviceCMYK")
        return 4;
    return std::nullopt;
}

// The first filter's name; an empty name for unfiltered data, none for a
// filter list we cannot read.
std::optional<std::string> FirstFilter(const CPdfDictionary& entries)
{
    const IPdfObject* filter = Entry(entries, "F", "Filter");
    if (!filter)
        return std::string();
    if (const auto* array = dynamic_cast<const CPdfArray*>(filter)) {
        if (array->GetCount() == 0)
            return std::string();
        filter = array->GetAt(0);
    }
    const auto* name = dynamic_cast<const CPdfName*>(filter);
    return name ? std::optional<std::string>(name->GetName()) : std::nullopt;
}

// The size of unfiltered samples, when the dictionary tells it.
std::optional<long long> SampleBytes(const CPdfDictionary& entries)
{
    const auto* mask = dynamic_cast<const CPdfBoolean*>(Entry(entries, "IM", "ImageMask"));
    const bool isMask = mask && mask->GetValue();
    const auto width = IntegerEntry(entries, "W", "Width");
    const auto height = IntegerEntry(entries, "H", "Height");
    const auto bits = isMask ? std::optional<long long>(1) : IntegerEntry(entries, "BPC", "BitsPerComponent");
    const auto components = isMask ? std::optional<long long>(1) : Components(entries);
    if (!width || !height || !bits || !components || *bits > 16 || *components > 4)
        return std::nullopt;
    // Each factor fits an int, so the row does too; the product is checked.
    const long long rowBytes = (*width * *components * *bits + 7) / 8;
    if (*height != 0 && rowBytes > (1LL << 40) / *height)
        return std::nullopt;
    return rowBytes * *height;
}

// Whether the dictionary tells the length of the data: a stated one, the
// size of unfiltered samples, or a first filter whose data marks its end.
bool SaysWhereDataEnds(const CPdfDictionary& entries)
{
    if (IntegerEntry(entries, "L", "Length"))
        return true;
    const std::optional<std::string> filter = FirstFilter(entries);
    if (!filter)
        return false;
    return filter->empty() ? SampleBytes(entries).has_value() : CPdfStream::MarksEncodedEnd(*filter);
}

// How many bytes the image's data takes, as far as its dictionary tells and
// the data shows.
std::optional<long long> DataLength(const CPdfDictionary& entries, const char* data, int available,
                                    size_t& inflateBudget)
{
    if (const auto stated = IntegerEntry(entries, "L", "Length"))
        return stated;
    const std::optional<std::string> filter = FirstFilter(entries);
    if (!filter)
        return std::nullopt;
    if (filter->empty())
        return SampleBytes(entries);
    return CPdfStream::EncodedLength(*filter, data, available, inflateBudget);
}

// The "EI" after the data's end, past white space; -1 when none stands there.
int EndMarkerAt(const char* buf, int length, long long dataEnd)
{
    if (dataEnd > length)
        return -1;
    int pos = static_cast<int>(dataEnd);
    while (pos < length && CPdfLexer::IsWhiteSpace(static_cast<unsigned char>(buf[pos])))
        ++pos;
    return CPdfLexer::StartsWith(buf, length, pos, "EI") && EndsToken(buf, length, pos + 2) ? pos : -1;
}

bool IsSeparator(unsigned char c)
{
    return c == ' ' || c == '\n' || c == '\r';
}

// The first "EI" followed by a separator or the end of the content. Only the
// bytes up to the one after "EI" decide, so the content written back finds
// the same end.
int ScanForEndMarker(const char* buf, int length, int from)
{
    for (int pos = from; pos + 1 < length; ++pos) {
        if (buf[pos] == 'E' && buf[pos + 1] == 'I' &&
            (pos + 2 == length || IsSeparator(static_cast<unsigned char>(buf[pos + 2]))))
            return pos;
    }
    return -1;
}

} // namespace

int CInlineImage::FindEnd(const char* buf, int length, int from, size_t& inflateBudget, bool& guessed)
{
    guessed = true;
    const std::optional<ImageHeader> header = ReadHeader(buf, length, from);
    if (!header)
        return ScanForEndMarker(buf, length, from);
    const int dataStart = header->dataStart;
    if (!SaysWhereDataEnds(*header->entries)) {
        guessed = false;
        return ScanForEndMarker(buf, length, dataStart);
    }
    if (const auto dataLength =
            DataLength(*header->entries, buf + dataStart, length - dataStart, inflateBudget)) {
        const int end = EndMarkerAt(buf, length, dataStart + *dataLength);
        if (end >= 0) {
            guessed = false;
            return end;
        }
    }
    return ScanForEndMarker(buf, length, dataStart);
}

int CInlineImage::GetMaxRenderingLen() const
{
    return CPdfRender::CheckedBound(static_cast<long long>(m_data.size()) + 4,
                                    "CInlineImage::GetMaxRenderingLen()");
}

void CInlineImage::Render(char** out, int* length) const
{
    std::string text;
    AppendRendering(text);
    CPdfRender::Output(text, out, length);
}

void CInlineImage::AppendRendering(std::string& out) const
{
    out.reserve(out.size() + m_data.size() + 4);
    out += "BI";
    out += m_data;
    out += "EI";
}

std::unique_ptr<CPdfOperator> CInlineImage::Copy() const
{
    return std::make_unique<CInlineImage>(*this);
}

void CInlineImage::SetData(const char* data, int length)
{
    m_data.assign(data, length > 0 ? static_cast<size_t>(length) : 0);
}
