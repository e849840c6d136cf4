#include "app/settings/WebSettings.h"

#include "app/settings/Settings.h"

#include <algorithm>
#include <cwctype>
#include <optional>
#include <string_view>

namespace {

bool StartsWithNoCase(std::wstring_view text, std::wstring_view prefix)
{
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(),
                      [](wchar_t a, wchar_t b) { return std::towlower(a) == std::towlower(b); });
}

// Paths are appended to the web site, so it must be an absolute http(s)
// address of a folder: a query or fragment would swallow them, and a missing
// final "/" would glue them to the host. The "/" is added when missing.
std::optional<std::wstring> UsableWebSite(std::wstring site)
{
    std::size_t hostStart = 0;
    for (std::wstring_view scheme : {L"https://", L"http://"}) {
        if (StartsWithNoCase(site, scheme))
            hostStart = scheme.size();
    }
    if (hostStart == 0 || site.size() == hostStart || site[hostStart] == L'/')
        return std::nullopt;
    for (wchar_t c : site) {
        if (c <= L' ' || c == 0x7F || c == L'?' || c == L'#')
            return std::nullopt;
    }
    if (site.back() != L'/')
        site += L'/';
    return site;
}

// The redirect domain ends a host name, so it may hold nothing that would
// end the host or start another part of the address.
bool UsableRedirectDomain(std::wstring_view domain)
{
    return !domain.empty() && std::all_of(domain.begin(), domain.end(), [](wchar_t c) {
        return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') ||
               c == L'-' || c == L'.';
    });
}

} // namespace

WebSettings WebSettings::Read(const CSettingsStore& store)
{
    WebSettings settings;
    if (const auto site = store.GetText(kSubKey, kProductWebSiteValue)) {
        if (auto usable = UsableWebSite(*site))
            settings.productWebSite = std::move(*usable);
    }
    if (const auto domain = store.GetText(kSubKey, kRedirectDomainValue);
        domain && UsableRedirectDomain(*domain))
        settings.redirectDomain = *domain;
    if (const auto code = store.GetNumber(kSubKey, kEditionCodeValue))
        settings.editionCode = *code;
    return settings;
}

WebSettings WebSettings::ReadSettings()
{
    const std::wstring key = GetSettingsKey();
    if (key.empty())
        return WebSettings();
    CSettingsStore store(CSettingsStore::PathForKey(key));
    store.Load();
    return Read(store);
}
