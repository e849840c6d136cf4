// Replacing text in a page's text items.
#include "pdf/search/TextReplacement.h"

#include "pdf/base/PdfWarning.h"
#include "pdf/content/ContentFontAccess.h"
#include "pdf/content/LineClosing.h"
#include "pdf/content/PdfContentStream.h"
#include "pdf/content/ShownStrings.h"
#include "pdf/content/TagCharacters.h"
#include "pdf/fonts/BaseLetters.h"
#include "pdf/fonts/PdfFont.h"
#include "pdf/search/FallbackGlyphs.h"
#include "pdf/search/StandardWidths.h"
#include "pdf/search/TagFinder.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <cwctype>
#include <string_view>
#include <vector>

namespace {

// Whether a code found for some text can draw it. The font's map also holds
// its base encoding, so a subset font answers for characters it has no
// glyph for; there such a code lies outside the width table (no advance)
// and would draw .notdef, so it counts as no code; so does a code whose
// glyph the embedded program left out although encoding and widths name it.
std::uint32_t UsableCode(CPdfFont& font, std::uint32_t code, double& width)
{
    if (code == 0)
        return 0;
    if (font.IsCIDFont()) {
        std::u16string text;
        width = ContentFontAccess::Decode(font, code, text).width;
        return code;
    }
    // A simple font's advance is its width table entry (what Decode gives,
    // without decoding the text: every letter of every value asks).
    width = font.GetCharWidth(code);
    const bool embedded = font.GetEmbeddedFontFile().GetNumber() != -1;
    if (embedded && (width == 0 || !font.ProgramHasGlyph(code)))
        return 0;
    return code;
}

// The code that shows c in the font, 0 when there is none; remembered in
// `codes` when given.
std::uint32_t CodeFor(CPdfFont& font, wchar_t c, double& width, ReplacementCodes* codes)
{
    if (codes && !font.IsCIDFont())
        return codes->CodeFor(font, c, width);
    return UsableCode(font, ContentFontAccess::CodeForUnicode(font, static_cast<std::uint32_t>(c)), width);
}

// Ligature glyphs by the letters they draw, longest first.
struct Ligature {
    std::wstring_view letters;
    std::uint32_t unicode;
};
constexpr Ligature kLigatures[] = {{L"ffi", 0xFB03}, {L"ffl", 0xFB04}, {L"ff", 0xFB00},
                                   {L"fi", 0xFB01},  {L"fl", 0xFB02},  {L"st", 0xFB06}};

// The code that draws the text from `at` on, and how many of its characters
// it draws; 0 when the font has none. A white-space character the font
// lacks is drawn with another white-space glyph it has (one producer's
// space reads as a tab); a letter a subset font holds only inside a
// ligature glyph ("f" of "fi") is drawn with that glyph.
std::uint32_t EncodeAt(CPdfFont& font, std::wstring_view text, size_t at, size_t& taken, double& width,
                       ReplacementCodes* codes)
{
    taken = 1;
    const wchar_t c = text[at];
    if (const std::uint32_t code = CodeFor(font, c, width, codes))
        return code;
    if (IsWhiteSpaceUnit(c)) {
        for (const wchar_t other : {L' ', L'\x00A0', L'\t'}) {
            if (const std::uint32_t code = other != c ? CodeFor(font, other, width, codes) : 0)
                return code;
        }
        return 0;
    }
    for (const Ligature& ligature : kLigatures) {
        if (text.substr(at, ligature.letters.size()) != ligature.letters)
            continue;
        std::uint32_t code = CodeFor(font, static_cast<wchar_t>(ligature.unicode), width, codes);
        if (code == 0) {
            std::uint32_t letters[3];
            for (size_t i = 0; i < ligature.letters.size(); ++i)
                letters[i] = static_cast<std::uint32_t>(ligature.letters[i]);
            code = UsableCode(
                font, font.GetCodeForUnicodes(letters, static_cast<int>(ligature.letters.size())), width);
        }
        if (code != 0) {
            taken = ligature.letters.size();
            return code;
        }
    }
    return 0;
}

// The entries of the edit order from `start` on that spell `text` (each
// entry's whole text, and the space it reads before it unless it is the
// first); empty when they do not. Removed entries are passed over.
std::vector<size_t> RunSpelling(const CPdfContentStream& stream, const TextEditOrder& order,
                                const std::vector<TextItem>& items, size_t start, const std::wstring& text)
{
    std::vector<size_t> run;
    run.reserve(text.size()); // an item reads at least one of its characters
    size_t matched = 0;
    for (size_t k = start; k < order.chars.size() && matched < text.size(); ++k) {
        if (order.chars[k] == TextEditOrder::kRemoved)
            continue;
        const TextItem& item = items[order.items[k]];
        const std::u16string_view units = stream.ItemText(item);
        if (k != start && CPdfContentStream::ReadsSpaceBefore(item, true)) {
            if (text[matched] != L' ')
                return {};
            if (++matched == text.size())
                break; // the text ends with the space before this item
        }
        if (units.size() > text.size() - matched)
            return {}; // the text would end inside this item's characters
        for (const char16_t unit : units) {
            if (NormalizeTagChar(static_cast<wchar_t>(unit)) != text[matched++])
                return {};
        }
        run.push_back(k);
    }
    if (matched < text.size())
        return {};
    return run;
}

// The entry of the item whose text began at `position` when the edit order
// was made; false when no item's text began there. `removed` tells that a
// replacement has emptied it since.
bool EntryAtPosition(const TextEditOrder& order, int position, size_t& entry, bool& removed)
{
    if (position < 0 || position > 0x7FFFFFFF - 1)
        return false;
    const std::uint32_t wanted = 2 * static_cast<std::uint32_t>(position) + 1;
    const auto& starts = order.textStarts;
    const auto at = std::lower_bound(starts.begin(), starts.end(), wanted);
    if (at == starts.end() || *at != wanted)
        return false;
    const auto item = static_cast<std::uint32_t>(at - starts.begin());
    // Entries are only ever inserted: an item's entry lies at or after its number.
    for (size_t k = item; k < order.items.size(); ++k) {
        if (order.items[k] == item) {
            entry = k;
            removed = order.chars[k] == TextEditOrder::kRemoved;
            return true;
        }
    }
    return false;
}

// The item whose font and string take the new text: the old text's first
// one, unless its font cannot draw the new text's first letter and a later
// one's can. TeX draws the "{" of a "{--Name--}" tag from a symbol font
// without letters; the tag's name is in the text font.
const TextItem& CarrierItem(const CPdfContentStream& stream, const std::vector<TextItem>& items,
                            const TextEditOrder& order, const std::vector<size_t>& match,
                            const std::wstring& newText, ReplacementCodes* codes)
{
    const TextItem& first = items[order.items[match.front()]];
    size_t letter = 0;
    while (letter < newText.size() && IsWhiteSpaceUnit(newText[letter]))
        ++letter;
    if (letter == newText.size())
        return first;
    auto draws = [&](const TextItem& item) {
        size_t taken = 1;
        double width = 0.0;
        return item.font && EncodeAt(*item.font, newText, letter, taken, width, codes) != 0;
    };
    if (draws(first))
        return first;
    for (const size_t m : match) {
        const TextItem& item = items[order.items[m]];
        if (draws(item))
            return item;
    }
    // None does (a Greek value in a Latin book): the font of the tag's
    // letters, whose look a fallback font is then picked for.
    for (const size_t m : match) {
        const TextItem& item = items[order.items[m]];
        const std::u16string_view units = stream.ItemText(item);
        if (!units.empty() && std::iswalpha(static_cast<wint_t>(units.front())))
            return item;
    }
    return first;
}

// The edit-order entries of the occurrence of `text` that a search found at
// `location` when it is still there, else of the first run of items that
// still show characters and spell it; empty when there is none, and when the
// occurrence at `location` was removed by an earlier replacement (another
// delimiter pair's tag overlapping it).
std::vector<size_t> FindOccurrence(CPdfContentStream& stream, const std::wstring& text, int location)
{
    TextEditOrder& order = stream.GetEditOrder();
    const std::vector<TextItem>& items = stream.GetTextItemsInEdit();
    std::vector<size_t> match;
    size_t entry = 0;
    bool removed = false;
    const bool located = EntryAtPosition(order, location, entry, removed);
    if (located && removed)
        return match;
    if (located && order.chars[entry] == text[0])
        match = RunSpelling(stream, order, items, entry, text);
    // A book's page is searched once per tag on it, so the scan for the
    // first character walks the compact characters of the edit order.
    const std::vector<wchar_t>& chars = order.chars;
    const wchar_t* const begin = chars.data();
    const wchar_t* const end = begin + chars.size();
    for (const wchar_t* at = begin; match.empty() && at < end; ++at) {
        // Removed items never equal a character of the text.
        at = std::wmemchr(at, text[0], static_cast<size_t>(end - at));
        if (!at)
            break;
        match = RunSpelling(stream, order, items, static_cast<size_t>(at - begin), text);
    }
    return match;
}

double TrueEnd(const CPdfContentStream& stream, const TextItem& item)
{
    return TrueAlong(stream, item) + (item.x2 - item.x);
}

// Whether two items lie on one line of one text object.
bool OnOneLine(const CPdfContentStream& stream, const TextItem& a, const TextItem& b)
{
    const ShownStringPlacement* pa = stream.GetPlacement(a.showIndex);
    const ShownStringPlacement* pb = stream.GetPlacement(b.showIndex);
    if (!pa || !pb || pa->textObject != pb->textObject || pa->dirX * pb->dirX + pa->dirY * pb->dirY < 0.99)
        return false;
    return std::fabs(pa->StartAcross() - pb->StartAcross()) < 0.5 * std::max(a.fontHeight, b.fontHeight);
}

// How wide a space is drawn as a move in the font of `carrier`, which has
// no space glyph, in thousandths of its size: as wide as a gap between the
// words of the old text, or else of its line, or else a common word space.
int GapThousandths(const CPdfContentStream& stream, const TextEditOrder& order,
                   const std::vector<TextItem>& items, const std::vector<size_t>& match,
                   const TextItem& carrier)
{
    const ShownStringPlacement* placement = stream.GetPlacement(carrier.showIndex);
    const double unit = placement ? std::fabs(static_cast<double>(placement->unit)) : 0.0;
    if (unit <= 0)
        return kGapThousandths;
    const auto thousandths = [&](const TextItem& before, const TextItem& after) {
        const double gap = TrueAlong(stream, after) - TrueEnd(stream, before);
        // A gap of a word, not a jump to a column or back over a letter.
        if (!after.spaceBefore || !(gap > 0.1 * after.fontHeight) || gap > after.fontHeight)
            return 0;
        return static_cast<int>(std::lround(gap / unit));
    };
    for (size_t k = 1; k < match.size(); ++k) {
        if (const int gap = thousandths(items[order.items[match[k - 1]]], items[order.items[match[k]]]))
            return gap;
    }
    const TextItem* before = nullptr;
    for (size_t k = 0; k < order.items.size(); ++k) {
        const TextItem& item = items[order.items[k]];
        if (item.text.empty() || item.modified)
            continue;
        if (before && item.font == carrier.font && OnOneLine(stream, item, carrier) &&
            OnOneLine(stream, *before, item)) {
            if (const int gap = thousandths(*before, item))
                return gap;
        }
        before = &item;
    }
    return kGapThousandths;
}

// Puts `newText` in the place of the matched items: they are emptied, and
// items with the new text's codes go in their place, in the string of the
// carrier item (the first one, or the one CarrierItem picks). With `font`
// the new items are set in that font instead of the carrier's, and both
// they and the emptied ones are marked as switched. A character neither
// font draws is drawn from `fallback` when it has it, switched likewise.
ReplacementRect PutText(CPdfContentStream& stream, const std::vector<size_t>& match,
                        const std::wstring& newText, CPdfFont* font, IPdfWarningSink* warnings,
                        IFallbackGlyphs* fallback, ReplacementCodes* codes)
{
    ReplacementRect rect;
    TextEditOrder& order = stream.GetEditOrder();
    std::vector<TextItem>& items = stream.GetTextItemsInEdit();
    const TextItem first = items[order.items[match.front()]];
    TextItem carrier = font ? first : CarrierItem(stream, items, order, match, newText, codes);
    if (font) {
        carrier.font = font;
        carrier.composite = false;
    }
    const TextItem last = items[order.items[match.back()]];
    const ShownStringPlacement* firstPlacement = stream.GetPlacement(first.showIndex);
    const ShownStringPlacement* carrierPlacement = stream.GetPlacement(carrier.showIndex);
    // Where the old text began and ended along its line, true to the page
    // (kerning and word moves inside it included).
    const double oldStart = TrueAlong(stream, first);
    const double oldWidth = TrueEnd(stream, last) - oldStart;
    const double charSpacing = carrierPlacement ? carrierPlacement->charSpacing : 0.0;
    const double wordSpacing = carrierPlacement ? carrierPlacement->wordSpacing : 0.0;
    int gapThousandths = -1; // measured when the first space needs it
    // New items are placed as if the interpreter had read them where the old
    // text began, so that their true positions follow as for any item.
    const double carrierRunStart = carrierPlacement ? carrierPlacement->runStart : 0.0;
    const double carrierStart = carrierPlacement ? carrierPlacement->StartAlong() : 0.0;
    const double runAtStart = carrierRunStart + (oldStart - carrierStart);
    rect.y1 = rect.oldY1 = first.y;
    rect.y2 = rect.oldY2 = first.Y2();
    std::vector<std::uint32_t> addedItems;
    std::vector<wchar_t> addedChars;
    addedItems.reserve(newText.size());
    addedChars.reserve(newText.size());
    double newWidth = 0.0;
    for (size_t at = 0; at < newText.size();) {
        double width = 0.0;
        size_t taken = 1;
        std::uint32_t code = carrier.font ? EncodeAt(*carrier.font, newText, at, taken, width, codes) : 0;
        if (code != 0)
            GiveStandardWidth(stream, *carrier.font, code, width); // when the producer gave it none
        const bool gap = code == 0 && IsWhiteSpaceUnit(newText[at]) && carrier.font;
        FallbackGlyph fallbackGlyph;
        if (code == 0 && !gap && fallback) {
            fallbackGlyph =
                fallback->GlyphFor(stream.GetPage(), carrier.font, static_cast<std::uint32_t>(newText[at]));
            code = fallbackGlyph.font ? fallbackGlyph.code : 0;
            width = fallbackGlyph.width;
        }
        // An accented letter from the fallback takes the room its base
        // letter has in the tag's font, as the font's own would.
        double room = width;
        if (fallbackGlyph.font && carrier.font && carrier.font->GetType() != CPdfFontType::Type3) {
            double baseWidth = 0.0;
            const char32_t base = BaseLetter(static_cast<char32_t>(newText[at]));
            if (base != 0 && CodeFor(*carrier.font, static_cast<wchar_t>(base), baseWidth, codes) != 0 &&
                baseWidth > 0)
                room = baseWidth;
        }
        if (code == 0 && !gap) {
            // The font cannot show it.
            if (warnings)
                warnings->Warn({"Character left out of a replacement: the font cannot show it",
                                PdfLocation::Page(stream.GetPage())});
            ++at;
            continue;
        }
        // The item reads as the characters it draws, so a later search of
        // the page finds the new text; the code is what the string is
        // rebuilt from.
        char16_t units[6];
        size_t length = 0;
        for (size_t i = at; i < at + taken; ++i) {
            const auto value = static_cast<std::uint32_t>(newText[i]);
            if (value > 0xFFFF && value <= 0x10FFFF) {
                units[length++] = static_cast<char16_t>(0xD800 + ((value - 0x10000) >> 10));
                units[length++] = static_cast<char16_t>(0xDC00 + ((value - 0x10000) & 0x3FF));
            } else {
                units[length++] = static_cast<char16_t>(value);
            }
        }
        at += taken;
        double advance = 0.0;
        if (gap) {
            // A font without any space glyph (TeX's): the space is a move,
            // as wide as the words' gaps; its thousandths ride in the code.
            if (gapThousandths < 0)
                gapThousandths = std::clamp(GapThousandths(stream, order, items, match, carrier), 1, 2000);
            units[0] = u' ';
            length = 1;
            code = static_cast<std::uint32_t>(gapThousandths);
            advance = carrierPlacement
                          ? gapThousandths * std::fabs(static_cast<double>(carrierPlacement->unit))
                          : gapThousandths / 1000.0 * carrier.fontHeight;
        } else {
            advance = room * carrier.fontHeight + charSpacing +
                      (code == 32 && !carrier.composite && !fallbackGlyph.font ? wordSpacing : 0.0);
        }
        TextItem item = carrier;
        item.x = runAtStart + newWidth;
        item.x2 = item.x + advance;
        if (item.runsAcrossRotation) {
            item.runOrder = item.x;
            item.x = carrier.x;
            item.x2 = carrier.x2;
        }
        item.hiddenSpace = false;
        item.text = stream.GetItemTexts().Make(units, length);
        item.code = static_cast<std::uint16_t>(code);
        item.drawnAsGap = gap;
        item.trimThousandths =
            static_cast<std::int16_t>(std::clamp(std::lround((width - room) * 1000.0), -30000L, 30000L));
        item.composite = fallbackGlyph.font ? true : carrier.composite;
        item.showIndex = carrier.showIndex;
        item.font = fallbackGlyph.font ? fallbackGlyph.font : carrier.font;
        item.modified = true;
        item.fontSwitched = font != nullptr || fallbackGlyph.font != nullptr;
        // The gap before the old text stays before the new one.
        item.spaceBefore = addedItems.empty() && first.spaceBefore;
        addedItems.push_back(static_cast<std::uint32_t>(items.size()));
        addedChars.push_back(NormalizeTagChar(static_cast<wchar_t>(units[0])));
        items.push_back(std::move(item));
        newWidth += advance;
    }

    for (const size_t m : match) {
        TextItem& item = items[order.items[m]];
        item.text.clear();
        item.modified = true;
        item.fontSwitched = font != nullptr;
        order.chars[m] = TextEditOrder::kRemoved;
    }
    // The gaps a TJ array left between the old text's strings spaced
    // letters that are gone: the new text takes its own room.
    const int lastShow = items[order.items[match.back()]].showIndex;
    if (lastShow != first.showIndex)
        stream.CloseMovesBetween(first.showIndex, lastShow);
    const auto at = static_cast<std::ptrdiff_t>(match.back());
    order.items.insert(order.items.begin() + at, addedItems.begin(), addedItems.end());
    order.chars.insert(order.chars.begin() + at, addedChars.begin(), addedChars.end());
    stream.MarkTextChanged();

    // The text after the new one on its line moves with it.
    if (firstPlacement) {
        CPdfContentStream::LineShift shift;
        shift.textObject = firstPlacement->textObject;
        shift.dirX = firstPlacement->dirX;
        shift.dirY = firstPlacement->dirY;
        shift.across = firstPlacement->StartAcross();
        shift.height = first.fontHeight;
        shift.oldStart = oldStart;
        shift.oldEnd = oldStart + oldWidth;
        shift.delta = newWidth - oldWidth;
        stream.AddLineShift(shift);
    }
    // The boxes on the page: along x where the line runs along x, else
    // along the items' own positions.
    const bool alongX = firstPlacement && !first.runsAcrossRotation && firstPlacement->dirX > 0.99;
    rect.x1 = rect.oldX1 =
        alongX ? firstPlacement->startX + (first.x - firstPlacement->runStart) * firstPlacement->dirX
               : first.x;
    rect.x2 = rect.x1 + newWidth;
    rect.oldX2 = rect.oldX1 + oldWidth;
    return rect;
}

} // namespace

std::uint32_t ReplacementCodes::CodeFor(CPdfFont& font, wchar_t c, double& width)
{
    for (const Entry& entry : m_entries) {
        if (entry.font == &font && entry.c == c)
            return Answer(font, entry, width);
    }
    Entry entry{&font, c, ContentFontAccess::CodeForUnicode(font, static_cast<std::uint32_t>(c)), false};
    double ignored = 0.0;
    entry.usable = UsableCode(font, entry.found, ignored) != 0;
    m_entries.push_back(entry);
    return Answer(font, entry, width);
}

std::uint32_t ReplacementCodes::Answer(CPdfFont& font, const Entry& entry, double& width)
{
    // As UsableCode answers: no width for no code; the width as the table
    // holds it now (a standard width may have been given since).
    if (entry.found == 0)
        return 0;
    width = font.GetCharWidth(entry.found);
    return entry.usable ? entry.found : 0;
}

ReplacementRect ReplaceText(CPdfContentStream& stream, const std::wstring& oldText,
                            const std::wstring& newText, IPdfWarningSink* warnings, int location,
                            CPdfFont* font, IFallbackGlyphs* fallback, ReplacementCodes* codes)
{
    if (oldText.empty())
        return {};
    const std::vector<size_t> match = FindOccurrence(stream, oldText, location);
    if (match.empty())
        return {};
    return PutText(stream, match, newText, font, warnings, fallback, codes);
}
