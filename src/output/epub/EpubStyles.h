// The book's one style sheet: per element kind (body text and the heading
// levels) the paragraph formats become classes, the most frequent
// character format becomes the element's own style and every other one a
// span class holding only its differences. Lengths are in em, so the book
// follows the reader's font size.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/FormatTypes.h"

namespace qm {

// The element kinds: 0 body text, 1..6 headings (the deepest levels share
// h6).
inline constexpr int kEbookKinds = 7;

// The 23 character attributes and the paragraph's multiple line spacing.
struct TEbookCharKey {
  TFontFormat format{};
  std::int32_t lineSpacing = kUndefined;
  bool operator<(const TEbookCharKey& other) const {
    return format.slots != other.format.slots ? format.slots < other.format.slots
                                              : lineSpacing < other.lineSpacing;
  }
  bool operator==(const TEbookCharKey& other) const {
    return format.slots == other.format.slots && lineSpacing == other.lineSpacing;
  }
};

// The formats as the style sheet compares them: only what a book reader
// can show is kept. Automatic spacing is the laid-out 14 points (none
// before a story's first paragraph); a picture page is centred without
// spacing. An automatic colour is black made readable against the
// shading behind the text (`background`, -1 for none).
TParFormat NormaliseEbookPar(TParFormat format, bool storyFirst, bool picturePage);
TEbookCharKey NormaliseEbookChar(TFontFormat format, std::int32_t background,
                                 std::int32_t lineSpacing, bool withFonts);

// The paragraph format's declarations, in attribute order, every defined
// attribute (the caller leaves out what it does not want).
std::string ParFormatCSS(const TParFormat& format, std::int32_t baseSize);
// The character format's declarations; sizes as a percentage of 11 points
// or in em of the base size.
std::string CharFormatCSS(const TEbookCharKey& key, bool asPercent, std::int32_t baseSize,
                          bool withFonts);

class TEbookStyles {
 public:
  explicit TEbookStyles(bool withFonts) : withFonts_(withFonts) {}

  // Counting: once per paragraph, and per run with its characters.
  void CountParagraph(int kind, const TParFormat& normalised);
  void CountRun(int kind, const TEbookCharKey& key, std::int64_t characters);
  // Chooses each kind's base character format once counting is done.
  void Finish();

  // "p0", "h10" ...
  std::string ParClass(int kind, const TParFormat& normalised);
  // "t3", "th12" ..., empty for text in the element's own style.
  std::string SpanClass(int kind, const TEbookCharKey& key);
  std::int32_t BaseSize(int kind) const;
  // "li0" ...: the class of a list item of the numbering style at the depth.
  std::string ListClass(const TParFormat& normalised, std::int32_t numberingStyle, int depth);

  // Table-cell and horizontal-line styles, each kept once: the index.
  int CellStyle(const std::string& css) { return Register(cells_, css); }
  int LineStyle(const std::string& css) { return Register(lines_, css); }

  // The character formats the text uses, every kind's in turn.
  std::vector<TFontFormat> UsedCharFormats() const;

  // The whole style sheet (without a final line break).
  std::string StyleSheet() const;

 private:
  template <class Key>
  struct TCollection {
    std::vector<std::pair<Key, std::int64_t>> entries;
    std::map<Key, std::size_t> positions;
    std::size_t best = 0;
    std::size_t Add(const Key& key, std::int64_t count);
    std::size_t Find(const Key& key);
  };
  struct TParKey {
    std::array<std::uint8_t, 40> bytes;
    bool operator<(const TParKey& other) const { return bytes < other.bytes; }
  };
  struct TListKey {
    TParKey par;
    std::int32_t style;
    int depth;
    bool operator<(const TListKey& other) const {
      return par < other.par || (!(other.par < par) && std::pair(style, depth) < std::pair(other.style, other.depth));
    }
  };
  struct TKind {
    bool used = false;
    TCollection<TParKey> pars;
    TCollection<TEbookCharKey> chars;
    std::size_t base = 0;
    std::int32_t baseSize = 24;
  };

  TEbookCharKey SpanDifference(int kind, const TEbookCharKey& key) const;
  static int Register(std::vector<std::string>& list, const std::string& css);

  bool withFonts_;
  std::array<TKind, kEbookKinds> kinds_;
  TCollection<TListKey> lists_;
  std::vector<std::string> cells_;
  std::vector<std::string> lines_;
};

}  // namespace qm
