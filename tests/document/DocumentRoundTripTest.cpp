// Conformance run over the shared corpus: every file that qpdf reads clean
// ("rewrite" in the manifest) is loaded, saved the way a branding job saves
// it, and the copy is checked with the outside tools: qpdf --check finds no
// error, the page count and the pdftotext text are those of the input.

#include "pdf/base/PdfExcpt.h"
#include "pdf/document/PdfDocument.h"
#include "support/ObjectFixtures.h"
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

// Files whose round trip fails a check on purpose, each with the exact
// outcome expected and the reason.
const char* const kDeletedObjectResurrected =
    "the update deletes the page content; pdftotext resurrects it from the input by rebuilding the "
    "table, qpdf sees no text in either file";
const char* const kInputUnreadableByPdftotext =
    "pdftotext cannot read the input, whose catalog sits in an object stream that lists itself; the copy "
    "gives the text qpdf reads in the input";

struct ExpectedFailure {
    const char* outcome;
    const char* reason;
};

const std::map<std::string, ExpectedFailure> kIntendedRefusals = {
    {"incremental-3.pdf", {"pdftotext text differs", kDeletedObjectResurrected}},
    {"object-stream-self-ref.pdf", {"pdftotext text differs", kInputUnreadableByPdftotext}},
};

struct CorpusEntry {
    std::string name;
    int pages = -1;
};

std::vector<CorpusEntry> RewriteFiles()
{
    std::ifstream manifest(std::string(TAGSMITH_SHARED_DIR) + "/corpus/qpdf/manifest.tsv");
    std::vector<CorpusEntry> files;
    std::string line;
    while (std::getline(manifest, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::vector<std::string> fields;
        std::stringstream split(line);
        for (std::string field; std::getline(split, field, '\t');)
            fields.push_back(field);
        if (fields.size() < 5 || fields[4] != "rewrite")
            continue;
        CorpusEntry entry{fields[0], -1};
        if (fields[2] != "-")
            entry.pages = std::stoi(fields[2]);
        files.push_back(entry);
    }
    return files;
}

// The job's callback when no one is there to type a password.
class NoPasswordCallback : public IPdfDocumentCallback {
public:
    bool OnProgress(const char*, int) override { return true; }
    bool OnPasswordNeeded(CPdfDocument*, std::string&) override { return false; }
};

// pdftotext takes minutes on a few corpus files; those are not compared.
const char* const kTextTimedOut = "<pdftotext timed out>";

std::string PdfText(const std::string& file)
{
    CommandResult result = RunCommand("timeout 30 pdftotext -q " + ShellQuote(file) + " - 2>/dev/null");
    if (result.exitCode == 124)
        return kTextTimedOut;
    return result.exitCode == 0 ? result.output : "<pdftotext failed>";
}

// Empty when the round trip of one file is sound, else what went wrong.
std::string RoundTrip(const CorpusEntry& entry, const std::string& outputDir)
{
    const std::string input = CorpusFile(entry.name);
    const std::string output = outputDir + "/" + entry.name;
    try {
        NoPasswordCallback callback;
        CPdfDocument document(&callback);
        document.Load(input);
        if (!document.IsLoaded())
            return "not loaded (password asked)";
        document.SetProducer("Tessaril Zereduvav");
        document.CompressStreams();
        document.Save(output);
    } catch (const PdfExcpt& error) {
        return std::string("refused: ") + error.what();
    }

    // One qpdf run for both: the page count is its last line.
    CommandResult check = RunCommand("qpdf --check --show-npages " + ShellQuote(output) + " 2>/dev/null");
    if (check.exitCode != 0 && check.exitCode != 3) {
        check = RunCommand("qpdf --check " + ShellQuote(output) + " 2>&1");
        return "qpdf --check failed (" + std::to_string(check.exitCode) + "): " + check.output.substr(0, 300);
    }
    std::string lastLine = check.output.substr(0, check.output.find_last_not_of('\n') + 1);
    lastLine = lastLine.substr(lastLine.find_last_of('\n') + 1);
    const int outputPages = std::atoi(lastLine.c_str());
    if (entry.pages >= 0 && outputPages != entry.pages)
        return "page count " + std::to_string(outputPages) + ", expected " + std::to_string(entry.pages);
    const std::string inputText = PdfText(input);
    if (inputText != kTextTimedOut && PdfText(output) != inputText)
        return "pdftotext text differs";
    std::remove(output.c_str());
    return "";
}

} // namespace

TEST(DocumentRoundTrip, RewriteCorpusFilesSurviveLoadAndSave)
{
    const std::vector<CorpusEntry> files = RewriteFiles();
    ASSERT_GT(files.size(), 100u) << "corpus manifest missing";
    ScopedTempDir outputDir;

    std::vector<std::string> failures(files.size());
    std::atomic<size_t> next{0};
    const auto worker = [&]() {
        for (size_t i = next++; i < files.size(); i = next++)
            failures[i] = RoundTrip(files[i], outputDir.Path());
    };
    const unsigned threads = std::max(2u, std::min(4u, std::thread::hardware_concurrency()));
    std::vector<std::future<void>> running;
    for (unsigned t = 0; t < threads; ++t)
        running.push_back(std::async(std::launch::async, worker));
    for (std::future<void>& done : running)
        done.get();

    int passed = 0;
    int refusedOnPurpose = 0;
    std::string report;
    for (size_t i = 0; i < files.size(); ++i) {
        if (failures[i].empty()) {
            ++passed;
            continue;
        }
        const auto intended = kIntendedRefusals.find(files[i].name);
        if (intended != kIntendedRefusals.end() && failures[i] == intended->second.outcome) {
            ++refusedOnPurpose;
            continue;
        }
        report += "  " + files[i].name + ": " + failures[i] + "\n";
    }
    std::printf("corpus round trip: %zu rewrite files, %d passed, %d refused on purpose, %zu failed\n",
                files.size(), passed, refusedOnPurpose, files.size() - passed - refusedOnPurpose);
    EXPECT_TRUE(report.empty()) << "failed round trips:\n" << report;
}
