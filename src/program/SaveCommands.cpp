// Save, Save As, Save Copy As and the safe copy of a document.
#include "program/SaveCommands.h"

#include <unistd.h>

#include <utility>

#include "core/Files.h"
#include "core/ProgramState.h"
#include "core/TextLocalization.h"
#include "core/text/Unicode.h"
#include "core/UserInterface.h"
#include "document/Document.h"
#include "document/DocumentServices.h"
#include "formats/Dispatch.h"
#include "formats/FormatServices.h"
#include "program/DocFiles.h"
#include "resources/UiTexts.h"

namespace qm {

namespace {

TSaveServices& Services() { return ProgramState().Part<TSaveServices>(); }

bool SamePath(const std::u16string& a, const std::u16string& b) {
  return ShellCanonicalPath(a) == ShellCanonicalPath(b);
}

TDoc* OtherOpenDocument(const std::u16string& path, const TDoc& document) {
  const auto& lookup = Services().openDocumentOf;
  return lookup ? lookup(path, &document) : nullptr;
}

std::int32_t DefaultSaveFormat() {
  const auto& hook = Services().defaultSaveFormat;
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
  const std::size_t stem =
      dot == std::u16string::npos || (slash != std::u16string::npos && dot < slash) ? name.size()
                                                                                    : dot;
  return name.substr(0, stem) + Utf8ToUtf16(std::string(FormatExtension(format)));
}

bool InTemporaryFolder(const std::u16string& path) {
  const std::u16string temp = GetTempFolder();
  return !temp.empty() && path.starts_with(temp);
}

bool MakeBackup(TDoc* document, const std::u16string& source, std::uint32_t options) {
  const auto& hook = Services().backupSettings;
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
  options.encoding = document.TextEncoding;
  options.lineBreaks = document.TextSaveOption;
  options.flags = flags;
  options.range = WholeDocumentRange(document);
  return WriteDocument(document, options) == kWriteDone;
}

// The saved document is the file's own again: locked, no safe copy, none of
// the marks that made Save ask for a name.
void AfterSave(TDoc& document) {
  TDocFileState& state = FileStateOf(document);
  state.restored = false;
  state.openedAsCopy = false;
  document.SetFlag(kFlagOpenedReadOnly, false);
  RelockDocumentFile(document);
  DeleteSafeCopy(document);
}

bool AskNewPassword(TDoc& document) {
  const auto& ask = Services().askPasswordForSaving;
  TSecretBytes password;
  if (!ask || !ask(password) || password.empty()) return false;
  document.Password = ProtectPassword({password.data(), password.size()});
  return true;
}

// The refusals of a chosen name; true when the dialog must come back.
bool RefuseChosenName(TDoc& document, const std::u16string& name) {
  const TDocFileState& state = FileStateOf(document);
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
  if (OtherOpenDocument(name, document)) {
    UserInterface().MessageBox(
        FormatUiText(kTxtCannotOverwriteOpenDocumentsDocument, Utf16ToUtf8(name)),
        TMsgKind::kWarning, kBtnOK);
    return true;
  }
  return false;
}

bool MoveDocumentFile(TDoc& document, const std::u16string& target) {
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

const TSaveServices& SaveServices() { return Services(); }
void SetSaveServices(TSaveServices services) { Services() = std::move(services); }

TSaveResult SaveDocumentAs(TDoc& document, const std::u16string& fileName, bool ask) {
  std::u16string name = fileName;
  std::int32_t format = CanWriteFormat(document.Format) ? document.Format : DefaultSaveFormat();
  bool move = false;
  if (ask) {
    const auto& choose = Services().chooseSaveName;
    const TDocFileState& state = FileStateOf(document);
    TSaveDialogRequest request;
    request.title = UiText(kTxtSaveDocumentAsTitle);
    request.fileName = name.empty() ? document.FileName : name;
    if (format != document.Format) request.fileName = WithExtension(request.fileName, format);
    request.format = format;
    request.offerMove = !document.Flag(kFlagNeverSaved) && !state.restored && !state.openedAsCopy &&
                        !document.Flag(kFlagOpenedReadOnly) &&
                        ::access(Utf16ToUtf8(document.FileName).c_str(), F_OK) == 0;
    do {
      if (!choose || !choose(document, request)) return kSaveCancelled;
    } while (RefuseChosenName(document, request.fileName));
    name = request.fileName;
    format = request.format;
    move = request.moveChosen && !SamePath(name, document.FileName);
  }
  if (name.empty()) return kSaveCancelled;
  if (move && !document.Modified && format == document.Format)
    return MoveDocumentFile(document, name) ? kSaved : kSaveCancelled;
  if (format == kFormatTXT) {
    const auto& encoding = Services().chooseTextEncoding;
    if (encoding && !encoding(document)) return kSaveCancelled;
  }
  if (CheckSaveFormat(document, nullptr, format)) {
    if (!ask) return kSaveCancelled;
    const std::int32_t fallback = DefaultSaveFormat();
    return SaveDocumentAs(document, WithExtension(name, fallback), true);
  }
  const bool exists = ::access(Utf16ToUtf8(name).c_str(), F_OK) == 0;
  if (exists && !SamePath(name, document.FileName) &&
      !MakeBackup(&document, name, kBackupNamedSource))
    return kSaveCancelled;
  const bool alreadyEncrypted =
      document.Flag(kFlagNeverSaved) && document.Format == kFormatCOD && !document.Password.empty();
  if (format == kFormatCOD && ask && !alreadyEncrypted && !AskNewPassword(document))
    return kSaveCancelled;
  const std::u16string oldName = document.FileName;
  // The target is written whole beside itself and renamed over it: an
  // existing file stays intact until the new one is complete.
  if (!WriteWhole(document, name, format, 0)) return kSaveFailed;
  ++document.Props.Revision;
  if (ask) document.Props.Revision = 1;
  if (move && !oldName.empty() && !SamePath(oldName, name)) ::unlink(Utf16ToUtf8(oldName).c_str());
  AfterSave(document);
  CaptionsChanged(document);
  return kSaved;
}

TSaveResult SaveDocument(TDoc& document) {
  TDocFileState& state = FileStateOf(document);
  const std::string name = Utf16ToUtf8(document.FileName);
  if (state.openedAsCopy && !document.Flag(kFlagNeverSaved)) {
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
  if (document.Flag(kFlagNeverSaved) || state.restored || InTemporaryFolder(document.FileName))
    return SaveDocumentAs(document, document.FileName, true);
  if (CheckSaveFormat(document, nullptr, document.Format))
    return SaveDocumentAs(document, WithExtension(document.FileName, DefaultSaveFormat()), true);
  if (!MakeBackup(&document, {}, 0)) return kSaveCancelled;
  if (!WriteWhole(document, document.FileName, document.Format, 0)) return kSaveFailed;
  ++document.Props.Revision;
  AfterSave(document);
  CaptionsChanged(document);
  return kSaved;
}

TSaveResult SaveCopyToFile(TDoc& document, const std::u16string& fileName) {
  return WriteWhole(document, fileName, document.Format, kSaveCopy) ? kSaved : kSaveFailed;
}

TSaveResult SaveDocumentCopyAs(TDoc& document) {
  const auto& choose = Services().chooseSaveName;
  TSaveDialogRequest request;
  request.title = "Save Copy As";
  request.fileName = document.FileName;
  request.format = CanWriteFormat(document.Format) ? document.Format : DefaultSaveFormat();
  do {
    if (!choose || !choose(document, request)) return kSaveCancelled;
  } while (OtherOpenDocument(request.fileName, document) &&
           UserInterface().MessageBox(FormatUiText(kTxtCannotOverwriteOpenDocumentsDocument,
                                                   Utf16ToUtf8(request.fileName)),
                                      TMsgKind::kWarning, kBtnOK));
  TSecretBytes password = document.Password.Clone();
  if (request.format == kFormatCOD && !AskNewPassword(document)) return kSaveCancelled;
  const std::uint8_t format = document.Format;
  document.Format = static_cast<std::uint8_t>(request.format);
  const TSaveResult result = SaveCopyToFile(document, request.fileName);
  document.Format = format;
  document.Password = std::move(password);
  if (result == kSaved) {
    if (const auto& recent = FormatServices().addRecentFile) recent(request.fileName);
  }
  return result;
}

void AutoSaveSafeCopy(TDoc& document) {
  if (document.Flag(kFlagIsClippyBank)) return;
  if (!document.Modified && !document.Flag(kFlagSafeCopyExists)) return;
  const bool first = !document.Flag(kFlagSafeCopyExists);
  std::u16string copy = first ? std::u16string() : document.SafeCopyName;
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
  options.format = document.Password.empty() ? kFormatRTF : kFormatCOD;
  options.flags = kSaveCopy;
  options.purpose = kSaveSafeCopy;
  options.range = WholeDocumentRange(document);
  // The copy is replaced whole, so a crash while it is written leaves the
  // previous copy to be offered at the next start.
  if (WriteDocument(document, options) != kWriteDone) {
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
