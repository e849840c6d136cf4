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
        if (bytes.GetMemberRange(i, begin, end)) {
            // Members are not decrypted one by one: the object stream was
            // decrypted as a whole.
            CPdfParser2 parser(xref, new CPdfMemoryStream(data, begin, end - begin));
            parser.SetAllowStreams(false);
            parser.ReadObject(member);
        } else {
            member.InitNull();
        }
        m_numbers.push_back(bytes.GetMemberNumber(i));
        m_objects.push_back(std::move(member));
    }
}

CPdfObject2& CPdfObjectStream::GetObject(int index, int number, CPdfObject2& out) const
{
    if (index < 0 || index >= GetCount() || m_numbers[index] != number)
        return out.InitNull();
    out = m_objects[index];
    return out;
}
