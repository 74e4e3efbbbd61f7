// The main window's rules on a fake clock: coalesced updates, the order of
// the idle steps, when backups run, the toolbar mask and auto-hide, the
// document area, and a document damaged by an error inside an edit.
#include "ui/windows/MainWindowRules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace qm {
namespace {

// Tests the main window's decisions without a window: input structs, callbacks and a clock moved
// by hand go in, and a flag, a mask or a size comes out. Most tests are tables whose rows vary one
// base input, and the damaged-document tests script the user's answers through DamageWorld.
// FakeClock makes its own now the program's time and restarts the idle timer from it. The
// installed function reads through this, so the object must stay where it is until its destructor
// takes the function out again.
class FakeClock {
 public:
  FakeClock() {
    SetProgramClock([this] { return now; });
    ResetIdleTimer();
  }
  ~FakeClock() { SetProgramClock({}); }
  void Advance(TTicks ms) { now += ms; }
  TTicks now = 1'000'000;
};

TEST(UpdateRequests, ManyRequestsArmOnePass) {
  TUpdateRequests requests;
  int armed = 0;
  // Request() is true only when nothing is pending yet, which tells the caller to arm a pass; the
  // other 99 requests join that one. Take() clears the pending state, so the request after it arms
  // again.
  for (int i = 0; i < 100; ++i) armed += requests.Request() ? 1 : 0;
  EXPECT_EQ(armed, 1);
  EXPECT_TRUE(requests.Take());
  EXPECT_FALSE(requests.Take());
  EXPECT_TRUE(requests.Request());
}

TEST(IdlePass, StepsRunInOrderAndWorkLeftArmsTheNext) {
  TIdlePass pass;
  std::vector<std::string> ran;
  // The first Run counts this down to 1 and reports work left, the second to 0 and reports none.
  int statisticsSlices = 2;
  pass.Add("update", [&] {
    ran.push_back("update");
    return false;
  });
  pass.Add("statistics", [&] {
    ran.push_back("statistics");
    return --statisticsSlices > 0;
  });
  pass.Add("files", [&] {
    ran.push_back("files");
    return false;
  });
  // True comes from the middle step, and "files" still runs after it: work left in one step
  // neither stops the pass nor is hidden by a later step that has finished.
  EXPECT_TRUE(pass.Run());
  EXPECT_FALSE(pass.Run());
  EXPECT_EQ(ran, (std::vector<std::string>{"update", "statistics", "files", "update", "statistics",
                                           "files"}));
}

TEST(PauseTracker, BackupsWaitForAPauseOrAMinuteOfWork) {
  FakeClock clock;
  TPauseTracker pauses;
  // Typing without a break: a key every second.
  const auto typeFor = [&](int seconds) {
    int pausesSeen = 0;
    for (int s = 0; s < seconds; ++s) {
      clock.Advance(1000);
      // Restarting the idle timer after the advance stands for the key press, so Tick() sees no
      // idle time and only the length of the busy stretch can make it true.
      ResetIdleTimer();
      pausesSeen += pauses.Tick() ? 1 : 0;
    }
    return pausesSeen;
  };
  // Ticks are 1 s apart, so the 61st comes 60 s after the first, which is not yet past the limit.
  // The 62nd comes at 61 s and is the first to return true.
  EXPECT_EQ(typeFor(61), 0);  // the busy stretch began at the first tick
  EXPECT_EQ(typeFor(1), 1);   // past 60 s of work the pass runs anyway
  EXPECT_EQ(typeFor(30), 0);  // and a new stretch begins
  // Idle time counts from the last key press: 4999 ms is no pause yet, and one more millisecond
  // makes exactly 5000, which is.
  clock.Advance(4999);
  EXPECT_FALSE(pauses.Tick());
  clock.Advance(1);
  EXPECT_TRUE(pauses.Tick());  // a 5 s pause
}

TEST(BackupDue, OnlyChangedDocumentsPastTheInterval) {
  // A candidate holds the seconds since the last copy, whether it is modified, whether its undo
  // position moved, and whether it is an empty clip bank. The interval must be exceeded: with 1
  // minute, 61 s is due and 60 s is not. An interval of 0 turns backups off however much time has
  // passed.
  struct Case {
    const char* what;
    TBackupCandidate document;
    int minutes;
    bool due;
  } cases[] = {
      {"changed, a minute passed", {61, true, true, false}, 1, true},
      {"exactly the interval", {60, true, true, false}, 1, false},
      {"not modified", {600, false, true, false}, 1, false},
      {"undo position unmoved since the last copy", {600, true, false, false}, 1, false},
      {"empty clip bank", {600, true, true, true}, 1, false},
      {"backups off", {600, true, true, false}, 0, false},
  };
  for (const Case& c : cases) EXPECT_EQ(BackupDue(c.document, c.minutes), c.due) << c.what;
}

TEST(ToolbarMask, BarsFollowTheSettingsAndTheTargetDocument) {
  // (1 << 10) - 1 is 1023, the bits 0 to 9; bit 30 is added on its own. Most rows expect these
  // bands plus the bar their document state calls for.
  const std::uint32_t toolBands = ((1u << 10) - 1) | (1u << 30);  // 0-9 and Help
  const auto bits = [](std::initializer_list<int> bars) {
    std::uint32_t mask = 0;
    for (int bar : bars) mask |= 1u << bar;
    return mask;
  };
  struct Case {
    const char* what;
    TToolbarMaskInput input;
    std::uint32_t mask;
  };
  TToolbarMaskInput table;
  table.hasTarget = true;
  table.inTable = true;
  // Copied from the table case, so inTable has to be cleared or bar 19 would show up as well.
  TToolbarMaskInput bullets = table;
  bullets.inTable = false;
  bullets.listDefined = true;
  bullets.caretAtBulletLevel = true;
  TToolbarMaskInput notes;
  notes.hasTarget = true;
  // Both kinds of notes are present, yet they share the single bar 24.
  notes.hasFootnotes = notes.hasEndnotes = true;
  TToolbarMaskInput cropping;
  // A selected picture adds no bar while it is being cropped, so the plain bands are expected.
  cropping.hasTarget = cropping.picturesSelected = cropping.cropping = true;
  TToolbarMaskInput disabled = table;
  // Bar 19 would come from the table and bar 2 from the bands. Neither is in the expected mask, so
  // switching a bar off works on context bars too.
  disabled.disabledBars = bits({19, 2});
  TToolbarMaskInput customizing = table;
  // (1 << 31) - 1 sets the bits 0 to 30, so every bar shows except bar 31, the document bar,
  // although only the table state is given.
  customizing.customizing = customizing.customizeContextBars = true;
  TToolbarMaskInput docBarSingle;
  docBarSingle.documentBarOption = docBarSingle.documentBarInToolbars = true;
  // Hiding applies to a single open document; the copy with two documents differs in nothing else
  // and gets bit 31.
  docBarSingle.hideDocumentBarForSingle = true;
  docBarSingle.openDocuments = 1;
  TToolbarMaskInput docBarTwo = docBarSingle;
  docBarTwo.openDocuments = 2;
  TToolbarMaskInput classic;
  // Classic toolbars replace the bands altogether: only bars 7 and 14 are left.
  classic.classicToolbars = true;
  classic.documentProjectOpen = true;
  const Case cases[] = {
      {"in a table", table, toolBands | bits({19})},
      {"bullet level of a list", bullets, toolBands | bits({16})},
      {"footnotes and endnotes", notes, toolBands | bits({24})},
      {"a picture being cropped", cropping, toolBands},
      {"bars the user switched off", disabled, toolBands & ~bits({2})},
      {"customizing context bars: all, no document state", customizing, (1u << 31) - 1},
      {"document bar, single document hidden", docBarSingle, toolBands},
      {"document bar, second document", docBarTwo, toolBands | bits({31})},
      {"classic toolbars with a project", classic, bits({7, 14})},
  };
  for (const Case& c : cases) EXPECT_EQ(ToolbarMask(c.input), c.mask) << c.what;
}

TEST(ToolbarAutoHide, AppliesBySettingAndFullScreen) {
  // Setting 2 hides in any state but customizing, setting 1 only when both middle flags are set,
  // and setting 0 not even then.
  struct Case {
    TAutoHideInput input;
    bool autoHide;
  } cases[] = {
      {{2, false, false, false}, true}, {{1, false, true, false}, false},
      {{1, true, true, false}, true},   {{1, true, false, false}, false},
      {{2, false, false, true}, false},  // never while customizing
      {{0, true, true, false}, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ToolbarsAutoHide(c.input), c.autoHide)
        << c.input.toolbarsSetting << c.input.fullScreen << c.input.customizing;
}

TEST(ToolbarAutoHide, TheBandShowsNearItsEdgeOrWhileInUse) {
  TShouldHideInput top;
  top.windowWidth = 800;
  top.bandHeight = 50;
  top.bandVisible = true;
  top.band = {0, 0, 800, 50};
  // Takes the input by value, so each case gets its own copy and the base stays unchanged.
  const auto at = [](TShouldHideInput input, int x, int y) {
    input.mouseX = x;
    input.mouseY = y;
    return input;
  };
  // The pointer is inside the band, which would normally keep it shown, so only the start-up flag
  // can cause the hiding; the inactive case is built the same way.
  TShouldHideInput starting = at(top, 10, 10);
  starting.startingUp = true;
  TShouldHideInput inactive = at(top, 10, 10);
  inactive.applicationActive = false;
  TShouldHideInput menuOpen = at(top, 400, 500);
  menuOpen.bandMenuOpen = true;
  // Start-up alone would hide the band. Setting it here, with the pointer far away too, shows that
  // an open band menu is decided first.
  menuOpen.startingUp = true;
  TShouldHideInput hidden = at(top, 400, 500);
  hidden.bandVisible = false;
  TShouldHideInput dropped = at(top, 400, 500);
  dropped.barActive = true;
  TShouldHideInput right = top;
  right.place = TToolbarPlace::kRight;
  right.frameWidth = 4;
  right.bandWidth = 30;
  // The band covers x from 770 to 800, so the pointer at 780 is on it and the one at 100 is far
  // off.
  right.band = {770, 0, 800, 600};
  struct Case {
    const char* what;
    TShouldHideInput input;
    bool hide;
  } cases[] = {
      {"mouse at the top edge", at(top, 400, 5), false},
      {"mouse just below the margin, near the band", at(top, 400, 90), false},
      {"mouse far below", at(top, 400, 500), true},
      {"during start-up", starting, true},
      {"another program active", inactive, true},
      {"a band menu open wins over everything", menuOpen, false},
      {"band hidden and mouse away", hidden, true},
      {"a bar dropped down", dropped, false},
      {"right bars, mouse at the right edge", at(right, 780, 300), false},
      {"right bars, mouse at the left", at(right, 100, 300), true},
  };
  for (const Case& c : cases) EXPECT_EQ(ToolbarsShouldHide(c.input), c.hide) << c.what;
}

TEST(DocArea, WhatIsLeftAfterBarsAndBoards) {
  TDocAreaInput plain;
  plain.clientWidth = 1000;
  plain.clientHeight = 700;
  // Width: 1000 - 250 for the boards = 750. Height: 700 - 60 - 24 - 22 = 594.
  TDocAreaInput everything = plain;
  everything.toolbarsShown = true;
  everything.bandHeight = 60;
  everything.documentBarShown = true;
  everything.documentBarRowHeight = 24;
  everything.statusBarShown = true;
  everything.statusBarHeight = 22;
  everything.sideBoardsWidth = 250;
  // The bars now take width: 1000 - 250 - 150 - 40 = 560. The band height and the document bar's
  // row height are still set but no longer count, so only the status bar is taken off: 700 - 22 =
  // 678.
  TDocAreaInput sides = everything;
  sides.sideToolbars = true;
  sides.toolbarHeight = 40;
  sides.documentBarPlacement = TBarPlacement::kLeft;
  sides.documentBarWidth = 150;
  // The work area replaces the client size. The frame counts on both sides: 1920 - 2 * 4 = 1912,
  // and 1040 - 8 - 30 - 20 = 982 after caption and menu.
  TDocAreaInput maximized = plain;
  maximized.maximized = true;
  maximized.workAreaWidth = 1920;
  maximized.workAreaHeight = 1040;
  maximized.monitorWidth = 1920;
  maximized.monitorHeight = 1080;
  maximized.frameWidth = maximized.frameHeight = 4;
  maximized.captionHeight = 30;
  maximized.menuHeight = 20;
  // Over the taskbar the monitor's height counts, and caption and menu are gone: 1080 - 8 = 1072.
  TDocAreaInput fullScreen = maximized;
  fullScreen.fullScreen = true;
  fullScreen.hideTaskbar = true;
  // With the taskbar kept, the work area's height counts again, less the frame and the menu: 1040
  // - 8 - 20 = 1012.
  TDocAreaInput fullScreenMenu = fullScreen;
  fullScreenMenu.menuKeptInFullScreen = true;
  fullScreenMenu.hideTaskbar = false;
  struct Case {
    const char* what;
    TDocAreaInput input;
    TAreaSize size;
  } cases[] = {
      {"nothing around", plain, {1000, 700}},
      {"top bars, document bar, status bar, boards", everything, {750, 594}},
      {"side toolbars and a left document bar", sides, {560, 678}},
      {"maximised", maximized, {1912, 982}},
      {"full screen over the taskbar", fullScreen, {1912, 1072}},
      {"full screen keeping the menu", fullScreenMenu, {1912, 1012}},
  };
  for (const Case& c : cases) {
    const TAreaSize size = GetDocAreaSize(c.input);
    EXPECT_EQ(size.width, c.size.width) << c.what;
    EXPECT_EQ(size.height, c.size.height) << c.what;
  }
}

// ---- A damaged document ----

struct DamageWorld {
  // Every successful save is added here, so fileExists also knows the copies written during the
  // test.
  std::set<std::u16string> files;
  // Errors and questions go into one list in the order they appear, so an index into it counts
  // both.
  std::vector<std::string> shown;
  std::vector<std::u16string> saves;
  int failSaves = 0;
  std::vector<std::u16string> places;  // answers of "another place"
  bool answerYes = true;
  std::vector<bool> answers;  // taken first, in order; then answerYes
  int closed = 0;

  // The callbacks work on this object, so it has to outlive the services it hands out.
  TDocumentErrorServices Services() {
    TDocumentErrorServices s;
    s.showError = [this](const std::string& text) { shown.push_back(text); };
    s.askYesNo = [this](const std::string& text) {
      shown.push_back(text);
      if (answers.empty()) return answerYes;
      const bool answer = answers.front();
      answers.erase(answers.begin());
      return answer;
    };
    s.saveAs = [this](const std::u16string& path) -> std::string {
      saves.push_back(path);
      // The path is recorded before this check, so saves lists failed attempts too. With failSaves
      // at 1 the first call fails and the second, seeing 0, succeeds.
      if (failSaves-- > 0) return "disk full";
      files.insert(path);
      return {};
    };
    s.fileExists = [this](const std::u16string& path) { return files.count(path) > 0; };
    s.choosePlace = [this](const std::u16string&) {
      // An empty path stands for a cancelled dialog, and it is also the answer once the scripted
      // places run out.
      if (places.empty()) return std::u16string();
      std::u16string next = places.front();
      places.erase(places.begin());
      return next;
    };
    s.closeDocument = [this] { ++closed; };
    return s;
  }
};

TEST(DamagedDocument, TheEmergencyCopyNeverOverwritesAFile) {
  DamageWorld world;
  // The plain emergency name and "(2)" are both taken, so the search has to go on to "(3)".
  world.files = {u"/d/Emergency saving report.rtf", u"/d/Emergency saving report (2).rtf"};
  HandleDamagedDocument("Out of range", {u"/d/report.rtf", true, false}, world.Services());
  ASSERT_EQ(world.saves.size(), 1u);
  EXPECT_EQ(world.saves[0], u"/d/Emergency saving report (3).rtf");
  EXPECT_EQ(world.shown.at(0), "Out of range. Document \"/d/report.rtf\" will be closed.");
  EXPECT_EQ(world.closed, 1);
}

TEST(DamagedDocument, AFailedCopyIsReportedAndAnotherPlaceOffered) {
  DamageWorld world;
  world.failSaves = 1;
  world.places = {u"/elsewhere/report.rtf"};
  HandleDamagedDocument("Bad", {u"/d/report.rtf", true, false}, world.Services());
  EXPECT_EQ(world.saves, (std::vector<std::u16string>{u"/d/Emergency saving report.rtf",
                                                      u"/elsewhere/report.rtf"}));
  // Entry 0 is the error that damaged the document and entry 1 the offer of a copy, so the failed
  // write is entry 2.
  EXPECT_NE(world.shown.at(2).find("Error writing file"), std::string::npos);
  EXPECT_NE(world.shown.at(2).find("disk full"), std::string::npos);
  EXPECT_EQ(world.closed, 1);
}

TEST(DamagedDocument, NoCopyIsOfferedWhenNothingWouldBeLost) {
  // The first two rows would answer Yes to any question, so it is the document's state that
  // prevents the save; in the last row it is the answer. The document is closed in all three.
  struct Case {
    const char* what;
    TDamagedDocument document;
    bool answer;
  } cases[] = {
      {"unmodified", {u"/d/a.rtf", false, false}, true},
      {"the clip bank", {u"/d/bank.rtf", true, true}, true},
      {"the user declines", {u"/d/a.rtf", true, false}, false},
  };
  for (const Case& c : cases) {
    DamageWorld world;
    world.answerYes = c.answer;
    HandleDamagedDocument("Bad", c.document, world.Services());
    EXPECT_TRUE(world.saves.empty()) << c.what;
    EXPECT_EQ(world.closed, 1) << c.what;
  }
}

// A cancelled second place is not the end: the user is asked once more,
// and only a No lets the changes go.
TEST(DamagedDocument, GivingUpOnTheSecondPlaceIsAskedOnceMore) {
  const std::string question =
      "Document \"/d/report.rtf\" was modified. Quilmere could try to save it under a different "
      "name. Would you like to save this document under a different name?";
  struct Case {
    const char* what;
    int failSaves;
    std::vector<std::u16string> places;  // empty entry: the dialog is cancelled
    std::vector<bool> answers;           // the first one is the offer of a copy
    std::vector<std::u16string> saves;
    int questions;
  } cases[] = {
      {"cancelled, then No", 1, {u""}, {true, false}, {u"/d/Emergency saving report.rtf"}, 2},
      {"cancelled, Yes, then saved",
       1,
       {u"", u"/home/report.rtf"},
       {true, true},
       {u"/d/Emergency saving report.rtf", u"/home/report.rtf"},
       2},
      {"the second place fails too, then cancelled and No",
       2,
       {u"/home/report.rtf", u""},
       {true, false},
       {u"/d/Emergency saving report.rtf", u"/home/report.rtf"},
       2},
  };
  for (const Case& c : cases) {
    DamageWorld world;
    world.failSaves = c.failSaves;
    world.places = c.places;
    world.answers = c.answers;
    // A question beyond the scripted answers gets No, so a row with too few answers ends instead
    // of going round again.
    world.answerYes = false;
    HandleDamagedDocument("Bad", {u"/d/report.rtf", true, false}, world.Services());
    EXPECT_EQ(world.saves, c.saves) << c.what;
    // The offer and the repeated question have the same wording, so counting exact matches gives
    // both and leaves the error messages out.
    EXPECT_EQ(std::count(world.shown.begin(), world.shown.end(), question), c.questions) << c.what;
    EXPECT_EQ(world.closed, 1) << c.what;
  }
}

}  // namespace
}  // namespace qm
