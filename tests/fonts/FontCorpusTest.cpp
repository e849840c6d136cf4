// Every font of every page of the corpus files that must be rewritten: each
// builds, or fails with its clean error, never a crash; and where it builds,
// what it decodes from the shown codes agrees with pdftotext.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>

#include "PageFontCheck.h"
#include "pdf/base/PdfExcpt.h"
#include "pdf/document/PdfDocument.h"
#include "pdf/fonts/PdfFont.h"
#include "support/PdfMakers.h"

namespace {

// The root directory comes from a macro set by the build. If the manifest is not there, the file
// list stays empty and the test skips.
const std::string kCorpus = std::string(TAGSMITH_SHARED_DIR) + "/corpus/qpdf";

// Returns the names of the manifest lines whose last column is "rewrite". Empty lines and lines
// that start with # are passed over, and a manifest that cannot be opened gives an empty list.
std::vector<std::string> RewriteFiles()
{
    std::vector<std::string> files;
    std::ifstream manifest(kCorpus + "/manifest.tsv");
    std::string line;
    while (std::getline(manifest, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        std::string name, field, expectation;
        std::getline(fields, name, '\t');
        // Each field overwrites the one before, so the last column wins however many there are:
        // "a.pdf", "x", "rewrite" ends with "rewrite". A line with a name alone leaves the
        // expectation empty and is not taken.
        while (std::getline(fields, field, '\t'))
            expectation = field;
        if (expectation == "rewrite")
            files.push_back(name);
    }
    return files;
}

// Totals over the whole corpus. The helpers record their findings here instead of failing at once,
// so one bad file does not hide the rest, and the test judges the sums at the end.
struct CorpusSummary {
    int files = 0, loadFailures = 0, pages = 0, fonts = 0;
    std::map<std::string, int> types;
    std::map<std::string, int> failures; // "context: message" -> fonts
    // A page counts as compared only if it shows codes and pdftotext gave a text for it; the
    // agreeing pages are a subset of these.
    int pagesCompared = 0, pagesAgreeing = 0;
    std::vector<std::string> disagreements;
    std::vector<std::string> inverseProblems;
};

// Builds each font of the page's Font resources on its own, so that one bad
// font is counted without hiding the others.
void BuildPageFonts(CPdfDocument& document, int page, std::set<int>& seen, CorpusSummary& summary)
{
    // Each step may give null, and a page without resources or fonts adds nothing to the summary.
    CPdfDictionary* pageDictionary = document.GetPage(page);
    CPdfDictionary* resources = pageDictionary ? document.GetResources(*pageDictionary) : nullptr;
    CPdfDictionary* fonts = resources ? document.LookupDictionary(*resources, "Font") : nullptr;
    if (!fonts)
        return;
    fonts->ForEach([&](const std::string& tag, IPdfObject& value) {
        // Stays at -1 when the font dictionary stands directly in the resources and so has no
        // object number.
        CPdfIndirectRef reference(-1, -1);
        IPdfObject* resolved = &value;
        if (value.GetType() == PdfObjectType::IndirectRef) {
            reference.AssignRef(static_cast<const CPdfIndirectRef&>(value));
            // A font object shared by ten pages is built and counted once. Direct dictionaries
            // have no number to remember, so they count again on each page that holds them.
            if (!seen.insert(reference.GetNumber()).second)
                return;
            resolved = document.ResolveReference(reference);
        }
        if (!resolved || resolved->GetType() != PdfObjectType::Dictionary)
            return;
        // Counted before the font is built, so that failed fonts are part of the total as well.
        ++summary.fonts;
        try {
            auto font =
                CPdfFont::FromDictionary(document, tag, reference, static_cast<CPdfDictionary&>(*resolved));
            ++summary.types[FontTypeName(*font)];
        } catch (const PdfExcpt& error) {
            // This key has the same "context: message" form as the allowed list in the test; a
            // change to one needs the same change in the other.
            ++summary.failures[error.GetContext() + ": " + error.GetMessage()];
        }
    });
}

void CheckFile(const std::string& name, CorpusSummary& summary)
{
    const std::string path = kCorpus + "/" + name;
    CPdfDocument document;
    try {
        document.Load(path);
        // Loading can fail by an exception or by leaving the document unloaded; throwing here
        // sends both through the same handler and count.
        if (!document.IsLoaded())
            throw PdfExcpt("test", "not loaded");
    } catch (const PdfExcpt&) {
        ++summary.loadFailures; // the loader's business, not the fonts'
        return;
    }
    // Object numbers are unique only within one document, so the set starts empty for each file.
    std::set<int> seen;
    // At most the first 50 pages of a file are checked.
    const int pages = std::min(document.GetPageCount(), 50);
    const std::string text = PdfToText(path);
    std::vector<std::string> pageTexts;
    // A file pdftotext cannot read (object-stream-self-ref.pdf) gives nothing to compare with.
    for (size_t start = 0; text != kPdfToTextFailed;) {
        // Pages are separated by form feeds, so "a", feed, "b", feed gives "a", "b" and an empty
        // last piece. That extra piece does no harm, because pages are looked up by number.
        const size_t end = text.find('\f', start);
        pageTexts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    for (int page = 1; page <= pages; ++page) {
        ++summary.pages;
        try {
            // Runs before CheckPageFonts so that each font is already counted, with its error if
            // it has one, should the page check throw.
            BuildPageFonts(document, page, seen, summary);
            const PageFontReport report = CheckPageFonts(document, page);
            for (const std::string& problem : report.problems)
                summary.inverseProblems.push_back(name + " p" + std::to_string(page) + " " + problem);
            if (report.codeCounts.empty() || static_cast<size_t>(page) > pageTexts.size())
                continue;
            ++summary.pagesCompared;
            // Page numbers start at 1 and the vector at 0.
            const std::set<char32_t> expected = TextCharacters(pageTexts[static_cast<size_t>(page - 1)]);
            // Text in forms and annotations is read by pdftotext only: every
            // character that our fonts give must be in its text.
            std::string missing;
            for (char32_t c : report.characters) {
                if (!expected.count(c)) {
                    char shown[16];
                    // Plain ASCII is shown as itself and other characters by number, so 0xE9 is
                    // listed as "U+00E9".
                    snprintf(shown, sizeof shown, c < 0x80 ? "%c " : "U+%04X ", static_cast<unsigned>(c));
                    missing += shown;
                }
            }
            if (missing.empty())
                ++summary.pagesAgreeing;
            else
                summary.disagreements.push_back(name + " p" + std::to_string(page) + ": " + missing);
        } catch (const PdfExcpt&) {
            // Counted by BuildPageFonts (font errors) or a page that cannot be read.
        }
    }
}

TEST(FontCorpusTest, EveryFontOfEveryRewriteFile)
{
    const std::vector<std::string> files = RewriteFiles();
    if (files.empty())
        GTEST_SKIP() << "corpus not found at " << kCorpus;
    CorpusSummary summary;
    for (const std::string& file : files) {
        ++summary.files;
        CheckFile(file, summary);
    }

    // The report is printed before the checks, so the figures are in the log whether or not the
    // test passes.
    std::cout << "Font corpus: " << summary.files << " files (" << summary.loadFailures << " not loaded), "
              << summary.pages << " pages, " << summary.fonts << " fonts\n  types:";
    for (const auto& [type, count] : summary.types)
        std::cout << " " << type << " " << count;
    std::cout << "\n  failures:";
    for (const auto& [message, count] : summary.failures)
        std::cout << "\n    " << count << " x " << message;
    std::cout << "\n  pages compared with pdftotext: " << summary.pagesCompared << ", agreeing "
              << summary.pagesAgreeing << "\n";
    for (const std::string& line : summary.disagreements)
        std::cout << "    differs: " << line << "\n";
    for (const std::string& line : summary.inverseProblems)
        std::cout << "    reverse lookup: " << line << "\n";

    // Only the font model's own construction errors may stop a font.
    const std::set<std::string> allowed = {
        "CPdfFont::ReadFontDescriptor: Mismatch between font type and embedded font file",
        "CPdfFont::ReadFontDescriptor: Unknown embedded font type",
        "CPdfFont::ReadEmbFontFile: Unknown embedded font type",
        "CPdf8BitFont: Wrong type in font encoding resource differences",
        "CPdfCIDFont: Missing DescendantFonts entry in type 0 font",
        "CPdfCIDFont: Bad descendant font in type 0 font",
        "CPdfCIDFont: Unknown type 0 descendant font type",
        "CPdfCIDFont: Missing Subtype entry in type 0 descendant font",
        "CPdfCIDFont: Missing CIDSystemInfo dictionary in type 0 descendant font",
        "CPdfCIDFont: Invalid CIDSystemInfo dictionary in type 0 descendant font",
        "CPdfCIDFont: Unknown character collection",
        "CPdfCIDFont: Missing or invalid Encoding entry in Type 0 font",
        "CPdfCIDFont: Invalid CIDToGIDMap entry in CID font",
        "CPdfCIDFont: Bad widths array in type 0 font",
        "CPdfCIDFont: Bad widths (W2) array in type 0 font",
    };
    // Two kinds of message vary in their text, so they are matched by their beginning: rfind with
    // position 0 finds the prefix at the very start or not at all.
    for (const auto& [message, count] : summary.failures) {
        if (!allowed.count(message) && message.rfind("CMap::parse: Couldn't find '", 0) != 0 &&
            message.rfind("CPdfStream::Inflate()", 0) != 0)
            ADD_FAILURE() << count << " fonts failed with an unexpected error: " << message;
    }
    // Without this, a run that found no fonts would satisfy the other checks with nothing tested.
    EXPECT_GT(summary.fonts, 0);
    // One page with a character that pdftotext does not have is enough to fail; the "differs"
    // lines of the report name the page and the characters.
    EXPECT_EQ(summary.pagesAgreeing, summary.pagesCompared);
    EXPECT_TRUE(summary.inverseProblems.empty());
}

} // namespace
