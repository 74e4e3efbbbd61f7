#include "formats/html/HtmlPictureFetch.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>

#include "core/text/AsciiText.h"
#include "core/Files.h"
#include "core/text/NumberText.h"
#include "core/text/Unicode.h"
#include "formats/html/HtmlReader.h"
#include "formats/html/HtmlWriter.h"
#include "formats/WebPictures.h"
#include "platform/base/FileIO.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Limits.h"

namespace qm {
namespace {

// The length of the scheme ("http" in "http://"), 0 when the address has none.
std::size_t SchemeLength(std::u16string_view address) {
  for (std::size_t i = 0; i < address.size(); ++i) {
    const char16_t c = address[i];
    if (c == u':') return i;
    const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    const bool other = (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.';
    if (!letter && !(i > 0 && other)) return 0;
  }
  return 0;
}

// "%XX" escapes decoded (as UTF-8 bytes); a NUL stops the path.
std::string PercentDecoded(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '%' && i + 2 < text.size() && HexDigitValue(text[i + 1]) >= 0 &&
        HexDigitValue(text[i + 2]) >= 0) {
      c = static_cast<char>(HexDigitValue(text[i + 1]) * 16 + HexDigitValue(text[i + 2]));
      i += 2;
    }
    if (c == '\0') return {};
    out.push_back(c);
  }
  return out;
}

std::int64_t Cap(const THtmlPictureFetch& fetch) {
  return fetch.maxBytes > 0 ? fetch.maxBytes : limits::kMaxPastedPictureBytes;
}

std::vector<std::uint8_t> ReadLocal(const std::string& path, const THtmlPictureFetch& fetch) {
  std::string bytes;
  if (path.empty() || path.front() != '/' ||
      platform::ReadWholeFile(path, static_cast<std::size_t>(Cap(fetch)), bytes))
    return {};
  return {bytes.begin(), bytes.end()};
}

// The local path an address names: an absolute path, or a file: address of
// this machine ("file:///path", "file://localhost/path") with its escapes
// decoded; nothing for any other address.
std::optional<std::string> LocalPath(std::u16string_view address) {
  if (address.starts_with(u"/") && !address.starts_with(u"//")) return Utf16ToUtf8(address);
  if (!StartsWithNoCase(address, u"file:")) return std::nullopt;
  std::u16string_view rest = address.substr(5);
  if (rest.starts_with(u"//")) {
    rest.remove_prefix(2);
    const std::size_t slash = rest.find(u'/');
    const std::u16string_view host = rest.substr(0, slash);
    // Another host's file is not on this machine: nothing to read.
    if (slash == std::u16string_view::npos ||
        (!host.empty() && !(host.size() == 9 && StartsWithNoCase(host, u"localhost"))))
      return std::string();
    rest.remove_prefix(slash);
  }
  return PercentDecoded(Utf16ToUtf8(rest.substr(0, rest.find_first_of(u"?#"))));
}

// The folder of a page read from a local file, links resolved and ending in
// "/"; empty for a page from anywhere else or of unknown source, whose
// pictures may not come from this machine's files.
std::string LocalPageFolder(std::u16string_view pageAddress) {
  const std::optional<std::string> page = LocalPath(pageAddress);
  if (!page || page->empty() || page->front() != '/') return {};
  std::error_code error;
  const std::filesystem::path folder =
      std::filesystem::canonical(std::filesystem::path(*page).parent_path(), error);
  if (error) return {};
  std::string text = folder.string();
  if (!text.ends_with('/')) text.push_back('/');
  return text;
}

// A regular file in or below `folder` (a canonical one ending in "/"): "..",
// links and escapes that lead elsewhere are followed first and then refused,
// so that a page cannot take any other file on the disk as its picture.
std::vector<std::uint8_t> ReadLocalBelow(const std::string& folder, const std::string& path,
                                         const THtmlPictureFetch& fetch) {
  if (path.empty() || path.front() != '/') return {};
  std::error_code error;
  const std::string real = std::filesystem::canonical(path, error).string();
  if (error || !real.starts_with(folder)) return {};
  return ReadLocal(real, fetch);
}

std::vector<std::uint8_t> Download(const std::string& url, const THtmlPictureFetch& fetch) {
  const std::u16string folder = fetch.tempFolder.empty() ? GetTempFolder() : fetch.tempFolder;
  // A fresh file of our own naming: nothing of the address reaches the disk's names.
  const std::string path = platform::CreateTempFile(Utf16ToUtf8(folder), "pasted", ".tmp");
  if (path.empty()) return {};
  std::vector<std::uint8_t> result;
  if (FetchWebPicture(url, Utf8ToUtf16(path))) result = ReadLocal(path, fetch);
  ::unlink(path.c_str());
  return result;
}

}  // namespace

std::u16string ResolveHtmlAddress(std::u16string_view base, std::u16string_view address) {
  if (base.empty() || SchemeLength(address) > 0) return std::u16string(address);
  const std::size_t scheme = SchemeLength(base);
  if (scheme == 0) return std::u16string(address);
  if (address.starts_with(u"//")) return std::u16string(base.substr(0, scheme + 1)) + std::u16string(address);
  // The base's authority ends at the first "/" after "scheme://".
  std::size_t pathStart = scheme + 1;
  if (base.substr(pathStart).starts_with(u"//")) {
    pathStart = base.find(u'/', pathStart + 2);
    if (pathStart == std::u16string_view::npos) pathStart = base.size();
  }
  if (address.starts_with(u"/")) return std::u16string(base.substr(0, pathStart)) + std::u16string(address);
  std::size_t end = base.find_first_of(u"?#", pathStart);
  if (end == std::u16string_view::npos) end = base.size();
  const std::size_t slash = base.substr(0, end).rfind(u'/');
  const std::u16string folder =
      slash == std::u16string_view::npos || slash < pathStart ? std::u16string(base.substr(0, pathStart)) + u"/"
                                                            : std::u16string(base.substr(0, slash + 1));
  return folder + std::u16string(address);
}

std::vector<std::uint8_t> FetchHtmlPicture(std::u16string_view pageAddress,
                                           std::u16string_view address,
                                           const THtmlPictureFetch& fetch) {
  const std::u16string absolute = ResolveHtmlAddress(pageAddress, address);
  if (const std::optional<std::string> path = LocalPath(absolute)) {
    const std::string folder = LocalPageFolder(pageAddress);
    return folder.empty() ? std::vector<std::uint8_t>() : ReadLocalBelow(folder, *path, fetch);
  }
  if (!fetch.downloads) return {};
  if (!StartsWithNoCase(absolute, u"http://") && !StartsWithNoCase(absolute, u"https://")) return {};
  std::u16string url(absolute.substr(0, absolute.find(u'#')));
  // Blanks and controls have no place in a request line.
  for (const char16_t c : url) {
    if (c <= u' ' || c == 0x7F) return {};
  }
  return Download(Utf16ToUtf8(url), fetch);
}

std::string FileUrlOfPath(std::string_view absolutePath) {
  std::string path;
  for (const char c : absolutePath) {
    if (c == '%')
      path += "%25";
    else
      path.push_back(c);
  }
  return "file://" + HtmlUrlPath(Utf8ToUtf16(path));
}

void InstallHtmlPictureLoader(const THtmlPictureFetch& fetch) {
  HtmlPictureLoader() = [fetch](std::u16string_view pageAddress, std::u16string_view address) {
    return FetchHtmlPicture(pageAddress, address, fetch);
  };
}

}  // namespace qm
