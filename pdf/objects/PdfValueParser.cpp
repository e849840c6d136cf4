/*
 * Picks the object class from a value's first byte and passes that class's ParseFromBuf the same
 * buffer, leaving it to set consumed. Parse hands depth on unchanged, to arrays and dictionaries
 * only, and does not test it; the limit is enforced by CheckDepth, a separate call.
 */
#include "pdf/objects/PdfValueParser.h"

#include "pdf/base/PdfBudget.h"

#include "pdf/base/PdfExcpt.h"
#include "pdf/base/PdfLexer.h"
#include "pdf/objects/PdfArray.h"
#include "pdf/objects/PdfBoolean.h"
#include "pdf/objects/PdfDictionary.h"
#include "pdf/objects/PdfIndirectRef.h"
#include "pdf/objects/PdfName.h"
#include "pdf/objects/PdfNull.h"
#include "pdf/objects/PdfNumeric.h"
#include "pdf/objects/PdfString.h"

std::unique_ptr<IPdfObject> CPdfValueParser::Parse(const char* buf, int length, int& consumed, int depth,
                                                   const char* context)
{
    // Must come before buf[0] is read, as an empty buffer has no first byte.
    if (length <= 0)
        throw PdfExcpt(context, "Unrecognized object found");
    // Every value inside an array or dictionary counts: an object stream of
    // a few kilobytes can hold millions of them.
    CPdfWorkMeter::SpendCurrent(context, PdfBudget::Kind::ObjectElements, 1);
    const auto first = static_cast<unsigned char>(buf[0]);
    switch (first) {
    case '<':
        // "<<" opens a dictionary, "<48" a hex string; a lone "<" at the buffer's end goes to the
        // string parser.
        if (length > 1 && buf[1] == '<')
            return CPdfDictionary::ParseFromBuf(buf, length, consumed, depth);
        return CPdfString::ParseFromBuf(buf, length, consumed);
    case '(':
        return CPdfString::ParseFromBuf(buf, length, consumed);
    case '/':
        return CPdfName::ParseFromBuf(buf, length, consumed);
    case '[':
        return CPdfArray::ParseFromBuf(buf, length, consumed, depth);
    case 'f':
    case 't':
        return CPdfBoolean::ParseFromBuf(buf, length, consumed);
    case 'n':
        return CPdfNull::ParseFromBuf(buf, length, consumed);
    default:
        break;
    }
    if (CPdfLexer::IsDigit(first) || first == '+' || first == '-' || first == '.') {
        // Tried before the number: "12 0 R" also starts as a number, and would otherwise be read
        // as 12 with "0 R" left over. Null means no reference.
        if (auto ref = CPdfIndirectRef::ParseFromBuf(buf, length, consumed, true))
            return ref;
        return CPdfNumeric::ParseFromBuf(buf, length, consumed);
    }
    throw PdfExcpt(context, "Unrecognized object found");
}

void CPdfValueParser::CheckDepth(int depth, const char* context)
{
    // Depth 255 passes, 256 throws.
    if (depth >= kMaxNestingDepth)
        throw PdfExcpt(context, "Objects nested too deeply");
}
