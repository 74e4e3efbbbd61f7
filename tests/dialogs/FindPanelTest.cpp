// The find panel over a scripted document: typing waits a second before the
// list is rebuilt, a match link selects its match, a document with too many
// matches is not listed or selected, and the panel's pictures.
#include "dialogs/FindPanel.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/text/Unicode.h"
#include "dialogs/DialogPictures.h"
#include "formats/rtf/RtfWriterTestSupport.h"
#include "language/FindPanelSearch.h"
#include "language/SearchCommands.h"
#include "layout/SelectionState.h"
#include "support/ScriptedCommandContext.h"
#include "support/ScriptedUserInterface.h"
#include "support/TestServices.h"
#include "ui/controls/HyperBox.h"
#include "ui/controls/HyperMarkup.h"
#include "ui/windows/DocumentWindow.h"

namespace qm {
namespace {

std::string At(const TDocPos& position) {
  return std::to_string(position.paragraph) + ":" + std::to_string(position.offset);
}

class FindPanelTest : public testing::TWithTestServices, public ::testing::Test {
 protected:
  FindPanelTest() : savedFactory_(SetWindowFactory(MakeDocFormFactory(nullptr))) {}
  ~FindPanelTest() override {
    panel_.reset();
    opened_.document.reset();
    SetWindowFactory(std::move(savedFactory_));
  }

  TDoc& Open(const std::string& body) {
    opened_ = testing::OpenRtf("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 DejaVu Sans;}}\\f0\\fs20 " +
                               body + "}");
    context_->active = opened_.document.get();
    context_->documents = {opened_.document.get()};
    panel_ = std::make_unique<TFindPanel>(nullptr);
    panel_->SetClock([this] { return now_; });
    panel_->resize(260, 330);
    panel_->show();
    return *opened_.document;
  }
  // Types the text at the current time and lets the search finish.
  void Type(const char16_t* text) {
    panel_->FindBox().setEditText(QString::fromStdU16String(text));
    while (panel_->CollectStep()) {
    }
  }
  std::string Label() const { return panel_->ResultsLabel().text().toStdString(); }
  std::u16string List() const { return panel_->Results().Text(); }

  testing::TScriptedCommandContextScope context_;
  testing::TScriptedUserInterfaceScope ui;
  testing::TOpened opened_;
  std::unique_ptr<TFindPanel> panel_;
  std::int64_t now_ = 100000;

 private:
  std::unique_ptr<IWindowFactory> savedFactory_;
};

TEST_F(FindPanelTest, TypingWaitsASecondAndALinkSelectsItsMatch) {
  TDoc& doc = Open("We can read.\\par The scanner can wait.\\par");
  ProgramFindReplace().options.wholeWords = true;
  Type(u"can");
  panel_->UpdateFromDoc();
  EXPECT_EQ(Label(), "Results (2):") << "the label follows the search at once";
  EXPECT_EQ(List(), u"Please specify text to find.") << "the list waits for the typing to pause";
  EXPECT_FALSE(panel_->SelectAllButton().isEnabled());

  now_ += 999;
  panel_->RefreshWhenDue();
  EXPECT_EQ(List(), u"Please specify text to find.");
  now_ += 1;
  panel_->RefreshWhenDue();
  const std::u16string list = List();
  EXPECT_NE(list.find(u"The scanner "), std::u16string::npos) << Utf16ToUtf8(list);
  EXPECT_TRUE(panel_->SelectAllButton().isEnabled());
  EXPECT_TRUE(panel_->ReplaceAllButton().isEnabled());

  panel_->ClickLink(kFindLinkMatch, 1);
  ASSERT_EQ(doc.Selection.Count(), 1);
  EXPECT_EQ(At(doc.Selection.Range(0).start), "1:12");
  EXPECT_EQ(At(doc.Selection.Range(0).end), "1:15");
  EXPECT_TRUE(doc.Search.selectionBySearch);

  panel_->SelectAll();
  EXPECT_EQ(doc.Selection.Count(), 2);
}

TEST_F(FindPanelTest, TooManyMatchesAreNeitherListedNorSelected) {
  std::string body;
  for (int i = 0; i < 40000; ++i) body += "a ";
  TDoc& doc = Open(body + "\\par");
  ProgramFindReplace().options.wholeWords = true;
  Type(u"a");
  now_ += 1000;
  panel_->UpdateFromDoc();
  EXPECT_EQ(Label(), "Results (40,000):");
  EXPECT_EQ(List(), u"Too many matches.\r");
  EXPECT_FALSE(panel_->SelectAllButton().isEnabled());
  panel_->SelectAll();
  EXPECT_FALSE(HasSelection(doc)) << "Select All leaves the selection empty";
}

TEST_F(FindPanelTest, AnInvalidPatternIsToldInTheList) {
  Open("Text\\par");
  ProgramFindReplace().options.wildcards = true;
  Type(u"a{2");
  now_ += 1000;
  panel_->UpdateFromDoc();
  EXPECT_EQ(Label(), "Results:");
  EXPECT_EQ(List().rfind(u"The \"Find what\" pattern is invalid.", 0), 0u) << Utf16ToUtf8(List());
  Type(u"");
  panel_->UpdateFromDoc();
  EXPECT_EQ(List(), u"Please specify text to find.");
}

class FindPanelPicturesTest : public FindPanelTest {};

TEST_F(FindPanelPicturesTest, MatchesInContext) {
  Open("The first line says the word.\\par Another line with the word and more text after "
       "it to be cut.\\par The end.\\par");
  Type(u"the");
  now_ += 1000;
  panel_->UpdateFromDoc();
  dialogtest::ExpectDialogPicture(*panel_, QStringLiteral("find-panel"));
}

}  // namespace
}  // namespace qm
