#pragma once

#include "pdf/objects/PdfObject.h"
#include "pdf/search/PdfGraphicsState.h"
#include "pdf/search/PdfOperator.h"
#include "pdf/search/TextItem.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CPdfDocument;
class CPdfFont;
class CPdfFontSet;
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
    // Looks the operator's name up in the operator table and runs its handler.
    void ExecuteOperator(const CPdfOperator& op);

    // Puts the text items in reading order (stable).
    void SortTextItems();
    // The text of every item in the current order.
    std::wstring GetPageText() const;
    // Word segmentation is not done: the list stays empty.
    void GetWords(std::vector<TextWord>& words) const;
    // Whether the font has a code for every character of the basic set that
    // tags and typical replacement values are written with.
    static bool CoversBasicSet(CPdfFont& font);

    // The strings that a text-showing operator (Tj ' " TJ) shows, in the
    // order the show counter counts them: each string operand, and the
    // string elements of each array operand. The rebuilding of shown strings
    // walks the same list, so the two countings cannot drift apart.
    static void ForEachShownString(const CPdfOperator& op, const std::function<void(CPdfString&)>& visit);
    static bool IsShowOperator(const std::string& name);
    // Forgets where the last shown text stood. Runs carry over from page to
    // page, but never from one document into the next.
    static void ResetRunTracking();

    std::vector<TextItem>& GetTextItems() { return m_textItems; }
    const std::vector<TextItem>& GetTextItems() const { return m_textItems; }
    int GetRotation() const { return m_rotation; }
    CPdfDocument* GetDocument() const { return m_document; }
    CPdfFontSet* GetFontResources() const { return m_fontResources.get(); }
    int GetShowCounter() const { return m_showCounter; }

    // Deepest q nesting that is saved; deeper pushes are only counted, so a
    // hostile stream of q operators cannot exhaust memory.
    static constexpr int kMaxSavedStates = 4096;

private:
    struct FontSetDeleter {
        void operator()(CPdfFontSet* set) const;
    };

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

    size_t ShownBytesBound() const;

    // Text state helpers (PdfContentTextShow.cpp).
    void MoveText(double tx, double ty);
    void ShowStrings(const CPdfOperator& op);
    void ShowString(CPdfString& string);
    void AddCharacter(std::uint32_t code, CPdfFont& font, bool composite);

    int m_page;
    std::vector<std::unique_ptr<CPdfOperator>> m_operators;

    // Interpretation state.
    CPdfDocument* m_document = nullptr;
    std::unique_ptr<CPdfFontSet, FontSetDeleter> m_fontResources;
    std::unique_ptr<CPdfGraphicsState> m_state;
    std::vector<CPdfGraphicsState> m_savedStates;
    int m_unsavedPushes = 0;
    int m_rotation = 0;
    int m_showCounter = 0;
    std::vector<TextItem> m_textItems;
};
