// The Word reader's fonts, styles and lists: the font table into registered
// fonts, the style sheet into paragraph and character styles, the list
// tables into list definitions, and Word 6 numbering into lists as the
// paragraphs name it.
#include <algorithm>

#include "core/AttrAccess.h"
#include "core/text/CharClasses.h"
#include "core/text/CodePages.h"
#include "core/Formats.h"
#include "core/ProgramState.h"
#include "core/Styles.h"
#include "core/TabStops.h"
#include "core/text/Unicode.h"
#include "document/AutoLists.h"
#include "document/Document.h"
#include "formats/word/WordReaderImpl.h"
#include "formats/Open.h"
#include "platform/base/Limits.h"

namespace qm::doc {
namespace {

constexpr std::int32_t kMacCharset = 77;
constexpr std::uint32_t kLastBuiltinSti = 90;
constexpr std::uint32_t kNoBaseStyle = 4095;
constexpr int kParagraphStyleKind = 1;
constexpr int kCharacterStyleKind = 2;
constexpr std::size_t kLstfSize = 28;
constexpr std::size_t kLvlfSize = 28;
constexpr std::size_t kLfoSize = 16;
constexpr std::size_t kLfoLevelSize = 8;
constexpr std::size_t kMaxLevelText = 255;
constexpr std::uint32_t kNoLfoData = 0xFFFFFFFFu;

// The list tables give up through this exception, while the font table and the style sheet stop at
// the cut and keep what they have read.
[[noreturn]] void Damaged(const char* where) {
  throw EFormatFailure(TFormatFailure::kDamaged, where);
}

// Characters up to the first NUL.
std::u16string UpToNul(std::u16string_view text) {
  // Without a NUL, `find` returns npos and the minimum takes the whole text.
  return std::u16string(text.substr(0, std::min(text.find(u'\0'), text.size())));
}

// A font can be registered without being installed, so finding the name is not enough.
bool IsInstalledFont(std::u16string_view name) {
  const TRegFont* font = FindRegisteredFont(name);
  return font && font->installed;
}

// A list level as a LVL gives it, with what the file left empty.
struct TLevelRead {
  TListLevel level;
  // ReadListTables sets these flags from the level's two size bytes and its text. The level alone
  // can't show whether a property block was empty, and an override must replace only what it
  // really gives.
  bool charsGiven = false;
  bool parGiven = false;
  bool textGiven = false;
};

}  // namespace

// ---- Fonts --------------------------------------------------------------------------------

void TWordReader::ReadFontTable() {
  // Fills `fonts_` and `charsets_` in step, one element per table entry. Styles and numbering name
  // fonts by their index here, so it has to run before them.
  const std::vector<std::uint8_t> table = ReadTable(TFibField::kSttbfFfn);
  const std::span<const std::uint8_t> bytes = table;
  if (bytes.empty()) return;
  // The name follows a fixed part of the entry whose size differs between the generations.
  const std::size_t nameAt = word97_ ? 40 : 6;
  std::size_t at = word97_ ? 4 : 2;
  // The Word 6 table starts with no count that is used here, so the loop ends with the bytes or at
  // the entry limit.
  const std::size_t count = word97_ ? ReadU16(bytes, 0) : SIZE_MAX;
  for (std::size_t i = 0; i < count && at < bytes.size(); ++i) {
    if (fonts_.size() >= static_cast<std::size_t>(limits::kMaxWordFontTableEntries)) break;
    // The size byte does not count itself: a value of 0x27 means an entry of 40 bytes.
    const std::size_t size = std::size_t{bytes[at]} + 1;
    if (at + size > bytes.size()) break;
    const std::span<const std::uint8_t> entry = bytes.subspan(at, size);
    at += size;
    std::int32_t charset = static_cast<std::int32_t>(ReadU8(entry, 4));
    // The index within the name characters where a second name starts, or 0 when there is none.
    const std::size_t alternative = ReadU8(entry, 5);
    std::u16string chars;
    if (size > nameAt) {
      const std::span<const std::uint8_t> name = entry.subspan(nameAt);
      if (word97_) {
        for (std::size_t k = 0; k + 1 < name.size(); k += 2)
          chars.push_back(static_cast<char16_t>(name[k] | name[k + 1] << 8));
      } else {
        chars = DecodeCodePage(
            std::string_view(reinterpret_cast<const char*>(name.data()), name.size()),
            ansiCodePage_);
      }
    }
    std::u16string name = UpToNul(chars);
    // The second name is used only when the first is not installed, and it replaces the first only
    // when it is not empty. The test against `chars.size()` keeps `substr` in range.
    if (alternative != 0 && alternative < chars.size() && !IsInstalledFont(name)) {
      std::u16string other = UpToNul(std::u16string_view(chars).substr(alternative));
      if (!other.empty()) name = std::move(other);
    }
    if (word97_ && charset == kMacCharset) charset = kAnsiCharset;
    // An entry without a name still gets an element, the default font. Skipping it would shift the
    // index of each later font.
    fonts_.push_back(name.empty() ? ctx_.defaultCharFormat[kCharFont]
                                  : FindOrAddFont(name, charset).ref);
    charsets_.push_back(charset);
  }
}

// ---- Styles -------------------------------------------------------------------------------

void TWordReader::ReadStyleSheet() {
  // Paragraph styles are read first and then get the sheet's standard font; character styles
  // follow. The steps that link the styles run last, once both lists are filled.
  const std::vector<std::uint8_t> stsh = ReadTable(TFibField::kStshf);
  if (!stsh.empty()) {
    ctx_.stylesFlag = false;
    ReadStyles(stsh, doc_.Styles, kParagraphStyleKind);
    const std::uint32_t standardFont = ReadU16(stsh, 14);
    if (standardFont < fonts_.size()) {
      for (int i = 0; i < doc_.Styles.Count(); ++i) {
        TStyle& style = doc_.Styles[i];
        // Only a style without a base needs the font filled in. Styles based on another one keep
        // it undefined, so that it can come from the base.
        if (style.basedOn < 0 && style.charFormat[kCharFont] == kUndefined)
          style.charFormat[kCharFont] = fonts_[standardFont];
      }
    }
    ReadStyles(stsh, ctx_.charStyles, kCharacterStyleKind);
    ctx_.LinkNextStyles();
    ctx_.FixStyleChains();
  }
  // The document ends up with at least one paragraph style, even when the sheet is missing or held
  // none.
  if (doc_.Styles.Count() == 0) doc_.Styles.AddNewStyle(&StyleManager().Styles()[0]);
}

// Works in stages: collect the entries of one kind, create a style for each, then fill them in.
// All styles exist before any is filled, because a base can stand later in the sheet than the
// style that uses it.
void TWordReader::ReadStyles(std::span<const std::uint8_t> stsh, TStyleList& list, int kind) {
  const std::size_t count = ReadU16(stsh, 2);
  const std::size_t baseSize = ReadU16(stsh, 4);
  // Every STD of this kind, by its index in the style sheet.
  std::vector<std::pair<std::int32_t, std::span<const std::uint8_t>>> entries;
  // The first word is the size of the header that follows it, so the entries start 2 bytes further
  // on than it says.
  std::size_t at = std::size_t{ReadU16(stsh, 0)} + 2;
  for (std::size_t i = 0; i < count && at + 2 <= stsh.size(); ++i) {
    const std::size_t size = ReadU16(stsh, at);
    at += 2;
    // A style sheet cut short keeps the styles before the cut.
    if (at + size > stsh.size()) break;
    const std::span<const std::uint8_t> std = stsh.subspan(at, size);
    at += size;
    // The low 4 bits of the second word are the kind. An entry under 4 bytes, such as an empty
    // slot, has none and is left out, but it still uses up its index `i`.
    if (size < 4 || (ReadU16(std, 2) & 0xF) != static_cast<std::uint32_t>(kind)) continue;
    entries.emplace_back(static_cast<std::int32_t>(i), std);
  }

  const int first = list.Count();
  for (const auto& [index, std] : entries) {
    if (list.Count() >= limits::kMaxStyles) break;
    TStyle& style = list.AddNewStyle();
    // The index in the sheet, which differs from the index in `list` as soon as a slot is empty or
    // of the other kind. References between styles in the file use this number.
    style.fileNumber = index;
    const std::uint32_t sti = ReadU16(std, 0) & 0xFFF;
    // User styles and built-in numbers above the last known one get -1 and keep the name from the
    // file.
    style.identifier =
        sti != kUserStyleSti && sti <= kLastBuiltinSti ? static_cast<std::int32_t>(sti) : -1;
    style.characterStyle = kind == kCharacterStyleKind ? 1 : 0;
  }
  const int made = list.Count() - first;
  // In the first pass a base that comes later in the sheet still has no formatting when the styles
  // built on it are read. The second pass reads paragraph styles again with their bases filled.
  // Character styles take one pass and are resolved at the end.
  const int passes = kind == kParagraphStyleKind ? 2 : 1;
  for (int pass = 0; pass < passes; ++pass) {
    for (int n = 0; n < made; ++n) {
      const std::span<const std::uint8_t> std = entries[static_cast<std::size_t>(n)].second;
      TStyle& style = list[first + n];
      // The high 12 bits are the sheet index of the base, with 4095 for none. A word of 0x0051 is
      // a style of kind 1 based on entry 5.
      const std::uint32_t base = ReadU16(std, 2) >> 4;
      style.basedOn = base == kNoBaseStyle ? -1
                                           : TDocOpeningContext::StyleIndexOfId(
                                                 list, static_cast<std::int32_t>(base));
      // A style that names itself as its base would make a chain without end.
      if (style.basedOn == first + n) style.basedOn = -1;
      // `styleBase_` and `styleRead_` are reader state that is set around the reading of one
      // style. Both are cleared after the loop, so that no later call sees a pointer to a style.
      styleBase_ = style.basedOn >= 0 ? &list[style.basedOn] : nullptr;
      // Stays a sheet index for now, unlike `basedOn`, since the next style is linked only after
      // both kinds are read.
      style.nextStyle = static_cast<std::int32_t>(ReadU16(std, 4) >> 4);

      // The name, then the UPXs at even offsets.
      std::size_t upx = baseSize;
      std::u16string name;
      if (word97_) {
        const std::size_t length = ReadU16(std, upx) & 0xFF;
        for (std::size_t k = 0; k < length; ++k)
          name.push_back(static_cast<char16_t>(ReadU16(std, upx + 2 + 2 * k)));
        // Steps over the length word, the characters and a closing 16-bit NUL.
        upx += 2 + 2 * length + 2;
      } else {
        const std::size_t length = ReadU8(std, upx);
        std::string bytes;
        for (std::size_t k = 0; k < length; ++k)
          bytes.push_back(static_cast<char>(ReadU8(std, upx + 1 + k)));
        name = DecodeWindows1252(bytes);
        // The Word 6 form has a length byte, the 8-bit characters and one closing NUL.
        upx += 1 + length + 1;
      }
      // A built-in style takes its English name from the identifier, so that a file written in
      // another language gives the same style names.
      if (style.identifier >= 0) {
        style.name = Utf8ToUtf16(BuiltinStyleNamesEnglish().NameOf(style.identifier));
      } else {
        // "name,alias": the alias is the file's own business.
        const std::size_t comma = name.find(u',', 1);
        style.name = comma == std::u16string::npos ? name : name.substr(0, comma);
      }
      style.displayName = style.name;
      // Returns the next property block and moves `upx` behind it, so the calls must follow the
      // file's order: paragraph properties first, then character properties. A block cut by the
      // end of the entry is shortened, and one that starts past it is empty.
      auto nextUpx = [&]() -> std::span<const std::uint8_t> {
        // Blocks start at even offsets within the entry: after a Word 6 name that ends at 15, the
        // next block begins at 16.
        upx += upx & 1;
        const std::size_t size = ReadU16(std, upx);
        const std::size_t start = upx + 2;
        upx = start + size;
        if (start > std.size()) return {};
        return std.subspan(start, std::min(size, std.size() - start));
      };
      styleRead_ = &style;
      if (kind == kParagraphStyleKind) {
        TParRecord record;
        ReadPapx(nextUpx(), record, true);
        style.parFormat = record.format;
        // A paragraph style's format names the style itself by its index in the list, whatever the
        // file's properties set.
        SetAttr(style.parFormat, kParStyle, first + n);
      }
      TCharRecord chars;
      ReadChpx(nextUpx(), chars);
      std::copy(chars.begin(), chars.begin() + kCharSlotCount, style.charFormat.slots.begin());
      // A style without a base has nowhere to inherit a size from, so it gets a fixed one when the
      // file gives none.
      if (kind == kParagraphStyleKind && style.basedOn < 0 &&
          style.charFormat[kCharSize] == kUndefined) {
        style.charFormat[kCharSize] = 20;
      }
    }
  }
  styleRead_ = nullptr;
  styleBase_ = nullptr;
  if (kind != kCharacterStyleKind) return;
  // Character styles have their formats replaced by the resolved ones. This waits for the loop
  // above, because a base can be read after the style that uses it.
  for (int n = 0; n < made; ++n) {
    TStyle& style = list[first + n];
    if (style.basedOn < 0) continue;
    TFontFormat resolved = AllUndefinedCharFormat();
    ResolveStyleFormat(style, &resolved, nullptr, kResolveFromUndefined);
    style.charFormat = resolved;
  }
}

// ---- Lists --------------------------------------------------------------------------------

void TWordReader::ReadListLevel(std::span<const std::uint8_t> bytes, std::size_t& at,
                               TListLevel& level) {
  // Reads one level at `at` and leaves `at` behind its text, where the next level or override
  // begins. The sizes are checked before each part is read, and a level that doesn't fit ends the
  // reading with an exception.
  if (at + kLvlfSize > bytes.size()) Damaged("list level");
  const std::span<const std::uint8_t> lvlf = bytes.subspan(at, kLvlfSize);
  level.startValue = ReadS32(lvlf, 0);
  level.numberingStyle = static_cast<std::int32_t>(ReadU8(lvlf, 4));
  const std::uint32_t flags = ReadU8(lvlf, 5);
  // Two bits allow the value 3, which is lowered to 2 here; the character after the number is
  // limited in the same way.
  level.numberAlignment = static_cast<std::uint8_t>(std::min<std::uint32_t>(flags & 3, 2));
  level.legal = static_cast<std::uint8_t>((flags >> 2) & 1);
  level.noRestart = static_cast<std::uint8_t>((flags >> 3) & 1);
  level.followChar = static_cast<std::uint8_t>(std::min<std::uint32_t>(ReadU8(lvlf, 15), 2));
  const std::size_t chpxSize = ReadU8(lvlf, 24);
  const std::size_t papxSize = ReadU8(lvlf, 25);
  at += kLvlfSize;
  // The extra 2 bytes are the length word of the text, which is read right after the two property
  // blocks.
  if (at + papxSize + chpxSize + 2 > bytes.size()) Damaged("list level");
  // The paragraph properties come first in the data, although their size byte stands second in the
  // header.
  const std::span<const std::uint8_t> papx = bytes.subspan(at, papxSize);
  const std::span<const std::uint8_t> chpx = bytes.subspan(at + papxSize, chpxSize);
  at += papxSize + chpxSize;

  // Reading the character properties reports a picture bullet through these members, so they are
  // reset first. Otherwise a level would take over the bullet of the one before it.
  pictureBullet_ = false;
  pictureBulletIndex_ = 0;
  TCharRecord chars;
  ReadChpx(chpx, chars);
  std::copy(chars.begin(), chars.begin() + kCharSlotCount, level.charFormat.slots.begin());
  level.extra[kLevelExtraPictureBullet] = pictureBullet_ ? 1 : 0;
  // The index is stored as two bytes, low byte first: 0x0102 becomes 02 and 01.
  level.extra[kLevelExtraPictureIndex] = static_cast<std::uint8_t>(pictureBulletIndex_ & 0xFF);
  level.extra[kLevelExtraPictureIndex + 1] =
      static_cast<std::uint8_t>((pictureBulletIndex_ >> 8) & 0xFF);

  // Tabs and borders are collected in state shared with paragraph reading. It is emptied here so
  // that nothing from the previous level or paragraph gets in.
  ctx_.tabs.clear();
  TParRecord record;
  ClearParRecord(record);
  InitBorderSet(ctx_.borderSet);
  bordersChanged_ = false;
  TSprmWalker walker(papx, word97_);
  for (TSprmItem sprm; walker.Next(sprm);) {
    // A level may not name a style or a list. ApplyListOverride copies its defined attributes into
    // paragraphs, where they would replace the paragraph's own.
    if (sprm.sprm != TSprm::kPIlfo && sprm.sprm != TSprm::kPIstd) ApplyParSprm(sprm, record, false);
  }
  // Borders are gathered in the shared set while the SPRMs are applied, and the level gets a
  // reference only if one of them changed it.
  if (bordersChanged_) SetAttr(record.format, kParBorderSet, InternBorderSet(ctx_.borderSet));
  // Table 0 adds no tab stops, so the attribute goes back to undefined.
  if (GetAttr(record.format, kParTabTable) == 0) ClearAttr(record.format, kParTabTable);
  level.parFormat = record.format;

  const std::size_t length = ReadU16(bytes, at);
  at += 2;
  if (at + 2 * length > bytes.size()) Damaged("list level text");
  // A symbol font's characters stay at their private-use codes (U+F0xx), as
  // the other readers keep them: lowering them here would make a bullet read
  // from the list table differ from the same bullet in an override, or in the
  // same file saved as RTF; a symbol font's lookup lowers them when drawn.
  std::u16string text;
  for (std::size_t k = 0; k < length && k < kMaxLevelText; ++k)
    text.push_back(static_cast<char16_t>(ReadU16(bytes, at + 2 * k)));
  // Moves on by the full length even when the text was cut: of 300 characters 255 are kept, but
  // `at` advances 600 bytes. Otherwise the next level would be read from the middle of this text.
  at += 2 * length;
  level.levelText = std::move(text);
}

void TWordReader::ReadListTables() {
  const TFcLcb lists = fib_->Pair(TFibField::kPlfLst);
  const TFcLcb overrides = fib_->Pair(TFibField::kPlfLfo);
  // The space between the two offsets is the only measure of how far the levels reach, so the
  // overrides must lie behind the lists.
  if (lists.lcb <= 0 || overrides.lcb <= 0 || overrides.fc <= lists.fc) return;
  // The levels lie behind the list array, up to the overrides.
  const std::vector<std::uint8_t> lst = ReadTableBlock(
      lists.fc,
      static_cast<std::int32_t>(std::min<std::uint32_t>(overrides.fc - lists.fc, INT32_MAX)),
      "list table");
  const std::vector<std::uint8_t> lfo =
      ReadTableBlock(overrides.fc, overrides.lcb, "list overrides");

  const std::size_t count = ReadU16(lst, 0);
  // The whole array has to fit before the loop takes its slices from it.
  if (2 + kLstfSize * count > lst.size()) Damaged("list table");
  if (count > static_cast<std::size_t>(limits::kMaxReadListDefinitions)) Damaged("list table");
  std::size_t at = 2 + kLstfSize * count;
  // Definitions from here on belong to this table, and the overrides below search only these.
  const std::size_t firstRead = ctx_.listDefsRead.size();
  for (std::size_t i = 0; i < count; ++i) {
    const std::span<const std::uint8_t> lstf = std::span(lst).subspan(2 + kLstfSize * i, kLstfSize);
    std::unique_ptr<TAutoList> list = NewAutoList();
    list->fileListId = ReadS32(lstf, 0);
    const bool single = (ReadU8(lstf, 26) & 1) != 0;
    list->flags = single ? kListSingleLevel : 0;
    // A single-level list has one level in the file, any other kListLevelCount. Reading a
    // different number would put `at` in the wrong place for all lists after it.
    for (int k = 0; k < (single ? 1 : kListLevelCount); ++k) ReadListLevel(lst, at, list->Level(k));
    ctx_.listDefsRead.push_back(std::move(list));
  }

  const std::size_t overrideCount = ReadU32(lfo, 0);
  // Dividing instead of multiplying keeps a huge count from overflowing, and the minimum keeps a
  // block under 4 bytes from wrapping. A block of 36 bytes has room for (36 - 4) / 16 = 2
  // overrides.
  if (overrideCount > (lfo.size() - std::min<std::size_t>(lfo.size(), 4)) / kLfoSize)
    Damaged("list overrides");
  // The level data of all overrides follow the array in one row, so `data` runs on from one
  // override to the next and is not reset in the loop.
  std::size_t data = 4 + kLfoSize * overrideCount;
  for (std::size_t j = 0; j < overrideCount; ++j) {
    const std::span<const std::uint8_t> entry = std::span(lfo).subspan(4 + kLfoSize * j, kLfoSize);
    const std::int32_t listId = ReadS32(entry, 0);
    const std::size_t levels = ReadU8(entry, 12);
    // The overrides of the LFO, read whether or not its list is known.
    std::vector<std::pair<std::uint32_t, std::int32_t>> starts;  // flags, start
    std::vector<std::pair<int, TLevelRead>> formatted;
    bool startGiven = false;
    for (std::size_t k = 0; k < levels; ++k) {
      while (data + 4 <= lfo.size() && ReadU32(lfo, data) == kNoLfoData) data += 4;
      if (data + kLfoLevelSize > lfo.size()) Damaged("list override level");
      const std::int32_t start = ReadS32(lfo, data);
      const std::uint32_t flags = ReadU8(lfo, data + 4);
      data += kLfoLevelSize;
      // Four bits can name levels up to 15, so the number is held to the last level that exists.
      const int level = std::min<int>(static_cast<int>(flags & 0xF), kListLevelCount - 1);
      if (flags & 0x10) startGiven = true;
      if (flags & 0x20) {
        TLevelRead read;
        const std::size_t begin = data;
        ReadListLevel(lfo, data, read.level);
        // These are the same two size bytes that ReadListLevel uses, for characters at 24 and for
        // the paragraph at 25.
        read.charsGiven = ReadU8(lfo, begin + 24) != 0;
        read.parGiven = ReadU8(lfo, begin + 25) != 0;
        read.textGiven = !read.level.levelText.empty();
        // A level with its own formatting carries its start value inside it, so the separate start
        // is noted only in the other branch.
        formatted.emplace_back(level, std::move(read));
      } else if (flags & 0x10) {
        starts.emplace_back(static_cast<std::uint32_t>(level), start);
      }
    }
    const TAutoList* definition = nullptr;
    // Searches from the end, so the last of several definitions with the same identifier wins.
    for (std::size_t d = ctx_.listDefsRead.size(); d-- > firstRead;) {
      if (ctx_.listDefsRead[d]->fileListId == listId) {
        definition = ctx_.listDefsRead[d].get();
        break;
      }
    }
    // An unknown list is skipped only here, after its levels were read, because `data` has to
    // stand at the next override's levels.
    if (!definition) continue;
    const auto number = static_cast<std::int32_t>(j);
    // Without a start value of its own, the override is first offered to the context, and no list
    // is made here if that succeeds. Otherwise it gets a copy of the definition, whose values can
    // change without touching other lists.
    if (!startGiven && ctx_.AddListOverride(listId, number)) continue;
    if (doc_.ListDefs.size() >= static_cast<std::size_t>(limits::kMaxReadListDefinitions)) continue;
    std::unique_ptr<TAutoList> list = NewAutoListFrom(*definition);
    list->fileListId = listId;
    // Stored from 0, as ApplyListOverride looks it up after subtracting 1 from the number in the
    // paragraph.
    list->overrideNumbers = {number};
    for (const auto& [level, start] : starts)
      list->Level(static_cast<int>(level)).startValue = start;
    for (auto& [level, read] : formatted) {
      TListLevel& target = list->Level(level);
      target.startValue = read.level.startValue;
      target.numberingStyle = read.level.numberingStyle;
      target.numberAlignment = read.level.numberAlignment;
      target.legal = read.level.legal;
      target.followChar = read.level.followChar;
      // Characters, paragraph format and text replace the definition's only if the override gave
      // them; an empty block leaves the copied values in place.
      if (read.charsGiven) {
        target.charFormat = read.level.charFormat;
        target.extra = read.level.extra;
      }
      if (read.parGiven) target.parFormat = read.level.parFormat;
      if (read.textGiven) target.levelText = read.level.levelText;
    }
    ctx_.AddDocumentList(std::move(list));
  }
  // Reached only when both tables were read to the end; the early return above leaves the flag as
  // it was.
  ctx_.listTableRead = true;
}

void TWordReader::ApplyListOverride(std::uint32_t ilfo, TParRecord& record) {
  // Override 0 takes the paragraph (or style) out of the list its style gives.
  if (ilfo == 0) {
    SetAttr(record.format, kParList, 0);
    return;
  }
  // Paragraphs count overrides from 1, so 3 looks up number 2. An unknown one leaves the paragraph
  // unchanged.
  TAutoList* list = ctx_.ListOfOverride(static_cast<std::int32_t>(ilfo) - 1);
  if (!list) return;
  // The level must already be in the record, since it decides whose format is copied. A missing
  // one counts as level 0.
  const int levelIndex =
      std::clamp(GetAttrOr(record.format, kParListLevel, 0), 0, kListLevelCount - 1);
  const TParFormat& level = list->Level(levelIndex).parFormat;
  for (int attr = 0; attr < kParAttrCount; ++attr) {
    // The paragraph keeps its own list level and table level. Tab stops are left out because they
    // are merged below instead of being replaced.
    if (attr == kParListLevel || attr == kParTableLevel || attr == kParTabTable) continue;
    if (!IsAttrUndefined(level, attr)) CopyAttr(record.format, attr, level);
  }
  const std::int32_t levelTabs = GetAttr(level, kParTabTable);
  if (levelTabs != kUndefined && levelTabs != 0) {
    TTabManager& manager = SharedTabManager();
    const std::int32_t own = GetAttr(record.format, kParTabTable);
    // Works on a copy, because tables are shared by index and a change in place would reach other
    // paragraphs. An index of 0 or out of range starts from an empty table.
    TTabTable table = own > 0 && own < manager.Count() ? manager.Table(own) : TTabTable{};
    if (levelTabs > 0 && levelTabs < manager.Count()) {
      for (const TPackedTab stop : manager.Table(levelTabs)) TabListAdd(table, stop);
    }
    TabListSort(table);
    SetAttr(record.format, kParTabTable, manager.Share(table));
  }
  // Set after the copying, so a list attribute in the level's format cannot replace the reference.
  SetAttr(record.format, kParList, list->Ref());
}

// ---- Word 6 numbering ---------------------------------------------------------------------

void TWordReader::ApplyOldNumbering(const TSprmItem& sprm, TParRecord& record) {
  TParFormat& format = record.format;
  // The level arrives in a SPRM of its own, ahead of the numbering data, and is kept in the record
  // until those data are read.
  if (sprm.sprm == TSprm::kPNLvlAnm) {
    const std::uint32_t level = sprm.Byte();
    // Levels 1 to 9 become 0 to 8, and other values 0. After 12 the numbering data that follow are
    // dropped once, through the flag tested below.
    SetAttr(format, kParListLevel,
            level >= 1 && level <= 9
                ? std::min<std::int32_t>(static_cast<std::int32_t>(level) - 1, 8)
                : 0);
    if (level == 12) ignoreNextAnld_ = true;
    return;
  }
  if (ignoreNextAnld_) {
    ignoreNextAnld_ = false;
    return;
  }
  if (doc_.ListDefs.size() >= static_cast<std::size_t>(limits::kMaxReadListDefinitions)) return;
  // The ANLD follows the operand's size byte.
  const std::span<const std::uint8_t> anld =
      sprm.operand.subspan(std::min<std::size_t>(1, sprm.operand.size()));
  const int levelIndex = std::clamp(GetAttrOr(format, kParListLevel, 0), 0, kListLevelCount - 1);
  std::unique_ptr<TAutoList> list = NewAutoList();
  list->flags = levelIndex == 0 ? kListSingleLevel : 0;
  TListLevel& level = list->Level(levelIndex);
  level.charFormat = AllUndefinedCharFormat();
  level.numberingStyle = static_cast<std::int32_t>(ReadU8(anld, 0));
  // The numbers of text bytes before and after the number; both texts lie one behind the other
  // from byte 20. With 2 and 1, the first takes bytes 20 and 21, the second byte 22.
  const std::size_t before = ReadU8(anld, 1);
  const std::size_t after = ReadU8(anld, 2);
  const std::uint32_t flags1 = ReadU8(anld, 3);
  const std::uint32_t flags2 = ReadU8(anld, 4);
  level.numberAlignment = static_cast<std::uint8_t>(std::min<std::uint32_t>(flags1 & 3, 2));
  constexpr std::size_t kTextAt = 20;
  for (std::size_t k = 0; k < before && kTextAt + k < anld.size(); ++k)
    level.textBefore.push_back(static_cast<char>(anld[kTextAt + k]));
  for (std::size_t k = 0; k < after && kTextAt + before + k < anld.size(); ++k)
    level.textAfter.push_back(static_cast<char>(anld[kTextAt + before + k]));
  // Word 6 writes a number followed by nothing but a NUL for "1.".
  if (level.textAfter == std::string(1, '\0')) level.textAfter = ".";
  // The NULs may go only now, since the replacement above recognises its case by the single NUL.
  std::erase(level.textBefore, '\0');
  std::erase(level.textAfter, '\0');
  // One bit tells whether the property is given, another whether it is on. Given but off stores 0,
  // which differs from leaving it undefined: 0x10 in `flags1` without 0x08 in `flags2` turns bold
  // off.
  auto setFrom = [&](std::uint32_t setBit, std::uint32_t valueBit, int slot) {
    if (setBit) level.charFormat[slot] = valueBit ? 1 : 0;
  };
  setFrom(flags1 & 0x10, flags2 & 0x08, kCharBold);
  setFrom(flags1 & 0x20, flags2 & 0x10, kCharItalic);
  setFrom(flags1 & 0x40, flags2 & 0x20, kCharSmallCaps);
  setFrom(flags1 & 0x80, flags2 & 0x40, kCharAllCaps);
  setFrom(flags2 & 0x01, flags2 & 0x80, kCharStrike);
  // The low 3 bits are the underline and the high 5 the color index: 0x31 gives underline 1 and
  // color 6. The underline needs its flag, while the color is taken whenever its index is at most
  // 16.
  const std::uint32_t kulIco = ReadU8(anld, 5);
  if (flags2 & 0x02) level.charFormat[kCharUnderline] = static_cast<std::int32_t>(kulIco & 7);
  if ((kulIco >> 3) <= 16) level.charFormat[kCharColor] = ColorOfIndex(kulIco >> 3);
  if (const std::uint32_t font = ReadU16(anld, 6); font < fonts_.size())
    level.charFormat[kCharFont] = fonts_[font];
  // A size of 0 means none was given, and the attribute stays undefined.
  if (const std::uint32_t size = ReadU16(anld, 8); size != 0)
    level.charFormat[kCharSize] = static_cast<std::int32_t>(size);
  level.startValue = static_cast<std::int32_t>(ReadU16(anld, 10));
  // The indents come from the paragraph as read so far, so that the new level matches the
  // paragraph that defines it.
  CopyAttr(level.parFormat, kParFirstIndent, format);
  CopyAttr(level.parFormat, kParLeftIndent, format);
  // Both parts are joined as bytes and decoded together in the file's code page.
  level.levelText = DecodeCodePage(level.textBefore + level.textAfter, ansiCodePage_);
  // `list` is moved away here, so the reference must come from the list that AddDocumentList
  // returns.
  SetAttr(format, kParList, ctx_.AddDocumentList(std::move(list)).Ref());
}

}  // namespace qm::doc
