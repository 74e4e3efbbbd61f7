// The shared property readers of word-processing markup and their tables.
#include "formats/docx/DocxRunFormat.h"

#include <algorithm>
#include <charconv>

#include "core/AttrAccess.h"
#include "core/text/NumberText.h"
#include "core/ProgramState.h"
#include "core/TabStops.h"
#include "core/text/Unicode.h"
#include "core/containers/XmlTree.h"
#include "document/NumberFormats.h"
#include "document/Sections.h"
#include "formats/CssValues.h"
#include "formats/docx/OoxmlNames.h"

namespace qm {

// The entries must stay sorted by byte value, capitals before small letters, because
// DocxHighlightColor finds them with a binary search; a name out of order could no longer be
// found. The colours hold red in the lowest byte, so "blue" is 0xFF0000 and "red" 0x0000FF.
const TDocxNamedValue kDocxHighlightNames[17] = {
    {"black", 0x000000},      {"blue", 0xFF0000},        {"cyan", 0xFFFF00},
    {"darkBlue", 0x800000},   {"darkCyan", 0x808000},    {"darkGray", 0x808080},
    {"darkGreen", 0x008000},  {"darkMagenta", 0x800080}, {"darkRed", 0x000080},
    {"darkYellow", 0x008080}, {"green", 0x00FF00},       {"lightGray", 0xC0C0C0},
    {"magenta", 0xFF00FF},    {"none", kAutoColor},      {"red", 0x0000FF},
    {"white", 0xFFFFFF},      {"yellow", 0x00FFFF},
};

// FindName searches this table from the front, so it needs no sorting; each name occurs once, so
// the order does not change what a reader finds.
const TDocxNamedValue kDocxUnderlineNames[18] = {
    {"single", 1},       {"none", 0},           {"double", 3},
    {"dotted", 4},       {"dash", 7},           {"wave", 11},
    {"thick", 6},        {"words", 2},          {"wavyHeavy", 27},
    {"wavyDouble", 43},  {"dottedHeavy", 20},   {"dotDotDash", 10},
    {"dotDash", 9},      {"dashLongHeavy", 55}, {"dashLong", 39},
    {"dashedHeavy", 23}, {"dashDotHeavy", 25},  {"dashDotDotHeavy", 26},
};

// Two names share kNoBorder, so a search by value from the front meets "none" before "nil".
const TDocxNamedValue kDocxBorderStyles[27] = {
    {"single", 1},
    {"thick", 2},
    {"double", 3},
    {"dotted", 6},
    {"dashed", 7},
    {"dotDash", 8},
    {"dotDotDash", 9},
    {"triple", 10},
    {"thinThickSmallGap", 11},
    {"thickThinSmallGap", 12},
    {"thinThickThinSmallGap", 13},
    {"thinThickMediumGap", 14},
    {"thickThinMediumGap", 15},
    {"thinThickThinMediumGap", 16},
    {"thinThickLargeGap", 17},
    {"thickThinLargeGap", 18},
    {"thinThickThinLargeGap", 19},
    {"wave", 20},
    {"doubleWave", 21},
    {"dashSmallGap", 22},
    {"dashDotStroked", 23},
    {"threeDEmboss", 24},
    {"threeDEngrave", 25},
    {"outset", 26},
    {"inset", 27},
    {"none", kNoBorder},
    {"nil", kNoBorder},
};

namespace {

// The table is taken by reference to keep its length in the type, which spares the callers passing
// a count. The pointer returned points into the table; null means that the name is not there, and
// letter case matters.
template <std::size_t N>
const TDocxNamedValue* FindName(const TDocxNamedValue (&table)[N], std::string_view name) {
  for (const TDocxNamedValue& entry : table) {
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

// The comparison is exact, so "True" or "1 " counts as false.
bool IsTrueText(std::string_view text) { return text == "1" || text == "on" || text == "true"; }

}  // namespace

// ---- Attribute values ----------------------------------------------------------

std::optional<std::int32_t> DocxParseInt(std::u16string_view text) {
  std::string digits;
  for (const char16_t c : text) {
    // Without this test the cast to char below would cut a wide character down to its low byte:
    // U+0131 would turn into 0x31, the digit "1", and be read as a number.
    if (c > 0x7F) return std::nullopt;
    digits.push_back(static_cast<char>(c));
  }
  const char* begin = digits.data();
  const char* end = begin + digits.size();
  // std::from_chars takes a leading minus but no plus, so the plus is stepped over here.
  if (begin != end && *begin == '+') ++begin;
  std::int32_t value = 0;
  const auto [stop, error] = std::from_chars(begin, end, value);
  // The whole text must be used up: "12pt" stops before the end and gives nothing, "2147483648"
  // fails as out of range, and a lone "+" leaves no digits to read.
  if (error != std::errc() || stop != end || begin == end) return std::nullopt;
  return value;
}

std::optional<std::int32_t> DocxIntAttr(const TXML& element, std::string_view name) {
  std::u16string value;
  // Absent and unreadable both come back as nothing, so DocxIntAttrOr gives the same fallback for
  // either.
  if (!element.GetAttrW(name, value)) return std::nullopt;
  return DocxParseInt(value);
}

std::int32_t DocxIntAttrOr(const TXML& element, std::string_view name, std::int32_t fallback) {
  return DocxIntAttr(element, name).value_or(fallback);
}

std::string DocxVal(const TXML& element) {
  std::string value;
  element.GetAttr("w:val", value);
  return value;
}

int DocxValKeyword(const TXML& element) { return DocxKeywordIndex(DocxVal(element)); }

bool DocxToggle(const TXML& element) {
  std::string value;
  if (!element.GetAttr("w:val", value)) return true;
  return IsTrueText(value);
}

void DocxBoolAttr(const TXML& element, std::string_view name, bool& value) {
  std::string text;
  // The prefixed name is asked for first, and the bare name only when that is absent. With neither
  // present the assignment is skipped and the caller's value stands.
  if (element.GetAttr("w:" + std::string(name), text) || element.GetAttr(name, text))
    value = IsTrueText(text);
}

// ---- Colours --------------------------------------------------------------------

std::int32_t DocxColor(std::string_view text) {
  // The word "auto" needs no test of its own: "u" is no hex digit, so it ends here as the
  // automatic colour.
  if (text.empty() || text.size() > 8 ||
      !std::all_of(text.begin(), text.end(), [](char c) { return HexDigitValue(c) >= 0; }))
    return kAutoColor;
  const std::uint32_t value = HexToInt(text);
  // This has to come before the bytes are swapped, or the error value would itself be turned into
  // a colour.
  if (value == kInvalidHex) return kAutoColor;
  // Red and blue change places: "FF8000" is read as 0xFF8000 and returned as 0x0080FF. With more
  // than six digits the masks drop whatever lies above the low three bytes.
  return static_cast<std::int32_t>(((value >> 16) & 0xFF) | (value & 0xFF00) |
                                   ((value & 0xFF) << 16));
}

std::int32_t DocxHighlightColor(std::string_view name) {
  const auto* end = std::end(kDocxHighlightNames);
  const auto* found = std::lower_bound(
      std::begin(kDocxHighlightNames), end, name,
      [](const TDocxNamedValue& entry, std::string_view key) { return entry.name < key; });
  // The search gives the first entry not below the name, which need not be a match: "grey" lands
  // on "lightGray", so the names are compared again.
  return found != end && found->name == name ? found->value : kAutoColor;
}

std::int32_t VmlColorByName(std::string_view name) {
  std::string lower(name);
  for (char& c : lower) {
    // Only the ASCII capitals are lowered, so the result does not depend on the locale.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  for (const TNamedColor& color : kCssBasicColors) {
    if (color.name == lower) return color.color;
  }
  // An unknown name stays distinct from the automatic colour here, unlike in DocxHighlightColor.
  return kUndefined;
}

std::optional<std::int32_t> DocxUnderlineKind(std::string_view name) {
  const TDocxNamedValue* found = FindName(kDocxUnderlineNames, name);
  return found ? std::optional<std::int32_t>(found->value) : std::nullopt;
}

// ---- Properties -------------------------------------------------------------------

void DocxReadBorder(const TXML& element, TBorder& border) {
  // An unknown style name leaves the style as it was, while width and spacing below are set in any
  // case.
  if (const TDocxNamedValue* style = FindName(kDocxBorderStyles, DocxVal(element)))
    border.style = style->value;
  // The sum is done in 64 bits because a large attribute times 20 would overflow 32. Multiplying
  // comes before dividing to keep small widths: 3 eighths give 60 / 8 = 7 twips, and the default 4
  // give 10.
  const std::int64_t eighths = DocxIntAttrOr(element, "w:sz", 4);
  border.width = static_cast<std::int32_t>(std::clamp<std::int64_t>(eighths * 20 / 8, 0, 31680));
  std::string color;
  if (element.GetAttr("w:color", color)) border.color = DocxColor(color);
  const std::int64_t points = DocxIntAttrOr(element, "w:space", 0);
  border.spacing = static_cast<std::int32_t>(std::clamp<std::int64_t>(points * 20, 0, 31680));
}

void DocxReadShading(const TXML& element, std::int32_t& color) {
  std::string value;
  // When the pattern is solid but has no "w:color", the fill is not tried instead; the colour
  // stays as it was.
  if (element.WAttrIs("val", "solid")) {
    if (element.GetAttr("w:color", value)) color = DocxColor(value);
  } else if (element.GetAttr("w:fill", value)) {
    color = DocxColor(value);
  }
}

void DocxReadTabs(const TXML& element, TParFormat& format) {
  TTabTable table;
  for (const TXML* tab : element.Children()) {
    if (tab->Tag() != "w:tab") continue;
    const std::optional<std::int32_t> position = DocxIntAttr(*tab, "w:pos");
    // A stop without a readable position is skipped, and the others are still read.
    if (!position) continue;
    int alignment = 0;
    switch (DocxValKeyword(*tab)) {
      case kKwLeft:
        alignment = kTabLeft;
        break;
      case kKwCenter:
        alignment = kTabCentre;
        break;
      case kKwRight:
        alignment = kTabRight;
        break;
      case kKwDecimal:
        alignment = kTabDecimal;
        break;
      case kKwBar:
        alignment = kTabBar;
        break;
      case kKwClear:
        // A clearing stop is stored like the others, so that DocxMergeParFormat can hold back the
        // inherited stop at its position.
        alignment = kTabClear;
        break;
      default:
        // This continues the loop over the stops, so a stop of an unknown kind is left out
        // altogether.
        continue;
    }
    std::string leaderName;
    tab->GetAttr("w:leader", leaderName);
    int leader = kLeaderNone;
    if (leaderName == "dot" || leaderName == "middleDot") leader = kLeaderDots;
    if (leaderName == "hyphen") leader = kLeaderHyphens;
    if (leaderName == "underscore" || leaderName == "heavy") leader = kLeaderUnderline;
    TabListAddStop(table, std::clamp(*position, -31680, 31680), alignment, leader);
  }
  // Returning before SetAttr leaves the attribute untouched, so the format can still inherit its
  // stops.
  if (table.empty()) return;
  TabListSort(table);
  SetAttr(format, kParTabTable, SharedTabManager().Share(table));
}

void DocxReadNoteOptions(const TXML& element, TNoteOptions& options) {
  // An option with no element of its own keeps the value the caller put in.
  for (const TXML* child : element.Children()) {
    switch (DocxElementIndex(child->Tag())) {
      case kWNumFmt: {
        const std::string format = DocxVal(*child);
        // A number format not listed here becomes decimal.
        options.numberingStyle = format == "chicago"       ? kNumberingSymbols
                                 : format == "lowerLetter" ? kNumberingLowerLetter
                                 : format == "lowerRoman"  ? kNumberingLowerRoman
                                 : format == "upperLetter" ? kNumberingUpperLetter
                                 : format == "upperRoman"  ? kNumberingUpperRoman
                                                           : kNumberingDecimal;
        break;
      }
      case kWNumRestart: {
        const int keyword = DocxValKeyword(*child);
        options.restart = keyword == kKwEachPage   ? kNotesRestartEachPage
                          : keyword == kKwEachSect ? kNotesRestartEachSection
                                                   : kNotesContinuous;
        break;
      }
      case kWNumStart:
        options.startNumber = DocxIntAttrOr(*child, "w:val", 1);
        break;
      case kWPos:
        // An unknown position leaves the option alone, whereas an unknown format or restart rule
        // above is replaced by a default.
        switch (DocxValKeyword(*child)) {
          case kKwPageBottom:
            options.position = kNotesBottomOfPage;
            break;
          case kKwBeneathText:
            options.position = kNotesBeneathText;
            break;
          case kKwDocEnd:
            options.position = kNotesEndOfDocument;
            break;
          case kKwSectEnd:
            options.position = kNotesEndOfSection;
            break;
          default:
            break;
        }
        break;
      default:
        break;
    }
  }
}

void DocxMergeParFormat(TParFormat& format, const TParFormat& base) {
  const std::int32_t own = GetAttr(format, kParTabTable);
  const std::int32_t inherited = GetAttr(base, kParTabTable);
  // A merge is needed only when both tables are defined and differ and the inherited index is
  // above zero. An undefined table of the format's own is left for CompleteParFormat to fill in.
  if (own != kUndefined && inherited != kUndefined && own != inherited && inherited > 0) {
    TTabManager& tabs = SharedTabManager();
    TTabTable merged = own > 0 ? tabs.Table(own) : TTabTable{};
    for (const TPackedTab stop : tabs.Table(inherited)) {
      // A position already taken is not added again, even when a clearing stop holds it. Own stops
      // {clear 720} over inherited {left 720, left 1440} give {clear 720, left 1440}, and
      // DocxDropClearTabs then leaves 1440 alone.
      if (!TabListContains(merged, TabPosition(stop))) TabListAdd(merged, stop);
    }
    TabListSort(merged);
    SetAttr(format, kParTabTable, tabs.Share(merged));
  }
  CompleteParFormat(format, base);
}

// This belongs after the last merge: a clearing stop dropped earlier could no longer hold back the
// inherited stop at its position.
void DocxDropClearTabs(TParFormat& format) {
  const std::int32_t index = GetAttr(format, kParTabTable);
  if (index == kUndefined || index <= 0) return;
  TTabManager& tabs = SharedTabManager();
  if (index >= tabs.Count()) return;
  const TTabTable& table = tabs.Table(index);
  // A table without clearing stops keeps its index, and no new table is shared.
  if (std::none_of(table.begin(), table.end(),
                   [](TPackedTab stop) { return TabAlignmentOf(stop) == kTabClear; }))
    return;
  TTabTable kept;
  for (const TPackedTab stop : table) {
    if (TabAlignmentOf(stop) != kTabClear) kept.push_back(stop);
  }
  SetAttr(format, kParTabTable, tabs.Share(kept));
}

}  // namespace qm
