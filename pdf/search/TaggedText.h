#pragma once

#include "pdf/search/PdfSearchResult.h"

#include <string>

class CPdfContentStream;

// Appends one page-text result per tag in the page's text (reading order,
// look-alike delimiter characters normalised).
void GetTaggedText(CPdfContentStream& stream, const std::wstring& openBracket,
                   const std::wstring& closeBracket, CPdfSearchResults& results);
