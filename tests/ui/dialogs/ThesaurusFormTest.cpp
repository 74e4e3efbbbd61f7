// The thesaurus window offscreen: what it shows for a word, links and the
// way back, typing into the lookup field, and what "Insert" and "Close"
// hand back.
#include "ui/dialogs/ThesaurusForm.h"

#include <QTest>

#include <gtest/gtest.h>

#include <QUrl>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/text/Unicode.h"
#include "support/TempHome.h"
#include "ui/dialogs/DlgButtons.h"
#include "ui/windows/FileCommands.h"
#include "ui/RuleWorld.h"
#include "ui/UiTestSupport.h"

namespace qm {
namespace {

// After the UTF-8 byte order mark, each entry is a word and its number of meanings, followed by
// one line per meaning. \"happy|2\" thus owns the next two lines. \"glad\" and \"content\" are
// both synonyms and entries, whereas \"cheerful\" is only a synonym; the link tests depend on that
// difference.
const std::string kThes =
    "\xEF\xBB\xBF"
    "happy|2\n(adj)|glad|felicitous (similar term)|blissful\n(adj)|content|well-chosen\n"
    "glad|1\n(adj)|happy|cheerful\n"
    "content|1\n(noun)|happy\n"
    "hap|1\n(noun)|luck\n"
    "happiness|1\n(noun)|felicity\n";

class ThesaurusFormTest : public ::testing::Test {
 protected:
  // EXPECT and not ASSERT, because a fatal assertion returns from its function and cannot be used
  // in a constructor.
  ThesaurusFormTest() { EXPECT_TRUE(data.Load(kThes)); }

  std::vector<std::string> Listed(TThesForm& form) {
    std::vector<std::string> words;
    for (int i = 0; i < form.SimilarList().count(); ++i) {
      words.push_back(form.SimilarList().item(i)->text().toStdString());
    }
    return words;
  }
  // Clicks the link whose target is `word` the way the definitions box does.
  void ClickLink(TThesForm& form, const std::u16string& word) {
    // A link's address is \"#\" and its index in Links(). For \"happy\" the links are glad and
    // content, so clicking \"content\" sends \"#1\".
    const auto& links = form.Links();
    const auto found = std::find(links.begin(), links.end(), word);
    // A failure here leaves only this helper; the calling test goes on.
    ASSERT_NE(found, links.end()) << Utf16ToUtf8(word);
    Q_EMIT form.DefinitionsBox().anchorClicked(QUrl(QString("#%1").arg(found - links.begin())));
  }
  QPushButton& Insert(TThesForm& form) { return *form.Buttons().Button(TDlgButtonKind::kOK); }

  TThesData data;
};

TEST_F(ThesaurusFormTest, ShowsTheWordItsMeaningsAndSimilarEntries) {
  TThesForm form(data, u"happy", "English (United States)");
  EXPECT_EQ(form.windowTitle(), "Thesaurus - English (United States)");
  EXPECT_EQ(form.LookupEdit().text(), "happy");
  // Nothing to insert yet: the field still holds the word the window was opened with. Following a
  // link to another word enables the button.
  EXPECT_FALSE(Insert(form).isEnabled());
  EXPECT_EQ(form.Buttons().Button(TDlgButtonKind::kCancel)->text(), "Close");
  EXPECT_EQ(Listed(form), (std::vector<std::string>{"happiness", "hap"}));
  EXPECT_EQ(form.DefinitionsText().toStdString(),
            "1. (adj) glad, felicitous (similar term), blissful\n"
            "2. (adj) content, well-chosen");
  // Only entries of the file are links.
  EXPECT_EQ(form.Links(), (std::vector<std::u16string>{u"glad", u"content"}));
  // The definitions stand right of the list, from the lookup field's top
  // to the list's bottom.
  const QRect box = form.DefinitionsBox().geometry();
  // Read before show(), so the controls must already be in place once the form is built.
  EXPECT_GT(box.left(), form.SimilarList().geometry().right());
  EXPECT_EQ(box.top(), form.LookupEdit().geometry().top());
  EXPECT_EQ(box.bottom(), form.SimilarList().geometry().bottom());
  form.show();
  uitest::SaveForLooking(form.grab(), "thesaurus" + uitest::ScaleSuffix());
}

TEST_F(ThesaurusFormTest, LinksListAndBackWalkTheHistory) {
  TThesForm form(data, u"happy", "English");
  ClickLink(form, u"glad");
  EXPECT_EQ(form.LookupEdit().text(), "glad");
  EXPECT_TRUE(Insert(form).isEnabled());
  // A single meaning is shown without a number, unlike the two of \"happy\".
  EXPECT_TRUE(form.DefinitionsText().startsWith("<-- Go back\n(adj) happy, cheerful"));
  ClickLink(form, u"happy");
  // A word of the list is followed too, and can be gone back from.
  QListWidget& list = form.SimilarList();
  ASSERT_TRUE(list.isEnabled());
  Q_EMIT list.itemClicked(list.item(0));
  EXPECT_EQ(form.LookupEdit().text(), "happiness");
  // The path was happy, glad, happy, happiness. The history holds the three words left behind, not
  // the one on show.
  EXPECT_EQ(form.Browser().History().size(), 3u);
  for (const char* word : {"happy", "glad", "happy"}) {
    // Going back is a link like the others and takes the latest word first. With the history used
    // up, its line disappears.
    ClickLink(form, std::u16string(kThesGoBackLink));
    EXPECT_EQ(form.LookupEdit().text(), word);
  }
  EXPECT_FALSE(form.DefinitionsText().contains("Go back"));
}

TEST_F(ThesaurusFormTest, TypingLooksUpAndForgetsTheHistory) {
  TThesForm form(data, u"happy", "English");
  form.show();
  // Gives the history an entry, so that there is something for typing to clear.
  ClickLink(form, u"glad");
  struct TCase {
    const char* typed;
    std::vector<std::string> listed;
    std::string definitions;
  } const cases[] = {
      {"happie", {"happiness", "happy"}, "No definitions for \"happie\"."},
      {"zzz", {"(No suggestions)"}, "No definitions for \"zzz\"."},
      {"", {"(No suggestions)"}, "Specify text to lookup."},
      {"hap", {"happiness", "happy"}, "(noun) luck"},
  };
  for (const TCase& c : cases) {
    form.LookupEdit().clear();
    QTest::keyClicks(&form.LookupEdit(), c.typed);
    // Typing nothing sends no key, and clear() does not emit textEdited, so the signal is sent by
    // hand.
    if (!*c.typed) Q_EMIT form.LookupEdit().textEdited("");
    EXPECT_EQ(Listed(form), c.listed) << c.typed;
    // The placeholder row is not a word to follow, so the list is disabled with it.
    EXPECT_EQ(form.SimilarList().isEnabled(), c.listed.front() != "(No suggestions)") << c.typed;
    EXPECT_EQ(form.DefinitionsText().toStdString(), c.definitions) << c.typed;
    EXPECT_TRUE(form.Browser().History().empty()) << c.typed;
  }
}

TEST_F(ThesaurusFormTest, InsertHandsBackTheTrimmedWordAndCloseNothing) {
  for (const bool insert : {true, false}) {
    TThesForm form(data, u"happy", "English");
    uitest::TOnModal script([&](QWidget&) {
      form.LookupEdit().clear();
      // The spaces must be trimmed, and the word need not be an entry of the thesaurus to be
      // inserted.
      QTest::keyClicks(&form.LookupEdit(), " cheerful ");
      form.Buttons().Press(*form.Buttons().Button(insert ? TDlgButtonKind::kOK
                                                         : TDlgButtonKind::kCancel));
    });
    EXPECT_EQ(form.exec(), insert ? kModalOK : kModalCancel);
    EXPECT_TRUE(script.Ran());
    // The browser holds the word after Close as well, so a caller has to go by the result of
    // exec().
    EXPECT_EQ(form.Browser().Replacement(), u"cheerful");
  }
}

// The command over the real window: the word at the caret is looked up in
// the language's file, a link followed and its word inserted in place.
TEST(ThesaurusCommand, CommandLooksUpTheCaretWordAndInsertsTheChosenOne) {
  qm::testing::TTempHome home;
  const std::filesystem::path path = Utf16ToUtf8(GetThesaurusFileName(1033));
  std::filesystem::create_directories(path.parent_path());
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // command reads it.
  std::ofstream(path, std::ios::binary) << kThes;
  test::TRuleWorld w;
  w.LanguageRuns({{1033, u"so Happy now"}});
  // Offset 5 lies inside \"Happy\", which covers offsets 3 to 7; the whole word is looked up.
  w.Caret(0, 5);
  uitest::TOnModal script([](QWidget& modal) {
    auto& form = dynamic_cast<TThesForm&>(modal);
    EXPECT_EQ(form.LookupEdit().text(), "Happy");
    // The first link of \"happy\" is \"glad\".
    Q_EMIT form.DefinitionsBox().anchorClicked(QUrl("#0"));
    form.Buttons().Press(*form.Buttons().Button(TDlgButtonKind::kOK));
  });
  ExecuteFileCommand(880);
  EXPECT_TRUE(script.Ran());
  // The inserted \"glad\" takes over the capital of the word it replaces, and the text around it
  // is unchanged.
  EXPECT_EQ(test::PlainText(w.doc, 0), "so Glad now");
}

}  // namespace
}  // namespace qm
