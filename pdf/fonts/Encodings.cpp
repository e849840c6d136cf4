/*
 * Looks up a base encoding by its exact, case-sensitive name and returns the shared table itself,
 * not a copy.
 */
#include "pdf/fonts/Encodings.h"

const char* const* FindBaseEncoding(std::string_view name)
{
    if (name == "StandardEncoding") {
        return kStandardEncoding;
    }
    if (name == "MacRomanEncoding") {
        return kMacRomanEncoding;
    }
    if (name == "WinAnsiEncoding") {
        return kWinAnsiEncoding;
    }
    if (name == "MacExpertEncoding") {
        return kMacExpertEncoding;
    }
    return nullptr;
}
