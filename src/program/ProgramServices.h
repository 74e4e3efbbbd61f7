// The services the program installs at start, grouped by the part that
// provides them, and the one routine that installs them together with the
// engine's own wiring (line breaking, layout after edits, the editing
// workers, the readers and writers, the encryption support, the language
// tools, the hooks that read the user's options and the template
// documents). The shell, the tools and the test support call it; tests then
// replace what they fake. What needs a screen comes in the same set: the
// shell fills it, the tools and tests leave it empty.
#pragma once

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "canvas/Canvas.h"
#include "core/Colors.h"
#include "core/settings/ConfigMan.h"
#include "core/FileList.h"
#include "core/ShellHelpers.h"
#include "core/UserInterface.h"
#include "document/DocWindow.h"
#include "document/DocumentServices.h"
#include "document/Operations.h"
#include "editing/Clipboard.h"
#include "editing/CommandDispatcher.h"
#include "editing/FontFallback.h"
#include "editing/FormattingWorkers.h"
#include "editing/InsertDelete.h"
#include "editing/Typing.h"
#include "formats/FormatServices.h"
#include "formats/html/HtmlPictureFetch.h"
#include "language/AutocorrectRules.h"
#include "language/SearchCommands.h"
#include "language/SpellServices.h"
#include "layout/BoxPainting.h"
#include "layout/Overlays.h"
#include "layout/SelectionServices.h"

namespace qm {

// The windows library's own wiring: its commands, keys and typed
// characters, and the hooks of opening and saving that ask through its
// dialogs. It fills what the engine's wiring left, so the routine calls it
// last.
class IWindowWiring {
 public:
  virtual ~IWindowWiring() = default;
  // At start, after the rest of the set.
  virtual void Install() = 0;
  // Once the settings are loaded: what the options choose (the system-wide
  // hot keys).
  virtual void ApplyLoadedSettings() = 0;
};

// What the program needs of a screen. Every member is optional: the tools
// and the tests leave them empty, and the comment says what they get then.
struct TScreenServices {
  // The desktop's clipboard. Empty: one of the program's own, which no
  // other program sees.
  std::unique_ptr<IClipboard> clipboard;
  // The screen's size and resolution, and the locale's units, for the
  // options. Empty members: the configuration manager's defaults.
  TConfigManServices configuration;
  // Milliseconds since the user last typed or moved the mouse; page fields
  // update while the user rests. Empty: always idle.
  std::function<std::int64_t()> idleTime;
  // Repaints and watches for Esc while a long search runs. Empty: nothing
  // is repainted and Esc is never seen.
  std::unique_ptr<ISearchResponsiveness> searchResponsiveness;
  // The windows library's own wiring. Empty: no commands, keys or dialogs.
  std::unique_ptr<IWindowWiring> windows;
};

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

  // ---- The language tools (optional hooks): AutoCorrect's questions to
  // the desktop (Caps Lock, the other windows while its tool asks) and
  // spelling's. The routine adds the language library's own to them.
  TAutocorrectServices autocorrect;
  TSpellServices spelling;
  // Pictures that pasted or opened web pages name: where they may come from.
  THtmlPictureFetch htmlPictures;

  // ---- What needs a screen (optional).
  TScreenServices screen;

  // ---- The user's options. On: the hooks above that the set leaves empty
  // and that answer from the options read the configuration manager's live
  // ones (the text encoding of new documents, the options of opening and
  // saving, the recent-file list, undo by words, the user data folder the
  // item file records), and plain-text and Write files open on the template
  // the options name. Off, for a converter or a test that loads no
  // settings: those hooks keep their own defaults.
  bool followUserOptions = true;
};

// The names of the required services the set lacks, in the order the
// routine checks them; empty when the set may be installed.
std::vector<std::string_view> MissingRequiredServices(const TProgramServices& services);

// Installs the set and the engine's own wiring, replacing whatever was
// installed. A required service left empty is our own mistake: it throws
// EInternalError naming the service before anything is installed.
void InstallProgramServices(TProgramServices services);

// The file lists' hooks as installed (the file lists keep them to themselves).
const TFileListServices& InstalledFileListServices();

// The second phase of the start, once the settings are loaded: hands their
// options to the engine parts that keep their own copy (the clipboard
// manager, the hyperlink format) and to the installed window wiring.
void ApplyLoadedSettings();

}  // namespace qm
