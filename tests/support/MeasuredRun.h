#pragma once

// Runs a program as a child process and measures it from the outside: its
// exit status, what it printed, and the peak of its resident memory as the
// kernel counted it (getrusage of the child).

#include <string>
#include <vector>

struct MeasuredRun {
    int exitCode = -1;      // -1 when it could not start or died of a signal
    int signal = 0;         // the signal that ended it, 0 if none
    long peakKilobytes = 0; // the child's maximum resident set size
    std::string output;     // standard output and standard error, in order
};

// Runs `argv[0]` (a path) with these arguments and `environment` entries
// ("NAME=value") added to this process's environment. Standard input is
// empty.
MeasuredRun RunMeasured(const std::vector<std::string>& argv, const std::vector<std::string>& environment = {});

// Whether this build runs under AddressSanitizer: its shadow memory and
// quarantine multiply what a program keeps resident.
constexpr bool BuiltWithAddressSanitizer()
{
#if defined(__SANITIZE_ADDRESS__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return true;
#else
    return false;
#endif
#else
    return false;
#endif
}
