// The stream codecs: FlateDecode (through zlib), ASCII85Decode, ASCIIHexDecode,
// RunLengthDecode and LZWDecode, applied to a CPdfStream's data in place,
// keeping /Length and /Filter consistent.
#include "pdf/base/PdfBudget.h"
#include "pdf/base/PdfExcpt.h"
#include "pdf/base/PdfLexer.h"
#include "pdf/lowlevel/PdfMemoryStream.h"
#include "pdf/lowlevel/PdfPredictor.h"
#include "pdf/objects/PdfArray.h"
#include "pdf/objects/PdfIndirectRef.h"
#include "pdf/objects/PdfName.h"
#include "pdf/objects/PdfNumeric.h"
#include "pdf/objects/PdfStream.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

static const char* const kInflateContext = "CPdfStream::Inflate()";
static const char* const kDeflateContext = "CPdfStream::Deflate()";
static const char* const kDecode85Context = "CPdfStream::Decode85()";

namespace {

enum class StreamFilter { Flate, Ascii85, AsciiHex, RunLength, Lzw };

// A filter of the chain with its /DecodeParms entry (null when it has none).
struct ChainedFilter {
    StreamFilter filter;
    const IPdfObject* parameters;
};

// Inflated output is cut off at this many times the input: a small stream
// cannot blow up into unbounded memory.
constexpr size_t kMaxExpansion = 100;

// Initial output room (at least; four times the input when more), grown by
// doubling up to the cap as data comes.
constexpr size_t kMinInflateChunk = 4 * 1024;
// Output room above this is not kept for the next stream.
constexpr size_t kMaxKeptInflateRoom = 4u << 20;

// One zlib stream per thread and direction, set up once and reset before
// each use: a book runs thousands of page streams through zlib, and setting
// up a stream allocates and clears its window and tables (a quarter of a
// megabyte for deflating at level 9) every time. A reset stream works as a
// new one would.
class InflateSession {
public:
    InflateSession() = default;
    InflateSession(const InflateSession&) = delete;
    InflateSession& operator=(const InflateSession&) = delete;
    ~InflateSession()
    {
        if (m_started)
            inflateEnd(&m_stream);
    }
    // The thread's stream, ready for new input; nullptr when zlib cannot
    // set one up.
    static z_stream* Ready()
    {
        thread_local InflateSession session;
        if (!session.m_started)
            session.m_started = inflateInit(&session.m_stream) == Z_OK;
        else if (inflateReset(&session.m_stream) != Z_OK)
            return nullptr;
        return session.m_started ? &session.m_stream : nullptr;
    }

private:
    z_stream m_stream{};
    bool m_started = false;
};

class DeflateSession {
public:
    DeflateSession() = default;
    DeflateSession(const DeflateSession&) = delete;
    DeflateSession& operator=(const DeflateSession&) = delete;
    ~DeflateSession()
    {
        if (m_started)
            deflateEnd(&m_stream);
    }
    static z_stream* Ready(int level)
    {
        thread_local DeflateSession session;
        if (!session.m_started) {
            session.m_started = deflateInit(&session.m_stream, level) == Z_OK;
            session.m_level = level;
        } else if (deflateReset(&session.m_stream) != Z_OK) {
            return nullptr;
        }
        if (session.m_started && session.m_level != level) {
            if (deflateParams(&session.m_stream, level, Z_DEFAULT_STRATEGY) != Z_OK)
                return nullptr;
            session.m_level = level;
        }
        return session.m_started ? &session.m_stream : nullptr;
    }

private:
    z_stream m_stream{};
    bool m_started = false;
    int m_level = 0;
};

// Inflates a zlib stream, keeping at most kMaxExpansion times the input.
// Truncated input keeps what was decoded; corrupt input throws.
std::string InflateCapped(const std::string& input)
{
    const size_t expansionCap = kMaxExpansion * input.size();
    const size_t cap = std::min<size_t>(expansionCap, PdfBudget::kStreamBytes);

    z_stream* stream = InflateSession::Ready();
    if (!stream)
        throw PdfExcpt(kInflateContext, "Failed to initialize filter");
    z_stream& zs = *stream;
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
    zs.avail_in = static_cast<uInt>(input.size());

    // Decoded into room kept from stream to stream: a book inflates
    // thousands of page streams, and a new buffer for each (cleared, copied
    // at every doubling and once more at the end) costs more than the
    // decoding. Only `limit` bytes of it are used, however large it is.
    thread_local std::string room;
    size_t limit = std::min(cap, std::max(kMinInflateChunk, 4 * input.size()));
    if (room.size() < limit)
        room.resize(limit);
    limit = std::min(cap, room.size());
    size_t produced = 0;
    while (true) {
        zs.next_out = reinterpret_cast<Bytef*>(room.data() + produced);
        zs.avail_out = static_cast<uInt>(limit - produced);
        const int result = inflate(&zs, Z_NO_FLUSH);
        produced = limit - zs.avail_out;
        if (result == Z_STREAM_END)
            break;
        if (result < 0 && result != Z_BUF_ERROR)
            throw PdfExcpt(kInflateContext, "Failed to inflate data");
        // Z_BUF_ERROR, Z_NEED_DICT, or Z_OK with room left: no more output
        // can come (truncated data keeps what was decoded).
        if (result != Z_OK || zs.avail_out != 0)
            break;
        if (limit >= cap) {
            if (cap < expansionCap)
                throw PdfBudgetExcpt(kInflateContext, PdfBudget::Kind::StreamBytes);
            break;
        }
        limit = std::min(cap, limit * 2);
        if (room.size() < limit)
            room.resize(limit);
    }
    std::string output(room.data(), produced);
    if (room.size() > kMaxKeptInflateRoom)
        room = std::string();
    return output;
}

// The filters we decode, by their full and abbreviated names.
std::optional<StreamFilter> KnownFilter(std::string_view name)
{
    if (name == "FlateDecode" || name == "Fl")
        return StreamFilter::Flate;
    if (name == "ASCII85Decode" || name == "A85")
        return StreamFilter::Ascii85;
    if (name == "ASCIIHexDecode" || name == "AHx")
        return StreamFilter::AsciiHex;
    if (name == "RunLengthDecode" || name == "RL")
        return StreamFilter::RunLength;
    if (name == "LZWDecode" || name == "LZW")
        return StreamFilter::Lzw;
    return std::nullopt;
}

StreamFilter FilterByName(const IPdfObject& object)
{
    // A filter that is not a name cannot be applied, and decoding without it
    // would mislabel the data.
    const auto* name = dynamic_cast<const CPdfName*>(&object);
    if (name != nullptr) {
        if (const auto filter = KnownFilter(name->GetName()))
            return *filter;
    }
    throw PdfExcpt(kInflateContext, "Unsupported filter");
}

// An integer entry of a filter's parameters, or the default.
int ParameterOr(const IPdfObject* parameters, std::string_view key, int fallback)
{
    const auto* dictionary = dynamic_cast<const CPdfDictionary*>(parameters);
    const auto* value = dictionary ? dynamic_cast<const CPdfNumeric*>(dictionary->Lookup(key)) : nullptr;
    return value && value->IsInteger() ? value->GetInt() : fallback;
}

// A memory stream that hands its bytes to a predictor as they are.
class PredictedBytes : public CPdfMemoryStream {
public:
    using CPdfMemoryStream::CPdfMemoryStream;
    int GetRawChar() override { return GetChar(); }
};

// Undoes the PNG or TIFF row prediction that /DecodeParms names for Flate
// and LZW data. Parameters that give no usable row: PNG rows, which carry
// their own tag, are left as they are (as the structure reader and qpdf
// leave them); TIFF differences over such rows cannot be undone, and the
// data is refused.
std::string UndoPrediction(std::string data, const IPdfObject* parameters)
{
    const int predictor = ParameterOr(parameters, "Predictor", 1);
    if (predictor <= 1)
        return data;
    if (predictor != 2 && (predictor < 10 || predictor > 15))
        throw PdfExcpt(kInflateContext, "Unsupported filter");
    auto* source = new PredictedBytes(reinterpret_cast<const unsigned char*>(data.data()), 0,
                                      static_cast<int>(data.size()));
    std::string output;
    {
        CPdfPredictor rows(source, predictor, ParameterOr(parameters, "Columns", 1),
                           ParameterOr(parameters, "Colors", 1),
                           ParameterOr(parameters, "BitsPerComponent", 8));
        if (rows.IsValid()) {
            output.reserve(data.size());
            for (int c = rows.GetChar(); c != kEndOfData; c = rows.GetChar())
                output += static_cast<char>(c);
        }
        source->Release();
        if (!rows.IsValid()) {
            if (predictor >= 10)
                return data;
            throw PdfExcpt(kInflateContext, "Unsupported filter");
        }
    }
    return output;
}

// Hex digit pairs up to ">", white space skipped; a last lone digit counts
// as followed by 0.
std::string DecodeAsciiHex(const std::string& input)
{
    std::string output;
    output.reserve(input.size() / 2);
    int high = -1;
    for (const char byte : input) {
        const auto c = static_cast<unsigned char>(byte);
        if (c == '>')
            break;
        if (CPdfLexer::IsWhiteSpace(c))
            continue;
        const int digit = CPdfLexer::HexValue(c);
        if (digit < 0)
            throw PdfExcpt(kInflateContext, "Bad character in ASCIIHex data");
        if (high < 0) {
            high = digit;
        } else {
            output += static_cast<char>(high * 16 + digit);
            high = -1;
        }
    }
    if (high >= 0)
        output += static_cast<char>(high * 16);
    return output;
}

// Runs of a length byte: 0-127 copy that many bytes plus one, 129-255 repeat
// the next byte 257 minus that many times, 128 ends the data. Truncated data
// keeps what was decoded.
std::string DecodeRunLength(const std::string& input)
{
    std::string output;
    size_t pos = 0;
    while (pos < input.size()) {
        const auto length = static_cast<unsigned char>(input[pos++]);
        if (length == 128)
            break;
        if (length < 128) {
            const size_t count = std::min<size_t>(length + 1u, input.size() - pos);
            output.append(input, pos, count);
            pos += count;
        } else if (pos < input.size()) {
            output.append(257u - length, input[pos++]);
        }
        CheckBudget(kInflateContext, PdfBudget::Kind::StreamBytes, output.size());
    }
    return output;
}

// LZW with codes of 9 to 12 bits: 256 clears the table, 257 ends the data.
// With `earlyChange` (the default) the code width grows one code early.
// Output beyond kMaxExpansion times the input is cut off, like inflated
// data; truncated data keeps what was decoded, a code that names no entry
// yet throws.
std::string DecodeLzw(const std::string& input, bool earlyChange)
{
    constexpr int kClear = 256;
    constexpr int kEndOfData = 257;
    constexpr int kMaxEntries = 4096;
    struct Entry {
        int prefix; // the entry this one extends, -1 for single bytes
        unsigned char last;
        int length;
    };
    std::vector<Entry> table;
    table.reserve(kMaxEntries);
    const auto reset = [&table] {
        table.clear();
        for (int byte = 0; byte < 256; ++byte)
            table.push_back({-1, static_cast<unsigned char>(byte), 1});
        table.push_back({-1, 0, 0}); // clear
        table.push_back({-1, 0, 0}); // end of data
    };
    reset();

    const size_t cap = std::min(kMaxExpansion * input.size(), PdfBudget::kStreamBytes + 1);
    std::string output;
    std::string entryBytes;
    int width = 9;
    int previous = -1;
    uint32_t bits = 0;
    int bitCount = 0;
    size_t pos = 0;
    while (output.size() < cap) {
        while (bitCount < width && pos < input.size()) {
            bits = (bits << 8) | static_cast<unsigned char>(input[pos++]);
            bitCount += 8;
        }
        if (bitCount < width)
            break;
        const int code = static_cast<int>((bits >> (bitCount - width)) & ((1u << width) - 1));
        bitCount -= width;
        if (code == kClear) {
            reset();
            width = 9;
            previous = -1;
            continue;
        }
        if (code == kEndOfData)
            break;
        const int next = static_cast<int>(table.size());
        if (code > next || (code == next && previous < 0))
            throw PdfExcpt(kInflateContext, "Failed to decode LZW data");
        // The bytes of the entry: a code not yet in the table is the previous
        // entry and its own first byte.
        const int known = code < next ? code : previous;
        entryBytes.resize(static_cast<size_t>(table[known].length));
        for (int at = known, i = table[known].length - 1; at >= 0; at = table[at].prefix, --i)
            entryBytes[static_cast<size_t>(i)] = static_cast<char>(table[at].last);
        if (code == next)
            entryBytes += entryBytes[0];
        output += entryBytes;
        if (previous >= 0 && next < kMaxEntries)
            table.push_back(
                {previous, static_cast<unsigned char>(entryBytes[0]), table[previous].length + 1});
        previous = code;
        const int size = static_cast<int>(table.size()) + (earlyChange ? 1 : 0);
        if (size >= (1 << width) && width < 12)
            ++width;
    }
    CheckBudget(kInflateContext, PdfBudget::Kind::StreamBytes, output.size());
    if (output.size() > cap)
        output.resize(cap);
    return output;
}

} // namespace

void CPdfStream::Inflate()
{
    if (m_data.empty())
        return;
    if (m_decoded)
        throw PdfExcpt(kInflateContext, "The stream is already uncompressed");
    m_scratch.clear();

    // The entries that decide, in key order: "F" < "Filter" < "FunctionType".
    std::vector<std::pair<std::string, const IPdfObject*>> deciding;
    m_dictionary.ForEach([&deciding](const std::string& key, IPdfObject& value) {
        if (key == "F" || key == "Filter" || key == "FunctionType")
            deciding.emplace_back(key, &value);
    });

    std::vector<StreamFilter> filters;
    for (const auto& [key, value] : deciding) {
        if (key == "FunctionType")
            return;
        if (const auto* name = dynamic_cast<const CPdfName*>(value)) {
            filters.push_back(FilterByName(*name));
            break;
        }
        if (const auto* array = dynamic_cast<const CPdfArray*>(value)) {
            for (int i = 0; i < array->GetCount(); ++i)
                filters.push_back(FilterByName(*array->GetAt(i)));
            continue;
        }
        if (dynamic_cast<const CPdfIndirectRef*>(value) != nullptr)
            throw PdfExcpt(kInflateContext, "Ref object. todo list");
    }

    if (filters.empty()) {
        m_decoded = true;
        m_compressOnSave = false;
        return;
    }

    // Parameters pair with the filters: one dictionary for a single filter,
    // an array of them (or nulls) for a chain.
    const IPdfObject* parameters = m_dictionary.Lookup("DecodeParms");
    if (!parameters)
        parameters = m_dictionary.Lookup("DP");
    std::vector<ChainedFilter> chain;
    for (size_t i = 0; i < filters.size(); ++i) {
        const IPdfObject* own = nullptr;
        if (const auto* array = dynamic_cast<const CPdfArray*>(parameters))
            own = array->GetAt(static_cast<int>(i));
        else if (filters.size() == 1)
            own = parameters;
        chain.push_back({filters[i], own});
    }

    for (const ChainedFilter& link : chain) {
        switch (link.filter) {
        case StreamFilter::Ascii85:
            Decode85(m_data.data(), GetDataLength());
            break;
        case StreamFilter::Flate:
            SetData(UndoPrediction(InflateCapped(m_data), link.parameters));
            m_decoded = true;
            break;
        case StreamFilter::AsciiHex:
            SetData(DecodeAsciiHex(m_data));
            m_decoded = true;
            break;
        case StreamFilter::RunLength:
            SetData(DecodeRunLength(m_data));
            m_decoded = true;
            break;
        case StreamFilter::Lzw:
            SetData(UndoPrediction(DecodeLzw(m_data, ParameterOr(link.parameters, "EarlyChange", 1) != 0),
                                   link.parameters));
            m_decoded = true;
            break;
        }
    }
    m_dictionary.Remove("Filter");
    m_dictionary.Remove("F");
    m_dictionary.Remove("DecodeParms");
    m_dictionary.Remove("DP");
}

bool CPdfStream::MarksEncodedEnd(std::string_view filter)
{
    const std::optional<StreamFilter> known = KnownFilter(filter);
    return known && *known != StreamFilter::Lzw;
}

std::optional<int> CPdfStream::EncodedLength(std::string_view filter, const char* data, int length,
                                             size_t& decodeBudget)
{
    const std::optional<StreamFilter> known = KnownFilter(filter);
    if (!known || length < 0)
        return std::nullopt;
    const std::string_view bytes(data, static_cast<size_t>(length));
    switch (*known) {
    case StreamFilter::AsciiHex: {
        const size_t end = bytes.find('>');
        return end == std::string_view::npos ? std::nullopt : std::optional<int>(static_cast<int>(end) + 1);
    }
    case StreamFilter::Ascii85: {
        const size_t end = bytes.find("~>");
        return end == std::string_view::npos ? std::nullopt : std::optional<int>(static_cast<int>(end) + 2);
    }
    case StreamFilter::RunLength:
        for (size_t pos = 0; pos < bytes.size();) {
            const auto run = static_cast<unsigned char>(bytes[pos]);
            if (run == 128)
                return static_cast<int>(pos) + 1;
            pos += run < 128 ? run + 2u : 2u;
        }
        return std::nullopt;
    case StreamFilter::Flate: {
        // Inflated into scratch room that is thrown away: only where the
        // zlib stream ends matters.
        z_stream* stream = InflateSession::Ready();
        if (!stream)
            return std::nullopt;
        thread_local std::string scratch(64 * 1024, '\0');
        stream->next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
        stream->avail_in = static_cast<uInt>(length);
        while (decodeBudget > 0) {
            stream->next_out = reinterpret_cast<Bytef*>(scratch.data());
            stream->avail_out = static_cast<uInt>(std::min(scratch.size(), decodeBudget));
            const uInt room = stream->avail_out;
            const int result = inflate(stream, Z_NO_FLUSH);
            decodeBudget -= room - stream->avail_out;
            if (result == Z_STREAM_END)
                return length - static_cast<int>(stream->avail_in);
            if (result != Z_OK)
                return std::nullopt;
        }
        return std::nullopt;
    }
    case StreamFilter::Lzw:
        return std::nullopt;
    }
    return std::nullopt;
}

void CPdfStream::Deflate(int level)
{
    if (!m_decoded)
        throw PdfExcpt(kDeflateContext, "The stream is already compressed");
    if (!m_compressOnSave)
        return;

    z_stream* stream = DeflateSession::Ready(level);
    if (!stream)
        throw PdfExcpt(kDeflateContext, "Cannot init deflate filter.");
    z_stream& zs = *stream;
    // deflateBound is room enough for one Z_FINISH call to complete, empty
    // data included (which gives the 8-byte empty zlib stream).
    std::string output(deflateBound(&zs, static_cast<uLong>(m_data.size())), '\0');
    zs.next_in = reinterpret_cast<Bytef*>(m_data.data());
    zs.avail_in = static_cast<uInt>(m_data.size());
    zs.next_out = reinterpret_cast<Bytef*>(output.data());
    zs.avail_out = static_cast<uInt>(output.size());
    if (deflate(&zs, Z_FINISH) != Z_STREAM_END)
        throw PdfExcpt(kDeflateContext, "Cannot deflate stream data.");
    output.resize(zs.total_out);
    output.shrink_to_fit();

    SetData(std::move(output));
    m_decoded = false;
    m_dictionary.Attach("Filter", std::make_unique<CPdfName>("FlateDecode"));
}

void CPdfStream::Decode85(const char* data, int length)
{
    static const uint32_t kWeights[5] = {85u * 85 * 85 * 85, 85u * 85 * 85, 85u * 85, 85u, 1u};
    m_scratch.clear();
    uint32_t accumulator = 0;
    int count = 0;
    for (int i = 0; i < length; ++i) {
        const auto c = static_cast<unsigned char>(data[i]);
        if (c == 0 || c == 8 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32 || c == 127)
            continue;
        if (c == 'z') {
            if (count != 0)
                throw PdfExcpt(kDecode85Context, "z inside ascii85 5-tuple");
            m_scratch.append(4, '\0');
            continue;
        }
        if (c == '~') {
            if (i + 1 >= length || data[i + 1] != '>')
                throw PdfExcpt(kDecode85Context, "~ without > in ascii85 section");
            if (count > 0) {
                // Completing the group this way yields the bytes its
                // characters encode.
                accumulator += kWeights[count - 1];
                for (int byte = 0; byte < count - 1; ++byte)
                    m_scratch += static_cast<char>(accumulator >> (24 - 8 * byte));
            }
            SetData(std::move(m_scratch));
            m_scratch.clear();
            return;
        }
        if (c < '!' || c > 'u')
            throw PdfExcpt(kDecode85Context, "Bad character in ascii85 region");
        accumulator += static_cast<uint32_t>(c - '!') * kWeights[count];
        if (++count == 5) {
            for (int shift = 24; shift >= 0; shift -= 8)
                m_scratch += static_cast<char>(accumulator >> shift);
            accumulator = 0;
            count = 0;
        }
    }
    // Without the end marker the data stays as it was.
}

void CPdfStream::AppendDecodedData(std::string& out) const
{
    if (IsDecoded()) {
        out.append(GetData(), static_cast<size_t>(GetDataLength()));
        return;
    }
    const std::unique_ptr<IPdfObject> copy = Clone();
    auto& decoded = static_cast<CPdfStream&>(*copy);
    decoded.Inflate();
    out.append(decoded.GetData(), static_cast<size_t>(decoded.GetDataLength()));
}
