// Saving: the Info changes made before a save, and the writer that renders
// every object anew into a complete file.
#include "pdf/document/PdfDocument.h"

#include "pdf/base/PdfBudget.h"
#include "pdf/base/PdfExcpt.h"
#include "pdf/base/ReplacingFile.h"
#include "pdf/document/PdfOutputSink.h"
#include "pdf/file/PdfXrefTable.h"
#include "pdf/objects/PdfName.h"
#include "pdf/objects/PdfNull.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <optional>
#include <unordered_map>

namespace {

const char* const kSaveContext = "CPdfDocument::Save()";

// Index inside an object stream is a 2-byte field of the cross-reference
// stream (/W [1 4 2]); objects beyond it stay ordinary objects.
constexpr size_t kMaxPackedObjects = 65535;

std::string RenderedText(const IPdfRenderable& renderable)
{
    char* text = nullptr;
    int length = 0;
    renderable.Render(&text, &length);
    std::string result(text, static_cast<size_t>(length));
    delete[] text;
    return result;
}

constexpr int kEntryWidth = 7;

void AppendEntry(std::string& entries, int kind, long long field2, int field3)
{
    entries += static_cast<char>(kind);
    for (int shift = 24; shift >= 0; shift -= 8)
        entries += static_cast<char>((field2 >> shift) & 0xFF);
    entries += static_cast<char>((field3 >> 8) & 0xFF);
    entries += static_cast<char>(field3 & 0xFF);
}

// A stream still held as the file's text is parsed, so that it is written
// with its data's true length rather than the /Length the file stated. One
// that does not parse is written as it came.
void WithParsedStream(CPdfIndirect& object)
{
    if (!object.HasStreamKeyword())
        return;
    try {
        object.GetObject();
    } catch (const PdfExcpt&) {
    }
}

// The entries as rows of the PNG predictors: a row below one of the same
// kind as the Up difference to it (its offset or index shares the high
// bytes), any other as it is (tag 0), since objects in the object stream
// and objects on their own alternate and their rows have nothing in common.
std::string PngRows(const std::string& entries)
{
    std::string rows;
    rows.reserve(entries.size() / kEntryWidth * (kEntryWidth + 1));
    for (size_t row = 0; row + kEntryWidth <= entries.size(); row += kEntryWidth) {
        const bool up = row > 0 && entries[row] == entries[row - kEntryWidth];
        rows += up ? '\x02' : '\x00';
        for (size_t i = row; i < row + kEntryWidth; ++i) {
            const auto above = up ? static_cast<unsigned char>(entries[i - kEntryWidth]) : 0u;
            rows += static_cast<char>((static_cast<unsigned char>(entries[i]) - above) & 0xFFu);
        }
    }
    return rows;
}

int CheckedOffset(long long offset)
{
    if (offset > INT_MAX)
        throw PdfExcpt(kSaveContext, "Document is too large");
    return static_cast<int>(offset);
}

} // namespace

void CPdfBufferSink::Write(const char* data, size_t length)
{
    if (length > m_capacity - m_used)
        throw PdfSmallBfrExcpt(static_cast<int>(m_capacity), static_cast<int>(m_used + length));
    std::memcpy(m_buffer + m_used, data, length);
    m_used += length;
}

void CPdfFileSink::Write(const char* data, size_t length)
{
    if (length != 0 && std::fwrite(data, 1, length, m_file) != length)
        throw PdfExcpt(kSaveContext, "Failed to write data to file");
    m_written += static_cast<long long>(length);
}

// ---- Preparing the save ----------------------------------------------------------

void CPdfDocument::CompressStreams()
{
    IntegrityCheck();
    for (const std::unique_ptr<CPdfIndirect>& object : m_objects) {
        if (!object->HasStreamKeyword())
            continue; // only a body with "stream" can hold a stream
        IPdfObject* value = object->GetObject();
        if (!value || value->GetType() != PdfObjectType::Stream)
            continue;
        // Most streams of a book come compressed and stay so: passed by
        // here rather than through Deflate's exception.
        if (!static_cast<CPdfStream*>(value)->IsDecoded())
            continue;
        try {
            static_cast<CPdfStream*>(value)->Deflate();
        } catch (const PdfExcpt&) {
            // Kept as it is (already compressed, or not compressible).
        }
    }
    m_packObjects = true;
}

void CPdfDocument::SetInfoEntry(std::string_view name, const IPdfObject& value)
{
    if (!GetInfoRef()) {
        // Numbered past every object: the last one in the list may be an
        // unpacked member with a number that is taken.
        const int number = GetMaxObjectNumber() + 1;
        static const char kEmptyInfo[] = "obj << >> endobj";
        AddObject(CPdfIndirect::ParseFromBuf(number, 0, kEmptyInfo, sizeof kEmptyInfo - 1));
        auto trailer = std::make_unique<CPdfDictionary>();
        trailer->Attach("Info", std::make_unique<CPdfIndirectRef>(number, 0));
        m_trailers.push_back(std::move(trailer));
        m_infoRef = CPdfIndirectRef(number, 0);
    }
    for (const std::unique_ptr<CPdfIndirect>& object : m_objects) {
        if (object->GetNumber() != m_infoRef.GetNumber() ||
            object->GetGeneration() != m_infoRef.GetGeneration())
            continue;
        IPdfObject* info = object->GetObject();
        if (info && info->GetType() == PdfObjectType::Dictionary)
            static_cast<CPdfDictionary*>(info)->Set(name, value);
    }
}

void CPdfDocument::SetProducer(const std::string& text)
{
    IntegrityCheck();
    SetInfoEntry("Producer", CPdfString(text.data(), static_cast<int>(text.size())));
}

// ---- Rendering -----------------------------------------------------------------

// An object that is nothing but a reference ("6 0 obj 7 0 R endobj", as a
// stream's /Length that leads on may be) reads as damaged to other readers:
// it takes the value its chain of references ends in, or null when the chain
// loops or leads nowhere.
void CPdfDocument::ResolveBareReferences()
{
    for (const std::unique_ptr<CPdfIndirect>& object : m_objects) {
        std::optional<CPdfIndirectRef> reference = object->GetBareReference();
        if (!reference)
            continue;
        const IPdfObject* end = nullptr;
        try {
            end = FollowReferences(&*reference);
        } catch (const PdfExcpt&) {
            // an object on the way that does not parse ends the chain
        }
        object->SetObject(end ? end->Clone() : std::make_unique<CPdfNull>());
    }
}

void CPdfDocument::NullUnreadableObjects()
{
    for (const std::unique_ptr<CPdfIndirect>& object : m_objects) {
        if (!object->HasRawBody() || object->HasStreamKeyword())
            continue;
        try {
            object->GetObject();
        } catch (const PdfBudgetExcpt&) {
            throw; // too much to read is a refusal, not damage
        } catch (const PdfExcpt&) {
            // Copied as it came, the body would make the whole copy unreadable
            // to a strict reader, ours included; a reference to null reads as
            // a reference to a missing object does.
            object->SetObject(std::make_unique<CPdfNull>());
            m_warnings.Warn({"Object could not be parsed and was written as null",
                             PdfLocation::Object(object->GetNumber(), object->GetGeneration())});
        }
    }
}

// Moves the small objects into one new object stream; returns the packed
// numbers in stream order and the stream's own number.
std::vector<std::pair<int, int>> CPdfDocument::PackObjects(int& streamNumber)
{
    std::vector<std::pair<int, int>> packed; // number, index in the stream
    std::vector<bool> take(m_objects.size(), false);
    std::string header;
    std::string body;
    char entry[32];
    for (size_t i = 0; i < m_objects.size() && packed.size() < kMaxPackedObjects; ++i) {
        CPdfIndirect& object = *m_objects[i];
        const int number = object.GetNumber();
        if (object.GetGeneration() != 0 || number == m_rootRef.GetNumber() || number == m_infoRef.GetNumber())
            continue;
        if (FindObject(number) != &object)
            continue; // a second object with a taken number is never written
        IPdfObject* value = object.GetObject();
        if (!value || value->GetType() == PdfObjectType::Stream ||
            value->GetType() == PdfObjectType::IndirectRef)
            continue;
        const auto* renderable = dynamic_cast<const IPdfRenderable*>(value);
        if (!renderable)
            continue;
        std::snprintf(entry, sizeof entry, "%d %d ", number, static_cast<int>(body.size()));
        header += entry;
        body += RenderedText(*renderable);
        // Members are delimited by white space as well as by the offsets, so
        // that "1" and "2" never read as "12".
        body += '\n';
        packed.emplace_back(number, static_cast<int>(packed.size()));
        take[i] = true;
    }
    streamNumber = 0;
    if (packed.empty())
        return packed;

    auto stream = std::make_unique<CPdfStream>();
    CPdfDictionary& dictionary = stream->GetDictionary();
    dictionary.Attach("Type", std::make_unique<CPdfName>("ObjStm"));
    dictionary.Attach("N", std::make_unique<CPdfNumeric>(static_cast<int>(packed.size())));
    dictionary.Attach("First", std::make_unique<CPdfNumeric>(static_cast<int>(header.size())));
    std::string data = std::move(header);
    data += body;
    body.clear();
    body.shrink_to_fit();
    stream->SetData(std::move(data), true);
    // Compressed like every other stream: uncompressed, the members' text
    // would take about as much as the rest of a book together. At zlib's
    // fastest level: it is compressed while nothing else runs, and on the
    // bench book level 6 takes 7 ms more (level 9, 15 ms) to save 8% of it,
    // 0.4% of the file.
    try {
        stream->Deflate(1);
    } catch (const PdfExcpt&) {
        // Kept as it is, uncompressed.
    }

    // Numbered past every object, the packed ones included.
    streamNumber = GetMaxObjectNumber() + 1;
    size_t kept = 0;
    for (size_t i = 0; i < m_objects.size(); ++i) {
        if (!take[i])
            m_objects[kept++] = std::move(m_objects[i]);
    }
    m_objects.resize(kept);
    m_indexValid = false;

    auto holder = std::make_unique<CPdfIndirect>(streamNumber, 0);
    holder->SetObject(std::move(stream));
    AddObject(std::move(holder));
    return packed;
}

bool CPdfDocument::RenderTo(IPdfOutputSink& sink)
{
    int streamNumber = 0;
    std::unordered_map<int, int> packedIndex;
    int highestPacked = 0;
    ResolveBareReferences();
    NullUnreadableObjects();
    const bool pack = m_packObjects;
    if (pack) {
        for (const auto& [number, index] : PackObjects(streamNumber)) {
            packedIndex.emplace(number, index);
            highestPacked = std::max(highestPacked, number);
        }
        m_version = "PDF-1.4";
    }

    sink.Write("%" + m_version + "\r\n");
    const int n = std::max(GetMaxObjectNumber(), highestPacked);
    XrefSubsection table;
    table.first = 1;
    table.count = n;
    table.entries.reserve(static_cast<size_t>(n));
    std::string streamEntries;
    if (pack) {
        streamEntries.reserve(7 * (static_cast<size_t>(n) + 2));
        AppendEntry(streamEntries, 0, 0, 65535);
    }

    for (int m = 1; m <= n; ++m) {
        if (m_callback && !m_callback->OnProgress("Saving document",
                                                  static_cast<int>(static_cast<long long>(m) * 100 / n))) {
            Close();
            return false;
        }
        const auto packedEntry = packedIndex.find(m);
        CPdfIndirect* object = packedEntry == packedIndex.end() ? FindObject(m) : nullptr;
        if (object) {
            WithParsedStream(*object);
            const int offset = CheckedOffset(sink.GetOffset());
            sink.Write(RenderedText(*object));
            sink.Write("\r\n", 2);
            table.entries.push_back({offset, object->GetGeneration(), 'n'});
            if (pack)
                AppendEntry(streamEntries, 1, offset, object->GetGeneration());
        } else {
            table.entries.push_back({0, 0, 'f'});
            if (pack && packedEntry != packedIndex.end())
                AppendEntry(streamEntries, 2, streamNumber, packedEntry->second);
            else if (pack)
                AppendEntry(streamEntries, 0, 0, 0);
        }
    }

    const int startxref = CheckedOffset(sink.GetOffset());
    CPdfDictionary trailer;
    trailer.Set("Root", m_rootRef);
    // No Info object means no /Info: "0 0 R" would name the free object 0.
    if (m_infoRef.GetNumber() != 0)
        trailer.Set("Info", m_infoRef);
    trailer.Set("ID", m_fileId);
    if (!pack) {
        CPdfXref xref;
        xref.AddSubsection(table);
        table.entries = {};
        sink.Write(RenderedText(xref));
        sink.Write("trailer\r\n", 9);
        trailer.Attach("Size", std::make_unique<CPdfNumeric>(n + 1));
        if (m_encrypted)
            trailer.Set("Encrypt", m_encryptRef);
        sink.Write(RenderedText(trailer));
    } else {
        AppendEntry(streamEntries, 1, startxref, 0);
        auto stream = std::make_unique<CPdfStream>();
        CPdfDictionary& dictionary = stream->GetDictionary();
        dictionary.CopyFrom(trailer);
        dictionary.Attach("Type", std::make_unique<CPdfName>("XRef"));
        auto widths = std::make_unique<CPdfArray>();
        for (int width : {1, 4, 2})
            widths->Attach(std::make_unique<CPdfNumeric>(width));
        dictionary.Attach("W", std::move(widths));
        dictionary.Attach("Size", std::make_unique<CPdfNumeric>(n + 2));
        auto index = std::make_unique<CPdfArray>();
        index->Attach(std::make_unique<CPdfNumeric>(0));
        index->Attach(std::make_unique<CPdfNumeric>(n + 2));
        dictionary.Attach("Index", std::move(index));
        stream->SetData(PngRows(streamEntries), true);
        try {
            // Rows of predicted entries repeat: zlib's fastest level packs
            // them smaller than level 9 does, at a hundredth of its time
            // (80 KB of rows: 0.2 ms against 19 ms).
            stream->Deflate(1);
            auto parameters = std::make_unique<CPdfDictionary>();
            parameters->Attach("Columns", std::make_unique<CPdfNumeric>(kEntryWidth));
            parameters->Attach("Predictor", std::make_unique<CPdfNumeric>(12));
            dictionary.Attach("DecodeParms", std::move(parameters));
        } catch (const PdfExcpt&) {
            stream->SetData(std::move(streamEntries), true); // the entries as they are
        }
        CPdfIndirect xrefStream(n + 1, 0);
        xrefStream.SetObject(std::move(stream));
        sink.Write(RenderedText(xrefStream));
    }
    sink.Write("\r\nstartxref\r\n" + std::to_string(startxref) + "\r\n%%EOF");
    return true;
}

void CPdfDocument::RenderDocument(char* buffer, int& size)
{
    IntegrityCheck();
    long long bound = 0;
    for (const std::unique_ptr<CPdfIndirect>& object : m_objects)
        bound += object->GetMaxRenderingLen();
    const long long required = 2 * bound;
    if (required > INT_MAX)
        throw PdfExcpt(kSaveContext, "Out of memory");
    if (!buffer || size < required)
        throw PdfSmallBfrExcpt(size, static_cast<int>(required));
    // Rendered straight into the caller's buffer: the bound keeps the
    // contract, the writer checks every byte against it.
    CPdfBufferSink sink(buffer, static_cast<size_t>(size));
    if (!RenderTo(sink)) {
        size = 0;
        return;
    }
    size = static_cast<int>(sink.GetOffset());
}

void CPdfDocument::Save(const std::string& path)
{
    IntegrityCheck();
    // Rendered object by object straight into the file: the whole file never
    // sits in memory, and the bytes are those RenderDocument would give. The
    // target (often the very file the document came from) is replaced only
    // by the complete file.
    CReplacingFile output(path, kSaveContext);
    CPdfFileSink sink(output.GetFile());
    if (!RenderTo(sink))
        return; // cancelled: the temporary file goes, the target stays
    output.Commit();
}
