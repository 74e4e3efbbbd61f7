// The wizard that clones the running copy: through its two steps an
// installed copy makes a portable one (a refused folder keeps it on the
// second step), and the pictures of both steps of both kinds.
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

#include "core/Environment.h"
#include "core/Files.h"
#include "core/text/Unicode.h"
#include "dialogs/DialogDriving.h"
#include "dialogs/DialogPictures.h"
#include "dialogs/InstallToDialog.h"
#include "support/FreshProgramState.h"
#include "support/ScriptedUserInterface.h"
#include "support/TempFiles.h"
#include "support/TempHome.h"
#include "ui/UiTestSupport.h"

namespace qm::test {
namespace {

namespace fs = std::filesystem;
using dialogtest::Press;
using testing::ReadFileBytes;
using testing::WriteFileBytes;

// Drives the install form against a temporary home that holds a made-up installation, and compares
// the result on disk byte for byte. The launcher reports success without starting a program.
// Answers to message boxes are queued in the scripted interface before the form runs, because exec
// blocks; a callback that runs while the form is modal then types the folder and presses the
// buttons. Afterwards the tests read the recorded questions, the modal result and the target
// folder.
class TQuietLauncher final : public platform::IProgramLauncher {
 public:
  platform::TProgramRun Run(const std::vector<std::string>&, int) override {
    return {true, true, 0};
  }
};

class InstallToDialogTest : public qm::testing::TWithFreshProgramState, public ::testing::Test {
 protected:
  // The two files have different contents, so a check on the target can tell the copied program
  // from the copied template.
  InstallToDialogTest() {
    SetProgramLauncher(std::make_unique<TQuietLauncher>());
    WriteFileBytes(home_ / ".local/lib/Quilmere/xqv", "program");
    WriteFileBytes(home_ / "Documents/Quilmere/Templates/Normal.rtf", "template");
    SetProgramPath(Utf8ToUtf16((home_ / ".local/lib/Quilmere/xqv").string()));
  }
  // Replaces the path that points into home_, which is destroyed as soon as this body ends;
  // program-wide state must not keep it for the next test.
  ~InstallToDialogTest() override { SetProgramPath(u""); }

  // The wizard's two steps into the folder, confirmed, then Cancel at once
  // when asked; the second question is answered with `answer`. The
  // wizard's result.
  int MakePortableCopy(const fs::path& folder, TMsgResult answer, bool cancel) {
    // Tests call this several times with one ui_, so the record is emptied to make asked[0] the
    // first question of this run.
    ui_->asked.clear();
    // Answers are used in order: the folder confirmation, the question under test, then the
    // closing message. A run that ends in cancellation asks only two and leaves the third unused.
    ui_->answers = {kResultOK, answer, kResultOK};
    TInstallToForm2 form(TInstallMode::kMakePortable);
    uitest::TOnModal act([&](QWidget&) {
      Press(form, TDlgButtonKind::kOK);
      form.DestDirEdt().setText(QString::fromStdString(folder.string()));
      Press(form, TDlgButtonKind::kOK);
      if (cancel) Press(form, TDlgButtonKind::kCancel);
    });
    return form.exec();
  }

  testing::TTempHome home_;
  testing::TScriptedUserInterfaceScope ui_;
};

TEST_F(InstallToDialogTest, AnInstalledCopyMakesAPortableOneAfterARefusedFolder) {
  const fs::path stick = home_ / "stick/Quilmere";
  ui_->answers = {kResultOK, kResultOK, kResultOK};
  TInstallToForm2 form(TInstallMode::kMakePortable);
  uitest::TOnModal act([&](QWidget&) {
    EXPECT_TRUE(form.IntroLbl().isVisible());
    Press(form, TDlgButtonKind::kOK);
    EXPECT_EQ(form.Step(), 2);
    EXPECT_FALSE(form.IntroLbl().isVisible());
    EXPECT_TRUE(form.DestDirEdt().isVisible());
    // This folder lies beside the installed copy and is the one refused. The last check of the
    // test looks for the name without its trailing blank.
    form.DestDirEdt().setText(QString::fromStdString((home_ / ".local/lib/Other ").string()));
    Press(form, TDlgButtonKind::kOK);
    // Without a worker no copying has begun, so the refusal came before anything was written.
    EXPECT_EQ(form.Worker(), nullptr);
    EXPECT_TRUE(form.DestDirEdt().isVisible());
    // The slash added here must not show up in the messages: the texts expected below are built
    // from the path without it.
    form.DestDirEdt().setText(QString::fromStdString(stick.string() + "/"));
    Press(form, TDlgButtonKind::kOK);
    EXPECT_TRUE(form.ProgressBar().isVisible());
  });
  EXPECT_EQ(form.exec(), kModalOK);
  ASSERT_TRUE(act.Ran());
  // One refusal, one confirmation and one success message, in that order. Asserted because the
  // lines below index into the record.
  ASSERT_EQ(ui_->asked.size(), 3u);
  EXPECT_EQ(ui_->asked[0].text, "A portable copy cannot be installed to this folder.");
  EXPECT_EQ(ui_->asked[1].text, "Quilmere will be installed to " + stick.string() + ".");
  // The drive is computed with DrivePart, since the temporary home has a different path from run
  // to run.
  EXPECT_EQ(ui_->asked[2].text,
            "A portable copy of your Quilmere has been successfully installed to drive \"" +
                Utf16ToUtf8(DrivePart(Utf8ToUtf16(stick.string()))) +
                "\".\r\rTo launch it, run the following executable file:\r\r" + stick.string() +
                "/xqv");
  EXPECT_EQ(form.ProgressBar().value(), form.ProgressBar().maximum());
  EXPECT_EQ(ReadFileBytes(stick / "xqv"), "program");
  EXPECT_EQ(ReadFileBytes(stick / "Templates/Normal.rtf"), "template");
  EXPECT_TRUE(fs::exists(stick / "Quilmere.ini"));
  EXPECT_FALSE(fs::exists(home_ / ".local/lib/Other"));
}

TEST_F(InstallToDialogTest, AFileThatCannotBeWrittenIsAskedAboutOnTheWindowsThread) {
  // A folder where the program goes cannot be replaced by it.
  const fs::path stick = home_ / "stick/Quilmere";
  // The subfolder keeps xqv from being an empty folder that a plain remove could delete, and the
  // loop checks that it survives both runs.
  fs::create_directories(stick / "xqv/inside");
  // The order of the rows matters because both use the same target. Abort runs first and must
  // leave no template there; after an Ignore run the template would already exist and the Abort
  // row would fail.
  const struct {
    TMsgResult answer;
    int result;
    bool templateCopied;
  } cases[] = {
      {kResultAbort, kModalCancel, false},
      {kResultIgnore, kModalOK, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    EXPECT_EQ(MakePortableCopy(stick, c.answer, false), c.result);
    ASSERT_GE(ui_->asked.size(), 2u);
    EXPECT_EQ(ui_->asked[1].text, "Error writing file \"" + (stick / "xqv").string() + "\".");
    EXPECT_EQ(ui_->asked[1].buttons, kBtnAbort | kBtnRetry | kBtnIgnore);
    // Ignore goes on to the success message, giving three questions; Abort ends after the
    // confirmation and the error, giving two.
    EXPECT_EQ(ui_->asked.size(), c.result == kModalOK ? 3u : 2u);
    EXPECT_TRUE(fs::is_directory(stick / "xqv/inside"));
    EXPECT_EQ(fs::exists(stick / "Templates/Normal.rtf"), c.templateCopied);
  }
}

TEST_F(InstallToDialogTest, CancelWhileCopyingAsksAndNoGoesOnWhileAbortStops) {
  // Enough files that the copy is still under way when Cancel follows Install.
  constexpr int kFiles = 150;
  // Files next to the Templates folder are copied too, and these arrive in the target under Many,
  // where they can be counted.
  for (int i = 0; i < kFiles; ++i)
    WriteFileBytes(home_ / ("Documents/Quilmere/Many/" + std::to_string(i)), "x");
  const struct {
    TMsgResult answer;
    int result;
  } cases[] = {{kResultNo, kModalOK}, {kResultAbort, kModalCancel}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    // The answer is part of the folder name, so each row has its own target and files from the No
    // row cannot be counted in the Abort row.
    const fs::path stick = home_ / ("stick" + std::to_string(c.answer) + "/Quilmere");
    EXPECT_EQ(MakePortableCopy(stick, c.answer, true), c.result);
    ASSERT_GE(ui_->asked.size(), 2u);
    EXPECT_EQ(ui_->asked[1].text, "Are you sure that you want to abort the installation?");
    EXPECT_EQ(ui_->asked[1].buttons, kBtnNo | kBtnAbort);
    // An abort waits for the worker, which copies nothing more afterwards.
    const auto copied = [&] {
      // The iterator's constructor throws for a folder that does not exist, and an abort may come
      // before Many is created, so both uses test for it first.
      return std::distance(fs::directory_iterator(stick / "Many"), fs::directory_iterator());
    };
    const auto afterClose = fs::exists(stick / "Many") ? copied() : 0;
    if (c.answer == kResultNo) {
      EXPECT_EQ(afterClose, kFiles);
    } else {
      // This holds only if the copy is cut short: a machine that copies all 150 files before
      // Cancel is handled would need a larger kFiles.
      EXPECT_LT(afterClose, kFiles);
    }
    // Keeps the event loop running for a while, so that a worker still at work would change the
    // count compared next.
    QTest::qWait(100);
    EXPECT_EQ(fs::exists(stick / "Many") ? copied() : 0, afterClose);
  }
}

class InstallToPicturesTest : public InstallToDialogTest {};

TEST_F(InstallToPicturesTest, BothStepsOfBothKinds) {
  for (const TInstallMode mode : {TInstallMode::kMakePortable, TInstallMode::kMakeInstalled}) {
    const QString kind = mode == TInstallMode::kMakePortable ? "portable" : "installed";
    TInstallToForm2 form(mode);
    dialogtest::ExpectDialogPicture(form, "install-to-" + kind + "-intro");
    // The form is never executed and OK is pressed only once, which leads to the folder step and
    // starts no copy.
    Press(form, TDlgButtonKind::kOK);
    // Fixed paths instead of the temporary home, because the text is part of the picture and has
    // to be the same in every run.
    form.DestDirEdt().setText(mode == TInstallMode::kMakePortable
                                  ? QStringLiteral("/media/stick/Quilmere")
                                  : QStringLiteral("/home/user/.local/lib/Quilmere"));
    dialogtest::ExpectDialogPicture(form, "install-to-" + kind + "-folder");
  }
}

}  // namespace
}  // namespace qm::test
