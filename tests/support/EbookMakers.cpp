/*
 * Builds PDF inputs for tests and reads PDFs back through command-line tools, so that a result can
 * be checked by a program other than our own. Hand-written files go from WriteLinkedPage through
 * StreamBody to WriteObjectsPdf, which numbers the objects and counts the bytes; the e-books come
 * from HTML or PostScript run through a converter. The readers run qpdf, pdftotext, pdffonts or
 * pdftoppm on a quoted path, throw away its error output and parse what it prints or writes. They
 * look at no exit code, so a tool that produced nothing shows up as an empty result.
 */
#include "support/EbookMakers.h"

#include "support/PdfMakers.h"
#include "support/QpdfFixtures.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>

std::string StreamBody(const std::string& data, const std::string& extra)
{
    // /Length counts the data alone: "BT ET" gives 5, and the line feed before endstream stays
    // outside it. `extra` lands right behind that number, so it has to start with a space or a
    // slash.
    return "<< /Length " + std::to_string(data.size()) + extra + " >>\nstream\n" + data + "\nendstream";
}

std::string WriteObjectsPdf(const std::string& path, const std::vector<std::string>& bodies)
{
    // The comment line of bytes above 127 marks the file as binary. With it the header is 15 bytes
    // long, so object 1 starts at offset 15.
    std::string pdf = "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < bodies.size(); ++i) {
        // Taken before the object is appended, so the offset points at the first digit of "1 0
        // obj", where a reader following the xref table expects it.
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + bodies[i] + "\nendobj\n";
    }
    const size_t xref = pdf.size();
    // The count is one more than the bodies because object 0, the head of the free list, has an
    // entry too. /Size in the trailer counts it as well.
    pdf += "xref\n0 " + std::to_string(bodies.size() + 1) + "\n0000000000 65535 f \n";
    for (const size_t offset : offsets) {
        char line[32];
        // A classic xref entry is exactly 20 bytes, since readers find entry n by multiplication.
        // The space before the line feed makes up the two-byte line end: "0000000015 00000 n " and
        // the feed.
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        pdf += line;
    }
    pdf += "trailer\n<< /Size " + std::to_string(bodies.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    WriteFileBytes(path, pdf);
    return path;
}

std::string WriteLinkedPage(const std::string& path, const std::string& content, const std::string& annots,
                            const std::vector<std::string>& more)
{
    // The position in this list is the object number, and the references inside the bodies are
    // written out by hand. Inserting or moving an entry means renumbering them, along with the "6
    // 0 R" that callers pass in `annots`.
    std::vector<std::string> bodies = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Font << /F1 5 0 "
        "R "
        ">> >>" +
            (annots.empty() ? std::string() : " /Annots " + annots) + " >>",
        StreamBody(content),
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
    };
    bodies.insert(bodies.end(), more.begin(), more.end());
    return WriteObjectsPdf(path, bodies);
}

std::string LinkAnnotation(const std::string& rect, const std::string& uri)
{
    return "<< /Type /Annot /Subtype /Link /Rect " + rect + " /Border [0 0 0] /A << /S /URI /URI " + uri +
           " >> >>";
}

std::string EbookHtml()
{
    // One font and style throughout, so the page text is set in a single
    // subset font whose characters are exactly those of the text. Tags
    // avoid "ff", "fi" and "fl": LibreOffice sets them as ligatures, whose
    // one code gives the page text only its first letter.
    return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Book</title></head><body>\n"
           "<p>Written by -8-Your Name-8- for the readers of this guide.</p>\n"
           "<p>Questions go to -8-Email$support@example.com-8- at any time.</p>\n"
           "<p>Home page: <a href=\"https://example.com/shop?aff={--Affiliate--}&amp;by=-8-Your Name-8-\">"
           "-8-Website-8-</a></p>\n"
           "<p>Product {--Product--} with code 8-Code-8 inside.</p>\n"
           "<p>Special: <u>-8-Deal-8-</u></p>\n"
           "<p style=\"page-break-before: always\">Second page, again by -8-Your Name-8- and friends.</p>\n"
           "<p>Write: <a href=\"mailto:-8-Email$support@example.com-8-?subject=Hello\">mail us</a></p>\n"
           "</body></html>\n";
}

const std::string& LibreOfficeEbook()
{
    // Made once: LibreOffice takes half a minute to start. The folder goes
    // when the test program ends.
    static const ScopedTempDir dir;
    // The result of the first call is kept whatever it is, so a failed conversion is not tried
    // again later in the same program.
    static const std::string path = PdfFromHtml(dir.Path(), "ebook", EbookHtml());
    return path;
}

std::string GhostscriptEbook(const std::string& dir)
{
    // The link covers the website tag, as a publishing tool sizes it.
    const std::string ps =
        "%!PS\n"
        "<< /NeverEmbed [/Helvetica /Times-Roman] >> setdistillerparams\n"
        "/Helvetica findfont 12 scalefont setfont\n"
        "72 700 moveto (Author: -8-Your Name-8- here) show\n"
        "72 680 moveto (Site: ) show\n"
        "currentpoint /uy exch def /ux exch def\n"
        "(-8-Website-8-) show\n"
        "ux uy 1.5 sub (-8-Website-8-) stringwidth pop 0.6 rectfill\n"
        "72 660 moveto ({--Product--} and 8-Code-8 end) show\n"
        "[ /Rect [ ux uy 3 sub ux (-8-Website-8-) stringwidth pop add uy 10 add ] /Action << /Subtype /URI "
        "/URI (http://example.com/?a=-8-AffId-8-) >> /Border [0 0 0] /Subtype /Link /ANN pdfmark\n"
        "showpage\n"
        "/Times-Roman findfont 14 scalefont setfont\n"
        "72 700 moveto (Page two: -8-Your Name-8-.) show\n"
        "showpage\n";
    // The script saves the pen position as ux and uy before it shows the website tag and measures
    // the tag with stringwidth. Underline and link therefore start and end with the tag; changing
    // its text means changing all three copies of the string.
    return PdfFromPostScript(dir, "gs-ebook", ps);
}

namespace {

std::string Qdf(const std::string& file)
{
    // QDF form puts each dictionary key on a line of its own, and without object streams every
    // object appears as plain text. The line searches in QpdfLinkTargets and QpdfLinkRects depend
    // on both.
    return RunCommand("qpdf --qdf --object-streams=disable " + ShellQuote(file) + " - 2>/dev/null").output;
}

// A QDF literal string's bytes (escapes resolved).
std::string Unescape(const std::string& literal)
{
    std::string out;
    for (size_t i = 0; i < literal.size(); ++i) {
        if (literal[i] != '\\' || i + 1 >= literal.size()) {
            out += literal[i];
            continue;
        }
        const char c = literal[++i];
        if (c >= '0' && c <= '7') {
            int value = 0;
            int digits = 0;
            // At most three octal digits belong to one escape: \101 gives 1, 8, then 65, the
            // letter A, while in \0053 the final 3 is an ordinary character.
            while (digits < 3 && i < literal.size() && literal[i] >= '0' && literal[i] <= '7') {
                value = value * 8 + (literal[i++] - '0');
                ++digits;
            }
            // The loop above stopped one past the last digit and the for loop advances again, so
            // without this step the character after the escape would be lost.
            --i;
            out += static_cast<char>(value);
        } else {
            out += c == 'n' ? '\n' : c == 'r' ? '\r' : c == 't' ? '\t' : c;
        }
    }
    return out;
}

std::string FromHex(const std::string& digits)
{
    // Two digits make one byte: "2d38" becomes "-8".
    std::string out;
    for (size_t i = 0; i + 1 < digits.size(); i += 2)
        out += static_cast<char>(std::strtol(digits.substr(i, 2).c_str(), nullptr, 16));
    return out;
}

} // namespace

std::vector<std::string> Lines(const std::string& text)
{
    // Empty lines are kept, but a final line feed adds none: "a\n\nb\n" gives "a", "" and "b".
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::string PercentDecoded(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // A percent sign with fewer than two characters behind it is copied as it stands.
        // Otherwise "%7B" becomes "{" and the index skips the two digits.
        if (text[i] == '%' && i + 2 < text.size()) {
            out += static_cast<char>(std::strtol(text.substr(i + 1, 2).c_str(), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::vector<std::string> QpdfLinkTargets(const std::string& file)
{
    std::vector<std::string> targets;
    for (const std::string& line : Lines(Qdf(file))) {
        // The trailing space matters: it passes over the line "/S /URI", which names the action
        // type, and finds only the key followed by its value.
        const size_t at = line.find("/URI ");
        if (at == std::string::npos)
            continue;
        const std::string value = line.substr(at + 5);
        // qpdf may write the string in literal or in hex form, and both end up as the same bytes.
        // A value in neither form is left out.
        if (value.size() >= 2 && value.front() == '(' && value.back() == ')')
            targets.push_back(Unescape(value.substr(1, value.size() - 2)));
        else if (value.size() >= 2 && value.front() == '<' && value.back() == '>')
            targets.push_back(FromHex(value.substr(1, value.size() - 2)));
    }
    return targets;
}

std::vector<std::vector<double>> QpdfLinkRects(const std::string& file)
{
    std::vector<std::vector<double>> rects;
    const std::vector<std::string> lines = Lines(Qdf(file));
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].find("/Rect [") == std::string::npos)
            continue;
        std::vector<double> rect;
        const size_t open = lines[i].find('[');
        std::string rest = lines[i].substr(open + 1);
        // Either one line "[ a b c d ]" or one number per line.
        for (size_t j = i + 1; rest.find(']') == std::string::npos && j < lines.size(); ++j)
            rest += " " + lines[j];
        // Cutting at the bracket keeps later keys out of the numbers. The lines were joined with
        // spaces, so neighbouring numbers do not run together.
        std::istringstream in(rest.substr(0, rest.find(']')));
        for (double value; in >> value;)
            rect.push_back(value);
        rects.push_back(rect);
    }
    return rects;
}

std::string QpdfPageContents(const std::string& file)
{
    std::string contents;
    bool inContent = false;
    for (const std::string& line :
         Lines(RunCommand("qpdf --show-pages " + ShellQuote(file) + " 2>/dev/null").output)) {
        // A new page line ends the content list of the page before, so that other numbered lines
        // are not taken for content streams.
        if (line.rfind("page ", 0) == 0) {
            inContent = false;
        } else if (line.find("content:") != std::string::npos) {
            inContent = true;
        } else if (inContent) {
            // The lines under "content:" begin with an object number, so "4 0 R" gives 4. A line
            // without one gives 0 and is passed over. The line feed added after each stream keeps
            // the last operator of one apart from the first of the next.
            const int number = std::atoi(line.c_str());
            if (number > 0)
                contents += QpdfShowObject(file, number, true).output + "\n";
        }
    }
    return contents;
}

std::vector<BoxedWord> PdfToTextBoxes(const std::string& file, int page)
{
    const std::string html = RunCommand("pdftotext -q -bbox -f " + std::to_string(page) + " -l " +
                                        std::to_string(page) + " " + ShellQuote(file) + " - 2>/dev/null")
                                 .output;
    std::vector<BoxedWord> words;
    size_t pos = 0;
    while ((pos = html.find("<word ", pos)) != std::string::npos) {
        const size_t close = html.find('>', pos);
        const size_t end = html.find("</word>", close);
        // Output cut off in the middle of a word ends the search; the words found so far are still
        // returned.
        if (close == std::string::npos || end == std::string::npos)
            break;
        const std::string attributes = html.substr(pos, close - pos);
        auto attribute = [&attributes](const char* name) {
            const size_t at = attributes.find(std::string(name) + "=\"");
            // The added 2 steps over the equals sign and the opening quote; atof then stops at the
            // closing quote. An attribute that is absent counts as 0.
            return at == std::string::npos ? 0.0 : std::atof(attributes.c_str() + at + std::strlen(name) + 2);
        };
        BoxedWord word;
        word.text = html.substr(close + 1, end - close - 1);
        word.xMin = attribute("xMin");
        word.yMin = attribute("yMin");
        word.xMax = attribute("xMax");
        word.yMax = attribute("yMax");
        words.push_back(word);
        pos = end;
    }
    return words;
}

std::vector<ListedFont> PdfFonts(const std::string& file)
{
    // The columns are as wide as the dashes under the header; a name may
    // hold spaces, so the row is cut at those widths.
    const std::vector<std::string> lines =
        Lines(RunCommand("pdffonts " + ShellQuote(file) + " 2>/dev/null").output);
    std::vector<ListedFont> fonts;
    if (lines.size() < 2)
        return fonts;
    std::vector<std::pair<size_t, size_t>> columns; // start, width
    const std::string& dashes = lines[1];
    for (size_t at = 0; at < dashes.size();) {
        // The last run of dashes has no space after it, so find gives npos and min turns that into
        // the line's end. "---- ---" yields the columns (0, 4) and (5, 3).
        const size_t end = std::min(dashes.find(' ', at), dashes.size());
        columns.emplace_back(at, end - at);
        at = end + 1;
    }
    auto column = [&columns](const std::string& line, size_t index) {
        if (index >= columns.size() || columns[index].first >= line.size())
            return std::string();
        std::string text = line.substr(columns[index].first, columns[index].second);
        // For a cell of nothing but spaces the search gives npos, which plus 1 wraps to 0, so the
        // whole text is erased.
        text.erase(text.find_last_not_of(' ') + 1);
        return text;
    };
    // Rows start below the header and the dashes. Column 2, the encoding, is skipped; column 3
    // says whether the font is embedded.
    for (size_t i = 2; i < lines.size(); ++i)
        fonts.push_back({column(lines[i], 0), column(lines[i], 1), column(lines[i], 3) == "yes"});
    return fonts;
}

GrayPage RenderGray(const std::string& file, int page, int dpi)
{
    const std::string dir = MakeTempDir();
    const std::string prefix = dir + "/page";
    // With -singlefile the output is named exactly prefix plus ".pgm"; otherwise a page number
    // would be part of the name.
    RunCommand("pdftoppm -q -gray -r " + std::to_string(dpi) + " -f " + std::to_string(page) + " -l " +
               std::to_string(page) + " -singlefile " + ShellQuote(file) + " " + ShellQuote(prefix) +
               " 2>/dev/null");
    GrayPage image;
    std::string bytes;
    // A missing image must not leave this function as an exception, since the folder still has to
    // be removed. The bytes then stay empty and the header check below returns an empty page.
    try {
        bytes = ReadFileBytes(prefix + ".pgm");
    } catch (...) {
    }
    std::filesystem::remove_all(dir);
    // "P5 width height 255" and one byte of white space, then the pixels.
    std::istringstream header(bytes);
    std::string magic;
    int maxValue = 0;
    header >> magic >> image.width >> image.height >> maxValue;
    // Reading the maximum value stops right behind its digits, so one more byte is the white
    // space. After "P5\n612 792\n255" the position is 14 and the pixels start at 15. If the header
    // could not be read, tellg gives -1 and the check of the stream below rejects the result.
    const auto start = static_cast<size_t>(header.tellg()) + 1;
    const size_t size = static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
    // Data shorter than width times height is refused, because GrayPage::At indexes the pixels
    // without a bounds check.
    if (magic != "P5" || maxValue != 255 || !header || bytes.size() < start + size)
        return {};
    image.pixels = bytes.substr(start, size);
    return image;
}
