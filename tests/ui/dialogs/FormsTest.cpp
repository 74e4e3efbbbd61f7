// The form bases and the dialog button row: a refused OK keeps a dialog
// open, Esc and the title bar take the Cancel path once, Apply is left to
// the dialog, and the screen units scale by the interface font.
#include <QCoreApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

#include "support/ScriptedUserInterface.h"
#include "ui/dialogs/Forms.h"
#include "ui/windows/ScreenUnits.h"
#include "ui/UiTestSupport.h"
#include "ui/dialogs/ValueEdit.h"

namespace qm {
namespace {

// A dialog that records every CheckInput and refuses OK or Cancel on demand.
class TRecordingDialog final : public TStdDlgForm {
 public:
  std::vector<int> seen;  // the modal result each CheckInput saw
  bool refuseOK = false;
  bool refuseCancel = false;

 protected:
  void CheckInput(QObject* sender) override {
    TStdDlgForm::CheckInput(sender);
    seen.push_back(ModalResult());
    if ((ModalResult() == kModalOK && refuseOK) ||
        (ModalResult() == kModalCancel && refuseCancel)) {
      SetModalResult(kModalNone);
    }
  }
};

TEST(FormsTest, ARefusedOkKeepsTheDialogOpen) {
  TRecordingDialog dialog;
  dialog.resize(300, 200);
  dialog.refuseOK = true;
  uitest::TOnModal act([&](QWidget&) {
    dialog.Buttons().Button(TDlgButtonKind::kOK)->click();
    EXPECT_TRUE(dialog.isVisible());
    dialog.refuseOK = false;
    QTest::keyClick(&dialog, Qt::Key_Return);
  });
  EXPECT_EQ(dialog.exec(), kModalOK);
  EXPECT_EQ(dialog.seen, (std::vector{kModalOK, kModalOK}));
}

TEST(FormsTest, EscRunsCancelOnceAndCanBeRefused) {
  TRecordingDialog dialog;
  dialog.refuseCancel = true;
  uitest::TOnModal act([&](QWidget&) {
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_TRUE(dialog.isVisible()) << "the Cancel path refused";
    // Cancel had its say: the title bar's button now closes at once.
    dialog.close();
  });
  EXPECT_EQ(dialog.exec(), kModalCancel);
  EXPECT_EQ(dialog.seen, (std::vector{kModalCancel}));
  EXPECT_EQ(dialog.Buttons().LastButton(), static_cast<std::uint8_t>(TDlgButtonKind::kCancel));
}

TEST(FormsTest, TheCancelButtonIsNotRunTwice) {
  TRecordingDialog dialog;
  dialog.refuseCancel = true;
  uitest::TOnModal act([&](QWidget&) {
    dialog.Buttons().Button(TDlgButtonKind::kCancel)->click();
    // Cancel was the last button: Esc closes without asking again.
    QTest::keyClick(&dialog, Qt::Key_Escape);
  });
  EXPECT_EQ(dialog.exec(), kModalCancel);
  EXPECT_EQ(dialog.seen, (std::vector{kModalCancel}));
}

TEST(FormsTest, WithoutCancelEscClosesAtOnce) {
  TRecordingDialog dialog;
  dialog.Buttons().buttonSet = TDlgButtons::kSetOK;
  dialog.Buttons().Rebuild();
  uitest::TOnModal act([&](QWidget&) { QTest::keyClick(&dialog, Qt::Key_Escape); });
  EXPECT_EQ(dialog.exec(), kModalCancel);
  EXPECT_TRUE(dialog.seen.empty());
}

TEST(FormsTest, TheRowSitsRightAlignedAndApplyIsTheDialogs) {
  TRecordingDialog dialog;
  dialog.resize(400, 300);
  TDlgButtons& row = dialog.Buttons();
  row.buttonSet = TDlgButtons::kSetOK | TDlgButtons::kSetApply | TDlgButtons::kSetCancel;
  row.Rebuild();
  const QRect ok = row.Button(TDlgButtonKind::kOK)->geometry();
  const QRect apply = row.Button(TDlgButtonKind::kApply)->geometry();
  const QRect cancel = row.Button(TDlgButtonKind::kCancel)->geometry();
  EXPECT_EQ(cancel.right() + 1, 400 - row.rightMargin);
  EXPECT_EQ(cancel.bottom() + 1, 300 - row.bottomMargin);
  EXPECT_EQ(apply.right() + 1 + row.spacing, cancel.left());
  EXPECT_EQ(ok.right() + 1 + row.spacing, apply.left());
  EXPECT_EQ(ok.width(), row.buttonWidth);
  EXPECT_EQ(row.Button(TDlgButtonKind::kApply)->text(), "Apply");
  // Apply has the modal result of OK: the dialog closes unless it keeps itself open.
  uitest::TOnModal act([&](QWidget&) { row.Button(TDlgButtonKind::kApply)->click(); });
  EXPECT_EQ(dialog.exec(), kModalOK);
  EXPECT_EQ(row.LastButton(), static_cast<std::uint8_t>(TDlgButtonKind::kApply));
}

TEST(FormsTest, OtherEventsAcceptTheDialogThroughCheckInput) {
  TRecordingDialog dialog;
  QLineEdit list(&dialog);
  uitest::TOnModal act([&](QWidget&) { dialog.RunCheckInput(&list); });
  EXPECT_EQ(dialog.exec(), kModalOK);
}

TEST(FormsTest, ValueBoxesAreCheckedBeforeOk) {
  testing::TScriptedUserInterfaceScope ui;
  TFormEx form;
  auto* first = new TValEdit(&form);
  auto* second = new TValEdit(&form);
  // A plain line edit beside them is no value box and is left alone.
  (new QLineEdit(&form))->setText("not a number");
  first->SetValue(50);
  second->setText("abc");
  EXPECT_FALSE(form.ValidateEdits());
  ASSERT_EQ(ui->asked.size(), 1u);
  EXPECT_EQ(ui->asked[0].text, "The specified number is invalid.");
  second->SetAuto(true);
  EXPECT_TRUE(form.ValidateEdits()) << "an Auto state passes";
}

TEST(FormsTest, APopupGoesAwayWhenAnotherWindowBecomesActive) {
  QWidget other;
  other.show();
  QPointer<TPopupStayOnTopForm> popup = new TPopupStayOnTopForm;
  popup->resize(100, 50);
  popup->show();
  popup->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(popup));
  other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(popup.isNull());
}

TEST(FormsTest, AFloatingWindowIsPlacedOnceAndThenStaysWhereTheUserLeftIt) {
  int placements = 0;
  SetFloatingPlacement([&](QWidget&, std::uint8_t liftRows) {
    ++placements;
    EXPECT_EQ(liftRows, 1);
    return QPoint(40, 300);
  });
  TFloatingNonModalForm window(nullptr, 1);
  window.resize(120, 80);
  window.ShowFloating(true);
  EXPECT_TRUE(window.isVisible());
  EXPECT_EQ(window.pos(), QPoint(40, 300));
  window.move(200, 100);
  window.ShowFloating(true);  // visible: nothing happens
  window.hide();
  window.ShowFloating(true);
  EXPECT_EQ(window.pos(), QPoint(200, 100));
  EXPECT_EQ(placements, 1);
  SetFloatingPlacement(nullptr);
}

TEST(FormsTest, ScreenUnits) {
  EXPECT_EQ(PixelsToTwips(96), 1440);
  EXPECT_EQ(MulDiv(7, 1, 2), 4);
  EXPECT_EQ(MulDiv(-7, 1, 2), -4);
  EXPECT_EQ(MulDiv(1, 1, 0), 0);
  EXPECT_EQ(PercentOf(1920, 75), 1440);
  EXPECT_LT(DayNumber(2024, 1, 31), DayNumber(2024, 2, 1));
  const std::int32_t measured = UIFontHeight();
  SetUIFontHeight(13);
  EXPECT_EQ(ScaleByUIFont(74), 74);
  SetUIFontHeight(16);
  EXPECT_EQ(ScaleByUIFont(74), 91);
  EXPECT_EQ(CheckBoxSize(), 21);
  SetUIFontHeight(measured);
}

}  // namespace
}  // namespace qm
