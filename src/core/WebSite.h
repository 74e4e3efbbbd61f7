// The program's web site and web search: addresses the user sets, secure
// only, and nothing sent anywhere while none is set.
#pragma once

#include <string>
#include <string_view>

namespace qm {

// The site as an https address without a trailing "/"; empty when the text
// is not a plain https address of a host (another scheme, a user name, a
// blank or control character, no host).
std::string SecureSiteOf(std::string_view address);
// The host (with its port) of a secure address; empty when it is not one.
std::string HostOfSecureAddress(std::string_view address);
// True for an https address that may go to the browser as it is.
bool IsSecureAddress(std::string_view address);

// The UTF-8 text percent-encoded for a query: letters, digits and "-._~"
// stay, a blank becomes "+", every other byte "%XX".
std::string QueryEncoded(std::string_view text);

// The settings: the site that holds the help, the update information and the
// downloads, and the web-search address a query is appended to. Both are
// empty unless the settings file names a secure address.
std::string ProgramSite();
std::string ProgramWebSearch();

// The web search for a font: the search address followed by
// "download+<the name>+font"; empty without a search address.
std::string FontSearchAddress(std::string_view searchAddress, std::string_view fontName);

}  // namespace qm
