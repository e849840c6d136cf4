#pragma once

#include <cstdio>
#include <string_view>

// Writes wide text to a console stream as UTF-8 and flushes at once, so that
// progress dots show while a job runs.
void WriteConsoleText(std::FILE* out, std::wstring_view text);
