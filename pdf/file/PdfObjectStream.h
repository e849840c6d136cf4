#pragma once

#include <unordered_map>
#include <vector>

#include "pdf/lowlevel/PdfObject2.h"

class CPdfXRef;

// The members of one object stream, parsed, for CPdfXRef::Fetch.
class CPdfObjectStream {
public:
    CPdfObjectStream(CPdfXRef* xref, int number);

    int GetNumber() const { return m_number; }
    int GetCount() const { return static_cast<int>(m_numbers.size()); }
    // The member holding object `number`: the one at `index` when it is
    // listed with that number, else the first one listed with it; Null when
    // none is (see CPdfObjStmBytes::FindMember).
    CPdfObject2& GetObject(int index, int number, CPdfObject2& out) const;

private:
    int m_number;
    std::vector<int> m_numbers;
    std::vector<CPdfObject2> m_objects;
    std::unordered_map<int, int> m_firstIndexOf;
};
