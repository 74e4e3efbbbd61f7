// The main window at work: one update for many requests, handed-over files
// opened one per idle pass, a resting window without running timers, work
// that waits coming back on its own, and an error inside an edit that closes
// only the damaged document.
#include "ui/windows/MainWindow.h"

#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <stdexcept>

#include "core/OptionalMessages.h"
#include "document/Document.h"
#include "support/ScriptedUserInterface.h"
#include "ui/ProgramRun.h"

namespace qm {
namespace {

class MainWindowTest : public ::testing::Test {
 protected:
  // The offer of the standard sound scheme (a notification that waits to
  // be shown) is switched off: these windows rest.
  void SetUp() override {
    SetStartingUp(false);
    OptionalAnswers().Remember(kSoundSchemeOffer, 2);
  }
  void TearDown() override {
    OptionalAnswers().Enable(kSoundSchemeOffer);
    SetStartingUp(true);
  }
  static constexpr int kSoundSchemeOffer = 46;

  // Lets the zero timer of the idle pass fire once.
  static void LetIdleRun() { QCoreApplication::processEvents(); }

  // Services with one member set.
  template <typename Member, typename Value>
  static TMainWindowServices With(Member member, Value value) {
    TMainWindowServices services;
    services.*member = std::move(value);
    return services;
  }
};

TEST_F(MainWindowTest, ManyUpdateRequestsMakeOneUpdate) {
  int updates = 0;
  TMainWindow window(With(&TMainWindowServices::updateUi, [&] { ++updates; }));
  for (int i = 0; i < 50; ++i) window.RequestUIUpdate();
  LetIdleRun();
  EXPECT_EQ(updates, 1);
  LetIdleRun();
  EXPECT_EQ(updates, 1);
}

TEST_F(MainWindowTest, NothingRunsWhileStartingUp) {
  int updates = 0;
  TMainWindow window(With(&TMainWindowServices::updateUi, [&] { ++updates; }));
  SetStartingUp(true);
  window.RequestUIUpdate();
  LetIdleRun();
  EXPECT_EQ(updates, 0);
  window.PostFirstRun();
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  EXPECT_FALSE(StartingUp());
  EXPECT_EQ(updates, 1);
}

TEST_F(MainWindowTest, HandedOverFilesOpenInOrderOnePerPass) {
  std::vector<std::u16string> opened;
  TMainWindow window(With(&TMainWindowServices::openFile,
                          [&](const std::u16string& path, bool) { opened.push_back(path); }));
  using platform::TInstanceOp;
  EXPECT_EQ(window.HandleInstanceRequest({TInstanceOp::kProbe, {}}), 1);
  EXPECT_EQ(window.HandleInstanceRequest({TInstanceOp::kOpenFile, "/a/x.rtf"}), 1);
  EXPECT_EQ(window.HandleInstanceRequest({TInstanceOp::kPrintFile, "/a/y.rtf"}), 1);
  EXPECT_TRUE(opened.empty());  // the sender is never kept waiting for the open
  window.RunIdlePass();
  EXPECT_EQ(opened, std::vector<std::u16string>{u"/a/x.rtf"});
  LetIdleRun();  // the first pass left work and armed the next
  EXPECT_EQ(opened, (std::vector<std::u16string>{u"/a/x.rtf", u"/a/y.rtf"}));
}

TEST_F(MainWindowTest, ARestingWindowRunsNoTimer) {
  bool documentsOpen = false;
  TMainWindow window(With(&TMainWindowServices::hasTimedWork, [&] { return documentsOpen; }));
  window.RunIdlePass();
  EXPECT_FALSE(window.PeriodicTimerActive());
  documentsOpen = true;
  window.RunIdlePass();
  EXPECT_TRUE(window.PeriodicTimerActive());
  documentsOpen = false;
  window.RunIdlePass();
  EXPECT_FALSE(window.PeriodicTimerActive());
}

// A fragment being shown waits half a second between its steps: the
// periodic timer brings the idle pass back until the work says it is done.
TEST_F(MainWindowTest, WaitingDocumentWorkRunsAgainWithoutInput) {
  int runs = 0;
  TMainWindow window(With(&TMainWindowServices::activeDocumentWork, [&] { return ++runs < 3; }));
  window.RunIdlePass();
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(window.PeriodicTimerActive());
  for (int wait = 0; wait < 50 && runs < 3; ++wait) QTest::qWait(20);
  EXPECT_EQ(runs, 3);
  EXPECT_FALSE(window.PeriodicTimerActive()) << "finished work leaves no timer running";
}

TEST_F(MainWindowTest, AnErrorInsideAnEditClosesOnlyThatDocument) {
  testing::TScriptedUserInterfaceScope scope;
  testing::TScriptedUserInterface& ui = *scope;
  ui.answers = {kResultOK, kResultNo};
  TDoc damaged(false);
  damaged.FileName = u"/d/report.rtf";
  damaged.Modified = true;
  std::vector<TDoc*> closed;
  TMainWindow window(With(&TMainWindowServices::closeDocument,
                          [&](TDoc& document) { closed.push_back(&document); }));

  // Outside an edit the message is only shown.
  window.AppException("Plain failure");
  ASSERT_EQ(ui.asked.size(), 1u);
  EXPECT_EQ(ui.asked[0].text, "Plain failure");
  EXPECT_TRUE(closed.empty());

  ui.asked.clear();
  ui.answers = {kResultOK};
  damaged.BeginEdit();
  window.AppException("Index out of range");
  EXPECT_EQ(EditedDocument(), nullptr);  // the edit bracket is reset
  ASSERT_EQ(closed.size(), 1u);
  EXPECT_EQ(closed[0], &damaged);
  ASSERT_FALSE(ui.asked.empty());
  EXPECT_EQ(ui.asked[0].text, "Index out of range. Document \"/d/report.rtf\" will be closed.");
  EXPECT_FALSE(window.HandlingDocumentError());
}

TEST(ProgramRun, StepsRunInOrderAndAQuietEndSkipsTheLoopAndShutdown) {
  std::vector<std::string> ran;
  const auto step = [&](std::string name, bool go = true) {
    return TProgramStep{name, [&ran, name, go] {
                          ran.push_back(name);
                          return go;
                        }};
  };
  const auto make = [&](bool handOver, bool fail) {
    TProgramRun run;
    run.setUp = {step("environment"), step("application")};
    run.start = {
        step("settings"), step("hand-over", !handOver), {"window", [&ran, fail] {
                                                           ran.push_back("window");
                                                           if (fail)
                                                             throw std::runtime_error("no display");
                                                           return true;
                                                         }}};
    run.loop = [&ran] {
      ran.push_back("loop");
      return 0;
    };
    run.shutdown = {step("save settings")};
    run.closing = {step("temporary files")};
    run.finalise = {step("free application")};
    run.reportError = [&ran](const std::string& message) { ran.push_back("error: " + message); };
    return run;
  };
  struct Case {
    const char* what;
    bool handOver, fail;
    int exitCode;
    std::vector<std::string> order;
  } cases[] = {
      {"normal run",
       false,
       false,
       0,
       {"environment", "application", "settings", "hand-over", "window", "loop", "save settings",
        "temporary files", "free application"}},
      {"handed over",
       true,
       false,
       0,
       {"environment", "application", "settings", "hand-over", "temporary files",
        "free application"}},
      {"error at start",
       false,
       true,
       1,
       {"environment", "application", "settings", "hand-over", "window", "error: no display",
        "temporary files", "free application"}},
  };
  for (const Case& c : cases) {
    ran.clear();
    EXPECT_EQ(RunProgram(make(c.handOver, c.fail)), c.exitCode) << c.what;
    EXPECT_EQ(ran, c.order) << c.what;
  }
}

}  // namespace
}  // namespace qm
