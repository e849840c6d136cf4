/*
 * Holds an ordered list of owned PDF objects and converts it to and from "[ ... ]" text. Parsing
 * hands each element to CPdfValueParser and takes over the result. Rendering appends the text of
 * one element after another to a single string, which Render() passes on to CPdfRender::Output().
 * Copies go through Assign(), which clones the elements, so that two arrays do not share them.
 */
#include "pdf/objects/PdfArray.h"

#include "pdf/base/PdfExcpt.h"
#include "pdf/base/PdfLexer.h"
#include "pdf/objects/PdfRender.h"
#include "pdf/objects/PdfValueParser.h"

static const char* const kParseContext = "CPdfArray::ParseFromBuf()";
static const char* const kNotRenderable = "Error: NULL in array";

// A vector of unique_ptr cannot be copied, so the bases are copied here and the elements are
// cloned by Assign().
CPdfArray::CPdfArray(const CPdfArray& other) : IPdfObject(other), IPdfCryptable(other), IPdfRenderable(other)
{
    Assign(other);
}

CPdfArray& CPdfArray::operator=(const CPdfArray& other)
{
    if (this != &other)
        Assign(other);
    return *this;
}

std::unique_ptr<IPdfObject> CPdfArray::Clone() const
{
    return std::make_unique<CPdfArray>(*this);
}

void CPdfArray::Add(const IPdfObject& object)
{
    m_elements.push_back(object.Clone());
}

void CPdfArray::Attach(std::unique_ptr<IPdfObject> object)
{
    if (object)
        m_elements.push_back(std::move(object));
}

IPdfObject* CPdfArray::GetAt(int index) const
{
    if (index < 0 || index >= GetCount())
        return nullptr;
    return m_elements[static_cast<size_t>(index)].get();
}

void CPdfArray::Assign(const CPdfArray& other)
{
    // Copy first: other may be a part of this array.
    std::vector<std::unique_ptr<IPdfObject>> copies;
    copies.reserve(other.m_elements.size());
    for (const auto& element : other.m_elements)
        copies.push_back(element->Clone());
    m_elements = std::move(copies);
}

// "[", then each element after a separator (a line feed before every tenth,
// a space otherwise), then "]". The bound is the exact overhead plus the
// elements' bounds, so it grows linearly with nesting.
int CPdfArray::GetMaxRenderingLen() const
{
    const char* const context = "CPdfArray::GetMaxRenderingLen()";
    // Two bytes for the brackets; the loop adds one per separator. Three elements bounded by 5
    // each give 2 + 3 * 6 = 20.
    long long bound = 2;
    for (const auto& element : m_elements) {
        bound += 1 + CPdfRender::ChildBound(*element, context, kNotRenderable);
        CPdfRender::CheckedBound(bound, context);
    }
    return CPdfRender::CheckedBound(bound, context);
}

void CPdfArray::Render(char** out, int* length) const
{
    std::string text;
    AppendRendering(text);
    CPdfRender::Output(text, out, length);
}

void CPdfArray::AppendRendering(std::string& out) const
{
    out += '[';
    for (size_t i = 0; i < m_elements.size(); ++i) {
        // i counts from 0, so the line feed comes before i = 9, 19, 29 and so on.
        out += (i + 1) % 10 == 0 ? '\n' : ' ';
        CPdfRender::AppendChild(out, *m_elements[i], "CPdfArray::Render()", kNotRenderable);
    }
    out += ']';
}

std::unique_ptr<CPdfArray> CPdfArray::ParseFromBuf(const char* buf, int length, int& consumed, int depth)
{
    CPdfValueParser::CheckDepth(depth, kParseContext);
    int pos = CPdfLexer::SkipWhiteSpaceAndComments(buf, length, 0);
    if (pos >= length || buf[pos] != '[')
        throw PdfExcpt(kParseContext, "Incorrect open bracket");
    ++pos;

    auto array = std::make_unique<CPdfArray>();
    while ((pos = CPdfLexer::SkipWhiteSpaceAndComments(buf, length, pos)) < length) {
        const auto c = static_cast<unsigned char>(buf[pos]);
        if (c == ']') {
            // Counted from the start of buf, leading white space included,
            // so that callers can step over the whole text they passed.
            consumed = pos + 1;
            return array;
        }
        // A string takes at least two bytes and the array's "]" one more. With fewer than three
        // left, as in "[(a", the array cannot be complete.
        if ((c == '(' || c == '<') && pos + 2 >= length)
            throw PdfExcpt(kParseContext, "End of buffer reached unexpectedly");
        // Delimiters that can start no value, such as ")" or ">", stop here; ordinary characters
        // go on to the value parser.
        if (CPdfLexer::IsDelimiter(c) && c != '(' && c != '<' && c != '/' && c != '[')
            throw PdfExcpt(kParseContext, "Unexpected delimiter in array");
        int used = 0;
        // Passing depth + 1 makes nested containers count towards the limit that CheckDepth()
        // tests on entry. used is relative to buf + pos, so it is added to pos.
        array->Attach(CPdfValueParser::Parse(buf + pos, length - pos, used, depth + 1, kParseContext));
        pos += used;
    }
    throw PdfExcpt(kParseContext, "Closing bracket not found");
}
