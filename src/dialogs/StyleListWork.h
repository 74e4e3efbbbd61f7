// The work behind the style dialogs and the Styles panel, without widgets:
// a visit of a document's style-list working copy (performed as one
// style-list change or dropped whole), deleting a style with its family,
// merging imported styles with their lists, rebasing by drag and drop, and
// the order in which styles are listed and nested.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "document/AutoLists.h"
#include "document/Undo.h"
#include "resources/HotKeyTable.h"
#include "ui/input/HotKeys.h"

namespace qm {

class TDoc;
class TStyle;
class TStyleList;

// A hot key the user took for a style from something else. It leaves its
// owner only when the visit is performed, so that Cancel keeps it there.
struct TPendingKeyRelease {
  THotKeyOwner owner;
  THotKey key = 0;
};

// One visit of the styles of a document: the working copy, the document's
// lists as they were (the List dialog edits them in place), and the hot keys
// waiting to be freed.
class TStyleListVisit {
 public:
  explicit TStyleListVisit(TDoc& document);
  ~TStyleListVisit();
  TStyleListVisit(const TStyleListVisit&) = delete;
  TStyleListVisit& operator=(const TStyleListVisit&) = delete;

  TDoc& Document() const { return doc_; }
  TFormatStyleListInfo& Copy() { return *info_; }
  TStyleList& Styles() { return info_->List; }
  // A style family was recorded as changed.
  bool Changed() const { return !info_->Names.empty(); }

  std::vector<TPendingKeyRelease>& PendingKeys() { return pendingKeys_; }
  // List definitions the visit created for imported styles; they join the
  // document with the change.
  std::vector<std::unique_ptr<TAutoList>>& NewLists() { return newLists_; }

  // Performs the change as one undoable step: the styles when a family
  // changed, the style to apply, edits of the document's lists; then frees
  // the pending hot keys. Nothing to do leaves no step. The visit is spent.
  void Perform();
  // Puts the document's lists back and forgets everything.
  void Cancel();

 private:
  TDoc& doc_;
  std::unique_ptr<TFormatStyleListInfo> info_;
  std::vector<std::unique_ptr<TAutoList>> savedLists_;
  std::vector<std::unique_ptr<TAutoList>> newLists_;
  std::vector<TPendingKeyRelease> pendingKeys_;
  bool done_ = false;
};

// How a style is shown: its display name, else its name.
std::u16string StyleCaption(const TStyle& style);

// The styles in the order a list or tree shows them: sorted by display name
// (ignoring case); in a tree every style stands under its base, siblings
// sorted, roots the styles without a (valid) base. A base chain that runs
// in a cycle is cut where it closes.
struct TStyleRow {
  int index = 0;
  int depth = 0;
};
std::vector<TStyleRow> StyleRows(const TStyleList& list, bool tree);

// The answers ConfirmDeleteStyle got and how the copy changed.
// Deletes the style (and with Yes its derived styles) from the copy after
// asking; the index becomes the deleted style's base (0 without one). False
// for the default style (told unless silent) and for Cancel.
bool ConfirmDeleteStyle(TFormatStyleListInfo& copy, int& index, bool silent);

// Appends a new style based on style 0 under the next free "Style n" name;
// its index.
int AppendNewStyle(TStyleList& list);

// Merges the source's chosen styles into the visit (asking before replacing
// a style of the same name), recording each imported style's family. Every
// source list that imported styles use gets one copy for the document,
// shared by those styles. `first` becomes the first imported style. True
// when something was imported.
bool MergeImportedStyles(TStyleListVisit& visit, const TStyleList& source,
                         const std::vector<int>& chosen, int& first);

// Styles (of `imported`) that link a list of another document link a copy
// made for the document instead, one copy per source list; the copies are
// appended to `newLists` for the caller to add to the document.
void CopyForeignStyleLists(TDoc& document, TStyleList& styles, const std::vector<int>& imported,
                           std::vector<std::unique_ptr<TAutoList>>& newLists);

// The style's base may become `target` (not itself, its base or one of its
// descendants).
bool CanRebaseStyle(const TStyleList& list, int style, int target);
// Rebases the style onto the target as one undoable step; false (nothing
// done) when the drop is refused.
bool RebaseStyle(TDoc& document, int style, int target);

// The paragraphs of the main text and the notes whose style is `style`
// (table row ends aside): counted, or unless `countOnly` also selected, a
// cell's end mark left out when the cell holds paragraphs of other styles.
// The caret goes to the start of the first one. The count.
int SelectParagraphsOfStyle(TDoc& document, int style, bool countOnly);

}  // namespace qm
