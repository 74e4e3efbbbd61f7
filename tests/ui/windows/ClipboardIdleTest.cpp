// The clipboard captured at idle time, with a fake clipboard and a fake
// clock: the history keeps one entry for a content copied twice, the Daderu
// Vavi collects each outside copy as a paragraph that one Undo takes back,
// asks where the data go when its caret is not at its end, leaves alone what
// was copied in the bank itself, and a change whose notice never came is
// captured once the watch has waited.
#include "ui/windows/ClipboardIdle.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/settings/ConfigMan.h"
#include "core/text/Unicode.h"
#include "document/Document.h"
#include "document/Paragraph.h"
#include "editing/ClipboardManager.h"
#include "editing/ClippyBank.h"
#include "editing/EditingSession.h"
#include "layout/CaretAndScroll.h"
#include "support/FakeClipboard.h"
#include "support/ScriptedCommandContext.h"
#include "support/ScriptedUserInterface.h"
#include "support/TempHome.h"
#include "support/TestServices.h"
#include "ui/commands/CommandEnabling.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/EditCommands.h"
#include "ui/windows/FileCommands.h"

namespace qm {
namespace {

// The paragraphs' text joined by "|".
std::string BankText(const TDoc& doc) {
  std::u16string text;
  for (std::int32_t p = 0; p < doc.ParCount(); ++p) {
    if (p > 0) text += u'|';
    const TPar& par = doc.Par(p);
    for (std::int32_t i = 0; i + 1 < par.length; ++i) text.push_back(par.CharAt(i));
  }
  return Utf16ToUtf8(text);
}

class ClipboardIdleTest : public testing::TWithTestServices, public ::testing::Test {
 protected:
  ClipboardIdleTest() : savedContext_(SetCommandContext(MakeDispatcherCommandContext())) {
    StartFreshEditingSession();
    ReadClipboardOptions(GetConfigMan().Options(), ClipboardManager().Options);
    ClipboardManager().Options.historyLength = 10;
    InstallEditCommands();
    SetProgramClock([this] { return now_; });
  }
  ~ClipboardIdleTest() override {
    SetProgramClock({});
    StartFreshEditingSession();
    SetCommandContext(std::move(savedContext_));
  }

  // Another program copies the text; the notice comes and the user rests.
  void CopyElsewhere(const std::string& text) {
    clipboard_->SetData({{std::string(kClipUnicodeText), text}});
    ResetIdleTimer();
    capture_.NoteChange();
    now_ += kClipboardCaptureIdleMs;
    capture_.Capture(true);
  }

  TDoc& Bank() { return ClipboardManager().GetClippyBank().Document(); }

  testing::TTempHome home_;
  testing::TFakeClipboardScope clipboard_;
  TClipboardCapture capture_;
  TTicks now_ = 1000;

 private:
  std::unique_ptr<ICommandContext> savedContext_;
};

TEST_F(ClipboardIdleTest, TheHistoryKeepsOneEntryForEqualContents) {
  const struct {
    const char* name;
    std::vector<std::string> copies;
    std::size_t entries;
  } cases[] = {
      {"the same text twice", {"alpha", "alpha"}, 1},
      {"two texts", {"alpha", "beta"}, 2},
      {"back to the first", {"alpha", "beta", "alpha"}, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StartFreshEditingSession();
    ClipboardManager().Options.historyLength = 10;
    capture_ = {};
    for (const std::string& text : c.copies) CopyElsewhere(text);
    EXPECT_EQ(ClipboardManager().History().size(), c.entries);
  }
}

TEST_F(ClipboardIdleTest, ACaptureWaitsUntilTheUserRests) {
  clipboard_->SetData({{std::string(kClipUnicodeText), "alpha"}});
  ResetIdleTimer();
  capture_.NoteChange();
  capture_.Capture(true);
  EXPECT_TRUE(capture_.Pending());
  EXPECT_TRUE(ClipboardManager().History().empty());
  now_ += kClipboardCaptureIdleMs;
  capture_.Capture(true);
  EXPECT_FALSE(capture_.Pending());
  EXPECT_EQ(ClipboardManager().History().size(), 1u);
}

// While the bank collects, the history records nothing; each copy is a
// paragraph of its own and one Undo takes back one copy, paragraph end
// included. Paste from and Empty the Daderu Vavi come alive once it holds text.
TEST_F(ClipboardIdleTest, TheCollectingBankTakesEachOutsideCopyAsOneUndoStep) {
  ClipboardManager().Options.bankCollects = true;
  TDoc elsewhere(true);
  elsewhere.InitNewDocument();
  const TCommandTargetScope target(&elsewhere);
  EXPECT_FALSE(IsCommandEnabled(3460));
  EXPECT_FALSE(IsCommandEnabled(3480));
  CopyElsewhere("first");
  CopyElsewhere("second");
  EXPECT_EQ(BankText(Bank()), "first|second");
  EXPECT_TRUE(ClipboardManager().History().empty());
  EXPECT_TRUE(IsCommandEnabled(3460));
  EXPECT_TRUE(IsCommandEnabled(3480));
  Bank().Undo(true);
  EXPECT_EQ(BankText(Bank()), "first");
  Bank().Undo(true);
  EXPECT_EQ(BankText(Bank()), "");
  EXPECT_FALSE(IsCommandEnabled(3480));
}

// With the caret away from the bank's end the user chooses: Yes appends,
// No inserts at the caret, Cancel takes nothing.
TEST_F(ClipboardIdleTest, AwayFromTheEndTheBankAsksWhereTheDataGo) {
  const struct {
    const char* name;
    TMsgResult answer;
    std::string bank;
  } cases[] = {
      {"Yes appends", kResultYes, "one|two|new"},
      {"No inserts at the caret", kResultNo, "|new one|two"},
      {"Cancel takes nothing", kResultCancel, "one|two"},
  };
  ClipboardManager().Options.bankCollects = true;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TScriptedUserInterfaceScope ui;
    ui->answers = {c.answer};
    ClipboardManager().GetClippyBank().Reset();
    CopyElsewhere("one");
    CopyElsewhere("two");
    SetCaret(Bank(), MakePos(0, 0), kCaretCollapseSelection | kCaretNoRefresh);
    const std::int32_t steps = Bank().UndoIndex;
    CopyElsewhere("new");
    EXPECT_EQ(BankText(Bank()), c.bank);
    EXPECT_EQ(ui->asked.size(), 1u);
    if (c.answer == kResultCancel) continue;
    Bank().Undo(true);
    EXPECT_EQ(BankText(Bank()), "one|two");
    EXPECT_EQ(Bank().UndoIndex, steps);
  }
}

// A copy made in the bank while it is the active document stays out of it;
// the same copy made while another document is active goes in.
TEST_F(ClipboardIdleTest, ACopyMadeInTheActiveBankStaysOutOfIt) {
  testing::TScriptedCommandContextScope context;
  InstallEditCommands();
  for (const bool bankActive : {true, false}) {
    SCOPED_TRACE(bankActive ? "the bank is active" : "another document is active");
    StartFreshEditingSession();
    ClipboardManager().Options.bankCollects = true;
    capture_ = {};
    CopyElsewhere("kept");
    TDoc& bank = Bank();
    TDoc other(true);
    other.InitNewDocument();
    context->active = bankActive ? &bank : &other;
    bank.Selection.SetRange(0, 0, 0, 4);
    ASSERT_TRUE(ClipboardManager().CopyFromDoc(bank));
    SetCaret(bank, MakePos(0, 4), kCaretCollapseSelection | kCaretNoRefresh);
    capture_.NoteChange();
    now_ += kClipboardCaptureIdleMs;
    capture_.Capture(true);
    EXPECT_EQ(BankText(bank), bankActive ? "kept" : "kept|kept");
  }
}

// A change whose notice never came is captured once it has stood for the
// watch's time, and only then.
TEST_F(ClipboardIdleTest, TheWatchCapturesAChangeWithoutItsNotice) {
  capture_.Watch();
  clipboard_->SetData({{std::string(kClipUnicodeText), "unnoticed"}});
  capture_.Watch();
  EXPECT_TRUE(capture_.Waiting());
  now_ += kClipboardWatchMs;
  capture_.Watch();
  EXPECT_FALSE(capture_.Pending());
  now_ += 1;
  capture_.Watch();
  EXPECT_TRUE(capture_.Pending());
  capture_.Capture(true);
  EXPECT_EQ(ClipboardManager().History().size(), 1u);
  EXPECT_FALSE(capture_.Waiting());
}

}  // namespace
}  // namespace qm
