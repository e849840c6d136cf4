#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

// The per-user settings of one settings key, kept in a file under the user's
// configuration folder. Values are 32-bit numbers or texts, found by sub-key
// ("" for the key itself) and value name, as in the system registry.
//
// The file is read once by Load and written whole by Save, through a
// temporary file in the same folder and a rename, so that a crash or a full
// disk never leaves a half-written settings file behind.
class CSettingsStore {
public:
    explicit CSettingsStore(std::filesystem::path file) : m_file(std::move(file)) {}

    // The file for a key such as "Software\\Maker\\Product": the key's parts
    // below "Software" as folders under the configuration folder, the last one
    // with ".conf" (~/.config/Maker/Product.conf). Empty when there is no
    // configuration folder or the key names nothing.
    static std::filesystem::path PathForKey(std::wstring_view key);

    const std::filesystem::path& GetPath() const { return m_file; }

    // Reads the file. False when it is missing or unreadable; the store is
    // then empty and every lookup reports the value missing.
    bool Load();
    // Writes every value. False when the file could not be replaced.
    bool Save() const;

    std::optional<std::uint32_t> GetNumber(std::wstring_view subKey, std::wstring_view name) const;
    std::optional<std::wstring> GetText(std::wstring_view subKey, std::wstring_view name) const;
    bool HasSubKey(std::wstring_view subKey) const;

    void SetNumber(std::wstring_view subKey, std::wstring_view name, std::uint32_t value);
    void SetText(std::wstring_view subKey, std::wstring_view name, std::wstring_view value);
    void DeleteValue(std::wstring_view subKey, std::wstring_view name);

private:
    struct Value {
        bool isNumber = false;
        std::uint32_t number = 0;
        std::wstring text;
    };
    using Values = std::map<std::wstring, Value, std::less<>>;

    const Value* Find(std::wstring_view subKey, std::wstring_view name) const;
    void Parse(std::string_view content);
    std::string Serialise() const;

    std::filesystem::path m_file;
    std::map<std::wstring, Values, std::less<>> m_keys;
};
