#pragma once

#include <cstdio>
#include <string>
#include <vector>

// The console front end's run: parse the arguments (args[0] is the program),
// brand, or show the usage, then the closing line. Returns the exit code,
// 0 or -1. The command line "--list FILE" instead prints the document's
// tags (see CTagLister), without the closing line.
int RunConsoleFrontEnd(const std::vector<std::wstring>& args, std::FILE* out);
