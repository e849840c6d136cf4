#pragma once

#include <unordered_map>
#include <vector>

class CPdfXRef;

// The decoded data of one object stream with its table of members (object
// number and offset, counted from /First).
class CPdfObjStmBytes {
public:
    // Fetches and decodes object stream `number`; IsOk() tells whether its
    // /N, /First and number/offset pairs were readable.
    CPdfObjStmBytes(CPdfXRef* xref, int number);

    bool IsOk() const { return m_ok; }
    int GetNumber() const { return m_number; }
    int GetCount() const { return static_cast<int>(m_numbers.size()); }
    int GetFirst() const { return m_first; }
    const std::vector<unsigned char>& GetData() const { return m_data; }
    int GetMemberNumber(int index) const { return m_numbers[index]; }
    int GetMemberOffset(int index) const { return m_offsets[index]; }
    // The index of the member that holds object `number`: `index` (what the
    // cross-reference entry says) when the member there has that number,
    // else the first member listed with it; -1 when none does. The list is
    // what counts, and writers do get the entry's index wrong. An object
    // stream that lists itself holds no such member.
    int FindMember(int index, int number) const;
    // Bytes [begin, end) of member `index` in the data: from /First + offset
    // to the nearest offset of another member after it, the last one to the
    // end. False when the range lies outside the data.
    bool GetMemberRange(int index, int& begin, int& end) const;

private:
    int m_number;
    std::vector<unsigned char> m_data;
    int m_first = 0;
    std::vector<int> m_numbers;
    std::vector<int> m_offsets;
    std::vector<int> m_sortedOffsets;
    std::unordered_map<int, int> m_firstIndexOf; // object number -> first member listing it
    bool m_ok = false;
};
