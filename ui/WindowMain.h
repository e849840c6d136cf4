#pragma once

#include <string>

// The window application on Qt. The program loads it from a module
// (WindowModule.cpp) only when it shows the window, so that the console does
// not map Qt's libraries.

// Registers the window's pictures; called once before a window is made.
void InitWindowResources();

// Runs the window application until its main window closes; the result is the
// process's exit code. A non-empty `openPath` (UTF-8) is loaded at once.
int RunWindowApplication(int& argc, char** argv, const std::string& openPath);

// The module's entry, looked up by this name with dlsym: RunWindowApplication
// with a C signature.
extern "C" int TagsmithRunWindow(int* argc, char** argv, const char* openPath);
