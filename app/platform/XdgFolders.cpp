/*
 * Works out each folder from the environment on every call and creates nothing on disk; the three
 * functions differ only in what they pass to one helper.
 */
#include "app/platform/XdgFolders.h"

#include <cstdlib>

namespace {

std::filesystem::path FromEnvironment(const char* variable, const char* defaultUnderHome)
{
    // A relative value is invalid under the XDG rules and is ignored.
    if (const char* value = std::getenv(variable); value != nullptr && value[0] == '/')
        return value;
    // An empty or relative HOME falls through to the empty path, which PathForKey takes as no
    // folder.
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/')
        return std::filesystem::path(home) / defaultUnderHome;
    return {};
}

} // namespace

std::filesystem::path UserConfigFolder()
{
    return FromEnvironment("XDG_CONFIG_HOME", ".config");
}

std::filesystem::path UserStateFolder()
{
    return FromEnvironment("XDG_STATE_HOME", ".local/state");
}

std::filesystem::path UserCacheFolder()
{
    return FromEnvironment("XDG_CACHE_HOME", ".cache");
}
