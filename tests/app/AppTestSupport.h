#pragma once

// Small helpers of the front-end tests: scratch folders, environment
// overrides, and a message listener that collects what a controller posts.

#include "app/platform/MessageQueue.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

class ScratchFolder {
public:
    ScratchFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "tagsmith-app-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr)
            m_path = pattern;
    }
    ~ScratchFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

// Sets (or, with nullopt, removes) an environment variable for a scope.
class EnvironmentOverride {
public:
    EnvironmentOverride(const char* name, std::optional<std::string> value) : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        Apply(value);
    }
    ~EnvironmentOverride() { Apply(m_old); }
    EnvironmentOverride(const EnvironmentOverride&) = delete;
    EnvironmentOverride& operator=(const EnvironmentOverride&) = delete;

private:
    void Apply(const std::optional<std::string>& value)
    {
        if (value)
            ::setenv(m_name.c_str(), value->c_str(), 1);
        else
            ::unsetenv(m_name.c_str());
    }

    std::string m_name;
    std::optional<std::string> m_old;
};

// Collects the messages that arrive within `timeout` after the last one,
// stopping early at the first message that satisfies `last`.
template <typename Predicate>
std::vector<PostedMessage> CollectUntil(CMessageQueue& queue, Predicate last,
                                        std::chrono::milliseconds timeout = std::chrono::seconds(10))
{
    std::vector<PostedMessage> messages;
    PostedMessage message;
    while (queue.GetFor(message, timeout)) {
        messages.push_back(message);
        if (last(message))
            break;
    }
    return messages;
}
