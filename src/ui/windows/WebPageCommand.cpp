#include "ui/windows/WebPageCommand.h"

#include "core/ProgramState.h"
#include "core/ShellHelpers.h"
#include "core/TextLocalization.h"
#include "core/UserInterface.h"
#include "core/text/Unicode.h"
#include "document/Document.h"
#include "formats/FormatResult.h"
#include "formats/html/HtmlWriter.h"
#include "layout/Pagination.h"
#include "program/DocFiles.h"
#include "resources/UiTexts.h"
#include "ui/commands/ListStyleCommands.h"
#include "ui/dialogs/FileDialogs.h"
#include "ui/windows/MainWindow.h"

namespace qm {
namespace {

// The remembered folders of web pages and of PDF files.
constexpr std::int8_t kWebPageFolderSlot = 3;
constexpr std::int8_t kPdfFolderSlot = 2;
constexpr std::int32_t kSaveAsWebPageCommand = 230;
constexpr std::int32_t kSaveAsPdfCommand = 232;

TExportDialogs& MutableExportDialogs() { return ProgramState().Part<TExportDialogs>(); }

// The document's file name without its folder, its extension replaced.
std::u16string ProposedName(const std::u16string& documentName, std::u16string_view extension) {
  std::u16string name = documentName.substr(documentName.rfind(u'/') + 1);
  if (const std::size_t dot = name.rfind(u'.'); dot != std::u16string::npos && dot > 0)
    name.resize(dot);
  return name.empty() ? name : name + std::u16string(extension);
}

}  // namespace

const TExportDialogs& ExportDialogs() { return MutableExportDialogs(); }
void SetExportDialogs(TExportDialogs dialogs) { MutableExportDialogs() = std::move(dialogs); }

bool WriteWebPage(TDoc& document, const std::u16string& path) {
  const TWebPageInfo info = FileStateOf(document).webPage;
  return SaveWebPage(document, path, info.title.empty() ? nullptr : &info);
}

// The writer works from the document's content, where notes and the text
// under collapsed headings stand in full; only tabs and list numbers need
// the layout, which pagination completes.
void ExecSaveAsWebDialog(TDoc& document) {
  const auto& dialog = ExportDialogs().saveAsWeb;
  if (!dialog.Present()) CommandToolMissing(kSaveAsWebPageCommand, "the Save As Web Page dialog");
  TSaveDialog chooser;
  chooser.title = UiText(kTxtSaveAsWebPageTitle);
  chooser.filter = "Web Page (*.htm; *.html)|*.htm;*.html";
  chooser.folderSlot = kWebPageFolderSlot;
  chooser.fileName = ProposedName(document.FileName, u".htm");
  CompletePagination(document);
  if (!chooser.Execute(MainWindow()) || chooser.fileName.empty()) return;
  dialog.Call(document, chooser.fileName);
}

void SaveAsWebPageCommand(TDoc& document) { ExecSaveAsWebDialog(document); }

void SaveAsPdfCommand(TDoc& document) {
  const auto& dialog = ExportDialogs().pdfOptions;
  if (!dialog.Present()) CommandToolMissing(kSaveAsPdfCommand, "the PDF options dialog");
  TSaveDialog chooser;
  chooser.filter = "PDF files (*.pdf)|*.pdf";
  // Beside the document, under its name.
  const std::u16string& name = document.FileName;
  const std::size_t dot = name.rfind(u'.');
  const std::size_t slash = name.rfind(u'/');
  const bool extension =
      dot != std::u16string::npos && (slash == std::u16string::npos || dot > slash);
  chooser.fileName = (extension ? name.substr(0, dot) : name) + u".pdf";
  chooser.folderSlot = kPdfFolderSlot;
  if (!chooser.Execute(MainWindow())) return;
  TPdfExportChoice choice;
  if (!*dialog.Call(&document, choice)) return;
  const std::string path = Utf16ToUtf8(chooser.fileName);
  const TFormatResult result = ExportToPdf(document, path, choice.options);
  // A missing font was already explained; a failed write is told here.
  if (!result) {
    if (result.failure != TFormatFailure::kCancelled)
      UserInterface().MessageBox(FormatUiText(kTxtErrorWritingFile, path), TMsgKind::kError,
                                 kBtnOK);
    return;
  }
  if (choice.openWhenWritten) ShellOpen(chooser.fileName);
}

}  // namespace qm
