// The floating forms leave the focus where it is: the "Full preview" button
// beside a cut-off list item and the preview it opens, gone at the next key;
// and the "Select object" toolbar that the browse button opens, whose choice
// sets the browse kind and which a click into the document hides.
#include "ui/windows/FloatingForms.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

#include "ui/commands/BrowseObjects.h"
#include "ui/commands/CommandEnabling.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/EditCommands.h"
#include "ui/controls/ThemedScrollBar.h"
#include "ui/toolbars/CommandBar.h"
#include "ui/windows/DocumentAreaFixture.h"

namespace qm {
namespace {

TEST(FullPreviewPlaceTest, ThePreviewStaysInsideTheWorkArea) {
  const QRect work(0, 0, 1000, 800);
  struct TCase {
    const char* name;
    QPoint anchor;
    QRect item;
    QRect expected;
  };
  // The preview is the item with a one-pixel frame, so 300 by 20 becomes 302 by 22. The first row
  // starts at 100 - 1 = 99 and 200 - 5 - 1 = 194. Near an edge it is pushed back inside: 1000 -
  // 302 = 698 and 800 - 22 = 778. In the last row -1 and -10 both become 0.
  const TCase cases[] = {
      {"beside the anchor, raised by the offset", {100, 200}, {0, 5, 300, 20}, {99, 194, 302, 22}},
      {"near the right edge", {900, 200}, {0, 0, 300, 20}, {698, 199, 302, 22}},
      {"near the bottom edge", {100, 795}, {0, 0, 300, 20}, {99, 778, 302, 22}},
      {"past the top-left corner", {0, 0}, {0, 9, 50, 20}, {0, 0, 52, 22}},
  };
  for (const TCase& c : cases) {
    TListPreviewHit hit;
    hit.anchor = c.anchor;
    hit.item = c.item;
    EXPECT_EQ(FullPreviewPlace(hit, work), c.expected) << c.name;
  }
}

// A list of one row whose second half is cut off by the control's width.
class TStandInList final : public IListManager {
 public:
  explicit TStandInList(QWidget* control) : control_(control) {}
  QWidget* ListControl() override { return control_; }
  std::optional<TListPreviewHit> CutOffItemAt(QPoint at) override {
    // Points in the left half report nothing, which lets one widget play both an item shown whole
    // and one cut off. At a width of 120 the halves meet at x = 60.
    if (!control_->rect().contains(at) || at.x() < control_->width() / 2) return std::nullopt;
    TListPreviewHit hit;
    hit.index = 1;
    // The anchor and the button's place are in screen coordinates, while the item's rectangle is
    // relative to the control.
    hit.anchor = control_->mapToGlobal(QPoint(0, 0));
    hit.buttonAt = control_->mapToGlobal(QPoint(control_->width(), 0));
    hit.item = QRect(0, 0, control_->width() * 2, control_->height());
    return hit;
  }
  void PaintItem(QPainter& painter, const TListPreviewHit& item) override {
    painter.fillRect(QRect(QPoint(0, 0), item.item.size()), Qt::yellow);
    ++paints;
  }
  int paints = 0;

 private:
  QWidget* control_;
};

TEST(FullListPreviewTest, ButtonAndPreviewNeverTakeTheFocus) {
  QWidget host;
  auto* layout = new QVBoxLayout(&host);
  auto* edit = new QLineEdit(&host);
  auto* list = new QWidget(&host);
  // The fixed size makes the later numbers exact: the button belongs at x = 120, and the item is
  // 240 by 24.
  list->setFixedSize(120, 24);
  layout->addWidget(edit);
  layout->addWidget(list);
  host.show();
  QApplication::setActiveWindow(&host);
  edit->setFocus();
  // Without an active window there is no focus widget, and the focus checks below would mean
  // nothing.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
  TStandInList manager(list);
  // The manager is declared before its registration, so it outlives it when the test ends.
  TListManagerRegistration registration(manager);

  RunListPreviewButton(list->mapToGlobal(QPoint(10, 10)), list);
  EXPECT_TRUE(!FullListPreviewButton() || FullListPreviewButton()->isHidden())
      << "the item is shown whole there";
  RunListPreviewButton(list->mapToGlobal(QPoint(100, 10)), list);
  TFullListPreviewButtonForm* button = FullListPreviewButton();
  ASSERT_TRUE(button && button->isVisible());
  EXPECT_EQ(button->pos(), list->mapToGlobal(QPoint(120, 0)));
  // Gives a late activation or focus change time to arrive before the checks.
  QTest::qWait(20);
  EXPECT_EQ(QApplication::focusWidget(), edit);
  EXPECT_EQ(QApplication::activeWindow(), &host);

  QTest::mouseClick(button->Button(), Qt::LeftButton);
  TFullListPreviewForm* preview = FullListPreview();
  ASSERT_NE(preview, nullptr);
  EXPECT_TRUE(button->isHidden());
  // Twice the list's width of 120 plus the frame is 242, and the height of 24 plus the frame is
  // 26.
  EXPECT_EQ(preview->size(), QSize(242, 26));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(preview));
  EXPECT_GT(manager.paints, 0);
  EXPECT_EQ(QApplication::focusWidget(), edit);
  EXPECT_EQ(QApplication::activeWindow(), &host);
  RunListPreviewButton(list->mapToGlobal(QPoint(100, 10)), list);
  EXPECT_TRUE(button->isHidden()) << "no button while the preview is open";

  // Shift types nothing, so the text stays empty, and still it is enough to remove the preview.
  QTest::keyClick(edit, Qt::Key_Shift);
  QTest::qWait(0);
  EXPECT_EQ(FullListPreview(), nullptr) << "a key removes the preview";
  EXPECT_EQ(edit->text(), "");

  RunListPreviewButton(list->mapToGlobal(QPoint(100, 10)), list);
  EXPECT_TRUE(button->isVisible());
  RunListPreviewButton(edit->mapToGlobal(QPoint(5, 5)), edit);
  EXPECT_TRUE(button->isHidden()) << "the pointer left the list";
}

class SelectObjectTest : public testing::TDocumentAreaTest {
 protected:
  SelectObjectTest() { InstallEditCommands(); }
  // The toolbar and the picker outlive a single test, so both are removed here, before the base
  // fixture goes. The next test can then again find command 4227 disabled until
  // InstallFloatingForms is called.
  ~SelectObjectTest() override {
    if (TFloatingToolbar* toolbar = BrowseObjectToolbar()) delete toolbar;
    SetBrowseObjectPicker({});
  }
  TScrollBarEx& BrowseBar() { return *DocFormOf(Doc(2))->VerticalBar(); }
};

TEST_F(SelectObjectTest, TheBrowseButtonOpensTheToolbarAndAChoiceSetsTheKind) {
  EXPECT_FALSE(IsCommandEnabled(4227)) << "no toolbar installed";
  InstallFloatingForms();
  ASSERT_TRUE(IsCommandEnabled(4227));
  QWidget* document = DocFormOf(Doc(2));
  ASSERT_EQ(QApplication::focusWidget(), document);
  ASSERT_TRUE(BrowseBar().ShownParts() & (1u << kPartBrowse));

  // Pressed as the user does: the button under the vertical bar.
  QTest::mouseClick(&BrowseBar(), Qt::LeftButton, {}, BrowseBar().PartRect(kPartBrowse).center());
  TFloatingToolbar* toolbar = BrowseObjectToolbar();
  ASSERT_TRUE(toolbar && toolbar->isVisible());
  EXPECT_EQ(toolbar->windowTitle(), "Select object");
  EXPECT_EQ(BrowseBar().PressedPart(), kPartBrowse);
  const QPoint button = BrowseBar().mapToGlobal(BrowseBar().PartRect(kPartBrowse).topLeft());
  // QRect::right() is the last column inside the rectangle, so the added 1 gives the first one
  // past it: the toolbar touches the button's left side without covering it.
  EXPECT_EQ(toolbar->frameGeometry().right() + 1, button.x());
  QTest::qWait(20);
  EXPECT_EQ(QApplication::focusWidget(), document) << "the focus stays in the document";

  std::vector<std::int32_t> commands;
  std::vector<int> rows;
  for (const TBarItem& item : toolbar->Bar().Items()) {
    commands.push_back(item.Command());
    rows.push_back(item.button->bounds.top());
  }
  // The commands are in item order, row by row: the first seven fill the upper row and 4231 opens
  // the lower one.
  EXPECT_EQ(commands, (std::vector<std::int32_t>{4230, 4232, 4236, 4238, 4240, 4242, 4234, 4231,
                                                 4235, 4237, 4239, 4241, 4233}));
  EXPECT_EQ(rows[6], rows[0]);
  EXPECT_GT(rows[7], rows[6]) << "Graphic starts the second row";

  // A move keeps to the place beside the button.
  const QPoint place = toolbar->pos();
  toolbar->move(place + QPoint(40, 40));
  EXPECT_EQ(toolbar->pos(), place);

  // Item 1 carries command 4232, the second in the list above, and choosing it sets the heading
  // kind.
  const QRect heading = toolbar->Bar().Items()[1].button->bounds;
  QTest::mouseClick(&toolbar->Bar(), Qt::LeftButton, {}, heading.center());
  EXPECT_EQ(BrowseObjectKind(), kBrowseHeading);
  EXPECT_TRUE(toolbar->isHidden());
  EXPECT_EQ(BrowseBar().PressedPart(), kPartNone);

  // The choice only hid the toolbar, so the command brings back the same object and the pointer
  // taken earlier still holds.
  ExecuteCommand(4227);
  ASSERT_TRUE(toolbar->isVisible());
  QTest::mouseClick(document, Qt::LeftButton, {}, QPoint(50, 50));
  EXPECT_TRUE(toolbar->isHidden()) << "a click into the document hides it";
  EXPECT_EQ(BrowseBar().PressedPart(), kPartNone);
}

}  // namespace
}  // namespace qm
