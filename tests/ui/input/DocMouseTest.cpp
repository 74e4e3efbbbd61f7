// The document window's mouse, off screen, driven by press, move and
// release sequences: clicks under the drag distance, character, word,
// line and block drags, Shift, Ctrl and triple clicks, text moved and
// copied in one undo step, Esc mid-drag; floating shapes selected, moved
// and resized in one undo step each; then autoscroll on a fake clock, the
// pointer numbers and the hint texts.
#include "ui/input/DocMouse.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/AttrAccess.h"
#include "core/Formats.h"
#include "core/text/Unicode.h"
#include "document/AutoLists.h"
#include "document/ContentStream.h"
#include "document/Fields.h"
#include "document/Paragraph.h"
#include "document/Shapes.h"
#include "document/StateFlags.h"
#include "document/TableRows.h"
#include "editing/ClipboardManager.h"
#include "editing/CommandDispatcher.h"
#include "editing/InsertDelete.h"
#include "layout/AnchorMark.h"
#include "layout/CaretAndScroll.h"
#include "layout/DocHitTest.h"
#include "layout/LineGeometry.h"
#include "layout/Pagination.h"
#include "layout/SelectionQueries.h"
#include "layout/SelectionState.h"
#include "layout/ViewGeometry.h"
#include "platform/gui/KeyCodes.h"
#include "support/ScriptedCommandContext.h"
#include "support/ScriptedUserInterface.h"
#include "support/TestServices.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/CommandRoutines.h"
#include "ui/commands/FormatPalette.h"
#include "ui/commands/InsertCommands.h"
#include "ui/input/DocHints.h"
#include "ui/input/DocKeys.h"
#include "ui/input/DocPointers.h"
#include "ui/windows/DocumentWindow.h"
#include "ui/commands/EditCommands.h"
#include "ui/input/HotKeys.h"
#include "ui/input/ListSelection.h"
#include "ui/ShownDocument.h"
#include "ui/input/TableDrag.h"
#include "ui/TableFixture.h"

namespace qm {
namespace {

using uitest::ParText;

class DocMouseTest : public testing::TWithTestServices, public ::testing::Test {
 public:
  DocMouseTest() : savedFactory_(SetWindowFactory(MakeDocFormFactory(nullptr))) {}
  ~DocMouseTest() override {
    document_.reset();
    SetWindowFactory(std::move(savedFactory_));
  }

  TDoc& Open(const std::vector<std::u16string>& paragraphs, int width = 700, int height = 500) {
    document_ = std::make_unique<TDoc>(true);
    TDoc& doc = *document_;
    for (std::size_t i = 0; i < paragraphs.size(); ++i) {
      TPar& par = i == 0 ? doc.Par(0) : doc.AppendPar();
      par.AppendTag(kCharSize, 24);
      par.AppendText(paragraphs[i]);
      par.AppendTag(kTagSpecialChar, kSpecialParMark);
    }
    doc.InitNewDocument();
    form_ = uitest::ShowFocusedDocForm(doc, width, height);
    return doc;
  }
  TDoc& Doc() { return *document_; }

  // The window point just right of the boundary before character `offset`
  // of the paragraph, in the middle of its line.
  QPoint At(std::int32_t paragraph, std::int32_t offset, int dx = 1) {
    TDoc& doc = Doc();
    TDocPos p = MakePos(paragraph, offset);
    LayOutToPos(doc, p, false);
    TLine& line = *GetLine(doc, p.paragraph, p.lineHint);
    EnsureWidths(line);
    const TBoxPoint origin = LineBoxContentOrigin(line);
    const TBoxRect r = LineViewRect(line);
    return {origin.x + ZoomedX(line, offset - line.firstChar) - ViewOf(doc).ViewOrigin.x + dx,
            (r.top + r.bottom) / 2 - ViewOf(doc).ViewOrigin.y};
  }

  std::string Selected() {
    std::string out;
    for (const TDocRange& r : Doc().Selection.Ranges()) {
      if (IsRangeEmpty(r)) continue;
      if (!out.empty()) out += "|";
      out += std::to_string(r.start.paragraph) + "." + std::to_string(r.start.offset) + "-" +
             std::to_string(r.end.paragraph) + "." + std::to_string(r.end.offset);
    }
    return out;
  }

  void Press(QPoint p, Qt::KeyboardModifiers m = {}) {
    QTest::mousePress(form_, Qt::LeftButton, m, p);
    buttons_ = Qt::LeftButton;
  }
  // A move with the keys held (QTest's moves carry none).
  void MoveTo(QPoint p, Qt::KeyboardModifiers m = {}) {
    QMouseEvent move(QEvent::MouseMove, p, form_->mapToGlobal(p), Qt::NoButton, buttons_, m);
    QApplication::sendEvent(form_, &move);
  }
  void Release(QPoint p, Qt::KeyboardModifiers m = {}) {
    QTest::mouseRelease(form_, Qt::LeftButton, m, p);
    buttons_ = Qt::NoButton;
  }
  // A double click whose second press is still held, as a drag by words begins.
  void DoubleClick(QPoint p, Qt::KeyboardModifiers m = {}) {
    for (const QEvent::Type type :
         {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick}) {
      const Qt::MouseButtons held =
          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
      QMouseEvent event(type, p, form_->mapToGlobal(p), Qt::LeftButton, held, m);
      QApplication::sendEvent(form_, &event);
    }
    buttons_ = Qt::LeftButton;
  }
  void Drag(QPoint from, QPoint to, Qt::KeyboardModifiers m = {}) {
    Press(from, m);
    MoveTo(from + QPoint(8, 0), m);
    MoveTo(to, m);
    Release(to, m);
  }

  std::unique_ptr<TDoc> document_;
  TDocForm* form_ = nullptr;
  Qt::MouseButtons buttons_;

 private:
  std::unique_ptr<IWindowFactory> savedFactory_;
};

const std::vector<std::u16string> kText = {u"alpha beta gamma delta", u"second line of text",
                                           u"third one"};

TEST_F(DocMouseTest, SelectionsMadeWithTheMouse) {
  Open(kText);
  struct TCase {
    const char* name;
    std::function<void(DocMouseTest&)> act;
    std::string selected;
  };
  const TCase cases[] = {
      {"a move under the drag distance changes nothing",
       [](DocMouseTest& t) {
         t.Press(t.At(0, 2));
         t.MoveTo(t.At(0, 2) + QPoint(1, 1));
         t.Release(t.At(0, 2) + QPoint(1, 1));
       },
       ""},
      {"characters", [](DocMouseTest& t) { t.Drag(t.At(0, 2), t.At(0, 9)); }, "0.2-0.9"},
      {"characters backwards, across paragraphs",
       [](DocMouseTest& t) { t.Drag(t.At(1, 4), t.At(0, 17)); }, "0.17-1.4"},
      {"Shift+click extends from the caret",
       [](DocMouseTest& t) {
         t.Press(t.At(0, 3));
         t.Release(t.At(0, 3));
         t.Press(t.At(1, 6), Qt::ShiftModifier);
         t.Release(t.At(1, 6), Qt::ShiftModifier);
       },
       "0.3-1.6"},
      {"Ctrl+drag adds a fragment",
       [](DocMouseTest& t) {
         t.Drag(t.At(0, 0), t.At(0, 5));
         t.Drag(t.At(1, 0), t.At(1, 6), Qt::ControlModifier);
       },
       "0.0-0.5|1.0-1.6"},
      {"Ctrl+click off a word with nothing selected selects the sentence",
       [](DocMouseTest& t) {
         t.Press(t.At(2, 9, 40), Qt::ControlModifier);
         t.Release(t.At(2, 9, 40), Qt::ControlModifier);
       },
       "2.0-2.9"},
      {"the selection bar selects lines, dragged over three",
       [](DocMouseTest& t) { t.Drag(t.At(0, 0, -30), t.At(2, 0, -30)); }, "0.0-2.10"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TDoc& doc = Doc();
    Deselect(doc);
    SetCaret(doc, MakePos(0, 0), kCaretCollapseSelection);
    c.act(*this);
    EXPECT_EQ(Selected(), c.selected);
    EXPECT_EQ(form_->Mouse().Tracking(), 0u);
    // The caret shows again once the button is up, unless text is selected.
    EXPECT_EQ(form_->CaretShown(), c.selected.empty());
  }
}

TEST_F(DocMouseTest, DoubleAndTripleClicks) {
  TDoc& doc = Open(kText);
  (void)doc;
  // Double click: the word; dragging on extends by whole words, and back
  // inside the last word letter by letter.
  DoubleClick(At(0, 7));
  EXPECT_EQ(Selected(), "0.6-0.10");
  MoveTo(At(0, 13));
  EXPECT_EQ(Selected(), "0.6-0.16");
  MoveTo(At(0, 14));
  EXPECT_EQ(Selected(), "0.6-0.16");
  MoveTo(At(0, 13, -2));
  EXPECT_EQ(Selected(), "0.6-0.13");
  Release(At(0, 13, -2));
  // A press soon after a double click is a triple click: the paragraph.
  QTest::qWait(QApplication::doubleClickInterval() + 50);
  DoubleClick(At(1, 3));
  Press(At(1, 3));
  Release(At(1, 3));
  EXPECT_EQ(Selected(), "1.0-1.20");
  // Punctuation between words is selected alone.
  QTest::qWait(QApplication::doubleClickInterval() + 50);
  Deselect(doc);
  Open({u"one, two"});
  DoubleClick(At(0, 3));
  EXPECT_EQ(Selected(), "0.3-0.4");
}

TEST_F(DocMouseTest, ADoubleClickOnASymbolFieldShowsItsCharacterInTheSymbolsWindow) {
  TDoc& doc = Open({u"ab \u00A9 cd"});
  const QPoint onSymbol = At(0, 3), onWord = At(0, 6);
  auto symbol = NewFieldOfType(kFieldTypeSymbol);
  symbol->text = u"SYMBOL 169 \\f \"Times New Roman\"";
  InsertRangeObject(doc, std::move(symbol), MakePos(0, 3), MakePos(0, 4), 0, kAfterAllMarks);
  doc.UpdateAfterOperation();
  std::vector<std::string> shown;
  const TInsertDialogs saved = InsertDialogs();
  TInsertDialogs dialogs = saved;
  dialogs.symbolOf = [&](const std::u16string& font, std::uint32_t code) {
    shown.push_back(Utf16ToUtf8(font) + " " + std::to_string(code));
  };
  SetInsertDialogs(dialogs);
  DoubleClick(onSymbol);
  Release(onSymbol);
  EXPECT_EQ(shown, std::vector<std::string>{"Times New Roman 169"});
  EXPECT_EQ(Selected(), "0.3-0.4");
  // A word beside it is selected as ever.
  QTest::qWait(QApplication::doubleClickInterval() + 50);
  DoubleClick(onWord);
  Release(onWord);
  EXPECT_EQ(shown.size(), 1u);
  EXPECT_EQ(Selected(), "0.5-0.7");
  SetInsertDialogs(saved);
}

TEST_F(DocMouseTest, CtrlClickOnAWordRunsTheWordCommand) {
  Open(kText);
  std::vector<std::u16string> words;
  GetCommandManager().SetValuedHandler(TCommandRange::kValuedFiles,
                                       [&](std::int32_t command, const TCommandValue& value) {
                                         if (command == kCmdCtrlClickWord)
                                           words.push_back(value.text);
                                       });
  Press(At(0, 8), Qt::ControlModifier);
  Release(At(0, 8), Qt::ControlModifier);
  EXPECT_EQ(Selected(), "");
  ASSERT_EQ(words.size(), 1u);
  EXPECT_EQ(words[0].substr(0, 4), u"beta");
}

// The mouse tools act at the press through the command manager, and each
// kind of click makes its own sound; the tools that work on a dragged
// selection click silently.
TEST_F(DocMouseTest, ToolsRunTheirCommandsAndClicksMakeTheirSounds) {
  testing::TScriptedCommandContextScope context;
  // The Format Picker gives what it picked to the Format Palette.
  auto made = std::make_unique<TFormatPalette>();
  TFormatPalette& palette = *made;
  SetFormatPalette(std::move(made));
  Open(kText);
  std::vector<std::int32_t> commands;
  std::vector<TCommandValue> zooms;
  GetCommandManager().SetHandler(
      TCommandRange::kFiles, [&commands](std::int32_t command) { commands.push_back(command); });
  GetCommandManager().SetValuedHandler(TCommandRange::kValuedView,
                                       [&zooms](std::int32_t command, const TCommandValue& value) {
                                         if (command == kCmdZoomStepAt) zooms.push_back(value);
                                       });
  struct TCase {
    const char* name;
    TMouseMode tool;
    std::function<void(DocMouseTest&)> act;
    std::vector<std::int32_t> sounds;
    std::vector<std::int32_t> commands;
  };
  const TCase cases[] = {
      {"a click",
       kMouseModeNone,
       [](DocMouseTest& t) {
         t.Press(t.At(0, 2));
         t.Release(t.At(0, 2));
       },
       {kSoundClick},
       {}},
      {"a double click",
       kMouseModeNone,
       [](DocMouseTest& t) { t.DoubleClick(t.At(0, 2)); },
       {kSoundClick, kSoundDoubleClick},
       {}},
      {"Ctrl+click on a word",
       kMouseModeNone,
       [](DocMouseTest& t) {
         t.Press(t.At(0, 8), Qt::ControlModifier);
         t.Release(t.At(0, 8), Qt::ControlModifier);
       },
       {kSoundClick, kSoundCtrlClickWord},
       {}},
      {"a text dragged and dropped",
       kMouseModeNone,
       [](DocMouseTest& t) {
         Select(t.Doc(), 0, 0, 0, 6, 0);
         t.Drag(t.At(0, 2), t.At(1, 7));
       },
       {kSoundClick, kSoundDragBegins, kSoundTextDropped},
       {}},
      {"the Highlight tool",
       kMouseModeHighlight,
       [](DocMouseTest& t) { t.Drag(t.At(0, 2), t.At(0, 5)); },
       {},
       {}},
      {"the Easy Hand grabs and lets go",
       kMouseModeEasyHand,
       [](DocMouseTest& t) { t.Drag(t.At(0, 2), t.At(1, 2)); },
       {kSoundHandGrabs, kSoundHandReleases},
       {}},
      {"the Format Picker ends itself",
       kMouseModePickFormat,
       [](DocMouseTest& t) {
         t.Press(t.At(1, 2));
         t.Release(t.At(1, 2));
       },
       {},
       {700}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    context->active = &Open(kText);
    context->sounds.clear();
    commands.clear();
    SetMouseMode(c.tool);
    c.act(*this);
    SetMouseMode(kMouseModeNone);
    EXPECT_EQ(context->sounds, c.sounds);
    EXPECT_EQ(commands, c.commands);
    QTest::qWait(QApplication::doubleClickInterval() + 20);
  }
  ASSERT_EQ(palette.EntryCount(), 23);
  EXPECT_EQ(palette.EntryName(23), u"Format 1");
  SetFormatPalette(nullptr);
  // The Magnifying Glass zooms in at the press: by a quarter, by a tenth
  // with Ctrl, doubling with Shift.
  SetMouseMode(kMouseModeMagnifier);
  const QPoint point = At(1, 3);
  for (const Qt::KeyboardModifiers keys :
       {Qt::KeyboardModifiers{}, Qt::KeyboardModifiers{Qt::ControlModifier},
        Qt::KeyboardModifiers{Qt::ShiftModifier}}) {
    Press(point, keys);
    Release(point, keys);
  }
  SetMouseMode(kMouseModeNone);
  ASSERT_EQ(zooms.size(), 3u);
  EXPECT_EQ(zooms[0].number, 25);
  EXPECT_EQ(zooms[1].number, 10);
  EXPECT_EQ(zooms[2].number, 100);
  EXPECT_EQ(zooms[0].kind, 1) << "in";
  EXPECT_EQ(QPoint(zooms[0].x, zooms[0].y), point);
  EXPECT_EQ(context->sounds.size(), 3u);
}

TEST_F(DocMouseTest, AnAltBlockOverRaggedLines) {
  Open({u"0123456789", u"01", u"0123456789"});
  Press(At(0, 3), Qt::AltModifier);
  MoveTo(At(0, 4));
  MoveTo(At(2, 7));
  Release(At(2, 7), Qt::AltModifier);
  // The short line is too short for the block and adds nothing.
  EXPECT_EQ(Selected(), "0.3-0.7|2.3-2.7");
  EXPECT_TRUE(Doc().Selection.IsBlock());
}

// ---- Tables ----

// A table of three rows of three one-paragraph cells "rc", 2000 twips wide
// each, then a paragraph.
class TableMouseTest : public DocMouseTest {
 public:
  // A shown document whose paragraphs `build` makes.
  TDoc& OpenBuilt(const std::function<void(TDoc&)>& build) {
    InstallEditingWorkers();
    document_ = std::make_unique<TDoc>(true);
    TDoc& doc = *document_;
    build(doc);
    doc.InitNewDocument();
    form_ = uitest::ShowFocusedDocForm(doc, 800, 500);
    return doc;
  }

  TDoc& OpenTable() { return OpenBuilt([](TDoc& doc) { BuildTable(doc); }); }

  static void BuildTable(TDoc& doc) {
    std::vector<std::vector<uitest::TCellTexts>> rows(3);
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) {
        rows[static_cast<std::size_t>(r)].push_back(
            {std::u16string{static_cast<char16_t>(u'0' + r), static_cast<char16_t>(u'0' + c)}});
      }
    }
    uitest::BuildTable(doc, rows, u"after", 2000);
  }

  static std::int32_t CellPar(int row, int column) { return row * 4 + column; }

  // The cell's rectangle in window pixels.
  QRect CellRect(int row, int column) {
    TDoc& doc = Doc();
    TDocPos p = MakePos(CellPar(row, column), 0);
    LayOutToPos(doc, p, false);
    const TBox* cell = BoxOfLine(*doc.Par(p.paragraph).lines.front())->EnclosingCell();
    const TBoxPoint origin = cell->ClientToView(0, 0);
    return {origin.x - ViewOf(doc).ViewOrigin.x, origin.y - ViewOf(doc).ViewOrigin.y, cell->ViewRect.Width(),
            cell->ViewRect.Height()};
  }
  QPoint CellZone(int row, int column) {
    const QRect r = CellRect(row, column);
    return {r.left() + 4, r.center().y()};
  }
  QPoint ColumnZone(int column) {
    const QRect r = CellRect(0, column);
    return {r.center().x(), r.top() + 4};
  }
  QPoint RowZone(int row) {
    const QRect r = CellRect(row, 0);
    return {r.left() - 8, r.center().y()};
  }
  void Click(QPoint p, Qt::KeyboardModifiers m = {}) {
    Press(p, m);
    Release(p, m);
  }

  // The wholly selected cells, row by row: "X" selected, "." not.
  std::string Grid() {
    std::string out;
    for (int r = 0; r < 3; ++r) {
      if (r > 0) out += "|";
      for (int c = 0; c < 3; ++c) out += ParWhollySelected(Doc(), CellPar(r, c)) ? "X" : ".";
    }
    return out;
  }
};

TEST_F(TableMouseTest, CellsRowsAndColumnsAreSelectedByTheirZones) {
  OpenTable();
  struct TCase {
    const char* name;
    std::function<void(TableMouseTest&)> act;
    std::string grid;
  };
  const TCase cases[] = {
      {"a cell", [](TableMouseTest& t) { t.Click(t.CellZone(1, 1)); }, "...|.X.|..."},
      {"a column", [](TableMouseTest& t) { t.Click(t.ColumnZone(1)); }, ".X.|.X.|.X."},
      {"a row", [](TableMouseTest& t) { t.Click(t.RowZone(2)); }, "...|...|XXX"},
      {"cells dragged over", [](TableMouseTest& t) { t.Drag(t.CellZone(0, 0), t.CellZone(1, 1)); },
       "XX.|XX.|..."},
      {"columns dragged over",
       [](TableMouseTest& t) { t.Drag(t.ColumnZone(2), t.ColumnZone(1)); }, ".XX|.XX|.XX"},
      {"rows dragged over", [](TableMouseTest& t) { t.Drag(t.RowZone(0), t.RowZone(1)); },
       "XXX|XXX|..."},
      {"Ctrl adds a cell, and a second Ctrl takes it out",
       [](TableMouseTest& t) {
         t.Click(t.CellZone(0, 0));
         t.Click(t.CellZone(2, 2), Qt::ControlModifier);
         t.Click(t.CellZone(1, 0), Qt::ControlModifier);
         t.Click(t.CellZone(2, 2), Qt::ControlModifier);
       },
       "X..|X..|..."},
      {"Ctrl adds a column to a row",
       [](TableMouseTest& t) {
         t.Click(t.RowZone(0));
         t.Click(t.ColumnZone(2), Qt::ControlModifier);
       },
       "XXX|..X|..X"},
      {"Ctrl+click in a selected cell's text takes the cell out",
       [](TableMouseTest& t) {
         t.Click(t.ColumnZone(1));
         t.Click(t.CellRect(1, 1).center(), Qt::ControlModifier);
       },
       ".X.|...|.X."},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    Deselect(Doc());
    SetCaret(Doc(), MakePos(CellPar(0, 0), 0), kCaretCollapseSelection);
    c.act(*this);
    EXPECT_EQ(Grid(), c.grid);
    EXPECT_EQ(form_->Mouse().Tracking(), 0u);
  }
}

// The table under the mouse shows its move handle in red; a click on the
// marker at a row's left edge inserts a row there, one undo step.
TEST_F(TableMouseTest, TheHoveredTableShowsItsHandlesAndItsMarkersInsert) {
  TDoc& doc = OpenTable();
  const QRect first = CellRect(0, 0);
  const auto redPixels = [this, first]() {
    const QImage image = form_->grab().toImage();
    int red = 0;
    for (int y = std::max(first.top() - 20, 0); y < first.top(); ++y) {
      for (int x = std::max(first.left() - 20, 0); x < first.left(); ++x) {
        const QColor color = image.pixelColor(x, y);
        if (color.red() > 150 && color.green() < 100 && color.blue() < 100) ++red;
      }
    }
    return red;
  };
  MoveTo(QPoint(first.right() + 300, first.bottom() + 200));
  EXPECT_EQ(redPixels(), 0) << "away from the table no handle shows";
  MoveTo(CellRect(1, 1).center());
  EXPECT_GT(redPixels(), 4) << "the move handle above the table's corner";

  const std::int32_t pars = doc.ParCount();
  const QPoint marker(CellRect(1, 0).left() - 1, CellRect(1, 0).top());
  MoveTo(marker);
  Click(marker);
  ASSERT_EQ(doc.ParCount(), pars + 4) << "a row of three cells and its end";
  EXPECT_EQ(ParText(doc, CellPar(0, 0)), u"00");
  EXPECT_EQ(ParText(doc, CellPar(1, 0)), u"") << "the new row stands above the second";
  EXPECT_EQ(ParText(doc, CellPar(2, 0)), u"10");
  doc.Undo();
  EXPECT_EQ(doc.ParCount(), pars);
}

// Borders and the move handle dragged: every row sharing the edge follows,
// no cell gets narrower than 180 twips, one undo step each.
TEST_F(TableMouseTest, DraggedBordersAndHandleChangeTheRowsInOneStep) {
  TDoc& doc = OpenTable();
  const auto row = [&doc](int r) -> const TRowFormat& {
    return RowOf(doc, CellPar(r, 0)).format;
  };
  const auto edges = [&]() {
    std::vector<std::int32_t> out;
    for (int r = 0; r < 3; ++r) {
      out.push_back(row(r).leftEdge);
      for (int c = 0; c < 3; ++c) out.push_back(row(r).cells[static_cast<std::size_t>(c)].rightEdge);
    }
    return out;
  };
  const std::vector<std::int32_t> before = edges();
  // 1 pixel is 15 twips at 100 % on a 96 dpi screen.
  const auto border = [this](int r, int c) {
    const QRect cell = CellRect(r, c);
    return QPoint(cell.x() + cell.width(), cell.center().y());
  };

  Drag(border(1, 0), border(1, 0) + QPoint(40, 0));
  for (int r = 0; r < 3; ++r) {
    SCOPED_TRACE(r);
    EXPECT_NEAR(row(r).cells[0].rightEdge, 2000 + 600, 20);
    EXPECT_EQ(row(r).cells[1].rightEdge, 4000) << "the next cell gives the width";
  }
  doc.Undo();
  EXPECT_EQ(edges(), before);

  Drag(border(0, 1), border(0, 1) - QPoint(400, 0));
  // The border snaps to the grid point nearest the limit on the allowed side.
  const std::int32_t kept = row(2).cells[1].rightEdge - row(2).cells[0].rightEdge;
  EXPECT_GE(kept, 180) << "the cell left of the border keeps 180 twips";
  EXPECT_LT(kept, 180 + 150);
  doc.Undo();

  const QRect cell = CellRect(0, 0);
  const QPoint bottom(cell.center().x(), cell.y() + cell.height());
  Drag(bottom, bottom + QPoint(0, 30));
  EXPECT_GT(row(0).height, 0) << "an automatic row dragged down gets a least height";
  EXPECT_NEAR(row(0).height, (cell.height() + 30) * 15, 40);
  EXPECT_EQ(row(1).height, 0);
  doc.Undo();

  MoveTo(cell.center());
  const QPoint handle(cell.x() - 7, cell.y() - 7);
  MoveTo(handle);
  Drag(handle, handle + QPoint(30, 0));
  for (int r = 0; r < 3; ++r) EXPECT_NEAR(row(r).leftEdge - before[4 * r], 450, 20);
  EXPECT_EQ(row(0).cells[2].rightEdge - row(0).leftEdge, before[3] - before[0]);
  EXPECT_EQ(form_->Mouse().Tracking(), 0u);
  EXPECT_TRUE(IsRectEmpty(LayoutOf(doc).TableDragLine)) << "nothing of the drag stays drawn";
  doc.Undo();
  EXPECT_EQ(edges(), before);
}

// A dragged column border snaps to another row's column edge near it, and
// lies where the pointer leaves it while Alt is held.
TEST_F(TableMouseTest, AColumnBorderSnapsToAnEdgeNearItUnlessAltIsHeld) {
  for (const bool alt : {false, true}) {
    SCOPED_TRACE(alt ? "Alt" : "snapping");
    TDoc& doc = OpenBuilt([](TDoc& built) {
      BuildTable(built);
      built.TableRows[1]->format.cells[0].rightEdge = 2650;
    });
    const QRect cell = CellRect(0, 0);
    const QPoint border(cell.x() + cell.width(), cell.center().y());
    // 42 pixels are 630 twips: the border moves from 2000 to about 2630.
    Drag(border, border + QPoint(42, 0), alt ? Qt::AltModifier : Qt::NoModifier);
    const std::int32_t edge = RowOf(doc, CellPar(0, 0)).format.cells[0].rightEdge;
    if (alt) {
      EXPECT_NEAR(edge, 2630, 15);
      EXPECT_NE(edge, 2650);
    } else {
      EXPECT_EQ(edge, 2650);
      EXPECT_EQ(RowOf(doc, CellPar(2, 0)).format.cells[0].rightEdge, 2650);
    }
    EXPECT_EQ(RowOf(doc, CellPar(1, 0)).format.cells[0].rightEdge, 2650);
  }
}

// The widths a column border drag gives, by mode: the next cell pays, the
// row grows (Shift), both sides scale and the outer edges stay (Ctrl), only
// the selected columns scale (Ctrl with a block selected).
TEST(ColumnWidthsTest, EachModeMovesTheEdgesItsOwnWay) {
  struct TCase {
    const char* name;
    std::vector<std::int32_t> edges;  // the left edge, then each cell's right edge
    std::int32_t border, delta;
    TColumnResizeMode mode;
    std::vector<std::pair<std::int32_t, std::int32_t>> selected;
    std::vector<std::int32_t> expected;
  };
  const TCase cases[] = {
      {"the next cell pays", {0, 1000, 2000, 3000}, 1000, 200, kResizeNextCell, {},
       {0, 1200, 2000, 3000}},
      {"the row's left edge", {0, 1000, 2000, 3000}, 0, -300, kResizeNextCell, {},
       {-300, 1000, 2000, 3000}},
      {"Shift moves every edge right of the border", {0, 1000, 2000, 3000}, 1000, 200,
       kResizeShiftRow, {}, {0, 1200, 2200, 3200}},
      {"Ctrl scales both sides", {0, 1000, 2000, 3000}, 1000, 200, kResizeScale, {},
       {0, 1200, 2100, 3000}},
      {"Ctrl scales the selected columns only", {0, 1000, 2000, 3000, 4000}, 1000, 200,
       kResizeScaleSelected, {{1000, 2000}, {3000, 4000}}, {0, 1200, 2100, 3100, 4000}},
      {"Ctrl at the last edge scales the left side", {0, 1000, 3000}, 3000, -1000, kResizeScale,
       {}, {0, 667, 2000}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TRowFormat format;
    format.leftEdge = c.edges[0];
    format.cellCount = static_cast<std::int32_t>(c.edges.size() - 1);
    for (std::size_t i = 1; i < c.edges.size(); ++i) format.cells[i - 1].rightEdge = c.edges[i];
    std::vector<TRowFormat> formats{format};
    ComputeColumnWidths(formats, c.border, c.delta, c.mode, {c.selected});
    std::vector<std::int32_t> edges{formats[0].leftEdge};
    for (std::int32_t i = 0; i < formats[0].CellCount(); ++i) {
      edges.push_back(formats[0].cells[static_cast<std::size_t>(i)].rightEdge);
    }
    EXPECT_EQ(edges, c.expected);
  }
}

// Shift and Ctrl column drags under the mouse, and the rows a selected
// block and a vertical merge let a border drag change.
TEST_F(TableMouseTest, ColumnBorderDragsByModeAndSelection) {
  struct TCase {
    const char* name;
    Qt::KeyboardModifiers keys;
    bool selectFirstRow;  // its first two cells
    bool mergeSecondColumn;  // the first row's second cell covers the one below
    std::vector<std::int32_t> rightEdges;  // of each row's three cells after a drag of 40 pixels
    std::vector<bool> rowsChanged;
  };
  // 40 pixels are 600 twips; each cell is 2000 twips wide.
  const TCase cases[] = {
      {"plain", {}, false, false, {2600, 4000, 6000}, {true, true, true}},
      {"Shift grows the rows", Qt::ShiftModifier, false, false, {2600, 4600, 6600},
       {true, true, true}},
      {"Ctrl keeps the outer edges", Qt::ControlModifier, false, false, {2600, 4300, 6000},
       {true, true, true}},
      {"a selected block limits the rows", {}, true, false, {2600, 4000, 6000},
       {true, false, false}},
      {"a merge takes the row below along", {}, true, true, {2600, 4000, 6000},
       {true, true, false}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TDoc& doc = OpenBuilt([&c](TDoc& built) {
      BuildTable(built);
      if (c.mergeSecondColumn) {
        auto& top = built.TableRows[0]->format.cells[1];
        top.merged = top.mergeStart = 1;
        built.TableRows[1]->format.cells[1].merged = 1;
      }
    });
    if (c.selectFirstRow) {
      SelectRange(doc, {MakePos(CellPar(0, 0), 0), CellRange(doc, CellPar(0, 1)).end}, 0);
    }
    const QRect cell = CellRect(0, 0);
    const QPoint border(cell.x() + cell.width(), cell.center().y());
    Drag(border, border + QPoint(40, 0), c.keys);
    for (int r = 0; r < 3; ++r) {
      SCOPED_TRACE(r);
      const TRowFormat& format = RowOf(doc, CellPar(r, 0)).format;
      for (int i = 0; i < 3; ++i) {
        const std::int32_t expected = c.rowsChanged[static_cast<std::size_t>(r)]
                                          ? c.rightEdges[static_cast<std::size_t>(i)]
                                          : 2000 * (i + 1);
        EXPECT_NEAR(format.cells[static_cast<std::size_t>(i)].rightEdge, expected, 20) << i;
      }
    }
  }
}

// While a border is dragged a dotted line inverts the page under it: three
// dots in every eight pixels.
TEST_F(TableMouseTest, ADraggedBorderShowsADottedLine) {
  TDoc& doc = OpenTable();
  const QRect cell = CellRect(1, 0);
  const QPoint border(cell.x() + cell.width(), cell.center().y());
  Press(border);
  MoveTo(border + QPoint(20, 0));
  MoveTo(border + QPoint(40, 0));
  form_->repaint();
  const QImage image = form_->grab().toImage();
  const int x = LayoutOf(doc).TableDragLine.left - ViewOf(doc).ViewOrigin.x;
  // In the white top margin of the first page.
  const int top = Pages(doc).front()->ViewRect.top - ViewOf(doc).ViewOrigin.y;
  int dark = 0;
  for (int y = top + 16; y < top + 56; ++y) dark += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
  EXPECT_EQ(dark, 15);
  Release(border + QPoint(40, 0));
}

// The bottom of a cell merged over two rows is the second row's bottom:
// dragging it sets that row's height and leaves the first row's alone.
TEST_F(TableMouseTest, TheBottomOfAMergedCellSetsItsLastRowsHeight) {
  TDoc& doc = OpenBuilt([](TDoc& built) {
    BuildTable(built);
    auto& top = built.TableRows[0]->format.cells[1];
    top.merged = top.mergeStart = 1;
    built.TableRows[1]->format.cells[1].merged = 1;
  });
  const QRect merged = CellRect(0, 1);
  const QRect below = CellRect(1, 0);
  ASSERT_NEAR(merged.y() + merged.height(), below.y() + below.height(), 2) << "spans two rows";
  const QPoint bottom(merged.center().x(), merged.y() + merged.height());
  Drag(bottom, bottom + QPoint(0, 30));
  EXPECT_EQ(RowOf(doc, CellPar(0, 0)).format.height, 0);
  EXPECT_NEAR(RowOf(doc, CellPar(1, 0)).format.height, (below.height() + 30) * 15, 40);
}

// Clicks on list numbers: one paragraph, the list's paragraphs of a level
// (double click), the whole list (triple click), Ctrl adding or removing
// one, and a click in an ordinary selection taking its list paragraphs.
TEST_F(TableMouseTest, ListNumbersSelectParagraphsOfTheirList) {
  TDoc& doc = OpenBuilt([](TDoc& built) {
    built.ListDefs.push_back(NewAutoList());
    built.ListDefs.push_back(NewAutoList());
    const TAutoList& list = *built.ListDefs[0];
    const TAutoList& other = *built.ListDefs[1];
    // Paragraph: list, level.
    const std::pair<const TAutoList*, int> items[] = {{&list, 0},    {&list, 1},  {&list, 0},
                                                      {nullptr, 0}, {&list, 0}, {&other, 0}};
    for (std::size_t i = 0; i < std::size(items); ++i) {
      TPar& par = i == 0 ? built.Par(0) : built.AppendPar();
      par.AppendTag(kCharSize, 24);
      par.AppendText(u"item");
      par.AppendTag(kTagSpecialChar, kSpecialParMark);
      if (items[i].first) {
        SetAttr(par.format, kParList, items[i].first->Ref());
        SetAttr(par.format, kParListLevel, items[i].second);
      }
    }
  });
  const auto selected = [&doc]() {
    std::string out;
    for (std::int32_t p = 0; p < 6; ++p) {
      if (ParWhollySelected(doc, p)) out += std::to_string(p);
    }
    return out;
  };
  const auto at = [](std::int32_t p) { return MakePos(p, 0); };
  SelectListParagraphs(doc, at(2), kListSelectOne);
  EXPECT_EQ(selected(), "2");
  SelectListParagraphs(doc, at(0), kListSelectLevel);
  EXPECT_EQ(selected(), "024") << "level 0 of the first list";
  SelectListParagraphs(doc, at(4), kListSelectOne, 1);
  EXPECT_EQ(selected(), "0124") << "Ctrl adds";
  SelectListParagraphs(doc, at(2), kListSelectOne, 2);
  EXPECT_EQ(selected(), "014") << "and takes out";
  Deselect(doc);
  SelectListParagraphs(doc, at(1), kListSelectList);
  EXPECT_EQ(selected(), "0124") << "every level, not the other list";

  ViewOf(doc).Paint.listNumbersSelected = false;
  Select(doc, 0, 2, 0, 1, 3);
  SelectListParagraphs(doc, at(1), kListSelectOne);
  EXPECT_EQ(selected(), "012") << "the list paragraphs of an ordinary selection";
}

TEST_F(DocMouseTest, DraggedTextMovesOrCopiesInOneUndoStep) {
  struct TCase {
    const char* name;
    Qt::KeyboardModifiers keys;
    std::u16string first, second;
    int ctrlMidDrag = 0;  // 1 Ctrl goes down once the drop caret shows, -1 it goes up
  };
  const TCase cases[] = {
      {"move", Qt::NoModifier, u"beta gamma delta", u"second alpha line of text"},
      {"copy with Ctrl", Qt::ControlModifier, u"alpha beta gamma delta",
       u"second alpha line of text"},
      {"Ctrl pressed mid-drag copies", Qt::NoModifier, u"alpha beta gamma delta",
       u"second alpha line of text", 1},
      {"Ctrl let go mid-drag moves", Qt::ControlModifier, u"beta gamma delta",
       u"second alpha line of text", -1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TDoc& doc = Open(kText);
    Select(doc, 0, 0, 0, 6, 0);
    const std::int32_t undoBefore = doc.UndoIndex;
    Press(At(0, 2), c.keys);
    MoveTo(At(0, 2) + QPoint(10, 0));
    MoveTo(At(1, 7));
    EXPECT_TRUE(form_->Mouse().Tracking() & kTrackDropCaretShown);
    EXPECT_FALSE(form_->Mouse().DragStatus().empty());
    Qt::KeyboardModifiers releaseKeys = c.keys;
    if (c.ctrlMidDrag > 0) {
      QTest::keyPress(form_, Qt::Key_Control);
      releaseKeys = Qt::ControlModifier;
    } else if (c.ctrlMidDrag < 0) {
      QTest::keyRelease(form_, Qt::Key_Control, Qt::ControlModifier);
      releaseKeys = Qt::NoModifier;
    }
    if (c.ctrlMidDrag != 0) {
      EXPECT_EQ(form_->Mouse().Pointer(), c.ctrlMidDrag > 0 ? kPointerDragCopy : kPointerDragMove);
    }
    Release(At(1, 7), releaseKeys);
    EXPECT_EQ(ParText(doc, 0), c.first);
    EXPECT_EQ(ParText(doc, 1), c.second);
    EXPECT_EQ(doc.UndoIndex, undoBefore + 1);
    doc.Undo();
    EXPECT_EQ(ParText(doc, 0), kText[0]);
    EXPECT_EQ(ParText(doc, 1), kText[1]);
  }
}

// A word moved away leaves one space between its neighbours while "Smart
// Cut && Paste" is on, and the two spaces that were around it while it is off.
TEST_F(DocMouseTest, AWordMovedAwayLeavesOneSpaceWithSmartCutAndPaste) {
  const struct {
    bool smart;
    std::u16string left;
  } cases[] = {
      {true, u"The lazy dog. my cat."},
      {false, u"The lazy dog.  my cat."},
  };
  const bool saved = ClipboardManager().Options.smartCutAndPaste;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.smart);
    ClipboardManager().Options.smartCutAndPaste = c.smart;
    TDoc& doc = Open({u"The lazy dog. Brown my cat.", u"second line of text"});
    Select(doc, 0, 14, 0, 19, 0);
    Press(At(0, 16));
    MoveTo(At(0, 16) + QPoint(10, 0));
    MoveTo(At(1, 6));
    Release(At(1, 6));
    EXPECT_EQ(ParText(doc, 0), c.left);
    EXPECT_NE(ParText(doc, 1).find(u"Brown"), std::u16string::npos) << Utf16ToUtf8(ParText(doc, 1));
  }
  ClipboardManager().Options.smartCutAndPaste = saved;
}

TEST_F(DocMouseTest, ADropOntoItselfOnlyCollapsesAndEscLeavesNothingDrawn) {
  TDoc& doc = Open(kText);
  Select(doc, 0, 0, 0, 10, 0);
  Press(At(0, 2));
  MoveTo(At(0, 2) + QPoint(10, 0));
  MoveTo(At(0, 7));
  Release(At(0, 7));
  EXPECT_EQ(ParText(doc, 0), kText[0]);
  EXPECT_EQ(Selected(), "");
  EXPECT_EQ(doc.Caret.offset, 7);

  // Esc in the middle of a drag: the window looks as it did before the drag.
  Select(doc, 0, 0, 0, 10, 0);
  form_->UpdateCaret();
  form_->repaint();
  const QImage before = form_->grab().toImage();
  Press(At(0, 2));
  MoveTo(At(0, 2) + QPoint(10, 0));
  MoveTo(At(1, 5));
  form_->repaint();
  EXPECT_NE(form_->grab().toImage(), before);  // the drop caret shows
  QTest::keyClick(form_, Qt::Key_Escape);
  EXPECT_EQ(form_->Mouse().Tracking(), 0u);
  Release(At(1, 5));
  EXPECT_EQ(ParText(doc, 1), kText[1]);
  form_->repaint();
  const QImage after = form_->grab().toImage();
  if (after != before) {
    before.save("/tmp/mouse-before.png");
    after.save("/tmp/mouse-after.png");
  }
  EXPECT_EQ(after, before);
}

// Text moved out to another document's window: the deletion here and the
// drop's insertion there undo and redo as one step from either side.
TEST_F(DocMouseTest, ATextMovedToAnotherDocumentUndoesInBoth) {
  InitHotKeyManager();
  InstallEditCommands();
  TDoc& doc = Open(kText);
  auto other = std::make_unique<TDoc>(true);
  other->InitNewDocument();
  DocFormOf(*other);
  ShowDocumentWindow(*other);
  SelectRange(doc, {MakePos(0, 6), MakePos(0, 10)}, 0);
  TDocMouse mouse(doc, *form_,
                  {.clearGoalColumn = {},
                   .dragStatus = {},
                   .dragOut =
                       [&other](TDoc&) {
                         const std::u16string text = u"beta";
                         PerformCommand(*other, dcTypeText, const_cast<std::u16string*>(&text), 0);
                         LastDropInsertion() = {other.get(), other->UndoList.back()->Id};
                         return true;
                       },
                   .runValueCommand = {},
                   .addPaletteFormat = {}});
  const QPoint inside = At(0, 8);
  mouse.Press(inside, {});
  mouse.Move(QPoint(-60, -60), Qt::LeftButton, {});
  EXPECT_EQ(ParText(doc, 0), u"alpha  gamma delta");
  EXPECT_EQ(ParText(*other, 0), u"beta");
  doc.Undo();
  EXPECT_EQ(ParText(doc, 0), kText[0]);
  EXPECT_EQ(ParText(*other, 0), u"") << "the drop is undone with the deletion";
  other->Redo();
  EXPECT_EQ(ParText(doc, 0), u"alpha  gamma delta") << "and redone with it";
  EXPECT_EQ(ParText(*other, 0), u"beta");
}

using uitest::AddShape;

// A shape's rectangle in window pixels.
QRect ShapeInWindow(TDoc& doc, const TShape& shape) {
  const TBoxRect r = ShapeViewRect(doc, *Pages(doc).front(), shape);
  return QRect(QPoint(r.left - ViewOf(doc).ViewOrigin.x, r.top - ViewOf(doc).ViewOrigin.y),
               QPoint(r.right - 1 - ViewOf(doc).ViewOrigin.x, r.bottom - 1 - ViewOf(doc).ViewOrigin.y));
}

// Press, move and release sequences over a floating shape: a click selects
// it, a drag moves it and a handle resizes it, one undo step each; a move
// under the drag distance, or Esc, changes nothing and leaves no frame.
TEST_F(DocMouseTest, FloatingShapesAreSelectedMovedAndResizedInOneUndoStepEach) {
  struct TCase {
    const char* name;
    bool selectedFirst;
    bool onHandle;  // the bottom-right handle, else the middle
    QPoint by;
    bool escape;
    int steps;  // undo steps made
    bool moves, grows;
  };
  const TCase cases[] = {
      {"click selects", false, false, {0, 0}, false, 0, false, false},
      {"under the drag distance", false, false, {1, 1}, false, 0, false, false},
      {"drag moves", false, false, {30, 20}, false, 1, true, false},
      {"handle resizes", true, true, {20, 10}, false, 1, false, true},
      {"Esc mid-drag", false, false, {30, 20}, true, 0, false, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TDoc& doc = Open(kText);
    TShape& shape = AddShape(doc);
    if (c.selectedFirst) doc.SelectedShapes = {&shape};
    form_->repaint();
    const TShapeRect before = shape.placedRect;
    const std::int32_t undoBefore = doc.UndoIndex;
    const QRect r = ShapeInWindow(doc, shape);
    const QPoint from = c.onHandle ? r.bottomRight() : r.center();
    Press(from);
    MoveTo(from + c.by / 2);
    MoveTo(from + c.by);
    if (c.escape) {
      EXPECT_TRUE(form_->Mouse().Shapes().FrameShown());
      QTest::keyClick(form_, Qt::Key_Escape);
      EXPECT_FALSE(form_->Mouse().Shapes().FrameShown());
    }
    Release(from + c.by);
    EXPECT_FALSE(form_->Mouse().Shapes().FrameShown());
    EXPECT_EQ(doc.SelectedShapes, std::vector<TShape*>{&shape});
    EXPECT_EQ(doc.UndoIndex, undoBefore + c.steps);
    const TShapeRect after = shape.placedRect;
    EXPECT_EQ(after.left > before.left, c.moves);
    EXPECT_EQ(after.top > before.top, c.moves);
    EXPECT_EQ(after.Width() > before.Width(), c.grows);
    EXPECT_EQ(after.Height() > before.Height(), c.grows);
    if (c.grows) {
      EXPECT_EQ(after.left, before.left) << "the top-left corner stays";
    }
    if (c.steps > 0) {
      doc.Undo();
      Paginate(doc, 0, 0x7FFFFFFF);
      EXPECT_EQ(shape.placedRect, before);
    }
  }
}

// A handle dragged on one of several selected shapes resizes each of them
// by the same factors, on the handle's side, in one undo step.
TEST_F(DocMouseTest, AHandleResizesEverySelectedShapeByTheSameFactors) {
  TDoc& doc = Open(kText);
  TShape& dragged = AddShape(doc, {720, 0, 2160, 1440});
  TShape& other = AddShape(doc, {4320, 0, 5040, 720});
  doc.SelectedShapes = {&dragged, &other};
  form_->repaint();
  const TShapeRect before = dragged.placedRect, otherBefore = other.placedRect;
  const std::int32_t undoBefore = doc.UndoIndex;
  const QPoint from = ShapeInWindow(doc, dragged).bottomRight();
  // Half the shape's size again, right and down.
  const QPoint by(ShapeInWindow(doc, dragged).width() / 2, ShapeInWindow(doc, dragged).height() / 2);
  Press(from);
  MoveTo(from + by / 2);
  MoveTo(from + by);
  Release(from + by);
  EXPECT_EQ(doc.UndoIndex, undoBefore + 1);
  const auto near = [](std::int32_t value, std::int32_t expected) {
    return std::abs(value - expected) <= 20;
  };
  EXPECT_TRUE(near(dragged.placedRect.Width(), before.Width() * 3 / 2)) << dragged.placedRect.Width();
  EXPECT_TRUE(near(other.placedRect.Width(), otherBefore.Width() * 3 / 2))
      << other.placedRect.Width();
  EXPECT_TRUE(near(other.placedRect.Height(), otherBefore.Height() * 3 / 2))
      << other.placedRect.Height();
  EXPECT_EQ(other.placedRect.left, otherBefore.left) << "the handle's opposite corner stays";
  EXPECT_EQ(other.placedRect.top, otherBefore.top);
  doc.Undo();
  Paginate(doc, 0, 0x7FFFFFFF);
  EXPECT_EQ(other.placedRect, otherBefore);
}

// A shape dragged beside other text takes its anchor along, to the
// paragraph on the page it is dropped on: one undo step puts both back.
TEST_F(DocMouseTest, AMovedShapeTakesItsAnchorToTheTextItIsDroppedBeside) {
  std::vector<std::u16string> paragraphs;
  for (int i = 0; i < 80; ++i) paragraphs.push_back(u"line " + std::u16string(1, u'a' + i % 26));
  struct TCase {
    const char* name;
    bool otherPage;  // else a few lines lower on the same page
  };
  const TCase cases[] = {{"a few lines lower", false}, {"onto the next page", true}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Tall enough to show the first page and the top of the second.
    TDoc& doc = Open(paragraphs, 700, 1400);
    TShape& shape = AddShape(doc);
    ASSERT_GE(Pages(doc).size(), 2u);
    form_->repaint();
    const TPar* anchorBefore = shape.paragraph;
    const QRect r = ShapeInWindow(doc, shape);
    const QPoint from = r.center();
    const QPoint to = c.otherPage ? QPoint(from.x(), Pages(doc)[1]->ViewRect.top + 250 -
                                                         ViewOf(doc).ViewOrigin.y)
                                  : from + QPoint(0, 120);
    const std::int32_t undoBefore = doc.UndoIndex;
    Press(from);
    MoveTo(from + QPoint(0, 8));
    MoveTo(to);
    EXPECT_EQ(form_->Mouse().Pointer(), kPointerShapeMove);
    Release(to);
    EXPECT_EQ(doc.UndoIndex, undoBefore + 1);
    ASSERT_NE(shape.paragraph, anchorBefore) << "the anchor moved";
    const std::int32_t firstOfPage2 = Pages(doc)[1]->FirstLine(kNoStories)->paragraph->Index();
    EXPECT_EQ(shape.paragraph->Index() >= firstOfPage2, c.otherPage);
    TPage* page = nullptr;
    for (TPage* p : Pages(doc)) {
      if (std::find(p->Shapes.begin(), p->Shapes.end(), &shape) != p->Shapes.end()) page = p;
    }
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->PageIndex, c.otherPage ? 1 : 0);
    doc.Undo();
    Paginate(doc, 0, 0x7FFFFFFF);
    EXPECT_EQ(shape.paragraph, anchorBefore);
  }
}

// Tab and Shift+Tab step through the page's shapes by top, then left,
// round the page when no other page has shapes.
TEST_F(DocMouseTest, TabAndShiftTabStepThroughTheShapesInReadingOrder) {
  TDoc& doc = Open(kText);
  TShape& lower = AddShape(doc, {0, 2880, 1440, 4320});
  TShape& right = AddShape(doc, {4320, 0, 5760, 1440});
  TShape& left = AddShape(doc, {720, 0, 2160, 1440});
  doc.SelectedShapes = {&left};
  const std::pair<Qt::KeyboardModifiers, TShape*> steps[] = {
      {Qt::NoModifier, &right},    {Qt::NoModifier, &lower},   {Qt::NoModifier, &left},
      {Qt::ShiftModifier, &lower}, {Qt::ShiftModifier, &right},
  };
  for (const auto& [modifiers, expected] : steps) {
    QTest::keyClick(form_, Qt::Key_Tab, modifiers);
    EXPECT_EQ(doc.SelectedShapes, std::vector<TShape*>{expected});
  }
  EXPECT_EQ(ParText(doc, 0), kText[0]) << "no tab typed";
}

// Arrows with shapes selected and no text selected: a move of 20 twips per
// press, 160 once the key has been held more than two seconds; Shift
// resizes on both sides in proportion, not beyond the smallest size. Each
// press is one undo step; a read-only document refuses.
TEST_F(DocMouseTest, ArrowsNudgeAndResizeTheSelectedShapes) {
  struct TCase {
    const char* name;
    std::array<std::int32_t, 4> floatRect;
    int key;
    bool shift;
    std::int64_t heldMs;  // since the run's first press
    TShapeRect change;    // added to left, top, right, bottom
    bool readOnly = false;
  };
  using namespace platform;
  const TCase cases[] = {
      {"Right moves", {720, 0, 2160, 1440}, kVkRight, false, 0, {20, 0, 20, 0}},
      {"Up moves", {720, 720, 2160, 2160}, kVkUp, false, 0, {0, -20, 0, -20}},
      {"held long moves fast", {720, 0, 2160, 1440}, kVkLeft, false, 2500, {-160, 0, -160, 0}},
      {"Shift+Up grows in proportion", {720, 720, 3600, 2160}, kVkUp, true, 0,
       {-40, -20, 40, 20}},
      {"Shift+Down at the smallest size", {720, 720, 1100, 1100}, kVkDown, true, 0, {}},
      {"read-only", {720, 0, 2160, 1440}, kVkRight, false, 0, {}, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TScriptedUserInterfaceScope ui;
    TDoc& doc = Open(kText);
    TShape& shape = AddShape(doc, c.floatRect);
    doc.SelectedShapes = {&shape};
    doc.SetFlag(kFlagOpenedReadOnly, c.readOnly);
    std::int64_t now = 1000;
    TDocKeyboard keys(doc, {.mouseBusy = {},
                            .cancelMouseOperation = {},
                            .restoreCaret = {},
                            .runCommand = {},
                            .tickMs = [&now] { return now; },
                            .typingPopupKey = {},
                            .openFastNavigation = {}});
    const TShapeRect before = shape.placedRect;
    const std::int32_t undoBefore = doc.UndoIndex;
    const std::uint32_t shift = c.shift ? std::uint32_t{kShiftKey} : 0u;
    if (c.heldMs > 0) {
      // The run's first press, undone so only the last one is measured.
      ASSERT_TRUE(keys.KeyDown(c.key, shift));
      doc.Undo();
      now += c.heldMs;
    }
    EXPECT_TRUE(keys.KeyDown(c.key, shift));
    keys.KeyUp(c.key);
    const TShapeRect expected{before.left + c.change.left, before.top + c.change.top,
                              before.right + c.change.right, before.bottom + c.change.bottom};
    EXPECT_EQ(shape.placedRect, expected);
    const bool changed = !(expected == before);
    EXPECT_EQ(doc.UndoIndex, undoBefore + (changed ? 1 : 0));
    EXPECT_EQ(ui->asked.size(), c.readOnly ? 1u : 0u);
    if (changed) {
      doc.Undo();
      Paginate(doc, 0, 0x7FFFFFFF);
      EXPECT_EQ(shape.placedRect, before);
    }
  }
}

// The wrap outline of a tight picture under the mouse: a point dragged, a
// point deleted with Ctrl, a point inserted on an edge; one undo step each,
// and an outline of three points keeps them.
TEST_F(DocMouseTest, WrapPointsAreDraggedDeletedAndInserted) {
  using TPolygon = std::vector<std::pair<std::int32_t, std::int32_t>>;
  const TPolygon square{{21600, 0}, {21600, 21600}, {0, 21600}, {0, 0}};
  const TPolygon triangle{{21600, 0}, {21600, 21600}, {0, 21600}};
  struct TCase {
    const char* name;
    TPolygon before;
    bool onEdge;  // the left edge's middle, else the top-right point
    Qt::KeyboardModifiers keys;
    QPoint by;
    std::size_t points;
    int steps;
  };
  const TCase cases[] = {
      {"drag a point", square, false, Qt::NoModifier, {-20, 20}, 4, 1},
      {"Ctrl deletes a point", square, false, Qt::ControlModifier, {0, 0}, 3, 1},
      {"three points stay", triangle, false, Qt::ControlModifier, {0, 0}, 3, 0},
      {"a point inserted on an edge", square, true, Qt::NoModifier, {20, 0}, 5, 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TDoc& doc = Open(kText);
    TShape& shape = AddShape(doc);
    shape.props.wrapType = kWrapTight;
    shape.props.wrapPolygon = c.before;
    doc.SelectedShapes = {&shape};
    ViewOf(doc).EditedShape = &shape;
    const std::int32_t undoBefore = doc.UndoIndex;
    const QRect r = ShapeInWindow(doc, shape);
    const QPoint from =
        c.onEdge ? QPoint(r.left(), r.center().y()) : QPoint(r.right() + 1, r.top());
    Press(from, c.keys);
    MoveTo(from + c.by / 2, c.keys);
    MoveTo(from + c.by, c.keys);
    Release(from + c.by, c.keys);
    EXPECT_EQ(shape.props.wrapPolygon.size(), c.points);
    EXPECT_EQ(doc.UndoIndex, undoBefore + c.steps);
    if (c.name == std::string("drag a point")) {
      EXPECT_LT(shape.props.wrapPolygon.front().first, 21600);
      EXPECT_GT(shape.props.wrapPolygon.front().second, 0);
    }
    if (c.onEdge) {
      EXPECT_GT(shape.props.wrapPolygon[3].first, 0) << "between the edge's two points";
    }
    if (c.steps > 0) {
      doc.Undo();
      EXPECT_EQ(shape.props.wrapPolygon, c.before);
    }
  }
}

TDocHitInfo HitAtPoint(TDoc& doc, QPoint point) {
  TDocHitInfo hit;
  HitTest(doc, point.x(), point.y(), hit, kNoStories);
  return hit;
}

// The anchor mark of a selected shape dragged to a later paragraph moves
// the shape's anchor there in one undo step; a drag under the drag
// distance, or Esc, leaves the anchor where it was and the mark beside it.
TEST_F(DocMouseTest, DraggingTheAnchorMarkMovesTheShapesAnchor) {
  struct TCase {
    const char* name;
    bool far, escape;
    std::int32_t anchor;  // the anchor paragraph after the drag
    int steps;
  };
  const TCase cases[] = {
      {"to the third paragraph", true, false, 2, 1},
      {"under the drag distance", false, false, 0, 0},
      {"Esc mid-drag", true, true, 0, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TDoc& doc = Open(kText);
    TShape& shape = AddShape(doc);
    doc.SelectedShapes = {&shape};
    form_->repaint();
    TPage& page = *Pages(doc).front();
    TBoxRect mark;
    ASSERT_TRUE(UpdateAnchorMark(page, mark));
    const QPoint from((mark.left + mark.right) / 2 - ViewOf(doc).ViewOrigin.x,
                      (mark.top + mark.bottom) / 2 - ViewOf(doc).ViewOrigin.y);
    ASSERT_TRUE(HitAtPoint(doc, from).OnAnchorMark);
    const TBoxRect third = LineViewRect(*doc.Par(2).lines.front());
    const QPoint to = c.far ? QPoint(from.x(), (third.top + third.bottom) / 2 - ViewOf(doc).ViewOrigin.y)
                            : from + QPoint(1, 1);
    const std::int32_t undoBefore = doc.UndoIndex;
    Press(from);
    MoveTo((from + to) / 2);
    MoveTo(to);
    if (c.far) {
      // The mark follows the drag.
      EXPECT_EQ(AnchorDrag().paragraph, 2);
    }
    if (c.escape) QTest::keyClick(form_, Qt::Key_Escape);
    Release(to);
    EXPECT_EQ(AnchorDrag().document, nullptr);
    Paginate(doc, 0, 0x7FFFFFFF);
    ASSERT_NE(shape.paragraph, nullptr);
    EXPECT_EQ(shape.paragraph->Index(), c.anchor);
    EXPECT_EQ(doc.UndoIndex, undoBefore + c.steps);
    EXPECT_EQ(doc.SelectedShapes, std::vector<TShape*>{&shape});
    if (c.steps > 0) {
      doc.Undo();
      Paginate(doc, 0, 0x7FFFFFFF);
      EXPECT_EQ(shape.paragraph->Index(), 0);
    }
  }
}

// A selected in-line picture an inch square at the end of the first
// paragraph, laid out and shown.
TShape& AddInlinePicture(TDoc& doc) {
  doc.Shapes.push_back(std::make_unique<TShape>());
  TShape& shape = *doc.Shapes.back();
  shape.props.naturalWidth = shape.props.naturalHeight = 1440;
  TPar& par = doc.Par(0);
  const std::int32_t at = par.length - 1;
  InsertFormatChange(par.content, par.CharStreamOffset(at), kTagShape, shape.Ref());
  par.length += 1;
  par.flags &= static_cast<std::uint16_t>(~kParFormatsResolved);
  DiscardLayout(doc);
  Paginate(doc, 0, 0x7FFFFFFF);
  UpdateViewLayout(doc);
  TDocRange picture;
  MakeParRange(picture, 0, at, at + 1);
  SelectRange(doc, picture, 0);
  return shape;
}

// The bottom-right handle of a selected in-line picture resizes it in one
// undo step, a dotted frame and the size in percent shown while the mouse
// drags; Esc takes the frame away and changes nothing.
TEST_F(DocMouseTest, AnInlinePictureIsResizedByItsHandle) {
  for (const bool escape : {false, true}) {
    SCOPED_TRACE(escape ? "Esc" : "drag");
    TDoc& doc = Open(kText);
    TShape& shape = AddInlinePicture(doc);
    form_->repaint();
    const TDocHitInfo inside = HitAtPoint(doc, At(0, doc.Par(0).length - 2, 5));
    ASSERT_TRUE(inside.OnInlineObject);
    const TBoxRect r = inside.InlineRect;
    const QPoint from(r.right - 2 - ViewOf(doc).ViewOrigin.x, r.bottom - 2 - ViewOf(doc).ViewOrigin.y);
    const TDocHitInfo hit = HitAtPoint(doc, from);
    ASSERT_EQ(hit.ObjectHandle, 8);
    ASSERT_EQ(hit.InlineShape, &shape);
    const std::int32_t undoBefore = doc.UndoIndex;
    Press(from);
    MoveTo(from + QPoint(10, 5));
    MoveTo(from + QPoint(20, 10));
    EXPECT_TRUE(form_->Mouse().Shapes().FrameShown());
    EXPECT_EQ(form_->Mouse().DragStatus().rfind("Picture size: 1", 0), 0u)
        << form_->Mouse().DragStatus();
    if (escape) {
      QTest::keyClick(form_, Qt::Key_Escape);
      EXPECT_FALSE(form_->Mouse().Shapes().FrameShown());
    }
    Release(from + QPoint(20, 10));
    EXPECT_FALSE(form_->Mouse().Shapes().FrameShown());
    EXPECT_EQ(doc.UndoIndex, undoBefore + (escape ? 0 : 1));
    EXPECT_EQ(shape.props.scaleX > 100, !escape);
    EXPECT_EQ(shape.props.scaleY > 100, !escape);
    if (!escape) {
      doc.Undo();
      EXPECT_EQ(shape.props.scaleX, 100);
      EXPECT_EQ(shape.props.scaleY, 100);
    }
  }
}

TEST_F(DocMouseTest, AutoscrollWaitsForATextDragButNotForASelection) {
  std::vector<std::u16string> lines(60, u"line of text");
  TDoc& doc = Open(lines, 700, 300);
  TDocMouse& mouse = form_->Mouse();
  std::int64_t now = 1000;
  mouse.clock = [&now] { return now; };
  const QPoint below(200, form_->DocAreaHeight() + 10);
  ASSERT_TRUE(form_->rect().contains(below));
  struct TCase {
    const char* name;
    bool textDrag;
    std::vector<int> steps;  // the scroll of each tick, 50 ms apart
  };
  // 10 pixels past the bottom lie 26 past the inner margin: 5/9 of it is 14.
  const TCase cases[] = {
      {"text drag", true, {0, 0, 0, 0, 14, 14}},
      {"selection drag", false, {14, 14, 14, 14, 14}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScrollTo(doc, {0, 0});
    SetCaret(doc, MakePos(0, 0), kCaretCollapseSelection);
    if (c.textDrag) Select(doc, 0, 0, 0, 4, 0);
    Press(At(0, 2));
    MoveTo(At(0, 2) + QPoint(10, 0));
    MoveTo(below);
    EXPECT_TRUE(mouse.AutoScrollArmed());
    for (const int step : c.steps) {
      const std::int32_t y = ViewOf(doc).ViewOrigin.y;
      mouse.AutoScrollTick();
      EXPECT_EQ(ViewOf(doc).ViewOrigin.y - y, step);
      now += 50;
    }
    QTest::keyClick(form_, Qt::Key_Escape);
    EXPECT_FALSE(mouse.AutoScrollArmed());
    Release(below);
    EXPECT_EQ(ParText(doc, 0), lines[0]);
  }
}

TEST_F(DocMouseTest, TheMiddleButtonScrollsByATwentiethOfItsOffset) {
  std::vector<std::u16string> lines(60, u"line of text");
  TDoc& doc = Open(lines, 700, 300);
  TDocMouse& mouse = form_->Mouse();
  const QPoint origin(300, 100);
  QTest::mousePress(form_, Qt::MiddleButton, {}, origin);
  EXPECT_TRUE(mouse.Tracking() & kTrackWheelScrolling);
  QMouseEvent move(QEvent::MouseMove, origin + QPoint(0, 60), form_->mapToGlobal(origin),
                   Qt::NoButton, Qt::MiddleButton, Qt::NoModifier);
  QApplication::sendEvent(form_, &move);
  EXPECT_EQ(mouse.Pointer(), 37);
  const std::int32_t y = ViewOf(doc).ViewOrigin.y;
  mouse.WheelScrollTick();
  mouse.WheelScrollTick();
  EXPECT_EQ(ViewOf(doc).ViewOrigin.y - y, 6);
  QTest::mouseRelease(form_, Qt::MiddleButton, {}, origin + QPoint(0, 60));
  EXPECT_EQ(mouse.Tracking(), 0u);
}

}  // namespace
}  // namespace qm
