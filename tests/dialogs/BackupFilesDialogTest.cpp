// The Backup Files dialog over a folder of stamped copies and the user's own
// files: fewer copies per document, subfolders turned on, another folder
// chosen, the documents listed once for deletion; the Factory Settings
// dialog's test copy and switch; and the dialogs' pictures.
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <thread>

#include "core/settings/ConfigMan.h"
#include "core/text/Unicode.h"
#include "dialogs/BackupFilesDialog.h"
#include "dialogs/DialogDriving.h"
#include "dialogs/DialogPictures.h"
#include "dialogs/FactorySettingsDialog.h"
#include "program/Backups.h"
#include "support/FreshProgramState.h"
#include "support/ScriptedUserInterface.h"
#include "support/TempFiles.h"
#include "ui/UiTestSupport.h"

namespace qm::test {
namespace {

namespace fs = std::filesystem;
using dialogtest::Child;
using dialogtest::Choose;
using dialogtest::Press;

// The combo box counts from zero, so index 0 keeps one copy, 1 keeps two and 2 keeps three;
// backupMaxFiles holds this index, not the number of copies.
constexpr std::int32_t kMaximumThree = 2;  // the index of "3"

// Gives each test its own folder of seven files: three stamped copies of Report.rtf, three of
// Plan.docx and the unstamped notes.txt, which stands for a file the user put there. The fresh
// program state is the first base, so it is set up before the members below and torn down after
// them.
class BackupFilesDialogTest : public qm::testing::TWithFreshProgramState, public ::testing::Test {
 protected:
  BackupFilesDialogTest() {
    for (const char* name : {"Report 24-01-01 1000.rtf", "Report 24-01-02 1000.rtf",
                             "Report 24-01-03 1000.rtf", "Plan 24-02-01 0900.docx",
                             "Plan 24-02-02 0900.docx", "Plan 24-02-03 0900.docx", "notes.txt"})
      testing::WriteFileBytes(folder_.Path() / name, "x");
    // The trailing slash matters to the browsing test, which compares the form's folder with this
    // very string when nothing was changed.
    options_.backupFolder = Utf8ToUtf16(folder_.Path().string()) + u"/";
    options_.backupMaxFiles = kMaximumThree;
  }
  // Looks into subfolders too but returns bare names in a set, so a file that merely moved to a
  // subfolder still counts as present, and two files of the same name count once.
  std::set<std::string> Files() const {
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder_.Path()))
      if (entry.is_regular_file()) names.insert(entry.path().filename().string());
    return names;
  }

  testing::TTempFolder folder_;
  testing::TScriptedUserInterfaceScope ui_;
  TLoadSaveOptions options_;
};

TEST_F(BackupFilesDialogTest, FewerCopiesAskThenRemoveEachDocumentsOldest) {
  // The cases share one folder and depend on their order: Cancel leaves all seven files, so Yes
  // still starts from three copies a document.
  const struct {
    const char* name;
    TMsgResult answer;
    int shownAfter;
    std::set<std::string> left;
  } cases[] = {
      {"Cancel keeps all", kResultCancel, kMaximumThree,
       {"Report 24-01-01 1000.rtf", "Report 24-01-02 1000.rtf", "Report 24-01-03 1000.rtf",
        "Plan 24-02-01 0900.docx", "Plan 24-02-02 0900.docx", "Plan 24-02-03 0900.docx",
        "notes.txt"}},
      {"Yes keeps two each", kResultYes, 1,
       {"Report 24-01-02 1000.rtf", "Report 24-01-03 1000.rtf", "Plan 24-02-02 0900.docx",
        "Plan 24-02-03 0900.docx", "notes.txt"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TBackupFilesForm form(options_);
    ui_->answers = {c.answer};
    // Going from three copies to two leaves one too many for each document. On Yes the earliest
    // stamp goes, so Report loses 24-01-01 and Plan loses 24-02-01, while notes.txt is not counted
    // as a copy.
    Choose(form, "FileNumLimitCmbBx", 1);
    // A refused change must also show in the box: after Cancel it is back at index 2, after Yes it
    // stays at 1.
    EXPECT_EQ(Child<QComboBox>(form, "FileNumLimitCmbBx").currentIndex(), c.shownAfter);
    ASSERT_EQ(ui_->asked.size(), 1u);
    EXPECT_NE(ui_->asked[0].text.find("remove excess backup files"), std::string::npos);
    EXPECT_EQ(Files(), c.left);
    // The scripted interface keeps adding to this list, so without clearing it the next case would
    // find two questions instead of one.
    ui_->asked.clear();
  }
  // Raising the maximum asks nothing and removes nothing.
  TBackupFilesForm form(options_);
  Choose(form, "FileNumLimitCmbBx", 9);
  EXPECT_TRUE(ui_->asked.empty());
  // Two Reports, two Plans and notes.txt, as the Yes case left them.
  EXPECT_EQ(Files().size(), 5u);
}

TEST_F(BackupFilesDialogTest, SubfoldersClearTheCopiesButNotTheFolder) {
  TBackupFilesForm form(options_);
  auto& separate = Child<QCheckBox>(form, "SepFldrChkBx");
  // The answers are used up in order: Cancel meets the first click on the box, Yes the second.
  ui_->answers = {kResultCancel, kResultYes};
  separate.click();
  EXPECT_FALSE(separate.isChecked()) << "Cancel puts the box back";
  EXPECT_EQ(Files().size(), 7u);
  separate.click();
  EXPECT_TRUE(separate.isChecked());
  // Yes removes all six stamped copies, whichever document they belong to; the user's own file
  // stays, and so must the folder that holds it.
  EXPECT_EQ(Files(), std::set<std::string>{"notes.txt"});
  EXPECT_TRUE(fs::is_directory(folder_.Path()));
  Press(form, TDlgButtonKind::kOK);
  // The choice is read from the edited options after OK, where it appears as a flag.
  EXPECT_NE(form.Edited().flags & kBackupFolderPerDocument, 0);
  // One copy a document takes no subfolders.
  Choose(form, "FileNumLimitCmbBx", 0);
  EXPECT_FALSE(separate.isEnabled());
  EXPECT_FALSE(separate.isChecked());
}

TEST_F(BackupFilesDialogTest, DeleteBackupFilesListsEachDocumentOnce) {
  TDelBackupFilesForm form(options_.backupFolder);
  TCheckListBox& list = form.Documents();
  // Six copies make two rows, because the stamp is cut out of the name and the extension kept:
  // "Plan 24-02-01 0900.docx" and its two later copies all become "Plan.docx". notes.txt has no
  // stamp and gets no row.
  ASSERT_EQ(list.count(), 2);
  EXPECT_EQ(list.item(0)->text(), QStringLiteral("Plan.docx"));
  EXPECT_EQ(list.item(1)->text(), QStringLiteral("Report.rtf"));
  // The form has to be shown first, or isVisible() would be false from the start and could not
  // tell a form that stayed open from one that closed.
  form.show();
  // With no row checked, OK gives one message, deletes nothing and leaves the form open for
  // another try.
  Press(form, TDlgButtonKind::kOK);
  ASSERT_EQ(ui_->asked.size(), 1u) << "nothing checked";
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(Files().size(), 7u);
  // Row 1 is Report.rtf; checking it stands for all three of its copies, and the Plan copies must
  // survive.
  list.SetChecked(1, kChecked);
  Press(form, TDlgButtonKind::kOK);
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(Files(), (std::set<std::string>{"Plan 24-02-01 0900.docx", "Plan 24-02-02 0900.docx",
                                            "Plan 24-02-03 0900.docx", "notes.txt"}));
}

// The folder picker answers with `chosen`; everything else goes on to the
// scripted service underneath, which stays in place.
class TFolderPickerScope {
 public:
  // Takes the installed service out, wraps it in the picker and installs the picker in its place.
  // Ownership passes along the chain, so the scope keeps just a plain pointer to the picker.
  TFolderPickerScope() {
    auto picker = std::make_unique<TPicker>(SetUserInterface(nullptr));
    picker->chosen = &chosen;
    picker_ = picker.get();
    SetUserInterface(std::move(picker));
  }
  ~TFolderPickerScope() {
    // The picker is held here until the end of the destructor, since picker_ is still needed on
    // the next line to hand back the inner service. Restoring that service must come before the
    // fixture's own scope ends, which holds because this scope is a local of the test body.
    std::unique_ptr<IUserInterface> picker = SetUserInterface(nullptr);
    SetUserInterface(picker_->TakeInner());
  }
  // Read at the moment the picker is asked, so a test can set a new path between two clicks
  // without building a new scope.
  std::u16string chosen;

 private:
  class TPicker final : public TForwardingUserInterface {
   public:
    explicit TPicker(std::unique_ptr<IUserInterface> inner) : TForwardingUserInterface(std::move(inner)) {}
    const std::u16string* chosen = nullptr;
    // Returns true every time, as if the user had picked a folder; leaving the picker without a
    // choice is not covered by this class.
    bool BrowseForFolder(const std::u16string&, std::u16string& folder) override {
      folder = *chosen;
      return true;
    }
  };
  // Not owned: the installed service slot owns the picker while the scope lives.
  TPicker* picker_;
};

// Br&owse: the current folder again changes nothing; a path ending in a
// slash is refused with its message; a folder holding files is taken only
// on Yes; the moved-folder question starts on Ignore under the backup
// caption and its Cancel keeps the folder; Copy and Move take the backups
// along and turn Cancel into Close.
TEST_F(BackupFilesDialogTest, BrowsingChangesTheFolderOnlyWhenTheUserAgrees) {
  testing::TTempFolder elsewhere;
  const fs::path busy = elsewhere.Path() / "busy";
  testing::WriteFileBytes(busy / "mine.txt", "the user's own file");
  // All seven names, notes.txt among them, so copying and moving are expected to take the user's
  // own file along as well.
  const std::set<std::string> backups = Files();
  const std::u16string current = options_.backupFolder;
  TFolderPickerScope picker;
  const auto folder = [](const fs::path& path) { return Utf8ToUtf16(path.string()); };
  const char* kNotEmpty = "The new folder you specified for backup files is not empty.";
  // The move must stay last, since it empties the folder the other cases start from. An empty
  // `files` means that the question about the files is cancelled, or is never reached when
  // asksFiles is false.
  const struct {
    const char* name;
    std::u16string chosen;
    std::deque<TMsgResult> answers;
    const char* told;  // how the one message shown begins, if any
    std::optional<TUserFolderChoice> files;
    bool asksFiles;
    bool changed;
    std::set<std::string> leftBehind;
  } cases[] = {
      {"the current folder", current, {}, nullptr, std::nullopt, false, false, backups},
      {"a folder path ending in a slash", u"/", {}, "This file location is not allowed.",
       std::nullopt, false, false, backups},
      {"a busy folder refused", folder(busy), {kResultCancel}, kNotEmpty, std::nullopt, false,
       false, backups},
      {"files question cancelled", folder(elsewhere.Path() / "a"), {}, nullptr, std::nullopt,
       true, false, backups},
      {"copied", folder(elsewhere.Path() / "b"), {}, nullptr,
       TUserFolderChoice{TUserFolderFiles::kCopy, false, {}}, true, true, backups},
      {"moved into the busy folder", folder(busy), {kResultYes}, kNotEmpty,
       TUserFolderChoice{TUserFolderFiles::kMove, false, {}}, true, true, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ui_->asked.clear();
    ui_->userFolderPresets.clear();
    ui_->answers = c.answers;
    picker.chosen = c.chosen;
    ui_->userFolderAnswers = {c.files};
    // A copy for each case, because the form writes a changed folder straight into the options it
    // was given, without waiting for OK; the check of options.backupFolder below relies on that.
    TLoadSaveOptions options = options_;
    TBackupFilesForm form(options);
    Child<QPushButton>(form, "BrowseBtn").click();
    ASSERT_EQ(ui_->asked.size(), c.told ? 1u : 0u);
    if (c.told) {
      EXPECT_TRUE(ui_->asked[0].text.starts_with(c.told)) << ui_->asked[0].text;
    }
    ASSERT_EQ(ui_->userFolderPresets.size(), c.asksFiles ? 1u : 0u);
    if (c.asksFiles) {
      // The scripted interface records how the question was preset before answering it, so the
      // starting choice can be checked apart from the answer.
      EXPECT_EQ(ui_->userFolderPresets[0].files, TUserFolderFiles::kIgnore);
      EXPECT_EQ(ui_->userFolderPresets[0].caption, "Changing Backup Folder");
    }
    EXPECT_EQ(form.FolderChanged(), c.changed);
    // The form keeps a picked path in the shape WithBackslash gives it, so the expected text goes
    // through the same function; an unchanged folder must match as it was.
    EXPECT_EQ(Utf16ToUtf8(form.Folder()),
              Utf16ToUtf8(c.changed ? WithBackslash(c.chosen) : current));
    EXPECT_EQ(Utf16ToUtf8(options.backupFolder), Utf16ToUtf8(form.Folder()));
    EXPECT_EQ(form.Buttons().Button(TDlgButtonKind::kCancel)->text(),
              c.changed ? QStringLiteral("Close") : QStringLiteral("Cancel"));
    EXPECT_EQ(Files(), c.leftBehind);
    if (c.changed) {
      std::set<std::string> arrived;
      for (const auto& entry : fs::directory_iterator(fs::path(Utf16ToUtf8(c.chosen))))
        arrived.insert(entry.path().filename().string());
      // Checks that the backups are there, not that they are alone: the busy folder still holds
      // mine.txt next to them.
      for (const std::string& name : backups) EXPECT_TRUE(arrived.count(name)) << name;
    }
  }
}

// Cancel while the backup folder is copied: the worker waits for the answer;
// No lets it finish, Abort stops it and the form goes once it has ended.
TEST_F(BackupFilesDialogTest, CancelThenNoContinuesAndAbortStops) {
  const struct {
    const char* name;
    TMsgResult answer;
    int result;
    TCopyState state;
  } cases[] = {
      {"No", kResultNo, kModalOK, TCopyState::kDone},
      {"Abort", kResultAbort, kModalCancel, TCopyState::kAborted},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both values are shared between the copying thread and the test's thread, hence atomic. They
    // are declared before the worker, whose callback refers to them, so that they outlive it.
    std::atomic<int> copiedWhileAsking = 0;
    std::atomic<bool> asking = false;
    // Forty entries at 10 ms each take at least 400 ms, so a Cancel after about 60 ms falls well
    // inside the run. The paths are dummies, as the callback touches no files.
    TFileCopyWorker worker(std::vector<TFileCopyEntry>(40, {u"a", u"b"}),
                           [&](const TFileCopyEntry&) {
                             std::this_thread::sleep_for(std::chrono::milliseconds(10));
                             if (asking) ++copiedWhileAsking;
                             return true;
                           });
    TFileCopyProgressForm form(worker, "Changing Backup Folder");
    ui_->answers = {c.answer};
    std::size_t atCancel = 0;
    // Must be set up before exec(), which blocks; the callback then runs against the open progress
    // form.
    uitest::TOnModal cancel([&](QWidget& modal) {
      QTest::qWait(60);
      // Counted before the press, so that the abort case can measure how far the worker got
      // afterwards.
      atCancel = worker.Copied();
      // Raised around the press alone. The scripted answer arrives within it, so files counted in
      // that span finished while the question was open.
      asking = true;
      Press(modal, TDlgButtonKind::kCancel);
      asking = false;
    });
    worker.Start();
    EXPECT_EQ(form.exec(), c.result);
    ASSERT_TRUE(cancel.Ran());
    EXPECT_EQ(worker.State(), c.state);
    EXPECT_LE(copiedWhileAsking.load(), 1) << "at most the file in hand finishes meanwhile";
    const std::size_t copied = worker.Copied();
    if (c.state == TCopyState::kDone) {
      EXPECT_EQ(copied, 40u);
    } else {
      // If five files were done at the press, five or six are allowed at the end, the sixth being
      // the one already under way.
      EXPECT_LE(copied, atCancel + 1);
    }
    // Long enough for several more 10 ms files, so a worker still running would show in the count.
    QTest::qWait(50);
    EXPECT_EQ(worker.Copied(), copied) << "the worker ended with the form";
  }
}

// Instances that answer as a test copy or not, and what was asked of them.
class TFakePeers final : public platform::IInstancePeers {
 public:
  // Keeps references to the fixture's map and log, so every fake made by the factory sees
  // instances started later and writes to one common log.
  explicit TFakePeers(std::map<std::string, std::uint8_t>& testCopies,
                      std::vector<std::string>& log)
      : testCopies_(testCopies), log_(log) {}
  // The map yields its names in sorted order, which fixes the order in which instances are asked:
  // "copy" comes before "other".
  std::vector<std::string> Endpoints() override {
    std::vector<std::string> names;
    for (const auto& [name, answer] : testCopies_) names.push_back(name);
    return names;
  }
  std::optional<std::uint8_t> Ask(const std::string& endpoint,
                                  const platform::TInstanceRequest& request) override {
    log_.push_back(endpoint + " " + std::to_string(static_cast<int>(request.op)));
    // The map's value answers the test copy probe; other requests get 0. An answer is given every
    // time, so an instance that stays silent is not played here.
    return request.op == platform::TInstanceOp::kProbeTestCopy ? testCopies_[endpoint] : 0;
  }
  // Returns at once, so waiting for a peer costs the tests no time.
  void Sleep(int) override {}

 private:
  std::map<std::string, std::uint8_t>& testCopies_;
  std::vector<std::string>& log_;
};

class FactorySettingsTest : public qm::testing::TWithFreshProgramState, public ::testing::Test {
 protected:
  FactorySettingsTest() {
    services_.peers = [this] { return std::make_unique<TFakePeers>(instances_, asked_); };
    services_.launch = [this](const std::vector<std::string>& arguments) {
      // The copy started answers as a test copy from now on.
      launches_.push_back(arguments);
      instances_["copy"] = 1;
      return true;
    };
  }
  // Endpoint name to probe answer: 1 for a test copy, 0 for an ordinary instance.
  std::map<std::string, std::uint8_t> instances_;
  std::vector<std::string> asked_;
  std::vector<std::vector<std::string>> launches_;
  TFactorySettingsServices services_;
  testing::TScriptedUserInterfaceScope ui_;
};

TEST_F(FactorySettingsTest, LaunchingTwiceStartsOneTestCopyThenBringsItToTheFront) {
  instances_["other"] = 0;
  TFactSettingsForm form(services_);
  form.LaunchButton().click();
  form.LaunchButton().click();
  ASSERT_EQ(launches_.size(), 1u);
  EXPECT_EQ(launches_[0], (std::vector<std::string>{"-dls", "-dss"}));
  // The first click asks "other", gets 0 and launches. On the second, "copy" is asked first and
  // answers 1, so "other" is not asked again and "copy" gets one further request.
  EXPECT_EQ(asked_, (std::vector<std::string>{"other 6", "copy 6", "copy 0"}));
}

TEST_F(FactorySettingsTest, SwitchingWaitsForOtherInstancesThenAsks) {
  // The first case is scripted with Yes and still must not switch: while another instance runs,
  // the user is told so and no answer can override it.
  const struct {
    const char* name;
    bool otherInstance;
    TMsgResult answer;
    bool switched;
  } cases[] = {
      {"another instance runs", true, kResultYes, false},
      {"No", false, kResultNo, false},
      {"Yes", false, kResultYes, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    instances_.clear();
    if (c.otherInstance) instances_["other"] = 0;
    ui_->asked.clear();
    ui_->answers = {c.answer};
    uitest::TOnModal act([](QWidget& modal) {
      static_cast<TFactSettingsForm&>(modal).SwitchButton().click();
      // A refused switch leaves the dialog open, and exec would not return unless it is closed
      // here. After a successful switch the dialog is already gone from the screen.
      if (modal.isVisible()) static_cast<TFactSettingsForm&>(modal).CloseButton().click();
    });
    EXPECT_EQ(ExecFactorySettingsDialog(services_), c.switched);
    ASSERT_EQ(ui_->asked.size(), 1u);
    EXPECT_EQ(ui_->asked[0].kind,
              c.otherInstance ? TMsgKind::kInformation : TMsgKind::kConfirmation);
  }
}

class BackupFilesDialogPicturesTest : public TDialogPicturesTest {
 protected:
  testing::TScriptedUserInterfaceScope ui_;
};

TEST_F(BackupFilesDialogPicturesTest, BackupFilesAndDeleteBackupFiles) {
  testing::TTempFolder folder;
  testing::WriteFileBytes(folder.Path() / "Report 24-01-01 1000.rtf", std::string(3000, 'x'));
  testing::WriteFileBytes(folder.Path() / "Plan 24-02-01 0900.docx", "x");
  TLoadSaveOptions options;
  options.flags = kBackupFilesOn | kBackupRemoveOld;
  // A fixed path, since the temporary folder's name would differ from run to run and so would the
  // picture.
  options.backupFolder = u"/tmp/backups of the pictures/";
  options.backupMaxFiles = 1;
  options.backupMinDifference = 2;
  options.backupRemoveAfterDays = 120;
  TBackupFilesForm form(options);
  // The disk usage differs between file systems; the picture shows it fixed.
  Child<QLabel>(form, "SizeLbl").setText("Disk space currently used by the backups: 8 KB");
  Compare(form, "backup-files");
  // This dialog fills its list from the disk, so it gets the real folder and shows one row for
  // each of the two documents.
  TDelBackupFilesForm erase(Utf8ToUtf16(folder.Path().string()));
  Compare(erase, "delete-backup-files");
  TFactSettingsForm factory({});
  Compare(factory, "factory-settings");
}

}  // namespace
}  // namespace qm::test
