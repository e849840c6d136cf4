#pragma once

#include <string>

// Loads the window module (the window application and Qt) and runs its
// window. It is looked for beside the program, then in the folder it is
// installed in relative to the program. False, with `error` set, when the
// module cannot be loaded; otherwise `exitCode` is the window's.
bool RunWindowModule(int& argc, char** argv, const std::string& openPath, int& exitCode, std::string& error);
