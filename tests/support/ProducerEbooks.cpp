#include "support/ProducerEbooks.h"

#include "support/PdfMakers.h"
#include "support/QpdfFixtures.h"

#include <filesystem>
#include <map>
#include <mutex>

const ProducerBookText& ProducerBook()
{
    // Short lines, so that no tool breaks a tag over two lines. The tags
    // hold the letter pairs that typesetters join into ligatures ("ff" in
    // Staff, "ffi" in Affiliate and Official, "fi" in Profile) and spaces.
    static const ProducerBookText book = {
        "{--Book Title--} for brewers",
        {
            "Written by -8-Your Name-8- for the readers of this guide.",
            "Questions go to -8-Email$support@example.com-8- at any time.",
            "Partner number: -8-AffiliateID-8- today.",
            "News from -8-Official Profile-8- every week.",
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
        {"-8-Official Profile-8-", "Official Profile", "", false},
        {"8-Coupon Code-8", "Coupon Code", "", false},
        {"{--Staff Pick--}", "Staff Pick", "", false},
    };
    return fields;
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
};

std::string Render(const BookMarkup& markup)
{
    const ProducerBookText& book = ProducerBook();
    std::string out = markup.head + markup.heading(book.heading);
    for (const std::string& line : book.body)
        out += markup.plain(line);
    out += markup.link(book.linkLead, book.linkText, book.linkTarget);
    for (const std::string& line : book.coverage)
        out += markup.plain(line);
    return out + markup.tail;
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

std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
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

std::string BookHtml()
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
    };
    return Render(html);
}

std::string WriteBookHtml(const std::string& dir)
{
    WriteFileBytes(dir + "/book.html", BookHtml());
    return dir + "/book.html";
}

std::string ChromiumBook(const std::string& dir, const std::string& log)
{
    const std::string html = WriteBookHtml(dir);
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

std::string WeasyPrintBook(const std::string& dir, const std::string& log)
{
    const std::string html = WriteBookHtml(dir);
    const std::string pdf = dir + "/weasyprint.pdf";
    return RunTool(dir, log, "weasyprint " + ShellQuote(html) + " " + ShellQuote(pdf)) ? Made(pdf) : "";
}

std::string WkhtmltopdfBook(const std::string& dir, const std::string& log)
{
    const std::string html = WriteBookHtml(dir);
    const std::string pdf = dir + "/wkhtmltopdf.pdf";
    // Qt's offscreen platform: no X server is needed.
    return RunTool(dir, log,
                   "env QT_QPA_PLATFORM=offscreen wkhtmltopdf -q " + ShellQuote(html) + " " + ShellQuote(pdf))
               ? Made(pdf)
               : "";
}

std::string LibreOfficeBook(const std::string& dir, const std::string& log)
{
    // Imported as a Writer document: left to guess, soffice opens a short
    // HTML file in Writer/Web, which loses the first block and starts with
    // an empty page.
    const std::string html = dir + "/libreoffice.html";
    WriteFileBytes(html, BookHtml());
    return RunTool(
               dir, log,
               "soffice -env:UserInstallation=" + ShellQuote("file://" + dir + "/profile") +
                   " --headless --infilter='HTML (StarWriter)' --convert-to pdf:writer_pdf_Export --outdir " +
                   ShellQuote(dir) + " " + ShellQuote(html))
               ? Made(dir + "/libreoffice.pdf")
               : "";
}

// --- TeX: pdfTeX and dvipdfmx

std::string TeXText(const std::string& text)
{
    // "--" would be an en dash; the braces come from the symbol font, as
    // LaTeX sets them in text; "\$" from the text companion font.
    return Replaced(
        Escaped(text, {{'{', "\\{"}, {'}', "\\}"}, {'$', "\\$"}, {'%', "\\%"}, {'&', "\\&"}, {'#', "\\#"}}),
        "--", "-{}-");
}

std::string BookTeX(const std::string& hyperrefOptions)
{
    const BookMarkup tex = {
        "\\documentclass[12pt]{article}\n\\usepackage[" + hyperrefOptions +
            "]{hyperref}\n\\pagestyle{empty}\n\\setlength{\\parindent}{0pt}\n\\setlength{\\parskip}{4pt}\n"
            "\\begin{document}\n",
        [](const std::string& text) { return TeXText(text) + "\\par\n"; },
        [](const std::string& text) { return "{\\Large\\bfseries " + TeXText(text) + "\\par}\n"; },
        [](const std::string& lead, const std::string& text, const std::string& target) {
            return TeXText(lead) + "\\href{" + Escaped(target, {{'%', "\\%"}, {'#', "\\#"}}) +
                   "}{\\underline{" + TeXText(text) + "}}\\par\n";
        },
        "\\end{document}\n",
    };
    return Render(tex);
}

std::string PdfTeXBook(const std::string& dir, const std::string& log)
{
    WriteFileBytes(dir + "/pdftex.tex", BookTeX("hidelinks"));
    return RunTool(dir, log, "pdflatex -interaction=nonstopmode -halt-on-error pdftex.tex")
               ? Made(dir + "/pdftex.pdf")
               : "";
}

std::string DvipdfmxBook(const std::string& dir, const std::string& log)
{
    WriteFileBytes(dir + "/dvipdfmx.tex", BookTeX("dvipdfmx,hidelinks"));
    return RunTool(
               dir, log,
               "sh -c 'latex -interaction=nonstopmode -halt-on-error dvipdfmx.tex && dvipdfmx dvipdfmx.dvi'")
               ? Made(dir + "/dvipdfmx.pdf")
               : "";
}

// --- groff through Ghostscript

std::string BookGroff()
{
    // pdfroff runs groff twice, so that the pdfhref link knows where its
    // text lands (one groff pass writes no link), and Ghostscript makes the
    // PDF. The link text is drawn with
    // an underline of its own width.
    const BookMarkup ms = {
        ".nr PS 12\n.nr VS 16\n.LP\n",
        [](const std::string& text) { return text + "\n.br\n"; },
        [](const std::string& text) { return ".LP\n.ps 16\n.B \"" + text + "\"\n.LP\n"; },
        [](const std::string& lead, const std::string& text, const std::string& target) {
            return lead + "\n.ds pick " + text + "\n.pdfhref W -D \"" + target +
                   "\" -- \\Z'\\*[pick]'\\v'.2m'\\D'l \\w'\\*[pick]'u 0'\\v'-.2m'\n.br\n";
        },
        "",
    };
    return Render(ms);
}

std::string GroffBook(const std::string& dir, const std::string& log)
{
    WriteFileBytes(dir + "/groff.ms", BookGroff());
    const std::string pdf = dir + "/groff.pdf";
    return RunTool(dir, log,
                   "pdfroff -mpdfmark -ms --no-toc-relocation --pdf-output=" + ShellQuote(pdf) + " groff.ms")
               ? Made(pdf)
               : "";
}

// --- cairo through pango-view

std::string CairoBook(const std::string& dir, const std::string& log)
{
    // Pango markup has no link element here (pango-view 1.50 rejects <a>),
    // so this book has its text and underline but no link annotation.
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
    };
    WriteFileBytes(dir + "/cairo.txt", Render(pango));
    const std::string pdf = dir + "/cairo.pdf";
    return RunTool(dir, log,
                   "pango-view -q --markup --font='DejaVu Serif 12' --output=" + ShellQuote(pdf) +
                       " cairo.txt")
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

std::string ReportLabBook(const std::string& dir, const std::string& log)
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
    };
    WriteFileBytes(dir + "/make-book.py", Render(platypus));
    const std::string python = PythonWithReportLab();
    return !python.empty() && RunTool(dir, log, python + " make-book.py") ? Made(dir + "/reportlab.pdf") : "";
}

// --- Ghostscript from PostScript

std::string PostScriptString(const std::string& text)
{
    return "(" + Escaped(text, {{'(', "\\("}, {')', "\\)"}, {'\\', "\\\\"}}) + ")";
}

std::string BookPostScript()
{
    // Helvetica as Ghostscript embeds it by default (a URW subset). The
    // link text is underlined with a filled rectangle and covered by a
    // pdfmark link.
    const BookMarkup ps = {
        "%!PS\n/body { /Helvetica findfont 12 scalefont setfont } def\n/y 760 def\n"
        "/line { 72 y moveto show /y y 20 sub def } def\n",
        [](const std::string& text) { return "body " + PostScriptString(text) + " line\n"; },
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
    };
    return Render(ps);
}

std::string GhostscriptBook(const std::string& dir, const std::string& /*log*/)
{
    return PdfFromPostScript(dir, "ghostscript", BookPostScript());
}

} // namespace

const std::vector<EbookProducer>& EbookProducers()
{
    static const std::vector<EbookProducer> producers = {
        {"Chromium", "chromium", "command -v chromium", true, ChromiumBook, true},
        {"PdfTeX", "texlive-latex-recommended (pdflatex, hyperref)",
         "kpsewhich hyperref.sty && command -v pdflatex", true, PdfTeXBook, true},
        {"Dvipdfmx", "texlive-latex-recommended (latex, dvipdfmx)",
         "kpsewhich hyperref.sty && command -v latex && command -v dvipdfmx", true, DvipdfmxBook, true},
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

const ProducedEbook& ProducerEbook(const EbookProducer& producer)
{
    // Made once per test program: Chromium and LibreOffice take seconds to
    // start. The folder goes when the program ends.
    static const ScopedTempDir root;
    static std::map<std::string, ProducedEbook> made;
    static std::mutex lock;
    const std::lock_guard<std::mutex> guard(lock);
    const auto known = made.find(producer.name);
    if (known != made.end())
        return known->second;
    const std::string dir = root.File(producer.name);
    std::filesystem::create_directories(dir);
    const std::string log = dir + "/tool.log";
    ProducedEbook book;
    book.pdf = producer.make(dir, log);
    try {
        book.log = ReadFileBytes(log);
    } catch (...) {
        // the tool wrote nothing, or its maker keeps its own output
    }
    return made.emplace(producer.name, book).first->second;
}
