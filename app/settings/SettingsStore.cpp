/*
 * Maps a settings key to a file and keeps that file's values in memory as a map of sub-keys, each
 * a map of names to typed values. Load fills the map through Parse, the getters and setters touch
 * only the map, and Save writes it back through Serialise. Parse and Serialise must agree on the
 * line format: a "[sub-key]" heading, then "name=dword:5" or "name=sz:text". A caller that changes
 * one value has to Load first, or Save drops the others.
 */
#include "app/settings/SettingsStore.h"

#include "app/platform/TextConv.h"
#include "app/platform/XdgFolders.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A settings file is a few hundred bytes; anything far larger is not ours.
constexpr std::uintmax_t kMaxFileSize = 1 << 20;

// Parse splits at line breaks, so a raw one would cut a text short. The backslash is escaped too,
// so that a text holding a backslash and an "n" does not come back as a line break.
std::string EscapeText(std::string_view text)
{
    std::string out;
    for (char c : text) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else
            out += c;
    }
    return out;
}

std::string UnescapeText(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A character other than "n" or "r" stands for itself, which turns a doubled backslash
        // into one. A single backslash at the very end has nothing to escape and is kept.
        if (text[i] == '\\' && i + 1 < text.size()) {
            const char next = text[++i];
            out += next == 'n' ? '\n' : next == 'r' ? '\r' : next;
        } else {
            out += text[i];
        }
    }
    return out;
}

bool IsAsciiSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && IsAsciiSpace(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsAsciiSpace(s.back()))
        s.remove_suffix(1);
    return s;
}

} // namespace

fs::path CSettingsStore::PathForKey(std::wstring_view key)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    // With "<=", an empty key or a trailing backslash gives one more, empty part, which is dropped
    // below. The last part sets start to size + 1 and ends the loop.
    while (start <= key.size()) {
        std::size_t end = key.find(L'\\', start);
        if (end == std::wstring_view::npos)
            end = key.size();
        std::string part = WideToUtf8(key.substr(start, end - start));
        // A "/" inside a part would otherwise open another folder level.
        for (char& c : part) {
            if (c == '/')
                c = '_';
        }
        // Dropping "." and ".." keeps the path from climbing out of the configuration folder.
        if (!part.empty() && part != "." && part != "..")
            parts.push_back(part);
        start = end + 1;
    }
    // Only a leading part is removed, so the key "Software" alone leaves no parts and gives an
    // empty path.
    if (!parts.empty() && (parts.front() == "Software" || parts.front() == "SOFTWARE"))
        parts.erase(parts.begin());
    const fs::path folder = UserConfigFolder();
    if (parts.empty() || folder.empty())
        return {};
    fs::path path = folder;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i)
        path /= parts[i];
    return path / (parts.back() + ".conf");
}

bool CSettingsStore::Load()
{
    // Cleared before the first check, so that a failed load leaves no values of an earlier one.
    m_keys.clear();
    std::error_code ec;
    // On an error file_size returns the largest possible value, so the size test rejects that case
    // as well.
    if (m_file.empty() || !fs::is_regular_file(m_file, ec) || fs::file_size(m_file, ec) > kMaxFileSize || ec)
        return false;
    std::FILE* file = std::fopen(m_file.c_str(), "rb");
    if (file == nullptr)
        return false;
    std::string content;
    char buffer[4096];
    std::size_t got;
    // The size is tested again here because the file may grow after the check above; reading stops
    // within one buffer past the limit.
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0 && content.size() <= kMaxFileSize)
        content.append(buffer, got);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed || content.size() > kMaxFileSize)
        return false;
    Parse(content);
    return true;
}

void CSettingsStore::Parse(std::string_view content)
{
    std::wstring subKey;
    while (!content.empty()) {
        std::size_t end = content.find('\n');
        if (end == std::string_view::npos)
            end = content.size();
        std::string_view raw = content.substr(0, end);
        content.remove_prefix(end < content.size() ? end + 1 : end);
        // Texts are taken from the untrimmed line, so the "\r" of a CRLF ending would become part
        // of them. A real one at the end of a text is stored escaped and survives.
        if (!raw.empty() && raw.back() == '\r')
            raw.remove_suffix(1);

        // Texts keep their spaces: only the structure around them is trimmed.
        const std::string_view line = Trim(raw);
        if (line.empty() || line.front() == '#')
            continue;
        // A lone "[" fails the second test, so the line has at least two characters and the
        // subtraction cannot wrap.
        if (line.front() == '[' && line.back() == ']') {
            subKey = Utf8ToWide(line.substr(1, line.size() - 2));
            // The lookup alone creates the sub-key, so a heading without values still counts for
            // HasSubKey and is written back by Save.
            m_keys[subKey];
            continue;
        }
        // The first "=" ends the name, so a text may hold further ones.
        const std::size_t equals = raw.find('=');
        if (equals == std::string_view::npos)
            continue;
        const std::wstring name = Utf8ToWide(Trim(raw.substr(0, equals)));
        std::string_view typed = raw.substr(equals + 1);
        // Only spaces before the type are dropped: "Name = sz: a " gives the text " a ", with both
        // its spaces.
        while (!typed.empty() && IsAsciiSpace(typed.front()))
            typed.remove_prefix(1);
        Value value;
        if (typed.substr(0, 6) == "dword:") {
            const std::string_view digits = typed.substr(6);
            const auto [ptr, error] =
                std::from_chars(digits.data(), digits.data() + digits.size(), value.number);
            // The whole rest of the line must be a decimal number that fits 32 bits. "dword:12x"
            // and "dword:4294967296" are skipped, and the name then reads as missing.
            if (error != std::errc() || ptr != digits.data() + digits.size() || digits.empty())
                continue;
            value.isNumber = true;
        } else if (typed.substr(0, 3) == "sz:") {
            value.text = Utf8ToWide(UnescapeText(typed.substr(3)));
        } else {
            continue;
        }
        m_keys[subKey][name] = std::move(value);
    }
}

std::string CSettingsStore::Serialise() const
{
    std::string out = "# Tagsmith settings, written by the program.\n";
    for (const auto& [subKey, values] : m_keys) {
        // The empty sub-key sorts first in the map, so its values come before any heading. Written
        // later, they would be read back under the sub-key above them.
        if (!subKey.empty())
            out += "\n[" + WideToUtf8(subKey) + "]\n";
        for (const auto& [name, value] : values) {
            out += WideToUtf8(name) + "=";
            if (value.isNumber)
                out += "dword:" + std::to_string(value.number) + "\n";
            else
                out += "sz:" + EscapeText(WideToUtf8(value.text)) + "\n";
        }
    }
    return out;
}

bool CSettingsStore::Save() const
{
    if (m_file.empty())
        return false;
    std::error_code ec;
    // The result is not checked here: without the folder, creating the temporary file fails and
    // Save returns false.
    fs::create_directories(m_file.parent_path(), ec);

    std::string temporary = m_file.string() + ".XXXXXX";
    // Replaces the six X's in place, so the string afterwards holds the real name that rename and
    // unlink need.
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    const std::string content = Serialise();
    bool ok = true;
    // One write may take only part of the data, so it goes on from where the last one ended. An
    // interrupted call is repeated, and any other result of zero or less ends the loop as a
    // failure.
    for (std::size_t done = 0; ok && done < content.size();) {
        const ssize_t written = ::write(fd, content.data() + done, content.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        ok = written > 0;
        if (ok)
            done += static_cast<std::size_t>(written);
    }
    // The data is flushed before the rename, so that the final name does not come to stand for
    // contents not yet on disk. The close comes first in its expression so that it runs even after
    // a failure.
    ok = ok && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (ok && std::rename(temporary.c_str(), m_file.c_str()) == 0)
        return true;
    ::unlink(temporary.c_str());
    return false;
}

const CSettingsStore::Value* CSettingsStore::Find(std::wstring_view subKey, std::wstring_view name) const
{
    const auto key = m_keys.find(subKey);
    if (key == m_keys.end())
        return nullptr;
    const auto value = key->second.find(name);
    return value == key->second.end() ? nullptr : &value->second;
}

std::optional<std::uint32_t> CSettingsStore::GetNumber(std::wstring_view subKey, std::wstring_view name) const
{
    // A value of the other kind counts as missing and is not converted.
    const Value* value = Find(subKey, name);
    if (value == nullptr || !value->isNumber)
        return std::nullopt;
    return value->number;
}

std::optional<std::wstring> CSettingsStore::GetText(std::wstring_view subKey, std::wstring_view name) const
{
    const Value* value = Find(subKey, name);
    if (value == nullptr || value->isNumber)
        return std::nullopt;
    return value->text;
}

bool CSettingsStore::HasSubKey(std::wstring_view subKey) const
{
    return m_keys.find(subKey) != m_keys.end();
}

void CSettingsStore::SetNumber(std::wstring_view subKey, std::wstring_view name, std::uint32_t value)
{
    Value& stored = m_keys[std::wstring(subKey)][std::wstring(name)];
    // The whole value is replaced, so a former text does not linger when the kind changes.
    stored = Value{true, value, {}};
}

void CSettingsStore::SetText(std::wstring_view subKey, std::wstring_view name, std::wstring_view value)
{
    Value& stored = m_keys[std::wstring(subKey)][std::wstring(name)];
    stored = Value{false, 0, std::wstring(value)};
}

void CSettingsStore::DeleteValue(std::wstring_view subKey, std::wstring_view name)
{
    // Uses find because indexing would create the sub-key. One that loses its last value stays in
    // the map, and its heading is still written.
    const auto key = m_keys.find(subKey);
    if (key == m_keys.end())
        return;
    const auto value = key->second.find(name);
    if (value != key->second.end())
        key->second.erase(value);
}
