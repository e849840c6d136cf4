#pragma once

// Makers of real PDF fixtures for page-text tests: hand-written pages with
// exact content streams, and files produced by LibreOffice and Ghostscript
// during the test run. Text checks go through pdftotext.

#include <string>
#include <vector>

// A page of a hand-written PDF: its content streams (one stream is written as
// a single /Contents reference, several as an array) and its /Rotate.
struct HandPage {
    std::vector<std::string> contents;
    int rotate = 0;
};

// Writes a PDF (classic xref table) whose pages share one resource
// dictionary: /F1 Helvetica and /F2 Times-Roman with WinAnsiEncoding and,
// with withCidFont, /F3: a Type0 Identity-H font (Adobe-Identity, default
// width 500) whose ToUnicode maps code n (1 to 26) to 'A' + n - 1. Returns
// the path.
std::string WriteHandMadePdf(const std::string& path, const std::vector<HandPage>& pages,
                             bool withCidFont = false);

// Converts PostScript to PDF with Ghostscript (pdfwrite). Returns the PDF
// path, or "" when Ghostscript fails.
std::string PdfFromPostScript(const std::string& dir, const std::string& name, const std::string& postScript);

// Converts a document LibreOffice can read (its path is `source`) to
// dir/name.pdf, headless and with its own profile in `dir`; "" when
// LibreOffice is missing or fails.
std::string PdfFromLibreOfficeSource(const std::string& dir, const std::string& name,
                                     const std::string& source);

// Converts an HTML file to PDF with LibreOffice (headless, its own profile in
// dir so parallel runs do not meet). Returns the PDF path, or "".
std::string PdfFromHtml(const std::string& dir, const std::string& name, const std::string& html);

// qpdf --rotate=<angle> (e.g. "+90") of every page. Returns output, or "".
std::string RotatedCopy(const std::string& input, const std::string& output, const std::string& angle);

// pdftotext of one page (1-based; 0 for all) in UTF-8, kPdfToTextFailed when
// it fails or runs longer than a minute.
extern const char* const kPdfToTextFailed;
std::string PdfToText(const std::string& file, int page = 0, bool layout = false);

// The whitespace-separated words of UTF-8 text, as wide strings.
std::vector<std::wstring> WordsOf(const std::string& utf8);

// Decodes UTF-8 into wide characters (invalid bytes become U+FFFD).
std::wstring WideFromUtf8(const std::string& utf8);
