// Showing strings: character codes into text items with their geometry.
#include "pdf/base/PdfBudget.h"
#include "pdf/base/PdfLexer.h"
#include "pdf/content/ContentFontAccess.h"
#include "pdf/content/PageFonts.h"
#include "pdf/content/PdfContentStream.h"
#include "pdf/content/TagCharacters.h"
#include "pdf/objects/PdfArray.h"
#include "pdf/objects/PdfNumeric.h"
#include "pdf/objects/PdfString.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Where the last shown code stood and how far the run of text drawn from
// there has advanced. Kept across strings, so that strings shown one after
// another without a move continue one run.
thread_local CPdfContentStream::RunState g_run;

// A gap wider than this part of the font size reads as a word space. Word
// spaces are a quarter to a third of the size (TeX squeezes them to 0.22 in
// a tight line); kerning moves letters by a few hundredths.
constexpr double kWordGap = 0.15;
// Baselines further apart than this part of the font height are different
// lines (a superscript rises about a third).
constexpr double kLineOffset = 0.5;
// The line right below is no further down than this many font heights
// (double spacing); a line further down starts another paragraph.
constexpr double kNextLine = 2.0;
// A white-space character that advances less than this part of the font
// size is no word space but a move (pdftotext reads it so too).
constexpr double kHiddenSpace = 0.05;

// The hex digits of a string, whichever form it is held in.
std::string HexDigits(const CPdfString& string)
{
    if (!string.IsBytes())
        return std::string(string.GetData(), static_cast<size_t>(string.GetLength()));
    static const char kHex[] = "0123456789ABCDEF";
    std::string digits;
    digits.reserve(static_cast<size_t>(string.GetLength()) * 2);
    for (int i = 0; i < string.GetLength(); ++i) {
        const auto byte = static_cast<unsigned char>(string.GetData()[i]);
        digits += kHex[byte >> 4];
        digits += kHex[byte & 15];
    }
    return digits;
}

} // namespace

void CPdfContentStream::ResetRunTracking()
{
    g_run = RunState();
}

void CPdfContentStream::BreakRunTracking()
{
    // No place compares equal to NaN.
    g_run = RunState();
    g_run.lastX = std::numeric_limits<double>::quiet_NaN();
}

CPdfContentStream::RunState CPdfContentStream::GetRunTracking()
{
    return g_run;
}

void CPdfContentStream::SetRunTracking(const RunState& state)
{
    g_run = state;
}

bool CPdfContentStream::IsShowOperator(const std::string& name)
{
    // Tj ' " TJ, without a string comparison for each of a page's operators.
    if (name.size() == 1)
        return name[0] == '\'' || name[0] == '"';
    return name.size() == 2 && name[0] == 'T' && (name[1] == 'j' || name[1] == 'J');
}

void CPdfContentStream::ForEachShownString(const CPdfOperator& op,
                                           const std::function<void(CPdfString&)>& visit)
{
    if (!IsShowOperator(op.GetName()))
        return;
    for (int i = 0; i < op.GetOperandCount(); ++i) {
        IPdfObject* operand = op.GetOperand(i);
        if (operand->GetType() == PdfObjectType::String) {
            visit(static_cast<CPdfString&>(*operand));
        } else if (operand->GetType() == PdfObjectType::Array) {
            const auto& array = static_cast<const CPdfArray&>(*operand);
            for (int j = 0; j < array.GetCount(); ++j) {
                IPdfObject* element = array.GetAt(j);
                if (element->GetType() == PdfObjectType::String)
                    visit(static_cast<CPdfString&>(*element));
            }
        }
    }
}

void CPdfContentStream::MoveText(double tx, double ty)
{
    CPdfGraphicsState& s = *m_state;
    s.lineX = tx;
    s.lineY = ty;
    const double* m = s.textMatrix;
    s.currentX = tx * m[0] + ty * m[2] + m[4];
    s.currentY = tx * m[1] + ty * m[3] + m[5];
    m_pen.moved = true;
    m_movedSinceShow = true;
}

void CPdfContentStream::ShowStrings(const CPdfOperator& op)
{
    // Every string the rebuilding of shown strings will collect is counted
    // here, with or without a font, so that show indexes and collected
    // strings stay in step (the same walk as ForEachShownString); the
    // numbers of an array shift the text between them.
    if (!IsShowOperator(op.GetName()))
        return;
    for (int i = 0; i < op.GetOperandCount(); ++i) {
        IPdfObject* operand = op.GetOperand(i);
        if (operand->GetType() == PdfObjectType::String) {
            ShowString(static_cast<CPdfString&>(*operand));
        } else if (operand->GetType() == PdfObjectType::Array) {
            const auto& array = static_cast<const CPdfArray&>(*operand);
            for (int j = 0; j < array.GetCount(); ++j) {
                IPdfObject* element = array.GetAt(j);
                if (element->GetType() == PdfObjectType::String) {
                    ShowString(static_cast<CPdfString&>(*element));
                } else if (element->GetType() == PdfObjectType::Numeric) {
                    const auto& number = static_cast<const CPdfNumeric&>(*element);
                    ShiftText(number.IsInteger() ? number.GetInt() : number.GetReal());
                }
            }
        }
    }
}

void CPdfContentStream::ShiftText(double thousandths)
{
    // Only the pen follows the shift: the items of a run are placed one
    // after another whatever the numbers between their strings say.
    if (!m_state->font || !std::isfinite(thousandths))
        return;
    const ShownStringPlace place = PlaceOfString();
    const double shift = -thousandths / 1000.0;
    m_pen.shiftEm += shift;
    const double distance = shift * m_state->fontSize * place.scale;
    if (std::isfinite(distance)) {
        m_pen.endX += distance * m_pen.dirX;
        m_pen.endY += distance * m_pen.dirY;
    }
}

void CPdfContentStream::ShowString(CPdfString& string)
{
    CPdfFont* font = m_state->font;
    ShownStringPlacement& placement = m_placements.emplace_back();
    m_stringFirstItem.push_back(static_cast<std::uint32_t>(m_textItems.size()));
    placement.textObject = m_textObjects;
    placement.positioned = m_movedSinceShow;
    m_movedSinceShow = false;
    if (font) {
        const ShownStringPlace place = PlaceOfString();
        PlacePen(place);
        const size_t firstItem = m_textItems.size();
        placement.startX = static_cast<float>(m_pen.endX);
        placement.startY = static_cast<float>(m_pen.endY);
        placement.dirX = static_cast<float>(place.dirX);
        placement.dirY = static_cast<float>(place.dirY);
        placement.unit = static_cast<float>(m_state->fontSize * place.scale / 1000.0);
        placement.charSpacing = static_cast<float>(m_state->charSpacing * place.scale);
        placement.wordSpacing = static_cast<float>(m_state->wordSpacing * place.scale);
        placement.height = static_cast<float>(place.height);

        if (ContentFontAccess::IsComposite(*font)) {
            const std::string digits = HexDigits(string);
            std::u16string longText;
            const TextItem prototype = ItemPrototype(*font, true, place);
            for (size_t i = 0; i < digits.size(); i += 4) {
                std::uint32_t code = 0;
                for (size_t k = i; k < i + 4; ++k) {
                    // Missing digits of a short final group count as 0, and
                    // so does anything that is not a hex digit.
                    const int value = k < digits.size() ? CPdfLexer::HexValue(digits[k]) : 0;
                    code = (code << 4) | static_cast<std::uint32_t>(value < 0 ? 0 : value);
                }
                const ContentFontAccess::DecodedCode decoded =
                    ContentFontAccess::Decode(*font, code, longText);
                AddCharacter(code, decoded, longText, prototype, place);
            }
        } else {
            const CPageFonts::SimpleFontCodes& codes = m_fonts->CodesOf(*font);
            std::string decoded;
            AddSimpleCharacters(string.Bytes(decoded), codes, *font, place);
        }
        placement.endX = static_cast<float>(m_pen.endX);
        placement.endY = static_cast<float>(m_pen.endY);
        if (firstItem < m_textItems.size()) {
            const TextItem& first = m_textItems[firstItem];
            placement.runStart = static_cast<float>(first.runsAcrossRotation ? first.runOrder : first.x);
        }
        CheckBudget("CPdfContentStream::ShowString", PdfBudget::Kind::PageTextItems, m_textItems.size());
    }
    ++m_showCounter;
}

CPdfContentStream::ShownStringPlace CPdfContentStream::PlaceOfString() const
{
    // The current position does not move while a string is shown, so where
    // its characters start and how tall they are is the same for all.
    const CPdfGraphicsState& s = *m_state;
    const double* t = s.ctm;
    const double* m = s.textMatrix;
    ShownStringPlace place;
    // The font height: the font size through the text matrix and the linear
    // part of the transformation matrix.
    const double hx = s.fontSize * m[2];
    const double hy = s.fontSize * m[3];
    place.height = std::hypot(hx * t[0] + hy * t[2], hx * t[1] + hy * t[3]);
    place.startX = t[0] * s.currentX + t[2] * s.currentY + t[4];
    place.startY = t[1] * s.currentX + t[3] * s.currentY + t[5];
    place.x0 = std::fabs(place.startX);
    place.y0 = std::fabs(place.startY);
    // The baseline's direction on the page.
    const double alongX = t[0] * m[0] + t[2] * m[1];
    const double alongY = t[1] * m[0] + t[3] * m[1];
    place.scale = std::hypot(alongX, alongY);
    if (place.scale > 0 && std::isfinite(place.scale)) {
        place.dirX = alongX / place.scale;
        place.dirY = alongY / place.scale;
    } else {
        place.scale = 0.0;
    }
    if (m_rotation == 90)
        place.runsAcrossRotation = std::fabs(alongY) > std::fabs(alongX);
    return place;
}

void CPdfContentStream::PlacePen(const ShownStringPlace& place)
{
    TextPen& pen = m_pen;
    if (!pen.moved && pen.placed) {
        // Shown right after the last string: only the numbers of a TJ
        // array can have opened a gap.
        if (pen.shiftEm > kWordGap)
            pen.spacePending = true;
        return;
    }
    pen.moved = false;
    pen.shiftEm = 0.0;
    const double height = std::max(place.height, pen.height);
    if (!pen.placed) {
        // The first text of the page: whatever the page text puts before
        // it after sorting, a space keeps the two apart.
        pen.spacePending = true;
    } else if (height > 0 && std::isfinite(height)) {
        const double dx = place.startX - pen.endX;
        const double dy = place.startY - pen.endY;
        const double along = dx * place.dirX + dy * place.dirY;
        const double across = -dx * place.dirY + dy * place.dirX;
        const bool turned = place.dirX * pen.dirX + place.dirY * pen.dirY < 0.99;
        if (turned || std::fabs(across) > kLineOffset * height) {
            // Another line: a word broken by a hyphen at the end of the line
            // before goes on (not one ended by a hyphen a paragraph above).
            const bool nextLine = !turned && std::fabs(across) <= kNextLine * height;
            pen.spacePending = pen.spacePending || !pen.lastHyphen || !nextLine;
        } else if (along > kWordGap * height || along < -height) {
            // A gap along the line, or a jump back over more than a letter.
            pen.spacePending = true;
        }
    }
    pen.endX = place.startX;
    pen.endY = place.startY;
    pen.dirX = place.dirX;
    pen.dirY = place.dirY;
}

bool CPdfContentStream::StepPen(TextPen& pen, const ContentFontAccess::DecodedCode& decoded, double advance,
                                const ShownStringPlace& place, bool& hidden)
{
    // A white-space character that takes next to no room moves the next
    // glyph; the page text reads nothing of it.
    hidden = decoded.firstWhite && decoded.length == 1 && advance < kHiddenSpace * place.height;
    pen.endX += advance * place.dirX;
    pen.endY += advance * place.dirY;
    if (hidden)
        return false;
    const bool space = pen.spacePending && !pen.lastWhite && !decoded.firstWhite;
    pen.spacePending = false;
    pen.shiftEm = 0.0;
    pen.placed = true;
    pen.height = place.height;
    pen.lastWhite = decoded.lastWhite;
    pen.lastHyphen = decoded.lastHyphen;
    return space;
}

double CPdfContentStream::AdvanceOf(double width, bool wordSpace, const ShownStringPlace& place) const
{
    const CPdfGraphicsState& s = *m_state;
    const double spacing = s.charSpacing + (wordSpace ? s.wordSpacing : 0.0);
    return width * place.height + spacing * place.scale;
}

void CPdfContentStream::AddSimpleCharacters(std::string_view bytes, const CPageFonts::SimpleFontCodes& codes,
                                            CPdfFont& font, const ShownStringPlace& place)
{
    // AddCharacter and StepPen for each byte, with what stays the same
    // along the string hoisted and the run and pen held in locals: this
    // loop makes nearly every item of a page.
    const double height = place.height;
    const double x0 = place.x0;
    const double y0 = place.y0;
    const bool across = place.runsAcrossRotation;
    const double charSpacing = m_state->charSpacing * place.scale;
    const double wordSpacing = m_state->wordSpacing * place.scale;
    const double hiddenLimit = kHiddenSpace * height;
    // Letter-spaced text ("S P A C E D", or a word space that groff draws as
    // spacing after the last letter) leaves a word's gap after every glyph;
    // pdftotext reads it so too. After the string's last glyph the gap is
    // the next string's to judge.
    const bool letterSpaced = charSpacing > kWordGap * height;
    bool readInString = false;
    if (x0 != g_run.lastX || y0 != g_run.lastY) {
        g_run.lastX = x0;
        g_run.lastY = y0;
        g_run.runAdvance = 0.0;
    }
    const double runStart = g_run.runAdvance;
    double runAdvance = runStart;
    bool spacePending = m_pen.spacePending;
    const ContentFontAccess::DecodedCode* lastRead = nullptr; // the last code the page text reads
    // What stays the same along the string comes from the prototype.
    const TextItem prototype = ItemPrototype(font, false, place);
    // Room for the string's items and long texts is made first: nothing in
    // the walk can throw then, and without a handler to see them half way
    // the run and the pen stay in registers (a third of the walk's time).
    if (m_textItems.capacity() - m_textItems.size() < bytes.size())
        m_textItems.reserve(std::max(m_textItems.size() + bytes.size(), 2 * m_textItems.capacity()));
    if (codes.anyLongText) [[unlikely]] {
        size_t units = 0;
        for (const char byte : bytes) {
            const auto code = static_cast<unsigned char>(byte);
            if (codes.codes[code].length > TextItemText::kInPlace)
                units += std::min(codes.longTexts[code].size(), TextItemText::kMaxLength);
        }
        m_itemTexts.Reserve(units);
    }
    for (const char byte : bytes) {
        const auto code = static_cast<unsigned char>(byte);
        const ContentFontAccess::DecodedCode& decoded = codes.codes[code];
        // Word spacing applies to the single-byte code 32, whatever it shows.
        const double advance = decoded.width * height + charSpacing + (code == 32 ? wordSpacing : 0.0);
        // What StepPen does, with the rare cases out of the way.
        bool hidden = false;
        if (decoded.firstWhite) [[unlikely]]
            hidden = decoded.length == 1 && advance < hiddenLimit;
        bool spaceBefore = false;
        if (!hidden) {
            if (letterSpaced && readInString) [[unlikely]]
                spacePending = true;
            if (spacePending) [[unlikely]] {
                const bool lastWhite = lastRead ? lastRead->lastWhite : m_pen.lastWhite;
                spaceBefore = !lastWhite && !decoded.firstWhite;
                spacePending = false;
            }
            lastRead = &decoded;
            readInString = true;
        }
        const double x = x0 + runAdvance;
        TextItem& item = m_textItems.emplace_back(prototype);
        item.x = x;
        item.x2 = x + advance;
        if (across)
            item.runOrder = y0 + runAdvance;
        item.text = decoded.inPlace;
        if (decoded.length > TextItemText::kInPlace) [[unlikely]]
            item.text = m_itemTexts.Make(codes.longTexts[code].data(), codes.longTexts[code].size());
        item.code = code;
        item.spaceBefore = spaceBefore;
        item.hiddenSpace = hidden;
        runAdvance += advance;
    }
    KeepPen(runAdvance, runStart, spacePending, lastRead, place);
}

void CPdfContentStream::KeepPen(double runAdvance, double runStart, bool spacePending,
                                const ContentFontAccess::DecodedCode* lastRead, const ShownStringPlace& place)
{
    g_run.runAdvance = runAdvance;
    TextPen& pen = m_pen;
    const double advanced = runAdvance - runStart;
    pen.endX += advanced * place.dirX;
    pen.endY += advanced * place.dirY;
    pen.spacePending = spacePending;
    if (lastRead) {
        pen.placed = true;
        pen.height = place.height;
        pen.shiftEm = 0.0;
        pen.lastWhite = lastRead->lastWhite;
        pen.lastHyphen = lastRead->lastHyphen;
    }
}

void CPdfContentStream::AddCharacter(std::uint32_t code, const ContentFontAccess::DecodedCode& decoded,
                                     const std::u16string& longText, const TextItem& prototype,
                                     const ShownStringPlace& place)
{
    // Codes of a composite font are two bytes here: no word spacing.
    const double advance = AdvanceOf(decoded.width, false, place);
    if (place.x0 != g_run.lastX || place.y0 != g_run.lastY) {
        g_run.lastX = place.x0;
        g_run.lastY = place.y0;
        g_run.runAdvance = 0.0;
    }
    bool hidden = false;
    const bool spaceBefore = StepPen(m_pen, decoded, advance, place, hidden);
    const double x = place.x0 + g_run.runAdvance;
    TextItem& item = m_textItems.emplace_back(prototype);
    item.x = x;
    item.x2 = x + advance;
    // Across a turned page: along the line of the unturned page.
    if (place.runsAcrossRotation)
        item.runOrder = place.y0 + g_run.runAdvance;
    item.text = decoded.length <= TextItemText::kInPlace ? decoded.inPlace
                                                         : m_itemTexts.Make(longText.data(), longText.size());
    item.code = static_cast<std::uint16_t>(code);
    item.spaceBefore = spaceBefore;
    item.hiddenSpace = hidden;
    g_run.runAdvance += advance;
}

TextItem CPdfContentStream::ItemPrototype(CPdfFont& font, bool composite, const ShownStringPlace& place) const
{
    // Every member given: a page makes thousands of items from this.
    return TextItem{
        .x = 0.0,
        .y = place.y0,
        .x2 = 0.0,
        .fontHeight = place.height,
        // Across a turned page: higher lines of the unturned page first.
        .lineOrder = place.runsAcrossRotation ? 10000 - place.x0 : 0.0,
        .runOrder = 0.0,
        .font = &font,
        .page = m_page,
        .showIndex = m_showCounter,
        .text = TextItemText(),
        .code = 0,
        .modified = false,
        .composite = composite,
        .runsAcrossRotation = place.runsAcrossRotation,
        .spaceBefore = false,
        .drawnAsGap = false,
        .hiddenSpace = false,
    };
}
