// Installing the windowed services of opening and saving, the periodic
// safe copies and file drops.
#include "ui/windows/DocumentFiles.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QCoreApplication>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <chrono>
#include <stdexcept>

#include "core/FileList.h"
#include "core/settings/ConfigMan.h"
#include "core/settings/SettingsFile.h"
#include "core/ShellHelpers.h"
#include "core/TextLocalization.h"
#include "core/text/Unicode.h"
#include "document/Document.h"
#include "document/DocumentServices.h"
#include "editing/ClipboardManager.h"
#include "editing/CommandDispatcher.h"
#include "editing/CopyAndPaste.h"
#include "formats/Dispatch.h"
#include "layout/ViewGeometry.h"
#include "program/DocDispatcher.h"
#include "program/DocFiles.h"
#include "program/SaveCommands.h"
#include "program/Templates.h"
#include "resources/UiTexts.h"
#include "ui/windows/DocumentWindow.h"
#include "ui/windows/DocumentPreviewer.h"
#include "ui/windows/GeneratedMenus.h"
#include "ui/dialogs/FileDialogs.h"
#include "ui/windows/MainWindow.h"
#include "ui/dialogs/PasswordDialogs.h"
#include "ui/dialogs/UiSession.h"

namespace qm {

namespace {

// Handed over as a function, not as a value, so each call reads the load and save options as they
// stand at that moment.
TBackupSettings BackupSettingsFromOptions() {
  return BackupSettingsOf(GetConfigMan().Options().loadSave);
}

TDocDispatcherSettings DispatcherSettingsFromOptions() {
  const TGlobalDynamicOptions& options = GetConfigMan().Options();
  TDocDispatcherSettings settings;
  settings.maximize = options.misc.maximize;
  settings.viewMode = options.misc.viewMode;
  settings.viewModeText = options.misc.viewModeText;
  settings.templates = options.templates;
  return settings;
}

// Tries the format numbers from kFormatRTF up to and including kFormatTXT. The order matters:
// ChooseSaveName builds its filter text from this list and later turns the chosen filter back into
// a format by its position here.
std::vector<std::int32_t> WritableFormats() {
  std::vector<std::int32_t> formats;
  for (std::int32_t format = kFormatRTF; format <= kFormatTXT; ++format) {
    if (CanSaveFormat(format) && CanWriteFormat(format)) formats.push_back(format);
  }
  return formats;
}

// Returns a reference into the session state, so WriteDueSafeCopies can both read the time of the
// last pass and set it.
std::chrono::steady_clock::time_point& LastSafeCopyPass() {
  return UiSession().lastSafeCopyPass;
}

// Rich Text when the name has no known extension.
std::string SaveDocumentCopy(TDoc& document, const std::u16string& path) {
  TDocSavingOptions options;
  options.fileName = path;
  // The target path and the document's own name are passed separately; document.FileName is not
  // changed by writing the copy.
  options.ownFileName = document.FileName;
  options.range = WholeDocumentRange(document);
  const std::int32_t format = FormatOfExtension(path);
  options.format = format < 0 ? 0 : format;
  // An empty string means success. Any other result is the text of the failure.
  if (WriteDocument(document, options) == kWriteDone) return {};
  return "The copy could not be written.";
}

// Goes through the installed save hook, so InstallDocumentFileServices must have run; without a
// hook this throws. An empty result means that the dialog was cancelled.
std::u16string ChooseEmergencySavePlace(TDoc& document, const std::u16string& failed) {
  if (!SaveServices().chooseSaveName) throw std::logic_error("no save dialog is installed");
  const std::size_t slash = failed.rfind(u'/');
  std::u16string folder = GetShellFolder(TShellFolder::kDocuments);
  if (!folder.empty() && folder.back() != u'/') folder += u'/';
  TSaveDialogRequest request;
  // Keeps only the name after the last slash and puts it in the documents folder:
  // "/mnt/a/Letter.rtf" with "/home/u/Documents" becomes "/home/u/Documents/Letter.rtf". A name
  // without a slash is used whole.
  request.fileName = folder + (slash == std::u16string::npos ? failed : failed.substr(slash + 1));
  const std::int32_t format = FormatOfExtension(failed);
  // An unknown extension gives a negative number, which becomes format 0, as in SaveDocumentCopy.
  request.format = format < 0 ? 0 : format;
  if (!SaveServices().chooseSaveName(document, request)) return {};
  return request.fileName;
}

}  // namespace

// Sets just these two hooks and leaves the rest of the services as the caller filled them.
void AddDamagedDocumentServices(TMainWindowServices& services) {
  services.saveDocumentCopy = SaveDocumentCopy;
  services.chooseSavePlace = ChooseEmergencySavePlace;
}

// Serves two kinds of request. With an empty pictureFilter the filter text is built from the
// writable formats and request.format is a document format number; otherwise the caller's filter
// is used and request.format is a zero-based position in it. The request is changed only when the
// dialog is accepted.
bool ChooseSaveName(TDoc&, TSaveDialogRequest& request) {
  const std::vector<std::int32_t> formats = WritableFormats();
  TExSaveDialog dialog;
  dialog.title = request.title;
  dialog.fileName = request.fileName;
  // Slot -1 stands for a folder that is not remembered. Otherwise documents use slot 2 and
  // pictures slot 5, so neither moves the other's folder.
  dialog.folderSlot = !request.rememberFolder ? -1 : request.pictureFilter.empty() ? 2 : 5;
  dialog.pictureDialog = !request.pictureFilter.empty();
  // The preview reads a file in the format of the chosen type.
  dialog.previewFormat = [&formats](std::int32_t filterIndex) {
    // Filter indexes count from 1. Index 1 gives formats[0]; index 0 wraps to a huge unsigned
    // number, fails the bounds test and falls back to detection. The list is captured by
    // reference, which holds because it outlives the dialog in this function.
    const auto index = static_cast<std::size_t>(filterIndex - 1);
    return index < formats.size() ? formats[index] : std::int32_t{kPreviewDetectFormat};
  };
  dialog.secondAction = request.offerMove;
  dialog.filter = request.pictureFilter;
  if (!request.pictureFilter.empty()) dialog.filterIndex = request.format + 1;
  // The test on pictureFilter keeps the loop from running for pictures, whose filter is already
  // complete.
  for (std::size_t i = 0; request.pictureFilter.empty() && i < formats.size(); ++i) {
    if (i > 0) dialog.filter += "|";
    // The first character of the extension is cut off because the pattern adds its own dot. A
    // format shown as "Rich Text" with ".rtf" yields "Rich Text (*.rtf)|*.rtf", and a further "|"
    // separates it from the next entry.
    const std::string extension(FormatExtension(formats[i]).substr(1));
    dialog.filter += FormatDisplayName(formats[i]) + " (*." + extension + ")|*." + extension;
    if (formats[i] == request.format) dialog.filterIndex = static_cast<std::int32_t>(i) + 1;
  }
  if (!dialog.Execute(MainWindow())) return false;
  request.fileName = dialog.fileName;
  const auto index = static_cast<std::size_t>(dialog.filterIndex - 1);
  if (!request.pictureFilter.empty()) {
    // Reverses the step made before the dialog: position 2 went in as filter index 3 and comes
    // back as 2.
    request.format = dialog.filterIndex - 1;
  } else if (index < formats.size()) {
    request.format = formats[index];
  }
  request.moveChosen = dialog.secondActionChosen;
  return true;
}

void AddRecentDocument(const std::u16string& path) {
  if (!path.empty()) GetConfigMan().RecentDocuments().MoveToTop(path);
}

// Creates the document first and then pastes the picture into it from the file, with the path
// carried in the request's text.
bool OpenPictureAsDocument(const std::u16string& path) {
  TDocDispatcher& dispatcher = DocDispatcher();
  if (!dispatcher.NewDocument({}, GetConfigMan().Options().templates.defaultFormat, false))
    return false;
  TDoc* document = dispatcher.ActiveDocument();
  if (!document) return false;
  TPasteRequest request;
  request.source = kPasteFromFile;
  request.text = path;
  // The length of the undo list tells whether the paste did anything: if it has not grown, no
  // picture went in.
  const std::size_t before = document->UndoList.size();
  PerformCommand(*document, dcPaste, &request);
  if (document->UndoList.size() == before) {
    // Nothing could be read: the empty document goes again.
    dispatcher.DocClosed(*document);
    return false;
  }
  // The picture is where the document starts, not a change to undo.
  document->ClearUndoHistory();
  return true;
}

void InstallDocumentFileServices() {
  // Starts from the services already set, so fields not assigned below keep their values. The save
  // and window services further down start from defaults instead.
  TDocumentServices documents = DocumentServices();
  documents.templatesFolder = [] { return GetProgramFolder(kUserDataFolder) + u"Templates/"; };
  documents.documentsFolder = [] { return GetDefaultFolder(1); };
  documents.isDocumentOpen = [](const std::u16string& path) {
    return DocDispatcher().FindOpenDoc(path, false) != nullptr;
  };
  documents.activeDocument = [] { return ActiveDocument(); };
  // New documents name the user as their author.
  documents.authorName = [] { return GetConfigMan().Options().general.userName; };
  SetDocumentServices(std::move(documents));

  TSaveServices saves;
  saves.chooseSaveName = ChooseSaveName;
  saves.askPasswordForSaving = [](TSecretBytes& password) {
    return AskPasswordForSaving(password, MainWindow());
  };
  saves.backupSettings = BackupSettingsFromOptions;
  // The document given as `except` is not reported, so a document being saved under its own path
  // does not count as another one holding that path.
  saves.openDocumentOf = [](const std::u16string& path, const TDoc* except) -> TDoc* {
    TDoc* open = DocDispatcher().FindOpenDoc(path, true);
    return open == except ? nullptr : open;
  };
  saves.defaultSaveFormat = [] { return GetConfigMan().Options().templates.defaultFormat; };
  saves.captionsChanged = [](TDoc& document) {
    // A document can be without a window, and then there is no title to update.
    if (TDocForm* form = DocFormOf(document)) form->UpdateTitle();
  };
  SetSaveServices(std::move(saves));

  // A file list pasted or dropped on the text opens its files.
  ClipboardManager().Options.openDroppedFiles = OpenDroppedFilesLater;
  TDocDispatcher& dispatcher = DocDispatcher();
  dispatcher.services.settings = DispatcherSettingsFromOptions;
  dispatcher.services.showWindow = [](TDoc& document, bool) { ShowDocumentWindow(document); };
  dispatcher.services.addRecentFile = AddRecentDocument;
  dispatcher.services.openPicture = OpenPictureAsDocument;
  // A document without a window has nobody to ask and may close; otherwise its window's CloseQuery
  // decides.
  dispatcher.services.mayClose = [](TDoc& document) {
    TDocForm* form = DocFormOf(document);
    return !form || form->CloseQuery();
  };
  dispatcher.services.documentsChanged = [] {
    if (TMainWindow* window = MainWindow()) {
      window->RequestUIUpdate();
      window->ArmTimers();
    }
  };

  TDocFormServices forms;
  // Only kSaved counts as success; every other result is reported to the window as not saved.
  forms.save = [](TDoc& document) { return SaveDocument(document) == kSaved; };
  forms.closed = [](TDoc& document) {
    // The name is read before DocClosed is told, while the dispatcher still holds the document.
    // Documents flagged as never saved are left off the list.
    if (!document.Flag(kFlagNeverSaved)) RecentlyClosedDocuments().MoveToTop(document.FileName);
    DocDispatcher().DocClosed(document);
  };
  forms.activated = [](TDoc& document) {
    DocDispatcher().SetActiveDocument(&document);
    BringToFront(document);
  };
  SetDocFormServices(std::move(forms));
  SetDocCaptionMarks([](const TDoc& document, const std::u16string& name) {
    const TDocFileState& state = FileStateOf(document);
    // The first match wins, so a restored document that is also read-only shows only the restored
    // mark. kTxtProgramName serves here as the value for "no mark" and returns the name unchanged.
    const TUiText mark = state.restored                       ? kTxtCaptionRestored
                         : state.openedAsCopy                 ? kTxtCaptionCopy
                         : document.Flag(kFlagOpenedReadOnly) ? kTxtCaptionReadOnly
                                                              : kTxtProgramName;
    if (mark == kTxtProgramName) return name;
    // The text templates work in UTF-8 and captions in UTF-16, so the name is converted on the way
    // in and the result on the way out.
    return Utf8ToUtf16(FormatUiText(mark, Utf16ToUtf8(name)));
  });
}

// Compares undo positions: a modified document at position 15 whose safe copy was made at 12 needs
// a new one, but after undoing back to 12 it does not. Zero or negative minutes turn safe copies
// off.
bool DocumentsNeedSafeCopies() {
  if (GetConfigMan().Options().loadSave.autoSaveMinutes <= 0) return false;
  for (const auto& document : DocDispatcher().Documents()) {
    if (document->Modified && (!document->Flag(kFlagSafeCopyExists) ||
                               document->SafeCopyUndoIndex != document->UndoIndex))
      return true;
  }
  return false;
}

void WriteDueSafeCopies(bool pausing) {
  const std::int32_t minutes = GetConfigMan().Options().loadSave.autoSaveMinutes;
  // Returning here leaves the time of the last pass alone, so a pass that falls due while the user
  // is typing is made at the next pause.
  if (!pausing || minutes <= 0) return;
  const auto now = std::chrono::steady_clock::now();
  // With 5 minutes set, a call 4 minutes 50 seconds after the last pass returns and one at 5
  // minutes goes on. The steady clock keeps changes of the system time out of this.
  if (now - LastSafeCopyPass() < std::chrono::minutes(minutes)) return;
  // Set even when no document turns out to need a copy; the next interval counts from this pass.
  LastSafeCopyPass() = now;
  for (const auto& document : DocDispatcher().Documents()) {
    if (document->Modified && document->SafeCopyUndoIndex != document->UndoIndex)
      AutoSaveSafeCopy(*document);
  }
}

std::vector<std::u16string> DroppedFiles(const QMimeData& data) {
  std::vector<std::u16string> files;
  for (const QUrl& url : data.urls()) {
    if (!url.isLocalFile()) continue;
    const QFileInfo info(url.toLocalFile());
    // For a link whose target is gone canonicalFilePath is empty, and the test below drops it. An
    // ordinary path is only made absolute.
    const QString path = info.isSymLink() ? info.canonicalFilePath() : info.absoluteFilePath();
    if (!path.isEmpty()) files.push_back(path.toStdU16String());
  }
  return files;
}

// The watched widget becomes the parent, so Qt deletes this filter together with it.
TFileDropTarget::TFileDropTarget(QWidget& watched) : QObject(&watched) {
  watched.setAcceptDrops(true);
  watched.installEventFilter(this);
}

bool TFileDropTarget::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
    // Drag enter and drag move events both derive from QDropEvent, so one cast serves both. Drags
    // without URLs go on to the widget's own handling.
    auto* drag = static_cast<QDropEvent*>(event);
    if (!drag->mimeData()->hasUrls()) return QObject::eventFilter(watched, event);
    drag->acceptProposedAction();
    return true;
  }
  if (event->type() != QEvent::Drop) return QObject::eventFilter(watched, event);
  auto* drop = static_cast<QDropEvent*>(event);
  const std::vector<std::u16string> files = DroppedFiles(*drop->mimeData());
  if (files.empty()) return QObject::eventFilter(watched, event);
  drop->acceptProposedAction();
  OpenDroppedFileList(files);
  return true;
}

bool OpenDroppedFileList(const std::vector<std::u16string>& files) {
  TDocDispatcher& dispatcher = DocDispatcher();
  bool opened = false;
  for (const std::u16string& file : files) {
    // Asked again before each file, since every document opened may use up the room that is left.
    if (!dispatcher.CanOpenAnotherDocument()) break;
    // OpenFile stands first so that it runs for each file even after one has opened; the results
    // false, true, false give true.
    opened = dispatcher.OpenFile(file) || opened;
  }
  return opened;
}

bool OpenDroppedFilesLater(const std::vector<std::u16string>& files) {
  if (files.empty() || !DocDispatcher().CanOpenAnotherDocument()) return false;
  // The list is copied into the lambda because the caller's vector may be gone when the timer
  // fires. The result true therefore means that opening is scheduled, not that a file has opened.
  QTimer::singleShot(0, qApp, [files] { OpenDroppedFileList(files); });
  return true;
}

}  // namespace qm
