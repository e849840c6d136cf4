#include "app/WebSiteAddress.h"

#include <gtest/gtest.h>

namespace {

const std::wstring kEditionPage = L"https://www.tessaril.example/EmberlyEdition/";

std::wstring Redirect(const std::wstring& host)
{
    return L"https://" + host + L"/?name=Tessaril%20Emberly%20Edition";
}

} // namespace

TEST(WebSiteAddress, TheAffiliateIdentifierChoosesTheAddress)
{
    struct Case {
        std::optional<std::string> affiliate;
        std::wstring address;
    };
    const Case cases[] = {
        {std::nullopt, kEditionPage},
        // A leading non-zero number, as atoi reads it, or an "&": the edition
        // page's affiliate query.
        {"12345", kEditionPage + L"index.php?aff_id=12345"},
        {"abc&x", kEditionPage + L"index.php?aff_id=abc&x"},
        {"0042", kEditionPage + L"index.php?aff_id=0042"},
        {"7up", kEditionPage + L"index.php?aff_id=7up"},
        {"-3", kEditionPage + L"index.php?aff_id=-3"},
        {" \t+9", kEditionPage + L"index.php?aff_id=%20%09+9"},
        {"99999999999999999999", kEditionPage + L"index.php?aff_id=99999999999999999999"},
        // ... which stays within the query.
        {"1/x?y#z@w:v %", kEditionPage + L"index.php?aff_id=1%2Fx%3Fy%23z%40w%3Av%20%25"},
        {"&a=b", kEditionPage + L"index.php?aff_id=&a=b"},
        {"1\xC3\xA9", kEditionPage + L"index.php?aff_id=1%C3%A9"},
        // Anything else: the affiliate's host under the redirect domain.
        {"partner", Redirect(L"partner.hop.tessaril.example")},
        {"0", Redirect(L"0.hop.tessaril.example")},
        {"000abc", Redirect(L"000abc.hop.tessaril.example")},
        {"Big-Seller9", Redirect(L"Big-Seller9.hop.tessaril.example")},
        {std::string(63, 'a'), Redirect(std::wstring(63, L'a') + L".hop.tessaril.example")},
        // ... unless it is not one host-name label: refused.
        {"", kEditionPage},
        {"evil.example/", kEditionPage},
        {"evil.example", kEditionPage},
        {"user@evil", kEditionPage},
        {"evil:80", kEditionPage},
        {"a?b", kEditionPage},
        {"a#b", kEditionPage},
        {"a b", kEditionPage},
        {"a\nb", kEditionPage},
        {"a%2Fb", kEditionPage},
        {"-lead", kEditionPage},
        {"trail-", kEditionPage},
        {"caf\xC3\xA9", kEditionPage},
        {std::string(64, 'a'), kEditionPage},
        {std::string("a\0b", 3), kEditionPage},
    };
    const WebSettings settings;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.affiliate ? *c.affiliate : "(no stamp)");
        EXPECT_EQ(MakeWebSiteAddress(settings, c.affiliate), c.address);
    }
    EXPECT_EQ(MakeTellAFriendAddress(settings), kEditionPage + L"TellAFriend.html");
}

TEST(WebSiteAddress, TheSettingsGiveTheSchemeAndHosts)
{
    WebSettings settings;
    settings.productWebSite = L"http://shop.example/books/";
    settings.redirectDomain = L".go.example";
    EXPECT_EQ(MakeWebSiteAddress(settings, "partner"),
              L"http://partner.go.example/?name=Tessaril%20Emberly%20Edition");
    EXPECT_EQ(MakeWebSiteAddress(settings, "12"),
              L"http://shop.example/books/EmberlyEdition/index.php?aff_id=12");
    EXPECT_EQ(MakeTellAFriendAddress(settings), L"http://shop.example/books/EmberlyEdition/TellAFriend.html");
}
