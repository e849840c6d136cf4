// Shown strings rebuilt from the edited text items, and the pages written
// back.
#include "pdf/content/ShownStrings.h"
#include "pdf/content/PdfPageContents.h"

#include "pdf/content/PdfContentStream.h"
#include "pdf/document/PdfDocument.h"
#include "pdf/objects/PdfString.h"

#include <map>

std::vector<CPdfString*> CollectShownStrings(CPdfContentStream& stream)
{
    std::vector<CPdfString*> strings;
    for (int i = 0; i < stream.GetOperatorCount(); ++i)
        CPdfContentStream::ForEachShownString(*stream.GetOperator(i),
                                              [&strings](CPdfString& string) { strings.push_back(&string); });
    return strings;
}

void ApplyTextChanges(CPdfContentStream& stream)
{
    const std::vector<CPdfString*> strings = CollectShownStrings(stream);
    std::vector<char> shown(strings.size(), 0);
    std::vector<char> composite(strings.size(), 0);
    // Every string's new value goes into one buffer, each at its own place:
    // a first walk over the items measures them, a second writes them (a
    // page has hundreds of strings, and a buffer for each costs more).
    std::vector<size_t> place(strings.size() + 1, 0);
    const auto stringOf = [&strings](const TextItem& item) {
        return item.showIndex < 0 || static_cast<size_t>(item.showIndex) >= strings.size()
                   ? strings.size()
                   : static_cast<size_t>(item.showIndex);
    };
    // In the items' current order, replacements still pending in the edit
    // order included: the list need not be rearranged for it.
    stream.ForEachTextItem([&](const TextItem& item) {
        const size_t i = stringOf(item);
        if (i == strings.size())
            return;
        shown[i] = 1;
        if (!item.text.empty())
            place[i + 1] += item.composite ? 4 : 1;
    });
    for (size_t i = 0; i < strings.size(); ++i)
        place[i + 1] += place[i];
    std::string values(place.back(), '\0');
    std::vector<size_t> end(place.begin(), place.end() - 1);
    static const char kHex[] = "0123456789ABCDEF";
    stream.ForEachTextItem([&](const TextItem& item) {
        const size_t i = stringOf(item);
        if (i == strings.size() || item.text.empty())
            return;
        // A replacement's items carry the code they are written with.
        const unsigned unit = item.code;
        char* at = values.data() + end[i];
        if (item.composite) {
            at[0] = kHex[(unit >> 12) & 15];
            at[1] = kHex[(unit >> 8) & 15];
            at[2] = kHex[(unit >> 4) & 15];
            at[3] = kHex[unit & 15];
            end[i] += 4;
            composite[i] = 1;
        } else {
            at[0] = static_cast<char>(unit & 0xFFu);
            end[i] += 1;
        }
    });
    for (size_t i = 0; i < strings.size(); ++i) {
        if (!shown[i])
            continue; // shown without a font: nothing to rebuild it from
        const char* value = values.data() + place[i];
        const auto length = static_cast<int>(place[i + 1] - place[i]);
        if (composite[i])
            strings[i]->SetHexDigits(value, length);
        else
            strings[i]->SetBytes(value, length);
    }
}

void CPdfPageContents::RenderChangedPage(CPdfContentStream& stream)
{
    ApplyTextChanges(stream);
    const int page = stream.GetPage();
    // Held compressed, as saving would compress it (a large book's rendered
    // pages take several times the size of the whole file); compressed
    // beside the work on the next pages.
    m_contentPipeline.CompressBehind(page, stream.RenderToString());
    m_contentCache.Remove(page); // the stream is gone from here on
}

void CPdfPageContents::WriteBackContentStreams()
{
    m_document.IntegrityCheck();
    // Pages a replacement changed, whether rendered already or still held
    // as streams; a page nothing changed keeps its content as it is.
    std::vector<CPdfContentStream*> changed;
    for (int i = 0; i < m_contentCache.GetCount(); ++i) {
        if (m_contentCache.GetAt(i)->HasTextChanges())
            changed.push_back(m_contentCache.GetAt(i));
    }
    for (CPdfContentStream* stream : changed)
        RenderChangedPage(*stream);
    std::map<int, std::unique_ptr<CPdfStream>> rendered = m_contentPipeline.TakeRendered();
    for (auto& [number, content] : rendered) {
        if (CPdfDictionary* page = m_document.GetPage(number))
            m_document.StoreCompressedPageContent(*page, *content);
        content.reset(); // held once, by the page's stream
    }
}
