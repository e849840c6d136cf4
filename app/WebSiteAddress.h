#pragma once

#include "app/settings/WebSettings.h"

#include <optional>
#include <string>
#include <string_view>

// The addresses that the window application's web links open.
//
// The web site address is the product's edition page, unless the program
// carries an affiliate identifier (from its distribution stamp):
//
//   - an identifier that reads as a non-zero number (a leading decimal
//     number, as atoi reads it) or that holds an "&" goes to the edition
//     page's "index.php?aff_id=" + identifier; characters other than letters,
//     digits, "-._~&=+" are percent-encoded, so that the identifier stays
//     within the query;
//   - any other identifier names the affiliate's host under the redirect
//     domain: scheme://identifier + domain/?name=Tessaril%20Emberly%20Edition.
//     The identifier must be one host-name label (1 to 63 letters, digits and
//     inner "-"); one that is not cannot be trusted to stay within the host
//     and is refused: the edition page is used.
std::wstring MakeEditionPageAddress(const WebSettings& settings);
std::wstring MakeWebSiteAddress(const WebSettings& settings, const std::optional<std::string>& affiliateId);
std::wstring MakeTellAFriendAddress(const WebSettings& settings);

// The same for the running program: the settings of the process-wide
// settings key and the affiliate identifier of the program file's own stamp.
std::wstring GetWebSiteAddress();
std::wstring GetTellAFriendAddress();
