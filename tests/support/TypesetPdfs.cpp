/*
 * Runs outside typesetting programs through the shell and judges them by the file they leave
 * behind. Each maker writes its source text into the folder, runs its command with a limit of 120
 * seconds per program, and hands the expected PDF path to MadeFile, which turns a missing or empty
 * file into "". The command's exit code is not looked at. ComparableWords works on text alone and
 * brings it to a form that can be compared word by word.
 */
#include "support/TypesetPdfs.h"

#include "support/QpdfFixtures.h"

#include <vector>

namespace {

// The path when the file is there and not empty, else "".
std::string MadeFile(const std::string& path)
{
    try {
        return ReadFileBytes(path).empty() ? "" : path;
    } catch (...) {
        // A file that cannot be read counts as not made, so callers get "" instead of an
        // exception.
        return "";
    }
}

} // namespace

bool HaveProgram(const std::string& program)
{
    return RunCommand("command -v " + ShellQuote(program) + " >/dev/null 2>&1").exitCode == 0;
}

std::string PdfFromLatex(const std::string& dir, const std::string& name, const std::string& latex)
{
    WriteFileBytes(dir + "/" + name + ".tex", latex);
    // pdflatex writes into the current folder, hence the cd. The two options keep it from stopping
    // to ask at an error.
    RunCommand("cd " + ShellQuote(dir) + " && timeout 120 pdflatex -interaction=nonstopmode -halt-on-error " +
               ShellQuote(name + ".tex") + " >/dev/null 2>&1");
    return MadeFile(dir + "/" + name + ".pdf");
}

std::string PdfFromGroffMs(const std::string& dir, const std::string& name, const std::string& ms)
{
    const std::string base = dir + "/" + name;
    WriteFileBytes(base + ".ms", ms);
    RunCommand("timeout 120 groff -Tps -ms " + ShellQuote(base + ".ms") + " > " + ShellQuote(base + ".ps") +
               " 2>/dev/null && timeout 120 ps2pdf " + ShellQuote(base + ".ps") + " " +
               ShellQuote(base + ".pdf") + " >/dev/null 2>&1");
    return MadeFile(base + ".pdf");
}

std::string PdfFromChromium(const std::string& dir, const std::string& name, const std::string& html)
{
    const std::string base = dir + "/" + name;
    WriteFileBytes(base + ".html", html);
    // The second name is taken untested; if it is missing too, no PDF appears and the result is
    // "".
    const std::string chromium = HaveProgram("chromium") ? "chromium" : "chromium-browser";
    RunCommand("HOME=" + ShellQuote(dir) + " timeout 120 " + chromium +
               " --headless --no-sandbox --disable-gpu --no-pdf-header-footer --user-data-dir=" +
               ShellQuote(dir + "/chromium-profile") + " --print-to-pdf=" + ShellQuote(base + ".pdf") + " " +
               ShellQuote("file://" + base + ".html") + " >/dev/null 2>&1");
    return MadeFile(base + ".pdf");
}

std::vector<std::wstring> ComparableWords(const std::wstring& text)
{
    // Indexed by the distance from U+FB00: U+FB03 gives index 3, "ffi".
    static const wchar_t* const kLigatures[] = {L"ff", L"fi", L"fl", L"ffi", L"ffl", L"st", L"st"};
    std::vector<std::wstring> words;
    std::wstring word;
    const auto flush = [&] {
        if (!word.empty())
            words.push_back(word);
        word.clear();
    };
    for (const wchar_t c : text) {
        if (c == L' ' || (c >= 9 && c <= 13) || c == 0xA0)
            flush();
        else if (c >= 0xFB00 && c <= 0xFB06)
            word += kLigatures[c - 0xFB00];
        else if (c != L'-' && c != 0x2010 && c != 0xAD)
            word += c;
    }
    flush();
    return words;
}
