// Parse, interpret and render one large page content stream (several MB of
// text and graphics operators), the work a branding job does per page.
#include "pdf/content/PdfContentStream.h"
#include "pdf/document/PdfDocument.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// A page content stream of text lines in two fonts, with kerned TJ arrays,
// split Tj strings and the graphics operators around them.
std::string LargeContent(size_t targetBytes)
{
    std::string content;
    content.reserve(targetBytes + 256);
    int line = 0;
    // Stops after the group of lines that crosses targetBytes, so the result is somewhat longer
    // than asked.
    while (content.size() < targetBytes) {
        const int y = 750 - (line % 60) * 12;
        content += "q 0.5 0 0 0.5 0 0 cm 0 0 1 rg 72 " + std::to_string(y - 2) + " 400 0.5 re f Q\n";
        content += "BT /F1 10 Tf 1 0 0 1 72 " + std::to_string(y) + " Tm 0.2 Tc 1.5 Tw ";
        // TJ numbers are thousandths of the font size, subtracted from the position: at 10 points,
        // -250 widens the gap by 2.5 points and 120 narrows it by 1.2.
        content += "[(The quick brown fox ) -250 (jumps over ) 120 (the lazy dog -8-Name-8-)] TJ ";
        content += "(and continues ) Tj (in several ) Tj (strings.) Tj ";
        // F2 takes two-byte codes, so the hex string holds five, 0001 to 0005, which the fixture's
        // ToUnicode map turns into ABCDE.
        content += "/F2 9 Tf 0 -12 Td <00010002000300040005> Tj T* (Line ending) ' ET\n";
        ++line;
    }
    return content;
}

std::string FixturePath()
{
    // Entry i becomes object i + 1, and the references inside the strings rely on that: /F1 5 0 R
    // is the fifth entry. Inserting an entry in the middle means renumbering them.
    const std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Font << /F1 5 0 "
        "R "
        "/F2 6 0 R >> >> >>",
        "<< /Length 2 >>\nstream\nq\n\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        "<< /Type /Font /Subtype /Type0 /BaseFont /Helvetica /Encoding /Identity-H /DescendantFonts [7 0 R] "
        "/ToUnicode 8 0 R >>",
        "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Helvetica /CIDSystemInfo << /Registry (Adobe) "
        "/Ordering "
        "(Identity) /Supplement 0 >> /DW 600 >>",
        "<< >>\nstream\n/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
        "1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
        "1 beginbfrange <0001> <001A> <0041> endbfrange\n"
        "endcmap CMapName currentdict /CMap defineresource pop end end\n\nendstream",
    };
    std::string pdf = "%PDF-1.4\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
        // Taken before the object is appended, so it is where the object starts. The first is 9,
        // the length of the header line.
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const size_t xref = pdf.size();
    // The count includes the free entry 0: eight objects give 9, here and in /Size.
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const size_t offset : offsets) {
        char entry[32];
        // A cross-reference entry must be exactly 20 bytes, so the space before the newline
        // counts. The first is 0000000009 00000 n.
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
        pdf += entry;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    char path[] = "/tmp/bench_content_XXXXXX";
    // mkstemp writes the chosen name into path, which is why it is a writable array. The caller
    // removes the file.
    const int fd = mkstemp(path);
    if (fd < 0 || write(fd, pdf.data(), pdf.size()) != static_cast<ssize_t>(pdf.size()))
        std::abort();
    close(fd);
    return path;
}

void BM_ParseInterpretRender(benchmark::State& state)
{
    // The argument is in MiB: 4 becomes 4194304 bytes.
    const std::string content = LargeContent(static_cast<size_t>(state.range(0)) << 20);
    const std::string path = FixturePath();
    CPdfDocument document;
    document.Load(path);
    unlink(path.c_str());
    size_t items = 0;
    for (auto _ : state) {
        // Parsed anew in each pass, so every pass pays for all the steps and starts from a stream
        // not yet interpreted or sorted. Interpreting needs the document for the page's fonts.
        auto stream = CPdfContentStream::ParseFromBuf(content.data(), static_cast<int>(content.size()), 1);
        stream->ProcessedContent(document);
        stream->SortTextItems();
        items = stream->GetTextItems().size();
        const std::string rendered = stream->RenderToString();
        benchmark::DoNotOptimize(rendered.data());
    }
    // Uses the real content size, which is above the target, so the throughput is not understated.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(content.size()));
    state.counters["content_MB"] = static_cast<double>(content.size()) / (1 << 20);
    state.counters["text_items"] = static_cast<double>(items);
}

} // namespace

BENCHMARK(BM_ParseInterpretRender)->Arg(4)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
