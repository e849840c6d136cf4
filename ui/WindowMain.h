#pragma once

#include <string>

// Whether a window can be shown: a display server this process can reach, or
// a Qt platform asked for explicitly. Without one the program stays a
// console program rather than failing in the toolkit.
bool CanShowWindow();

// Registers the window's pictures; called once before a window is made.
void InitWindowResources();

// Runs the window application until its main window closes; the result is the
// process's exit code. A non-empty `openPath` (UTF-8) is loaded at once.
int RunWindowApplication(int& argc, char** argv, const std::string& openPath);
