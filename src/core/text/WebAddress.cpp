// Web addresses: recognising them in running text, splitting them into their
// parts, resolving relative ones against a base, and escaping them.
#include "core/text/WebAddress.h"

#include <unicode/uchar.h>

#include <algorithm>

#include "core/ProgramState.h"
#include "core/text/AsciiText.h"
#include "core/text/Unicode.h"
#include "platform/base/Shell.h"

namespace qm {
namespace {

using std::u16string;
using std::u16string_view;

constexpr u16string_view kFileSchemePrefix = u"file://";
constexpr u16string_view kWwwPrefix = u"www";

bool EqualFolded(u16string_view a, u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (u_foldCase(a[i], U_FOLD_CASE_DEFAULT) != u_foldCase(b[i], U_FOLD_CASE_DEFAULT))
      return false;
  }
  return true;
}

// `from` must not be empty, or the loop would not end. The search goes on after the inserted text,
// so replacements are not scanned again: "////" with "///" to "//" becomes "///".
void ReplaceAll(u16string& text, u16string_view from, u16string_view to) {
  std::size_t at = 0;
  while ((at = text.find(from, at)) != u16string::npos) {
    text.replace(at, from.size(), to);
    at += to.size();
  }
}

// Cuts the text after the first `mark` off the end of `rest` into `part`.
void CutOffAfter(u16string& rest, char16_t mark, u16string& part) {
  // Without the mark, `part` stays as it was. The mark itself ends up in neither text.
  const std::size_t at = rest.find(mark);
  if (at == u16string::npos) return;
  part = rest.substr(at + 1);
  rest.erase(at);
}

struct TKnownDomainSuffixes {
  // Owned copies of the built-in views, because SetKnownDomainSuffixes replaces the list at run
  // time.
  std::vector<u16string> suffixes{kDefaultDomainSuffixes.begin(), kDefaultDomainSuffixes.end()};
};

std::vector<u16string>& DomainSuffixes() {
  return ProgramState().Part<TKnownDomainSuffixes>().suffixes;
}

// A word whose first character is not lower-case and whose others all are.
bool IsCapitalisedWord(u16string_view word) {
  // A single character that is not lower-case, such as "A" or "7", counts too, since no others
  // remain to be checked.
  if (word.empty() || u_islower(word.front())) return false;
  return std::all_of(word.begin() + 1, word.end(), [](char16_t c) { return u_islower(c); });
}

bool HasCapitalisedWord(u16string_view text) {
  std::size_t start = 0;
  // start may equal size() after a trailing separator; the word is then empty and does not count.
  // After the last word start becomes size() + 1, which ends the loop.
  while (start <= text.size()) {
    std::size_t end = text.find_first_of(u" '-", start);
    if (end == u16string_view::npos) end = text.size();
    if (IsCapitalisedWord(text.substr(start, end - start))) return true;
    start = end + 1;
  }
  return false;
}

// RFC 3986 section 5.2.4: removes "." and ".." segments from a path.
u16string RemoveDotSegments(u16string_view input) {
  u16string in(input);
  u16string out;
  // "/a/b" becomes "/a"; an output without a slash is emptied.
  auto dropLastOutputSegment = [&out] {
    const std::size_t slash = out.rfind(u'/');
    out.erase(slash == u16string::npos ? 0 : slash);
  };
  while (!in.empty()) {
    if (in.starts_with(u"../")) {
      in.erase(0, 3);
    } else if (in.starts_with(u"./")) {
      in.erase(0, 2);
    } else if (in.starts_with(u"/./")) {
      in.erase(0, 2);
    } else if (in == u"/.") {
      in = u"/";
    } else if (in.starts_with(u"/../")) {
      // Leaves the second slash as the start of the next segment. "/a/../c" moves "/a" to the
      // output, then drops it here and ends as "/c".
      in.erase(0, 3);
      dropLastOutputSegment();
    } else if (in == u"/..") {
      in = u"/";
      dropLastOutputSegment();
    } else if (in == u"." || in == u"..") {
      in.clear();
    } else {
      // The search skips a leading slash, which belongs to the segment being moved, so at least
      // one character is moved and the loop ends.
      const std::size_t next = in.find(u'/', in.front() == u'/' ? 1 : 0);
      const std::size_t length = next == u16string::npos ? in.size() : next;
      out.append(in, 0, length);
      in.erase(0, length);
    }
  }
  return out;
}

// The path with its params, as RFC 3986 sees it: params are part of the path.
u16string FullPath(const TURLComponents& url) {
  u16string path = url.pathIsAbsolute ? u"/" + url.path : url.path;
  if (!url.params.empty()) path += u";" + url.params;
  return path;
}

void SetFullPath(TURLComponents& url, u16string_view fullPath) {
  u16string path(fullPath);
  url.params.clear();
  CutOffAfter(path, u';', url.params);
  url.pathIsAbsolute = path.starts_with(u'/');
  url.path = url.pathIsAbsolute ? path.substr(1) : path;
}

// The text with "///" read as "//", except that "file:///" keeps its empty
// host: there the third slash begins an absolute local path.
u16string CollapseTripleSlashes(u16string_view address) {
  const u16string_view trimmed = TrimBlanks(address);
  if (StartsWithNoCase(trimmed, u"file:///")) {
    u16string rest(trimmed.substr(kFileSchemePrefix.size()));
    ReplaceAll(rest, u"///", u"//");
    return u16string(trimmed.substr(0, kFileSchemePrefix.size())) + rest;
  }
  u16string text(trimmed);
  ReplaceAll(text, u"///", u"//");
  return text;
}

}  // namespace

const std::vector<u16string>& KnownDomainSuffixes() { return DomainSuffixes(); }

void SetKnownDomainSuffixes(std::vector<u16string> suffixes) {
  // Case counts in the sort, but HasKnownDomainSuffix searches from front to back and does not
  // rely on it.
  std::sort(suffixes.begin(), suffixes.end());
  DomainSuffixes() = std::move(suffixes);
}

TURLComponents ParseURL(u16string_view address) {
  TURLComponents url;
  u16string rest = u16string(TrimBlanks(CollapseTripleSlashes(address)));
  // A colon in second place is taken as a drive letter's before the schemes are tried: "C:/x"
  // gives scheme "C" and the absolute path "x".
  if (rest.size() >= 2 && rest[1] == u':') {
    url.scheme = rest.substr(0, 1);
    rest.erase(0, 2);
  } else {
    if (rest.starts_with(u"//")) rest.insert(0, u"http:");
    for (const u16string_view scheme : kKnownSchemes) {
      // The colon must follow at once, so "https:" does not stop at "http" although that is tried
      // first.
      if (!StartsWithNoCase(rest, scheme) || rest.size() <= scheme.size() ||
          rest[scheme.size()] != u':') {
        continue;
      }
      url.scheme = scheme;
      rest.erase(0, scheme.size() + 1);
      if (scheme == u"file") {
        url.isFileScheme = true;
        // Done before the parts are cut, so that backslashes count as separators of host and path
        // below.
        std::replace(rest.begin(), rest.end(), u'\\', u'/');
      }
      break;
    }
  }
  CutOffAfter(rest, u'#', url.fragment);
  CutOffAfter(rest, u'?', url.query);
  CutOffAfter(rest, u';', url.params);
  // Only a leading "//" introduces a host: "//" further on is part of the path.
  if (rest.starts_with(u"//")) {
    const std::size_t hostEnd = rest.find(u'/', 2);
    url.host = rest.substr(2, hostEnd == u16string::npos ? u16string::npos : hostEnd - 2);
    rest.erase(0, hostEnd == u16string::npos ? rest.size() : hostEnd);
  }
  if (rest.starts_with(u'/')) {
    url.pathIsAbsolute = true;
    rest.erase(0, 1);
  }
  url.path = std::move(rest);
  return url;
}

u16string ComposeURL(const TURLComponents& url) {
  u16string text;
  if (!url.scheme.empty()) text += url.scheme + u":";
  if (!url.host.empty() || url.isFileScheme) text += u"//" + url.host;
  // A host and a relative path need a slash between them, or the path would run into the host
  // name.
  if (url.pathIsAbsolute || (!url.host.empty() && !url.path.empty())) text += u"/";
  text += url.path;
  if (!url.params.empty()) text += u";" + url.params;
  if (!url.query.empty()) text += u"?" + url.query;
  if (!url.fragment.empty()) text += u"#" + url.fragment;
  return text;
}

TResolvedURL ResolveRelativeURL(u16string_view base, u16string_view relative) {
  base = TrimBlanks(base);
  relative = TrimBlanks(relative);
  TResolvedURL result;
  result.components = ParseURL(relative);
  // Refers into result, so it must not be read once target has been moved there.
  const TURLComponents& rel = result.components;
  if (base.empty()) {
    result.address = relative;
    return result;
  }
  if (relative.empty()) {
    result.components = ParseURL(base);
    result.address = base;
    return result;
  }
  const TURLComponents baseUrl = ParseURL(base);
  // A network-path reference ("//host/path") keeps the base's scheme; ParseURL
  // can only guess "http" for it.
  const bool networkPath = relative.starts_with(u"//") && baseUrl.scheme.size() > 1;
  if (!rel.scheme.empty() && !networkPath) {
    result.address = relative;
    return result;
  }

  TURLComponents target;
  target.scheme = baseUrl.scheme;
  target.isFileScheme = baseUrl.isFileScheme;
  target.fragment = rel.fragment;
  const u16string relPath = FullPath(rel);
  if (!rel.host.empty()) {
    target.host = rel.host;
    SetFullPath(target, RemoveDotSegments(relPath));
    target.query = rel.query;
  } else {
    target.host = baseUrl.host;
    const u16string basePath = FullPath(baseUrl);
    if (relPath.empty()) {
      SetFullPath(target, basePath);
      target.query = rel.query.empty() ? baseUrl.query : rel.query;
    } else {
      u16string merged;
      if (rel.pathIsAbsolute) {
        merged = relPath;
      } else if (!baseUrl.host.empty() && basePath.empty()) {
        merged = u"/" + relPath;
      } else {
        // The base's last segment gives way to the reference: "/a/b" and "../c" merge to
        // "/a/../c", which becomes "/c".
        const std::size_t slash = basePath.rfind(u'/');
        merged = (slash == u16string::npos ? u16string() : basePath.substr(0, slash + 1)) + relPath;
      }
      SetFullPath(target, RemoveDotSegments(merged));
      target.query = rel.query;
    }
  }
  result.address = ComposeURL(target);
  result.components = std::move(target);
  return result;
}

bool HasURLPrefix(u16string_view text) {
  for (const u16string_view scheme : kKnownSchemes) {
    if (StartsWithNoCase(text, scheme) && text.size() > scheme.size() &&
        text[scheme.size()] == u':') {
      return true;
    }
  }
  return StartsWithNoCase(text, kWwwPrefix);
}

bool HasDotSuffix(u16string_view text) {
  // A final dot is skipped, and one letter after a dot is not enough: "e.g." fails, "3.5" and
  // "a.de" pass.
  for (std::size_t i = text.size(); i-- > 0;) {
    if (text[i] != u'.' || i + 1 >= text.size()) continue;
    const char16_t next = text[i + 1];
    if (next >= u'0' && next <= u'9') return true;
    if (i + 2 < text.size() && u_isalpha(next) && u_isalpha(text[i + 2])) return true;
  }
  return false;
}

bool HasKnownDomainSuffix(u16string_view text) {
  const std::size_t dot = text.rfind(u'.');
  if (dot == u16string_view::npos || dot + 1 >= text.size()) return false;
  const u16string_view suffix = text.substr(dot + 1);
  // With the default endings "end.De" is refused here although the lookup below ignores case;
  // "end.DE" passes, since its second letter is upper-case too.
  if (HasCapitalisedWord(suffix)) return false;
  const auto& known = KnownDomainSuffixes();
  return std::any_of(known.begin(), known.end(),
                     [suffix](const u16string& ending) { return EqualFolded(ending, suffix); });
}

bool LooksLikeURL(u16string_view text) {
  // The dot test comes first, so "mailto:bob" or a bare "www" is refused in spite of its prefix.
  if (text.empty() || !HasDotSuffix(text)) return false;
  return HasURLPrefix(text) || text.find(u'@') != u16string_view::npos ||
         HasKnownDomainSuffix(text);
}

u16string EnsureURLScheme(u16string_view text) {
  if (HasURLPrefix(text)) return u16string(text);
  return u"http://" + u16string(text);
}

u16string StripFileScheme(u16string_view text) {
  if (StartsWithNoCase(text, kFileSchemePrefix)) text.remove_prefix(kFileSchemePrefix.size());
  return u16string(text);
}

std::string EscapeURL(u16string_view text) {
  static constexpr char kHexDigits[] = "0123456789ABCDEF";
  const std::string utf8 = Utf16ToUtf8(text);
  std::string escaped;
  escaped.reserve(utf8.size());
  for (const char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    // "%" is left alone, so existing escapes are not escaped twice. "ä b" is C3 A4 20 62 in UTF-8
    // and gives "%C3%A4%20b".
    if (byte == ' ' || byte >= 0x80) {
      escaped += '%';
      escaped += kHexDigits[byte >> 4];
      escaped += kHexDigits[byte & 0xF];
    } else {
      escaped += c;
    }
  }
  return escaped;
}

bool IsFileURL(u16string_view text) { return StartsWithNoCase(TrimBlanks(text), u"file:"); }

std::optional<u16string> FileURLToPath(u16string_view address) {
  const std::string path = platform::PathFromFileUri(Utf16ToUtf8(address));
  if (path.empty()) return std::nullopt;
  return Utf8ToUtf16(path);
}

}  // namespace qm
