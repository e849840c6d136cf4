#include "pdf/search/PdfSearchResult.h"

// Out of line so the vtables live in one place.
CPdfSearchResult::~CPdfSearchResult() = default;
CHyperlinkResult::~CHyperlinkResult() = default;
CAnnotatedHyperlink::~CAnnotatedHyperlink() = default;
CPlainTextHyperlink::~CPlainTextHyperlink() = default;
