// The toolbar drop-downs on a shown document: what each one holds as it
// opens for a command and a state (items, checks, disabled ones), that
// choosing an older clip pastes it, the date formats on a fixed clock, the
// Quick Tables of real table documents and the underline kinds drawn as
// grids (pictures to look at), and what a chosen colour does to the text,
// each as one undo step.
#include "ui/commands/FormatPalette.h"
#include "ui/input/FakeFormatPalette.h"
#include "ui/toolbars/ToolbarManager.h"

#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/FileList.h"
#include "core/Files.h"
#include "core/Formats.h"
#include "core/Languages.h"
#include "core/ShellHelpers.h"
#include "core/settings/ConfigMan.h"
#include "core/text/DateTimeFormats.h"
#include "core/text/LocaleDateTime.h"
#include "core/text/Unicode.h"
#include "document/Document.h"
#include "document/DocumentDump.h"
#include "document/Operations.h"
#include "document/Positions.h"
#include "editing/Clipboard.h"
#include "editing/ClipboardManager.h"
#include "editing/CommandDispatcher.h"
#include "editing/FormattingWorkers.h"
#include "language/SpellcheckManager.h"
#include "layout/CaretAndScroll.h"
#include "layout/SelectionState.h"
#include "support/ExternalTools.h"
#include "support/FakeClipboard.h"
#include "support/ScriptedCommandContext.h"
#include "support/TempFiles.h"
#include "support/TestServices.h"
#include "ui/ShownDocument.h"
#include "ui/UiTestSupport.h"
#include "ui/commands/CharacterFormatCommands.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/CommandRoutines.h"
#include "ui/commands/EditCommands.h"
#include "ui/commands/MenuRules.h"
#include "ui/commands/ObjectCommands.h"
#include "ui/commands/ViewCommands.h"
#include "ui/controls/ColorPalette.h"
#include "ui/input/HotKeys.h"
#include "ui/toolbars/CommandBar.h"
#include "ui/toolbars/ToolbarGlyphs.h"
#include "ui/windows/DocumentWindow.h"
#include "ui/windows/FileCommands.h"
#include "ui/windows/MenuBuilder.h"

namespace qm {
namespace {

constexpr TColor kYellow = 0x00FFFF;
constexpr TColor kRed = 0x0000FF;
constexpr std::int32_t kUndo = 3840;

// The menu's items as "caption", "-" for a separator, "<glyph>" for an
// icon, " [x]" when checked and " (off)" when disabled, a grid's cells in
// one; the hot-key text after a tab is left out.
std::vector<std::string> Items(const QMenu& menu) {
  std::vector<std::string> items;
  for (const QAction* action : menu.actions()) {
    if (action->isSeparator()) {
      items.push_back("-");
      continue;
    }
    if (const auto* grid = dynamic_cast<const TMenuGridAction*>(action)) {
      std::string cells = "grid:";
      for (const std::string& cell : Items(grid->Items())) cells += " " + cell + ";";
      items.push_back(cells);
      continue;
    }
    std::string text = action->text().section('\t', 0, 0).toStdString();
    if (!action->icon().isNull()) text += "<glyph>";
    if (action->isChecked()) text += " [x]";
    if (!action->isEnabled()) text += " (off)";
    items.push_back(std::move(text));
  }
  return items;
}

QAction* ItemCaptioned(const QMenu& menu, const QString& caption) {
  for (QAction* action : menu.actions())
    if (action->text() == caption) return action;
  return nullptr;
}

class ToolbarManagerTest : public testing::TWithTestServices, public ::testing::Test {
 public:
  ToolbarManagerTest() : savedFactory_(SetWindowFactory(MakeDocFormFactory(nullptr))) {
    InitHotKeyManager();
    InstallEditCommands();
    InstallCharacterCommands();
    InstallFileCommands();
    savedClipboard_ = SetClipboard(std::make_unique<testing::TFakeClipboard>());
    ClipboardManager().Options.historyLength = 10;
    // Inserted texts come without blanks added around them.
    ClipboardManager().Options.smartCutAndPaste = false;
    document_ = uitest::NewDocumentOfParagraphs({u"abcd efgh", u"ijkl"});
    uitest::ShowAsActiveDocument(*document_, context_, 600, 400);
    Manager().CreateMenus(owner_);
  }
  ~ToolbarManagerTest() override {
    Manager().ReleaseMenus();
    SetFormatPalette(nullptr);
    ResetCommandRoutineState();
    SetShellServices({});
    document_.reset();
    SetClipboard(std::move(savedClipboard_));
    SetWindowFactory(std::move(savedFactory_));
  }

  static TToolbarManager& Manager() { return GetToolbarManager(); }

  // The menu of the command, filled as it opens.
  QMenu& Open(std::int32_t command) {
    QMenu* menu = Manager().MenuOf(command);
    EXPECT_NE(menu, nullptr);
    Manager().DropDownPopup(*menu);
    return *menu;
  }

  void SelectFirstWord() { Select(*document_, 0, 0, 0, 4, 0); }

  void CopyText(const std::string& text) {
    Clipboard().SetData({{std::string(kClipUnicodeText), text}});
    ClipboardManager().AddToHistory();
  }

  testing::TScriptedCommandContextScope context_;
  std::unique_ptr<TDoc> document_;
  QWidget owner_;

 private:
  std::unique_ptr<IWindowFactory> savedFactory_;
  std::unique_ptr<IClipboard> savedClipboard_;
};

// Each drop-down as it opens: what comes first and what comes last (the
// definitions' middle parts are the menus' own business).
TEST_F(ToolbarManagerTest, DropDownsHoldWhatTheirCommandAndStateGive) {
  struct TCase {
    const char* name;
    std::function<void(ToolbarManagerTest&)> setup;
    std::int32_t command;
    std::vector<std::string> head;
    std::vector<std::string> tail;
    int count = -1;  // -1: any
  };
  const TCase cases[] = {
      {"paste without clip history, the clipboard empty",
       nullptr,
       3360,
       {"Paste As &Environment (off)"},
       {"Paste &Special... (off)"}},
      {"paste with clip history",
       [](ToolbarManagerTest& t) {
         t.CopyText("older clip");
         t.CopyText("newer clip");
       },
       3360,
       {"Paste As &Environment"},
       {"-", "\"newer clip\"", "\"older clip\"", "-", "Cl&ear Clipboard History"}},
      {"insert file without recent files", nullptr, 3620, {"(No history) (off)"}, {}, 1},
      {"insert file with a recent file",
       [](ToolbarManagerTest&) { GetConfigMan().InsertedDocuments().Add(u"/tmp/R&D.rtf"); },
       3620,
       {"/tmp/R&&D.rtf", "-"},
       {"Remove &All"}},
      {"quick tables without their folder", nullptr, 15900, {"(Empty) (off)"}, {}, 1},
      {"split settings of a window not split",
       nullptr,
       8127,
       {"Split &Horizontally (off)", "Split &Vertically (off)", "-"},
       {"&Close Split (off)"}},
      {"the list gallery that is not there yet",
       nullptr,
       9321,
       {"The list gallery drop-down of the toolbars is not part of this version (off)"},
       {},
       1},
      {"the Format Palette that is not there",
       nullptr,
       702,
       {"The Format Palette is not part of this version (off)"},
       {},
       1},
      {"the Format Palette's entries",
       [](ToolbarManagerTest&) {
         SetFormatPalette(std::make_unique<testing::TFakeFormatPalette>(
             std::vector<testing::TFakeFormatPalette::TEntry>{{u"Heading"}, {u"R&D"}}));
       },
       702,
       {"Heading", "R&D"},
       {},
       2},
      {"a Format Palette without entries",
       [](ToolbarManagerTest&) {
         SetFormatPalette(std::make_unique<testing::TFakeFormatPalette>(
             std::vector<testing::TFakeFormatPalette::TEntry>{}));
       },
       702,
       {},
       {},
       0},
      {"underline kinds, the selection's checked",
       [](ToolbarManagerTest& t) {
         t.SelectFirstWord();
         TCommandValue doubled;
         doubled.number = 3;
         GetCommandManager().ExecuteValue(212400, doubled);
       },
       12160,
       {"0", "2", "1", "3 [x]", "6"},
       {"11", "27", "43"},
       18},
      {"a command without a drop-down", nullptr, 12120, {"(Empty) (off)"}, {}, 1},
      {"cell alignments as glyphs, off outside a table",
       nullptr,
       16170,
       {"grid: <glyph> (off); <glyph> (off); <glyph> (off); <glyph> (off); <glyph> (off); <glyph> "
        "(off); "
        "<glyph> (off); <glyph> (off); <glyph> (off);"},
       {},
       1},
      {"languages without history", nullptr, 12440, {"&More..."}, {"Clear Language History"}},
      {"languages with a recent one",
       [](ToolbarManagerTest&) { LangManager().AddToHistory(0x0407); },
       12440,
       // The item is ticked when a German spell checker is found, which
       // depends on the dictionaries this machine holds.
       {GetLanguageName(0x0407) +
            (GetSpellcheckManager().FindSpellchecker(0x0407, false, false) ? " [x]" : ""),
        "-", "&More..."},
       {"Clear Language History"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    ClipboardManager().TrimHistory(0);
    LangManager().ClearHistory();
    GetConfigMan().InsertedDocuments().Clear();
    SetFormatPalette(nullptr);
    if (c.setup) c.setup(*this);
    const std::vector<std::string> items = Items(Open(c.command));
    std::string all;
    for (const std::string& item : items) all += item + " | ";
    SCOPED_TRACE(all);
    if (c.count >= 0) {
      EXPECT_EQ(static_cast<int>(items.size()), c.count);
    }
    ASSERT_GE(items.size(), c.head.size());
    ASSERT_GE(items.size(), c.tail.size());
    EXPECT_EQ(std::vector<std::string>(items.begin(),
                                       items.begin() + static_cast<std::ptrdiff_t>(c.head.size())),
              c.head);
    EXPECT_EQ(std::vector<std::string>(items.end() - static_cast<std::ptrdiff_t>(c.tail.size()),
                                       items.end()),
              c.tail);
  }
}

// Choosing the older clip in Paste's drop-down pastes it (not what the
// clipboard holds now), and it moves to the front of the history.
TEST_F(ToolbarManagerTest, ChoosingAnOlderClipPastesIt) {
  CopyText("older clip");
  CopyText("newer clip");
  SetCaret(*document_, MakePos(1, 0), kCaretCollapseSelection);
  QMenu& menu = Open(3360);
  QAction* older = ItemCaptioned(menu, "\"older clip\"");
  ASSERT_NE(older, nullptr);
  older->trigger();
  EXPECT_EQ(uitest::ParText(*document_, 1), u"older clipijkl");
  ASSERT_EQ(ClipboardManager().History().size(), 2u);
  EXPECT_EQ(ClipboardManager().History()[0]->Caption, u"\"older clip\"");
  // Clearing the history leaves the paste options alone.
  ItemCaptioned(Open(3360), "Cl&ear Clipboard History")->trigger();
  EXPECT_TRUE(ClipboardManager().History().empty());
}

// The date formats of the caret's language, each shown as the fixed moment
// formatted with it; the language's default format is the one checked, and
// an item inserts the date of its format.
TEST_F(ToolbarManagerTest, DateFormatsOfTheLanguageWithItsDefaultChecked) {
  constexpr std::int32_t kGerman = 0x0407;
  // 17 December 2026, 14:05:09.
  Manager().now = [] { return 46373.0 + (14 * 3600 + 5 * 60 + 9) / 86400.0; };
  TFontFormat german = AllUndefinedCharFormat();
  german[kCharLanguage] = kGerman;
  Select(*document_, 1, 0, 0, 4, 1);
  PerformCommand(*document_, dcFormatFont, &document_->Selection, 0, PointerArg(&german), 0);
  SetCaret(*document_, MakePos(1, 4), kCaretCollapseSelection);
  TLangDateTimeFormatInfo& formats = GetConfigMan().DateTimeFormats().ForLanguage(kGerman);
  const std::vector<TDateTimeFormatLine> lines = formats.GetFormatList(kListDates, false, 0);
  ASSERT_GE(lines.size(), 3u);
  formats.defaultDate = lines[2].index;
  const std::vector<std::string> dates = Items(Open(3540));
  ASSERT_EQ(dates.size(), lines.size());
  std::string all;
  for (const std::string& item : dates) all += item + " | ";
  SCOPED_TRACE(all);
  EXPECT_NE(dates[0].find("17"), std::string::npos) << "the day of the fixed moment";
  EXPECT_EQ(dates[2].substr(dates[2].size() - 4), " [x]");
  EXPECT_EQ(std::count_if(dates.begin(), dates.end(),
                          [](const std::string& d) { return d.ends_with(" [x]"); }),
            1);
  // Its text is that of the moment it is chosen (a format without blanks,
  // which the language's typing rules may turn into no-break spaces).
  ASSERT_EQ(dates[4], "17.12.2026");
  Manager().GeneralMenu()->actions()[4]->trigger();
  EXPECT_EQ(uitest::ParText(*document_, 1),
            u"ijkl" + FormatDateTimeLocale(lines[4].format, kGerman, CurrentDateTime()));
  // The time formats: a time of the moment, no date.
  const std::vector<std::string> times = Items(Open(3560));
  ASSERT_FALSE(times.empty());
  EXPECT_NE(times[0].find("14"), std::string::npos);
}

// Three table documents of the corpus in "Tables" under the user data
// folder: one item each, sorted, with a preview, then "Edit Quick
// Tables..."; the grid is grabbed to be looked at.
TEST_F(ToolbarManagerTest, QuickTablesOfCorpusFilesPictures) {
  if (testing::SharedDir().empty()) GTEST_SKIP() << "QUILMERE_SHARED_DIR is not set";
  const std::filesystem::path corpus = testing::SharedDir() / "corpus";
  testing::TTempFolder data{"qm-quick-"};
  std::filesystem::create_directories(data / "Tables");
  const std::pair<const char*, const char*> files[] = {
      {"docx/TestTableCellAlign.docx", "Align.docx"},
      {"docx/TestTableColumns.docx", "Columns.docx"},
      {"rtf/tika-testRTFTableCellSeparation.rtf", "Cells.RTF"},
  };
  for (const auto& [from, to] : files) {
    if (!std::filesystem::exists(corpus / from)) GTEST_SKIP() << "corpus file missing: " << from;
    std::filesystem::copy_file(corpus / from, data / "Tables" / to);
  }
  std::ofstream(data / "Tables" / "notes.txt") << "not a table";
  TShellServices shell;
  const std::u16string folder = Utf8ToUtf16(data.Path().string());
  shell.configuredUserFolder = [folder] { return folder; };
  SetShellServices(std::move(shell));

  QMenu& menu = Open(15900);
  EXPECT_EQ(Items(menu),
            (std::vector<std::string>{"Align", "Cells", "Columns", "Edit Quick Tables..."}));
  ASSERT_EQ(Manager().QuickTablePreviews().size(), 3u);
  for (const QImage& preview : Manager().QuickTablePreviews()) {
    ASSERT_FALSE(preview.isNull());
    EXPECT_EQ(preview.size(), kQuickTablePreviewSize);
  }
  // Opening again with nothing changed keeps the previews made.
  const qint64 first = Manager().QuickTablePreviews()[0].cacheKey();
  Open(15900);
  EXPECT_EQ(Manager().QuickTablePreviews()[0].cacheKey(), first);

  // On a wide screen they stand in one column below the button.
  const QRect button(10, 10, 30, 30);
  std::unique_ptr<TDropDownGrid> grid = Manager().MakeGrid(menu, button, QRect(0, 0, 1280, 800));
  ASSERT_NE(grid, nullptr);
  ASSERT_EQ(grid->Cells().size(), 4u);
  EXPECT_EQ(grid->Cells()[0].width(), grid->Cells()[3].width());
  EXPECT_EQ(grid->Cells()[3].left(), grid->Cells()[0].left());
  uitest::SaveForLooking(grid->grab(), "quick-tables" + uitest::ScaleSuffix());
  // Where a row of them would not fit the screen's width, the last ones
  // give way to "More..." (room for two cells: one table and "More...").
  grid.reset();
  Open(15900);
  grid = Manager().MakeGrid(menu, button, QRect(0, 0, 600, 200));
  EXPECT_EQ(Items(menu), (std::vector<std::string>{"Align", "More..."}));
  EXPECT_LE(grid->width(), 600);
}

// The underline kinds as the grid draws them, the current one framed; its
// column rule on the test screen.
TEST_F(ToolbarManagerTest, UnderlineKindsGridPictures) {
  SelectFirstWord();
  TCommandValue wave;
  wave.number = 11;
  GetCommandManager().ExecuteValue(212400, wave);
  QMenu& menu = Open(12160);
  std::unique_ptr<TDropDownGrid> grid = Manager().MakeGrid(menu, QRect(10, 10, 30, 30));
  ASSERT_NE(grid, nullptr);
  ASSERT_EQ(grid->Cells().size(), 18u);
  // Twelve rows fit below the button: two columns of nine.
  EXPECT_EQ(grid->Cells()[9].top(), grid->Cells()[0].top());
  EXPECT_GT(grid->Cells()[9].left(), grid->Cells()[8].left());
  uitest::SaveForLooking(grid->grab(), "underline-kinds" + uitest::ScaleSuffix());
  // Choosing a kind gives the selection that underline.
  QAction* dotted = menu.actions()[5];
  ASSERT_EQ(dotted->data().toInt(), 4);
  dotted->trigger();
  EXPECT_EQ(CommandStateFormats(12160).chars[kCharUnderline], 4);
}

// The built-in Format Palette as its drop-down draws it, in columns; an
// entry chosen with a selection applies its formats there.
TEST_F(ToolbarManagerTest, FormatPaletteGridPictures) {
  InstallObjectCommands();
  SetFormatPalette(std::make_unique<TFormatPalette>());
  context_->paletteHoldsFormats = true;
  SelectFirstWord();
  QMenu& menu = Open(702);
  std::unique_ptr<TDropDownGrid> grid = Manager().MakeGrid(menu, QRect(10, 10, 30, 30));
  ASSERT_NE(grid, nullptr);
  ASSERT_EQ(grid->Cells().size(), 22u);
  EXPECT_GT(grid->Cells()[21].left(), grid->Cells()[0].left());
  uitest::SaveForLooking(grid->grab(), "format-palette-grid" + uitest::ScaleSuffix());
  QAction* bold = menu.actions()[1];
  ASSERT_EQ(bold->text(), "Bold");
  bold->trigger();
  EXPECT_EQ(CommandStateFormats(12120).chars[kCharBold], 1);
  SetFormatPalette(nullptr);
}

// A chosen colour: Highlight mode on with a selection colours it at once;
// Highlight mode off switches it on with the colour; an underline colour on
// text without underline adds a single underline; each is one undo step.
TEST_F(ToolbarManagerTest, ChosenColoursActOnTheSelectionAsOneStep) {
  struct TCase {
    const char* name;
    TMouseMode mode;
    std::int32_t command;
    TColor color;
    int slot;
    std::int32_t value;
    TMouseMode modeAfter;
  };
  const TCase cases[] = {
      {"highlight while its mode is on", kMouseModeHighlight, 704, kYellow, kCharHighlight,
       static_cast<std::int32_t>(kYellow), kMouseModeHighlight},
      {"font colour while its mode is on", kMouseModeFontColor, 705, kRed, kCharColor,
       static_cast<std::int32_t>(kRed), kMouseModeFontColor},
      {"underline colour on plain text", kMouseModeNone, 12150, kRed, kCharUnderlineColor,
       static_cast<std::int32_t>(kRed), kMouseModeNone},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    ResetCommandRoutineState();
    SetCaret(*document_, MakePos(0, 0), kCaretCollapseSelection);
    if (c.mode != kMouseModeNone) SetMouseMode(c.mode);
    ASSERT_EQ(MouseMode(), c.mode);
    SelectFirstWord();
    const std::string before = DumpDocument(*document_);
    const std::size_t steps = document_->UndoList.size();
    Manager().ApplyChosenColor(c.command, c.color);
    EXPECT_EQ(MouseMode(), c.modeAfter);
    SelectFirstWord();
    const TFontFormat after = CommandStateFormats(12000).chars;
    EXPECT_EQ(after[c.slot], c.value);
    if (c.command == 12150) {
      EXPECT_EQ(after[kCharUnderline], 1) << "a single underline comes with it";
    }
    EXPECT_NE(DumpDocument(*document_), before);
    GetCommandManager().Execute(kUndo);
    EXPECT_EQ(DumpDocument(*document_), before) << "one Undo takes back the whole choice";
    EXPECT_LE(document_->UndoList.size(), steps + 2);
  }
}

// Without its mode on, the Highlight colour only switches the mode on with
// the new colour; the selection is coloured by the mode itself.
TEST_F(ToolbarManagerTest, HighlightColourSwitchesItsModeOn) {
  ResetCommandRoutineState();
  SetCaret(*document_, MakePos(0, 0), kCaretCollapseSelection);
  Manager().ApplyChosenColor(704, kYellow);
  EXPECT_EQ(MouseMode(), kMouseModeHighlight);
  EXPECT_EQ(GetConfigMan().Options().general.highlightColor, static_cast<std::int32_t>(kYellow));
  // On the Format Brush an underline colour brings a single underline.
  ResetCommandRoutineState();
  SetMouseMode(kMouseModeFormatBrush);
  ASSERT_EQ(MouseMode(), kMouseModeFormatBrush);
  const std::size_t steps = document_->UndoList.size();
  Manager().ApplyChosenColor(12150, kRed);
  EXPECT_EQ(FormatBrush().charFormat[kCharUnderlineColor], static_cast<std::int32_t>(kRed));
  EXPECT_EQ(FormatBrush().charFormat[kCharUnderline], 1);
  EXPECT_EQ(document_->UndoList.size(), steps) << "the document is left alone";
}

// Split settings by its number (a menu or a hot key) opens its drop-down
// under its button on the band, filled from its definition.
TEST_F(ToolbarManagerTest, SplitSettingsOpensItsMenuUnderItsButton) {
  InitCommandBars(96);
  InstallViewCommands();
  TCommandBar bar;
  BuildCommandBar(bar, std::vector<std::int32_t>{8126, 8127, 8128}, 0, 0, 27, kUnlimitedRows, 400);
  bar.show();
  struct TBand : ICommandBand {
    TCommandBar* bar = nullptr;
    std::vector<TCommandBar*> VisibleBars() override { return {bar}; }
  } band;
  band.bar = &bar;
  TViewCommandHooks hooks = ViewCommandHooks();
  hooks.openToolbarMenu = [&band](std::int32_t command) { InvokeBarCommand(band, command); };
  SetViewCommandHooks(std::move(hooks));
  std::vector<std::vector<std::string>> shown;
  CommandBarServices().popupMenu = [&shown](QMenu& menu, QPoint) {
    GetToolbarManager().DropDownPopup(menu);
    shown.push_back(Items(menu));
  };
  GetCommandManager().Execute(8127);
  ASSERT_EQ(shown.size(), 1u);
  ASSERT_FALSE(shown[0].empty());
  EXPECT_EQ(shown[0][0], "Split &Horizontally (off)");
  SetViewCommandHooks({});
}

// The bars' arrows through the manager's own showing: the colour palette
// waits until a swatch is clicked, and the colour goes to the text; the
// underline grid waits until a cell is clicked, and the kind goes to the
// selection. Each ends its wait and leaves nothing showing.
TEST_F(ToolbarManagerTest, PaletteAndGridWaitForTheChoice) {
  InitCommandBars(96);
  SelectFirstWord();
  ResetCommandRoutineState();
  SetMouseMode(kMouseModeFontColor);
  TColor clicked = 0;
  QTimer::singleShot(0, [&clicked] {
    TColorPal& pal = *GetToolbarManager().PaletteForm().Pal();
    ASSERT_TRUE(GetToolbarManager().PaletteVisible());
    ASSERT_GE(pal.ColorButtons().size(), 2u);
    clicked = pal.ColorButtons()[1]->color;
    pal.ColorButtons()[1]->click();
  });
  Manager().Popup(*Manager().MenuOf(705), QPoint(20, 60));
  EXPECT_FALSE(Manager().PaletteVisible());
  EXPECT_EQ(GetConfigMan().Options().general.fontColor, static_cast<std::int32_t>(clicked));
  SelectFirstWord();
  EXPECT_EQ(CommandStateFormats(12000).chars[kCharColor], static_cast<std::int32_t>(clicked));

  ResetCommandRoutineState();
  SelectFirstWord();
  QTimer::singleShot(0, [] {
    auto* grid = dynamic_cast<TDropDownGrid*>(QApplication::activePopupWidget());
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->Cells().size(), 18u);
    // The fourth cell: double underline.
    QTest::mouseMove(grid, grid->Cells()[3].center());
    QTest::mouseRelease(grid, Qt::LeftButton, {}, grid->Cells()[3].center());
  });
  Manager().Popup(*Manager().MenuOf(12160), QPoint(20, 60));
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
  EXPECT_EQ(CommandStateFormats(12160).chars[kCharUnderline], 3);
}

}  // namespace
}  // namespace qm
