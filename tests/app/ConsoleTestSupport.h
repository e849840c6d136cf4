#pragma once

// Helpers of the console end-to-end tests: running the front end as the
// program's entry does, a small rebrandable book, and looks at folders and
// output files from the outside.

#include "AppTestSupport.h"
#include "app/ConsoleMain.h"
#include "app/texts/Texts.h"

#include "support/EbookMakers.h"
#include "support/PdfMakers.h"
#include "support/QpdfFixtures.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

struct ConsoleRun {
    int exitStatus = 0;  // as the shell sees it: 0 or 255
    std::wstring output; // everything printed
};

// Runs the console front end with these arguments (the program name is
// put in front) and captures what it prints.
inline ConsoleRun RunConsole(std::vector<std::wstring> args)
{
    args.insert(args.begin(), L"tagsmith");
    CapturedOutput out;
    ConsoleRun run;
    run.exitStatus = static_cast<unsigned char>(RunConsoleFrontEnd(args, out.File()));
    run.output = out.Text();
    return run;
}

// The built tagsmith program, or null when the build has none.
inline const char* BuiltProgram()
{
#ifdef TAGSMITH_PROGRAM
    return TAGSMITH_PROGRAM;
#else
    return nullptr;
#endif
}

inline std::wstring Wide(const std::string& utf8)
{
    return WideFromUtf8(utf8);
}

// What an invalid command line prints: the usage text alone.
inline std::wstring UsageOutput()
{
    return LoadText(149);
}

// A one-page book: "By -8-Name$John-8- at {--Site--}" in the page text and
// {--Site--} in a link target, so "Name" has a default and "Site" has none.
inline std::string WriteTaggedBook(const std::string& path)
{
    return WriteLinkedPage(path, "BT /F1 12 Tf 72 700 Td (By -8-Name$John-8- at {--Site--}) Tj ET", "[6 0 R]",
                           {LinkAnnotation("[72 690 300 715]", "(http://example.com/?a={--Site--})")});
}

// Every file under a folder (relative path, forward slashes) with its bytes.
inline std::map<std::string, std::string> FolderContents(const std::string& folder)
{
    std::map<std::string, std::string> contents;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file())
            contents[std::filesystem::relative(entry.path(), folder).generic_string()] =
                ReadFileBytes(entry.path().string());
    }
    return contents;
}

inline std::vector<std::string> Names(const std::map<std::string, std::string>& contents)
{
    std::vector<std::string> names;
    for (const auto& [name, bytes] : contents)
        names.push_back(name);
    return names;
}

// qpdf's verdict on a file: empty when it passes, else what qpdf said.
inline std::string QpdfCheckProblems(const std::string& file)
{
    const CommandResult check = RunCommand("qpdf --check " + ShellQuote(file) + " 2>&1");
    return check.exitCode == 0 ? std::string() : check.output;
}

// True when the text holds none of the tag delimiters.
inline bool FreeOfDelimiters(const std::string& text)
{
    return text.find("-8-") == std::string::npos && text.find("{--") == std::string::npos &&
           text.find("--}") == std::string::npos;
}

inline bool Contains(const std::wstring& text, const std::wstring& part)
{
    return text.find(part) != std::wstring::npos;
}
