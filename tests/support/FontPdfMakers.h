#pragma once

// Makers of real PDF files with chosen fonts, for the font-model checks:
// LibreOffice documents written from flat ODF text, and copies rewritten by
// cairo (which turns non-Latin text into Type 0 Identity-H fonts).

#include <string>
#include <vector>

struct StyledParagraph {
    std::string fontFamily; // as fontconfig knows it, e.g. "DejaVu Serif"
    std::string text;       // UTF-8
};

// Converts the paragraphs to PDF with LibreOffice (headless, with its own
// profile under dir so parallel runs do not meet). Returns the PDF path, or
// "" when LibreOffice is missing or fails.
std::string PdfFromParagraphs(const std::string& dir, const std::string& name,
                              const std::vector<StyledParagraph>& paragraphs);

// pdftocairo -pdf of `input`, passed through qpdf: cairo writes comments
// inside dictionaries, which our object parser does not read. Returns
// output, or "" on failure.
std::string CairoCopy(const std::string& input, const std::string& output);
