// The document-project commands.
#include "ui/windows/ProjectCommands.h"

#include <memory>
#include <vector>

#include "core/TextLocalization.h"
#include "core/UserInterface.h"
#include "core/text/Unicode.h"
#include "document/Document.h"
#include "program/DocDispatcher.h"
#include "program/DocProjects.h"
#include "program/SaveCommands.h"
#include "resources/UiTexts.h"
#include "ui/commands/DocumentBarCommands.h"
#include "ui/dialogs/FileDialogs.h"
#include "ui/windows/MainWindow.h"

namespace qm {

namespace {

enum : std::int32_t {
  kCmdProjectNew = 1311,
  kCmdProjectOpen = 1312,
  kCmdProjectSave = 1313,
  kCmdProjectSaveAs = 1314,
  kCmdProjectClose = 1315,
  kCmdProjectCloseKeepDocuments = 1316,
  kCmdProjectOfSelected = 1428,
};

constexpr const char* kProjectFilter = "Quilmere Document Project (*.qdpr)|*.qdpr";
// The remembered folders the project dialogs start in.
constexpr std::int8_t kOpenFolderSlot = 1;
constexpr std::int8_t kSaveFolderSlot = 2;

// Returns a separate list of pointers, so callers can close documents without walking the
// dispatcher's own list while it changes. The pointers don't own the documents.
std::vector<TDoc*> DocumentsOpenNow() {
  std::vector<TDoc*> documents;
  for (const auto& document : DocDispatcher().Documents()) documents.push_back(document.get());
  return documents;
}

// The project save dialog; the chosen path, or empty when cancelled.
std::u16string ChooseProjectFile(const std::u16string& proposed) {
  TSaveDialog dialog;
  dialog.title = "Save Document Project As...";
  dialog.filter = kProjectFilter;
  dialog.fileName = proposed;
  dialog.folderSlot = kSaveFolderSlot;
  if (!dialog.Execute(MainWindow())) return {};
  std::u16string chosen = dialog.fileName;
  // A name typed without the project extension gets it here, so callers can use the result as it
  // is.
  if (!IsProjectFileName(chosen)) chosen += kProjectExtension;
  return chosen;
}

void ProjectChanged() {
  // Without a main window there is no caption to renew.
  if (TMainWindow* window = MainWindow()) window->UpdateCaption();
}

// Stops at the first document whose save gives anything but kSaved; those before it stay saved.
// `saved` may be null and is only ever set to true, so the caller has to start it at false.
bool SaveChangedDocuments(const std::vector<TDoc*>& documents, bool includeDaderuVavi,
                          bool* saved) {
  for (TDoc* document : documents) {
    if (!includeDaderuVavi && document->Flag(kFlagIsClippyBank)) continue;
    if (!document->IsModifiedOrNew()) continue;
    if (SaveDocument(*document) != kSaved) return false;
    if (saved) *saved = true;
  }
  return true;
}

// 1315 and 1316: the question, the saving on Yes, then the project goes.
void CloseProject(bool closeDocuments) {
  TDocProject* project = CurrentProject();
  if (!project) return;
  const TMsgResult answer = UserInterface().MessageBox(
      FormatUiText(kTxtAskSaveProject, Utf16ToUtf8(ProjectDisplayName(*project))),
      TMsgKind::kConfirmation, kBtnYes | kBtnNo | kBtnCancel);
  // Cancel, or any answer but Yes and No, leaves the project open. The function returns nothing,
  // so NewProject looks at CurrentProject() to learn how it went.
  if (answer != kResultYes && answer != kResultNo) return;
  // A save that fails or is given up keeps the project and its documents open.
  if (answer == kResultYes && !SaveDocumentsAndProject(false)) return;
  // The project goes before its documents are closed, and `project` must not be used from here on.
  SetCurrentProject(nullptr);
  if (closeDocuments) {
    TDocDispatcher& dispatcher = DocDispatcher();
    // Closed as a project: not one of them enters the recently-closed list.
    dispatcher.state |= kDispatchProject;
    const std::vector<TDoc*> documents = DocumentsOpenNow();
    // Documents close from the last to the first, over the separate list. Those flagged
    // kFlagIsClippyBank stay open.
    for (auto it = documents.rbegin(); it != documents.rend(); ++it) {
      if (!(*it)->Flag(kFlagIsClippyBank)) dispatcher.DocClosed(**it);
    }
    // The complement is an int, so it is cast back to the 16 bits of the state. The bit has to go
    // again, or later single closings would count as part of a project.
    dispatcher.state &= static_cast<std::uint16_t>(~kDispatchProject);
  }
  ProjectChanged();
}

void NewProject() {
  // The file is chosen before anything closes, so cancelling this dialog leaves the current
  // project untouched.
  const std::u16string chosen = ChooseProjectFile(Utf8ToUtf16(UiText(kTxtNewProjectFileName)));
  if (chosen.empty()) return;
  CloseProject(true);
  // A project still here means the user cancelled or a save failed, and the new one must not
  // replace it.
  if (CurrentProject()) return;
  SetCurrentProject(std::make_unique<TDocProject>(chosen));
  ProjectChanged();
}

void OpenProjectFile() {
  TOpenDialog dialog;
  dialog.title = "Open Document Project";
  dialog.filter = kProjectFilter;
  dialog.folderSlot = kOpenFolderSlot;
  // Only the first chosen file is opened.
  if (!dialog.Execute(MainWindow()) || dialog.files.empty()) return;
  DocDispatcher().OpenFile(dialog.files.front());
  ProjectChanged();
}

void SaveProjectAs() {
  TDocProject* project = CurrentProject();
  if (!project) return;
  const std::u16string chosen = ChooseProjectFile(project->path);
  // Choosing the same path again ends the command without saving.
  if (chosen.empty() || chosen == project->path) return;
  // The path changes first because the save below writes to project->path.
  project->path = chosen;
  SaveDocumentsAndProject(false);
  ProjectChanged();
}

// The documents selected on the document bar become a project file; the
// current project stays as it is.
void SaveSelectedAsProject() {
  const std::vector<TDoc*> selected = DocBarSelection();
  const std::u16string chosen = ChooseProjectFile(Utf8ToUtf16(UiText(kTxtNewProjectFileName)));
  if (chosen.empty()) return;
  for (TDoc* document : selected) {
    // Only documents never saved are saved here. One that has been saved before goes into the
    // project without its latest changes being written.
    if (document->Flag(kFlagIsClippyBank) || !document->Flag(kFlagNeverSaved)) continue;
    // A save that is cancelled or fails ends the command before the project file is written.
    if (SaveDocument(*document) != kSaved) return;
  }
  WriteProjectFile(chosen, ProjectText(ProjectEntriesOf(selected, DocDispatcher().ActiveDocument())));
}

}  // namespace

bool SaveDocumentsAndProject(bool includeDaderuVavi, bool* saved) {
  // Documents go first: the project is not written unless each document that needed saving was
  // saved.
  if (!SaveChangedDocuments(DocumentsOpenNow(), includeDaderuVavi, saved)) return false;
  const TDocProject* project = CurrentProject();
  // Having no project counts as success.
  return !project || project->Save(project->path);
}

void OfferToCloseEmptyProject() {
  const TDocProject* project = CurrentProject();
  if (!project || !DocDispatcher().Documents().empty()) return;
  // Yes leads on to CloseProject, which asks its own question about saving, so the project can
  // still stay open.
  if (UserInterface().MessageBox(
          FormatUiText(kTxtAskCloseProject, Utf16ToUtf8(ProjectDisplayName(*project))),
          TMsgKind::kConfirmation, kBtnYes | kBtnNo) == kResultYes)
    CloseProject(true);
}

bool ExecuteProjectCommand(std::int32_t command) {
  switch (command) {
    case kCmdProjectNew:
      NewProject();
      return true;
    case kCmdProjectOpen:
      OpenProjectFile();
      return true;
    case kCmdProjectSave:
      // The save's result is dropped: true here says that the command was recognised, not that
      // saving worked.
      SaveDocumentsAndProject(false);
      return true;
    case kCmdProjectSaveAs:
      SaveProjectAs();
      return true;
    case kCmdProjectClose:
    case kCmdProjectCloseKeepDocuments:
      CloseProject(command == kCmdProjectClose);
      return true;
    case kCmdProjectOfSelected:
      SaveSelectedAsProject();
      return true;
    default:
      return false;
  }
}

}  // namespace qm
