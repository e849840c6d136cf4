// Splitting decoded content bytes into operators and operands.
#include "pdf/base/PdfBudget.h"
#include "pdf/base/PdfExcpt.h"
#include "pdf/base/PdfLexer.h"
#include "pdf/content/InlineImage.h"
#include "pdf/content/PdfContentStream.h"
#include "pdf/objects/PdfArray.h"
#include "pdf/objects/PdfDictionary.h"
#include "pdf/objects/PdfName.h"
#include "pdf/objects/PdfNumeric.h"
#include "pdf/objects/PdfString.h"

static const char* const kParseContext = "CPdfContentStream::ParseFromBuf()";

// Bytes a content stream's inline images may inflate to find where their
// data ends; past it, their ends are found by scanning. Real inline images
// are small.
static constexpr size_t kInlineImageInflateBudget = size_t(64) << 20;

namespace {

// An operand parser always reads at least one byte; anything else would
// stall the scan.
int Advance(int consumed)
{
    if (consumed <= 0)
        throw PdfExcpt(kParseContext, "Operand parser made no progress");
    return consumed;
}

int KeywordLength(const char* buf, int length, int from)
{
    int end = from;
    while (end < length) {
        const auto c = static_cast<unsigned char>(buf[end]);
        if (CPdfLexer::IsWhiteSpace(c) || CPdfLexer::IsDelimiter(c))
            break;
        ++end;
    }
    return end - from;
}

} // namespace

std::unique_ptr<CPdfContentStream> CPdfContentStream::ParseFromBuf(const char* buf, int length, int page)
{
    auto stream = std::make_unique<CPdfContentStream>(page);
    std::vector<std::unique_ptr<IPdfObject>> pending;
    size_t inflateBudget = kInlineImageInflateBudget;
    // The values inside the operands' arrays and dictionaries (a TJ array of
    // millions of numbers) count with the operators and operands.
    CPdfWorkMeter valuesMeter;
    CPdfWorkMeter::Scope metered(valuesMeter);
    int p = 0;
    while (p < length) {
        const auto c = static_cast<unsigned char>(buf[p]);
        const int left = length - p;
        int consumed = 0;
        if (CPdfLexer::StartsWith(buf, length, p, "BT") || CPdfLexer::StartsWith(buf, length, p, "ET")) {
            // No delimiter needed after these two: "ETq" is ET then q.
            auto op = std::make_unique<CPdfOperator>(std::string(buf + p, 2));
            op->TakeOperands(pending);
            stream->m_operators.push_back(std::move(op));
            p += 2;
        } else if (CPdfLexer::IsWhiteSpace(c) || c == '%') {
            p = CPdfLexer::SkipWhiteSpaceAndComments(buf, length, p);
        } else if (CPdfLexer::StartsWith(buf, length, p, "BI")) {
            bool guessed = false;
            const int end = CInlineImage::FindEnd(buf, length, p + 2, inflateBudget, guessed);
            if (end < 0)
                throw PdfExcpt(kParseContext, "Invalid inline image");
            auto image = std::make_unique<CInlineImage>();
            image->SetData(buf + p + 2, end - (p + 2));
            image->SetEndGuessed(guessed);
            pending.clear(); // operands before an inline image have no meaning
            stream->m_operators.push_back(std::move(image));
            p = end + 2;
        } else if (c == '/') {
            pending.push_back(CPdfName::ParseFromBuf(buf + p, left, consumed));
            p += Advance(consumed);
        } else if (c == '+' || c == '-' || c == '.' || CPdfLexer::IsDigit(c)) {
            pending.push_back(CPdfNumeric::ParseFromBuf(buf + p, left, consumed));
            p += Advance(consumed);
        } else if (CPdfLexer::StartsWith(buf, length, p, "<<")) {
            pending.push_back(CPdfDictionary::ParseFromBuf(buf + p, left, consumed));
            p += Advance(consumed);
        } else if (c == '<' || c == '(') {
            pending.push_back(CPdfString::ParseFromBuf(buf + p, left, consumed));
            p += Advance(consumed);
        } else if (c == '[') {
            pending.push_back(CPdfArray::ParseFromBuf(buf + p, left, consumed));
            p += Advance(consumed);
        } else {
            const int keyword = KeywordLength(buf, length, p);
            if (keyword == 0) {
                // A stray ")", "]", ">", "{" or "}": it can start nothing, so
                // it is dropped and the scan moves on.
                ++p;
                continue;
            }
            auto op = std::make_unique<CPdfOperator>(std::string(buf + p, static_cast<size_t>(keyword)));
            op->TakeOperands(pending);
            stream->m_operators.push_back(std::move(op));
            p += keyword;
        }
        if (p > length)
            throw PdfExcpt(kParseContext, "Operand parser read past the end of the content");
        CheckBudget(kParseContext, PdfBudget::Kind::PageOperators,
                    stream->m_operators.size() + pending.size() +
                        valuesMeter.Spent(PdfBudget::Kind::ObjectElements));
    }
    return stream;
}
