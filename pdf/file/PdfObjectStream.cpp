/*
 * Parses all members of an object stream at once and keeps them for lookup by number. The
 * constructor borrows the decoded bytes from a temporary CPdfObjStmBytes, and GetObject copies out
 * the chosen member. If the stream is unreadable the lists stay empty and every lookup gives null.
 */
#include "pdf/file/PdfObjectStream.h"
#include "pdf/file/PdfXRef.h"

#include "pdf/file/PdfObjStmBytes.h"
#include "pdf/lowlevel/PdfMemoryStream.h"
#include "pdf/lowlevel/PdfParser2.h"

CPdfObjectStream::CPdfObjectStream(CPdfXRef* xref, int number) : m_number(number)
{
    const CPdfObjStmBytes bytes(xref, number);
    if (!bytes.IsOk())
        return;
    const unsigned char* data = bytes.GetData().data();
    for (int i = 0; i < bytes.GetCount(); ++i) {
        CPdfObject2 member;
        int begin = 0;
        int end = 0;
        // A member that claims the stream's own number is no object: left null.
        if (bytes.GetMemberNumber(i) != number && bytes.GetMemberRange(i, begin, end)) {
            // Members are not decrypted one by one: the object stream was
            // decrypted as a whole.
            CPdfParser2 parser(xref, new CPdfMemoryStream(data, begin, end - begin));
            // The PDF format allows no stream objects inside an object stream.
            parser.SetAllowStreams(false);
            parser.ReadObject(member);
        } else {
            member.InitNull();
        }
        // Unreadable members are stored as null too, so that positions here match the indexes in
        // cross-reference entries.
        m_numbers.push_back(bytes.GetMemberNumber(i));
        m_objects.push_back(std::move(member));
        m_firstIndexOf.emplace(bytes.GetMemberNumber(i), i);
    }
}

CPdfObject2& CPdfObjectStream::GetObject(int index, int number, CPdfObject2& out) const
{
    if (number == m_number)
        return out.InitNull();
    // The entry's index is only a hint; a wrong one falls back to the lookup by number.
    if (index < 0 || index >= GetCount() || m_numbers[static_cast<size_t>(index)] != number) {
        const auto found = m_firstIndexOf.find(number);
        if (found == m_firstIndexOf.end())
            return out.InitNull();
        index = found->second;
    }
    out = m_objects[static_cast<size_t>(index)];
    return out;
}
