/*
 * Turns the bytes of a stream into tokens, and tokens into objects by recursive descent. ReadToken
 * builds one token from GetChar and PeekChar, Shift moves the window of m_current and m_next
 * along, and ReadObjectAt decides from that window what to build, calling itself for the contents
 * of arrays and dictionaries. A dictionary followed by "stream" goes to MakeStream, which leaves
 * the token level, works with positions in the same stream and refills the window behind the data.
 * Because the window reads ahead, the stream's position is normally past the object just returned.
 */
#include "pdf/lowlevel/PdfParser2.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

#include "pdf/base/PdfExcpt.h"
#include "pdf/base/PdfLexer.h"
#include "pdf/base/PdfWarning.h"
#include "pdf/lowlevel/PdfArray2.h"
#include "pdf/lowlevel/PdfDecryptStream.h"
#include "pdf/lowlevel/PdfDictionary2.h"
#include "pdf/lowlevel/PdfFileStream.h"
#include "pdf/lowlevel/PdfFilterChain.h"
#include "pdf/lowlevel/PdfMemoryStream.h"
#include "pdf/lowlevel/PdfObjectFetcher.h"
#include "pdf/lowlevel/PdfStream2.h"

namespace {

// Nesting of arrays and dictionaries we follow; deeper input is hostile and
// would otherwise exhaust the stack.
constexpr int kMaxNesting = 100;

// The range check comes before the cast: kEndOfData is -1 and would otherwise turn into byte 255.
bool IsWhite(int c)
{
    return c >= 0 && c <= 255 && CPdfLexer::IsWhiteSpace(static_cast<unsigned char>(c));
}

bool IsDelimiter(int c)
{
    return c >= 0 && c <= 255 && CPdfLexer::IsDelimiter(static_cast<unsigned char>(c));
}

// The end of the data is not regular, which is what stops the loops that collect names and
// keywords.
bool IsRegular(int c)
{
    return c != kEndOfData && !IsWhite(c) && !IsDelimiter(c);
}

// 0..15, or -1 for anything else (the end of the data included).
int HexValue(int c)
{
    return c == kEndOfData ? -1 : CPdfLexer::HexValue(static_cast<unsigned char>(c));
}

// Decimal integer up to the first non-digit; out-of-range values saturate.
int ParseInt(const std::string& text)
{
    errno = 0;
    // strtoll clamps to the range of long long itself, so digits of any length reach the checks
    // below: "99999999999" gives INT_MAX. A lone "-" gives 0.
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

} // namespace

CPdfParser2::CPdfParser2(IPdfObjectFetcher* xref, CPdfStream2* stream) : m_xref(xref)
{
    m_streams.push_back(stream);
    // Must be set before the first ReadToken, which consults it to record token positions.
    m_inFile = dynamic_cast<CPdfFileStream*>(stream) != nullptr;
    ReadToken(m_current);
    m_currentStart = m_tokenStart;
    ReadToken(m_next);
    m_nextStart = m_tokenStart;
}

CPdfParser2::~CPdfParser2()
{
    // Tokens may hold references of their own; drop them before the stream.
    m_current.Free();
    m_next.Free();
    for (CPdfStream2* stream : m_streams) {
        if (stream)
            stream->Release();
    }
}

CPdfStream2* CPdfParser2::GetStream() const
{
    return m_streamIndex < m_streams.size() ? m_streams[m_streamIndex] : nullptr;
}

// A null stream counts as one that has ended. The last stream is never stepped past, so GetStream
// still returns it at the end of the data.
int CPdfParser2::GetChar()
{
    while (m_streamIndex < m_streams.size()) {
        const int c = m_streams[m_streamIndex] ? m_streams[m_streamIndex]->GetChar() : kEndOfData;
        if (c != kEndOfData || m_streamIndex + 1 >= m_streams.size())
            return c;
        ++m_streamIndex;
    }
    return kEndOfData;
}

// May advance m_streamIndex as GetChar does, but only past a stream with nothing left, so no byte
// is lost.
int CPdfParser2::PeekChar()
{
    while (m_streamIndex < m_streams.size()) {
        const int c = m_streams[m_streamIndex] ? m_streams[m_streamIndex]->PeekChar() : kEndOfData;
        if (c != kEndOfData || m_streamIndex + 1 >= m_streams.size())
            return c;
        ++m_streamIndex;
    }
    return kEndOfData;
}

// Each start offset has to move together with its token; ReadToken overwrites m_tokenStart, so it
// is saved right after the call.
void CPdfParser2::Shift()
{
    m_current = std::move(m_next);
    m_currentStart = m_nextStart;
    ReadToken(m_next);
    m_nextStart = m_tokenStart;
}

void CPdfParser2::WarnSkipped(const char* text)
{
    IPdfWarningSink* sink = m_xref ? m_xref->GetWarningSink() : nullptr;
    if (!sink)
        return;
    PdfLocation location;
    if (m_currentStart >= 0)
        location.offset = m_currentStart;
    sink->Warn({text, location});
}

void CPdfParser2::ReadToken(CPdfObject2& token)
{
    m_tokenStart = -1;
    // This consumes the first character of the token, hence the - 1 when its start is computed
    // below.
    int c = CPdfLexer::SkipWhiteSpaceAndComments([this] { return GetChar(); });
    if (c == kEndOfData) {
        token.InitEndOfData();
        return;
    }
    if (m_inFile && m_streamIndex == 0)
        m_tokenStart = m_streams[0]->GetPos() - 1;

    // Nested parentheses belong to the string: for "(a(b)c)" depth goes 1, 2, 1, 0 and the bytes
    // are "a(b)c". Each `continue` in the switch resumes the outer loop and so skips the append at
    // its end. A string cut off by the end of the data keeps what was read.
    if (c == '(') {
        std::string bytes;
        int depth = 1;
        for (;;) {
            c = GetChar();
            if (c == kEndOfData)
                break;
            if (c == '(') {
                ++depth;
            } else if (c == ')') {
                if (--depth == 0)
                    break;
            } else if (c == '\\') {
                c = GetChar();
                if (c == kEndOfData)
                    break;
                switch (c) {
                case 'n':
                    bytes += '\n';
                    continue;
                case 'r':
                    bytes += '\r';
                    continue;
                case 't':
                    bytes += '\t';
                    continue;
                case 'b':
                    bytes += '\b';
                    continue;
                case 'f':
                    bytes += '\f';
                    continue;
                // A backslash before a line break joins the lines and adds no byte; CR LF counts
                // as one break.
                case '\n':
                    continue;
                case '\r':
                    if (PeekChar() == '\n')
                        GetChar();
                    continue;
                // Other escaped characters, parentheses and the backslash among them, reach the
                // append below without touching depth; only the backslash before them is dropped.
                default:
                    break;
                }
                // One to three octal digits: "\101" is 1 * 64 + 0 * 8 + 1 = 65, the letter A.
                // Peeking first leaves a character that is no octal digit to the string. Three
                // digits can reach 511, so only the low eight bits are kept.
                if (c >= '0' && c <= '7') {
                    int value = c - '0';
                    for (int i = 0; i < 2; ++i) {
                        const int next = PeekChar();
                        if (next < '0' || next > '7')
                            break;
                        value = value * 8 + (GetChar() - '0');
                    }
                    bytes += static_cast<char>(value & 0xFF);
                    continue;
                }
            }
            bytes += static_cast<char>(c);
        }
        token.InitString(std::move(bytes));
        return;
    }

    // A minus sign counts only in front, so "12-3" reads as 12 and then -3. Further dots are
    // collected too, but strtod stops at the second: "1.2.3" gives 1.2.
    if (c == '-' || c == '.' || (c >= '0' && c <= '9')) {
        std::string text(1, static_cast<char>(c));
        bool real = c == '.';
        for (;;) {
            const int next = PeekChar();
            if (next == '.')
                real = true;
            else if (next < '0' || next > '9')
                break;
            text += static_cast<char>(GetChar());
        }
        if (real)
            token.InitReal(std::strtod(text.c_str(), nullptr));
        else
            token.InitInt(ParseInt(text));
        return;
    }

    if (c == '/') {
        std::string name;
        while (IsRegular(PeekChar())) {
            c = GetChar();
            // "#20" becomes 2 * 16 + 0 = 32, a space. A '#' with no hex digit behind it stays in
            // the name as it is.
            if (c == '#') {
                const int high = HexValue(PeekChar());
                if (high >= 0) {
                    GetChar();
                    const int low = HexValue(PeekChar());
                    if (low >= 0) {
                        GetChar();
                        name += static_cast<char>(high * 16 + low);
                    } else {
                        // The character after a lone digit is dropped.
                        if (PeekChar() != kEndOfData)
                            GetChar();
                        name += static_cast<char>(high * 16);
                    }
                    continue;
                }
            }
            name += static_cast<char>(c);
        }
        token.InitName(std::move(name));
        return;
    }

    // The characters up to '>' are passed on undecoded, white space included; the end of the data
    // closes the string as well.
    if (c == '<') {
        if (PeekChar() == '<') {
            GetChar();
            token.InitCommand("<<");
            return;
        }
        std::string digits;
        for (;;) {
            c = GetChar();
            if (c == kEndOfData || c == '>')
                break;
            digits += static_cast<char>(c);
        }
        token.InitHexString(digits);
        return;
    }

    if (c == '>') {
        if (PeekChar() == '>') {
            GetChar();
            token.InitCommand(">>");
            return;
        }
        token.InitError();
        return;
    }
    if (c == ')' || c == '{' || c == '}') {
        token.InitError();
        return;
    }
    if (c == '[' || c == ']') {
        token.InitCommand(std::string(1, static_cast<char>(c)));
        return;
    }

    // Anything else is a keyword. Words such as "R", "stream" and "endstream" become commands,
    // which the parser recognizes by their text.
    std::string word(1, static_cast<char>(c));
    while (IsRegular(PeekChar()))
        word += static_cast<char>(GetChar());
    if (word == "true")
        token.InitBool(true);
    else if (word == "false")
        token.InitBool(false);
    else if (word == "null")
        token.InitNull();
    else
        token.InitCommand(std::move(word));
}

CPdfObject2& CPdfParser2::ReadObject(CPdfObject2& out, const unsigned char* fileKey, int algorithm,
                                     int keyLength, int objNum, int objGen)
{
    return ReadObjectAt(0, out, fileKey, algorithm, keyLength, objNum, objGen);
}

// Expects the object's first token in m_current. After a plain value, an array or a dictionary
// without stream data, m_current holds the token that follows it, which the loops for arrays and
// dictionaries rely on.
CPdfObject2& CPdfParser2::ReadObjectAt(int depth, CPdfObject2& out, const unsigned char* fileKey,
                                       int algorithm, int keyLength, int objNum, int objGen)
{
    // One token is dropped even here, so the caller's loop still advances. Inside an array at
    // depth 100 each token therefore becomes an Error element of its own.
    if (depth > kMaxNesting) {
        Shift();
        return out.InitError();
    }

    if (m_current.IsCommand("[")) {
        Shift();
        // Built in a local object and moved to `out` only when complete, so `out` is untouched if
        // reading an element throws.
        CPdfObject2 result;
        CPdfArray2* array = new CPdfArray2(m_xref);
        result.InitArray(array);
        CPdfObject2 element;
        // An array still open at the end of the data ends there.
        while (!m_current.IsCommand("]") && !m_current.IsEndOfData()) {
            ReadObjectAt(depth + 1, element, fileKey, algorithm, keyLength, objNum, objGen);
            array->Add(element);
        }
        Shift();
        out = std::move(result);
        return out;
    }

    if (m_current.IsCommand("<<")) {
        Shift();
        CPdfObject2 result;
        CPdfDictionary2* dict = new CPdfDictionary2(m_xref);
        result.InitDictionary(dict);
        CPdfObject2 value;
        // Keys must be names; other tokens in key position are skipped one by one. "<< /A 1 2 /B 3
        // >>" gives A = 1 and B = 3, with a warning for the 2.
        while (!m_current.IsCommand(">>") && !m_current.IsEndOfData()) {
            if (!m_current.IsName()) {
                WarnSkipped("Stray token in a dictionary skipped");
                Shift();
                continue;
            }
            const std::string key = m_current.GetName();
            Shift();
            // A key without a readable value is not added. The loop then treats the Error as a
            // stray token, or stops at the end of the data.
            if (m_current.IsError() || m_current.IsEndOfData())
                continue;
            ReadObjectAt(depth + 1, value, fileKey, algorithm, keyLength, objNum, objGen);
            dict->Add(key, value);
        }
        // The ">>" must not be shifted away before this test. While "stream" is still in m_next,
        // the byte stream stands right behind that keyword; one more Shift would read stream data
        // as a token.
        if (m_current.IsCommand(">>") && m_next.IsCommand("stream")) {
            if (!m_allowStreams) {
                Shift();
                return out.InitError();
            }
            CPdfStream2* stream = MakeStream(result, fileKey, algorithm, keyLength, objNum, objGen);
            if (stream)
                out.InitStream(stream);
            else
                out.InitError();
            return out;
        }
        Shift();
        out = std::move(result);
        return out;
    }

    // A reference takes three tokens but the window holds two, so the first number is set aside
    // before looking on. "12 0 R" becomes a Ref; for "12 0 obj" the result is the integer 12, and
    // 0 and "obj" stay in the window.
    if (m_current.IsInt()) {
        const int number = m_current.GetInt();
        Shift();
        if (m_current.IsInt() && m_next.IsCommand("R")) {
            const int generation = m_current.GetInt();
            Shift();
            Shift();
            return out.InitRef(number, generation);
        }
        return out.InitInt(number);
    }

    if (m_current.IsAnyString() && fileKey) {
        // The ciphertext is copied out of the token and declared before `decrypt`, so its bytes
        // exist for as long as `decrypt` does.
        const std::string cipher = m_current.GetStringBytes();
        std::string plain;
        CPdfStream2* source = new CPdfMemoryStream(reinterpret_cast<const unsigned char*>(cipher.data()), 0,
                                                   static_cast<int>(cipher.size()));
        CPdfDecryptStream decrypt(source, fileKey, algorithm, keyLength, objNum, objGen);
        // Bounded by the ciphertext: neither cipher makes data longer.
        for (size_t i = 0; i <= cipher.size(); ++i) {
            const int c = decrypt.GetChar();
            if (c == kEndOfData)
                break;
            plain += static_cast<char>(c);
        }
        Shift();
        return out.InitString(std::move(plain));
    }

    // Moved out before Shift, which overwrites m_current. Stray keywords, Errors and the end of
    // the data are returned this way too, for the caller to judge.
    CPdfObject2 token = std::move(m_current);
    Shift();
    out = std::move(token);
    return out;
}

// Entered with ">>" in m_current, "stream" in m_next and the byte stream just behind that keyword.
// Returns null when the length is unusable or no stream can be made, and throws when "endstream"
// is not where the length puts it.
CPdfStream2* CPdfParser2::MakeStream(const CPdfObject2& dictObj, const unsigned char* fileKey, int algorithm,
                                     int keyLength, int objNum, int objGen)
{
    // The rest of the "stream" line: up to LF, or CR LF.
    for (;;) {
        const int c = GetChar();
        if (c == kEndOfData || c == '\n')
            break;
        // A CR alone ends the line too; the byte after it is then the first data byte.
        if (c == '\r') {
            if (PeekChar() == '\n')
                GetChar();
            break;
        }
    }
    CPdfStream2* current = GetStream();
    if (!current)
        return nullptr;
    const int dataStart = current->GetPos();

    CPdfObject2 length;
    dictObj.GetDict()->Lookup("Length", length);
    // A negative length or one that runs past any file cannot be right.
    if (!length.IsInt() || length.GetInt() < 0 ||
        static_cast<long long>(dataStart) + length.GetInt() > INT_MAX)
        return nullptr;
    const int dataLength = length.GetInt();

    // With data starting at 1000 and a Length of 250, reading resumes at 1250, where "endstream"
    // must be the next token.
    current->SetPos(dataStart + dataLength, 0);
    // The window still holds ">>" and "stream". The first Shift brings "endstream" into m_next,
    // the second into m_current.
    Shift();
    Shift();
    if (!m_current.IsCommand("endstream")) {
        PdfExcpt error("CPdfParser2::MakeStream", "Missing 'endstream'");
        if (m_inFile && m_streamIndex == 0)
            error.WithOffset(static_cast<long long>(dataStart) + dataLength);
        throw error;
    }
    // Steps past "endstream", so the caller finds the following token as after any other object.
    Shift();

    CPdfStream2* base = current->CreateSubStream(dataStart, dataLength, &dictObj);
    if (!base)
        return nullptr;
    // Decryption sits beneath the filters, because the data was encrypted in its filtered form and
    // must be decrypted before it is decoded.
    if (fileKey)
        base = new CPdfDecryptStream(base, fileKey, algorithm, keyLength, objNum, objGen);
    // Looking the filters up may read other objects, and a damaged one
    // throws: the base stream must not be lost then.
    struct ReleasedOnThrow {
        CPdfStream2* stream;
        ~ReleasedOnThrow()
        {
            if (stream)
                stream->Release();
        }
    } held{base};
    CPdfStream2* chain = CreateFilterChain(base, dictObj.GetDict());
    // The call returned, so the guard is disarmed: either the chain now uses the base stream, or
    // it is released by hand below.
    held.stream = nullptr;
    if (!chain) {
        // Neither the plain nor the decrypting base stream has a user now.
        base->Release();
        return nullptr;
    }
    return chain;
}
