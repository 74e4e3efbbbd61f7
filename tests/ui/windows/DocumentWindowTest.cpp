// The document window driven as a user drives it, off screen: keys with
// their modifiers moving the caret and the selection, the Esc chain, a
// read-only document refusing every change, typed characters and their undo
// steps, Alt codes against iconv's code pages, an input method's pre-edit
// and commit, the caret and the focus, the view mode an activated window
// leaves as the default, and the close question.
#include "ui/windows/DocumentWindow.h"
#include "ui/ShownDocument.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStyleHints>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>
#include <iconv.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/AttrAccess.h"
#include "core/Formats.h"
#include "core/settings/ConfigMan.h"
#include "core/text/Unicode.h"
#include "document/ContentStream.h"
#include "document/Operations.h"
#include "document/Paragraph.h"
#include "document/Sections.h"
#include "document/Shapes.h"
#include "document/StateFlags.h"
#include "document/TableRows.h"
#include "editing/HeaderFooterEditing.h"
#include "editing/Typing.h"
#include "layout/Boxes.h"
#include "layout/CaretAndScroll.h"
#include "layout/CaretMovement.h"
#include "layout/LineLayout.h"
#include "layout/Pagination.h"
#include "layout/SelectionQueries.h"
#include "layout/SelectionState.h"
#include "layout/ViewGeometry.h"
#include "layout/ViewModes.h"
#include "platform/gui/KeyCodes.h"
#include "support/ScriptedCommandContext.h"
#include "support/ScriptedUserInterface.h"
#include "support/TestServices.h"
#include "ui/commands/CommandContext.h"
#include "ui/commands/CommandRoutines.h"
#include "ui/windows/DocClosing.h"
#include "ui/input/DocKeys.h"
#include "ui/commands/EditCommands.h"
#include "ui/input/HotKeys.h"
#include "ui/input/InputMethodText.h"
#include "ui/TableFixture.h"
#include "ui/input/TypedChars.h"
#include "ui/windows/TypedCharOverlay.h"

namespace qm {
namespace {

using testing::TScriptedUserInterfaceScope;

using uitest::ParText;

// A document in a window of its own, shown, active and focused.
class DocumentWindowTest : public testing::TWithTestServices, public ::testing::Test {
 protected:
  // The factory replaced here is kept in savedFactory_ and put back by the destructor, since it is
  // shared by the whole process. The hot keys and the edit commands must be installed before a
  // test sends keys, because keys such as Ctrl+Z reach the document through them.
  DocumentWindowTest() : savedFactory_(SetWindowFactory(MakeDocFormFactory(nullptr))) {
    InitHotKeyManager();
    InstallEditCommands();
  }
  ~DocumentWindowTest() override {
    // The last key's modifiers stay what the application believes is held
    // (Close All keeps the target while Ctrl is): let them go.
    if (document_ && form_ && DocFormOf(*document_) == form_) QTest::keyRelease(form_, Qt::Key_Control);
    // The document goes first, while the factory its window came from is still installed. The
    // services are then emptied because a test may have filled them with lambdas that refer to its
    // own local variables.
    document_.reset();
    SetDocFormServices({});
    SetWindowFactory(std::move(savedFactory_));
  }

  // Builds one paragraph per string. The first string goes into the paragraph a new document
  // already has, the others are appended, and each ends in a paragraph mark. Tags take no caret
  // offset, so for a text of 22 characters offset 22 is the place just before the mark.
  TDoc& Open(const std::vector<std::u16string>& paragraphs, int width = 700, int height = 500) {
    return OpenBuilt(
        [&paragraphs](TDoc& doc) {
          for (std::size_t i = 0; i < paragraphs.size(); ++i) {
            TPar& par = i == 0 ? doc.Par(0) : doc.AppendPar();
            par.AppendTag(kCharSize, 24);
            par.AppendText(paragraphs[i]);
            par.AppendTag(kTagSpecialChar, kSpecialParMark);
          }
        },
        width, height);
  }

  // A shown document whose paragraphs `build` makes.
  TDoc& OpenBuilt(const std::function<void(TDoc&)>& build, int width = 700, int height = 500) {
    // The previous document is destroyed before the new one is made, so a reference returned by an
    // earlier Open or OpenBuilt is dead from here on, and form_ is set anew below. The content is
    // built before InitNewDocument and before the window shows it.
    document_.reset();
    document_ = std::make_unique<TDoc>(true);
    TDoc& doc = *document_;
    build(doc);
    doc.InitNewDocument();
    form_ = uitest::ShowAsActiveDocument(doc, context_, width, height);
    return doc;
  }

  // The position is laid out first because LayOutToPos fills in its line and page hints; the caret
  // is then set with those hints and any selection is dropped. Tests use this between cases to
  // start from a known state without opening a new document.
  void Caret(std::int32_t paragraph, std::int32_t offset) {
    TDocPos position = MakePos(paragraph, offset);
    LayOutToPos(*document_, position, false);
    SetCaret(*document_, position, kCaretCollapseSelection);
    // As a click does, the caret placed forgets the column of earlier keys.
    form_->Keyboard().goal.Clear();
  }

  void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(form_, key, modifiers);
  }

  // A key event carrying text, as a keyboard layout or xdotool sends it.
  void TypeKey(const QString& text, Qt::Key key = Qt::Key_unknown) {
    // The event is sent straight to the window and handled before sendEvent returns, so a test can
    // look at the document right after the call. QTest::keyClick would derive the text from the
    // key, whereas here the text may be something no single key stands for, such as a surrogate
    // pair.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(form_, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(form_, &release);
  }

  // One event carries both the pre-edit text and the committed text. A null commit leaves the
  // event with its pre-edit alone; an empty pre-edit with a null commit therefore ends a
  // composition without inserting anything.
  void InputMethod(const QString& preedit, const QString& commit) {
    QInputMethodEvent event(preedit, {});
    if (!commit.isNull()) event.setCommitString(commit);
    QApplication::sendEvent(form_, &event);
  }

  TDoc& Doc() { return *document_; }

  testing::TScriptedCommandContextScope context_;
  std::unique_ptr<TDoc> document_;
  TDocForm* form_ = nullptr;

 private:
  std::unique_ptr<IWindowFactory> savedFactory_;
};

// ---- Keys, caret and selection ----

struct TKeyCase {
  const char* name;
  TDocPos from;
  Qt::Key key;
  Qt::KeyboardModifiers modifiers;
  TDocPos caret;
  // The selected range afterwards; none when nothing is selected.
  std::optional<std::pair<TDocPos, TDocPos>> selected;
};

TEST_F(DocumentWindowTest, KeysWithModifiersMoveTheCaretAndTheSelection) {
  const auto at = [](std::int32_t p, std::int32_t o) { return MakePos(p, o); };
  const Qt::KeyboardModifiers none = Qt::NoModifier, shift = Qt::ShiftModifier,
                              ctrl = Qt::ControlModifier;
  // In "alpha beta gamma delta" the word beta covers offsets 6 to 9 and the mark stands at 22.
  // Ctrl+Right from 0 therefore goes to 6, Ctrl+Left from inside beta goes back to 6, and Right at
  // 22 crosses the mark to the next paragraph, or stays where there is none.
  const TKeyCase cases[] = {
      {"Home", at(0, 7), Qt::Key_Home, none, at(0, 0), {}},
      {"End stops before the mark", at(0, 7), Qt::Key_End, none, at(0, 22), {}},
      {"Ctrl+Home", at(2, 5), Qt::Key_Home, ctrl, at(0, 0), {}},
      {"Ctrl+End", at(0, 3), Qt::Key_End, ctrl, at(2, 22), {}},
      {"Left at a paragraph start", at(1, 0), Qt::Key_Left, none, at(0, 22), {}},
      {"Right before a mark", at(0, 22), Qt::Key_Right, none, at(1, 0), {}},
      {"Right at the story's end", at(2, 22), Qt::Key_Right, none, at(2, 22), {}},
      {"Ctrl+Right", at(0, 0), Qt::Key_Right, ctrl, at(0, 6), {}},
      {"Ctrl+Left", at(0, 9), Qt::Key_Left, ctrl, at(0, 6), {}},
      {"Shift+Right", at(0, 0), Qt::Key_Right, shift, at(0, 1), {{at(0, 0), at(0, 1)}}},
      {"Shift+End", at(0, 6), Qt::Key_End, shift, at(0, 22), {{at(0, 6), at(0, 22)}}},
      {"Ctrl+Shift+Home", at(1, 1), Qt::Key_Home, ctrl | shift, at(0, 0), {{at(0, 0), at(1, 1)}}},
      {"Down", at(0, 1), Qt::Key_Down, none, at(1, 1), {}},
      {"Up on the first line", at(0, 3), Qt::Key_Up, none, at(0, 3), {}},
      {"Ctrl+Down", at(0, 3), Qt::Key_Down, ctrl, at(1, 0), {}},
      {"Ctrl+Up inside a paragraph", at(2, 3), Qt::Key_Up, ctrl, at(2, 0), {}},
      {"PgUp at the top", at(1, 1), Qt::Key_PageUp, none, at(0, 0), {}},
  };
  // One document serves all the cases: none of these keys changes the text, and each case places
  // its own caret, which also drops the selection left by the case before.
  TDoc& doc = Open({u"alpha beta gamma delta", u"ab", u"alpha beta gamma delta"});
  for (const TKeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    Caret(c.from.paragraph, c.from.offset);
    Key(c.key, c.modifiers);
    EXPECT_EQ(doc.Caret.paragraph, c.caret.paragraph);
    EXPECT_EQ(doc.Caret.offset, c.caret.offset);
    // An assertion that ends the test, since the bounds below are only meaningful when a selection
    // exists.
    ASSERT_EQ(HasSelection(doc), c.selected.has_value());
    if (c.selected) {
      // The bounds come in text order whichever way the selection was made: Ctrl+Shift+Home from
      // (1, 1) leaves the caret at (0, 0), yet the range still starts at (0, 0) and ends at (1,
      // 1).
      const TDocRange range = FragmentBounds(doc.Selection);
      EXPECT_EQ(ComparePos(range.start, c.selected->first), 0);
      EXPECT_EQ(ComparePos(range.end, c.selected->second), 0);
    }
  }
}

// Shift+Down from the start of a line takes in one whole line each time
// (the selection ends after the taken paragraph's mark, where the caret
// stands), as Shift+Up gives it back.
TEST_F(DocumentWindowTest, ShiftDownFromALineStartTakesInOneLineAtATime) {
  TDoc& doc = Open({u"one", u"two", u"three"});
  Caret(0, 0);
  for (const std::int32_t taken : {0, 1}) {
    Key(Qt::Key_Down, Qt::ShiftModifier);
    // Both "one" and "two" have three letters, so offset 4 is the place after the mark. The caret
    // stays in the taken paragraph at offset 4 and is not reported as offset 0 of the next one.
    const TDocPos end = MakePos(taken, 4);
    EXPECT_EQ(ComparePos(doc.Caret, end), 0) << taken;
    EXPECT_EQ(ComparePos(FragmentBounds(doc.Selection).end, end), 0) << taken;
  }
  Key(Qt::Key_Up, Qt::ShiftModifier);
  EXPECT_EQ(ComparePos(FragmentBounds(doc.Selection).end, MakePos(0, 4)), 0);
}

TEST_F(DocumentWindowTest, ASelectionCollapsesToTheEdgeTheKeyPointsTo) {
  TDoc& doc = Open({u"alpha beta gamma delta"});
  for (const auto& [key, offset] : {std::pair{Qt::Key_Left, 2}, std::pair{Qt::Key_Right, 5}}) {
    // Selects offsets 2 to 5 anew for each key, because the first key has already collapsed the
    // selection. Left must then end at 2 and not 1, Right at 5 and not 6.
    Select(doc, 0, 2, 0, 5, 0);
    Key(key);
    EXPECT_FALSE(HasSelection(doc));
    EXPECT_EQ(doc.Caret.offset, offset) << "no step beyond the selection's edge";
  }
}

TEST_F(DocumentWindowTest, UpAndDownKeepTheColumnAcrossAShorterLineUntilAHorizontalKey) {
  TDoc& doc = Open({u"alpha beta gamma delta", u"ab", u"alpha beta gamma delta"});
  // Offset 15 lies far to the right of the two letters of the middle paragraph, so the caret has
  // to stop at offset 2 there. The goal column, not the caret's own place, decides where the next
  // Down lands.
  Caret(0, 15);
  Key(Qt::Key_Down);
  EXPECT_EQ(doc.Caret.offset, 2) << "the short line's end";
  Key(Qt::Key_Down);
  EXPECT_EQ(doc.Caret.paragraph, 2);
  EXPECT_EQ(doc.Caret.offset, 15) << "back at the column it started from";
  Key(Qt::Key_Up);
  Key(Qt::Key_Up);
  EXPECT_EQ(doc.Caret.paragraph, 0);
  EXPECT_EQ(doc.Caret.offset, 15);

  // From offset 15 Down lands at 2 in "ab", and Left moves to 1 and makes that the goal. The next
  // Down finds the same place after the first "a" of the third paragraph, which is offset 1 again.
  Key(Qt::Key_Down);
  Key(Qt::Key_Left);
  Key(Qt::Key_Down);
  EXPECT_EQ(doc.Caret.paragraph, 2);
  EXPECT_EQ(doc.Caret.offset, 1) << "Left set a new column";
}

TEST_F(DocumentWindowTest, PagingReachesBothEndsOfALongDocument) {
  const std::vector<std::u16string> texts(150, u"a line of text that fills part of the width");
  TDoc& doc = Open(texts);
  Caret(0, 3);
  Key(Qt::Key_PageDown);
  EXPECT_GT(ViewOf(doc).ViewOrigin.y, 0);
  EXPECT_GT(doc.Caret.paragraph, 5) << "about a window's height further";
  EXPECT_EQ(doc.Caret.offset, 3) << "in the same column";
  // PgDn keeps its column until the view is at the bottom; there it goes
  // to the end of the last line.
  const auto length = static_cast<std::int32_t>(texts.back().size());
  int presses = 0;
  // Stops at the end of paragraph 149, the last of the 150. The bound of 50 keeps a key that no
  // longer moves the caret from looping for ever; the check after the loop then asks for fewer
  // than 12 presses.
  for (; presses < 50 && !(doc.Caret.paragraph == 149 && doc.Caret.offset == length); ++presses) {
    Key(Qt::Key_PageDown);
  }
  EXPECT_LT(presses, 12) << "about a window at a time";
  EXPECT_EQ(doc.Caret.paragraph, 149);
  EXPECT_EQ(doc.Caret.offset, length);
  // The way back ends at offset 0 and not at the goal column 3: once the view is at the top, PgUp
  // goes on to the start of the text.
  for (presses = 0; presses < 50 && (doc.Caret.paragraph != 0 || doc.Caret.offset != 0);
       ++presses) {
    Key(Qt::Key_PageUp);
  }
  EXPECT_LT(presses, 12);
  EXPECT_EQ(ViewOf(doc).ViewOrigin.y, 0);
  EXPECT_EQ(doc.Caret.paragraph, 0);
  EXPECT_EQ(doc.Caret.offset, 0);
}

// In a table PgDn lands a view's height lower in the column the caret was
// in, as the window shows it, not in whichever cell the text order reaches.
TEST_F(DocumentWindowTest, PagingInATableKeepsTheCaretsColumn) {
  TDoc& doc = OpenBuilt([](TDoc& built) {
    // Each row makes three paragraphs: the left cell, the right cell and the row end. A paragraph
    // index modulo 3 therefore tells the column, 0 for left, 1 for right and 2 for a row end,
    // which the checks below rely on.
    for (int r = 0; r < 120; ++r) {
      built.TableRows.push_back(std::make_unique<TTableRow>());
      TTableRow& row = *built.TableRows.back();
      row.format.cellCount = 2;
      for (int c = 0; c < 2; ++c) {
        row.format.cells[static_cast<std::size_t>(c)].rightEdge = 3000 * (c + 1);
        // The first cell takes the paragraph the new document already has; appending here as well
        // would leave an empty paragraph ahead of the table and shift the indices.
        TPar& cell = r == 0 && c == 0 ? built.Par(0) : built.AppendPar();
        cell.AppendTag(kCharSize, 24);
        cell.AppendText(c == 0 ? u"left cell" : u"right cell");
        cell.AppendTag(kTagCellEnd, 0);
        SetAttr(cell.format, kParTableLevel, 1);
      }
      TPar& end = built.AppendPar();
      // The row end paragraph carries the reference that ties the cells before it to their
      // TTableRow, and has the same table level as they have.
      end.AppendTag(kTagRowEnd, row.Ref());
      SetAttr(end.format, kParTableLevel, 1);
    }
    TPar& last = built.AppendPar();
    last.AppendTag(kTagSpecialChar, kSpecialParMark);
  });
  Caret(1, 2);
  for (int press = 0; press < 3; ++press) {
    Key(Qt::Key_PageDown);
    SCOPED_TRACE(press);
    // The first press must go past paragraph 3, which with the right-hand column means paragraph 4
    // or later, the second past 6 and the third past 9. The bound is low on purpose, as the rows
    // that fit depend on the fonts.
    EXPECT_GT(doc.Caret.paragraph, 3 * (press + 1)) << "a view's height further";
    EXPECT_EQ(doc.Caret.paragraph % 3, 1) << "in the right-hand cell";
    EXPECT_EQ(doc.Caret.offset, 2);
  }
}

// Tab and Shift+Tab between cells, Tab in the last cell and Enter on a
// row end adding a row; in a read-only document neither adds one.
TEST_F(DocumentWindowTest, TableKeysMoveBetweenCellsAndAddRows) {
  // One key pressed in a fresh two by two table. The caret's paragraph is left unchecked where a
  // row is added; there the counts of row ends and paragraphs are what matters.
  struct TCase {
    const char* name;
    TDocPos from;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    std::int32_t caretParagraph;  // -1: not checked
    int rowsAdded;
    bool readOnly = false;
  };
  // Paragraphs: 0 "a", 1 "b", 2 row end, 3 "c", 4 "d", 5 row end, 6 "after".
  const TCase cases[] = {
      {"Tab to the next cell", MakePos(0, 1), Qt::Key_Tab, Qt::NoModifier, 1, 0},
      {"Shift+Tab to the cell before", MakePos(3, 0), Qt::Key_Backtab, Qt::ShiftModifier, 1, 0},
      {"Shift+Tab in the first cell stays", MakePos(0, 0), Qt::Key_Backtab, Qt::ShiftModifier, 0,
       0},
      {"Tab in the last cell appends a row", MakePos(4, 1), Qt::Key_Tab, Qt::NoModifier, -1, 1},
      {"Enter on a row end inserts a row", MakePos(2, 0), Qt::Key_Return, Qt::NoModifier, -1, 1},
      {"Enter on the last row end", MakePos(5, 0), Qt::Key_Return, Qt::NoModifier, -1, 1},
      {"read-only Enter on a row end", MakePos(2, 0), Qt::Key_Return, Qt::NoModifier, 2, 0, true},
  };
  // Counts the rows by their row end paragraphs, so a row that was added without one would be
  // noticed.
  const auto rowEnds = [](TDoc& doc) {
    int count = 0;
    for (std::int32_t p = 0; p < doc.ParCount(); ++p) count += IsRowEnd(doc, p) ? 1 : 0;
    return count;
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TScriptedUserInterfaceScope ui;
    TDoc& doc = OpenBuilt([](TDoc& built) {
      uitest::BuildTable(built, {{{u"a"}, {u"b"}}, {{u"c"}, {u"d"}}}, u"after");
    });
    // Set on the finished document, once the table is built and shown. Qt reports Shift+Tab as
    // Key_Backtab, which is why the cases above use that key along with the Shift modifier.
    doc.SetFlag(kFlagOpenedReadOnly, c.readOnly);
    Caret(c.from.paragraph, c.from.offset);
    const std::int32_t paragraphs = doc.ParCount();
    Key(c.key, c.modifiers);
    EXPECT_EQ(rowEnds(doc), 2 + c.rowsAdded);
    // For one added row the seven paragraphs of the fixture become ten. If a row came without its
    // cells, or with a stray paragraph, the row end count could still be right while this one is
    // not.
    EXPECT_EQ(doc.ParCount(), paragraphs + 3 * c.rowsAdded) << "two cells and a row end";
    if (c.caretParagraph >= 0) {
      EXPECT_EQ(doc.Caret.paragraph, c.caretParagraph);
    }
    EXPECT_EQ(ui->asked.size(), c.readOnly ? 1u : 0u);
    // Two cells and a row end went in, and a single Undo has to take out all three.
    if (c.rowsAdded > 0) {
      doc.Undo();
      EXPECT_EQ(doc.ParCount(), paragraphs) << "one undo step";
    }
  }
}

// A selected block of whole cells that holds the anchor grows and shrinks
// by cells and rows under Shift and the arrows, and leaves the table past
// its first or last row; a single cell goes back to its characters.
TEST_F(DocumentWindowTest, ShiftArrowsChangeASelectedBlockOfCells) {
  // Paragraphs: 0 a, 1 b, 2 c, 3 row end, 4 d, 5 e, 6 f, 7 row end, 8 g,
  // 9 h, 10 i, 11 row end, 12 "after".
  struct TStep {
    Qt::Key key;
    const char* cells;  // the wholly selected cells afterwards
  };
  struct TCase {
    const char* name;
    std::vector<TStep> steps;
    TDocPos caret;  // at the end; offset -1: any but 0
  };
  // The anchor stays in "e". Right and Down widen the block to e, f, h, i; the first Left gives up
  // the right column, the second crosses the anchor and takes in d and g. A further Left at the
  // row's start moves the caret's edge up a row, leaving d and e. The last Up finds no row above,
  // so the caret goes to the start of the document while a, b, d and e stay selected.
  const TCase cases[] = {
      {"widen, narrow, move rows, leave above",
       {{Qt::Key_Right, "ef"},
        {Qt::Key_Down, "efhi"},
        {Qt::Key_Left, "eh"},
        {Qt::Key_Left, "degh"},
        {Qt::Key_Left, "de"},
        {Qt::Key_Up, "abde"},
        {Qt::Key_Up, "abde"}},
       MakePos(0, 0)},
      {"leave below", {{Qt::Key_Down, "eh"}, {Qt::Key_Down, "defghi"}}, MakePos(12, -1)},
      {"a single cell shrinks to its characters", {{Qt::Key_Left, ""}}, MakePos(5, 1)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TDoc& doc = OpenBuilt([](TDoc& built) {
      uitest::BuildTable(built, {{{u"a"}, {u"b"}, {u"c"}}, {{u"d"}, {u"e"}, {u"f"}},
                                 {{u"g"}, {u"h"}, {u"i"}}},
                         u"after", 2000);
    });
    // The cell "e" selected, the anchor at its start and the caret at its end.
    Caret(5, 0);
    // SelectRange marks the cell, and the two lines below set the anchor and the caret separately,
    // since the keys work from those two and not from the marked range alone. kMoveOnly moves the
    // caret and leaves the selection as it is.
    SelectRange(doc, CellRange(doc, 5), 0);
    doc.SelectionAnchor = MakePos(5, 0);
    MoveCaretAndSelect(doc, CellRange(doc, 5).end, kMoveOnly, 0);
    for (const TStep& step : c.steps) {
      Key(step.key, Qt::ShiftModifier);
      std::string cells;
      for (std::int32_t p = 0; p < 12; ++p) {
        // Spells out the block by the first letter of each wholly selected cell, in text order. A
        // row end is passed over, as it has no letter and may be selected along with a whole row.
        if (!IsRowEnd(doc, p) && ParWhollySelected(doc, p)) {
          cells.push_back(static_cast<char>(doc.Par(p).CharAt(0)));
        }
      }
      EXPECT_EQ(cells, step.cells);
    }
    EXPECT_EQ(doc.Caret.paragraph, c.caret.paragraph);
    // Below the table the exact offset depends on the width of the letters in "after", so the case
    // asks just for a place beyond the paragraph's start.
    if (c.caret.offset >= 0) {
      EXPECT_EQ(doc.Caret.offset, c.caret.offset);
    } else {
      EXPECT_GT(doc.Caret.offset, 0);
    }
  }
}

// Shift and an arrow back towards an anchor outside the table take the
// caret's whole row out of the selection.
TEST_F(DocumentWindowTest, ShiftArrowsTowardsAnAnchorOutsideTheTableTakeWholeRowsOut) {
  // Paragraphs: 0 a, 1 b, 2 row end, 3 c, 4 d, 5 row end, 6 "after".
  struct TCase {
    const char* name;
    TDocPos anchor, caret;
    Qt::Key key;
    TDocPos expected;
  };
  // The anchor is in "after" and the caret before it, so moving towards the anchor shrinks the
  // selection. From inside "a", Right goes past the rest of the first row to the start of "c" at
  // (3, 0); from "c", Down drops the second row and lands at (6, 0).
  const TCase cases[] = {
      {"Right from before the anchor", MakePos(6, 3), MakePos(0, 1), Qt::Key_Right,
       MakePos(3, 0)},
      {"Down from before the anchor", MakePos(6, 3), MakePos(3, 0), Qt::Key_Down, MakePos(6, 0)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TDoc& doc = OpenBuilt([](TDoc& built) {
      uitest::BuildTable(built, {{{u"a"}, {u"b"}}, {{u"c"}, {u"d"}}}, u"after");
    });
    Caret(c.anchor.paragraph, c.anchor.offset);
    // A copy, because LayOutToPos writes its hints into the position and the case is const.
    TDocPos caret = c.caret;
    LayOutToPos(doc, caret, false);
    MoveCaretAndSelect(doc, caret, kMoveExtend, 0);
    Key(c.key, Qt::ShiftModifier);
    EXPECT_EQ(doc.Caret.paragraph, c.expected.paragraph);
    EXPECT_EQ(doc.Caret.offset, c.expected.offset);
    EXPECT_EQ(ComparePos(doc.SelectionAnchor, c.anchor), 0);
  }
}

// ---- Up and Down as the window shows the text ----

TEST_F(DocumentWindowTest, UpAndDownGoToTheCellAboveOrBelowNotTheNextInTheText) {
  // Paragraphs: 0 "a", 1 "b", 2 "c", 3 "right top", 4 row end, 5 "left
  // bottom", 6 "right bottom", 7 row end, 8 the text after the table. The
  // left cell of the first row is the taller.
  TDoc& doc = OpenBuilt([](TDoc& built) {
    uitest::BuildTable(
        built, {{{u"a", u"b", u"c"}, {u"right top"}}, {{u"left bottom"}, {u"right bottom"}}},
        u"after");
  });
  struct TCase {
    const char* name;
    TDocPos from;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    TDocPos caret;
  };
  const auto at = [](std::int32_t p, std::int32_t o) { return MakePos(p, o); };
  // "right top" and "right bottom" begin with the same letters, so offset 2 is the same horizontal
  // place in both, and (3, 2) and (6, 2) answer each other. Below the table that place lies beyond
  // the short word "after", so the caret stops at its end, offset 5.
  const TCase cases[] = {
      {"Down to the cell below", at(3, 2), Qt::Key_Down, Qt::NoModifier, at(6, 2)},
      {"Up to the cell above, past the taller cell beside it", at(6, 2), Qt::Key_Up,
       Qt::NoModifier, at(3, 2)},
      {"Up to the last line of the cell above", at(5, 0), Qt::Key_Up, Qt::NoModifier, at(2, 0)},
      {"Down inside a cell", at(0, 0), Qt::Key_Down, Qt::NoModifier, at(1, 0)},
      {"Down from the last row leaves the table", at(6, 2), Qt::Key_Down, Qt::NoModifier,
       at(8, 5)},
      {"Up from below the table into the last row", at(8, 0), Qt::Key_Up, Qt::NoModifier,
       at(5, 0)},
      {"a row end goes to the next row end", at(4, 0), Qt::Key_Down, Qt::NoModifier, at(7, 0)},
      {"Shift+Down from a cell's end extends into the cell below", at(3, 2), Qt::Key_Down,
       Qt::ShiftModifier, at(6, 2)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    Caret(c.from.paragraph, c.from.offset);
    Key(c.key, c.modifiers);
    EXPECT_EQ(doc.Caret.paragraph, c.caret.paragraph);
    EXPECT_EQ(doc.Caret.offset, c.caret.offset);
  }
}

TEST_F(DocumentWindowTest, UpAndDownInTwoColumnsGoByWhatLiesAboveAndBelow) {
  TDoc& doc = OpenBuilt([](TDoc& built) {
    TSection& section = *built.Sections.front();
    // A continuous section with two columns is put in front of the section the document came with.
    // It copies that section's page setup so both can share a page; the original section then
    // holds the text after the break.
    auto columns = std::make_unique<TSection>(&built);
    columns->SetDefaults();
    columns->pageSetup = section.pageSetup;
    columns->format.breakType = kBreakContinuous;
    columns->format.columnCount = 2;
    // The reference is taken before the pointer is moved into the list. It stays good afterwards,
    // since the move hands over the pointer and the section itself stays where it is, and it is
    // needed for the break's tag below.
    TSection& twoColumns = *columns;
    built.Sections.insert(built.Sections.begin(), std::move(columns));
    for (int i = 0; i < 6; ++i) {
      TPar& par = i == 0 ? built.Par(0) : built.AppendPar();
      par.AppendTag(kCharSize, 24);
      par.AppendText(u"column text");
      par.AppendTag(kTagSpecialChar, kSpecialParMark);
    }
    TPar& end = built.AppendPar();
    end.AppendTag(kTagSectionBreak, twoColumns.Ref());
    TPar& after = built.AppendPar();
    after.AppendTag(kCharSize, 24);
    // Fifty wide letters make a line that reaches under both columns: offset 1 lies below the left
    // one and offset 45 below the right one, which gives Up two different goals.
    after.AppendText(std::u16string(50, u'w'));
    after.AppendTag(kTagSpecialChar, kSpecialParMark);
    // The sections were put into the list by hand, so their paragraph bounds have to be marked for
    // working out again.
    built.SetFlag(kFlagSectionBoundsDirty, true);
  });
  const std::int32_t after = doc.ParCount() - 1;
  // Finds the box that holds the caret's line. The layout runs on a copy of the caret to fill the
  // line hint, which is then clamped to the lines the paragraph has; the paragraph must have at
  // least one line, or the clamp's bounds would be reversed. The box belongs to the layout, so the
  // reference is for use at once, before the next key.
  const auto caretBox = [&doc]() -> const TBox& {
    TDocPos caret = doc.Caret;
    LayOutToPos(doc, caret, false);
    const TPar& par = doc.Par(caret.paragraph);
    const auto line = static_cast<std::size_t>(
        std::clamp(caret.lineHint, 0, static_cast<std::int32_t>(par.lines.size()) - 1));
    return *BoxOfLine(*par.lines[line]);
  };
  // The caret's box may lie inside the column's box, so the loop climbs through the parents until
  // one has a column number; boxes outside columns have a negative one. The assertions end this
  // lambda, not the test around it.
  const auto lastLineOfColumn = [&](std::int8_t column) {
    const TBox& box = caretBox();
    const TBox* body = &box;
    while (body && body->Column < 0) body = body->Parent;
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->Column, column);
    // The section break rides on the last row as a carry-over line, which
    // the arrows pass by.
    auto last = box.Lines.rbegin();
    while (last != box.Lines.rend() && ((*last)->flags & kLineBeside)) ++last;
    ASSERT_NE(last, box.Lines.rend());
    EXPECT_EQ((*last)->paragraph->Index(), doc.Caret.paragraph) << "the column's last line";
  };

  // The text under the section: Up goes into the column above the goal.
  Caret(after, 1);
  Key(Qt::Key_Up);
  lastLineOfColumn(0);
  // The six short paragraphs are shared out between the columns by the layout, so the left
  // column's last paragraph is remembered here and not written as a fixed number.
  const std::int32_t leftEnd = doc.Caret.paragraph;
  Caret(after, 45);
  Key(Qt::Key_Up);
  lastLineOfColumn(1);
  EXPECT_GT(doc.Caret.paragraph, leftEnd);
  // Down from the left column's bottom passes the right column by.
  Caret(leftEnd, 1);
  // In the text the paragraph after leftEnd is the top of the right column. On the page it stands
  // beside, not below, so Down has to end in the text under the section.
  Key(Qt::Key_Down);
  EXPECT_EQ(doc.Caret.paragraph, after);
}

// In page layout a paragraph holding only a section break rides on the row
// of the line above it: Home there goes to that row's start, and Up and
// Down pass it by.
TEST_F(DocumentWindowTest, ACarryOverLineIsTheRowAboveForHomeAndArrowsPassIt) {
  TDoc& doc = OpenBuilt([](TDoc& built) {
    // Set before the window opens, so that the first layout is already the page layout, in which
    // the break can share a row with the line above it.
    built.ViewMode = 0;
    TSection& section = *built.Sections.front();
    auto first = std::make_unique<TSection>(&built);
    first->SetDefaults();
    first->pageSetup = section.pageSetup;
    first->format.breakType = kBreakContinuous;
    TSection& ended = *first;
    built.Sections.insert(built.Sections.begin(), std::move(first));
    TPar& above = built.Par(0);
    above.AppendTag(kCharSize, 24);
    above.AppendText(u"above the break");
    above.AppendTag(kTagSpecialChar, kSpecialParMark);
    // This paragraph holds nothing but the break. With text in it, it would have a row of its own
    // and there would be no carry-over line to test.
    built.AppendPar().AppendTag(kTagSectionBreak, ended.Ref());
    TPar& below = built.AppendPar();
    below.AppendTag(kCharSize, 24);
    below.AppendText(u"below the break");
    below.AppendTag(kTagSpecialChar, kSpecialParMark);
    built.SetFlag(kFlagSectionBoundsDirty, true);
  });
  CompletePagination(doc);
  ASSERT_EQ(doc.ParCount(), 3);
  ASSERT_EQ(doc.Par(1).LineCount(), 1);
  // The rest of the test proves nothing unless the break's single line is marked as standing
  // beside another, so the layout is checked first.
  ASSERT_TRUE(doc.Par(1).lines[0]->flags & kLineBeside) << "the layout made a carry-over line";

  Caret(1, 0);
  Key(Qt::Key_Home);
  EXPECT_EQ(doc.Caret.paragraph, 0);
  EXPECT_EQ(doc.Caret.offset, 0);
  // The goal is taken at offset 3 of the lower line. The offset after Up is left unchecked, as
  // "abo" and "bel" need not be equally wide; the kept goal brings Down back to offset 3 in any
  // case.
  Caret(2, 3);
  Key(Qt::Key_Up);
  EXPECT_EQ(doc.Caret.paragraph, 0) << "Up passes the carry-over line";
  Key(Qt::Key_Down);
  EXPECT_EQ(doc.Caret.paragraph, 2) << "so does Down";
  EXPECT_EQ(doc.Caret.offset, 3);
}

TEST_F(DocumentWindowTest, UpAndDownWalkEveryLineOfAParagraphAcrossPages) {
  std::u16string text;
  // Every line starts with a whole word of one letter: the goal column is
  // the same place on each.
  for (int i = 0; i < 800; ++i) text += u"wwwww ";
  // One paragraph of 4800 characters. Lines break between the words, so each line starts with a
  // "w" and the place after three letters is the line's first character plus 3.
  TDoc& doc = Open({text});
  // Paginates the whole document now, because the line count, the boxes and their pages are read
  // directly below.
  CompletePagination(doc);
  Caret(0, 3);
  const auto lines = static_cast<std::int32_t>(doc.Par(0).lines.size());
  ASSERT_GT(lines, 60) << "more lines than a page holds";
  const auto pageOf = [&doc](std::int32_t line) {
    return BoxOfLine(*doc.Par(0).lines[static_cast<std::size_t>(line)])->Page->PageIndex;
  };
  ASSERT_NE(pageOf(0), pageOf(lines - 1));
  // Assertions that stop at the first wrong line: once one Down has gone astray, the remaining
  // lines would fail as well and hide the cause. The line hint tells a caret at the end of one
  // line from one at the start of the next.
  for (std::int32_t line = 1; line < lines; ++line) {
    Key(Qt::Key_Down);
    ASSERT_EQ(doc.Caret.lineHint, line);
    ASSERT_EQ(doc.Caret.offset, doc.Par(0).lines[static_cast<std::size_t>(line)]->firstChar + 3);
  }
  Key(Qt::Key_Down);
  EXPECT_EQ(doc.Caret.lineHint, lines - 1) << "nothing below the last line";
  for (std::int32_t line = lines - 2; line >= 0; --line) {
    Key(Qt::Key_Up);
    ASSERT_EQ(doc.Caret.lineHint, line);
  }
  EXPECT_EQ(doc.Caret.offset, 3);
}

// At the edge of the edited header or footer, Up and Down go on into the
// neighbouring area: this page's other one, the next page's header, the
// previous page's footer; past the first header nothing moves.
TEST_F(DocumentWindowTest, UpAndDownCrossFromHeaderToFooterAndBetweenPages) {
  const std::vector<std::u16string> texts(90, u"body text");
  TDoc& doc = Open(texts);
  CompletePagination(doc);
  ASSERT_GE(PageCount(doc), 2);
  ToggleHeaderFooter(doc, nullptr, 0, nullptr);
  ASSERT_NE(doc.EditedHeaderFooter, nullptr);
  // Names the edited area by comparing it with the header and the footer of the page the document
  // says is being edited. An area belonging to another page gives "?", which matches none of the
  // expected names, so a wrong page number shows up too.
  const auto area = [&doc]() {
    const TPage& page = *Pages(doc)[static_cast<std::size_t>(doc.EditedPage)];
    const char* kind = doc.EditedHeaderFooter == page.HeaderField   ? "header"
                       : doc.EditedHeaderFooter == page.FooterField ? "footer"
                                                                    : "?";
    return std::string(kind) + " " + std::to_string(doc.EditedPage);
  };
  EXPECT_EQ(area(), "header 0");
  // The two Down steps cover both crossings, within page 0 and on to page 1. The Up steps go back
  // the same way, and the last one has nothing before the first header, so the area stays "header
  // 0".
  const std::pair<Qt::Key, const char*> steps[] = {
      {Qt::Key_Down, "footer 0"}, {Qt::Key_Down, "header 1"}, {Qt::Key_Up, "footer 0"},
      {Qt::Key_Up, "header 0"},   {Qt::Key_Up, "header 0"},
  };
  for (const auto& [key, expected] : steps) {
    Key(key);
    EXPECT_EQ(area(), expected);
    EXPECT_EQ(doc.StoryOfPar(doc.Caret.paragraph), kStoryHeadersFooters);
  }
}

// ---- The Esc chain ----

class TEscContext final : public ICommandContext {
 public:
  bool fullScreen = false;
  bool preview = false;
  TFullScreenState FullScreen() override { return {.on = fullScreen, .keptElements = 0}; }
  bool InPrintPreview(const TDoc&) override { return preview; }
};

TEST(DocumentKeysTest, EscEndsTheFirstModeThatApplies) {
  struct TCase {
    const char* name;
    bool busy, fullScreen, preview, swallow;
    bool cancelled;
    std::vector<std::int32_t> commands;
    TMouseMode tool = kMouseModeNone;
    bool wrapEditing = false;
    bool popup = false;
  };
  // The first cases switch on several modes together and drop them one by one, so each shows which
  // mode wins over those still on. In the third, for example, the mouse operation is cancelled
  // while the highlight tool, full screen and preview all remain, and no command runs.
  const TCase cases[] = {
      {"editing a wrap outline ends first",
       true,
       true,
       true,
       false,
       false,
       {15088},
       kMouseModeHighlight,
       true,
       true},
      {"then a typing popup closes alone",
       true,
       true,
       true,
       false,
       false,
       {},
       kMouseModeHighlight,
       false,
       true},
      {"a mouse operation ends next", true, true, true, false, true, {}, kMouseModeHighlight},
      {"then a mouse tool", false, true, true, false, false, {700}, kMouseModeFormatBrush},
      {"then full screen", false, true, true, false, false, {7000}},
      {"then print preview", false, false, true, false, false, {290}},
      {"nothing to end", false, false, false, false, false, {}},
      {"after a cancelled capture nothing more", true, true, false, true, false, {}},
  };
  TDoc doc(false);
  TShape shape;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The shape's address is all that is needed to say that a wrap outline is being edited; the
    // shape is never drawn. The pointer is cleared after the loop, because the shape is destroyed
    // before the document.
    ViewOf(doc).EditedShape = c.wrapEditing ? &shape : nullptr;
    int popupKeys = 0;
    auto owned = std::make_unique<TEscContext>();
    owned->fullScreen = c.fullScreen;
    owned->preview = c.preview;
    // The context is shared by the whole process, so the previous one is held for the length of
    // the case and put back at its end.
    auto previous = SetCommandContext(std::move(owned));
    bool cancelled = false;
    int restored = 0;
    std::vector<std::int32_t> commands;
    // The keyboard is tested without a window: its services are lambdas that answer from the case
    // or record what was asked of them. Services left empty are ones that Esc has no use for here.
    TDocKeyboard keyboard(doc,
                          {.mouseBusy = [&c] { return c.busy; },
                           .cancelMouseOperation = [&cancelled] { cancelled = true; },
                           .restoreCaret = [&restored] { ++restored; },
                           .runCommand = [&commands](std::int32_t n) { commands.push_back(n); },
                           .tickMs = {},
                           .typingPopupKey =
                               [&](int key) {
                                 popupKeys += key == platform::kVkEscape;
                                 return c.popup;
                               },
                           .openFastNavigation = {}});
    // Set when a capture has already been cancelled by the same Esc. The key is then still
    // reported as handled and the caret restored, but no mode ends, though the case has a busy
    // mouse and full screen on. The flag must be used up by this one key.
    keyboard.swallowNextEsc = c.swallow;
    SetMouseMode(c.tool);
    EXPECT_TRUE(keyboard.KeyDown(platform::kVkEscape, 0));
    SetMouseMode(kMouseModeNone);
    EXPECT_EQ(cancelled, c.cancelled);
    EXPECT_EQ(commands, c.commands);
    EXPECT_EQ(restored, 1) << "the caret comes back in every case";
    // The popup is offered Esc unless something ahead of it in the chain took the key. It is asked
    // even where it declines by returning false, and the chain then goes on.
    EXPECT_EQ(popupKeys, c.wrapEditing || c.swallow ? 0 : 1);
    EXPECT_FALSE(keyboard.swallowNextEsc);
    SetCommandContext(std::move(previous));
  }
  ViewOf(doc).EditedShape = nullptr;
}

// Three releases of Ctrl alone, each within a double-click time of the one
// before, open fast navigation; another key or a held modifier starts over.
TEST(DocumentKeysTest, ThreeQuickTapsOfCtrlOpenFastNavigation) {
  using namespace platform;
  // Taken from the platform's own double-click time, so that the cases hold on any setting: half
  // of it is well inside the limit, one millisecond more than it is just outside.
  const std::int64_t quick = QGuiApplication::styleHints()->mouseDoubleClickInterval() / 2;
  const std::int64_t slow = QGuiApplication::styleHints()->mouseDoubleClickInterval() + 1;
  constexpr int kMouseClick = -1;
  // A step: the time since the last one, the key released (or a mouse
  // click) and the keys still held.
  struct TStep {
    std::int64_t after;
    int key;
    std::uint32_t held = 0;
  };
  struct TCase {
    const char* name;
    std::vector<TStep> steps;
    int opened;
  };
  // The slow third tap counts as a first one, so the quick tap after it makes two and nothing
  // opens. In the last case the third tap opens and clears the count, and taps four to six open a
  // second time.
  const TCase cases[] = {
      {"three quick taps", {{0, kVkControl}, {quick, kVkControl}, {quick, kVkControl}}, 1},
      {"two do not", {{0, kVkControl}, {quick, kVkControl}}, 0},
      {"a slow third starts over",
       {{0, kVkControl}, {quick, kVkControl}, {slow, kVkControl}, {quick, kVkControl}},
       0},
      {"another key between",
       {{0, kVkControl}, {quick, kVkControl}, {1, 'A'}, {quick, kVkControl}},
       0},
      {"Shift held", {{0, kVkControl}, {quick, kVkControl, kShiftKey}, {quick, kVkControl}}, 0},
      {"a mouse click between",
       {{0, kVkControl}, {quick, kVkControl}, {1, kMouseClick}, {quick, kVkControl}},
       0},
      {"six quick taps open it twice",
       {{0, kVkControl},
        {quick, kVkControl},
        {quick, kVkControl},
        {quick, kVkControl},
        {quick, kVkControl},
        {quick, kVkControl}},
       2},
  };
  TDoc doc(false);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The keyboard reads its time through tickMs, so each step moves this variable on and the test
    // never waits.
    std::int64_t now = 1000;
    int opened = 0;
    TDocKeyboard keyboard(doc, {.mouseBusy = {},
                                .cancelMouseOperation = {},
                                .restoreCaret = {},
                                .runCommand = {},
                                .tickMs = [&now] { return now; },
                                .typingPopupKey = {},
                                .openFastNavigation = [&opened] { ++opened; }});
    for (const TStep& step : c.steps) {
      now += step.after;
      // A click does not pass through the keyboard; the mouse code has to tell it to forget the
      // taps, and the test does so in its place.
      if (step.key == kMouseClick) {
        keyboard.ForgetCtrlTaps();
      } else {
        keyboard.KeyUp(step.key, step.held);
      }
    }
    EXPECT_EQ(opened, c.opened);
  }
}

// A shown typing popup takes Enter and the keys that move through its list;
// Left and Right and the keys with Shift still move the caret.
TEST_F(DocumentWindowTest, AShownTypingPopupTakesEnterAndTheKeysOfItsList) {
  using namespace platform;
  TDoc& doc = Open({u"one two", u"three"});
  std::vector<int> taken;
  // A second keyboard on the same document, separate from the window's own, so that the popup can
  // be a lambda that records each key and claims to have used it.
  TDocKeyboard keyboard(doc, {.mouseBusy = {},
                              .cancelMouseOperation = {},
                              .restoreCaret = {},
                              .runCommand = {},
                              .tickMs = {},
                              .typingPopupKey =
                                  [&taken](int key) {
                                    taken.push_back(key);
                                    return true;
                                  },
                              .openFastNavigation = {}});
  Caret(0, 3);
  for (const int key : {kVkReturn, kVkDown, kVkUp, kVkPrior, kVkNext, kVkHome, kVkEnd}) {
    EXPECT_TRUE(keyboard.KeyDown(key, 0));
  }
  EXPECT_EQ(taken,
            (std::vector<int>{kVkReturn, kVkDown, kVkUp, kVkPrior, kVkNext, kVkHome, kVkEnd}));
  EXPECT_EQ(doc.ParCount(), 2) << "Enter split nothing";
  EXPECT_EQ(doc.Caret.paragraph, 0);
  EXPECT_EQ(doc.Caret.offset, 3) << "the caret stayed";
  taken.clear();
  // Right goes from offset 3 to 4, and Shift+Down goes on to the second paragraph. Had the popup
  // been asked, its lambda would have claimed the key and the caret would not have moved.
  keyboard.KeyDown(kVkRight, 0);
  keyboard.KeyDown(kVkDown, kShiftKey);
  EXPECT_TRUE(taken.empty());
  EXPECT_EQ(doc.Caret.paragraph, 1);
}

// With whole pages in view PgDn and PgUp go a page at a time by the
// Previous and Next commands, whatever object those browse otherwise; two
// pages side by side go two at a time.
TEST_F(DocumentWindowTest, PagingWhileWholePagesShowGoesByPages) {
  const std::vector<std::u16string> texts(250, u"a line of text that fills part of the width");
  TDoc& doc = Open(texts);
  // Takes the position by value: laying it out fills in the page hint, which is returned, and the
  // caller's position stays as it was.
  const auto pageOf = [&doc](TDocPos position) {
    LayOutToPos(doc, position, false);
    return position.pageHint;
  };
  // A stand-in for Previous and Next by pages: the first paragraph of the
  // page after or before the caret's.
  std::vector<std::pair<std::int32_t, int>> runs;
  // Replaces the handler of the editing commands for this test. Here 4226 goes forward a page and
  // any other command back. The first paragraph found on the wanted page is where the caret goes,
  // and if there is no such page nothing moves.
  GetCommandManager().SetHandler(TCommandRange::kEditing, [&](std::int32_t command) {
    // Notes the browse kind as it is while the command runs. The test sets 7 beforehand and
    // expects 4 here, then 7 again after the key: paging borrows the setting for the length of the
    // command.
    runs.emplace_back(command, GetCommandManager().browseObjectKind);
    // The view must not paint between the steps, or two pages side by side would show the halfway
    // state of a double step.
    EXPECT_TRUE(doc.Flag(kFlagPaintingSuspended));
    const std::int32_t page = pageOf(doc.Caret) + (command == 4226 ? 1 : -1);
    for (std::int32_t p = 0; p < doc.ParCount(); ++p) {
      if (pageOf(MakePos(p, 0)) == page) {
        MoveCaretAndSelect(doc, MakePos(p, 0), kMoveCollapse, 0);
        ScrollToCaret(doc, kScrollOrdinary);
        return;
      }
    }
  });
  ASSERT_GE(pageOf(MakePos(249, 0)), 3) << "the fixture needs four pages";
  GetCommandManager().browseObjectKind = 7;
  SetZoomFitMode(doc, 3);
  Caret(0, 0);
  Key(Qt::Key_PageDown);
  EXPECT_EQ(runs, (std::vector<std::pair<std::int32_t, int>>{{4226, 4}}));
  EXPECT_EQ(pageOf(doc.Caret), 1);
  EXPECT_EQ(GetCommandManager().browseObjectKind, 7) << "the browse object is restored";
  EXPECT_FALSE(doc.Flag(kFlagPaintingSuspended));
  runs.clear();
  // With two pages in view one PgDn runs the command twice, from page 1 to page 3, and PgUp comes
  // back to page 1 in the same way.
  SetZoomFitMode(doc, 4);
  Key(Qt::Key_PageDown);
  EXPECT_EQ(runs.size(), 2u) << "a single page on lands beside the first";
  EXPECT_EQ(pageOf(doc.Caret), 3);
  Key(Qt::Key_PageUp);
  EXPECT_EQ(pageOf(doc.Caret), 1);
}

// While the toolbars are customised the window leaves every key alone, but
// F1 still opens the help of the command whose hint shows.
TEST_F(DocumentWindowTest, OnlyF1WithAHintReachesTheHotKeysWhileToolbarsAreCustomised) {
  TDoc& doc = Open({u"alpha"});
  Caret(0, 2);
  std::vector<std::int32_t> topics;
  // The services are a process-wide set, so a copy is kept, one entry is replaced in a second
  // copy, and the first is put back at the end of the test.
  const THotKeyServices saved = HotKeyServices();
  THotKeyServices services = saved;
  services.showHelpTopic = [&topics](std::int32_t topic) { topics.push_back(topic); };
  SetHotKeyServices(services);
  context_->customizingToolbars = true;
  TDocKeyboard& keys = form_->Keyboard();

  // KeyDown's result tells whether the key was used. Without a hint F1 is left for the dialog;
  // with one the topic is shown and the key is used up. Right is refused in either case, so
  // exactly one topic is recorded.
  GetHotKeyManager().hintHelpContext = 0;
  EXPECT_FALSE(keys.KeyDown(platform::kVkF1, 0)) << "no hint: the dialog's own help";
  GetHotKeyManager().hintHelpContext = 4711;
  EXPECT_TRUE(keys.KeyDown(platform::kVkF1, 0));
  EXPECT_FALSE(keys.KeyDown(platform::kVkRight, 0));
  EXPECT_EQ(topics, std::vector<std::int32_t>{4711});
  EXPECT_EQ(doc.Caret.offset, 2) << "no key moves the caret meanwhile";

  // The hint, the customising state and the services outlive this document, so they are reset for
  // the tests that follow.
  GetHotKeyManager().hintHelpContext = 0;
  context_->customizingToolbars = false;
  SetHotKeyServices(saved);
}

// ---- Read-only documents ----

TEST_F(DocumentWindowTest, AReadOnlyDocumentRefusesEveryChangeWithItsMessage) {
  TScriptedUserInterfaceScope ui;
  TDoc& doc = Open({u"fixed"});
  // Set after the text is in place, since the flag is there to refuse changes from then on.
  doc.SetFlag(kFlagOpenedReadOnly, true);
  Caret(0, 5);
  // Undo and Redo refuse silently: a held Ctrl+Z would otherwise repeat the box.
  const std::pair<std::function<void()>, bool> attempts[] = {
      {[this] { QTest::keyClicks(form_, "x"); }, true},
      {[this] { Key(Qt::Key_Backspace); }, true},
      {[this] { Key(Qt::Key_Return); }, true},
      {[this] { Key(Qt::Key_Z, Qt::ControlModifier); }, false},
      {[this] { InputMethod("", "y"); }, true},
      {[this] { InsertAltCode(Doc(), &form_->Keyboard(), u"0233"); }, true},
  };
  // Each attempt comes in by a different way: a character, two editing keys, a hot key, an input
  // method's commit and an Alt code. The record of messages is emptied first, so that a second box
  // for the same attempt would be noticed.
  for (const auto& [attempt, told] : attempts) {
    ui->asked.clear();
    attempt();
    EXPECT_EQ(ParText(doc, 0), u"fixed");
    ASSERT_EQ(ui->asked.size(), told ? 1u : 0u);
    if (told) {
      EXPECT_NE(ui->asked[0].text.find("read-only"), std::string::npos) << ui->asked[0].text;
    }
  }
  Key(Qt::Key_Left);
  EXPECT_EQ(doc.Caret.offset, 4) << "moving is no change";
}

// ---- Typing ----

TEST_F(DocumentWindowTest, TypedSpacesAreSeparatorStepsAndOtherKeysCharacterSteps) {
  TDoc& doc = Open({u""});
  QTest::keyClicks(form_, "a b");
  EXPECT_EQ(ParText(doc, 0), u"a b");
  // One step per key, in typing order. The lowest two bits of the flags tell what kind of typing a
  // step was, so the mask leaves any other flags out of the comparison.
  ASSERT_EQ(doc.UndoList.size(), 3u);
  EXPECT_EQ(doc.UndoList[0]->Flags & 3, kOpFlagTypedChar);
  EXPECT_EQ(doc.UndoList[1]->Flags & 3, kOpFlagTypedSeparator);
  EXPECT_EQ(doc.UndoList[2]->Flags & 3, kOpFlagTypedChar);
  // Each key clicks by its own key code.
  EXPECT_EQ(context_->sounds, (std::vector<std::int32_t>{12100, 12300, 12101}));
}

TEST_F(DocumentWindowTest, ACharacterTypedOverThreeRangesUndoesInOneStep) {
  TDoc& doc = Open({u"aa bb cc dd"});
  Select(doc, 0, 0, 0, 2, 0);
  // Fixes the fragment selected so far before the next Select adds another; the three fragments
  // cover "aa", "bb" and "cc" at offsets 0 to 2, 3 to 5 and 6 to 8.
  SnapshotSelection(doc);
  Select(doc, 0, 3, kSelectAddFragment, 5, 0);
  SnapshotSelection(doc);
  Select(doc, 0, 6, kSelectAddFragment, 8, 0);
  ASSERT_EQ(doc.Selection.Count(), 3);
  // The one key replaces each of the three fragments, while the spaces between them and "dd" stay.
  // Undo has to bring back all three at once.
  QTest::keyClicks(form_, "X");
  EXPECT_EQ(ParText(doc, 0), u"X X X dd");
  doc.Undo();
  EXPECT_EQ(ParText(doc, 0), u"aa bb cc dd");
}

TEST_F(DocumentWindowTest, ACharacterBeyondTheBasicPlaneIsTypedAndDeletedWhole) {
  TDoc& doc = Open({u"ab"});
  Caret(0, 1);
  // The character takes two UTF-16 units, at offsets 1 and 2, so the caret stands at 3 after it. A
  // caret at 2 would split the pair, and the checks below go over that spot in both directions.
  TypeKey(QString::fromUtf8("\xF0\x9F\x98\x80"));
  EXPECT_EQ(ParText(doc, 0), u"a\U0001F600b");
  EXPECT_EQ(doc.UndoList.size(), 1u) << "one step for the pair";
  Key(Qt::Key_Left);
  EXPECT_EQ(doc.Caret.offset, 1) << "Left steps over the pair";
  Key(Qt::Key_Right);
  Key(Qt::Key_Backspace);
  EXPECT_EQ(ParText(doc, 0), u"ab");
  // The first Undo brings back the character that Backspace removed, the second undoes the typing
  // of it. Were the halves separate steps, half a pair would be left here.
  doc.Undo();
  doc.Undo();
  EXPECT_EQ(ParText(doc, 0), u"ab") << "one Undo takes the whole pair back";
}

TEST_F(DocumentWindowTest, EnterTabBackspaceDeleteAndUndoRedoWorkFromTheKeyboard) {
  TDoc& doc = Open({u"abcd"});
  Caret(0, 2);
  Key(Qt::Key_Return);
  ASSERT_EQ(doc.ParCount(), 2);
  EXPECT_EQ(ParText(doc, 1), u"cd");
  // The caret stands at the start of "cd" after Enter, so Backspace removes the mark between the
  // halves and leaves the caret at offset 2. Tab goes in there, and Delete then takes the "c"
  // behind it.
  Key(Qt::Key_Backspace);
  EXPECT_EQ(ParText(doc, 0), u"abcd");
  Key(Qt::Key_Tab);
  Key(Qt::Key_Delete);
  EXPECT_EQ(ParText(doc, 0), u"ab\td");
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(ParText(doc, 0), u"ab\tcd");
  Key(Qt::Key_Y, Qt::ControlModifier);
  EXPECT_EQ(ParText(doc, 0), u"ab\td");
}

// ---- Alt codes ----

TEST(AltCodesTest, TheModesAndTheirLimits) {
  struct TCase {
    std::u16string_view digits;
    std::int32_t language;
    char32_t expected;
  };
  // A leading zero picks the ANSI page of the language, so 0233 gives U+00E9, while 233 goes
  // through the OEM page and gives U+0398. A number above 255 is the code point itself: 8364 is
  // U+20AC. After an X the digits are hexadecimal. The result 0 means no character, as for
  // surrogates (55296 is D800), for FFFE and for "12a", which is not decimal.
  const TCase cases[] = {
      {u"0233", 1033, 0x00E9},  {u"233", 1033, 0x0398},     {u"00233", 1033, 0x00E9},
      {u"8364", 1033, 0x20AC},  {u"1", 1033, 0x263A},       {u"31", 1033, 0x25BC},
      {u"0", 1033, 0},          {u"65534", 1033, 0},        {u"55296", 1033, 0},
      {u"57343", 1033, 0},      {u"0128", 1033, 0x20AC},    {u"0200", 1049, 0x0418},
      {u"128", 1049, 0x0410},   {u"0200", 1045, 0x010C},    {u"130", 1031, 0x00E9},
      {u"X00e9", 1033, 0x00E9}, {u"X1f600", 1033, 0x1F600}, {u"Xd800", 1033, 0},
      {u"XFFFE", 1033, 0},      {u"12a", 1033, 0},          {u"240", 1033, 0x2261},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(AltCodeChar(c.digits, c.language), c.expected)
        << Utf16ToUtf8(c.digits) << " with language " << c.language;
  }
}

// Every byte from 32 up through iconv's own table of the code page; none
// for a byte the page leaves undefined.
std::optional<char32_t> IconvChar(const char* codePage, unsigned byte) {
  // Naming the byte order keeps iconv from writing a byte order mark, which would take the four
  // bytes meant for the character. The bytes are read as a char32_t on a little-endian machine.
  iconv_t converter = iconv_open("UTF-32LE", codePage);
  if (converter == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  char in = static_cast<char>(byte);
  char32_t out = 0;
  // iconv moves both pointers and counts down both sizes as it goes, so it gets copies that may
  // change, while the in and out variables stay in place.
  char* inAt = &in;
  auto* outAt = reinterpret_cast<char*>(&out);
  std::size_t inLeft = 1, outLeft = sizeof out;
  const std::size_t done = iconv(converter, &inAt, &inLeft, &outAt, &outLeft);
  iconv_close(converter);
  // A byte the code page does not define is an error for iconv, and the caller then skips that
  // byte. The converter has been closed before this return.
  if (done == static_cast<std::size_t>(-1)) return std::nullopt;
  return out;
}

TEST(AltCodesTest, AnsiAndOemCodesAgreeWithIconv) {
  int compared = 0;
  for (unsigned byte = 32; byte < 256; ++byte) {
    const std::u16string decimal = Utf8ToUtf16(std::to_string(byte));
    if (const std::optional<char32_t> ansi = IconvChar("CP1252", byte)) {
      // The same number is tried twice: as "0233" it must agree with CP1252, and further down as
      // "233" with CP437.
      EXPECT_EQ(AltCodeChar(u"0" + decimal, 1033), *ansi) << "Alt+0" << byte;
      ++compared;
    }
    // Byte 127 and the soft hyphen's byte are the two the keypad treats apart.
    const std::optional<char32_t> oem = IconvChar("CP437", byte);
    if (oem && byte != 127 && *oem != 0x00AD) {
      EXPECT_EQ(AltCodeChar(decimal, 1033), *oem) << "Alt+" << byte;
      ++compared;
    }
  }
  if (compared == 0) GTEST_SKIP() << "iconv knows neither code page";
  // The loop covers 224 bytes, so one code page alone cannot give more than 224 comparisons.
  // Passing 400 therefore takes both pages, and a missing one does not go unnoticed.
  EXPECT_GT(compared, 400);
}

TEST_F(DocumentWindowTest, AltXTurnsCodesIntoCharactersAndBack) {
  struct TCase {
    const char* name;
    std::u16string text;
    std::u16string expected;
  };
  // Each character of "caf00e9" is a hexadecimal digit, yet "caf" stays: without a selection no
  // more than the four digits before the caret are read. The other way round a character becomes
  // at least four digits, 00e9, and a pair five, 1f600.
  const TCase cases[] = {
      {"a code becomes its character", u"caf00e9", u"caf\u00e9"},
      {"a lone character becomes its code", u"x\u00e9", u"x00e9"},
      {"a pair becomes its code whole", u"x\U0001F600", u"x1f600"},
      {"a non-character stays", u"xfffe", u"xfffe"},
      {"a surrogate code stays", u"xd800", u"xd800"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TDoc& doc = Open({c.text});
    Caret(0, static_cast<std::int32_t>(c.text.size()));
    // "X" with no digits after it means that the code is to be taken from the document before the
    // caret, or from the selection.
    InsertAltCode(doc, &form_->Keyboard(), u"X");
    EXPECT_EQ(ParText(doc, 0), c.expected);
  }
  // A selected code beyond four digits comes back as the pair.
  TDoc& doc = Open({u"x1f600"});
  // Offsets 1 to 6 cover "1f600". The selection says where the code begins, so a fifth digit can
  // be read and the "x" ahead of it stays.
  Select(doc, 0, 1, 0, 6, 0);
  InsertAltCode(doc, &form_->Keyboard(), u"X");
  EXPECT_EQ(ParText(doc, 0), u"x\U0001F600");
}

TEST_F(DocumentWindowTest, AltWithKeypadDigitsTypesTheCodeOnRelease) {
  TDoc& doc = Open({u""});
  // The keypad modifier marks these as keypad digits, and Alt is held with each of them. They
  // gather to the code 0233 and the text stays empty until the release of Alt below.
  for (const Qt::Key digit : {Qt::Key_0, Qt::Key_2, Qt::Key_3, Qt::Key_3}) {
    QTest::keyPress(form_, digit, Qt::AltModifier | Qt::KeypadModifier);
  }
  EXPECT_EQ(ParText(doc, 0), u"") << "nothing before Alt is let go";
  QTest::keyRelease(form_, Qt::Key_Alt, Qt::NoModifier);
  EXPECT_EQ(ParText(doc, 0), u"\u00e9");
}

// ---- The input method ----

TEST_F(DocumentWindowTest, APreeditIsReplacedAndItsCommitInsertedOnce) {
  TDoc& doc = Open({u"ab"});
  Caret(0, 1);
  // The pre-edit stands in the document as text while it is composed. Each new one replaces the
  // one before it, so "k" and then "ka" give "akab" and not "akkab", and the commit replaces the
  // last pre-edit.
  InputMethod("k", {});
  EXPECT_EQ(ParText(doc, 0), u"akb");
  InputMethod("ka", {});
  EXPECT_EQ(ParText(doc, 0), u"akab");
  InputMethod("", QString::fromUtf8("\xE3\x81\x8B"));
  EXPECT_EQ(ParText(doc, 0), u"a\u304Bb");
  EXPECT_TRUE(ViewOf(doc).ImeComposition.empty());

  InputMethod("x", {});
  EXPECT_EQ(ParText(doc, 0), u"a\u304Bxb");
  // Neither pre-edit nor commit: what the composition had put into the text must go, with the
  // committed character before it left alone.
  InputMethod("", {});
  EXPECT_EQ(ParText(doc, 0), u"a\u304Bb") << "an empty commit takes the pre-edit away";

  InputMethod("", QString::fromUtf8("\xC3\xA9"));
  EXPECT_EQ(ParText(doc, 0), u"a\u304B\u00E9b")
      << "a commit without pre-edit (a dead key) is typed";
}

// The input method reads the caret's paragraph without its own pre-edit,
// with the caret and the selection's anchor in it.
TEST_F(DocumentWindowTest, TheInputMethodReadsTheTextAroundTheCaret) {
  TDoc& doc = Open({u"first", u"alpha beta", u"last"});
  const auto query = [this](Qt::InputMethodQuery what) { return form_->inputMethodQuery(what); };
  Caret(1, 6);
  EXPECT_EQ(query(Qt::ImSurroundingText).toString(), "alpha beta");
  EXPECT_EQ(query(Qt::ImCursorPosition).toInt(), 6);
  EXPECT_EQ(query(Qt::ImAnchorPosition).toInt(), 6);

  // Two steps from offset 6 select "be". The cursor position follows the moving end, 8, and the
  // anchor stays at 6.
  Key(Qt::Key_Right, Qt::ShiftModifier);
  Key(Qt::Key_Right, Qt::ShiftModifier);
  EXPECT_EQ(query(Qt::ImCursorPosition).toInt(), 8);
  EXPECT_EQ(query(Qt::ImAnchorPosition).toInt(), 6);
  EXPECT_EQ(query(Qt::ImCurrentSelection).toString(), "be");
  // An anchor in another paragraph stands at this one's edge.
  Select(doc, 0, 2, 0, 3, 1);
  // Flag 0 in place of kCaretCollapseSelection, so the selection from the first paragraph into
  // this one survives. Its anchor is in "first", hence the reported 0, and the reported selection
  // is cut to this paragraph's part, "alp".
  SetCaret(doc, MakePos(1, 3), 0);
  ASSERT_TRUE(HasSelection(doc));
  EXPECT_EQ(query(Qt::ImAnchorPosition).toInt(), 0);
  EXPECT_EQ(query(Qt::ImCurrentSelection).toString(), "alp");

  Caret(1, 5);
  // The document now holds "alphaxy beta", but the answers must leave the pre-edit out: the text
  // without "xy" and the cursor at 5, where the composition began. Otherwise the input method
  // would take its own pre-edit for context.
  InputMethod("xy", {});
  ASSERT_EQ(ParText(doc, 1), u"alphaxy beta");
  EXPECT_EQ(query(Qt::ImSurroundingText).toString(), "alpha beta") << "the pre-edit is not text yet";
  EXPECT_EQ(query(Qt::ImCursorPosition).toInt(), 5);
  InputMethod("", {});

  // A long paragraph is cut around the caret, never inside a pair.
  std::u16string longText(kSurroundingReach - 1, u'a');
  // The pair fills the units kSurroundingReach - 1 and kSurroundingReach. A cut kSurroundingReach
  // units before the caret, which stands at twice that, would fall between its halves.
  longText += u"\U0001F600";
  longText += std::u16string(2 * kSurroundingReach, u'b');
  TDoc& big = Open({longText});
  Caret(0, 2 * kSurroundingReach);
  const QString around = query(Qt::ImSurroundingText).toString();
  // The cut moves on past the second half of the pair, so the text starts at the first "b". One
  // unit fewer than the reach then lies before the caret, which is the position expected next.
  EXPECT_TRUE(around.startsWith(QString::fromUtf16(u"b")));
  EXPECT_EQ(query(Qt::ImCursorPosition).toInt(), kSurroundingReach - 1);
  (void)big;
}

// ---- The caret and the focus ----

TEST_F(DocumentWindowTest, TheCaretShowsOnlyWithTheFocusAndTellsTheInputMethodWhereItIs) {
  TDoc& doc = Open({u"alpha"});
  Caret(0, 3);
  EXPECT_TRUE(form_->CaretShown());
  const QRect caret = form_->inputMethodQuery(Qt::ImCursorRectangle).toRect();
  EXPECT_EQ(caret, form_->CaretRect());
  EXPECT_GT(caret.height(), 5);
  Key(Qt::Key_Right);
  EXPECT_GT(form_->inputMethodQuery(Qt::ImCursorRectangle).toRect().x(), caret.x());
  const QImage focused = form_->grab().toImage();

  // A second top-level window takes the activation, and with it the focus, away from the document
  // window.
  QWidget other;
  other.show();
  other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  EXPECT_FALSE(form_->CaretShown());
  // The pictures with and without the focus differ where the caret stood, only.
  const QImage unfocused = form_->grab().toImage();
  // CaretRect still tells where the caret belongs although it is not shown, so it can be used to
  // sort the differing pixels. The text did not change between the two pictures, so a difference
  // outside would mean that losing the focus repaints something else.
  const QRect moved = form_->CaretRect();
  int inside = 0, outside = 0;
  for (int y = 0; y < focused.height(); ++y) {
    for (int x = 0; x < focused.width(); ++x) {
      if (focused.pixel(x, y) == unfocused.pixel(x, y)) continue;
      ++(moved.contains(x, y) ? inside : outside);
    }
  }
  EXPECT_GT(inside, 5);
  EXPECT_EQ(outside, 0);
  form_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form_));
  // Activation alone need not give the widget the focus, and the caret depends on the focus.
  form_->setFocus();
  EXPECT_TRUE(form_->CaretShown());

  Select(doc, 0, 1, 0, 3, 0);
  EXPECT_FALSE(form_->CaretAllowed()) << "a selection shows instead of the caret";
}

// ---- The typing animation ----

// Dark pixels: the text's.
int Ink(const QImage& image) {
  // Counts the pixels in the darker half of the grey range, so the pale edges of smoothed letters
  // are mostly left out and two sizes of one letter can be compared by the count.
  int count = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) count += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
  }
  return count;
}

// With the option "Text typing animation" on, the frames drawn on a clock
// of the test's own.
class TypingAnimationTest : public DocumentWindowTest {
 protected:
  // Runs after the base fixture is set up and sets the one option bit, leaving the other flags as
  // they are.
  TypingAnimationTest() {
    GetConfigMan().Options().general.flagsDefaultOff |= kTypingAnimationOption;
  }

  TTypingAnimation& Animation() { return ViewOf(Doc()).TypingAnimation; }
  // Draws the frames due, 30 ms apart, until the animation reaches the
  // state or ends.
  void StepTo(int state) {
    // State 0 means that no animation runs, so the loop also ends when the frames finish before
    // the wanted state. The events are processed afterwards so that the frame window has been
    // shown, painted or hidden when the test looks at it.
    while (Animation().State != 0 && Animation().State < state) {
      now_ += 30;
      AnimateTypedChar(Doc(), now_);
    }
    QCoreApplication::processEvents();
  }
  bool FramesShown() const { return form_->TypingOverlay().isVisible(); }
  // Where the typed character stands in the window.
  QRect TypedCharRect() {
    // The animation's rectangle counts from the text pane, so the pane's own place in the window
    // is added before the window is grabbed.
    const TTypingAnimation& a = Animation();
    const QPoint at(a.Rect.left + a.OriginX, a.Rect.top + a.OriginY);
    return QRect(at + form_->PaneOrigin(), QSize(a.OriginX / 3, a.OriginY / 12));
  }

  std::int64_t now_ = 1000;
};

TEST_F(TypingAnimationTest, ATypedCharacterShrinksIntoItsPlaceOverTheText) {
  TDoc& doc = Open({u"ab"});
  Caret(0, 2);
  TypeKey("W", Qt::Key_W);
  EXPECT_EQ(ParText(doc, 0), u"abW");
  // Typing and painting just prepare the animation. No frame shows until the clock moves, so this
  // state goes together with a hidden overlay.
  ASSERT_EQ(Animation().State, kAnimationFirstFrame) << "the paint has placed the character";
  EXPECT_EQ(Animation().Code, u'W');
  EXPECT_FALSE(FramesShown());

  StepTo(kAnimationFirstFrame + 1);
  ASSERT_TRUE(FramesShown());
  EXPECT_FALSE(form_->CaretShown()) << "the caret waits under the frames";
  const int largest = Ink(form_->TypingOverlay().Frame());
  // State 14 still shows a frame, and it is the smallest one compared. The next step must end the
  // animation, set the state to 0 and hide the overlay, so asking for 15 gets 0.
  StepTo(14);
  const int smallest = Ink(form_->TypingOverlay().Frame());
  EXPECT_GT(smallest, 0);
  EXPECT_GT(largest, 4 * smallest) << "the first frame shows it largest";
  EXPECT_TRUE(FramesShown());

  StepTo(15);
  EXPECT_EQ(Animation().State, 0);
  EXPECT_FALSE(FramesShown());
  EXPECT_GT(Ink(form_->grab(TypedCharRect()).toImage()), 0) << "the character stands as typed";
  EXPECT_TRUE(form_->CaretShown());
}

TEST_F(TypingAnimationTest, TheNextEditAScrollOrAPaintUnderTheFramesEndThem) {
  struct TCase {
    const char* name;
    std::function<void()> act;
    bool goesOn;
  };
  // Each action but the last touches the text under the frames or moves it. The last repaints ten
  // by ten pixels near the bottom right corner, far from the first paragraph where the character
  // was typed, so the frames go on.
  const std::vector<TCase> cases = {
      {"the next character", [this] { TypeKey("x", Qt::Key_X); }, false},
      {"Backspace", [this] { Key(Qt::Key_Backspace); }, false},
      {"a scroll", [this] { ScrollTo(Doc(), {0, ViewOf(Doc()).ViewOrigin.y + 30}); }, false},
      {"a repaint of the document", [this] { Repaint(Doc()); }, false},
      {"the window painted anew", [this] { form_->repaint(); }, false},
      {"a paint beside the frames",
       [this] { form_->repaint(QRect(form_->width() - 40, form_->height() - 40, 10, 10)); }, true},
  };
  // Eighty paragraphs are taller than the window, so the scroll by 30 really moves the view.
  const std::vector<std::u16string> paragraphs(80, u"line of text");
  for (const TCase& each : cases) {
    Open(paragraphs);
    Caret(0, 4);
    TypeKey("W", Qt::Key_W);
    StepTo(6);
    ASSERT_TRUE(FramesShown()) << each.name;
    each.act();
    QCoreApplication::processEvents();
    // Compared with the first frame and not with 0: typing the next character ends the running
    // frames but may already have prepared an animation of its own, which then waits at the first
    // frame.
    EXPECT_EQ(Animation().State > kAnimationFirstFrame, each.goesOn) << each.name;
    EXPECT_EQ(FramesShown(), each.goesOn) << each.name;
  }
}

TEST_F(DocumentWindowTest, WithoutTheOptionOrForABlankNothingIsAnimated) {
  for (const bool on : {false, true}) {
    GetConfigMan().Options().general.flagsDefaultOff = on ? kTypingAnimationOption : 0;
    TDoc& doc = Open({u"ab"});
    Caret(0, 2);
    // The pass with the option off types a letter, the pass with it on types a space. Each
    // therefore has one single reason for nothing to be animated.
    TypeKey(on ? " " : "W", on ? Qt::Key_Space : Qt::Key_W);
    EXPECT_EQ(ViewOf(doc).TypingAnimation.State, 0) << on;
    // A tick of the clock with no animation prepared must not bring up the overlay either.
    AnimateTypedChar(doc, 5000);
    QCoreApplication::processEvents();
    EXPECT_FALSE(form_->TypingOverlay().isVisible()) << on;
  }
}

// ---- Closing ----

// Activating a window makes its document's view mode (in print preview the
// one it returns to) the default, unless the option keeps a fixed one.
TEST_F(DocumentWindowTest, AnActivatedWindowLeavesItsViewModeAsTheDefault) {
  QMdiArea area;
  area.resize(800, 600);
  area.show();
  // This test needs two windows in one area, so it swaps in a factory of its own on top of the
  // fixture's and hands the fixture's back at the end.
  auto factory = SetWindowFactory(MakeDocFormFactory(&area));
  const TDisplayOptions saved = ViewOptions();
  std::vector<std::unique_ptr<TDoc>> docs;
  for (int i = 0; i < 2; ++i) {
    docs.push_back(std::make_unique<TDoc>(true));
    docs.back()->InitNewDocument();
    ShowDocumentWindow(*docs.back());
  }
  const auto activate = [&area](TDoc& doc) {
    for (QMdiSubWindow* window : area.subWindowList()) {
      if (window->widget() == DocFormOf(doc)) area.setActiveSubWindow(window);
    }
  };
  struct TCase {
    const char* name;
    std::uint8_t mode;
    bool preview;
    bool follows;
    std::uint8_t expected;
  };
  // The default starts at 0 for each case. A plain window passes on its own mode, 1. In print
  // preview the mode of 0 is passed over for the saved mode, 2. With following switched off the
  // default stays 0, although the window's mode is 1.
  const TCase cases[] = {{"draft", 1, false, true, 1},
                         {"print preview of wrap to window", 0, true, true, 2},
                         {"a fixed default", 1, false, false, 0}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    ViewOptions().defaultViewMode = {0, 2};
    ViewOptions().viewModeFollowsLastDocument = {c.follows, c.follows};
    // The other window goes first, because setting the already active window active again is no
    // change and would not run the code under test.
    activate(*docs[1]);
    TDoc& doc = *docs[0];
    doc.ViewMode = c.mode;
    ViewOf(doc).PrintPreview = c.preview;
    ViewOf(doc).PreviewSavedViewMode = 2;
    activate(doc);
    EXPECT_EQ(ViewOptions().defaultViewMode[0], c.expected);
    ViewOf(doc).PrintPreview = false;
  }
  // The documents and their windows go while the area and its factory still exist; then the
  // factory and the display options are put back for later tests.
  docs.clear();
  SetWindowFactory(std::move(factory));
  ViewOptions() = saved;
}

TEST_F(DocumentWindowTest, TheCloseQuestionsThreeAnswers) {
  struct TCase {
    const char* name;
    TMsgResult answer;
    bool saves;
    bool closes;
    int saved;
  };
  // The two Yes cases differ in what the save returns: the save runs once in both, but a failed
  // one must keep the window open, or the changes would be lost. For No and Cancel the save is not
  // called at all.
  const TCase cases[] = {
      {"Yes saves and closes", kResultYes, true, true, 1},
      {"Yes with a failed save stays", kResultYes, false, false, 1},
      {"No closes unsaved", kResultNo, true, true, 0},
      {"Cancel stays", kResultCancel, true, false, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TScriptedUserInterfaceScope ui;
    int saved = 0;
    int closed = 0;
    // The comma expression counts the call and then returns the case's answer. Both lambdas refer
    // to variables of this pass of the loop, and the next pass sets new ones.
    SetDocFormServices({.save = [&](TDoc&) { return ++saved, c.saves; },
                        .closed = [&closed](TDoc&) { ++closed; },
                        .activated = {}});
    TDoc& doc = Open({u"text"});
    // The question is to name the file without its folder, so a full path is given here and
    // "letter.rtf" is expected below.
    doc.FileName = u"/tmp/letter.rtf";
    QTest::keyClicks(form_, "x");
    ASSERT_TRUE(doc.Modified);
    ui->answers.push_back(c.answer);
    EXPECT_EQ(form_->RequestClose(), c.closes);
    ASSERT_EQ(ui->asked.size(), 1u);
    EXPECT_EQ(ui->asked[0].text, "Document \"letter.rtf\" has been modified. Save changes?");
    EXPECT_EQ(saved, c.saved);
    // RequestClose has just returned its answer; the closed service is called from the event loop,
    // so the events have to run before it is counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(closed, c.closes ? 1 : 0) << "the document goes after the event";
  }
}

TEST_F(DocumentWindowTest, ChangesThatCannotBeLostAskNothing) {
  TScriptedUserInterfaceScope ui;
  TDoc& doc = Open({u"text"});
  doc.Modified = true;
  // A step is put into the undo list by hand and its kind is then changed in place. The document
  // counts as modified throughout, so the differing answers come from the kind of the step alone:
  // text input needs the question, the other two do not.
  doc.UndoList.push_back(std::make_unique<TOperation>(doc, kOpHeaderFooter));
  doc.UndoIndex = 0;
  EXPECT_FALSE(CloseNeedsQuestion(doc)) << "only header and footer editing was entered";
  doc.UndoList.front()->Kind = kOpLockSelection;
  EXPECT_FALSE(CloseNeedsQuestion(doc)) << "only a lock since the save";
  doc.UndoList.front()->Kind = kOpTextInput;
  EXPECT_TRUE(CloseNeedsQuestion(doc));
  // With the modified flag off CloseQuery agrees at once, although the text input step is still in
  // the undo list, and no question has been put.
  doc.Modified = false;
  EXPECT_TRUE(form_->CloseQuery());
  EXPECT_TRUE(ui->asked.empty());
}

}  // namespace
}  // namespace qm
