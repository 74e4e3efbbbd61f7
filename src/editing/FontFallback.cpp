// Finding a font for a character that the current font lacks, looking first
// at the fonts the document already uses.
#include "editing/FontFallback.h"

#include <algorithm>
#include <utility>

#include "core/FormatTypes.h"
#include "core/ProgramState.h"
#include "document/ContentStream.h"
#include "document/Document.h"
#include "document/Paragraph.h"

namespace qm {
namespace {

TFontFallbackServices& MutableFontFallbackServices() {
  return ProgramState().Part<TFontFallbackServices>();
}

// Tries each font once, in the order offered.
class TFontSearch {
 public:
  // The given font counts as tried from the start, so meeting it again in the document or among
  // the recent fonts costs no second test.
  TFontSearch(char32_t character, TFontRef given) : character_(character) {
    tried_.push_back(given);
  }

  bool Try(TFontRef font) {
    // References of 0 or less are refused before the coverage test, because FontCovers answers
    // true when there is no font and the search would end with nothing usable.
    if (font <= 0 || std::find(tried_.begin(), tried_.end(), font) != tried_.end()) return false;
    tried_.push_back(font);
    if (!FontCovers(font, character_)) return false;
    found_ = font;
    return true;
  }
  TFontRef Found() const { return found_; }

 private:
  char32_t character_;
  std::vector<TFontRef> tried_;
  TFontRef found_ = 0;
};

// Reads the raw content streams, so it meets each font tag as stored, without resolving formats.
// Within a paragraph the earliest tag with a covering font wins.
bool TryDocumentFonts(TDoc& document, TFontSearch& search) {
  for (std::int32_t p = document.ParCount() - 1; p >= 0; --p) {
    TContentWalker walker(document.Par(p).content);
    for (TStreamItem item; walker.Next(item);) {
      if (item.isTag && item.code == kCharFont && search.Try(item.value)) return true;
    }
  }
  return false;
}

}  // namespace

const TFontFallbackServices& FontFallbackServices() { return MutableFontFallbackServices(); }
void SetFontFallbackServices(TFontFallbackServices services) {
  MutableFontFallbackServices() = std::move(services);
}

bool FontCovers(TFontRef font, char32_t character) {
  const TRegFont* record = RegFontByRef(font);
  return !record || FontCoversChar(*record, character);
}

TFontRef FindFontForChar(TDoc& document, char32_t& character, TFontRef font, bool searchDocument) {
  const TRegFont* given = RegFontByRef(font);
  if (given) {
    if (FontCoversChar(*given, character)) return font;
    // For example, 0xF041 is kept in a symbol font that has 0x41, and the caller's character
    // becomes 0x41. The caller must therefore insert the character as it stands after the call.
    if (given->symbol && character >= 0xF000 && FontCoversChar(*given, character - 0xF000)) {
      character -= 0xF000;
      return font;
    }
  }
  if (searchDocument) {
    TFontSearch search(character, font);
    if (TryDocumentFonts(document, search)) return search.Found();
    if (const auto& recent = MutableFontFallbackServices().recentFonts) {
      for (TFontRef candidate : recent()) {
        if (search.Try(candidate)) return search.Found();
      }
    }
  }
  // The qualified name picks the overload that takes a font record. The record may be null here,
  // and a null result becomes reference 0.
  const TRegFont* fallback = qm::FindFontForChar(character, given);
  return fallback ? fallback->ref : 0;
}

}  // namespace qm
