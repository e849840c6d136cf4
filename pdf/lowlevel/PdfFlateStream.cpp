/*
 * Pulls compressed bytes from the inner stream through a bit buffer and writes the output into a
 * circular window, from which the reader takes single bytes. When no undelivered byte is left,
 * ReadRaw calls DecodeMore, which opens blocks with StartBlock and fills the window through
 * DecodeCompressed or CopyStored. m_index is the next byte to deliver and m_ready the number
 * waiting, so new output goes to m_index + m_ready, wrapped at the window size. Input is finished
 * when m_endOfBlock and m_endOfData are both set; m_endOfData alone means the last block is still
 * being decoded.
 */
#include "pdf/lowlevel/PdfFlateStream.h"

#include <algorithm>
#include <cstring>

#include "pdf/lowlevel/PdfPredictor.h"

namespace {

constexpr int kLitCodes = 288;
constexpr int kDistCodes = 30;

// A symbol stands for `base` plus the value of the next `extraBits` input bits. Length symbol 266
// is entry 9, {1, 13}: an extra bit of 1 gives a match of 14 bytes.
struct ExtraBase {
    int extraBits;
    int base;
};

// Literal/length symbols 257 to 287; 286 and 287 behave like 285.
constexpr ExtraBase kLengthCodes[31] = {
    {0, 3},  {0, 4},   {0, 5},   {0, 6},   {0, 7},   {0, 8},   {0, 9},   {0, 10},  {1, 11}, {1, 13}, {1, 15},
    {1, 17}, {2, 19},  {2, 23},  {2, 27},  {2, 31},  {3, 35},  {3, 43},  {3, 51},  {3, 59}, {4, 67}, {4, 83},
    {4, 99}, {4, 115}, {5, 131}, {5, 163}, {5, 195}, {5, 227}, {0, 258}, {0, 258}, {0, 258}};

constexpr ExtraBase kDistanceCodes[kDistCodes] = {
    {0, 1},     {0, 2},     {0, 3},     {0, 4},      {1, 5},      {1, 7},     {2, 9},     {2, 13},
    {3, 17},    {3, 25},    {4, 33},    {4, 49},     {5, 65},     {5, 97},    {6, 129},   {6, 193},
    {7, 257},   {7, 385},   {8, 513},   {8, 769},    {9, 1025},   {9, 1537},  {10, 2049}, {10, 3073},
    {11, 4097}, {11, 6145}, {12, 8193}, {12, 12289}, {13, 16385}, {13, 24577}};

// The i-th length sent in a dynamic block header belongs to symbol kCodeLengthOrder[i]. With only
// four lengths sent, symbols 16, 17, 18 and 0 get one and the rest stay unused.
constexpr int kCodeLengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// The fixed Huffman codes (RFC 1951, 3.2.6), built once.
struct FixedTables {
    std::vector<CPdfFlateStream::HuffEntry> litStorage;
    std::vector<CPdfFlateStream::HuffEntry> distStorage;
    // Points into litStorage, as dist does into distStorage. Streams copy these small tables and
    // share the entries, so the storage must not change after construction.
    CPdfFlateStream::HuffTable lit;
    CPdfFlateStream::HuffTable dist;

    FixedTables()
    {
        int lengths[kLitCodes];
        for (int i = 0; i < kLitCodes; ++i)
            lengths[i] = i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8;
        CPdfFlateStream::BuildTable(lengths, kLitCodes, litStorage, lit);
        // 30 codes of length 5 in a 32-entry table: codes 30 and 31 stay empty.
        int distLengths[kDistCodes];
        std::fill(std::begin(distLengths), std::end(distLengths), 5);
        CPdfFlateStream::BuildTable(distLengths, kDistCodes, distStorage, dist);
    }
};

// The local static is built on first use and lives to the end of the program, so the entry
// pointers that streams copy from it stay valid.
const FixedTables& GetFixedTables()
{
    static const FixedTables tables;
    return tables;
}

} // namespace

// The window is zero-filled so that, on the first pass, a match reaching back before the first
// output byte copies zeros instead of indeterminate memory. The inner stream must be readable
// already, because Reset takes the header from it.
CPdfFlateStream::CPdfFlateStream(CPdfStream2* inner, int predictor, int columns, int colors,
                                 int bitsPerComponent)
    : CPdfFilterStream(inner), m_window(new unsigned char[kWindowSize]())
{
    if (predictor != 1) {
        m_predictor = std::make_unique<CPdfPredictor>(this, predictor, columns, colors, bitsPerComponent);
        // Parameters that give no usable row mean no prediction at all.
        if (!m_predictor->IsValid())
            m_predictor.reset();
    }
    Reset();
}

// Defined here because the unique_ptr needs the complete CPdfPredictor type to delete it.
CPdfFlateStream::~CPdfFlateStream() = default;

// Builds a direct lookup table from canonical code lengths; length 0 means the symbol is unused.
// Lengths must lie in 0 to 15, the range of the local arrays. An incomplete code is accepted: its
// unused slots keep length 0, which the decoders treat as damage. `table` points into `storage`,
// so it is valid only until that vector is next changed.
bool CPdfFlateStream::BuildTable(const int* lengths, int count, std::vector<HuffEntry>& storage,
                                 HuffTable& table)
{
    int maxLength = 0;
    int lengthCount[16] = {};
    for (int i = 0; i < count; ++i) {
        maxLength = std::max(maxLength, lengths[i]);
        ++lengthCount[lengths[i]];
    }
    const int size = 1 << maxLength;
    storage.assign(size, HuffEntry{0, 0});
    table.entries = storage.data();
    table.maxLength = maxLength;

    // First canonical code of each length.
    int nextCode[16] = {};
    int code = 0;
    // Lengths {2, 1, 3, 3} give first codes 0, 2 and 6 for lengths 1, 2 and 3. After length 3 the
    // count is 8, exactly what three bits hold. Three codes of length 1 would give 3 > 2 and fail.
    for (int length = 1; length <= maxLength; ++length) {
        nextCode[length] = code;
        code += lengthCount[length];
        // More codes than this length can hold: no prefix code exists, and
        // filling the table would cost far more than the data.
        if (code > (1 << length))
            return false;
        code <<= 1;
    }
    for (int symbol = 0; symbol < count; ++symbol) {
        const int length = lengths[symbol];
        if (length == 0)
            continue;
        int value = nextCode[length]++;
        // Codes are sent with their top bit first, but the bit buffer is indexed from its lowest
        // bit, so the code is mirrored: 6 (110) becomes 3 (011).
        int reversed = 0;
        for (int bit = 0; bit < length; ++bit) {
            reversed = (reversed << 1) | (value & 1);
            value >>= 1;
        }
        const HuffEntry entry{static_cast<unsigned short>(length), static_cast<unsigned short>(symbol)};
        // The bits above a short code belong to whatever follows it, so each index that ends in
        // the code gets the entry. In an 8-entry table the 1-bit code 0 fills slots 0, 2, 4 and 6.
        for (int index = reversed; index < size; index += 1 << length)
            storage[index] = entry;
    }
    return true;
}

// Rewinds the inner stream and checks the two header bytes again. Both end flags are set first, so
// each early return leaves a stream that reads as empty. m_endOfBlock stays set on success too,
// which makes the first read open a block.
void CPdfFlateStream::Reset()
{
    m_index = 0;
    m_ready = 0;
    m_runPos = m_runEnd = nullptr;
    m_bitBuffer = 0;
    m_bitCount = 0;
    m_compressedBlock = false;
    m_endOfBlock = true;
    m_endOfData = true;

    m_inner->Reset();
    const int cmf = m_inner->GetChar();
    const int flg = m_inner->GetChar();
    if (cmf == kEndOfData || flg == kEndOfData)
        return;
    if ((cmf & 0x0F) != 8) // "Unknown compression method in flate stream"
        return;
    // The two bytes, read as a big-endian number, must be a multiple of 31: 0x78 0x9C is 30876 =
    // 31 * 996.
    if ((cmf * 256 + flg) % 31 != 0) // "Bad FCHECK in flate stream"
        return;
    if (flg & 0x20) // "FDICT bit set in flate stream"
        return;
    m_endOfData = false;
}

// Must run before m_index or m_ready is used, since the fast path in GetChar moves only m_runPos.
// With m_index 100, m_ready 50 and 30 bytes taken, they become 130 and 20.
void CPdfFlateStream::SyncRun()
{
    if (m_runPos) {
        const int taken = static_cast<int>(m_runPos - (m_window.get() + m_index));
        m_index = (m_index + taken) & kWindowMask;
        m_ready -= taken;
    }
    m_runPos = m_runEnd = nullptr;
}

int CPdfFlateStream::ReadRaw(bool consume)
{
    SyncRun();
    // One call may yield nothing, for example when the last block is empty, so the loop goes on
    // until a byte is ready or both end flags are set.
    while (m_ready == 0) {
        if (m_endOfBlock && m_endOfData)
            return kEndOfData;
        DecodeMore();
    }
    const int c = m_window[m_index];
    if (consume) {
        m_index = (m_index + 1) & kWindowMask;
        --m_ready;
    }
    // Opens a run for the following calls, cut at the window's end: at index 32760 with 100 bytes
    // ready it covers 8, and the other 92 come from a later run at index 0. After a peek it starts
    // at the peeked byte itself. With a predictor there is no run, because GetChar would hand out
    // raw bytes from it.
    if (!m_predictor && m_ready > 0) {
        m_runPos = m_window.get() + m_index;
        m_runEnd = m_runPos + std::min(m_ready, kWindowSize - m_index);
    }
    return c;
}

int CPdfFlateStream::GetChar()
{
    if (m_runPos < m_runEnd)
        return *m_runPos++;
    if (m_predictor)
        return m_predictor->GetChar();
    return ReadRaw(true);
}

int CPdfFlateStream::PeekChar()
{
    if (m_runPos < m_runEnd)
        return *m_runPos;
    if (m_predictor)
        return m_predictor->PeekChar();
    return ReadRaw(false);
}

// Bypasses the predictor and delivers the inflated byte as it stands in the window.
int CPdfFlateStream::GetRawChar()
{
    return ReadRaw(true);
}

// Stops decoding but leaves m_ready alone, so ReadRaw still hands out the bytes already in the
// window.
void CPdfFlateStream::EndData()
{
    m_endOfBlock = true;
    m_endOfData = true;
}

// Decodes ahead of the reader, up to kDecodeAhead bytes, so that the reader
// is not called back for every symbol. Any damage ends the data; what was
// decoded before it is still delivered.
void CPdfFlateStream::DecodeMore()
{
    while (m_ready < kDecodeAhead) {
        if (m_endOfBlock) {
            if (m_endOfData || !StartBlock())
                return;
        }
        // A block can span several calls: m_compressedBlock and the tables or m_storedRemaining
        // keep its state until m_endOfBlock is set again.
        if (m_compressedBlock) {
            if (!DecodeCompressed()) {
                // "Unexpected end of file in flate stream"
                EndData();
                return;
            }
        } else {
            CopyStored();
        }
    }
}

// Decodes symbols until enough bytes are ready, the block ends or the data is damaged; false means
// damage. The locals are written back on each of these exits, so output made before the damage is
// counted.
bool CPdfFlateStream::DecodeCompressed()
{
    // The bit buffer lives in locals here, the hottest loop of the reader.
    unsigned char* const window = m_window.get();
    CPdfStream2* const inner = m_inner;
    uint64_t bits = m_bitBuffer;
    int count = m_bitCount;
    int out = (m_index + m_ready) & kWindowMask;
    int ready = m_ready;
    const HuffEntry* const lit = m_litTable.entries;
    const int litMax = m_litTable.maxLength;
    const uint64_t litMask = (uint64_t(1) << litMax) - 1;
    const HuffEntry* const dist = m_distTable.entries;
    const int distMax = m_distTable.maxLength;
    const uint64_t distMask = (uint64_t(1) << distMax) - 1;
    bool ok = lit != nullptr && dist != nullptr;

    // Fetches whole bytes until `need` bits are buffered or the data ends.
    auto fill = [&](int need) {
        while (count < need) {
            const int c = inner->GetChar();
            if (c == kEndOfData)
                return false;
            bits |= static_cast<uint64_t>(c) << count;
            count += 8;
        }
        return true;
    };

    // The limit is tested before each symbol, so a last match of 258 bytes can raise `ready` to at
    // most 16383 + 258 = 16641, well within the window.
    while (ok && ready < kDecodeAhead) {
        // The result is ignored on purpose: the last codes of the data may be shorter than litMax.
        // Missing bits read as 0, and the check of count against entry.length below rejects a code
        // that is not fully there.
        fill(litMax);
        const HuffEntry entry = lit[bits & litMask];
        if (count == 0 || entry.length == 0 || count < entry.length) {
            ok = false;
            break;
        }
        bits >>= entry.length;
        count -= entry.length;
        const int symbol = entry.symbol;
        if (symbol < 256) {
            window[out] = static_cast<unsigned char>(symbol);
            out = (out + 1) & kWindowMask;
            ++ready;
            continue;
        }
        if (symbol == 256) {
            m_endOfBlock = true;
            break;
        }
        // Symbols reach 287 at most, because no literal table is built with more than kLitCodes
        // symbols, so the index stays within the 31 entries.
        const ExtraBase& lengthCode = kLengthCodes[symbol - 257];
        if (!fill(lengthCode.extraBits)) {
            ok = false;
            break;
        }
        const int length = lengthCode.base + static_cast<int>(bits & ((1u << lengthCode.extraBits) - 1));
        bits >>= lengthCode.extraBits;
        count -= lengthCode.extraBits;

        fill(distMax);
        const HuffEntry distEntry = dist[bits & distMask];
        if (count == 0 || distEntry.length == 0 || count < distEntry.length ||
            distEntry.symbol >= kDistCodes) {
            ok = false;
            break;
        }
        bits >>= distEntry.length;
        count -= distEntry.length;
        const ExtraBase& distCode = kDistanceCodes[distEntry.symbol];
        if (!fill(distCode.extraBits)) {
            ok = false;
            break;
        }
        const int distance = distCode.base + static_cast<int>(bits & ((1u << distCode.extraBits) - 1));
        bits >>= distCode.extraBits;
        count -= distCode.extraBits;

        // The mask also wraps a negative difference: out 10 and distance 20 give index 32758.
        int from = (out - distance) & kWindowMask;
        if (distance >= length && from + length <= kWindowSize && out + length <= kWindowSize) {
            // memmove: a distance near the window size reads just ahead of
            // the bytes it writes, which is what a forward copy does too.
            std::memmove(window + out, window + from, static_cast<size_t>(length));
            out += length;
        } else {
            // Overlapping or wrapping: byte by byte, so a short distance
            // repeats the bytes just written.
            for (int i = 0; i < length; ++i) {
                window[out] = window[from];
                out = (out + 1) & kWindowMask;
                from = (from + 1) & kWindowMask;
            }
        }
        // The block copy can end exactly at the window's end, 32768, which must become index 0.
        out &= kWindowMask;
        ready += length;
    }
    m_bitBuffer = bits;
    m_bitCount = count;
    m_ready = ready;
    return ok;
}

// Copies as much of a stored block as the window takes, never letting m_ready pass 32768 - 258 =
// 32510. A block of 40000 bytes met with nothing ready gives 32510 now and leaves 7490 for later
// calls. If the input ends early, the bytes copied so far still count.
void CPdfFlateStream::CopyStored()
{
    const int count = std::min(m_storedRemaining, kWindowSize - 258 - m_ready);
    int copied = 0;
    while (copied < count) {
        const int c = ReadAlignedByte();
        if (c == kEndOfData) {
            EndData();
            break;
        }
        m_window[(m_index + m_ready + copied) & kWindowMask] = static_cast<unsigned char>(c);
        ++copied;
    }
    m_ready += copied;
    m_storedRemaining -= count;
    if (m_storedRemaining <= 0)
        m_endOfBlock = true;
}

// Reads a block header and prepares its decoding. A missing header or type 3 leaves `ok` false and
// ends the data.
bool CPdfFlateStream::StartBlock()
{
    FreeDynamicTables();
    int header = 0;
    int type = -1;
    // The lowest bit marks the last block and the two above it give the type: header 5 (binary
    // 101) is a last block of type 2.
    if (ReadBits(3, header)) {
        if (header & 1)
            m_endOfData = true;
        type = header >> 1;
    }
    bool ok = false;
    if (type == 0) {
        m_compressedBlock = false;
        // Stored data starts at the next byte boundary; whole bytes already
        // fetched into the bit buffer are part of it.
        m_bitBuffer >>= m_bitCount & 7;
        m_bitCount -= m_bitCount & 7;
        int bytes[4];
        ok = true;
        for (int& b : bytes) {
            b = ReadAlignedByte();
            if (b == kEndOfData)
                ok = false;
        }
        if (ok) {
            const int length = bytes[0] | (bytes[1] << 8);
            const int complement = bytes[2] | (bytes[3] << 8);
            // "Bad uncompressed block length in flate stream": read with LEN all the same.
            (void)complement;
            m_storedRemaining = length;
        }
    } else if (type == 1) {
        m_compressedBlock = true;
        m_litTable = GetFixedTables().lit;
        m_distTable = GetFixedTables().dist;
        ok = true;
    } else if (type == 2) {
        m_compressedBlock = true;
        ok = ReadDynamicTables();
    }
    if (!ok) {
        // "Bad block header in flate stream"
        EndData();
        return false;
    }
    m_endOfBlock = false;
    return true;
}

// Reads the code lengths of both tables, themselves Huffman coded, and builds the tables. False
// for input that ends early, counts out of range or an over-subscribed code.
bool CPdfFlateStream::ReadDynamicTables()
{
    int hlit = 0;
    int hdist = 0;
    int hclen = 0;
    if (!ReadBits(5, hlit) || !ReadBits(5, hdist) || !ReadBits(4, hclen))
        return false;
    hlit += 257;
    hdist += 1;
    hclen += 4;
    // These limits keep the total within 288 + 30 = 318, the size of m_codeLengths.
    if (hlit > kLitCodes || hdist > kDistCodes || hclen > 19)
        return false;

    int codeLengthLengths[19] = {};
    for (int i = 0; i < hclen; ++i) {
        if (!ReadBits(3, codeLengthLengths[kCodeLengthOrder[i]]))
            return false;
    }
    std::vector<HuffEntry> codeLengthStorage;
    HuffTable codeLengthTable;
    if (!BuildTable(codeLengthLengths, 19, codeLengthStorage, codeLengthTable))
        return false;

    // Literal and distance lengths form one sequence, so a repeat may run from the first table
    // into the second.
    const int total = hlit + hdist;
    int previous = 0;
    int filled = 0;
    while (filled < total) {
        const int symbol = ReadSymbol(codeLengthTable);
        if (symbol < 0)
            return false;
        // Symbols 0 to 15 are lengths themselves; 16 repeats the previous length 3 to 6 times, 17
        // writes 3 to 10 zeros and 18 writes 11 to 138.
        if (symbol < 16) {
            m_codeLengths[filled++] = symbol;
            previous = symbol;
            continue;
        }
        int repeat = 0;
        int value = 0;
        if (symbol == 16) {
            if (!ReadBits(2, repeat))
                return false;
            repeat += 3;
            value = previous;
        } else if (symbol == 17) {
            if (!ReadBits(3, repeat))
                return false;
            repeat += 3;
            previous = 0;
        } else {
            if (!ReadBits(7, repeat))
                return false;
            repeat += 11;
            previous = 0;
        }
        // Rejects a repeat that passes the end: with 255 of 260 lengths filled, a repeat of 6 is
        // refused before anything is written.
        if (filled + repeat > total)
            return false;
        std::fill(m_codeLengths + filled, m_codeLengths + filled + repeat, value);
        filled += repeat;
    }
    // "Bad dynamic code table in flate stream" when either code is impossible.
    if (!BuildTable(m_codeLengths, hlit, m_litStorage, m_litTable))
        return false;
    return BuildTable(m_codeLengths + hlit, hdist, m_distStorage, m_distTable);
}

void CPdfFlateStream::FreeDynamicTables()
{
    // The storage is kept for the next block; the fixed tables are never ours.
    m_litTable = HuffTable();
    m_distTable = HuffTable();
}

// Takes `count` bits, the earliest input bit lowest. If the input ends first, `value` is left
// untouched and the bits fetched so far stay buffered.
bool CPdfFlateStream::ReadBits(int count, int& value)
{
    while (m_bitCount < count) {
        const int c = m_inner->GetChar();
        if (c == kEndOfData)
            return false;
        m_bitBuffer |= static_cast<uint64_t>(c) << m_bitCount;
        m_bitCount += 8;
    }
    value = static_cast<int>(m_bitBuffer & ((uint64_t(1) << count) - 1));
    m_bitBuffer >>= count;
    m_bitCount -= count;
    return true;
}

// Decodes one symbol from the member bit buffer, here for the code-length code. Returns -1 for an
// unassigned code, no table, or input that ends inside a code.
int CPdfFlateStream::ReadSymbol(const HuffTable& table)
{
    while (m_bitCount < table.maxLength) {
        const int c = m_inner->GetChar();
        if (c == kEndOfData)
            break;
        m_bitBuffer |= static_cast<uint64_t>(c) << m_bitCount;
        m_bitCount += 8;
    }
    if (m_bitCount == 0 || !table.entries)
        return -1;
    const HuffEntry entry = table.entries[m_bitBuffer & ((uint64_t(1) << table.maxLength) - 1)];
    if (entry.length == 0 || m_bitCount < entry.length)
        return -1;
    m_bitBuffer >>= entry.length;
    m_bitCount -= entry.length;
    return entry.symbol;
}

// Needs a whole number of bytes in the bit buffer, as StartBlock arranges. Buffered bytes go first
// because they precede what the inner stream delivers next.
int CPdfFlateStream::ReadAlignedByte()
{
    if (m_bitCount >= 8) {
        const int c = static_cast<int>(m_bitBuffer & 0xFF);
        m_bitBuffer >>= 8;
        m_bitCount -= 8;
        return c;
    }
    return m_inner->GetChar();
}
