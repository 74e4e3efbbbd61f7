/*
 * Runs the commands that import styles, set heading levels and lock a selection on small
 * documents, and checks the formats, text and undo steps they leave. A test finishes its setup
 * first, then passes the command to ExpectOneStep or Run, and looks the styles up again afterwards
 * by identifier or paragraph. ExpectOneStep compares dumps and the undo list's length around the
 * command, so setup done inside it would count as part of the step. Style sources and templates
 * carry distinct indents such as 999, 777 or 333, which show where an imported style came from.
 */
#include "editing/StyleImport.h"

#include <gtest/gtest.h>

#include <string>

#include "core/AttrAccess.h"
#include "core/ProgramState.h"
#include "core/Styles.h"
#include "core/TabStops.h"
#include "document/AutoLists.h"
#include "editing/EditingTestSupport.h"
#include "layout/Pages.h"

namespace qm::test {
namespace {

class StyleImport : public EditingFixture {
 protected:
  // One step that undo takes back byte for byte, or none when nothing changed.
  template <class Edit>
  void ExpectOneStep(Edit edit, bool changes = true) {
    const std::string before = Dump();
    const std::size_t steps = doc.UndoList.size();
    Run(edit);
    if (!changes) {
      EXPECT_EQ(Dump(), before);
      EXPECT_EQ(doc.UndoList.size(), steps);
      return;
    }
    const std::string after = Dump();
    // A failed ASSERT leaves this helper but not the calling test. It stops here so that
    // ExpectUndoRedo does not run against a wrong number of steps.
    ASSERT_EQ(doc.UndoList.size(), steps + 1);
    ExpectUndoRedo(before, after);
  }

  // A negative outline level leaves the attribute unset. The result is the index that kParStyle
  // stores, not a style identifier.
  int AddStyle(const std::u16string& name, std::int32_t outlineLevel) {
    TStyle& style = doc.Styles.AddNewStyle();
    style.name = style.displayName = name;
    if (outlineLevel >= 0) SetAttr(style.parFormat, kParOutlineLevel, outlineLevel);
    return style.Index();
  }

  void Style(std::int32_t paragraph, int style) { SetFormat(doc.Par(paragraph), kParStyle, style); }

  // Formats are resolved first because kParStyle is read from the paragraph's format and used
  // directly as an index into doc.Styles.
  const TStyle& StyleOf(std::int32_t paragraph) {
    doc.Par(paragraph).ResolveFormats();
    return doc.Styles[GetAttr(doc.Par(paragraph).format, kParStyle)];
  }

  // Does not resolve formats itself, unlike StyleOf; where both are used, the value read is the
  // one left after StyleOf has resolved them.
  std::int32_t OwnLevel(std::int32_t paragraph) {
    return GetAttr(doc.Par(paragraph).format, kParOutlineLevel);
  }
};

TEST_F(StyleImport, HeadingLevelOfABuiltInHeadingImportsTheLevelsStyle) {
  doc.Styles.AddDefaultStyles();
  P(u"title");
  const int heading1 = ImportStyleIfMissing(doc, kStyleHeading1);
  ASSERT_GE(heading1, 0);
  Style(0, heading1);
  // Levels count from 0, so level 2 belongs to kStyleHeading1 + 2. That style has to be absent
  // here, or the step below would not prove an import.
  ASSERT_LT(doc.Styles.IndexOfId(kStyleHeading1 + 2), 0);
  ExpectOneStep([&] { SetHeadingLevel(doc, 0, 0, 2); });
  EXPECT_EQ(StyleOf(0).identifier, kStyleHeading1 + 2);

  // Back to body text: the normal style and the body-text level.
  ExpectOneStep([&] { SetHeadingLevel(doc, 0, 0, 9); });
  EXPECT_EQ(StyleOf(0).identifier, kStyleNormal);
  EXPECT_EQ(OwnLevel(0), 9);
}

TEST_F(StyleImport, TocStylesStepInLevelByLevelAndComeFromTheStyleSourceFirst) {
  doc.Styles.AddDefaultStyles();
  // This indent is the base for the expected values: 100 for the first level, then 240 more for
  // each level, giving 340 and 580.
  SetAttr(doc.Styles[0].parFormat, kParLeftIndent, 100);
  P(u"x");
  ExpectOneStep([&] { ImportTocStyles(doc, nullptr, nullptr, 3, false); });
  ASSERT_GE(doc.Styles.IndexOfId(kStyleTocTitle), 0);
  // Reads the indent from the resolved format instead of the style's own attributes. The
  // identifier must exist, since a negative index is not checked for.
  const auto left = [this](std::int32_t id) {
    TParFormat resolved{};
    ResolveStyleFormat(doc.Styles[doc.Styles.IndexOfId(id)], nullptr, &resolved, 0);
    return GetAttr(resolved, kParLeftIndent);
  };
  EXPECT_EQ(left(kStyleToc1), 100);
  EXPECT_EQ(left(kStyleToc1 + 1), 340);
  EXPECT_EQ(left(kStyleToc1 + 2), 580);
  EXPECT_LT(doc.Styles.IndexOfId(kStyleToc1 + 3), 0);
  ExpectOneStep([&] { ImportTocStyles(doc, nullptr, nullptr, 3, false); }, false);

  // The style source's "TOC 1" links a list of its own document.
  TDoc source;
  source.Styles.AddDefaultStyles();
  ImportTocStyles(source, nullptr, nullptr, 1, false);
  source.ListDefs.push_back(NewAutoList());
  // The reference is taken after the import, which adds styles to the same collection.
  TStyle& sourceToc = source.Styles[source.Styles.IndexOfId(kStyleToc1)];
  SetAttr(sourceToc.parFormat, kParLeftIndent, 999);
  // The reference number belongs to a list in source.ListDefs and has no meaning in doc, so the
  // link must not travel with the style.
  SetAttr(sourceToc.parFormat, kParList, static_cast<std::int32_t>(source.ListDefs[0]->Ref()));
  // Rebuilding keeps the document's own styles.
  ExpectOneStep([&] { ImportTocStyles(doc, &source, nullptr, 3, true); }, false);
  // With the last argument false the source's style wins: the indent 999 arrives, while the list
  // link is dropped.
  ExpectOneStep([&] { ImportTocStyles(doc, &source, nullptr, 3, false); });
  const TStyle& toc = doc.Styles[doc.Styles.IndexOfId(kStyleToc1)];
  EXPECT_EQ(GetAttr(toc.parFormat, kParLeftIndent), 999);
  EXPECT_FALSE(toc.HasList());
}

// The style source replaces the document's TOC styles; the format's
// template only fills those still missing, before the built-in ones.
TEST_F(StyleImport, TheFormatTemplateFillsOnlyTheTocStylesStillMissing) {
  const auto withTocIndents = [](TDoc& document, std::int32_t levels,
                                 std::initializer_list<std::int32_t> indents) {
    document.Styles.AddDefaultStyles();
    ImportTocStyles(document, nullptr, nullptr, levels, false);
    // Indents go to consecutive identifiers from the first level on, so there must be no more
    // indents than levels; a further one would look up a style that was not imported.
    std::int32_t id = kStyleToc1;
    for (const std::int32_t indent : indents)
      SetAttr(document.Styles[document.Styles.IndexOfId(id++)].parFormat, kParLeftIndent, indent);
  };
  withTocIndents(doc, 1, {50});
  P(u"x");
  TDoc source;
  withTocIndents(source, 1, {111});
  TDoc formatTemplate;
  // The 222 never shows up in doc, because doc has a first-level style of its own before each
  // import.
  withTocIndents(formatTemplate, 3, {222, 333, 444});
  const auto indent = [this](std::int32_t id) {
    const int index = doc.Styles.IndexOfId(id);
    // Minus one stands for a missing style, which keeps absence distinct from the indents used
    // here.
    return index < 0 ? -1 : GetAttr(doc.Styles[index].parFormat, kParLeftIndent);
  };

  // Two levels are asked for: the first exists and stays at 50, the second is in neither doc nor
  // source and so comes from the template as 333.
  Run([&] { ImportTocStyles(doc, &source, &formatTemplate, 2, true); });
  EXPECT_EQ(indent(kStyleToc1), 50) << "a rebuild keeps the document's own";
  EXPECT_EQ(indent(kStyleToc1 + 1), 333);
  EXPECT_EQ(indent(kStyleToc1 + 2), -1) << "only the levels asked for";
  // Without the rebuild flag, source replaces the first level with 111. The second is no longer
  // missing and keeps 333, and the third is filled with 444.
  Run([&] { ImportTocStyles(doc, &source, &formatTemplate, 3, false); });
  EXPECT_EQ(indent(kStyleToc1), 111);
  EXPECT_EQ(indent(kStyleToc1 + 1), 333);
  EXPECT_EQ(indent(kStyleToc1 + 2), 444);
}

// One style and the header and footer styles come from the template of the
// document's format before the style manager; a template's style keeps its
// own formatting and loses the link to a list of the template.
TEST_F(StyleImport, MissingStylesComeFromTheFormatTemplateFirst) {
  doc.Styles.AddDefaultStyles();
  doc.Format = kFormatDOCX;
  P(u"x");
  TDoc formatTemplate;
  formatTemplate.Styles.AddDefaultStyles();
  formatTemplate.ListDefs.push_back(NewAutoList());
  for (const std::int32_t id : {kStyleHeading1 + 2, kStyleHeader}) {
    // ImportStyleIfMissing returns the style's index. The loader is installed only further down,
    // so the template's own styles do not come through it.
    TStyle& style = formatTemplate.Styles[ImportStyleIfMissing(formatTemplate, id)];
    SetAttr(style.parFormat, kParLeftIndent, 777);
    SetAttr(style.parFormat, kParList,
            static_cast<std::int32_t>(formatTemplate.ListDefs[0]->Ref()));
  }
  int asked = 0;
  SetFormatTemplateLoader([&](std::int32_t format) {
    EXPECT_EQ(format, kFormatDOCX);
    ++asked;
    return TStyleSourceDoc::Open(formatTemplate);
  });
  // The explicit return type matters: without it the lambda would return a copy of the style.
  const auto styleOf = [this](std::int32_t id) -> const TStyle& {
    return doc.Styles[doc.Styles.IndexOfId(id)];
  };

  ExpectOneStep([&] { ImportStyleIfMissing(doc, kStyleHeading1 + 2); });
  EXPECT_EQ(GetAttr(styleOf(kStyleHeading1 + 2).parFormat, kParLeftIndent), 777);
  EXPECT_FALSE(styleOf(kStyleHeading1 + 2).HasList());
  ExpectOneStep([&] { ImportStyleIfMissing(doc, kStyleHeading1 + 2); }, false);
  // The count covers both calls above: the first loads the template, the second finds the style in
  // doc and returns without asking.
  EXPECT_EQ(asked, 1) << "a style the document has needs no template";
  // The template lacks it: the style manager's.
  ExpectOneStep([&] { ImportStyleIfMissing(doc, kStyleIndexHeading); });
  EXPECT_GE(doc.Styles.IndexOfId(kStyleIndexHeading), 0);

  // "Header" from the template as it is there; "Footer", which the template
  // lacks, from the style manager with stops at half and all the text width.
  ExpectOneStep([&] { ImportHeaderFooterStyles(doc); });
  EXPECT_EQ(GetAttr(styleOf(kStyleHeader).parFormat, kParLeftIndent), 777);
  // A missing attribute reads as 0 here, meaning no tab table: the stops computed for the text
  // width are not added to a style taken from the template.
  EXPECT_EQ(GetAttrOr(styleOf(kStyleHeader).parFormat, kParTabTable, 0), 0);
  const std::int32_t width = TextWidthOf(doc.Sections.front()->pageSetup);
  // The attribute holds a reference into the shared tab manager, not the stops themselves.
  const TTabTable& tabs =
      SharedTabManager().Table(GetAttr(styleOf(kStyleFooter).parFormat, kParTabTable));
  ASSERT_EQ(tabs.size(), 2u);
  EXPECT_EQ(TabPosition(tabs[0]), width / 2);
  EXPECT_EQ(TabPosition(tabs[1]), width);
  // The loader captures asked and formatTemplate by reference, and both end with this test.
  SetFormatTemplateLoader(nullptr);
}

struct TSiblingCase {
  const char* name;
  bool siblingExists;
  // Has no effect when siblingExists is false.
  std::int32_t siblingLevel;
  bool sibling;  // the sibling is applied, else the level is set on the paragraph
};

class HeadingSibling : public StyleImport, public ::testing::WithParamInterface<TSiblingCase> {};

// The paragraph starts in "My Heading 2" at level 1 and is moved to level 2, which corresponds to
// the name "My Heading 3". A style of that name is applied only if its own outline level is 2 as
// well; with level 5, or with no such style, the paragraph keeps its style and gets the level
// directly.
TEST_P(HeadingSibling, ACustomStyleFollowsItsNumberedSibling) {
  const TSiblingCase& c = GetParam();
  P(u"text");
  const int first = AddStyle(u"My Heading 2", 1);
  const int sibling = c.siblingExists ? AddStyle(u"My Heading 3", c.siblingLevel) : -1;
  Style(0, first);
  SetFormat(doc.Par(0), kParOutlineLevel, 1);
  ExpectOneStep([&] { SetHeadingLevel(doc, 0, 0, 2); });
  if (c.sibling) {
    EXPECT_EQ(GetAttr(doc.Par(0).format, kParStyle), sibling);
  } else {
    EXPECT_EQ(GetAttr(doc.Par(0).format, kParStyle), first);
    EXPECT_EQ(OwnLevel(0), 2);
  }
}

const TSiblingCase kSiblingCases[] = {
    {"SiblingWithTheLevel", true, 2, true},
    {"SiblingWithAnotherLevel", true, 5, false},
    {"NoSibling", false, 0, false},
};
// The names become part of the test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Cases, HeadingSibling, ::testing::ValuesIn(kSiblingCases),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(StyleImport, LockingAddsOneRangePerSelectedRangeAndUnlockingRemovesThem) {
  P(u"abcdef");
  P(u"ghijkl");
  // Offsets count characters and the end is exclusive: 1 to 3 covers "bc", 2 to 4 covers "ij".
  Select(doc, {R(0, 1, 0, 3), R(1, 2, 1, 4)});
  ExpectOneStep([&] { LockSelection(doc, nullptr); });
  EXPECT_EQ(Shown(), "a[?bc]?def¶|gh[?ij]?kl¶");
  // These pointers are borrowed from doc.Fields, which owns the fields, so they are good only
  // while the fields exist.
  std::vector<TField*> locks;
  for (const auto& field : doc.Fields) {
    if (field->kind == kFieldLockedRange) locks.push_back(field.get());
  }
  ASSERT_EQ(locks.size(), 2u);

  // Exactly a locked range already: nothing more.
  Select(doc, {R(0, 1, 0, 3)});
  ExpectOneStep([&] { LockSelection(doc, nullptr); }, false);

  // A list of fields switches the call to unlocking. The selection still covers only "bc", yet
  // both locks go, because the list decides and not the selection.
  ExpectOneStep([&] { LockSelection(doc, &locks); });
  EXPECT_EQ(Shown(), "abcdef¶|ghijkl¶");
}

}  // namespace
}  // namespace qm::test
