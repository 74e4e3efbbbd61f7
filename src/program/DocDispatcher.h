// The document dispatcher: the one owner of the open documents. Every way
// of getting a document onto the screen ends here (Open, drops, the files a
// second start hands over, the command line, the previous run's documents,
// restored safe copies, New), and every close leaves through it. It keeps
// the open list and the active document, the limit of open documents, what
// happens when a file is open already, and the start-up opening sequence.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/settings/ConfigMan.h"
#include "document/Positions.h"
#include "editing/Typing.h"

namespace qm {

class TDoc;

// Open flags of OpenDocument.
enum TOpenDocFlag : std::uint32_t {
  kOpenDocRestoring = 2,  // a safe copy being restored: beyond the limit
  kOpenDocNoRecent = 4,   // not entered in the recent-file lists
  kOpenDocTemplateItself = 8,  // a template opened for editing, not as a new document
};

// Bits of the dispatcher's state word that other parts read.
enum TDispatcherState : std::uint16_t {
  kDispatchStartup = 0x0001,
  kDispatchReading = 0x0002,
  kDispatchReloading = 0x0004,
  kDispatchReadOnlyNext = 0x0008,
  kDispatchRegistering = 0x0010,
  kDispatchTemplate = 0x0020,
  kDispatchProject = 0x0400,  // a document project is being opened
  kDispatchSideBySide = 0x0800,
  kDispatchNoLimit = 0x8000,
};

// The options the dispatcher reads.
struct TDocDispatcherSettings {
  bool newDocumentAtStartup = true;  // "Create a &new document at startup"
  bool alwaysShowTemplateWindow = false;
  bool maximize = true;
  std::int32_t viewMode = 0;      // documents other than plain text
  std::int32_t viewModeText = 2;  // plain text
  TDefDocTemplates templates;     // with the default format of new documents
};

struct TDocDispatcherServices {
  // The options. Empty: the defaults.
  std::function<TDocDispatcherSettings()> settings;
  // Gives a new document's window its place in the frame and shows it
  // (maximized when asked). Empty: windows stay as the factory made them.
  std::function<void(TDoc& document, bool maximize)> showWindow;
  // Puts the file on top of the recent-file lists. Empty: nothing.
  std::function<void(const std::u16string& path)> addRecentFile;
  // The open list, the window list or the captions changed. Empty: nothing.
  std::function<void()> documentsChanged;
  // A picture file becomes a new document holding it. Empty: refused.
  std::function<bool(const std::u16string& path)> openPicture;
  // The template choice of "New from template"; false when cancelled. Empty: cancelled.
  std::function<bool(std::u16string& templateName)> chooseTemplate;
  // A document is about to close, still open and whole. Empty: nothing.
  std::function<void(TDoc& document)> documentClosing;
  // The option "Fast na&vigation"; while it is off every fast-navigation
  // slot is void. Empty: on.
  std::function<bool()> fastNavigationOn;

  // The close question of a document's window (which offers to save its
  // changes); false when the user keeps it open. Empty: documents without
  // windows, which close without a question.
  std::function<bool(TDoc& document)> mayClose;

  // The answers of the members above, their defaults where one is empty.
  bool MayClose(TDoc& document) const { return mayClose ? mayClose(document) : true; }
  void ShowWindow(TDoc& document, bool maximize) const {
    if (showWindow) showWindow(document, maximize);
  }
  void DocumentsChanged() const {
    if (documentsChanged) documentsChanged();
  }
  bool OpenPicture(const std::u16string& path) const {
    return openPicture ? openPicture(path) : false;
  }
};

class TDocDispatcher {
 public:
  TDocDispatcher();
  ~TDocDispatcher();
  TDocDispatcher(const TDocDispatcher&) = delete;
  TDocDispatcher& operator=(const TDocDispatcher&) = delete;

  TDocDispatcherServices services;
  std::uint16_t state = 0;

  // A document file or a picture; false when nothing new opened.
  bool OpenFile(const std::u16string& path);
  // One document file (format 7: detect); false when it did not open or was
  // open already (its window is then brought to the front). A file of the
  // templates folder starts a new document on it instead, unless opened
  // with kOpenDocTemplateItself or reopened from the last run.
  bool OpenDocument(const std::u16string& path, std::int32_t format, std::uint32_t flags);
  // A new document from the template of the format, or from the template
  // given (fromTemplate). Fails silently.
  bool NewDocument(const std::u16string& templateName, std::int32_t format, bool fromTemplate);
  // New (command 100) without the template choice; the new document.
  TDoc* NewDocumentQuietly();
  // Takes the document out of the open documents and frees it (with its
  // window and safe copy).
  void DocClosed(TDoc& document);

  // Files opened read-only because writing them was refused although their
  // permissions grant it (a read-only mount, an access list, a guard); the
  // notification that reports them empties the list.
  std::vector<std::u16string>& DeniedWrites() { return deniedWrites_; }

  // Fewer than the limit are open (or the limit is lifted); else tells the user.
  bool CanOpenAnotherDocument();
  // The open document of that file (names compared as POSIX does, after
  // making the name a full path when `expand`), the last opened first.
  TDoc* FindOpenDoc(const std::u16string& path, bool expand) const;
  TDoc* ActiveDocument() const { return active_; }
  void SetActiveDocument(TDoc* document) { active_ = document; }
  const std::vector<std::unique_ptr<TDoc>>& Documents() const { return documents_; }
  std::int32_t OpenCount() const { return openCount_; }
  // The documents selected on the document bar, a subset of the open ones
  // (a closed document leaves it).
  std::vector<TDoc*>& SelectedDocuments() { return selected_; }
  // Moves the open document at `from` so that it stands at `to` in the
  // list of the documents as it is after the move.
  void MoveDocument(std::size_t from, std::size_t to);
  // Orders the open documents by the comparison (a stable sort).
  void SortDocuments(const std::function<bool(const TDoc&, const TDoc&)>& before);

  // ---- Safe copies and the start ----
  // Collects the safe copies an earlier run left (not those another running
  // instance holds; empty ones are deleted); true when there are some.
  bool FindSafeCopies();
  const std::vector<std::u16string>& SafeCopiesFound() const { return safeCopiesFound_; }
  // Asks "…found Safe Copies (n). Restore documents?": Yes restores each,
  // No deletes them. The list is emptied.
  void OfferSafeCopies();
  void RestoreSafeCopies();
  // The start-up sequence: templates, safe copies, the previous run's
  // documents ("DocsToReload", the one it had in front coming to the front
  // again), the command-line files, a new document.
  void OpenStartupDocuments(const std::u16string& documentsToReload,
                            const std::vector<std::u16string>& files, bool newDocumentSwitchOff,
                            const std::u16string& documentToActivate = {});
  // Entries in portable form; a project entry reopens the project.
  void ReopenLastDocuments(const std::u16string& documentsToReload,
                           const std::u16string& documentToActivate = {});

  // ---- Fast-navigation slots ----
  // Ten places marked with hidden bookmarks (slot 0 to 9) and the place a
  // jump to one of them came from.
  static constexpr int kSavedSelectionSlots = 10;
  // The slot of that number; none outside 0-9.
  TFastNavSlot* SavedSelection(int slot);
  // Empties every slot whose document closed or whose marks are gone, and
  // all of them while fast navigation is off.
  void PruneSavedSelections();
  // Selects the marks of the slot in its document and brings that document
  // to the front; false when the slot is empty.
  bool RestoreSavedSelection(int slot);
  // The document a jump left (none when no jump is pending), its caret and
  // its selection then.
  TDoc* SavedSelectionReturnDocument() const { return returnDocument_; }
  const TDocPos& SavedSelectionReturnCaret() const { return returnCaret_; }
  const TCompoundFragment& SavedSelectionReturnSelection() const { return returnSelection_; }
  void ForgetSavedSelectionReturn() { returnDocument_ = nullptr; }
  // Goes back to where the pending jump left (its document to the front,
  // its caret and selection as they were) and forgets it; false when no
  // jump is pending.
  bool ReturnFromSavedSelection();

 private:
  TDocDispatcherSettings Settings() const;
  void Register(std::unique_ptr<TDoc> document, bool maximize);
  void AddRecent(const std::u16string& path) const;
  void Changed() const;
  // Brings the document to the front with the selection (none when every
  // range is empty) and the caret there, scrolled into view.
  void ShowJumpPlace(TDoc& document, const TCompoundFragment& selection, const TDocPos* caret);

  std::vector<std::unique_ptr<TDoc>> documents_;
  TDoc* active_ = nullptr;
  std::vector<TDoc*> selected_;
  std::int32_t openCount_ = 0;
  std::vector<std::u16string> safeCopiesFound_;
  std::vector<std::u16string> deniedWrites_;
  TFastNavSlot savedSelections_[kSavedSelectionSlots];
  TDoc* returnDocument_ = nullptr;
  TDocPos returnCaret_;
  TCompoundFragment returnSelection_;
};

// The program's dispatcher; made on first use, freed by ResetDocDispatcher.
TDocDispatcher& DocDispatcher();
// Closes every document and starts afresh (the end of the run, tests).
void ResetDocDispatcher();
TDoc* ActiveDocument();
// Lays out and repaints every open document window again (after a settings
// change that moves or resizes what the windows show).
void RelayoutAllDocs();
// Breaks every open document into lines and pages afresh and repaints it
// (after a settings change that alters how text is laid out).
void ResetAllDocViews();

}  // namespace qm
