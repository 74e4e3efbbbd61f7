// The List Gallery's built-in entries and its defaults.
#include "ui/commands/ListGallery.h"

#include <array>
#include <span>
#include <string_view>
#include <utility>

#include "core/AttrAccess.h"
#include "core/Fonts.h"
#include "core/Formats.h"
#include "core/ProgramState.h"
#include "core/TabStops.h"
#include "core/settings/ConfigMan.h"
#include "document/NumberFormats.h"

namespace qm {

namespace {

enum TGalleryFont : std::uint8_t { kNoBulletFont, kSymbolFont, kWingdingsFont };

// One level of a built-in entry. In `text` 'N' stands for the level's own
// number and '#' with a digit for the number of that level; a bullet
// level's text is its character.
struct TGalleryLevel {
  std::u16string_view text;
  std::int32_t style;
  std::int32_t first;
  std::int32_t left;
  TGalleryFont font = kNoBulletFont;
  bool rightAligned = false;
  bool legal = false;
};

constexpr std::int32_t kBullet = kNumberingFirstBullet;
constexpr std::int32_t kDecimal = kNumberingDecimal;
constexpr std::int32_t kUpperRoman = kNumberingUpperRoman;
constexpr std::int32_t kLowerRoman = kNumberingLowerRoman;
constexpr std::int32_t kUpperLetter = kNumberingUpperLetter;
constexpr std::int32_t kLowerLetter = kNumberingLowerLetter;

// Simple lists: one level, a hanging indent of a quarter inch at half an
// inch, a tab stop at the text.
constexpr std::int32_t kSimpleFirst = -360;
constexpr std::int32_t kSimpleLeft = 720;

constexpr TGalleryLevel kSimpleEntries[] = {
    {u"\u00B7", kBullet, kSimpleFirst, kSimpleLeft, kSymbolFont},
    {u"\u00B0", kBullet, kSimpleFirst, kSimpleLeft, kSymbolFont},
    {u"\u00A7", kBullet, kSimpleFirst, kSimpleLeft, kWingdingsFont},
    {u"\u0071", kBullet, kSimpleFirst, kSimpleLeft, kWingdingsFont},
    {u"\u002D", kBullet, kSimpleFirst, kSimpleLeft, kSymbolFont},
    {u"\u0076", kBullet, kSimpleFirst, kSimpleLeft, kWingdingsFont},
    {u"\u00D8", kBullet, kSimpleFirst, kSimpleLeft, kWingdingsFont},
    {u"\u00FC", kBullet, kSimpleFirst, kSimpleLeft, kWingdingsFont},
    {u"N.", kDecimal, kSimpleFirst, kSimpleLeft},
    {u"N)", kDecimal, kSimpleFirst, kSimpleLeft},
    {u"N.", kUpperRoman, kSimpleFirst, kSimpleLeft, kNoBulletFont, true},
    {u"N.", kUpperLetter, kSimpleFirst, kSimpleLeft},
    {u"N)", kLowerLetter, kSimpleFirst, kSimpleLeft},
    {u"N.", kLowerLetter, kSimpleFirst, kSimpleLeft},
    {u"N.", kLowerRoman, kSimpleFirst, kSimpleLeft, kNoBulletFont, true},
};

using TOutlineEntry = std::array<TGalleryLevel, kListLevelCount>;

constexpr TOutlineEntry kOutlineEntries[] = {
    {{{u"N)", kDecimal, -360, 360},
      {u"N)", kLowerLetter, -360, 720},
      {u"N)", kLowerRoman, -360, 1080},
      {u"(N)", kDecimal, -360, 1440},
      {u"(N)", kLowerLetter, -360, 1800},
      {u"(N)", kLowerRoman, -360, 2160},
      {u"N.", kDecimal, -360, 2520},
      {u"N.", kLowerLetter, -360, 2880},
      {u"N.", kLowerRoman, -360, 3240}}},
    {{{u"#0.", kDecimal, -360, 360},
      {u"#0.#1.", kDecimal, -432, 792},
      {u"#0.#1.#2.", kDecimal, -504, 1224},
      {u"#0.#1.#2.#3.", kDecimal, -648, 1728},
      {u"#0.#1.#2.#3.#4.", kDecimal, -792, 2232},
      {u"#0.#1.#2.#3.#4.#5.", kDecimal, -936, 2736},
      {u"#0.#1.#2.#3.#4.#5.#6.", kDecimal, -1080, 3240},
      {u"#0.#1.#2.#3.#4.#5.#6.#7.", kDecimal, -1224, 3744},
      {u"#0.#1.#2.#3.#4.#5.#6.#7.#8.", kDecimal, -1440, 4320}}},
    {{{u"\u0076", kBullet, -360, 360, kWingdingsFont},
      {u"\u00D8", kBullet, -360, 720, kWingdingsFont},
      {u"\u00A7", kBullet, -360, 1080, kWingdingsFont},
      {u"\u00B7", kBullet, -360, 1440, kSymbolFont},
      {u"\u00A8", kBullet, -360, 1800, kSymbolFont},
      {u"\u00D8", kBullet, -360, 2160, kWingdingsFont},
      {u"\u00A7", kBullet, -360, 2520, kWingdingsFont},
      {u"\u00B7", kBullet, -360, 2880, kSymbolFont},
      {u"\u00A8", kBullet, -360, 3240, kSymbolFont}}},
    {{{u"Article N.", kUpperRoman, 0, 0},
      {u"Section #0.#1", kNumberingLeadingZero, 0, 0, kNoBulletFont, false, true},
      {u"(N)", kLowerLetter, -432, 720},
      {u"(N)", kLowerRoman, -144, 864},
      {u"N)", kDecimal, -432, 1008},
      {u"N)", kLowerLetter, -432, 1152},
      {u"N)", kLowerRoman, -288, 1296},
      {u"N.", kLowerLetter, -432, 1440},
      {u"N.", kLowerRoman, -144, 1584}}},
    {{{u"N.", kUpperRoman, 0, 0},
      {u"N.", kUpperLetter, 0, 720},
      {u"N.", kDecimal, 0, 1440},
      {u"N)", kLowerLetter, 0, 2160},
      {u"(N)", kDecimal, 0, 2880},
      {u"(N)", kLowerLetter, 0, 3600},
      {u"(N)", kLowerRoman, 0, 4320},
      {u"(N)", kLowerLetter, 0, 5040},
      {u"(N)", kLowerRoman, 0, 5760}}},
};

std::u16string LevelText(const TGalleryLevel& row, int level) {
  if (IsBulletStyle(row.style)) return std::u16string(row.text);
  std::u16string text;
  for (std::size_t i = 0; i < row.text.size(); ++i) {
    const char16_t c = row.text[i];
    if (c == u'N') {
      text.push_back(static_cast<char16_t>(level));
    } else if (c == u'#' && i + 1 < row.text.size()) {
      text.push_back(static_cast<char16_t>(row.text[++i] - u'0'));
    } else {
      text.push_back(c);
    }
  }
  return text;
}

void FillLevel(TListLevel& level, const TGalleryLevel& row, int index) {
  level.numberingStyle = row.style;
  level.levelText = LevelText(row, index);
  level.numberAlignment = row.rightAligned ? kNumberRight : kNumberLeft;
  level.legal = row.legal ? 1 : 0;
  SetAttr(level.parFormat, kParFirstIndent, row.first);
  SetAttr(level.parFormat, kParLeftIndent, row.left);
  if (row.font != kNoBulletFont) {
    level.charFormat[kCharFont] = static_cast<std::int32_t>(
        FindOrAddFont(row.font == kSymbolFont ? u"Symbol" : u"Wingdings").ref);
  }
}

std::unique_ptr<TAutoList> SimpleEntry(const TGalleryLevel& row) {
  auto list = NewAutoList();
  list->flags |= kListSingleLevel;
  TListLevel& level = list->Level(0);
  FillLevel(level, row, 0);
  TTabTable tabs;
  TabListAddStop(tabs, row.left, kTabLeft, 0);
  SetAttr(level.parFormat, kParTabTable, SharedTabManager().Share(tabs));
  return list;
}

std::unique_ptr<TAutoList> OutlineEntry(const TOutlineEntry& rows) {
  auto list = NewAutoList();
  for (int i = 0; i < kListLevelCount; ++i)
    FillLevel(list->Level(i), rows[static_cast<std::size_t>(i)], i);
  return list;
}

struct TLoadedGallery {
  std::unique_ptr<TListGallery> gallery;
};

void LoadBuiltInEntries(TListGallery& gallery) {
  for (const TGalleryLevel& row : kSimpleEntries) gallery.entries.push_back(SimpleEntry(row));
  for (const TOutlineEntry& rows : kOutlineEntries) gallery.entries.push_back(OutlineEntry(rows));
  for (const auto& entry : gallery.entries) {
    gallery.kinds[static_cast<std::size_t>(entry->Kind())].push_back(entry.get());
  }
}

}  // namespace

const TAutoList* TListGallery::Default(int kind) const {
  const std::vector<const TAutoList*>& ofKind = kinds.at(static_cast<std::size_t>(kind));
  const int index = defaults.at(static_cast<std::size_t>(kind));
  if (index < 0 || static_cast<std::size_t>(index) >= ofKind.size()) return nullptr;
  return ofKind[static_cast<std::size_t>(index)];
}

TListGallery& LoadListGallery() {
  std::unique_ptr<TListGallery>& loaded = ProgramState().Part<TLoadedGallery>().gallery;
  if (loaded) return *loaded;
  loaded = std::make_unique<TListGallery>();
  TListGallery& gallery = *loaded;
  LoadBuiltInEntries(gallery);
  const TGeneralOptions& options = GetConfigMan().Options().general;
  gallery.defaults = {options.defaultBulletList, options.defaultNumberList,
                      options.defaultOutlineList};
  for (int kind = 0; kind < kListKindCount; ++kind) {
    int& index = gallery.defaults[static_cast<std::size_t>(kind)];
    if (index < 0 ||
        static_cast<std::size_t>(index) >= gallery.kinds[static_cast<std::size_t>(kind)].size())
      index = 0;
  }
  return gallery;
}

TGalleryChoiceScope::TGalleryChoiceScope(int kind, int entry) : kind_(kind) {
  TListGallery& gallery = LoadListGallery();
  savedDefault_ = std::exchange(gallery.defaults.at(static_cast<std::size_t>(kind)), entry);
  gallery.chosenFromDropDown = true;
}

TGalleryChoiceScope::~TGalleryChoiceScope() {
  TListGallery& gallery = LoadListGallery();
  gallery.defaults[static_cast<std::size_t>(kind_)] = savedDefault_;
  gallery.chosenFromDropDown = false;
}

}  // namespace qm
