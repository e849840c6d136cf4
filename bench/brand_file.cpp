// The console's branding job on one file, run straight on the library: no
// worker thread and no 500 ms state polling, so bench/run can tell the
// library's time from the console's. Every tag found must have a value.
// Usage: brand_file IN OUT TAG VALUE [TAG VALUE...]

#include "pdf/base/PdfExcpt.h"
#include "pdf/document/PdfDocument.h"
#include "pdf/search/PdfDocumentSearch.h"
#include "pdf/search/PdfReplacementRequest.h"
#include "pdf/search/PdfSearchResult.h"

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

std::wstring Widen(const char* text)
{
    std::wstring wide;
    for (const char* c = text; *c; ++c)
        wide += static_cast<wchar_t>(static_cast<unsigned char>(*c));
    return wide;
}

std::vector<CPdfSearchRequest> DelimiterPairs()
{
    static const char* const kPairs[][2] = {{"-8-", "-8-"}, {"{--", "--}"}, {"8-", "-8"}};
    std::vector<CPdfSearchRequest> requests;
    for (const auto& pair : kPairs) {
        CPdfSearchRequest request;
        request.openBracket = pair[0];
        request.closeBracket = pair[1];
        requests.push_back(request);
    }
    return requests;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 5 || argc % 2 == 0) {
        std::fprintf(stderr, "usage: %s IN OUT TAG VALUE [TAG VALUE...]\n", argv[0]);
        return 2;
    }
    std::map<std::wstring, std::wstring> values;
    for (int i = 3; i + 1 < argc; i += 2)
        values[Widen(argv[i])] = Widen(argv[i + 1]);
    try {
        CPdfDocument document;
        document.Load(argv[1]);
        CPdfSearchResults results;
        if (!CPdfDocumentSearch(document).Search(results, DelimiterPairs()))
            return 1;
        std::vector<CPdfReplacementRequest> requests;
        requests.reserve(results.size());
        for (const auto& result : results) {
            auto value = values.find(result->text);
            if (value == values.end()) {
                std::fprintf(stderr, "no value for a tag found in the file\n");
                return 1;
            }
            requests.emplace_back(*result);
            requests.back().replacement = value->second;
        }
        document.SetProducer("Tessaril Zereduvav");
        CPdfDocumentSearch(document).Replace(requests);
        document.CompressStreams();
        document.Save(argv[2]);
        std::printf("%zu tags replaced\n", requests.size());
    } catch (const PdfExcpt& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
