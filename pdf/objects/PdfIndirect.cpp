#include "pdf/objects/PdfIndirect.h"

#include "pdf/base/PdfExcpt.h"
#include "pdf/base/PdfLexer.h"
#include "pdf/objects/PdfArray.h"
#include "pdf/objects/PdfBoolean.h"
#include "pdf/objects/PdfDictionary.h"
#include "pdf/objects/PdfName.h"
#include "pdf/objects/PdfNull.h"
#include "pdf/objects/PdfRender.h"
#include "pdf/objects/PdfStream.h"
#include "pdf/objects/PdfString.h"

static const char* const kParseContext = "CPdfIndirect::ParseFromBuf()";
static const char* const kInternalParseContext = "CPdfIndirect::InternalParse()";

CPdfIndirect::CPdfIndirect(const CPdfIndirect& other)
    : IPdfObject(other), IPdfCryptable(other), IPdfRenderable(other), m_number(other.m_number),
      m_generation(other.m_generation), m_object(other.m_object ? other.m_object->Clone() : nullptr),
      m_rawBody(other.m_rawBody), m_resolvedStreamLength(other.m_resolvedStreamLength),
      m_workMeter(other.m_workMeter)
{
}

CPdfIndirect& CPdfIndirect::operator=(const CPdfIndirect& other)
{
    if (this != &other) {
        m_number = other.m_number;
        m_generation = other.m_generation;
        m_object = other.m_object ? other.m_object->Clone() : nullptr;
        m_rawBody = other.m_rawBody;
        m_resolvedStreamLength = other.m_resolvedStreamLength;
        m_workMeter = other.m_workMeter;
    }
    return *this;
}

std::unique_ptr<IPdfObject> CPdfIndirect::Clone() const
{
    return std::make_unique<CPdfIndirect>(*this);
}

IPdfObject* CPdfIndirect::GetObject()
{
    // Having neither object nor body is a valid state that returns null: a newly numbered object,
    // or one whose parsed body held only white space and comments.
    if (!m_object && m_rawBody) {
        try {
            InternalParse();
        } catch (PdfExcpt& e) {
            // The parsers called below are not given the object's number, so it is added here and
            // the same exception travels on. The raw body survives, so a later call tries the
            // parse again.
            e.WithObject(GetNumber(), GetGeneration());
            throw;
        }
    }
    return m_object.get();
}

void CPdfIndirect::SetObject(std::unique_ptr<IPdfObject> object)
{
    m_object = std::move(object);
    // HasStreamKeyword() and LooksLikeDictionary() look at the raw body first; left in place, it
    // would keep answering for the replaced object.
    m_rawBody.reset();
}

bool CPdfIndirect::HasStreamKeyword() const
{
    // A plain text search that also matches the word inside a string, a comment or "endstream".
    // For a raw body, true means that a stream is possible, not that there is one.
    if (m_rawBody)
        return m_rawBody->find("stream") != std::string::npos;
    return m_object && m_object->GetType() == PdfObjectType::Stream;
}

bool CPdfIndirect::LooksLikeDictionary() const
{
    if (m_rawBody) {
        if (HasStreamKeyword())
            return false;
        const std::string& body = *m_rawBody;
        const int pos = CPdfLexer::SkipWhiteSpaceAndComments(body.data(), static_cast<int>(body.size()), 0);
        // compare() stops at the end of the text, so a body that ends after a single "<" gives
        // false instead of reading on.
        return body.compare(static_cast<size_t>(pos), 2, "<<") == 0;
    }
    return m_object && m_object->GetType() == PdfObjectType::Dictionary;
}

std::optional<CPdfIndirectRef> CPdfIndirect::GetBareReference() const
{
    if (m_object) {
        if (m_object->GetType() != PdfObjectType::IndirectRef)
            return std::nullopt;
        return static_cast<const CPdfIndirectRef&>(*m_object);
    }
    if (!m_rawBody)
        return std::nullopt;
    const char* const buf = m_rawBody->data();
    const int length = static_cast<int>(m_rawBody->size());
    const int start = CPdfLexer::SkipWhiteSpaceAndComments(buf, length, 0);
    if (start >= length || !CPdfLexer::IsDigit(static_cast<unsigned char>(buf[start])))
        return std::nullopt;
    int used = 0;
    const auto reference = CPdfIndirectRef::ParseFromBuf(buf + start, length - start, used, true);
    // Text after the "R" makes the body more than a reference: "7 0 R" passes, also with trailing
    // white space, while "7 0 R 5" gives none.
    if (!reference || CPdfLexer::SkipWhiteSpaceAndComments(buf, length, start + used) < length)
        return std::nullopt;
    return *reference;
}

// Number, space, generation, " obj" CR LF, the object or the raw body, CR LF
// "endobj".
int CPdfIndirect::GetMaxRenderingLen() const
{
    long long body = 0;
    if (m_object) {
        // Not every object type can be rendered; CPdfDictionaryEntry, for one, lacks the
        // IPdfRenderable base, and the cast then gives null.
        const auto* renderable = dynamic_cast<const IPdfRenderable*>(m_object.get());
        if (renderable == nullptr)
            throw PdfExcpt("unknown", "Error: NULL in indirect object");
        body = renderable->GetMaxRenderingLen();
    } else if (m_rawBody) {
        body = static_cast<long long>(m_rawBody->size());
    }
    // The 6 stands for " obj" CR LF and the 8 for CR LF "endobj". A raw body of 20 bytes thus adds
    // 1 + 6 + 20 + 8 = 35 to the bounds of the two numbers.
    const long long bound = static_cast<long long>(m_number.GetMaxRenderingLen()) + 1 +
                            m_generation.GetMaxRenderingLen() + 6 + body + 8;
    return CPdfRender::CheckedBound(bound, "CPdfIndirect::GetMaxRenderingLen()");
}

void CPdfIndirect::Render(char** out, int* length) const
{
    std::string text = m_number.RenderToString();
    text += ' ';
    text += m_generation.RenderToString();
    text += " obj\r\n";
    // An unparsed body goes out byte for byte, so an object that was never opened keeps its
    // original text. With neither form present, the frame is written empty.
    if (m_object)
        CPdfRender::AppendChild(text, *m_object, "unknown", "Error: NULL in indirect object");
    else if (m_rawBody)
        text += *m_rawBody;
    text += "\r\nendobj";
    CPdfRender::Output(text, out, length);
}

std::unique_ptr<CPdfIndirect> CPdfIndirect::ParseFromBuf(int number, int generation, const char* buf,
                                                         int length)
{
    const int open = CPdfLexer::Find(buf, length, 0, "obj");
    // Taking the last "endobj" keeps an earlier one, inside a string or stream data, from cutting
    // the body short.
    const int close = CPdfLexer::FindLast(buf, length, 0, "endobj");
    // "endobj" holds "obj" too: a text without its own "obj" would find the
    // one inside "endobj" and cut a body of negative length.
    if (open < 0 || close < 0 || open + 3 > close)
        throw PdfExcpt(kParseContext, "Unexpected character token");
    auto indirect = std::make_unique<CPdfIndirect>(number, generation);
    // In "7 0 obj 5 endobj", open is 4 and close is 10, so the body is the 10 - 4 - 3 = 3 bytes
    // from position 7: " 5 ".
    indirect->m_rawBody.emplace(buf + open + 3, static_cast<size_t>(close - open - 3));
    return indirect;
}

std::optional<CPdfIndirectRef> CPdfIndirect::GetStreamLengthReference() const
{
    if (!m_rawBody || !HasStreamKeyword())
        return std::nullopt;
    const char* const buf = m_rawBody->data();
    const int length = static_cast<int>(m_rawBody->size());
    const int start = CPdfLexer::SkipWhiteSpaceAndComments(buf, length, 0);
    if (!CPdfLexer::StartsWith(buf, length, start, "<<"))
        return std::nullopt;
    try {
        int used = 0;
        // This parse is only a probe: the dictionary is discarded on return, and the raw body
        // stays for InternalParse().
        const auto dictionary = CPdfDictionary::ParseFromBuf(buf + start, length - start, used);
        const IPdfObject* value = dictionary->Lookup("Length");
        if (!value || value->GetType() != PdfObjectType::IndirectRef)
            return std::nullopt;
        return static_cast<const CPdfIndirectRef&>(*value);
    } catch (const PdfExcpt&) {
        return std::nullopt;
    }
}

void CPdfIndirect::InternalParse()
{
    if (m_object)
        throw PdfExcpt(kInternalParseContext,
                       "Wrong time to call delay-parsing routine: direct object is present.");
    if (!m_rawBody)
        throw PdfExcpt(kInternalParseContext, "Wrong time to call delay-parsing routine: no data to parse.");

    // The values parsed count against the document's budget, whoever asks.
    std::optional<CPdfWorkMeter::Scope> metered;
    if (m_workMeter)
        metered.emplace(*m_workMeter);
    const char* const buf = m_rawBody->data();
    const int length = static_cast<int>(m_rawBody->size());
    std::unique_ptr<IPdfObject> object;
    int dictionaryStart = -1; // where the dictionary a "stream" keyword belongs to starts
    int pos = 0;
    while ((pos = CPdfLexer::SkipWhiteSpaceAndComments(buf, length, pos)) < length) {
        const auto c = static_cast<unsigned char>(buf[pos]);
        int used = 0;
        if (CPdfLexer::IsDelimiter(c)) {
            if (object)
                throw PdfExcpt(kInternalParseContext, "Multiple objects");
            if (c == '/') {
                object = CPdfName::ParseFromBuf(buf + pos, length - pos, used);
            } else if (c == '(') {
                object = CPdfString::ParseFromBuf(buf + pos, length - pos, used);
            } else if (c == '<' && pos + 1 < length && buf[pos + 1] == '<') {
                dictionaryStart = pos;
                object = CPdfDictionary::ParseFromBuf(buf + pos, length - pos, used);
            } else if (c == '<') {
                object = CPdfString::ParseFromBuf(buf + pos, length - pos, used);
            } else if (c == '[') {
                object = CPdfArray::ParseFromBuf(buf + pos, length - pos, used);
            } else {
                throw PdfExcpt(kInternalParseContext, "Unexpected delimiter");
            }
            pos += used;
            continue;
        }
        if (CPdfLexer::IsDigit(c)) {
            if (object)
                throw PdfExcpt(kInternalParseContext, "Multiple objects");
            // A body may be a bare reference: a stream's /Length that leads
            // on to another object, for one.
            object = CPdfIndirectRef::ParseFromBuf(buf + pos, length - pos, used, true);
            if (!object)
                object = CPdfNumeric::ParseFromBuf(buf + pos, length - pos, used);
            pos += used;
            continue;
        }
        if (object && c != 's')
            break; // trailing words after the object are tolerated
        if (c == '+' || c == '-' || c == '.') {
            object = CPdfNumeric::ParseFromBuf(buf + pos, length - pos, used);
        } else if (c == 'f' || c == 't') {
            object = CPdfBoolean::ParseFromBuf(buf + pos, length - pos, used);
        } else if (c == 'n') {
            object = CPdfNull::ParseFromBuf(buf + pos, length - pos, used);
        } else if (c == 's') {
            if (!CPdfLexer::StartsWith(buf, length, pos, "stream")) {
                ++pos;
                continue;
            }
            // A stream needs the dictionary parsed just before it. Using that
            // start only once also stops a second "stream" keyword from
            // sending the scan back to the same stream forever.
            if (dictionaryStart < 0)
                throw PdfExcpt(kInternalParseContext, "Unexpected character token");
            object.reset();
            object = CPdfStream::ParseFromBuf(buf + dictionaryStart, length - dictionaryStart, used, 0,
                                              m_resolvedStreamLength);
            pos = dictionaryStart + used;
            dictionaryStart = -1;
            continue;
        } else {
            throw PdfExcpt(kInternalParseContext, "Unexpected character token");
        }
        pos += used;
    }
    m_object = std::move(object);
    m_rawBody.reset();
}
