// The document dispatcher: opening, creating and closing documents, safe
// copies found at start, and the start-up opening sequence.
#include "program/DocDispatcher.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "core/ProgramState.h"
#include "core/text/AsciiText.h"
#include "core/Files.h"
#include "core/TextLocalization.h"
#include "core/text/Unicode.h"
#include "core/UserInterface.h"
#include "core/settings/Settings.h"
#include "document/Document.h"
#include "document/Fields.h"
#include "document/Paragraph.h"
#include "document/PostActions.h"
#include "editing/HeaderFooterEditing.h"
#include "formats/Dispatch.h"
#include "formats/FormatServices.h"
#include "formats/Open.h"
#include "layout/CaretAndScroll.h"
#include "layout/SelectionState.h"
#include "layout/ViewGeometry.h"
#include "platform/base/Limits.h"
#include "program/DocFiles.h"
#include "program/DocProjects.h"
#include "program/SaveCommands.h"
#include "program/Templates.h"
#include "resources/UiTexts.h"

namespace qm {

namespace {

// Documents whose extension says rich text get the rich view mode; every
// other name (".txt" and unknown ones) opens as plain text.
bool HasRichTextExtension(std::u16string_view path) {
  for (std::u16string_view extension : {u".rtf", u".doc", u".docx", u".odt", u".cod", u".wri"}) {
    if (EndsWithNoCase(path, extension)) return true;
  }
  return false;
}

// A dot in a folder name does not count: "/a.b/c" has no extension, while "/a/c.tar.gz" gives
// ".gz". The dot is part of the result.
std::u16string ExtensionOf(const std::u16string& path) {
  const std::size_t slash = path.rfind(u'/');
  const std::size_t dot = path.rfind(u'.');
  if (dot == std::u16string::npos || (slash != std::u16string::npos && dot < slash)) return {};
  return path.substr(dot);
}

// Cuts by the length of the extension, so a path without one comes back whole.
std::u16string WithoutExtension(const std::u16string& path) {
  return path.substr(0, path.size() - ExtensionOf(path).size());
}

}  // namespace

TDocDispatcher::TDocDispatcher() = default;

// The documents leave through DocClosed, so their safe copies and file states are dropped as on a
// normal close. DocClosed erases the entry it is given, which is what ends the loop.
TDocDispatcher::~TDocDispatcher() {
  // The slots go first: pruning them on each close would read the option,
  // which may be gone at the end of the run.
  for (TFastNavSlot& slot : savedSelections_) slot = TFastNavSlot{};
  returnDocument_ = nullptr;
  while (!documents_.empty()) DocClosed(*documents_.back());
}

TDocDispatcherSettings TDocDispatcher::Settings() const {
  return services.settings ? services.settings() : TDocDispatcherSettings{};
}

void TDocDispatcher::AddRecent(const std::u16string& path) const {
  if (services.addRecentFile && !path.empty()) services.addRecentFile(path);
}

void TDocDispatcher::Changed() const { services.DocumentsChanged(); }

// Asking has a visible effect: at the limit the user gets a message. The kDispatchNoLimit bit
// lifts the limit and with it the message.
bool TDocDispatcher::CanOpenAnotherDocument() {
  if (static_cast<std::int32_t>(documents_.size()) < limits::kMaxOpenDocuments ||
      (state & kDispatchNoLimit))
    return true;
  UserInterface().MessageBox(
      FormatUiText(kTxtNoMoreDocumentsOpenedTime, static_cast<int>(limits::kMaxOpenDocuments)),
      TMsgKind::kInformation, kBtnOK);
  return false;
}

// Names are compared exactly, the newest list entry first. Without `expand` the caller must pass
// the path in the very form FileName holds, or an open document is missed.
TDoc* TDocDispatcher::FindOpenDoc(const std::u16string& path, bool expand) const {
  if (path.empty()) return nullptr;
  const std::u16string wanted = expand ? ShellCanonicalPath(path) : path;
  for (auto it = documents_.rbegin(); it != documents_.rend(); ++it) {
    if ((*it)->FileName == wanted) return it->get();
  }
  return nullptr;
}

// The list takes ownership. The reference is taken before the move and stays good, since moving
// the pointer does not move the document. ShowWindow runs while active_ still names the previous
// document.
void TDocDispatcher::Register(std::unique_ptr<TDoc> document, bool maximize) {
  TDoc& shown = *document;
  documents_.push_back(std::move(document));
  services.ShowWindow(shown, maximize);
  active_ = &shown;
}

bool TDocDispatcher::OpenFile(const std::u16string& path) {
  // A project opens even at the limit of open documents (its documents do not).
  const bool project = IsProjectFileName(path);
  if (!project && !CanOpenAnotherDocument()) return false;
  const std::u16string full = ShellCanonicalPath(path);
  if (project) return OpenProject(*this, full);
  if (IsPictureFileName(full)) return services.OpenPicture(full);
  return OpenDocument(full, kDetectFormat,
                      (state & kDispatchReloading) ? std::uint32_t{kOpenDocNoRecent} : 0u);
}

namespace {

// The file is ours and its mode lets us write it.
bool PermissionsGrantWriting(const std::u16string& path) {
  // Only the owner's write bit counts: a file of another user gives false even when its group mode
  // would permit writing. A failed stat gives false too.
  struct stat info {};
  return ::stat(Utf16ToUtf8(path).c_str(), &info) == 0 && info.st_uid == ::geteuid() &&
         (info.st_mode & S_IWUSR) != 0;
}

}  // namespace

bool TDocDispatcher::OpenDocument(const std::u16string& fileName, std::int32_t format,
                                  std::uint32_t flags) {
  // Kept now because active_ changes on the way; Register maximises the new window only when no
  // document was active at this point.
  TDoc* const activeBefore = active_;
  const std::u16string path = fileName.empty() ? fileName : ShellCanonicalPath(fileName);
  // Opening a template means writing a new document on it; the template
  // itself is edited only on purpose, or when the last run had it open.
  const bool asTemplate = !(flags & (kOpenDocTemplateItself | kOpenDocRestoring)) &&
                          !(state & kDispatchReloading) &&
                          FormatServices().IsInTemplatesFolder(path);
  if (asTemplate) return NewDocument(RelativeToTemplatesFolder(path), kDetectFormat, true);
  // An already open document comes to the front and the result is still false, as nothing was
  // loaded. Callers that must tell this from a failure ask FindOpenDoc afterwards, as
  // OpenStartupDocuments does.
  if (TDoc* open = FindOpenDoc(path, true)) {
    BringToFront(*open);
    active_ = open;
    const bool unchanged =
        !open->Modified && !open->Flag(kFlagNeverSaved) && !FileStateOf(*open).restored;
    // The question is put only when there are changes to lose, and not during start-up. The
    // conditions before it must stay in front, since evaluating the last one shows the message.
    const bool revert =
        !(state & kDispatchStartup) && !unchanged &&
        UserInterface().OptionalMessage(1, FormatUiText(kTxtAlreadyOpenRevert, Utf16ToUtf8(path)),
                                        TMsgKind::kConfirmation, kBtnYes | kBtnNo) == kResultYes;
    if (!revert) {
      if (!(flags & kOpenDocNoRecent) && !(state & kDispatchProject)) AddRecent(path);
      Changed();
      return false;
    }
    // Reverting is closing the document and reading the file again below. The limit is checked
    // after this, when the closed document has already given up its place.
    DocClosed(*open);
  }
  const bool restoring = (flags & kOpenDocRestoring) != 0;
  if (!restoring && !CanOpenAnotherDocument()) return false;

  const TDocDispatcherSettings settings = Settings();
  auto document = std::make_unique<TDoc>(true);
  ViewOf(*document);  // its window, before anything is read into it
  document->ViewMode = static_cast<std::uint8_t>(
      HasRichTextExtension(path) ? settings.viewMode : settings.viewModeText);
  // The answer is needed three times below: a file in use elsewhere is marked as opened as a copy,
  // is not noted as a denied write and is not locked by us.
  const bool wasInUse = !restoring && IsFileInUse(path);
  state |= kDispatchReading;
  bool loaded = false;
  // A template file on disk wins over the built-in one of the same path. A missing file that is
  // not a built-in template still goes to LoadFromFile, and a failure there ends the opening.
  if (FileExists(path) || !IsBuiltInTemplatePath(path)) {
    TDocOpeningOptions options;
    options.fileName = path;
    options.format = format;
    options.mode = kOpenComplete;
    if (restoring) options.mode |= kOpenRestoringSafeCopy;
    if (state & kDispatchReadOnlyNext) options.mode |= kOpenReadOnly;
    loaded = LoadFromFile(*document, options);
  } else {
    loaded = LoadBuiltInTemplate(path, *document);
  }
  state &= static_cast<std::uint16_t>(~kDispatchReading);
  // The file state is forgotten while the document still exists; it was not registered yet, so the
  // return destroys it and the list stays as it was.
  if (!loaded) {
    ForgetFileState(*document);
    return false;
  }
  ViewOf(*document).AdoptSavedView();

  state |= kDispatchRegistering;
  TDocFileState& files = FileStateOf(*document);
  if (restoring) {
    // The restored document adopts the copy: a normal close deletes it.
    files.restored = true;
    document->SafeCopyName = path;
    document->SetFlag(kFlagSafeCopyExists, true);
    files.safeCopy.Take(path);
  } else {
    files.openedAsCopy = wasInUse;
    files.userReadOnly = (state & kDispatchReadOnlyNext) != 0;
    // Notes files that came out read-only although owner and mode permit writing, when neither the
    // user's wish nor another use of the file explains it. Each path is noted once.
    if (!files.userReadOnly && !wasInUse && document->Flag(kFlagOpenedReadOnly) &&
        PermissionsGrantWriting(path) &&
        std::find(deniedWrites_.begin(), deniedWrites_.end(), path) == deniedWrites_.end())
      deniedWrites_.push_back(path);
    if (!wasInUse) RelockDocumentFile(*document);
    if (!(flags & kOpenDocNoRecent) && !(state & kDispatchProject)) AddRecent(path);
  }
  TDoc& opened = *document;
  Register(std::move(document), settings.maximize && activeBefore == nullptr);
  // The untouched document made at start gives way to the first file.
  if (openCount_ == 1 && settings.newDocumentAtStartup && documents_.size() > 1) {
    // openCount_ is raised further down, so 1 means that one document was opened or created before
    // this one. An entry in its undo list keeps the first document open.
    TDoc& first = *documents_.front();
    if (first.Flag(kFlagNeverSaved) && first.UndoList.empty() && &first != &opened)
      DocClosed(first);
  }
  active_ = &opened;
  ++openCount_;
  UserInterface().ProgressReset();
  state &= static_cast<std::uint16_t>(~kDispatchRegistering);
  Changed();
  return true;
}

// Builds the document completely before Register, so each early return leaves the list of open
// documents unchanged. `templateName` matters only with `fromTemplate`; otherwise the format
// selects the template.
bool TDocDispatcher::NewDocument(const std::u16string& templateName, std::int32_t format,
                                 bool fromTemplate) {
  if (!CanOpenAnotherDocument()) return false;
  const TDoc* const activeBefore = active_;
  const TDocDispatcherSettings settings = Settings();
  try {
    auto document = std::make_unique<TDoc>(true);
    ViewOf(*document);  // its window, before anything is read into it
    document->ViewMode =
        static_cast<std::uint8_t>(format == kFormatTXT ? settings.viewModeText : settings.viewMode);
    const std::u16string name =
        fromTemplate ? templateName : TemplateOfFormat(settings.templates, format);
    state |= kDispatchTemplate;
    std::unique_ptr<TDoc> owned;
    // A template that is open is used as it stands in memory, with unsaved edits. Otherwise it is
    // loaded for this call, and `owned` frees it at the end of the block.
    TDoc* templ = FindOpenDoc(GetTemplatesFolder() + name, false);
    if (!templ) {
      owned = LoadTemplateDoc(name);
      templ = owned.get();
    }
    state &= static_cast<std::uint16_t>(~kDispatchTemplate);
    // The template reaches the new document as RTF: styles, page setup and
    // text carry over, and the document is not bound to the template file.
    TDocSavingOptions written;
    written.target = kTargetMemory;
    written.format = kFormatRTF;
    written.flags = kSaveCopy;
    written.range = WholeDocumentRange(*templ);
    if (WriteDocument(*templ, written) != kWriteDone) return false;
    TDocOpeningOptions reading;
    // The reading options point into written.memory, so `written` must stay alive and unchanged
    // until LoadFromFile is done.
    InitOpeningOptions(reading, reinterpret_cast<const std::uint8_t*>(written.memory.data()),
                       static_cast<std::uint32_t>(written.memory.size()));
    if (!LoadFromFile(*document, reading)) return false;
    ViewOf(*document).AdoptSavedView();
    std::int32_t newFormat = format;
    // Plain text asked for by format stays plain text. A template chosen by name, or a format
    // above kFormatTXT, takes the template's own format if it can be saved, else the default one.
    if (fromTemplate || format > kFormatTXT) {
      newFormat = CanSaveFormat(templ->Format) ? templ->Format : settings.templates.defaultFormat;
    }
    if (!CanSaveFormat(newFormat)) newFormat = kFormatRTF;
    document->Format = static_cast<std::uint8_t>(newFormat);
    document->FileName = document->MakeDefaultFileName();
    // With a template "letter.txt", a default name "Untitled.rtf" becomes "Untitled.txt". This
    // applies only to a template loaded here from its file; one that was already open has no
    // `owned` and leaves the default name alone.
    if (fromTemplate && owned && templ->FileName == ShellCanonicalPath(GetTemplatesFolder() + name))
      document->FileName = WithoutExtension(document->FileName) + ExtensionOf(templ->FileName);
    if (newFormat == kFormatCOD) {
      const auto& ask = SaveServices().askPasswordForSaving;
      TSecretBytes password;
      // A missing handler, a refusal and an empty password all give up the new document, which is
      // not registered yet.
      if (!ask || !ask(password) || password.empty()) return false;
      document->Password = ProtectPassword({password.data(), password.size()});
    }
    document->InitNewDocument();
    document->ClearUndoHistory();
    // Taken after the history is cleared, so the saved position equals the current one and the new
    // document starts as unmodified.
    document->SavedUndoIndex = document->UndoIndex;
    document->SetModified(false);
    Register(std::move(document), settings.maximize && activeBefore == nullptr);
  } catch (const std::exception&) {
    // An exception can arrive between setting and clearing this bit, so it is cleared here as
    // well. The document and the loaded template are freed by their owners.
    state &= static_cast<std::uint16_t>(~kDispatchTemplate);
    return false;
  }
  ++openCount_;
  UserInterface().ProgressReset();
  Changed();
  return true;
}

// Register appends, so the last entry is the document just made.
TDoc* TDocDispatcher::NewDocumentQuietly() {
  const TDocDispatcherSettings settings = Settings();
  if (!NewDocument({}, settings.templates.defaultFormat, false)) return nullptr;
  return documents_.empty() ? nullptr : documents_.back().get();
}

// Forgets a document everywhere before destroying it. The documentClosing service still finds it
// in the list; afterwards `closing` keeps the object alive while the selection, the active
// document, the return place and the slots let go of it. A document not in the list is ignored.
void TDocDispatcher::DocClosed(TDoc& document) {
  auto it = std::find_if(documents_.begin(), documents_.end(),
                         [&document](const auto& open) { return open.get() == &document; });
  if (it == documents_.end()) return;
  if (services.documentClosing) services.documentClosing(document);
  std::unique_ptr<TDoc> closing = std::move(*it);
  documents_.erase(it);
  std::erase(selected_, &document);
  if (active_ == &document) active_ = documents_.empty() ? nullptr : documents_.back().get();
  DeleteSafeCopy(document);
  ForgetFileState(document);
  if (returnDocument_ == &document) returnDocument_ = nullptr;
  // Must follow the erase: a slot is judged by whether its document is still in the list.
  PruneSavedSelections();
  closing.reset();
  Changed();
}

// `to` is the final index, counted after the removal: moving 0 to 2 in A, B, C, D gives B, C, A,
// D. Equal or out-of-range indexes change nothing and announce nothing.
void TDocDispatcher::MoveDocument(std::size_t from, std::size_t to) {
  if (from >= documents_.size() || to >= documents_.size() || from == to) return;
  std::unique_ptr<TDoc> moving = std::move(documents_[from]);
  documents_.erase(documents_.begin() + static_cast<std::ptrdiff_t>(from));
  documents_.insert(documents_.begin() + static_cast<std::ptrdiff_t>(to), std::move(moving));
  Changed();
}

// Documents that `before` ranks equal keep their present order. Unlike MoveDocument, this does not
// call Changed.
void TDocDispatcher::SortDocuments(const std::function<bool(const TDoc&, const TDoc&)>& before) {
  std::stable_sort(documents_.begin(), documents_.end(),
                   [&before](const auto& a, const auto& b) { return before(*a, *b); });
}

// ---- Fast-navigation slots ----

TFastNavSlot* TDocDispatcher::SavedSelection(int slot) {
  if (slot < 0 || slot >= kSavedSelectionSlots) return nullptr;
  return &savedSelections_[slot];
}

void TDocDispatcher::PruneSavedSelections() {
  const bool anyUsed = std::any_of(std::begin(savedSelections_), std::end(savedSelections_),
                                   [](const TFastNavSlot& slot) { return slot.document; });
  if (!anyUsed) return;
  // Without this service the fast navigation counts as switched on, and the slots are checked one
  // by one below.
  if (services.fastNavigationOn && !services.fastNavigationOn()) {
    for (TFastNavSlot& slot : savedSelections_) slot = TFastNavSlot{};
    return;
  }
  for (int i = kSavedSelectionSlots - 1; i >= 0; --i) {
    TFastNavSlot& slot = savedSelections_[i];
    if (!slot.document) continue;
    const auto open = std::find_if(documents_.begin(), documents_.end(),
                                   [&slot](const auto& d) { return d.get() == slot.document; });
    // A mark that was deleted (or whose deletion sits in the undo list) has
    // left the document's fields; such a slot would select nothing sensible.
    bool valid = open != documents_.end();
    // The stored pointer may be stale, so it is only compared with the live fields; its flags are
    // read once it was found among them. One lost mark empties the whole slot.
    for (std::size_t m = 0; valid && m < slot.marks.size(); ++m) {
      const TField* mark = slot.marks[m];
      const auto& fields = slot.document->Fields;
      valid = std::any_of(fields.begin(), fields.end(),
                          [mark](const auto& field) { return field.get() == mark; }) &&
              (mark->flags & kFieldFastNavMark) != 0;
    }
    if (!valid) slot = TFastNavSlot{};
  }
}

void TDocDispatcher::ShowJumpPlace(TDoc& document, const TCompoundFragment& selection,
                                   const TDocPos* caret) {
  active_ = &document;
  BringToFront(document);
  // Header or footer editing is toggled before the caret and the selection are placed.
  if (document.EditedHeaderFooter) ToggleHeaderFooter(document, nullptr, 0, nullptr);
  // Ranges whose start equals their end select nothing; one range with content is enough to count
  // as a selection.
  bool selected = false;
  for (int i = 0; i < selection.Count(); ++i)
    selected = selected || ComparePos(selection.Range(i).start, selection.Range(i).end) != 0;
  // Deselecting puts the caret at the story's start: it comes first.
  if (!selected) Deselect(document, 0);
  // The caret collapses the selection only when there is none to restore; otherwise the selection
  // is assigned right after.
  if (caret) SetCaret(document, *caret, selected ? 0u : kCaretCollapseSelection);
  if (selected) {
    document.Selection.Assign(selection);
    document.SelectionAnchor = selection.Range(0).start;
  }
  SelectionChanged(document);
  if (WindowOf(document)) ScrollToCaret(document, 1);
  document.NotifyStateChanged();
  Repaint(document);
  Changed();
}

bool TDocDispatcher::RestoreSavedSelection(int number) {
  // Pruning first guarantees that the marks read below still belong to an open document.
  PruneSavedSelections();
  TFastNavSlot* slot = SavedSelection(number);
  if (!slot || !slot->document) return false;
  TDoc* left = active_;
  // Only the first of several jumps records its origin: going from A to B and on to C, the return
  // leads to A. The place is copied before the jump, which may be within the same document and
  // would overwrite it.
  const bool remember = returnDocument_ == nullptr && left != nullptr;
  if (remember) {
    returnCaret_ = left->Caret;
    returnSelection_.Assign(left->Selection);
  }
  TCompoundFragment fragment;
  fragment.SetCount(0);
  for (const TField* mark : slot->marks) fragment.Insert(fragment.Count(), mark->Range());
  // The caret goes to the start of the first mark. A slot without marks passes no caret, and
  // ShowJumpPlace then leaves it where Deselect puts it.
  const TDocPos start = fragment.Count() > 0 ? fragment.Range(0).start : TDocPos{};
  ShowJumpPlace(*slot->document, fragment, fragment.Count() > 0 ? &start : nullptr);
  if (remember) returnDocument_ = left;
  return true;
}

bool TDocDispatcher::ReturnFromSavedSelection() {
  if (!returnDocument_) return false;
  TDoc& document = *returnDocument_;
  // A return works once; clearing the pointer also lets the next jump record a new origin.
  returnDocument_ = nullptr;
  // The place was taken before the jump. Commands forget it, but an undo
  // there since may have shortened the text under it: a caret beyond the
  // text is brought in, a selection that no longer fits is dropped.
  TDocPos caret = returnCaret_;
  ClampCaret(document, caret);
  // An offset equal to the length is still a place: with length 5, offset 5 fits and 6 does not.
  const auto fits = [&document](const TDocPos& at) {
    return at.paragraph >= 0 && at.paragraph < document.ParCount() && at.offset >= 0 &&
           at.offset <= document.Par(at.paragraph).length;
  };
  // A single range that no longer fits drops the whole selection, and only the caret is restored.
  bool selectionFits = true;
  for (int i = 0; i < returnSelection_.Count(); ++i) {
    const TDocRange& range = returnSelection_.Range(i);
    selectionFits = selectionFits && fits(range.start) && fits(range.end);
  }
  TCompoundFragment none;
  none.SetCount(0);
  ShowJumpPlace(document, selectionFits ? returnSelection_ : none, &caret);
  return true;
}

// ---- Safe copies and the start ----

bool TDocDispatcher::FindSafeCopies() {
  // Starts afresh on each call. A folder that cannot be read ends the scan without an exception,
  // through the error code.
  safeCopiesFound_.clear();
  const std::u16string folder = GetTempFolder();
  if (folder.empty()) return false;
  std::error_code error;
  for (std::filesystem::directory_iterator it(Utf16ToUtf8(folder), error), end; !error && it != end;
       it.increment(error)) {
    // is_regular_file follows links, so a link to a regular file has to be excluded separately.
    if (!it->is_regular_file(error) || it->is_symlink(error)) continue;
    const std::string name = it->path().filename().string();
    if (!name.ends_with(".qad")) continue;
    const std::u16string path = Utf8ToUtf16(it->path().string());
    // Another running instance keeps its documents' copies locked.
    if (IsFileInUse(path)) continue;
    // An empty copy has nothing to restore and is deleted without asking.
    if (it->file_size(error) == 0) {
      std::filesystem::remove(it->path(), error);
      continue;
    }
    safeCopiesFound_.push_back(path);
  }
  // Directory order is arbitrary; sorting makes the copies open in the order of their paths.
  std::sort(safeCopiesFound_.begin(), safeCopiesFound_.end());
  return !safeCopiesFound_.empty();
}

void TDocDispatcher::OfferSafeCopies() {
  if (safeCopiesFound_.empty()) return;
  const std::string question =
      FormatUiText(kTxtSafeCopiesFound, static_cast<int>(safeCopiesFound_.size()));
  if (UserInterface().OptionalMessage(4, question, TMsgKind::kConfirmation, kBtnYes | kBtnNo) ==
      kResultYes) {
    RestoreSafeCopies();
  } else {
    // Answering No deletes the copies from the disk for good; they are not offered again.
    for (const std::u16string& copy : safeCopiesFound_) ::unlink(Utf16ToUtf8(copy).c_str());
  }
  safeCopiesFound_.clear();
}

// Results are ignored, so a copy that fails to open does not keep the others from being restored.
void TDocDispatcher::RestoreSafeCopies() {
  for (const std::u16string& copy : safeCopiesFound_)
    OpenDocument(copy, kDetectFormat, kOpenDocRestoring | kOpenDocNoRecent);
}

// The list is separated by semicolons, and a trailing "!r" asks for read-only: "a.rtf;b.rtf!r"
// opens the first normally and the second read-only. Empty entries are skipped.
void TDocDispatcher::ReopenLastDocuments(const std::u16string& documentsToReload,
                                         const std::u16string& documentToActivate) {
  state |= kDispatchReloading;
  std::size_t start = 0;
  // The last entry sets `start` to one past the size, which ends the loop; an empty list makes one
  // round with an empty entry.
  while (start <= documentsToReload.size()) {
    std::size_t end = documentsToReload.find(u';', start);
    if (end == std::u16string::npos) end = documentsToReload.size();
    std::u16string entry = documentsToReload.substr(start, end - start);
    start = end + 1;
    if (entry.empty()) continue;
    if (entry.ends_with(u"!r")) {
      entry.resize(entry.size() - 2);
      state |= kDispatchReadOnlyNext;
    }
    OpenFile(ExpandPortablePath(entry));
    // Cleared after each entry, or the following documents would open read-only too.
    state &= static_cast<std::uint16_t>(~kDispatchReadOnlyNext);
  }
  if (TDoc* front = documentToActivate.empty() ? nullptr : FindOpenDoc(documentToActivate, true)) {
    SetActiveDocument(front);
    BringToFront(*front);
  }
  state &= static_cast<std::uint16_t>(~kDispatchReloading);
}

// The order matters: the built-in templates are ensured before documents are opened or made, and
// safe copies and the last documents come before the files named. A new document is made only if
// all this left none open.
void TDocDispatcher::OpenStartupDocuments(const std::u16string& documentsToReload,
                                          const std::vector<std::u16string>& files,
                                          bool newDocumentSwitchOff,
                                          const std::u16string& documentToActivate) {
  state |= kDispatchStartup;
  EnsureBuiltInTemplates(GetTemplatesFolder());
  OfferSafeCopies();
  ReopenLastDocuments(documentsToReload, documentToActivate);
  for (const std::u16string& file : files) {
    // A file already open makes OpenFile return false, so FindOpenDoc tells it from a failure. A
    // real failure, or the limit, stops the remaining files.
    if (!CanOpenAnotherDocument() || (!OpenFile(file) && !FindOpenDoc(file, true))) break;
  }
  if (documents_.empty() && Settings().newDocumentAtStartup && !newDocumentSwitchOff)
    NewDocumentQuietly();
  state &= static_cast<std::uint16_t>(~kDispatchStartup);
  Changed();
}

TDocDispatcher& DocDispatcher() { return ProgramState().Part<TDocDispatcher>(); }

void ResetDocDispatcher() { ProgramState().Drop<TDocDispatcher>(); }

// Looks the dispatcher up with Find and accepts its absence, so this can be asked when there is
// none and gives null.
TDoc* ActiveDocument() {
  const TDocDispatcher* dispatcher = ProgramState().Find<TDocDispatcher>();
  return dispatcher ? dispatcher->ActiveDocument() : nullptr;
}

void RelayoutAllDocs() {
  for (const auto& document : DocDispatcher().Documents()) {
    if (IDocWindow* window = WindowOf(*document)) window->Relayout();
  }
}

void ResetAllDocViews() {
  for (const auto& document : DocDispatcher().Documents()) {
    // Marked from the first paragraph even when there is no window to lay it out now.
    document->MarkRelayoutFrom(0);
    if (IDocWindow* window = WindowOf(*document)) window->Relayout();
  }
}

}  // namespace qm
