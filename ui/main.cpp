#include "app/ConsoleMain.h"
#include "app/platform/TextConv.h"
#include "app/texts/Texts.h"
#include "ui/WindowMain.h"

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
    // Without a display the console shows its usage instead.
    const bool wantsWindow = argc == 1 || (argc == 3 && args[1] == L"--open");
    if (wantsWindow && CanShowWindow())
        return RunWindowApplication(argc, argv, argc == 3 ? std::string(argv[2]) : std::string());
    return RunConsoleFrontEnd(args, stdout);
}
