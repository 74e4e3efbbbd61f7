// The Window commands: cascading and tiling the document windows, Minimize
// all and its undo, bringing a document to the front by its place or from a
// list, the state of the active window, and the side-by-side view, which the
// shell arranges.
#pragma once

#include <QMdiArea>
#include <QMdiSubWindow>

#include <cstdint>
#include <vector>

#include "core/OptionalService.h"
#include "ui/commands/CommandContext.h"

namespace qm {

class TDoc;

// ---- Document windows ----

// 0 normal, 1 minimised, 2 maximised.
int SubWindowState(const QMdiSubWindow& window);
void SetSubWindowState(QMdiSubWindow& window, int state);
// Minimises every window that is not minimised, remembering its state and
// marking it; true when any was minimised.
bool MinimizeAllWindows(const std::vector<QMdiSubWindow*>& windows);
// Gives every marked window back its remembered state and clears the mark;
// true when any window changed.
bool UndoMinimizeAllWindows(const std::vector<QMdiSubWindow*>& windows);
TOpenWindowsState OpenWindowsOf(const std::vector<QMdiSubWindow*>& windows);
// Lays the windows that are not minimised out in rows (one above the other,
// each as wide as the area) or in columns (side by side, each as high as the
// area), in the order given.
void TileWindows(QMdiArea& area, const std::vector<QMdiSubWindow*>& windows, bool rows);

// The document's window state (0 without a window) and the facts of all
// open documents' windows, for the command context.
int DocumentWindowState(const TDoc& document);
TOpenWindowsState OpenDocumentWindows();

// ---- The side-by-side view ----

struct TSideBySideServices {
  // Shows the first document beside the second, arranging both again when
  // the view is on already; (null, null) ends the view.
  TOptionalService<void(TDoc* first, TDoc* second)> setSideBySide;
  // Whether the view is on, and its two documents.
  TOptionalService<bool()> on;
  TOptionalService<TDoc*()> first;
  TOptionalService<TDoc*()> second;
  // Synchronised scrolling on or off, each document's offset to the other
  // taken from where both stand now.
  TOptionalService<void()> toggleSynchronizedScrolling;
  // The pair one above the other (true) or side by side.
  TOptionalService<void(bool)> setTileHorizontally;
  // Exchanges the two documents with their places and remembered values.
  TOptionalService<void()> swap;
};
void SetSideBySideServices(TSideBySideServices services);
const TSideBySideServices& SideBySideServices();

// ---- Commands ----

void ExecuteWindowCommand(std::int32_t command);
void InstallWindowCommands();
// Whether the program offers a tool that the window and help commands need.
bool WindowToolInstalled(TProgramTool tool);

}  // namespace qm
