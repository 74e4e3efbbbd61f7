// The index built from index-entry fields: levels or run-in paragraphs,
// pages merged and ranged, cross-references, letter headings, sorting in
// the index language, texts that stay literal, and the rebuild of command
// 80 until the pages settle.
#include "editing/IndexBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/AttrAccess.h"
#include "core/Styles.h"
#include "document/FieldPlaces.h"
#include "editing/EditingTestSupport.h"
#include "layout/SelectionFormats.h"

namespace qm::test {
namespace {

class IndexBuilder : public EditingFixture {
 protected:
  void SetUp() override {
    EditingFixture::SetUp();
    doc.Styles.AddDefaultStyles();
  }

  // One paragraph per entry code, each holding its XE field, then an empty
  // paragraph the index goes to.
  void Entries(const std::vector<std::u16string>& codes) {
    for (const std::u16string& code : codes) {
      const char16_t i = static_cast<char16_t>(u'0' + objects.size());
      Object(kFieldField, kFieldTypeXE)->text = u"XE " + code;
      P(std::u16string{u'w', u'[', i, u']', i});
    }
    P(u"");
    doc.SetFlag(kFlagFieldListDirty, true);
    RefreshFieldList(doc);
  }

  // Builds from the entries with the pages given (0-based), at the last
  // paragraph.
  void Build(const std::u16string& code, const std::vector<std::int32_t>& pages) {
    std::vector<TIndexEntryPage> entries;
    for (std::size_t i = 0; i < pages.size(); ++i) {
      entries.push_back({objects[i], pages[i], objects[i]->text});
    }
    doc.Caret = MakePos(doc.ParCount() - 1, 0);
    Run([&] { MakeIndex(doc, code, entries); });
  }

  // The index paragraphs: text and style identifier.
  std::vector<std::string> IndexLines() {
    std::vector<std::string> lines;
    for (std::int32_t p = static_cast<std::int32_t>(objects.size()); p < doc.ParCount() - 1; ++p) {
      const int style = GetAttrOr(doc.Par(p).format, kParStyle, 0);
      lines.push_back(PlainText(doc, p) + " @" + std::to_string(doc.Styles[style].identifier));
    }
    return lines;
  }

  TFontFormat LookAt(std::int32_t paragraph, std::int32_t offset) {
    return ParCharFormatAt(doc, paragraph, offset + 1);
  }
};

struct TIndexCase {
  const char* name;
  std::vector<std::u16string> codes;
  std::vector<std::int32_t> pages;
  std::u16string switches;
  std::vector<std::string> lines;
};

class IndexCases : public IndexBuilder, public ::testing::WithParamInterface<TIndexCase> {};

TEST_P(IndexCases, GiveTheirParagraphs) {
  const TIndexCase& c = GetParam();
  Entries(c.codes);
  Build(u"INDEX" + c.switches, c.pages);
  EXPECT_EQ(IndexLines(), c.lines);
}

INSTANTIATE_TEST_SUITE_P(
    IndexBuilder, IndexCases,
    ::testing::Values(
        TIndexCase{"Levels",
                   {u"\"Paris:museums\"", u"\"Paris\"", u"\"Paris:hotels\""},
                   {6, 1, 4},
                   u"",
                   {"Paris, 2 @10", "hotels, 5 @11", "museums, 7 @11"}},
        TIndexCase{"RunIn",
                   {u"\"Paris:museums\"", u"\"Paris\"", u"\"Paris:hotels\""},
                   {6, 1, 4},
                   u" \\r",
                   {"Paris, 2; hotels, 5; museums, 7 @10"}},
        TIndexCase{"RunInWithoutTheMainEntry",
                   {u"\"Paris:museums\"", u"\"Paris:hotels\""},
                   {6, 4},
                   u" \\r",
                   {"Paris: hotels, 5; museums, 7 @10"}},
        TIndexCase{"SamePageOncePagesInOrder",
                   {u"\"Lyon\"", u"\"Lyon\"", u"\"Lyon\"", u"\"Nice\""},
                   {2, 2, 0, 3},
                   u"",
                   {"Lyon, 1, 3 @10", "Nice, 4 @10"}},
        TIndexCase{"CrossReferenceAfterThePages",
                   {u"\"Lyon\" \\t \"See Rhône\"", u"\"Lyon\""},
                   {0, 8},
                   u"",
                   {"Lyon, 9. See Rhône @10"}},
        TIndexCase{"OtherTypesLeftOut",
                   {u"\"Lyon\" \\f \"x\"", u"\"Nice\""},
                   {0, 8},
                   u"",
                   {"Nice, 9 @10"}},
        TIndexCase{"NoEntries", {u"\"Lyon\" \\f \"x\""}, {0}, u"", {"No index entries found. @0"}}),
    [](const ::testing::TestParamInfo<TIndexCase>& param) {
      return std::string(param.param.name);
    });

// Formatting travels beside the text: neither an entry nor a bookmark name
// holding a tab before a digit can switch bold, italic or colour.
TEST_F(IndexBuilder, TextsStayLiteralAndOnlyMarkedPartsAreFormatted) {
  Entries({u"\"a\t1b\" \\b", u"\"Lyon\" \\t \"See Rhône\"", u"\"Nice\" \\r \"x\t0y\""});
  Build(u"INDEX \\z 1033", {0, 0, 2});
  const std::int32_t first = static_cast<std::int32_t>(objects.size());
  ASSERT_EQ(IndexLines(), (std::vector<std::string>{
                              "a\t1b, 1 @10", "Lyon, See Rhône @10",
                              "Nice, Error: invalid bookmark \"x\t0y\" in entry on page 3! @10"}));
  // "a<tab>1b": plain text, only its page number is bold.
  for (std::int32_t offset : {0, 2, 3}) EXPECT_NE(LookAt(first, offset)[kCharBold], 1) << offset;
  EXPECT_EQ(LookAt(first, 6)[kCharBold], 1);
  // "See" in italics, the rest upright.
  EXPECT_EQ(LookAt(first + 1, 6)[kCharItalic], 1);
  EXPECT_NE(LookAt(first + 1, 10)[kCharItalic], 1);
  // The error is bold and coloured all through, the name's tab and digit too.
  for (std::int32_t offset : {6, 31, 32, 33, 50}) {
    EXPECT_EQ(LookAt(first + 2, offset)[kCharBold], 1) << offset;
    EXPECT_EQ(LookAt(first + 2, offset)[kCharColor], 0xC0) << offset;
  }
}

TEST_F(IndexBuilder, LetterHeadingsGroupAccentedLettersWithTheirBase) {
  Entries({u"\"Été\"", u"\"Ezra\"", u"\"Ärger\"", u"\"apfel\""});
  Build(u"INDEX \\h \"A\" \\z 1036", {0, 1, 2, 3});
  EXPECT_EQ(IndexLines(), (std::vector<std::string>{"A @33", "apfel, 4 @10", "Ärger, 3 @10",
                                                    "E @33", "Été, 1 @10", "Ezra, 2 @10"}));
}

// The orders ICU's own Python binding gives for these words.
TEST_F(IndexBuilder, EntriesSortInTheIndexLanguage) {
  const std::vector<std::u16string> expected{
      u"apfel", u"Apfel",  u"Äpfel", u"arg",   u"Ärger", u"cote",  u"coté",  u"côte",
      u"côté",  u"Eclair", u"école", u"ete",   u"été",   u"Été",   u"Ezra",  u"Ézra",
      u"oel",   u"Ofen",   u"Öl",    u"paris", u"Paris", u"zebra", u"Zebra", u"Zoo"};
  for (std::int32_t language : {1033, 1031, 1036}) {
    std::vector<std::u16string> words = expected;
    std::reverse(words.begin(), words.end());
    std::stable_sort(words.begin(), words.end(), [&](const auto& a, const auto& b) {
      return CompareIndexEntryTexts(language, a, b) < 0;
    });
    EXPECT_EQ(words, expected) << language;
  }
  EXPECT_LT(CompareIndexEntryTexts(1033, u"Paris", u"Paris:hotels"), 0);
  EXPECT_LT(CompareIndexEntryTexts(1033, u"Paris:zoo", u"Parisian"), 0)
      << "parts compare one by one";
}

TEST_F(IndexBuilder, AnIndexInATableGetsNoColumnSection) {
  Entries({u"\"Lyon\""});
  Row({u"", u""});
  P(u"");
  const std::size_t sections = doc.Sections.size();
  std::vector<TIndexEntryPage> entries{{objects[0], 0, objects[0]->text}};
  doc.Caret = MakePos(2, 0);
  Run([&] { MakeIndex(doc, u"INDEX \\c \"2\"", entries); });
  EXPECT_EQ(doc.Sections.size(), sections);
  EXPECT_EQ(PlainText(doc, 2), "Lyon, 1");
  EXPECT_GT(GetAttrOr(doc.Par(2).format, kParTableLevel, 0), 0);

  doc.Caret = MakePos(doc.ParCount() - 1, 0);
  Run([&] { MakeIndex(doc, u"INDEX \\c \"2\"", entries); });
  EXPECT_EQ(doc.Sections.size(), sections + 2) << "outside the table the index has its columns";
}

// The index goes before its entries and pushes them to later pages: it is
// built again until the pages it shows are those of the entries, and one
// undo takes all of it back.
TEST_F(IndexBuilder, CommandRebuildsUntilThePagesSettle) {
  SetPage(3, 60);
  P(u"");
  for (int i = 0; i < 6; ++i) {
    const char16_t n = static_cast<char16_t>(u'0' + i);
    Object(kFieldField, kFieldTypeXE)->text = u"XE \"e" + std::u16string(1, n) + u"\"";
    P(std::u16string{u'w', u'[', n, u']', n});
  }
  doc.SetFlag(kFlagFieldListDirty, true);
  SelectionChanged(doc);
  const std::string before = Dump();
  Select(doc, {R(0, 0, 0, 0)});
  std::u16string code = u"INDEX";
  PerformCommand(doc, dcIndex, &code);
  std::vector<std::string> lines;
  for (std::int32_t p = 0; p < 6; ++p) lines.push_back(PlainText(doc, p));
  // Six index paragraphs before the empty one: the entries fill paragraphs
  // 7 to 12, three to a page.
  EXPECT_EQ(lines,
            (std::vector<std::string>{"e0, 3", "e1, 3", "e2, 4", "e3, 4", "e4, 4", "e5, 5"}));
  RefreshFieldList(doc);
  std::size_t indexes = 0;
  for (const TField* field : doc.FieldList) indexes += field->fieldType == kFieldTypeIndex;
  EXPECT_EQ(indexes, 1U);
  doc.Undo();
  EXPECT_EQ(Dump(), before);
}

}  // namespace
}  // namespace qm::test
