/*
 * Extracts names from a Type 1 font program in two independent passes. GetFontName and GetEncoding
 * share Parse, which scans the first lines of clear text once and caches what it finds, absence
 * included. GetGlyphNames ignores that cache: each call deciphers the part after "eexec" anew and
 * walks the /CharStrings dictionary in it. The pointers returned by the first two point into the
 * reader or to a constant table, so they must not outlive the reader.
 */
#include "pdf/fonts/FoFiType1.h"

#include <algorithm>
#include <cstring>

#include "pdf/fonts/Encodings.h"

namespace {

constexpr int kMaxLineSteps = 50;
// More than the 256 possible entries, which leaves room for other lines, such as the loop that
// fills the array with .notdef.
constexpr int kMaxEncodingLines = 300;
constexpr size_t kMaxNameLineLength = 255;
// Every test looks at the start of a line; the binary part of a font may hold
// very long "lines", which need not be copied whole.
constexpr int kMaxLineCopy = 4096;

bool StartsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

} // namespace

CFoFiType1::CFoFiType1(const unsigned char* data, int length) : CFoFiBase(data, length, false) {}

std::unique_ptr<CFoFiType1> CFoFiType1::FromBytes(const unsigned char* data, int length)
{
    return std::unique_ptr<CFoFiType1>(new CFoFiType1(data, length));
}

const char* CFoFiType1::GetFontName()
{
    Parse();
    return m_hasName ? m_fontName.c_str() : nullptr;
}

const char* const* CFoFiType1::GetEncoding()
{
    Parse();
    return m_encoding;
}

// CR, LF and CR LF each count as one line end. From any `pos` inside the data `next` moves
// forward, even on a blank line, so the callers' loops advance. The cut to kMaxLineCopy shortens
// the text returned, not the step.
std::string CFoFiType1::Line(int pos, int& next) const
{
    int end = pos;
    while (end < m_length && m_data[end] != '\r' && m_data[end] != '\n') {
        ++end;
    }
    next = end;
    if (next < m_length && m_data[next] == '\r') {
        ++next;
    }
    if (next < m_length && m_data[next] == '\n') {
        ++next;
    }
    int copy = std::min(end - pos, kMaxLineCopy);
    return std::string(reinterpret_cast<const char*>(m_data) + pos, static_cast<size_t>(copy));
}

void CFoFiType1::Parse()
{
    if (m_parsed) {
        return;
    }
    // Set before the scan, so a font without a name or encoding is not searched again.
    m_parsed = true;
    int pos = 0;
    for (int step = 0; step < kMaxLineSteps && pos < m_length && !(m_hasName && m_encoding); ++step) {
        int next;
        std::string line = Line(pos, next);
        if (StartsWith(line, "/FontName")) {
            line.resize(std::min(line.size(), kMaxNameLineLength));
            // The search starts at 9, just past "/FontName". In "/FontName /Abc def" it finds the
            // slash at 10, and the name runs from 11 to the blank at 14.
            size_t slash = line.find('/', 9);
            if (slash != std::string::npos) {
                size_t end = line.find_first_of(" \t\r\n", slash + 1);
                m_fontName =
                    line.substr(slash + 1, end == std::string::npos ? std::string::npos : end - slash - 1);
                m_hasName = true;
            }
        } else if (StartsWith(line, "/Encoding StandardEncoding def")) {
            m_encoding = kStandardEncoding;
        } else if (StartsWith(line, "/Encoding 256 array")) {
            // The scan resumes after the array, so all its lines cost one of the kMaxLineSteps
            // steps. Codes the array does not name stay null.
            next = ParseEncodingArray(next);
            m_encoding = m_ownEncoding.data();
        }
        pos = next;
    }
}

int CFoFiType1::ParseEncodingArray(int pos)
{
    for (int i = 0; i < kMaxEncodingLines && pos < m_length; ++i) {
        int next;
        std::string line = Line(pos, next);
        pos = next;
        size_t p = 0;
        while (p < line.size() && IsBlank(line[p])) {
            ++p;
        }
        if (line.compare(p, 3, "dup") == 0) {
            p += 3;
            while (p < line.size() && IsBlank(line[p])) {
                ++p;
            }
            size_t digits = p;
            int code = 0;
            while (p < line.size() && line[p] >= '0' && line[p] <= '9') {
                // The cap stops a long run of digits from overflowing: 70000 ends as 1000, which
                // the test below rejects like any code from 256 up.
                code = std::min(code * 10 + (line[p] - '0'), 1000);
                ++p;
            }
            if (p == digits || code >= 256) {
                continue;
            }
            while (p < line.size() && IsBlank(line[p])) {
                ++p;
            }
            if (p >= line.size() || line[p] != '/') {
                continue;
            }
            size_t nameStart = ++p;
            while (p < line.size() && !IsBlank(line[p])) {
                ++p;
            }
            if (p > nameStart) {
                m_ownNames[code] = line.substr(nameStart, p - nameStart);
                // Taken again after each assignment, because storing a longer name may move the
                // string's characters.
                m_ownEncoding[code] = m_ownNames[code].c_str();
            }
            continue;
        }
        // "readonly def" (or "... def") closes the array.
        size_t first = line.find_first_not_of(" \t");
        // Finds the second word of the line: in "readonly def" the first ends at 8 and the second
        // starts at 9. A line with fewer than two words does not end the array.
        size_t firstEnd = first == std::string::npos ? std::string::npos : line.find_first_of(" \t", first);
        size_t second =
            firstEnd == std::string::npos ? std::string::npos : line.find_first_not_of(" \t", firstEnd);
        if (second != std::string::npos) {
            size_t secondEnd = line.find_first_of(" \t", second);
            if (line.compare(second, secondEnd == std::string::npos ? std::string::npos : secondEnd - second,
                             "def") == 0) {
                break;
            }
        }
    }
    return pos;
}

namespace {

constexpr size_t kMaxGlyphNames = 65536;
constexpr size_t kMaxGlyphNameLength = 127;

bool IsHexDigit(unsigned char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int HexValue(unsigned char c)
{
    // For hex digits only; the 0x20 bit folds capitals, so 'B' becomes 'b' and gives 11.
    return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
}

// The private part after "eexec", decrypted (the four random bytes
// dropped). A program stored in hexadecimal form is read as such.
std::vector<unsigned char> DecryptPrivatePart(const unsigned char* data, int length)
{
    static const char kMarker[] = "eexec";
    const unsigned char* end = data + length;
    const unsigned char* at = std::search(data, end, kMarker, kMarker + 5);
    std::vector<unsigned char> plain;
    if (at == end)
        return plain;
    at += 5;
    // The Type 1 format keeps the first cipher byte from being one of these four characters, so
    // the skip cannot eat into binary data.
    while (at < end && (*at == ' ' || *at == '\t' || *at == '\r' || *at == '\n'))
        ++at;
    // A program embedded in its PC file form keeps a segment header here.
    if (end - at >= 6 && at[0] == 0x80 && at[1] == 0x02)
        at += 6;
    // The format also demands that binary data have a byte that is no hex digit among its first
    // four, so four hex digits mean the hexadecimal form.
    bool hex = end - at >= 4;
    for (int i = 0; i < 4 && hex; ++i)
        hex = IsHexDigit(at[i]);
    std::vector<unsigned char> cipher;
    if (hex) {
        int high = -1;
        for (; at < end; ++at) {
            // Line breaks between digits are passed over, and an odd digit at the end is dropped.
            if (!IsHexDigit(*at))
                continue;
            if (high < 0) {
                high = HexValue(*at);
            } else {
                cipher.push_back(static_cast<unsigned char>(high << 4 | HexValue(*at)));
                high = -1;
            }
        }
    } else {
        cipher.assign(at, end);
    }
    unsigned short key = 55665;
    plain.reserve(cipher.size());
    for (const unsigned char c : cipher) {
        // The high byte of the key masks each byte, starting with 55665 >> 8 = 0xD9. The next key
        // is computed from the cipher byte, not the plain one, and is cut to 16 bits; a change to
        // either loses the rest of the text. Whatever follows the encrypted part is run through as
        // well and comes out as noise.
        plain.push_back(static_cast<unsigned char>(c ^ (key >> 8)));
        key = static_cast<unsigned short>((c + key) * 52845u + 22719u);
    }
    plain.erase(plain.begin(), plain.begin() + std::min<size_t>(4, plain.size()));
    return plain;
}

bool IsSpace(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

} // namespace

bool CFoFiType1::GetGlyphNames(std::vector<std::string>& names) const
{
    names.clear();
    const std::vector<unsigned char> plain = DecryptPrivatePart(m_data, m_length);
    static const char kCharStrings[] = "/CharStrings";
    auto at = std::search(plain.begin(), plain.end(), kCharStrings, kCharStrings + 12);
    if (at == plain.end())
        return false;
    size_t pos = static_cast<size_t>(at - plain.begin()) + 12;
    // Entries read "/name length RD <length bytes> ND" (RD and ND may be
    // spelled -| and |-); the dictionary ends with "end".
    while (pos < plain.size() && names.size() < kMaxGlyphNames) {
        // Reaching "end" counts as success even with no names gathered. Other exits report success
        // only if at least one name was read.
        while (pos < plain.size() && plain[pos] != '/') {
            if (plain[pos] == 'e' && plain.size() - pos >= 3 && plain[pos + 1] == 'n' &&
                plain[pos + 2] == 'd')
                return true;
            ++pos;
        }
        // If no slash was found this steps past the end, and the size test below then leaves the
        // loop.
        const size_t nameStart = ++pos;
        while (pos < plain.size() && !IsSpace(plain[pos]) && plain[pos] != '/' && plain[pos] != '{')
            ++pos;
        if (pos >= plain.size() || pos - nameStart > kMaxGlyphNameLength)
            return !names.empty();
        std::string name(plain.begin() + static_cast<std::ptrdiff_t>(nameStart),
                         plain.begin() + static_cast<std::ptrdiff_t>(pos));
        while (pos < plain.size() && IsSpace(plain[pos]))
            ++pos;
        size_t count = 0;
        const size_t digits = pos;
        // Seven digits at most keep the count below ten million, so the jump that follows cannot
        // overflow.
        while (pos < plain.size() && plain[pos] >= '0' && plain[pos] <= '9' && pos - digits < 7)
            count = count * 10 + (plain[pos++] - '0');
        if (pos == digits)
            return !names.empty(); // not a glyph entry: the layout is not one this reader knows
        while (pos < plain.size() && IsSpace(plain[pos]))
            ++pos;
        while (pos < plain.size() && !IsSpace(plain[pos])) // RD or -|
            ++pos;
        // The bytes must be jumped over, not scanned, as they may contain '/' or "end" by chance.
        // For "/A 26 RD " the position is on the blank after RD, and adding 27 lands just behind
        // the charstring. A jump past the end stops the loop.
        pos += 1 + count; // one space, then the charstring's bytes
        names.push_back(std::move(name));
    }
    return !names.empty();
}
