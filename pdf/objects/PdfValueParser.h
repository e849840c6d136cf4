#pragma once

#include "pdf/objects/PdfObject.h"

#include <memory>

// The value parser of arrays and dictionaries: chooses the object class by
// the first byte.
class CPdfValueParser {
public:
    // Deepest nesting of arrays and dictionaries the parser accepts; hostile
    // files must not exhaust the stack.
    static constexpr int kMaxNestingDepth = 256;

    // Parses the value at the start of buf. depth is the nesting level the
    // value would have; context names the enclosing container for errors.
    static std::unique_ptr<IPdfObject> Parse(const char* buf, int length, int& consumed, int depth,
                                             const char* context);

    // Throws PdfExcpt(context) when a container at depth is nested too deeply.
    static void CheckDepth(int depth, const char* context);
};
