// The font files a book carries when its fonts are saved and embedded: for
// every family and style the text uses, the installed file that serves it,
// each file once, and the style sheet's "@font-face" rules naming them.
#pragma once

#include <string>
#include <vector>

#include "core/FormatTypes.h"

namespace qm {

struct TEbookFontFile {
  std::string family;    // as the style sheet names it
  bool bold = false;     // the style it was found for
  bool italic = false;
  std::string path;      // the installed file
  std::string fileName;  // in the book's "fonts" folder, without blanks
};

// The files for the character formats, in the order of their first use.
// A family in `exceptions` (compared without case), one whose file is no
// TrueType or OpenType font of its own, and one fontconfig only stands
// another font in for (neither the family nor declared metric-compatible)
// is left out: the reader's own font serves better than an unrelated one.
std::vector<TEbookFontFile> FindEbookFontFiles(const std::vector<TFontFormat>& formats,
                                               const std::vector<std::u16string>& exceptions);

// One "@font-face" rule a file, each ending with a line break.
std::string EbookFontFaceRules(const std::vector<TEbookFontFile>& fonts);

}  // namespace qm
