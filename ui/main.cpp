#include "app/ConsoleMain.h"
#include "app/platform/TextConv.h"
#include "app/texts/Texts.h"
#include "ui/WindowDisplay.h"
#include "ui/WindowModule.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    LoadLanguageFromSettings();

    std::vector<std::wstring> args;
    for (int i = 0; i < argc; ++i)
        args.push_back(Utf8ToWide(argv[i]));

    // No arguments start the window; so does "--open FILE", the form a file
    // manager's "Open with" uses, which is no valid console command line.
    // Without a display the console shows its usage instead. The window
    // comes from a module so that the console runs without Qt mapped.
    const bool wantsWindow = argc == 1 || (argc == 3 && args[1] == L"--open");
    if (wantsWindow && CanShowWindow()) {
        int exitCode = 0;
        std::string error;
        if (RunWindowModule(argc, argv, argc == 3 ? std::string(argv[2]) : std::string(), exitCode, error))
            return exitCode;
        std::fprintf(stderr, "tagsmith: the window cannot be shown: %s\n", error.c_str());
    }
    return RunConsoleFrontEnd(args, stdout);
}
