// The operator table of the text interpreter and the handlers that change
// the graphics and text state.
#include "pdf/base/PdfExcpt.h"
#include "pdf/content/ContentFontAccess.h"
#include "pdf/content/PageFonts.h"
#include "pdf/content/PdfContentStream.h"
#include "pdf/document/PdfDocument.h"
#include "pdf/objects/PdfArray.h"
#include "pdf/objects/PdfName.h"
#include "pdf/objects/PdfNumeric.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>
#include <tuple>

using Handler = void (CPdfContentStream::*)(const CPdfOperator&);

// FindHandler does not search this array but the copy that HandlersByKey sorts by number. With
// fewer entries than the stated size, the rest would have empty names, whose key 0 is never
// matched; more entries would not compile.
struct ContentOperatorTable {
    struct Entry {
        std::string_view name;
        Handler handler;
    };
    // Every operator of the content stream syntax, sorted by name byte order
    // for the binary search.
    static const std::array<Entry, 73> kEntries;
};

// clang-format off
const std::array<ContentOperatorTable::Entry, 73> ContentOperatorTable::kEntries = {{
    {"\"", &CPdfContentStream::OpSpacingNextLineShow},
    {"'", &CPdfContentStream::OpNextLineShow},
    {"B", &CPdfContentStream::OpNothing},
    {"B*", &CPdfContentStream::OpNothing},
    {"BDC", &CPdfContentStream::OpNothing},
    {"BI", &CPdfContentStream::OpNothing},
    {"BMC", &CPdfContentStream::OpNothing},
    {"BT", &CPdfContentStream::OpBeginText},
    {"BX", &CPdfContentStream::OpBeginCompatibility},
    {"CS", &CPdfContentStream::OpNothing},
    {"DP", &CPdfContentStream::OpNothing},
    {"Do", &CPdfContentStream::OpNothing},
    {"EI", &CPdfContentStream::OpNothing},
    {"EMC", &CPdfContentStream::OpNothing},
    {"ET", &CPdfContentStream::OpNothing},
    {"EX", &CPdfContentStream::OpEndCompatibility},
    {"F", &CPdfContentStream::OpNothing},
    {"G", &CPdfContentStream::OpNothing},
    {"ID", &CPdfContentStream::OpNothing},
    {"J", &CPdfContentStream::OpNothing},
    {"K", &CPdfContentStream::OpNothing},
    {"M", &CPdfContentStream::OpNothing},
    {"MP", &CPdfContentStream::OpNothing},
    {"Q", &CPdfContentStream::OpRestore},
    {"RG", &CPdfContentStream::OpNothing},
    {"S", &CPdfContentStream::OpNothing},
    {"SC", &CPdfContentStream::OpNothing},
    {"SCN", &CPdfContentStream::OpNothing},
    {"T*", &CPdfContentStream::OpNextLine},
    {"TD", &CPdfContentStream::OpMoveTextSetLeading},
    {"TJ", &CPdfContentStream::OpShowArray},
    {"TL", &CPdfContentStream::OpSetLeading},
    {"Tc", &CPdfContentStream::OpSetCharSpacing},
    {"Td", &CPdfContentStream::OpMoveText},
    {"Tf", &CPdfContentStream::OpSetFont},
    {"Tj", &CPdfContentStream::OpShow},
    {"Tm", &CPdfContentStream::OpSetTextMatrix},
    {"Tr", &CPdfContentStream::OpNothing},
    {"Ts", &CPdfContentStream::OpNothing},
    {"Tw", &CPdfContentStream::OpSetWordSpacing},
    {"Tz", &CPdfContentStream::OpNothing},
    {"W", &CPdfContentStream::OpNothing},
    {"W*", &CPdfContentStream::OpNothing},
    {"b", &CPdfContentStream::OpNothing},
    {"b*", &CPdfContentStream::OpNothing},
    {"c", &CPdfContentStream::OpNothing},
    {"cm", &CPdfContentStream::OpConcatMatrix},
    {"cs", &CPdfContentStream::OpNothing},
    {"d", &CPdfContentStream::OpNothing},
    {"d0", &CPdfContentStream::OpNothing},
    {"d1", &CPdfContentStream::OpNothing},
    {"f", &CPdfContentStream::OpNothing},
    {"f*", &CPdfContentStream::OpNothing},
    {"g", &CPdfContentStream::OpNothing},
    {"gs", &CPdfContentStream::OpNothing},
    {"h", &CPdfContentStream::OpNothing},
    {"i", &CPdfContentStream::OpNothing},
    {"j", &CPdfContentStream::OpNothing},
    {"k", &CPdfContentStream::OpNothing},
    {"l", &CPdfContentStream::OpNothing},
    {"m", &CPdfContentStream::OpNothing},
    {"n", &CPdfContentStream::OpNothing},
    {"q", &CPdfContentStream::OpSave},
    {"re", &CPdfContentStream::OpNothing},
    {"rg", &CPdfContentStream::OpNothing},
    {"ri", &CPdfContentStream::OpNothing},
    {"s", &CPdfContentStream::OpNothing},
    {"sc", &CPdfContentStream::OpNothing},
    {"scn", &CPdfContentStream::OpNothing},
    {"sh", &CPdfContentStream::OpNothing},
    {"v", &CPdfContentStream::OpNothing},
    {"w", &CPdfContentStream::OpNothing},
    {"y", &CPdfContentStream::OpNothing},
}};
// clang-format on

namespace {

// Operator names are one to three bytes: as a number (length in the top
// byte), a name is found among the table's by comparing integers, which a
// page's thousands of operators make worth it. 0 for any other name.
std::uint32_t OperatorKey(std::string_view name)
{
    if (name.empty() || name.size() > 3)
        return 0;
    // "Tj" gives 0x02546A00: length 2, then 0x54, 0x6A and an unused zero byte. The cast to
    // unsigned char matters, since a negative char would spread its sign over the length and the
    // other bytes.
    std::uint32_t key = static_cast<std::uint32_t>(name.size()) << 24;
    for (size_t i = 0; i < name.size(); ++i)
        key |= static_cast<std::uint32_t>(static_cast<unsigned char>(name[i])) << (16 - 8 * i);
    return key;
}

// Taken from the table's type, so the keyed copy follows when the number of entries changes.
constexpr size_t kOperatorCount = std::tuple_size_v<decltype(ContentOperatorTable::kEntries)>;

struct KeyedHandler {
    std::uint32_t key;
    Handler handler;
};

// Built once, on the first call. It needs its own sort because the length leads the key: "Tj"
// comes before "BDC" here, while by name it comes after.
const std::array<KeyedHandler, kOperatorCount>& HandlersByKey()
{
    static const auto table = [] {
        std::array<KeyedHandler, kOperatorCount> keyed{};
        for (size_t i = 0; i < keyed.size(); ++i)
            keyed[i] = {OperatorKey(ContentOperatorTable::kEntries[i].name),
                        ContentOperatorTable::kEntries[i].handler};
        std::sort(keyed.begin(), keyed.end(),
                  [](const KeyedHandler& a, const KeyedHandler& b) { return a.key < b.key; });
        return keyed;
    }();
    return table;
}

// The handler of an operator name, or null for a name outside the table.
const KeyedHandler* FindHandler(std::string_view name)
{
    const auto& handlers = HandlersByKey();
    const std::uint32_t key = OperatorKey(name);
    const auto found =
        std::lower_bound(handlers.begin(), handlers.end(), key,
                         [](const KeyedHandler& entry, std::uint32_t wanted) { return entry.key < wanted; });
    // The search gives the first key not below the wanted one, so equality still has to be tested.
    // Key 0 stands for names of unusable length. The pointer returned is into the static table and
    // stays valid.
    return key == 0 || found == handlers.end() || found->key != key ? nullptr : &*found;
}

} // namespace

// Operators handled by OpNothing count as known too.
bool CPdfContentStream::IsKnownOperator(std::string_view name)
{
    return FindHandler(name) != nullptr;
}

void CPdfContentStream::ExecuteOperator(const CPdfOperator& op)
{
    const KeyedHandler* found = FindHandler(op.GetName());
    if (!found) {
        // An operator this interpreter does not know changes nothing it
        // tracks, and a viewer passes over it with its operands; so do we.
        // Between BX and EX that is what the writer asked for; elsewhere the
        // content is faulty, which the document's warnings tell.
        if (m_compatibilityDepth == 0 && m_document)
            m_document->GetWarningSink().Warn(
                {"Unknown content operator ignored", PdfLocation::Page(m_page)});
        return;
    }
    // The handlers use m_state without testing it, so this test stands for all of them.
    // ProcessedContent creates the state before its run and drops it afterwards, also when an
    // operator throws.
    if (m_state)
        (this->*found->handler)(op);
}

namespace {

// A number operand: its integer value when it is an integer, else its real value.
bool NumberOperand(const CPdfOperator& op, int index, double& value)
{
    const IPdfObject* operand = op.GetOperand(index);
    if (!operand || operand->GetType() != PdfObjectType::Numeric)
        return false;
    const auto& number = static_cast<const CPdfNumeric&>(*operand);
    value = number.IsInteger() ? static_cast<double>(number.GetInt()) : number.GetReal();
    return true;
}

// Stops at the first operand that is no number, with the values before it already written. Callers
// therefore read into a local array and touch the state only on success. Operands beyond the count
// are ignored.
bool NumberOperands(const CPdfOperator& op, int count, double* values)
{
    for (int i = 0; i < count; ++i) {
        if (!NumberOperand(op, i, values[i]))
            return false;
    }
    return true;
}

// Applied after each cm so that a chain of large scales stays finite: scaling by 1e6 twice would
// give 1e12 and is held at 1e10.
double ClampMatrixElement(double value)
{
    constexpr double kLimit = 1e10;
    return value > kLimit ? kLimit : value < -kLimit ? -kLimit : value;
}

} // namespace

// Gives operators that change nothing tracked here, such as re or Tr, a place in the table, so
// that they raise no warning.
void CPdfContentStream::OpNothing(const CPdfOperator&) {}

void CPdfContentStream::OpBeginCompatibility(const CPdfOperator&)
{
    // A count rather than a flag, so that the EX of an inner section leaves the outer one in
    // force.
    ++m_compatibilityDepth;
}

void CPdfContentStream::OpEndCompatibility(const CPdfOperator&)
{
    // An EX without BX is passed over. A negative depth would silence the warnings, which are
    // given at depth zero.
    if (m_compatibilityDepth > 0)
        --m_compatibilityDepth;
}

// Beyond kMaxSavedStates a q is only counted, which bounds the memory while keeping each Q paired
// with its q. Two levels too deep, the next two Q only lower the count, and changes made inside
// those levels are not undone.
void CPdfContentStream::OpSave(const CPdfOperator&)
{
    if (static_cast<int>(m_savedStates.size()) < kMaxSavedStates)
        m_savedStates.push_back(*m_state);
    else
        ++m_unsavedPushes;
}

void CPdfContentStream::OpRestore(const CPdfOperator&)
{
    // The counted pushes are the innermost ones, so they are used up before a saved state is
    // popped.
    if (m_unsavedPushes > 0) {
        --m_unsavedPushes;
        return;
    }
    // A Q with no q before it changes nothing.
    if (m_savedStates.empty())
        return;
    // Everything saved comes back, the text matrix, font and spacings included, except for the
    // four position fields carried over below.
    CPdfGraphicsState restored = m_savedStates.back();
    m_savedStates.pop_back();
    // The text position is not part of what q saves.
    restored.currentX = m_state->currentX;
    restored.currentY = m_state->currentY;
    restored.lineX = m_state->lineX;
    restored.lineY = m_state->lineY;
    *m_state = restored;
}

// Puts the operand matrix in front of the current one, so that it applies to coordinates first.
// With a current scale of 2 and shift of 10, moving by 5 gives a shift of 5 * 2 + 10 = 20.
void CPdfContentStream::OpConcatMatrix(const CPdfOperator& op)
{
    double m[6];
    if (!NumberOperands(op, 6, m))
        return;
    const double* t = m_state->ctm;
    // Worked out in full before anything is stored, because t points at the matrix being replaced.
    const double result[6] = {
        m[0] * t[0] + m[1] * t[2], m[0] * t[1] + m[1] * t[3],        m[2] * t[0] + m[3] * t[2],
        m[2] * t[1] + m[3] * t[3], m[4] * t[0] + m[5] * t[2] + t[4], m[4] * t[1] + m[5] * t[3] + t[5],
    };
    for (int i = 0; i < 6; ++i)
        m_state->ctm[i] = ClampMatrixElement(result[i]);
}

void CPdfContentStream::OpBeginText(const CPdfOperator&)
{
    // ET does nothing in the table, so what one text object leaves in the matrix and position is
    // reset here.
    const double identity[6] = {1, 0, 0, 1, 0, 0};
    std::copy(identity, identity + 6, m_state->textMatrix);
    ++m_textObjects;
    MoveText(0, 0);
}

void CPdfContentStream::OpSetTextMatrix(const CPdfOperator& op)
{
    double m[6];
    if (!NumberOperands(op, 6, m))
        return;
    // Replaces the text matrix rather than multiplying into it. The position restarts at zero
    // because the new matrix carries its own shift.
    std::copy(m, m + 6, m_state->textMatrix);
    MoveText(0, 0);
}

// Counts from the start of the line, not from where the last text ended: from a line start of (72,
// 700), "0 -14 Td" leads to (72, 686) however long the line was.
void CPdfContentStream::OpMoveText(const CPdfOperator& op)
{
    double t[2];
    if (NumberOperands(op, 2, t))
        MoveText(m_state->lineX + t[0], m_state->lineY + t[1]);
}

void CPdfContentStream::OpMoveTextSetLeading(const CPdfOperator& op)
{
    double t[2];
    if (!NumberOperands(op, 2, t))
        return;
    // The sign is turned because T* subtracts the leading: "0 -14 TD" sets 14, and a following T*
    // goes down another 14.
    m_state->leading = -t[1];
    MoveText(m_state->lineX + t[0], m_state->lineY + t[1]);
}

void CPdfContentStream::OpNextLine(const CPdfOperator&)
{
    // With a leading of zero the new line starts on top of the old one.
    MoveText(m_state->lineX, m_state->lineY - m_state->leading);
}

void CPdfContentStream::OpSetLeading(const CPdfOperator& op)
{
    NumberOperand(op, 0, m_state->leading);
}

void CPdfContentStream::OpSetCharSpacing(const CPdfOperator& op)
{
    NumberOperand(op, 0, m_state->charSpacing);
}

void CPdfContentStream::OpSetWordSpacing(const CPdfOperator& op)
{
    NumberOperand(op, 0, m_state->wordSpacing);
}

void CPdfContentStream::OpSetFont(const CPdfOperator& op)
{
    const IPdfObject* name = op.GetOperand(0);
    double size = 0;
    // Everything is checked before the state changes, so font and size change together or not at
    // all. A page without a Font dictionary has no m_fonts, and Tf does nothing there.
    if (!name || name->GetType() != PdfObjectType::Name || !NumberOperand(op, 1, size) || !m_fonts)
        return;
    // A tag that names no font keeps the previous font and size.
    CPdfFont* font =
        ContentFontAccess::FindByTag(m_fonts->GetSet(), static_cast<const CPdfName&>(*name).GetName());
    if (!font)
        return;
    m_state->font = font;
    m_state->fontSize = size;
}

// ShowStrings takes the whole operator, which lets Tj, TJ and both quote operators share it.
void CPdfContentStream::OpShow(const CPdfOperator& op)
{
    ShowStrings(op);
}

void CPdfContentStream::OpNextLineShow(const CPdfOperator& op)
{
    // The move comes first, so that the string is placed on the new line.
    OpNextLine(op);
    ShowStrings(op);
}

void CPdfContentStream::OpSpacingNextLineShow(const CPdfOperator& op)
{
    // Word spacing is the first operand and character spacing the second. Both stay in the state
    // for later text. If either is no number, its old value stays and the string is still shown.
    NumberOperand(op, 0, m_state->wordSpacing);
    NumberOperand(op, 1, m_state->charSpacing);
    OpNextLine(op);
    ShowStrings(op);
}

void CPdfContentStream::OpShowArray(const CPdfOperator& op)
{
    // The numbers of the array only adjust the spacing; the run tracking
    // places the strings one after another.
    ShowStrings(op);
}
