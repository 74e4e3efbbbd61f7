// A document window split in two panes, off screen: both panes painted,
// the inactive one from its own view state, a click there making it the
// live one, the bar dragged and double-clicked, and typing in one pane
// showing in the other. QUILMERE_SPLIT_SHOT names a picture file of the
// split window to look at.
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/text/Unicode.h"
#include "document/ContentStream.h"
#include "document/Paragraph.h"
#include "document/SplitPanes.h"
#include "editing/SplitPaneViews.h"
#include "layout/CaretAndScroll.h"
#include "support/ScriptedCommandContext.h"
#include "support/TestServices.h"
#include "ui/commands/CommandManager.h"
#include "ui/windows/DocumentWindow.h"
#include "ui/commands/EditCommands.h"
#include "ui/input/HotKeys.h"
#include "ui/ShownDocument.h"
#include "ui/commands/ViewCommands.h"

namespace qm {
namespace {

QRect ToQRect(const TBoxRect& rect) {
  return QRect(QPoint(rect.left, rect.top), QSize(rect.Width(), rect.Height()));
}

// Pixels of the picture that are not the paper's white nor the window's grey:
// text and page edges.
int InkPixels(const QImage& picture) {
  int ink = 0;
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) ink += qGray(picture.pixel(x, y)) < 100 ? 1 : 0;
  }
  return ink;
}

class SplitWindowTest : public testing::TWithTestServices, public ::testing::Test {
 protected:
  SplitWindowTest() : savedFactory_(SetWindowFactory(MakeDocFormFactory(nullptr))) {
    InitHotKeyManager();
    InstallEditCommands();
    InstallViewCommands();
  }
  ~SplitWindowTest() override {
    document_.reset();
    SetWindowFactory(std::move(savedFactory_));
  }

  TDoc& Open() {
    document_ = std::make_unique<TDoc>(true);
    TDoc& doc = *document_;
    for (int i = 0; i < 40; ++i) {
      TPar& par = i == 0 ? doc.Par(0) : doc.AppendPar();
      par.AppendTag(kCharSize, 24);
      par.AppendText(u"Paragraph " + Utf8ToUtf16(std::to_string(i)) + u" of the split view");
      par.AppendTag(kTagSpecialChar, kSpecialParMark);
    }
    doc.InitNewDocument();
    form_ = uitest::ShowAsActiveDocument(doc, context_, 700, 600);
    return doc;
  }

  void Caret(std::int32_t paragraph, std::int32_t offset) {
    TDocPos position = MakePos(paragraph, offset);
    LayOutToPos(*document_, position, false);
    SetCaret(*document_, position, kCaretCollapseSelection);
  }

  // Splits the window and lets the inactive pane's picture be painted.
  void Split() {
    context_->splitView = true;
    ExecuteViewCommand(kCmdSplit);
    Settle();
  }
  void Settle() {
    QCoreApplication::processEvents();
    form_->repaint();
    QCoreApplication::processEvents();
  }
  TSplitGeometry Panes() const { return form_->Panes(); }

  testing::TScriptedCommandContextScope context_;
  std::unique_ptr<IWindowFactory> savedFactory_;
  std::unique_ptr<TDoc> document_;
  TDocForm* form_ = nullptr;
};

TEST_F(SplitWindowTest, BothPanesShowTheDocumentEachFromItsOwnPlace) {
  TDoc& doc = Open();
  Caret(30, 4);  // the live pane shows the end of the document
  Split();
  // The other pane goes back to the top.
  SplitOf(doc).inactive.originY = 0;
  SplitOf(doc).paneStale = true;
  Settle();
  const TSplitGeometry panes = Panes();
  ASSERT_FALSE(ToQRect(panes.inactive).isEmpty());
  EXPECT_LT(form_->DocAreaHeight(), form_->height() / 2) << "the live view fills one pane";
  const QImage window = form_->grab().toImage();
  if (const char* shot = std::getenv("QUILMERE_SPLIT_SHOT")) window.save(shot);
  const QImage inactive = window.copy(ToQRect(panes.inactive));
  const QImage active = window.copy(ToQRect(panes.active));
  EXPECT_GT(InkPixels(inactive), 200) << "the inactive pane shows text";
  EXPECT_GT(InkPixels(active), 200);
  EXPECT_NE(inactive, active.copy(QRect(QPoint(0, 0), inactive.size())));
  EXPECT_EQ(form_->InactivePanePicture().size(), ToQRect(panes.inactive).size());
}

TEST_F(SplitWindowTest, AClickInTheInactivePaneMakesItLiveWithItsOwnCaret) {
  TDoc& doc = Open();
  Caret(2, 3);
  Split();
  Caret(25, 1);
  Settle();
  const QRect other = ToQRect(Panes().inactive);
  QTest::mouseClick(form_, Qt::LeftButton, Qt::NoModifier, other.center());
  Settle();
  EXPECT_TRUE(SplitOf(doc).state.activeIsSecond);
  EXPECT_EQ(doc.Caret.paragraph, 2) << "the pane's own caret came back";
  EXPECT_EQ(SplitOf(doc).inactive.caret.paragraph, 25);
  EXPECT_EQ(ToQRect(Panes().active), other) << "the live view moved into the clicked pane";

  // The live view's caret and clicks now work in the second pane.
  QTest::keyClick(form_, Qt::Key_X);
  EXPECT_EQ(doc.Par(2).CharAt(3), u'x');
}

TEST_F(SplitWindowTest, TheBarDragsInHalfPercentStepsAndADoubleClickJoinsThePanes) {
  TDoc& doc = Open();
  Split();
  const TSplitGeometry before = Panes();
  const QPoint bar = ToQRect(before.splitter).center();
  QTest::mousePress(form_, Qt::LeftButton, Qt::NoModifier, bar);
  QTest::mouseMove(form_, bar + QPoint(0, 60));
  QTest::mouseRelease(form_, Qt::LeftButton, Qt::NoModifier, bar + QPoint(0, 60));
  const std::int32_t ratio = SplitOf(doc).state.ratio;
  EXPECT_EQ(ratio, SplitterRatio(before, false, 60, 5000));
  EXPECT_GT(ratio, 5000);
  EXPECT_EQ(ratio % kSplitRatioStep, 0);
  EXPECT_GT(Panes().active.Height(), before.active.Height()) << "the window follows the ratio";

  const QPoint moved = ToQRect(Panes().splitter).center();
  QTest::mousePress(form_, Qt::LeftButton, Qt::NoModifier, moved);
  QTest::mouseMove(form_, moved + QPoint(0, -1000));
  QTest::mouseRelease(form_, Qt::LeftButton, Qt::NoModifier, moved + QPoint(0, -1000));
  EXPECT_EQ(SplitOf(doc).state.ratio, kSplitRatioMin);

  QTest::mouseDClick(form_, Qt::LeftButton, Qt::NoModifier, ToQRect(Panes().splitter).center());
  EXPECT_FALSE(SplitOf(doc).state.on);
  EXPECT_EQ(ToQRect(Panes().active), form_->rect()) << "one pane fills the window again";
}

TEST_F(SplitWindowTest, TypingInOnePaneShowsInTheOther) {
  TDoc& doc = Open();
  Caret(0, 0);
  Split();
  const QImage before = form_->InactivePanePicture();
  for (int i = 0; i < 6; ++i) QTest::keyClick(form_, Qt::Key_W);
  Settle();
  EXPECT_NE(form_->InactivePanePicture(), before);
  EXPECT_EQ(SplitOf(doc).inactive.caret.offset, 0) << "its caret stays before the new text";
}

}  // namespace
}  // namespace qm
