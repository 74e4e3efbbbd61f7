// What a document tells those who show it or depend on it: its views, the
// main window's menus and bars, the side panels. A watcher registers with
// TDoc::AddWatcher and leaves with RemoveWatcher before it goes; the
// document calls them in the order they came and never asks anything back.
#pragma once

#include <cstdint>

namespace qm {

class TDoc;
struct TDocRange;
struct TPostActions;

class IDocWatcher {
 public:
  virtual ~IDocWatcher() = default;

  // An operation, undo or redo ended and left its notes. A view that shows
  // the document lays out what changed, places the caret and selection the
  // notes ask for, scrolls, repaints and sets actions.ShownByView; when no
  // watcher did, the document restores caret and selection alone. Told
  // before the range or structure notice of the same update.
  virtual void OnOperationDone(TDoc& /*document*/, TPostActions& /*actions*/) {}
  // An operation, undo or redo changed the paragraphs first..last in place:
  // their lines kept their number and heights, so only they need repainting.
  virtual void OnRangeChanged(TDoc& /*document*/, std::int32_t /*first*/, std::int32_t /*last*/) {}
  // An undo or redo replaced `removed` (positions before the change) by
  // `inserted` (positions after it): positions a watcher keeps of its own
  // move with the text. Told as it happens, before the operation's end.
  virtual void OnTextReplaced(TDoc& /*document*/, const TDocRange& /*removed*/,
                              const TDocRange& /*inserted*/) {}
  // An operation, undo or redo changed more than a range in place (the
  // layout was redone from some page on, or the change is unknown).
  virtual void OnStructureChanged(TDoc& /*document*/) {}
  // What the commands can do or show changed (selection, undo history,
  // sections, spelling state): menus and bars refresh at the next idle time.
  virtual void OnStateChanged(TDoc& /*document*/) {}
  // The document reached or left its save point (its Modified flag changed).
  virtual void OnSavePoint(TDoc& /*document*/) {}
  // The document is being destroyed; it must not be touched after this.
  virtual void OnClosing(TDoc& /*document*/) {}
};

}  // namespace qm
