// The OpenDocument text reader's package, settings and styles: lengths and
// colours, style properties, common and automatic styles resolved along
// their parents, list level styles, the outline style, the notes
// configuration and date styles.
#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "core/text/AsciiText.h"
#include "core/AttrAccess.h"
#include "core/Files.h"
#include "core/Fonts.h"
#include "core/Formats.h"
#include "core/ProgramState.h"
#include "core/Styles.h"
#include "core/TabStops.h"
#include "core/Twips.h"
#include "core/text/Unicode.h"
#include "document/AutoLists.h"
#include "document/Document.h"
#include "document/NumberFormats.h"
#include "document/Sections.h"
#include "document/Shapes.h"
#include "formats/odt/OdtReaderImpl.h"
#include "platform/base/Limits.h"

namespace qm {
namespace {

// Loads the package's XML parts and turns their styles into formats for the body walk. OpenPackage
// must run first: the settings come from the package it opens, the styles from the trees it leaves
// in content_ and stylesRoot_. Styles are first gathered holding just what they state themselves,
// undefined elsewhere, then resolved: common ones along their parents, automatic ones from the
// finished common ones, and last the outline list is laid over the common paragraph styles.
// Automatic styles of headers and footers share lists with those of the body, so their names carry
// this prefix to keep equal names apart.
constexpr std::u16string_view kHeaderPrefix = u"_xqv_";

// An absent attribute equals nothing, not even an empty value, so callers need no separate test
// for presence.
bool AttrIs(const TXML& element, std::string_view name, std::u16string_view value) {
  std::u16string found;
  return element.GetAttrW(name, found) && found == value;
}

// Reads leading digits with an optional minus and ignores what follows: "12*" gives 12 and "-5"
// gives -5. Text without a leading number, such as "" or "-", gives the fallback.
std::int32_t IntOf(std::u16string_view text, std::int32_t fallback) {
  std::int64_t value = 0;
  std::size_t i = 0;
  const bool negative = !text.empty() && text[0] == u'-';
  if (negative) ++i;
  const std::size_t first = i;
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    value = value * 10 + (text[i] - u'0');
    // Checked after each digit, so the 64-bit value cannot overflow however long the digits run; a
    // number too large for 32 bits gives the fallback and is not cut to the limit.
    if (value > INT32_MAX) return fallback;
  }
  if (i == first) return fallback;
  return static_cast<std::int32_t>(negative ? -value : value);
}

// "rrggbb" as a Windows colour (red in the low byte); automatic when unreadable.
std::int32_t ColorOf(std::u16string_view text) {
  // Exactly "#" and six digits are accepted, so words such as "transparent" become the automatic
  // colour.
  if (text.size() != 7 || text[0] != u'#') return kAutoColor;
  std::uint32_t rgb = 0;
  for (std::size_t i = 1; i < 7; ++i) {
    const char16_t c = text[i];
    const int digit = c >= u'0' && c <= u'9'   ? c - u'0'
                      : c >= u'a' && c <= u'f' ? c - u'a' + 10
                      : c >= u'A' && c <= u'F' ? c - u'A' + 10
                                               : -1;
    if (digit < 0) return kAutoColor;
    rgb = rgb * 16 + static_cast<std::uint32_t>(digit);
  }
  // Swaps the outer bytes: "#FF8000" is read as 0xFF8000 and returned as 0x0080FF.
  return static_cast<std::int32_t>(((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16));
}

// The bound of 126720 twips (88 inches) either way is applied before the cast, because converting
// a double outside the 32-bit range is undefined. Callers that need a narrower range clamp again.
std::int32_t ClampOdtTwips(double value) {
  return static_cast<std::int32_t>(std::clamp(std::round(value), -31680.0 * 4, 31680.0 * 4));
}

// Combines the line style with the width and type attributes of the same element, so the order in
// which those attributes stand does not matter. For wave and solid lines a double type wins over a
// bold width. A style not known here returns `current`, leaving the earlier underline in place.
int UnderlineKind(const TXML& element, std::u16string_view style, int current) {
  const bool bold = AttrIs(element, "style:text-underline-width", u"bold");
  const bool doubled = AttrIs(element, "style:text-underline-type", u"double");
  if (style == u"none") return 0;
  if (style == u"dash") return bold ? 23 : 7;
  if (style == u"dot-dash") return bold ? 25 : 9;
  if (style == u"dot-dot-dash") return bold ? 26 : 10;
  if (style == u"dotted") return bold ? 20 : 4;
  if (style == u"long-dash") return bold ? 55 : 39;
  if (style == u"wave") return doubled ? 43 : bold ? 27 : 11;
  if (style == u"solid") {
    if (AttrIs(element, "style:text-line-through-mode", u"skip-white-space")) return 2;
    return doubled ? 3 : bold ? 6 : 1;
  }
  return current;
}

// The level's number pattern character for a numbering style read from
// "style:num-format".
std::int32_t ListNumberingStyle(int code) {
  switch (code) {
    case 1:
      return kNumberingLowerLetter;
    case 2:
      return kNumberingUpperLetter;
    case 3:
      return kNumberingLowerRoman;
    case 4:
      return kNumberingUpperRoman;
    default:
      return kNumberingDecimal;
  }
}

// A picture bullet stands in a label as high as the level's text: the size
// is the smallest from 2 points whose letters (85 % of the size) reach the
// picture's height on screen. The size given by the style stays when no
// size up to 1000 points does.
void SizePictureBullet(TListLevel& level, std::int32_t dpi) {
  // The level's picture must be set before the call. A picture 240 twips high at 96 dpi is 16
  // pixels high.
  const std::int32_t picturePixels = TwipsToPixels(level.pictureBullet->props.naturalHeight, dpi);
  for (std::int32_t i = 2; i <= 2000; ++i) {
    // Works in half points, like the character size. For the 16 pixel picture, i = 13 gives 22
    // half points of letters, or 15 pixels, which is too low; i = 14 gives 24, or 16 pixels, so
    // the size becomes 28.
    const std::int64_t letters = MulDivRoundHalfUp(std::int64_t{2} * i * 85, 100);
    if (MulDivRoundHalfUp(letters * dpi, 144) >= picturePixels) {
      level.charFormat[kCharSize] = 2 * i;
      return;
    }
  }
}

}  // namespace

std::u16string OdtAttr(const TXML& element, std::string_view name) {
  std::u16string value;
  element.GetAttrW(name, value);
  return value;
}

// ---- Values ---------------------------------------------------------------------------------

int OdtParseLength(std::u16string_view text, double& number) {
  std::size_t end = 0;
  while (end < text.size() &&
         ((text[end] >= u'0' && text[end] <= u'9') || text[end] == u'.' || text[end] == u'-')) {
    ++end;
  }
  try {
    // std::stod throws on text such as "-" or "." and on values out of range; an unreadable length
    // must not end the reading, so it counts as 0.
    number = end == 0 ? 0.0 : std::stod(Utf16ToUtf8(text.substr(0, end)));
  } catch (const std::exception&) {
    number = 0.0;
  }
  // Keeps infinities and NaN away from the callers, which round and cast the number.
  if (!std::isfinite(number)) number = 0.0;
  const std::u16string_view unit = text.substr(end);
  if (unit.empty()) return 0;
  if (unit == u"pt") return 1;
  if (unit == u"in") return 2;
  if (unit == u"cm") return 3;
  if (unit == u"%") return 4;
  if (unit == u"mm") return 5;
  return 6;
}

std::int32_t OdtLengthToTwips(std::u16string_view text) {
  double number = 0;
  switch (OdtParseLength(text, number)) {
    case 1:
      return ClampOdtTwips(number * 20);
    case 2:
      return ClampOdtTwips(number * 1440);
    case 3:
      // Rounded to hundredths of a centimetre first, then converted exactly, as 127 hundredths are
      // 720 twips: 2.54 cm gives 254 * 720 / 127 = 1440, one inch. Millimetres are taken to tenths
      // below, so 25.4 mm gives the same 1440.
      return ClampOdtTwips(std::round(number * 100) * 720 / 127);
    case 5:
      return ClampOdtTwips(std::round(number * 10) * 720 / 127);
    default:
      return ClampOdtTwips(number);
  }
}

int OdtNumFormatCode(std::u16string_view text) {
  if (text.empty()) return 0;
  switch (text[0]) {
    case u'a':
      return 1;
    case u'A':
      return 2;
    case u'i':
      return 3;
    case u'I':
      return 4;
    default:
      return 0;
  }
}

// Takes the count and gap from the element itself, then lets its column children, if there are
// some, replace the count and set individual widths. A section without the element is left
// untouched, so earlier column settings stay.
void OdtReadColumns(const TXML& properties, TSectFormat& section, const TPageParams& page) {
  const TXML& columns = properties.FindChild("style:columns");
  if (columns.IsEmptyElement()) return;
  section.columnCount = std::clamp(IntOf(OdtAttr(columns, "fo:column-count"), 1), 1, kMaxColumns);
  section.gap = std::clamp(OdtLengthToTwips(OdtAttr(columns, "fo:column-gap")), 0, 31680);
  const TXML& separator = columns.FindChild("style:column-sep");
  section.separatorLine =
      !separator.IsEmptyElement() && !AttrIs(separator, "style:style", u"none") ? 1 : 0;
  struct TRead {
    std::int64_t relative;
    std::int32_t spacing;
    std::int32_t startIndent;
  };
  std::vector<TRead> read;
  for (const TXML* column : columns.Children()) {
    // The cap keeps the later writes to section.columns within the model's column count; further
    // columns are ignored.
    if (column->Tag() != "style:column" || read.size() >= static_cast<std::size_t>(kMaxColumns))
      continue;
    std::u16string width = OdtAttr(*column, "style:rel-width");
    // A relative width ends in "*", as in "4819*"; the mark is dropped before the number is read.
    // An empty width must be skipped, since pop_back on an empty string is undefined.
    if (!width.empty()) width.pop_back();
    const std::u16string end = OdtAttr(*column, "fo:end-indent");
    // Without an end indent the gap of the whole element serves as spacing. The first column's
    // start indent is taken as 0, because no column stands before it to share that space with.
    read.push_back({std::max<std::int64_t>(0, IntOf(width, 0)),
                    end.empty() ? section.gap : OdtLengthToTwips(end),
                    read.empty() ? 0 : OdtLengthToTwips(OdtAttr(*column, "fo:start-indent"))});
  }
  // With no column children the count and gap stand alone, and equalColumns keeps the value it
  // had.
  if (read.empty()) return;
  section.columnCount = static_cast<std::int32_t>(read.size());
  std::int64_t sum = 0;
  for (const TRead& column : read) sum += column.relative;
  // Margins wider than the page give a text width of 0, not a negative one that would spread into
  // the column widths.
  const std::int64_t textWidth =
      std::max<std::int64_t>(0, std::int64_t{page.pageWidth} - page.leftMargin - page.rightMargin);
  section.equalColumns = 0;
  for (std::size_t i = 0; i < read.size(); ++i) {
    // Widths that say nothing (all 0) share the text width equally.
    std::int64_t width = sum > 0 ? textWidth * read[i].relative / sum
                                 : textWidth / static_cast<std::int64_t>(read.size());
    // Half of the space between columns is taken from the column before it. With a text width of
    // 9000, widths "1*" and "2*", a gap of 720 and no indents, the first column gets 3000 - 360 =
    // 2640 and the second 6000. The last column has no following gap, so nothing is taken there.
    if (i + 1 < read.size()) width -= read[i].spacing / 2;
    if (i > 0) width -= read[i].startIndent / 2;
    section.columns[i].width = static_cast<std::int32_t>(std::clamp<std::int64_t>(width, 0, 31680));
    section.columns[i].spaceAfter = std::clamp(read[i].spacing, 0, 31680);
  }
}

// ---- Style lists ----------------------------------------------------------------------------

const TOdtReader::TOdtStyle* TOdtReader::TOdtStyleList::Find(std::u16string_view id) const {
  if (id.empty()) return nullptr;
  const auto found = byId.find(std::u16string(id));
  return found == byId.end() ? nullptr : &styles[found->second];
}

TOdtReader::TOdtStyle& TOdtReader::TOdtStyleList::Add(TOdtStyle style) {
  // The index is stored before the style is moved away, while its id is still readable and the
  // size is still the new element's position. A repeated name now leads to the newer style; the
  // older one stays in the vector and is still resolved with the others.
  byId[style.id] = styles.size();
  styles.push_back(std::move(style));
  return styles.back();
}

// Common styles come first here, while TextStyle tries automatic ones first; a common paragraph
// style therefore hides an automatic one of the same name. In a header or footer (phase 3) the
// automatic name is looked up with the prefix ReadStyleElement gave it.
const TOdtReader::TOdtStyle* TOdtReader::ParagraphStyle(std::u16string_view name,
                                                        const TWalk& walk) const {
  if (const TOdtStyle* style = commonPar_.Find(name)) return style;
  if (walk.phase == 3) return autoPar_.Find(std::u16string(kHeaderPrefix) + std::u16string(name));
  return autoPar_.Find(name);
}

const TOdtReader::TOdtStyle* TOdtReader::TextStyle(std::u16string_view name,
                                                   const TWalk& walk) const {
  const TOdtStyle* style =
      walk.phase == 3 ? autoText_.Find(std::u16string(kHeaderPrefix) + std::u16string(name))
                      : autoText_.Find(name);
  return style ? style : commonText_.Find(name);
}

// ---- Package and settings ---------------------------------------------------------------------

const TXML& TOdtReader::LoadMember(std::u16string_view name) {
  std::string bytes;
  if (!package_.ReadMember(name, limits::kMaxXmlTextBytes, bytes) || bytes.empty())
    return TXML::Empty();
  // The parts of a package share one cap on their elements.
  std::size_t elements = 0;
  for (const auto& tree : trees_) elements += tree->ElementCount();
  TXmlParseError error = TXmlParseError::kOk;
  // The limit passed is what the parts loaded earlier have left, so several large parts cannot
  // together exceed the cap that holds for one.
  std::unique_ptr<TXmlDocument> tree = ParseXml(bytes,
                                                {.mixedContent = true,
                                                 .openDocumentRules = true,
                                                 .maxElements = limits::kMaxXmlElements - elements},
                                                &error);
  if (error == TXmlParseError::kTooLarge) {
    throw EFormatFailure(TFormatFailure::kTooLarge, "the package part \"" + Utf16ToUtf8(name) +
                                                        "\" holds more XML than the reader accepts");
  }
  if (!tree) return TXML::Empty();
  // The tree is kept for the reader's lifetime, because content_, stylesRoot_ and the elements
  // found below them point into it. Growing the vector moves the unique_ptrs, not the trees.
  trees_.push_back(std::move(tree));
  return trees_.back()->Root();
}

// A manifest that is missing or cannot be parsed does not stop the opening; the body check in
// OpenPackage then decides. One entry with encryption data is enough to refuse the whole package.
void TOdtReader::RefuseEncrypted() {
  std::string bytes;
  if (!package_.ReadMember(u"META-INF/manifest.xml", limits::kMaxXmlTextBytes, bytes)) return;
  const std::unique_ptr<TXmlDocument> manifest = ParseXml(bytes);
  if (!manifest) return;
  for (const TXML* entry : manifest->Root().Children()) {
    if (!entry->FindChild("manifest:encryption-data").IsEmptyElement())
      throw EFormatFailure(TFormatFailure::kEncrypted, "the package is encrypted");
  }
}

void TOdtReader::OpenPackage() {
  const TDocOpeningOptions& options = ctx_.options;
  if (options.sourceKind == kSourceMemory) {
    // A null block is opened as an empty package whatever size the options name.
    package_.OpenMemory(std::string_view(reinterpret_cast<const char*>(options.block),
                                         options.block ? options.blockSize : 0));
  } else {
    package_.OpenFile(ctx_.pathOpened);
  }
  // Must come before content.xml is loaded: an encrypted part would not parse and would be
  // reported as damaged, not as encrypted.
  RefuseEncrypted();
  content_ = &LoadMember(u"content.xml");
  // FindChild on a missing element gives the empty one, so a missing part, body or text element
  // all end in this one test.
  if (content_->FindChild("office:body").FindChild("office:text").IsEmptyElement())
    throw EFormatFailure(TFormatFailure::kDamaged, "the package holds no readable text body");
  // The styles are optional: damage there leaves the defaults.
  try {
    stylesRoot_ = &LoadMember(u"styles.xml");
  } catch (const EFormatFailure& failure) {
    // stylesRoot_ still points at the empty element, so later searches there find nothing. The
    // failure is kept so that the result can tell of an incomplete reading; a failure in the body
    // walk replaces it.
    incomplete_ = failure.Result();
  }
}

void TOdtReader::ReadSettings() {
  const TXML* root = &TXML::Empty();
  try {
    root = &LoadMember(u"settings.xml");
  } catch (const EFormatFailure&) {
    // Settings affect the saved view and tab placement but no text, so a failure here is not even
    // recorded in incomplete_.
    return;
  }
  const TXML& settings = root->FindChild("office:settings");
  for (const TXML* set : settings.Children()) {
    if (AttrIs(*set, "config:name", u"ooo:view-settings")) {
      const TXML& views =
          set->FindChildWithAttrW("config:config-item-map-indexed", "config:name", u"Views");
      const TXML& entry = views.FindChild("config:config-item-map-entry");
      const std::int32_t type =
          IntOf(entry.FindChildWithAttrW("config:config-item", "config:name", u"ZoomType").Text(), 0);
      // The file's zoom types 1, 2 and 3 become the model's 2, 3 and 1; another or missing type
      // becomes 0.
      doc_.SavedView.zoomFit = type == 1 ? 2 : type == 2 ? 3 : type == 3 ? 1 : 0;
      doc_.SavedView.zoom = std::clamp(
          IntOf(entry.FindChildWithAttrW("config:config-item", "config:name", u"ZoomFactor").Text(),
                100),
          10, 500);
    } else if (AttrIs(*set, "config:name", u"ooo:configuration-settings")) {
      const TXML& item =
          set->FindChildWithAttrW("config:config-item", "config:name", u"TabsRelativeToIndent");
      // Only the literal "false" turns the shift off. A missing item has other text and leaves
      // tabs relative to the indent, the same as a package without this set. ReadStyles depends on
      // the flag through ShiftTabs, so settings must be read before styles.
      tabsRelativeToIndent_ = item.Text() != u"false";
    }
  }
}

// ---- Style properties --------------------------------------------------------------------------

std::int32_t TOdtReader::FontOf(std::u16string_view name) const {
  const auto found = fontFaces_.find(std::u16string(name));
  if (found != fontFaces_.end()) return found->second;
  return name.empty() ? kUndefined : FindOrAddFont(name).ref;
}

// Writes only what the element's attributes state; the rest stays undefined so that a parent can
// fill it later. Attributes are taken in file order, so where two set the same value the later one
// wins. Both formats are passed whichever kind of properties element is read, because an attribute
// such as the background sets a character value even on a paragraph.
void TOdtReader::ReadStyleProps(const TXML& element, TParFormat& par, TFontFormat& character) {
  for (int i = 0; i < element.AttrCount(); ++i) {
    const std::string_view name = element.AttrName(i);
    const std::u16string_view value = element.AttrValue(i);
    double number = 0;
    if (name == "fo:background-color") {
      character[kCharHighlight] = ColorOf(value);
    } else if (name == "fo:break-before") {
      SetAttr(par, kParPageBreakBefore, value == u"page" ? 1 : 0);
    } else if (name == "fo:color") {
      character[kCharColor] = ColorOf(value);
    } else if (name == "fo:font-size") {
      // Points are stored as half points: "12pt" gives 24. A percentage is stored negated, "80%"
      // as -80, as a mark that the base size is not known yet; the resolve methods turn it into
      // half points. Sizes in other units are ignored.
      const int unit = OdtParseLength(value, number);
      if (unit == 1)
        character[kCharSize] = std::clamp(static_cast<int>(std::round(number * 2)), 2, 3276);
      if (unit == 4 && number > 0)
        character[kCharSize] = -static_cast<std::int32_t>(std::min(number, 10000.0));
    } else if (name == "fo:font-style") {
      character[kCharItalic] = value != u"normal" ? 1 : 0;
    } else if (name == "fo:font-variant") {
      character[kCharSmallCaps] = value == u"small-caps" ? 1 : 0;
      // Small capitals and all capitals exclude each other, so turning one on clears the other;
      // the uppercase branch further down does the same the other way round.
      if (value == u"small-caps") character[kCharAllCaps] = 0;
    } else if (name == "fo:font-weight") {
      character[kCharBold] = value != u"normal" ? 1 : 0;
    } else if (name == "fo:hyphenate") {
      SetAttr(par, kParNoHyphenation, value != u"true" ? 1 : 0);
    } else if (name == "fo:keep-together") {
      SetAttr(par, kParKeepTogether, value == u"always" ? 1 : 0);
    } else if (name == "fo:keep-with-next") {
      SetAttr(par, kParKeepWithNext, value == u"always" ? 1 : 0);
    } else if (name == "fo:language") {
      std::u16string country;
      // "zxx" is the language code for text without linguistic content. For other codes a country
      // is needed too, and when the pair gives no id above 1024 the language is left as it was.
      if (value == u"zxx") {
        character[kCharLanguage] = 1024;
      } else if (element.GetAttrW("fo:country", country)) {
        const std::int32_t language = static_cast<std::int32_t>(
            LangIdFromISOCode(Utf16ToUtf8(value) + "-" + Utf16ToUtf8(country)));
        if (language > 1024) character[kCharLanguage] = language;
      }
    } else if (name == "fo:letter-spacing") {
      character[kCharSpacing] = value == u"normal" ? 0 : OdtLengthToTwips(value);
    } else if (name == "fo:line-height") {
      // A percentage becomes a multiple with 240 as single spacing: "150%" gives 360. A fixed
      // height is stored negative, which tells it from the positive minimum that
      // line-height-at-least stores. The value "normal" changes nothing.
      if (OdtParseLength(value, number) == 4) {
        SetAttr(par, kParLineSpacing,
                static_cast<std::int32_t>(std::clamp(240.0 * number / 100, 0.0, 31680.0)));
        SetAttr(par, kParLineSpacingMultiple, 1);
      } else if (value != u"normal") {
        SetAttr(par, kParLineSpacing, -std::abs(OdtLengthToTwips(value)));
        SetAttr(par, kParLineSpacingMultiple, 0);
      }
    } else if (name == "fo:margin-top") {
      SetAttr(par, kParSpaceBefore, std::clamp(OdtLengthToTwips(value), 0, 31680));
    } else if (name == "fo:margin-bottom") {
      SetAttr(par, kParSpaceAfter, std::clamp(OdtLengthToTwips(value), 0, 31680));
    } else if (name == "fo:margin-left") {
      SetAttr(par, kParLeftIndent, OdtLengthToTwips(value));
    } else if (name == "fo:margin-right") {
      SetAttr(par, kParRightIndent, OdtLengthToTwips(value));
    } else if (name == "fo:text-indent") {
      SetAttr(par, kParFirstIndent, OdtLengthToTwips(value));
    } else if (name == "fo:orphans" || name == "fo:widows") {
      // The model has one switch for both attributes, so whichever comes later in the element
      // decides; a count other than 0 turns it on.
      SetAttr(par, kParWidowControl, IntOf(value, 0) != 0 ? 1 : 0);
    } else if (name == "fo:text-align") {
      SetAttr(par, kParAlignment,
              value == u"center"                     ? 1
              : value == u"end" || value == u"right" ? 2
              : value == u"justify"                  ? 3
                                                     : 0);
    } else if (name == "fo:text-shadow") {
      character[kCharShadow] = value != u"none" ? 1 : 0;
      // Shadow and outline exclude each other, as the outline branch below also ensures; turning
      // one off leaves the other alone.
      if (value != u"none") character[kCharOutline] = 0;
    } else if (name == "fo:text-transform") {
      character[kCharAllCaps] = value == u"uppercase" ? 1 : 0;
      if (value == u"uppercase") character[kCharSmallCaps] = 0;
    } else if (name == "style:font-name") {
      character[kCharFont] = FontOf(value);
    } else if (name == "style:font-relief") {
      character[kCharEmboss] = value == u"embossed" ? 1 : 0;
      character[kCharEngrave] = value == u"engraved" ? 1 : 0;
    } else if (name == "style:letter-kerning") {
      character[kCharKerning] = value == u"true" ? 20 : 0;
    } else if (name == "style:line-height-at-least") {
      SetAttr(par, kParLineSpacing, std::clamp(OdtLengthToTwips(value), 0, 31680));
      SetAttr(par, kParLineSpacingMultiple, 0);
    } else if (name == "style:line-spacing") {
      // The extra space is added to a 240 twip line and stored as a minimum: "2pt" gives 240 + 40
      // = 280.
      SetAttr(par, kParLineSpacing, std::clamp(240 + OdtLengthToTwips(value), 0, 31680));
      SetAttr(par, kParLineSpacingMultiple, 0);
    } else if (name == "style:tab-stop-distance") {
      const std::int32_t width = OdtLengthToTwips(value);
      // This is a setting of the whole document, not of the style being read, so the last positive
      // distance met in the styles holds. Zero or less is ignored.
      if (width > 0) doc_.DefaultTabWidth = std::min(width, 31680);
    } else if (name == "style:text-line-through-style") {
      character[kCharStrike] = value != u"none" ? 1 : 0;
      if (value == u"none") character[kCharDoubleStrike] = 0;
    } else if (name == "style:text-line-through-type") {
      // A double line clears the single strike, so one of the two flags is set by this attribute,
      // or neither for "none".
      character[kCharStrike] = value != u"none" && value != u"double" ? 1 : 0;
      character[kCharDoubleStrike] = value == u"double" ? 1 : 0;
    } else if (name == "style:text-outline") {
      character[kCharOutline] = value == u"true" ? 1 : 0;
      if (value == u"true") character[kCharShadow] = 0;
    } else if (name == "style:text-position") {
      // Only the leading word counts: "super 58%" is superscript whatever size follows. A position
      // given as a number matches neither word and gives 0.
      character[kCharVerticalPosition] = value.starts_with(u"super") ? 1
                                         : value.starts_with(u"sub") ? 2
                                                                     : 0;
    } else if (name == "style:text-scale") {
      OdtParseLength(value, number);
      character[kCharScale] = std::clamp(static_cast<int>(std::round(number)), 1, 600);
    } else if (name == "style:text-underline-color") {
      character[kCharUnderlineColor] = ColorOf(value);
    } else if (name == "style:text-underline-style") {
      // An undefined underline is passed as 0, so a style UnderlineKind does not know yields no
      // underline and not the undefined mark.
      const int current = character[kCharUnderline] == kUndefined ? 0 : character[kCharUnderline];
      character[kCharUnderline] = UnderlineKind(element, value, current);
    } else if (name == "style:use-window-font-color") {
      if (value == u"true") character[kCharColor] = kAutoColor;
    }
  }
  const TXML& tabs = element.FindChild("style:tab-stops");
  if (!tabs.IsEmptyElement()) ReadTabStops(tabs, par);
}

// Builds the table anew from the element, without adding to stops already in the format. Stops at
// 0 or before it are dropped, and the leader is judged by its first character, with an unknown one
// giving none. Positions are stored as the file gives them; ShiftTabs moves them once the indent
// is known.
void TOdtReader::ReadTabStops(const TXML& element, TParFormat& par) {
  TTabTable table;
  for (const TXML* stop : element.Children()) {
    if (stop->Tag() != "style:tab-stop") continue;
    const std::int32_t position = OdtLengthToTwips(OdtAttr(*stop, "style:position"));
    if (position <= 0) continue;
    const std::u16string type = OdtAttr(*stop, "style:type");
    const std::u16string leader = OdtAttr(*stop, "style:leader-text");
    const int alignment = type == u"center"  ? kTabCentre
                          : type == u"char"  ? kTabDecimal
                          : type == u"right" ? kTabRight
                                             : kTabLeft;
    const int leaderKind = leader.empty()      ? kLeaderNone
                           : leader[0] == u'-' ? kLeaderHyphens
                           : leader[0] == u'.' ? kLeaderDots
                           : leader[0] == u'_' ? kLeaderUnderline
                                               : kLeaderNone;
    TabListAddStop(table, std::min(position, 0xFFFFF), alignment, leaderKind);
  }
  TabListSort(table);
  // Set even when no stop was kept, so the element replaces whatever table the format had.
  SetAttr(par, kParTabTable, SharedTabManager().Share(table));
}

// Turns stops measured from the left indent into stops measured from the margin: with an indent of
// 720, a stop at 1440 moves to 2160. It needs the final indent, so it is called after a format has
// been completed from its base. Formats without a table or with an indent of 0 are left as they
// are.
void TOdtReader::ShiftTabs(TParFormat& format) const {
  if (!tabsRelativeToIndent_) return;
  const std::int32_t table = GetAttr(format, kParTabTable);
  const std::int32_t indent = GetAttr(format, kParLeftIndent);
  if (table == kUndefined || table <= 0 || indent == kUndefined || indent == 0) return;
  TTabManager& manager = SharedTabManager();
  if (table >= manager.Count()) return;
  // Tables are shared between formats, so the moved stops go into a new table; changing the old
  // one would move the tabs of other formats too.
  TTabTable shifted;
  for (const TPackedTab packed : manager.Table(table)) {
    const TTabStop stop = UnpackTabStop(packed);
    TabListAddStop(shifted, std::clamp(stop.position + indent, 0, 0xFFFFF), stop.alignment,
                   stop.leader);
  }
  SetAttr(format, kParTabTable, manager.Share(shifted));
}

// ---- Styles ---------------------------------------------------------------------------------

void TOdtReader::ReadStyleElement(const TXML& element, bool automatic, bool prefixed) {
  const std::u16string name = OdtAttr(element, "style:name");
  const std::u16string family = OdtAttr(element, "style:family");
  if (name.empty() || (family != u"paragraph" && family != u"text")) return;
  const bool paragraph = family == u"paragraph";
  TOdtStyle style;
  style.id = prefixed ? std::u16string(kHeaderPrefix) + name : name;
  style.parent = OdtAttr(element, "style:parent-style-name");
  style.masterPage = OdtAttr(element, "style:master-page-name");
  ClearParFormat(style.ownPar);
  ClearCharFormat(style.ownChar);
  // Paragraph properties go first, so what the text properties say, for example about the
  // background, wins where both set the same character value.
  ReadStyleProps(element.FindChild("style:paragraph-properties"), style.ownPar, style.ownChar);
  ReadStyleProps(element.FindChild("style:text-properties"), style.ownPar, style.ownChar);
  style.breaksPage = GetAttr(style.ownPar, kParPageBreakBefore) == 1;
  const std::u16string outline = OdtAttr(element, "style:default-outline-level");
  // File levels count from 1 and the model's from 0, so "1" gives 0 and "9" gives 8. The value 9
  // means no outline level, and it is also what unreadable text gives, through the fallback 10.
  if (!outline.empty())
    SetAttr(style.ownPar, kParOutlineLevel, std::clamp(IntOf(outline, 10) - 1, 0, 9));
  if (automatic) {
    (paragraph ? autoPar_ : autoText_).Add(std::move(style));
    return;
  }
  TStyleList& list = paragraph ? doc_.Styles : ctx_.charStyles;
  // A style beyond the cap enters neither the document nor the reader's list, so text and styles
  // that name it find no style.
  if (list.Count() >= limits::kMaxStyles) return;
  TStyle& model = list.AddNewStyle();
  const int index = model.Index();
  model.readIdentifier = name;
  model.name = OdtAttr(element, "style:display-name");
  if (model.name.empty()) model.name = name;
  model.displayName = model.name;
  model.readBasedOn = style.parent;
  model.readNext = OdtAttr(element, "style:next-style-name");
  model.charFormat = style.ownChar;
  model.parFormat = style.ownPar;
  SetAttr(model.parFormat, kParStyle, index);
  if (!paragraph) {
    model.characterStyle = 1;
    model.fileNumber = index;
  }
  style.modelIndex = index;
  (paragraph ? commonPar_ : commonText_).Add(std::move(style));
}

void TOdtReader::ReadNotesConfiguration(const TXML& styles) {
  // The configuration is stored in the first section, so the document must already hold one when
  // the styles are read.
  TSection& section = *doc_.Sections.front();
  for (const TXML* child : styles.Children()) {
    if (child->Tag() != "text:notes-configuration") continue;
    const std::u16string noteClass = OdtAttr(*child, "text:note-class");
    if (noteClass != u"footnote" && noteClass != u"endnote") continue;
    TNoteOptions& options =
        noteClass == u"footnote" ? section.footnoteOptions : section.endnoteOptions;
    const std::u16string format = OdtAttr(*child, "style:num-format");
    if (!format.empty()) {
      // The position in this string is the model's code: "1" gives 0, "I" 1, "i" 2, "A" 3 and "a"
      // 4. Another first character leaves the option unchanged.
      const std::u16string_view codes = u"1IiAa";
      const std::size_t code = codes.find(format[0]);
      if (code != std::u16string_view::npos)
        options.numberingStyle = static_cast<std::int32_t>(code);
    }
    const std::u16string position = OdtAttr(*child, "text:footnotes-position");
    if (!position.empty()) {
      options.position = position == u"page"       ? kNotesBottomOfPage
                         : position == u"text"     ? kNotesBeneathText
                         : position == u"document" ? kNotesEndOfDocument
                                                   : kNotesEndOfSection;
    }
    const std::u16string restart = OdtAttr(*child, "text:start-numbering-at");
    if (!restart.empty())
      options.restart = restart == u"chapter" ? kNotesRestartEachSection
                        : restart == u"page"  ? kNotesRestartEachPage
                                              : kNotesContinuous;
    const std::u16string start = OdtAttr(*child, "text:start-value");
    // The file counts from 0, so a start value of 0 means that the first note is number 1, and 4
    // means number 5.
    if (!start.empty()) options.startNumber = std::clamp(IntOf(start, 0) + 1, 1, 32767);
  }
}

// The order matters throughout: fonts before the styles that name them, common styles before the
// automatic ones completed from them, and the outline style last, since it writes into resolved
// paragraph formats and uses resolved text styles.
void TOdtReader::ReadStyles() {
  // The content part comes second, so its declaration replaces one of the same name from the
  // styles part.
  for (const TXML* root : {stylesRoot_, content_}) {
    for (const TXML* face : root->FindChild("office:font-face-decls").Children()) {
      if (face->Tag() != "style:font-face") continue;
      std::u16string family = OdtAttr(*face, "svg:font-family");
      family.erase(std::remove(family.begin(), family.end(), u'\''), family.end());
      // Only the first family of a list is used: "'Liberation Serif', serif" loses its quotes and
      // gives Liberation Serif. If nothing stands before the comma the whole text is tried, and if
      // that is empty the declaration's own name.
      std::u16string name = family.substr(0, family.find(u','));
      name = std::u16string(TrimBlanks(name));
      if (name.empty()) name = family;
      if (name.empty()) name = OdtAttr(*face, "style:name");
      if (!name.empty()) fontFaces_[OdtAttr(*face, "style:name")] = FindOrAddFont(name).ref;
    }
  }
  const TXML& styles = stylesRoot_->FindChild("office:styles");
  ReadNotesConfiguration(styles);
  for (const TXML* child : styles.Children()) {
    if (child->Tag() == "style:default-style" && AttrIs(*child, "style:family", u"paragraph")) {
      TParFormat par;
      TFontFormat character;
      ClearParFormat(par);
      ClearCharFormat(character);
      ReadStyleProps(child->FindChild("style:paragraph-properties"), par, character);
      ReadStyleProps(child->FindChild("style:text-properties"), par, character);
      // A percentage has no base at the top of the chain. Left in place, the negative number would
      // become the base of other sizes, so the size already in the defaults is kept.
      if (character[kCharSize] != kUndefined && character[kCharSize] < 0)
        character[kCharSize] = kUndefined;
      OverrideParFormat(ctx_.defaultParFormat, par);
      MergeCharFormat(ctx_.defaultCharFormat, character);
      ShiftTabs(ctx_.defaultParFormat);
    } else if (child->Tag() == "style:style") {
      ReadStyleElement(*child, false, false);
    }
  }
  ResolveCommonStyles();
  for (const TXML* child : content_->FindChild("office:automatic-styles").Children()) {
    if (child->Tag() == "style:style") ReadStyleElement(*child, true, false);
  }
  for (const TXML* child : stylesRoot_->FindChild("office:automatic-styles").Children()) {
    // These automatic styles belong to headers and footers and get the prefix, since both parts
    // may use the same name, such as P1, for different styles.
    if (child->Tag() == "style:style") ReadStyleElement(*child, true, true);
  }
  ResolveAutomaticStyles();
  ReadOutlineStyle(styles);
}

// Makes the document's paragraph styles complete, from the default format at the top down along
// their parents, and copies the result into the reader's list. Text styles are treated
// differently: what they leave undefined stays so, because it has to come from the paragraph
// around them.
void TOdtReader::ResolveCommonStyles() {
  TStyleList& list = doc_.Styles;
  std::unordered_map<std::u16string, int> indexById;
  for (const TOdtStyle& style : commonPar_.styles) indexById[style.id] = style.modelIndex;
  for (int i = 0; i < list.Count(); ++i) {
    TStyle& style = list[i];
    const auto parent = indexById.find(style.readBasedOn);
    // An unknown or missing parent gives -1, so the style rests on the default format. An unknown
    // next style falls back to style 0.
    style.basedOn = parent == indexById.end() ? -1 : parent->second;
    const auto next = indexById.find(style.readNext);
    style.nextStyle = next == indexById.end() ? 0 : next->second;
    SetAttr(style.parFormat, kParStyle, i);
  }
  ctx_.FixStyleChains();
  // Full formats: each style's own filled from its parent's full ones; a
  // percentage size is taken of the parent's size (the default's at the top).
  const int count = list.Count();
  std::vector<TFontFormat> own(static_cast<std::size_t>(count));
  std::vector<TParFormat> ownPar(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    own[static_cast<std::size_t>(i)] = list[i].charFormat;
    ownPar[static_cast<std::size_t>(i)] = list[i].parFormat;
  }
  std::vector<int> state(static_cast<std::size_t>(count), 0);  // 0 new, 1 busy, 2 done
  // Resolves the parent first, wherever it stands in the list, so that its complete format can be
  // copied. The marks make sure each style is done once.
  auto resolve = [&](auto& self, int i) -> void {
    auto& mark = state[static_cast<std::size_t>(i)];
    if (mark != 0) return;
    mark = 1;
    TStyle& style = list[i];
    TFontFormat full = own[static_cast<std::size_t>(i)];
    TParFormat fullPar = ownPar[static_cast<std::size_t>(i)];
    const int base = style.basedOn;
    TFontFormat baseChar = ctx_.defaultCharFormat;
    TParFormat basePar = ctx_.defaultParFormat;
    // A parent still marked busy is one whose own resolving led here. It is skipped and the
    // defaults are used instead, which ends a circular chain that would otherwise recurse forever.
    if (base >= 0 && base < count && state[static_cast<std::size_t>(base)] != 1) {
      self(self, base);
      baseChar = list[base].charFormat;
      basePar = list[base].parFormat;
    }
    if (full[kCharSize] != kUndefined && full[kCharSize] < 0)
      full[kCharSize] = std::max(1, baseChar[kCharSize] * -full[kCharSize] / 100);
    CompleteCharFormat(full, baseChar);
    CompleteParFormat(fullPar, basePar);
    // Comes after completing, since the indent or the tab table may have come from the parent.
    ShiftTabs(fullPar);
    SetAttr(fullPar, kParStyle, i);
    style.charFormat = full;
    style.parFormat = fullPar;
    mark = 2;
  };
  for (int i = 0; i < count; ++i) resolve(resolve, i);
  for (TOdtStyle& style : commonPar_.styles) {
    if (style.modelIndex < 0 || style.modelIndex >= count) continue;
    style.fullChar = list[style.modelIndex].charFormat;
    style.fullPar = list[style.modelIndex].parFormat;
  }
  // A package without common paragraph styles still needs a style 0, because automatic styles
  // without a known parent refer to it. The standard styles are added and the first takes the
  // package's default formats.
  if (list.Count() == 0) {
    list.AddDefaultStyles();
    if (list.Count() > 0) {
      list[0].charFormat = ctx_.defaultCharFormat;
      list[0].parFormat = ctx_.defaultParFormat;
      SetAttr(list[0].parFormat, kParStyle, 0);
    }
  }
  // Text styles: their own formats, a percentage size taken of the default.
  for (TOdtStyle& style : commonText_.styles) {
    if (style.ownChar[kCharSize] != kUndefined && style.ownChar[kCharSize] < 0)
      style.ownChar[kCharSize] =
          std::max(1, ctx_.defaultCharFormat[kCharSize] * -style.ownChar[kCharSize] / 100);
    style.fullChar = style.ownChar;
    if (style.modelIndex >= 0 && style.modelIndex < ctx_.charStyles.Count())
      ctx_.charStyles[style.modelIndex].charFormat = style.ownChar;
  }
}

void TOdtReader::ResolveAutomaticStyles() {
  for (TOdtStyle& style : autoPar_.styles) {
    // Parents are looked for among the common styles only. They are already complete, so one step
    // is enough and no chain has to be followed.
    const TOdtStyle* parent = commonPar_.Find(style.parent);
    const TFontFormat baseChar = parent ? parent->fullChar : ctx_.defaultCharFormat;
    const TParFormat basePar = parent ? parent->fullPar : ctx_.defaultParFormat;
    style.fullChar = style.ownChar;
    style.fullPar = style.ownPar;
    if (style.fullChar[kCharSize] != kUndefined && style.fullChar[kCharSize] < 0)
      style.fullChar[kCharSize] =
          std::max(1, baseChar[kCharSize] * -style.fullChar[kCharSize] / 100);
    CompleteCharFormat(style.fullChar, baseChar);
    CompleteParFormat(style.fullPar, basePar);
    ShiftTabs(style.fullPar);
    // The paragraph format names the common style it comes from, or style 0 without one; the
    // automatic style itself has no entry in the document.
    SetAttr(style.fullPar, kParStyle, parent ? parent->modelIndex : 0);
    // A style's own master page wins; otherwise the parent's applies, so that paragraphs of a
    // derived style also start that page layout. A page break of the parent counts in the same
    // way.
    if (style.masterPage.empty() && parent) style.masterPage = parent->masterPage;
    style.breaksPage = style.breaksPage || (parent && parent->breaksPage);
  }
  // A span's percentage is taken of its parent text style's size, else of
  // the default size; the paragraph's own size is not known here.
  for (TOdtStyle& style : autoText_.styles) {
    const TOdtStyle* parent = commonText_.Find(style.parent);
    std::int32_t baseSize = ctx_.defaultCharFormat[kCharSize];
    if (parent && parent->fullChar[kCharSize] != kUndefined) baseSize = parent->fullChar[kCharSize];
    style.fullChar = style.ownChar;
    if (style.fullChar[kCharSize] != kUndefined && style.fullChar[kCharSize] < 0)
      style.fullChar[kCharSize] = std::max(1, baseSize * -style.fullChar[kCharSize] / 100);
    // Without a parent the unset attributes stay undefined, so a span changes nothing beyond what
    // its style states.
    if (parent) CompleteCharFormat(style.fullChar, parent->fullChar);
    style.ownChar = style.fullChar;
  }
}

// ---- Lists ------------------------------------------------------------------------------------

void TOdtReader::ReadListLevels(const TXML& listStyle, TAutoList& list) {
  for (const TXML* child : listStyle.Children()) {
    const std::string& tag = child->Tag();
    const bool bullet = tag == "text:list-level-style-bullet";
    const bool image = tag == "text:list-level-style-image";
    const bool number = tag == "text:list-level-style-number" || tag == "text:outline-level-style";
    if (!bullet && !image && !number) continue;
    const std::int32_t levelNumber = IntOf(OdtAttr(*child, "text:level"), 1);
    // The model has nine levels; others are skipped, which also keeps the index within 0 to 8. A
    // missing level number counts as 1.
    if (levelNumber < 1 || levelNumber > 9) continue;
    const int index = levelNumber - 1;
    TListLevel& level = list.levels[static_cast<std::size_t>(index)];
    ClearCharFormat(level.charFormat);
    // A walk in its initial state is in phase 0, so text styles are looked up under their plain
    // names, without the header prefix.
    TWalk none;
    if (const TOdtStyle* text = TextStyle(OdtAttr(*child, "text:style-name"), none)) {
      level.charFormat = text->fullChar;
      if (level.charFormat[kCharHighlight] != kUndefined) level.charFormat[kCharColor] = kUndefined;
    }
    if (bullet) {
      level.levelText = OdtAttr(*child, "text:bullet-char").substr(0, 1);
      if (level.levelText.empty()) level.levelText = u"\u2022";
      level.numberingStyle = kNumberingFirstBullet;
    } else if (image) {
      // The dot is the level's text whether or not the picture can be loaded, so a missing picture
      // still leaves a visible bullet.
      level.levelText = u"\u00B7";
      level.numberingStyle = kNumberingFirstBullet;
      if (TShape* picture = LoadPicture(OdtAttr(*child, "xlink:href"), 0, 0)) {
        level.pictureBullet = picture;
      }
    } else {
      std::u16string format;
      if (child->GetAttrW("style:num-format", format) && !format.empty()) {
        level.numberingStyle = ListNumberingStyle(OdtNumFormatCode(format));
      } else {
        // A missing or empty format means that no number is shown, which differs from an unknown
        // one: that falls back to decimal.
        level.numberingStyle = kNumberingNone;
      }
      // In the level text a character with code 0 to 8 stands for the number of that level. Level
      // 3 (index 2) showing two levels starts with code 2, then gets a point and code 1 put in
      // front, so the text reads code 1, ".", code 2 and may show as "4.2".
      std::u16string text(1, static_cast<char16_t>(index));
      const std::int32_t shown = IntOf(OdtAttr(*child, "text:display-levels"), 1);
      // The lower bound of 0 stops a display count larger than the level's depth at the first
      // level.
      for (int lower = index - 1; lower >= std::max(0, index - shown + 1); --lower) {
        text.insert(0, 1, u'.');
        text.insert(0, 1, static_cast<char16_t>(lower));
      }
      level.levelText =
          OdtAttr(*child, "style:num-prefix") + text + OdtAttr(*child, "style:num-suffix");
      level.startValue = std::clamp(IntOf(OdtAttr(*child, "text:start-value"), 1), 0, 32767);
    }
    TParFormat unused;
    ClearParFormat(unused);
    // The level's own text properties come after the text style and override it. Paragraph values
    // among them have no place in a level's characters and go into a format that is thrown away.
    ReadStyleProps(child->FindChild("style:text-properties"), unused, level.charFormat);
    ReadListLevelPosition(child->FindChild("style:list-level-properties"), level);
    // Must follow the text properties, since it replaces the character size they may have set.
    if (level.pictureBullet) SizePictureBullet(level, doc_.DpiY);
  }
}

// Handles two ways of placing a label: the label-alignment mode states indents directly, the older
// one gives distances from which an indent is worked out. The level's text must be set before the
// call, because the older way looks at how it ends.
void TOdtReader::ReadListLevelPosition(const TXML& properties, TListLevel& level) {
  if (AttrIs(properties, "text:list-level-position-and-space-mode", u"label-alignment")) {
    const TXML& alignment = properties.FindChild("style:list-level-label-alignment");
    const std::u16string follow = OdtAttr(alignment, "text:label-followed-by");
    if (follow == u"nothing") level.followChar = kFollowNothing;
    if (follow == u"space") level.followChar = kFollowSpace;
    if (follow == u"listtab") level.followChar = kFollowTab;
    const std::u16string align = OdtAttr(properties, "fo:text-align");
    if (align == u"center") level.numberAlignment = 1;
    if (align == u"end" || align == u"right") level.numberAlignment = 2;
    std::u16string value;
    // An absent margin or indent is not set to 0 but stays undefined, so that the level does not
    // override the paragraph there.
    if (alignment.GetAttrW("fo:margin-left", value))
      SetAttr(level.parFormat, kParLeftIndent, OdtLengthToTwips(value));
    if (alignment.GetAttrW("fo:text-indent", value))
      SetAttr(level.parFormat, kParFirstIndent, OdtLengthToTwips(value));
    return;
  }
  std::int32_t offset = 0;
  if (AttrIs(properties, "fo:text-align", u"end")) {
    // A label aligned to the end needs its width and distance inside the indent. Space before of
    // 0.25 in, a width of 0.25 in and a distance of 0.1 in give 360 + 360 + 144 = 864 twips.
    offset = OdtLengthToTwips(OdtAttr(properties, "text:min-label-width")) +
             OdtLengthToTwips(OdtAttr(properties, "text:min-label-distance"));
  }
  const std::int32_t before = OdtLengthToTwips(OdtAttr(properties, "text:space-before"));
  if (before != 0 || offset != 0) {
    SetAttr(level.parFormat, kParLeftIndent, before + offset);
    // Marks by address that this indent adds to the paragraph's. The level must therefore stay
    // where it is in memory; the outline list is held by a unique_ptr, and passing that on does
    // not move the levels.
    oldPlacedLevels_.insert(&level);
  }
  const bool indented = GetAttr(level.parFormat, kParLeftIndent) != kUndefined;
  // An unindented label whose text is empty or already ends in a space, such as "1. ", gets
  // nothing after it, as a second space would widen the gap. In other cases a space separates it
  // from the text.
  level.followChar = indented || !(level.levelText.empty() || level.levelText.back() == u' ')
                         ? kFollowSpace
                         : kFollowNothing;
}

// Numbers headings by joining the paragraph styles that have an outline level to one new list.
// Without an outline style no list is made.
void TOdtReader::ReadOutlineStyle(const TXML& styles) {
  const TXML& outline = styles.FindChild("text:outline-style");
  if (outline.IsEmptyElement()) return;
  auto list = std::make_unique<TAutoList>();
  ReadListLevels(outline, *list);
  TAutoList& added = ctx_.AddDocumentList(std::move(list));
  for (TOdtStyle& style : commonPar_.styles) {
    const std::int32_t level = GetAttr(style.ownPar, kParOutlineLevel);
    // Level 9 is body text and takes no part in the numbering; the levels 0 to 8 that remain are
    // valid indexes into the list's levels.
    if (level == kUndefined || level == 9 || level < 0 || level > 8) continue;
    if (style.modelIndex < 0 || style.modelIndex >= doc_.Styles.Count()) continue;
    TParFormat& full = doc_.Styles[style.modelIndex].parFormat;
    SetAttr(full, kParList, added.Ref());
    SetAttr(full, kParListLevel, level);
    const TListLevel& listLevel = added.levels[static_cast<std::size_t>(level)];
    for (const int attr : {kParLeftIndent, kParFirstIndent}) {
      const std::int32_t value = GetAttr(listLevel.parFormat, attr);
      // An indent the level defines replaces the style's own; an undefined one leaves it alone.
      if (value != kUndefined) SetAttr(full, attr, value);
    }
    // The reader's copy must follow the document's style, otherwise paragraphs formatted from it
    // would lack the number and its indents.
    style.fullPar = full;
  }
}

// ---- Date styles ------------------------------------------------------------------------------

const TXML& TOdtReader::AutomaticStyleElement(std::u16string_view tag,
                                              std::u16string_view name) const {
  const std::string tagName = Utf16ToUtf8(tag);
  for (const TXML* root : {&content_->FindChild("office:automatic-styles"),
                           &stylesRoot_->FindChild("office:automatic-styles"),
                           &stylesRoot_->FindChild("office:styles")}) {
    const TXML& found = root->FindChildWithAttrW(tagName, "style:name", name);
    if (!found.IsEmptyElement()) return found;
  }
  return TXML::Empty();
}

// Builds the picture in the order of the style's children: a long day, the text ".", a long month,
// "." and a long year give "dd.MM.yyyy". A name found neither as a date style nor as a time style
// gives an empty picture.
std::u16string TOdtReader::DateTimePicture(std::u16string_view styleName) const {
  const TXML* style = &AutomaticStyleElement(u"number:date-style", styleName);
  if (style->IsEmptyElement()) style = &AutomaticStyleElement(u"number:time-style", styleName);
  // Determined before the loop because the am/pm element usually follows the hours, whose letter
  // depends on it: "h" for twelve hours, "H" for twenty-four.
  const bool twelveHours = !style->FindChild("number:am-pm").IsEmptyElement();
  std::u16string picture;
  for (const TXML* child : style->Children()) {
    const bool isShort = AttrIs(*child, "number:style", u"short");
    const bool textual = AttrIs(*child, "number:textual", u"true");
    const std::string& tag = child->Tag();
    if (tag == "number:year") {
      picture += isShort ? u"yy" : u"yyyy";
    } else if (tag == "number:month") {
      // Months use capital M, since small m stands for minutes. A textual month gives the name,
      // "MMM" short or "MMMM" long; otherwise the number is shown.
      picture += textual ? (isShort ? u"MMM" : u"MMMM") : (isShort ? u"M" : u"MM");
    } else if (tag == "number:day") {
      picture += isShort ? u"d" : u"dd";
    } else if (tag == "number:day-of-week") {
      picture += isShort ? u"ddd" : u"dddd";
    } else if (tag == "number:hours") {
      picture += twelveHours ? (isShort ? u"h" : u"hh") : (isShort ? u"H" : u"HH");
    } else if (tag == "number:minutes") {
      picture += isShort ? u"m" : u"mm";
    } else if (tag == "number:seconds") {
      picture += isShort ? u"s" : u"ss";
    } else if (tag == "number:am-pm") {
      picture += u"tt";
    } else if (tag == "number:text") {
      for (const TXML* part : child->Children()) picture += part->Text();
      picture += child->Text();
    }
  }
  return picture;
}

}  // namespace qm
