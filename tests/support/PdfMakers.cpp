/*
 * Makes PDF files for tests and reads their text back. Hand-made files are assembled in memory:
 * object numbers are handed out first, then the bodies are appended while their byte offsets are
 * recorded, and the cross-reference table is built from those offsets at the end. The other makers
 * run Ghostscript, LibreOffice or qpdf through the shell and return an empty path on failure.
 * Extracted text comes from pdftotext as UTF-8 and can be decoded to wide characters and split
 * into words.
 */
#include "support/PdfMakers.h"

#include "support/QpdfFixtures.h"

#include <cstdio>
#include <sstream>

// Returned in place of the text, so that a failed run is not mistaken for a page without text.
const char* const kPdfToTextFailed = "<pdftotext failed>";

namespace {

// Collects object bodies in m_text and their positions in m_offsets, indexed by object number.
// Write the objects first, in whatever order, and call Finish last, as its table lists just what
// was added before.
class PdfWriter {
public:
    // Adds object number (offsets recorded in order of writing).
    void Object(int number, const std::string& body)
    {
        if (static_cast<int>(m_offsets.size()) <= number)
            m_offsets.resize(static_cast<size_t>(number) + 1, 0);
        // Taken before the append, so it points at the first digit of the object header. The first
        // object written lands at 15, the length of the file header.
        m_offsets[static_cast<size_t>(number)] = static_cast<long>(m_text.size());
        m_text += std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
    }

    void Stream(int number, const std::string& data, const std::string& extra = "")
    {
        // The length counts the data alone, without the line break put before endstream.
        Object(number,
               "<< /Length " + std::to_string(data.size()) + extra + " >>\nstream\n" + data + "\nendstream");
    }

    std::string Finish(int root)
    {
        const long xref = static_cast<long>(m_text.size());
        std::string out = m_text;
        out += "xref\n0 " + std::to_string(m_offsets.size()) + "\n0000000000 65535 f \n";
        for (size_t i = 1; i < m_offsets.size(); ++i) {
            char line[32];
            // A classic table entry must be exactly 20 bytes, which is why a space stands before
            // the line break. Offset 15 becomes 0000000015 00000 n.
            std::snprintf(line, sizeof line, "%010ld 00000 n \n", m_offsets[i]);
            out += line;
        }
        out += "trailer\n<< /Size " + std::to_string(m_offsets.size()) + " /Root " + std::to_string(root) +
               " 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
        return out;
    }

    // The comment with bytes above 127 tells tools that the file is binary.
    std::string m_text = "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n";
    // Slot 0 stands for the free entry that opens the table, so the vector's size is also the
    // value of /Size.
    std::vector<long> m_offsets{0};
};

std::string CidToUnicodeCMap()
{
    // Codes are two bytes wide, as Identity-H reads them. Code 3 maps to 0x41 + 2, the letter C.
    std::string cmap = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
                       "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                       "/CMapName /Adobe-Identity-UCS def /CMapType 2 def\n"
                       "1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
                       "1 beginbfrange <0001> <001A> <0041> endbfrange\n"
                       "endcmap CMapName currentdict /CMap defineresource pop end end\n";
    return cmap;
}

} // namespace

std::string WriteHandMadePdf(const std::string& path, const std::vector<HandPage>& pages, bool withCidFont)
{
    // 1 catalog, 2 pages, 3 resources, 4-5 simple fonts, 6-9 the Type0 font
    // and its parts, then per page its dictionary and content streams.
    PdfWriter pdf;
    int next = 10;
    std::vector<int> pageNumbers;
    std::string kids;
    // The sign tells the kind of body: positive for a page dictionary, negative for a content
    // stream. Numbers here start at 10, so zero never occurs.
    std::vector<std::pair<int, std::string>> later;
    for (const HandPage& page : pages) {
        const int pageNumber = next++;
        pageNumbers.push_back(pageNumber);
        kids += std::to_string(pageNumber) + " 0 R ";
        std::string contents;
        // Only looks ahead at the numbers; next moves on when the streams are queued below, in the
        // same order. A first page with two streams is object 10, its streams are 11 and 12, and
        // the next page is 13.
        if (page.contents.size() == 1) {
            contents = std::to_string(next) + " 0 R";
        } else {
            contents = "[";
            for (size_t i = 0; i < page.contents.size(); ++i)
                contents += std::to_string(next + static_cast<int>(i)) + " 0 R ";
            contents += "]";
        }
        std::string dictionary =
            "<< /Type /Page /Parent 2 0 R /Resources 3 0 R /MediaBox [0 0 612 792] /Contents " + contents;
        if (page.rotate != 0)
            dictionary += " /Rotate " + std::to_string(page.rotate);
        dictionary += " >>";
        later.emplace_back(pageNumber, dictionary);
        for (const std::string& content : page.contents)
            later.emplace_back(-(next++), content);
    }
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.Object(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>");
    std::string fonts = "/F1 4 0 R /F2 5 0 R";
    if (withCidFont)
        fonts += " /F3 6 0 R";
    pdf.Object(3, "<< /Font << " + fonts + " >> /ProcSet [/PDF /Text] >>");
    pdf.Object(4, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    pdf.Object(5, "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding /WinAnsiEncoding >>");
    if (withCidFont) {
        pdf.Object(6, "<< /Type /Font /Subtype /Type0 /BaseFont /Helvetica /Encoding /Identity-H "
                      "/DescendantFonts [7 0 R] /ToUnicode 9 0 R >>");
        pdf.Object(7,
                   "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Helvetica /CIDSystemInfo << /Registry "
                   "(Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor 8 0 R /DW 500 >>");
        pdf.Object(8,
                   "<< /Type /FontDescriptor /FontName /Helvetica /Flags 32 /FontBBox [-166 -225 1000 931] "
                   "/ItalicAngle 0 /Ascent 718 /Descent -207 /CapHeight 718 /StemV 88 >>");
        pdf.Stream(9, CidToUnicodeCMap());
    }
    for (const auto& [number, body] : later) {
        if (number > 0)
            pdf.Object(number, body);
        else
            pdf.Stream(-number, body);
    }
    WriteFileBytes(path, pdf.Finish(1));
    return path;
}

std::string PdfFromPostScript(const std::string& dir, const std::string& name, const std::string& postScript)
{
    const std::string ps = dir + "/" + name + ".ps";
    const std::string pdf = dir + "/" + name + ".pdf";
    WriteFileBytes(ps, postScript);
    const CommandResult result =
        RunCommand("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pdfwrite -sOutputFile=" + ShellQuote(pdf) + " " +
                   ShellQuote(ps) + " 2>&1");
    return result.exitCode == 0 ? pdf : "";
}

std::string PdfFromLibreOfficeSource(const std::string& dir, const std::string& name,
                                     const std::string& source)
{
    const std::string profile = "file://" + dir + "/lo-profile";
    const CommandResult result =
        RunCommand("HOME=" + ShellQuote(dir) + " soffice -env:UserInstallation=" + ShellQuote(profile) +
                   " --headless --convert-to pdf:writer_pdf_Export --outdir " + ShellQuote(dir) + " " +
                   ShellQuote(source) + " >/dev/null 2>&1");
    // soffice names its output after the source file, so name must be the source's base name
    // without the extension.
    const std::string pdf = dir + "/" + name + ".pdf";
    if (result.exitCode != 0)
        return "";
    // Read only to prove that the PDF exists, since the exit code alone does not show it.
    try {
        ReadFileBytes(pdf);
    } catch (...) {
        return "";
    }
    return pdf;
}

std::string PdfFromHtml(const std::string& dir, const std::string& name, const std::string& html)
{
    const std::string source = dir + "/" + name + ".html";
    WriteFileBytes(source, html);
    return PdfFromLibreOfficeSource(dir, name, source);
}

std::string RotatedCopy(const std::string& input, const std::string& output, const std::string& angle)
{
    const CommandResult result =
        RunCommand("qpdf --rotate=" + angle + " " + ShellQuote(input) + " " + ShellQuote(output) + " 2>&1");
    // As in other qpdf runs, 3 means warnings with the file written.
    return result.exitCode == 0 || result.exitCode == 3 ? output : "";
}

std::string PdfToText(const std::string& file, int page, bool layout)
{
    // A few files make pdftotext spin; a bounded wait keeps the run finite.
    std::string command = "timeout 60 pdftotext -q -enc UTF-8 ";
    if (layout)
        command += "-layout ";
    if (page > 0)
        command += "-f " + std::to_string(page) + " -l " + std::to_string(page) + " ";
    const CommandResult result = RunCommand(command + ShellQuote(file) + " - 2>/dev/null");
    // timeout also exits with a nonzero code when it stops the program, so a hang gives the same
    // marker.
    return result.exitCode == 0 ? result.output : kPdfToTextFailed;
}

std::wstring WideFromUtf8(const std::string& utf8)
{
    std::wstring out;
    for (size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        // Continuation bytes expected after this lead byte; -1 for a byte that cannot start a
        // sequence.
        int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        // Also catches a sequence cut off by the end of the text. One byte is replaced and
        // decoding resumes at the next.
        if (extra < 0 || i + static_cast<size_t>(extra) >= utf8.size() + (extra == 0 ? 1 : 0)) {
            out += L'\xFFFD';
            ++i;
            continue;
        }
        // The mask keeps the lead byte's payload bits. For C3 A9 that is 3, then 3 * 64 + 0x29
        // gives 0xE9.
        std::uint32_t value = extra == 0 ? c : c & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k)
            value = (value << 6) | (static_cast<unsigned char>(utf8[i + static_cast<size_t>(k)]) & 0x3F);
        out += static_cast<wchar_t>(value);
        i += static_cast<size_t>(extra) + 1;
    }
    return out;
}

std::vector<std::wstring> WordsOf(const std::string& utf8)
{
    std::vector<std::wstring> words;
    std::wstring word;
    for (const wchar_t c : WideFromUtf8(utf8)) {
        // Includes the form feed that pdftotext puts after a page and the no-break space. Runs of
        // separators yield no empty words.
        if (c == L' ' || c == L'\n' || c == L'\r' || c == L'\t' || c == L'\f' || c == 0xA0) {
            if (!word.empty())
                words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty())
        words.push_back(word);
    return words;
}
