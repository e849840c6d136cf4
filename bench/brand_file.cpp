// The console's branding job on one file, run straight on the library's
// branding routine: no worker thread and no waits on a job state, so
// bench/run can tell the library's time from the console's. Every tag found
// must have a value.
// Usage: brand_file IN OUT TAG VALUE [TAG VALUE...]

#include "pdf/base/PdfExcpt.h"
#include "pdf/search/TagBranding.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

std::wstring Widen(const char* text)
{
    std::wstring wide;
    for (const char* c = text; *c; ++c)
        wide += static_cast<wchar_t>(static_cast<unsigned char>(*c));
    return wide;
}

// A figure of /proc/self/status in megabytes (0 where there is none).
double MemoryMb(const char* field)
{
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status)
        return 0.0;
    char line[256];
    double kb = 0.0;
    const std::size_t length = std::strlen(field);
    while (std::fgets(line, sizeof line, status)) {
        if (std::strncmp(line, field, length) == 0)
            kb = std::atof(line + length);
    }
    std::fclose(status);
    return kb / 1024.0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 5 || argc % 2 == 0) {
        std::fprintf(stderr, "usage: %s IN OUT TAG VALUE [TAG VALUE...]\n", argv[0]);
        return 2;
    }
    std::map<std::wstring, std::wstring> values;
    for (int i = 3; i + 1 < argc; i += 2)
        values[Widen(argv[i])] = Widen(argv[i + 1]);
    // BRAND_FILE_PHASES=1 prints the time of each step on standard error, with
    // the memory held after it and the peak so far.
    const bool phases = std::getenv("BRAND_FILE_PHASES") != nullptr;
    auto last = std::chrono::steady_clock::now();
    const auto step = [&](const char* name) {
        const auto now = std::chrono::steady_clock::now();
        if (phases)
            std::fprintf(stderr, "%-8s %7.1f ms  rss %6.1f MB  peak %6.1f MB\n", name,
                         std::chrono::duration<double, std::milli>(now - last).count(), MemoryMb("VmRSS:"),
                         MemoryMb("VmHWM:"));
        last = now;
    };
    try {
        auto owned = std::make_unique<CTagBranding>();
        CTagBranding& branding = *owned;
        if (!branding.Load(argv[1]))
            return 1;
        step("load");
        if (!branding.Search())
            return 1;
        step("search");
        std::vector<std::wstring> unmatched;
        std::vector<CPdfReplacementRequest> requests = branding.MakeRequests(values, &unmatched);
        if (!unmatched.empty()) {
            std::fprintf(stderr, "no value for a tag found in the file\n");
            return 1;
        }
        step("requests");
        const std::size_t replaced = requests.size();
        branding.Brand(std::move(requests), argv[2]);
        step("brand");
        std::printf("%zu tags replaced\n", replaced);
        owned.reset();
        step("close");
    } catch (const PdfExcpt& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
