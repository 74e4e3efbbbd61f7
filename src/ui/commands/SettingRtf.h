// Documents the settings keep as RTF text (the list gallery, the Format
// Palette, the saved searches): read back with their style names as written,
// and written as one line of text.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace qm {

class TDoc;

// The RTF read into a fresh document without a window, the style manager
// keeping the names as written. A text that does not read (or is no RTF at
// all) gives a new empty document and `loaded` false.
std::unique_ptr<TDoc> ReadRtfKeepingStyleNames(std::string_view rtf, bool& loaded);

// The whole document as RTF on one line: a backslash before a line break is
// written as a paragraph, other line breaks are left out. Empty when the
// writer fails.
std::string OneLineRtfOf(TDoc& document);

}  // namespace qm
