#pragma once

#include "pdf/content/ContentFontAccess.h"
#include "pdf/content/PdfGraphicsState.h"
#include "pdf/content/PdfOperator.h"
#include "pdf/content/ShownStringPlacement.h"
#include "pdf/content/TextEditOrder.h"
#include "pdf/content/TextItem.h"
#include "pdf/objects/PdfObject.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class CPdfDocument;
class CPdfFont;
class CPdfFontSet;
class CPageFonts;
class CPdfString;

// A page's content as an ordered list of operators with their operands, and
// the text interpreted from it: one TextItem per shown character code.
class CPdfContentStream : public IPdfObject, public IPdfRenderable {
public:
    explicit CPdfContentStream(int page = 0);
    ~CPdfContentStream() override;
    CPdfContentStream(const CPdfContentStream&) = delete;
    CPdfContentStream& operator=(const CPdfContentStream&) = delete;

    PdfObjectType GetType() const override { return PdfObjectType::ContentStream; }
    // The page number and a deep copy of the operators; no interpretation state.
    std::unique_ptr<IPdfObject> Clone() const override;

    // One operator per line, each followed by LF; strings written the way
    // they were parsed (literal or hex), new ones in hex.
    int GetMaxRenderingLen() const override;
    void Render(char** out, int* length) const override;
    void AppendRendering(std::string& out) const override;

    // Splits decoded content bytes into operators and their operands.
    static std::unique_ptr<CPdfContentStream> ParseFromBuf(const char* buf, int length, int page);

    int GetPage() const { return m_page; }
    int GetOperatorCount() const { return static_cast<int>(m_operators.size()); }
    CPdfOperator* GetOperator(int index) const;
    void AddOperator(std::unique_ptr<CPdfOperator> op);
    // Hands the operators over, leaving none: for rebuilding the list.
    std::vector<std::unique_ptr<CPdfOperator>> TakeOperators() { return std::exchange(m_operators, {}); }

    // ---- Interpretation ------------------------------------------------------

    // Runs every operator once through the text interpreter and fills the
    // text items; needs the page's resources from the document.
    void ProcessedContent(CPdfDocument& document);
    // How often, at most, each character could stand in the page's text,
    // told without interpreting it: each byte of the shown strings, as often
    // as it is shown, counts what it decodes to in each font the page
    // selects, as it stands and normalised (NormalizeTagChar). Sorted by
    // character, white space left out (the page text reads spaces where no
    // code shows one). std::nullopt when the codes cannot tell (a composite
    // font, whose codes span bytes). Raises what ProcessedContent raises
    // for missing resources; leaves no interpretation state.
    using CharacterCounts = std::vector<std::pair<char16_t, std::uint32_t>>;
    // The screen's counts, one per UTF-16 unit, cleared where used: kept by
    // the caller from page to page (a page touches a few hundred units),
    // and let go once its search is done (they take 768 KB).
    struct ScreenTables {
        std::vector<std::uint64_t> counts = std::vector<std::uint64_t>(0x10000, 0);
        std::vector<std::uint32_t> most = std::vector<std::uint32_t>(0x10000, 0);
        std::vector<char16_t> inByte;
    };
    std::optional<CharacterCounts> ShowableCharacters(CPdfDocument& document, ScreenTables& tables);
    // Looks the operator's name up in the operator table and runs its
    // handler; an operator not in the table is passed over (with a warning
    // on the document unless it stands between BX and EX).
    void ExecuteOperator(const CPdfOperator& op);
    // Whether the operator table holds this name.
    static bool IsKnownOperator(std::string_view name);

    // Puts the text items in reading order (stable).
    void SortTextItems();
    // The text of every item in the current order, with a space where the
    // producer left a gap instead (see TextItem::spaceBefore).
    std::wstring GetPageText() const;
    // The page text with the characters that stand for those of tags
    // normalised (NormalizeTagChar), kept until the items change: every
    // search request on a page reads it.
    const std::wstring& GetNormalizedPageText() const;
    // Where the text of each item (in the current order) begins in the
    // normalised page text; an item that reads nothing has the position of
    // the text after it. Made with the normalised page text: ask for that
    // first.
    const std::vector<std::uint32_t>& GetItemTextStarts() const { return m_itemTextStarts; }
    // The words of the page text that could be written-out web or mail
    // addresses, in reading order (as SortTextItems would put the items,
    // which are left as they are): those holding "@" or ":" or beginning
    // with "www". Words are split at white space; leading and trailing
    // punctuation is not part of them. A book has far more words than
    // these, and the address search needs no others.
    void GetWords(std::vector<TextWord>& words) const;
    // The units of an item's text (see TextItemTextStore::Units: for a text
    // held in place the view points into the item).
    std::u16string_view ItemText(const TextItem& item) const { return m_itemTexts.Units(item.text); }
    // The store of this page's longer item texts, for items made after
    // interpretation.
    TextItemTextStore& GetItemTexts() { return m_itemTexts; }
    // Whether the item reads with a space before it, given whether any
    // text comes before it in the page text: a gap the producer left before
    // a character that is still there, not at the start of the text.
    static bool ReadsSpaceBefore(const TextItem& item, bool textBefore)
    {
        return item.spaceBefore && textBefore && item.ReadsText();
    }
    // Whether the font has a code for every character of the basic set that
    // tags and typical replacement values are written with.
    static bool CoversBasicSet(CPdfFont& font);
    // The same for one of this page's fonts, remembered with the fonts.
    bool FontCoversBasicSet(CPdfFont& font) const;

    // The strings that a text-showing operator (Tj ' " TJ) shows, in the
    // order the show counter counts them: each string operand, and the
    // string elements of each array operand. The rebuilding of shown strings
    // walks the same list, so the two countings cannot drift apart.
    static void ForEachShownString(const CPdfOperator& op, const std::function<void(CPdfString&)>& visit);
    static bool IsShowOperator(const std::string& name);
    // Forgets where the last shown text stood. Runs carry over from page to
    // page, but never from one document into the next.
    static void ResetRunTracking();
    // Ends the current run: the next text shown starts a run of its own
    // wherever it stands (a page passed by without interpreting it).
    static void BreakRunTracking();
    // Where the last shown text stood and how far its run has advanced. A
    // page interpreted again starts from the state it first started from.
    struct RunState {
        double lastX = 0.0;
        double lastY = 0.0;
        double runAdvance = 0.0;
    };
    static RunState GetRunTracking();
    static void SetRunTracking(const RunState& state);

    // The items in their current order; replacements waiting in the edit
    // order are put in place first.
    std::vector<TextItem>& GetTextItems();
    const std::vector<TextItem>& GetTextItems() const;
    // Visits the items in their current order without rearranging the list.
    template <class Visit> void ForEachTextItem(Visit&& visit) const
    {
        if (!m_editOrder) {
            for (const TextItem& item : m_textItems)
                visit(item);
            return;
        }
        for (const std::uint32_t index : m_editOrder->items)
            visit(m_textItems[index]);
    }
    // Visits the items of the strings marked in `strings` (by show index)
    // in their current order, as ForEachTextItem reaches them. While the
    // items stand as the page showed them, with a replacement's pending
    // in the edit order, the items of other strings are not read: a page
    // has thousands of items and a few changed strings.
    template <class Visit> void ForEachTextItemOf(const std::vector<char>& strings, Visit&& visit) const
    {
        const auto marked = [&strings](const TextItem& item) {
            return item.showIndex >= 0 && static_cast<size_t>(item.showIndex) < strings.size() &&
                   strings[static_cast<size_t>(item.showIndex)];
        };
        if (!m_editOrder || !m_itemsInShowOrder || m_stringFirstItem.empty() ||
            m_stringFirstItem.size() != strings.size()) {
            ForEachTextItem([&](const TextItem& item) {
                if (marked(item))
                    visit(item);
            });
            return;
        }
        // The order holds runs of consecutive items the page showed, with
        // the few a replacement made (numbered after them) between: a run
        // is visited string by string.
        const std::vector<std::uint32_t>& order = m_editOrder->items;
        const size_t shown = m_shownItems;
        const size_t count = m_stringFirstItem.size();
        size_t string = 0;
        for (size_t k = 0; k < order.size();) {
            const size_t first = order[k];
            if (first >= shown) {
                if (marked(m_textItems[first]))
                    visit(m_textItems[first]);
                ++k;
                continue;
            }
            size_t end = k + 1;
            while (end < order.size() && order[end] == order[end - 1] + 1 && order[end] < shown)
                ++end;
            const size_t last = first + (end - k); // the run's items are [first, last)
            k = end;
            // The strings are in ascending order of their first items; a run
            // may start behind the one met last.
            while (string > 0 && m_stringFirstItem[string] > first)
                --string;
            for (size_t at = first; at < last;) {
                while (string + 1 < count && m_stringFirstItem[string + 1] <= at)
                    ++string;
                const size_t stringEnd =
                    string + 1 < count ? std::min<size_t>(m_stringFirstItem[string + 1], last) : last;
                if (strings[string]) {
                    for (size_t i = at; i < stringEnd; ++i)
                        visit(m_textItems[i]);
                }
                if (stringEnd <= at)
                    break; // cannot happen with ascending first items; never loop
                at = stringEnd;
            }
        }
    }
    // Marks (by show index, `count` of them) the strings a replacement
    // made or emptied items of.
    std::vector<char> TouchedStrings(size_t count) const;
    // Replacements insert items in the middle of the list, tens of them on
    // a book's page: they go into this light order of item numbers, and the
    // list is rearranged once, when it is next read.
    TextEditOrder& GetEditOrder();
    // The item list as it stands, in no particular order while an edit
    // order is pending: for the replacement that fills the edit order.
    std::vector<TextItem>& GetTextItemsInEdit() { return m_textItems; }
    // A replacement took the characters of the shown strings `first` to
    // `last` (show indexes): the moves a TJ array makes between two of them
    // spaced letters that are gone, and are written as 0 (see
    // ApplyTextChanges).
    void CloseMovesBetween(int first, int last) { m_closedMoves.emplace_back(first, last); }
    const std::vector<std::pair<int, int>>& GetClosedMoves() const { return m_closedMoves; }

    // Where the string of a show index stood when the page was read; null
    // for an index the page did not show.
    const ShownStringPlacement* GetPlacement(int showIndex) const
    {
        return showIndex >= 0 && static_cast<size_t>(showIndex) < m_placements.size()
                   ? &m_placements[showIndex]
                   : nullptr;
    }
    // A replacement changed the width of the text on a line by `delta`
    // (page units): the text after it on that line moves along by as much
    // when the strings are rebuilt (see ApplyTextChanges).
    struct LineShift {
        std::uint32_t textObject = 0;
        double dirX = 1.0;
        double dirY = 0.0;
        double across = 0.0;   // the baseline (ShownStringPlacement::Across)
        double height = 0.0;   // of the old text
        double oldStart = 0.0; // where the old text began and ended along the baseline
        double oldEnd = 0.0;
        double delta = 0.0;
    };
    void AddLineShift(const LineShift& shift) { m_lineShifts.push_back(shift); }
    const std::vector<LineShift>& GetLineShifts() const { return m_lineShifts; }
    // Whether a replacement changed the page since it was interpreted, and
    // whether its items were put in reading order.
    bool HasTextChanges() const { return m_textChanged; }
    void MarkTextChanged() { m_textChanged = true; }
    bool IsTextSorted() const { return m_textSorted; }
    // Whether putting the items in reading order moved any of them.
    bool SortReorderedItems() const { return m_sortReordered; }
    // Hands the item list's storage over for the next page to be read: a
    // book's pages take hundreds of kilobytes of items each, and fresh
    // memory for every page costs more than filling it.
    std::vector<TextItem> ReleaseTextItems();
    // Storage to fill when the operators are next interpreted.
    void AdoptTextItemStorage(std::vector<TextItem> storage);
    int GetRotation() const { return m_rotation; }
    CPdfDocument* GetDocument() const { return m_document; }
    CPdfFontSet* GetFontResources() const;
    int GetShowCounter() const { return m_showCounter; }

    // Deepest q nesting that is saved; deeper pushes are only counted, so a
    // hostile stream of q operators cannot exhaust memory.
    static constexpr int kMaxSavedStates = 4096;

private:
    // Operator handlers (the operator table lives in PdfContentOperators.cpp).
    friend struct ContentOperatorTable;
    void OpSave(const CPdfOperator& op);
    void OpRestore(const CPdfOperator& op);
    void OpConcatMatrix(const CPdfOperator& op);
    void OpBeginText(const CPdfOperator& op);
    void OpSetTextMatrix(const CPdfOperator& op);
    void OpMoveText(const CPdfOperator& op);
    void OpMoveTextSetLeading(const CPdfOperator& op);
    void OpNextLine(const CPdfOperator& op);
    void OpSetLeading(const CPdfOperator& op);
    void OpSetCharSpacing(const CPdfOperator& op);
    void OpSetWordSpacing(const CPdfOperator& op);
    void OpSetFont(const CPdfOperator& op);
    void OpShow(const CPdfOperator& op);
    void OpNextLineShow(const CPdfOperator& op);
    void OpSpacingNextLineShow(const CPdfOperator& op);
    void OpShowArray(const CPdfOperator& op);
    void OpNothing(const CPdfOperator& op);
    void OpBeginCompatibility(const CPdfOperator& op);
    void OpEndCompatibility(const CPdfOperator& op);

    size_t ShownBytesBound() const;
    // The page's rotation and its fonts, from the document.
    void TakePageResources(CPdfDocument& document);

    // Text state helpers (PdfContentTextShow.cpp).
    void MoveText(double tx, double ty);
    void ShowStrings(const CPdfOperator& op);
    void ShowString(CPdfString& string);
    // A number of a TJ array: moves the next character against the reading
    // direction by `thousandths` of the font size.
    void ShiftText(double thousandths);
    // Where a shown string's characters start, their height and how far
    // text space units reach on the page along the baseline.
    struct ShownStringPlace {
        double height = 0.0;
        double x0 = 0.0;
        double y0 = 0.0;
        bool runsAcrossRotation = false;
        // Where the string starts on the page (signed, unlike x0 and y0),
        // the unit vector of its baseline and the length of one text space
        // unit along it.
        double startX = 0.0;
        double startY = 0.0;
        double dirX = 1.0;
        double dirY = 0.0;
        double scale = 0.0;
    };
    ShownStringPlace PlaceOfString() const;
    // Decides from where the last character ended whether a string shown
    // at `place` starts after a gap that reads as a space.
    void PlacePen(const ShownStringPlace& place);
    struct TextPen;
    // Moves the pen over one character that advances `advance` on the page;
    // whether the page text reads a space before it. `hidden` tells that it
    // is a white-space character so narrow that the page text leaves it out.
    static bool StepPen(TextPen& pen, const ContentFontAccess::DecodedCode& decoded, double advance,
                        const ShownStringPlace& place, bool& hidden);
    // The item of a code of a composite font; what stays the same along the
    // string comes from `prototype` (ItemPrototype).
    void AddCharacter(std::uint32_t code, const ContentFontAccess::DecodedCode& decoded,
                      const std::u16string& longText, const TextItem& prototype,
                      const ShownStringPlace& place);
    // An item of the font at `place` with what stays the same along a string.
    TextItem ItemPrototype(CPdfFont& font, bool composite, const ShownStringPlace& place) const;
    // The items of every byte of a string shown in a simple font.
    void AddSimpleCharacters(std::string_view bytes, const ContentFontAccess::SimpleFontCodes& codes,
                             CPdfFont& font, const ShownStringPlace& place);
    // What AddSimpleCharacters leaves the run and the pen with after a string.
    void KeepPen(double runAdvance, double runStart, bool spacePending,
                 const ContentFontAccess::DecodedCode* lastRead, const ShownStringPlace& place);
    // The advance of a character on the page: its width scaled by the font
    // height, plus the character spacing and, for a simple font's code 32,
    // the word spacing (both in text space units).
    double AdvanceOf(double width, bool wordSpace, const ShownStringPlace& place) const;

    int m_page;
    std::vector<std::unique_ptr<CPdfOperator>> m_operators;

    // Interpretation state.
    CPdfDocument* m_document = nullptr;
    std::shared_ptr<CPageFonts> m_fonts; // shared with pages of the same fonts
    std::unique_ptr<CPdfGraphicsState> m_state;
    std::vector<CPdfGraphicsState> m_savedStates;
    int m_unsavedPushes = 0;
    int m_compatibilityDepth = 0; // BX sections open
    int m_rotation = 0;
    int m_showCounter = 0;
    // Mutable: reading the items puts pending edits in place.
    mutable std::vector<TextItem> m_textItems;
    TextItemTextStore m_itemTexts;
    std::vector<std::pair<int, int>> m_closedMoves;
    std::vector<ShownStringPlacement> m_placements; // by show index
    std::vector<LineShift> m_lineShifts;
    std::uint32_t m_textObjects = 0;
    bool m_movedSinceShow = false; // for ShownStringPlacement::positioned
    // Where the last character shown on this page ended, so that a gap left
    // before the next one reads as a space. Page space, signed.
    struct TextPen {
        bool placed = false; // a character was shown on this page
        double endX = 0.0;
        double endY = 0.0;
        double dirX = 1.0;
        double dirY = 0.0;
        double height = 0.0;
        bool lastWhite = false;  // the last character ended with white space
        bool lastHyphen = false; // ... or with a hyphen (a word broken at the line end)
        bool moved = false;      // the text position moved since the last string
        double shiftEm = 0.0;    // TJ numbers since the last character, in ems to the right
        bool spacePending = false;
    };
    TextPen m_pen;
    mutable std::unique_ptr<TextEditOrder> m_editOrder;
    // The first item of each shown string, by show index, and how many
    // items the page showed; valid while the items stand in that order.
    std::vector<std::uint32_t> m_stringFirstItem;
    size_t m_shownItems = 0;
    mutable bool m_itemsInShowOrder = false;
    bool m_textChanged = false;
    bool m_textSorted = false;
    bool m_sortReordered = false;
    mutable bool m_sortCurrent = false; // sorted, and unchanged since
    mutable std::wstring m_normalizedText;
    mutable std::vector<std::uint32_t> m_itemTextStarts;
    mutable bool m_normalizedTextCurrent = false;

    // Forgets what was derived from the items: they are about to change.
    void ItemsMayChange()
    {
        m_sortCurrent = false;
        m_normalizedTextCurrent = false;
    }

    void ApplyEditOrder() const;
    // The item numbers in reading order; empty when the items are in it.
    std::vector<size_t> ReadingOrder() const;
};
