/*
 * Decodes one object stream into memory and turns its leading integer pairs into a table from
 * object number to byte range. The constructor does all the work, and each early return leaves
 * m_ok false, so IsOk() must be asked before the table is used. A lookup then takes two steps:
 * FindMember picks an index, and GetMemberRange turns it into bounds in the decoded data. Decoded
 * bytes are charged to the xref while they arrive, so a PdfExcpt can leave the constructor.
 */
#include "pdf/file/PdfObjStmBytes.h"

#include <algorithm>

#include "pdf/file/PdfXRef.h"
#include "pdf/lowlevel/PdfDictionary2.h"
#include "pdf/lowlevel/PdfMemoryStream.h"
#include "pdf/lowlevel/PdfParser2.h"
#include "pdf/lowlevel/PdfStream2.h"

namespace {

// Largest decoded object stream we hold in memory. Real ones are far
// smaller; a compression bomb must not take all memory.
constexpr size_t kMaxDecodedBytes = size_t(1) << 27;
// Decoded bytes are reported to the reader's budget in steps of this size.
constexpr size_t kChargeStep = size_t(1) << 20;

} // namespace

CPdfObjStmBytes::CPdfObjStmBytes(CPdfXRef* xref, int number) : m_number(number)
{
    CPdfObject2 object;
    xref->Fetch(number, 0, object);
    if (!object.IsStream())
        return;
    CPdfStream2* stream = object.GetStream();
    CPdfDictionary2* dict = stream->GetDict();
    if (!dict)
        return;
    CPdfObject2 value;
    if (!dict->Lookup("N", value).IsInt())
        return;
    const int count = value.GetInt();
    if (count < 0)
        return;
    // With /N 0 a missing /First does no harm: the header is empty and the stream is accepted
    // without members.
    if (count > 0) {
        if (!dict->Lookup("First", value).IsInt() || value.GetInt() < 0)
            return;
        m_first = value.GetInt();
    }

    stream->Reset();
    size_t charged = 0;
    for (int c = stream->GetChar(); c != kEndOfData; c = stream->GetChar()) {
        if (m_data.size() >= kMaxDecodedBytes)
            return;
        m_data.push_back(static_cast<unsigned char>(c));
        // Charging during the loop stops a file over budget early. A stream of 2.5 MiB is charged
        // 1, 1 and, after the loop, 0.5 MiB.
        if (m_data.size() - charged >= kChargeStep) {
            xref->ChargeObjectStreamBytes(m_data.size() - charged);
            charged = m_data.size();
        }
    }
    xref->ChargeObjectStreamBytes(m_data.size() - charged);

    // The number/offset pairs sit in the first /First bytes.
    const int headerLength = std::min<long long>(m_first, static_cast<long long>(m_data.size()));
    // The parser sees the header alone, so a table shorter than /N fails instead of taking
    // integers from the first member as further pairs.
    CPdfParser2 parser(nullptr, new CPdfMemoryStream(m_data.data(), 0, headerLength));
    for (int i = 0; i < count; ++i) {
        if (!parser.GetCurrent().IsInt() || !parser.GetNext().IsInt()) {
            m_numbers.clear();
            m_offsets.clear();
            return;
        }
        m_numbers.push_back(parser.GetCurrent().GetInt());
        m_offsets.push_back(parser.GetNext().GetInt());
        parser.Shift();
        parser.Shift();
    }
    m_sortedOffsets = m_offsets;
    std::sort(m_sortedOffsets.begin(), m_sortedOffsets.end());
    // emplace keeps an existing key, so the first of several members with one number wins.
    for (int i = 0; i < count; ++i)
        m_firstIndexOf.emplace(m_numbers[static_cast<size_t>(i)], i);
    m_ok = true;
}

int CPdfObjStmBytes::FindMember(int index, int number) const
{
    if (number == m_number)
        return -1;
    if (index >= 0 && index < GetCount() && m_numbers[static_cast<size_t>(index)] == number)
        return index;
    const auto found = m_firstIndexOf.find(number);
    return found == m_firstIndexOf.end() ? -1 : found->second;
}

bool CPdfObjStmBytes::GetMemberRange(int index, int& begin, int& end) const
{
    if (index < 0 || index >= GetCount())
        return false;
    const long long size = static_cast<long long>(m_data.size());
    const int offset = m_offsets[static_cast<size_t>(index)];
    // Summed as long long, since /First and an offset may each be near INT_MAX. With /First 20,
    // offsets 0, 30, 10 and 100 bytes of data, member 0 is [20, 30), member 1 [50, 100) and member
    // 2 [30, 50).
    const long long from = static_cast<long long>(m_first) + offset;
    long long to = size;
    // Members are listed in any order; the next one in the data ends this one.
    const auto next = std::upper_bound(m_sortedOffsets.begin(), m_sortedOffsets.end(), offset);
    if (next != m_sortedOffsets.end())
        to = std::min(static_cast<long long>(m_first) + *next, size);
    // An offset past the data fails here; an empty range passes.
    if (from < 0 || from > to)
        return false;
    begin = static_cast<int>(from);
    end = static_cast<int>(to);
    return true;
}
