/*
 * Checks style lists from single records to whole imports: how a style's effective format is
 * merged down its based-on chain, how lookups, deletion and renaming treat a list, and how styles
 * pass from one list to another. Styles refer to each other by index in their list, so deleting
 * and importing must rewrite `basedOn` and `nextStyle`. Chains may loop, as a file can hold such
 * links, and each walk over them has to end. The tests share the process-wide StyleManager() and
 * interface texts, so a test that changes these puts them back before its checks.
 */
#include "core/Styles.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>

#include "core/AttrAccess.h"
#include "core/Errors.h"
#include "core/Formats.h"
#include "core/TextLocalization.h"
#include "core/text/Unicode.h"
#include "support/ScriptedUserInterface.h"

namespace qm {
namespace {

// Adds a style with equal name and display name. The returned reference is used after later
// additions, so the list must not move its styles as it grows. `basedOn` may name a style not yet
// added, which is how the cycles are made.
TStyle& AddStyle(TStyleList& list, std::u16string name, int basedOn = -1) {
  TStyle& style = list.AddNewStyle();
  style.name = name;
  // The copy into `name` has to come first, as the move leaves the argument without its text.
  style.displayName = std::move(name);
  style.basedOn = basedOn;
  return style;
}

std::pair<std::int32_t, std::int32_t> Indents(const TParFormat& format) {
  return {GetAttr(format, kParFirstIndent), GetAttr(format, kParLeftIndent)};
}

// ---- Effective formats --------------------------------------------------------------

TEST(ResolveStyleFormat, AppliesTheChainFromTheRootDown) {
  // Three styles on one another: 0 Normal, 1 Middle, 2 Style. Size is set at each level as 20, 28
  // and 32, so the result shows which level wins.
  TStyleList list;
  TStyle& normal = AddStyle(list, u"Normal");
  normal.charFormat[kCharSize] = 20;
  normal.charFormat[kCharItalic] = 1;
  SetAttr(normal.parFormat, kParSpaceAfter, 100);
  TStyle& middle = AddStyle(list, u"Middle", 0);
  middle.charFormat[kCharBold] = 1;
  middle.charFormat[kCharSize] = 28;
  SetAttr(middle.parFormat, kParAlignment, 1);
  TStyle& style = AddStyle(list, u"Style", 1);
  style.charFormat[kCharSize] = 32;
  style.charFormat[kCharLanguage] = 1031;

  TFontFormat c;
  TParFormat p;
  ResolveStyleFormat(style, &c, &p, 0);
  EXPECT_EQ(c[kCharSize], 32);           // the style's own
  EXPECT_EQ(c[kCharBold], 1);            // kept from the middle style
  EXPECT_EQ(c[kCharItalic], 1);          // from the root
  EXPECT_EQ(c[kCharColor], kAutoColor);  // from the defaults
  // Without kResolveKeepLanguage the language is left undefined even though the style itself sets
  // 1031.
  EXPECT_EQ(c[kCharLanguage], kUndefined);
  EXPECT_EQ(GetAttr(p, kParAlignment), 1);
  EXPECT_EQ(GetAttr(p, kParSpaceAfter), 100);
  // The paragraph format carries the index of the style being resolved, not that of a base.
  EXPECT_EQ(GetAttr(p, kParStyle), 2);
  // A style without an outline level resolves to 9 when the merge starts from the defaults.
  EXPECT_EQ(GetAttr(p, kParOutlineLevel), 9);
  EXPECT_EQ(GetAttr(p, kParListLevel), 0);
  EXPECT_EQ(GetAttr(p, kParWidowControl), 0);
  // The defaults do not fill these two, so they stay undefined even with options 0.
  EXPECT_EQ(GetAttr(p, kParTableLevel), kUndefined);
  EXPECT_EQ(GetAttr(p, kParCollapsed), kUndefined);

  // Starts from undefined values instead of the defaults, so what no style in the chain sets stays
  // undefined. The outputs are used again on purpose: the colour from the call before must not
  // survive.
  ResolveStyleFormat(style, &c, &p, kResolveFromUndefined | kResolveKeepLanguage);
  EXPECT_EQ(c[kCharLanguage], 1031);
  EXPECT_EQ(c[kCharColor], kUndefined);
  EXPECT_EQ(GetAttr(p, kParOutlineLevel), kUndefined);
  EXPECT_EQ(GetAttr(p, kParListLevel), kUndefined);
  EXPECT_EQ(GetAttr(p, kParLineSpacing), kUndefined);

  ResolveStyleFormat(style, nullptr, &p, 0);  // either output may be left out
  ResolveStyleFormat(style, &c, nullptr, 0);
}

TEST(ResolveStyleFormat, OutlineLevelAndListAreNotInherited) {
  TStyleList list;
  TStyle& heading = AddStyle(list, u"Heading");
  SetAttr(heading.parFormat, kParOutlineLevel, 2);
  SetAttr(heading.parFormat, kParList, 7);
  SetAttr(heading.parFormat, kParListLevel, 3);
  // Sets nothing itself, so anything it shows beyond the defaults would have leaked from the
  // heading.
  TStyle& child = AddStyle(list, u"Child", 0);

  TParFormat p;
  ResolveStyleFormat(child, nullptr, &p, 0);
  EXPECT_EQ(GetAttr(p, kParOutlineLevel), 9);
  EXPECT_EQ(GetAttr(p, kParList), 0);
  EXPECT_EQ(GetAttr(p, kParListLevel), 0);

  // Resolved directly, the heading keeps its own three values: they are dropped from bases, not
  // from the style asked for.
  ResolveStyleFormat(heading, nullptr, &p, 0);
  EXPECT_EQ(GetAttr(p, kParOutlineLevel), 2);
  EXPECT_EQ(GetAttr(p, kParList), 7);
  EXPECT_EQ(GetAttr(p, kParListLevel), 3);
}

TEST(ResolveStyleFormat, IndentsMergeAsAPair) {
  constexpr std::int32_t U = kUndefined;
  struct Case {
    std::int32_t baseFirst, baseLeft, first, left;  // base style, then the style
    std::int32_t wantFirst, wantLeft;
  };
  // A negative first indent hangs, and its size is part of the left indent. Setting one of the two
  // takes the old hang out and puts the new one in: base -360/1080 with first -240 gives 1080 -
  // 360 + 240 = 960. In the last row 32000 + 2000 = 34000 is cut to 32767.
  const Case cases[] = {
      {-360, 1080, -240, 720, -240, 720},  // the style sets both
      {U, U, -360, U, -360, U},            // nothing to adjust: both taken
      {-360, 720, U, 1440, -360, 1800},    // a hanging first line keeps its place
      {200, 720, U, 1440, 200, 1440},      // a positive first line does not
      {U, 720, U, 1440, U, 1440},          // undefined first line counts as 0
      {0, 720, -360, U, -360, 1080},       // new hanging indent moves the left indent
      {-360, 1080, 200, U, 200, 720},      // the old hanging indent is undone first
      {-360, 1080, -240, U, -240, 960},   {-360, U, -240, U, -240, U},  // no left indent to adjust
      {-2000, 0, U, 32000, -2000, 32767},  // kept within the 16-bit attribute
  };
  for (const Case& c : cases) {
    TStyleList list;
    TStyle& base = AddStyle(list, u"Base");
    SetAttr(base.parFormat, kParFirstIndent, c.baseFirst);
    SetAttr(base.parFormat, kParLeftIndent, c.baseLeft);
    TStyle& style = AddStyle(list, u"Style", 0);
    SetAttr(style.parFormat, kParFirstIndent, c.first);
    SetAttr(style.parFormat, kParLeftIndent, c.left);
    TParFormat p;
    // Starting from undefined keeps an indent that neither style sets apart from one that is 0.
    ResolveStyleFormat(style, nullptr, &p, kResolveFromUndefined);
    EXPECT_EQ(Indents(p), std::make_pair(c.wantFirst, c.wantLeft))
        << "base " << c.baseFirst << "/" << c.baseLeft << ", style " << c.first << "/" << c.left;
  }
}

TEST(ResolveStyleFormat, StopsAtABasedOnCycle) {
  TStyleList list;
  // A and B are based on each other and disagree on bold, so the check below shows that A's own
  // value is applied after B's.
  TStyle& a = AddStyle(list, u"A", 1);
  a.charFormat[kCharBold] = 1;
  TStyle& b = AddStyle(list, u"B", 0);
  b.charFormat[kCharBold] = 0;
  b.charFormat[kCharItalic] = 1;
  TStyle& self = AddStyle(list, u"Self", 2);
  self.charFormat[kCharSize] = 40;

  TFontFormat c;
  ResolveStyleFormat(a, &c, nullptr, kResolveFromUndefined);
  EXPECT_EQ(c[kCharBold], 1);
  // The italic comes from B, so the cycle stops the walk only after the base has been merged once.
  EXPECT_EQ(c[kCharItalic], 1);
  ResolveStyleFormat(self, &c, nullptr, kResolveFromUndefined);
  EXPECT_EQ(c[kCharSize], 40);

  std::vector<int> chain;
  list.GetBaseChain(0, chain);
  // The chain leaves out the style it starts from and ends where it would return to it: A gives
  // just B, and a style based on itself gives nothing.
  EXPECT_EQ(chain, std::vector<int>{1});
  chain.clear();
  list.GetBaseChain(2, chain);
  EXPECT_TRUE(chain.empty());
}

// The resolver keeps each chain's merge; every style, in any order, resolves
// as ResolveStyleFormat resolves it alone, cycles and self-bases included.
TEST(ResolveStyleFormat, TheResolverOfAWholeListGivesWhatEachStyleResolvesTo) {
  TStyleList list;
  // 0 <- 1 <- 2 <- 3, a cycle 4 -> 5 -> 6 -> 4 with 7 leading into it, 8 based on itself.
  const int bases[] = {-1, 0, 1, 2, 5, 6, 4, 4, 8};
  for (int i = 0; i < 9; ++i) {
    TStyle& style = AddStyle(list, u"S" + Utf8ToUtf16(std::to_string(i)), bases[i]);
    // Sizes are set on styles 0, 3 and 6 and left indents on 1 and 5, so some values are inherited
    // and others overridden along the chains.
    style.charFormat[kCharSize] = i % 3 == 0 ? 20 + i : kUndefined;
    style.charFormat[kCharBold] = i % 2;
    if (i % 4 == 1) SetAttr(style.parFormat, kParLeftIndent, 100 * i);
  }
  for (const unsigned options :
       {0u, unsigned{kResolveFromUndefined}, unsigned{kResolveKeepLanguage}}) {
    // A resolver is made for one set of options, and its kept merges hold for those alone.
    TStyleResolver resolver(list, options);
    // Style 3 comes before its bases and again at the end, and 7 before the cycle it leads into,
    // so the result may not depend on which merges are already kept.
    for (const int i : {3, 0, 7, 5, 8, 2, 6, 1, 4, 3}) {
      TFontFormat alone, kept;
      TParFormat aloneP, keptP;
      ResolveStyleFormat(list[i], &alone, &aloneP, options);
      resolver.Resolve(list[i], &kept, &keptP);
      // Compares the raw storage, so a difference in any attribute shows, not just in those set
      // above.
      EXPECT_EQ(alone.slots, kept.slots) << i;
      EXPECT_EQ(aloneP.bytes, keptP.bytes) << i;
    }
  }
}

TEST(ResolveStyleFormat, BaseOutsideTheListIsAnInternalError) {
  TStyleList list;
  TStyle& style = AddStyle(list, u"A", 5);
  // The base is checked even though both outputs are left out: 5 is no index in a list of one
  // style.
  EXPECT_THROW(ResolveStyleFormat(style, nullptr, nullptr, 0), EInternalError);
}

// Knows list 7 alone and gives the same indents for whatever level is asked. It remembers the
// level, so a test can see what the resolver asked for.
class TFakeListLevels final : public IListLevelFormats {
 public:
  TFakeListLevels() {
    ClearParFormat(level);
    SetAttr(level, kParFirstIndent, -360);
    SetAttr(level, kParLeftIndent, 720);
  }
  const TParFormat* LevelParFormat(std::int32_t listRef, int levelIndex) const override {
    // Noted before the list is looked at, so the level is recorded for an unknown list too; the
    // field is mutable because the method is const.
    askedLevel = levelIndex;
    return listRef == 7 ? &level : nullptr;
  }
  TParFormat level;
  mutable int askedLevel = -1;
};

TEST(ResolveStyleFormat, TakesIndentsFromTheListLevelWhenAsked) {
  TStyleList list;
  TStyle& style = AddStyle(list, u"Numbered");
  // The style's own indents are set to 0 so that they can be told from the level's -360 and 720.
  SetAttr(style.parFormat, kParFirstIndent, 0);
  SetAttr(style.parFormat, kParLeftIndent, 0);
  SetAttr(style.parFormat, kParList, 7);
  SetAttr(style.parFormat, kParListLevel, 2);
  const TFakeListLevels lists;

  TParFormat p;
  ResolveStyleFormat(style, nullptr, &p, 0, &lists);
  EXPECT_EQ(Indents(p), std::make_pair(0, 0));
  // With the flag the level's indents replace even those the style sets itself.
  ResolveStyleFormat(style, nullptr, &p, kResolveListIndents, &lists);
  EXPECT_EQ(Indents(p), std::make_pair(-360, 720));
  EXPECT_EQ(lists.askedLevel, 2);

  SetAttr(style.parFormat, kParListLevel, kUndefined);
  ResolveStyleFormat(style, nullptr, &p, kResolveListIndents, &lists);
  // An undefined level in the style is asked for as level 0.
  EXPECT_EQ(lists.askedLevel, 0);

  SetAttr(style.parFormat, kParList, 8);  // a list that no longer exists
  ResolveStyleFormat(style, nullptr, &p, kResolveListIndents, &lists);
  EXPECT_EQ(Indents(p), std::make_pair(0, 0));

  // The flag needs a source of list levels; asking for list indents without one is an internal
  // error.
  EXPECT_THROW(ResolveStyleFormat(style, nullptr, &p, kResolveListIndents), EInternalError);
}

// ---- Records and lookups ------------------------------------------------------------

TEST(StyleList, NewStyleCopiesAndAddGivesTheIndex) {
  TStyleList list;
  TStyle& first = AddStyle(list, u"First");
  first.fileNumber = 12;
  first.characterStyle = 1;
  first.hotKey = 0x4B02;
  first.charFormat[kCharBold] = 1;
  // A new style continues with itself, and it starts with list 0, meaning no list, while other
  // attributes such as the alignment are undefined.
  EXPECT_EQ(first.nextStyle, 0);
  EXPECT_EQ(GetAttr(first.parFormat, kParList), 0);
  EXPECT_EQ(GetAttr(first.parFormat, kParAlignment), kUndefined);

  // The copy belongs to the caller and has no place in the list until Add. It takes over format
  // and hot key, but its file number goes back to -1.
  std::unique_ptr<TStyle> copy = list.NewStyle(&first);
  EXPECT_EQ(copy->name, u"First");
  EXPECT_EQ(copy->hotKey, 0x4B02);
  EXPECT_EQ(copy->charFormat[kCharBold], 1);
  EXPECT_EQ(copy->fileNumber, -1);
  EXPECT_EQ(copy->characterStyle, 1);  // a copy stays a character style
  const TStyle& added = list.Add(std::move(copy));
  EXPECT_EQ(added.Index(), 1);
  EXPECT_EQ(added.nextStyle, 0);  // the source's link is kept

  TStyleList other;
  // A style can be added only to the list that made it.
  EXPECT_THROW(other.Add(list.NewStyle()), EInternalError);
  EXPECT_THROW(list[2], EInternalError);
  EXPECT_THROW(list[-1], EInternalError);

  TStyleList assigned;
  assigned.Assign(list);
  ASSERT_EQ(assigned.Count(), 2);
  EXPECT_EQ(assigned[1].name, u"First");
  EXPECT_EQ(assigned[0].characterStyle, 1);
  // Assigned styles are copies that point to their new list, not to the source.
  EXPECT_EQ(&assigned[1].List(), &assigned);
}

TEST(StyleList, LookupsFindTheLastMatchIgnoringCase) {
  TStyleList list;
  AddStyle(list, u"Normal");
  TStyle& quote = AddStyle(list, u"Quote");
  quote.displayName = u"Zitat";
  quote.hotKey = 0x5102;
  quote.identifier = 34;
  SetAttr(quote.parFormat, kParList, 9);
  SetAttr(quote.parFormat, kParListLevel, 1);
  // Differs from style 1 in case alone and has the same hot key, so it is the later match for both
  // lookups.
  AddStyle(list, u"QUOTE").hotKey = 0x5102;
  AddStyle(list, u"Ärger");

  EXPECT_EQ(list.IndexOfName(u"quote"), 2);
  // Case is ignored beyond ASCII as well.
  EXPECT_EQ(list.IndexOfName(u"äRGER"), 3);
  // A display name is not found by name; IndexOfCaption searches those, and FindStyle accepts
  // either.
  EXPECT_EQ(list.IndexOfName(u"Zitat"), -1);
  EXPECT_EQ(list.IndexOfCaption(u"zitat"), 1);
  EXPECT_EQ(list.FindStyle(u"ZITAT"), 1);
  EXPECT_EQ(list.FindStyle(u"normal"), 0);
  EXPECT_EQ(list.FindStyle(u"Missing"), -1);
  EXPECT_EQ(list.IndexOfId(34), 1);
  EXPECT_EQ(list.IndexOfId(35), -1);
  EXPECT_EQ(list.IndexOfHotKey(0x5102), 2);
  EXPECT_EQ(list.IndexOfListStyle(9, 1), 1);
  // List and level have to match together: the list is right here but the level is not.
  EXPECT_EQ(list.IndexOfListStyle(9, 0), -1);
}

// 0 Normal; 1 A (on 0); 2 B (on 1); 3 C (on 0); 4 D (on 2).
class StyleTree : public ::testing::Test {
 protected:
  StyleTree() {
    AddStyle(list, u"Normal");
    AddStyle(list, u"A", 0);
    AddStyle(list, u"B", 1);
    AddStyle(list, u"C", 0);
    AddStyle(list, u"D", 2);
  }
  TStyleList list;
};

TEST_F(StyleTree, DerivedStylesAndValidBases) {
  // Children come from the highest index down, so 3 stands before 1. With the second argument true
  // their own descendants follow: 2 on 1, then 4 on 2.
  EXPECT_EQ(list.GetDerived(0, false), (std::vector<int>{3, 1}));
  EXPECT_EQ(list.GetDerived(1, false), (std::vector<int>{2}));
  EXPECT_EQ(list.GetDerived(1, true), (std::vector<int>{2, 4}));
  EXPECT_EQ(list.GetDerived(0, true), (std::vector<int>{3, 1, 2, 4}));
  // This overload adds to the vector it is given, so the 99 stays in front.
  std::vector<int> appended{99};
  list.GetDerived(2, appended, true);
  EXPECT_EQ(appended, (std::vector<int>{99, 4}));

  EXPECT_FALSE(list.IsValidNewBase(1, 1));  // itself
  EXPECT_FALSE(list.IsValidNewBase(1, 0));  // already its base
  // Style 4 rests on 2, which rests on 1; taking it as the base of 1 would close a circle.
  EXPECT_FALSE(list.IsValidNewBase(1, 4));  // derived from it
  EXPECT_TRUE(list.IsValidNewBase(1, 3));
  EXPECT_TRUE(list.IsValidNewBase(1, -1));

  list[1].basedOn = 4;  // a cycle read from a file
  // The links now run 1 to 4 to 2 and back to 1. The search ends and leaves out the style it
  // started from.
  EXPECT_EQ(list.GetDerived(1, true), (std::vector<int>{2, 4}));
  EXPECT_EQ(list.GetDerived(4, true), (std::vector<int>{1, 2}));
}

TEST_F(StyleTree, CaptionsRunFromTheLastStyle) {
  list[3].displayName = u"Shown C";
  const std::vector<TStyleCaption> captions = list.GetCaptions();
  ASSERT_EQ(captions.size(), 5u);
  EXPECT_EQ(captions[0].caption, u"D");
  EXPECT_EQ(captions[0].index, 4);
  EXPECT_EQ(captions[1].caption, u"Shown C");
  EXPECT_EQ(captions[4].index, 0);
}

TEST_F(StyleTree, DeleteRebasesChildrenAndRenumbers) {
  list[3].nextStyle = 2;  // C continues with B
  list[4].nextStyle = 3;  // D continues with C
  TStyle& e = AddStyle(list, u"E", 4);
  e.nextStyle = 0;

  // Deleting B moves C, D and E down by one, and links to them must follow. A style based on B
  // takes B's base; a style continuing with B continues with itself.
  list.DeleteStyle(2);
  ASSERT_EQ(list.Count(), 5);
  EXPECT_EQ(list[2].name, u"C");
  EXPECT_EQ(list[2].nextStyle, 2);  // was B: now C itself
  EXPECT_EQ(list[3].name, u"D");
  EXPECT_EQ(list[3].basedOn, 1);  // B's base
  EXPECT_EQ(list[3].nextStyle, 2);
  EXPECT_EQ(list[4].basedOn, 3);  // D moved down
  EXPECT_EQ(list[4].nextStyle, 0);
  // A style's stored index must equal its place, or later links would point to the wrong style.
  for (int i = 0; i < list.Count(); ++i) EXPECT_EQ(list[i].Index(), i);

  EXPECT_THROW(list.DeleteStyle(5), EInternalError);
}

TEST_F(StyleTree, DeleteInsideABasedOnCycleLeavesNoSelfBase) {
  // When B goes, A would take over B's base, which is A. The self-link becomes -1 instead.
  list[1].basedOn = 2;  // A and B based on each other
  list.DeleteStyle(2);
  EXPECT_EQ(list[1].basedOn, -1);  // B's base was A itself
  EXPECT_EQ(list[3].basedOn, 1);   // D takes B's base A
}

// ---- Names --------------------------------------------------------------------------

TEST(StyleNames, FixDuplicateNamesRenamesLaterDuplicatesAndDropsRepeatedHotKeys) {
  TStyleList list;
  AddStyle(list, u"Caption").hotKey = 0x4302;
  AddStyle(list, u"Caption").hotKey = 0x4302;
  AddStyle(list, u"");
  AddStyle(list, u"Other").hotKey = 0x4402;
  // The first holder of a name or hot key keeps it. A later holder is renamed or loses the key,
  // and an empty name counts as one to replace, too.
  list.FixDuplicateNames();
  EXPECT_EQ(list[0].name, u"Caption");
  EXPECT_EQ(list[1].name, u"Style 1");
  EXPECT_EQ(list[1].displayName, u"Style 1");
  EXPECT_EQ(list[2].name, u"Style 2");
  EXPECT_EQ(list[0].hotKey, 0x4302);
  EXPECT_EQ(list[1].hotKey, 0);
  EXPECT_EQ(list[3].hotKey, 0x4402);

  TStyleList taken;
  AddStyle(taken, u"Note");
  AddStyle(taken, u"NOTE");
  AddStyle(taken, u"Style 1");
  TStyle& captioned = AddStyle(taken, u"x");
  // Free numbers are sought among display names as well, ignoring case, so this blocks "Style 2"
  // although the name itself is "x".
  captioned.displayName = u"style 2";
  taken.FixDuplicateNames();
  EXPECT_EQ(taken[1].name, u"Style 3");  // case-insensitive duplicate; 1 and 2 taken
  // Proposes the next free name without adding a style; 1 to 3 are in use by now.
  EXPECT_EQ(taken.NewStyleName(), u"Style 4");
}

TEST(StyleNames, TranslateStyleNamesGivesBuiltinsTheirIdentity) {
  TStyleList list;
  AddStyle(list, u"heading 2");
  AddStyle(list, u"TOC 1");
  TStyle& custom = AddStyle(list, u"My Style");
  // Stale values: the name is no built-in one, so translation has to set the identifier back to -1
  // and take the display name from the name.
  custom.identifier = 7;
  custom.displayName = u"stale";

  StyleManager().TranslateStyleNames(list);
  EXPECT_EQ(list[0].identifier, 2);
  EXPECT_EQ(list[0].name, u"Heading 2");
  EXPECT_EQ(list[0].displayName, u"Heading 2");
  // Outline levels count from 0, so the second heading has level 1.
  EXPECT_EQ(GetAttr(list[0].parFormat, kParOutlineLevel), 1);
  EXPECT_EQ(list[1].identifier, kStyleToc1);
  EXPECT_EQ(GetAttr(list[1].parFormat, kParOutlineLevel), kUndefined);
  EXPECT_EQ(list[2].identifier, -1);
  EXPECT_EQ(list[2].displayName, u"My Style");

  TStyleList kept;
  AddStyle(kept, u"heading 3");
  StyleManager().SetKeepNames(true);
  StyleManager().TranslateStyleNames(kept);
  // The switch belongs to the shared manager and is turned off before the checks, so that other
  // tests see the usual translation.
  StyleManager().SetKeepNames(false);
  EXPECT_EQ(kept[0].name, u"heading 3");
  EXPECT_EQ(kept[0].identifier, -1);
}

TEST(StyleNames, DisplayNamesComeFromTheInterfaceTexts) {
  TStyleList list;
  AddStyle(list, u"heading 2");
  AddStyle(list, u"List Bullet");
  AddStyle(list, u"List 2");
  ApplyUiTextReplacements({{kTxtStyleHeading2, "Titre 2"}});
  // Must run while the replaced text is in force, since the display names are taken from it at
  // this moment. The restore afterwards leaves them as they are.
  StyleManager().TranslateStyleNames(list);
  RestoreBuiltinUiTexts();
  // The name stays the built-in English one whatever the interface language; the display name
  // alone follows the texts.
  EXPECT_EQ(list[0].name, u"Heading 2");
  EXPECT_EQ(list[0].displayName, u"Titre 2");
  EXPECT_EQ(list[1].identifier, 48);
  EXPECT_EQ(list[1].displayName, u"List Bullet");
  EXPECT_EQ(list[2].identifier, 50);
  EXPECT_EQ(list[2].displayName, u"List 2");
}

TEST(StyleNames, IdentifierPredicates) {
  // Takes identifiers at the edges of the ranges: 0 and 10 lie just outside the outline levels, 1
  // and 9 just inside; 45 and 47 enclose the single 46.
  const std::map<std::int32_t, std::pair<bool, bool>> cases = {
      // identifier: lower-case name, outline level
      {0, {false, false}}, {1, {true, true}},    {9, {true, true}},
      {10, {true, false}}, {28, {false, false}}, {45, {false, false}},
      {46, {true, false}}, {47, {false, false}}, {-1, {false, false}},
  };
  TStyleList list;
  TStyle& style = list.AddNewStyle();
  for (const auto& [identifier, expected] : cases) {
    style.identifier = identifier;
    EXPECT_EQ(style.HasLowerCaseName(), expected.first) << identifier;
    EXPECT_EQ(HasOutlineLevel(style), expected.second) << identifier;
  }
  // List 0 and an undefined list both mean that the style has no list.
  EXPECT_FALSE(style.HasList());
  SetAttr(style.parFormat, kParList, kUndefined);
  EXPECT_FALSE(style.HasList());
  SetAttr(style.parFormat, kParList, 3);
  EXPECT_TRUE(style.HasList());
}

// ---- Built-in styles ----------------------------------------------------------------

TEST(StyleManager, BuiltinStylesInOrder) {
  const TStyleList& styles = StyleManager().Styles();
  struct Row {
    std::u16string name;
    std::int32_t identifier;
    int basedOn;
  };
  const Row rows[] = {
      {u"Normal", 0, -1},        {u"Heading 1", 1, 0},      {u"Heading 9", 9, 0},
      {u"Header", 31, -1},       {u"Footer", 32, -1},       {u"TOC Title", 91, -1},
      {u"TOC 1", 19, -1},        {u"TOC 9", 27, -1},        {u"Index 1", 10, 0},
      {u"Index 9", 18, 0},       {u"Index Heading", 33, 0}, {u"Footnote Text", 29, -1},
      {u"Endnote Text", 43, -1},
  };
  // 1 Normal, 9 headings, header and footer, 1 contents title, 9 contents levels, 9 index levels,
  // 1 index heading, and footnote and endnote text make 34.
  ASSERT_EQ(styles.Count(), 34);
  for (const Row& row : rows) {
    const int index = styles.IndexOfName(row.name);
    ASSERT_GE(index, 0);
    EXPECT_EQ(styles[index].identifier, row.identifier);
    EXPECT_EQ(styles[index].displayName, row.name);
    EXPECT_EQ(styles[index].basedOn, row.basedOn);
  }
  // Places in the list follow its order, not the identifiers: contents level 1 has identifier 19
  // but stands at 13, after the ten styles up to Heading 9, header, footer and title.
  EXPECT_EQ(styles.IndexOfId(kStyleNormal), 0);
  EXPECT_EQ(styles.IndexOfId(kStyleHeading9), 9);
  EXPECT_EQ(styles.IndexOfId(kStyleHeader), 10);
  EXPECT_EQ(styles.IndexOfId(kStyleTocTitle), 12);
  EXPECT_EQ(styles.IndexOfId(kStyleToc1), 13);
  EXPECT_EQ(styles.IndexOfId(kStyleIndex1), 22);
  EXPECT_EQ(styles.IndexOfId(kStyleEndnoteText), 33);

  EXPECT_EQ(styles[0].charFormat[kCharSize], 20);
  const TStyle& heading3 = styles[3];
  EXPECT_EQ(heading3.nextStyle, 0);
  EXPECT_EQ(GetAttr(heading3.parFormat, kParOutlineLevel), 2);
  EXPECT_EQ(GetAttr(heading3.parFormat, kParListLevel), 2);

  const TStyle& tocTitle = styles[styles.IndexOfId(kStyleTocTitle)];
  EXPECT_EQ(tocTitle.charFormat[kCharSize], 24);
  EXPECT_EQ(tocTitle.charFormat[kCharBold], 1);
  EXPECT_EQ(GetAttr(tocTitle.parFormat, kParAlignment), 1);
  EXPECT_EQ(GetAttr(tocTitle.parFormat, kParKeepWithNext), 1);
  EXPECT_EQ(GetAttr(tocTitle.parFormat, kParSpaceBefore), 120);
  // Identifiers of the contents levels are consecutive, so adding 2 gives the third level,
  // indented by 480.
  EXPECT_EQ(GetAttr(styles[styles.IndexOfId(kStyleToc1 + 2)].parFormat, kParLeftIndent), 480);

  const TStyle& index2 = styles[styles.IndexOfId(kStyleIndex1 + 1)];
  EXPECT_EQ(Indents(index2.parFormat), std::make_pair(-240, 720));
  EXPECT_EQ(GetAttr(index2.parFormat, kParWidowControl), 1);
  // The checked index levels have a left indent of 240 times the level plus one: 720 for level 2,
  // 2400 for level 9.
  EXPECT_EQ(GetAttr(styles[styles.IndexOfId(kStyleIndex9)].parFormat, kParLeftIndent), 2400);

  const TStyle& indexHeading = styles[styles.IndexOfId(kStyleIndexHeading)];
  EXPECT_EQ(indexHeading.charFormat[kCharBold], 1);
  EXPECT_EQ(GetAttr(indexHeading.parFormat, kParSpaceBefore), 144);
  EXPECT_EQ(GetAttr(indexHeading.parFormat, kParSpaceAfter), 72);
  EXPECT_EQ(styles[styles.IndexOfId(kStyleFootnoteText)].charFormat[kCharSize], 20);

  TParFormat p;
  ResolveStyleFormat(index2, nullptr, &p, 0);
  // Index 2 sets both indents itself, so the merge with its base takes them unchanged.
  EXPECT_EQ(Indents(p), std::make_pair(-240, 720));
}

TEST(StyleManager, AddDefaultStylesBringsInNormal) {
  TStyleList empty;
  empty.AddDefaultStyles();
  ASSERT_EQ(empty.Count(), 1);
  EXPECT_EQ(empty[0].name, u"Normal");
  EXPECT_EQ(empty[0].identifier, 0);
  EXPECT_EQ(empty[0].charFormat[kCharSize], 20);

  TStyleList startsWithNormal;
  // With Normal already first none is added, but an empty display name is filled in and the other
  // names are translated.
  AddStyle(startsWithNormal, u"Normal").displayName = u"";
  AddStyle(startsWithNormal, u"heading 1");
  startsWithNormal.AddDefaultStyles();
  EXPECT_EQ(startsWithNormal.Count(), 2);
  EXPECT_EQ(startsWithNormal[0].displayName, u"Normal");
  EXPECT_EQ(startsWithNormal[1].name, u"Heading 1");

  TStyleList other;
  AddStyle(other, u"Standard");
  other.AddDefaultStyles();
  ASSERT_EQ(other.Count(), 2);
  // Normal goes to the end here, so the indexes that the existing styles refer to stay valid.
  EXPECT_EQ(other[1].name, u"Normal");
}

// ---- Import -------------------------------------------------------------------------

class RecordingUndo final : public IStyleListUndoInfo {
 public:
  // Keeps the reported indexes in order; an empty list shows that the import reported nothing.
  void AddStyleFamily(int styleIndex) override { families.push_back(styleIndex); }
  std::vector<int> families;
};

// Target: 0 Normal, 1 Heading 1 (on 0), 2 Body (on 0).
// Source: 0 Normal (size 30), 1 Quote (on 3 Body), 2 Fresh (on 1, next 4), 3 Body (bold), 4 Tail.
class StyleImport : public ::testing::Test {
 protected:
  StyleImport() {
    // Size 20 here against 30 in the source, and bold on the source's Body alone, show which list
    // a style came from.
    AddStyle(target, u"Normal").charFormat[kCharSize] = 20;
    AddStyle(target, u"Heading 1", 0);
    AddStyle(target, u"Body", 0);

    AddStyle(source, u"Normal").charFormat[kCharSize] = 30;
    AddStyle(source, u"Quote", 3).charFormat[kCharItalic] = 1;
    AddStyle(source, u"Fresh", 1).nextStyle = 4;
    AddStyle(source, u"Body", 0).charFormat[kCharBold] = 1;
    AddStyle(source, u"Tail");
  }

  bool BodyReplaced() const { return target[2].charFormat[kCharBold] == 1; }
  bool NormalReplaced() const { return target[0].charFormat[kCharSize] == 30; }

  TStyleList target;
  TStyleList source;
};

TEST_F(StyleImport, NewStyleKeepsTheTargetsBaseOfTheSameName) {
  TImportStylesInfo info(source);
  // Pending entries are indexes in the source list. The import empties the list and puts indexes
  // of the target in `changed`.
  info.pending = {1};
  EXPECT_TRUE(target.ImportStyles(info, nullptr, false));
  ASSERT_EQ(target.Count(), 4);
  EXPECT_EQ(target[3].name, u"Quote");
  // Quote rests on Body, which is 3 in the source but 2 in the target; the link is matched by name
  // and rewritten.
  EXPECT_EQ(target[3].basedOn, 2);
  EXPECT_EQ(target[3].nextStyle, 3);
  EXPECT_EQ(target[3].Index(), 3);
  EXPECT_FALSE(BodyReplaced());
  EXPECT_EQ(info.changed, std::vector<int>{3});
  EXPECT_TRUE(info.pending.empty());
}

TEST_F(StyleImport, BringsMissingBasesAndNextStylesAlong) {
  TImportStylesInfo info(source);
  info.pending = {2};
  RecordingUndo undo;
  EXPECT_TRUE(target.ImportStyles(info, &undo, false));
  ASSERT_EQ(target.Count(), 6);
  EXPECT_EQ(target[3].name, u"Fresh");
  EXPECT_EQ(target[4].name, u"Quote");
  EXPECT_EQ(target[5].name, u"Tail");
  // The requested style is appended first, then its base Quote, then its follower Tail, so the
  // links of Fresh become 4 and 5. Body is already in the target and is not brought again.
  EXPECT_EQ(target[3].basedOn, 4);
  EXPECT_EQ(target[3].nextStyle, 5);
  EXPECT_EQ(target[4].basedOn, 2);
  EXPECT_EQ(target[5].nextStyle, 5);
  EXPECT_EQ(undo.families, (std::vector<int>{3, 4, 5}));
}

TEST_F(StyleImport, CharacterStylesStayCharacterStyles) {
  source[4].characterStyle = 1;
  TImportStylesInfo info(source);
  info.pending = {4};
  EXPECT_TRUE(target.ImportStyles(info, nullptr, true));
  ASSERT_EQ(target.Count(), 4);
  EXPECT_EQ(target[3].name, u"Tail");
  EXPECT_EQ(target[3].characterStyle, 1);
}

TEST_F(StyleImport, NothingNewChangesNothing) {
  TImportStylesInfo info(source);
  info.pending = {3, 0};
  RecordingUndo undo;
  // Without kReplaceSameName a style whose name the target has is skipped, and the result false
  // says that nothing changed.
  EXPECT_FALSE(target.ImportStyles(info, &undo, false));
  EXPECT_EQ(target.Count(), 3);
  EXPECT_FALSE(BodyReplaced());
  EXPECT_TRUE(undo.families.empty());
}

TEST_F(StyleImport, ReplacesWithoutAskingWhenNotAsked) {
  testing::TScriptedUserInterfaceScope ui;
  TImportStylesInfo info(source);
  info.options = TImportStylesInfo::kReplaceSameName;
  info.pending = {3, 0};
  // The last argument decides about asking: with false the styles are replaced without a prompt.
  EXPECT_TRUE(target.ImportStyles(info, nullptr, false));
  EXPECT_TRUE(ui->asked.empty());
  EXPECT_TRUE(BodyReplaced());
  EXPECT_TRUE(NormalReplaced());
  // Replacement happens in place, so other styles may go on referring to index 2.
  EXPECT_EQ(target[2].Index(), 2);
  EXPECT_EQ(target[2].basedOn, 0);
}

TEST_F(StyleImport, EachPromptAnswer) {
  struct Case {
    const char* label;
    std::vector<TMsgResult> answers;
    std::size_t prompts;
    bool bodyReplaced;
    bool normalReplaced;
    bool result;
  };
  // Body is asked about first, then Normal. An answer for all ends the questions, and a cancel
  // also takes back the earlier yes, so the import returns false and both styles stay as they
  // were.
  const Case cases[] = {
      {"yes, no", {kResultYes, kResultNo}, 2, true, false, true},
      {"no, yes", {kResultNo, kResultYes}, 2, false, true, true},
      {"no, no", {kResultNo, kResultNo}, 2, false, false, false},
      {"yes to all", {kResultYesToAll}, 1, true, true, true},
      {"no to all", {kResultNoToAll}, 1, false, false, false},
      {"yes, cancel", {kResultYes, kResultCancel}, 2, false, false, false},
      {"cancel", {kResultCancel}, 1, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    testing::TScriptedUserInterfaceScope ui;
    ui->answers.assign(c.answers.begin(), c.answers.end());
    TStyleList list;
    // Works on a copy, so one answer's replacements do not reach the next case.
    list.Assign(target);
    TImportStylesInfo info(source);
    info.options = TImportStylesInfo::kReplaceSameName;
    info.pending = {3, 0};
    EXPECT_EQ(list.ImportStyles(info, nullptr, true), c.result);
    ASSERT_EQ(ui->asked.size(), c.prompts);
    EXPECT_EQ(list[2].charFormat[kCharBold] == 1, c.bodyReplaced);
    EXPECT_EQ(list[0].charFormat[kCharSize] == 30, c.normalReplaced);
    EXPECT_EQ(list.Count(), 3);
  }
}

TEST_F(StyleImport, PromptNamesTheStyleAndOffersFiveButtons) {
  testing::TScriptedUserInterfaceScope ui;
  ui->answers = {kResultNo};
  // Differs from the name Body, which shows that the question uses the source's display name.
  source[3].displayName = u"Körper";
  TImportStylesInfo info(source);
  info.options = TImportStylesInfo::kReplaceSameName;
  info.pending = {3};
  target.ImportStyles(info, nullptr, true);
  ASSERT_EQ(ui->asked.size(), 1u);
  EXPECT_EQ(ui->asked[0].text,
            "Replace style \"Körper\" in destination style list with corresponding style from "
            "source style list?");
  EXPECT_EQ(ui->asked[0].kind, TMsgKind::kConfirmation);
  EXPECT_EQ(ui->asked[0].buttons, kBtnYes | kBtnNo | kBtnCancel | kBtnNoToAll | kBtnYesToAll);
  EXPECT_EQ(ui->asked[0].defaultButton, kBtnCancel);
}

TEST_F(StyleImport, CancelLeavesTheTargetAsItWas) {
  testing::TScriptedUserInterfaceScope ui;
  ui->answers = {kResultCancel};
  TImportStylesInfo info(source);
  info.options = TImportStylesInfo::kReplaceSameName;
  info.pending = {2, 3};  // Fresh (with Quote and Tail) is added before Body is asked about
  RecordingUndo undo;
  // The three added styles are taken back as well. Undo entries and `changed` stay empty, so
  // neither names an index that no longer exists.
  EXPECT_FALSE(target.ImportStyles(info, &undo, true));
  EXPECT_EQ(ui->asked.size(), 1u);
  EXPECT_EQ(target.Count(), 3);
  EXPECT_FALSE(BodyReplaced());
  EXPECT_TRUE(undo.families.empty());
  EXPECT_TRUE(info.changed.empty());
}

TEST_F(StyleImport, StylesAddedInThisImportAreNotAskedAbout) {
  testing::TScriptedUserInterfaceScope ui;
  ui->answers = {kResultYes};
  TImportStylesInfo info(source);
  info.options = TImportStylesInfo::kReplaceSameName;
  info.pending = {2, 1, 3};  // Quote arrives as Fresh's base before its own turn
  EXPECT_TRUE(target.ImportStyles(info, nullptr, true));
  // Quote and Tail came along with Fresh; asking about Quote at its own turn would offer to
  // replace a style with itself.
  ASSERT_EQ(ui->asked.size(), 1u);  // only Body, which the target had
  EXPECT_EQ(target.Count(), 6);
  EXPECT_TRUE(BodyReplaced());
}

TEST_F(StyleImport, BasedOnCycleInTheSourceEnds) {
  TStyleList looped;
  AddStyle(looped, u"A", 1);
  AddStyle(looped, u"B", 0);
  TImportStylesInfo info(looped);
  info.pending = {0};
  // Both styles are brought over and the loop is kept: A lands at 3 and B at 4, each based on the
  // other.
  EXPECT_TRUE(target.ImportStyles(info, nullptr, false));
  ASSERT_EQ(target.Count(), 5);
  EXPECT_EQ(target[3].name, u"A");
  EXPECT_EQ(target[3].basedOn, 4);
  EXPECT_EQ(target[4].basedOn, 3);

  TParFormat p;
  ResolveStyleFormat(target[3], nullptr, &p, 0);  // ends
}

TEST_F(StyleImport, ImportRepairsNamesAfterwards) {
  AddStyle(source, u"");
  TImportStylesInfo info(source);
  info.pending = {5};
  EXPECT_TRUE(target.ImportStyles(info, nullptr, false));
  // The empty name is repaired once the style is in the target, and no style there is called
  // "Style 1" yet.
  EXPECT_EQ(target[3].name, u"Style 1");
}

// ---- Description --------------------------------------------------------------------

TEST(StyleDescribe, JoinsBaseDescriptionAndHotKey) {
  TStyleList list;
  AddStyle(list, u"Normal").displayName = u"Standard";
  TStyle& style = AddStyle(list, u"Quote", 0);
  unsigned flagsSeen = 0;
  std::string separatorSeen;
  TStyleDescriptionServices services;
  // Records what Describe passes and returns a fixed text, so the checks concern how the parts are
  // joined, not how a format is worded.
  services.describeFormat = [&](const TFontFormat*, const TParFormat*, std::string_view separator,
                                unsigned flags) {
    separatorSeen = separator;
    flagsSeen = flags;
    return std::string("italic; centred");
  };
  services.hotKeyText = [](std::int32_t) { return std::string("Ctrl+Q"); };

  // The base appears by its display name. No hot key line follows, because the style has none yet.
  EXPECT_EQ(style.Describe(true, services), "Standard + italic; centred");
  EXPECT_EQ(flagsSeen, 8u);
  EXPECT_EQ(separatorSeen, "; ");
  // With false the base is left out although the style has one.
  EXPECT_EQ(style.Describe(false, services), "italic; centred");

  style.basedOn = -1;
  style.hotKey = 0x5102;
  // Without a base the text starts with the format; the hot key follows after a carriage return.
  EXPECT_EQ(style.Describe(true, services), "italic; centred\rHot key: Ctrl+Q");
  EXPECT_EQ(flagsSeen, 9u);
}

// ---- Table-of-contents style levels -------------------------------------------------

TEST(TocStyleLevels, ReadsNameLevelPairs) {
  TStyleList list;
  AddStyle(list, u"Normal");
  AddStyle(list, u"Heading 1");
  AddStyle(list, u"Quote");
  AddStyle(list, u"TOC 1");
  AddStyle(list, u"TOC Title");
  StyleManager().TranslateStyleNames(list);
  // Set after the translation, which would overwrite the display name of a style that is not built
  // in.
  list[2].displayName = u"Zitat";

  struct Case {
    std::u16string text;
    bool result;
    std::vector<int> levels;
  };
  // The result has one level per style, 0 for none. Commas and line breaks separate the entries,
  // and levels 1 to 9 count. A name left without its level discards the whole text, including the
  // valid pair before it, while a trailing comma does no harm. Contents styles cannot be given a
  // level.
  const Case cases[] = {
      {u"Heading 1, 1, Quote, 3", true, {0, 1, 3, 0, 0}},
      {u"heading 1,2,zitat,4", true, {0, 2, 4, 0, 0}},
      {u"Quote,2,Quote,5", true, {0, 0, 2, 0, 0}},  // the first pair wins
      {u"Quote,2\r\nNormal,9,", true, {9, 0, 2, 0, 0}},
      {u"TOC 1, 2", false, {0, 0, 0, 0, 0}},
      {u"TOC Title,1", false, {0, 0, 0, 0, 0}},
      {u"Heading 1, 1, Quote", false, {0, 0, 0, 0, 0}},
      {u"Quote,0,Quote,10,Quote,x,Missing,2", false, {0, 0, 0, 0, 0}},
      {u"", false, {0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    // Starts with a leftover value, so the check shows that the vector is replaced, not added to.
    std::vector<int> levels{42};
    EXPECT_EQ(list.ParseTOCStyleLevels(c.text, levels), c.result) << Utf16ToUtf8(c.text);
    EXPECT_EQ(levels, c.levels) << Utf16ToUtf8(c.text);
  }
}

}  // namespace
}  // namespace qm
