#pragma once

#include "app/TagField.h"
#include "pdf/base/SharedText.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

// Where a search result was found.
enum class TagOccurrenceKind : std::uint8_t {
    PageText,
    PlainTextUrl,
    LinkAnnotation,
};

// What grouping needs of one search result; the texts are the results' own,
// shared.
struct TagOccurrence {
    CSharedWText text;    // the tag text between the delimiters
    CSharedText fontName; // narrow, as the library names fonts; may be empty
    TagOccurrenceKind kind = TagOccurrenceKind::PageText;
};

// One result of a tag: its position in the controller's result list and kind.
// 8 bytes: a book's tens of thousands are held while it is branded, and the
// library caps a file's results far below 2^32.
struct TagResultRef {
    std::uint32_t index = 0;
    TagOccurrenceKind kind = TagOccurrenceKind::PageText;
};

struct TagEntry {
    std::vector<TagResultRef> results; // in the order they were met
    bool inText = false;
    bool inPlainTextUrl = false;
    bool inLinkAnnotation = false;
    CSharedText fontName; // of the last result met
    int sequence = -1;    // position of the first result in the result list
};

// A replacement to request: the result at `index` gets the plan's value
// number `value`.
struct PlannedReplacement {
    std::size_t index = 0;
    std::size_t value = 0;
};

// The replacements to request, and the values they use. A book brings tens
// of thousands of occurrences of a few tags: each value is held once.
struct ReplacementPlan {
    std::vector<std::wstring> values;
    std::vector<PlannedReplacement> replacements;

    const std::wstring& ValueOf(const PlannedReplacement& planned) const { return values[planned.value]; }
};

// The search results grouped by tag text (exact, case-sensitive), in the
// order in which each tag first occurs.
class CTagMap {
public:
    void Clear() { m_entries.clear(); }

    // Replaces the map with the grouping of `results`, taken in list order.
    void Group(const std::vector<TagOccurrence>& results);

    // The fields in first-occurrence order; true when any has a default value.
    bool GetFields(std::vector<TagField>& fields) const;

    // The replacements for the given values (one per field, in field order).
    // With processAllTags false only tags that occur in a link are replaced,
    // and only there.
    ReplacementPlan PlanReplacements(const std::vector<std::wstring>& values, bool processAllTags) const;

    // Splits a tag text into the field name and its default value, "Name$John"
    // into "Name" and "John"; leading "$" characters are skipped.
    static void SplitTagText(const std::wstring& tagText, std::wstring& name, std::wstring& defaultValue);

    // The text that replaces a tag whose value was left empty: the text after
    // its first "$", or the whole tag text when it has none.
    static std::wstring ValueForEmpty(const std::wstring& tagText);

    std::size_t GetSize() const { return m_entries.size(); }

private:
    using Entry = std::unordered_map<std::wstring, TagEntry>::value_type;
    std::vector<const Entry*> InSequence() const;

    std::unordered_map<std::wstring, TagEntry> m_entries;
};
