/*
 * Keeps the palette's entries as styles 1 and up of a private document, read on first use, and
 * turns them into Format Brush contents when one is picked or applied. Most of the public methods
 * pass through EnsureLoaded, so the document, the highlighted index and the changed mark are set
 * together. Edits end in Touch, which marks the palette changed and tells the panel; changes of
 * highlight alone end in Notify. SaveToSettings later uses the changed mark to decide whether the
 * entries are written out as RTF or the stored text is cleared.
 */
#include "ui/commands/FormatPalette.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "core/AttrAccess.h"
#include "core/Errors.h"
#include "core/Formats.h"
#include "core/Styles.h"
#include "core/TextLocalization.h"
#include "core/UserInterface.h"
#include "core/settings/ConfigMan.h"
#include "core/text/Unicode.h"
#include "document/Document.h"
#include "editing/FormattingWorkers.h"
#include "formats/Dispatch.h"
#include "formats/Open.h"
#include "formats/OpeningContext.h"
#include "platform/base/FileIO.h"
#include "platform/base/Limits.h"
#include "platform/base/Locale.h"
#include "resources/UiTexts.h"
#include "ui/commands/CharacterFormatCommands.h"
#include "ui/commands/CommandContext.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/CommandNumbers.h"
#include "ui/commands/CommandRoutines.h"
#include "ui/commands/SettingRtf.h"
#include "ui/commands/StrEditDialog.h"

namespace qm {

namespace {

enum : std::int32_t {
  kCmdPaletteFont = 15811,
  kCmdPaletteParagraph = 15812,
  kCmdPaletteName = 15813,
  kCmdPaletteHotKey = 15814,
};

// The font dialog edits a format whose slots may stay undefined.
constexpr std::uint32_t kPaletteFontDialogPartial = 1;

// The \s numbers run from 1 to 22, matching the entry numbers. Sizes are in half-points, so \fs16
// is 8pt, and \cf counts colours from the empty automatic one at 0: \cf1 is blue and \cf2 red.
constexpr std::string_view kBuiltinPalette =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\fswiss Verdana;}"
    "{\\f2\\froman Times New Roman;}}{\\colortbl;\\red0\\green0\\blue255;\\red255\\green0\\blue0;}"
    "{\\stylesheet{Normal;}{\\s1 No formatting;}{\\s2\\b Bold;}{\\s3\\i Italic;}"
    "{\\s4\\b\\i Bold Italic;}{\\s5\\b\\cf2 Bold Red;}{\\s6\\ul Underline;}"
    "{\\s7\\strike Strikethrough;}{\\s8\\f0 Arial;}{\\s9\\f1 Verdana;}"
    "{\\s10{\\*\\stloverrides\\f2}Times New Roman;}{\\s11\\fs16 Font Size 8pt;}"
    "{\\s12\\fs20 Font Size 10pt;}{\\s13{\\*\\stloverrides\\fs24}Font Size 12pt;}"
    "{\\s14\\fs28 Font Size 14pt;}{\\s15\\expnd-5 Condensed;}{\\s16\\expnd5 Expanded;}"
    "{\\s17\\cf1\\ul Internet Address;}{\\s18\\shad Shadow;}{\\s19\\outl Outline;}"
    "{\\s20\\shad\\outl Shadow+Outline;}{\\s21\\embo Embossed;}{\\s22\\impr Engraved;";

constexpr std::string_view kLangPackPaletteFile = "Format Palette.rtf";

// The brush carries no list and no style of the palette's own document:
// those numbers mean nothing in the document it paints on.
TParFormat BrushParFormat(const TParFormat& entry) {
  TParFormat format = entry;
  for (const int attribute : {kParList, kParListLevel, kParStyle})
    SetAttr(format, attribute, kUndefined);
  return format;
}

// Names that differ only in case are the same name, by the user's locale. NewEntryName and
// RenameRefusal both compare this way, so a proposed name and a typed one meet the same test.
bool SameNameInLocale(std::u16string_view a, std::u16string_view b) {
  return platform::CompareIgnoringCase(platform::UserDefaultLocale(), a, b) == 0;
}

// The RTF as one line: the settings file would turn line breaks into its own
// separator, and RTF does not need them.
std::string OneLine(std::string rtf) {
  std::erase_if(rtf, [](char c) { return c == '\r' || c == '\n'; });
  return rtf;
}

// Any answer but Yes, closing the box included, counts as a refusal.
bool PaletteConfirm(TUiText text) {
  return UserInterface().MessageBox(UiText(text), TMsgKind::kConfirmation, kBtnYes | kBtnNo) ==
         kResultYes;
}

}  // namespace

std::string_view BuiltinFormatPaletteRtf() { return kBuiltinPalette; }

// Moves the bytes from shift, first, second (lowest up) to first, unused, shift, second. For
// example 0x434202 (shift 02, strokes 42 and 43) becomes 0x43020042, and HotKeyOfStyleKey turns
// that back. Without a first stroke there is no key at all, so a lone shift state gives 0.
std::int32_t StyleKeyOfHotKey(THotKey key) {
  const std::uint32_t shift = key & 0xFF, first = (key >> 8) & 0xFF, second = (key >> 16) & 0xFF;
  if (first == 0) return 0;
  return static_cast<std::int32_t>(shift << 16 | first | second << 24);
}

THotKey HotKeyOfStyleKey(std::int32_t styleKey) {
  const auto bits = static_cast<std::uint32_t>(styleKey);
  const std::uint32_t first = bits & 0xFF, shift = (bits >> 16) & 0xFF, second = bits >> 24;
  if (first == 0) return 0;
  return shift | first << 8 | second << 16;
}

TFormatPalette::TFormatPalette() = default;
TFormatPalette::~TFormatPalette() = default;

// Loading is put off even for const callers, hence the mutable fields and the cast. LoadFromText
// leaves the changed mark alone, so it is set here for a stored palette and cleared by LoadDefault
// otherwise.
void TFormatPalette::EnsureLoaded() const {
  if (doc_) return;
  auto& self = const_cast<TFormatPalette&>(*this);
  const std::string& stored = GetConfigMan().Options().general.formatPalette;
  // A stored palette counts as changed: it is written back as long as it lives.
  if (self.LoadFromText(stored)) {
    changed_ = true;
  } else {
    self.LoadDefault();
  }
}

bool TFormatPalette::LoadFromText(std::string_view rtf) {
  bool loaded = false;
  doc_ = ReadRtfKeepingStyleNames(rtf, loaded);
  // A base style the text lacks is put in, so entries always start at 1.
  if (doc_->Styles.Count() == 0) doc_->Styles.AddDefaultStyles();
  // EntryCount calls EnsureLoaded, which returns at once only because doc_ is already set; asking
  // for the count before that would start the loading again.
  selected_ = EntryCount() > 0 ? 1 : -1;
  return loaded;
}

void TFormatPalette::LoadDefault() {
  bool fromPack = false;
  if (const auto file = GetLangPackFile(kLangPackPaletteFile)) {
    std::string text;
    if (!platform::ReadWholeFile(file->string(), limits::kMaxLangPackTextBytes, text))
      fromPack = LoadFromText(text);
  }
  // Also reached when the language pack's file was read but did not load; the document that
  // attempt left behind is replaced here.
  if (!fromPack) LoadFromText(kBuiltinPalette);
  // Must come after the loading, since the palette may have been changed before a restore.
  changed_ = false;
}

bool TFormatPalette::Changed() const {
  EnsureLoaded();
  return changed_;
}

// Tests doc_ directly instead of calling EnsureLoaded, so saving the settings never loads a
// palette that was not used. When writing the RTF fails, the text already in the options stays as
// it was.
void TFormatPalette::SaveToSettings(TGeneralOptions& options) const {
  if (!doc_) return;
  if (!changed_) {
    options.formatPalette.clear();
    return;
  }
  TDocSavingOptions saving;
  saving.target = kTargetMemory;
  saving.format = kFormatRTF;
  saving.flags = kSaveCopy;
  saving.range = WholeDocumentRange(*doc_);
  if (WriteDocument(*doc_, saving) != kWriteDone) return;
  options.formatPalette = OneLine(std::move(saving.memory));
}

TDoc& TFormatPalette::Document() {
  EnsureLoaded();
  return *doc_;
}

// The reference points into the palette's document, so it does not outlive a reload, a deletion of
// the entry or MoveSelected, which rebuilds the styles.
const TStyle& TFormatPalette::Entry(int index) const {
  EnsureLoaded();
  Check(index >= 1 && index <= EntryCount(), "a Format Palette entry out of range");
  return doc_->Styles[index];
}

TStyle& TFormatPalette::Entry(int index) {
  return const_cast<TStyle&>(std::as_const(*this).Entry(index));
}

// Style 0 is left out, so 23 styles make 22 entries; the lower bound keeps an empty list from
// giving -1.
int TFormatPalette::EntryCount() const {
  EnsureLoaded();
  return std::max(doc_->Styles.Count() - 1, 0);
}

// Before loading, selected_ is -1 whatever the palette holds, so it has to be loaded first.
int TFormatPalette::HighlightedIndex() const {
  EnsureLoaded();
  return selected_;
}

// A number outside the entries clears the highlight. The highlight is not part of what is saved,
// so this notifies without marking the palette changed.
void TFormatPalette::Select(int index) {
  EnsureLoaded();
  selected_ = index >= 1 && index <= EntryCount() ? index : -1;
  Notify();
}

std::u16string TFormatPalette::EntryName(int index) const { return Entry(index).name; }

THotKey TFormatPalette::EntryHotKey(int index) const {
  return HotKeyOfStyleKey(Entry(index).hotKey);
}

void TFormatPalette::SetEntryHotKey(int index, THotKey key) {
  Entry(index).hotKey = StyleKeyOfHotKey(key);
  Touch();
}

void TFormatPalette::Touch() {
  changed_ = true;
  Notify();
}

void TFormatPalette::Notify() const {
  host_.entriesChanged.Call();
  CommandContext().RequestUiUpdate();
}

// The highlighted entry and the one `step` places away trade places: with entry 3 highlighted and
// a step of -1, entries 3 and 2 are exchanged and the highlight becomes 2. With nothing
// highlighted it returns false and changes nothing.
bool TFormatPalette::MoveSelected(int step) {
  EnsureLoaded();
  const int to = selected_ + step;
  if (selected_ < 1 || to < 1 || to > EntryCount()) return false;
  // The list holds no move: the entries are taken out and put back in order.
  TStyleList& styles = doc_->Styles;
  std::vector<std::unique_ptr<TStyle>> entries;
  for (int i = 1; i < styles.Count(); ++i) entries.push_back(styles.NewStyle(&styles[i]));
  // The vector starts at 0 while entries start at 1, hence the subtraction on both sides.
  std::swap(entries[static_cast<std::size_t>(selected_ - 1)],
            entries[static_cast<std::size_t>(to - 1)]);
  while (styles.Count() > 1) styles.DeleteStyle(styles.Count() - 1);
  // By now only the base style is left, so adding the entries in order gives them the numbers 1,
  // 2, 3 and so on again.
  for (std::unique_ptr<TStyle>& entry : entries) {
    TStyle& added = styles.Add(std::move(entry));
    // Style numbers may have shifted, so links are set afresh: the entry is based on no style and
    // is followed by itself.
    added.basedOn = -1;
    added.nextStyle = added.Index();
  }
  selected_ = to;
  Touch();
  return true;
}

// The entry's paragraph format goes through BrushParFormat first, as LoadBrush did when filling
// the brush; compared raw, an entry with a list or a style would not match its own brush.
bool TFormatPalette::IsBrushFormat(int index) const {
  if (MouseMode() != kMouseModeFormatBrush) return false;
  const TStyle& entry = Entry(index);
  const TFormatBrushState& brush = FormatBrush();
  return SameCharFormat(brush.charFormat, entry.charFormat) &&
         SameParFormat(brush.parFormat, BrushParFormat(entry.parFormat));
}

// Tries numbers from 1 up until one is free: with "Format 1" and "format 3" present it gives
// "Format 2". The entries are finite in number, so the loop ends.
std::u16string TFormatPalette::NewEntryName() const {
  EnsureLoaded();
  for (int n = 1;; ++n) {
    const std::u16string name = u"Format " + Utf8ToUtf16(std::to_string(n));
    bool taken = false;
    for (int i = 1; i <= EntryCount() && !taken; ++i)
      taken = SameNameInLocale(doc_->Styles[i].name, name);
    if (!taken) return name;
  }
}

void TFormatPalette::AddEntry(const TFontFormat* charFormat) {
  EnsureLoaded();
  std::unique_ptr<TStyle> style = doc_->Styles.NewStyle();
  if (charFormat) {
    style->charFormat = *charFormat;
    // A character style is a number of the document the format came from.
    style->charFormat[kCharStyle] = kUndefined;
  }
  // Named before it joins the list, so the search for a free name does not meet the new entry
  // itself.
  style->name = NewEntryName();
  style->displayName = style->name;
  selected_ = doc_->Styles.Add(std::move(style)).Index();
  host_.showPanel.Call();
  Touch();
}

// The length is counted in UTF-16 units, and 255 of them still pass. The entry being renamed is
// skipped in the comparison, so its name may be changed in case only.
std::string TFormatPalette::RenameRefusal(int index, std::u16string_view name) const {
  if (name.empty()) return UiText(kTxtValueCannotBeBlank);
  if (name.size() > static_cast<std::size_t>(kMaxFormatNameLength))
    return FormatUiText(kTxtFormatNameCannotLongerCharacters, kMaxFormatNameLength);
  // The base style counts too: a reader takes an entry called "Normal" for it.
  for (int i = 0; i <= EntryCount(); ++i) {
    if (i != index && SameNameInLocale(doc_->Styles[i].name, name)) {
      return "The Format Palette already includes a format with the \"" + Utf16ToUtf8(name) +
             "\" name.\rPlease choose another name.";
    }
  }
  return {};
}

// The font and paragraph dialogs work on the entry's own formats, while the name and the hot key
// are edited as copies and written back only after OK. A cancelled dialog skips Touch, so it does
// not mark the palette changed.
void TFormatPalette::EditPaletteFormat(std::int32_t command) {
  EnsureLoaded();
  if (selected_ < 1) return;
  TStyle& entry = Entry(selected_);
  bool confirmed = false;
  switch (command) {
    case kCmdPaletteFont: {
      const auto& dialog = CharacterDialogs().fontFormat;
      Check(dialog.Present(), "a Format Palette font edit without the font dialog");
      confirmed = *dialog.Call(entry.charFormat, kPaletteFontDialogPartial, 0);
      break;
    }
    case kCmdPaletteParagraph:
      Check(host_.paragraphFormat.Present(), "a Format Palette paragraph edit without its dialog");
      confirmed = *host_.paragraphFormat.Call(entry.parFormat);
      break;
    case kCmdPaletteName: {
      std::u16string name = entry.name;
      const int index = selected_;
      confirmed = ExecStrEditDialog(
          std::string(kFormatNameCaption), name, 0, [this, index](const std::u16string& typed) {
            // Runs on the typed name while the dialog is open; answering false after the warning
            // rejects that name.
            const std::string refusal = RenameRefusal(index, typed);
            if (refusal.empty()) return true;
            UserInterface().MessageBox(refusal, TMsgKind::kWarning, kBtnOK);
            return false;
          });
      if (confirmed) {
        entry.name = name;
        entry.displayName = name;
      }
      break;
    }
    case kCmdPaletteHotKey: {
      Check(host_.hotKey.Present(), "a Format Palette hot key without the Hot Key dialog");
      THotKey key = HotKeyOfStyleKey(entry.hotKey);
      confirmed =
          *host_.hotKey.Call(key, FormatUiText(kTxtFormatPaletteItem, Utf16ToUtf8(entry.name)));
      if (confirmed) entry.hotKey = StyleKeyOfHotKey(key);
      break;
    }
    default:
      return;
  }
  if (!confirmed) return;
  host_.focusList.Call();
  Touch();
}

void TFormatPalette::DeletePaletteFormat() {
  EnsureLoaded();
  if (selected_ < 1 || !PaletteConfirm(kTxtSureWantDeleteHighlightedFormat)) return;
  doc_->Styles.DeleteStyle(selected_);
  const int count = EntryCount();
  // The highlight keeps its number and so falls on the entry that followed. Deleting entry 5 of 5
  // moves it to 4, and deleting the only entry leaves none.
  if (selected_ > count) selected_ = count > 0 ? count : -1;
  Touch();
}

void TFormatPalette::RestoreDefaultPalette() {
  EnsureLoaded();
  if (!PaletteConfirm(kTxtSureWantRestoreDefaultFormat)) return;
  LoadDefault();
  // Notify and not Touch: Touch would mark the fresh default palette as changed, and it would then
  // be stored in the settings.
  Notify();
}

void TFormatPalette::LoadBrush(int index) const {
  const TStyle& entry = Entry(index);
  TFormatBrushState& brush = FormatBrush();
  // Starts from an empty state so that nothing an earlier use left in the brush is mixed with the
  // entry's formats.
  brush = TFormatBrushState{};
  brush.charFormat = entry.charFormat;
  brush.parFormat = BrushParFormat(entry.parFormat);
}

void TFormatPalette::ApplyPaletteFormat(int index) {
  LoadBrush(index);
  {
    // Lives only for the command and ends with the block, before the focus goes back to the
    // document.
    const TApplyingPaletteFormat applying;
    ExecuteCommand(kCmdApplyFormatBrush);
  }
  host_.focusDocument.Call();
}

void TFormatPalette::PickPaletteFormatForBrush(int index) {
  if (MouseMode() != kMouseModeFormatBrush)
    ExecuteCommand(kMouseModeCommandBase + kMouseModeFormatBrush);
  // Loaded after the mode command, so the entry's formats replace whatever that command left in
  // the brush.
  LoadBrush(index);
  ICommandContext& context = CommandContext();
  context.RequestUiUpdate();
  context.RepaintToolbars();
  host_.focusDocument.Call();
}

TFormatPalette* ProgramFormatPalette() {
  return dynamic_cast<TFormatPalette*>(InstalledFormatPalette());
}

bool FormatPaletteToolInstalled(TProgramTool tool) {
  switch (tool) {
    case TProgramTool::kFormatPalette:
      return InstalledFormatPalette() != nullptr;
    // Only the program's own palette has a host with dialog hooks, so another implementation of
    // the interface reports no hot key dialog.
    case TProgramTool::kHotKeyDialog: {
      const TFormatPalette* palette = ProgramFormatPalette();
      return palette && palette->Host().hotKey.Present();
    }
    default:
      return false;
  }
}

}  // namespace qm
