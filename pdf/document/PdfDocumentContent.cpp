// The document's page content as bytes: reading and replacing /Contents.
#include "pdf/base/PdfBudget.h"
#include "pdf/base/PdfExcpt.h"
#include "pdf/document/PdfDocument.h"
#include "pdf/objects/PdfName.h"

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

} // namespace

std::string CPdfDocument::ReadPageContent(CPdfDictionary& page)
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
    std::string content;
    for (size_t i = 0; i < streams.size(); ++i) {
        if (i > 0)
            content += '\n';
        streams[i]->AppendDecodedData(content);
        // One stream listed many times in /Contents multiplies its bytes.
        CheckBudget(kExtractContext, PdfBudget::Kind::PageContentBytes, content.size());
    }
    m_workMeter.Spend(kExtractContext, PdfBudget::Kind::ContentBytes, content.size());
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
