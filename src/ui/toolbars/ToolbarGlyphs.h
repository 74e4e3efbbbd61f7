// The toolbar glyphs and the command bars' metrics and colour: the glyph
// strip prepared for the button size and the screen, the glyph of a command
// (through the glyph aliases), the sizes bars are laid out with, and the bar
// colour derived from the interface colour.
#pragma once

#include <QImage>

#include <array>
#include <cstdint>
#include <functional>

#include "core/Colors.h"

class QWidget;

namespace qm {

enum class TToolbarButtonSize : int { kSmall = 0, kNormal = 1, kLarge = 2 };

// Sizes in pixels; "scaled" values are multiplied by the screen's DPI / 96
// (identity on the 96-DPI screen).
struct TCommandBarMetrics {
  int dpi = 96;
  // Entry k is k + 1 scaled.
  std::array<int, 32> scaledPixels{};
  int glyphSize = 24;           // G: scaled 20, 24 or 28 for small, normal, large
  int buttonSize = 32;          // B: G + scaled 8, compact G + scaled 6
  int margin = 4;               // M: scaled 4, compact scaled 2
  int arrowWidth = 13;          // A: 13 G / 24, compact 11 G / 24; also separators
  int arrowGlyphWidth = 9;      // S: 9 G / 24, the drawn arrow and separator glyph
  int selectionMargin = 6;      // around document-bar buttons: scaled 6
  int halfPixel = 0;
  int onePixel = 1;
  int oneAndHalfPixels = 2;     // one pixel x 3 / 2, rounded
  int twoPixels = 2;
  int threePixels = 3;
  int fourPixels = 4;
  bool compact = false;
  TToolbarButtonSize size = TToolbarButtonSize::kNormal;
  // The glyph strip's pixels per pixel: glyphs are G x ratio device pixels.
  double devicePixelRatio = 1;
  TColor barColor = 0xFFFFFF;
  int interfaceDarkness = 0;    // T, percent
};

const TCommandBarMetrics& CommandBarMetrics();
inline int InterfaceDarkness() { return CommandBarMetrics().interfaceDarkness; }

// A value in pixels at 96 DPI in the screen's pixels (truncating).
int Scaled(int pixels);

// Start-up: the scaled pixel table and the derived units for the screen, the
// strip at the normal size; has colour refreshes prepare the glyphs again and
// then tell the bars (WatchBarColours).
void InitCommandBars(int dpi = 96);
void DoneCommandBars();

// Recomputes G, B, M, A and S, loads the strip (a language pack's button
// pictures replacing the cells of their commands) and resamples it when the
// glyphs are not the stored size (24 pixels, or 48 at a device pixel ratio of
// 2), then the bar colour and the interface colours.
void PrepareToolbarImages(bool compact, TToolbarButtonSize size, double devicePixelRatio = 1);

// Writes a picture over the cell of a command's glyph in a strip of cells of
// that size, resampled to it when its size differs; nothing for a command
// without a glyph or a picture that is null.
void ReplaceCommandGlyph(QImage& strip, int cellSize, std::int32_t command,
                         const QImage& picture);

// The prepared strip: cell i at x = i x G (in logical pixels; the image
// carries the device pixel ratio).
const QImage& ToolbarGlyphStrip();

// The strip cell of a command's glyph, its alias's when it has one; -1 when
// it has none. Cell 0 (command 0) is never drawn.
int GlyphIndexOfCommand(std::int32_t command);
// A new G x G image of the command's glyph; a null image when the cell is 0
// or the command has none.
QImage CommandGlyphBitmap(std::int32_t command);

// The bar colour and T from the active colour mode's colour.
void UpdateBarColours();
// Bar colour for the control's ground, black made readable on it for text.
void ApplyGUIColors(QWidget& control);

// Command bars, the band and caption windows register here to rebuild and
// repaint after a change of colours, once the glyphs and interface colours
// are prepared again. Watchers run in the order they were added.
int WatchBarColours(std::function<void()> watcher);
void UnwatchBarColours(int id);

}  // namespace qm
