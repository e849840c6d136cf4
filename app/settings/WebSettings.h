#pragma once

#include "app/settings/SettingsStore.h"

#include <cstdint>
#include <string>

// Where the web links of the window application lead: the product web site,
// the affiliate network's redirect domain, and the edition code that a
// distribution stamp's signature must equal. Kept under the sub-key "Web" of
// the settings key; a value that is missing, of the wrong kind or unusable
// leaves its default.
struct WebSettings {
    static constexpr wchar_t kSubKey[] = L"Web";
    static constexpr wchar_t kProductWebSiteValue[] = L"ProductWebSite";
    static constexpr wchar_t kRedirectDomainValue[] = L"RedirectDomain";
    static constexpr wchar_t kEditionCodeValue[] = L"EditionCode";

    static constexpr wchar_t kDefaultProductWebSite[] = L"https://www.tessaril.example/";
    static constexpr wchar_t kDefaultRedirectDomain[] = L".hop.tessaril.example";
    // "Embr": the edition that this build of the program is.
    static constexpr std::uint32_t kDefaultEditionCode = 0x456D6272;

    // An absolute http or https address, ending in "/".
    std::wstring productWebSite = kDefaultProductWebSite;
    // Appended to an affiliate identifier to make the redirect host; only
    // letters, digits, "-" and ".".
    std::wstring redirectDomain = kDefaultRedirectDomain;
    std::uint32_t editionCode = kDefaultEditionCode;

    // The values of `store`, defaults where it has none that can be used.
    static WebSettings Read(const CSettingsStore& store);
    // The same from the settings file of the process-wide settings key.
    static WebSettings ReadSettings();
};
