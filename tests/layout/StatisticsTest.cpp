// What the statistics count (words, sentences, characters with and without
// spaces, paragraphs, lines, pages, notes, tables, pictures), over what, and
// the statistics message.
#include "layout/Statistics.h"

#include <gtest/gtest.h>

#include <string>

#include "core/text/Unicode.h"
#include "layout/LayoutTestSupport.h"
#include "layout/SelectionServices.h"
#include "layout/SelectionState.h"
#include "support/ScriptedUserInterface.h"

namespace qm::test {
namespace {

class Statistics : public LayoutFixture {
 protected:
  void SetUp() override {
    LayoutFixture::SetUp();
    SetPage(10, 20);
  }
  void TearDown() override {
    SetSelectionServices({});
    LayoutFixture::TearDown();
  }
  TPar& P(std::u16string_view text) { return CodedPar(text); }
};

TEST_F(Statistics, CountsOfOneParagraph) {
  struct TCase {
    const char16_t* text;
    std::int32_t words, sentences, without, with, pictures;
  };
  const TCase cases[] = {
      {u"Hello world.", 2, 1, 11, 12, 0},
      // A no-break space counts with spaces only; a tab not at all; a
      // picture as a picture; a non-breaking hyphen as a character (and,
      // like the tab and the picture, between two words).
      {u"a\x0B"
       u"b\tc\uFFFC"
       u"d\x0C"
       u"e",
       5, 1, 6, 7, 1},
      // A sentence of digits and punctuation is not one; a decimal point
      // parts two numbers.
      {u"Hello there. 12.34. World!", 5, 2, 23, 26, 0},
      // An optional hyphen and a line break count as nothing.
      {u"syl\x0F"
       u"la\x07"
       u"ble",
       2, 1, 8, 8, 0},
      {u"", 0, 0, 0, 0, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.text));
    StartOver();
    P(c.text);
    const TDocStatistics s = CollectStatistics(doc, false);
    EXPECT_EQ(s.words, c.words);
    EXPECT_EQ(s.sentences, c.sentences);
    EXPECT_EQ(s.charsWithoutSpaces, c.without);
    EXPECT_EQ(s.charsWithSpaces, c.with);
    EXPECT_EQ(s.pictures, c.pictures);
    EXPECT_EQ(s.paragraphs, 1);
  }
}

TEST_F(Statistics, TheDocumentIsItsMainTextAndNotesWithoutHeadersAndFooters) {
  TPar& first = P(u"One two three.");
  P(u"Four five six seven eight nine ten eleven.");  // two lines of 20
  AddNote(first, u"A note here.");
  AddNote(first, u"The end.", true);
  AddHeaderFooter(*doc.Sections.back(), kDefaultHeader, {u"Header words not counted"});
  const TDocStatistics s = CollectStatistics(doc, false);
  EXPECT_EQ(s.words, 3 + 8 + 3 + 2);
  EXPECT_EQ(s.sentences, 4);
  EXPECT_EQ(s.paragraphs, 4);
  EXPECT_EQ(s.footnotes, 1);
  EXPECT_EQ(s.endnotes, 1);
  EXPECT_EQ(s.pages, 1);
  EXPECT_GE(s.lines, 5);

  // A selection counts itself; words are counted once by their start.
  Select(doc, 1, 2, 0, 14, 1);
  const TDocStatistics part = CollectStatistics(doc, false);
  EXPECT_EQ(part.words, 3) << "\"ur\", \"five\" and \"six\"";
  EXPECT_EQ(part.charsWithSpaces, 12);
  EXPECT_EQ(part.paragraphs, 1);
  EXPECT_EQ(part.footnotes, 0);

  // The quick count of the status bar: words only, nothing laid out.
  Deselect(doc, 0);
  doc.SetFlag(kFlagQuickWordCount, true);
  const TDocStatistics quick = CollectStatistics(doc, false);
  doc.SetFlag(kFlagQuickWordCount, false);
  EXPECT_EQ(quick.words, 16);
  EXPECT_EQ(quick.pages, 0);
  EXPECT_EQ(quick.sentences, 0);
}

TEST_F(Statistics, TheMessageNamesTheFormatTheSizeAndWhoSavedLast) {
  P(u"Plain text here.");
  doc.Format = kFormatTXT;
  doc.TextEncoding = 0;
  doc.SetFlag(kFlagNeverSaved, true);
  doc.Props.Author = u"Ann";
  doc.Props.LastAuthor = u"Bob";
  doc.Props.Revision = 3;
  int sounds = 0;
  std::string shownTitle;
  TSelectionServices services;
  services.playSound = [&](int event) { sounds += event == kSoundStatistics ? 1 : 0; };
  services.showStatistics = [&](const std::string& title, const std::string&) {
    shownTitle = title;
  };
  SetSelectionServices(services);

  TStatisticsMessage message = StatisticsMessage(doc);
  EXPECT_EQ(message.title, "Document Statistics");
  EXPECT_NE(message.text.find("Pages: 1\rWords: 3\rSentences: 1\rChar. (without spaces): 14\r"),
            std::string::npos)
      << message.text;
  EXPECT_NE(message.text.find("File size: (unsaved document)\rFormat: Plain Text / UTF-8 (without "
                              "BOM)\r\rCreated: "),
            std::string::npos)
      << message.text;
  EXPECT_EQ(message.text.find("Last saved by"), std::string::npos) << "a new document";
  EXPECT_EQ(message.text.find("Revision"), std::string::npos) << "plain text has none";

  // A saved document names who saved it last, its author only when the
  // document does not say.
  doc.SetFlag(kFlagNeverSaved, false);
  doc.Format = kFormatRTF;
  message = StatisticsMessage(doc);
  EXPECT_NE(message.text.find("\rLast saved by: Bob"), std::string::npos) << message.text;
  EXPECT_NE(message.text.find("\r\rRevision number: 3"), std::string::npos);
  doc.Props.LastAuthor.clear();
  EXPECT_NE(StatisticsMessage(doc).text.find("\rLast saved by: Ann"), std::string::npos);

  Select(doc, 0, 0, 0, 5, 0);
  message = StatisticsMessage(doc);
  EXPECT_EQ(message.title, "Selection Statistics");
  EXPECT_EQ(message.text.rfind("Selected fragments: 1\r", 0), 0u);

  ShowStatistics(doc);
  EXPECT_EQ(sounds, 1);
  EXPECT_EQ(shownTitle, "Selection Statistics");
}

}  // namespace
}  // namespace qm::test
