// Save, Save As, Save Copy As and the safe copy of a document.
#include "program/SaveCommands.h"

#include <unistd.h>

#include <utility>

#include "core/Files.h"
#include "core/ProgramState.h"
#include "core/settings/ConfigMan.h"
#include "core/ShellHelpers.h"
#include "core/text/CharClasses.h"
#include "core/TextLocalization.h"
#include "core/text/Unicode.h"
#include "core/UserInterface.h"
#include "document/Document.h"
#include "document/DocumentServices.h"
#include "document/Paragraph.h"
#include "document/Shapes.h"
#include "editing/ClippyBank.h"
#include "formats/Dispatch.h"
#include "formats/FormatServices.h"
#include "layout/SelectionQueries.h"
#include "layout/SelectionState.h"
#include "layout/WordsAndSentences.h"
#include "platform/base/FileIO.h"
#include "program/DocFiles.h"
#include "program/Templates.h"
#include "resources/UiTexts.h"

namespace qm {

namespace {

// Saves documents, copies, selections, templates and clips, and keeps the automatic safe copy. A
// command settles the target name and format through installed hooks, refuses conflicting targets,
// may ask for a text encoding or password, and hands a filled TDocSavingOptions to WriteDocument.
// Questions come before writing because the writer reads the encoding and password from the
// document itself. Commands that write a copy therefore change the document for a moment and put
// its own values back. Save and Save As end with AfterSave and CaptionsChanged, once the file is
// written.
TSaveServices& Services() { return ProgramState().Part<TSaveServices>(); }

bool SamePath(const std::u16string& a, const std::u16string& b) {
  // Both sides are made canonical first, so two spellings of one path compare equal. Callers rely
  // on this to tell the document's own file from a foreign one.
  return ShellCanonicalPath(a) == ShellCanonicalPath(b);
}

TDoc* OtherOpenDocument(const std::u16string& path, const TDoc& document) {
  // The document itself goes along as the one to leave out, so saving under its own name is no
  // conflict. Without a hook no other document is ever reported.
  const auto& lookup = Services().openDocumentOf;
  return lookup ? lookup(path, &document) : nullptr;
}

std::int32_t DefaultSaveFormat() {
  const auto& hook = Services().defaultSaveFormat;
  // The hook's answer may name a format that can be read but not written, so it is checked as
  // well. RTF is the answer both without a hook and for an unwritable choice.
  const std::int32_t format = hook ? hook() : kFormatRTF;
  return CanWriteFormat(format) ? format : kFormatRTF;
}

void CaptionsChanged(TDoc& document) {
  if (const auto& hook = Services().captionsChanged) hook(document);
  document.NotifyStateChanged();
}

std::u16string WithExtension(const std::u16string& name, std::int32_t format) {
  const std::size_t slash = name.rfind(u'/');
  const std::size_t dot = name.rfind(u'.');
  // A dot before the last slash belongs to a folder name and must not be cut. In "/a.b/report" the
  // dot is at 2 and the slash at 4, so the whole name is kept and the extension appended; in
  // "report.doc" the stem ends at 6 and ".doc" is replaced.
  const std::size_t stem =
      dot == std::u16string::npos || (slash != std::u16string::npos && dot < slash) ? name.size()
                                                                                    : dot;
  return name.substr(0, stem) + Utf8ToUtf16(std::string(FormatExtension(format)));
}

bool InTemporaryFolder(const std::u16string& path) {
  const std::u16string temp = GetTempFolder();
  // Every string starts with the empty string, so without the first test an unknown temporary
  // folder would make all documents look temporary and Save would always ask for a name.
  return !temp.empty() && path.starts_with(temp);
}

bool MakeBackup(TDoc* document, const std::u16string& source, std::uint32_t options) {
  const auto& hook = Services().backupSettings;
  // No hook means no backups, which must not stop the save. False is the answer that makes the
  // callers give up before they touch the target.
  if (!hook) return true;
  return MakeBackupCopy(hook(), document, source, options);
}

// Writes the whole main text to `path` in `format`; the document takes the
// name and format on success (WriteDocument records them).
bool WriteWhole(TDoc& document, const std::u16string& path, std::int32_t format,
                std::uint8_t flags) {
  TDocSavingOptions options;
  options.fileName = path;
  options.ownFileName = document.FileName;
  options.format = format;
  // The encoding and line ends come from the document, so ChooseTextEncoding has to run before
  // this for its answer to reach the file.
  options.encoding = document.TextEncoding;
  options.lineBreaks = document.TextSaveOption;
  options.flags = flags;
  options.range = WholeDocumentRange(document);
  return WriteDocument(document, options) == kWriteDone;
}

// The saved document is the file's own again: locked, no safe copy, none of
// the marks that made Save ask for a name.
void AfterSave(TDoc& document) {
  // Call this after a successful write and not before: it clears the reasons for which
  // SaveDocument asks for a name and drops the safe copy, which is still needed if the write
  // fails.
  TDocFileState& state = FileStateOf(document);
  state.restored = false;
  state.openedAsCopy = false;
  document.SetFlag(kFlagOpenedReadOnly, false);
  RelockDocumentFile(document);
  DeleteSafeCopy(document);
}

bool ChooseTextEncoding(TDoc& document, bool selection) {
  const auto& choose = Services().chooseTextEncoding;
  // True means go on. Without a hook the document's present encoding is used unasked; false is the
  // user's cancel, and the callers then write nothing.
  return !choose || choose(document, selection);
}

// A copy or a selection may be written in an encoding of its own: the
// document keeps its encoding and line ends.
class TKeepTextEncoding {
 public:
  // Create it before ChooseTextEncoding runs, since it remembers the values found at construction.
  // The destructor restores them on each way out, early returns included.
  explicit TKeepTextEncoding(TDoc& document)
      : document_(document), encoding_(document.TextEncoding), lineEnds_(document.TextSaveOption) {}
  ~TKeepTextEncoding() {
    document_.TextEncoding = encoding_;
    document_.TextSaveOption = lineEnds_;
  }
  // A second copy would restore the same document twice, at a moment nobody chose, so copying is
  // ruled out.
  TKeepTextEncoding(const TKeepTextEncoding&) = delete;
  TKeepTextEncoding& operator=(const TKeepTextEncoding&) = delete;

 private:
  TDoc& document_;
  decltype(TDoc::TextEncoding) encoding_;
  decltype(TDoc::TextSaveOption) lineEnds_;
};

bool AskNewPassword(TDoc& document) {
  const auto& ask = Services().askPasswordForSaving;
  TSecretBytes password;
  // An empty password counts as a cancel, as does a missing hook. The document's password is
  // replaced only after these tests, so callers may return at once on false without restoring
  // anything.
  if (!ask || !ask(password) || password.empty()) return false;
  document.Password = ProtectPassword({password.data(), password.size()});
  return true;
}

// The refusals of a chosen name; true when the dialog must come back.
bool RefuseChosenName(TDoc& document, const std::u16string& name) {
  const TDocFileState& state = FileStateOf(document);
  // The document's own file is refused as a target while it is open as a copy or read-only. A
  // document that was never saved has no file of its own yet, so its name is not held against it.
  if (SamePath(name, document.FileName) && !document.Flag(kFlagNeverSaved)) {
    if (state.openedAsCopy) {
      UserInterface().MessageBox(FormatUiText(kTxtFileUsedByAnotherProgram, Utf16ToUtf8(name)),
                                 TMsgKind::kWarning, kBtnOK);
      return true;
    }
    if (document.Flag(kFlagOpenedReadOnly)) {
      UserInterface().MessageBox(FormatUiText(kTxtDocumentOpenedReadOnly, Utf16ToUtf8(name)),
                                 TMsgKind::kInformation, kBtnOK);
      return true;
    }
  }
  // Checked for each chosen name, also when it is not the document's own: overwriting the file of
  // another open document would leave that document out of step with its file.
  if (OtherOpenDocument(name, document)) {
    UserInterface().MessageBox(
        FormatUiText(kTxtCannotOverwriteOpenDocumentsDocument, Utf16ToUtf8(name)),
        TMsgKind::kWarning, kBtnOK);
    return true;
  }
  return false;
}

// The file lies in the folder or one of its subfolders.
bool InsideFolder(const std::u16string& file, const std::u16string& folder) {
  const std::size_t slash = file.rfind(u'/');
  // A name without a slash has no folder to compare and counts as outside, so the caller refuses
  // it.
  if (slash == std::u16string::npos) return false;
  const std::u16string canonical = ShellCanonicalPath(WithBackslash(folder));
  return ShellCanonicalPath(WithBackslash(file.substr(0, slash + 1))).starts_with(canonical);
}

bool RefuseOtherOpenDocument(const TDoc& document, const std::u16string& name) {
  if (!OtherOpenDocument(name, document)) return false;
  UserInterface().MessageBox(
      FormatUiText(kTxtCannotOverwriteOpenDocumentsDocument, Utf16ToUtf8(name)),
      TMsgKind::kWarning, kBtnOK);
  return true;
}

// The copy of Save Copy As and Save As Template once its name and format are
// chosen: a password of its own for the encrypted format, an encoding for
// plain text; the document keeps its format, encoding and password.
TSaveResult WriteChosenCopy(TDoc& document, const TSaveDialogRequest& request) {
  // AskNewPassword overwrites the document's password, so a clone is taken first. The cancel just
  // below needs no restoring because the password is then unchanged; from there on each way out
  // moves the clone back.
  TSecretBytes password = document.Password.Clone();
  if (request.format == kFormatCOD && !AskNewPassword(document)) return kSaveCancelled;
  const TKeepTextEncoding keep(document);
  if (request.format == kFormatTXT && !ChooseTextEncoding(document, false)) {
    document.Password = std::move(password);
    return kSaveCancelled;
  }
  const std::uint8_t format = document.Format;
  // SaveCopyToFile writes in the document's current format, so the chosen one is set for the
  // length of the call. An RTF document copied as plain text is marked as plain text during the
  // write and as RTF again right after, whether or not the write succeeded.
  document.Format = static_cast<std::uint8_t>(request.format);
  const TSaveResult result = SaveCopyToFile(document, request.fileName);
  document.Format = format;
  document.Password = std::move(password);
  if (result == kSaved) {
    if (const auto& recent = FormatServices().addRecentFile) recent(request.fileName);
  }
  return result;
}

bool MoveDocumentFile(TDoc& document, const std::u16string& target) {
  // The hold on the old file is given up before the rename and taken again on both paths: for the
  // old name when the rename fails, for the new one when it succeeds. FileName must therefore
  // change before the second relock.
  FileStateOf(document).own.Release();
  if (::rename(Utf16ToUtf8(document.FileName).c_str(), Utf16ToUtf8(target).c_str()) != 0) {
    UserInterface().MessageBox(FormatUiText(kTxtErrorMovingFile, Utf16ToUtf8(document.FileName)),
                               TMsgKind::kError, kBtnOK);
    RelockDocumentFile(document);
    return false;
  }
  document.FileName = target;
  if (const auto& recent = FormatServices().addRecentFile) recent(target);
  RelockDocumentFile(document);
  CaptionsChanged(document);
  return true;
}

}  // namespace

// Gives read access to the same set that the commands here use, so a hook replaced by
// SetSaveServices shows up in it at once.
const TSaveServices& SaveServices() { return Services(); }
// Replaces the whole set, not single hooks: whoever wants to change one must copy the present set,
// change it and pass it back.
void SetSaveServices(TSaveServices services) { Services() = std::move(services); }

bool OfferDocProperties(TDoc& document, bool always) {
  constexpr std::int32_t kOfferPropertiesOnSaving = 4;
  const auto& dialog = Services().editDocProperties;
  // True means go on with the save, so a missing dialog, a cleared option bit or a format numbered
  // from kFormatTXT upward skips the question without stopping anything. False comes only from the
  // dialog itself.
  if (!dialog || !(GetConfigMan().Options().loadSave.flags & kOfferPropertiesOnSaving) ||
      document.Format >= kFormatTXT)
    return true;
  TDocFileState& state = FileStateOf(document);
  // A plain Save passes false and asks once per document, while Save As passes true and asks each
  // time. The mark is set before the dialog opens, so a cancelled dialog also counts as offered
  // and the next plain Save does not repeat it.
  if (!always && state.propertiesOffered) return true;
  if (document.Props.Title.empty()) document.Props.Title = document.SuggestTitle(u"", true);
  state.propertiesOffered = true;
  return dialog(document.Props);
}

TSaveResult SaveDocumentAs(TDoc& document, const std::u16string& fileName, bool ask) {
  std::u16string name = fileName;
  // A document opened from a format that can be read but not written starts with the default
  // format. The proposed name then gets the matching extension below.
  std::int32_t format = CanWriteFormat(document.Format) ? document.Format : DefaultSaveFormat();
  bool move = false;
  if (ask) {
    if (!OfferDocProperties(document, true)) return kSaveCancelled;
    const auto& choose = Services().chooseSaveName;
    const TDocFileState& state = FileStateOf(document);
    TSaveDialogRequest request;
    request.title = UiText(kTxtSaveDocumentAsTitle);
    request.fileName = name.empty() ? document.FileName : name;
    if (format != document.Format) request.fileName = WithExtension(request.fileName, format);
    request.format = format;
    // Moving needs a file that is really there and is this document's own: not a new document, a
    // restored one, a copy or a read-only one. Otherwise the later rename or unlink would have
    // nothing it may touch.
    request.offerMove = !document.Flag(kFlagNeverSaved) && !state.restored && !state.openedAsCopy &&
                        !document.Flag(kFlagOpenedReadOnly) &&
                        ::access(Utf16ToUtf8(document.FileName).c_str(), F_OK) == 0;
    do {
      // A refused name brings the dialog back with the request as the user left it. Without a
      // dialog hook the command ends as cancelled.
      if (!choose || !choose(document, request)) return kSaveCancelled;
    } while (RefuseChosenName(document, request.fileName));
    name = request.fileName;
    format = request.format;
    // Choosing the document's own path is no move. Without this test the file just written could
    // be taken for the old one to remove.
    move = request.moveChosen && !SamePath(name, document.FileName);
  }
  if (name.empty()) return kSaveCancelled;
  // An unchanged document in the same format needs no writing, so a move is a plain rename. With
  // edits or a new format the file is written under the new name and the old one is unlinked
  // further down.
  if (move && !document.Modified && format == document.Format)
    return MoveDocumentFile(document, name) ? kSaved : kSaveCancelled;
  if (format == kFormatTXT && !ChooseTextEncoding(document, false)) return kSaveCancelled;
  // A true result means this format is not to be used. Without a dialog the save ends here; with
  // one the command starts over, proposing the default format and its extension.
  if (CheckSaveFormat(document, nullptr, format)) {
    if (!ask) return kSaveCancelled;
    const std::int32_t fallback = DefaultSaveFormat();
    return SaveDocumentAs(document, WithExtension(name, fallback), true);
  }
  const bool exists = ::access(Utf16ToUtf8(name).c_str(), F_OK) == 0;
  // This backs up a foreign file that is about to be replaced, hence the named source. The
  // document's own file is left out here; SaveDocument makes the backup for a plain Save.
  if (exists && !SamePath(name, document.FileName) &&
      !MakeBackup(&document, name, kBackupNamedSource))
    return kSaveCancelled;
  // A new document that is already set to the encrypted format and has a password keeps it, so the
  // user is not asked twice for the first save.
  const bool alreadyEncrypted =
      document.Flag(kFlagNeverSaved) && document.Format == kFormatCOD && !document.Password.empty();
  if (format == kFormatCOD && ask && !alreadyEncrypted && !AskNewPassword(document))
    return kSaveCancelled;
  // Taken before the write because a successful write gives the document its new name, and the
  // move below still has to find the old file.
  const std::u16string oldName = document.FileName;
  // The target is written whole beside itself and renamed over it: an
  // existing file stays intact until the new one is complete.
  if (!WriteWhole(document, name, format, 0)) return kSaveFailed;
  // Without a dialog the count goes up by one, with a dialog it starts again: revision 7 becomes 8
  // in the first case and 1 in the second. It changes after the write, so the count in memory
  // moves only when the save worked.
  ++document.Props.Revision;
  if (ask) document.Props.Revision = 1;
  if (move && !oldName.empty() && !SamePath(oldName, name)) ::unlink(Utf16ToUtf8(oldName).c_str());
  AfterSave(document);
  CaptionsChanged(document);
  return kSaved;
}

TSaveResult SaveDocument(TDoc& document) {
  // The order of the tests matters: each special state is settled before the plain write at the
  // end. Whoever adds a state must place it before the backup, since from there on the document's
  // own file is overwritten.
  TDocFileState& state = FileStateOf(document);
  const std::string name = Utf16ToUtf8(document.FileName);
  if (state.openedAsCopy && !document.Flag(kFlagNeverSaved)) {
    // The copy was opened because another program held the file. If that still holds, or the file
    // cannot be read, the user can only choose another name; otherwise the optional message asks
    // whether to write over it.
    if (IsFileInUse(document.FileName) || ::access(name.c_str(), R_OK) != 0) {
      UserInterface().MessageBox(FormatUiText(kTxtFileUsedByAnotherProgram, name),
                                 TMsgKind::kWarning, kBtnOK);
      return SaveDocumentAs(document, document.FileName, true);
    }
    switch (UserInterface().OptionalMessage(0, FormatUiText(kTxtEditedByOtherApp, name),
                                            TMsgKind::kConfirmation,
                                            kBtnYes | kBtnNo | kBtnCancel)) {
      case kResultYes:
        state.openedAsCopy = false;
        return SaveDocumentAs(document, document.FileName, false);
      case kResultNo:
        return SaveDocumentAs(document, document.FileName, true);
      default:
        return kSaveCancelled;
    }
  }
  if (document.Flag(kFlagOpenedReadOnly) && !document.Flag(kFlagNeverSaved)) {
    UserInterface().MessageBox(FormatUiText(kTxtDocumentOpenedReadOnly, name),
                               TMsgKind::kInformation, kBtnOK);
    return SaveDocumentAs(document, document.FileName, true);
  }
  // These documents have a name but no lasting file of their own: new ones, ones restored after a
  // crash and ones lying in the temporary folder. Save becomes Save As for them.
  if (document.Flag(kFlagNeverSaved) || state.restored || InTemporaryFolder(document.FileName))
    return SaveDocumentAs(document, document.FileName, true);
  if (!OfferDocProperties(document, false)) return kSaveCancelled;
  if (CheckSaveFormat(document, nullptr, document.Format))
    return SaveDocumentAs(document, WithExtension(document.FileName, DefaultSaveFormat()), true);
  // The backup comes last before the write, after all questions, so that a cancelled save leaves
  // no backup behind. The empty source name stands for the document's own file.
  if (!MakeBackup(&document, {}, 0)) return kSaveCancelled;
  if (!WriteWhole(document, document.FileName, document.Format, 0)) return kSaveFailed;
  ++document.Props.Revision;
  AfterSave(document);
  CaptionsChanged(document);
  return kSaved;
}

TSaveResult SaveCopyToFile(TDoc& document, const std::u16string& fileName) {
  // The format is the document's current one; a caller that wants another sets it before the call
  // and restores it after, as WriteChosenCopy does.
  return WriteWhole(document, fileName, document.Format, kSaveCopy) ? kSaved : kSaveFailed;
}

bool SaveToBackups(TDoc& document) {
  // When the file on disk equals the document, it can be backed up directly. Otherwise the present
  // content is first written to a temporary file, which then serves as the source.
  const bool fromFile = !document.IsModifiedOrNew() && !document.FileName.empty() &&
                        !document.Flag(kFlagNeverSaved);
  if (fromFile) return MakeBackup(&document, {}, kBackupIgnoreInterval | kBackupEvenWhenOff);
  const std::int32_t format =
      CanWriteFormat(document.Format) ? std::int32_t{document.Format} : std::int32_t{kFormatRTF};
  const std::u16string temporary =
      TempName(Utf8ToUtf16(std::string(FormatExtension(format))));
  if (temporary.empty() || !WriteWhole(document, temporary, format, kSaveCopy)) {
    if (!temporary.empty()) ::unlink(Utf16ToUtf8(temporary).c_str());
    return false;
  }
  // The backup may move the temporary file away instead of copying it. The unlink after it removes
  // what is left when that did not happen, and its failure on a missing file is ignored.
  const bool made = MakeBackup(&document, temporary,
                               kBackupIgnoreInterval | kBackupMoveSource | kBackupEvenWhenOff);
  ::unlink(Utf16ToUtf8(temporary).c_str());
  return made;
}

TSaveResult SaveDocumentCopyAs(TDoc& document) {
  const auto& choose = Services().chooseSaveName;
  TSaveDialogRequest request;
  request.title = "Save Copy As";
  request.fileName = document.FileName;
  request.format = CanWriteFormat(document.Format) ? document.Format : DefaultSaveFormat();
  do {
    // Only the files of other open documents are refused here. WriteChosenCopy restores the
    // document afterwards, so its name, format and password outlast the command.
    if (!choose || !choose(document, request)) return kSaveCancelled;
  } while (RefuseOtherOpenDocument(document, request.fileName));
  return WriteChosenCopy(document, request);
}

TSaveResult SaveDocumentAsTemplate(TDoc& document) {
  const std::u16string folder = GetTemplatesFolder();
  // The folder is created if needed before the dialog opens, because the proposed name and the
  // check of the chosen one both build on it.
  if (folder.empty() || !ForceFolders(folder)) {
    UserInterface().MessageBox(FormatUiText(kTxtCannotCreateFolder, Utf16ToUtf8(folder)),
                               TMsgKind::kError, kBtnOK);
    return kSaveFailed;
  }
  const auto& choose = Services().chooseSaveName;
  TSaveDialogRequest request;
  request.title = UiText(kTxtSaveAsTemplateTitle);
  request.format = DefaultSaveFormat();
  const std::size_t slash = document.FileName.rfind(u'/');
  const std::u16string name =
      slash == std::u16string::npos ? document.FileName : document.FileName.substr(slash + 1);
  request.fileName = WithExtension(WithBackslash(folder) + name, request.format);
  request.rememberFolder = false;
  for (;;) {
    if (!choose || !choose(document, request)) return kSaveCancelled;
    if (!InsideFolder(request.fileName, folder)) {
      UserInterface().MessageBox(FormatUiText(kTxtDocumentTemplatesShouldStoredUnder,
                                              Utf16ToUtf8(WithoutBackslash(folder))),
                                 TMsgKind::kWarning, kBtnOK);
      continue;
    }
    // The document is itself this template, so an ordinary Save is right: it updates the
    // document's state, which writing a copy would not do.
    if (SamePath(request.fileName, document.FileName) && !document.Flag(kFlagNeverSaved))
      return SaveDocument(document);
    if (RefuseOtherOpenDocument(document, request.fileName)) continue;
    return WriteChosenCopy(document, request);
  }
}

void AutoSaveSafeCopy(TDoc& document) {
  if (document.Flag(kFlagIsClippyBank)) return;
  // An unmodified document without a safe copy has nothing to protect. One that already has a copy
  // is written again even when unmodified, so that the copy does not keep edits since undone.
  if (!document.Modified && !document.Flag(kFlagSafeCopyExists)) return;
  const bool first = !document.Flag(kFlagSafeCopyExists);
  std::u16string copy = first ? std::u16string() : document.SafeCopyName;
  // Only the first safe copy needs a new name; later ones reuse the recorded one and skip this
  // loop. Retry asks for a name again, any other answer gives up until the next call.
  while (first && copy.empty()) {
    copy = TempFileName(kTempAutoSave);
    if (!copy.empty()) break;
    if (UserInterface().MessageBox(FormatUiText(kTxtCannotCreateFile, Utf16ToUtf8(GetTempFolder())),
                                   TMsgKind::kError, kBtnRetry | kBtnCancel) != kResultRetry)
      return;
  }
  TDocSavingOptions options;
  options.fileName = copy;
  options.ownFileName = document.FileName;
  // A document with a password gets an encrypted safe copy, so its text does not lie readable in
  // the temporary folder.
  options.format = document.Password.empty() ? kFormatRTF : kFormatCOD;
  options.flags = kSaveCopy;
  options.purpose = kSaveSafeCopy;
  options.range = WholeDocumentRange(document);
  // The copy is replaced whole, so a crash while it is written leaves the
  // previous copy to be offered at the next start.
  if (WriteDocument(document, options) != kWriteDone) {
    // Only the file made by this call is removed. On a later failure the previous safe copy still
    // stands under the same name and must stay for recovery.
    if (first) ::unlink(Utf16ToUtf8(copy).c_str());
    return;
  }
  document.SafeCopyName = copy;
  document.SetFlag(kFlagSafeCopyExists, true);
  document.SafeCopyUndoIndex = document.UndoIndex;
  document.SetFlag(kFlagChangedSinceSafeCopy, false);
  FileStateOf(document).safeCopy.Take(copy);
}

}  // namespace qm

namespace qm {

namespace {

constexpr std::size_t kMaxClipNameFromText = 50;

bool ClipFileThere(const std::u16string& path) {
  return ::access(Utf16ToUtf8(path).c_str(), F_OK) == 0;
}

std::u16string FolderOfFile(const std::u16string& file) {
  const std::size_t slash = file.rfind(u'/');
  return slash == std::u16string::npos ? std::u16string() : file.substr(0, slash + 1);
}

std::u16string LibraryFolder() { return GetConfigMan().Options().misc.clipLibraryFolder; }

// The library folder, or the remembered subfolder below it when it still exists.
std::u16string StartFolder(const std::u16string& remembered) {
  std::u16string folder = WithBackslash(LibraryFolder());
  // A remembered subfolder that has gone falls back to the library folder itself, so the dialog
  // does not start in a missing place.
  if (!remembered.empty() && FolderExists(folder + remembered))
    folder = WithBackslash(folder + remembered);
  return folder;
}

// Inside the library folder or one of its subfolders.
bool InsideLibrary(const std::u16string& file) { return InsideFolder(file, LibraryFolder()); }

// The chosen file's folder relative to the library, without trailing "/".
std::u16string RelativeClipFolder(const std::u16string& file) {
  const std::u16string library = WithBackslash(ShellCanonicalPath(LibraryFolder()));
  const std::u16string folder = WithBackslash(ShellCanonicalPath(FolderOfFile(file)));
  // With the library "/clips/" and the file in "/clips/Images/" the first 7 characters are cut and
  // "Images" remains. A file directly in the library gives an empty string, which StartFolder
  // reads as the library itself.
  return folder.size() > library.size() ? WithoutBackslash(folder.substr(library.size())) : u"";
}

bool RefuseOutsideLibrary(const std::u16string& file) {
  if (InsideLibrary(file)) return false;
  UserInterface().MessageBox(
      FormatUiText(kTxtClipsMustSavedFolderSubfolders, Utf16ToUtf8(WithoutBackslash(LibraryFolder()))),
      TMsgKind::kWarning, kBtnOK);
  return true;
}

std::u16string SentenceOfSelection(const TDoc& document) {
  const TDocRange& range = document.Selection.Range(0);
  if (range.start.paragraph > document.ParCount() - 1) return {};
  const TPar& par = document.Par(range.start.paragraph);
  const TParText plain = par.GetText();
  // Only the first paragraph counts, without its last position. If the selection starts at offset
  // 6 of a paragraph of length 20 and runs on into the next, the end is 19 and 13 characters are
  // looked at.
  const std::int32_t end = range.end.paragraph == range.start.paragraph
                               ? std::min(range.end.offset, par.length - 1)
                               : par.length - 1;
  if (end <= range.start.offset) return {};
  std::u16string text = FirstSentence(plain.View().substr(
      static_cast<std::size_t>(range.start.offset),
      static_cast<std::size_t>(end - range.start.offset)));
  while (!text.empty() && !IsWordChar(text.back())) text.pop_back();
  // The limit counts UTF-16 units and applies after the trailing marks are removed. An empty
  // result tells ProposedClipName to use a numbered name.
  if (text.size() > kMaxClipNameFromText) text.resize(kMaxClipNameFromText);
  return BlankOutInvalidChars(std::move(text), false);
}

// The title of a saved selection: the sentence around its start, without
// the marks that end it.
std::u16string SentenceAtSelection(TDoc& document) {
  const TDocRange sentence = SentenceAt(document, document.Selection.Range(0).start);
  std::u16string text = FragmentText(document, sentence, 0);
  while (!text.empty() && (text.back() == u'.' || text.back() == u'!' || text.back() == u'?'))
    text.pop_back();
  return text;
}

// The picture that is the whole selection, or null (a horizontal line is text).
const TShape* SelectedPictureClip(const TDoc& document) {
  const TCompoundFragment& selection = document.Selection;
  // Two selected pictures, or a picture with text beside it, are not a picture clip;
  // AddToClipLibrary then saves them as a text clip.
  if (selection.Count() != 1 || !RangeIsInlineShape(document, selection.Range(0))) return nullptr;
  const TShape* picture = ShapeAt(document, selection.Range(0).start);
  return picture && !picture->IsHorizontalLine() ? picture : nullptr;
}

struct TPictureClipType {
  const char16_t* extension;
  const char* filter;
};

TPictureClipType PictureClipType(const TDocGraphic& graphic) {
  // The extension carries its dot because ProposedClipName appends it as it is. Every kind not
  // listed is taken for a metafile, where the graphic's own flag decides between the two types.
  switch (graphic.Kind()) {
    case kGraphicPng: return {u".png", "PNG images (*.png)|*.png"};
    case kGraphicJpeg: return {u".jpg", "JPEG images (*.jpg)|*.jpg"};
    case kGraphicSvg: return {u".svg", "SVG images (*.svg)|*.svg"};
    default:
      return graphic.isWindowsMetafile ? TPictureClipType{u".wmf", "Metafiles (*.wmf)|*.wmf"}
                                       : TPictureClipType{u".emf", "Enhanced Metafiles (*.emf)|*.emf"};
  }
}

// What the clip panel and the commands on the last clip learn of a new clip.
void RememberNewClip(const std::u16string& file, std::u16string& folderSetting) {
  // The second argument refers to a field of these same options, so the assignment changes the
  // setting for the next clip of that kind.
  TMiscOptions& misc = GetConfigMan().Options().misc;
  misc.recentClip = file;
  folderSetting = RelativeClipFolder(file);
}

TClipAdded AddPictureClip(TDoc& document, const TShape& picture) {
  const auto& choose = Services().chooseSaveName;
  const std::optional<std::vector<std::uint8_t>> bytes = picture.graphic.Bytes();
  if (!bytes) return kNoClipAdded;
  TMiscOptions& misc = GetConfigMan().Options().misc;
  std::u16string remembered = misc.recentPictureClipFolder;
  // An empty setting means the library folder and passes this test when the library exists. A
  // subfolder that has gone is replaced by the one AddToClipLibrary creates beforehand.
  if (!FolderExists(WithBackslash(LibraryFolder()) + remembered)) remembered = u"Images";
  const TPictureClipType type = PictureClipType(picture.graphic);
  const std::u16string folder = StartFolder(remembered);
  TSaveDialogRequest request;
  request.title = UiText(kTxtAddToClipLibraryTitle);
  request.fileName = folder + ProposedClipName(document, folder, type.extension, false);
  request.pictureFilter = type.filter;
  do {
    if (!choose || !choose(document, request)) return kNoClipAdded;
  } while (RefuseOutsideLibrary(request.fileName));
  const std::string file = Utf16ToUtf8(request.fileName);
  // The result is true on failure, not on success. The picture's bytes are written unchanged, so
  // the chosen name does not convert them to another format.
  if (platform::WriteFileAtomically(
          file, std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()))) {
    UserInterface().MessageBox(FormatUiText(kTxtCannotCreateFile, file), TMsgKind::kError, kBtnOK);
    return kNoClipAdded;
  }
  RememberNewClip(request.fileName, misc.recentPictureClipFolder);
  return kPictureClipAdded;
}

TClipAdded AddTextClip(TDoc& document) {
  const auto& choose = Services().chooseSaveName;
  TMiscOptions& misc = GetConfigMan().Options().misc;
  if (!misc.recentTextClipFolder.empty() &&
      !FolderExists(WithBackslash(LibraryFolder()) + misc.recentTextClipFolder))
    misc.recentTextClipFolder.clear();
  std::u16string folder = StartFolder(misc.recentTextClipFolder);
  TSaveDialogRequest request;
  request.title = UiText(kTxtAddToClipLibraryTitle);
  request.format = DefaultSaveFormat();
  const std::u16string extension = Utf8ToUtf16(std::string(FormatExtension(request.format)));
  request.fileName = folder + ProposedClipName(document, folder, extension, true);
  const TDocRange first = document.Selection.Range(0);
  for (;;) {
    if (!choose || !choose(document, request)) return kNoClipAdded;
    if (RefuseOutsideLibrary(request.fileName)) continue;
    if (RefuseOtherOpenDocument(document, request.fileName)) continue;
    // The format is judged for the selection's first range. If it is not to be used, the default
    // format and a matching extension are put in the request and the dialog comes back, starting
    // in the folder just chosen.
    if (CheckSaveFormat(document, &first, request.format)) {
      request.format = DefaultSaveFormat();
      request.fileName = WithExtension(request.fileName, request.format);
      misc.recentTextClipFolder = RelativeClipFolder(request.fileName);
      continue;
    }
    break;
  }
  // An encrypted clip has a password of its own; the document keeps its own.
  TSecretBytes ownPassword = document.Password.Clone();
  if (request.format == kFormatCOD && !AskNewPassword(document)) return kNoClipAdded;
  const bool written = WriteSelectionToFile(document, request.fileName, request.format);
  document.Password = std::move(ownPassword);
  if (!written) return kNoClipAdded;
  RememberNewClip(request.fileName, misc.recentTextClipFolder);
  return kTextClipAdded;
}

}  // namespace

bool WriteSelectionToFile(TDoc& document, const std::u16string& fileName, std::int32_t format) {
  const TKeepTextEncoding keep(document);
  if (format == kFormatTXT && !ChooseTextEncoding(document, true)) return false;
  std::unique_ptr<TClippyBank> gathered;
  TDoc* written = &document;
  TDocRange range = document.Selection.Range(0);
  // Several ranges cannot be named by one TDocRange, so they are first collected in a document of
  // their own, which is then written whole. A single range is written straight from the document.
  if (document.Selection.Count() > 1) {
    gathered = std::make_unique<TClippyBank>(&document);
    gathered->AddFromDoc(document);
    written = &gathered->Document();
    const std::int32_t last = written->StoryEnd(kStoryMain);
    // The range ends before the last position of the last paragraph: with length 12 it ends at 11.
    // The lower bound of 0 keeps an empty paragraph from giving -1.
    MakeRange(range, 0, 0, last, std::max(written->Par(last).length - 1, 0));
    // The writer now works on the gathered document, so the password the caller has just set must
    // be there too for an encrypted file.
    written->Password = document.Password.Clone();
    // The file describes itself as the document does (the saved selection's title).
    written->Props = document.Props;
  }
  TDocSavingOptions options;
  options.fileName = fileName;
  options.ownFileName = document.FileName;
  options.format = format;
  options.encoding = document.TextEncoding;
  options.lineBreaks = document.TextSaveOption;
  options.flags = kSaveCopy | kSaveSelection;
  options.range = range;
  return WriteDocument(*written, options) == kWriteDone;
}

TSaveResult SaveSelectionAs(TDoc& document) {
  const auto& choose = Services().chooseSaveName;
  // A reference into the user's options: assigning to it changes the remembered format at once.
  // That happens when a format is turned down and again after a successful save.
  std::int32_t& remembered = GetConfigMan().Options().general.saveSelectionFormat;
  TSaveDialogRequest request;
  request.title = "Save Selection As";
  request.format = CanWriteFormat(remembered) ? remembered : DefaultSaveFormat();
  request.fileName = WithExtension(document.MakeDefaultFileName(), request.format);
  const TDocRange first = document.Selection.Range(0);
  for (;;) {
    if (!choose || !choose(document, request)) return kSaveCancelled;
    if (RefuseOtherOpenDocument(document, request.fileName)) return kSaveCancelled;
    if (!CheckSaveFormat(document, &first, request.format)) break;
    remembered = DefaultSaveFormat();
    request.format = remembered;
    request.fileName = WithExtension(request.fileName, request.format);
  }
  // The file gets a password and a title of its own; the document keeps its.
  TSecretBytes ownPassword = document.Password.Clone();
  if (request.format == kFormatCOD && !AskNewPassword(document)) return kSaveCancelled;
  const TDocProps ownProps = document.Props;
  // Done before the title is looked up, since SentenceAtSelection takes the sentence at the start
  // of the first range.
  NormalizeSelection(document, document.Selection);
  if (std::u16string sentence = SentenceAtSelection(document); !sentence.empty())
    document.Props.Title = std::move(sentence);
  // The dialog edits the document's own properties, which hold the selection's title at this
  // moment. Both it and the write must finish before the properties and password are restored
  // below, and no return may be put in between.
  const bool offered = OfferDocProperties(document, true);
  const bool written =
      offered && WriteSelectionToFile(document, request.fileName, request.format);
  document.Password = std::move(ownPassword);
  document.Props = ownProps;
  if (!offered) return kSaveCancelled;
  if (!written) return kSaveFailed;
  remembered = request.format;
  return kSaved;
}

std::u16string ProposedClipName(const TDoc& document, const std::u16string& folder,
                                const std::u16string& extension, bool fromText) {
  if (fromText) {
    if (std::u16string sentence = SentenceOfSelection(document); !sentence.empty())
      return sentence + extension;
  }
  // Numbers are tried from 1 until a name is free: when 1 and 2 exist in the folder, the name with
  // 3 is returned. The folder must end in a slash, as it is joined directly to the name.
  for (int number = 1;; ++number) {
    std::u16string name = Utf8ToUtf16(FormatUiText(kTxtClipN, number)) + extension;
    if (!ClipFileThere(folder + name)) return name;
  }
}

TClipAdded AddToClipLibrary(TDoc& document) {
  const std::u16string library = WithBackslash(LibraryFolder());
  // The subfolders are made on each call, so a new or emptied library works at once. A failure
  // here is not reported; it shows when the clip itself cannot be written.
  ForceFolders(library + u"Images");
  ForceFolders(library + u"Tables");
  NormalizeSelection(document, document.Selection);
  if (const TShape* picture = SelectedPictureClip(document))
    return AddPictureClip(document, *picture);
  return AddTextClip(document);
}

}  // namespace qm
