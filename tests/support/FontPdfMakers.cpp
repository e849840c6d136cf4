/*
 * Makes PDFs with chosen fonts by handing work to outside programs. PdfFromParagraphs writes a
 * flat ODF document with one style per paragraph and has LibreOffice convert it, while CairoCopy
 * passes an existing PDF through pdftocairo and then qpdf.
 */
#include "FontPdfMakers.h"

#include "PdfMakers.h"
#include "QpdfFixtures.h"

namespace {

// Serves both element text and attribute values, which is why the double quote is escaped too.
// UTF-8 bytes pass through unchanged.
std::string XmlEscape(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

} // namespace

std::string PdfFromParagraphs(const std::string& dir, const std::string& name,
                              const std::vector<StyledParagraph>& paragraphs)
{
    std::string styles, body;
    for (size_t i = 0; i < paragraphs.size(); ++i) {
        // The number ties a paragraph to its own style: the first uses P1, the second P2. Two
        // paragraphs in the same font still get separate styles.
        const std::string style = "P" + std::to_string(i + 1);
        styles += "<style:style style:name=\"" + style +
                  "\" style:family=\"paragraph\"><style:text-properties "
                  "fo:font-family=\"'" +
                  XmlEscape(paragraphs[i].fontFamily) + "'\"/></style:style>\n";
        body += "<text:p text:style-name=\"" + style + "\">" + XmlEscape(paragraphs[i].text) + "</text:p>\n";
    }
    const std::string document =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
        "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
        "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" office:version=\"1.2\" "
        "office:mimetype=\"application/vnd.oasis.opendocument.text\">\n"
        "<office:automatic-styles>\n" +
        styles + "</office:automatic-styles>\n<office:body><office:text>\n" + body +
        "</office:text></office:body></office:document>\n";
    const std::string source = dir + "/" + name + ".fodt";
    WriteFileBytes(source, document);
    return PdfFromLibreOfficeSource(dir, name, source);
}

std::string CairoCopy(const std::string& input, const std::string& output)
{
    // The intermediate file lies beside the output and stays there, so the output's folder should
    // be a temporary one.
    const std::string raw = output + ".cairo.pdf";
    if (RunCommand("pdftocairo -pdf " + ShellQuote(input) + " " + ShellQuote(raw) + " 2>/dev/null")
            .exitCode != 0)
        return "";
    const int exitCode =
        RunCommand("qpdf " + ShellQuote(raw) + " " + ShellQuote(output) + " 2>/dev/null").exitCode;
    // qpdf exits with 3 when it only had warnings; the output is written all the same, so that
    // counts as success.
    return exitCode == 0 || exitCode == 3 ? output : "";
}
