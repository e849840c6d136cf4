/*
 * Turns the flat list of search results into one entry per distinct tag text, then derives from
 * those entries both the fields to show and the replacements to request. Group fills the map that
 * the other steps read, so it comes first. GetFields and PlanReplacements both walk the entries
 * through InSequence, which is why the value at position i belongs to the field at position i.
 */
#include "app/TagMap.h"

#include "app/platform/TextConv.h"

#include <algorithm>

void CTagMap::Group(const std::vector<TagOccurrence>& results)
{
    m_entries.clear();
    int counter = 0;
    for (const TagOccurrence& result : results) {
        TagEntry& entry = m_entries[result.text];
        entry.fontName = result.fontName;
        // Still -1 only at the tag's first result; for results A, B, A the sequences stay A = 0
        // and B = 1.
        if (entry.sequence == -1)
            entry.sequence = counter;
        entry.results.push_back({static_cast<std::uint32_t>(counter), result.kind});
        switch (result.kind) {
        case TagOccurrenceKind::LinkAnnotation:
            entry.inLinkAnnotation = true;
            break;
        case TagOccurrenceKind::PlainTextUrl:
            entry.inPlainTextUrl = true;
            break;
        case TagOccurrenceKind::PageText:
            entry.inText = true;
            break;
        }
        ++counter;
    }
    for (auto& [text, entry] : m_entries)
        entry.results.shrink_to_fit();
}

// The map has no useful order, so pointers to its entries are sorted instead. They dangle once the
// map is cleared or grouped again. No two entries share a sequence, so the order is unambiguous.
std::vector<const CTagMap::Entry*> CTagMap::InSequence() const
{
    std::vector<const Entry*> ordered;
    ordered.reserve(m_entries.size());
    for (const Entry& entry : m_entries)
        ordered.push_back(&entry);
    std::sort(ordered.begin(), ordered.end(),
              [](const Entry* a, const Entry* b) { return a->second.sequence < b->second.sequence; });
    return ordered;
}

void CTagMap::SplitTagText(const std::wstring& tagText, std::wstring& name, std::wstring& defaultValue)
{
    const std::size_t start = tagText.find_first_not_of(L'$');
    if (start == std::wstring::npos) {
        name.clear();
        defaultValue.clear();
        return;
    }
    // Searching from `start` skips the leading "$": "$$Name$John$x" gives "Name" and "John$x".
    const std::size_t dollar = tagText.find(L'$', start);
    if (dollar == std::wstring::npos) {
        name = tagText.substr(start);
        defaultValue.clear();
    } else {
        name = tagText.substr(start, dollar - start);
        defaultValue = tagText.substr(dollar + 1);
    }
}

std::wstring CTagMap::ValueForEmpty(const std::wstring& tagText)
{
    const std::size_t dollar = tagText.find(L'$');
    return dollar == std::wstring::npos ? tagText : tagText.substr(dollar + 1);
}

bool CTagMap::GetFields(std::vector<TagField>& fields) const
{
    fields.clear();
    bool anyDefault = false;
    for (const Entry* entry : InSequence()) {
        TagField field;
        SplitTagText(entry->first, field.name, field.defaultValue);
        field.fontName = PdfBytesToWide(entry->second.fontName.str());
        field.inText = entry->second.inText;
        field.inPlainTextUrl = entry->second.inPlainTextUrl;
        field.inLinkAnnotation = entry->second.inLinkAnnotation;
        // "Name$" has an empty default and does not count.
        anyDefault = anyDefault || !field.defaultValue.empty();
        fields.push_back(std::move(field));
    }
    return anyDefault;
}

ReplacementPlan CTagMap::PlanReplacements(const std::vector<std::wstring>& values, bool processAllTags) const
{
    ReplacementPlan plan;
    const std::vector<const Entry*> ordered = InSequence();
    std::size_t results = 0;
    for (const Entry* entry : ordered)
        results += entry->second.results.size();
    plan.replacements.reserve(results);
    // Fields beyond the end of `values` get no replacement.
    for (std::size_t i = 0; i < ordered.size() && i < values.size(); ++i) {
        const TagEntry& entry = ordered[i]->second;
        if (!processAllTags && !entry.inPlainTextUrl && !entry.inLinkAnnotation)
            continue;
        // Numbered by position in the plan, not by field: if field 0 is skipped, field 1 uses
        // value 0.
        const std::size_t value = plan.values.size();
        plan.values.push_back(values[i].empty() ? ValueForEmpty(ordered[i]->first) : values[i]);
        for (const TagResultRef& result : entry.results) {
            if (result.kind == TagOccurrenceKind::PageText && !processAllTags)
                continue;
            plan.replacements.push_back({result.index, value});
        }
    }
    return plan;
}
