// The caret's shape (thickness, colour, italic slant, the indicator marks at
// its ends) drawn into the process-wide caret picture, and the schematic
// page thumbnails of the page-setup, columns, page-number, section and
// envelope dialogs, with the fitting of custom column widths to the text
// width that the columns dialog and the ruler share.
#pragma once

#include <cstdint>
#include <optional>

#include "canvas/Canvas.h"
#include "core/Colors.h"
#include "core/FormatTypes.h"
#include "core/Formats.h"
#include "document/DocWindow.h"
#include "layout/ViewGeometry.h"

namespace qm {

// ---- Caret shapes ------------------------------------------------------------

enum TCaretOptionFlag : std::uint32_t {
  kCaretIndicator = 0x1,        // "Text cursor &indicator": marks at both ends
  kCaretNavigationFlash = 0x2,  // "&Briefly show a big cursor pointing to your navigation targets"
  kCaretIndicatorCircle = 0x4,  // the indicator is a circle, else a drop
};

// The user's caret settings ("Text Cursor Options"); 0xFFFFFF as a colour and
// 0 as a width mean the default.
struct TCaretOptions {
  std::uint32_t flags = 0;
  std::int32_t insertWidth = 0;
  TColor insertColor = 0xFFFFFF;
  std::int32_t overwriteWidth = 0;
  TColor overwriteColor = 0xFFFFFF;
  std::int32_t indicatorSize = 3;
  TColor indicatorColor = 0x0000FF;
  // "&Italic cursors and mouse pointers": a caret in italic text leans.
  bool italicCursors = true;
};
TCaretOptions& CaretOptions();

// What the platform tells once at start-up: its caret width (a value below 1
// gives 2) and the screen's pixels per inch.
void SetCaretSystemMetrics(std::int32_t caretWidth, std::int32_t screenDpi);

enum TCaretShapeFlag : std::uint32_t {
  kCaretShapeDraw = 0x1,       // draw the picture, else compute the metrics only
  kCaretShapeOverwrite = 0x2,  // the overwrite caret's width and colour
};

// The font the caret is drawn for, pixels at the zoom.
struct TCaretFont {
  std::int32_t ascent = 0;
  std::int32_t descent = 0;
  bool italic = false;
};

// The caret's size and where its line and the text top stand in it, for the
// format's font; with kCaretShapeDraw the picture is drawn into CaretImage.
// `flashingTarget` makes the big navigation caret when that option is on.
TCaretMetrics DrawCaretShape(const TCaretOptions& options, const TFontFormat& format,
                             const TCaretFont& font, std::uint32_t flags, bool flashingTarget);
// The picture the last drawing made.
const TCaretImage& CaretImage();
// The process-wide caret-shape switch: the document caret takes the
// overwrite caret's width and colour while typing overwrites.
void SetOverwriteCaretShape(bool overwrite);
bool OverwriteCaretShape();

// ---- Page thumbnails --------------------------------------------------------------

enum TPagePreviewFlag : std::uint32_t {
  kPreviewFrame = 0x1,     // a frame and a shadow around the page
  kPreviewEnvelope = 0x2,  // an envelope with its address blocks
};

// Where the page number stands: alignment 0 left, 1 centred, 2 right,
// 3 inside, 4 outside.
struct TPageNumberMark {
  bool top = false;
  std::int32_t alignment = 1;
};

// Where an envelope's addresses stand, in hundredths of a per cent of its
// width and height.
struct TEnvelopeMarks {
  bool omitReturnAddress = false;
  std::int32_t returnX = 400, returnY = 600;
  std::int32_t addressX = 4000, addressY = 5000;
};

struct TPagePreview {
  TPageParams page{};
  std::uint32_t flags = 0;
  // 1 a header above the body; 2 to 4 a header and a footer; other: body only.
  std::int32_t headerFooterLayout = 0;
  std::optional<TPageNumberMark> pageNumber;
  const TSectFormat* columns = nullptr;  // none: one column
  TEnvelopeMarks envelope;
  TColor background = 0xF0F0F0;  // what the rectangle shows around the pages
};

// Draws the thumbnail centred in the rectangle: one page, or two facing
// pages when the page setup mirrors its margins and no columns are given.
// A page setup with an undefined size, margin or mirror flag draws only the
// background.
void DrawPagePreview(ICanvas& canvas, const TBoxRect& rect, const TPagePreview& preview);

}  // namespace qm
