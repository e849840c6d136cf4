#pragma once

#include <vector>

class CPdfContentStream;
class CPdfString;

// The strings the page's text operators show, in the order the
// interpreter numbered them (show index i is the i-th string).
std::vector<CPdfString*> CollectShownStrings(CPdfContentStream& stream);

// Rebuilds every shown string from its text items: composite codes as four
// upper-case hex digits, simple codes as bytes; replaced characters carry
// their new codes, removed ones are left out.
void ApplyTextChanges(CPdfContentStream& stream);
