#pragma once

#include <filesystem>

// The per-user folders of the XDG base directory rules: the variable when it
// holds an absolute path, otherwise the default under $HOME. Empty when
// neither is known.
std::filesystem::path UserConfigFolder(); // $XDG_CONFIG_HOME or ~/.config
std::filesystem::path UserStateFolder();  // $XDG_STATE_HOME or ~/.local/state
std::filesystem::path UserCacheFolder();  // $XDG_CACHE_HOME or ~/.cache
