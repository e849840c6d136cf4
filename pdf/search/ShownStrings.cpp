// Shown strings rebuilt from the edited text items, and the pages written
// back.
#include "pdf/search/ShownStrings.h"

#include "pdf/document/PdfDocument.h"
#include "pdf/objects/PdfString.h"
#include "pdf/search/PdfContentStream.h"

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
    std::vector<std::string> values(strings.size());
    for (size_t i = 0; i < strings.size(); ++i)
        values[i].reserve(static_cast<size_t>(strings[i]->GetLength())); // about what it held
    static const char kHex[] = "0123456789ABCDEF";
    // In the items' current order, replacements still pending in the edit
    // order included: the list need not be rearranged for it.
    stream.ForEachTextItem([&](const TextItem& item) {
        if (item.showIndex < 0 || static_cast<size_t>(item.showIndex) >= strings.size())
            return;
        const auto i = static_cast<size_t>(item.showIndex);
        shown[i] = 1;
        if (item.text.empty())
            return;
        const unsigned unit = item.modified ? static_cast<unsigned>(item.text[0]) : item.code;
        if (item.composite) {
            const char digits[4] = {kHex[(unit >> 12) & 15], kHex[(unit >> 8) & 15], kHex[(unit >> 4) & 15],
                                    kHex[unit & 15]};
            values[i].append(digits, 4);
            composite[i] = 1;
        } else {
            values[i] += static_cast<char>(unit & 0xFFu);
        }
    });
    for (size_t i = 0; i < strings.size(); ++i) {
        if (!shown[i])
            continue; // shown without a font: nothing to rebuild it from
        const std::string& value = values[i];
        if (composite[i])
            strings[i]->SetHexDigits(value.data(), static_cast<int>(value.size()));
        else
            strings[i]->SetBytes(value.data(), static_cast<int>(value.size()));
    }
}

void CPdfDocument::RenderChangedPage(CPdfContentStream& stream)
{
    ApplyTextChanges(stream);
    const int page = stream.GetPage();
    // Held compressed, as saving would compress it (a large book's rendered
    // pages take several times the size of the whole file); compressed
    // beside the work on the next pages.
    m_contentPipeline.CompressBehind(page, stream.RenderToString());
    m_contentCache.Remove(page); // the stream is gone from here on
}

void CPdfDocument::WriteBackContentStreams()
{
    IntegrityCheck();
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
        if (CPdfDictionary* page = GetPage(number))
            StoreCompressedPageContent(*page, *content);
        content.reset(); // held once, by the page's stream
    }
}
