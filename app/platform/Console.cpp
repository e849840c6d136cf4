/*
 * A null stream drops the text; otherwise one converted buffer is written whole, embedded nulls
 * included.
 */
#include "app/platform/Console.h"

#include "app/platform/TextConv.h"

#include <string>

void WriteConsoleText(std::FILE* out, std::wstring_view text)
{
    if (out == nullptr)
        return;
    const std::string bytes = WideToUtf8(text);
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fflush(out);
}
