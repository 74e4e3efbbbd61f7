// Applies random table commands to a small table: each three input bytes
// pick a command and where it acts (caret or selection). After every
// command no row holds more than the most cells a row may, every row has as
// many cells as its format says, and every covered cell lies under a merged
// one; undoing everything gives the first document back. An input that
// starts with three 0xFF bytes also copies and pastes: the selection to the
// clipboard, and tables, text and blocks from it or from memory in every
// paste mode.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "../tests/support/FakeClipboard.h"
#include "../tests/support/HeadlessDocWindow.h"
#include "core/AttrAccess.h"
#include "core/FontManager.h"
#include "document/ContentStream.h"
#include "document/Document.h"
#include "document/DocumentDump.h"
#include "document/Paragraph.h"
#include "document/TableRows.h"
#include "editing/CellCommands.h"
#include "editing/Clipboard.h"
#include "editing/ClipboardManager.h"
#include "editing/CommandDispatcher.h"
#include "editing/CopyAndPaste.h"
#include "editing/TableCommands.h"
#include "editing/TablePaste.h"
#include "editing/TableWorkers.h"
#include "layout/LineBreaking.h"
#include "layout/SelectionState.h"

namespace qm {
namespace {

constexpr int kMostCommands = 24;

void AddPar(TDoc& doc, const char16_t* text, bool first) {
  TPar& par = first ? doc.Par(0) : doc.AppendPar();
  par.AppendText(text);
  par.AppendTag(kTagSpecialChar, kSpecialParMark);
}

// "before", three rows of three cells (some of two paragraphs), "after".
void FillTable(TDoc& doc) {
  AddPar(doc, u"before, text", true);
  const char16_t* texts[] = {u"b", u"10", u"x,y", u"a", u"2", u"", u"c", u"1/2/03", u"z"};
  for (int r = 0; r < 3; ++r) {
    doc.TableRows.push_back(std::make_unique<TTableRow>());
    TTableRow& row = *doc.TableRows.back();
    row.format.cellCount = 3;
    for (int c = 0; c < 3; ++c) {
      row.format.cells[static_cast<std::size_t>(c)].rightEdge = 1000 * (c + 1);
      if (r == 1 && c == 0) {
        TPar& extra = doc.AppendPar();
        extra.AppendText(u"two");
        extra.AppendTag(kTagSpecialChar, kSpecialParMark);
        SetAttr(extra.format, kParTableLevel, 1);
      }
      TPar& cell = doc.AppendPar();
      cell.AppendText(texts[r * 3 + c]);
      cell.AppendTag(kTagCellEnd, 0);
      SetAttr(cell.format, kParTableLevel, 1);
    }
    TPar& end = doc.AppendPar();
    end.AppendTag(kTagRowEnd, row.Ref());
    SetAttr(end.format, kParTableLevel, 1);
  }
  AddPar(doc, u"after\ttab", false);
}

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

void CheckTables(TDoc& doc) {
  for (std::int32_t p = 0; p < doc.ParCount();) {
    if (!InTableRow(doc, p)) {
      ++p;
      continue;
    }
    const TTableWalk table = TTableWalk::Of(doc, p);
    for (std::int32_t r = 0; r < table.Rows(); ++r) {
      const TRowFormat& format = table.Row(r).format;
      Check(format.cellCount >= 0 && format.cellCount <= kMaxCellsPerRow);
      Check(static_cast<std::int32_t>(RowCells(doc, table.First(r), table.End(r)).size()) ==
            format.CellCount());
      for (const TCellFormat& cell : format.Cells()) {
        if (!cell.Covered()) continue;
        Check(r > 0);
        const TCellFormat* above = CellAtEdge(table.Row(r - 1).format, cell.rightEdge);
        Check(above && above->merged);
      }
    }
    p = table.cached.range.end.paragraph + 1;
  }
}

void Place(TDoc& doc, std::uint8_t a, std::uint8_t b) {
  const std::int32_t count = doc.ParCount();
  const std::int32_t from = a % count;
  const std::int32_t to = b % count;
  ClearFragment(doc.Selection);
  if (b & 1 || to < from) {
    doc.Caret = MakePos(from, 0);
  } else {
    doc.Selection.SetRange(from, 0, to, doc.Par(to).length - 1);
    doc.Caret = doc.Selection.LastRange().end;
  }
  SelectionChanged(doc);
}

// RTF of a table of rows × columns short cells, 1000 twips wide each.
std::string SmallTable(int rows, int columns) {
  std::string rtf = "{\\rtf1\\ansi ";
  for (int r = 0; r < rows; ++r) {
    rtf += "\\trowd";
    for (int c = 0; c < columns; ++c) rtf += "\\cellx" + std::to_string(1000 * (c + 1));
    rtf += "\\pard\\intbl ";
    for (int c = 0; c < columns; ++c) rtf += std::to_string(r * columns + c) + "\\cell ";
    rtf += "\\row ";
  }
  return rtf + "\\pard\\par}";
}

constexpr int kTableCommands = 11;
constexpr int kAllCommands = 16;

// The copy and paste operations, numbered after the table commands.
void RunPaste(TDoc& doc, int op, std::uint8_t b, testing::TFakeClipboard& clipboard) {
  TPasteRequest request;
  switch (op) {
    case kTableCommands:
      ClipboardManager().CopyFromDoc(doc);
      return;
    case kTableCommands + 1:
      // Paste, the mode chosen by what was copied and the selection, which
      // may be of two fragments.
      if (b & 0x40 && HasSelection(doc)) {
        const std::int32_t p = doc.Selection.LastRange().end.paragraph + 1 + (b >> 7);
        if (p < doc.ParCount()) {
          doc.Selection.Insert(doc.Selection.Count(),
                               TDocRange{MakePos(p, 0), MakePos(p, doc.Par(p).length - 1)});
          SelectionChanged(doc);
        }
      }
      break;
    case kTableCommands + 2:
      request.command = kPasteNewRows + b % 4;
      break;
    case kTableCommands + 3:
      request.source = kPasteFromMemory;
      request.memory = SmallTable(1 + b % 3, 1 + (b / 3) % 4);
      request.command = b & 0x80 ? kPasteCommand : kPasteNewRows + (b / 12) % 4;
      break;
    default: {
      // Text from another program, or the lines of a block selection.
      std::vector<TClipFormat> formats{
          {std::string(kClipUnicodeText), b & 1 ? "1\t2\r\n3\t4" : "x y\r\nz\r\n"}};
      if (b & 2) formats.push_back({std::string(kClipOwnData), OwnDataBytes(kOwnDataBlockSelection)});
      clipboard.SetData(std::move(formats));
      request.command = b & 4 ? kPasteAsCellContents : kPasteCommand;
      break;
    }
  }
  PerformCommand(doc, dcPaste, &request);
}

void RunCommand(TDoc& doc, int op, std::uint8_t b) {
  TTableCommandSettings& settings = TableCommandSettings();
  switch (op) {
    case 0:
      PerformCommand(doc, dcInsertTable, nullptr, b % 66 - 1, b / 66);
      break;
    case 1:
      settings.conversionSeparator = b & 1 ? kSeparatorTab : kSeparatorParagraphs;
      PerformSimple(doc, dcTableToText);
      break;
    case 2:
      PerformCommand(doc, dcTextToTable, nullptr, b % 66 - 1, 1 + b % 3,
                     b & 1 ? kSeparatorComma : kSeparatorParagraphs);
      break;
    case 3:
      settings.sortKeys = {static_cast<std::int8_t>(b % 5 - 2), 0, 0};
      settings.sortCaseSensitive = b & 8;
      PerformSimple(doc, dcSortTableRows);
      break;
    case 4:
      PerformSimple(doc, dcMergeCells);
      break;
    case 5:
      settings.splitColumns = 1 + b % 4;
      settings.splitRows = 1 + (b / 4) % 3;
      PerformSimple(doc, dcSplitCells);
      break;
    case 6:
      PerformSimple(doc, dcSplitTable);
      break;
    case 7:
      PerformCommand(doc, dcDeleteCells,
                     reinterpret_cast<void*>(static_cast<std::intptr_t>(b % 4)));
      break;
    case 8:
      PerformCommand(doc, dcInsertCells, nullptr);
      break;
    case 9:
      PerformSimple(doc, dcInsertRowsBelow);
      break;
    default:
      PerformSimple(doc, dcInsertColumnsRight);
      break;
  }
}

}  // namespace
}  // namespace qm

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qm;
  static const bool installed = [] {
    InstallEditingWorkers();
    InstallLineBreaker();
    // The program has its fonts before any document is edited. Made lazily
    // by the first layout, the manager would change the default font in the
    // middle of an input, and text inserted before it would keep the old one.
    FontManager();
    return true;
  }();
  (void)installed;
  const testing::THeadlessWindows windows;
  testing::TFakeClipboardScope clipboard;
  clipboard->SetData({{std::string(kClipRtf), SmallTable(2, 2)}});
  const bool pastes = size >= 3 && data[0] == 0xFF && data[1] == 0xFF && data[2] == 0xFF;
  if (pastes) {
    data += 3;
    size -= 3;
  }
  TDoc doc(true);
  FillTable(doc);
  const std::string first = DumpDocument(doc);
  for (std::size_t at = 0; at + 3 <= size && at / 3 < kMostCommands; at += 3) {
    Place(doc, data[at + 1], data[at + 2]);
    const int op = data[at] % (pastes ? kAllCommands : kTableCommands);
    if (op >= kTableCommands) {
      RunPaste(doc, op, data[at + 2], *clipboard);
    } else {
      RunCommand(doc, op, data[at + 2]);
    }
    CheckTables(doc);
  }
  TableCommandSettings() = TTableCommandSettings{};
  doc.UndoAll();
  Check(DumpDocument(doc) == first);
  return 0;
}
