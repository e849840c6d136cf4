// The whole branding road on arbitrary bytes, as the console runs it: load
// the bytes as a document, search the tags of the three delimiter pairs,
// replace every tag found, compress and save, then load the saved copy
// again. A PdfExcpt while branding is a clean refusal of a bad file;
// anything else (a crash, a sanitizer report, a hang, a saved copy that
// does not load) is a bug.
#include "fuzz/targets/FuzzTargets.h"

#include "pdf/base/PdfExcpt.h"
#include "pdf/document/PdfDocument.h"
#include "pdf/search/TagBranding.h"

#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// Replacement values: empty (a tag with an empty default), short, and one
// longer than most tags, with characters that need escaping in strings.
const wchar_t* const kValues[] = {L"", L"X", L"Jane (Doe) \\ http://example.com/?a=1&b=\u00e9"};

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
    CTagBranding branding(&callback);
    if (!branding.Load(input))
        return false;
    Check(branding.Search());

    std::vector<std::pair<size_t, const std::wstring*>> values;
    std::vector<std::wstring> texts(std::begin(kValues), std::end(kValues));
    for (size_t i = 0; i < branding.GetResults().size(); ++i)
        values.emplace_back(i, &texts[i % texts.size()]);
    branding.Brand(branding.MakeRequests(values), output);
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
