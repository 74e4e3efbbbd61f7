// The character format commands on a shown document: each row formats a
// small document, runs one command and compares the look of its text, then
// checks that one Undo gives back the document exactly (or that nothing
// changed and no step was kept); typing after formatting at a bare caret;
// the Format Brush being edited instead of the document; what a dialog's
// choice does, and the commands whose dialog the program lacks.
#include "ui/commands/CharacterFormatCommands.h"

#include <QKeyEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/Formats.h"
#include "core/settings/ConfigMan.h"
#include "core/text/Unicode.h"
#include "document/ContentStream.h"
#include "document/Document.h"
#include "document/DocumentDump.h"
#include "document/Operations.h"
#include "document/Paragraph.h"
#include "editing/CommandDispatcher.h"
#include "editing/FormattingWorkers.h"
#include "layout/CaretAndScroll.h"
#include "layout/SelectionFormats.h"
#include "layout/SelectionState.h"
#include "layout/ViewGeometry.h"
#include "support/ScriptedCommandContext.h"
#include "support/ScriptedUserInterface.h"
#include "support/TestServices.h"
#include "ui/ShownDocument.h"
#include "ui/commands/CommandContext.h"
#include "ui/commands/CommandEnabling.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/CommandRoutines.h"
#include "ui/commands/EditCommands.h"
#include "ui/input/HotKeys.h"
#include "ui/windows/DocumentWindow.h"

namespace qm {
namespace {

using testing::TScriptedUserInterfaceScope;

// One attribute given to part of the fixture's first paragraph.
struct TCharSpan {
  int slot;
  std::int32_t value;
  std::int32_t from, to;
};

// The text of the first paragraph with the character attributes that
// differ from the fixture's plain text, written where they change: "ab{2=1}cd"
// is "ab" plain and "cd" bold, "{2=1}ab{}cd" the other way round.
std::string CharLook(TDoc& doc) {
  const TPar& par = doc.Par(0);
  TFontFormat plain;
  SetDefaultCharFormatWithFont(plain);
  plain[kCharSize] = 24;
  std::string out, shown;
  for (std::int32_t i = 0; i + 1 < par.length; ++i) {
    const TFontFormat format = CharFormatAt(doc, MakePos(0, i + 1));
    std::string differs;
    for (int slot = 0; slot < kCharSlotCount; ++slot) {
      if (slot == kCharLanguage || format[slot] == plain[slot]) continue;
      if (!differs.empty()) differs += ' ';
      differs += std::to_string(slot) + '=' + std::to_string(format[slot]);
    }
    if (differs != shown) out += '{' + differs + '}';
    shown = differs;
    out += Utf16ToUtf8(std::u16string(1, par.CharAt(i)));
  }
  return out;
}

class CharacterCommandsTest : public testing::TWithTestServices, public ::testing::Test {
 protected:
  CharacterCommandsTest() : savedFactory_(SetWindowFactory(MakeDocFormFactory(nullptr))) {
    InitHotKeyManager();
    InstallEditCommands();
    InstallCharacterCommands();
  }
  ~CharacterCommandsTest() override {
    // The application keeps the modifiers of the last key it saw; later
    // tests read them.
    if (form_) QTest::keyRelease(form_, Qt::Key_Control);
    document_.reset();
    SetWindowFactory(std::move(savedFactory_));
  }

  // One paragraph of 12-point text with the attributes given, no history,
  // and the caret at `from` or the range to `to` selected.
  TDoc& Open(const std::u16string& text, const std::vector<TCharSpan>& formats, std::int32_t from,
             std::optional<std::int32_t> to) {
    document_.reset();
    document_ = std::make_unique<TDoc>(true);
    TDoc& doc = *document_;
    TPar& par = doc.Par(0);
    par.AppendTag(kCharSize, 24);
    par.AppendText(text);
    par.AppendTag(kTagSpecialChar, kSpecialParMark);
    doc.InitNewDocument();
    form_ = uitest::ShowAsActiveDocument(doc, context_, 600, 400);
    for (const TCharSpan& formatted : formats) {
      TFontFormat change = AllUndefinedCharFormat();
      change[formatted.slot] = formatted.value;
      const TDocRange range{MakePos(0, formatted.from), MakePos(0, formatted.to)};
      PerformCommand(doc, dcFormatFont, nullptr, PointerArg(&range), PointerArg(&change), 0);
    }
    doc.ClearUndoHistory();
    TDocPos caret = MakePos(0, from);
    LayOutToPos(doc, caret, false);
    SetCaret(doc, caret, kCaretCollapseSelection);
    if (to) Select(doc, 0, from, 0, *to, 0);
    return doc;
  }

  void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const char* text = "") {
    for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
      QKeyEvent event(type, key, modifiers, QString::fromUtf8(text));
      QApplication::sendEvent(form_, &event);
    }
  }

  testing::TScriptedCommandContextScope context_;
  std::unique_ptr<TDoc> document_;
  TDocForm* form_ = nullptr;

 private:
  std::unique_ptr<IWindowFactory> savedFactory_;
};

// A command and the look of the text after it; a row whose look is the
// fixture's leaves no step.
struct TCharacterRow {
  const char* name;
  std::vector<TCharSpan> formats;
  std::int32_t command;
  std::string after;
  std::optional<TCommandValue> value = std::nullopt;
};

TCommandValue NumberValue(std::int32_t number) {
  TCommandValue value;
  value.number = number;
  return value;
}

TEST_F(CharacterCommandsTest, EachCommandIsOneStepThatUndoGivesBack) {
  const TCharacterRow rows[] = {
      {"Bold over part-bold text", {{kCharBold, 1, 2, 4}}, 12120, "{2=1}abcd"},
      {"Bold over bold text", {{kCharBold, 1, 0, 4}}, 12120, "abcd"},
      {"Italic", {}, 12140, "{3=1}abcd"},
      {"Double underline on double", {{kCharUnderline, 3, 0, 4}}, 12162, "abcd"},
      {"Double underline on wave", {{kCharUnderline, 11, 0, 4}}, 12162, "{6=3}abcd"},
      {"Strikeout on double strikeout", {{kCharDoubleStrike, 1, 0, 4}}, 12170, "{4=1}abcd"},
      {"Small caps on all caps", {{kCharAllCaps, 1, 0, 4}}, 12210, "{9=1}abcd"},
      {"Superscript on superscript", {{kCharVerticalPosition, 1, 0, 4}}, 12180, "abcd"},
      {"Subscript on superscript", {{kCharVerticalPosition, 1, 0, 4}}, 12200, "{17=2}abcd"},
      {"Grow font, sizes mixed", {{kCharSize, 41, 2, 4}}, 12240, "{1=26}ab{1=43}cd"},
      {"Grow font to the next offered size", {}, 12280, "{1=28}abcd"},
      {"Shrink font", {}, 12220, "{1=22}abcd"},
      {"Expand text", {}, 12360, "{19=2}abcd"},
      {"Offset down", {}, 12400, "{20=-1}abcd"},
      {"Reset font format to the style's", {{kCharBold, 1, 1, 3}}, 12320, "{1=20}abcd"},
      {"size box", {}, 212200, "{1=40}abcd", NumberValue(40)},
      {"size box, a size of nothing", {}, 212200, "abcd", NumberValue(0)},
      {"font colour box", {}, 212300, "{15=255}abcd", NumberValue(255)},
      {"underline kind box", {}, 212400, "{6=4}abcd", NumberValue(4)},
      {"underline kind box, -1", {{kCharUnderline, 3, 0, 4}}, 212400, "{6=3}abcd", NumberValue(-1)},
      {"underline colour box, -1", {}, 212500, "abcd", NumberValue(-1)},
  };
  for (const TCharacterRow& row : rows) {
    SCOPED_TRACE(row.name);
    TDoc& doc = Open(u"abcd", row.formats, 0, 4);
    const std::string look = CharLook(doc);
    const std::string before = DumpDocument(doc);
    if (row.value) {
      ExecuteValueCommand(row.command, *row.value);
    } else {
      ExecuteCommand(row.command);
    }
    EXPECT_EQ(CharLook(doc), row.after);
    const bool changed = row.after != look;
    EXPECT_EQ(doc.UndoList.size(), changed ? 1u : 0u);
    ExecuteCommand(3840);
    EXPECT_EQ(DumpDocument(doc), before);
  }
}

// Formatting at a bare caret goes to the typing format, which the typed
// text then takes; so do the format of the Format Brush and the colour of
// the Highlight mode. Undoing everything gives back the fixture.
TEST_F(CharacterCommandsTest, TypedTextTakesWhatWasChosenAtTheCaret) {
  const auto bold = [this] { Key(Qt::Key_B, Qt::ControlModifier); };
  const auto x = [this] { Key(Qt::Key_X, Qt::NoModifier, "x"); };
  const auto y = [this] { Key(Qt::Key_Y, Qt::NoModifier, "y"); };
  const struct {
    const char* name;
    std::vector<std::function<void()>> steps;
    std::string after;
  } cases[] = {
      {"Ctrl+B, then typing", {bold, x, y}, "ab{2=1}xy"},
      {"Ctrl+B twice, then typing", {bold, bold, x, y}, "abxy"},
      {"Ctrl+B between two letters", {bold, x, bold, y}, "ab{2=1}x{}y"},
      {"Grow font, then typing",
       {[this] { Key(Qt::Key_BracketRight, Qt::ControlModifier); }, x},
       "ab{1=26}x"},
      {"the Format Brush carrying italic",
       {[] {
          SetMouseMode(kMouseModeFormatBrush);
          FormatBrush().charFormat = AllUndefinedCharFormat();
          FormatBrush().charFormat[kCharItalic] = 1;
        },
        x},
       "ab{3=1}x"},
      {"the Highlight mode",
       {[] {
          GetConfigMan().Options().general.highlightColor = 0x00FFFF;
          SetMouseMode(kMouseModeHighlight);
        },
        x},
       "ab{16=65535}x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TDoc& doc = Open(u"ab", {}, 2, std::nullopt);
    const std::string before = DumpDocument(doc);
    for (const auto& step : c.steps) step();
    EXPECT_EQ(CharLook(doc), c.after);
    if (MouseMode() != kMouseModeNone) SetMouseMode(MouseMode());  // choosing it again ends it
    ExecuteCommand(3880);
    EXPECT_EQ(DumpDocument(doc), before);
  }
}

// The highlight leaves nothing selected; given again to the same text it
// takes the highlight away. Each is one step.
TEST_F(CharacterCommandsTest, HighlightTwiceRemovesIt) {
  GetConfigMan().Options().general.highlightColor = 0x00FFFF;
  TDoc& doc = Open(u"abcd", {}, 1, 3);
  const std::string before = DumpDocument(doc);
  ExecuteCommand(12500);
  EXPECT_EQ(CharLook(doc), "a{16=65535}bc{}d");
  EXPECT_FALSE(HasSelection(doc));
  const std::string once = DumpDocument(doc);
  Select(doc, 0, 1, 0, 3, 0);
  ExecuteCommand(12500);
  EXPECT_EQ(CharLook(doc), "abcd");
  ASSERT_EQ(doc.UndoList.size(), 2u);
  ExecuteCommand(3840);
  EXPECT_EQ(DumpDocument(doc), once);
  ExecuteCommand(3840);
  EXPECT_EQ(DumpDocument(doc), before);
}

// Copy font format keeps the selection's format; Paste font format gives
// it to another selection in one step.
TEST_F(CharacterCommandsTest, CopiedFontFormatIsPastedOntoAnotherSelection) {
  TDoc& doc = Open(u"abcd", {{kCharBold, 1, 0, 2}, {kCharUnderline, 2, 0, 2}}, 0, 2);
  ExecuteCommand(12020);
  EXPECT_TRUE(CopiedCharFormatExists());
  Select(doc, 0, 2, 0, 4, 0);
  ExecuteCommand(12040);
  EXPECT_EQ(CharLook(doc), "{2=1 6=2}abcd");
  EXPECT_EQ(doc.UndoList.size(), 1u);
}

// While the Format Brush is on, its commands change the brush and leave
// the document alone: a switch cycles undefined, on, off; the boxes set
// their value, an empty font name or -1 leaves it undefined.
TEST_F(CharacterCommandsTest, InBrushModeTheCommandsChangeTheBrushNotTheDocument) {
  const struct {
    const char* name;
    std::int32_t command;
    std::optional<TCommandValue> value;
    int slot;
    std::vector<std::int32_t> brushAfterEach;  // after one, two, three runs
  } cases[] = {
      {"Bold", 12120, std::nullopt, kCharBold, {kUndefined, 1, 0}},
      {"Underline", 12160, std::nullopt, kCharUnderline, {kUndefined, 1, 0}},
      {"Superscript", 12180, std::nullopt, kCharVerticalPosition, {kUndefined, 1, 0}},
      {"Strikeout", 12170, std::nullopt, kCharStrike, {kUndefined, 1, 0}},
      {"underline kind box", 212400, NumberValue(4), kCharUnderline, {4, 4, 4}},
      {"underline colour box, -1",
       212500,
       NumberValue(-1),
       kCharUnderlineColor,
       {kUndefined, kUndefined, kUndefined}},
      {"font box, no name",
       212100,
       TCommandValue{},
       kCharFont,
       {kUndefined, kUndefined, kUndefined}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TDoc& doc = Open(u"abcd", {}, 0, 4);
    SetMouseMode(kMouseModeFormatBrush);
    ASSERT_EQ(FormatBrush().charFormat[kCharBold], 0);  // taken from the selection
    const std::string before = DumpDocument(doc);
    const int repaints = context_->toolbarRepaints;
    for (const std::int32_t expected : c.brushAfterEach) {
      if (c.value) {
        ExecuteValueCommand(c.command, *c.value);
      } else {
        ExecuteCommand(c.command);
      }
      EXPECT_EQ(FormatBrush().charFormat[c.slot], expected);
    }
    EXPECT_EQ(DumpDocument(doc), before);
    EXPECT_TRUE(doc.UndoList.empty());
    EXPECT_GT(context_->toolbarRepaints, repaints);
    SetMouseMode(kMouseModeFormatBrush);  // off again
  }
}

// The dialogs as a test scripts them: each records what it was opened
// with and answers with the choice, or cancels without one.
struct TScriptedCharacterDialogs {
  std::optional<std::int32_t> choice;
  std::vector<std::string> opened;

  void Install() {
    TCharacterDialogs dialogs;
    dialogs.fontFormat = [this](TFontFormat& format, std::uint32_t flags, std::int32_t help) {
      opened.push_back("font " + std::to_string(flags) + " " + std::to_string(help));
      if (choice) format[kCharItalic] = *choice;
      return choice.has_value();
    };
    dialogs.scaleFont = [this](std::int32_t& percent) {
      opened.push_back("scale");
      if (choice) percent = *choice;
      return choice.has_value();
    };
    dialogs.chooseLanguage = [this](std::int32_t& language, const std::string& caption,
                                    std::int32_t help) {
      opened.push_back(caption + " " + std::to_string(help));
      if (choice) language = *choice;
      return choice.has_value();
    };
    SetCharacterDialogs(std::move(dialogs));
  }
};

// A dialog's OK applies its choice as one step (a language as a step of
// its own kind); Cancel, or a choice the text has already, changes nothing,
// leaves no step and no kind for the next one.
TEST_F(CharacterCommandsTest, DialogCommandsApplyWhatTheDialogChose) {
  const struct {
    const char* name;
    std::int32_t command;
    std::optional<std::int32_t> choice;
    std::string opened;
    std::string after;
    std::int32_t language;
    bool changes;
  } cases[] = {
      {"Font format", 12000, 1, "font 0 9000", "{3=1}abcd", 0x0409, true},
      {"Font format cancelled", 12000, std::nullopt, "font 0 9000", "abcd", 0x0409, false},
      {"Proportional scaling", 12300, 150, "scale", "{1=36}abcd", 0x0409, true},
      {"Language", 12440, 0x0407, "Language 16000", "abcd", 0x0407, true},
      {"Language cancelled", 12440, std::nullopt, "Language 16000", "abcd", 0x0409, false},
      {"Language the text has", 12440, 0x0409, "Language 16000", "abcd", 0x0409, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TScriptedCharacterDialogs dialogs;
    dialogs.choice = c.choice;
    dialogs.Install();
    TDoc& doc = Open(u"abcd", {{kCharLanguage, 0x0409, 0, 4}}, 0, 4);
    const std::string before = DumpDocument(doc);
    ExecuteCommand(c.command);
    EXPECT_EQ(dialogs.opened, std::vector<std::string>{c.opened});
    EXPECT_EQ(CharLook(doc), c.after);
    EXPECT_EQ(CharFormatAt(doc, MakePos(0, 4))[kCharLanguage], c.language);
    if (!c.changes) {
      EXPECT_TRUE(doc.UndoList.empty());
      ExecuteCommand(12120);
      ASSERT_EQ(doc.UndoList.size(), 1u);
      EXPECT_EQ(OperationName(doc.UndoList[0]->Kind), OperationName(9));
      continue;
    }
    ASSERT_EQ(doc.UndoList.size(), 1u);
    if (c.command == 12440) {
      EXPECT_EQ(OperationName(doc.UndoList[0]->Kind), "change language");
    }
    ExecuteCommand(3840);
    EXPECT_EQ(DumpDocument(doc), before);
  }
}

// A font the system lacks is used only when the user says so.
TEST_F(CharacterCommandsTest, AnUnavailableFontDeclinedChangesNothing) {
  TScriptedUserInterfaceScope ui;
  ui->answers = {kResultNo};
  TDoc& doc = Open(u"abcd", {}, 0, 4);
  TCommandValue font;
  font.text = u"No Such Font Anywhere";
  ExecuteValueCommand(212100, font);
  ASSERT_EQ(ui->asked.size(), 1u);
  EXPECT_NE(ui->asked[0].text.find("No Such Font Anywhere"), std::string::npos);
  EXPECT_EQ(CharLook(doc), "abcd");
  EXPECT_TRUE(doc.UndoList.empty());
}

// The program offers none of the tools: only the context answers.
class TContextWithoutTools final : public ICommandContext {
 public:
  explicit TContextWithoutTools(TDoc& document) : document_(document) {}
  TDoc* ActiveDocument() override { return &document_; }

 private:
  TDoc& document_;
};

// A command whose dialog or window the program lacks is disabled, and the
// reason names what is missing.
TEST_F(CharacterCommandsTest, CommandsOfMissingDialogsAreDisabledNamingThem) {
  const struct {
    std::int32_t command;
    const char* reason;
  } cases[] = {
      {12000, "the font dialog is not part of this version"},
      {12001, "the find and replace window is not part of this version"},
      {12002, "the find and replace window is not part of this version"},
      {12060, "the toolbar boxes and drop-down menus are not part of this version"},
      {12080, "the toolbar boxes and drop-down menus are not part of this version"},
      {12300, "the proportional font scaling dialog is not part of this version"},
      {12440, "the language dialog is not part of this version"},
      {12441, "the find and replace window is not part of this version"},
      {12445, "the default language dialog is not part of this version"},
  };
  TDoc& doc = Open(u"abcd", {}, 0, 4);
  std::unique_ptr<ICommandContext> scripted =
      SetCommandContext(std::make_unique<TContextWithoutTools>(doc));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    EXPECT_FALSE(IsCommandEnabled(c.command));
    EXPECT_EQ(DisabledReasonText(), c.reason);
  }
  EXPECT_TRUE(IsCommandEnabled(12120));
  SetCommandContext(std::move(scripted));
}

}  // namespace
}  // namespace qm
