#include "support/ProducerEbooks.h"

#include "support/PdfMakers.h"
#include "support/QpdfFixtures.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <mutex>

const ProducerBookText& ProducerBook()
{
    // Short lines, so that no tool breaks a tag over two lines. The tags
    // hold the letter pairs that typesetters join into ligatures ("ff" in
    // Staff, "ffi" in Affiliate and Official, "fi" in Profile) and spaces.
    // Official Profile ends its line: its value is Greek, which some tools
    // can only set in a font of other widths than a branded copy's. (Its
    // tag ends in a brace: pdftotext joins a line ending in "-" to the next.)
    static const ProducerBookText book = {
        "{--Book Title--} for brewers",
        {
            "Written by -8-Your Name-8- for the readers of this guide.",
            "Questions go to -8-Email$support@example.com-8- at any time.",
            "Partner number: -8-AffiliateID-8- today.",
            "Weekly news from {--Official Profile--}",
            "Coupon 8-Coupon Code-8 saves money.",
        },
        "Our pick: ",
        "{--Staff Pick--}",
        "https://example.com/shop?aff=-8-AffiliateID-8-&by=-8-Your%20Name-8-",
        {"Sphinx of black quartz, judge my vow.", "PACK MY BOX WITH FIVE DOZEN LIQUOR JUGS 0123456789."},
    };
    return book;
}

const std::vector<ProducerBookField>& ProducerBookFields()
{
    static const std::vector<ProducerBookField> fields = {
        {"{--Book Title--}", "Book Title", "", false},
        {"-8-Your Name-8-", "Your Name", "", true},
        {"-8-Email$support@example.com-8-", "Email", "support@example.com", false},
        {"-8-AffiliateID-8-", "AffiliateID", "", true},
        {"{--Official Profile--}", "Official Profile", "", false},
        {"8-Coupon Code-8", "Coupon Code", "", false},
        {"{--Staff Pick--}", "Staff Pick", "", false},
    };
    return fields;
}

const std::map<std::string, std::string>& ProducerBookValues()
{
    static const std::map<std::string, std::string> values = {
        {"Your Name", "Zo\xc3\xab Quixby"},
        {"Book Title", "Brew Book"},
        {"AffiliateID", "zoe-42"},
        {"Official Profile", "\xce\x91\xce\xbb\xce\xad\xce\xbe\xce\xb7\xcf\x82 "
                             "\xce\xa0\xce\xb1\xcf\x80\xcf\x80\xce\xac\xcf\x82"}, // Αλέξης Παππάς
        {"Staff Pick", "Pale Ale Kit"},
        {"Coupon Code", "SAVE 10"},
    };
    return values;
}

std::string ProducerValueOf(const ProducerBookField& field)
{
    const auto typed = ProducerBookValues().find(field.name);
    return typed == ProducerBookValues().end() ? field.defaultValue : typed->second;
}

namespace {

std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Every byte but the unreserved characters of a URI as %XX.
std::string PercentEncoded(const std::string& text)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += c;
        } else {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        }
    }
    return out;
}

// The code points of a UTF-8 text (the makers' sources are UTF-8 and
// well-formed).
std::vector<char32_t> CodePoints(const std::string& utf8)
{
    std::vector<char32_t> out;
    for (size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t c = length == 1 ? lead : lead & (0x7F >> length);
        for (int k = 1; k < length && i + k < utf8.size(); ++k)
            c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        out.push_back(c);
        i += length;
    }
    return out;
}

// A Greek letter without its tonos, or the character itself.
char32_t WithoutTonos(char32_t c)
{
    static const std::map<char32_t, char32_t> plain = {
        {U'\u0386', U'\u0391'}, {U'\u0388', U'\u0395'}, {U'\u0389', U'\u0397'}, {U'\u038A', U'\u0399'},
        {U'\u038C', U'\u039F'}, {U'\u038E', U'\u03A5'}, {U'\u038F', U'\u03A9'}, {U'\u03AC', U'\u03B1'},
        {U'\u03AD', U'\u03B5'}, {U'\u03AE', U'\u03B7'}, {U'\u03AF', U'\u03B9'}, {U'\u03CC', U'\u03BF'},
        {U'\u03CD', U'\u03C5'}, {U'\u03CE', U'\u03C9'},
    };
    const auto found = plain.find(c);
    return found == plain.end() ? c : found->second;
}

bool IsGreek(char32_t c)
{
    return c >= 0x0386 && c <= 0x03CE;
}

} // namespace

namespace {

// The value with a kNoKern mark between each two ASCII letters.
std::string Unkerned(const std::string& value)
{
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        out += value[i];
        if (i + 1 < value.size() && std::isalpha(static_cast<unsigned char>(value[i])) &&
            std::isalpha(static_cast<unsigned char>(value[i + 1])))
            out += kNoKern;
    }
    return out;
}

} // namespace

ProducerBookText ProducerBookWithValues()
{
    ProducerBookText book = ProducerBook();
    for (const ProducerBookField& field : ProducerBookFields()) {
        const std::string value = ProducerValueOf(field);
        const std::string shown = Unkerned(value);
        book.heading = Replaced(book.heading, field.tag, shown);
        for (std::string& line : book.body)
            line = Replaced(line, field.tag, shown);
        book.linkLead = Replaced(book.linkLead, field.tag, shown);
        book.linkText = Replaced(book.linkText, field.tag, shown);
        // The target spells the tag's spaces as %20.
        book.linkTarget = Replaced(book.linkTarget, Replaced(field.tag, " ", "%20"), PercentEncoded(value));
    }
    return book;
}

namespace {

// The book in one markup language: how a plain line, the heading and the
// line with the link are written, and what goes before and after.
struct BookMarkup {
    std::string head;
    std::string (*plain)(const std::string& text);
    std::string (*heading)(const std::string& text);
    std::string (*link)(const std::string& lead, const std::string& text, const std::string& target);
    std::string tail;
    // What stops kerning between two letters (kNoKern); nothing where the
    // tool's kerning stays within the tolerance the tests allow.
    std::string noKern;
};

std::string Render(const BookMarkup& markup, const ProducerBookText& book)
{
    std::string out = markup.head + markup.heading(book.heading);
    for (const std::string& line : book.body)
        out += markup.plain(line);
    out += markup.link(book.linkLead, book.linkText, book.linkTarget);
    for (const std::string& line : book.coverage)
        out += markup.plain(line);
    return Replaced(out + markup.tail, std::string(1, kNoKern), markup.noKern);
}

// `text` with each character that `escapes` names replaced by its escape.
std::string Escaped(const std::string& text, const std::map<char, std::string>& escapes)
{
    std::string out;
    for (const char c : text) {
        const auto found = escapes.find(c);
        out += found == escapes.end() ? std::string(1, c) : found->second;
    }
    return out;
}

std::string Markup(const std::string& text)
{
    return Escaped(text, {{'&', "&amp;"}, {'<', "&lt;"}, {'>', "&gt;"}, {'"', "&quot;"}});
}

// Runs a maker's command in its folder with a private HOME (profiles,
// font caches and TeX's generated fonts go there), bounded in time, its
// output appended to the log. True when it exited with 0.
bool RunTool(const std::string& dir, const std::string& log, const std::string& command)
{
    const std::string line = "cd " + ShellQuote(dir) + " && HOME=" + ShellQuote(dir) +
                             " XDG_CACHE_HOME=" + ShellQuote(dir + "/.cache") + " timeout 180 " + command +
                             " >>" + ShellQuote(log) + " 2>&1";
    return RunCommand(line).exitCode == 0;
}

// The PDF when the tool wrote a non-empty one, else "".
std::string Made(const std::string& pdf)
{
    std::error_code ec;
    return std::filesystem::file_size(pdf, ec) > 0 && !ec ? pdf : "";
}

// --- HTML: Chromium, WeasyPrint, wkhtmltopdf, LibreOffice

std::string BookHtml(const ProducerBookText& book)
{
    // One named font that has ligature glyphs, so every HTML tool sets the
    // same face; the browsers' own link underline is kept and <u> asks for
    // it where a tool draws none.
    const BookMarkup html = {
        "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Home Brewing</title>\n"
        "<style>body { font-family: \"DejaVu Serif\", serif; font-size: 12pt; }\n"
        "h1 { font-size: 16pt; } p { margin: 0 0 6pt 0; }</style></head><body>\n",
        [](const std::string& text) { return "<p>" + Markup(text) + "</p>\n"; },
        [](const std::string& text) { return "<h1>" + Markup(text) + "</h1>\n"; },
        [](const std::string& lead, const std::string& text, const std::string& target) {
            return "<p>" + Markup(lead) + "<a href=\"" + Markup(target) + "\"><u>" + Markup(text) +
                   "</u></a></p>\n";
        },
        "</body></html>\n",
        "",
    };
    return Render(html, book);
}

std::string WriteBookHtml(const ProducerBookText& book, const std::string& dir)
{
    WriteFileBytes(dir + "/book.html", BookHtml(book));
    return dir + "/book.html";
}

std::string ChromiumBook(const ProducerBookText& book, const std::string& dir, const std::string& log)
{
    const std::string html = WriteBookHtml(book, dir);
    const std::string pdf = dir + "/chromium.pdf";
    // Both spellings of "no header and footer": the date and the file's
    // address would be page text too.
    const bool ran =
        RunTool(dir, log,
                "chromium --headless --no-sandbox --disable-gpu --disable-dev-shm-usage --no-first-run "
                "--user-data-dir=" +
                    ShellQuote(dir + "/profile") +
                    " --no-pdf-header-footer --print-to-pdf-no-header --print-to-pdf=" + ShellQuote(pdf) +
                    " " + ShellQuote("file://" + html));
    return ran ? Made(pdf) : "";
}

std::string WeasyPrintBook(const ProducerBookText& book, const std::string& dir, const std::string& log)
{
    const std::string html = WriteBookHtml(book, dir);
    const std::string pdf = dir + "/weasyprint.pdf";
    return RunTool(dir, log, "weasyprint " + ShellQuote(html) + " " + ShellQuote(pdf)) ? Made(pdf) : "";
}

std::string WkhtmltopdfBook(const ProducerBookText& book, const std::string& dir, const std::string& log)
{
    const std::string html = WriteBookHtml(book, dir);
    const std::string pdf = dir + "/wkhtmltopdf.pdf";
    // Qt's offscreen platform: no X server is needed.
    return RunTool(dir, log,
                   "env QT_QPA_PLATFORM=offscreen wkhtmltopdf -q " + ShellQuote(html) + " " + ShellQuote(pdf))
               ? Made(pdf)
               : "";
}

std::string LibreOfficeBook(const ProducerBookText& book, const std::string& dir, const std::string& log)
{
    // Imported as a Writer document: left to guess, soffice opens a short
    // HTML file in Writer/Web, which loses the first block and starts with
    // an empty page.
    const std::string html = dir + "/libreoffice.html";
    WriteFileBytes(html, BookHtml(book));
    return RunTool(
               dir, log,
               "soffice -env:UserInstallation=" + ShellQuote("file://" + dir + "/profile") +
                   " --headless --infilter='HTML (StarWriter)' --convert-to pdf:writer_pdf_Export --outdir " +
                   ShellQuote(dir) + " " + ShellQuote(html))
               ? Made(dir + "/libreoffice.pdf")
               : "";
}

// --- TeX: pdfTeX and dvipdfmx

// A letter outside ASCII as the book's OT1 fonts can set it: a Latin
// letter with its accent, a Greek one (no Greek text font is installed with
// TeX here) from the math fonts, without its tonos.
std::string TeXLetter(char32_t c)
{
    static const std::map<char32_t, std::string> latin = {
        {U'\u00E4', "\\\"a"}, {U'\u00EB', "\\\"e"}, {U'\u00EF', "\\\"\\i{}"}, {U'\u00F6', "\\\"o"},
        {U'\u00FC', "\\\"u"}, {U'\u00E9', "\\'e"},  {U'\u00E8', "\\`e"},
    };
    static const char* const kLower[] = {"alpha",   "beta", "gamma", "delta",    "epsilon", "zeta", "eta",
                                         "theta",   "iota", "kappa", "lambda",   "mu",      "nu",   "xi",
                                         "omicron", "pi",   "rho",   "varsigma", "sigma",   "tau",  "upsilon",
                                         "phi",     "chi",  "psi",   "omega"};
    static const char* const kUpper[] = {
        "A",  "B", "Gamma", "Delta", "E", "Z",     "H", "Theta",   "I",   "K", "Lambda", "M",    "N",
        "Xi", "O", "Pi",    "P",     "",  "Sigma", "T", "Upsilon", "Phi", "X", "Psi",    "Omega"};
    const auto found = latin.find(c);
    if (found != latin.end())
        return found->second;
    const char32_t plain = WithoutTonos(c);
    std::string name;
    if (plain >= 0x03B1 && plain <= 0x03C9)
        name = plain == 0x03BF ? "o" : "\\" + std::string(kLower[plain - 0x03B1]);
    else if (plain >= 0x0391 && plain <= 0x03A9)
        name = std::string(kUpper[plain - 0x0391]).size() == 1
                   ? "\\mathrm{" + std::string(kUpper[plain - 0x0391]) + "}"
                   : "\\" + std::string(kUpper[plain - 0x0391]);
    return name.empty() ? "?" : "$" + name + "$";
}

std::string TeXAscii(const std::string& text)
{
    // "--" would be an en dash; the braces come from the symbol font, as
    // LaTeX sets them in text; "\$" from the text companion font.
    return Replaced(
        Escaped(text, {{'{', "\\{"}, {'}', "\\}"}, {'$', "\\$"}, {'%', "\\%"}, {'&', "\\&"}, {'#', "\\#"}}),
        "--", "-{}-");
}

std::string TeXText(const std::string& text)
{
    std::string out;
    std::string ascii;
    for (const char32_t c : CodePoints(text)) {
        if (c < 0x80) {
            ascii += static_cast<char>(c);
            continue;
        }
        out += TeXAscii(ascii) + TeXLetter(c);
        ascii.clear();
    }
    return out + TeXAscii(ascii);
}

std::string BookTeX(const ProducerBookText& book, const std::string& hyperrefOptions)
{
    const BookMarkup tex = {
        "\\documentclass[12pt]{article}\n\\usepackage[" + hyperrefOptions +
            "]{hyperref}\n\\pagestyle{empty}\n\\setlength{\\parindent}{0pt}\n\\setlength{\\parskip}{4pt}\n"
            // Lines a fixed distance apart, the first at a fixed depth: else a
            // line's tallest letter (a brace of a tag, an accent of a value)
            // moves it and every line below.
            "\\setlength{\\topskip}{24pt}\n\\setlength{\\lineskiplimit}{-\\maxdimen}\n"
            "\\begin{document}\n",
        [](const std::string& text) { return TeXText(text) + "\\par\n"; },
        [](const std::string& text) { return "{\\Large\\bfseries " + TeXText(text) + "\\par}\n"; },
        [](const std::string& lead, const std::string& text, const std::string& target) {
            return TeXText(lead) + "\\href{" + Escaped(target, {{'%', "\\%"}, {'#', "\\#"}}) +
                   "}{\\underline{" + TeXText(text) + "}}\\par\n";
        },
        "\\end{document}\n",
        "{}",
    };
    return Render(tex, book);
}

std::string PdfTeXBook(const ProducerBookText& book, const std::string& dir, const std::string& log)
{
    WriteFileBytes(dir + "/pdftex.tex", BookTeX(book, "hidelinks"));
    return RunTool(dir, log, "pdflatex -interaction=nonstopmode -halt-on-error pdftex.tex")
               ? Made(dir + "/pdftex.pdf")
               : "";
}

std::string DvipdfmxBook(const ProducerBookText& book, const std::string& dir, const std::string& log)
{
    WriteFileBytes(dir + "/dvipdfmx.tex", BookTeX(book, "dvipdfmx,hidelinks"));
    return RunTool(
               dir, log,
               "sh -c 'latex -interaction=nonstopmode -halt-on-error dvipdfmx.tex && dvipdfmx dvipdfmx.dvi'")
               ? Made(dir + "/dvipdfmx.pdf")
               : "";
}

// --- groff through Ghostscript

// Letters outside ASCII as groff's named characters (\[u00EB]): groff
// finds them in the text font or, for Greek, in its symbol font, which has
// no letters with tonos.
std::string GroffText(const std::string& text)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char32_t letter : CodePoints(text)) {
        const char32_t c = WithoutTonos(letter);
        if (c < 0x80) {
            out += static_cast<char>(c);
            continue;
        }
        std::string digits;
        for (char32_t rest = c; rest != 0 || digits.size() < 4; rest >>= 4)
            digits.insert(digits.begin(), kHex[rest & 15]);
        out += "\\[u" + digits + "]";
    }
    return out;
}

std::string BookGroff(const ProducerBookText& book)
{
    // pdfroff runs groff twice, so that the pdfhref link knows where its
    // text lands (one groff pass writes no link), and Ghostscript makes the
    // PDF. The link text is drawn with
    // an underline of its own width.
    const BookMarkup ms = {
        ".nr PS 12\n.nr VS 16\n.LP\n",
        [](const std::string& text) { return GroffText(text) + "\n.br\n"; },
        [](const std::string& text) { return ".LP\n.ps 16\n.B \"" + GroffText(text) + "\"\n.LP\n"; },
        [](const std::string& lead, const std::string& text, const std::string& target) {
            return GroffText(lead) + "\n.ds pick " + GroffText(text) + "\n.pdfhref W -D \"" + target +
                   "\" -- \\Z'\\*[pick]'\\v'.2m'\\D'l \\w'\\*[pick]'u 0'\\v'-.2m'\n.br\n";
        },
        "",
        "\\&",
    };
    return Render(ms, book);
}

std::string GroffBook(const ProducerBookText& book, const std::string& dir, const std::string& log)
{
    WriteFileBytes(dir + "/groff.ms", BookGroff(book));
    const std::string pdf = dir + "/groff.pdf";
    return RunTool(dir, log,
                   "pdfroff -mpdfmark -ms --no-toc-relocation --pdf-output=" + ShellQuote(pdf) + " groff.ms")
               ? Made(pdf)
               : "";
}

// --- cairo through pango-view

std::string CairoBook(const ProducerBookText& book, const std::string& dir, const std::string& log)
{
    // Pango markup has no link element here (pango-view 1.50 rejects <a>),
    // so this book has its text and underline but no link annotation. It is
    // laid out as for print: pango-view's screen defaults would round every
    // glyph's advance to a whole point.
    const BookMarkup pango = {
        "",
        [](const std::string& text) { return Markup(text) + "\n"; },
        [](const std::string& text) {
            return "<span size=\"16pt\" weight=\"bold\">" + Markup(text) + "</span>\n";
        },
        [](const std::string& lead, const std::string& text, const std::string&) {
            return Markup(lead) + "<u>" + Markup(text) + "</u>\n";
        },
        "",
        "",
    };
    WriteFileBytes(dir + "/cairo.txt", Render(pango, book));
    const std::string pdf = dir + "/cairo.pdf";
    return RunTool(dir, log,
                   "pango-view -q --markup --hint-metrics=off --subpixel-positions --font='DejaVu Serif 12' "
                   "--output=" +
                       ShellQuote(pdf) + " cairo.txt")
               ? Made(pdf)
               : "";
}

// --- ReportLab

// The first Python that has ReportLab ("python3" may be a version manager's
// interpreter without the distribution's modules); "" when none has.
std::string PythonWithReportLab()
{
    for (const char* python : {"python3", "/usr/bin/python3"}) {
        if (RunCommand(std::string(python) + " -c 'import reportlab' >/dev/null 2>&1").exitCode == 0)
            return python;
    }
    return "";
}

std::string PythonString(const std::string& text)
{
    return "\"" + Escaped(text, {{'\\', "\\\\"}, {'"', "\\\""}}) + "\"";
}

std::string ReportLabBook(const ProducerBookText& book, const std::string& dir, const std::string& log)
{
    // Platypus paragraphs in DejaVu Serif, embedded as subsets the way
    // ReportLab writes TrueType fonts. (The script must not be named
    // reportlab.py: Python would import it in place of the module.)
    const BookMarkup platypus = {
        "from reportlab.lib.pagesizes import A4\n"
        "from reportlab.lib.styles import ParagraphStyle\n"
        "from reportlab.pdfbase import pdfmetrics\n"
        "from reportlab.pdfbase.ttfonts import TTFont\n"
        "from reportlab.platypus import Paragraph, SimpleDocTemplate\n"
        "fonts = '/usr/share/fonts/truetype/dejavu/'\n"
        "pdfmetrics.registerFont(TTFont('Serif', fonts + 'DejaVuSerif.ttf'))\n"
        "pdfmetrics.registerFont(TTFont('Serif-Bold', fonts + 'DejaVuSerif-Bold.ttf'))\n"
        "body = ParagraphStyle('body', fontName='Serif', fontSize=12, leading=18)\n"
        "head = ParagraphStyle('head', fontName='Serif-Bold', fontSize=16, leading=24)\n"
        "story = []\n",
        [](const std::string& text) {
            return "story.append(Paragraph(" + PythonString(Markup(text)) + ", body))\n";
        },
        [](const std::string& text) {
            return "story.append(Paragraph(" + PythonString(Markup(text)) + ", head))\n";
        },
        [](const std::string& lead, const std::string& text, const std::string& target) {
            return "story.append(Paragraph(" +
                   PythonString(Markup(lead) + "<a href=\"" + Markup(target) + "\"><u>" + Markup(text) +
                                "</u></a>") +
                   ", body))\n";
        },
        "SimpleDocTemplate('reportlab.pdf', pagesize=A4, invariant=1).build(story)\n",
        "",
    };
    WriteFileBytes(dir + "/make-book.py", Render(platypus, book));
    const std::string python = PythonWithReportLab();
    return !python.empty() && RunTool(dir, log, python + " make-book.py") ? Made(dir + "/reportlab.pdf") : "";
}

// --- Ghostscript from PostScript

std::string PostScriptString(const std::string& text)
{
    return "(" + Escaped(text, {{'(', "\\("}, {')', "\\)"}, {'\\', "\\\\"}}) + ")";
}

// PostScript that shows a text from the current point: ASCII in the
// current font, other Latin-1 letters by their names in it (its encoding
// does not hold them), Greek from the Symbol font at the same size, as a
// PostScript author sets it.
std::string PostScriptShown(const std::string& text)
{
    static const char kSymbolLower[] = "abgdezhqiklmnxoprVstufcyw"; // alpha to omega
    static const char kSymbolUpper[] = "ABGDEZHQIKLMNXOPR?STUFCYW"; // Alpha to Omega
    std::string out;
    std::string ascii;
    auto flush = [&out, &ascii]() {
        if (!ascii.empty())
            out += PostScriptString(ascii) + " show ";
        ascii.clear();
    };
    for (const char32_t c : CodePoints(text)) {
        const char32_t plain = WithoutTonos(c);
        if (c < 0x80) {
            ascii += static_cast<char>(c);
        } else if (c <= 0xFF) {
            flush();
            out += "ISOLatin1Encoding " + std::to_string(static_cast<unsigned>(c)) + " get glyphshow ";
        } else if (IsGreek(c) && plain >= 0x0391 && plain <= 0x03C9) {
            flush();
            const char letter = plain >= 0x03B1 ? kSymbolLower[plain - 0x03B1] : kSymbolUpper[plain - 0x0391];
            out +=
                "currentfont dup /FontMatrix get 0 get 1000 mul /Symbol findfont exch scalefont setfont (" +
                std::string(1, letter) + ") show setfont ";
        }
    }
    flush();
    return out;
}

bool IsAscii(const std::string& text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::string BookPostScript(const ProducerBookText& book)
{
    // Helvetica as Ghostscript embeds it by default (a URW subset). The
    // link text is underlined with a filled rectangle and covered by a
    // pdfmark link.
    const BookMarkup ps = {
        "%!PS\n/body { /Helvetica findfont 12 scalefont setfont } def\n/y 760 def\n"
        "/line { 72 y moveto show /y y 20 sub def } def\n",
        [](const std::string& text) {
            if (IsAscii(text))
                return "body " + PostScriptString(text) + " line\n";
            return "body 72 y moveto " + PostScriptShown(text) + "/y y 20 sub def\n";
        },
        [](const std::string& text) {
            return "/Helvetica-Bold findfont 16 scalefont setfont " + PostScriptString(text) + " line\n";
        },
        [](const std::string& lead, const std::string& text, const std::string& target) {
            const std::string t = PostScriptString(text);
            return "body 72 y moveto " + PostScriptString(lead) +
                   " show currentpoint /ly exch def /lx exch def\n" + t + " show\nlx ly 2 sub " + t +
                   " stringwidth pop 0.6 rectfill\n[ /Rect [ lx ly 3 sub lx " + t +
                   " stringwidth pop add ly 10 add ] /Action << /Subtype /URI /URI " +
                   PostScriptString(target) +
                   " >> /Border [0 0 0] /Subtype /Link /ANN pdfmark\n/y y 20 sub def\n";
        },
        "showpage\n",
        "",
    };
    return Render(ps, book);
}

std::string GhostscriptBook(const ProducerBookText& book, const std::string& dir, const std::string& /*log*/)
{
    return PdfFromPostScript(dir, "ghostscript", BookPostScript(book));
}

} // namespace

const std::vector<EbookProducer>& EbookProducers()
{
    static const std::vector<EbookProducer> producers = {
        {"Chromium", "chromium", "command -v chromium", true, ChromiumBook},
        {"PdfTeX", "texlive-latex-recommended (pdflatex, hyperref)",
         "kpsewhich hyperref.sty && command -v pdflatex", true, PdfTeXBook},
        {"Dvipdfmx", "texlive-latex-recommended (latex, dvipdfmx)",
         "kpsewhich hyperref.sty && command -v latex && command -v dvipdfmx", true, DvipdfmxBook},
        {"WeasyPrint", "weasyprint", "command -v weasyprint", true, WeasyPrintBook},
        {"Wkhtmltopdf", "wkhtmltopdf", "command -v wkhtmltopdf", true, WkhtmltopdfBook},
        {"Groff", "groff and ghostscript (pdfroff)", "command -v pdfroff && command -v gs", true, GroffBook},
        {"Cairo", "pango1.0-tools (pango-view)", "command -v pango-view", false, CairoBook},
        {"ReportLab", "python3-reportlab", "", true, ReportLabBook},
        {"LibreOffice", "libreoffice-writer-nogui", "command -v soffice", true, LibreOfficeBook},
        {"Ghostscript", "ghostscript", "command -v gs", true, GhostscriptBook},
    };
    return producers;
}

void PrintTo(const EbookProducer& producer, std::ostream* out)
{
    *out << producer.name;
}

bool ProducerInstalled(const EbookProducer& producer)
{
    if (producer.probe.empty()) // ReportLab: a module, not a program
        return !PythonWithReportLab().empty();
    return RunCommand("{ " + producer.probe + "; } >/dev/null 2>&1").exitCode == 0;
}

namespace {

// A producer's book from `text`, made in a folder of its own on first use
// and kept for the rest of the test program: Chromium and LibreOffice take
// seconds to start. The folders go when the program ends.
const ProducedEbook& MadeOnce(const EbookProducer& producer, const ProducerBookText& text,
                              const std::string& variant)
{
    static const ScopedTempDir root;
    static std::map<std::string, ProducedEbook> made;
    static std::mutex lock;
    const std::lock_guard<std::mutex> guard(lock);
    const std::string key = producer.name + variant;
    const auto known = made.find(key);
    if (known != made.end())
        return known->second;
    const std::string dir = root.File(key);
    std::filesystem::create_directories(dir);
    const std::string log = dir + "/tool.log";
    ProducedEbook book;
    book.pdf = producer.make(text, dir, log);
    try {
        book.log = ReadFileBytes(log);
    } catch (...) {
        // the tool wrote nothing, or its maker keeps its own output
    }
    return made.emplace(key, book).first->second;
}

} // namespace

const ProducedEbook& ProducerEbook(const EbookProducer& producer)
{
    return MadeOnce(producer, ProducerBook(), "");
}

const ProducedEbook& ProducerReferenceEbook(const EbookProducer& producer)
{
    static const ProducerBookText typedIn = ProducerBookWithValues();
    return MadeOnce(producer, typedIn, "-reference");
}
