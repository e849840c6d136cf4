#include "pdf/objects/PdfStream.h"

#include "pdf/base/PdfExcpt.h"
#include "pdf/base/PdfLexer.h"
#include "pdf/objects/PdfNumeric.h"
#include "pdf/objects/PdfRender.h"
#include "pdf/objects/PdfValueParser.h"

#include <optional>

static const char* const kParseContext = "CPdfStream::ParseFromBuf()";

std::unique_ptr<IPdfObject> CPdfStream::Clone() const
{
    return std::make_unique<CPdfStream>(*this);
}

void CPdfStream::SetData(std::string data)
{
    m_data = std::move(data);
    m_dictionary.Attach("Length", std::make_unique<CPdfNumeric>(GetDataLength()));
}

void CPdfStream::SetData(std::string data, bool decoded)
{
    SetData(std::move(data));
    m_decoded = decoded;
}

namespace {

// Room for a "/Length" entry the rendering writes in place of the stated one.
constexpr long long kLengthEntryRoom = 32;

// Whether the dictionary states `length` as a direct integer.
bool StatesLength(const CPdfDictionary& dictionary, size_t length)
{
    const IPdfObject* value = dictionary.Lookup("Length");
    if (!value || value->GetType() != PdfObjectType::Numeric)
        return false;
    const auto& number = static_cast<const CPdfNumeric&>(*value);
    return number.IsInteger() && number.GetInt() >= 0 && static_cast<size_t>(number.GetInt()) == length;
}

} // namespace

// The dictionary, CR LF "stream" CR LF, the data, CR LF "endstream".
int CPdfStream::GetMaxRenderingLen() const
{
    long long bound = static_cast<long long>(m_dictionary.GetMaxRenderingLen()) +
                      static_cast<long long>(m_data.size()) + 21;
    if (!StatesLength(m_dictionary, m_data.size()))
        bound += kLengthEntryRoom;
    return CPdfRender::CheckedBound(bound, "CPdfStream::GetMaxRenderingLen()");
}

// The written /Length is always the data's own, as a direct integer: a
// loaded one may be a reference (that loops, or leads to a wrong number, or
// to an object the writer drops) or simply wrong, and readers trust it.
void CPdfStream::Render(char** out, int* length) const
{
    std::string text;
    if (StatesLength(m_dictionary, m_data.size())) {
        text = m_dictionary.RenderToString();
    } else {
        CPdfDictionary stated;
        stated.CopyFrom(m_dictionary);
        stated.Attach("Length", std::make_unique<CPdfNumeric>(GetDataLength()));
        text = stated.RenderToString();
    }
    text.reserve(text.size() + m_data.size() + 21);
    text += "\r\nstream\r\n";
    text += m_data;
    text += "\r\nendstream";
    CPdfRender::Output(text, out, length);
}

namespace {

// The length the dictionary states as a direct integer, else the one the
// caller found by following its reference.
std::optional<int> StatedLength(const CPdfDictionary& dictionary, std::optional<int> resolvedLength)
{
    const IPdfObject* value = dictionary.Lookup("Length");
    if (value && value->GetType() == PdfObjectType::Numeric) {
        const auto& number = static_cast<const CPdfNumeric&>(*value);
        if (number.IsInteger())
            return number.GetInt();
        return std::nullopt;
    }
    return resolvedLength;
}

// Where "endstream" stands when the stated length is right: after the data
// nothing but white space (the line end) comes before it. -1 otherwise.
int EndAfterStatedLength(const char* buf, int length, int dataStart, std::optional<int> stated)
{
    if (!stated || *stated < 0 || *stated > length - dataStart)
        return -1;
    int pos = dataStart + *stated;
    while (pos < length && CPdfLexer::IsWhiteSpace(static_cast<unsigned char>(buf[pos])))
        ++pos;
    return CPdfLexer::StartsWith(buf, length, pos, "endstream") ? pos : -1;
}

} // namespace

std::unique_ptr<CPdfStream> CPdfStream::ParseFromBuf(const char* buf, int length, int& consumed, int depth,
                                                     std::optional<int> resolvedLength)
{
    auto stream = std::make_unique<CPdfStream>();

    // The dictionary (a later one replaces an earlier one), up to the first
    // plain byte.
    int pos = 0;
    while (true) {
        pos = CPdfLexer::SkipWhiteSpaceAndComments(buf, length, pos);
        if (pos >= length)
            throw PdfExcpt(kParseContext, "Unexpected end of buffer");
        const auto c = static_cast<unsigned char>(buf[pos]);
        if (c == '<') {
            if (pos + 2 >= length)
                throw PdfExcpt(kParseContext, "Unexpected end of buffer");
            if (buf[pos + 1] == '<') {
                int used = 0;
                stream->m_dictionary =
                    std::move(*CPdfDictionary::ParseFromBuf(buf + pos, length - pos, used, depth));
                pos += used;
            } else {
                ++pos;
            }
        } else if (CPdfLexer::IsDelimiter(c)) {
            throw PdfExcpt(kParseContext, "Unexpected delimiter");
        } else {
            break;
        }
    }

    if (buf[pos] != 's')
        throw PdfExcpt(kParseContext, "Unexpected character token");
    if (length - pos < 15)
        throw PdfExcpt(kParseContext, "Unexpected end of buffer");
    const int keyword = CPdfLexer::Find(buf, length, pos, "stream");
    if (keyword < 0 || keyword + 6 >= length)
        throw PdfExcpt(kParseContext, "Unexpected character token");

    // "stream" is followed by CR LF or LF; a lone CR would be the data's.
    int dataStart = keyword + 6;
    if (CPdfLexer::StartsWith(buf, length, dataStart, "\r\n"))
        dataStart += 2;
    else if (buf[dataStart] == '\n')
        dataStart += 1;

    // A stated length that ends where "endstream" follows is the data's
    // length, whatever bytes the data ends with.
    const std::optional<int> stated = StatedLength(stream->m_dictionary, resolvedLength);
    int end = EndAfterStatedLength(buf, length, dataStart, stated);
    int dataEnd = end < 0 ? -1 : dataStart + *stated;
    if (end < 0) {
        // Without one the data runs to the last "endstream" less one line
        // end (CR LF, LF or CR) that belongs to the syntax.
        end = CPdfLexer::FindLast(buf, length, keyword + 6, "endstream");
        if (end < 0)
            throw PdfExcpt(kParseContext, "Unexpected character token");
        dataEnd = end;
        if (dataEnd - 2 >= dataStart && CPdfLexer::StartsWith(buf, length, dataEnd - 2, "\r\n"))
            dataEnd -= 2;
        else if (dataEnd - 1 >= dataStart &&
                 CPdfLexer::IsLineEnd(static_cast<unsigned char>(buf[dataEnd - 1])))
            dataEnd -= 1;
        if (dataEnd < dataStart)
            dataEnd = dataStart;
    }

    stream->m_data.assign(buf + dataStart, static_cast<size_t>(dataEnd - dataStart));
    consumed = end + 9;
    return stream;
}
