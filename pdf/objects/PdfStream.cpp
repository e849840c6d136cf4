#include "pdf/objects/PdfStream.h"

#include "pdf/base/PdfExcpt.h"
#include "pdf/base/PdfLexer.h"
#include "pdf/objects/PdfNumeric.h"
#include "pdf/objects/PdfRender.h"
#include "pdf/objects/PdfValueParser.h"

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

// The dictionary, CR LF "stream" CR LF, the data, CR LF "endstream".
int CPdfStream::GetMaxRenderingLen() const
{
    const long long bound = static_cast<long long>(m_dictionary.GetMaxRenderingLen()) +
                            static_cast<long long>(m_data.size()) + 21;
    return CPdfRender::CheckedBound(bound, "CPdfStream::GetMaxRenderingLen()");
}

void CPdfStream::Render(char** out, int* length) const
{
    std::string text = m_dictionary.RenderToString();
    text.reserve(text.size() + m_data.size() + 21);
    text += "\r\nstream\r\n";
    text += m_data;
    text += "\r\nendstream";
    CPdfRender::Output(text, out, length);
}

std::unique_ptr<CPdfStream> CPdfStream::ParseFromBuf(const char* buf, int length, int& consumed, int depth)
{
    auto stream = std::make_unique<CPdfStream>();

    // The dictionary (a later one replaces an earlier one), up to the first
    // plain byte.
    int pos = 0;
    while (true) {
        if (pos >= length)
            throw PdfExcpt(kParseContext, "Unexpected end of buffer");
        const auto c = static_cast<unsigned char>(buf[pos]);
        if (CPdfLexer::IsWhiteSpace(c)) {
            ++pos;
        } else if (c == '<') {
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
    const int end = CPdfLexer::FindLast(buf, length, keyword + 6, "endstream");
    if (end < 0)
        throw PdfExcpt(kParseContext, "Unexpected character token");

    // One line end after "stream" and one before "endstream" belong to the
    // syntax; a lone CR counts only before "endstream" and stays in the data.
    int dataStart = keyword + 6;
    if (CPdfLexer::StartsWith(buf, length, dataStart, "\r\n"))
        dataStart += 2;
    else if (buf[dataStart] == '\n')
        dataStart += 1;
    int dataEnd = end;
    if (dataEnd - 2 >= dataStart && CPdfLexer::StartsWith(buf, length, dataEnd - 2, "\r\n"))
        dataEnd -= 2;
    else if (dataEnd - 1 >= dataStart && buf[dataEnd - 1] == '\n')
        dataEnd -= 1;
    if (dataEnd < dataStart)
        dataEnd = dataStart;

    stream->m_data.assign(buf + dataStart, static_cast<size_t>(dataEnd - dataStart));
    consumed = end + 9;
    return stream;
}
