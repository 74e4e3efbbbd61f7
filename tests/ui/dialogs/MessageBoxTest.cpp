// The message dialog driven as a user would: Esc, clicks and the check box
// of optional messages, what is remembered in "OptMsg", the layout rules,
// boxes that cannot be shown, and the four kinds grabbed to be looked at.
#include <QCheckBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTest>

#include <gtest/gtest.h>

#include "core/MessageButtons.h"
#include "core/OptionalMessages.h"
#include "core/settings/Settings.h"
#include "core/text/Unicode.h"
#include "document/DocWindow.h"
#include "program/ProgramServices.h"
#include "support/TempFiles.h"
#include "ui/dialogs/MessageBoxes.h"
#include "ui/dialogs/MessageDialog.h"
#include "ui/dialogs/QtUserInterface.h"
#include "ui/UiTestSupport.h"

namespace qm {
namespace {

using uitest::TOnModal;

// Drives message boxes from inside their own modal loop: a test first arms a TOnModal action, then
// makes the call that shows the box, and the action clicks, types and measures before the call
// returns its answer. The order matters, since the call comes back once the box is closed. Later
// checks read what the box left behind in OptionalAnswers, the answers shared by the whole
// program. Hooks and installed services are shared in the same way, so a test that sets them puts
// them back before it ends.
constexpr int kYesNoId = 0;        // Yes, No
constexpr int kYesNoCancelId = 3;  // Yes, No, Cancel
constexpr int kOkAloneId = 8;      // OK

// The cast doubles as a check that the program's own dialog came up, not a plain box of the
// toolkit.
TMessageDlgForm& MessageDlgOf(QWidget& modal) {
  auto* form = dynamic_cast<TMessageDlgForm*>(&modal);
  EXPECT_NE(form, nullptr) << "the modal window is the message dialog";
  return *form;
}

// Closes the dialog that shows next with Enter (its default button).
std::unique_ptr<TOnModal> ConfirmNextBox(std::string* text = nullptr) {
  // The caller keeps the returned object until the box has come, and the string behind the pointer
  // must live as long, because the action writes to it when the box shows.
  return std::make_unique<TOnModal>([text](QWidget& modal) {
    if (text) *text = MessageDlgOf(modal).TextLabel()->text().toStdString();
    QTest::keyClick(&modal, Qt::Key_Return);
  });
}

// Writes the current answers to an ini object and returns its bytes, so tests compare the exact
// stored text. With nothing remembered the result is empty, without even the section heading.
std::string StoredOptMsg() {
  TIniFile file(u"unused.ini", true);
  file.OpenSection("General");
  OptionalAnswers().Write(file);
  return file.FileBytes();
}

// Clearing on both sides keeps an answer remembered by one test from silencing a box in another,
// whatever the order they run in. Hooks and services are not reset here.
class MessageBoxTest : public ::testing::Test {
 protected:
  void SetUp() override { OptionalAnswers().Clear(); }
  void TearDown() override { OptionalAnswers().Clear(); }
};

// A box without Cancel takes Esc as No, but an answer given that way is not stored, even with the
// check box ticked.
TEST_F(MessageBoxTest, EscOnAYesNoQuestionAnswersNoAndRemembersNothing) {
  TOnModal act([](QWidget& modal) {
    TMessageDlgForm& form = MessageDlgOf(modal);
    ASSERT_NE(form.CheckBox(), nullptr);
    EXPECT_EQ(form.CheckBox()->text(), "Do not a&sk again");
    // Ticked on purpose: the next test ticks as well but clicks No, and there the answer is
    // stored. The way of closing makes the difference.
    form.CheckBox()->setChecked(true);
    QTest::keyClick(&modal, Qt::Key_Escape);
  });
  EXPECT_EQ(OptionalMsgBox("Make a copy?", TMsgKind::kConfirmation, kYesNoId), kResultNo);
  EXPECT_TRUE(act.Ran());
  EXPECT_TRUE(OptionalAnswers().Enabled(kYesNoId));
  EXPECT_EQ(StoredOptMsg(), "");
}

TEST_F(MessageBoxTest, TickedThenNoRemembersNoAndAnswersForTheUserAfterwards) {
  std::string note;
  // Declared outside the action so that it outlives it and is still armed when the second box
  // appears.
  std::unique_ptr<TOnModal> closeNote;
  TOnModal act([&](QWidget& modal) {
    TMessageDlgForm& form = MessageDlgOf(modal);
    form.CheckBox()->setChecked(true);
    // Armed before the click, because accepting the answer brings up a second box that tells the
    // user about the switched-off message, and that box needs someone to close it.
    closeNote = ConfirmNextBox(&note);
    form.Button(1)->click();
  });
  EXPECT_EQ(OptionalMsgBox("Make a copy?", TMsgKind::kConfirmation, kYesNoId), kResultNo);
  EXPECT_TRUE(note.starts_with("You have just disabled an optional message."));
  // The byte 81 stands for No, which is button 1; the next test writes 0x82 for OK.
  EXPECT_EQ(StoredOptMsg(), "[General]\r\nOptMsg=0081");

  {
    // Switched off: no window, the remembered answer.
    TOnModal intruder([](QWidget& modal) {
      ADD_FAILURE() << "a switched-off message showed a window";
      // Closing the window lets a failing run go on instead of waiting in the modal loop.
      modal.close();
    });
    EXPECT_EQ(OptionalMsgBox("Make a copy?", TMsgKind::kConfirmation, kYesNoId), kResultNo);
    EXPECT_FALSE(intruder.Ran());
  }

  // Asked as an ordinary box once, without the check box.
  NextMessageBox().compulsoryOptional = true;
  // The flag set above holds for the next box, and the remembered No stays stored. Clicking Yes
  // here gives an answer that could not have come from memory.
  TOnModal plain([](QWidget& modal) {
    EXPECT_EQ(MessageDlgOf(modal).CheckBox(), nullptr);
    MessageDlgOf(modal).Button(0)->click();
  });
  EXPECT_EQ(OptionalMsgBox("Make a copy?", TMsgKind::kConfirmation, kYesNoId), kResultYes);
  EXPECT_TRUE(plain.Ran());
}

TEST_F(MessageBoxTest, AnAnswerThatNamesNoButtonOfTheMessageLeavesItOn) {
  // Returning this answer would give the caller a result it did not offer, so the message is asked
  // again as if nothing were remembered.
  OptionalAnswers().SetByte(kYesNoId, 0x82);  // OK, which a Yes/No message lacks
  TOnModal act([](QWidget& modal) { MessageDlgOf(modal).Button(0)->click(); });
  EXPECT_EQ(OptionalMsgBox("Make a copy?", TMsgKind::kConfirmation, kYesNoId), kResultYes);
  EXPECT_TRUE(act.Ran());
}

// A remembered Cancel would turn down the action on later requests without a word. Here the button
// itself is clicked, so the refusal to store does not depend on Esc.
TEST_F(MessageBoxTest, CancelIsNeverRemembered) {
  TOnModal act([](QWidget& modal) {
    MessageDlgOf(modal).CheckBox()->setChecked(true);
    MessageDlgOf(modal).Button(kCancelButtonIndex)->click();
  });
  EXPECT_EQ(OptionalMsgBox("Save anyway?", TMsgKind::kWarning, kYesNoCancelId), kResultCancel);
  EXPECT_TRUE(OptionalAnswers().Enabled(kYesNoCancelId));
}

// With one button there is no choice to remember, so the check box has another label and the form
// carries no note. Ticking it therefore leaves the height alone, unlike on a Yes/No box.
TEST_F(MessageBoxTest, AnOkAloneMessageOffersToStopShowingAndHasNoNote) {
  std::unique_ptr<TOnModal> closeNote;
  TOnModal act([&](QWidget& modal) {
    TMessageDlgForm& form = MessageDlgOf(modal);
    EXPECT_EQ(form.CheckBox()->text(), "Do not &show this message again");
    EXPECT_EQ(form.Note(), nullptr);
    const int height = modal.height();
    form.CheckBox()->setChecked(true);
    EXPECT_EQ(modal.height(), height);
    closeNote = ConfirmNextBox();
    QTest::keyClick(&modal, Qt::Key_Return);
  });
  EXPECT_EQ(OptionalMsgBox("Backups are off.", TMsgKind::kInformation, kOkAloneId), kResultOK);
  EXPECT_EQ(OptionalAnswers().Remembered(kOkAloneId), kResultOK);
}

TEST_F(MessageBoxTest, AbortRetryIgnoreDefaultsToRetryAndEscDoesNothing) {
  TOnModal act([](QWidget& modal) {
    TMessageDlgForm& form = MessageDlgOf(modal);
    // Button() takes a fixed number per button, not a position in the row: Abort, Retry and Ignore
    // are 4, 5 and 6 here although the box has just three buttons.
    EXPECT_TRUE(form.Button(5)->isDefault()) << "Retry";
    EXPECT_EQ(form.EscapeButton(), nullptr);
    QTest::keyClick(&modal, Qt::Key_Escape);
    // None of the three answers is a harmless way out, so Esc finds no button and the box must
    // still be open for the click on Ignore below.
    EXPECT_TRUE(modal.isVisible());
    EXPECT_EQ(form.Button(4)->x() < form.Button(5)->x(), true) << "in bit order";
    form.Button(6)->click();
  });
  EXPECT_EQ(MsgBox("The disk is not ready.", TMsgKind::kError, kBtnAbort | kBtnRetry | kBtnIgnore),
            kResultIgnore);
}

TEST_F(MessageBoxTest, AnAmpersandIsShownAsItIs) {
  TOnModal act([](QWidget& modal) {
    TMessageDlgForm& form = MessageDlgOf(modal);
    EXPECT_EQ(form.TextLabel()->text(), "a & b");
    // Plain text keeps markup from being interpreted, and a QLabel without a buddy does not take
    // an ampersand as a shortcut mark, so the text needs no escaping.
    EXPECT_EQ(form.TextLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(form.TextLabel()->buddy(), nullptr);
    QTest::keyClick(&modal, Qt::Key_Return);
  });
  MsgBox("a & b", TMsgKind::kInformation, kBtnOK);
}

TEST_F(MessageBoxTest, TickingGrowsTheBoxWithinTheWorkAreaAndUntickingShrinksIt) {
  TOnModal act([](QWidget& modal) {
    TMessageDlgForm& form = MessageDlgOf(modal);
    const QRect area = modal.screen()->availableGeometry();
    const int height = modal.height();
    // Puts the frame's last row on the last row of the work area. With a bottom of 1079 and a
    // frame 200 high, y becomes 880 and the box covers 880 to 1079, so growing by the note forces
    // it to move up.
    modal.move(modal.x(), area.bottom() + 1 - modal.frameGeometry().height());
    form.CheckBox()->setChecked(true);
    EXPECT_TRUE(form.Note()->isVisible());
    // QRect's bottom is the last row inside the rectangle, hence the 1; the 8 is the margin under
    // the note. A note ending at row 191 gives a height of 200.
    EXPECT_EQ(modal.height(), form.Note()->geometry().bottom() + 1 + 8);
    EXPECT_LE(modal.frameGeometry().bottom(), area.bottom());
    EXPECT_GE(form.Note()->Lines().size(), 2u) << "the note wraps within the box";
    form.CheckBox()->setChecked(false);
    EXPECT_EQ(modal.height(), height);
    EXPECT_FALSE(form.Note()->isVisible());
    QTest::keyClick(&modal, Qt::Key_Escape);
  });
  OptionalMsgBox("Make a copy?", TMsgKind::kConfirmation, kYesNoId);
  EXPECT_TRUE(act.Ran());
}

TEST_F(MessageBoxTest, ButtonsAndTextFollowTheLayoutRules) {
  TOnModal act([](QWidget& modal) {
    TMessageDlgForm& form = MessageDlgOf(modal);
    const QRect yes = form.Button(0)->geometry(), no = form.Button(1)->geometry();
    EXPECT_EQ(yes.size(), QSize(83, 23));
    // The right edge is inclusive too: a Yes button at 50 with width 83 ends at 132, and No at 139
    // leaves 139 - 132 - 1 = 6 pixels between them.
    EXPECT_EQ(no.left() - yes.right() - 1, 6);
    EXPECT_EQ(form.width() - no.right() - 1, yes.left()) << "the row is centred";
    EXPECT_EQ(form.height(), yes.bottom() + 1 + 13);
    const int icon = modal.style()->pixelMetric(QStyle::PM_MessageBoxIconSize);
    // Left margin, icon, then the gap to the text: a 32 pixel icon puts the text at 62. The size
    // comes from the style, so the check holds under other styles.
    EXPECT_EQ(form.TextLabel()->geometry().left(), 15 + icon + 15);
    EXPECT_TRUE(form.Button(0)->isDefault());
    EXPECT_EQ(form.EscapeButton(), form.Button(1));
    QTest::keyClick(&modal, Qt::Key_Return);
  });
  EXPECT_EQ(MsgBox("Replace it?", TMsgKind::kConfirmation, kBtnYes | kBtnNo), kResultYes);
}

TEST_F(MessageBoxTest, BoxesThatCannotBeShownAnswerAsEscWould) {
  {
    // Boxes are suppressed while this object lives. Cancel wins where there is one, else No;
    // Abort/Retry/Ignore has neither, and the call answers OK, a button it did not offer.
    const TMessageBoxSuppression quiet;
    EXPECT_EQ(MsgBox("?", TMsgKind::kConfirmation, kBtnYes | kBtnNo), kResultNo);
    EXPECT_EQ(MsgBox("?", TMsgKind::kError, kBtnAbort | kBtnRetry | kBtnIgnore), kResultOK);
    EXPECT_EQ(MsgBox("?", TMsgKind::kWarning, kBtnYes | kBtnNo | kBtnCancel), kResultCancel);
  }
  TMessageBoxHooks hooks;
  hooks.terminating = [] { return true; };
  SetMessageBoxHooks(hooks);
  {
    // While the program ends, a plain box of the toolkit shows the text.
    TOnModal closePlainBox([](QWidget& modal) {
      // The fallback box is not a TMessageDlgForm, so MessageDlgOf cannot be used on it.
      EXPECT_EQ(dynamic_cast<TMessageDlgForm*>(&modal), nullptr);
      modal.close();
    });
    EXPECT_EQ(MsgBox("closing", TMsgKind::kConfirmation, kBtnYes | kBtnNo), kResultNo);
    EXPECT_TRUE(closePlainBox.Ran());
  }
  // Has to come before the last box, which would otherwise still be shown as the toolkit's plain
  // one.
  SetMessageBoxHooks({});
  // The title bar's close button on a box without Cancel.
  TOnModal act([](QWidget& modal) { modal.close(); });
  EXPECT_EQ(MsgBox("Replace it?", TMsgKind::kConfirmation, kBtnYes | kBtnNo), kResultNo);
}

TEST_F(MessageBoxTest, EachShownBoxPlaysTheSoundOfItsKind) {
  std::vector<int> sounds;
  TMessageBoxHooks hooks;
  hooks.playSound = [&](int event) { sounds.push_back(event); };
  SetMessageBoxHooks(hooks);
  for (const TMsgKind kind : {TMsgKind::kWarning, TMsgKind::kConfirmation}) {
    TOnModal act([](QWidget& modal) { QTest::keyClick(&modal, Qt::Key_Return); });
    MsgBox("text", kind, kBtnOK);
  }
  // Answer 0 is Yes, so the error message below is answered from memory without a window. A sound
  // for it would show up as a third entry.
  OptionalAnswers().Remember(kYesNoId, 0);
  OptionalMsgBox("quiet", TMsgKind::kError, kYesNoId);
  // The hook refers to the local vector, so it must be gone before the test returns.
  SetMessageBoxHooks({});
  EXPECT_EQ(sounds, (std::vector{1000, 1003}));
}

TEST_F(MessageBoxTest, TheServiceShowsTheBoxAndHonoursTheDefaultButton) {
  // Without the fourth argument a Yes/No box defaults to Yes, as the layout test shows. Enter
  // giving No proves that the requested default reached the dialog.
  TQtUserInterface service;
  TOnModal act([](QWidget& modal) {
    EXPECT_TRUE(MessageDlgOf(modal).Button(1)->isDefault());
    QTest::keyClick(&modal, Qt::Key_Return);
  });
  EXPECT_EQ(service.MessageBox("Delete?", TMsgKind::kConfirmation, kBtnYes | kBtnNo, kBtnNo),
            kResultNo);
}

// Installed as the program installs it, the service answers a switched-off
// message in the user's place, asks an id outside the table as an ordinary
// box, and picks folders in the program's own dialog.
TEST_F(MessageBoxTest, TheInstalledServiceAsksOptionalMessagesAndPicksFolders) {
  TProgramServices services;
  services.userInterface = MakeQtUserInterface();
  services.windowFactory = MakeNoWindowFactory();
  InstallProgramServices(std::move(services));

  OptionalAnswers().Remember(kYesNoId, 0);
  {
    // Esc would answer No, so the Yes expected below can come from the remembered answer alone.
    TOnModal intruder([](QWidget& modal) { QTest::keyClick(&modal, Qt::Key_Escape); });
    EXPECT_EQ(UserInterface().OptionalMessage(kYesNoId, "Copy?", TMsgKind::kConfirmation,
                                              kBtnYes | kBtnNo),
              kResultYes);
    EXPECT_FALSE(intruder.Ran());
  }
  {
    TOnModal plain([](QWidget& modal) {
      EXPECT_EQ(MessageDlgOf(modal).CheckBox(), nullptr) << "no table entry to remember an answer in";
      QTest::keyClick(&modal, Qt::Key_Escape);
    });
    // The count is the first id past the end of the table, so there is no slot to read or write.
    EXPECT_EQ(UserInterface().OptionalMessage(kOptionalMessageCount, "Copy?",
                                              TMsgKind::kConfirmation, kBtnYes | kBtnNo),
              kResultNo);
    EXPECT_TRUE(plain.Ran());
  }

  testing::TTempFolder temp;
  std::filesystem::create_directory(temp / "chosen");
  const std::u16string preset = Utf8ToUtf16(temp.Path().string());
  std::u16string folder = preset;
  {
    TOnModal cancel([](QWidget& modal) { QTest::keyClick(&modal, Qt::Key_Escape); });
    EXPECT_FALSE(UserInterface().BrowseForFolder(u"Pick", folder));
    // A cancelled choice must leave the caller's folder as it was.
    EXPECT_EQ(folder, preset);
  }
  {
    TOnModal choose([&](QWidget& modal) {
      auto& dialog = dynamic_cast<QFileDialog&>(modal);
      EXPECT_EQ(dialog.directory().absolutePath().toStdString(), temp.Path().string());
      dialog.selectFile(QString::fromStdString((temp / "chosen").string()));
      // QFileDialog makes accept() protected while QDialog has it public; the call through the
      // base is virtual and still runs the file dialog's own version.
      static_cast<QDialog&>(dialog).accept();
    });
    EXPECT_TRUE(UserInterface().BrowseForFolder(u"Pick", folder));
    EXPECT_EQ(folder, Utf8ToUtf16((temp / "chosen").string()));
  }
  // Both were installed for the whole program and would otherwise stay in place for later tests.
  SetUserInterface(nullptr);
  SetWindowFactory(nullptr);
}

// The four kinds, to be looked at (QUILMERE_UI_PNG_DIR), at the scale the
// tests run at; at scale 2 the picture has twice the pixels.
TEST_F(MessageBoxTest, TheFourKindsAsPictures) {
  const struct {
    TMsgKind kind;
    const char* name;
    std::uint32_t buttons;
    const char* text;
  } kinds[] = {
      {TMsgKind::kWarning, "warning", kBtnOK, "The font \"Tahoma\" is not available: a & b."},
      {TMsgKind::kError, "error", kBtnRetry | kBtnCancel,
       "Error writing file \"/home/user/Documents/Report.rtf\".\r\rPermission denied"},
      {TMsgKind::kInformation, "information", kBtnOK, "Spellchecking is complete."},
      {TMsgKind::kConfirmation, "confirmation", kBtnYes | kBtnNo | kBtnCancel,
       "The document was changed by another application. Save it anyway?"},
  };
  for (const auto& k : kinds) {
    TMessageDlgInfo info;
    info.text = k.text;
    info.kind = k.kind;
    info.buttons = k.buttons;
    // The optional id gives this one picture the check box and, once ticked, the note. The entry
    // matches the Yes, No and Cancel buttons of the row.
    if (k.kind == TMsgKind::kConfirmation) info.optionalId = kYesNoCancelId;
    // Shown without a modal loop, so no TOnModal is needed and the form closes with the scope.
    TMessageDlgForm form(info);
    form.show();
    if (form.CheckBox()) form.CheckBox()->setChecked(true);
    const QPixmap picture = form.grab();
    // The grabbed picture counts device pixels: a form of 400 by 150 at ratio 2 gives 800 by 300.
    EXPECT_EQ(picture.size(), form.size() * form.devicePixelRatio());
    uitest::SaveForLooking(picture, QString("message-%1%2").arg(k.name, uitest::ScaleSuffix()));
  }
}

}  // namespace
}  // namespace qm
