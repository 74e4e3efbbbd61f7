// The element names the HTML reader knows, the sets of empty, block and
// paragraph-closing elements, and the header of the clipboard HTML block
// that the reader and the writer share.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qm {

// The number of a known element name (case ignored); -1 for any other.
int KnownHtmlElementNumber(std::string_view name);
// Elements closed right after their start tag (br, img, hr ...).
bool IsEmptyHtmlElement(int element);
// Elements that start a block of their own (p, div, li, td, h1 ...).
bool IsBlockHtmlElement(int element);
// Elements whose start tag ends an open p.
bool ClosesHtmlParagraph(int element);

// The 105-byte header of a clipboard block around a page of `pageSize`
// bytes whose fragment runs from `fragmentStart` to `fragmentEnd`, followed
// by further header lines ("SourceURL:...\r\n") that the offsets count in.
std::string ClipboardHtmlHeader(std::size_t pageSize, std::size_t fragmentStart,
                                std::size_t fragmentEnd, std::string_view extraLines = {});

}  // namespace qm
