#include "pdf/search/FontReplacement.h"

#include "pdf/base/PdfExcpt.h"
#include "pdf/document/PdfDocument.h"

struct CPdfFontReplacement::Impl {
    explicit Impl(CPdfDocument& document) : document(document) {}
    CPdfDocument& document;
    int replaced = 0;
};

CPdfFontReplacement::CPdfFontReplacement(CPdfDocument& document, const std::string& /*trueTypePath*/,
                                         const std::string& /*metricsPath*/)
    : m_impl(std::make_unique<Impl>(document))
{
}

CPdfFontReplacement::~CPdfFontReplacement() = default;

void CPdfFontReplacement::ReplaceFont(const CPdfSearchResult& /*result*/) {}

bool CPdfFontReplacement::Finish()
{
    throw PdfExcpt("CPdfFontReplacement::Finish()", "Font replacement is not available");
}

int CPdfFontReplacement::GetReplacedCount() const
{
    return m_impl->replaced;
}
