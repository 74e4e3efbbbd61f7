// Web addresses: recognising them in running text, splitting them into their
// parts, resolving relative ones against a base, and escaping them.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

// The parts of an address. The scheme has no ":"; for a path that begins
// with a drive letter and a colon it is that letter. The path has no leading
// "/" (pathIsAbsolute tells whether it had one); params follow ";", query "?"
// and fragment "#".
struct TURLComponents {
  std::u16string scheme;
  std::u16string host;
  std::u16string path;
  std::u16string params;
  std::u16string query;
  std::u16string fragment;
  bool pathIsAbsolute = false;
  bool isFileScheme = false;

  bool operator==(const TURLComponents&) const = default;
};

// The schemes that ParseURL and HasURLPrefix recognise, in the order tried.
inline constexpr std::array<std::u16string_view, 5> kKnownSchemes = {u"ftp", u"http", u"https",
                                                                     u"mailto", u"file"};

// The domain endings known before the AutoCorrect options change them.
inline constexpr std::array<std::u16string_view, 11> kDefaultDomainSuffixes = {
    u"au", u"com", u"de", u"edu", u"fr", u"gov", u"net", u"nz", u"org", u"tv", u"uk"};

// The process-wide list of known domain endings, sorted; lookups ignore case.
const std::vector<std::u16string>& KnownDomainSuffixes();
void SetKnownDomainSuffixes(std::vector<std::u16string> suffixes);

TURLComponents ParseURL(std::u16string_view address);

struct TResolvedURL {
  TURLComponents components;
  std::u16string address;
};

// Resolves `relative` against `base` as RFC 3986 section 5.2 does, within the
// parts ParseURL knows: only the known schemes (and drive letters) count as a
// scheme, and an empty query or fragment is the same as none.
TResolvedURL ResolveRelativeURL(std::u16string_view base, std::u16string_view relative);

// Writes the parts back as an address.
std::u16string ComposeURL(const TURLComponents& components);

// Begins with a known scheme and ":" or with "www", ignoring case.
bool HasURLPrefix(std::u16string_view text);
// Some "." before the last character is followed by a digit or two letters.
bool HasDotSuffix(std::u16string_view text);
// The text after the last "." is a known domain ending and no capitalised
// word (as at the start of a sentence typed without a blank after its stop).
bool HasKnownDomainSuffix(std::u16string_view text);
// Reads as a web or mail address.
bool LooksLikeURL(std::u16string_view text);

// "http://" in front unless the text already has a scheme or begins with "www".
std::u16string EnsureURLScheme(std::u16string_view text);
// Removes a leading "file://" (letter case ignored).
std::u16string StripFileScheme(std::u16string_view text);
// UTF-8, with every blank and every byte of 0x80 and above as "%XX".
std::string EscapeURL(std::u16string_view text);

// Whether the text begins with "file:" (letter case and surrounding blanks
// ignored).
bool IsFileURL(std::u16string_view text);
// The local path a "file:" address names ("file:///home/a%20b" is
// "/home/a b"); empty when it is not such an address or names another host
// than this one ("localhost" or none).
std::optional<std::u16string> FileURLToPath(std::u16string_view address);

}  // namespace qm
