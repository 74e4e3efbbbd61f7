// The services the program installs at start, grouped by the part that
// provides them, and the one routine that installs them together with the
// engine's own wiring (line breaking, layout after edits, the editing
// workers, the Word reader, the encryption support). The shell, the
// tools and the test support call it; tests then replace what they fake.
#pragma once

#include <memory>

#include "canvas/Canvas.h"
#include "core/Colors.h"
#include "core/FileList.h"
#include "core/ShellHelpers.h"
#include "core/UserInterface.h"
#include "document/DocWindow.h"
#include "document/DocumentServices.h"
#include "document/Operations.h"
#include "editing/CommandDispatcher.h"
#include "editing/FontFallback.h"
#include "editing/FormattingWorkers.h"
#include "editing/InsertDelete.h"
#include "editing/Typing.h"
#include "formats/FormatServices.h"
#include "layout/BoxPainting.h"
#include "layout/Overlays.h"
#include "layout/SelectionServices.h"

namespace qm {

struct TProgramServices {
  // ---- The user interface (required): messages, optional messages, the
  // status bar's progress and prompts.
  std::unique_ptr<IUserInterface> userInterface;

  // ---- The window factory (required): the window of every document made
  // with one. Tools install MakeNoWindowFactory().
  std::unique_ptr<IWindowFactory> windowFactory;

  // ---- Fonts and drawing (optional): the recently used fonts that font
  // fallback tries, the off-screen bitmaps of painting, the desktop's
  // colours. Each comment of its declaration says what happens when empty.
  TFontFallbackServices fonts;
  TBitmapFactory bitmaps;
  TSystemColorLookup systemColors;

  // ---- Formats (optional hooks): the options, dialogs, template documents
  // and files that opening and saving need.
  TFormatServices formats;

  // ---- The program around its documents (optional hooks): the document
  // list, the options, folders and the desktop, the recent-file lists.
  TDocumentServices documents;
  TShellServices shell;
  TFileListServices fileLists;

  // ---- Hooks of the editing engine and layout that later parts fill
  // (optional): tables, lists, fields, pictures, language tools, clipboard.
  TDispatcherServices dispatcher;
  TTypingServices typing;
  TInsertDeleteServices insertDelete;
  TFormattingServices formatting;
  TUndoServices undo;
  THeaderFooterFieldUpdate headerFooterFields;
  TMisspellingLookup misspellings;
  // Caret movement, the selection and the statistics: folded headings,
  // spelling as you type, Go Back, AutoCorrect's lists, sounds, progress.
  TSelectionServices selection;
};

// Fills the hooks that read the configuration manager's options (the text
// encoding of new documents, the options of opening and saving, undo by
// words) and the user data folder the item file records, where the set
// leaves them empty.
void AddOptionHooks(TProgramServices& services);

// Installs the set and the engine's own wiring, replacing whatever was
// installed. A required service left empty is our own mistake: it throws
// EInternalError naming the service before anything is installed.
void InstallProgramServices(TProgramServices services);

// Hands the options the settings just loaded to the engine parts that keep
// their own copy (the clipboard manager); called after the settings load.
void ApplyLoadedSettings();

}  // namespace qm
