#pragma once

#include <vector>

#include "pdf/lowlevel/PdfObject2.h"

class CPdfXRef;

// The members of one object stream, parsed, for CPdfXRef::Fetch.
class CPdfObjectStream {
public:
    CPdfObjectStream(CPdfXRef* xref, int number);

    int GetNumber() const { return m_number; }
    int GetCount() const { return static_cast<int>(m_numbers.size()); }
    // The member at `index` when its recorded number is `number`, else Null.
    CPdfObject2& GetObject(int index, int number, CPdfObject2& out) const;

private:
    int m_number;
    std::vector<int> m_numbers;
    std::vector<CPdfObject2> m_objects;
};
