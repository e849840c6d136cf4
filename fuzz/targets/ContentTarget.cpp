// Arbitrary bytes as a page's content stream: parse them, interpret them on a
// page with a small fixed set of fonts (a simple font, a composite font),
// sort and read the page text, and render the operators back; the rendering
// must parse again. Any PdfExcpt is a clean refusal; anything else (a crash,
// a sanitizer report, a hang) is a bug.
#include "fuzz/targets/FuzzTargets.h"

#include "pdf/base/PdfExcpt.h"
#include "pdf/content/InlineImage.h"
#include "pdf/content/PdfContentStream.h"
#include "pdf/document/PdfDocument.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// One page whose resources hold /F1 (Helvetica, WinAnsi), /F2 (Times-Roman
// with Differences) and /F3 (Type0, Identity-H, with a ToUnicode map).
std::string FixturePdf()
{
    const std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Font << /F1 5 0 "
        "R "
        "/F2 6 0 R /F3 7 0 R >> >> >>",
        "<< /Length 2 >>\nstream\nq\n\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding << /Differences [65 /B /C 200 "
        "/eacute] >> "
        ">>",
        "<< /Type /Font /Subtype /Type0 /BaseFont /Helvetica /Encoding /Identity-H /DescendantFonts [8 0 R] "
        "/ToUnicode 9 0 R >>",
        "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Helvetica /CIDSystemInfo << /Registry (Adobe) "
        "/Ordering "
        "(Identity) /Supplement 0 >> /DW 600 /W [1 [500 600] 10 20 300] >>",
        "<< /Length 214 >>\nstream\n/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
        "1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
        "1 beginbfrange <0001> <001A> <0041> endbfrange\n"
        "endcmap CMapName currentdict /CMap defineresource pop end end\n\nendstream",
    };
    std::string pdf = "%PDF-1.4\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const size_t offset : offsets) {
        char line[32];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        pdf += line;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

CPdfDocument& Document()
{
    static std::unique_ptr<CPdfDocument> document = [] {
        char path[] = "/tmp/fuzz_content_XXXXXX";
        const int fd = mkstemp(path);
        if (fd < 0)
            std::abort();
        const std::string pdf = FixturePdf();
        if (write(fd, pdf.data(), pdf.size()) != static_cast<ssize_t>(pdf.size()))
            std::abort();
        close(fd);
        auto loaded = std::make_unique<CPdfDocument>();
        loaded->Load(path);
        unlink(path);
        if (!loaded->IsLoaded())
            std::abort();
        return loaded;
    }();
    return *document;
}

} // namespace

int FuzzContent(const uint8_t* data, size_t size)
{
    CPdfDocument& document = Document();
    std::unique_ptr<CPdfContentStream> stream;
    try {
        stream =
            CPdfContentStream::ParseFromBuf(reinterpret_cast<const char*>(data), static_cast<int>(size), 1);
    } catch (const PdfExcpt&) {
        return 0;
    }
    // Whatever parsed renders, and the rendering parses to the same text,
    // unless an inline image's end had to be guessed against what its
    // dictionary says: the content written around it may then move it.
    const std::string rendered = stream->RenderToString();
    if (static_cast<int>(rendered.size()) > stream->GetMaxRenderingLen())
        std::abort();
    bool guessedImageEnd = false;
    for (int i = 0; i < stream->GetOperatorCount(); ++i) {
        if (const auto* image = dynamic_cast<const CInlineImage*>(stream->GetOperator(i)))
            guessedImageEnd = guessedImageEnd || image->IsEndGuessed();
    }
    try {
        auto again = CPdfContentStream::ParseFromBuf(rendered.data(), static_cast<int>(rendered.size()), 1);
        if (!guessedImageEnd && again->RenderToString() != rendered)
            std::abort();
    } catch (const PdfExcpt&) {
        if (!guessedImageEnd)
            std::abort();
    }
    try {
        stream->ProcessedContent(document);
        stream->SortTextItems();
        (void)stream->GetPageText();
    } catch (const PdfExcpt&) {
    }
    return 0;
}
