#pragma once

// Makers of rebrandable e-books as publishers produce them: with LibreOffice
// from HTML, with Ghostscript from PostScript, and hand-written files whose
// link annotations are spelled out object by object.

#include <string>
#include <vector>

// A PDF written object by object: bodies[i] is object i + 1 (streams are
// written by StreamBody). Classic xref table, /Root 1 0 R. Returns the path.
std::string WriteObjectsPdf(const std::string& path, const std::vector<std::string>& bodies);
// The lines of a text, without their line feeds.
std::vector<std::string> Lines(const std::string& text);
// A URI with its %XX escapes decoded.
std::string PercentDecoded(const std::string& text);
// A stream object body with the right /Length.
std::string StreamBody(const std::string& data, const std::string& extra = "");

// One page showing `content` with /F1 Helvetica (WinAnsiEncoding, not
// embedded), and the given link annotations. Objects: 1 catalog, 2 pages,
// 3 page, 4 content, 5 font, then the annotations (6 on) and `more`.
// `annots` is the /Annots value as written (e.g. "[6 0 R]").
std::string WriteLinkedPage(const std::string& path, const std::string& content, const std::string& annots,
                            const std::vector<std::string>& more);

// A link annotation body with that rectangle and target.
std::string LinkAnnotation(const std::string& rect, const std::string& uri);

// The HTML of the LibreOffice e-book: tags in body text, in link targets
// (which LibreOffice writes percent-encoded), a tag with a default value,
// the same tag on two pages, underlined link text, all three delimiter
// pairs.
std::string EbookHtml();
// LibreOffice's PDF of EbookHtml(), made once per test program in a folder
// that lives as long as the program; "" when LibreOffice failed.
const std::string& LibreOfficeEbook();

// A Ghostscript e-book: standard fonts not embedded, a pdfmark link with a
// tag in its target, a tag underlined with a filled rectangle. "" on failure.
std::string GhostscriptEbook(const std::string& dir);

// The /URI strings of a file in object order, read by qpdf (QDF form).
std::vector<std::string> QpdfLinkTargets(const std::string& file);
// The /Rect arrays of the link annotations, read by qpdf, in object order.
std::vector<std::vector<double>> QpdfLinkRects(const std::string& file);
// The decoded content of every page, as qpdf gives it (QDF form).
std::string QpdfPageContents(const std::string& file);

// Words of pdftotext -bbox for one page: text and box.
struct BoxedWord {
    std::string text;
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0; // pdftotext's top-down y
};
std::vector<BoxedWord> PdfToTextBoxes(const std::string& file, int page);

// One row of pdffonts: the font's name, its type and whether it is embedded.
struct ListedFont {
    std::string name;
    std::string type;
    bool embedded = false;
};
std::vector<ListedFont> PdfFonts(const std::string& file);

// A page rendered by pdftoppm in shades of grey, one byte a pixel, rows top
// down; empty when pdftoppm made nothing.
struct GrayPage {
    int width = 0;
    int height = 0;
    std::string pixels;
    unsigned char At(int x, int y) const
    {
        return static_cast<unsigned char>(pixels[static_cast<size_t>(y) * width + x]);
    }
};
GrayPage RenderGray(const std::string& file, int page, int dpi);
