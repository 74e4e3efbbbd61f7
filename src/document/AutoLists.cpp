// List definitions: levels, copying and comparison.
#include "document/AutoLists.h"

#include "core/Errors.h"
#include "core/Formats.h"
#include "document/NumberFormats.h"
#include "document/Shapes.h"

namespace qm {
namespace {

void CheckLevel(int level) {
  Check(level >= 0 && level < kListLevelCount, "list level out of range");
}

// Compares what shapes the number. The styles-only option returns before the start values are
// looked at, so it outweighs the ignore-start option. The texts before and after and the extra
// bytes take no part, so levels differing only there count as the same.
bool SameLevel(const TListLevel& a, const TListLevel& b, int options,
               const TSamePictureFiles& samePictureFiles) {
  if (a.numberingStyle != b.numberingStyle) return false;
  if (options & kSameListStylesOnly) return true;
  if (!(options & kSameListIgnoreStart) && a.startValue != b.startValue) return false;
  return a.charFormat.slots == b.charFormat.slots && a.parFormat.bytes == b.parFormat.bytes &&
         a.numberAlignment == b.numberAlignment && a.levelText == b.levelText &&
         a.followChar == b.followChar && a.noRestart == b.noRestart && a.legal == b.legal &&
         SamePictureBullet(a.pictureBullet, b.pictureBullet, samePictureFiles);
}

}  // namespace

TListLevel::TListLevel()
    : charFormat(AllUndefinedCharFormat()), parFormat(AllUndefinedParFormat()) {}

TAutoList::TAutoList() : TRefTarget(kRefKind) {}

int TAutoList::EffectiveLevel(int level) const {
  CheckLevel(level);
  // The range is checked for single-level lists too: level 5 is served by level 0, but level 9 is
  // an error in both sorts of list.
  return IsSingleLevel() ? 0 : level;
}

TListLevel& TAutoList::Level(int level) {
  CheckLevel(level);
  return levels[static_cast<std::size_t>(level)];
}

const TListLevel& TAutoList::Level(int level) const {
  CheckLevel(level);
  return levels[static_cast<std::size_t>(level)];
}

// Only the definition is copied. The list id, numbered paragraphs, override numbers and writing
// marks stay those of this list.
void TAutoList::Assign(const TAutoList& source) {
  flags = source.flags;
  levels = source.levels;
}

void TAutoList::AssignFor(const TAutoList& source, const TPictureBulletCopier& copyForDocument) {
  // Assign comes first because it brings over the flags, on which UsedLevelCount below depends,
  // and the shared bullet pointers that the loop then replaces.
  Assign(source);
  for (int i = 0; i < kListLevelCount; ++i) {
    TShape*& bullet = levels[static_cast<std::size_t>(i)].pictureBullet;
    if (!bullet) continue;
    // A shape of the source's document must not stay referenced from here,
    // used level or not.
    bullet = i < UsedLevelCount() ? copyForDocument(*bullet) : nullptr;
  }
}

int TAutoList::Kind() const {
  if (!IsSingleLevel()) return 2;
  // Any style that is not a bullet gives 1 here, without asking IsNumberStyle; IsNumberedLevel is
  // the stricter test.
  return IsBulletLevel(0) ? 0 : 1;
}

bool TAutoList::IsBulletLevel(int level) const {
  return IsBulletStyle(Level(EffectiveLevel(level)).numberingStyle);
}

bool TAutoList::IsNumberedLevel(int level) const {
  return IsNumberStyle(Level(EffectiveLevel(level)).numberingStyle);
}

bool TAutoList::HasNoNumberedLevel() const {
  // Only levels in use count: a single-level list is judged by level 0, whatever its other eight
  // hold.
  for (int i = 0; i < UsedLevelCount(); ++i) {
    if (IsNumberedLevel(i)) return false;
  }
  return true;
}

std::unique_ptr<TAutoList> NewAutoList() { return std::make_unique<TAutoList>(); }

std::unique_ptr<TAutoList> NewAutoListFrom(const TAutoList& source) {
  auto list = NewAutoList();
  list->Assign(source);
  return list;
}

bool SamePictureBytes(const TShape& a, const TShape& b) { return a.graphic.SameBytes(b.graphic); }

bool SamePictureBullet(const TShape* a, const TShape* b,
                       const TSamePictureFiles& samePictureFiles) {
  // With one pointer null the comparison is false, with both null true, so the callback below
  // always gets two real shapes.
  if (!a || !b) return a == b;
  // The same shape needs no comparison of picture bytes.
  return a == b || samePictureFiles(*a, *b);
}

bool SameAutoList(const TAutoList& a, const TAutoList& b, int options,
                  const TSamePictureFiles& samePictureFiles) {
  // Equal flags mean equal numbers of used levels, so the count taken from the first list holds
  // for the second.
  if (a.flags != b.flags) return false;
  for (int i = a.UsedLevelCount() - 1; i >= 0; --i) {
    if (!SameLevel(a.Level(i), b.Level(i), options, samePictureFiles)) return false;
  }
  return true;
}

}  // namespace qm
