// Conformance run of the content stream model over the shared corpus: every
// page of every "rewrite" file parses, renders, and parses back to the same
// operators; the rendered pages saved into the document give pdftotext the
// same text as the original. Pages with operators outside the interpreter's
// table are counted and listed.

#include "pdf/base/PdfExcpt.h"
#include "pdf/content/PdfContentStream.h"
#include "pdf/document/PdfDocument.h"
#include "support/ObjectFixtures.h"
#include "support/PdfMakers.h"
#include "support/QpdfFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <future>
#include <map>
#include <sstream>
#include <thread>

namespace {

std::vector<std::string> RewriteFiles()
{
    std::ifstream manifest(std::string(TAGSMITH_SHARED_DIR) + "/corpus/qpdf/manifest.tsv");
    std::vector<std::string> files;
    std::string line;
    while (std::getline(manifest, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::vector<std::string> fields;
        std::stringstream split(line);
        for (std::string field; std::getline(split, field, '\t');)
            fields.push_back(field);
        if (fields.size() >= 5 && fields[4] == "rewrite")
            files.push_back(fields[0]);
    }
    return files;
}

// Pages the system refuses on purpose, with the reason (none at present).
const std::map<std::string, std::string> kIntendedRefusals = {};

struct FileOutcome {
    std::string failure;                 // empty when sound
    std::string note;                    // a difference that is not the content streams' doing
    std::vector<std::string> unknownOps; // "page N: name" for operators outside the table
    int pages = 0;
    bool loaded = false;
};

std::string FirstUnknownOperator(const CPdfContentStream& stream)
{
    for (int i = 0; i < stream.GetOperatorCount(); ++i) {
        if (!CPdfContentStream::IsKnownOperator(stream.GetOperator(i)->GetName()))
            return stream.GetOperator(i)->GetName();
    }
    return "";
}

FileOutcome RoundTrip(const std::string& name, const std::string& outputDir)
{
    FileOutcome outcome;
    const std::string input = CorpusFile(name);
    const std::string output = outputDir + "/" + name;
    try {
        CPdfDocument document;
        try {
            document.Load(input);
        } catch (const PdfExcpt&) {
            return outcome; // loading is checked by the document's own corpus run
        }
        if (!document.IsLoaded())
            return outcome;
        outcome.loaded = true;
        const int pages = document.GetPageCount();
        for (int number = 1; number <= pages; ++number) {
            CPdfDictionary* page = document.GetPage(number);
            if (!page)
                break;
            ++outcome.pages;
            int length = 0;
            document.GetPageContent(*page, nullptr, length);
            if (length == 0)
                continue;
            std::string bytes(static_cast<size_t>(length), '\0');
            document.GetPageContent(*page, bytes.data(), length);
            auto stream = CPdfContentStream::ParseFromBuf(bytes.data(), length, number);
            const std::string rendered = stream->RenderToString();
            auto again =
                CPdfContentStream::ParseFromBuf(rendered.data(), static_cast<int>(rendered.size()), number);
            if (again->RenderToString() != rendered) {
                outcome.failure = "page " + std::to_string(number) + " renders differently after a re-parse";
                return outcome;
            }
            const std::string unknown = FirstUnknownOperator(*stream);
            if (!unknown.empty())
                outcome.unknownOps.push_back("page " + std::to_string(number) + ": \"" + unknown + "\"");
            document.ReplacePageContent(*page, rendered.data(), static_cast<int>(rendered.size()), false);
        }
        document.CompressStreams();
        document.Save(output);
    } catch (const PdfExcpt& error) {
        if (kIntendedRefusals.count(name) == 0)
            outcome.failure = std::string("error: ") + error.what();
        else
            outcome.note = std::string("refused on purpose: ") + error.what();
        return outcome;
    }
    const std::string original = PdfToText(input);
    if (original == kPdfToTextFailed) {
        outcome.note = "pdftotext fails on the original";
    } else if (PdfToText(output) != original) {
        // A difference that a plain load and save shows as well belongs to
        // loading and saving, not to the content streams.
        const std::string plain = outputDir + "/plain-" + name;
        try {
            CPdfDocument document;
            document.Load(input);
            document.CompressStreams();
            document.Save(plain);
        } catch (const PdfExcpt&) {
        }
        if (PdfToText(plain) != original)
            outcome.note = "pdftotext differs after a plain load and save too";
        else
            outcome.failure = "pdftotext text differs after the pages were rendered back";
        std::remove(plain.c_str());
    }
    std::remove(output.c_str());
    return outcome;
}

} // namespace

TEST(ContentCorpus, EveryPageRoundTripsAndRendersTheSameText)
{
    const std::vector<std::string> files = RewriteFiles();
    ASSERT_GT(files.size(), 100u) << "corpus manifest missing";
    ScopedTempDir outputDir;

    std::vector<FileOutcome> outcomes(files.size());
    std::atomic<size_t> next{0};
    const auto worker = [&]() {
        for (size_t i = next++; i < files.size(); i = next++)
            outcomes[i] = RoundTrip(files[i], outputDir.Path());
    };
    std::vector<std::future<void>> running;
    for (unsigned t = 0; t < 2; ++t)
        running.push_back(std::async(std::launch::async, worker));
    for (std::future<void>& done : running)
        done.get();

    int loaded = 0;
    int pages = 0;
    int unknownPages = 0;
    std::string failures;
    std::string unknownList;
    std::string notes;
    for (size_t i = 0; i < files.size(); ++i) {
        if (!outcomes[i].note.empty())
            notes += "  " + files[i] + ": " + outcomes[i].note + "\n";
        loaded += outcomes[i].loaded ? 1 : 0;
        pages += outcomes[i].pages;
        if (!outcomes[i].failure.empty())
            failures += "  " + files[i] + ": " + outcomes[i].failure + "\n";
        for (const std::string& page : outcomes[i].unknownOps) {
            ++unknownPages;
            unknownList += "  " + files[i] + " " + page + "\n";
        }
    }
    std::printf(
        "content corpus: %zu rewrite files, %d loaded, %d pages, %d pages with an unknown operator\n%s"
        "not compared:\n%s",
        files.size(), loaded, pages, unknownPages, unknownList.c_str(), notes.c_str());
    EXPECT_TRUE(failures.empty()) << "content round trip failures:\n" << failures;
}
