// Search + replace + save of a large e-book, the whole branding job after
// loading: 500 pages made by Ghostscript, each with several tags in its text
// and one in a link target. Usage: bench_search_replace [--benchmark_...]
// (set TAGSMITH_BENCH_PDF to time another file instead).

#include "pdf/document/PdfDocument.h"
#include "pdf/search/PdfDocumentSearch.h"
#include "pdf/search/PdfReplacementRequest.h"
#include "pdf/search/PdfSearchResult.h"
#include "pdf/search/TagBranding.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

constexpr int kPages = 500;

// Writes the book once per run: 40 lines a page, every tenth with a
// -8-Your Name-8- tag, three lines with a {--Product--} and a -8-Website-8-
// tag, and a link whose target holds -8-AffId-8-: 10 tags a page.
std::string MakeBook()
{
    if (const char* given = std::getenv("TAGSMITH_BENCH_PDF"))
        return given;
    const std::string dir = "/tmp/tagsmith-bench-search-" + std::to_string(getpid());
    const std::string ps = dir + ".ps";
    const std::string pdf = dir + ".pdf";
    std::ofstream out(ps);
    out << "%!PS\n<< /NeverEmbed [/Helvetica] >> setdistillerparams\n/Helvetica findfont 11 scalefont "
           "setfont\n"
        << "1 1 " << kPages << " { pop\n"
        << "  1 1 40 { /ln exch def 72 760 ln 17 mul sub moveto\n"
           "    ln 10 mod 1 eq { (Chapter text by -8-Your Name-8- with more words after it.) }\n"
           "    { (Plain filler text of an ordinary line in the book, nothing to replace.) } ifelse show } "
           "for\n"
           "  1 1 3 { /t exch def 72 40 t 10 mul add moveto ({--Product--} and -8-Website-8-) show } for\n"
           "  [ /Rect [ 72 20 300 32 ] /Action << /Subtype /URI /URI (http://example.com/?a=-8-AffId-8-) >> "
           "/Border [0 0 0] /Subtype /Link /ANN pdfmark\n"
           "  showpage\n} for\n";
    out.close();
    const std::string command = "gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pdfwrite -sOutputFile=" + pdf +
                                " " + ps + " >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0)
        return "";
    return pdf;
}

const std::string& Book()
{
    static const std::string path = MakeBook();
    return path;
}

std::vector<CPdfSearchRequest> Pairs()
{
    return TagSearchRequests();
}

void SearchReplaceSave(benchmark::State& state)
{
    if (Book().empty()) {
        state.SkipWithError("Ghostscript could not make the book");
        return;
    }
    const std::string output = Book() + ".out.pdf";
    size_t found = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CPdfDocument document;
        document.Load(Book());
        state.ResumeTiming();
        CPdfSearchResults results;
        CPdfDocumentSearch(document).Search(results, Pairs());
        std::vector<CPdfReplacementRequest> requests;
        requests.reserve(results.size());
        for (const auto& result : results) {
            requests.emplace_back(*result);
            requests.back().replacement = L"Jane Roe";
        }
        CPdfDocumentSearch(document).Replace(requests);
        document.CompressStreams();
        document.Save(output);
        found = results.size();
    }
    state.counters["results"] = static_cast<double>(found);
    std::remove(output.c_str());
}

BENCHMARK(SearchReplaceSave)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!std::getenv("TAGSMITH_BENCH_PDF") && !Book().empty()) {
        std::remove(Book().c_str());
        std::remove((Book().substr(0, Book().size() - 4) + ".ps").c_str());
    }
    return 0;
}
