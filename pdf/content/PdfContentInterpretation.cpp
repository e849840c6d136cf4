// Running a page's operators through the text interpreter.
#include "pdf/base/PdfBudget.h"
#include "pdf/base/PdfExcpt.h"
#include "pdf/content/ContentFontAccess.h"
#include "pdf/content/PageFonts.h"
#include "pdf/content/PdfContentStream.h"
#include "pdf/content/PdfPageContents.h"
#include "pdf/content/TagCharacters.h"
#include "pdf/document/PdfDocument.h"
#include "pdf/objects/PdfArray.h"
#include "pdf/objects/PdfName.h"
#include "pdf/objects/PdfString.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <vector>

CPdfFontSet* CPdfContentStream::GetFontResources() const
{
    return m_fonts ? &m_fonts->GetSet() : nullptr;
}

bool CPdfContentStream::FontCoversBasicSet(CPdfFont& font) const
{
    return m_fonts ? m_fonts->CoversBasicSet(font) : CoversBasicSet(font);
}

namespace {

constexpr size_t kMostScreenedFonts = 32;

// Counts the bytes the string holds, whichever form it is kept in.
void MarkBytes(const CPdfString& string, std::array<std::uint32_t, 256>& shown)
{
    std::string decoded;
    for (const char byte : string.Bytes(decoded))
        ++shown[static_cast<unsigned char>(byte)];
}

} // namespace

static const char* const kProcessContext = "CPdfContentStream::ProcessedContent";

// /Resources given as something else than a dictionary. Null, a reference to
// no object included, is the same as no entry.
static bool StatesUnusableResources(CPdfDocument& document, const CPdfDictionary& page)
{
    const IPdfObject* value = page.Lookup("Resources");
    if (value && value->GetType() == PdfObjectType::IndirectRef)
        value = document.ResolveReference(static_cast<const CPdfIndirectRef&>(*value));
    return value && value->GetType() != PdfObjectType::Null;
}

CPdfGraphicsState CPdfGraphicsState::ForRotation(int rotation)
{
    CPdfGraphicsState state;
    double a = 1, b = 0, c = 0, d = -1;
    switch (rotation) {
    case 90:
        a = 0, b = -1, c = 1, d = 0;
        break;
    case 180:
        a = -1, b = 0, c = 0, d = 1;
        break;
    case 270:
        a = 0, b = -1, c = -1, d = 0;
        break;
    default:
        break;
    }
    const double ctm[6] = {a, b, c, d, 0, 0};
    for (int i = 0; i < 6; ++i)
        state.ctm[i] = ctm[i];
    return state;
}

// At most one item per byte of the shown strings, so reserving this bound
// spares the item list its regrowths on large pages.
size_t CPdfContentStream::ShownBytesBound() const
{
    size_t bound = 0;
    for (const auto& op : m_operators)
        ForEachShownString(*op, [&bound](CPdfString& string) {
            bound +=
                static_cast<size_t>(string.IsBytes() ? string.GetLength() : (string.GetLength() + 1) / 2);
        });
    return bound;
}

void CPdfContentStream::TakePageResources(CPdfDocument& document)
{
    m_document = &document;
    int rotation = 0;
    CPdfDictionary* page = document.GetPage(m_page, &rotation);
    if (!page)
        throw PdfExcpt(kProcessContext, "One of page objects is missing");
    m_rotation = rotation;

    // A page without resources, its own or inherited, has empty ones: its
    // content can still draw, and shows text in no font of its own.
    CPdfDictionary* resources = document.GetResources(*page);
    if (!resources && StatesUnusableResources(document, *page))
        throw PdfExcpt(kProcessContext, "Resources object for a page object are missing");

    m_fonts.reset();
    if (CPdfDictionary* fonts = resources ? document.LookupDictionary(*resources, "Font") : nullptr)
        m_fonts = CPdfPageContents::Of(document).GetContentCache().GetFontSet(document, *fonts);
}

std::optional<CPdfContentStream::CharacterCounts> CPdfContentStream::ShowableCharacters(CPdfDocument& document,
                                                                                     ScreenTables& tables)
{
    TakePageResources(document);
    // Text is shown only in the page's own fonts: without them it reads nothing.
    CharacterCounts showable;
    if (!m_fonts)
        return showable;
    // The fonts the page selects (only Tf selects one) and the bytes it shows.
    std::vector<CPdfFont*> selected;
    std::array<std::uint32_t, 256> shown{};
    for (const auto& op : m_operators) {
        if (op->GetName() == "Tf") {
            const IPdfObject* name = op->GetOperandCount() > 0 ? op->GetOperand(0) : nullptr;
            CPdfFont* font = name && name->GetType() == PdfObjectType::Name
                                 ? ContentFontAccess::FindByTag(m_fonts->GetSet(),
                                                                static_cast<const CPdfName&>(*name).GetName())
                                 : nullptr;
            if (font && std::find(selected.begin(), selected.end(), font) == selected.end())
                selected.push_back(font);
            continue;
        }
        // Every string operand, and every string of an array operand, of
        // any operator: more than the shown ones, without a call per string.
        for (int i = 0; i < op->GetOperandCount(); ++i) {
            IPdfObject* operand = op->GetOperand(i);
            if (operand->GetType() == PdfObjectType::String) {
                MarkBytes(static_cast<CPdfString&>(*operand), shown);
            } else if (operand->GetType() == PdfObjectType::Array) {
                const auto& array = static_cast<const CPdfArray&>(*operand);
                for (int j = 0; j < array.GetCount(); ++j) {
                    if (IPdfObject* element = array.GetAt(j); element->GetType() == PdfObjectType::String)
                        MarkBytes(static_cast<CPdfString&>(*element), shown);
                }
            }
        }
    }
    // Past a few fonts the screen would cost what interpreting costs.
    if (selected.size() > kMostScreenedFonts)
        return std::nullopt;
    for (CPdfFont* font : selected) {
        if (ContentFontAccess::IsComposite(*font))
            return std::nullopt;
    }
    // One count per UTF-16 unit, cleared where used.
    const TextItemTextStore noStore;
    std::vector<std::uint64_t>& counts = tables.counts;
    std::vector<char16_t> touched;
    struct Clearing {
        std::vector<std::uint64_t>& counts;
        std::vector<char16_t>& touched;
        ~Clearing()
        {
            for (const char16_t unit : touched)
                counts[unit] = 0;
        }
    } clearing{counts, touched};
    const auto add = [&counts, &touched](char16_t unit, std::uint64_t times) {
        if (counts[unit] == 0)
            touched.push_back(unit);
        counts[unit] += times;
    };
    std::vector<const CPageFonts::SimpleFontCodes*> fontCodes;
    for (CPdfFont* font : selected)
        fontCodes.push_back(&m_fonts->CodesOf(*font));
    // A shown byte is read in one font: it counts what the font that gives
    // a character most often gives. `most` is indexed by unit like `counts`.
    std::vector<std::uint32_t>& most = tables.most;
    // Reserved whole, so that filling it never throws with `most` half set.
    std::vector<char16_t>& inByte = tables.inByte;
    inByte.clear();
    inByte.reserve(kMostScreenedFonts * 2 * TextItemText::kMaxLength);
    std::vector<std::pair<char16_t, std::uint32_t>> inFont;
    const auto tally = [&inFont](char16_t unit) {
        for (auto& [known, times] : inFont) {
            if (known == unit) {
                ++times;
                return;
            }
        }
        inFont.emplace_back(unit, 1);
    };
    for (size_t code = 0; code < shown.size(); ++code) {
        if (shown[code] == 0)
            continue;
        for (const CPageFonts::SimpleFontCodes* codes : fontCodes) {
            const ContentFontAccess::DecodedCode& decoded = codes->codes[code];
            const std::u16string_view text = decoded.length > TextItemText::kInPlace
                                                 ? std::u16string_view(codes->longTexts[code])
                                                 : noStore.Units(decoded.inPlace);
            inFont.clear();
            for (const char16_t unit : text) {
                const auto normalized = static_cast<char16_t>(NormalizeTagChar(static_cast<wchar_t>(unit)));
                tally(unit);
                if (normalized != unit)
                    tally(normalized);
            }
            for (const auto& [unit, times] : inFont) {
                if (most[unit] == 0)
                    inByte.push_back(unit);
                most[unit] = std::max(most[unit], times);
            }
        }
        for (const char16_t unit : inByte) {
            add(unit, static_cast<std::uint64_t>(most[unit]) * shown[code]);
            most[unit] = 0;
        }
        inByte.clear();
    }
    std::sort(touched.begin(), touched.end());
    for (const char16_t unit : touched) {
        if (unit != 0 && !IsWhiteSpaceUnit(static_cast<wchar_t>(unit)))
            showable.emplace_back(unit, static_cast<std::uint32_t>(std::min<std::uint64_t>(counts[unit], UINT32_MAX)));
    }
    return showable;
}

void CPdfContentStream::ProcessedContent(CPdfDocument& document)
{
    TakePageResources(document);
    m_textItems.clear();
    m_itemTexts.clear();
    m_closedMoves.clear();
    m_placements.clear();
    m_stringFirstItem.clear();
    m_itemsInShowOrder = false;
    m_lineShifts.clear();
    m_textObjects = 0;
    m_movedSinceShow = false;
    m_pen = TextPen();
    AdoptTextItemStorage(CPdfPageContents::Of(document).GetContentCache().TakeSpareItemStorage());
    m_editOrder.reset();
    m_textSorted = false;
    m_sortReordered = false;
    ItemsMayChange();
    // Every read of a page counts towards the document's time budget.
    document.GetWorkMeter().Spend(kProcessContext, PdfBudget::Kind::ContentOperators, m_operators.size());
    // No page may show more characters than its budget: reserve no more.
    const size_t bound = std::min(ShownBytesBound(), PdfBudget::kPageTextItems + 1);
    // Storage handed on from page to page fits the next page only if it
    // has room to spare: pages of a book differ a little in length.
    if (bound > m_textItems.capacity())
        m_textItems.reserve(bound + bound / 4);
    m_savedStates.clear();
    m_unsavedPushes = 0;
    m_compatibilityDepth = 0;
    m_state = std::make_unique<CPdfGraphicsState>(CPdfGraphicsState::ForRotation(m_rotation));
    m_showCounter = 0;
    try {
        for (const auto& op : m_operators)
            ExecuteOperator(*op);
    } catch (PdfExcpt& e) {
        m_state.reset();
        m_savedStates.clear();
        e.WithPage(m_page);
        throw;
    } catch (...) {
        m_state.reset();
        m_savedStates.clear();
        throw;
    }
    m_state.reset();
    m_savedStates.clear();
    m_shownItems = m_textItems.size();
    m_itemsInShowOrder = true;
    document.GetWorkMeter().Spend(kProcessContext, PdfBudget::Kind::ContentTextItems, m_textItems.size());
}
