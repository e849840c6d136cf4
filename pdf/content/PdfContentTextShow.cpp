// Showing strings: character codes into text items with their geometry.
#include "pdf/base/PdfLexer.h"
#include "pdf/content/ContentFontAccess.h"
#include "pdf/content/PageFonts.h"
#include "pdf/content/PdfContentStream.h"
#include "pdf/objects/PdfArray.h"
#include "pdf/objects/PdfString.h"

#include <cmath>

namespace {

// Where the last shown code stood and how far the run of text drawn from
// there has advanced. Kept across strings, so that strings shown one after
// another without a move continue one run.
thread_local CPdfContentStream::RunState g_run;

// The UTF-16 unit a Unicode value starts with.
wchar_t FirstUtf16Unit(std::uint32_t unicode)
{
    if (unicode > 0xFFFF && unicode <= 0x10FFFF)
        return static_cast<wchar_t>(0xD800 + ((unicode - 0x10000) >> 10));
    return static_cast<wchar_t>(unicode & 0xFFFF);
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
}

void CPdfContentStream::ShowStrings(const CPdfOperator& op)
{
    // Every string the rebuilding of shown strings will collect is counted
    // here, with or without a font, so that show indexes and collected
    // strings stay in step.
    ForEachShownString(op, [this](CPdfString& string) { ShowString(string); });
}

void CPdfContentStream::ShowString(CPdfString& string)
{
    CPdfFont* font = m_state->font;
    if (font) {
        const ShownStringPlace place = PlaceOfString();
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
    ShownStringPlace place;
    // The font height: the font size through the text matrix and the linear
    // part of the transformation matrix.
    const double hx = s.fontSize * s.textMatrix[2];
    const double hy = s.fontSize * s.textMatrix[3];
    place.height = std::hypot(hx * t[0] + hy * t[2], hx * t[1] + hy * t[3]);
    place.x0 = std::fabs(t[0] * s.currentX + t[2] * s.currentY + t[4]);
    place.y0 = std::fabs(t[1] * s.currentX + t[3] * s.currentY + t[5]);
    if (m_rotation == 90) {
        // The baseline's direction on the turned page.
        const double* m = s.textMatrix;
        const double alongX = t[0] * m[0] + t[2] * m[1];
        const double alongY = t[1] * m[0] + t[3] * m[1];
        place.runsAcrossRotation = std::fabs(alongY) > std::fabs(alongX);
    }
    return place;
}

void CPdfContentStream::AddSimpleCharacters(std::string_view bytes, const CPageFonts::SimpleFontCodes& codes,
                                            CPdfFont& font, const ShownStringPlace& place)
{
    // AddCharacter for each byte, with what stays the same along the string
    // and the run kept at hand: this loop makes nearly every item of a page.
    const CPdfGraphicsState& s = *m_state;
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
        const wchar_t unit = FirstUtf16Unit(decoded.unicode);
        double advance = decoded.width * height + decoded.width * s.charSpacing;
        if (unit == L' ')
            advance += height * s.wordSpacing;
        if (x0 != run.state.lastX || y0 != run.state.lastY) {
            run.state.lastX = x0;
            run.state.lastY = y0;
            run.state.runAdvance = 0.0;
        }
        const double x = x0 + run.state.runAdvance;
        TextItemText text;
        text.assign(1, unit);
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
            .text = text,
            .code = code,
            .modified = false,
            .composite = false,
            .runsAcrossRotation = across,
        });
        run.state.runAdvance += advance;
    }
}

void CPdfContentStream::AddCharacter(std::uint32_t code, const ContentFontAccess::DecodedCode& decoded,
                                     CPdfFont& font, bool composite, const ShownStringPlace& place)
{
    const CPdfGraphicsState& s = *m_state;
    const wchar_t unit = FirstUtf16Unit(decoded.unicode);
    const double height = place.height;
    const double x0 = place.x0;
    const double y0 = place.y0;

    double advance = decoded.width * height + decoded.width * s.charSpacing;
    if (unit == L' ')
        advance += height * s.wordSpacing;

    if (x0 != g_run.lastX || y0 != g_run.lastY) {
        g_run.lastX = x0;
        g_run.lastY = y0;
        g_run.runAdvance = 0.0;
    }

    // Every member given: a page makes thousands of items, and clearing each
    // before filling it in costs more than the rest.
    const double x = x0 + g_run.runAdvance;
    TextItemText text;
    text.assign(1, unit);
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
        .text = text,
        .code = static_cast<std::uint16_t>(code),
        .modified = false,
        .composite = composite,
        .runsAcrossRotation = across,
    });

    g_run.runAdvance += advance;
}
