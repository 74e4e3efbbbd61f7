// Tests of web addresses: splitting, resolving against the reference
// examples of RFC 3986 section 5.4, recognising addresses in text, escaping.
#include "core/text/WebAddress.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/text/Unicode.h"

namespace qm {
namespace {

// Runs the web address functions over tables of inputs and expected results, so a new case is
// usually one more row. The functions are called directly, without windows or files, and most
// tests share nothing. The exception is the list of known domain suffixes, which is program-wide:
// the test that replaces it has to put it back, or later tests would judge addresses by the wrong
// endings. Addresses are UTF-16, and this helper turns them into UTF-8 so that a failing row can
// be read in the test output.
std::string Utf8(const std::u16string& text) { return Utf16ToUtf8(text); }

TEST(WebAddressTest, ParseURLSplitsTheParts) {
  struct Case {
    std::u16string address;
    TURLComponents expected;
  };
  // The expected parts carry no separators: the first row loses its outer blanks, "://", ";", "?",
  // "#" and the slash after the host. The first flag is true in the rows where "//" introduces a
  // host, even an empty one, and the second only in the file rows. A word that is no known scheme,
  // as in "unknown:x", leaves the whole text in the path.
  const std::vector<Case> cases = {
      {u" http://www.x.com/a/b;p?q=1#top ",
       {u"http", u"www.x.com", u"a/b", u"p", u"q=1", u"top", true, false}},
      // "//" at the start: http and the host up to the next "/".
      {u"//host/path/x", {u"http", u"host", u"path/x", u"", u"", u"", true, false}},
      {u"HTTPS://A/", {u"https", u"A", u"", u"", u"", u"", true, false}},
      {u"http:///a/b", {u"http", u"a", u"b", u"", u"", u"", true, false}},
      {u"mailto:joe@x.com", {u"mailto", u"", u"joe@x.com", u"", u"", u"", false, false}},
      // A drive letter is the scheme.
      {u"C:\\dir\\x.rtf", {u"C", u"", u"\\dir\\x.rtf", u"", u"", u"", false, false}},
      // "file:///" keeps the empty host of a local path.
      {u"file:///home/u/a.rtf", {u"file", u"", u"home/u/a.rtf", u"", u"", u"", true, true}},
      {u"file://srv\\share\\x.rtf", {u"file", u"srv", u"share/x.rtf", u"", u"", u"", true, true}},
      // Only a leading "//" introduces a host.
      {u"images//pic.png", {u"", u"", u"images//pic.png", u"", u"", u"", false, false}},
      {u"unknown:x", {u"", u"", u"unknown:x", u"", u"", u"", false, false}},
  };
  for (const auto& [address, expected] : cases) {
    EXPECT_EQ(ParseURL(address), expected) << Utf8(address);
  }
}

TEST(WebAddressTest, ResolveRelativeURLFollowsRfc3986Examples) {
  const std::u16string base = u"http://a/b/c/d;p?q";
  struct Case {
    std::u16string relative;
    std::u16string expected;
  };
  // Steps above the root are dropped, so "../../../g" ends at "/g". Parameters count as part of
  // their segment: in "g;x=1/../y" the ".." removes "g;x=1". Dots after "?" or "#" are plain text
  // and stay. "http:g" has a scheme and is therefore taken as absolute, although the scheme equals
  // the base's.
  const std::vector<Case> cases = {
      // Section 5.4.1, normal examples.
      {u"g:h", u"g:h"},
      {u"g", u"http://a/b/c/g"},
      {u"./g", u"http://a/b/c/g"},
      {u"g/", u"http://a/b/c/g/"},
      {u"/g", u"http://a/g"},
      {u"//g", u"http://g"},
      {u"?y", u"http://a/b/c/d;p?y"},
      {u"g?y", u"http://a/b/c/g?y"},
      {u"#s", u"http://a/b/c/d;p?q#s"},
      {u"g#s", u"http://a/b/c/g#s"},
      {u"g?y#s", u"http://a/b/c/g?y#s"},
      {u";x", u"http://a/b/c/;x"},
      {u"g;x", u"http://a/b/c/g;x"},
      {u"g;x?y#s", u"http://a/b/c/g;x?y#s"},
      {u"", u"http://a/b/c/d;p?q"},
      {u".", u"http://a/b/c/"},
      {u"./", u"http://a/b/c/"},
      {u"..", u"http://a/b/"},
      {u"../", u"http://a/b/"},
      {u"../g", u"http://a/b/g"},
      {u"../..", u"http://a/"},
      {u"../../", u"http://a/"},
      {u"../../g", u"http://a/g"},
      // Section 5.4.2, abnormal examples.
      {u"../../../g", u"http://a/g"},
      {u"../../../../g", u"http://a/g"},
      {u"/./g", u"http://a/g"},
      {u"/../g", u"http://a/g"},
      {u"g.", u"http://a/b/c/g."},
      {u".g", u"http://a/b/c/.g"},
      {u"g..", u"http://a/b/c/g.."},
      {u"..g", u"http://a/b/c/..g"},
      {u"./../g", u"http://a/b/g"},
      {u"./g/.", u"http://a/b/c/g/"},
      {u"g/./h", u"http://a/b/c/g/h"},
      {u"g/../h", u"http://a/b/c/h"},
      {u"g;x=1/./y", u"http://a/b/c/g;x=1/y"},
      {u"g;x=1/../y", u"http://a/b/c/y"},
      {u"g?y/./x", u"http://a/b/c/g?y/./x"},
      {u"g?y/../x", u"http://a/b/c/g?y/../x"},
      {u"g#s/./x", u"http://a/b/c/g#s/./x"},
      {u"g#s/../x", u"http://a/b/c/g#s/../x"},
      {u"http:g", u"http:g"},
  };
  for (const auto& [relative, expected] : cases) {
    EXPECT_EQ(Utf8(ResolveRelativeURL(base, relative).address), Utf8(expected))
        << "relative " << Utf8(relative);
  }
}

TEST(WebAddressTest, ResolveRelativeURLCompletesTheParts) {
  // "../d" drops "c" and then "b". The address and its parts must agree, except that the path part
  // has no leading slash.
  const TResolvedURL up = ResolveRelativeURL(u"http://h/a/b/c", u"../d");
  EXPECT_EQ(up.address, u"http://h/a/d");
  EXPECT_EQ(up.components.scheme, u"http");
  EXPECT_EQ(up.components.host, u"h");
  EXPECT_EQ(up.components.path, u"a/d");

  // A reference of a query alone keeps the base's path, including its last segment, and replaces
  // the old query.
  const TResolvedURL query = ResolveRelativeURL(u"http://h/a/b/c?old", u"?new");
  EXPECT_EQ(query.components.path, u"a/b/c");
  EXPECT_EQ(query.components.query, u"new");

  // A network-path reference keeps the base's scheme.
  EXPECT_EQ(ResolveRelativeURL(u"https://a/b", u"//g/x").address, u"https://g/x");
  // The empty host of a local file survives the joining, so the result still has three slashes.
  EXPECT_EQ(ResolveRelativeURL(u"file:///home/u/page.html", u"pics/p.png").address,
            u"file:///home/u/pics/p.png");
  // With an empty base the reference comes back as it is, less its outer blanks.
  EXPECT_EQ(ResolveRelativeURL(u"", u" g ").address, u"g");
  EXPECT_EQ(ResolveRelativeURL(u"http://a/b", u"https://x/y").address, u"https://x/y");
}

TEST(WebAddressTest, LooksLikeURLCases) {
  struct Case {
    std::u16string text;
    bool expected;
  };
  // A prefix such as "ftp:" decides by itself, so "ftp:host.9" passes with an ending that fails in
  // "version2.5". Capitals matter only when mixed: "EXAMPLE.COM" passes, "end.Com" does not.
  const std::vector<Case> cases = {
      {u"example.com", true},
      {u"EXAMPLE.COM", true},
      {u"www.example.xy", true},
      {u"http://host.io", true},
      {u"joe@mail.xy", true},
      {u"version2.5", false},   // no prefix, no "@", "5" is no domain ending
      {u"the end.The", false},  // a sentence end without a blank
      {u"end.Com", false},      // capitalised: the start of a sentence
      {u"readme.txt", false},
      {u"x.c", false},       // one letter after the dot
      {u"joe@host", false},  // no dotted ending
      {u"", false},
      {u"mail.", false},
      {u"ftp:host.9", true},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(LooksLikeURL(text), expected) << Utf8(text);
  }
}

TEST(WebAddressTest, KnownDomainSuffixesCanBeReplaced) {
  // A copy of the current list, to be set again at the end. The checks in between are EXPECT,
  // which go on after a failure, so the list is restored even then.
  const std::vector<std::u16string> saved = KnownDomainSuffixes();
  SetKnownDomainSuffixes({u"io", u"dev"});
  EXPECT_TRUE(HasKnownDomainSuffix(u"site.IO"));
  EXPECT_FALSE(HasKnownDomainSuffix(u"site.com"));
  // The list comes back sorted, not in the order it was given.
  EXPECT_EQ(KnownDomainSuffixes(), (std::vector<std::u16string>{u"dev", u"io"}));
  SetKnownDomainSuffixes(saved);
  EXPECT_TRUE(HasKnownDomainSuffix(u"site.com"));
}

TEST(WebAddressTest, PrefixesSchemesAndEscapes) {
  EXPECT_TRUE(HasURLPrefix(u"WWW.x"));
  EXPECT_TRUE(HasURLPrefix(u"MailTo:x"));
  EXPECT_FALSE(HasURLPrefix(u"https//x"));
  EXPECT_EQ(EnsureURLScheme(u"x.com"), u"http://x.com");
  EXPECT_EQ(EnsureURLScheme(u"www.x.com"), u"www.x.com");
  EXPECT_EQ(EnsureURLScheme(u"ftp:x.com"), u"ftp:x.com");
  EXPECT_EQ(StripFileScheme(u"FILE:///home/a"), u"/home/a");
  EXPECT_EQ(StripFileScheme(u"http://x"), u"http://x");
  // A blank is "%20"; each UTF-8 byte of a non-ASCII character is a group.
  EXPECT_EQ(EscapeURL(u"a b\u00e9\u20ac/"), "a%20b%C3%A9%E2%82%AC/");
}

TEST(WebAddressTest, FileURLToPathDecodesLocalAddresses) {
  EXPECT_EQ(FileURLToPath(u"file:///home/u/a%20b.rtf"), u"/home/u/a b.rtf");
  // "localhost" means this machine, and the fragment is no part of the file's name.
  EXPECT_EQ(FileURLToPath(u"file://localhost/tmp/x#frag"), u"/tmp/x");
  EXPECT_EQ(FileURLToPath(u"file:/tmp/%C3%A9"), u"/tmp/\u00e9");
  // Another machine's file has no local path, so the result is empty.
  EXPECT_FALSE(FileURLToPath(u"file://server/share/x"));
  // An encoded zero character is refused, as it would end the file name early in C interfaces.
  EXPECT_FALSE(FileURLToPath(u"file:///tmp/a%00b"));
  EXPECT_FALSE(FileURLToPath(u"http://x/y"));
}

}  // namespace
}  // namespace qm
