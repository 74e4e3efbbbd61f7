#include "document/AutoLists.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/AttrAccess.h"
#include "core/Errors.h"
#include "core/Formats.h"
#include "document/NumberFormats.h"
#include "document/Shapes.h"

namespace qm {
namespace {

constexpr std::int32_t kBullet = kNumberingFirstBullet;

// Picture files are told apart by a property standing in for the file.
bool SameTestPicture(const TShape& a, const TShape& b) {
  // Shapes on which property 1 was never set read alike, so they count as the same picture; tests
  // that need different pictures must set it.
  return a.props.Get(1, 0) == b.props.Get(1, 0);
}

bool Same(const TAutoList& a, const TAutoList& b, int options = 0) {
  return SameAutoList(a, b, options, SameTestPicture);
}

TEST(AutoLists, NewListHasNineDefaultLevelsAndEmptyLists) {
  auto list = NewAutoList();
  // The list's reference must lead back to this very object.
  EXPECT_EQ(ObjectFromRef<TAutoList>(list->Ref()), list.get());
  EXPECT_EQ(list->flags, 0);
  EXPECT_TRUE(list->numberedPars.empty());
  EXPECT_TRUE(list->overrideNumbers.empty());
  for (const TListLevel& level : list->levels) {
    EXPECT_EQ(level.startValue, 1);
    // Style 0 counts as numbered, not as a bullet, as KindAndLevelQueries shows.
    EXPECT_EQ(level.numberingStyle, 0);
    EXPECT_EQ(level.pictureBullet, nullptr);
    // Both formats start with every attribute undefined, so a new level carries no formatting of
    // its own.
    EXPECT_TRUE(SameCharFormat(level.charFormat, AllUndefinedCharFormat()));
    EXPECT_TRUE(SameParFormat(level.parFormat, AllUndefinedParFormat()));
    EXPECT_EQ(level.numberAlignment, kNumberLeft);
    EXPECT_EQ(level.followChar, kFollowTab);
    EXPECT_EQ(level.noRestart, 0);
    EXPECT_EQ(level.legal, 0);
    EXPECT_TRUE(level.levelText.empty());
    EXPECT_TRUE(level.textBefore.empty() && level.textAfter.empty());
    EXPECT_EQ(level.extra, (std::array<std::uint8_t, 12>{}));
  }
}

TEST(AutoLists, LevelIndexOutsideNineLevelsIsAnInternalError) {
  auto list = NewAutoList();
  // The nearest values on either side of the valid 0 to 8, then the largest integer and the
  // undefined marker.
  for (int bad : {-1, 9, 0x7FFFFFFF, kUndefined}) {
    EXPECT_THROW(list->Level(bad), EInternalError) << bad;
    EXPECT_THROW(list->IsBulletLevel(bad), EInternalError) << bad;
    EXPECT_THROW(list->IsNumberedLevel(bad), EInternalError) << bad;
  }
  list->flags = kListSingleLevel;  // levels 1..8 are answered by level 0, but 9 is still wrong
  EXPECT_EQ(list->EffectiveLevel(8), 0);
  // The flag must not hide a bad index: the range is checked even though level 0 would answer for
  // every valid one.
  EXPECT_THROW(list->EffectiveLevel(9), EInternalError);
}

TEST(AutoLists, KindAndLevelQueries) {
  struct Case {
    const char* name;
    std::uint8_t flags;
    std::int32_t level0Style;
    std::int32_t level5Style;
    // 0 is a single-level bullet list, 1 a single-level numbered list, and 2 any list of nine
    // levels, whatever their styles.
    int kind;
    // With the single-level flag, level 5 is answered by level 0: the third row stores the
    // numbered style 0 in level 5 and still expects a bullet.
    bool level5IsBullet;
  };
  const Case cases[] = {
      {"nine levels, bullets", 0, kBullet, kBullet, 2, true},
      {"nine levels, level 5 numbered", 0, kBullet, 0, 2, false},
      {"single level, bullet", kListSingleLevel, kBullet, 0, 0, true},
      {"single level, numbered", kListSingleLevel, 3, kBullet, 1, false},
      {"single level, no number (255) counts as numbered", kListSingleLevel, kNumberingNone,
       kBullet, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto list = NewAutoList();
    list->flags = c.flags;
    list->Level(0).numberingStyle = c.level0Style;
    list->Level(5).numberingStyle = c.level5Style;
    EXPECT_EQ(list->Kind(), c.kind);
    EXPECT_EQ(list->IsBulletLevel(5), c.level5IsBullet);
    EXPECT_EQ(list->IsNumberedLevel(5), !c.level5IsBullet);
  }
}

TEST(AutoLists, HasNoNumberedLevelLooksAtUsedLevelsOnly) {
  auto list = NewAutoList();
  for (TListLevel& level : list->levels) level.numberingStyle = kBullet;
  EXPECT_TRUE(list->HasNoNumberedLevel());
  // The last level is enough to make a nine-level list numbered.
  list->Level(8).numberingStyle = kNumberingLowerRoman;
  EXPECT_FALSE(list->HasNoNumberedLevel());
  // Now only level 0 counts, and it is still a bullet, so the roman level 8 no longer matters.
  list->flags = kListSingleLevel;
  EXPECT_TRUE(list->HasNoNumberedLevel());
  // A level without a number is still no bullet, so it counts as numbered here too.
  list->Level(0).numberingStyle = kNumberingNone;
  EXPECT_FALSE(list->HasNoNumberedLevel());
}

// A list whose every copied member differs from the defaults.
std::unique_ptr<TAutoList> FilledList(TShape* bullet) {
  auto list = NewAutoList();
  list->flags = kListSingleLevel | 0x10;
  // Start value, indent and level text depend on the level, so levels copied to the wrong place
  // would show: level 2 starts at 5 and is indented by 1080.
  for (int i = 0; i < kListLevelCount; ++i) {
    TListLevel& level = list->Level(i);
    level.startValue = 3 + i;
    level.numberingStyle = i == 0 ? kBullet : kNumberingUpperLetter;
    // Every level gets the caller's own pointer; no shape is made here.
    level.pictureBullet = bullet;
    SetDefaultCharFormat(level.charFormat);
    level.charFormat[kCharBold] = 1;
    SetAttr(level.parFormat, kParLeftIndent, 360 * (i + 1));
    level.numberAlignment = kNumberRight;
    level.followChar = kFollowSpace;
    level.noRestart = 1;
    level.legal = 1;
    // The level index itself is stored as a character, followed by a full stop, so level 2 holds
    // the character with code 2 and not the digit.
    level.levelText = std::u16string(1, static_cast<char16_t>(i)) + u".";
    level.textBefore = "(";
    level.textAfter = ")";
    level.extra[11] = 7;
  }
  return list;
}

TEST(AutoLists, AssignCopiesFlagsAndLevelsButNotTheListsBookkeeping) {
  TShape bullet;
  auto source = FilledList(&bullet);
  // These five members are set away from their defaults so that the checks below would notice if
  // Assign copied them.
  source->fileListId = 77;
  source->overrideNumbers = {1, 2};
  source->fillCount = 2;
  source->writtenMark = 1;
  source->listNumber = 4;

  auto target = NewAutoList();
  target->Assign(*source);
  EXPECT_EQ(target->flags, source->flags);
  EXPECT_TRUE(Same(*target, *source));
  // Same looks only at level 0 of these single-level lists and ignores the carried text and bytes,
  // so the nine levels are checked here directly.
  for (int i = 0; i < kListLevelCount; ++i) {
    EXPECT_EQ(target->Level(i).pictureBullet, &bullet);  // shared, not copied
    EXPECT_EQ(target->Level(i).textBefore, "(");
    EXPECT_EQ(target->Level(i).extra, source->Level(i).extra);
  }
  EXPECT_EQ(target->fileListId, 0);
  EXPECT_TRUE(target->overrideNumbers.empty());
  EXPECT_EQ(target->fillCount, 0);
  EXPECT_EQ(target->writtenMark, 0);
  EXPECT_EQ(target->listNumber, 0);

  // The level text must be the target's own: changing it may not reach the source.
  target->Level(2).levelText = u"changed";
  EXPECT_EQ(source->Level(2).levelText, std::u16string(1, u'\x02') + u".");

  // A list made from another has equal content but a reference of its own.
  auto fresh = NewAutoListFrom(*source);
  EXPECT_NE(fresh->Ref(), source->Ref());
  EXPECT_TRUE(Same(*fresh, *source));
}

TEST(AutoLists, AssignForCopiesPictureBulletsOfUsedLevelsIntoTheDocument) {
  TShape sourceBullet;
  std::vector<std::unique_ptr<TShape>> madeForDocument;
  // The vector owns the shapes and the list gets plain pointers. These stay valid as the vector
  // grows, because only the owning pointers move.
  const TPictureBulletCopier copier = [&](const TShape& original) {
    EXPECT_EQ(&original, &sourceBullet);
    madeForDocument.push_back(std::make_unique<TShape>());
    return madeForDocument.back().get();
  };

  auto nineLevels = FilledList(&sourceBullet);
  // Without the single-level flag all nine levels are in use. Level 4 has no picture, so the
  // copier is called 9 - 1 = 8 times.
  nineLevels->flags = 0;
  nineLevels->Level(4).pictureBullet = nullptr;
  auto target = NewAutoList();
  target->AssignFor(*nineLevels, copier);
  EXPECT_EQ(madeForDocument.size(), 8u);
  for (int i = 0; i < kListLevelCount; ++i) {
    const TShape* bullet = target->Level(i).pictureBullet;
    if (i == 4) {
      EXPECT_EQ(bullet, nullptr);
    } else {
      EXPECT_NE(bullet, nullptr);
      EXPECT_NE(bullet, &sourceBullet);
    }
  }

  // This destroys the shapes the target still points to, so its bullets may not be read until the
  // next AssignFor has replaced them.
  madeForDocument.clear();
  auto singleLevel = FilledList(&sourceBullet);
  target->AssignFor(*singleLevel, copier);
  ASSERT_EQ(madeForDocument.size(), 1u);
  EXPECT_EQ(target->Level(0).pictureBullet, madeForDocument[0].get());
  // Unused levels end up without a picture; they neither keep the old pointer nor share the
  // source's, as they would after Assign.
  for (int i = 1; i < kListLevelCount; ++i) EXPECT_EQ(target->Level(i).pictureBullet, nullptr);
}

TEST(AutoLists, SamePictureBulletComparesFilesOfTwoPictures) {
  TShape a, b, c;
  a.props.Set(1, 10);
  b.props.Set(1, 10);
  c.props.Set(1, 11);
  // Two missing pictures are equal, and one missing picture differs from any present one. The
  // comparer takes references, so these cases must be settled without it.
  EXPECT_TRUE(SamePictureBullet(nullptr, nullptr, SameTestPicture));
  EXPECT_FALSE(SamePictureBullet(&a, nullptr, SameTestPicture));
  EXPECT_FALSE(SamePictureBullet(nullptr, &a, SameTestPicture));
  EXPECT_TRUE(SamePictureBullet(&a, &b, SameTestPicture));
  EXPECT_FALSE(SamePictureBullet(&a, &c, SameTestPicture));
}

TEST(AutoLists, PictureBulletsCompareByTheirBytes) {
  TShape a, b, c;
  const std::vector<std::uint8_t> bytes{1, 2, 3};
  // The first two shapes hold equal bytes under different kinds and still match; the third differs
  // only by one more byte at the end.
  a.graphic.AttachData(kGraphicMetafile, bytes);
  b.graphic.AttachData(kGraphicPng, bytes);
  c.graphic.AttachData(kGraphicMetafile, std::vector<std::uint8_t>{1, 2, 3, 0});
  EXPECT_TRUE(SamePictureBullet(&a, &b));
  EXPECT_FALSE(SamePictureBullet(&a, &c));

  auto first = NewAutoList();
  auto second = NewAutoList();
  // New lists have nine levels in use, so a picture on level 4 takes part in the comparison.
  first->Level(4).pictureBullet = &a;
  second->Level(4).pictureBullet = &b;
  EXPECT_TRUE(SameAutoList(*first, *second, 0));
  second->Level(4).pictureBullet = &c;
  EXPECT_FALSE(SameAutoList(*first, *second, 0));
}

TEST(AutoLists, SameAutoListFindsEveryComparedDifference) {
  TShape otherPicture;
  otherPicture.props.Set(1, 99);
  struct Case {
    const char* name;
    std::function<void(TListLevel&)> change;
    // The three expectations belong to no option, kSameListIgnoreStart and kSameListStylesOnly. A
    // changed start value, for example, counts only without options, while a changed numbering
    // style counts under all three.
    bool differsByDefault;
    bool differsIgnoringStart;
    bool differsComparingStyles;
  };
  const Case cases[] = {
      {"numbering style", [](TListLevel& l) { l.numberingStyle = kNumberingLowerRoman; }, true,
       true, true},
      {"start value", [](TListLevel& l) { l.startValue = 40; }, true, false, false},
      {"character format", [](TListLevel& l) { l.charFormat[kCharItalic] = 1; }, true, true, false},
      {"paragraph format", [](TListLevel& l) { SetAttr(l.parFormat, kParFirstIndent, -360); }, true,
       true, false},
      {"number alignment", [](TListLevel& l) { l.numberAlignment = kNumberCentred; }, true, true,
       false},
      {"level text", [](TListLevel& l) { l.levelText += u")"; }, true, true, false},
      {"follow character", [](TListLevel& l) { l.followChar = kFollowNothing; }, true, true, false},
      {"no restart", [](TListLevel& l) { l.noRestart = 0; }, true, true, false},
      {"legal numbering", [](TListLevel& l) { l.legal = 0; }, true, true, false},
      {"picture bullet removed", [](TListLevel& l) { l.pictureBullet = nullptr; }, true, true,
       false},
      {"picture bullet of another file", [&](TListLevel& l) { l.pictureBullet = &otherPicture; },
       true, true, false},
      {"text before (carried only)", [](TListLevel& l) { l.textBefore = "x"; }, false, false,
       false},
      {"text after (carried only)", [](TListLevel& l) { l.textAfter = "x"; }, false, false, false},
      {"further bytes (carried only)", [](TListLevel& l) { l.extra[0] = 1; }, false, false, false},
  };
  // Two shapes with the same property value: the lists never hold the same pointer, so equal
  // bullets must be found through the comparer.
  TShape picture, samePictureElsewhere;
  picture.props.Set(1, 5);
  samePictureElsewhere.props.Set(1, 5);
  auto base = FilledList(&picture);
  // The flag FilledList sets has to go from both lists, or the changes at level 8 would not be
  // compared.
  base->flags = 0;
  for (const Case& c : cases) {
    for (int level : {0, 8}) {
      SCOPED_TRACE(std::string(c.name) + " at level " + std::to_string(level));
      // Built anew each time, so exactly one change separates the two lists.
      auto other = FilledList(&samePictureElsewhere);
      other->flags = 0;
      c.change(other->Level(level));
      EXPECT_EQ(Same(*base, *other), !c.differsByDefault);
      EXPECT_EQ(Same(*base, *other, kSameListIgnoreStart), !c.differsIgnoringStart);
      EXPECT_EQ(Same(*base, *other, kSameListStylesOnly), !c.differsComparingStyles);
      // Swapping the two lists may not change the answer.
      EXPECT_EQ(Same(*other, *base), !c.differsByDefault);
    }
  }
}

TEST(AutoLists, SameAutoListComparesFlagsAndOnlyTheUsedLevels) {
  TShape picture;
  auto a = FilledList(&picture);
  auto b = FilledList(&picture);
  b->Level(3).numberingStyle = kNumberingLowerLetter;
  b->Level(3).startValue = 9;
  EXPECT_TRUE(Same(*a, *b));  // single-level lists: level 3 is not used
  // Only one list is single-level now. The flags count even when both lenient options are given.
  b->flags &= ~kListSingleLevel;
  EXPECT_FALSE(Same(*a, *b, kSameListStylesOnly | kSameListIgnoreStart));
  // The flags agree again, but level 3 is now in use, and its lower-case style differs from the
  // upper-case one of the other list.
  a->flags &= ~kListSingleLevel;
  EXPECT_FALSE(Same(*a, *b, kSameListStylesOnly));
  // The file's list id is not compared, so once level 3 is copied over, the lists are the same
  // despite it.
  b->fileListId = 5;
  b->Level(3) = a->Level(3);
  EXPECT_TRUE(Same(*a, *b));
}

}  // namespace
}  // namespace qm
