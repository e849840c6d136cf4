#pragma once

#include "pdf/content/ContentFontAccess.h"
#include "pdf/content/PdfGraphicsState.h"
#include "pdf/content/PdfOperator.h"
#include "pdf/content/TextEditOrder.h"
#include "pdf/content/TextItem.h"
#include "pdf/objects/PdfObject.h"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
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

    // One operator per line, each followed by CR LF; strings in hex form.
    int GetMaxRenderingLen() const override;
    void Render(char** out, int* length) const override;
    void AppendRendering(std::string& out) const override;

    // Splits decoded content bytes into operators and their operands.
    static std::unique_ptr<CPdfContentStream> ParseFromBuf(const char* buf, int length, int page);

    int GetPage() const { return m_page; }
    int GetOperatorCount() const { return static_cast<int>(m_operators.size()); }
    CPdfOperator* GetOperator(int index) const;
    void AddOperator(std::unique_ptr<CPdfOperator> op);

    // ---- Interpretation ------------------------------------------------------

    // Runs every operator once through the text interpreter and fills the
    // text items; needs the page's resources from the document.
    void ProcessedContent(CPdfDocument& document);
    // Looks the operator's name up in the operator table and runs its
    // handler; an operator not in the table is passed over (with a warning
    // on the document unless it stands between BX and EX).
    void ExecuteOperator(const CPdfOperator& op);
    // Whether the operator table holds this name.
    static bool IsKnownOperator(std::string_view name);

    // Puts the text items in reading order (stable).
    void SortTextItems();
    // The text of every item in the current order.
    std::wstring GetPageText() const;
    // The page text with look-alike delimiter characters normalised, kept
    // until the items change: every search request on a page reads it.
    const std::wstring& GetNormalizedPageText() const;
    // Word segmentation is not done: the list stays empty.
    void GetWords(std::vector<TextWord>& words) const;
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
    // Replacements insert items in the middle of the list, tens of them on
    // a book's page: they go into this light order of item numbers, and the
    // list is rearranged once, when it is next read.
    TextEditOrder& GetEditOrder();
    // The item list as it stands, in no particular order while an edit
    // order is pending: for the replacement that fills the edit order.
    std::vector<TextItem>& GetTextItemsInEdit() { return m_textItems; }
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

    // Text state helpers (PdfContentTextShow.cpp).
    void MoveText(double tx, double ty);
    void ShowStrings(const CPdfOperator& op);
    void ShowString(CPdfString& string);
    // Where a shown string's characters start, and their height.
    struct ShownStringPlace {
        double height = 0.0;
        double x0 = 0.0;
        double y0 = 0.0;
        bool runsAcrossRotation = false;
    };
    ShownStringPlace PlaceOfString() const;
    void AddCharacter(std::uint32_t code, const ContentFontAccess::DecodedCode& decoded, CPdfFont& font,
                      bool composite, const ShownStringPlace& place);
    // The same for every byte of a string shown in a simple font.
    void AddSimpleCharacters(std::string_view bytes,
                             const std::array<ContentFontAccess::DecodedCode, 256>& codes, CPdfFont& font,
                             const ShownStringPlace& place);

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
    mutable std::unique_ptr<TextEditOrder> m_editOrder;
    bool m_textChanged = false;
    bool m_textSorted = false;
    bool m_sortReordered = false;
    bool m_sortCurrent = false; // sorted, and unchanged since
    mutable std::wstring m_normalizedText;
    mutable bool m_normalizedTextCurrent = false;

    // Forgets what was derived from the items: they are about to change.
    void ItemsMayChange()
    {
        m_sortCurrent = false;
        m_normalizedTextCurrent = false;
    }

    void ApplyEditOrder() const;
};
