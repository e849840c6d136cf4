#include "app/ConsoleMain.h"
#include "app/platform/TextConv.h"
#include "app/texts/Texts.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    LoadLanguageFromSettings();

    std::vector<std::wstring> args;
    for (int i = 0; i < argc; ++i)
        args.push_back(Utf8ToWide(argv[i]));

    // Any argument selects the console. This build has no window
    // application, so without arguments the console shows its usage.
    return RunConsoleFrontEnd(args, stdout);
}
