/*
 * Parses a CFF font program into its name, DICT data, glyph names and encoding. FromBytes runs
 * Parse once and gives out a reader only if the whole chain succeeds. The order matters: each
 * leading INDEX starts where the one before it ends, the top DICT supplies the offsets of the
 * rest, the CharStrings INDEX supplies the glyph count, and the encoding needs the finished
 * charset. Reads share an `ok` flag that is cleared on the first bad position, so several can be
 * made before one test.
 */
#include "pdf/fonts/FoFiType1C.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "pdf/fonts/CffTables.h"
#include "pdf/fonts/Encodings.h"

namespace {

// Two-byte operators are 12 followed by a second byte.
constexpr int kOpCharset = 15;
constexpr int kOpEncoding = 16;
constexpr int kOpCharStrings = 17;
constexpr int kOpPrivate = 18;
constexpr int kOpSubrs = 19;
constexpr int kOpDefaultWidthX = 20;
constexpr int kOpNominalWidthX = 21;
// ParseDict joins the two bytes as 0x0C00 | second, so 12 20 arrives as 0x0C14.
constexpr int kOpSyntheticBase = 0x0C14;
constexpr int kOpROS = 0x0C1E;
constexpr int kOpFDArray = 0x0C24;
constexpr int kOpFDSelect = 0x0C25;

constexpr size_t kMaxOperands = 49;
constexpr size_t kMaxSidNameLength = 255;
// FDSelect stores font DICT numbers in one byte: no more can be selected.
constexpr int kMaxFontDicts = 256;
constexpr size_t kMaxRealChars = 64;

// Operands are offsets and counts: anything that is no sane integer becomes
// an invalid (negative) offset rather than undefined behaviour.
int64_t ToOffset(double value)
{
    // Written as a negated test so that NaN, which fails every comparison, is refused too.
    if (!(value >= 0 && value <= static_cast<double>(std::numeric_limits<int32_t>::max()))) {
        return -1;
    }
    return static_cast<int64_t>(value);
}

} // namespace

CFoFiType1C::CFoFiType1C(const unsigned char* data, int length) : CFoFiBase(data, length, false) {}

std::unique_ptr<CFoFiType1C> CFoFiType1C::FromBytes(const unsigned char* data, int length)
{
    std::unique_ptr<CFoFiType1C> reader(new CFoFiType1C(data, length));
    if (!reader->Parse()) {
        return nullptr;
    }
    return reader;
}

bool CFoFiType1C::ReadIndex(int64_t pos, CffIndex& index) const
{
    bool ok = true;
    index = CffIndex();
    index.pos = pos;
    index.count = ReadU16(pos, ok);
    if (!ok) {
        return false;
    }
    if (index.count == 0) {
        // An empty INDEX is just its two count bytes; no offset size follows, and the next
        // structure starts right after.
        index.startPos = index.endPos = pos + 2;
        return true;
    }
    index.offSize = ReadByte(pos + 2, ok);
    if (!ok || index.offSize < 1 || index.offSize > 4) {
        return false;
    }
    // Offsets in an INDEX count from 1, so startPos is the byte before the data. With pos 100, two
    // entries and one-byte offsets, the offsets lie at 103 to 105, startPos is 105 and offset 1
    // means byte 106. A last offset of 5 puts endPos at 110, one past the data.
    index.startPos = pos + 3 + int64_t(index.count + 1) * index.offSize - 1;
    if (index.startPos >= m_length) {
        return false;
    }
    uint32_t lastOffset = ReadUnsigned(pos + 3 + int64_t(index.count) * index.offSize, index.offSize, ok);
    if (!ok) {
        return false;
    }
    index.endPos = index.startPos + lastOffset;
    return index.endPos > index.startPos && index.endPos <= m_length;
}

bool CFoFiType1C::GetIndexVal(const CffIndex& index, int i, CffIndexVal& val) const
{
    if (i < 0 || i >= index.count) {
        return false;
    }
    bool ok = true;
    int64_t offsets = index.pos + 3;
    uint32_t start = ReadUnsigned(offsets + int64_t(i) * index.offSize, index.offSize, ok);
    uint32_t end = ReadUnsigned(offsets + int64_t(i + 1) * index.offSize, index.offSize, ok);
    // ReadIndex checked only the last offset, so each entry's own pair is checked here. Equal
    // offsets are allowed and give an empty entry.
    if (!ok || start < 1 || end < start || index.startPos + end > index.endPos) {
        return false;
    }
    val.pos = index.startPos + start;
    val.length = int64_t(end) - start;
    return true;
}

// Operands come before their operator, so they are gathered and handed to `handler` when the
// operator arrives. The handler may have run for earlier operators when a later byte makes this
// return false. Operands with no operator after them are ignored.
bool CFoFiType1C::ParseDict(int64_t pos, int64_t length, const DictHandler& handler) const
{
    if (!InRange(pos, length)) {
        return false;
    }
    const int64_t end = pos + length;
    std::vector<double> operands;
    bool ok = true;
    // Reading past the DICT clears `ok` even where the file has more bytes, so a cut-off operand
    // is not completed from its neighbour.
    auto next = [&](int64_t at) { return at < end ? ReadByte(at, ok) : (ok = false, 0); };
    auto push = [&operands](double value) {
        if (operands.size() < kMaxOperands) {
            operands.push_back(value);
        }
    };
    while (pos < end) {
        int b0 = next(pos++);
        if (b0 == 28) {
            int v = (next(pos) << 8) | next(pos + 1);
            pos += 2;
            // The cast restores the sign: FF FE is 65534 as read and -2 as stored.
            push(static_cast<int16_t>(v));
        } else if (b0 == 29) {
            uint32_t v = (uint32_t(next(pos)) << 24) | (uint32_t(next(pos + 1)) << 16) |
                         (uint32_t(next(pos + 2)) << 8) | uint32_t(next(pos + 3));
            pos += 4;
            push(static_cast<int32_t>(v));
        } else if (b0 == 30) {
            // Real numbers are text packed two characters to a byte, ended by nibble F: 1A 5F
            // spells "1.5". The text is collected up to kMaxRealChars, but reading goes on to the
            // end mark so that `pos` lands on the next item.
            std::string text;
            bool done = false;
            while (!done && ok) {
                int b = next(pos++);
                for (int nibble : {b >> 4, b & 0x0F}) {
                    if (done) {
                        break;
                    }
                    std::string piece;
                    if (nibble <= 9) {
                        piece = static_cast<char>('0' + nibble);
                    } else if (nibble == 0x0A) {
                        piece = ".";
                    } else if (nibble == 0x0B) {
                        piece = "E";
                    } else if (nibble == 0x0C) {
                        piece = "E-";
                    } else if (nibble == 0x0E) {
                        piece = "-";
                    } else if (nibble == 0x0F) {
                        done = true;
                    }
                    if (text.size() < kMaxRealChars) {
                        text += piece;
                    }
                }
            }
            double value = 0;
            // The last piece may be the two-character "E-", which can take the text one past the
            // limit. Text that is no number leaves the value at 0.
            std::from_chars(text.data(), text.data() + std::min(text.size(), kMaxRealChars), value);
            push(std::isfinite(value) ? value : 0);
        } else if (b0 >= 32 && b0 <= 246) {
            // One byte covers -107 to 107: 139 is 0 and 239 is 100.
            push(b0 - 139);
        } else if (b0 >= 247 && b0 <= 250) {
            // Two bytes continue where one stops: 247 0 gives 108, and 250 255 gives 3 * 256 + 255
            // + 108 = 1131. The next branch mirrors this for -108 to -1131.
            push((b0 - 247) * 256 + next(pos++) + 108);
        } else if (b0 >= 251 && b0 <= 254) {
            push(-(b0 - 251) * 256 - next(pos++) - 108);
        } else {
            int op = b0 == 12 ? 0x0C00 | next(pos++) : b0;
            if (!ok) {
                return false;
            }
            handler(op, operands);
            operands.clear();
        }
        if (!ok) {
            return false;
        }
    }
    return true;
}

bool CFoFiType1C::ReadTopDict()
{
    CffIndexVal val;
    if (!GetIndexVal(m_topDictIndex, 0, val)) {
        return false;
    }
    CffTopDict& top = m_topDict;
    return ParseDict(val.pos, val.length, [&top](int op, const std::vector<double>& ops) {
        // Noted before the operand test because Parse uses the first operator to tell CID-keyed
        // and synthetic fonts from plain ones.
        if (top.firstOp < 0) {
            top.firstOp = op;
        }
        if (ops.empty()) {
            return;
        }
        switch (op) {
        case kOpCharset:
            top.charsetOffset = ToOffset(ops[0]);
            break;
        case kOpEncoding:
            top.encodingOffset = ToOffset(ops[0]);
            break;
        case kOpCharStrings:
            top.charStringsOffset = ToOffset(ops[0]);
            break;
        case kOpPrivate:
            if (ops.size() >= 2) {
                // Private lists its size first and its offset second.
                top.privateSize = ToOffset(ops[0]);
                top.privateOffset = ToOffset(ops[1]);
            }
            break;
        case kOpFDArray:
            top.fdArrayOffset = ToOffset(ops[0]);
            break;
        case kOpFDSelect:
            top.fdSelectOffset = ToOffset(ops[0]);
            break;
        default:
            break;
        }
    });
}

bool CFoFiType1C::ReadPrivateDict(int64_t offset, int64_t size)
{
    CffPrivateDict priv;
    // A size of 0 means no Private DICT, and the defaults are stored unread. The Subrs offset is
    // kept as written; CFF counts it from the start of the Private DICT, not of the file.
    if (size != 0 && !ParseDict(offset, size, [&priv](int op, const std::vector<double>& ops) {
            if (ops.empty()) {
                return;
            }
            if (op == kOpSubrs) {
                priv.subrsOffset = ToOffset(ops[0]);
            } else if (op == kOpDefaultWidthX) {
                priv.defaultWidthX = ops[0];
            } else if (op == kOpNominalWidthX) {
                priv.nominalWidthX = ops[0];
            }
        })) {
        return false;
    }
    m_privateDicts.push_back(priv);
    return true;
}

bool CFoFiType1C::ReadFDSelect()
{
    // Font DICT 0 is the default for glyphs no range covers and for fonts without an FDSelect
    // table.
    m_fdSelect.assign(static_cast<size_t>(m_numGlyphs), 0);
    if (m_topDict.fdSelectOffset == 0) {
        return true;
    }
    bool ok = true;
    int64_t pos = m_topDict.fdSelectOffset;
    int format = ReadByte(pos, ok);
    if (!ok) {
        return false;
    }
    if (format == 0) {
        if (!InRange(pos + 1, m_numGlyphs)) {
            return false;
        }
        std::copy(m_data + pos + 1, m_data + pos + 1 + m_numGlyphs, m_fdSelect.begin());
    } else if (format == 3) {
        int ranges = ReadU16(pos + 1, ok);
        pos += 3;
        int gid0 = ReadU16(pos, ok);
        // A range ends where the next begins, and a final glyph number closes the last one. Starts
        // of 0 and 10 with an end of 25 give glyphs 0 to 9 the first font DICT number and 10 to 24
        // the second. That is why gid1 is read from the following record.
        for (int i = 0; i < ranges && ok; ++i) {
            int fd = ReadByte(pos + 2, ok);
            int gid1 = ReadU16(pos + 3, ok);
            // Ranges must ascend: they then cover each glyph at most once.
            if (!ok || gid0 > gid1 || gid1 > m_numGlyphs) {
                return false;
            }
            std::fill(m_fdSelect.begin() + gid0, m_fdSelect.begin() + gid1, static_cast<unsigned char>(fd));
            gid0 = gid1;
            pos += 3;
        }
    }
    return ok;
}

bool CFoFiType1C::ReadCharset()
{
    // The value -1 marks a glyph without a SID; GetSidName refuses it.
    m_charset.assign(static_cast<size_t>(m_numGlyphs), -1);
    const int64_t offset = m_topDict.charsetOffset;
    if (offset >= 0 && offset <= 2) {
        static const unsigned short* const kTables[3] = {kCffIsoAdobeCharset, kCffExpertCharset,
                                                         kCffExpertSubsetCharset};
        static constexpr int kSizes[3] = {kCffIsoAdobeCharsetSize, kCffExpertCharsetSize,
                                          kCffExpertSubsetCharsetSize};
        // Glyphs past the end of the predefined charset have no SID.
        int known = std::min(m_numGlyphs, kSizes[offset]);
        for (int gid = 0; gid < known; ++gid) {
            m_charset[gid] = kTables[offset][gid];
        }
        return true;
    }
    if (m_numGlyphs > 0) {
        m_charset[0] = 0; // .notdef
    }
    bool ok = true;
    // A bad offset, such as -1 from ToOffset, reads as format 0 with `ok` cleared, so the loop
    // does not run and the final return reports the failure.
    int format = ReadByte(offset, ok);
    int64_t pos = offset + 1;
    if (format == 0) {
        for (int gid = 1; gid < m_numGlyphs && ok; ++gid, pos += 2) {
            m_charset[gid] = ReadU16(pos, ok);
        }
    } else if (format == 1 || format == 2) {
        int gid = 1;
        // These formats store no number of ranges; they run until every glyph has a value. A first
        // SID of 34 with 2 left names three glyphs: 34, 35 and 36. The inner test on gid cuts a
        // range that is longer than the glyphs remaining.
        while (gid < m_numGlyphs && ok) {
            int first = ReadU16(pos, ok);
            int left = format == 1 ? ReadByte(pos + 2, ok) : ReadU16(pos + 2, ok);
            pos += format == 1 ? 3 : 4;
            for (int j = 0; j <= left && gid < m_numGlyphs && ok; ++j) {
                m_charset[gid++] = first + j;
            }
        }
    } else {
        return false;
    }
    return ok;
}

bool CFoFiType1C::GetSidName(int sid, std::string& name) const
{
    if (sid < 0) {
        return false;
    }
    if (sid < kCffStandardStringCount) {
        name = kCffStandardStrings[sid];
        return true;
    }
    CffIndexVal val;
    // The font's own strings are numbered after the standard ones, so SID 400 is entry 400 - 391 =
    // 9 of the String INDEX.
    if (!GetIndexVal(m_stringIndex, sid - kCffStandardStringCount, val)) {
        name.clear(); // an unreadable string is an empty name
        return true;
    }
    size_t length = std::min<size_t>(static_cast<size_t>(val.length), kMaxSidNameLength);
    name.assign(reinterpret_cast<const char*>(m_data) + val.pos, length);
    return true;
}

std::vector<std::string> CFoFiType1C::GetGlyphNames() const
{
    std::vector<std::string> names;
    // In a CID-keyed font the charset holds CIDs, which are numbers without names.
    if (m_cidKeyed)
        return names;
    names.reserve(m_charset.size());
    std::string name;
    for (const int sid : m_charset) {
        // Nameless glyphs are left out, so a position in the result is not a glyph index.
        if (GetSidName(sid, name) && !name.empty())
            names.push_back(name);
    }
    return names;
}

void CFoFiType1C::SetCodeName(int code, int sid)
{
    if (code < 0 || code > 255) {
        return;
    }
    // The name is stored before its pointer is taken, since the assignment may move the
    // characters. A later call for the same code replaces the earlier name.
    if (GetSidName(sid, m_encodingNames[code])) {
        m_ownEncoding[code] = m_encodingNames[code].c_str();
    } else {
        m_ownEncoding[code] = nullptr;
    }
}

bool CFoFiType1C::ReadEncoding()
{
    const int64_t offset = m_topDict.encodingOffset;
    if (offset == 0) {
        m_encoding = kStandardEncoding;
        return true;
    }
    if (offset == 1) {
        m_encoding = kCffExpertEncoding;
        return true;
    }
    m_encoding = m_ownEncoding.data();
    bool ok = true;
    int format = ReadByte(offset, ok);
    int64_t pos = offset + 1;
    // The low seven bits are the format; the top bit announces the supplements read further down.
    if ((format & 0x7F) == 0) {
        int n = ReadByte(pos, ok);
        // n codes follow for glyphs 1..n; glyph 0 counts in the total.
        int codes = std::min(n + 1, m_numGlyphs);
        // `pos` is still on the count byte, so the code of glyph 1 is at pos + 1.
        for (int gid = 1; gid < codes && ok; ++gid) {
            int code = ReadByte(pos + gid, ok);
            if (ok) {
                SetCodeName(code, m_charset[gid]);
            }
        }
        // Steps over all n codes, even those beyond the last glyph, to reach the supplements.
        pos += 1 + n;
    } else if ((format & 0x7F) == 1) {
        int ranges = ReadByte(pos, ok);
        pos += 1;
        int gid = 1;
        for (int i = 0; i < ranges && ok; ++i, pos += 2) {
            int code = ReadByte(pos, ok);
            int left = ReadByte(pos + 1, ok);
            // A range gives consecutive codes to consecutive glyphs: code 65 with 2 left covers
            // 65, 66 and 67. It stops at code 255 or at the last glyph.
            for (int j = 0; j <= left && ok && code < 256 && gid < m_numGlyphs; ++j) {
                SetCodeName(code++, m_charset[gid++]);
            }
        }
    } else {
        return false;
    }
    if (ok && (format & 0x80)) {
        int supplements = ReadByte(pos, ok);
        for (int i = 0; i < supplements && ok; ++i) {
            // Each supplement is three bytes, a code and a two-byte SID, and gives a glyph a
            // further code. Coming last, it wins over a name already set for that code.
            int code = ReadByte(pos + 1 + 3 * i, ok);
            int sid = ReadU16(pos + 2 + 3 * i, ok);
            if (ok) {
                SetCodeName(code, sid);
            }
        }
    }
    return ok;
}

bool CFoFiType1C::Parse()
{
    bool ok = true;
    if (m_length < 1) {
        return false;
    }
    // A stray byte before the header (major version 1) is tolerated.
    if (ReadByte(0, ok) != 1) {
        // Must come before any other read, because the file's offsets count from the header's
        // first byte. Only one byte is dropped, and the new first byte is not tested again.
        SkipStart(1);
    }
    // The third header byte gives the header's size, which is where the Name INDEX starts.
    int headerSize = ReadByte(2, ok);
    if (!ok || !ReadIndex(headerSize, m_nameIndex) || !ReadIndex(m_nameIndex.endPos, m_topDictIndex) ||
        !ReadIndex(m_topDictIndex.endPos, m_stringIndex) || !ReadIndex(m_stringIndex.endPos, m_gsubrIndex)) {
        return false;
    }

    CffIndexVal nameVal;
    if (!GetIndexVal(m_nameIndex, 0, nameVal)) {
        return false;
    }
    m_name.assign(reinterpret_cast<const char*>(m_data) + nameVal.pos, static_cast<size_t>(nameVal.length));

    if (!ReadTopDict()) {
        return false;
    }
    m_cidKeyed = m_topDict.firstOp == kOpROS;

    if (m_cidKeyed && m_topDict.fdArrayOffset != 0) {
        CffIndex fdArray;
        if (!ReadIndex(m_topDict.fdArrayOffset, fdArray)) {
            return false;
        }
        // One Private DICT is stored for each font DICT, in order, so that FDSelect's numbers can
        // index m_privateDicts. A font DICT without Private keeps size 0 and still adds an entry
        // with defaults, which keeps the numbering in step.
        for (int i = 0; i < std::min(fdArray.count, kMaxFontDicts); ++i) {
            CffIndexVal fdVal;
            int64_t size = 0, offset = 0;
            bool parsed = GetIndexVal(fdArray, i, fdVal) &&
                          ParseDict(fdVal.pos, fdVal.length, [&](int op, const std::vector<double>& ops) {
                              if (op == kOpPrivate && ops.size() >= 2) {
                                  size = ToOffset(ops[0]);
                                  offset = ToOffset(ops[1]);
                              }
                          });
            if (!parsed || !ReadPrivateDict(offset, size)) {
                return false;
            }
        }
    } else if (!ReadPrivateDict(m_topDict.privateOffset, m_topDict.privateSize)) {
        return false;
    }

    // Offset 0 would be the header itself, so it cannot be a real position; without charstrings
    // there is no glyph count and the font is refused.
    if (m_topDict.charStringsOffset <= 0 || !ReadIndex(m_topDict.charStringsOffset, m_charStringsIndex)) {
        return false;
    }
    // Set before the three readers below, which size their tables and bound their loops by it.
    m_numGlyphs = m_charStringsIndex.count;
    if (m_cidKeyed && !ReadFDSelect()) {
        return false;
    }
    if (!ReadCharset()) {
        return false;
    }
    // CID-keyed and synthetic fonts skip this step, so m_encoding keeps its initial value for
    // them.
    if (!m_cidKeyed && m_topDict.firstOp != kOpSyntheticBase && !ReadEncoding()) {
        return false;
    }
    return true;
}
