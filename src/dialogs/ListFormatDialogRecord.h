// What the list format dialog edits, without widgets: three working lists
// (bulleted, numbered, outline), the current one and its level, the level
// templates behind the level-type switch, and the rules by which the number
// style, the level text, the indents and the start value follow each other.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "document/AutoLists.h"
#include "ui/commands/ListGallery.h"

namespace qm {

// The current list is none, or the selection holds several lists or listed
// and unlisted text.
inline constexpr int kNoCurrentList = -1;
inline constexpr int kMixedCurrentList = -2;

inline constexpr std::int32_t kMaxStartValue = 32767;

// The level text after choosing a numbering style: the level's own
// placeholder is added where a number belongs ("." -> "#.", "()" -> "(#)",
// "a." -> "a.#"), or removed for no number at all.
std::u16string LevelTextForStyle(std::u16string_view text, int level, std::int32_t style);

// The least start value the numbering style can show (roman and letters
// start at 1).
std::int32_t MinimumStartValue(std::int32_t style);

// The number position (left + first-line indent) and the left indent of a
// level; an undefined first-line indent leaves the left indent alone.
std::int32_t NumberPosition(const TListLevel& level);
std::int32_t TextIndent(const TListLevel& level);
// A new left indent keeps the number where it was; a new number position
// moves only the first-line indent.
void SetTextIndent(TListLevel& level, std::int32_t twips);
void SetNumberPosition(TListLevel& level, std::int32_t twips);

class TListFormatRecord {
 public:
  // `given` (may be none) is copied into the working list of its kind; the
  // others start from the kinds' defaults. The templates are the bullet and
  // numbered levels the level-type switch swaps in.
  TListFormatRecord(const TAutoList* given, bool mixed, int level,
                    const std::array<const TAutoList*, 3>& defaults,
                    const TAutoList& bulletTemplates, const TAutoList& numberTemplates);

  // kNoCurrentList, kMixedCurrentList or a kind.
  int CurrentKind() const { return current_; }
  TAutoList* Current();
  const TAutoList* Current() const;
  TAutoList& Working(int kind) { return *working_[static_cast<std::size_t>(kind)]; }
  int CurrentLevel() const { return level_; }
  // The level the controls edit: 0 in a single-level list.
  TListLevel& Edited();
  const TListLevel& Edited() const;
  int EditedIndex() const;
  bool EditsBulletLevel() const;

  void ChooseKind(int kind);
  void ChooseNoList() { current_ = kNoCurrentList; }
  void ChooseLevel(int level);
  // Keeps the level the user had under the other type for switching back.
  void SetLevelType(bool bulleted);
  // An outline list loaded or associated: its levels become the templates.
  void TakeTemplatesFrom(const TAutoList& outline);
  // Copies a list (a gallery entry) into the working list of its kind,
  // which becomes current; with a copier its picture bullets are copied too.
  void Load(const TAutoList& entry, const TPictureBulletCopier& copyPictures = {});

  void SetNumberStyle(std::int32_t style);
  // False when the value is outside what the style can start at.
  bool SetStartValue(std::int32_t value);
  // The level's own placeholder gone from an edited text takes the number
  // away.
  void SetLevelText(std::u16string text);
  // Moves the level's placeholder to `at` (an index in the text before the
  // move); the caret after it.
  int InsertLevelNumber(int level, int at);

 private:
  std::array<std::unique_ptr<TAutoList>, 3> working_;
  std::array<TListLevel, kListLevelCount> bulletTemplates_;
  std::array<TListLevel, kListLevelCount> numberTemplates_;
  int current_ = kNoCurrentList;
  int level_ = 0;
};

}  // namespace qm
