// Lifetime of a document, its object list and the lookups over it.
#include "pdf/document/PdfDocument.h"

#include "pdf/base/PdfExcpt.h"

#include <algorithm>

namespace {

// Longest chain of references a lookup follows. Real files need one or two
// hops; a chain this long only comes from a loop ("5 0 obj 5 0 R endobj").
constexpr int kMaxReferenceHops = 32;

} // namespace

CPdfDocument::CPdfDocument(IPdfDocumentCallback* callback) : m_callback(callback)
{
    // Done in the body, when both members have been constructed. The class cannot be copied, so
    // the address handed over keeps naming this document's own list.
    m_file.SetWarningSink(&m_warnings);
}

CPdfDocument::~CPdfDocument() = default;

// Puts the object list, page data and flags back to their starting values, after which
// IntegrityCheck throws until a load completes. The callback, path, version and file size keep
// their values.
void CPdfDocument::Close()
{
    // Cached pages point into the objects about to go.
    m_pageData.reset();
    m_pageTree.reset();
    // The leaves hold plain pointers to page dictionaries, so they are cleared before the objects
    // are destroyed.
    m_pageLeaves.clear();
    m_pagesFlattened = false;
    m_pageWalkFailed = false;
    m_pageWalkError.clear();
    m_trailers.clear();
    m_objects.clear();
    m_index.clear();
    // m_indexedCount may keep its old value: both places that compare it test this flag first, and
    // RebuildIndex sets the two together.
    m_indexValid = false;
    m_fileId.Clear();
    m_rootRef = CPdfIndirectRef();
    m_infoRef = CPdfIndirectRef();
    m_encryptRef = CPdfIndirectRef();
    m_encrypted = false;
    m_wasEncrypted = false;
    m_ownerAccess = false;
    m_keyBits = 0;
    m_packObjects = false;
    m_loaded = false;
    m_pageFontObjects.clear();
    m_pageXObjectObjects.clear();
    m_warnings.Clear();
    m_workMeter.Reset();
    m_file.CloseFile();
}

void CPdfDocument::IntegrityCheck() const
{
    if (m_loaded)
        return;
    throw PdfExcpt("CPdfDocument::IntegrityCheck()", std::string("Document was not properly loaded. ") +
                                                         "There was an error while loading" +
                                                         " or load operation was canceled.");
}

void CPdfDocument::SetPageData(std::unique_ptr<IPdfPageData> data)
{
    m_pageData = std::move(data);
}

bool CPdfDocument::ReportProgress(const char* step, int percent)
{
    // Without a callback the answer is true, so such a document is never cancelled.
    return m_callback == nullptr || m_callback->OnProgress(step, percent);
}

// ---- Object list -----------------------------------------------------------

void CPdfDocument::RebuildIndex()
{
    m_index.clear();
    m_index.reserve(m_objects.size());
    for (const std::unique_ptr<CPdfIndirect>& object : m_objects)
        m_index.emplace(object->GetNumber(), object.get()); // keeps the first of a number
    m_indexValid = true;
    // Counts list entries, not keys: three objects of which two share a number give 3 here and two
    // keys in the map.
    m_indexedCount = m_objects.size();
}

// Takes ownership; a null object is ignored. The index is extended only while it is in step with
// the list, otherwise the next FindObject rebuilds it.
void CPdfDocument::AddObject(std::unique_ptr<CPdfIndirect> object)
{
    if (!object)
        return;
    object->SetWorkMeter(&m_workMeter);
    if (m_indexValid && m_indexedCount == m_objects.size()) {
        // A number already present keeps its earlier object, as in RebuildIndex, yet the count
        // still rises because the list grows by one either way.
        m_index.emplace(object->GetNumber(), object.get());
        ++m_indexedCount;
    }
    // Comes last, since the move leaves `object` null and the lines above still read it.
    m_objects.push_back(std::move(object));
}

// The size test cannot see an object swapped for another, which would leave an entry pointing to a
// destroyed one. That is why code that removes or renumbers objects must clear m_indexValid.
CPdfIndirect* CPdfDocument::FindObject(int number)
{
    // A list changed without AddObject shows in its size.
    if (!m_indexValid || m_indexedCount != m_objects.size())
        RebuildIndex();
    auto found = m_index.find(number);
    if (found == m_index.end())
        return nullptr;
    if (found->second->GetNumber() != number) {
        // Someone renumbered an object behind the index's back.
        RebuildIndex();
        found = m_index.find(number);
        return found == m_index.end() ? nullptr : found->second;
    }
    return found->second;
}

// The index knows just the first object of each number. With 7 0 ahead of 7 1 in the list, asking
// for 7 1 finds 7 0, fails the generation test and falls through to the scan.
IPdfObject* CPdfDocument::GetObjectValue(int number, int generation)
{
    CPdfIndirect* object = FindObject(number);
    if (object && object->GetGeneration() == generation)
        return object->GetObject();
    // No object has this number at all, so the scan is skipped.
    if (!object)
        return nullptr;
    // Several objects share the number: the first of the right generation.
    for (const std::unique_ptr<CPdfIndirect>& candidate : m_objects) {
        if (candidate->GetNumber() == number && candidate->GetGeneration() == generation)
            return candidate->GetObject();
    }
    return nullptr;
}

IPdfObject* CPdfDocument::ResolveReference(const CPdfIndirectRef& reference)
{
    return GetObjectValue(reference.GetNumber(), reference.GetGeneration());
}

int CPdfDocument::GetMaxObjectNumber() const
{
    // An empty list gives 0, so numbering one above the highest starts at 1.
    int highest = 0;
    for (const std::unique_ptr<CPdfIndirect>& object : m_objects)
        highest = std::max(highest, object->GetNumber());
    return highest;
}

// ---- Lookups -----------------------------------------------------------------

IPdfObject* CPdfDocument::FollowReferences(IPdfObject* value)
{
    // A direct value returns at once and a null ends the loop. Hops 0 to 31 each resolve one
    // reference; a value that is still a reference after 32 of them gives nullptr.
    for (int hop = 0; value && value->GetType() == PdfObjectType::IndirectRef; ++hop) {
        if (hop == kMaxReferenceHops)
            return nullptr;
        value = ResolveReference(static_cast<const CPdfIndirectRef&>(*value));
    }
    return value;
}

template <class T>
T* CPdfDocument::LookupAs(const CPdfDictionary& dictionary, std::string_view key, PdfObjectType type)
{
    IPdfObject* value = FollowReferences(dictionary.Lookup(key));
    // The type test is what makes the static_cast valid, so `type` must be the one that belongs to
    // T.
    if (value && value->GetType() == type)
        return static_cast<T*>(value);
    return nullptr;
}

CPdfDictionary* CPdfDocument::LookupDictionary(const CPdfDictionary& dictionary, std::string_view key)
{
    return LookupAs<CPdfDictionary>(dictionary, key, PdfObjectType::Dictionary);
}

CPdfArray* CPdfDocument::LookupArray(const CPdfDictionary& dictionary, std::string_view key)
{
    return LookupAs<CPdfArray>(dictionary, key, PdfObjectType::Array);
}

CPdfStream* CPdfDocument::LookupStream(const CPdfDictionary& dictionary, std::string_view key)
{
    return LookupAs<CPdfStream>(dictionary, key, PdfObjectType::Stream);
}

CPdfNumeric* CPdfDocument::LookupNumeric(const CPdfDictionary& dictionary, std::string_view key)
{
    return LookupAs<CPdfNumeric>(dictionary, key, PdfObjectType::Numeric);
}

CPdfString* CPdfDocument::LookupString(const CPdfDictionary& dictionary, std::string_view key)
{
    return LookupAs<CPdfString>(dictionary, key, PdfObjectType::String);
}

// ---- Trailers ------------------------------------------------------------------

namespace {

// Searches from the last trailer back. An entry of another type is passed over like a missing one,
// so an earlier trailer can still supply the value. References are not followed, and the result
// belongs to its trailer, so it is gone after Close.
template <class T>
const T* FromLastTrailer(const std::vector<std::unique_ptr<CPdfDictionary>>& trailers, std::string_view key,
                         PdfObjectType type)
{
    for (auto trailer = trailers.rbegin(); trailer != trailers.rend(); ++trailer) {
        const IPdfObject* value = (*trailer)->Lookup(key);
        if (value && value->GetType() == type)
            return static_cast<const T*>(value);
    }
    return nullptr;
}

} // namespace

const CPdfIndirectRef* CPdfDocument::GetRootRef() const
{
    return FromLastTrailer<CPdfIndirectRef>(m_trailers, "Root", PdfObjectType::IndirectRef);
}

const CPdfIndirectRef* CPdfDocument::GetInfoRef() const
{
    return FromLastTrailer<CPdfIndirectRef>(m_trailers, "Info", PdfObjectType::IndirectRef);
}

const CPdfIndirectRef* CPdfDocument::GetEncryptRef() const
{
    return FromLastTrailer<CPdfIndirectRef>(m_trailers, "Encrypt", PdfObjectType::IndirectRef);
}

const CPdfArray* CPdfDocument::GetIdArray() const
{
    return FromLastTrailer<CPdfArray>(m_trailers, "ID", PdfObjectType::Array);
}

CPdfDictionary* CPdfDocument::GetEncryptDictionary()
{
    const CPdfIndirectRef* reference = GetEncryptRef();
    if (!reference)
        return nullptr;
    // Resolves a single hop, unlike the Lookup methods: a reference that leads to another
    // reference gives nullptr.
    IPdfObject* value = ResolveReference(*reference);
    if (value && value->GetType() == PdfObjectType::Dictionary)
        return static_cast<CPdfDictionary*>(value);
    return nullptr;
}
