// The list-choice and user-folder dialogs, answered through the windowed
// user-interface service: sizes that follow the items and the screen, a
// double click that accepts, Esc that changes nothing, and the presets.
#include "ui/dialogs/ChoiceDialogs.h"

#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/dialogs/QtUserInterface.h"
#include "ui/windows/ScreenUnits.h"
#include "ui/UiTestSupport.h"

namespace qm {
namespace {

// Tests the two dialogs both directly as forms, for sizes and layout, and through
// TQtUserInterface, for the answers a caller gets. The service calls block while the dialog is
// open, so a TOnModal with the answering code is set up before each call and runs on the open
// dialog. The items are shared by the tests: two short ones and a path long enough to press
// against the width limit.
const std::vector<std::u16string> kItems = {
    u"Normal", u"Heading 1",
    u"/home/someone/Documents/a folder with a rather long name/and another one below it/"
    u"and yet another level of folders/the document itself.xqv"};

TEST(ChoiceDialogsTest, TheListFitsItsItemsAndTheScreen) {
  TListChoiceForm form("Styles", kItems, 1, 0);
  const QRect screen = form.screen()->availableGeometry();
  const QListWidget& list = form.List();
  EXPECT_GE(list.width(), ScaleByUIFont(300));
  // Multiplied before dividing, since 4 / 5 alone is zero in whole numbers.
  EXPECT_LE(form.width(), screen.width() * 4 / 5);
  // Fifteen rows at least, never more than two thirds of the screen.
  EXPECT_GE(list.height(), std::min(15 * list.sizeHintForRow(0), screen.height() * 2 / 3));
  // Together with the check above this fixes the height exactly when fifteen rows are too many: on
  // a screen 600 high with rows of 30, 450 exceeds 400, so the list must be 400.
  EXPECT_LE(list.height(), screen.height() * 2 / 3);
  EXPECT_EQ(form.Chosen(), 1);
  const QString last = list.item(2)->text();
  const QFontMetrics metrics(list.font());
  // Whether the path is shortened depends on the screen and font, so the text is checked just when
  // the full path is wider than the list. The dots must then leave the file name at the end
  // readable.
  if (metrics.horizontalAdvance(QString::fromStdU16String(kItems[2])) > list.width()) {
    EXPECT_TRUE(last.contains("...")) << last.toStdString();
    EXPECT_TRUE(last.endsWith("itself.xqv")) << last.toStdString();
  }
}

TEST(ChoiceDialogsTest, ADoubleClickChoosesAndEscCancels) {
  TQtUserInterface service;
  uitest::TOnModal pick([](QWidget& modal) {
    auto& form = dynamic_cast<TListChoiceForm&>(modal);
    QListWidget& list = form.List();
    // visualItemRect gives viewport coordinates, so the clicks go to the viewport and not to the
    // list itself.
    const QPoint at = list.visualItemRect(list.item(2)).center();
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, at);
    // Without this the modal loop would keep running and the test would hang instead of failing.
    if (form.isVisible()) {
      ADD_FAILURE() << "a double click left the dialog open";
      form.done(kModalCancel);
    }
  });
  // The answer is the index of the double-clicked item; a cancel gives -1 instead, as the second
  // half shows.
  EXPECT_EQ(service.ChooseFromList("Recent", kItems, 0, 0), 2);
  // Shows that the handler met a dialog, so the answer did not come from a call that opened none.
  EXPECT_TRUE(pick.Ran());

  uitest::TOnModal escape([](QWidget& modal) { QTest::keyClick(&modal, Qt::Key_Escape); });
  EXPECT_EQ(service.ChooseFromList("Recent", kItems, 0, 0), -1);
  EXPECT_TRUE(escape.Ran());
}

TEST(ChoiceDialogsTest, TheUserFolderAnswerKeepsThePresetsUntilOk) {
  // Each row gives the preset and caption that go in, the option clicked, whether the overwrite
  // box is clicked too, and OK or Esc. In the cancelled row copy and overwrite are both chosen,
  // yet the caller must get back move and false.
  struct {
    const char* name;
    TUserFolderFiles preset;
    std::string caption;
    TUserFolderFiles click;
    bool toggleOverwrite;
    bool ok;
    TUserFolderChoice expected;
  } cases[] = {
      {"copy and overwrite", TUserFolderFiles::kMove, "", TUserFolderFiles::kCopy, true, true,
       {TUserFolderFiles::kCopy, true, {}}},
      {"move, nothing overwritten", TUserFolderFiles::kMove, "", TUserFolderFiles::kMove, false,
       true, {TUserFolderFiles::kMove, false, {}}},
      // Ignoring the files leaves nothing to overwrite: the box is off.
      {"ignore", TUserFolderFiles::kMove, "", TUserFolderFiles::kIgnore, true, true,
       {TUserFolderFiles::kIgnore, false, {}}},
      {"the backup folder's preset", TUserFolderFiles::kIgnore, "Changing Backup Folder",
       TUserFolderFiles::kIgnore, true, true, {TUserFolderFiles::kIgnore, false, {}}},
      {"cancelled", TUserFolderFiles::kMove, "", TUserFolderFiles::kCopy, true, false,
       {TUserFolderFiles::kMove, false, {}}},
  };
  TQtUserInterface service;
  for (const auto& c : cases) {
    TUserFolderChoice choice;
    choice.files = c.preset;
    choice.caption = c.caption;
    uitest::TOnModal act([&](QWidget& modal) {
      auto& form = dynamic_cast<TUserFolderChangeForm&>(modal);
      EXPECT_EQ(form.windowTitle().toStdString(),
                c.caption.empty() ? "Changing User Folder" : c.caption)
          << c.name;
      EXPECT_TRUE(form.Option(c.preset).isChecked()) << c.name;
      EXPECT_FALSE(form.Overwrite().isChecked()) << c.name;
      // The box follows the preset from the start, before any option is clicked: it is disabled
      // for kIgnore.
      EXPECT_EQ(form.Overwrite().isEnabled(), c.preset != TUserFolderFiles::kIgnore) << c.name;
      form.Option(c.click).click();
      // click() does nothing on a disabled button, so in the two rows that end on kIgnore the box
      // stays unchecked and overwrite comes back false.
      if (c.toggleOverwrite) form.Overwrite().click();
      QTest::keyClick(&modal, c.ok ? Qt::Key_Return : Qt::Key_Escape);
    });
    // The choice is both input and output: the service fills it in on OK and must leave it as it
    // was on Esc.
    EXPECT_EQ(service.AskUserFolderChange(choice), c.ok) << c.name;
    EXPECT_EQ(choice.files, c.expected.files) << c.name;
    EXPECT_EQ(choice.overwrite, c.expected.overwrite) << c.name;
  }
}

TEST(ChoiceDialogsTest, Pictures) {
  TListChoiceForm list("Choose a document", kItems, 1, 0);
  list.show();
  uitest::SaveForLooking(list.grab(), "list-choice" + uitest::ScaleSuffix());
  TUserFolderChangeForm folder(TUserFolderChoice{});
  folder.show();
  const QPixmap picture = folder.grab();
  uitest::SaveForLooking(picture, "user-folder-change" + uitest::ScaleSuffix());
  // Every control lies inside the form, above the button row.
  const int buttonsTop = folder.Buttons().Button(TDlgButtonKind::kOK)->geometry().top();
  // Catches controls that run into the buttons or out of the form when the font or scale makes the
  // text larger.
  EXPECT_LE(folder.Overwrite().geometry().bottom(), buttonsTop);
  EXPECT_LE(folder.Overwrite().geometry().right(), folder.width());
  EXPECT_LE(list.List().geometry().bottom(),
            list.Buttons().Button(TDlgButtonKind::kOK)->geometry().top());
}

}  // namespace
}  // namespace qm
