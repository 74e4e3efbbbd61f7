// What the toolbar boxes do: their entries and shown values, a value the
// user accepts (Enter or a choice from the list) checked and run as the
// box's valued command, and the previews their hint windows paint (a style,
// font or size sample with its hot key).
#pragma once

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/FormatTypes.h"
#include "ui/commands/CommandManager.h"
#include "ui/toolbars/CommandBarComboBox.h"

namespace qm {

class TDoc;

// A typed value: the value to run, or the warning that refuses the text.
struct TBoxEntry {
  std::optional<TCommandValue> value;
  std::string warning;
};
// A typed zoom: blanks and "%" dropped, an integer from 10 to 500.
TBoxEntry ReadZoomText(std::u16string_view text);
// A typed font size in points, to one decimal: half-points from 2 to 2000.
TBoxEntry ReadFontSizeText(std::u16string_view text);

// ---- Entries and shown values ----
// The entries a box gets when it is made: the document's style names, the
// outline levels, the installed fonts, the offered sizes (the zoom box is
// filled by RefreshToolbarBox, by the view mode).
void FillToolbarBox(TCommandBarComboBox& box, TDoc* document);
// The percentages, then the fit kinds the view mode offers.
void FillZoomBox(TCommandBarComboBox& box, std::uint8_t viewMode);
int ZoomBoxEntryCount(std::uint8_t viewMode);
// Brings the box's entries and shown value up to date with the document
// (the zoom, the paragraph style, the outline level, the font and size of
// the selection or the Format Brush); leaves alone a box being edited.
void RefreshToolbarBox(TCommandBarComboBox& box, TDoc* document);

// ---- Handlers ----
// Wires the box's accept and key handling and, when previews are on, its
// hint window (the size box's list shows at most `buttonSize` items).
void AttachToolbarBox(TCommandBarComboBox& box, bool previews, int buttonSize);
void AcceptToolbarBox(TCommandBarComboBox& box);
// Enter accepts, Esc returns the focus to the document; both are consumed.
bool ToolbarBoxKeyPress(TCommandBarComboBox& box, int key);
// Repaints, focuses and drops down the box (its hot key's command).
void DropDownToolbarBox(TCommandBarComboBox& box);

// ---- Previews ----
// The character format the font boxes describe: the Format Brush's while it
// is on, else that of the first selected range, else the typing format.
TFontFormat CurrentFontFormat(TDoc& document);
// What a box's hint shows for an item (-1: none highlighted, which only the
// font box with a text previews): a style's name in its look, a font's
// sample or the notice that it is missing, a size's sample; none when there
// is nothing to show.
struct TBoxPreview {
  enum TKind : std::uint8_t { kStyleLine, kFontSample, kSizeSample } kind = kFontSample;
  QString text;
  QFont font;
  QColor colour;
};
std::optional<TBoxPreview> ToolbarBoxPreview(const TCommandBarComboBox& box, int index);
// Paints the preview, growing the hint to hold it (a pending update of the
// menus and bars runs first, so the sample shows the current selection).
void PaintToolbarBoxHint(TComboBoxHint& hint, QPainter& painter, int index);
// A sample text that a running dialog sets for the font previews; empty
// when none.
std::u16string& ToolbarBoxSampleText();

}  // namespace qm
