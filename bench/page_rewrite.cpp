// Rewrites every page of a file with no text work at all: load, decode each
// page's content, parse it into operators, render it back, compress it
// (level 9, as a branded page is) and save. What a brand of a book whose
// every page changes costs before any character is interpreted, searched or
// replaced, on one thread. PAGE_REWRITE_PHASES=1 prints the time of each
// step on standard error.
// Usage: page_rewrite IN OUT

#include "pdf/base/PdfExcpt.h"
#include "pdf/content/PdfContentStream.h"
#include "pdf/document/PdfDocument.h"
#include "pdf/objects/PdfDictionary.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s IN OUT\n", argv[0]);
        return 2;
    }
    const bool phases = std::getenv("PAGE_REWRITE_PHASES") != nullptr;
    auto last = std::chrono::steady_clock::now();
    const auto step = [&](const char* name) {
        const auto now = std::chrono::steady_clock::now();
        if (phases)
            std::fprintf(stderr, "%-8s %7.1f ms\n", name,
                         std::chrono::duration<double, std::milli>(now - last).count());
        last = now;
    };
    try {
        CPdfDocument document;
        document.Load(argv[1]);
        step("load");
        const int pages = document.GetPageCount();
        for (int number = 1; number <= pages; ++number) {
            CPdfDictionary* page = document.GetPage(number);
            if (!page)
                continue;
            const std::string content = document.ReadPageContent(*page);
            const auto stream = CPdfContentStream::ParseFromBuf(content.data(), static_cast<int>(content.size()), number);
            const std::string rendered = stream->RenderToString();
            document.ReplacePageContent(*page, rendered.data(), static_cast<int>(rendered.size()), false);
        }
        step("pages");
        document.CompressStreams();
        step("compress");
        document.Save(argv[2]);
        step("save");
    } catch (const PdfExcpt& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
