// The whole branding road on arbitrary bytes, as the console runs it: load
// the bytes as a document, search the tags of the three delimiter pairs,
// replace every tag found, compress and save, then load the saved copy
// again. A PdfExcpt while branding is a clean refusal of a bad file;
// anything else (a crash, a sanitizer report, a hang, a saved copy that
// does not load) is a bug.
#include "fuzz/targets/FuzzTargets.h"

#include "pdf/base/PdfExcpt.h"
#include "pdf/document/PdfDocument.h"
#include "pdf/search/PdfDocumentSearch.h"
#include "pdf/search/PdfReplacementRequest.h"
#include "pdf/search/PdfSearchRequest.h"
#include "pdf/search/PdfSearchResult.h"

#include <memory>
#include <string>
#include <vector>

namespace {

// The delimiter pairs the job controller searches with (app/TagsmithDoc.h);
// repeated here because the library and its fuzzers do not depend on app/.
struct DelimiterPair {
    const char* open;
    const char* close;
};
constexpr DelimiterPair kDelimiters[] = {{"-8-", "-8-"}, {"{--", "--}"}, {"8-", "-8"}};

// Replacement values: empty (a tag with an empty default), short, and one
// longer than most tags, with characters that need escaping in strings.
const wchar_t* const kValues[] = {L"", L"X", L"Jane (Doe) \\ http://example.com/?a=1&b=\u00e9"};

constexpr const char* kProducer = "Tessaril Zereduvav";

// What the console's job controller answers: go on, and no password (a
// protected file is given up, not an error).
class CFuzzCallback : public IPdfDocumentCallback {
public:
    bool OnProgress(const char*, int) override { return true; }
    bool OnPasswordNeeded(CPdfDocument*, std::string& password) override
    {
        password.clear();
        return false;
    }
};

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

// Loads, searches, replaces and saves; false when the input is refused.
bool Brand(const std::string& input, const std::string& output)
{
    CFuzzCallback callback;
    CPdfDocument document(&callback);
    document.Load(input, false);
    if (!document.IsLoaded())
        return false;

    std::vector<CPdfSearchRequest> requests;
    for (const DelimiterPair& pair : kDelimiters) {
        CPdfSearchRequest request;
        request.openBracket = pair.open;
        request.closeBracket = pair.close;
        request.page = 0;
        requests.push_back(request);
    }
    CPdfSearchResults results;
    Check(CPdfDocumentSearch(document).Search(results, requests));

    std::vector<CPdfReplacementRequest> replacements;
    for (size_t i = 0; i < results.size(); ++i) {
        CPdfReplacementRequest replacement(*results[i]);
        replacement.replacement = kValues[i % std::size(kValues)];
        replacements.push_back(std::move(replacement));
    }
    document.SetProducer(kProducer);
    CPdfDocumentSearch(document).Replace(replacements);
    document.CompressStreams();
    document.Save(output);
    return true;
}

} // namespace

int FuzzDocument(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    const std::string& input = FuzzTempPath("document_in");
    const std::string& output = FuzzTempPath("document_out");
    if (!WriteFuzzFile(input, data, size))
        return 0;
    try {
        if (!Brand(input, output))
            return 0;
    } catch (const PdfExcpt&) {
        return 0;
    }
    // What we saved must load again: a written file is never broken.
    try {
        CFuzzCallback callback;
        CPdfDocument saved(&callback);
        saved.Load(output, false);
        Check(saved.IsLoaded());
    } catch (const PdfExcpt&) {
        __builtin_trap();
    }
    return 0;
}
