/*
 * Keeps one working list per kind and applies the dialog's edits to one level of the current one.
 * The record's editing methods reach that level through Edited, so they need a current kind, not
 * the none or mixed state. A level's placeholder is the character whose code is the level's index;
 * number style and level text are kept in step through its presence. Two template arrays remember,
 * per level, the bullet and the numbered form for switching between them.
 */
#include "dialogs/ListFormatDialogRecord.h"

#include <algorithm>

#include "core/AttrAccess.h"
#include "core/text/CharClasses.h"
#include "dialogs/LevelTextEdit.h"
#include "document/NumberFormats.h"

namespace qm {

namespace {

// Placeholders count as non-word characters where a number is placed.
bool ListTextNonWord(char16_t c) { return IsLevelPlaceholder(c) || !IsWordChar(c); }

}  // namespace

std::u16string LevelTextForStyle(std::u16string_view text, int level, std::int32_t style) {
  const auto own = static_cast<char16_t>(level);
  std::u16string result(text);
  // Every occurrence goes, so a text without a number keeps only its other characters and other
  // levels' placeholders.
  if (style == kNumberingNone) {
    std::erase(result, own);
    return result;
  }
  if (result.find(own) != std::u16string::npos) return result;
  if (!result.empty()) {
    const char16_t last = result.back();
    const std::size_t n = result.size();
    // Placeholders count as non-word here, so at level index 1 a text of level 0's placeholder and
    // "." gets its own placeholder before the full stop.
    if (!IsLevelPlaceholder(last) && !IsWordChar(last) &&
        (n == 1 || ListTextNonWord(result[n - 2]))) {
      result.insert(n - 1, 1, own);
      return result;
    }
  }
  result.push_back(own);
  return result;
}

// Relies on the order of the style constants: those from upper roman to ordinal text form one
// range.
std::int32_t MinimumStartValue(std::int32_t style) {
  return style >= kNumberingUpperRoman && style <= kNumberingOrdinalText ? 1 : 0;
}

// The first-line indent is relative to the left one: 720 and -360 give 360. The undefined marker
// must never enter the sum.
std::int32_t NumberPosition(const TListLevel& level) {
  const std::int32_t left = GetAttrOr(level.parFormat, kParLeftIndent, 0);
  const std::int32_t first = GetAttr(level.parFormat, kParFirstIndent);
  return first == kUndefined ? left : left + first;
}

std::int32_t TextIndent(const TListLevel& level) {
  return GetAttrOr(level.parFormat, kParLeftIndent, 0);
}

// The position is read before the left indent is overwritten. With 720 and -360 the number stands
// at 360; a new indent of 1080 stores -720 and leaves it there.
void SetTextIndent(TListLevel& level, std::int32_t twips) {
  const std::int32_t position = NumberPosition(level);
  SetAttr(level.parFormat, kParLeftIndent, twips);
  SetAttr(level.parFormat, kParFirstIndent, position - twips);
}

void SetNumberPosition(TListLevel& level, std::int32_t twips) {
  const std::int32_t left = TextIndent(level);
  // Writes the left indent back, so an undefined one becomes an explicit 0.
  SetAttr(level.parFormat, kParLeftIndent, left);
  SetAttr(level.parFormat, kParFirstIndent, twips - left);
}

// ---- TListFormatRecord ----

TListFormatRecord::TListFormatRecord(const TAutoList* given, bool mixed, int level,
                                     const std::array<const TAutoList*, 3>& defaults,
                                     const TAutoList& bulletTemplates,
                                     const TAutoList& numberTemplates)
    : bulletTemplates_(bulletTemplates.levels),
      numberTemplates_(numberTemplates.levels),
      level_(std::clamp(level, 0, kListLevelCount - 1)) {
  // A mixed selection has no list to copy, so all three kinds then start from defaults, or from a
  // new list where a default is null.
  const int givenKind = given && !mixed ? given->Kind() : kNoCurrentList;
  for (int kind = 0; kind < 3; ++kind) {
    const TAutoList* source =
        kind == givenKind ? given : defaults[static_cast<std::size_t>(kind)];
    working_[static_cast<std::size_t>(kind)] = source ? NewAutoListFrom(*source) : NewAutoList();
  }
  current_ = mixed ? kMixedCurrentList : givenKind;
  // Only a given, unmixed list can make the current kind outline, so the pointer is not null here.
  if (current_ == kListKindOutline) TakeTemplatesFrom(*given);
}

TAutoList* TListFormatRecord::Current() {
  return current_ >= 0 ? working_[static_cast<std::size_t>(current_)].get() : nullptr;
}

const TAutoList* TListFormatRecord::Current() const {
  return current_ >= 0 ? working_[static_cast<std::size_t>(current_)].get() : nullptr;
}

// The chosen level is kept while a single-level list is current, so returning to the outline list
// finds it again.
int TListFormatRecord::EditedIndex() const {
  const TAutoList* list = Current();
  return list && !list->IsSingleLevel() ? level_ : 0;
}

TListLevel& TListFormatRecord::Edited() { return Current()->Level(EditedIndex()); }

const TListLevel& TListFormatRecord::Edited() const { return Current()->Level(EditedIndex()); }

bool TListFormatRecord::EditsBulletLevel() const {
  return IsBulletStyle(Edited().numberingStyle);
}

void TListFormatRecord::ChooseKind(int kind) { current_ = std::clamp(kind, 0, 2); }

void TListFormatRecord::ChooseLevel(int level) {
  level_ = std::clamp(level, 0, kListLevelCount - 1);
}

void TListFormatRecord::SetLevelType(bool bulleted) {
  // Without this return, a level of the same type would overwrite the other type's template.
  if (bulleted == EditsBulletLevel()) return;
  const auto index = static_cast<std::size_t>(EditedIndex());
  auto& keep = bulleted ? numberTemplates_ : bulletTemplates_;
  const auto& take = bulleted ? bulletTemplates_ : numberTemplates_;
  // The level is stored before it is replaced, and as a whole, indents and font included.
  keep[index] = Edited();
  Edited() = take[index];
}

// Each level replaces only the template of its own type; the other type's template at that index
// stays.
void TListFormatRecord::TakeTemplatesFrom(const TAutoList& outline) {
  for (int i = 0; i < kListLevelCount; ++i) {
    const TListLevel& level = outline.Level(i);
    (IsBulletStyle(level.numberingStyle) ? bulletTemplates_
                                         : numberTemplates_)[static_cast<std::size_t>(i)] = level;
  }
}

void TListFormatRecord::Load(const TAutoList& entry, const TPictureBulletCopier& copyPictures) {
  current_ = entry.Kind();
  if (copyPictures) {
    Working(current_).AssignFor(entry, copyPictures);
  } else {
    Working(current_).Assign(entry);
  }
  if (current_ == kListKindOutline) TakeTemplatesFrom(entry);
}

void TListFormatRecord::SetNumberStyle(std::int32_t style) {
  TListLevel& level = Edited();
  level.numberingStyle = style;
  level.levelText = LevelTextForStyle(level.levelText, EditedIndex(), style);
  // Raises a start value too low for the new style, so 0 becomes 1 for roman, but never lowers
  // one.
  level.startValue = std::max(level.startValue, MinimumStartValue(style));
}

bool TListFormatRecord::SetStartValue(std::int32_t value) {
  TListLevel& level = Edited();
  if (value < MinimumStartValue(level.numberingStyle) || value > kMaxStartValue) return false;
  level.startValue = value;
  return true;
}

void TListFormatRecord::SetLevelText(std::u16string text) {
  TListLevel& level = Edited();
  level.levelText = std::move(text);
  const auto own = static_cast<char16_t>(EditedIndex());
  if (level.levelText.find(own) == std::u16string::npos &&
      level.numberingStyle != kNumberingNone) {
    level.numberingStyle = kNumberingNone;
  }
}

int TListFormatRecord::InsertLevelNumber(int level, int at) {
  TListLevel& edited = Edited();
  std::u16string& text = edited.levelText;
  const auto placeholder = static_cast<char16_t>(level);
  at = std::clamp(at, 0, static_cast<int>(text.size()));
  // With the placeholder at 0 in "#." and `at` 2, erasing gives "." and shifts `at` to 1;
  // inserting gives ".#" and the caret returns as 2.
  const std::size_t found = text.find(placeholder);
  if (found != std::u16string::npos) {
    text.erase(found, 1);
    if (static_cast<int>(found) < at) --at;
  }
  if (static_cast<int>(text.size()) >= kMaxLevelTextLength) return at;
  text.insert(static_cast<std::size_t>(at), 1, placeholder);
  const auto own = static_cast<char16_t>(EditedIndex());
  // The level's own placeholder needs a number to show, so a level without one becomes decimal.
  if (edited.numberingStyle == kNumberingNone && text.find(own) != std::u16string::npos)
    edited.numberingStyle = kNumberingDecimal;
  return at + 1;
}

}  // namespace qm
