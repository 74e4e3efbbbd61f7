// The handler of the object commands (the range from 15000): pictures,
// horizontal lines, drop caps, templates, the Format Brush, sections, page
// numbers, the Format Palette, the formatting comparison and tables; and the
// seams through which the dialogs and the Format Palette that some of them
// open reach it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/UserInterface.h"
#include "document/Fields.h"
#include "document/Shapes.h"
#include "document/Undo.h"
#include "resources/HotKeyTable.h"

namespace qm {

class TDoc;

// Runs one command of the range on the command target: the table commands
// first, then the others; numbers nobody knows do nothing. Ends by asking
// for a user-interface update.
void ExecuteObjectCommand(std::int32_t command);
// Installs it, and the valued handler of the table range, as the handlers of
// their ranges.
void InstallObjectCommands();

// ---- The dialogs the object commands open ----
// Each comes with the dialog's own work and returns true on OK. While one is
// absent its command is disabled (the context does not offer its
// TProgramTool); a command that runs without its dialog is our bug.

// What the drop cap dialog edits: the kind (0 none, 1 dropped into the text,
// 2 in the margin), lines and distance of the drop caps, undefined where the
// selected ones differ; the font the capitals take (empty: their own); the
// text the preview shows.
struct TDropCapChoice {
  TDropCap settings{};
  std::u16string fontName;
  std::u16string previewText;
};

struct TObjectDialogs {
  // The pictures with a copy of each one's properties, which the dialog
  // changes as chosen.
  std::function<bool(TDoc&, const std::vector<TShape*>& pictures, std::vector<TShapeProps>& copies)>
      shapeFormat;
  // One horizontal line's properties and the width it may take (twips); on
  // OK the properties carry the fixed ones of every horizontal line too.
  std::function<bool(TDoc&, TShapeProps& line, std::int32_t availableWidth)> horizontalLine;
  std::function<bool(TDoc&, TDropCapChoice& choice)> dropCap;
  // The section's numbering style and start number.
  std::function<bool(TDoc&, TPageNumbering& numbering)> pageNumberFormat;
  // These carry out what was chosen themselves.
  std::function<void(TDoc&)> columns;
  std::function<void(TDoc&)> applyTemplate;
  // Page settings of the selection, applied to the scope chosen.
  std::function<void(TDoc&)> pageSettings;
  // The Footnote & Endnote dialog (inserting a note or, options only,
  // changing the note options of a scope).
  std::function<void(TDoc&, bool optionsOnly)> notes;
  // Where Insert Page Numbers puts the numbers (the user interface's
  // ExecPageNumbersDialog asks through this).
  std::function<bool(TPageNumberSettings&)> insertPageNumbers;
};
const TObjectDialogs& ObjectDialogs();
void SetObjectDialogs(TObjectDialogs dialogs);

// ---- The Format Palette ----
// The operations of the palette's commands, on its highlighted entry. The
// palette implements them and is installed here, once; while none is
// installed the context does not offer TProgramTool::kFormatPalette and the
// commands are disabled.
class IFormatPalette {
 public:
  virtual ~IFormatPalette() = default;
  // Entries are numbered 1..EntryCount(), as the styles of the palette's
  // document (style 0 is its base). The highlighted entry; -1 when none.
  virtual int HighlightedIndex() const = 0;
  // A new entry "Format n", selected.
  virtual void AddPaletteFormat() = 0;
  // 15811 font, 15812 paragraph, 15813 name, 15814 hot key of the entry.
  virtual void EditPaletteFormat(std::int32_t command) = 0;
  virtual void DeletePaletteFormat() = 0;
  virtual void RestoreDefaultPalette() = 0;
  // The entry's formats go to the Format Brush and are applied to the
  // selection (15550, inside a TApplyingPaletteFormat).
  virtual void ApplyPaletteFormat(int index) = 0;
  // The Format Brush is switched on carrying the entry's formats.
  virtual void PickPaletteFormatForBrush(int index) = 0;
  // The entries and their hot keys (0 none), for the hot-key dispatch and
  // the Hot Keys dialog, which may take a key away from an entry.
  virtual int EntryCount() const = 0;
  virtual std::u16string EntryName(int index) const = 0;
  virtual THotKey EntryHotKey(int index) const = 0;
  virtual void SetEntryHotKey(int index, THotKey key) = 0;
};
// The installed palette; null when none.
IFormatPalette* InstalledFormatPalette();
// Installs a palette (none removes it) and returns the one before.
std::unique_ptr<IFormatPalette> SetFormatPalette(std::unique_ptr<IFormatPalette> palette);

// While one lives, the Format Brush applied by 15550 comes from a Format
// Palette entry: the selection stays.
class TApplyingPaletteFormat {
 public:
  TApplyingPaletteFormat();
  ~TApplyingPaletteFormat();
  TApplyingPaletteFormat(const TApplyingPaletteFormat&) = delete;
  TApplyingPaletteFormat& operator=(const TApplyingPaletteFormat&) = delete;
};
bool ApplyingPaletteFormat();

}  // namespace qm
