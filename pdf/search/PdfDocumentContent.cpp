// The document's page content: reading and replacing /Contents, and the
// cache of parsed and interpreted page content streams.
#include "pdf/document/PdfDocument.h"
#include "pdf/objects/PdfExcpt.h"
#include "pdf/search/PdfContentCache.h"
#include "pdf/search/PdfContentStream.h"

#include <climits>
#include <cstring>

static const char* const kExtractContext = "Content extraction";
static const char* const kReplaceContext = "Content replacement";

namespace {

// The decoded data of one content stream, decoding it in place on first use.
std::string_view DecodedData(CPdfStream& stream)
{
    if (!stream.IsDecoded())
        stream.Inflate();
    return std::string_view(stream.GetData(), static_cast<size_t>(stream.GetDataLength()));
}

// The streams of a /Contents array in order; every element must be a
// reference to a stream.
std::vector<CPdfStream*> ArrayStreams(CPdfDocument& document, const CPdfArray& contents)
{
    std::vector<CPdfStream*> streams;
    for (int i = 0; i < contents.GetCount(); ++i) {
        const IPdfObject* element = contents.GetAt(i);
        if (element->GetType() != PdfObjectType::IndirectRef)
            throw PdfExcpt(kExtractContext, "Indirect reference expected");
        IPdfObject* value = document.ResolveReference(static_cast<const CPdfIndirectRef&>(*element));
        if (!value || value->GetType() != PdfObjectType::Stream)
            throw PdfExcpt(kExtractContext, "Content stream is missing");
        streams.push_back(static_cast<CPdfStream*>(value));
    }
    return streams;
}

} // namespace

void CPdfDocument::GetPageContent(CPdfDictionary& page, char* buffer, int& length)
{
    IntegrityCheck();
    std::vector<CPdfStream*> streams;
    IPdfObject* direct = page.Lookup("Contents");
    if (direct && direct->GetType() == PdfObjectType::Stream)
        streams.push_back(static_cast<CPdfStream*>(direct));
    else if (direct && direct->GetType() == PdfObjectType::Array)
        streams = ArrayStreams(*this, static_cast<CPdfArray&>(*direct));
    else if (CPdfStream* stream = LookupStream(page, "Contents"))
        streams.push_back(stream);
    else if (CPdfArray* array = LookupArray(page, "Contents"))
        streams = ArrayStreams(*this, *array);

    // The streams of an array are read as if white space separated them: one
    // line end between two streams keeps the last token of one and the first
    // of the next apart ("Q" and "q" must not become "Qq").
    long long total = 0;
    for (size_t i = 0; i < streams.size(); ++i)
        total += static_cast<long long>(DecodedData(*streams[i]).size()) + (i > 0 ? 1 : 0);
    if (total > INT_MAX)
        throw PdfExcpt(kExtractContext, "Page content is too large");

    if (buffer == nullptr) {
        length = static_cast<int>(total);
        return;
    }
    if (length < total)
        throw PdfExcpt(kExtractContext, "Insufficient buffer space");
    char* out = buffer;
    for (size_t i = 0; i < streams.size(); ++i) {
        if (i > 0)
            *out++ = '\n';
        const std::string_view data = DecodedData(*streams[i]);
        if (!data.empty())
            std::memcpy(out, data.data(), data.size());
        out += data.size();
    }
    length = static_cast<int>(total);
}

void CPdfDocument::ReplacePageContent(CPdfDictionary& page, const char* data, int length, bool encoded)
{
    IntegrityCheck();
    CPdfStream* target = nullptr;
    IPdfObject* direct = page.Lookup("Contents");
    if (direct && direct->GetType() == PdfObjectType::Stream) {
        target = static_cast<CPdfStream*>(direct);
    } else {
        // A referenced array is an array all the same: reading takes its
        // streams, so replacing must be able to write them.
        CPdfArray* array = direct && direct->GetType() == PdfObjectType::Array
                               ? static_cast<CPdfArray*>(direct)
                               : LookupArray(page, "Contents");
        if (array) {
            // The whole content goes into the first stream; the others drop
            // out of the page.
            const IPdfObject* first = array->GetAt(0);
            if (!first || first->GetType() != PdfObjectType::IndirectRef)
                throw PdfExcpt(kReplaceContext, "Indirect erference expected");
            page.Attach("Contents", first->Clone());
            direct = page.Lookup("Contents");
        }
        if (!direct || direct->GetType() != PdfObjectType::IndirectRef)
            throw PdfExcpt(kReplaceContext, "Page content is missing");
        IPdfObject* value = ResolveReference(static_cast<const CPdfIndirectRef&>(*direct));
        if (!value || value->GetType() != PdfObjectType::Stream)
            throw PdfExcpt(kReplaceContext, "Page content is missing");
        target = static_cast<CPdfStream*>(value);
    }

    target->SetData(std::string(data, length > 0 ? static_cast<size_t>(length) : 0), !encoded);
    if (!encoded) {
        // The filters named in the dictionary describe the old bytes, not
        // these; saving compresses the stream again.
        target->GetDictionary().Remove("Filter");
        target->GetDictionary().Remove("DecodeParms");
    }
}

std::unique_ptr<CPdfContentStream> CPdfDocument::CreatePageContentStream(CPdfDictionary& page, int number)
{
    int length = 0;
    GetPageContent(page, nullptr, length);
    if (length == 0)
        return nullptr;
    std::string bytes(static_cast<size_t>(length), '\0');
    GetPageContent(page, bytes.data(), length);
    auto stream = CPdfContentStream::ParseFromBuf(bytes.data(), length, number);
    bytes = std::string(); // the operators hold all that is needed now
    stream->ProcessedContent(*this);
    return stream;
}

CPdfContentStream* CPdfDocument::GetPageContentStream(int page)
{
    IntegrityCheck();
    if (CPdfContentStream* cached = m_contentCache.Find(page))
        return cached;
    CPdfDictionary* dictionary = GetPage(page);
    if (!dictionary)
        return nullptr;
    auto stream = CreatePageContentStream(*dictionary, page);
    if (!stream)
        return nullptr;
    return m_contentCache.Add(std::move(stream));
}

void CPdfDocument::ClearContentCache()
{
    m_contentCache.Clear();
}

CPdfContentCache::CPdfContentCache(CPdfDocument* document) : m_document(document) {}

CPdfContentCache::~CPdfContentCache() = default;

CPdfContentStream* CPdfContentCache::Find(int page) const
{
    const auto found = m_byPage.find(page);
    return found == m_byPage.end() ? nullptr : found->second;
}

CPdfContentStream* CPdfContentCache::Add(std::unique_ptr<CPdfContentStream> stream)
{
    CPdfContentStream* added = stream.get();
    // The first stream of a page is the one found, as a scan would find it.
    m_byPage.emplace(added->GetPage(), added);
    m_streams.push_back(std::move(stream));
    return added;
}

void CPdfContentCache::Clear()
{
    m_byPage.clear();
    m_streams.clear();
}

CPdfContentStream* CPdfContentCache::GetAt(int index) const
{
    if (index < 0 || index >= GetCount())
        return nullptr;
    return m_streams[static_cast<size_t>(index)].get();
}
