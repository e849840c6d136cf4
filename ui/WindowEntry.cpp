/*
 * Adapts the C entry to RunWindowApplication; a null path becomes empty.
 */
#include "ui/WindowMain.h"

#include <string>

extern "C" int TagsmithRunWindow(int* argc, char** argv, const char* openPath)
{
    return RunWindowApplication(*argc, argv, openPath == nullptr ? std::string() : std::string(openPath));
}
