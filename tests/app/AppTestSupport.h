#pragma once

// Small helpers of the front-end tests: scratch folders, environment
// overrides, captured console output, a private error log, and a message
// listener that collects what a controller posts.

#include "app/ErrorLog.h"
#include "app/platform/MessageQueue.h"
#include "app/platform/TextConv.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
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

// Captures what a front end prints.
class CapturedOutput {
public:
    CapturedOutput() : m_file(::open_memstream(&m_buffer, &m_size)) {}
    ~CapturedOutput()
    {
        std::fclose(m_file);
        std::free(m_buffer);
    }
    CapturedOutput(const CapturedOutput&) = delete;
    CapturedOutput& operator=(const CapturedOutput&) = delete;

    std::FILE* File() const { return m_file; }
    std::wstring Text()
    {
        std::fflush(m_file);
        return Utf8ToWide(std::string(m_buffer, m_size));
    }

private:
    char* m_buffer = nullptr;
    std::size_t m_size = 0;
    std::FILE* m_file;
};

// Sends every error log entry of the process to a fresh file of its own for
// a scope, so that a test sees exactly the entries it caused.
class ScopedErrorLogFile {
public:
    ScopedErrorLogFile() : m_previous(CErrorLog::OverrideDefaultPath(m_folder.Path() / "tagsmith.log")) {}
    ~ScopedErrorLogFile() { CErrorLog::OverrideDefaultPath(m_previous); }
    ScopedErrorLogFile(const ScopedErrorLogFile&) = delete;
    ScopedErrorLogFile& operator=(const ScopedErrorLogFile&) = delete;

    std::filesystem::path Path() const { return m_folder.Path() / "tagsmith.log"; }
    // The whole log; empty when nothing was logged.
    std::string Text() const
    {
        std::ifstream in(Path(), std::ios::binary);
        std::ostringstream content;
        content << in.rdbuf();
        return content.str();
    }

private:
    ScratchFolder m_folder;
    std::filesystem::path m_previous;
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
