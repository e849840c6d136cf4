#pragma once

#include "pdf/search/PdfSearchResult.h"

class CPdfContentStream;

// Appends one page-text result per tag in the page's text (reading order,
// look-alike delimiter characters normalised). The results share the
// delimiters given and the texts of `pools`.
void GetTaggedText(CPdfContentStream& stream, const CSharedWText& openBracket,
                   const CSharedWText& closeBracket, CResultTextPools& pools, CPdfSearchResults& results);
