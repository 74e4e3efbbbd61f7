// The Format Palette: saved formats, each a named pair of a character and a
// paragraph format with an optional hot key, kept as the styles of a small
// document of their own (style 0 is that document's base style and never an
// entry). The settings keep the document as one line of RTF; a palette the
// user never changed is not stored, so it follows the built-in one.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/FormatTypes.h"
#include "core/OptionalService.h"
#include "ui/commands/CommandContext.h"
#include "ui/commands/ObjectCommands.h"

namespace qm {

class TDoc;
class TStyle;
struct TGeneralOptions;

// What the palette asks of the window layer. The dialogs edit an entry's
// formats or key and answer true on OK; their commands are disabled while
// they are absent. The rest keeps the panel that shows the palette in step.
struct TFormatPaletteHost {
  TOptionalService<bool(TParFormat& format)> paragraphFormat;
  TOptionalService<bool(THotKey& key, const std::string& title)> hotKey;
  // The entries or the highlighted one changed: the panel rebuilds its list.
  TOptionalService<void()> entriesChanged;
  // An entry was added: the panel shows, so the user sees it highlighted.
  TOptionalService<void()> showPanel;
  TOptionalService<void()> focusList;
  TOptionalService<void()> focusDocument;
};

// The text the settings hold when nothing was stored: a font table, a colour
// table and a style sheet of 22 entries. It ends right after the last
// style's name, without the closing braces, as the program has always
// written it; the reader takes what is there.
std::string_view BuiltinFormatPaletteRtf();

// The caption of the dialog that renames an entry, and the longest name.
inline constexpr std::string_view kFormatNameCaption = "Format Name";
inline constexpr int kMaxFormatNameLength = 255;

// Entries are numbered 1..EntryCount(), as the styles of the document.
class TFormatPalette final : public IFormatPalette {
 public:
  // Nothing is read until the palette is first used.
  TFormatPalette();
  ~TFormatPalette() override;
  TFormatPalette(const TFormatPalette&) = delete;
  TFormatPalette& operator=(const TFormatPalette&) = delete;

  // Replaces the document by one read from the RTF; false (and an empty
  // palette) when the text does not load.
  bool LoadFromText(std::string_view rtf);
  // The language pack's "Format Palette.rtf" when it loads, else the
  // built-in palette; either way the palette counts as unchanged.
  void LoadDefault();
  // The palette was read (first use) and differs from the default one.
  bool Loaded() const { return doc_ != nullptr; }
  bool Changed() const;
  // Stores the palette as "FormatPalette" when it changed since the default
  // was loaded; an unchanged one is dropped from the settings. A palette
  // never used leaves the options as they were read.
  void SaveToSettings(TGeneralOptions& options) const;

  TDoc& Document();
  const TStyle& Entry(int index) const;
  TStyle& Entry(int index);
  // Highlights an entry (-1: none).
  void Select(int index);
  // Moves the highlighted entry by `step` places; false when that leaves the
  // entries.
  bool MoveSelected(int step);
  // The Format Brush is on and carries exactly this entry's formats.
  bool IsBrushFormat(int index) const;
  // "Format n" with the smallest n that no entry's name takes.
  std::u16string NewEntryName() const;
  // Appends an entry with the character format (none: no formatting),
  // highlights it and tells the panel.
  void AddEntry(const TFontFormat* charFormat);
  // Why a name cannot be an entry's new name (empty when it can).
  std::string RenameRefusal(int index, std::u16string_view name) const;

  TFormatPaletteHost& Host() { return host_; }
  const TFormatPaletteHost& Host() const { return host_; }

  // ---- IFormatPalette ----
  int HighlightedIndex() const override;
  void AddPaletteFormat() override { AddEntry(nullptr); }
  void EditPaletteFormat(std::int32_t command) override;
  void DeletePaletteFormat() override;
  void RestoreDefaultPalette() override;
  void ApplyPaletteFormat(int index) override;
  void PickPaletteFormatForBrush(int index) override;
  int EntryCount() const override;
  std::u16string EntryName(int index) const override;
  THotKey EntryHotKey(int index) const override;
  void SetEntryHotKey(int index, THotKey key) override;

 private:
  // First use: the stored palette, else the default one.
  void EnsureLoaded() const;
  void Touch();
  void Notify() const;
  void LoadBrush(int index) const;

  mutable std::unique_ptr<TDoc> doc_;
  mutable bool changed_ = false;
  mutable int selected_ = -1;
  TFormatPaletteHost host_;
};

// The installed palette when it is the program's own; null otherwise.
TFormatPalette* ProgramFormatPalette();
// The palette and the dialogs that edit its entries, as far as the program
// has them (kFormatPalette, kHotKeyDialog); false for other tools.
bool FormatPaletteToolInstalled(TProgramTool tool);

// A style record keeps its key as the shift state above the virtual key,
// the form style sheets store; a second stroke rides above both and lasts
// while the program runs.
std::int32_t StyleKeyOfHotKey(THotKey key);
THotKey HotKeyOfStyleKey(std::int32_t styleKey);

}  // namespace qm
