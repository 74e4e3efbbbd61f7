// List definitions: nine numbering levels that paragraphs link through their
// paragraph format (list and list level attributes).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/FormatTypes.h"
#include "document/ObjectRefs.h"

namespace qm {

class TPar;
class TShape;


enum TListFlags : std::uint8_t {
  kListSingleLevel = 1,  // every paragraph of the list uses level 0
};

enum TNumberAlignment : std::uint8_t { kNumberLeft = 0, kNumberCentred = 1, kNumberRight = 2 };
enum TFollowChar : std::uint8_t { kFollowTab = 0, kFollowSpace = 1, kFollowNothing = 2 };

struct TListLevel {
  TListLevel();

  std::int32_t startValue = 1;
  std::int32_t numberingStyle = 0;  // numbering style code
  TShape* pictureBullet = nullptr;  // shown instead of the number text; not owned
  TFontFormat charFormat;           // of the number text, laid over the paragraph's
  TParFormat parFormat;             // indents and tab stop of the level
  std::uint8_t numberAlignment = kNumberLeft;
  std::uint8_t followChar = kFollowTab;
  std::uint8_t noRestart = 0;  // does not restart after a higher level
  std::uint8_t legal = 0;      // numbers of all levels shown in arabic digits
  // The number pattern: U+0000..U+0008 stand for the numbers of levels 0..8;
  // a bullet level holds its bullet character.
  std::u16string levelText;
  // Carried for the file formats and copied with the level; the model never
  // reads them.
  std::string textBefore;
  std::string textAfter;
  std::array<std::uint8_t, 12> extra{};
};

// Makes a copy of a picture bullet that belongs to the target document.
using TPictureBulletCopier = std::function<TShape*(const TShape&)>;
// True when two pictures' files have the same size and bytes.
using TSamePictureFiles = std::function<bool(const TShape&, const TShape&)>;

class TAutoList : public TRefTarget {
 public:
  static constexpr TObjectKind kRefKind = TObjectKind::kAutoList;

  // Nine default levels and two empty lists.
  TAutoList();
  TAutoList(const TAutoList&) = delete;
  TAutoList& operator=(const TAutoList&) = delete;

  std::int32_t fileListId = 0;
  std::uint8_t flags = 0;  // TListFlags
  // In document order, the paragraphs numbered by the last renumbering; only
  // the first fillCount entries are current.
  std::vector<TPar*> numberedPars;
  // The override numbers by which a file's paragraphs refer to the list.
  std::vector<std::int32_t> overrideNumbers;
  std::int32_t fillCount = 0;
  // Set by the writers' preparation: the list is written when the mark is 1,
  // under this number.
  std::int32_t writtenMark = 0;
  std::int32_t listNumber = 0;
  std::array<TListLevel, kListLevelCount> levels;

  bool IsSingleLevel() const { return (flags & kListSingleLevel) != 0; }
  // 1 for a single-level list, else 9.
  int UsedLevelCount() const { return IsSingleLevel() ? 1 : kListLevelCount; }
  // The level that serves a paragraph of this level: 0 in a single-level list.
  // A level outside 0..8 is our bug, here and below.
  int EffectiveLevel(int level) const;
  TListLevel& Level(int level);
  const TListLevel& Level(int level) const;

  // Copies the flags and the nine levels (texts copied, picture bullets shared).
  void Assign(const TAutoList& source);
  // Assign, then the picture bullets of the used levels become copies made
  // for the target document; those of unused levels are dropped.
  void AssignFor(const TAutoList& source, const TPictureBulletCopier& copyForDocument);

  // 2 for a nine-level list; a single-level list: 0 bullets, 1 numbered.
  int Kind() const;
  bool IsBulletLevel(int level) const;
  bool IsNumberedLevel(int level) const;
  bool HasNoNumberedLevel() const;
};

std::unique_ptr<TAutoList> NewAutoList();
std::unique_ptr<TAutoList> NewAutoListFrom(const TAutoList& source);

enum TSameAutoListOptions : int {
  kSameListIgnoreStart = 1,
  kSameListStylesOnly = 2,
};

// The pictures' bytes (what their files hold) are of one size and the same.
bool SamePictureBytes(const TShape& a, const TShape& b);

// Both nil, or both set with pictures whose files are the same.
bool SamePictureBullet(const TShape* a, const TShape* b,
                       const TSamePictureFiles& samePictureFiles = SamePictureBytes);
// The flags and every used level compared, as the options ask.
bool SameAutoList(const TAutoList& a, const TAutoList& b, int options,
                  const TSamePictureFiles& samePictureFiles = SamePictureBytes);

}  // namespace qm
