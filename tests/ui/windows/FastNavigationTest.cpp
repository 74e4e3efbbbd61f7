// The fast navigation window over open documents: a digit marks the active
// document's place into a free slot and closes, the same digit frees it
// again and the window stays; a closed document frees its slot; Ctrl and
// the digit in a document window go back to the mark, and Go Back returns
// from there. Switched off, fast navigation keeps no marks. The window's
// picture is compared with golden ones (the Pictures suite runs again at
// scale 2).
#include "ui/windows/FastNavigation.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QImage>
#include <QTest>
#include <QTimer>

#include <memory>

#include "core/settings/ConfigMan.h"
#include "document/Fields.h"
#include "document/Operations.h"
#include "document/Undo.h"
#include "editing/CommandDispatcher.h"
#include "layout/CaretAndScroll.h"
#include "layout/SelectionState.h"
#include "platform/gui/GuiPaintSupport.h"
#include "program/DocDispatcher.h"
#include "support/OpenSaveFixture.h"
#include "ui/UiTestSupport.h"
#include "ui/commands/CommandContext.h"
#include "ui/commands/EditCommands.h"
#include "ui/windows/DocumentWindow.h"
#include "ui/windows/FileCommands.h"
#include "ui/windows/MainWindow.h"

namespace qm {
namespace {

class FastNavigationTest : public testing::TOpenSaveTest {
 protected:
  FastNavigationTest()
      : window_(TMainWindowServices{}),
        savedContext_(SetCommandContext(MakeDispatcherCommandContext())) {
    SetStartingUp(false);
    InstallEditingWorkers();
    InstallEditCommands();
    InstallFastNavigation();
    window_.resize(900, 700);
    window_.show();
    savedFactory_ = SetWindowFactory(MakeDocFormFactory(window_.DocumentArea()));
    for (const char* name : {"one.rtf", "two.rtf"})
      EXPECT_TRUE(DocDispatcher().OpenFile(Rtf(name, "first words of the text")));
    for (const auto& document : DocDispatcher().Documents()) DocFormOf(*document)->BringToFront();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window_));
  }
  ~FastNavigationTest() override {
    // The release of a clicked Ctrl still carries the modifier (as on X11),
    // so the application goes on believing Ctrl is held: a later test's
    // command that asks would act as if it were.
    QTest::keyRelease(&window_, Qt::Key_Control);
    ResetDocDispatcher();
    SetWindowFactory(std::move(savedFactory_));
    SetCommandContext(std::move(savedContext_));
    SetStartingUp(true);
  }

  TDoc& Doc(std::size_t place) const { return *DocDispatcher().Documents().at(place); }
  void Activate(TDoc& document) {
    DocFormOf(document)->BringToFront();
    DocDispatcher().SetActiveDocument(&document);
  }
  // The first document, its caret put at offset 6 and marked into slot 3.
  TDoc& MarkFirstAtSixInSlot3() {
    TDoc& marked = Doc(0);
    Activate(marked);
    SetCaret(marked, MakePos(0, 6), kCaretCollapseSelection);
    TFastNavForm(&window_).ActOnSlot(3);
    return marked;
  }
  // The colour in the middle of the slot's button.
  static QColor ButtonColour(TFastNavForm& form, int slot) {
    TFastNavButton* button = form.ButtonOfSlot(slot);
    return button->grab().toImage().pixelColor(2, 2);
  }

  TMainWindow window_;
  std::unique_ptr<ICommandContext> savedContext_;
  std::unique_ptr<IWindowFactory> savedFactory_;
};

const QColor kUsed(176, 196, 222);
const QColor kFree(255, 250, 205);

TEST_F(FastNavigationTest, ADigitMarksAndClosesTheSameDigitFreesAndTheWindowStays) {
  TDoc& doc = Doc(0);
  Activate(doc);
  SetCaret(doc, MakePos(0, 6), kCaretCollapseSelection);
  {
    TFastNavForm form(&window_);
    form.show();
    EXPECT_EQ(ButtonColour(form, 3), kFree);
    QTest::keyClick(&form, Qt::Key_3);
    EXPECT_FALSE(form.isVisible()) << "marking closes the window";
    EXPECT_EQ(form.result(), QDialog::Accepted);
  }
  const TFastNavSlot* slot = DocDispatcher().SavedSelection(3);
  ASSERT_EQ(slot->document, &doc);
  ASSERT_EQ(slot->marks.size(), 1u);
  EXPECT_EQ(slot->marks[0]->start.offset, 6);
  ASSERT_GE(doc.UndoIndex, 0);
  EXPECT_EQ(doc.UndoList[static_cast<std::size_t>(doc.UndoIndex)]->Kind, kOpFastNavigation);

  TFastNavForm form(&window_);
  form.show();
  EXPECT_EQ(ButtonColour(form, 3), kUsed);
  EXPECT_FALSE(form.ButtonOfSlot(3)->toolTip().isEmpty()) << "a used slot names its place";
  EXPECT_TRUE(form.ButtonOfSlot(4)->toolTip().isEmpty());
  QTest::keyClick(&form, Qt::Key_3);
  EXPECT_TRUE(form.isVisible()) << "freeing a slot leaves the window open";
  EXPECT_EQ(DocDispatcher().SavedSelection(3)->document, nullptr);
  EXPECT_EQ(ButtonColour(form, 3), kFree);
  EXPECT_TRUE(form.ButtonOfSlot(3)->toolTip().isEmpty());
  QTest::keyClick(&form, Qt::Key_Escape);
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(DocDispatcher().SavedSelection(3)->document, nullptr) << "Esc changes nothing";
}

TEST_F(FastNavigationTest, AClosedDocumentsSlotIsFree) {
  TDoc& doc = Doc(1);
  Activate(doc);
  TFastNavForm(&window_).ActOnSlot(5);
  ASSERT_TRUE(FastNavSlotUsed(5));
  DocDispatcher().DocClosed(doc);
  EXPECT_FALSE(FastNavSlotUsed(5));
  EXPECT_EQ(DocDispatcher().SavedSelection(5)->document, nullptr);
}

TEST_F(FastNavigationTest, CtrlAndTheDigitGoBackToTheMarkFromAnotherPlaceAndDocument) {
  TDoc& marked = MarkFirstAtSixInSlot3();
  for (const bool otherDocument : {false, true}) {
    SCOPED_TRACE(otherDocument ? "from the other document" : "from the end of its own");
    TDoc& from = otherDocument ? Doc(1) : marked;
    Activate(from);
    QTest::keyClick(DocFormOf(from), Qt::Key_End, Qt::ControlModifier);
    ASSERT_NE(from.Caret.offset, 6);
    QTest::keyClick(DocFormOf(from), Qt::Key_3, Qt::ControlModifier);
    EXPECT_EQ(DocDispatcher().ActiveDocument(), &marked);
    EXPECT_EQ(marked.Caret.paragraph, 0);
    EXPECT_EQ(marked.Caret.offset, 6);
    EXPECT_EQ(DocDispatcher().SavedSelectionReturnDocument(), &marked)
        << "the first jump's start is the place to return to";
  }
  // A marked selection comes back selected.
  SelectRange(marked, {MakePos(0, 6), MakePos(0, 11)}, 0);
  TFastNavForm(&window_).ActOnSlot(2);
  QTest::keyClick(DocFormOf(marked), Qt::Key_End, Qt::ControlModifier);
  ASSERT_FALSE(HasSelection(marked));
  QTest::keyClick(DocFormOf(marked), Qt::Key_2, Qt::ControlModifier);
  ASSERT_EQ(marked.Selection.Count(), 1);
  EXPECT_EQ(marked.Selection.Range(0).start.offset, 6);
  EXPECT_EQ(marked.Selection.Range(0).end.offset, 11);
  // An empty slot leaves Ctrl+digit to the keys' own commands.
  EXPECT_FALSE(DocDispatcher().RestoreSavedSelection(7));
}

// Go Back (F5) after Ctrl and a digit brings back the document, caret and
// selection the jump left, once. An undo there meanwhile (no command, so the
// return place stays) can shorten the text under it: the caret comes back
// inside the text and without a selection reaching past it.
TEST_F(FastNavigationTest, GoBackReturnsToWhereTheJumpLeft) {
  TDoc& marked = MarkFirstAtSixInSlot3();
  for (const bool undone : {false, true}) {
    SCOPED_TRACE(undone ? "the left text undone" : "the left text as it was");
    TDoc& from = Doc(1);
    Activate(from);
    QTest::keyClick(DocFormOf(from), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(DocFormOf(from), " typed");
    const std::int32_t end = from.Caret.offset;
    SelectRange(from, {MakePos(0, end - 5), MakePos(0, end)}, 0);
    QTest::keyClick(DocFormOf(from), Qt::Key_3, Qt::ControlModifier);
    ASSERT_EQ(DocDispatcher().ActiveDocument(), &marked);
    if (undone) {
      Activate(from);
      // Typed letters are undone one by one.
      for (int letter = 0; letter < 6; ++letter)
        QTest::keyClick(DocFormOf(from), Qt::Key_Z, Qt::ControlModifier);
      ASSERT_LT(from.Par(0).length, end - 1);
      ASSERT_EQ(DocDispatcher().SavedSelectionReturnDocument(), &from);
      Activate(marked);
    }
    QTest::keyClick(DocFormOf(marked), Qt::Key_F5);
    EXPECT_EQ(DocDispatcher().ActiveDocument(), &from);
    EXPECT_EQ(DocDispatcher().SavedSelectionReturnDocument(), nullptr) << "the return is used up";
    if (undone) {
      EXPECT_FALSE(HasSelection(from));
      EXPECT_LT(from.Caret.offset, from.Par(0).length);
    } else {
      ASSERT_EQ(from.Selection.Count(), 1);
      EXPECT_EQ(from.Selection.Range(0).start.offset, end - 5);
      EXPECT_EQ(from.Selection.Range(0).end.offset, end);
    }
  }
}

// With "Fast navigation" switched off every slot reads free (and stays so
// when it is switched on again), Ctrl and the digit find no mark, and three
// Ctrl taps open no window.
TEST_F(FastNavigationTest, SwitchedOffItKeepsNoMarksAndOpensNoWindow) {
  constexpr std::int32_t kFastNavigationOff = 1 << 20;
  Activate(Doc(0));
  TFastNavForm(&window_).ActOnSlot(3);
  ASSERT_TRUE(FastNavSlotUsed(3));
  std::int32_t& flags = GetConfigMan().Options().editing.flags;
  flags |= kFastNavigationOff;
  EXPECT_FALSE(FastNavigationOn());
  EXPECT_FALSE(FastNavSlotUsed(3));
  EXPECT_FALSE(DocDispatcher().RestoreSavedSelection(3));
  bool opened = false;
  QTimer::singleShot(0, [&opened] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      opened = true;
      modal->close();
    }
  });
  FastNavigationOpener().Call();
  QTest::qWait(20);  // the check runs here when no window held the loop
  EXPECT_FALSE(opened);
  flags &= ~kFastNavigationOff;
  EXPECT_FALSE(FastNavSlotUsed(3));
}

class FastNavigationPicturesTest : public FastNavigationTest {};

TEST_F(FastNavigationPicturesTest, UsedAndFreeSlots) {
  for (const int slot : {1, 0}) {
    Activate(Doc(0));
    TFastNavForm(&window_).ActOnSlot(slot);
  }
  QCursor::setPos(-1000, -1000);
  TFastNavForm form(&window_);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  const QImage picture = form.grab().toImage();
  const QString name = QString("fast-navigation%1").arg(uitest::ScaleSuffix());
  EXPECT_TRUE(painttest::MatchesGoldenIn(painttest::GoldenFolderBeside(__FILE__), picture,
                                         name.toUtf8().constData()));
  uitest::SaveForLooking(QPixmap::fromImage(picture), name);
}

}  // namespace
}  // namespace qm
