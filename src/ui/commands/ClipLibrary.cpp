// The Clip Library commands. A clip is a file in a folder of the Clip
// Library: a picture is pasted, any other file inserted as a document.
#include "ui/commands/ClipLibrary.h"

#include <fcntl.h>
#include <stdio.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "core/Errors.h"
#include "core/ProgramState.h"
#include "core/settings/ConfigMan.h"
#include "core/ShellHelpers.h"
#include "core/TextLocalization.h"
#include "core/text/CharClasses.h"
#include "core/text/Unicode.h"
#include "core/UserInterface.h"
#include "document/Document.h"
#include "document/Paragraph.h"
#include "document/StateFlags.h"
#include "editing/ClipboardManager.h"
#include "editing/CommandDispatcher.h"
#include "editing/CopyAndPaste.h"
#include "formats/Open.h"
#include "layout/SelectionState.h"
#include "layout/ViewGeometry.h"
#include "platform/base/FileSystem.h"
#include "program/DocDispatcher.h"
#include "program/SaveCommands.h"
#include "program/Templates.h"
#include "resources/UiTexts.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/StrEditDialog.h"

namespace qm {
namespace {

// Carries out the commands on the clip selected in the Clip Library panel: RunClipCommand asks the
// panel for that file and hands its full name to one routine per command. The routines reach the
// panel through its installed services, so the selection, the list of clips and the refresh
// request all pass through one shared record. Deleting and renaming first close the clip's
// document if it is open, then touch the file, then tell the panel. Inserting goes through the
// paste command; copying fills a scratch document and runs the ordinary copy command on it.
constexpr std::int32_t kCmdInsertClip = 5200;
constexpr std::int32_t kCmdDeleteClip = 5205;
constexpr std::int32_t kCmdEditClip = 5210;
constexpr std::int32_t kCmdRenameClip = 5212;
constexpr std::int32_t kCmdCopyClip = 5213;
constexpr std::int32_t kCmdClipLibraryOptions = 5215;
constexpr std::int32_t kCmdAddToClipLibrary = 5250;
constexpr std::int32_t kSoundClipAdded = 2060;
constexpr std::int32_t kCmdCloseDocument = 140;
constexpr std::int32_t kCmdCopySelection = 3340;
constexpr int kOptionalMessageDeleteClip = 17;
constexpr std::string_view kRenameClipCaption = "Rename Clip";
// CheckNewClipName refuses these and, separately, the code units below 32. The slash matters most:
// RenameClip joins folder, name and extension, so a name containing one would point into another
// folder.
constexpr char16_t kFileNameForbidden[] = u"\\/:*?\"<>|";

// Lives in the program state, unlike the panel record, which is a static. An empty `run` is how
// ClipLibraryOptionsDialogInstalled tells that no dialog was set.
struct TClipLibraryOptionsDialog {
  std::function<void()> run;
};

TClipLibraryOptionsDialog& OptionsDialog() {
  return ProgramState().Part<TClipLibraryOptionsDialog>();
}

// The one writable way to the panel record; ClipLibraryPanel hands out the same object as const.
// SetClipLibraryPanel replaces the whole record, so a service left out of the new one is gone.
TClipLibraryPanel& MutableClipPanel() {
  static TClipLibraryPanel panel;
  return panel;
}

std::string Native(const std::u16string& path) { return Utf16ToUtf8(path); }

// The three parts joined in order give back the input exactly; RenameClip relies on this when it
// swaps only the name.
struct TClipPath {
  std::u16string folder;     // with the trailing "/"
  std::u16string name;       // without folder and extension
  std::u16string extension;  // with its dot; may be empty
};

// Cuts after the last slash, then at the last dot of what remains: "/clips/note.v2.rtf" gives
// "/clips/", "note.v2" and ".rtf". Without a slash the folder is empty.
TClipPath SplitClipPath(const std::u16string& file) {
  TClipPath parts;
  const std::size_t slash = file.rfind(u'/');
  const std::size_t nameStart = slash == std::u16string::npos ? 0 : slash + 1;
  parts.folder = file.substr(0, nameStart);
  std::u16string rest = file.substr(nameStart);
  const std::size_t dot = rest.rfind(u'.');
  // A dot in first place starts a name, not an extension: ".abc" stays whole, where cutting at it
  // would leave an empty name.
  if (dot != std::u16string::npos && dot > 0) {
    parts.extension = rest.substr(dot);
    rest.resize(dot);
  }
  parts.name = std::move(rest);
  return parts;
}

// No answer from the panel counts the same as no selection, so callers need to test only for an
// empty name.
std::u16string SelectedClip() { return ClipLibraryPanel().selectedClip.Call().value_or(u""); }

std::vector<std::u16string> FolderClips() {
  return ClipLibraryPanel().folderClips.Call().value_or(std::vector<std::u16string>{});
}

bool SameNameNoCase(std::u16string_view a, std::u16string_view b) {
  return UpperCaseText(a) == UpperCaseText(b);
}

bool ClipFileExists(const std::u16string& file) { return platform::PathExists(Native(file)); }

void ShowClipError(TUiText text, const std::u16string& name) {
  UserInterface().MessageBox(FormatUiText(text, Utf16ToUtf8(name)), TMsgKind::kError, kBtnOK);
}

// The clip's document, when it is open, brought to the front and closed.
// False when it stays open (the user kept it).
bool CloseOpenClip(const std::u16string& clip, bool& wasOpen) {
  TDoc* open = DocDispatcher().FindOpenDoc(clip, false);
  wasOpen = open != nullptr;
  if (!open) return true;
  if (IDocWindow* window = WindowOf(*open)) window->BringToFront();
  {
    // The close command works on the command target, so the clip's document becomes the target for
    // this block only.
    const TCommandTargetScope target(open);
    ExecuteCommand(kCmdCloseDocument);
  }
  // Searches by name again instead of using `open`, which may point to a destroyed document by
  // now.
  return DocDispatcher().FindOpenDoc(clip, false) == nullptr;
}

void MarkPanelForRefresh() { ClipLibraryPanel().markForRefresh.Call(); }

// ---- 5200 ----

void InsertClip(TDoc& doc, const std::u16string& clip, bool keepClipFormat) {
  TPasteRequest request;
  request.source = kPasteFromFile;
  request.command = kPasteCommand;
  request.text = clip;
  request.clipInsertion = true;
  // Pictures take neither `keepClipFormat` nor the smart paste switch; both concern only clips
  // inserted as documents.
  if (IsPictureFileName(clip)) {
    PerformCommand(doc, dcPaste, &request);
  } else {
    request.keepClipFormat = keepClipFormat;
    // A symbol goes in exactly as it is, without spaces added around it.
    const std::u16string symbols =
        GetConfigMan().Options().misc.clipLibraryFolder + u"/" + std::u16string(kClipSymbolsFolder) +
        u"/";
    // A reference to the live option, not a copy: the paste sees the change, and the saved value
    // has to be written back on both ways out.
    bool& smart = ClipboardManager().Options.smartCutAndPaste;
    const bool savedSmart = smart;
    // The prefix ends in a slash, so with the library in "/lib" the file "/lib/Symbols/a.rtf"
    // matches while "/lib/Symbols2/a.rtf" does not.
    if (clip.starts_with(symbols)) smart = false;
    try {
      PerformCommand(doc, dcPaste, &request);
    } catch (...) {
      // Without this a paste that throws would leave the user's smart paste option switched off.
      smart = savedSmart;
      throw;
    }
    smart = savedSmart;
  }
  ClipLibraryPanel().focusDocument.Call(doc);
}

// ---- 5205 ----

void DeleteClip(const std::u16string& clip) {
  const TClipPath parts = SplitClipPath(clip);
  // Asked before anything is closed, so answering No leaves an open clip untouched.
  if (UserInterface().OptionalMessage(kOptionalMessageDeleteClip,
                                      FormatUiText(kTxtAskDeleteClip, Utf16ToUtf8(parts.name)),
                                      TMsgKind::kConfirmation, kBtnYes | kBtnNo) != kResultYes) {
    return;
  }
  bool wasOpen = false;
  if (!CloseOpenClip(clip, wasOpen)) return;
  // Fetched while the clip is still listed, because its position decides what is selected next. Of
  // a, b, c, deleting b selects c and deleting c selects b; a clip that stands alone leaves an
  // empty name, which selects none.
  const std::vector<std::u16string> clips = FolderClips();
  const auto at = std::find(clips.begin(), clips.end(), clip);
  std::u16string neighbour;
  if (at != clips.end()) {
    if (at + 1 != clips.end()) {
      neighbour = *(at + 1);
    } else if (at != clips.begin()) {
      neighbour = *(at - 1);
    }
  }
  ClipLibraryPanel().selectClip.Call(neighbour);
  RecycleFile(clip);
  // Whether the file is still there decides success, not an answer from RecycleFile. If it
  // survived, the selection moved above goes back to it.
  if (ClipFileExists(clip)) {
    ShowClipError(kTxtUnableDeleteClip, clip);
    ClipLibraryPanel().selectClip.Call(clip);
  }
  MarkPanelForRefresh();
}

// ---- 5210 ----

void EditClip(const std::u16string& clip) {
  if (TDoc* open = DocDispatcher().FindOpenDoc(clip, false)) {
    if (IDocWindow* window = WindowOf(*open)) window->BringToFront();
    return;
  }
  // A name that both tests accept counts as a picture and goes to the desktop's program.
  if (IsDocumentFileName(clip) && !IsPictureFileName(clip)) {
    DocDispatcher().OpenFile(clip);
    return;
  }
  // Pictures and other files open with the desktop's program for them.
  if (ShellOpen(clip) <= 32) ShowClipError(kTxtUnableLaunchEditorClip, clip);
}

// ---- 5212 ----

// Moves the file to its new name unless a file of that name exists: the
// check of the name sees only the panel's list, the disk may hold more.
int RenameWithoutReplacing(const std::u16string& from, const std::u16string& to) {
  // RENAME_NOREPLACE makes the test and the move one step in the kernel, so a file created in
  // between is not overwritten; the call then fails with EEXIST, which RenameClip reports in its
  // own words.
  if (::renameat2(AT_FDCWD, Native(from).c_str(), AT_FDCWD, Native(to).c_str(),
                  RENAME_NOREPLACE) == 0) {
    return 0;
  }
  return errno;
}

// The dialog edits the bare name only; folder and extension are put back afterwards, so
// "/clips/a.rtf" renamed to "b" becomes "/clips/b.rtf".
void RenameClip(const std::u16string& clip) {
  const TClipPath parts = SplitClipPath(clip);
  std::u16string name = parts.name;
  if (!ExecStrEditDialog(std::string(kRenameClipCaption), name, 0, CheckNewClipName)) {
    return;
  }
  bool wasOpen = false;
  if (!CloseOpenClip(clip, wasOpen)) return;
  const std::u16string target = parts.folder + name + parts.extension;
  // An unchanged name must skip the move, which would fail with EEXIST on the clip itself. The
  // steps below still run, so a document closed above is opened again.
  if (target != clip) {
    const int error = RenameWithoutReplacing(clip, target);
    if (error == EEXIST) {
      ShowClipError(kTxtClipNameExists, name);
      return;
    }
    if (error != 0) {
      // A clip that has vanished in the meantime ends the command without a message.
      if (ClipFileExists(clip)) ShowClipError(kTxtUnableRenameClip, parts.name);
      return;
    }
  }
  ClipLibraryPanel().selectClip.Call(target);
  MarkPanelForRefresh();
  if (wasOpen) DocDispatcher().OpenFile(target);
}

// ---- 5213 ----

// The clip goes onto the clipboard through a document of its own; a clip
// that cannot be read is reported and the clipboard keeps what it held.
void CopyClip(const std::u16string& clip) {
  // Declared before the target scope: locals are destroyed in reverse order, so the scope ends
  // while the document still exists.
  auto scratch = std::make_unique<TDoc>(true);
  TDoc& doc = *scratch;
  doc.InitNewDocument();
  const TCommandTargetScope target(&doc);
  if (IsPictureFileName(clip)) {
    InsertClip(doc, clip, false);
    // The paste gives no result here, so the document is examined: a single paragraph no longer
    // than 1 means that no picture arrived.
    if (doc.ParCount() == 1 && doc.Par(0).length <= 1) {
      UserInterface().MessageBox(FormatUiText(kTxtErrorReadingFile, Utf16ToUtf8(clip)),
                                 TMsgKind::kError, kBtnOK);
      return;
    }
    Select(doc, 0, 0, 0, 1, 0);
  } else {
    TDocOpeningOptions options;
    options.fileName = clip;
    options.mode |= kOpenCopyWithoutAsking;
    if (!LoadFromFile(doc, options)) {
      // The open routine has told why when the file could not be read; a
      // file no reader took is told here.
      if (options.failure == TOpenFailure::kFormatRefused ||
          options.failure == TOpenFailure::kNothing) {
        UserInterface().MessageBox(FormatUiText(kTxtErrorReadingFile, Utf16ToUtf8(clip)),
                                   TMsgKind::kError, kBtnOK);
      }
      return;
    }
    const std::int32_t last = doc.StoryEnd(kStoryMain);
    // Reaches into the last paragraph of the main story but stops one short of its length.
    Select(doc, 0, 0, 0, doc.Par(last).length - 1, last);
  }
  // Copies from the scratch document, since the target scope above is still in force.
  ExecuteCommand(kCmdCopySelection);
}

}  // namespace

void InsertClipFile(TDoc& doc, const std::u16string& clip, bool keepClipFormat) {
  InsertClip(doc, clip, keepClipFormat);
}

const TClipLibraryPanel& ClipLibraryPanel() { return MutableClipPanel(); }
void SetClipLibraryPanel(TClipLibraryPanel panel) { MutableClipPanel() = std::move(panel); }
// This one service stands for the whole panel: a record set without it counts as not installed.
bool ClipLibraryPanelInstalled() { return ClipLibraryPanel().selectedClip.Present(); }

void SetClipLibraryOptionsDialog(std::function<void()> dialog) {
  OptionsDialog().run = std::move(dialog);
}
bool ClipLibraryOptionsDialogInstalled() { return static_cast<bool>(OptionsDialog().run); }


// The first rule broken shows its message and ends the check; the tests that need the panel's list
// or the disk come last.
bool CheckNewClipName(const std::u16string& name) {
  const auto refuse = [](const std::string& text) {
    UserInterface().MessageBox(text, TMsgKind::kError, kBtnOK);
    return false;
  };
  if (name.empty()) return refuse(UiText(kTxtValueCannotBeBlank));
  // Counts UTF-16 units: 128 pass, 129 are refused, and a character outside the basic plane uses
  // two.
  if (name.size() > kMaxClipNameLength) return refuse(UiText(kTxtClipNameTooLong));
  const auto bad = std::find_if(name.begin(), name.end(), [](char16_t c) {
    return c < 32 || std::u16string_view(kFileNameForbidden).find(c) != std::u16string_view::npos;
  });
  if (bad != name.end()) {
    return refuse(FormatUiText(kTxtClipNameInvalidChar, Utf16ToUtf8(std::u16string(1, *bad))));
  }
  // The clip being renamed is not passed in but read from the panel, so it must still be the
  // selected one while the dialog is open.
  const std::u16string selected = SelectedClip();
  const TClipPath own = SplitClipPath(selected);
  const std::u16string fileName = name + own.extension;
  // Lets a change of case such as "note" to "Note" through; the list search below ignores case and
  // would find the clip itself.
  if (SameNameNoCase(name, own.name)) return true;
  const std::vector<std::u16string> clips = FolderClips();
  const bool listed = std::any_of(clips.begin(), clips.end(), [&](const std::u16string& clip) {
    const TClipPath other = SplitClipPath(clip);
    return SameNameNoCase(other.name + other.extension, fileName);
  });
  // The list catches names differing only in case, the disk catches files the panel does not show.
  if (listed || ClipFileExists(own.folder + fileName)) {
    return refuse(FormatUiText(kTxtClipNameExists, Utf16ToUtf8(name)));
  }
  return true;
}

// True means that the number belongs here, even if nothing was done for want of a target or a
// selected clip.
bool RunClipCommand(TDoc* target, std::int32_t command) {
  if (command == kCmdClipLibraryOptions) {
    Check(ClipLibraryOptionsDialogInstalled(), "Clip Library Options without its dialog");
    OptionsDialog().run();
    return true;
  }
  if (command == kCmdAddToClipLibrary) {
    if (!target) return true;
    const TClipAdded added = AddToClipLibrary(*target);
    // Only a text clip makes the sound, while anything added refreshes the panel.
    if (added == kTextClipAdded) CommandContext().PlaySoundEvent(kSoundClipAdded);
    if (added != kNoClipAdded) MarkPanelForRefresh();
    return true;
  }
  // Sorts out foreign numbers before the panel is asked, so they give false even when no clip is
  // selected.
  switch (command) {
    case kCmdInsertClip:
    case kCmdDeleteClip:
    case kCmdEditClip:
    case kCmdRenameClip:
    case kCmdCopyClip:
      break;
    default:
      return false;
  }
  const std::u16string clip = SelectedClip();
  if (clip.empty()) return true;
  switch (command) {
    case kCmdInsertClip:
      // Without an answer from the panel Ctrl counts as not held.
      if (target) InsertClip(*target, clip, ClipLibraryPanel().ctrlHeld.Call().value_or(false));
      break;
    case kCmdDeleteClip:
      DeleteClip(clip);
      break;
    case kCmdEditClip:
      EditClip(clip);
      break;
    case kCmdRenameClip:
      RenameClip(clip);
      break;
    // Only kCmdCopyClip can arrive here, as the first switch let five numbers through and four are
    // handled above.
    default:
      CopyClip(clip);
      break;
  }
  return true;
}

}  // namespace qm
