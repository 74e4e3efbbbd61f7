// The Overused Words window on a scripted document: the frequency list with
// a double click selecting every occurrence, a repetition found and
// ignored, entering a header closing the window, and its pictures.
#include "dialogs/OverusedWordsWindow.h"

#include <QListWidget>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <memory>

#include "dialogs/DialogPictures.h"
#include "editing/HeaderFooterEditing.h"
#include "formats/rtf/RtfWriterTestSupport.h"
#include "layout/CaretAndScroll.h"
#include "support/ScriptedCommandContext.h"
#include "support/ScriptedUserInterface.h"
#include "support/TestServices.h"
#include "ui/windows/DocumentWindow.h"

namespace qm {
namespace {

std::string PlaceOf(const TDocPos& position) {
  return std::to_string(position.paragraph) + ":" + std::to_string(position.offset);
}

class OverusedWordsWindowTest : public testing::TWithTestServices, public ::testing::Test {
 protected:
  OverusedWordsWindowTest() : savedFactory_(SetWindowFactory(MakeDocFormFactory(nullptr))) {
    InstallOverusedWordsWindow();
    opened_ = testing::OpenRtf(
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 DejaVu Sans;}}\\f0\\fs20\\lang1033 It was very "
        "cold and very dark.\\par The dog was very tired.\\par}");
    context_->active = opened_.document.get();
    context_->documents = {opened_.document.get()};
  }
  ~OverusedWordsWindowTest() override {
    delete &EnsureOverusedWordsForm();
    opened_.document.reset();
    SetWindowFactory(std::move(savedFactory_));
  }

  TDoc& Doc() { return *opened_.document; }

  testing::TScriptedCommandContextScope context_;
  testing::TScriptedUserInterfaceScope ui;
  testing::TOpened opened_;

 private:
  std::unique_ptr<IWindowFactory> savedFactory_;
};

TEST_F(OverusedWordsWindowTest, FrequenciesListVeryAndSelectAllItsOccurrences) {
  ShowOverusedWords();
  TOverusedWordsForm& form = EnsureOverusedWordsForm();
  form.Pages().setCurrentIndex(1);
  ASSERT_FALSE(form.Items().empty());
  const auto very = std::find_if(form.Items().begin(), form.Items().end(),
                                 [](const TFrequencyItem& item) { return item.text == u"very"; });
  ASSERT_NE(very, form.Items().end());
  EXPECT_EQ(very->Count(), 3);
  EXPECT_EQ(very, form.Items().begin()) << "the most frequent first";
  form.FrequencyList().setCurrentRow(static_cast<int>(very - form.Items().begin()));
  form.SelectAllOccurrences();
  ASSERT_EQ(Doc().Selection.Count(), 3);
  EXPECT_EQ(PlaceOf(Doc().Selection.Range(2).start), "1:12");
}

TEST_F(OverusedWordsWindowTest, ARepetitionIsSelectedAndIgnoredAndAHeaderClosesTheWindow) {
  ShowOverusedWords();
  TOverusedWordsForm& form = EnsureOverusedWordsForm();
  // "was" repeats in the next sentence, and so does the word after it.
  form.FindRepetition(true);
  ASSERT_EQ(Doc().Selection.Count(), 2);
  EXPECT_EQ(PlaceOf(Doc().Selection.Range(0).start), "0:3");
  EXPECT_EQ(PlaceOf(Doc().Selection.Range(0).end), "0:11");
  EXPECT_EQ(PlaceOf(Doc().Selection.Range(1).start), "1:8");
  form.AlwaysIgnore();
  SetCaret(Doc(), MakePos(0, 0), 0);
  form.FindRepetition(true);
  ASSERT_EQ(Doc().Selection.Count(), 2);
  EXPECT_EQ(PlaceOf(Doc().Selection.Range(0).start), "0:7") << "the ignored phrase is passed over";
  EXPECT_EQ(PlaceOf(Doc().Selection.Range(1).start), "0:21");

  ASSERT_TRUE(form.isVisible());
  HeaderFooterServices().closeNavigationWindows.Call();
  EXPECT_FALSE(form.isVisible());
}

class OverusedWordsWindowPicturesTest : public OverusedWordsWindowTest {};

TEST_F(OverusedWordsWindowPicturesTest, BothPages) {
  TOverusedWordsForm& form = EnsureOverusedWordsForm();
  form.Pages().setCurrentIndex(0);
  dialogtest::ExpectDialogPicture(form, QStringLiteral("overused-words-repetitions"));
  form.Pages().setCurrentIndex(1);
  dialogtest::ExpectDialogPicture(form, QStringLiteral("overused-words-frequencies"));
}

}  // namespace
}  // namespace qm
