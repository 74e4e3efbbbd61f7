// Where the pictures of pasted HTML come from when the page names them by
// address: files on this machine, and downloads over HTTP(S) as web
// pictures are fetched (WebPictures.h: the option, the caps on size and
// time, the one message). The reader itself fetches nothing; the program
// installs this loader.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

struct THtmlPictureFetch {
  std::int64_t maxBytes = 0;    // 0: the cap on pasted pictures
  bool downloads = true;        // false: local files only
  std::u16string tempFolder;    // where downloads are received; empty: the program's
};

// The address of `address` read on the page at `base` (a file:, http: or
// https: address): an address with a scheme stands as it is, "//host/..."
// takes the base's scheme, "/path" its host, anything else its folder. With
// no base the address is returned unchanged.
std::u16string ResolveHtmlAddress(std::u16string_view base, std::u16string_view address);

// The bytes behind `address` as named on the page at `pageAddress` (read
// against it first). A local file is read only when the page itself is a
// local file and the picture a regular file in or below the page's folder;
// http: and https: download into a new temporary file of their own (removed
// again) when downloads are allowed here and by the option. Empty for other
// schemes, anything above the size cap, a download that fails or takes too
// long.
std::vector<std::uint8_t> FetchHtmlPicture(std::u16string_view pageAddress,
                                           std::u16string_view address,
                                           const THtmlPictureFetch& fetch = {});

// "file://" and the absolute path, escaped for an address ("%" included),
// as the SourceURL of a page read from a file.
std::string FileUrlOfPath(std::string_view absolutePath);

// Installs FetchHtmlPicture with these caps as the reader's picture loader.
void InstallHtmlPictureLoader(const THtmlPictureFetch& fetch = {});

}  // namespace qm
