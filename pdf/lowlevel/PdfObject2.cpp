/*
 * Implements a tagged value: m_kind says which field counts, and the others may hold leftovers.
 * The Init methods, both assignments and the destructor go through Free, which gives up the
 * references to shared arrays, dictionaries and streams. Copying adds a reference, moving hands it
 * over, and Init takes over the caller's. Resolve turns a reference into the object it names
 * through a fetcher.
 */
#include "pdf/lowlevel/PdfObject2.h"

#include <utility>

#include "pdf/base/PdfLexer.h"

#include "pdf/lowlevel/PdfArray2.h"
#include "pdf/lowlevel/PdfDictionary2.h"
#include "pdf/lowlevel/PdfObjectFetcher.h"
#include "pdf/lowlevel/PdfStream2.h"

CPdfObject2::CPdfObject2() = default;

// The member initialisers have already made this an empty record, so the Free inside the
// assignment finds null pointers.
CPdfObject2::CPdfObject2(const CPdfObject2& other)
{
    *this = other;
}

CPdfObject2::CPdfObject2(CPdfObject2&& other) noexcept
{
    *this = std::move(other);
}

CPdfObject2::~CPdfObject2()
{
    Free();
}

CPdfObject2& CPdfObject2::operator=(const CPdfObject2& other)
{
    if (this == &other)
        return *this;
    Free();
    m_kind = other.m_kind;
    m_bool = other.m_bool;
    m_int = other.m_int;
    m_real = other.m_real;
    m_refNum = other.m_refNum;
    m_refGen = other.m_refGen;
    m_text = other.m_text;
    m_array = other.m_array;
    m_dict = other.m_dict;
    m_stream = other.m_stream;
    // The copy shares the container with `other`, so each needs a reference of its own for its
    // later Free.
    if (m_array)
        m_array->AddRef();
    if (m_dict)
        m_dict->AddRef();
    if (m_stream)
        m_stream->AddRef();
    return *this;
}

CPdfObject2& CPdfObject2::operator=(CPdfObject2&& other) noexcept
{
    if (this == &other)
        return *this;
    Free();
    m_kind = other.m_kind;
    m_bool = other.m_bool;
    m_int = other.m_int;
    m_real = other.m_real;
    m_refNum = other.m_refNum;
    m_refGen = other.m_refGen;
    m_text = std::move(other.m_text);
    // Taking the pointers out of `other` moves the references without touching their counts; the
    // Free on `other` below then releases nothing and just leaves it as kNone.
    m_array = std::exchange(other.m_array, nullptr);
    m_dict = std::exchange(other.m_dict, nullptr);
    m_stream = std::exchange(other.m_stream, nullptr);
    other.Free();
    return *this;
}

// Each pointer is nulled before its Release, so a repeated Free cannot release it twice. Numbers
// and the bool keep their old values, which kNone makes meaningless.
void CPdfObject2::Free()
{
    if (m_array)
        std::exchange(m_array, nullptr)->Release();
    if (m_dict)
        std::exchange(m_dict, nullptr)->Release();
    if (m_stream)
        std::exchange(m_stream, nullptr)->Release();
    m_text.clear();
    m_kind = kNone;
}

CPdfObject2& CPdfObject2::InitBool(bool value)
{
    Free();
    m_kind = kBool;
    m_bool = value;
    return *this;
}

CPdfObject2& CPdfObject2::InitInt(int value)
{
    Free();
    m_kind = kInt;
    m_int = value;
    return *this;
}

CPdfObject2& CPdfObject2::InitReal(double value)
{
    Free();
    m_kind = kReal;
    m_real = value;
    return *this;
}

// Taking the bytes by value means that even this object's own text can be passed: the copy exists
// before Free clears m_text.
CPdfObject2& CPdfObject2::InitString(std::string bytes)
{
    Free();
    m_kind = kString;
    m_text = std::move(bytes);
    return *this;
}

CPdfObject2& CPdfObject2::InitHexString(const std::string& digits)
{
    Free();
    m_kind = kHexString;
    // Only hex digits carry the value; white space between them is layout.
    m_text.reserve(digits.size());
    for (char c : digits) {
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != '\0')
            m_text.push_back(c);
    }
    return *this;
}

CPdfObject2& CPdfObject2::InitName(std::string name)
{
    Free();
    m_kind = kName;
    m_text = std::move(name);
    return *this;
}

CPdfObject2& CPdfObject2::InitNull()
{
    Free();
    m_kind = kNull;
    return *this;
}

// No AddRef here: the caller's reference becomes this object's and is released by Free.
CPdfObject2& CPdfObject2::InitArray(CPdfArray2* array)
{
    Free();
    m_kind = kArray;
    m_array = array;
    return *this;
}

CPdfObject2& CPdfObject2::InitDictionary(CPdfDictionary2* dict)
{
    Free();
    m_kind = kDictionary;
    m_dict = dict;
    return *this;
}

CPdfObject2& CPdfObject2::InitStream(CPdfStream2* stream)
{
    Free();
    m_kind = kStream;
    m_stream = stream;
    return *this;
}

CPdfObject2& CPdfObject2::InitRef(int number, int generation)
{
    Free();
    m_kind = kRef;
    m_refNum = number;
    m_refGen = generation;
    return *this;
}

CPdfObject2& CPdfObject2::InitCommand(std::string command)
{
    Free();
    m_kind = kCommand;
    m_text = std::move(command);
    return *this;
}

CPdfObject2& CPdfObject2::InitError()
{
    Free();
    m_kind = kError;
    return *this;
}

CPdfObject2& CPdfObject2::InitEndOfData()
{
    Free();
    m_kind = kEndOfData;
    return *this;
}

std::string CPdfObject2::GetStringBytes() const
{
    if (m_kind == kString)
        return m_text;
    if (m_kind != kHexString)
        return std::string();
    if (m_text.empty())
        return std::string(1, '\0'); // an empty hex string reads as one zero byte
    std::string bytes;
    bytes.reserve((m_text.size() + 1) / 2);
    // Digits are taken in pairs, and one that HexValue rejects with a negative result counts as 0.
    // "4E6" gives the bytes 0x4E and 0x60.
    for (size_t i = 0; i < m_text.size(); i += 2) {
        const int high = CPdfLexer::HexValue(m_text[i]);
        // A final digit without a partner counts as followed by 0.
        const int low = i + 1 < m_text.size() ? CPdfLexer::HexValue(m_text[i + 1]) : 0;
        bytes += static_cast<char>(((high < 0 ? 0 : high) << 4) | (low < 0 ? 0 : low));
    }
    return bytes;
}

// Makes a single fetch, with no loop here for a result that is itself a reference. Without a
// fetcher, a reference is copied unchanged.
CPdfObject2& CPdfObject2::Resolve(IPdfObjectFetcher* fetcher, CPdfObject2& out) const
{
    if (m_kind == kRef && fetcher) {
        // `out` may be this very object, so the numbers are copied before the fetch can overwrite
        // them.
        const int number = m_refNum;
        const int generation = m_refGen;
        return fetcher->Fetch(number, generation, out);
    }
    if (&out != this)
        out = *this;
    return out;
}
