// The Format Palette's model: the built-in palette read from its unclosed
// style sheet, naming new entries, renaming, deleting and restoring through
// the commands, the palette kept in the settings file across a restart (and
// dropped from it once the default is back), and entries applied to the
// selection or loaded into the Format Brush.
#include "ui/commands/FormatPalette.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/Fonts.h"
#include "core/Styles.h"
#include "core/settings/ConfigMan.h"
#include "core/settings/Settings.h"
#include "core/text/Unicode.h"
#include "editing/CommandDispatcher.h"
#include "editing/FormattingWorkers.h"
#include "layout/SelectionFormats.h"
#include "layout/SelectionQueries.h"
#include "layout/SelectionState.h"
#include "platform/gui/KeyCodes.h"
#include "support/ScriptedUserInterface.h"
#include "ui/RuleWorld.h"
#include "ui/commands/CommandRoutines.h"
#include "ui/commands/ObjectCommands.h"
#include "ui/commands/StrEditDialog.h"
#include "ui/input/HotKeys.h"
#include "ui/windows/FileCommands.h"

namespace qm {
namespace {

using test::TRuleWorld;

// The palette and the one-line editor are installed for the whole program, not passed to the
// commands, so one world at a time may exist and it has to remove both when it ends.
class TPaletteWorld : public TRuleWorld {
 public:
  TPaletteWorld() {
    InstallEditingWorkers();
    InstallObjectCommands();
    InstallFileCommands();
    // These two answers are set by hand, for rules that ask about the palette. They don't follow
    // from the palette installed next, which is still the unchanged default.
    context->paletteHoldsFormats = true;
    context->paletteIsDefault = false;
    Install();
  }
  ~TPaletteWorld() override {
    SetFormatPalette(nullptr);
    // The tests' dialog functions capture local variables by reference, so one left installed
    // would point at variables that are gone.
    SetStrEditDialog({});
  }

  // A new palette in place of the one before, as after a restart.
  void Install() {
    auto made = std::make_unique<TFormatPalette>();
    // The pointer is taken before the move, which leaves made empty. It is borrowed: the next
    // Install() replaces the palette, and entries or pointers obtained from the old one must not
    // be used after that.
    palette = made.get();
    SetFormatPalette(std::move(made));
  }

  // Runs the command, which must be enabled.
  void Run(std::int32_t command) {
    // A failed ASSERT leaves just this method, so the command isn't run but the calling test goes
    // on.
    ASSERT_TRUE(IsCommandEnabled(command)) << command << ": " << DisabledReasonText();
    ExecuteCommand(command);
  }

  std::vector<std::u16string> Names() const {
    std::vector<std::u16string> names;
    // Entries are numbered from 1, so the loop includes EntryCount() itself.
    for (int i = 1; i <= palette->EntryCount(); ++i) names.push_back(palette->EntryName(i));
    return names;
  }

  // The settings file as the program writes it at exit, with the palette in it.
  static std::string SettingsFileAtExit(const TFormatPalette& palette) {
    // The palette has to reach the options before they are saved, or the file would hold the
    // palette text of an earlier moment.
    palette.SaveToSettings(GetConfigMan().Options().general);
    TIniFile file(u"unused", true);
    GetConfigMan().Save(file);
    return file.FileBytes();
  }
  // The next start reads that file.
  static void StartWith(const std::string& fileBytes) {
    // Load() takes no argument and reads the current settings, so they are replaced first. The
    // installed palette doesn't notice; a test calls Install() afterwards to build one from the
    // loaded options.
    SetCurrentSettings(TIniFile::FromBytes(fileBytes));
    GetConfigMan().Load();
  }

  TFormatPalette* palette = nullptr;
  testing::TScriptedUserInterfaceScope ui;
};

// ---- The built-in palette ----

struct TBuiltinRow {
  int index;
  const char16_t* name;
  int slot;
  std::int32_t value;
};

TEST(FormatPaletteTest, TheBuiltInPaletteReadsToTheEndOfItsUnclosedStyleSheet) {
  TPaletteWorld w;
  ASSERT_EQ(w.palette->EntryCount(), 22);
  EXPECT_FALSE(w.palette->Changed());
  EXPECT_EQ(w.palette->HighlightedIndex(), 1);
  // The values show the units of the slots: 8pt is stored as 16, in half points, and "Bold Red" is
  // 0x0000FF, with red in the lowest byte. Entry 22 matters most, since the text stops inside it
  // and a reader waiting for the closing brace would lose it.
  const TBuiltinRow rows[] = {
      {2, u"Bold", kCharBold, 1},
      {4, u"Bold Italic", kCharItalic, 1},
      {5, u"Bold Red", kCharColor, 0x0000FF},
      {7, u"Strikethrough", kCharStrike, 1},
      {11, u"Font Size 8pt", kCharSize, 16},
      {17, u"Internet Address", kCharColor, 0xFF0000},
      {20, u"Shadow+Outline", kCharOutline, 1},
      {22, u"Engraved", kCharEngrave, 1},  // the text ends in this entry
  };
  for (const TBuiltinRow& row : rows) {
    SCOPED_TRACE(row.index);
    EXPECT_EQ(w.palette->EntryName(row.index), row.name);
    EXPECT_EQ(w.palette->Entry(row.index).charFormat[row.slot], row.value);
  }
  // The first entry leaves all character slots undefined, so it differs from an entry that
  // switches formats off.
  EXPECT_EQ(w.palette->Entry(1).charFormat.slots, AllUndefinedCharFormat().slots)
      << "No formatting";
  // The font slot holds a reference to a registered font, not a name, so the name has to be looked
  // up before it can be compared.
  for (const auto& [index, font] : {std::pair{8, u"Arial"}, {10, u"Times New Roman"}}) {
    const TRegFont* registered = RegFontByRef(w.palette->Entry(index).charFormat[kCharFont]);
    ASSERT_NE(registered, nullptr) << index;
    EXPECT_EQ(registered->name, font);
  }
  EXPECT_LT(w.palette->Entry(15).charFormat[kCharSpacing], 0) << "Condensed";
  EXPECT_GT(w.palette->Entry(16).charFormat[kCharSpacing], 0) << "Expanded";
}

// ---- Entries ----

TEST(FormatPaletteTest, ANewEntryTakesTheFirstFreeNumberIgnoringCase) {
  TPaletteWorld w;
  // Numbers 1 and 3 are taken, the latter in capitals. The first new entry therefore gets 2, and
  // the second, finding 1 to 3 in use, gets 4. A comparison that minded case would hand out
  // "Format 3" instead.
  w.palette->Entry(1).name = u"Format 1";
  w.palette->Entry(2).name = u"FORMAT 3";
  w.Run(15800);
  EXPECT_EQ(w.palette->EntryName(23), u"Format 2");
  EXPECT_EQ(w.palette->HighlightedIndex(), 23);
  EXPECT_TRUE(w.palette->Changed());
  w.Run(15800);
  EXPECT_EQ(w.palette->EntryName(24), u"Format 4");
}

TEST(FormatPaletteTest, ARenameIsCheckedAndTheDialogStaysOpenUntilTheNameIsFree) {
  TPaletteWorld w;
  w.palette->Select(3);
  const std::u16string longest(255, u'n');
  // What the user types, in turn; each refused name leaves the dialog open.
  const std::vector<std::pair<std::u16string, std::string>> typed = {
      {u"", "This value cannot be blank."},
      {longest + u"n", "Format name cannot be longer than 255 characters."},
      {u"bold italic",
       "The Format Palette already includes a format with the \"bold italic\" name.\rPlease "
       "choose another name."},
      {u"NORMAL",
       "The Format Palette already includes a format with the \"NORMAL\" name.\rPlease choose "
       "another name."},
      {longest, ""},
  };
  std::string caption;
  // This stands in for the dialog: it offers the typed names to the check one after another, as a
  // user would who corrects a refused name, and closes with the first one accepted.
  SetStrEditDialog(
      [&](const std::string& shown, std::u16string& value, int, const TStrEditCheck& check) {
        caption = shown;
        // The dialog must open with the entry's present name, here that of entry 3.
        EXPECT_EQ(value, u"Italic");
        for (const auto& [name, refusal] : typed) {
          if (check(name)) {
            value = name;
            return true;
          }
        }
        // Reached just when the check refuses all five names; the dialog then counts as cancelled
        // and the name assertion below fails.
        return false;
      });
  w.Run(15813);
  EXPECT_EQ(caption, "Format Name");
  // Four of the five names are refused and each refusal shows one message. The fifth, exactly 255
  // characters long, passes without one.
  ASSERT_EQ(w.ui->asked.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(w.ui->asked[i].text, typed[i].second) << i;
  EXPECT_EQ(w.palette->EntryName(3), longest);
  EXPECT_TRUE(w.palette->Changed());
  // Its own name in another case is no clash.
  EXPECT_EQ(w.palette->RenameRefusal(2, u"BOLD"), "");
}

struct TDeleteRow {
  const char* name;
  int entries;  // kept of the built-in palette
  // Positions count from 1, and -1 means that no entry is highlighted, as in an emptied list.
  int highlighted;
  TMsgResult answer;
  int countAfter;
  int highlightedAfter;
};

TEST(FormatPaletteTest, DeletingAsksAndTheHighlightStaysInsideTheList) {
  const TDeleteRow rows[] = {
      {"a middle entry", 22, 5, kResultYes, 21, 5},
      {"the last entry", 22, 22, kResultYes, 21, 21},
      {"the only entry", 1, 1, kResultYes, 0, -1},
      {"answered No", 22, 22, kResultNo, 22, 22},
  };
  for (const TDeleteRow& row : rows) {
    SCOPED_TRACE(row.name);
    TPaletteWorld w;
    // The style list holds one style more than the palette has entries, so it is cut from its end
    // down to entries + 1; for a palette of one entry, two styles stay.
    TStyleList& styles = w.palette->Document().Styles;
    while (styles.Count() > row.entries + 1) styles.DeleteStyle(styles.Count() - 1);
    w.palette->Select(row.highlighted);
    // The name must be read before the deletion. With entry 5 of 22 highlighted, entry 6 moves up
    // into place 5 and should be found there; behind the last entry nothing follows, so the name
    // is empty and the check is skipped.
    const std::u16string after =
        row.highlighted < row.entries ? w.palette->EntryName(row.highlighted + 1) : u"";
    w.ui->answers = {row.answer};
    w.Run(15820);
    ASSERT_EQ(w.ui->asked.size(), 1u);
    EXPECT_EQ(w.ui->asked[0].text, "Are you sure that you want to delete the highlighted format?");
    EXPECT_EQ(w.palette->EntryCount(), row.countAfter);
    EXPECT_EQ(w.palette->HighlightedIndex(), row.highlightedAfter);
    if (row.answer == kResultYes && !after.empty()) {
      EXPECT_EQ(w.palette->EntryName(row.highlighted), after);
    }
  }
}

TEST(FormatPaletteTest, AnEntryEditWhoseDialogIsMissingIsDisabledNamingIt) {
  TPaletteWorld w;
  w.context->missingTools = {TProgramTool::kFontDialog, TProgramTool::kParagraphFormatDialog,
                             TProgramTool::kHotKeyDialog};
  // The one-line editor isn't in the list of missing tools above. It counts as missing when no
  // dialog function is installed, which this line ensures.
  SetStrEditDialog({});
  const std::pair<std::int32_t, const char*> rows[] = {
      {15811, "the font dialog is not part of this version"},
      {15812, "the paragraph format dialog is not part of this version"},
      {15813, "the one-line text editor is not part of this version"},
      {15814, "the Hot Key dialog is not part of this version"},
  };
  for (const auto& [command, reason] : rows) {
    EXPECT_FALSE(IsCommandEnabled(command)) << command;
    EXPECT_EQ(DisabledReasonText(), reason) << command;
  }
  EXPECT_TRUE(IsCommandEnabled(15810)) << "the menu of the edits opens";
}

// ---- The settings ----

TEST(FormatPaletteTest, NamesAndHotKeysSurviveARestartInOneSettingsLine) {
  TPaletteWorld w;
  const std::vector<std::u16string> names = {u"A||B", u"say \"hi\" {now}", u"Ünïcödé € ß",
                                             u"日本語 \\ back"};
  for (std::size_t i = 0; i < names.size(); ++i)
    w.palette->Entry(static_cast<int>(i) + 1).name = names[i];
  const THotKey key = MakeHotKey(platform::kCtrlKey | platform::kShiftKey, 'Q');
  // Just the second entry gets a key, so that a key restored to the wrong entry is noticed.
  w.palette->SetEntryHotKey(2, key);
  const std::vector<std::u16string> before = w.Names();

  const std::string file = TPaletteWorld::SettingsFileAtExit(*w.palette);
  const std::size_t at = file.find("FormatPalette={\\rtf1");
  ASSERT_NE(at, std::string::npos) << file;
  // The search is confined to the palette's own line, up to its line end, so separators in other
  // settings can't disturb it.
  const std::size_t end = file.find("\r\n", at);
  // The name "A||B" does contain the separator, but a letter follows it there, so looking for
  // "||{" doesn't trip over it.
  EXPECT_EQ(file.substr(at, end - at).find("||{"), std::string::npos)
      << "no line break of the RTF became the file's separator";

  // Clearing the option makes sure that the palette found after the restart came from the file and
  // not from what memory still held.
  GetConfigMan().Options().general.formatPalette.clear();
  TPaletteWorld::StartWith(file);
  w.Install();
  EXPECT_EQ(w.Names(), before);
  EXPECT_EQ(w.palette->EntryHotKey(2), key);
  EXPECT_EQ(w.palette->EntryHotKey(1), 0u);
  EXPECT_TRUE(w.palette->Changed()) << "a stored palette is written back";
}

TEST(FormatPaletteTest, RestoringTheDefaultDropsThePaletteFromTheSettings) {
  TPaletteWorld w;
  w.Run(15800);
  // The added entry is carried through one restart first, so the restore below has to undo a
  // stored palette and not just an unsaved change.
  TPaletteWorld::StartWith(TPaletteWorld::SettingsFileAtExit(*w.palette));
  w.Install();
  ASSERT_EQ(w.palette->EntryCount(), 23);

  w.ui->answers = {kResultYes};
  w.Run(15825);
  EXPECT_EQ(w.ui->asked.at(0).text,
            "Are you sure that you want to restore the default Format Palette?");
  EXPECT_EQ(w.palette->EntryCount(), 22);
  EXPECT_FALSE(w.palette->Changed());
  const std::string file = TPaletteWorld::SettingsFileAtExit(*w.palette);
  // The setting must be gone altogether: a default palette written out would count as a changed
  // one at the next start.
  EXPECT_EQ(file.find("FormatPalette"), std::string::npos) << file;

  TPaletteWorld::StartWith(file);
  w.Install();
  EXPECT_EQ(w.palette->EntryCount(), 22);
  EXPECT_FALSE(w.palette->Changed());
}

TEST(FormatPaletteTest, AStoredPaletteThatIsNoRtfGivesTheDefaultSilently) {
  TPaletteWorld w;
  GetConfigMan().Options().general.formatPalette = "not a palette";
  w.Install();
  EXPECT_EQ(w.palette->EntryCount(), 22);
  EXPECT_FALSE(w.palette->Changed());
  // No message may appear, as this happens while the palette is being built and not in answer to a
  // command.
  EXPECT_TRUE(w.ui->asked.empty());
}

// ---- Using entries ----

TEST(FormatPaletteTest, ApplyingAnEntryFormatsTheSelectionInOneStepAndKeepsIt) {
  TPaletteWorld w;
  w.PlainSelected();
  w.palette->Select(5);  // "Bold Red"
  const std::string before = w.Dump();
  // The number of undo steps is noted beforehand because building the world may already have left
  // some.
  const std::size_t steps = w.doc.UndoList.size();
  w.Run(15835);
  // Offset 2 lies inside the selection and offset 7 beyond it, so the two reads find both a format
  // not applied and one applied too widely.
  const TFontFormat applied = CharFormatAt(w.doc, MakePos(0, 2));
  EXPECT_EQ(applied[kCharBold], 1);
  EXPECT_EQ(applied[kCharColor], 0x0000FF);
  EXPECT_EQ(CharFormatAt(w.doc, MakePos(0, 7))[kCharBold], 0) << "beyond the selection";
  EXPECT_TRUE(HasSelection(w.doc));
  EXPECT_NE(w.Dump(), before);
  // Bold and colour change together, yet they must form one step; otherwise the single Undo()
  // below would leave one of them behind.
  ASSERT_EQ(w.doc.UndoList.size(), steps + 1);
  w.doc.Undo();
  EXPECT_EQ(w.Dump(), before);
}

TEST(FormatPaletteTest, PickingAnEntryLoadsItIntoTheBrushWithoutListOrStyle) {
  TPaletteWorld w;
  w.PlainSelected();
  w.palette->Select(3);  // "Italic"
  w.Run(15830);
  EXPECT_EQ(MouseMode(), kMouseModeFormatBrush);
  EXPECT_EQ(FormatBrush().charFormat[kCharItalic], 1);
  // List and style stay undefined in the brush, so that painting with it leaves those two of the
  // target paragraph alone.
  EXPECT_FALSE(IsDefined(GetAttr(FormatBrush().parFormat, kParList)));
  EXPECT_FALSE(IsDefined(GetAttr(FormatBrush().parFormat, kParStyle)));
  EXPECT_TRUE(w.palette->IsBrushFormat(3));
  EXPECT_FALSE(w.palette->IsBrushFormat(2));
  // 15830 again switches the brush off.
  w.Run(15830);
  EXPECT_EQ(MouseMode(), kMouseModeNone);
  EXPECT_FALSE(w.palette->IsBrushFormat(3));
}

}  // namespace
}  // namespace qm
