// Reading the default table format from its document, quietly: a missing
// or unreadable file only means the built-in format is used.
#include "formats/DefaultTableFormat.h"

#include <filesystem>
#include <memory>
#include <utility>

#include "core/Formats.h"
#include "core/ShellHelpers.h"
#include "core/text/Unicode.h"
#include "core/UserInterface.h"
#include "document/ContentStream.h"
#include "document/Document.h"
#include "document/Paragraph.h"
#include "formats/Open.h"

namespace qm {
namespace {

// Answers every question as Esc does and shows nothing.
class TQuietUserInterface final : public IUserInterface {
 public:
  TMsgResult MessageBox(const std::string&, TMsgKind, std::uint32_t buttons,
                        std::uint32_t) override {
    return EscapeResult(buttons);
  }
};

// Replaces the program's user interface for the lifetime of the object. The destructor puts the
// previous one back, also when loading throws or returns early.
class TQuietScope {
 public:
  TQuietScope() : previous_(SetUserInterface(std::make_unique<TQuietUserInterface>())) {}
  ~TQuietScope() { SetUserInterface(std::move(previous_)); }
  TQuietScope(const TQuietScope&) = delete;
  TQuietScope& operator=(const TQuietScope&) = delete;

 private:
  std::unique_ptr<IUserInterface> previous_;
};

// Starts from the default format and lays over it the attribute tags that stand before the first
// character. A paragraph without characters yields the result of all its attribute tags.
TFontFormat FirstCharFormat(TPar& paragraph) {
  paragraph.ResolveFormats();
  TFontFormat format;
  SetDefaultCharFormatWithFont(format);
  TContentWalker walker(paragraph.content);
  for (TStreamItem item; walker.Next(item);) {
    if (item.IsCharacter()) break;
    if (item.isTag && IsAttrCode(item.code)) format[item.code] = item.value;
  }
  return format;
}

}  // namespace

// Loads the file into a temporary document and copies the formats out of it, since the document
// ends with this call.
std::vector<TRowFormat> LoadDefaultTableFormat(const std::u16string& fileName,
                                               std::vector<TDefaultCellFormats>* cells) {
  std::vector<TRowFormat> rows;
  std::error_code error;
  // With the error code argument the test reports a failure as false instead of throwing, so an
  // unreachable path ends here as a missing file does.
  if (!std::filesystem::is_regular_file(std::filesystem::path(Utf16ToUtf8(fileName)), error))
    return rows;
  TDoc document(false);
  TDocOpeningOptions opening;
  opening.sourceKind = kSourceFile;
  opening.format = kDetectFormat;
  opening.fileName = fileName;
  opening.mode = kOpenComplete | kOpenCopyWithoutAsking | kOpenNoFormatQuestion;
  {
    // The block limits the silence to the loading itself.
    const TQuietScope quiet;
    if (!LoadFromFile(document, opening)) return rows;
  }
  std::int32_t first = 0;
  while (first < document.ParCount() && !InTableRow(document, first)) ++first;
  if (first >= document.ParCount()) return rows;
  const TTableCaches::TTable table = TableOfPar(document, first);
  for (std::size_t r = 0; r < table.rows.size(); ++r) {
    rows.push_back(table.rows[r]->format);
    if (!cells) continue;
    // A row begins one paragraph behind the end of the previous row. With the table starting at
    // paragraph 4 and row ends 7 and 10, the rows start at 4 and 8.
    const std::int32_t rowFirst = r == 0 ? table.range.start.paragraph : table.rowEnds[r - 1] + 1;
    std::int32_t p = rowFirst;
    for (TCellFormat& cell : rows.back().Cells()) {
      // A row record may list more cells than the row has paragraphs before its end; the surplus
      // cells get no entry and no index.
      if (p >= table.rowEnds[r]) break;
      TPar& par = document.Par(p);
      // Taken before the entry is appended, so it is the index of that entry. The vector is not
      // cleared, so entries the caller already had count too.
      cell.scratch[0] = static_cast<std::int32_t>(cells->size());
      cells->push_back({par.format, FirstCharFormat(par)});
      // A cell may hold several paragraphs; the next one begins behind its last.
      p = CellLastPar(document, p) + 1;
    }
  }
  return rows;
}

// Does the work through the other overload, so a missing default file gives an empty result here
// too.
std::vector<TRowFormat> LoadDefaultTableFormat(std::vector<TDefaultCellFormats>* cells) {
  return LoadDefaultTableFormat(DataFilePath(u"Default Table.rtf"), cells);
}

}  // namespace qm
