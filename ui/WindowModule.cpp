/*
 * Finds the window module relative to the running executable, loads it and hands control to its
 * entry function. The call returns only when that function does, and its result becomes the exit
 * code. Each failure leaves its reason in the error text.
 */
#include "ui/WindowModule.h"

#include <dlfcn.h>
#include <filesystem>
#include <system_error>
#include <vector>

#ifndef TAGSMITH_WINDOW_MODULE
#define TAGSMITH_WINDOW_MODULE "tagsmith-window.so"
#endif
#ifndef TAGSMITH_WINDOW_MODULE_DIR
#define TAGSMITH_WINDOW_MODULE_DIR "."
#endif

namespace {

using WindowEntry = int (*)(int*, char**, const char*);

std::vector<std::filesystem::path> ModuleCandidates()
{
    std::error_code failed;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", failed);
    if (failed)
        return {};
    // With a module folder of "../lib", a program in /usr/bin yields /usr/bin and then /usr/lib;
    // with "." both candidates are the same path.
    const std::filesystem::path folder = program.parent_path();
    return {folder / TAGSMITH_WINDOW_MODULE,
            (folder / TAGSMITH_WINDOW_MODULE_DIR / TAGSMITH_WINDOW_MODULE).lexically_normal()};
}

} // namespace

bool RunWindowModule(int& argc, char** argv, const std::string& openPath, int& exitCode, std::string& error)
{
    // Stays as the message when the candidate list is empty.
    error = "the program's own path is unknown";
    for (const std::filesystem::path& candidate : ModuleCandidates()) {
        std::error_code missing;
        if (!std::filesystem::exists(candidate, missing)) {
            error = candidate.string() + " not found";
            continue;
        }
        // Never closed: Qt's libraries stay mapped until the process ends.
        void* module = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
        // A module that exists but does not load ends the search, so the loader's reason is not
        // overwritten by a later "not found".
        if (module == nullptr) {
            const char* reason = ::dlerror();
            error = reason != nullptr ? reason : candidate.string();
            return false;
        }
        const auto entry = reinterpret_cast<WindowEntry>(::dlsym(module, "TagsmithRunWindow"));
        if (entry == nullptr) {
            error = candidate.string() + " has no window entry";
            return false;
        }
        exitCode = entry(&argc, argv, openPath.c_str());
        return true;
    }
    return false;
}
