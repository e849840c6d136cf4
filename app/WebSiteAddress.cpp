#include "app/WebSiteAddress.h"

#include "app/DistributionStamp.h"

#include <algorithm>

namespace {

constexpr wchar_t kEditionPath[] = L"EmberlyEdition/";
constexpr wchar_t kAffiliateQuery[] = L"index.php?aff_id=";
constexpr wchar_t kTellAFriendPage[] = L"TellAFriend.html";
constexpr wchar_t kRedirectPathAndQuery[] = L"/?name=Tessaril%20Emberly%20Edition";
constexpr std::size_t kMaxHostLabel = 63;

bool IsAsciiLetterOrDigit(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// As atoi reads it: white space, a sign, then digits up to the first other
// character. Only whether the number is zero matters, so no digit count can
// overflow it.
bool ReadsAsNonZeroNumber(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        if (text[i] != '0')
            return true;
    }
    return false;
}

bool IsHostLabel(std::string_view text)
{
    return !text.empty() && text.size() <= kMaxHostLabel && text.front() != '-' && text.back() != '-' &&
           std::all_of(text.begin(), text.end(), [](char c) { return IsAsciiLetterOrDigit(c) || c == '-'; });
}

// The identifier as a query value: "&", "=" and "+" keep their meaning there
// (an identifier such as "abc&x" carries more parameters on purpose); "#",
// "/", "?", white space, "%" and every byte outside ASCII are encoded.
std::wstring EncodeQueryValue(std::string_view text)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::wstring out;
    for (const char c : text) {
        if (IsAsciiLetterOrDigit(c) || std::string_view("-._~&=+").find(c) != std::string_view::npos) {
            out += static_cast<wchar_t>(c);
        } else {
            const auto byte = static_cast<unsigned char>(c);
            out += L'%';
            out += static_cast<wchar_t>(kHex[byte >> 4]);
            out += static_cast<wchar_t>(kHex[byte & 0x0F]);
        }
    }
    return out;
}

// "https://" of "https://www.example/"; https when the site names none.
std::wstring SchemeOf(const std::wstring& site)
{
    const std::size_t end = site.find(L"://");
    return end == std::wstring::npos ? L"https://" : site.substr(0, end + 3);
}

} // namespace

std::wstring MakeEditionPageAddress(const WebSettings& settings)
{
    return settings.productWebSite + kEditionPath;
}

std::wstring MakeWebSiteAddress(const WebSettings& settings, const std::optional<std::string>& affiliateId)
{
    const std::wstring editionPage = MakeEditionPageAddress(settings);
    if (!affiliateId)
        return editionPage;
    const std::string& id = *affiliateId;
    if (ReadsAsNonZeroNumber(id) || id.find('&') != std::string::npos)
        return editionPage + kAffiliateQuery + EncodeQueryValue(id);
    if (!IsHostLabel(id))
        return editionPage;
    return SchemeOf(settings.productWebSite) + std::wstring(id.begin(), id.end()) + settings.redirectDomain +
           kRedirectPathAndQuery;
}

std::wstring MakeTellAFriendAddress(const WebSettings& settings)
{
    return MakeEditionPageAddress(settings) + kTellAFriendPage;
}

std::wstring GetWebSiteAddress()
{
    const WebSettings settings = WebSettings::ReadSettings();
    const std::optional<DistributionStamp> stamp = ReadOwnDistributionStamp(settings.editionCode);
    return MakeWebSiteAddress(settings,
                              stamp ? std::optional<std::string>(stamp->affiliateId) : std::nullopt);
}

std::wstring GetTellAFriendAddress()
{
    return MakeTellAFriendAddress(WebSettings::ReadSettings());
}
