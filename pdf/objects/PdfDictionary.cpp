/*
 * Keeps names mapped to owned values and converts the map to and from "<< ... >>" text. In
 * ParseFromBuf() a name becomes the pending key, and the next name or other value completes the
 * pair through Insert(), so the first of two equal keys wins. Attach(), and Set() through it,
 * replace the old value instead. Rendering walks the map, so entries come out in key order, not in
 * the order of the source text. Copies are made by CopyFrom(), which clones the values.
 */
#include "pdf/objects/PdfDictionary.h"

#include "pdf/base/PdfExcpt.h"
#include "pdf/base/PdfLexer.h"
#include "pdf/objects/PdfName.h"
#include "pdf/objects/PdfRender.h"
#include "pdf/objects/PdfString.h"
#include "pdf/objects/PdfValueParser.h"

#include <iterator>

static const char* const kParseContext = "CPdfDictionary::ParseFromBuf()";
static const char* const kNotRenderable = "Error: NULL in dictionary";

CPdfDictionary::CPdfDictionary(const CPdfDictionary& other)
    : IPdfObject(other), IPdfCryptable(other), IPdfRenderable(other)
{
    CopyFrom(other);
}

CPdfDictionary& CPdfDictionary::operator=(const CPdfDictionary& other)
{
    if (this != &other)
        CopyFrom(other);
    return *this;
}

std::unique_ptr<IPdfObject> CPdfDictionary::Clone() const
{
    return std::make_unique<CPdfDictionary>(*this);
}

std::unique_ptr<CPdfDictionaryEntry> CPdfDictionary::GetEntry(int index) const
{
    if (index < 0 || index >= GetCount())
        return nullptr;
    // Map iterators move one step at a time, so the cost grows with index; ForEach() reaches all
    // entries in a single walk.
    const auto it = std::next(m_entries.begin(), index);
    return std::make_unique<CPdfDictionaryEntry>(it->first, it->second.get());
}

void CPdfDictionary::ForEach(
    const std::function<void(const std::string& key, IPdfObject& value)>& visit) const
{
    // The map is being iterated while visit runs, so visit must not remove the entry it is given.
    for (const auto& [key, value] : m_entries)
        visit(key, *value);
}

IPdfObject* CPdfDictionary::Lookup(std::string_view name) const
{
    const auto it = m_entries.find(name);
    return it == m_entries.end() ? nullptr : it->second.get();
}

void CPdfDictionary::Set(std::string_view name, const IPdfObject& object)
{
    Attach(name, object.Clone());
}

void CPdfDictionary::Attach(std::string_view name, std::unique_ptr<IPdfObject> object)
{
    if (!object) {
        Remove(name);
        return;
    }
    // Overwriting destroys the old value, so pointers obtained earlier for this name from Lookup()
    // or GetEntry() dangle afterwards.
    const auto it = m_entries.find(name);
    if (it != m_entries.end())
        it->second = std::move(object);
    else
        m_entries.emplace(std::string(name), std::move(object));
}

bool CPdfDictionary::Insert(std::string_view key, std::unique_ptr<IPdfObject> object)
{
    if (!object || m_entries.find(key) != m_entries.end())
        return false;
    m_entries.emplace(std::string(key), std::move(object));
    return true;
}

void CPdfDictionary::Remove(std::string_view key)
{
    const auto it = m_entries.find(key);
    if (it != m_entries.end())
        m_entries.erase(it);
}

void CPdfDictionary::CopyFrom(const CPdfDictionary& other)
{
    // Copy first: other may be held inside this dictionary.
    std::map<std::string, std::unique_ptr<IPdfObject>, std::less<>> copies;
    for (const auto& [key, value] : other.m_entries)
        copies.emplace(key, value->Clone());
    m_entries = std::move(copies);
}

// "<<" CR LF, then "/key value" CR LF per entry, then ">>". The bound is the
// exact overhead plus the values' bounds, so it grows linearly with nesting.
int CPdfDictionary::GetMaxRenderingLen() const
{
    const char* const context = "CPdfDictionary::GetMaxRenderingLen()";
    // Four bytes for "<<" CR LF and two for ">>". One entry with an escaped key of 5 bytes and a
    // value bounded by 4 adds 5 + 1 + 4 + 2 = 12, which makes 18.
    long long bound = 6;
    for (const auto& [key, value] : m_entries) {
        // The key is measured in its escaped form because that is what Render() writes, and
        // escaping can lengthen it.
        const long long keyLength = static_cast<long long>(CPdfName::Escape(key).size());
        bound += keyLength + 1 + CPdfRender::ChildBound(*value, context, kNotRenderable) + 2;
        CPdfRender::CheckedBound(bound, context);
    }
    return CPdfRender::CheckedBound(bound, context);
}

void CPdfDictionary::Render(char** out, int* length) const
{
    std::string text = "<<\r\n";
    for (const auto& [key, value] : m_entries) {
        text += CPdfName::Escape(key);
        text += ' ';
        CPdfRender::AppendChild(text, *value, "CPdfDictionary::Render()", kNotRenderable);
        text += "\r\n";
    }
    text += ">>";
    CPdfRender::Output(text, out, length);
}

// A /Title string with one unbalanced ")" inside, as some producers write it:
// skip to the next ")" unless a "/", "<", ">" or a comment comes first,
// dropping the text in between. A ")" inside a comment is no part of the
// title.
static int SkipBrokenTitleRest(const char* buf, int length, int pos)
{
    // For "(a) b)" the string parser ends after the first ")"; the scan passes " b" and returns
    // the position after the second ")". For "(a) /Author" the "/" comes first and pos is returned
    // unchanged.
    for (int look = pos; look < length; ++look) {
        const char c = buf[look];
        if (c == ')')
            return look + 1;
        if (c == '/' || c == '<' || c == '>' || c == '%')
            break;
    }
    return pos;
}

std::unique_ptr<CPdfDictionary> CPdfDictionary::ParseFromBuf(const char* buf, int length, int& consumed,
                                                             int depth)
{
    CPdfValueParser::CheckDepth(depth, kParseContext);
    // Four bytes is the empty dictionary "<<>>", the shortest valid text; the check also makes
    // buf[0] and buf[1] readable.
    if (length < 4)
        throw PdfExcpt(kParseContext, "Not enough data available.");
    // No leading white space is skipped here, unlike in CPdfArray, so buf must start at the first
    // "<".
    if (buf[0] != '<' || buf[1] != '<')
        throw PdfExcpt(kParseContext, "Incorrect open bracket");

    auto dictionary = std::make_unique<CPdfDictionary>();
    std::string pendingKey;
    bool hasPendingKey = false;
    std::string lastName;
    int pos = 2;
    while ((pos = CPdfLexer::SkipWhiteSpaceAndComments(buf, length, pos)) < length) {
        const auto c = static_cast<unsigned char>(buf[pos]);
        if (c == '/') {
            int used = 0;
            auto name = CPdfName::ParseFromBuf(buf + pos, length - pos, used);
            pos += used;
            lastName = name->GetName();
            // A name can be a key or a value. In "/Type /Page /Count 3" the first waits as a key,
            // the second becomes its value, and the third waits as a key again.
            if (hasPendingKey) {
                dictionary->Insert(pendingKey, std::move(name));
                hasPendingKey = false;
            } else {
                pendingKey = lastName;
                hasPendingKey = true;
            }
            continue;
        }
        if (c == '>') {
            // A ">" in the last byte cannot be half of ">>"; leaving the loop leads to the
            // end-of-buffer error.
            if (pos == length - 1)
                break;
            // A key still waiting for its value is dropped here without an error: "<</A 1 /B>>"
            // yields the single entry A.
            if (buf[pos + 1] == '>') {
                consumed = pos + 2;
                return dictionary;
            }
            ++pos; // a stray single ">" is tolerated
            continue;
        }
        // Apart from names, a value starts with one of these brackets or with a non-delimiter such
        // as a digit or letter. The value parser tells a hex string from a nested dictionary.
        if (c == '(' || c == '<' || c == '[' || !CPdfLexer::IsDelimiter(c)) {
            if (!hasPendingKey)
                throw PdfExcpt(kParseContext, "Dictionary key is not a name");
            if ((c == '(' || c == '<') && pos == length - 1)
                break;
            int used = 0;
            auto value = CPdfValueParser::Parse(buf + pos, length - pos, used, depth + 1, kParseContext);
            pos += used;
            const bool isString = value->GetType() == PdfObjectType::String;
            dictionary->Insert(pendingKey, std::move(value));
            hasPendingKey = false;
            // A value gets here only with a key pending, and the last name read is then that key,
            // so this tests for the key /Title. A name used as a value never reaches this point.
            if (isString && lastName == "Title")
                pos = SkipBrokenTitleRest(buf, length, pos);
            continue;
        }
        throw PdfExcpt(kParseContext, "Unexpected delimiter in dictionary object");
    }
    throw PdfExcpt(kParseContext, "End of buffer reached unexpectedly");
}
