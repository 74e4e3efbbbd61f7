// The main window's spelling timer over an opened document and Hunspell's US
// English dictionary: it runs only while the active document has scan work,
// marks the misspellings and stops; a held spelling (a message box is up)
// and a read-only document leave the scan where it was; the status bar's
// request starts the scan but leaves the scanning itself to the timer.
#include <gtest/gtest.h>

#include <QTest>

#include <filesystem>
#include <memory>

#include "document/Paragraph.h"
#include "document/StateFlags.h"
#include "editing/CommandDispatcher.h"
#include "language/DocumentCheck.h"
#include "language/DocumentSpelling.h"
#include "language/LanguageCheck.h"
#include "language/SpellTestSupport.h"
#include "language/SpellcheckFolder.h"
#include "program/DocDispatcher.h"
#include "support/OpenSaveFixture.h"
#include "ui/commands/CommandContext.h"
#include "ui/windows/DocumentWindow.h"
#include "ui/windows/FileCommands.h"
#include "ui/windows/MainWindow.h"

namespace qm {
namespace {

class SpellScanTest : public testing::TOpenSaveTest {
 protected:
  SpellScanTest()
      : window_(TMainWindowServices{}),
        savedContext_(SetCommandContext(MakeDispatcherCommandContext())) {
    SetStartingUp(false);
    window_.resize(700, 500);
    window_.show();
    savedFactory_ = SetWindowFactory(MakeDocFormFactory(window_.DocumentArea()));
  }
  void SetUp() override {
    if (!std::filesystem::exists("/usr/share/hunspell/en_US.dic"))
      GTEST_SKIP() << "needs hunspell-en-us";
    savedServices_ = SpellServices();
    folder_ = std::make_unique<testing::TSpellFolder>(false, u"/usr/share/hunspell/");
    testing::WriteFileBytes(folder_->File("Hunspell.asc"),
                            SpellcheckerSettingsText(1033, true, {u"en_US.dic"}));
    auto manager = std::make_unique<TSpellcheckManager>(folder_->Folder());
    manager->LoadSpellcheckers();
    SetSpellcheckManager(std::move(manager));
    ASSERT_TRUE(DocDispatcher().OpenFile(Rtf("scan.rtf", "He said thta it was teh end")));
    DocFormOf(Doc())->BringToFront();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
    ASSERT_EQ(CommandContext().ActiveDocument(), &Doc());
    TSpellServices services = SpellServices();
    services.openDocuments = [] {
      std::vector<TDoc*> documents;
      for (const auto& document : DocDispatcher().Documents()) documents.push_back(document.get());
      return documents;
    };
    services.activeDocument = [] { return DocDispatcher().ActiveDocument(); };
    services.spellingOptions = [] { return kDefaultSpellOptions; };
    SetSpellServices(std::move(services));
    InstallDocumentSpelling();
  }
  ~SpellScanTest() override {
    if (folder_) {
      for (const auto& document : DocDispatcher().Documents()) ForgetDocSpelling(*document);
      ResetDocDispatcher();
      SetSpellcheckManager(nullptr);
      folder_.reset();
      SetSpellServices(savedServices_);
    }
    SetSpellingHeld(false);
    ResetDocDispatcher();
    SetWindowFactory(std::move(savedFactory_));
    SetCommandContext(std::move(savedContext_));
    SetStartingUp(true);
  }

  TDoc& Doc() { return *DocDispatcher().ActiveDocument(); }
  // Ticks as the timer would, while it is armed.
  int TickWhileArmed(int limit = 10000) {
    int ticks = 0;
    while (window_.SpellScanTimerActive() && ticks < limit) {
      window_.SpellScanTick();
      ++ticks;
    }
    return ticks;
  }
  int MarkedWords() {
    int count = 0;
    for (std::int32_t p = 0; p < Doc().ParCount(); ++p) {
      TMisspellingList marks;
      Doc().Par(p).GetMisspellings(marks);
      count += marks.count;
    }
    return count;
  }

  TMainWindow window_;
  std::unique_ptr<ICommandContext> savedContext_;
  std::unique_ptr<IWindowFactory> savedFactory_;
  std::unique_ptr<testing::TSpellFolder> folder_;
  TSpellServices savedServices_;
};

TEST_F(SpellScanTest, TheTimerRunsWhileThereIsWorkAndMarksTheMisspellings) {
  ASSERT_EQ(DocSpelling(Doc()).state, kScanNotStarted);
  window_.ArmTimers();
  EXPECT_FALSE(window_.SpellScanTimerActive()) << "no scan, no timer";

  // The status bar's request starts the scan; the idle pass does not scan.
  RequestPendingSpellcheck();
  window_.RunIdlePass();
  window_.RunIdlePass();
  EXPECT_EQ(DocSpelling(Doc()).state, kScanning);
  EXPECT_EQ(MarkedWords(), 0);
  EXPECT_TRUE(window_.SpellScanTimerActive());

  // Held (a message box is up): the timer's ticks leave the scan alone.
  SetSpellingHeld(true);
  window_.SpellScanTick();
  EXPECT_EQ(DocSpelling(Doc()).state, kScanning);
  EXPECT_EQ(MarkedWords(), 0);
  EXPECT_FALSE(window_.SpellScanTimerActive());
  SetSpellingHeld(false);
  window_.RunIdlePass();

  EXPECT_GT(TickWhileArmed(), 0);
  EXPECT_EQ(DocSpelling(Doc()).state, kScanFoundMisspellings);
  EXPECT_EQ(MarkedWords(), 2);
  EXPECT_FALSE(window_.SpellScanTimerActive()) << "the timer stops with the work";

  // The timer works on the document through the real clock too.
  RestartSpellingScan(Doc());
  window_.ArmTimers();
  ASSERT_TRUE(window_.SpellScanTimerActive());
  EXPECT_TRUE(QTest::qWaitFor([this] { return DocSpelling(Doc()).state != kScanning; }, 5000));
}

TEST_F(SpellScanTest, AReadOnlyDocumentIsNotScanned) {
  Doc().SetFlag(kFlagOpenedReadOnly, true);
  RestartSpellingScan(Doc());
  window_.ArmTimers();
  EXPECT_FALSE(window_.SpellScanTimerActive());
  for (int tick = 0; tick < 50; ++tick) window_.SpellScanTick();
  EXPECT_EQ(DocSpelling(Doc()).state, kScanning);
  EXPECT_EQ(MarkedWords(), 0);
}

}  // namespace
}  // namespace qm
