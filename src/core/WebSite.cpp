/*
 * Checks addresses against a strict https form and builds web addresses from those that pass.
 * HostOfSecureAddress holds the rules: IsSecureAddress asks whether it finds a host, and the site,
 * search and font functions return an empty string when it does not. The settings are looked up
 * again on each call, so nothing is cached here.
 */
#include "core/WebSite.h"

#include "core/settings/ConfigMan.h"
#include "platform/base/AsciiText.h"

namespace qm {
namespace {

constexpr std::string_view kSecureScheme = "https://";

bool PlainAddressChar(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u > 0x20 && u < 0x7F && c != '\\' && c != '"' && c != '<' && c != '>' && c != '`';
}

}  // namespace

bool IsSecureAddress(std::string_view address) { return !HostOfSecureAddress(address).empty(); }

std::string HostOfSecureAddress(std::string_view address) {
  if (address.size() <= kSecureScheme.size() ||
      !platform::StartsWithNoCase(address, kSecureScheme))
    return {};
  for (const char c : address)
    if (!PlainAddressChar(c)) return {};
  std::string_view rest = address.substr(kSecureScheme.size());
  const std::string_view host = rest.substr(0, rest.find_first_of("/?#"));
  // A user name before the host would let an address look like another
  // host's.
  if (host.empty() || host.find('@') != std::string_view::npos || host.front() == ':')
    return {};
  return std::string(host);
}

std::string SecureSiteOf(std::string_view address) {
  if (!IsSecureAddress(address)) return {};
  std::string site(address);
  while (site.ends_with('/')) site.pop_back();
  return site;
}

std::string QueryEncoded(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : text) {
    // Unsigned, so that bytes from 0x80 up compare and shift as 128..255: 0xC3 gives the digits 12
    // and 3, hence "%C3".
    const auto u = static_cast<unsigned char>(c);
    if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || c == '-' ||
        c == '.' || c == '_' || c == '~') {
      out += c;
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += kHex[u >> 4];
      out += kHex[u & 15];
    }
  }
  return out;
}

std::string ProgramSite() { return SecureSiteOf(GetConfigMan().Options().general.webSite); }

std::string ProgramWebSearch() {
  const std::string& search = GetConfigMan().Options().general.webSearch;
  return IsSecureAddress(search) ? search : std::string();
}

std::string FontSearchAddress(std::string_view searchAddress, std::string_view fontName) {
  if (!IsSecureAddress(searchAddress)) return {};
  // The literal "+" signs are already encoded blanks and must stay outside QueryEncoded, which
  // would turn them into "%2B".
  return std::string(searchAddress) + "download+" + QueryEncoded(fontName) + "+font";
}

}  // namespace qm
