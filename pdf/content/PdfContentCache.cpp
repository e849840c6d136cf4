/*
 * Keeps interpreted page streams for reuse and evicts the least recently used unchanged ones when
 * they exceed a budget; streams with text changes stay until they are removed explicitly. The
 * streams are owned by a list, while a page index holds plain pointers into it, so a removal has
 * to update both. Page records live apart from the streams and outlast an eviction. Font sets are
 * shared between pages whose resources name the same objects, and forgetting a font drops both its
 * sets and the unchanged pages built on them.
 */
#include "pdf/content/PdfContentCache.h"

#include "pdf/content/ContentFontAccess.h"
#include "pdf/content/PageFonts.h"
#include "pdf/fonts/PdfFontSet.h"
#include "pdf/objects/PdfDictionary.h"
#include "pdf/objects/PdfIndirectRef.h"

#include <utility>

namespace {

// Operators with their operands, roughly, plus the items.
size_t EstimatedBytes(CPdfContentStream& stream)
{
    // Capacity counts rather than size, since that is the memory held. 1000 operators add 128,000
    // bytes to the estimate.
    constexpr size_t kBytesPerOperator = 128;
    return stream.GetTextItemsInEdit().capacity() * sizeof(TextItem) +
           static_cast<size_t>(stream.GetOperatorCount()) * kBytesPerOperator;
}

// What a set of font resources is made of: each name with the object it
// refers to. Empty when an entry is no reference (a direct dictionary has
// no identity to share by).
std::string FontResourcesKey(CPdfDictionary& fonts)
{
    // A font F1 at object 12 generation 0 gives "F1", NUL, "12 0", NUL. ForgetFont searches for
    // the object number in this layout, so the two must change together.
    std::string key;
    bool shareable = true;
    fonts.ForEach([&](const std::string& name, IPdfObject& value) {
        if (value.GetType() != PdfObjectType::IndirectRef) {
            shareable = false;
            return;
        }
        const auto& reference = static_cast<const CPdfIndirectRef&>(value);
        key += name;
        key += '\0';
        key += std::to_string(reference.GetNumber());
        key += ' ';
        key += std::to_string(reference.GetGeneration());
        key += '\0';
    });
    return shareable ? key : std::string();
}

constexpr size_t kMaxFontSets = 64;

} // namespace

CPdfContentCache::CPdfContentCache(CPdfDocument* document) : m_document(document) {}

CPdfContentCache::~CPdfContentCache() = default;

CPdfContentStream* CPdfContentCache::Find(int page)
{
    const auto found = m_byPage.find(page);
    if (found == m_byPage.end())
        return nullptr;
    for (Entry& entry : m_streams) {
        if (entry.stream.get() == found->second) {
            entry.lastUse = ++m_useClock;
            break;
        }
    }
    return found->second;
}

// The new stream is exempt from the eviction that follows, so the returned pointer is valid even
// when this page alone exceeds the budget. Its size is estimated once, here, and not updated
// later.
CPdfContentStream* CPdfContentCache::Add(std::unique_ptr<CPdfContentStream> stream)
{
    CPdfContentStream* added = stream.get();
    // The first stream of a page is the one found, as a scan would find it.
    m_byPage.emplace(added->GetPage(), added);
    Entry entry;
    entry.bytes = EstimatedBytes(*added);
    entry.lastUse = ++m_useClock;
    entry.stream = std::move(stream);
    m_streams.push_back(std::move(entry));
    KeepWithinBudget(added);
    return added;
}

void CPdfContentCache::KeepWithinBudget(const CPdfContentStream* added)
{
    // Each pass recounts and evicts one stream, until both the byte and the count limit hold or no
    // candidate is left. With last uses 5, 3 and 9, the stream used at 3 goes first.
    for (;;) {
        size_t unchangedBytes = 0;
        size_t unchangedCount = 0;
        // The list's size stands for "no candidate found yet".
        size_t oldest = m_streams.size();
        for (size_t i = 0; i < m_streams.size(); ++i) {
            const Entry& entry = m_streams[i];
            if (entry.stream.get() == added || entry.stream->HasTextChanges())
                continue;
            unchangedBytes += entry.bytes;
            ++unchangedCount;
            if (oldest == m_streams.size() || entry.lastUse < m_streams[oldest].lastUse)
                oldest = i;
        }
        if (oldest == m_streams.size() ||
            (unchangedBytes <= kUnchangedBudget && unchangedCount <= kUnchangedCount))
            return;
        RemoveAt(oldest);
    }
}

// Everything needed from the stream is taken before the erase destroys it. Later entries move down
// by one, so callers that remove while looping go from the back.
void CPdfContentCache::RemoveAt(size_t index)
{
    CPdfContentStream* stream = m_streams[index].stream.get();
    const auto found = m_byPage.find(stream->GetPage());
    // The index may point to another stream of the same page, whose entry must stay.
    if (found != m_byPage.end() && found->second == stream)
        m_byPage.erase(found);
    // A page interpreted again is put in reading order again when that
    // moved its items.
    const auto record = m_records.find(stream->GetPage());
    if (record != m_records.end() && stream->IsTextSorted() && stream->SortReorderedItems())
        record->second.sorted = true;
    // Only the larger of the two item buffers is kept for reuse by a later page.
    std::vector<TextItem> storage = stream->ReleaseTextItems();
    if (storage.capacity() > m_spareItems.capacity())
        m_spareItems = std::move(storage);
    m_streams.erase(m_streams.begin() + static_cast<std::ptrdiff_t>(index));
}

void CPdfContentCache::Remove(int page)
{
    const auto found = m_byPage.find(page);
    if (found == m_byPage.end())
        return;
    for (size_t i = 0; i < m_streams.size(); ++i) {
        if (m_streams[i].stream.get() == found->second) {
            RemoveAt(i);
            return;
        }
    }
}

void CPdfContentCache::ForgetPage(int page)
{
    Remove(page);
    m_records.erase(page);
}

void CPdfContentCache::ForgetFont(int objectNumber)
{
    // The leading NUL and trailing space make the number match whole: object 12 is not found in
    // "112 0" or "120 0".
    std::string mark(1, '\0');
    mark += std::to_string(objectNumber);
    mark += ' ';
    for (auto set = m_fontSets.begin(); set != m_fontSets.end();) {
        if (set->first.find(mark) == std::string::npos) {
            ++set;
            continue;
        }
        // Changed pages keep the set: it must not answer with what the
        // font decoded to before.
        set->second->ForgetDecoded(objectNumber);
        const CPdfFontSet* fonts = &set->second->GetSet();
        for (size_t i = m_streams.size(); i-- > 0;) {
            CPdfContentStream& stream = *m_streams[i].stream;
            if (stream.GetFontResources() == fonts && !stream.HasTextChanges()) {
                // Read first, because RemoveAt destroys the stream this reference names.
                const int page = stream.GetPage();
                RemoveAt(i);
                m_records.erase(page);
            }
        }
        // The next request for these resources builds a new set.
        set = m_fontSets.erase(set);
    }
    // A screen counted what the fonts decoded to then; the pages it passed
    // by are screened again when next asked for.
    std::erase_if(m_records, [](const auto& entry) { return entry.second.screened && !entry.second.interpreted; });
}

std::shared_ptr<CPageFonts> CPdfContentCache::GetFontSet(CPdfDocument& document, CPdfDictionary& fonts)
{
    const std::string key = FontResourcesKey(fonts);
    // An empty key means the set cannot be shared, so it is neither looked up nor stored.
    if (!key.empty()) {
        const auto found = m_fontSets.find(key);
        if (found != m_fontSets.end())
            return found->second;
    }
    auto set = std::make_shared<CPageFonts>(ContentFontAccess::MakeFontSet(document, fonts));
    if (!key.empty()) {
        if (m_fontSets.size() >= kMaxFontSets)
            m_fontSets.clear(); // the pages still using them keep them alive
        m_fontSets.emplace(key, set);
    }
    return set;
}

void CPdfContentCache::DropUnchangedPages()
{
    for (size_t i = m_streams.size(); i-- > 0;) {
        if (!m_streams[i].stream->HasTextChanges())
            RemoveAt(i);
    }
    // Comes after the loop, since each removal may have left its item buffer here. Assigning a new
    // vector releases the memory, which clear() would keep.
    m_spareItems = std::vector<TextItem>();
}

std::vector<TextItem> CPdfContentCache::TakeSpareItemStorage()
{
    // Leaves an empty buffer behind, so the storage has one owner at a time.
    return std::exchange(m_spareItems, {});
}

void CPdfContentCache::Clear()
{
    m_spareItems = std::vector<TextItem>();
    m_fontSets.clear();
    m_byPage.clear();
    m_streams.clear();
    m_records.clear();
}

CPdfContentStream* CPdfContentCache::GetAt(int index) const
{
    if (index < 0 || index >= GetCount())
        return nullptr;
    return m_streams[static_cast<size_t>(index)].stream.get();
}

const CPdfContentCache::PageRecord* CPdfContentCache::FindRecord(int page) const
{
    const auto found = m_records.find(page);
    return found == m_records.end() ? nullptr : &found->second;
}

CPdfContentCache::PageRecord& CPdfContentCache::GetRecord(int page)
{
    // Creates a default record when the page has none, unlike FindRecord, which returns null.
    return m_records[page];
}
