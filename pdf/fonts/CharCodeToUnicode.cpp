/*
 * Builds and queries a table from character codes to Unicode values, filled from ToUnicode CMap
 * text, from a 256-entry array or code by code. Parsed entries pass through AddEntry and direct
 * ones through SetEntry; both call EnsureCode before SetSingle or SetMulti writes. SetSingle keeps
 * its value in m_map, while SetMulti puts 0 there and lets m_multiIndex lead to a slot of m_multi.
 * Lookups in both directions rely on that split, so a change to one store must keep the other in
 * step.
 */
#include "pdf/fonts/CharCodeToUnicode.h"

#include <algorithm>

#include "pdf/fonts/CMapTokenizer.h"

namespace {

// The codes that bfrange entries may expand to in one parse: four times the
// whole two-byte code space, far above any real map, yet it keeps a hostile
// stream of repeated full ranges from running for seconds.
constexpr uint64_t kMaxRangeExpansion = uint64_t(4) << 16;

int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Takes the digits from the high end: "1F" gives 1, then 1 * 16 + 15 = 31. On failure `value` may
// hold part of the number, so test the result first.
bool ParseHex(const char* digits, int count, uint32_t& value)
{
    if (count <= 0) {
        return false;
    }
    value = 0;
    for (int i = 0; i < count; ++i) {
        int digit = HexDigitValue(digits[i]);
        if (digit < 0) {
            return false;
        }
        value = (value << 4) | static_cast<uint32_t>(digit);
    }
    return true;
}

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\0';
}

// The digits of a "<...>" token with the whitespace PDF allows inside hex
// strings removed; false when the token is not in angle brackets.
bool HexStringDigits(const std::string& token, std::string& digits)
{
    if (token.size() < 2 || token.front() != '<' || token.back() != '>') {
        return false;
    }
    digits.clear();
    for (size_t i = 1; i + 1 < token.size(); ++i) {
        if (!IsSpace(token[i])) {
            digits.push_back(token[i]);
        }
    }
    return true;
}

// A code token: exactly `digitCount` hex digits in angle brackets.
bool ParseCodeToken(const std::string& token, int digitCount, uint32_t& code)
{
    // The length must match exactly, so <41> is refused in a map of 16-bit codes. Whitespace
    // inside a code is not removed as it is for destinations.
    if (token.size() != static_cast<size_t>(digitCount) + 2 || token.front() != '<' || token.back() != '>') {
        return false;
    }
    return ParseHex(token.data() + 1, digitCount, code);
}

} // namespace

CCharCodeToUnicode::CCharCodeToUnicode() : m_map(256, 0) {}

CCharCodeToUnicode* CCharCodeToUnicode::FromUnicodeArray(const uint32_t* values)
{
    auto* map = new CCharCodeToUnicode();
    std::copy(values, values + 256, map->m_map.begin());
    return map;
}

CCharCodeToUnicode* CCharCodeToUnicode::FromCMapText(const char* text, size_t length, int bits)
{
    auto* map = new CCharCodeToUnicode();
    map->ParseCMap1(text, length, bits);
    return map;
}

void CCharCodeToUnicode::MergeCMapText(const char* text, size_t length, int bits)
{
    ParseCMap1(text, length, bits);
}

void CCharCodeToUnicode::Release()
{
    // The destructor is private, so a map ends here; a caller must not touch it after giving up
    // its reference.
    if (--m_refCount == 0) {
        delete this;
    }
}

void CCharCodeToUnicode::ParseCMap1(const char* text, size_t length, int bits)
{
    // Codes of 8 bits have two digits and a limit of 0xFF, codes of 16 bits four digits and
    // 0xFFFF. The clamp keeps odd widths within one to four digits, so the shift below stays under
    // 32.
    const int digitCount = std::clamp(bits / 4, 1, 4);
    const uint32_t maxCode = std::min<uint32_t>(kMaxCode, (uint32_t(1) << (4 * digitCount)) - 1);
    uint64_t rangeBudget = kMaxRangeExpansion;

    CCMapTokenizer tokens(text, length);
    std::string a, b, x, y, z, digits;
    // The first token is never compared with the operators: in a regular CMap a block operator
    // follows its count, as in "2 beginbfchar".
    if (!tokens.Next(a)) {
        return;
    }
    while (tokens.Next(b)) {
        if (b == "usecmap") {
            // Only maps inside the PDF exist; the named base map is not loaded.
            if (!tokens.Next(a)) {
                break;
            }
        } else if (b == "beginbfchar") {
            for (;;) {
                if (!tokens.Next(x) || x == "endbfchar" || !tokens.Next(y) || y == "endbfchar") {
                    break;
                }
                uint32_t code;
                // A bad pair is dropped only after both its tokens were read, so the next pair
                // stays in step.
                if (ParseCodeToken(x, digitCount, code) && HexStringDigits(y, digits)) {
                    AddEntry(code, digits.data(), static_cast<int>(digits.size()), 0);
                }
            }
            // Steps over the token after the block, often the count of the next one.
            if (!tokens.Next(a)) {
                break;
            }
        } else if (b == "beginbfrange") {
            for (bool blockEnded = false; !blockEnded;) {
                if (!tokens.Next(x) || x == "endbfrange" || !tokens.Next(y) || y == "endbfrange" ||
                    !tokens.Next(z) || z == "endbfrange") {
                    break;
                }
                uint32_t low = 0, high = 0;
                bool codes = ParseCodeToken(x, digitCount, low) && ParseCodeToken(y, digitCount, high);
                high = std::min(high, maxCode);
                if (codes && z == "[") {
                    std::string element;
                    uint64_t code = low;
                    bool closed = false;
                    // Each element belongs to the next code: <10> <12> [<41> <42> <43>] maps 0x11
                    // to 0x42. A bad element still uses up its code. When low exceeds high nothing
                    // is stored, and the loop below reads on to the bracket.
                    for (; code <= high; ++code) {
                        if (!tokens.Next(element) || element == "]") {
                            closed = true;
                            break;
                        }
                        if (HexStringDigits(element, digits)) {
                            AddEntry(static_cast<uint32_t>(code), digits.data(),
                                     static_cast<int>(digits.size()), 0);
                        }
                    }
                    // Destinations beyond the range are dropped, not read as the next entries.
                    while (!closed && tokens.Next(element) && element != "]") {
                        if (element == "endbfrange") {
                            blockEnded = true;
                            break;
                        }
                    }
                } else if (codes && HexStringDigits(z, digits) && low <= high) {
                    uint64_t span = uint64_t(high) - low + 1;
                    // A range larger than what is left is skipped whole, though a later, smaller
                    // one may still fit. The budget is 262144 codes, so four full ranges of 65536
                    // use it up. The array form is not charged, since each of its codes costs a
                    // token.
                    if (span > rangeBudget) {
                        continue;
                    }
                    rangeBudget -= span;
                    for (uint32_t code = low; code <= high; ++code) {
                        // One destination serves the whole range, raised by the distance from its
                        // start: with <20> <22> <0041>, code 0x22 gets 0x41 + 2 = 0x43.
                        AddEntry(code, digits.data(), static_cast<int>(digits.size()), code - low);
                        if (code == high) {
                            break; // high may be the largest code
                        }
                    }
                }
            }
            if (!tokens.Next(a)) {
                break;
            }
        } else {
            a = b;
        }
    }
}

bool CCharCodeToUnicode::EnsureCode(uint32_t code)
{
    if (code > kMaxCode) {
        return false;
    }
    if (code >= m_map.size()) {
        // Rounds up to a whole block of 256: code 300 gives 556 & ~0xFF = 512 entries, and 0xFFFF
        // gives 65536.
        m_map.resize((code + 256) & ~uint32_t(0xFF), 0);
    }
    return true;
}

// Call EnsureCode first, since the array is written unchecked. A value of 0 leaves the code
// without any value.
void CCharCodeToUnicode::SetSingle(uint32_t code, uint32_t value)
{
    m_map[code] = value;
    // A stale multi-value entry would keep answering reverse lookups.
    if (!m_multiIndex.empty()) {
        auto it = m_multiIndex.find(code);
        if (it != m_multiIndex.end()) {
            // The slot itself stays, as removing it would shift the positions held in
            // m_multiIndex.
            m_multi[it->second].count = 0;
        }
    }
}

void CCharCodeToUnicode::SetMulti(uint32_t code, const uint32_t* values, int count)
{
    // The zero sends GetUnicode on to the list; a value left here would hide the new ones.
    m_map[code] = 0;
    // One entry per code: a later mapping replaces the earlier one in place,
    // which also keeps the list no longer than the number of codes.
    auto [it, added] = m_multiIndex.try_emplace(code, m_multi.size());
    if (added) {
        m_multi.push_back(MultiEntry{code, {}, 0});
    }
    MultiEntry& entry = m_multi[it->second];
    entry.count = std::min(count, kMaxUnicodeValues);
    std::copy(values, values + entry.count, entry.values);
}

void CCharCodeToUnicode::AddEntry(uint32_t code, const char* digits, int digitCount, uint32_t offset)
{
    if (!EnsureCode(code)) {
        return;
    }
    // With no digits at all ParseHex fails, and the code keeps what it had.
    if (digitCount <= 4) {
        uint32_t value;
        if (ParseHex(digits, digitCount, value)) {
            SetSingle(code, value + offset);
        }
        return;
    }
    uint32_t values[kMaxUnicodeValues];
    // Digits after the last full group are ignored: 00660069 gives 0x66 and 0x69, while six digits
    // give a single value, which still goes to the list.
    int count = std::min(digitCount / 4, kMaxUnicodeValues);
    for (int i = 0; i < count; ++i) {
        // Nothing is stored until every group has parsed, so bad hex leaves the earlier mapping as
        // it was.
        if (!ParseHex(digits + 4 * i, 4, values[i])) {
            return;
        }
    }
    values[count - 1] += offset;
    SetMulti(code, values, count);
}

void CCharCodeToUnicode::SetEntry(uint32_t code, const uint32_t* values, int count)
{
    if (count <= 0 || !EnsureCode(code)) {
        return;
    }
    if (count == 1) {
        SetSingle(code, values[0]);
    } else {
        SetMulti(code, values, count);
    }
}

int CCharCodeToUnicode::GetUnicode(uint32_t code, uint32_t* out, int capacity) const
{
    if (code >= m_map.size() || capacity <= 0) {
        return 0;
    }
    // Zero means either no value or values kept in the list, so the list is asked next.
    if (m_map[code] != 0) {
        out[0] = m_map[code];
        return 1;
    }
    auto it = m_multiIndex.find(code);
    if (it == m_multiIndex.end()) {
        return 0;
    }
    const MultiEntry& entry = m_multi[it->second];
    int count = std::min(entry.count, capacity);
    std::copy(entry.values, entry.values + count, out);
    return count;
}

bool CCharCodeToUnicode::FindCodeForValues(uint32_t& code, const uint32_t* values, int count) const
{
    if (count == 1) {
        return FindCode(code, values[0]);
    }
    if (count <= 0 || count > kMaxUnicodeValues) {
        return false;
    }
    for (const MultiEntry& entry : m_multi) {
        if (entry.count == count && std::equal(values, values + count, entry.values)) {
            code = entry.code;
            return true;
        }
    }
    return false;
}

bool CCharCodeToUnicode::FindCode(uint32_t& code, uint32_t unicode) const
{
    // 0 marks "no value", never a character to look for.
    if (unicode == 0) {
        return false;
    }
    auto it = std::find(m_map.begin(), m_map.end(), unicode);
    if (it != m_map.end()) {
        code = static_cast<uint32_t>(it - m_map.begin());
        return true;
    }
    // A code of several values (a ligature glyph) would draw more than the
    // character asked for; only entries of one value can stand for it.
    for (const MultiEntry& entry : m_multi) {
        // Such an entry comes from a destination of five to seven digits, which AddEntry sends to
        // the list.
        if (entry.count == 1 && entry.values[0] == unicode) {
            code = entry.code;
            return true;
        }
    }
    return false;
}
