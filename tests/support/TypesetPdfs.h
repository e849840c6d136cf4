#pragma once

// PDFs typeset during the run by the tools e-books come from, for page-text
// and branding tests of what each producer writes: pdfTeX, groff through
// Ghostscript and Chromium. Each maker returns the PDF's path, or "" when
// the tool is missing or made nothing; HaveProgram tells the two apart, so
// that a test skips only for a missing tool.

#include <string>
#include <vector>

bool HaveProgram(const std::string& program);

// pdflatex on `latex` (a whole document), in dir; dir/name.pdf.
std::string PdfFromLatex(const std::string& dir, const std::string& name, const std::string& latex);
// groff -ms to PostScript, then ps2pdf; dir/name.pdf.
std::string PdfFromGroffMs(const std::string& dir, const std::string& name, const std::string& ms);
// Chromium headless --print-to-pdf of an HTML page, with its own profile in dir.
std::string PdfFromChromium(const std::string& dir, const std::string& name, const std::string& html);

// The words of a page text, compared the way two extractors can agree on:
// split at white space, compatibility ligatures (U+FB00 to U+FB06) spelled
// out, and hyphens dropped (pdftotext joins a word broken at the line end
// and drops its hyphen; we join it and keep the hyphen).
std::vector<std::wstring> ComparableWords(const std::wstring& text);
