// Showing strings: character codes into text items with their geometry.
#include "pdf/base/PdfLexer.h"
#include "pdf/content/ContentFontAccess.h"
#include "pdf/content/PageFonts.h"
#include "pdf/content/PdfContentStream.h"
#include "pdf/content/TagCharacters.h"
#include "pdf/objects/PdfArray.h"
#include "pdf/objects/PdfNumeric.h"
#include "pdf/objects/PdfString.h"

#include <cmath>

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
// A white-space character that advances less than this part of the font
// size is no word space but a move (pdftotext reads it so too).
constexpr double kHiddenSpace = 0.05;

bool IsLineEndHyphen(char16_t unit)
{
    return unit == u'-' || unit == 0x00AD || unit == 0x2010 || unit == 0x2011;
}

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

// The bytes of a string, whichever form it is held in.
std::string Bytes(const CPdfString& string)
{
    if (string.IsBytes())
        return std::string(string.GetData(), static_cast<size_t>(string.GetLength()));
    CPdfString copy(string);
    copy.ToBytes();
    return std::string(copy.GetData(), static_cast<size_t>(copy.GetLength()));
}

} // namespace

void CPdfContentStream::ResetRunTracking()
{
    g_run = RunState();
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
    if (font) {
        const ShownStringPlace place = PlaceOfString();
        PlacePen(place);
        if (ContentFontAccess::IsComposite(*font)) {
            const std::string digits = HexDigits(string);
            for (size_t i = 0; i < digits.size(); i += 4) {
                std::uint32_t code = 0;
                for (size_t k = i; k < i + 4; ++k) {
                    // Missing digits of a short final group count as 0, and
                    // so does anything that is not a hex digit.
                    const int value = k < digits.size() ? CPdfLexer::HexValue(digits[k]) : 0;
                    code = (code << 4) | static_cast<std::uint32_t>(value < 0 ? 0 : value);
                }
                AddCharacter(code, ContentFontAccess::Decode(*font, code), *font, true, place);
            }
        } else {
            const CPageFonts::SimpleFontCodes& codes = m_fonts->CodesOf(*font);
            if (string.IsBytes()) {
                AddSimpleCharacters(
                    std::string_view(string.GetData(), static_cast<size_t>(string.GetLength())), codes, *font,
                    place);
            } else {
                AddSimpleCharacters(Bytes(string), codes, *font, place);
            }
        }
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
            // Another line: a word broken by a hyphen at the line end goes on.
            pen.spacePending = pen.spacePending || !pen.lastHyphen;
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

bool CPdfContentStream::PenSpaceBefore(char16_t first)
{
    TextPen& pen = m_pen;
    const bool space = pen.spacePending && !pen.lastWhite && !IsWhiteSpaceUnit(first);
    pen.spacePending = false;
    pen.shiftEm = 0.0;
    return space;
}

void CPdfContentStream::AdvancePen(double advance, const ShownStringPlace& place, char16_t last, bool reads)
{
    TextPen& pen = m_pen;
    if (std::isfinite(advance)) {
        pen.endX += advance * place.dirX;
        pen.endY += advance * place.dirY;
    }
    if (!reads && pen.placed)
        return; // a hidden space: what the page text read last stays
    pen.placed = true;
    pen.height = place.height;
    pen.lastWhite = IsWhiteSpaceUnit(last);
    pen.lastHyphen = IsLineEndHyphen(last);
}

bool CPdfContentStream::IsHiddenSpace(const ContentFontAccess::DecodedCode& decoded, double advance,
                                      const ShownStringPlace& place) const
{
    return decoded.length == 1 && IsWhiteSpaceUnit(decoded.units[0]) && advance < kHiddenSpace * place.height;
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
    // AddCharacter for each byte, with what stays the same along the string
    // and the run kept at hand: this loop makes nearly every item of a page.
    const double height = place.height;
    const double x0 = place.x0;
    const double y0 = place.y0;
    const bool across = place.runsAcrossRotation;
    struct RunAtHand {
        RunState state = g_run;
        ~RunAtHand() { g_run = state; }
    } run;
    for (const char byte : bytes) {
        const auto code = static_cast<unsigned char>(byte);
        const ContentFontAccess::DecodedCode& decoded = codes[code];
        // Word spacing applies to the single-byte code 32, whatever it shows.
        const double advance = AdvanceOf(decoded.width, code == 32, place);
        if (x0 != run.state.lastX || y0 != run.state.lastY) {
            run.state.lastX = x0;
            run.state.lastY = y0;
            run.state.runAdvance = 0.0;
        }
        const double x = x0 + run.state.runAdvance;
        const bool hidden = IsHiddenSpace(decoded, advance, place);
        const bool spaceBefore = !hidden && PenSpaceBefore(decoded.units[0]);
        AdvancePen(advance, place, decoded.units[decoded.length - 1], !hidden);
        m_textItems.push_back(TextItem{
            .x = x,
            .y = y0,
            .x2 = x + advance,
            .y2 = y0 + height,
            .fontHeight = height,
            .lineOrder = across ? 10000 - x0 : 0.0,
            .runOrder = across ? y0 + run.state.runAdvance : 0.0,
            .font = &font,
            .page = m_page,
            .showIndex = m_showCounter,
            .text = m_itemTexts.Make(decoded.units, decoded.length),
            .code = code,
            .modified = false,
            .composite = false,
            .runsAcrossRotation = across,
            .spaceBefore = spaceBefore,
            .drawnAsGap = false,
            .hiddenSpace = hidden,
        });
        run.state.runAdvance += advance;
    }
}

void CPdfContentStream::AddCharacter(std::uint32_t code, const ContentFontAccess::DecodedCode& decoded,
                                     CPdfFont& font, bool composite, const ShownStringPlace& place)
{
    const double height = place.height;
    const double x0 = place.x0;
    const double y0 = place.y0;
    // Codes of a composite font are two bytes here: no word spacing.
    const double advance = AdvanceOf(decoded.width, !composite && code == 32, place);

    if (x0 != g_run.lastX || y0 != g_run.lastY) {
        g_run.lastX = x0;
        g_run.lastY = y0;
        g_run.runAdvance = 0.0;
    }

    const bool hidden = IsHiddenSpace(decoded, advance, place);
    const bool spaceBefore = !hidden && PenSpaceBefore(decoded.units[0]);
    AdvancePen(advance, place, decoded.units[decoded.length - 1], !hidden);
    // Every member given: a page makes thousands of items, and clearing each
    // before filling it in costs more than the rest.
    const double x = x0 + g_run.runAdvance;
    const bool across = place.runsAcrossRotation;
    m_textItems.push_back(TextItem{
        .x = x,
        .y = y0,
        .x2 = x + advance,
        .y2 = y0 + height,
        .fontHeight = height,
        // Across a turned page: higher lines of the unturned page first.
        .lineOrder = across ? 10000 - x0 : 0.0,
        .runOrder = across ? y0 + g_run.runAdvance : 0.0,
        .font = &font,
        .page = m_page,
        .showIndex = m_showCounter,
        .text = m_itemTexts.Make(decoded.units, decoded.length),
        .code = static_cast<std::uint16_t>(code),
        .modified = false,
        .composite = composite,
        .runsAcrossRotation = across,
        .spaceBefore = spaceBefore,
        .drawnAsGap = false,
        .hiddenSpace = hidden,
    });

    g_run.runAdvance += advance;
}
