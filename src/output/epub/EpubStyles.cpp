// The style sheet's counting, classes and CSS.
#include "output/epub/EpubStyles.h"

#include <cstring>
#include <utility>

#include "core/AttrAccess.h"
#include "core/Colors.h"
#include "core/Fonts.h"
#include "core/Formats.h"
#include "core/text/Unicode.h"
#include "document/NumberFormats.h"
#include "formats/CssValues.h"
#include "output/epub/EpubText.h"

namespace qm {
namespace {

void Declare(std::string& css, std::string_view name, std::string_view value) {
  css.append(name);
  css += ':';
  css.append(value);
  css += ';';
}

std::string WithoutTrailingSemicolons(std::string css) {
  while (!css.empty() && css.back() == ';') css.pop_back();
  return css;
}

// An undefined attribute counts as no decoration, the same as a zero.
bool HasDecoration(const TFontFormat& format) {
  const auto on = [](std::int32_t value) { return IsDefined(value) && value != 0; };
  return on(format[kCharUnderline]) || on(format[kCharStrike]) || IsHighlightSet(format[kCharHighlight]);
}

constexpr std::array<int, 6> kAlwaysWrittenPar = {kParFirstIndent,  kParLeftIndent,
                                                  kParRightIndent,  kParWidowControl,
                                                  kParSpaceBefore,  kParSpaceAfter};

// A rule's paragraph format: what equals the default goes, except the
// attributes a reader's own defaults would otherwise decide.
TParFormat RuleParFormat(const TParFormat& format) {
  TParFormat reduced = format;
  // The order matters: the reduction may drop an attribute because it equals the default, and the
  // loop then puts the six listed ones back from the unreduced format.
  RemoveEqualParAttrs(reduced, DefaultParFormat());
  for (const int attr : kAlwaysWrittenPar) CopyAttr(reduced, attr, format);
  return reduced;
}

}  // namespace

// Builds the result from an empty format instead of editing the one given, so whatever is not in
// kKept is gone and two paragraphs that differ only there end up with the same class.
TParFormat NormaliseEbookPar(TParFormat format, bool storyFirst, bool picturePage) {
  static constexpr std::array<int, 12> kKept = {
      kParFirstIndent,  kParLeftIndent,   kParLineSpacing, kParLineSpacingMultiple,
      kParRightIndent,  kParAlignment,    kParKeepWithNext, kParKeepTogether,
      kParWidowControl, kParNoHyphenation, kParSpaceBefore, kParSpaceAfter};
  TParFormat normal;
  // TEbookStyles compares paragraph formats as raw bytes, so every byte needs a fixed value;
  // leftovers in bytes no attribute covers would split equal formats into separate classes.
  normal.bytes.fill(0);
  for (int attr = 0; attr < kParAttrCount; ++attr) ClearAttr(normal, attr);
  for (const int attr : kKept) CopyAttr(normal, attr, format);
  for (const int attr : {kParSpaceBefore, kParSpaceAfter}) {
    if (GetAttr(normal, attr) == kAutoSpacing)
      SetAttr(normal, attr, attr == kParSpaceBefore && storyFirst ? 0 : kAutoSpacingTwips);
  }
  // Comes after the automatic spacing is resolved so that it overrides it. Alignment 1 is the
  // "center" entry of the table in ParFormatCSS.
  if (picturePage) {
    SetAttr(normal, kParSpaceBefore, 0);
    SetAttr(normal, kParSpaceAfter, 0);
    SetAttr(normal, kParAlignment, 1);
  }
  return normal;
}

// Folds effects into attributes that are kept: double strike into strike, shadow into bold, emboss
// and engrave into colour 0. All of this has to happen before the loop at the end clears the
// source slots.
TEbookCharKey NormaliseEbookChar(TFontFormat format, std::int32_t background,
                                 std::int32_t lineSpacing, bool withFonts) {
  if (!withFonts) format[kCharFont] = kUndefined;
  if (IsOn(format[kCharDoubleStrike])) format[kCharStrike] = 1;
  if (IsOn(format[kCharShadow])) format[kCharBold] = 1;
  if (format[kCharColor] == kAutoColor) {
    format[kCharColor] =
        background >= 0 ? static_cast<std::int32_t>(ReadableColor(0, static_cast<TColor>(background), 255))
                        : 0;
  }
  // Overrides both a colour set on the text and the one just derived from the background.
  if (IsOn(format[kCharEmboss]) || IsOn(format[kCharEngrave])) format[kCharColor] = 0;
  for (const int slot : {kCharDoubleStrike, kCharUnderlineColor, kCharSmallCaps, kCharAllCaps,
                         kCharShadow, kCharOutline, kCharEmboss, kCharEngrave, kCharScale,
                         kCharKerning, kCharLanguage, kCharStyle})
    format[slot] = kUndefined;
  return {format, lineSpacing};
}

// Lengths come in twips and the base size in half-points. The em values hold only if the element's
// font size is the base size passed in, so each element kind needs its own.
std::string ParFormatCSS(const TParFormat& format, std::int32_t baseSize) {
  std::string css;
  const auto value = [&](int attr) { return GetAttr(format, attr); };
  if (IsDefined(value(kParFirstIndent)))
    Declare(css, "text-indent", EmLength(value(kParFirstIndent), baseSize));
  if (IsDefined(value(kParLeftIndent)))
    Declare(css, "margin-left", EmLength(value(kParLeftIndent), baseSize));
  // With the multiple flag set, 240 is single spacing: 360 gives 150% and 276 gives 115%. Without
  // it, a negative value is an exact height whose sign is dropped, and zero or a positive value
  // becomes plain single spacing.
  if (const std::int32_t spacing = value(kParLineSpacing); IsDefined(spacing)) {
    if (value(kParLineSpacingMultiple) == 1) {
      Declare(css, "line-height", std::to_string(spacing * 100 / 240) + "%");
    } else if (spacing < 0) {
      Declare(css, "line-height", EmLength(-static_cast<std::int64_t>(spacing), baseSize));
    } else {
      Declare(css, "line-height", "1");
    }
  }
  if (IsDefined(value(kParRightIndent)))
    Declare(css, "margin-right", EmLength(value(kParRightIndent), baseSize));
  static constexpr std::array<const char*, 4> kAlignments = {"left", "center", "right", "justify"};
  if (const std::int32_t alignment = value(kParAlignment); alignment >= 0 && alignment <= 3)
    Declare(css, "text-align", kAlignments[static_cast<std::size_t>(alignment)]);
  if (IsDefined(value(kParKeepWithNext)))
    Declare(css, "page-break-after", value(kParKeepWithNext) ? "avoid" : "auto");
  if (IsDefined(value(kParKeepTogether)))
    Declare(css, "page-break-inside", value(kParKeepTogether) ? "avoid" : "auto");
  if (IsDefined(value(kParWidowControl))) {
    const std::string lines = value(kParWidowControl) ? "2" : "1";
    css += "widows:" + lines + ";orphans:" + lines + ";";
  }
  // Unlike the attributes around it, this one is written only when on; an explicit "off" leaves no
  // declaration.
  if (IsOn(value(kParNoHyphenation))) css += "hyphens:none;";
  // Negative spacing is raised to 0 here and below.
  if (IsDefined(value(kParSpaceBefore)))
    Declare(css, "margin-top", EmLength(std::max(value(kParSpaceBefore), 0), baseSize));
  if (IsDefined(value(kParSpaceAfter)))
    Declare(css, "margin-bottom", EmLength(std::max(value(kParSpaceAfter), 0), baseSize));
  return css;
}

std::string CharFormatCSS(const TEbookCharKey& key, bool asPercent, std::int32_t baseSize,
                          bool withFonts) {
  const TFontFormat& format = key.format;
  std::string css;
  // The size in half-points the run is shown at. It falls back to the base size and shrinks to 65%
  // for superscript (1) and subscript (2), so 24 becomes 15. The em lengths for letter spacing and
  // vertical offset are measured against it, because em in those properties means the run's own
  // font size.
  std::int32_t runSize = IsDefined(format[kCharSize]) && format[kCharSize] > 0 ? format[kCharSize] : baseSize;
  const std::int32_t position = format[kCharVerticalPosition];
  if (position == 1 || position == 2) runSize = runSize * 65 / 100;
  if (withFonts && IsDefined(format[kCharFont]) && format[kCharFont] != 0) {
    if (const TRegFont* font = RegFontByRef(format[kCharFont])) {
      std::string name = Utf16ToUtf8(font->name);
      // Removes the characters that could end the quoted name or the rule around it, and control
      // characters. The high nibble of the pitch-and-family byte then selects a generic fallback:
      // 0x10 is the roman family, 0x50 the decorative one.
      std::erase_if(name, [](char c) { return c == '"' || c == '\\' || c == '{' || c == '}' || c == ';' ||
                                              static_cast<unsigned char>(c) < 32; });
      if (name.find(' ') != std::string::npos) name = "\"" + name + "\"";
      const std::int32_t family = font->pitchAndFamily & 0xF0;
      if (!font->symbol && family == 0x10) name += ",serif";
      if (!font->symbol && family == 0x50) name += ",fantasy";
      if (!name.empty()) Declare(css, "font-family", name);
    }
  }
  if (IsDefined(format[kCharSize]) && format[kCharSize] > 0) {
    if (asPercent) {
      // 22 half-points are 11 points, so size 24 gives 109%. The em form below turns half-points
      // into twips with the factor 10.
      Declare(css, "font-size", std::to_string(runSize * 100 / 22) + "%");
    } else {
      Declare(css, "font-size", EmLength(std::int64_t{runSize} * 10, baseSize));
    }
    // Line spacing goes out only along with a size; a key that defines spacing but no size yields
    // no line-height.
    if (IsDefined(key.lineSpacing))
      Declare(css, "line-height", std::to_string(key.lineSpacing * 100 / 240) + "%");
  }
  if (IsDefined(format[kCharBold])) Declare(css, "font-weight", IsOn(format[kCharBold]) ? "bold" : "normal");
  if (IsDefined(format[kCharItalic]))
    Declare(css, "font-style", IsOn(format[kCharItalic]) ? "italic" : "normal");
  if (IsDefined(format[kCharColor])) Declare(css, "color", CssColor(format[kCharColor]));
  // A highlight that is defined but not set still gets a declaration, so a span can undo the
  // background of its element.
  if (IsDefined(format[kCharHighlight]))
    Declare(css, "background",
            IsHighlightSet(format[kCharHighlight]) ? CssColor(format[kCharHighlight]) : "transparent");
  if (IsDefined(position))
    Declare(css, "vertical-align", position == 1 ? "super" : position == 2 ? "sub" : "baseline");
  if (IsDefined(format[kCharSpacing])) Declare(css, "letter-spacing", EmLength(format[kCharSpacing], runSize));
  // This repeats the property written for the vertical position. In CSS the later declaration
  // wins, so a defined offset takes precedence, and an offset of 0 means the baseline.
  if (IsDefined(format[kCharVerticalOffset]))
    Declare(css, "vertical-align",
            format[kCharVerticalOffset] == 0
                ? std::string("baseline")
                : EmLength(std::int64_t{format[kCharVerticalOffset]} * 20, runSize));
  const bool underline = IsDefined(format[kCharUnderline]);
  const bool strike = IsDefined(format[kCharStrike]);
  // Underline and strike share one CSS property, so they must be written as one value. If either
  // is defined and both are off, the value is "none".
  if (underline || strike) {
    const bool under = underline && format[kCharUnderline] != 0;
    const bool through = strike && format[kCharStrike] != 0;
    Declare(css, "text-decoration",
            under && through ? "underline line-through"
            : under          ? "underline"
            : through        ? "line-through"
                             : "none");
  }
  return css;
}

// Entries are only appended, so an index stays valid and can serve as the number in a class name.
// The best entry changes only on a strictly higher total: if one format stands at 5 and another
// reaches 5, the first stays best until the other gets to 6.
template <class Key>
std::size_t TEbookStyles::TCollection<Key>::Add(const Key& key, std::int64_t count) {
  auto [found, added] = positions.try_emplace(key, entries.size());
  if (added) entries.emplace_back(key, 0);
  auto& entry = entries[found->second];
  entry.second += count;
  if (entry.second > entries[best].second) best = found->second;
  return found->second;
}

// A key that was never counted is appended with count 0. It still receives an index and later a
// rule, but cannot become the best entry.
template <class Key>
std::size_t TEbookStyles::TCollection<Key>::Find(const Key& key) {
  const auto found = positions.find(key);
  return found != positions.end() ? found->second : Add(key, 0);
}

// The key takes the format's raw bytes. Its length must match that of TParFormat, because
// StyleSheet copies the bytes back using the format's own size.
void TEbookStyles::CountParagraph(int kind, const TParFormat& normalised) {
  TKind& entry = kinds_[static_cast<std::size_t>(kind)];
  entry.used = true;
  TParKey key;
  std::memcpy(key.bytes.data(), normalised.bytes.data(), key.bytes.size());
  entry.pars.Add(key, 1);
}

// Weighted by characters, not runs: one run of 50 characters outweighs three runs of 10.
void TEbookStyles::CountRun(int kind, const TEbookCharKey& key, std::int64_t characters) {
  TKind& entry = kinds_[static_cast<std::size_t>(kind)];
  entry.used = true;
  entry.chars.Add(key, characters);
}

// Has to run after the counting and before any class name is handed out, since it sets the base
// and may shift the character format indices.
void TEbookStyles::Finish() {
  for (TKind& kind : kinds_) {
    // Gives a kind without runs one default entry, so that entries[base] exists wherever it is
    // read later.
    if (kind.chars.entries.empty()) {
      TEbookCharKey plain;
      SetDefaultCharFormatWithFont(plain.format);
      kind.chars.Add(plain, 0);
    }
    kind.base = kind.chars.best;
    TEbookCharKey base = kind.chars.entries[kind.base].first;
    if (HasDecoration(base.format)) {
      // The element's own style never underlines, strikes or highlights:
      // the decorated text keeps a span of its own.
      base.format[kCharUnderline] = 0;
      base.format[kCharStrike] = 0;
      base.format[kCharHighlight] = kAutoColor;
      // Inserting at the front moves every index up by one, so the map is rebuilt. If the
      // undecorated format was already counted, emplace keeps index 0 for it, and such text then
      // counts as the element's own style. The older duplicate stays in the list but differs from
      // the base in nothing. A separate base is needed because in CSS a child cannot take away a
      // line its parent draws.
      kind.chars.entries.insert(kind.chars.entries.begin(), {base, 0});
      kind.chars.positions.clear();
      for (std::size_t i = 0; i < kind.chars.entries.size(); ++i)
        kind.chars.positions.emplace(kind.chars.entries[i].first, i);
      kind.base = 0;
    }
    // Falls back to 24 half-points, which is 12 points.
    const std::int32_t size = base.format[kCharSize];
    kind.baseSize = IsDefined(size) && size > 0 ? size : 24;
  }
}

// The class number follows the element name directly, so "h10" is format 0 of h1.
std::string TEbookStyles::ParClass(int kind, const TParFormat& normalised) {
  TKind& entry = kinds_[static_cast<std::size_t>(kind)];
  TParKey key;
  std::memcpy(key.bytes.data(), normalised.bytes.data(), key.bytes.size());
  return EbookElementName(kind) + std::to_string(entry.pars.Find(key));
}

TEbookCharKey TEbookStyles::SpanDifference(int kind, const TEbookCharKey& key) const {
  const TKind& entry = kinds_[static_cast<std::size_t>(kind)];
  const TEbookCharKey& base = entry.chars.entries[entry.base].first;
  TEbookCharKey difference = key;
  RemoveEqualCharAttrs(difference.format, base.format);
  if (difference.lineSpacing == base.lineSpacing) difference.lineSpacing = kUndefined;
  // The 65% reduction is written only as part of a font size. A superscript of the same size as
  // the base would lose it when equal attributes are removed, so its size is put back: with both
  // at 24, the span gets 150 twips against a base of 240.
  const std::int32_t position = key.format[kCharVerticalPosition];
  if (position == 1 || position == 2) difference.format[kCharSize] = key.format[kCharSize];
  return difference;
}

// Applies the same two tests as StyleSheet, the base index and an empty difference, so a class is
// returned only where a rule will be written. Skipped entries leave gaps in the numbering.
std::string TEbookStyles::SpanClass(int kind, const TEbookCharKey& key) {
  TKind& entry = kinds_[static_cast<std::size_t>(kind)];
  const std::size_t position = entry.chars.Find(key);
  if (position == entry.base) return {};
  if (CharFormatCSS(SpanDifference(kind, key), false, entry.baseSize, withFonts_).empty()) return {};
  return "t" + (kind == 0 ? std::string() : EbookElementName(kind)) + std::to_string(position);
}

// The first indent is cleared so that items differing only in it share a class. Style and depth
// are part of the key, so the same numbering at another depth gets its own class.
std::string TEbookStyles::ListClass(const TParFormat& normalised, std::int32_t numberingStyle, int depth) {
  TListKey key{};
  TParFormat item = normalised;
  ClearAttr(item, kParFirstIndent);
  std::memcpy(key.par.bytes.data(), item.bytes.data(), key.par.bytes.size());
  key.style = numberingStyle;
  key.depth = depth;
  return "li" + std::to_string(lists_.Find(key));
}

std::int32_t TEbookStyles::BaseSize(int kind) const {
  return kinds_[static_cast<std::size_t>(kind)].baseSize;
}

// The index becomes the number after ".td" or ".hr" in the style sheet, so entries must never be
// reordered or removed.
int TEbookStyles::Register(std::vector<std::string>& list, const std::string& css) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i] == css) return static_cast<int>(i);
  }
  list.push_back(css);
  return static_cast<int>(list.size()) - 1;
}

std::vector<TFontFormat> TEbookStyles::UsedCharFormats() const {
  std::vector<TFontFormat> formats;
  for (const TKind& kind : kinds_) {
    for (const auto& [key, count] : kind.chars.entries) {
      // Leaves out entries without any counted text: the default and undecorated ones from Finish
      // and those added by Find. The same format may still appear more than once, for instance
      // under two kinds.
      if (count > 0) formats.push_back(key.format);
    }
  }
  return formats;
}

// Must come after the last request for a class, cell or line style, because those calls can still
// add entries that need a rule. Rules are numbered by position in the lists, which is how they
// match the names handed out.
std::string TEbookStyles::StyleSheet() const {
  std::string sheet = "a{text-decoration:inherit;color:inherit}\r\n";
  for (int k = 0; k < kEbookKinds; ++k) {
    const TKind& kind = kinds_[static_cast<std::size_t>(k)];
    if (!kind.used) continue;
    const std::string name = EbookElementName(k);
    TEbookCharKey own = kind.chars.entries[kind.base].first;
    // Attributes equal to the defaults are dropped, then font and size are restored so that they
    // are written even when they match. Colour 0 is left out, which leaves black text to the
    // reader's own colour. Line spacing is cleared because the paragraph classes carry it.
    RemoveEqualCharAttrs(own.format, DefaultCharFormat());
    own.format[kCharFont] = kind.chars.entries[kind.base].first.format[kCharFont];
    own.format[kCharSize] = kind.chars.entries[kind.base].first.format[kCharSize];
    if (own.format[kCharColor] == 0) own.format[kCharColor] = kUndefined;
    own.format[kCharVerticalPosition] = kUndefined;
    own.lineSpacing = kUndefined;
    std::string css = CharFormatCSS(own, true, kind.baseSize, withFonts_);
    // Readers show headings in bold by default, so a heading whose base is not bold has to say so
    // even though the weight was dropped as a default.
    if (k > 0 && !IsOn(kind.chars.entries[kind.base].first.format[kCharBold]) &&
        css.find("font-weight") == std::string::npos)
      css += "font-weight:normal;";
    sheet += name + "{" + WithoutTrailingSemicolons(css) + "}\r\n";
    // List items take the body text's own style, and the list margins are reset so that only the
    // item classes set them.
    if (k == 0 && !lists_.entries.empty())
      sheet += "ol,ul{margin:0}\r\nli{" + WithoutTrailingSemicolons(css) + "}\r\n.linone{list-style-type:none}\r\n";
    for (std::size_t i = 0; i < kind.pars.entries.size(); ++i) {
      TParFormat format;
      std::memcpy(format.bytes.data(), kind.pars.entries[i].first.bytes.data(), format.bytes.size());
      sheet += "." + name + std::to_string(i) + "{" +
               WithoutTrailingSemicolons(ParFormatCSS(RuleParFormat(format), kind.baseSize)) + "}\r\n";
    }
  }
  for (std::size_t i = 0; i < lists_.entries.size(); ++i) {
    const TListKey& key = lists_.entries[i].first;
    std::string type;
    if (IsBulletStyle(key.style)) {
      // Bullets repeat every three levels: depths 0, 1 and 2 give disc, circle and square, and
      // depth 3 is a disc again.
      static constexpr std::array<const char*, 3> kBullets = {"disc", "circle", "square"};
      type = kBullets[static_cast<std::size_t>(key.depth % 3)];
    } else {
      type = key.style == 1    ? "upper-roman"
             : key.style == 2  ? "lower-roman"
             : key.style == 3  ? "upper-alpha"
             : key.style == 4  ? "lower-alpha"
             : key.style == 22 ? "decimal-leading-zero"
                               : "decimal";
    }
    TParFormat format;
    std::memcpy(format.bytes.data(), key.par.bytes.data(), format.bytes.size());
    // RuleParFormat treats the first indent as always written, so it is cleared again to keep
    // text-indent out of list items. The lengths use the body text's base size.
    TParFormat rule = RuleParFormat(format);
    ClearAttr(rule, kParFirstIndent);
    sheet += ".li" + std::to_string(i) + "{" +
             WithoutTrailingSemicolons("list-style-type:" + type + ";" + ParFormatCSS(rule, kinds_[0].baseSize)) +
             "}\r\n";
  }
  for (int k = 0; k < kEbookKinds; ++k) {
    const TKind& kind = kinds_[static_cast<std::size_t>(k)];
    if (!kind.used) continue;
    const std::string prefix = k == 0 ? std::string() : EbookElementName(k);
    for (std::size_t i = 0; i < kind.chars.entries.size(); ++i) {
      if (i == kind.base) continue;
      // Rebuilt from the same difference and base size as in SpanClass, so both agree on which
      // entries have a rule.
      const std::string css = CharFormatCSS(SpanDifference(k, kind.chars.entries[i].first), false,
                                            kind.baseSize, withFonts_);
      if (!css.empty())
        sheet += ".t" + prefix + std::to_string(i) + "{" + WithoutTrailingSemicolons(css) + "}\r\n";
    }
  }
  for (std::size_t i = 0; i < cells_.size(); ++i)
    sheet += ".td" + std::to_string(i) + "{" + WithoutTrailingSemicolons(cells_[i]) + "}\r\n";
  for (std::size_t i = 0; i < lines_.size(); ++i)
    sheet += ".hr" + std::to_string(i) + "{" + WithoutTrailingSemicolons(lines_[i]) + "}\r\n";
  if (sheet.ends_with("\r\n")) sheet.resize(sheet.size() - 2);
  return sheet;
}

}  // namespace qm
