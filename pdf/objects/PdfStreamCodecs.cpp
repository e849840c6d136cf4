// The stream codecs: FlateDecode (through zlib) and ASCII85Decode, applied to
// a CPdfStream's data in place, keeping /Length and /Filter consistent.
#include "pdf/base/PdfExcpt.h"
#include "pdf/objects/PdfArray.h"
#include "pdf/objects/PdfIndirectRef.h"
#include "pdf/objects/PdfName.h"
#include "pdf/objects/PdfStream.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

static const char* const kInflateContext = "CPdfStream::Inflate()";
static const char* const kDeflateContext = "CPdfStream::Deflate()";
static const char* const kDecode85Context = "CPdfStream::Decode85()";

namespace {

enum class StreamFilter { Flate = 0, Ascii85 = 1 };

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
    static z_stream* Ready()
    {
        thread_local DeflateSession session;
        if (!session.m_started)
            session.m_started = deflateInit(&session.m_stream, 9) == Z_OK;
        else if (deflateReset(&session.m_stream) != Z_OK)
            return nullptr;
        return session.m_started ? &session.m_stream : nullptr;
    }

private:
    z_stream m_stream{};
    bool m_started = false;
};

// Inflates a zlib stream, keeping at most kMaxExpansion times the input.
// Truncated input keeps what was decoded; corrupt input throws.
std::string InflateCapped(const std::string& input)
{
    const size_t expansionCap = kMaxExpansion * input.size();
    const size_t cap = std::min<size_t>(expansionCap, INT_MAX);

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
                throw PdfExcpt(kInflateContext, "Decoded data too large");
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

bool IsFlateName(std::string_view name)
{
    return name == "FlateDecode" || name == "Fl";
}

bool IsAscii85Name(std::string_view name)
{
    return name == "ASCII85Decode" || name == "A85";
}

StreamFilter FilterByName(const IPdfObject& object)
{
    // A filter that is not a name cannot be applied, and decoding without it
    // would mislabel the data.
    const auto* name = dynamic_cast<const CPdfName*>(&object);
    if (name != nullptr && IsFlateName(name->GetName()))
        return StreamFilter::Flate;
    if (name != nullptr && IsAscii85Name(name->GetName()))
        return StreamFilter::Ascii85;
    throw PdfExcpt(kInflateContext, "Unsupported filter");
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

    for (const StreamFilter filter : filters) {
        if (filter == StreamFilter::Ascii85) {
            Decode85(m_data.data(), GetDataLength());
        } else {
            SetData(InflateCapped(m_data));
            m_decoded = true;
        }
    }
    m_dictionary.Remove("Filter");
    m_dictionary.Remove("F");
}

void CPdfStream::Deflate()
{
    if (!m_decoded)
        throw PdfExcpt(kDeflateContext, "The stream is already compressed");
    if (!m_compressOnSave)
        return;

    z_stream* stream = DeflateSession::Ready();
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
