// The table of contents as command 37 builds it: one linked entry per
// heading with a page reference, enclosed in one field and bookmark, one
// undo step; rebuilding keeps what the user made of the old entries.
#include "editing/TableOfContents.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/AttrAccess.h"
#include "core/ProgramState.h"
#include "core/Styles.h"
#include "core/TabStops.h"
#include "document/AutoLists.h"
#include "document/FieldPlaces.h"
#include "editing/EditingTestSupport.h"
#include "editing/StyleImport.h"
#include "layout/Pages.h"

namespace qm::test {
namespace {

// The tests fill a document with P, mark headings with Heading, run the command through Build, and
// check the paragraphs, fields and bookmarks it leaves. Expected paragraph numbers count the
// entries already put in: a table of two entries at the top moves all the text below it down by
// two.
class TableOfContents : public EditingFixture {
 protected:
  void SetUp() override {
    EditingFixture::SetUp();
    doc.Styles.AddDefaultStyles();
  }

  // Gives the paragraph the built-in heading style of the level.
  void Heading(std::int32_t paragraph, int level) {
    // Levels count from 1 here, so level 2 looks for kStyleHeading1 + 1.
    const std::int32_t id = kStyleHeading1 + level - 1;
    int style = doc.Styles.IndexOfId(id);
    // A level's style is made once; further headings of that level find it by its identifier and
    // share it.
    if (style < 0) {
      TStyle& made = doc.Styles.AddNewStyle();
      made.identifier = id;
      made.name = made.displayName = u"Heading " + Utf8ToUtf16(std::to_string(level));
      // The outline level attribute counts from 0: a level 1 heading stores 0.
      SetAttr(made.parFormat, kParOutlineLevel, level - 1);
      style = made.Index();
    }
    SetFormat(doc.Par(paragraph), kParStyle, style);
  }

  // A paragraph without a style attribute counts as having the style at index 0.
  int StyleIdOf(std::int32_t paragraph) {
    return doc.Styles[GetAttrOr(doc.Par(paragraph).format, kParStyle, 0)].identifier;
  }

  std::vector<std::string> Codes(std::uint8_t type) {
    // Commands change the fields, so the list is refreshed before it is read; the codes come back
    // in list order.
    RefreshFieldList(doc);
    std::vector<std::string> codes;
    for (const TField* field : doc.FieldList) {
      if (field->kind == kFieldField && field->fieldType == type) {
        codes.push_back(Utf16ToUtf8(field->text));
      }
    }
    return codes;
  }

  std::vector<std::string> BookmarkNames() {
    RefreshFieldList(doc);
    std::vector<std::string> names;
    for (const TField* field : doc.FieldList) {
      if (field->kind == kFieldBookmark) names.push_back(Utf16ToUtf8(field->text));
    }
    return names;
  }

  // The command gets a pointer to this by-value copy, which lives until the call returns. A test
  // can therefore change one option of its own set and build again.
  void Build(TTOC_Options options) { PerformCommand(doc, dcTableOfContents, &options); }

  // Paragraphs 0 to 4, with a level 1 heading at 1 and a level 2 heading at 3. The table goes in
  // before "Start", so after a build with two entries "Start" is paragraph 2 and "end" is
  // paragraph 6.
  void Fixture() {
    P(u"Start");
    P(u"Intro");
    P(u"text");
    P(u"Details\tmore");
    P(u"end");
    Heading(1, 1);
    Heading(3, 2);
    SelectionChanged(doc);
  }
};

TEST_F(TableOfContents, EntriesLinkToTheirHeadingsAndShowTheirPagesInOneUndoStep) {
  Fixture();
  const std::string before = Dump();
  TTOC_Options options;
  options.rightAligned = true;
  options.leader = 1;
  Build(options);
  EXPECT_EQ(PlainText(doc, 0), "Intro\t1");
  EXPECT_EQ(PlainText(doc, 1), "Details more\t1") << "a tab in the heading became a space";
  EXPECT_EQ(PlainText(doc, 2), "Start");
  EXPECT_EQ(StyleIdOf(0), kStyleToc1);
  EXPECT_EQ(StyleIdOf(1), kStyleToc1 + 1);
  // Each reference names the bookmark of its heading; the tab in "Details\tmore" becomes an
  // underscore in the name.
  EXPECT_EQ(Codes(kFieldTypePageRef),
            (std::vector<std::string>{"PAGEREF Intro", "PAGEREF Details_more"}));
  // One bookmark for each of the two headings and one around the table.
  EXPECT_EQ(BookmarkNames().size(), 3U);
  const std::int32_t table = GetAttrOr(doc.Par(0).format, kParTabTable, 0);
  // 0 stands for a paragraph without a tab table, so this must hold before the table is looked up.
  ASSERT_GT(table, 0);
  const TTabStop stop = UnpackTabStop(SharedTabManager().Table(table).front());
  EXPECT_EQ(stop.alignment, 2);
  EXPECT_EQ(stop.leader, 1);
  // The page update is linked to the build: one undo takes both back, and
  // one redo gives the same document, its objects in the same order.
  ExpectUndoRedo(before, Dump());
}

TEST_F(TableOfContents, ANamedStyleSourceGivesItsTocStylesToANewTableOnly) {
  Fixture();
  std::vector<std::u16string> read;
  SetTocStyleSourceLoader([&](const std::u16string& path) {
    read.push_back(path);
    auto source = std::make_unique<TDoc>(false);
    // The TOC styles must be in the source before the indent is set, because the style is looked
    // up by its identifier. The indent of 999 then shows in the document whether its style came
    // from this source.
    source->Styles.AddDefaultStyles();
    ImportTocStyles(*source, nullptr, nullptr, 1, false);
    SetAttr(source->Styles[source->Styles.IndexOfId(kStyleToc1)].parFormat, kParLeftIndent, 999);
    return source;
  });
  // Looks the style up at every call, so it doesn't depend on an index taken before a build.
  const auto tocIndent = [this] {
    return GetAttr(doc.Styles[doc.Styles.IndexOfId(kStyleToc1)].parFormat, kParLeftIndent);
  };
  TTOC_Options options;
  options.styleSource = u"/styles/source.rtf";
  Build(options);
  EXPECT_EQ(read, std::vector<std::u16string>{u"/styles/source.rtf"});
  EXPECT_EQ(tocIndent(), 999);

  // A caret inside the first entry tells the command which table to rebuild.
  Select(doc, {R(0, 2, 0, 2)});
  // The style source is still named in the options, so the rebuild alone accounts for the loader
  // not being asked again.
  options.rebuild = true;
  Build(options);
  EXPECT_EQ(read.size(), 1u) << "a rebuilt table keeps the document's styles";
  // The loader refers to the local list of paths, so it is taken out before the test returns.
  SetTocStyleSourceLoader(nullptr);
}

// The template of the document's format, open in a window here, gives the
// TOC styles the document lacks and stays open.
TEST_F(TableOfContents, TheFormatsOpenTemplateLendsTheMissingTocStyles) {
  Fixture();
  doc.Format = kFormatDOCX;
  TDoc formatTemplate;
  formatTemplate.Styles.AddDefaultStyles();
  ImportTocStyles(formatTemplate, nullptr, nullptr, 1, false);
  SetAttr(formatTemplate.Styles[formatTemplate.Styles.IndexOfId(kStyleToc1)].parFormat,
          kParLeftIndent, 777);
  std::vector<std::int32_t> asked;
  SetFormatTemplateLoader([&](std::int32_t format) {
    asked.push_back(format);
    // The loader lends a document that this test owns; its styles are read again after the build
    // to show that it is still there.
    return TStyleSourceDoc::Open(formatTemplate);
  });
  Build(TTOC_Options{});
  // The loader refers to locals of this test and must not outlive them.
  SetFormatTemplateLoader(nullptr);
  EXPECT_EQ(asked, std::vector<std::int32_t>{kFormatDOCX});
  EXPECT_EQ(GetAttr(doc.Styles[doc.Styles.IndexOfId(kStyleToc1)].parFormat, kParLeftIndent), 777);
  EXPECT_GE(formatTemplate.Styles.IndexOfId(kStyleToc1), 0) << "the open template is not freed";
}

TEST_F(TableOfContents, RebuildingKeepsTheUsersLeaderAndTheHeadingBookmarks) {
  Fixture();
  TTOC_Options options;
  options.rightAligned = true;
  // Built with leader 0, so a leader of 1 found after the rebuild can have come only from the tab
  // stop the user sets below.
  options.leader = 0;
  Build(options);
  // The user gives the entries a dotted leader.
  TTabTable dotted;
  TabListAddStop(dotted, TextWidthOf(PageSetupOfPar(doc, 0)), 2, 1);
  Select(doc, {R(0, 0, 1, 2)});
  // The pointer argument carries the number of the shared tab table, not an address.
  PerformCommand(
      doc, dcFormatTabs,
      reinterpret_cast<void*>(static_cast<std::intptr_t>(SharedTabManager().Share(dotted))),
      doc.DefaultTabWidth);
  Select(doc, {R(0, 2, 0, 2)});
  // Taken before the rebuild, so the comparison shows that the headings' bookmarks are reused
  // under the same names rather than made anew.
  const std::vector<std::string> bookmarks = BookmarkNames();
  options.rebuild = true;
  Build(options);
  EXPECT_EQ(PlainText(doc, 0), "Intro\t1");
  EXPECT_EQ(PlainText(doc, 2), "Start") << "the old table is gone";
  EXPECT_EQ(Codes(kFieldTypeTOC).size(), 1U);
  EXPECT_EQ(BookmarkNames(), bookmarks);
  for (std::int32_t p : {0, 1}) {
    const std::int32_t table = GetAttrOr(doc.Par(p).format, kParTabTable, 0);
    ASSERT_GT(table, 0);
    EXPECT_EQ(UnpackTabStop(SharedTabManager().Table(table).back()).leader, 1);
  }
  TTOC_Options read;
  // Reading the options back from the entries gives the leader the user set, 1, and not the 0 the
  // table was built with.
  ReadTocOptions(doc, R(0, 0, 1, 3), read);
  EXPECT_TRUE(read.pageNumbers);
  EXPECT_TRUE(read.rightAligned);
  EXPECT_EQ(read.leader, 1);

  // A second table elsewhere gets a bookmark of its own.
  Select(doc, {R(6, 0, 6, 0)});
  options.rebuild = false;
  Build(options);
  const std::vector<std::string> names = BookmarkNames();
  EXPECT_NE(std::find(names.begin(), names.end(), "_Table_Of_Contents_2"), names.end());
  EXPECT_EQ(Codes(kFieldTypeTOC).size(), 2U);
}

TEST_F(TableOfContents, WithoutHeadingsTheTableHoldsAMessageAndCanBeRebuiltLater) {
  P(u"plain");
  P(u"text");
  SelectionChanged(doc);
  Build({});
  EXPECT_EQ(PlainText(doc, 0),
            "No heading paragraphs can be found in this document. Please create headings by "
            "applying outline styles (commonly \"Heading 1\", \"Heading 2\", etc).");
  // The message is enclosed in a TOC field like any entries, which lets the later rebuild find and
  // replace it.
  EXPECT_EQ(Codes(kFieldTypeTOC).size(), 1U);
  // The message took paragraph 0, so "text" is now paragraph 2.
  Heading(2, 1);
  Select(doc, {R(0, 3, 0, 3)});
  TTOC_Options rebuild;
  rebuild.rebuild = true;
  Build(rebuild);
  // Without right alignment a space, not a tab, stands before the page number. One entry replaces
  // the one message paragraph, so "plain" stays at 1.
  EXPECT_EQ(PlainText(doc, 0), "text 1");
  EXPECT_EQ(PlainText(doc, 1), "plain");
  EXPECT_EQ(Codes(kFieldTypeTOC).size(), 1U);

  TTOC_Options missing;
  missing.bookmark = u"Nowhere";
  Select(doc, {R(2, 0, 2, 0)});
  Build(missing);
  EXPECT_EQ(PlainText(doc, 2), "The \"Nowhere\" bookmark could not be found in this document.");
}

// Listed styles replace the outline styles, unless the code asks for the
// outline levels beside them.
TEST_F(TableOfContents, ListedStylesJoinTheOutlineStylesOnlyWhenBothAreAsked) {
  P(u"Heading");
  P(u"Part");
  P(u"");
  Heading(0, 1);
  TStyle& part = doc.Styles.AddNewStyle();
  part.name = part.displayName = u"Part";
  SetFormat(doc.Par(1), kParStyle, part.Index());
  // Both passes work on one document. The first puts "Part" in at paragraph 2 and moves the empty
  // last paragraph to 3, so the second table starts at 3 with "Heading" and has "Part" at 4.
  for (const bool both : {false, true}) {
    SCOPED_TRACE(both);
    TTOC_Options options;
    // The \n switch leaves the page numbers out, so the entries are the bare heading texts.
    ParseTOCField(both ? u"TOC \\o \"1-3\" \\t \"Part,1\" \\n" : u"TOC \\t \"Part,1\" \\n",
                  options);
    Select(doc, {R(doc.ParCount() - 1, 0, doc.ParCount() - 1, 0)});
    Build(options);
    const std::int32_t first = both ? 3 : 2;
    EXPECT_EQ(PlainText(doc, first), both ? "Heading" : "Part");
    if (both) {
      EXPECT_EQ(PlainText(doc, first + 1), "Part");
    }
  }
}

// A numbered heading's entry starts with its number and one space (not the
// label's follow character); an empty numbered heading still gets one.
TEST_F(TableOfContents, NumberedHeadingsLeadTheirEntriesWithTheirNumbers) {
  P(u"One");
  P(u"");
  P(u"Two");
  doc.ListDefs.push_back(NewAutoList());
  TAutoList& list = *doc.ListDefs.back();
  list.Level(0).numberingStyle = kNumberingDecimal;
  // The zero character marks where the number of level 0 goes, so the labels read "1.", "2." and
  // "3.".
  list.Level(0).levelText = std::u16string(1, u'\0') + u".";
  for (std::int32_t p = 0; p < 3; ++p) {
    Heading(p, 1);
    SetFormat(doc.Par(p), kParList, list.Ref());
    SetFormat(doc.Par(p), kParListLevel, 0);
  }
  // The numbers are worked out from the list attributes set above, so this has to come after them
  // and before the build that copies the numbers into the entries.
  doc.renumberLists(doc);
  Select(doc, {R(0, 0, 0, 0)});
  TTOC_Options options;
  options.pageNumbers = false;
  Build(options);
  EXPECT_EQ(PlainText(doc, 0), "1. One");
  EXPECT_EQ(PlainText(doc, 1), "2.");
  EXPECT_EQ(PlainText(doc, 2), "3. Two");
  // Entries without page numbers need no page reference fields.
  EXPECT_TRUE(Codes(kFieldTypePageRef).empty());
}

}  // namespace
}  // namespace qm::test
