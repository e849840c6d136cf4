/*
 * Turns PDF text, files and pages into values that tests can compare. A literal body is parsed and
 * cloned, and a renderable object is turned back into a string. For whole files, qpdf first writes
 * a plain layout, and the offsets of its cross-reference entries then decide where the bytes of
 * each object are cut. Rendering, qpdf runs and page lookup record a gtest failure and then return
 * an empty or false result, so the test goes on and the caller has to check what it gets.
 */
#include "support/ObjectFixtures.h"

#include "pdf/base/PdfExcpt.h"
#include "pdf/document/PdfDocument.h"
#include "pdf/objects/PdfIndirect.h"
#include "support/QpdfFixtures.h"

#include <algorithm>
#include <cstdlib>

std::unique_ptr<IPdfObject> ParseBody(std::string_view body)
{
    const std::string text = "1 0 obj" + std::string(body) + "endobj";
    auto indirect = CPdfIndirect::ParseFromBuf(1, 0, text.data(), static_cast<int>(text.size()));
    IPdfObject* object = indirect->GetObject();
    // The caller gets its own copy because the parsed holder goes out of scope here.
    return object ? object->Clone() : nullptr;
}

std::string Rendered(const IPdfObject& object)
{
    const auto* renderable = dynamic_cast<const IPdfRenderable*>(&object);
    if (renderable == nullptr) {
        ADD_FAILURE() << "object of type " << static_cast<int>(object.GetType()) << " is not renderable";
        return {};
    }
    return renderable->RenderToString();
}

::testing::AssertionResult ThrowsPdfExcpt(const std::function<void()>& action, std::string_view context,
                                          std::string_view message)
{
    // Context and message must both match exactly. Exceptions of other types are not caught here
    // and pass on to the caller.
    try {
        action();
    } catch (const PdfExcpt& e) {
        if (e.GetContext() == context && e.GetMessage() == message)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "threw \"" << e.what() << "\", expected \"" << context << ": " << message << "\"";
    }
    return ::testing::AssertionFailure()
           << "did not throw, expected \"" << context << ": " << message << "\"";
}

bool CutObjectsWithQpdf(const std::string& input, const std::string& output, std::vector<CutObject>& objects,
                        std::string& trailer, const std::string& qpdfOptions)
{
    const CommandResult rewrite = RunCommand("qpdf --object-streams=disable " + qpdfOptions + " " +
                                             ShellQuote(input) + " " + ShellQuote(output) + " 2>&1");
    // qpdf exits with 3 when it wrote the file but had warnings, so that counts as success.
    if (rewrite.exitCode != 0 && rewrite.exitCode != 3) {
        ADD_FAILURE() << "qpdf could not rewrite " << input << ": " << rewrite.output;
        return false;
    }
    const CommandResult shown = RunCommand("qpdf --show-object=trailer " + ShellQuote(output));
    if (shown.exitCode != 0) {
        ADD_FAILURE() << "qpdf could not show the trailer of " << output;
        return false;
    }
    trailer = shown.output;

    const std::string bytes = ReadFileBytes(output);
    const size_t startxref = bytes.rfind("startxref");
    if (startxref == std::string::npos) {
        ADD_FAILURE() << "no startxref in " << output;
        return false;
    }
    // Skips the nine letters of the keyword; atoll then passes over the line break and stops after
    // the digits.
    const long long tableOffset = std::atoll(bytes.c_str() + startxref + 9);

    std::vector<XrefEntry> entries;
    for (const XrefEntry& entry : QpdfXref(output)) {
        if (entry.kind == 1)
            entries.push_back(entry);
    }
    // Cutting needs file order, since an object ends where the next begins: offsets 15 and 80 with
    // the table at 200 give pieces of 65 and 120 bytes.
    std::sort(entries.begin(), entries.end(),
              [](const XrefEntry& a, const XrefEntry& b) { return a.offset < b.offset; });
    objects.clear();
    for (size_t i = 0; i < entries.size(); ++i) {
        const long long end = i + 1 < entries.size() ? entries[i + 1].offset : tableOffset;
        objects.push_back({entries[i].number, entries[i].generation,
                           bytes.substr(size_t(entries[i].offset), size_t(end - entries[i].offset))});
    }
    std::sort(objects.begin(), objects.end(),
              [](const CutObject& a, const CutObject& b) { return a.number < b.number; });
    return !objects.empty();
}

std::string CorpusFile(const std::string& name)
{
    return std::string(TAGSMITH_SHARED_DIR) + "/corpus/qpdf/" + name;
}

std::string DecodedPageContent(CPdfDocument& document, int page)
{
    CPdfDictionary* dictionary = document.GetPage(page);
    if (!dictionary) {
        ADD_FAILURE() << "no page " << page;
        return std::string();
    }
    // The first call passes no buffer and serves to learn the length; the second fills a string of
    // that size.
    int length = 0;
    document.GetPageContent(*dictionary, nullptr, length);
    std::string bytes(static_cast<size_t>(length), '\0');
    document.GetPageContent(*dictionary, bytes.data(), length);
    return bytes;
}
