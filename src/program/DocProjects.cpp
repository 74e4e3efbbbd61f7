// Document projects: the project file's text, its paths, and opening and
// saving a project over the open documents.
#include "program/DocProjects.h"

#include <algorithm>

#include "core/FileErrorReport.h"
#include "core/Files.h"
#include "core/ProgramState.h"
#include "core/TextLocalization.h"
#include "core/UserInterface.h"
#include "core/settings/ConfigMan.h"
#include "core/settings/Settings.h"
#include "core/text/AsciiText.h"
#include "core/text/Unicode.h"
#include "document/Document.h"
#include "layout/ViewGeometry.h"
#include "platform/base/FileIO.h"
#include "platform/base/Limits.h"
#include "program/DocDispatcher.h"
#include "program/DocFiles.h"
#include "resources/UiTexts.h"

namespace qm {

namespace {

constexpr std::u16string_view kActiveMark = u"*";
constexpr std::u16string_view kReadOnlyMark = u"!r";
constexpr std::string_view kLineBreak = "\r\n";

struct TProjectState {
  std::unique_ptr<TDocProject> current;
};

TProjectState& ProjectState() { return ProgramState().Part<TProjectState>(); }

bool HoldsControlByte(std::string_view bytes) {
  return std::any_of(bytes.begin(), bytes.end(), [](char c) {
    // Without the unsigned cast, bytes of 128 and above could count as negative and UTF-8 names
    // would be refused as control bytes.
    const auto byte = static_cast<unsigned char>(c);
    return byte < 32 && byte != '\r' && byte != '\n';
  });
}

// The slash stays on the result, so "/a/b.txt" gives "/a/" and a bare name gives an empty string.
// Callers rely on it when they prepend the folder or cut it off by length.
std::u16string FolderOf(std::u16string_view path) {
  const std::size_t slash = path.rfind(u'/');
  return slash == std::u16string_view::npos ? std::u16string() : std::u16string(path.substr(0, slash + 1));
}

// Reads the file whole; a missing file reads as empty.
std::string CurrentBytes(const std::u16string& fileName) {
  std::string bytes;
  // A true result is a failure, and whatever was read up to then is dropped.
  if (platform::ReadWholeFile(Utf16ToUtf8(fileName), limits::kMaxProjectFileBytes, bytes))
    bytes.clear();
  return bytes;
}

void ClearState(TDocDispatcher& dispatcher, std::uint16_t bits) {
  dispatcher.state &= static_cast<std::uint16_t>(~bits);
}

}  // namespace

bool IsProjectFileName(std::u16string_view fileName) {
  return EndsWithNoCase(fileName, kProjectExtension);
}

// One control byte other than CR or LF, a tab included, rejects the whole file with nullopt,
// whereas an empty file gives an empty list. Blank lines yield no entry but still count towards
// kMaxProjectLines; lines beyond that limit are ignored.
std::optional<std::vector<TProjectEntry>> ParseProjectText(std::string_view bytes) {
  if (HoldsControlByte(bytes)) return std::nullopt;
  const std::u16string text = Utf8ToUtf16(FileTextAsUtf8(bytes));
  std::vector<TProjectEntry> entries;
  std::size_t start = 0;
  for (std::size_t line = 0; line < kMaxProjectLines && start < text.size(); ++line) {
    std::size_t end = text.find_first_of(u"\r\n", start);
    if (end == std::u16string::npos) end = text.size();
    std::u16string_view path(text.data() + start, end - start);
    // Steps over CR LF as one break and over a lone CR or LF as one character. On a last line
    // without a break, end equals the text size, the comparison fails and start passes the end,
    // which stops the loop.
    start = end + (text.compare(end, 2, u"\r\n") == 0 ? 2 : 1);
    TProjectEntry entry;
    if (path.ends_with(kReadOnlyMark)) {
      path.remove_suffix(kReadOnlyMark.size());
      entry.readOnly = true;
    }
    if (path.starts_with(kActiveMark)) {
      path.remove_prefix(kActiveMark.size());
      entry.active = true;
    }
    if (path.empty()) continue;
    entry.path = path;
    entries.push_back(std::move(entry));
  }
  return entries;
}

// Writes the form ParseProjectText reads, with breaks only between entries and none after the
// last. Paths are stored in portable form, which ResolveProjectEntries expands again.
std::string ProjectText(const std::vector<TProjectEntry>& entries) {
  std::string text;
  for (const TProjectEntry& entry : entries) {
    if (!text.empty()) text += kLineBreak;
    if (entry.active) text += Utf16ToUtf8(kActiveMark);
    text += Utf16ToUtf8(MakePortablePath(entry.path));
    if (entry.readOnly) text += Utf16ToUtf8(kReadOnlyMark);
  }
  return Utf8FileBytes(text);
}

namespace {

// The path with the drive of `from` swapped for `to`; the path itself when
// it does not lie under `from`.
std::u16string SwapDrive(const std::u16string& path, const std::u16string& from,
                         const std::u16string& to) {
  if (from.empty() || !path.starts_with(from)) return path;
  // The remainder must begin with one slash whether or not the drive part ended in one, and a
  // target of "/" adds nothing, or the slash would double. "/m/a/x.txt" moved from "/m/a" to "/"
  // becomes "/x.txt", and to "/m/b" it becomes "/m/b/x.txt".
  std::u16string rest = path.substr(from.size());
  if (!rest.starts_with(u'/')) rest.insert(0, 1, u'/');
  const std::u16string root = to == u"/" ? std::u16string() : to;
  return root + rest;
}

}  // namespace

std::u16string RelocateToProjectDrive(std::u16string_view path, std::u16string_view projectFile) {
  const std::u16string full(path);
  return SwapDrive(full, DrivePart(full), DrivePart(projectFile));
}

TProjectFileSystem SystemProjectFileSystem() {
  return {[](const std::u16string& path) { return FileExists(path); },
          [](std::u16string_view path) { return DrivePart(path); }};
}

// Relocation is all or nothing. With three entries of which one is missing, all three move to the
// project's drive if all three exist there; if only two do, every path stays as stored. When
// nothing is missing, the stored places win even if copies exist on the project's drive.
std::vector<TProjectEntry> ResolveProjectEntries(std::vector<TProjectEntry> entries,
                                                 std::u16string_view projectFile,
                                                 const TProjectFileSystem& files) {
  const std::u16string folder = FolderOf(projectFile);
  const std::u16string projectDrive = files.driveOf(projectFile);
  std::size_t missing = 0;
  std::size_t found = 0;
  std::vector<std::u16string> relocated;
  for (TProjectEntry& entry : entries) {
    entry.path = ExpandPortablePath(entry.path);
    // A bare file name is looked up beside the project file. This comes before the drive is taken,
    // so that a full path is relocated and tested.
    if (entry.path.find(u'/') == std::u16string::npos) entry.path.insert(0, folder);
    relocated.push_back(SwapDrive(entry.path, files.driveOf(entry.path), projectDrive));
    if (!files.exists(entry.path)) ++missing;
    if (files.exists(relocated.back())) ++found;
  }
  const bool moved = missing > 0 && found == entries.size();
  if (moved) {
    for (std::size_t i = 0; i < entries.size(); ++i) entries[i].path = relocated[i];
  }
  return entries;
}

bool WriteProjectFile(const std::u16string& fileName, std::string_view bytes) {
  // Unchanged content is not written again. The existence test is needed because a missing file
  // also reads as empty and would match empty bytes.
  if (CurrentBytes(fileName) == bytes && FileExists(fileName)) return true;
  // Repeats for as long as the user answers Retry; any other answer gives up and returns false.
  while (true) {
    const auto failure = platform::WriteFileAtomically(Utf16ToUtf8(fileName), bytes);
    if (!failure) return true;
    // The replacement is made beside the file: either step may have failed.
    if (ReportFileError(fileName, TFileErrorKind::kWriteFile, failure->errorCode) != kResultRetry)
      return false;
  }
}

// Keeps the order of the documents given. A restored document whose own file does not exist is
// left out, since there would be nothing to reopen. The pointers must not be null.
std::vector<TProjectEntry> ProjectEntriesOf(const std::vector<TDoc*>& documents,
                                            const TDoc* active) {
  std::vector<TProjectEntry> entries;
  for (const TDoc* document : documents) {
    if (document->Flag(kFlagNeverSaved) || document->Flag(kFlagIsClippyBank)) continue;
    const TDocFileState& files = FileStateOf(*document);
    if (files.restored && !FileExists(document->FileName)) continue;
    entries.push_back({document->FileName, files.userReadOnly, document == active});
  }
  return entries;
}

// Only fetches the raw text, which the caller parses. The path is set on success alone, so a
// failed load leaves the project as it was.
bool TDocProject::Load(const std::u16string& fileName, std::string& text) {
  const auto failure =
      platform::ReadWholeFile(Utf16ToUtf8(fileName), limits::kMaxProjectFileBytes, text);
  if (failure) {
    const bool unreadable = FileExists(fileName);
    UserInterface().MessageBox(
        FormatUiText(unreadable ? kTxtErrorReadingFile : kTxtCannotOpenFile, Utf16ToUtf8(fileName)),
        TMsgKind::kError, kBtnOK);
    return false;
  }
  path = fileName;
  return true;
}

// The entries come from the documents open at this moment, so a project has to be saved before its
// documents are closed.
bool TDocProject::Save(const std::u16string& fileName) const {
  TDocDispatcher& dispatcher = DocDispatcher();
  std::vector<TDoc*> documents;
  for (const auto& document : dispatcher.Documents()) documents.push_back(document.get());
  return WriteProjectFile(fileName,
                          ProjectText(ProjectEntriesOf(documents, dispatcher.ActiveDocument())));
}

TDocProject* CurrentProject() {
  const TProjectState* state = ProgramState().Find<TProjectState>();
  return state ? state->current.get() : nullptr;
}

void SetCurrentProject(std::unique_ptr<TDocProject> project) {
  ProjectState().current = std::move(project);
}

std::u16string ProjectDisplayName(const TDocProject& project) {
  std::u16string name = project.path.substr(FolderOf(project.path).size());
  const std::size_t dot = name.rfind(u'.');
  // Only the last extension goes, so "notes.v2.ext" shows as "notes.v2"; a name whose only dot
  // comes first is kept whole.
  if (dot != std::u16string::npos && dot > 0) name.resize(dot);
  return name;
}

// Everything that can refuse comes before the first document is closed: reading and parsing the
// new project, the close questions, then saving the current project. Once closing has begun the
// function returns true, even if some of the listed files do not open.
bool OpenProject(TDocDispatcher& dispatcher, const std::u16string& fileName) {
  const TDocProject* current = CurrentProject();
  // Refuses a project met while another one's files are being opened, which would otherwise close
  // documents in the middle of the loop below.
  if (dispatcher.state & kDispatchProject) return false;
  // During start-up a project opens only while no project is current and no document is open.
  if ((dispatcher.state & kDispatchStartup) && (current || !dispatcher.Documents().empty()))
    return false;
  if (current && current->path == fileName) return false;

  auto project = std::make_unique<TDocProject>();
  std::string bytes;
  if (!project->Load(fileName, bytes)) return false;
  std::optional<std::vector<TProjectEntry>> stored = ParseProjectText(bytes);
  if (!stored) return false;

  // Pointers are gathered in a separate list because DocClosed removes documents from the
  // dispatcher's own list, which must not change under a loop over it.
  std::vector<TDoc*> open;
  for (const auto& document : dispatcher.Documents()) {
    if (!document->Flag(kFlagIsClippyBank)) open.push_back(document.get());
  }
  // All the questions are asked before anything closes, so one refusal leaves every document open.
  for (TDoc* document : open) {
    if (!dispatcher.services.MayClose(*document)) return false;
  }
  if (current) {
    if (!current->Save(current->path)) return false;
    // This frees the old project, so the pointer taken at the top must not be used from here on.
    SetCurrentProject(nullptr);
    dispatcher.services.DocumentsChanged();
  }
  for (auto it = open.rbegin(); it != open.rend(); ++it) dispatcher.DocClosed(**it);

  SetCurrentProject(std::move(project));
  const std::vector<TProjectEntry> entries =
      ResolveProjectEntries(std::move(*stored), fileName, SystemProjectFileSystem());
  dispatcher.state |= kDispatchProject;
  std::u16string toActivate;
  for (const TProjectEntry& entry : entries) {
    // The bit applies to a single file. It is cleared after each attempt, so a file that fails to
    // open cannot pass read-only on to the next.
    if (entry.readOnly) dispatcher.state |= kDispatchReadOnlyNext;
    dispatcher.OpenFile(entry.path);
    ClearState(dispatcher, kDispatchReadOnlyNext);
    // If several lines carry the active mark, the last one wins.
    if (entry.active) toActivate = entry.path;
  }
  ClearState(dispatcher, kDispatchProject);

  // At start-up a project from which nothing opened does not stay current; later on it does, even
  // with no documents.
  if ((dispatcher.state & kDispatchStartup) && dispatcher.Documents().empty()) {
    SetCurrentProject(nullptr);
  } else if (TDoc* active = dispatcher.FindOpenDoc(toActivate, true)) {
    dispatcher.SetActiveDocument(active);
    BringToFront(*active);
  }
  dispatcher.services.DocumentsChanged();
  return true;
}

// The old values are cleared before the option is tested, so switching reloading off also forgets
// the previous list.
void StoreDocumentsToReload(const TDocDispatcher& dispatcher, TLoadSaveOptions& options) {
  options.documentsToReload.clear();
  options.documentToActivate.clear();
  options.windowPlacements.clear();
  if (!(options.flags & kReloadDocumentsAtStartup)) return;
  std::vector<TDoc*> documents;
  for (const auto& document : dispatcher.Documents()) documents.push_back(document.get());
  const std::vector<TProjectEntry> entries =
      ProjectEntriesOf(documents, dispatcher.ActiveDocument());
  const TDocProject* project = CurrentProject();
  // A current project stands for all its documents, so its path alone is stored. With no entry
  // worth reopening, the project is not stored either and the list is built from nothing.
  if (project && !entries.empty()) {
    options.documentsToReload = MakePortablePath(project->path);
  } else {
    std::vector<TReopenDocument> reopen;
    for (const TProjectEntry& entry : entries) reopen.push_back({entry.path, entry.readOnly});
    options.documentsToReload = JoinDocumentsToReload(reopen);
  }
  // Remembered for a project as well as for a plain list; it stays empty when the active document
  // is not among the entries, such as one never saved.
  for (const TProjectEntry& entry : entries) {
    if (entry.active) options.documentToActivate = entry.path;
  }
}

}  // namespace qm
