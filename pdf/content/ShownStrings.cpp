// Shown strings rebuilt from the edited text items, and the pages written
// back.
#include "pdf/content/ShownStrings.h"
#include "pdf/content/PdfPageContents.h"

#include "pdf/content/ContentFontAccess.h"
#include "pdf/content/LineClosing.h"
#include "pdf/content/PdfContentStream.h"
#include "pdf/content/PdfOperator.h"
#include "pdf/document/PdfDocument.h"
#include "pdf/fonts/PdfFont.h"
#include "pdf/objects/PdfArray.h"
#include "pdf/objects/PdfName.h"
#include "pdf/objects/PdfNumeric.h"
#include "pdf/objects/PdfString.h"

#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <string_view>
#include <utility>

std::vector<CPdfString*> CollectShownStrings(CPdfContentStream& stream)
{
    std::vector<CPdfString*> strings;
    for (int i = 0; i < stream.GetOperatorCount(); ++i)
        CPdfContentStream::ForEachShownString(*stream.GetOperator(i),
                                              [&strings](CPdfString& string) { strings.push_back(&string); });
    return strings;
}

namespace {

// Sets a string's value: bytes, or four hex digits per code for a composite
// font. A string whose value stays is left as it was, its digits included.
void SetValue(CPdfString& string, std::string_view value, bool composite)
{
    if (composite) {
        if (!string.HasHexDigits(value))
            string.SetHexDigits(value.data(), static_cast<int>(value.size()));
    } else if (!string.HasBytes(value)) {
        string.SetBytes(value.data(), static_cast<int>(value.size()));
    }
}

// A part of a rebuilt string, written the way the string was (literal or
// hex).
std::unique_ptr<CPdfString> StringOf(std::string_view value, bool composite, const CPdfString& original)
{
    auto string = std::make_unique<CPdfString>();
    string->SetLiteral(original.IsLiteral());
    SetValue(*string, value, composite);
    return string;
}

// Where a rebuilt string is cut by the spaces drawn as moves: offsets into
// its value, ascending, each with the move's width in thousandths.
struct Cut {
    size_t offset = 0;
    int thousandths = kGapThousandths;
};
using Cuts = std::vector<Cut>;

// Sets to 0 the numbers of TJ arrays that lie between two strings whose
// characters a replacement took (both within one closed range).
void CloseMoves(CPdfContentStream& stream)
{
    const std::vector<std::pair<int, int>>& closed = stream.GetClosedMoves();
    if (closed.empty())
        return;
    const auto inOneRange = [&closed](int a, int b) {
        for (const auto& [first, last] : closed) {
            if (first <= a && b <= last)
                return true;
        }
        return false;
    };
    int index = 0;
    for (int o = 0; o < stream.GetOperatorCount(); ++o) {
        const CPdfOperator& op = *stream.GetOperator(o);
        if (!CPdfContentStream::IsShowOperator(op.GetName()))
            continue;
        for (int k = 0; k < op.GetOperandCount(); ++k) {
            IPdfObject* operand = op.GetOperand(k);
            if (operand->GetType() == PdfObjectType::String) {
                ++index;
                continue;
            }
            if (operand->GetType() != PdfObjectType::Array)
                continue;
            const auto& array = static_cast<const CPdfArray&>(*operand);
            int before = -1; // the string before the numbers met since
            std::vector<CPdfNumeric*> moves;
            for (int e = 0; e < array.GetCount(); ++e) {
                IPdfObject* element = array.GetAt(e);
                if (element->GetType() == PdfObjectType::Numeric) {
                    moves.push_back(static_cast<CPdfNumeric*>(element));
                } else if (element->GetType() == PdfObjectType::String) {
                    const int at = index++;
                    if (before >= 0 && inOneRange(before, at)) {
                        for (CPdfNumeric* move : moves)
                            move->SetInt(0);
                    }
                    before = at;
                    moves.clear();
                }
            }
        }
    }
}

// Characters set in another font than their string's (a font switch around
// a tag): offsets [begin, end) into the string's value and the font.
// `oldValue` holds the codes of the characters they stand in for, written
// again when there is no font to switch back to.
struct SwitchRun {
    size_t begin = 0;
    size_t end = std::string::npos;
    CPdfFont* font = nullptr;
    bool composite = false; // the run's codes are the four hex digits of a composite font's
    CPdfFont* oldFont = nullptr;
    std::string oldValue;
    double scale = 1.0; // of the Tf size, for a Type 3 old font
};

// The Tf size that draws the run's font at the size the old font was drawn
// at with `size`.
std::unique_ptr<IPdfObject> SizeInFont(const IPdfObject* size, const SwitchRun& run)
{
    if (!size)
        return std::make_unique<CPdfNumeric>(1);
    if (run.scale == 1.0 || size->GetType() != PdfObjectType::Numeric)
        return size->Clone();
    const auto& number = static_cast<const CPdfNumeric&>(*size);
    const double value = (number.IsInteger() ? number.GetInt() : number.GetReal()) * run.scale;
    return std::make_unique<CPdfNumeric>(std::round(value * 10000.0) / 10000.0);
}

using SwitchRuns = std::vector<SwitchRun>;

// What a string is rebuilt into: its value, the moves cutting it and the
// runs set in another font.
struct StringRebuild {
    std::string_view value;
    bool composite = false;
    const Cuts* cuts = nullptr;
    const SwitchRuns* runs = nullptr;
    // A move before the string (TJ thousandths) that keeps it in its place
    // on a line whose width a replacement changed.
    double leadingMove = 0.0;

    bool Needed() const { return cuts || runs || leadingMove != 0.0; }
};

// Rebuilds the show operators that hold a string cut by a move or with
// characters in another font. A font switch cannot stand inside a TJ
// array: the operator is split there into TJ operators with Tf operators
// between them. The text after the switched characters follows them, as set
// text does when a word's font changes; text placed on its own stays. The
// font switched back to is the one the last Tf set (q and Q kept track of).
class FontSwitchWriter {
public:
    FontSwitchWriter(CPdfContentStream& stream, std::vector<StringRebuild> rebuilds)
        : m_stream(stream), m_rebuilds(std::move(rebuilds))
    {
    }

    void Write()
    {
        std::vector<std::unique_ptr<CPdfOperator>> operators = m_stream.TakeOperators();
        for (std::unique_ptr<CPdfOperator>& op : operators) {
            const std::string& name = op->GetName();
            if (name == "q") {
                m_savedFonts.push_back(m_font);
            } else if (name == "Q") {
                if (!m_savedFonts.empty()) {
                    m_font = m_savedFonts.back();
                    m_savedFonts.pop_back();
                }
            } else if (name == "Tf") {
                m_font = op.get();
            } else if (CPdfContentStream::IsShowOperator(name) && NeedsRebuild(*op)) {
                Rebuild(*op);
                continue;
            } else if (CPdfContentStream::IsShowOperator(name)) {
                CPdfContentStream::ForEachShownString(*op, [this](CPdfString&) { ++m_index; });
            }
            m_stream.AddOperator(std::move(op));
        }
    }

private:
    bool NeedsRebuild(const CPdfOperator& op) const
    {
        bool needed = false;
        size_t index = m_index;
        CPdfContentStream::ForEachShownString(
            op, [&](CPdfString&) { needed = needed || m_rebuilds[index++].Needed(); });
        return needed;
    }

    void Rebuild(const CPdfOperator& op)
    {
        const std::string& name = op.GetName();
        int firstText = 0;
        if (name == "\"" && op.GetOperandCount() >= 3) {
            Emit("Tw", op.GetOperand(0)->Clone());
            Emit("Tc", op.GetOperand(1)->Clone());
            firstText = 2;
        }
        if (name == "'" || name == "\"")
            Emit("T*");
        for (int k = firstText; k < op.GetOperandCount(); ++k) {
            const IPdfObject* operand = op.GetOperand(k);
            if (operand->GetType() == PdfObjectType::String) {
                AddString(static_cast<const CPdfString&>(*operand));
            } else if (operand->GetType() == PdfObjectType::Array) {
                const auto& array = static_cast<const CPdfArray&>(*operand);
                for (int e = 0; e < array.GetCount(); ++e) {
                    const IPdfObject* element = array.GetAt(e);
                    if (element->GetType() == PdfObjectType::String)
                        AddString(static_cast<const CPdfString&>(*element));
                    else
                        Shown().Attach(element->Clone());
                }
            }
        }
        SwitchBack();
        Flush();
    }

    void AddString(const CPdfString& string)
    {
        const StringRebuild& rebuild = m_rebuilds[m_index++];
        if (rebuild.leadingMove != 0.0) {
            SwitchBack();
            Shown().Attach(std::make_unique<CPdfNumeric>(std::round(rebuild.leadingMove * 1000.0) / 1000.0));
        }
        if (!rebuild.cuts && !rebuild.runs) {
            SwitchBack();
            Shown().Attach(string.Clone());
            return;
        }
        static const SwitchRuns kNone;
        const SwitchRuns& runs = rebuild.runs ? *rebuild.runs : kNone;
        size_t from = 0;
        for (const SwitchRun& run : runs) {
            AddPart(string, rebuild, from, run.begin);
            if (!m_font) {
                // No Tf to switch back to: the characters keep their font.
                Shown().Attach(StringOf(run.oldValue, rebuild.composite, string));
            } else {
                SwitchTo(run);
                AddPart(string, rebuild, run.begin, run.end, &run);
            }
            from = run.end;
        }
        AddPart(string, rebuild, from, rebuild.value.size());
    }

    // The value between two offsets, cut by its moves; in the font of the
    // string unless it is a switched run's.
    void AddPart(const CPdfString& string, const StringRebuild& rebuild, size_t from, size_t to,
                 const SwitchRun* switched = nullptr)
    {
        const bool composite = switched ? switched->composite : rebuild.composite;
        Cuts cuts;
        if (rebuild.cuts) {
            for (const Cut& cut : *rebuild.cuts) {
                if (cut.offset >= from &&
                    (cut.offset < to || (cut.offset == to && to == rebuild.value.size())))
                    cuts.push_back(cut);
            }
        }
        if (to <= from && cuts.empty())
            return;
        if (!switched)
            SwitchBack();
        for (const Cut& cut : cuts) {
            if (cut.offset > from)
                Shown().Attach(StringOf(rebuild.value.substr(from, cut.offset - from), composite, string));
            Shown().Attach(std::make_unique<CPdfNumeric>(-cut.thousandths));
            from = cut.offset;
        }
        if (to > from)
            Shown().Attach(StringOf(rebuild.value.substr(from, to - from), composite, string));
    }

    CPdfArray& Shown()
    {
        if (!m_shown)
            m_shown = std::make_unique<CPdfArray>();
        return *m_shown;
    }

    void Flush()
    {
        if (!m_shown || m_shown->GetCount() == 0)
            return;
        auto op = std::make_unique<CPdfOperator>("TJ");
        op->AddOperand(std::move(m_shown));
        Emit(std::move(op));
    }

    // Draws on in the run's font, switching to it unless it is drawn in
    // already: the numbers of a TJ array between two runs (a tag's kerning,
    // its word spaces) stay with them.
    void SwitchTo(const SwitchRun& run)
    {
        if (m_switchedTo == run.font)
            return;
        Flush();
        auto op = std::make_unique<CPdfOperator>("Tf");
        op->AddOperand(std::make_unique<CPdfName>(ContentFontAccess::GetTag(*run.font)));
        op->AddOperand(SizeInFont(m_font->GetOperand(1), run));
        Emit(std::move(op));
        m_switchedTo = run.font;
    }

    // Draws on in the font the last Tf set.
    void SwitchBack()
    {
        if (!m_switchedTo)
            return;
        Flush();
        Emit(std::make_unique<CPdfOperator>(*m_font));
        m_switchedTo = nullptr;
    }

    void Emit(const char* name, std::unique_ptr<IPdfObject> operand = nullptr)
    {
        auto op = std::make_unique<CPdfOperator>(name);
        op->AddOperand(std::move(operand));
        Emit(std::move(op));
    }
    void Emit(std::unique_ptr<CPdfOperator> op) { m_stream.AddOperator(std::move(op)); }

    CPdfContentStream& m_stream;
    std::vector<StringRebuild> m_rebuilds;
    size_t m_index = 0;
    const CPdfOperator* m_font = nullptr; // the Tf in effect
    CPdfFont* m_switchedTo = nullptr;     // the run font drawn in, within an operator
    std::vector<const CPdfOperator*> m_savedFonts;
    std::unique_ptr<CPdfArray> m_shown;
};

} // namespace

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
    // A string no replacement touched keeps its value as it was read; of
    // those, only the drawings that line closing reads are worked out. A
    // page has hundreds of strings and a few tags.
    const std::vector<char> touched = stream.TouchedStrings(strings.size());
    stream.ForEachTextItemOf(touched, [&](const TextItem& item) {
        const size_t i = stringOf(item);
        if (i == strings.size())
            return;
        shown[i] = 1;
        if (!item.text.empty() && !item.drawnAsGap)
            place[i + 1] += item.composite ? 4 : 1;
    });
    std::vector<char> walked = LineClosingReads(stream, strings.size());
    walked.resize(strings.size(), 0);
    for (size_t i = 0; i < strings.size(); ++i)
        walked[i] |= touched[i];
    for (size_t i = 0; i < strings.size(); ++i)
        place[i + 1] += place[i];
    std::string values(place.back(), '\0');
    std::vector<size_t> end(place.begin(), place.end() - 1);
    std::vector<std::pair<size_t, Cut>> gaps; // (string, where in its value) of drawn moves
    std::vector<StringDrawing> drawings(strings.size());
    std::map<size_t, SwitchRuns> runs; // only strings with characters in another font
    const auto openRun = [&runs](size_t i) -> SwitchRun* {
        const auto found = runs.find(i);
        if (found == runs.end() || found->second.back().end != std::string::npos)
            return nullptr;
        return &found->second.back();
    };
    static const char kHex[] = "0123456789ABCDEF";
    std::u16string longText;
    std::vector<const TextItem*> switchedFrom; // emptied items the new ones stand in for
    std::map<size_t, std::string> oldCodes;    // their codes, by string
    const auto draw = [&drawings](size_t i, const TextItem& item) {
        StringDrawing& drawing = drawings[i];
        if (!drawing.firstDrawn)
            drawing.firstDrawn = &item;
        drawing.advance += item.x2 - item.x;
    };
    stream.ForEachTextItemOf(walked, [&](const TextItem& item) {
        const size_t i = stringOf(item);
        if (i == strings.size())
            return;
        if (!touched[i]) {
            // Only its drawing: a string no replacement touched has no
            // item in another font or drawn as a move.
            if (!item.text.empty())
                draw(i, item);
            return;
        }
        const size_t offset = end[i] - place[i];
        if (item.fontSwitched && item.font) {
            SwitchRun* run = openRun(i);
            if (item.text.empty()) {
                // One the new characters stand in for (before or after them).
                switchedFrom.push_back(&item);
                composite[i] = composite[i] || item.composite;
                std::string& codes = oldCodes[i];
                codes += item.composite
                             ? std::string{kHex[(item.code >> 12) & 15], kHex[(item.code >> 8) & 15],
                                           kHex[(item.code >> 4) & 15], kHex[item.code & 15]}
                             : std::string(1, static_cast<char>(item.code & 0xFFu));
                return;
            }
            if (!run || run->font != item.font) {
                if (run)
                    run->end = offset;
                SwitchRun opened;
                opened.begin = offset;
                opened.font = item.font;
                opened.composite = item.composite;
                runs[i].push_back(std::move(opened));
                run = &runs[i].back();
            }
        } else if (!item.text.empty()) {
            if (SwitchRun* run = openRun(i))
                run->end = offset;
        }
        if (item.text.empty())
            return;
        draw(i, item);
        if (item.drawnAsGap) {
            // A replacement's move carries its width in thousandths as its code.
            gaps.emplace_back(i, Cut{offset, item.code ? static_cast<int>(item.code) : kGapThousandths});
            return;
        }
        // A glyph that takes another room than it draws is centred in it.
        if (item.trimThousandths != 0)
            gaps.emplace_back(i, Cut{offset, -(item.trimThousandths / 2)});
        // A replacement's items carry the code they are written with.
        const unsigned unit = item.code;
        char* at = values.data() + end[i];
        if (item.trimThousandths != 0)
            gaps.emplace_back(i, Cut{offset + (item.composite ? 4 : 1),
                                     -(item.trimThousandths - item.trimThousandths / 2)});
        if (item.composite) {
            at[0] = kHex[(unit >> 12) & 15];
            at[1] = kHex[(unit >> 8) & 15];
            at[2] = kHex[(unit >> 4) & 15];
            at[3] = kHex[unit & 15];
            end[i] += 4;
            // A run in another font is written in that font's form.
            if (!item.fontSwitched)
                composite[i] = 1;
        } else {
            at[0] = static_cast<char>(unit & 0xFFu);
            end[i] += 1;
        }
    });
    // A Type 3 font's glyph space has no set relation to the text size: its
    // em is judged by the advances of the characters switched from, in
    // their own font and in the new one, when they tell of a glyph space far
    // from the thousandth of a unit of other fonts.
    CPdfFont* newFont = runs.empty() ? nullptr : runs.begin()->second.front().font;
    double oldWidth = 0.0;
    double newWidth = 0.0;
    for (const TextItem* item : switchedFrom) {
        if (!newFont || item->font->GetType() != CPdfFontType::Type3)
            continue;
        const ContentFontAccess::DecodedCode old =
            ContentFontAccess::Decode(*item->font, item->code, longText);
        const std::uint32_t code = ContentFontAccess::CodeForUnicode(*newFont, old.inPlace.FirstInPlace());
        if (code != 0 && old.width > 0) {
            oldWidth += old.width;
            newWidth += ContentFontAccess::Decode(*newFont, code, longText).width;
        }
    }
    double type3Scale = 1.0;
    if (oldWidth > 0 && newWidth > 0) {
        const double ratio = oldWidth / newWidth;
        if (ratio > 2.5 || ratio < 0.4)
            type3Scale = ratio;
    }
    // Each run is drawn at the size of the font its string was shown in.
    std::map<size_t, CPdfFont*> fontOfString;
    for (const TextItem* item : switchedFrom)
        fontOfString.emplace(stringOf(*item), item->font);
    for (auto& [i, stringRuns] : runs) {
        if (stringRuns.back().end == std::string::npos)
            stringRuns.back().end = end[i] - place[i];
        const auto shownIn = fontOfString.find(i);
        for (SwitchRun& run : stringRuns) {
            run.oldFont = shownIn == fontOfString.end() ? nullptr : shownIn->second;
            if (run.oldFont && run.oldFont->GetType() == CPdfFontType::Type3)
                run.scale = type3Scale;
        }
        stringRuns.front().oldValue = oldCodes[i];
    }
    std::map<size_t, Cuts> cuts; // only strings a drawn move cuts
    for (const auto& [i, cut] : gaps)
        cuts[i].push_back(cut);
    const std::vector<double> moves = LineClosingMoves(stream, drawings);
    const auto moveOf = [&moves](size_t i) { return i < moves.size() ? moves[i] : 0.0; };
    std::vector<std::string_view> valueOf(strings.size());
    for (size_t i = 0; i < strings.size(); ++i) {
        if (!shown[i] || !touched[i])
            continue; // shown without a font (nothing to rebuild it from), or unchanged
        valueOf[i] = std::string_view(values).substr(place[i], place[i + 1] - place[i]);
        if (cuts.count(i) || runs.count(i))
            continue; // written with its moves or font switches below
        SetValue(*strings[i], valueOf[i], composite[i] != 0);
    }
    CloseMoves(stream);
    bool rebuild = !cuts.empty() || !runs.empty();
    for (const double move : moves)
        rebuild = rebuild || move != 0.0;
    if (!rebuild)
        return;
    std::vector<StringRebuild> rebuilds(strings.size());
    for (size_t i = 0; i < strings.size(); ++i) {
        rebuilds[i].leadingMove = moveOf(i);
        rebuilds[i].value = valueOf[i];
        rebuilds[i].composite = composite[i] != 0;
        const auto stringCuts = cuts.find(i);
        rebuilds[i].cuts = stringCuts == cuts.end() ? nullptr : &stringCuts->second;
        const auto stringRuns = runs.find(i);
        rebuilds[i].runs = stringRuns == runs.end() ? nullptr : &stringRuns->second;
    }
    FontSwitchWriter(stream, std::move(rebuilds)).Write();
}

void CPdfPageContents::RenderChangedPage(CPdfContentStream& stream)
{
    ApplyTextChanges(stream);
    const int page = stream.GetPage();
    // Held compressed, as saving would compress it (a large book's rendered
    // pages take several times the size of the whole file); compressed
    // beside the work on the next pages.
    std::string rendered = m_contentPipeline.TakeRenderRoom();
    stream.AppendRendering(rendered);
    m_contentPipeline.CompressBehind(page, std::move(rendered));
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
