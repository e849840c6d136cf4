// Shown strings rebuilt from the edited text items, and the pages written
// back.
#include "pdf/search/ShownStrings.h"

#include "pdf/document/PdfDocument.h"
#include "pdf/objects/PdfString.h"
#include "pdf/search/PdfContentStream.h"

#include <cstdio>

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
    std::vector<bool> shown(strings.size(), false);
    std::vector<std::vector<const TextItem*>> itemsOf(strings.size());
    for (const TextItem& item : stream.GetTextItems()) {
        if (item.showIndex < 0 || static_cast<size_t>(item.showIndex) >= strings.size())
            continue;
        shown[static_cast<size_t>(item.showIndex)] = true;
        if (!item.text.empty())
            itemsOf[static_cast<size_t>(item.showIndex)].push_back(&item);
    }
    for (size_t i = 0; i < strings.size(); ++i) {
        if (!shown[i])
            continue; // shown without a font: nothing to rebuild it from
        std::string value;
        bool composite = false;
        for (const TextItem* item : itemsOf[i]) {
            const unsigned unit = item->modified ? static_cast<unsigned>(item->text[0]) : item->code;
            if (item->composite) {
                char digits[8];
                std::snprintf(digits, sizeof digits, "%04X", unit & 0xFFFFu);
                value += digits;
                composite = true;
            } else {
                value += static_cast<char>(unit & 0xFFu);
            }
        }
        if (composite)
            strings[i]->SetHexDigits(value.data(), static_cast<int>(value.size()));
        else
            strings[i]->SetBytes(value.data(), static_cast<int>(value.size()));
    }
}

void CPdfDocument::WriteBackContentStreams()
{
    IntegrityCheck();
    for (int i = 0; i < m_contentCache.GetCount(); ++i) {
        CPdfContentStream* stream = m_contentCache.GetAt(i);
        CPdfDictionary* page = GetPage(stream->GetPage());
        if (!page)
            continue;
        ApplyTextChanges(*stream);
        const std::string content = stream->RenderToString();
        ReplacePageContent(*page, content.data(), static_cast<int>(content.size()), false);
    }
}
