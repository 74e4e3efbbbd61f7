#include "ui/windows/WebPageCommand.h"

#include "core/TextLocalization.h"
#include "document/Document.h"
#include "formats/html/HtmlWriter.h"
#include "layout/Pagination.h"
#include "resources/UiTexts.h"
#include "ui/dialogs/FileDialogs.h"
#include "ui/windows/MainWindow.h"

namespace qm {
namespace {

// The remembered folder of web pages.
constexpr std::int8_t kWebPageFolderSlot = 3;

std::u16string ProposedName(const std::u16string& documentName) {
  std::u16string name = documentName.substr(documentName.rfind(u'/') + 1);
  if (const std::size_t dot = name.rfind(u'.'); dot != std::u16string::npos && dot > 0)
    name.resize(dot);
  return name.empty() ? name : name + u".htm";
}

}  // namespace

void SaveAsWebPageCommand(TDoc& document) {
  TSaveDialog dialog;
  dialog.title = UiText(kTxtSaveAsWebPageTitle);
  dialog.filter = "Web Page (*.htm; *.html)|*.htm;*.html";
  dialog.folderSlot = kWebPageFolderSlot;
  dialog.fileName = ProposedName(document.FileName);
  if (!dialog.Execute(MainWindow()) || dialog.fileName.empty()) return;
  // Tabs and list numbers are written as wide as the layout makes them.
  CompletePagination(document);
  SaveWebPage(document, dialog.fileName);
}

}  // namespace qm
