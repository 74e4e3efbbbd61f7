/*
 * Runs the index commands: marking entries from a concordance file, choosing the order of entries,
 * and updating, selecting, copying, deactivating or deleting the marked indexes. Automatic marking
 * asks the installed chooser for a file, finds or reads that document, collects pairs of text and
 * field code from its first suitable table, and hands both lists to one editing command. The index
 * dialogs and the panel are hooks kept in the program state, reached through RunIndexToolCommand.
 */
#include "ui/commands/IndexCommands.h"

#include <algorithm>
#include <memory>

#include "core/ProgramState.h"
#include "core/ShellHelpers.h"
#include "core/TextLocalization.h"
#include "core/UserInterface.h"
#include "core/settings/ConfigMan.h"
#include "core/text/AsciiText.h"
#include "core/text/Unicode.h"
#include "document/Document.h"
#include "document/FieldCodes.h"
#include "document/FieldPlaces.h"
#include "document/Fields.h"
#include "document/Paragraph.h"
#include "document/StateFlags.h"
#include "document/TableRows.h"
#include "editing/CommandDispatcher.h"
#include "formats/Open.h"
#include "layout/StoryRanges.h"
#include "resources/UiTexts.h"
#include "ui/commands/CommandContext.h"
#include "ui/commands/CommandRoutines.h"
#include "ui/commands/ListStyleCommands.h"
#include "ui/commands/MarkSelection.h"
#include "ui/commands/SelectionFacts.h"

namespace qm {

namespace {

enum : std::int32_t {
  kCmdIndexAutoMark = 5303,
  kCmdSortEntriesByName = 5315,
  kCmdSortEntriesByPlace = 5316,
  kCmdUpdateIndex = 5331,
  kCmdSelectIndex = 5332,
  kCmdCopyIndex = 5333,
  kCmdDeactivateIndex = 5334,
  kCmdDeleteIndex = 5335,
};

// Bit 18 of the "Flags" option word.
constexpr std::int32_t kFlagsIndexEntriesByName = 1 << 18;

// Wraps the chooser in a type of its own, since the program state looks its parts up by type.
struct TConcordanceChooserSlot {
  TConcordanceChooser chooser;
};

TConcordanceChooser& Chooser() { return ProgramState().Part<TConcordanceChooserSlot>().chooser; }

std::u16string ParagraphTextTrimmed(const TDoc& doc, std::int32_t paragraph) {
  const TParText text = doc.Par(paragraph).GetText();
  std::u16string_view view = text.View();
  if (!view.empty()) view.remove_suffix(1);  // the paragraph's mark
  return std::u16string(TrimBlanks(view));
}

// The row from `first` to its row end holds exactly two cells of one
// paragraph each.
bool TwoSingleParagraphCells(const TDoc& doc, std::int32_t first, std::int32_t rowEnd) {
  // With the row starting at paragraph 10, its end must be paragraph 12, leaving 10 and 11 for the
  // cells. A cell of two paragraphs makes the difference 3, and the row is passed over.
  return rowEnd - first == 2 && CellIndex(doc, rowEnd) == 2 && EndsCell(doc, first) &&
         EndsCell(doc, first + 1);
}

// Both lists grow together, so codes[i] always belongs to texts[i]. Rows of another shape or with
// an empty cell are skipped. When a text occurs twice the first row wins; the comparison is exact,
// so "Cat" and "cat" are separate texts.
void ReadConcordanceTable(TDoc& doc, std::int32_t first, std::int32_t last,
                          std::vector<std::u16string>& texts, std::vector<std::u16string>& codes) {
  for (std::int32_t row = first; row <= last;) {
    const std::int32_t rowEnd = RowLastPar(doc, row);
    if (TwoSingleParagraphCells(doc, row, rowEnd)) {
      std::u16string text = ParagraphTextTrimmed(doc, row);
      const std::u16string entry = ParagraphTextTrimmed(doc, row + 1);
      if (!text.empty() && !entry.empty() &&
          std::find(texts.begin(), texts.end(), text) == texts.end()) {
        texts.push_back(std::move(text));
        codes.push_back(u"XE \"" + QuoteFieldArg(entry) + u"\"");
      }
    }
    row = rowEnd + 1;
  }
}

// The document the concordance file holds: the open one of that name, else
// one read for this command alone (`loaded` keeps it); none when it cannot
// be read, the user having been told why.
TDoc* ConcordanceDocument(const std::u16string& path, std::unique_ptr<TDoc>& loaded) {
  // An open document is used as it stands in memory, so edits not yet saved count. The names must
  // match exactly.
  for (TDoc* open : CommandContext().OpenDocuments()) {
    if (open->FileName == path) return open;
  }
  loaded = std::make_unique<TDoc>();
  TDocOpeningOptions options;
  options.fileName = path;
  options.format = kDetectFormat;
  options.mode = kOpenCopyWithoutAsking | kOpenComplete;
  if (!LoadFromFile(*loaded, options)) {
    loaded.reset();
    return nullptr;
  }
  return loaded.get();
}

// An empty path is treated like a cancelled chooser and ends the command silently. `loaded` has to
// live as long as `concordance` is used, because it owns the document when that was read from
// disk.
void IndexAutoMark(TDoc& doc) {
  if (!Chooser()) CommandToolMissing(kCmdIndexAutoMark, "the open-document dialog");
  const std::optional<std::u16string> path = Chooser()();
  if (!path || path->empty()) return;
  std::unique_ptr<TDoc> loaded;
  TDoc* concordance = ConcordanceDocument(*path, loaded);
  if (!concordance) return;
  std::vector<std::u16string> texts;
  std::vector<std::u16string> codes;
  if (!ReadConcordance(*concordance, texts, codes)) {
    UserInterface().MessageBox(
        FormatUiText(kTxtDocumentDoesntContainTwoColumn, Utf16ToUtf8(FileNamePart(*path))),
        TMsgKind::kInformation, kBtnOK);
    return;
  }
  // The number added is the difference of two counts: 12 entries before and 15 after are reported
  // as 3. A table without usable rows skips the command, and the message then reports 0.
  const int before = CountIndexEntries(doc);
  if (!texts.empty()) PerformCommand(doc, dcMarkAllIndexEntries, &texts, PointerArg(&codes));
  UserInterface().MessageBox(FormatUiText(kTxtNewIndexEntriesAdded, CountIndexEntries(doc) - before),
                             TMsgKind::kInformation, kBtnOK);
}

// The order is one bit of a shared option word, so the other bits are kept. The setting holds for
// the whole program, and therefore each open document has its sorted and valid marks cleared, not
// just the current one.
void SortIndexEntries(std::int32_t command) {
  std::int32_t& flags = GetConfigMan().Options().general.flags;
  flags = command == kCmdSortEntriesByName ? (flags | kFlagsIndexEntriesByName)
                                           : (flags & ~kFlagsIndexEntriesByName);
  for (TDoc* open : CommandContext().OpenDocuments()) {
    open->IndexEntriesSorted = false;
    open->SetFlag(kFlagIndexEntriesValid, false);
  }
  RefreshDocsAfterCommand(command);
}

void UpdateIndex(TDoc& doc) {
  // front() must not be called on an empty list.
  if (doc.MarkedIndexFields.empty()) return;
  // Only the first marked index supplies the code. It is copied, so the argument does not depend
  // on that field surviving the command.
  std::u16string code = doc.MarkedIndexFields.front()->text;
  PerformCommand(doc, dcIndex, &code);
}

}  // namespace

const TIndexTools& IndexTools() { return ProgramState().Part<TIndexTools>(); }

// Replaces all the hooks at once; one left empty in `tools` becomes absent.
void SetIndexTools(TIndexTools tools) { ProgramState().Part<TIndexTools>() = std::move(tools); }

bool IndexToolInstalled(TProgramTool tool) {
  const TIndexTools& tools = IndexTools();
  switch (tool) {
    case TProgramTool::kTableOfContentsDialog:
      return tools.tableOfContents.Present();
    case TProgramTool::kIndexDialog:
      return tools.index.Present();
    case TProgramTool::kMarkIndexEntryDialog:
      return tools.markEntry.Present();
    case TProgramTool::kIndexPanel:
      return tools.panel.Present();
    default:
      return false;
  }
}

// The contents and index hooks receive the command number, so they can tell their two commands
// apart. The entry hook gets only the document, which makes 5300 and 5301 the same to it, and the
// panel hook gets only the command.
bool RunIndexToolCommand(TDoc& doc, std::int32_t command) {
  const TIndexTools& tools = IndexTools();
  switch (command) {
    case 4600:
    case 4601:
      return tools.tableOfContents.Call(doc, command);
    case 5295:
    case 5330:
      return tools.index.Call(doc, command);
    case 5300:
    case 5301:
      return tools.markEntry.Call(doc);
    case 5305:
    case 5310:
    case 5320:
      return tools.panel.Call(command);
    default:
      return false;
  }
}

void SetConcordanceChooser(TConcordanceChooser chooser) { Chooser() = std::move(chooser); }

bool ConcordanceChooserInstalled() { return static_cast<bool>(Chooser()); }

// Reads just the first table whose first row has two cells; later tables are not looked at. True
// means such a table was found, even if none of its rows gave a pair, so callers must still check
// for empty lists.
bool ReadConcordance(TDoc& concordance, std::vector<std::u16string>& texts,
                     std::vector<std::u16string>& codes) {
  const TDocRange range = SearchRange(concordance);
  for (std::int32_t p = range.start.paragraph; p <= range.end.paragraph; ++p) {
    if (!IsTablePar(concordance, p)) continue;
    const std::int32_t last = TableLastPar(concordance, p);
    if (CellIndex(concordance, RowLastPar(concordance, p)) == 2) {
      ReadConcordanceTable(concordance, p, last, texts, codes);
      return true;
    }
    // Jumps to the table's last paragraph, and the loop's step then leaves the table: for one that
    // spans 5 to 13, the search goes on at 14.
    p = last;
  }
  return false;
}

bool IndexEntriesSortedByName() {
  return (GetConfigMan().Options().general.flags & kFlagsIndexEntriesByName) != 0;
}

// Returns true for each command it knows, even when no index is marked or the user cancelled, so
// the caller does not look for another handler.
bool RunIndexCommand(TDoc& doc, std::int32_t command) {
  switch (command) {
    case kCmdIndexAutoMark:
      IndexAutoMark(doc);
      return true;
    case kCmdSortEntriesByName:
    case kCmdSortEntriesByPlace:
      SortIndexEntries(command);
      return true;
    case kCmdUpdateIndex:
      UpdateIndex(doc);
      return true;
    case kCmdSelectIndex:
      SelectMarks(doc, doc.MarkedIndexFields);
      return true;
    case kCmdCopyIndex:
      CopyMarks(doc, doc.MarkedIndexFields);
      return true;
    case kCmdDeactivateIndex: {
      // The command receives a pointer to this copy, not to the document's own list of marks,
      // which may change as the fields are removed.
      std::vector<TField*> indexes = doc.MarkedIndexFields;
      if (!indexes.empty()) PerformCommand(doc, dcDeleteFields, &indexes);
      return true;
    }
    case kCmdDeleteIndex:
      DeleteMarks(doc, doc.MarkedIndexFields);
      return true;
    default:
      return false;
  }
}

}  // namespace qm
