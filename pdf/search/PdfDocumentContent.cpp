// The document's page content: reading and replacing /Contents, and the
// cache of parsed and interpreted page content streams.
#include "pdf/document/PdfDocument.h"
#include "pdf/objects/PdfExcpt.h"
#include "pdf/objects/PdfName.h"
#include "pdf/search/PdfContentCache.h"
#include "pdf/search/PdfContentStream.h"

#include <climits>
#include <cstring>

static const char* const kExtractContext = "Content extraction";
static const char* const kReplaceContext = "Content replacement";

namespace {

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

// Appends the decoded data of one content stream. A compressed stream is
// decoded from a copy and stays as it is in the document: a large book
// would otherwise hold every page it was searched through decoded, and the
// pages no replacement touches would be compressed anew when saved.
void AppendDecodedData(const CPdfStream& stream, std::string& content)
{
    if (stream.IsDecoded()) {
        content.append(stream.GetData(), static_cast<size_t>(stream.GetDataLength()));
        return;
    }
    const std::unique_ptr<IPdfObject> copy = stream.Clone();
    auto& decoded = static_cast<CPdfStream&>(*copy);
    decoded.Inflate();
    content.append(decoded.GetData(), static_cast<size_t>(decoded.GetDataLength()));
}

} // namespace

std::string CPdfDocument::ReadPageContent(CPdfDictionary& page)
{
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
    std::string content;
    for (size_t i = 0; i < streams.size(); ++i) {
        if (i > 0)
            content += '\n';
        AppendDecodedData(*streams[i], content);
        if (content.size() > static_cast<size_t>(INT_MAX))
            throw PdfExcpt(kExtractContext, "Page content is too large");
    }
    return content;
}

void CPdfDocument::GetPageContent(CPdfDictionary& page, char* buffer, int& length)
{
    IntegrityCheck();
    const std::string content = ReadPageContent(page);
    const auto total = static_cast<int>(content.size());
    if (buffer == nullptr) {
        length = total;
        return;
    }
    if (length < total)
        throw PdfExcpt(kExtractContext, "Insufficient buffer space");
    if (total > 0)
        std::memcpy(buffer, content.data(), content.size());
    length = total;
}

CPdfStream& CPdfDocument::PageContentTarget(CPdfDictionary& page)
{
    IPdfObject* direct = page.Lookup("Contents");
    if (direct && direct->GetType() == PdfObjectType::Stream)
        return static_cast<CPdfStream&>(*direct);
    // A referenced array is an array all the same: reading takes its
    // streams, so replacing must be able to write them.
    CPdfArray* array = direct && direct->GetType() == PdfObjectType::Array ? static_cast<CPdfArray*>(direct)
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
    return static_cast<CPdfStream&>(*value);
}

void CPdfDocument::ReplacePageContent(CPdfDictionary& page, const char* data, int length, bool encoded)
{
    IntegrityCheck();
    CPdfStream& target = PageContentTarget(page);
    target.SetData(std::string(data, length > 0 ? static_cast<size_t>(length) : 0), !encoded);
    if (!encoded) {
        // The filters named in the dictionary describe the old bytes, not
        // these; saving compresses the stream again.
        target.GetDictionary().Remove("Filter");
        target.GetDictionary().Remove("DecodeParms");
    }
}

void CPdfDocument::StoreCompressedPageContent(CPdfDictionary& page, CPdfStream& compressed)
{
    IntegrityCheck();
    CPdfStream& target = PageContentTarget(page);
    std::string data(compressed.GetData(), static_cast<size_t>(compressed.GetDataLength()));
    compressed.SetData(std::string());
    // As replacing the decoded content and compressing it on save would
    // leave the dictionary.
    target.SetData(std::move(data), false);
    target.GetDictionary().Remove("Filter");
    target.GetDictionary().Remove("DecodeParms");
    target.GetDictionary().Attach("Filter", std::make_unique<CPdfName>("FlateDecode"));
}

std::unique_ptr<CPdfContentStream> CPdfDocument::CreatePageContentStream(CPdfDictionary& page, int number)
{
    IntegrityCheck();
    try {
        std::string bytes = ReadPageContent(page);
        if (bytes.empty())
            return nullptr;
        auto stream = CPdfContentStream::ParseFromBuf(bytes.data(), static_cast<int>(bytes.size()), number);
        bytes = std::string(); // the operators hold all that is needed now
        stream->ProcessedContent(*this);
        return stream;
    } catch (PdfExcpt& e) {
        e.WithPage(number);
        throw;
    }
}

CPdfContentStream* CPdfDocument::GetPageContentStream(int page)
{
    IntegrityCheck();
    if (CPdfContentStream* cached = m_contentCache.Find(page))
        return cached;
    CPdfDictionary* dictionary = GetPage(page);
    if (!dictionary)
        return nullptr;
    const CPdfContentCache::PageRecord* known = m_contentCache.FindRecord(page);
    if (known && known->interpreted && !known->hasContent)
        return nullptr;

    // Text runs carry over from page to page in the order pages are first
    // read. A page read again starts from where it first started and leaves
    // the run state as it found it, so dropping a page from the cache never
    // changes what any page gives.
    const bool again = known && known->interpreted;
    const CPdfContentStream::RunState before = CPdfContentStream::GetRunTracking();
    if (again)
        CPdfContentStream::SetRunTracking(known->runAtStart);
    std::unique_ptr<CPdfContentStream> stream;
    try {
        if (const CPdfStream* rendered = m_contentPipeline.FindRendered(page)) {
            // Changed earlier in this cycle and not written back yet.
            std::string bytes;
            AppendDecodedData(*rendered, bytes);
            stream = CPdfContentStream::ParseFromBuf(bytes.data(), static_cast<int>(bytes.size()), page);
            stream->ProcessedContent(*this);
        } else {
            stream = CreatePageContentStream(*dictionary, page);
        }
    } catch (PdfExcpt& e) {
        if (again)
            CPdfContentStream::SetRunTracking(before);
        e.WithPage(page);
        AddFileOffset(e);
        throw;
    } catch (...) {
        if (again)
            CPdfContentStream::SetRunTracking(before);
        throw;
    }
    if (again)
        CPdfContentStream::SetRunTracking(before);

    CPdfContentCache::PageRecord& record = m_contentCache.GetRecord(page);
    if (!again) {
        record.interpreted = true;
        record.runAtStart = before;
        record.hasContent = stream != nullptr;
        if (stream)
            stream->GetWords(record.words);
    }
    if (!stream)
        return nullptr;
    if (record.sorted)
        stream->SortTextItems();
    return m_contentCache.Add(std::move(stream));
}

bool CPdfDocument::PageHasContent(int page)
{
    IntegrityCheck();
    if (m_contentCache.Find(page))
        return true;
    const CPdfContentCache::PageRecord* known = m_contentCache.FindRecord(page);
    if (known && known->interpreted)
        return known->hasContent;
    return GetPageContentStream(page) != nullptr;
}

bool CPdfDocument::GetPageWords(int page, std::vector<TextWord>& words)
{
    if (!PageHasContent(page))
        return false;
    const CPdfContentCache::PageRecord* known = m_contentCache.FindRecord(page);
    if (known && known->interpreted) {
        words = known->words;
    } else if (CPdfContentStream* stream = GetPageContentStream(page)) {
        stream->GetWords(words);
    }
    return true;
}

void CPdfDocument::ClearContentCache()
{
    m_contentPipeline.Clear();
    m_contentCache.Clear();
}
