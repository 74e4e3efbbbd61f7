// The two toolbar sets, their built-in layouts and their stored form.
#include "ui/commands/ToolbarSets.h"

#include <algorithm>
#include <memory>

#include "core/ProgramState.h"
#include "core/settings/ConfigMan.h"
#include "core/settings/Settings.h"
#include "core/text/NumberText.h"
#include "ui/commands/MenuRules.h"

namespace qm {

namespace {

// ---- The built-in layout ----------------------------------------------------------------

// Six widths by (button size, compact spacing): (small, off), (small, on),
// (normal, off), (normal, on), (large, off), (large, on).
using TSizeColumns = std::array<std::int32_t, 6>;

// The columns are picked by SizeColumn, so their order has to stay in step with it: normal buttons
// with compact spacing give column 3, which is 134 here.
constexpr TSizeColumns kWidthFile = {138, 118, 153, 134, 171, 151};
constexpr TSizeColumns kWidthEdit = {114, 98, 127, 111, 141, 125};
constexpr TSizeColumns kWidthWide = {146, 126, 163, 143, 181, 161};
// At 96 dpi this is what two buttons need by ButtonSizes: two buttons, three margins and 2 pixels
// more. Small buttons without compact spacing give 2 * 28 + 3 * 4 + 2 = 70. New glyph or margin
// sizes there call for new numbers here.
constexpr TSizeColumns kWidthMiddle = {70, 60, 78, 68, 86, 76};
constexpr TSizeColumns kWidthTools = {82, 70, 91, 79, 101, 89};
// Depends on the button size alone; compact spacing makes no difference to an empty custom
// toolbar's width.
constexpr TSizeColumns kWidthCustom = {125, 125, 150, 150, 180, 180};
// One button with a margin on each side, at 96 dpi: 28 + 2 * 4 + 2 = 38 for the first column, 26 +
// 2 * 2 + 2 = 32 for the second.
constexpr TSizeColumns kWidthNarrow = {38, 32, 42, 36, 46, 40};
// Three buttons and four margins, at 96 dpi: 3 * 28 + 4 * 4 + 2 = 102 for the first column.
constexpr TSizeColumns kWidthList = {102, 88, 114, 100, 126, 112};
constexpr TSizeColumns kWidthHelp = {50, 42, 55, 47, 61, 53};
constexpr TSizeColumns kWidthDocumentBar = {270, 270, 270, 270, 270, 270};
// Not a toolbar's own width: SideToolbarWidth falls back on these while the set has no side width
// of its own.
constexpr TSizeColumns kBuiltinSideWidths = {146, 126, 163, 143, 181, 161};

// In this and the following lists the buttons are command numbers in display order. A user list
// replaces such a list as a whole, so a command added here does not reach a toolbar that already
// has a user list.
constexpr std::int32_t kBarFile[] = {100, 120, 180, 1260, 200, 300, 240, 260, 290, 280, 125,
                                     265, 12310, 123, 231, 232, 230, 202, 220, 1311, 1312, 233};
constexpr std::int32_t kBarEdit[] = {3840, 3860, 3640, 3420, 3340, 3360, 3200, 3740, 8050,
                                     3920, 3500, 3680, 3925, 3745, 5250, 4040, 3930, 3931,
                                     3880, 3900, 4500, 6400, 3440, 3445, 3460, 3480, 3485};
constexpr std::int32_t kBarFont[] = {212100, 212200, 12120, 12140, 12160, 12170, 704,
                                     705,    702,    12180, 12200, 12380, 12400, 12215,
                                     12210,  12150,  12171, 12360, 12340, 12240, 12220,
                                     12020,  12040,  12320, 12000};
constexpr std::int32_t kBarParagraph[] = {209050, 9080, 9081, 9082, 9083, 9320, 9321,
                                          9322,   9120, 9100, 9170, 9235, 9180, 9200,
                                          9220,   9300, 9270, 9271, 9272, 9310, 9020,
                                          9040,   9260, 9285, 9000};
constexpr std::int32_t kBarInsert[] = {3580, 3540, 3560, 3620, 3600, 15600, 5050, 4540,
                                       4531, 15900, 3520, 4600, 5300, 5295, 5051, 5052,
                                       3630, 5000, 3590, 15750, 5100, 3595};
constexpr std::int32_t kBarView[] = {6000,  7000,  6500,  7200, 6060, 6065, 6020,
                                     8120,  90400, 90000, 90020, 90040, 8125, 8110};
constexpr std::int32_t kBarTools[] = {800, 12440, 870, 850, 863, 600, 880, 890, 1200, 4120};
constexpr std::int32_t kBarHyperlinkHistory[] = {4546, 4547, 4548};
constexpr std::int32_t kBarHyperlink[] = {4541, 4545, 4550, 4555, 4560, 4565, 4561};
constexpr std::int32_t kBarTableOfContents[] = {4601, 4650, 4640, 4645, 4620, 4655, 4630};
constexpr std::int32_t kBarIndex[] = {5330, 5334, 5332, 5333, 5331, 5335};
constexpr std::int32_t kBarDocumentProject[] = {1313, 1314, 1316, 1315};
constexpr std::int32_t kBarHeaderFooter[] = {7400, 7401, 7350, 3570, 3571, 15700, 7340, 7300, 7410};
constexpr std::int32_t kBarBulletedList[] = {9560, 9562, 9564, 9370, 9371, 9380,
                                             9340, 9341, 9535, 9530, 9531, 9532};
constexpr std::int32_t kBarNumberedList[] = {9561, 9563, 9565, 9372, 9373, 9381,
                                             9342, 9343, 9536, 9350, 9351};
constexpr std::int32_t kBarSideBySide[] = {90405, 90401, 90402, 90403, 90406, 90407};
constexpr std::int32_t kBarTable[] = {16000, 15950, 16100, 16170, 16110, 15940, 16180, 16111,
                                      16150, 16156, 16155, 16190, 16112, 16160, 16113};
constexpr std::int32_t kBarPicture[] = {15001, 3700, 15045, 15046, 15049, 15047, 15092, 15093};
constexpr std::int32_t kBarHorizontalLine[] = {15110, 15115, 15120};
constexpr std::int32_t kBarFootnote[] = {5074, 5075, 5080, 5085, 5058, 5063};
constexpr std::int32_t kBarEndnote[] = {5074, 5076, 5081, 5086, 5057, 5064};
constexpr std::int32_t kBarFootnoteEndnote[] = {5074, 5059, 5080, 5085, 5081, 5086, 5062};
constexpr std::int32_t kBarSectionBreak[] = {15640, 15641, 15642, 15643};
constexpr std::int32_t kBarSpotlight[] = {8121, 8122};
constexpr std::int32_t kBarSplit[] = {8126, 8127, 8128};
constexpr std::int32_t kBarDropCap[] = {15130, 15131, 15132};
constexpr std::int32_t kBarPrintPreview[] = {703, 291};
constexpr std::int32_t kBarHelp[] = {100000, 101120, 640};

// The classic style's one toolbar (number 7): the main commands in two rows.
constexpr std::int32_t kClassicBar[] = {
    100,    120,    180,    300,    1260,   150100, 280,    290,    800,    150100, 3420, 3340,
    3360,   702,    150100, 3840,   3860,   150100, 3580,   4540,   15900,  15600,  150100, 6000,
    100000, 150101, 209050, 212100, 212200, 150100, 12120,  12140,  12160,  150100, 9080, 9081,
    9082,   9083,   150100, 9321,   9320,   9120,   9100,   150100, 704,    705};

// Bits that combine in TBuiltinToolbar::flags, so a new flag needs the next free power of two.
enum TToolbarFlag : std::uint8_t {
  kBarContext = 1,      // shows only where the caret's place calls for it
  kBarFixed = 2,        // no extension: what does not fit is left out
  kBarBriefHints = 4,  // always brief tooltips
};

// One toolbar's defaults. The span only points at its button array, which therefore has to live as
// long as the table; `sideRows` is what ToolbarLayoutCount gives when the user has set no count.
struct TBuiltinToolbar {
  std::span<const std::int32_t> buttons;
  TSizeColumns widths;
  std::int32_t sideRows;
  std::uint8_t flags;
};

// Keeps the table rows below short.
constexpr std::uint8_t kCtx = kBarContext;

// Indexed directly by toolbar number, so the order of the rows is the numbering: File is 0, the
// three empty custom toolbars are 7 to 9 and Help is 30. A row put in the middle renumbers those
// after it. Too many rows fail to compile, but too few would silently leave zeroed rows at the
// end.
constexpr TBuiltinToolbar kBuiltinToolbars[kSetToolbarCount] = {
    {kBarFile, kWidthFile, 3, 0},
    {kBarEdit, kWidthEdit, 3, 0},
    {kBarFont, kWidthWide, 3, 0},
    {kBarParagraph, kWidthFile, 3, 0},
    {kBarInsert, kWidthWide, 3, 0},
    {kBarView, kWidthMiddle, 2, 0},
    {kBarTools, kWidthTools, 2, 0},
    {{}, kWidthCustom, 1, 0},
    {{}, kWidthCustom, 1, 0},
    {{}, kWidthCustom, 1, 0},
    {kBarHyperlinkHistory, kWidthNarrow, 1, kCtx},
    {kBarHyperlink, kWidthMiddle, 2, kCtx},
    {kBarTableOfContents, kWidthMiddle, 1, kCtx},
    {kBarIndex, kWidthMiddle, 1, kCtx},
    {kBarDocumentProject, kWidthNarrow, 1, kCtx},
    {kBarHeaderFooter, kWidthList, 2, kCtx},
    {kBarBulletedList, kWidthList, 2, kCtx},
    {kBarNumberedList, kWidthList, 2, kCtx},
    {kBarSideBySide, kWidthMiddle, 1, kCtx},
    {kBarTable, kWidthList, 2, kCtx},
    {kBarPicture, kWidthMiddle, 1, kCtx},
    {kBarHorizontalLine, kWidthNarrow, 1, kCtx},
    {kBarFootnote, kWidthMiddle, 2, kCtx},
    {kBarEndnote, kWidthMiddle, 2, kCtx},
    {kBarFootnoteEndnote, kWidthMiddle, 2, kCtx},
    {kBarSectionBreak, kWidthNarrow, 1, kCtx},
    {kBarSpotlight, kWidthNarrow, 1, kCtx},
    {kBarSplit, kWidthNarrow, 1, kCtx},
    {kBarDropCap, kWidthNarrow, 1, kCtx},
    {kBarPrintPreview, kWidthNarrow, 1, kCtx},
    {kBarHelp, kWidthHelp, 1, kBarFixed | kBarBriefHints},
    {{}, kWidthDocumentBar, 2, 0},
};

// Commands whose button gets an arrow part, which DefaultToolbarWidth adds to the button's width.
// The list is searched from front to back, so its order does not matter.
constexpr std::int32_t kArrowCommands[] = {
    100,  120,  200,  300,  640,  850,   1260,  3360,  3485, 3960, 3540, 3560, 3580,   3600,
    3620, 3740, 702,  704,  705,  12440, 15600, 15900, 9320, 9321, 9322, 12160, 100000, 101120};

// The guard before indexing any array of kSetToolbarCount entries; negative numbers, such as the
// -1 of ToolbarOfStored, fail it.
bool IsToolbarNumber(int toolbar) { return toolbar >= 0 && toolbar < kSetToolbarCount; }

// Two columns per button size, the second for compact spacing: large (2) with compact spacing is 2
// * 2 + 1 = 5, the last column. Capping the size keeps the index inside the six columns.
// DefaultBoxWidth repeats this rule and has to change with it.
std::size_t SizeColumn(const TToolbarSettings& settings) {
  return static_cast<std::size_t>(std::min<std::uint8_t>(settings.buttonSize, kButtonsLarge)) * 2 +
         (settings.compactButtonSpacing ? 1 : 0);
}

// ---- The stored form -------------------------------------------------------------------

enum TStoredTag : std::uint16_t {
  // These numbers are part of the stored form: changing or reusing one makes values already saved
  // read as something else. A new tag can be added freely, since ReadStored steps over tags it
  // does not know.
  kTagCustomizeContext = 5,
  kTagBrightness = 10,
  kTagCommandRows = 20,
  kTagCompactSpacing = 30,
  kTagButtonSize = 35,
  kTagTurnedOff = 40,
  kTagToolbarNames = 50,
  kTagTooltipStyle = 60,
  kTagShowPreviews = 62,
  kTagWidths = 70,
  kTagRowCounts = 75,
  kTagButtonList = 80,
  kTagSideWidth = 100,
  kTagBoxWidths = 110,
};

// A record starts with a 16-bit tag and a 16-bit data length, low byte first; the length does not
// count these four bytes.
constexpr std::size_t kRecordHead = 4;
// Three 32-bit values: stored toolbar number, command and width.
constexpr std::size_t kBoxRecordSize = 12;
// The largest length that the 16-bit field of the record head can hold.
constexpr std::size_t kMaxRecordData = 0xFFFF;

// Reads four bytes, low byte first, so 2C 01 00 00 gives 300. It checks no bounds: the caller
// makes sure that `at + 4` is within the data. The bytes are widened to unsigned before shifting,
// so that a high top byte does not shift into the sign of an int.
std::int32_t StoredInt(std::span<const std::uint8_t> data, std::size_t at) {
  const std::uint32_t value = static_cast<std::uint32_t>(data[at]) |
                              static_cast<std::uint32_t>(data[at + 1]) << 8 |
                              static_cast<std::uint32_t>(data[at + 2]) << 16 |
                              static_cast<std::uint32_t>(data[at + 3]) << 24;
  return static_cast<std::int32_t>(value);
}

// Drops the upper bits before the caller checks the range, so a stored 256 counts as 0 and not as
// too large.
std::uint8_t LowByte(std::int32_t value) { return static_cast<std::uint8_t>(value & 0xFF); }

// Turns a stored toolbar number into an index of this set's arrays, or -1 when it names no toolbar
// here. Stored numbers and positions are different numberings, so neither may be used in place of
// the other.
int ToolbarOfStored(std::int32_t stored) {
  const int toolbar = ToolbarPositionOfNumber(stored);
  return IsToolbarNumber(toolbar) ? toolbar : -1;
}

// Collects records one after another in the form ReadStored takes apart. Take moves the bytes out
// and so comes last.
class TStoredWriter {
 public:
  // Low byte first, matching StoredInt. Going through unsigned makes the shifts well defined for
  // negative values: -2 becomes FE FF FF FF.
  void Int(std::vector<std::uint8_t>& out, std::int32_t value) {
    const auto bits = static_cast<std::uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(bits >> shift));
  }
  // Writes head and values; tag 35 with the single value 1 becomes 23 00 04 00 01 00 00 00. Only
  // the low 16 bits of the length are written, so the caller must pass at most 16383 values, or
  // the reader would lose its place. No values at all give a valid record of length 0.
  void Record(std::uint16_t tag, std::span<const std::int32_t> values) {
    const std::size_t length = values.size() * 4;
    bytes_.push_back(static_cast<std::uint8_t>(tag));
    bytes_.push_back(static_cast<std::uint8_t>(tag >> 8));
    bytes_.push_back(static_cast<std::uint8_t>(length));
    bytes_.push_back(static_cast<std::uint8_t>(length >> 8));
    for (const std::int32_t value : values) Int(bytes_, value);
  }
  void Value(std::uint16_t tag, std::int32_t value) { Record(tag, std::span(&value, 1)); }
  std::vector<std::uint8_t> Take() { return std::move(bytes_); }

 private:
  std::vector<std::uint8_t> bytes_;
};

// The hexadecimal text of a binary settings value; nothing for text that is
// not whole pairs of hex digits, as the settings store reads it.
std::optional<std::vector<std::uint8_t>> ToolbarSetBytesOfHex(std::string_view text) {
  // Empty text counts as no value, so the caller leaves its set at the defaults.
  if (text.empty() || text.size() % 2 != 0) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  bytes.reserve(text.size() / 2);
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const int high = HexDigitValue(text[i]);
    const int low = HexDigitValue(text[i + 1]);
    // One bad digit rejects the whole text, rather than reading the records before it.
    if (high < 0 || low < 0) return std::nullopt;
    bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
  }
  return bytes;
}

// ---- The program's sets ----------------------------------------------------------------

struct TToolbarSetsState {
  // The screen of the last reset, kept because LoadToolbarSets resets the sets again without being
  // given one.
  TToolbarScreen screen;
  // Index 0 is the tool bands set and index 1 the classic one; loading, saving and
  // ActiveToolbarSettings rely on this order. The set number has to be there before Reset runs,
  // since Reset picks its defaults by it.
  std::array<TToolbarSettings, 2> sets{TToolbarSettings(kToolBandsSet),
                                       TToolbarSettings(kClassicToolbarsSet)};
  TToolbarSetsState() {
    for (TToolbarSettings& set : sets) set.Reset(screen);
  }
};

TToolbarSetsState& SetsState() { return ProgramState().Part<TToolbarSetsState>(); }

// Byte 1 says which of the two sets is active. Bytes 0 and 2 are only compared with menu commands
// here, in ToolbarCheckState.
TOptionBytes& ToolbarViewBytes() { return GetConfigMan().Options().view.toolbars; }

}  // namespace

// Normal buttons with compact spacing at 144 dpi: the glyph is 24 * 144 / 96 = 36, the button 36 +
// 9 = 45, the margin 3, the arrow 11 * 36 / 24 = 16 and its glyph 13. Fractions are cut off at
// each step.
TButtonSizes ButtonSizes(std::uint8_t buttonSize, bool compactSpacing, std::int32_t dpi) {
  static constexpr std::int32_t kGlyphs[] = {20, 24, 28};
  const auto scaled = [dpi](std::int32_t pixels) { return pixels * dpi / 96; };
  TButtonSizes sizes;
  sizes.glyph = scaled(kGlyphs[std::min<std::uint8_t>(buttonSize, kButtonsLarge)]);
  sizes.button = sizes.glyph + scaled(compactSpacing ? 6 : 8);
  sizes.margin = scaled(compactSpacing ? 2 : 4);
  // The arrow follows the glyph, which is scaled already, so the dpi must not be applied again.
  // Multiplying before dividing keeps the integer result from losing more than the final fraction.
  sizes.arrow = (compactSpacing ? 11 : 13) * sizes.glyph / 24;
  sizes.arrowGlyph = 9 * sizes.glyph / 24;
  return sizes;
}

// ---- TToolbarSettings ------------------------------------------------------------------

void TToolbarSettings::Reset(const TToolbarScreen& screen) {
  const bool classic = setNumber == kClassicToolbarsSet;
  // While this is false, Stored returns nothing, so a set left at its defaults is not written out
  // as if the user had chosen them.
  changed = false;
  customizeContextToolbars = false;
  iconBrightness = classic ? 4 : 1;
  commandRows = classic ? 2 : 3;
  compactButtonSpacing = true;
  // The division is in whole inches, so the monitor has to be at least 14 inches wide: at 96
  // pixels per inch 1344 pixels qualify and 1343 do not. The first test also keeps an unknown
  // resolution of 0 from being divided by.
  const bool wideMonitor =
      screen.pixelsPerInch > 0 && screen.monitorWidth / screen.pixelsPerInch > 13;
  buttonSize = !classic && wideMonitor ? kButtonsNormal : kButtonsSmall;
  // Toolbars 7 to 9 are the custom ones and have no built-in buttons in the bands set. In the
  // classic set number 7 is its main toolbar, so nothing is turned off there.
  turnedOff = classic ? std::vector<int>{} : std::vector<int>{7, 8, 9};
  toolbarNames = true;
  tooltipStyle = kAdvancedTooltips;
  showPreviews = true;
  // Zero stands for no choice of the user's, here and in the row counts and the side width; the
  // width functions then use the built-in tables.
  userWidths.fill(0);
  userRowCounts.fill(0);
  // A list that is reset means the built-in buttons, unlike an empty list, which means a toolbar
  // without buttons.
  for (auto& list : userLists) list.reset();
  sideWidth = 0;
  boxWidths.clear();
}

// Lays the stored records over the values the set has now: a tag that is absent changes nothing,
// and box widths are appended. The set should therefore be fresh from Reset, or old values mix
// with the stored ones.
void TToolbarSettings::ReadStored(std::span<const std::uint8_t> value) {
  if (value.empty()) return;
  // Set as soon as there are any bytes, even if no record turns out usable, so the set is written
  // out again on saving.
  changed = true;
  const bool classic = setNumber == kClassicToolbarsSet;
  // Lets only the first button list of each toolbar count; later ones for the same toolbar are
  // ignored.
  std::array<bool, kSetToolbarCount> listRead{};
  std::size_t at = 0;
  // `at` never passes the end, so the unsigned subtraction cannot wrap. Fewer than four bytes left
  // over are ignored.
  while (value.size() - at >= kRecordHead) {
    const std::uint16_t tag = static_cast<std::uint16_t>(value[at] | value[at + 1] << 8);
    const std::size_t length = static_cast<std::size_t>(value[at + 2] | value[at + 3] << 8);
    at += kRecordHead;
    // A record that claims more data than remains ends the reading; what the earlier records set
    // stays.
    if (length > value.size() - at) break;
    const std::span<const std::uint8_t> data = value.subspan(at, length);
    // Moving on before the tag is looked at lets any case leave early without losing the start of
    // the next record.
    at += length;
    // Every tag but the lists has a 32-bit value; a shorter record has none.
    const bool hasValue = data.size() >= 4;
    const std::int32_t number = hasValue ? StoredInt(data, 0) : 0;
    switch (tag) {
      case kTagCustomizeContext:
        if (hasValue) customizeContextToolbars = number != 0;
        break;
      case kTagBrightness:
        if (hasValue) {
          const std::uint8_t brightness = LowByte(number);
          // Out of range means the set's default, not the nearest limit: 5 gives 4 in the classic
          // set but 1 in the other.
          iconBrightness = brightness > 4 ? (classic ? 4 : 1) : brightness;
        }
        break;
      case kTagCommandRows:
        if (hasValue) {
          const std::uint8_t rows = LowByte(number);
          // Accepts 1 to 5 rows; 0 or 6 gives the set's default of 2 or 3.
          commandRows = rows == 0 || rows > 5 ? (classic ? 2 : 3) : rows;
        }
        break;
      case kTagCompactSpacing:
        if (hasValue) compactButtonSpacing = number != 0;
        break;
      case kTagButtonSize:
        // Unlike brightness and rows, a size that is too large becomes the largest one.
        if (hasValue) buttonSize = std::min<std::uint8_t>(LowByte(number), kButtonsLarge);
        break;
      case kTagTurnedOff:
        // The record replaces the default list, so one of length 0 means that no toolbar is turned
        // off, whereas a missing record keeps the defaults.
        turnedOff.clear();
        for (std::size_t i = 0; i + 4 <= data.size(); i += 4) {
          const int toolbar = ToolbarOfStored(StoredInt(data, i));
          // Unknown toolbars are dropped, and the document bar cannot be turned off by a stored
          // value.
          if (toolbar >= 0 && toolbar != kDocumentBarToolbar) turnedOff.push_back(toolbar);
        }
        // Sorting comes first because std::unique removes only neighbouring duplicates.
        std::sort(turnedOff.begin(), turnedOff.end());
        turnedOff.erase(std::unique(turnedOff.begin(), turnedOff.end()), turnedOff.end());
        break;
      case kTagToolbarNames:
        if (hasValue) toolbarNames = number != 0;
        break;
      case kTagTooltipStyle:
        // Only three styles exist; anything else is the set's default.
        if (hasValue) {
          const std::uint8_t style = LowByte(number);
          tooltipStyle = style > kBriefThenAdvancedTooltips ? std::uint8_t{kAdvancedTooltips} : style;
        }
        break;
      case kTagShowPreviews:
        if (hasValue) showPreviews = number != 0;
        break;
      case kTagWidths:
      case kTagRowCounts:
        // Both tags hold pairs of stored toolbar number and amount, eight bytes each; an
        // incomplete pair at the end is ignored. When a toolbar occurs twice, its last valid pair
        // counts.
        for (std::size_t i = 0; i + 8 <= data.size(); i += 8) {
          const int toolbar = ToolbarOfStored(StoredInt(data, i));
          const std::int32_t amount = StoredInt(data, i + 4);
          // The help toolbar keeps its built-in width and row count whatever is stored.
          if (toolbar < 0 || toolbar == kHelpToolbar) continue;
          if (tag == kTagWidths) {
            // A width below the minimum is skipped, not raised, so the toolbar keeps the value it
            // had; one above the maximum is cut to it.
            if (amount >= kMinStoredToolbarWidth)
              userWidths[static_cast<std::size_t>(toolbar)] = std::min(amount, kMaxToolbarWidth);
          } else if (amount > 0) {
            userRowCounts[static_cast<std::size_t>(toolbar)] = std::min(amount, kMaxToolbarRows);
          }
        }
        break;
      case kTagButtonList: {
        if (!hasValue) break;
        const int toolbar = ToolbarOfStored(number);
        if (toolbar < 0 || listRead[static_cast<std::size_t>(toolbar)]) break;
        listRead[static_cast<std::size_t>(toolbar)] = true;
        std::vector<std::int32_t> list;
        for (std::size_t i = 4; i + 4 <= data.size(); i += 4) {
          const std::int32_t command = StoredInt(data, i);
          if (command == 0) break;  // a list ends at its first 0
          list.push_back(command);
        }
        // Stored even when empty: a record with only the toolbar number gives a toolbar the user
        // has emptied.
        userLists[static_cast<std::size_t>(toolbar)] = std::move(list);
        break;
      }
      case kTagSideWidth:
        // Clamped at both ends, so a stored 0 would become the minimum width and not the built-in
        // one. Stored leaves the record out for that case.
        if (hasValue) sideWidth = std::clamp(number, kMinStoredToolbarWidth, kMaxToolbarWidth);
        break;
      case kTagBoxWidths:
        // A length that is not a multiple of 12 discards the whole record, since its entries
        // cannot be told apart reliably.
        if (data.size() % kBoxRecordSize != 0) break;
        for (std::size_t i = 0; i < data.size(); i += kBoxRecordSize) {
          const TBoxWidthRecord record{StoredInt(data, i), StoredInt(data, i + 4),
                                       StoredInt(data, i + 8)};
          // Entries for the same box are all kept; CustomButtonWidth searches from the end, so the
          // last one counts.
          if (ToolbarOfStored(record.storedToolbar) >= 0) boxWidths.push_back(record);
        }
        break;
      default:
        break;
    }
  }
}

// The counterpart of ReadStored: a value added to one needs its tag in the other. Choices the user
// has not made are left out where their absence is what brings back the default.
std::vector<std::uint8_t> TToolbarSettings::Stored() const {
  if (!changed) return {};
  TStoredWriter out;
  out.Value(kTagCustomizeContext, customizeContextToolbars ? 1 : 0);
  out.Value(kTagBrightness, iconBrightness);
  out.Value(kTagCommandRows, commandRows);
  out.Value(kTagCompactSpacing, compactButtonSpacing ? 1 : 0);
  out.Value(kTagButtonSize, buttonSize);
  // Sorted in a copy, as the method is const and `turnedOff` may be in any order.
  std::vector<int> off = turnedOff;
  std::sort(off.begin(), off.end());
  std::vector<std::int32_t> values;
  for (const int toolbar : off) values.push_back(StoredToolbarNumber(toolbar));
  // Written even when empty, because without the record a reader would bring back the default list
  // with toolbars 7 to 9 off.
  out.Record(kTagTurnedOff, values);
  out.Value(kTagToolbarNames, toolbarNames ? 1 : 0);
  out.Value(kTagTooltipStyle, tooltipStyle);
  out.Value(kTagShowPreviews, showPreviews ? 1 : 0);
  // Widths and row counts share one form, so one loop writes both; pointers avoid copying the
  // arrays.
  for (const auto& [tag, amounts] : {std::pair{kTagWidths, &userWidths},
                                     std::pair{kTagRowCounts, &userRowCounts}}) {
    values.clear();
    for (int toolbar = 0; toolbar < kSetToolbarCount; ++toolbar) {
      const std::int32_t amount = (*amounts)[static_cast<std::size_t>(toolbar)];
      if (amount == 0) continue;
      values.push_back(StoredToolbarNumber(toolbar));
      values.push_back(amount);
    }
    if (!values.empty()) out.Record(tag, values);
  }
  for (int toolbar = 0; toolbar < kSetToolbarCount; ++toolbar) {
    const auto& list = userLists[static_cast<std::size_t>(toolbar)];
    if (!list) continue;
    // The first value of a list record is the toolbar it belongs to; the commands follow it.
    values.assign(1, StoredToolbarNumber(toolbar));
    // A record's length has 16 bits: a longer list keeps its first items.
    const std::size_t room = kMaxRecordData / 4 - 1;
    // The room is 65535 / 4 - 1 = 16382 commands, which with the toolbar number make 16383 values
    // or 65532 bytes, the most whole values that fit.
    values.insert(values.end(), list->begin(),
                  list->begin() + static_cast<std::ptrdiff_t>(std::min(list->size(), room)));
    out.Record(kTagButtonList, values);
  }
  if (sideWidth > 0) out.Value(kTagSideWidth, sideWidth);
  // Box records are appended on reading, so many of them split over
  // several records of at most 16-bit length.
  const std::size_t perRecord = kMaxRecordData / kBoxRecordSize;
  // A record holds 65535 / 12 = 5461 boxes, so 6000 of them give one record of 5461 and one of
  // 539. No boxes give no record.
  for (std::size_t first = 0; first < boxWidths.size(); first += perRecord) {
    values.clear();
    const std::size_t end = std::min(boxWidths.size(), first + perRecord);
    for (std::size_t i = first; i < end; ++i) {
      values.insert(values.end(),
                    {boxWidths[i].storedToolbar, boxWidths[i].command, boxWidths[i].width});
    }
    out.Record(kTagBoxWidths, values);
  }
  return out.Take();
}

void TToolbarSettings::LoadFromSettings(const TSettingsStorage& store, std::string_view name) {
  // A missing value leaves the set as it is, so the caller resets it beforehand if it wants the
  // defaults.
  if (const auto value = store.ReadBinary(name)) ReadStored(*value);
}

void TToolbarSettings::SaveToSettings(TSettingsStorage& store, std::string_view name) const {
  // An unchanged set leaves whatever is stored under the name untouched.
  if (changed) store.WriteBinary(name, Stored());
}

bool TToolbarSettings::IsTurnedOff(int toolbar) const {
  return std::find(turnedOff.begin(), turnedOff.end(), toolbar) != turnedOff.end();
}

// The result may point into the user's list, so it must not be kept across a Reset, a ReadStored
// or another change of that list.
std::span<const std::int32_t> TToolbarSettings::Buttons(int toolbar) const {
  if (!IsToolbarNumber(toolbar)) return {};
  // Tests whether a user list exists, not whether it has items, so an emptied toolbar stays empty.
  if (const auto& list = userLists[static_cast<std::size_t>(toolbar)]) return *list;
  return BuiltinToolbarButtons(setNumber, toolbar);
}

// ---- The built-in layout ---------------------------------------------------------------

std::span<const std::int32_t> BuiltinToolbarButtons(std::uint8_t set, int toolbar) {
  if (!IsToolbarNumber(toolbar)) return {};
  // The two sets share one table except here: the first custom toolbar is the classic set's main
  // toolbar.
  if (set == kClassicToolbarsSet && toolbar == kFirstCustomToolbar) return kClassicBar;
  return kBuiltinToolbars[toolbar].buttons;
}

bool IsContextToolbar(int toolbar) {
  return IsToolbarNumber(toolbar) && (kBuiltinToolbars[toolbar].flags & kBarContext) != 0;
}

// Numbers outside the table give false, so the answer is not simply the opposite of the fixed
// flag.
bool IsExpandableToolbar(int toolbar) {
  return IsToolbarNumber(toolbar) && (kBuiltinToolbars[toolbar].flags & kBarFixed) == 0;
}

bool UsesBriefTooltipsOnly(int toolbar) {
  return IsToolbarNumber(toolbar) && (kBuiltinToolbars[toolbar].flags & kBarBriefHints) != 0;
}

TUiText ToolbarNameText(int toolbar) {
  // Relies on the name texts being numbered consecutively in toolbar order from the File toolbar
  // on. A number out of range gets the nearest toolbar's name, so -1 reads as File.
  return static_cast<TUiText>(kTxtToolbarFile + std::clamp(toolbar, 0, kSetToolbarCount - 1));
}

// The widths use the same six columns as the toolbar widths. The table is static, so the pointers
// FindToolbarBox returns stay valid.
const std::array<TToolbarBoxInfo, 5>& ToolbarBoxTable() {
  static constexpr std::array<TToolbarBoxInfo, 5> kBoxes{{
      {kBoxZoom, TBoxStyle::kDropDown, {60, 54, 68, 62, 76, 70}},
      {kBoxStyle, TBoxStyle::kDropDown, {128, 112, 143, 128, 161, 145}},
      {kBoxOutlineLevel, TBoxStyle::kOwnerDrawnList, {80, 80, 80, 80, 80, 80}},
      {kBoxFont, TBoxStyle::kDropDown, {88, 75, 103, 93, 116, 108}},
      {kBoxFontSize, TBoxStyle::kDropDown, {44, 42, 46, 42, 51, 45}},
  }};
  return kBoxes;
}

const TToolbarBoxInfo* FindToolbarBox(std::int32_t command) {
  for (const TToolbarBoxInfo& box : ToolbarBoxTable()) {
    if (box.command == command) return &box;
  }
  return nullptr;
}

std::int32_t DefaultBoxWidth(const TToolbarBoxInfo& box, std::uint8_t buttonSize,
                             bool compactSpacing) {
  // The same column rule as SizeColumn, for callers without a set at hand: the font size box with
  // large buttons and normal spacing takes column 4, which is 51.
  const std::size_t column =
      static_cast<std::size_t>(std::min<std::uint8_t>(buttonSize, kButtonsLarge)) * 2 +
      (compactSpacing ? 1 : 0);
  return box.widths[column];
}

bool IsToolbarBox(std::int32_t command) { return FindToolbarBox(command) != nullptr; }

bool HasDropDownArrow(std::int32_t command) {
  return std::find(std::begin(kArrowCommands), std::end(kArrowCommands), command) !=
         std::end(kArrowCommands);
}

// ---- Widths and rows -------------------------------------------------------------------

std::int32_t BuiltinToolbarWidth(const TToolbarSettings& settings, int toolbar) {
  if (!IsToolbarNumber(toolbar)) return 0;
  if (settings.setNumber == kClassicToolbarsSet && toolbar == kFirstCustomToolbar) {
    const TButtonSizes m = ButtonSizes(settings.buttonSize, settings.compactButtonSpacing);
    // The factors are fixed and not counted from kClassicBar, so a change to that list does not
    // alter the width. Small compact buttons at 96 dpi give 20 * 26 + 15 * 9 + 26 * 2 + 2 = 709.
    return 20 * m.button + 15 * m.arrow + 26 * m.margin + 2;
  }
  return kBuiltinToolbars[toolbar].widths[SizeColumn(settings)];
}

std::int32_t DefaultToolbarWidth(const TToolbarSettings& settings, int toolbar,
                                 const TToolbarScreen& screen) {
  // The document bar has no button list to measure, so its minimum is fixed.
  if (toolbar == kDocumentBarToolbar) return kDocumentBarMinWidth;
  const TButtonSizes m = ButtonSizes(settings.buttonSize, settings.compactButtonSpacing);
  // Starting from a plain button gives an empty toolbar room for one: 26 + 2 * 2 + 2 = 32 with
  // small compact buttons at 96 dpi.
  std::int32_t widest = m.button;
  for (const std::int32_t command : settings.Buttons(toolbar)) {
    if (command == 0) break;
    std::int32_t width = m.button;
    if (IsToolbarBox(command)) {
      width = CustomButtonWidth(settings, toolbar, command, screen);
    } else if (HasDropDownArrow(command)) {
      width = m.button + m.arrow;
    }
    // Only the widest single item counts, not the sum: this is the narrowest width at which no
    // item is cut, as items can wrap onto further rows.
    widest = std::max(widest, width);
  }
  return widest + 2 * m.margin + 2;
}

std::int32_t ToolbarWidth(const TToolbarSettings& settings, int toolbar,
                          const TToolbarScreen& screen) {
  if (!IsToolbarNumber(toolbar)) return 0;
  const std::int32_t user = settings.userWidths[static_cast<std::size_t>(toolbar)];
  // The user's width is raised if the widest item no longer fits, for instance after larger
  // buttons were chosen; the stored width itself stays as it was.
  if (user > 0) return std::max(user, DefaultToolbarWidth(settings, toolbar, screen));
  return BuiltinToolbarWidth(settings, toolbar);
}

std::int32_t CustomButtonWidth(const TToolbarSettings& settings, int toolbar,
                               std::int32_t command, const TToolbarScreen& screen) {
  const TToolbarBoxInfo* box = FindToolbarBox(command);
  if (!box) return 0;
  const std::int32_t stored = StoredToolbarNumber(toolbar);
  // Searched from the end, so that the latest of several records for one box wins.
  const auto record =
      std::find_if(settings.boxWidths.rbegin(), settings.boxWidths.rend(),
                   [&](const TBoxWidthRecord& r) {
                     return r.storedToolbar == stored && r.command == command;
                   });
  if (record == settings.boxWidths.rend())
    return DefaultBoxWidth(*box, settings.buttonSize, settings.compactButtonSpacing);
  // The upper limit is applied first, so the lower one wins if they conflict. With a 1920 pixel
  // monitor and a 17 pixel scroll bar, a stored 600 becomes 480 and a stored 20 becomes 34.
  return std::max(std::min(record->width, screen.monitorWidth / 4), 2 * screen.scrollBarWidth);
}

void SetCustomButtonWidth(TToolbarSettings& settings, int toolbar, std::int32_t command,
                          std::int32_t width) {
  const std::int32_t stored = StoredToolbarNumber(toolbar);
  // Removes every record of this box, so at most one remains afterwards, and a width of 0 or less
  // simply returns the box to its default. `changed` is not touched here, and Stored gives nothing
  // until it is set.
  std::erase_if(settings.boxWidths, [&](const TBoxWidthRecord& r) {
    return r.storedToolbar == stored && r.command == command;
  });
  if (width > 0 && stored != 0)
    settings.boxWidths.push_back({stored, command, std::min(width, kMaxToolbarWidth)});
}

std::int32_t SideToolbarWidth(const TToolbarSettings& settings) {
  return settings.sideWidth > 0 ? settings.sideWidth : kBuiltinSideWidths[SizeColumn(settings)];
}

std::int32_t ToolbarLayoutCount(const TToolbarSettings& settings, int toolbar) {
  if (!IsToolbarNumber(toolbar)) return 0;
  const std::int32_t user = settings.userRowCounts[static_cast<std::size_t>(toolbar)];
  // The classic main toolbar has no special case here and takes its count from the shared table
  // row.
  return user > 0 ? user : kBuiltinToolbars[toolbar].sideRows;
}

// ---- The program's two sets ------------------------------------------------------------

std::array<TToolbarSettings, 2>& ToolbarSets() { return SetsState().sets; }

TToolbarSettings& ActiveToolbarSettings() {
  // Any value but the classic set's number selects the bands set, so an unexpected option byte
  // still gives a valid index.
  return ToolbarSets()[ToolbarViewBytes()[1] == kClassicToolbarsSet ? 1 : 0];
}

void SetToolbarStyle(std::uint8_t set) {
  ToolbarViewBytes()[1] = set == kClassicToolbarsSet ? kClassicToolbarsSet : kToolBandsSet;
}

const TToolbarScreen& ToolbarScreen() { return SetsState().screen; }

void ResetToolbarSets(const TToolbarScreen& screen) {
  TToolbarSetsState& state = SetsState();
  // Kept for later resets by LoadToolbarSets, which should therefore come after the first call
  // with the real screen.
  state.screen = screen;
  for (TToolbarSettings& set : state.sets) set.Reset(screen);
}

void LoadToolbarSets(const TGeneralOptions& options) {
  // ReadStored only overrides what it finds, so both sets go back to their defaults first. Text
  // that is empty or not valid hex then leaves its set at them.
  ResetToolbarSets(ToolbarScreen());
  std::array<TToolbarSettings, 2>& sets = ToolbarSets();
  if (const auto bytes = ToolbarSetBytesOfHex(options.toolbars)) sets[0].ReadStored(*bytes);
  if (const auto bytes = ToolbarSetBytesOfHex(options.toolbarsClassic)) sets[1].ReadStored(*bytes);
}

void SaveToolbarSets(TGeneralOptions& options) {
  const std::array<TToolbarSettings, 2>& sets = ToolbarSets();
  // A set still at its defaults gives no bytes, so no default values are fixed in the options.
  const std::vector<std::uint8_t> bands = sets[0].Stored();
  const std::vector<std::uint8_t> classic = sets[1].Stored();
  options.toolbars = BytesToHexText(bands.data(), bands.size());
  options.toolbarsClassic = BytesToHexText(classic.data(), classic.size());
}

std::uint8_t ToolbarCheckState(std::int32_t command) {
  const TToolbarSettings& active = ActiveToolbarSettings();
  const TOptionBytes& view = ToolbarViewBytes();
  bool on = false;
  switch (command) {
    case 1500:
      on = active.compactButtonSpacing;
      break;
    case 1501:
      on = active.toolbarNames;
      break;
    case 1502:
    case 1503:
    case 1504:
      // The three commands follow the order of the styles: 1503 is checked when the style is 1.
      // The two view groups below work the same way from 6070 and 6075.
      on = active.tooltipStyle == command - 1502;
      break;
    case 1506:
      on = active.showPreviews;
      break;
    case 6070:
    case 6071:
    case 6072:
      on = view[0] == command - 6070;
      break;
    case 6075:
    case 6076:
    case 6077:
      on = view[2] == command - 6075;
      break;
    case 6078:
    case 6079:
      // Compares with the set number itself, so 6078 is checked for a byte of 0 and 6079 for 1.
      on = view[1] == command - 6078;
      break;
    default:
      break;
  }
  return on ? 1 : 0;
}

}  // namespace qm
