// The site and web-search settings: only plain https addresses are used, and
// a font's name enters a search address fully percent-encoded.
#include "core/WebSite.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

// Runs tables of addresses through the site and web-search helpers and compares exact results. One
// table holds three functions to the same verdict: a refused address yields an empty site, an
// empty host and false. The other checks that a font's name cannot add to or end the query it is
// placed in.
TEST(WebSiteTest, OnlyPlainSecureAddressesCount) {
  struct TCase {
    const char* address;
    const char* site;  // "" when refused
    const char* host;
  } const cases[] = {
      {"https://www.example.org/", "https://www.example.org", "www.example.org"},
      {"HTTPS://127.0.0.1:8443/sub/", "HTTPS://127.0.0.1:8443/sub", "127.0.0.1:8443"},
      {"https://example.org?x=1", "https://example.org?x=1", "example.org"},
      {"http://www.example.org", "", ""},
      {"ftp://example.org", "", ""},
      {"https://", "", ""},
      {"https:///path", "", ""},
      {"https://user@evil.example/", "", ""},
      {"https://exa mple.org", "", ""},
      {"https://example.org/\r\nx", "", ""},
      {"javascript:alert(1)", "", ""},
      {"", "", ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.address);
    // One trailing slash is dropped and the letter case is kept. The host ends at the first "/" or
    // "?" and includes the port.
    EXPECT_EQ(SecureSiteOf(c.address), c.site);
    EXPECT_EQ(HostOfSecureAddress(c.address), c.host);
    EXPECT_EQ(IsSecureAddress(c.address), *c.host != '\0');
  }
}

TEST(WebSiteTest, AFontSearchEncodesTheWholeName) {
  const std::string search = "https://search.example/?q=";
  // Spaces become "+", so a real "+" must become %2B to stay distinct. Other reserved characters
  // and each UTF-8 byte are escaped singly: é gives %C3%A9.
  struct TCase {
    const char* font;
    const char* address;
  } const cases[] = {
      {"Times New Roman", "https://search.example/?q=download+Times+New+Roman+font"},
      {"A&B=C#D", "https://search.example/?q=download+A%26B%3DC%23D+font"},
      {"Bad+Font/..?", "https://search.example/?q=download+Bad%2BFont%2F..%3F+font"},
      {"Caf\xC3\xA9", "https://search.example/?q=download+Caf%C3%A9+font"},
  };
  for (const TCase& c : cases) EXPECT_EQ(FontSearchAddress(search, c.font), c.address);
  // Without a secure search address nothing is searched.
  EXPECT_EQ(FontSearchAddress("", "Arial"), "");
  EXPECT_EQ(FontSearchAddress("http://search.example/?q=", "Arial"), "");
}

}  // namespace
}  // namespace qm
