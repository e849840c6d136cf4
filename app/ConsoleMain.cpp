#include "app/ConsoleMain.h"

#include "app/CmdLineTagsmith.h"
#include "app/TagLister.h"

int RunConsoleFrontEnd(const std::vector<std::wstring>& args, std::FILE* out)
{
    // "--list FILE" alone is no valid branding command line, so taking it
    // here changes nothing that the branding options do.
    if (args.size() == 3 && args[1] == L"--list")
        return CTagLister(out).List(args[2]) ? 0 : -1;

    std::vector<const wchar_t*> argv;
    for (const std::wstring& arg : args)
        argv.push_back(arg.c_str());
    argv.push_back(nullptr);

    CCmdLineTagsmith cmdLine(out);
    int exitCode;
    if (cmdLine.Parse(argv.data(), static_cast<int>(args.size()))) {
        exitCode = cmdLine.Run();
    } else {
        cmdLine.ShowUsage();
        exitCode = -1;
    }
    cmdLine.Finish();
    return exitCode;
}
