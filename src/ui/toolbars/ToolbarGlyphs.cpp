// The glyph strip, its resampling to the glyph size, the glyph lookups, the
// metrics the command bars derive from the button size and spacing, and the
// bar colour.
#include "ui/toolbars/ToolbarGlyphs.h"

#include <QPainter>
#include <QPalette>
#include <QWidget>

#include <algorithm>
#include <filesystem>
#include <utility>
#include <vector>

#include "core/ColorModes.h"
#include "core/ProgramState.h"
#include "core/TextLocalization.h"
#include "core/pictures/Bitmap.h"
#include "core/pictures/Resample.h"
#include "platform/gui/QtCanvas.h"
#include "resources/ToolbarImageCommands.h"
#include "ui/commands/ToolbarSets.h"
#include "ui/toolbars/InterfaceColours.h"

namespace qm {

namespace {

// Cell side in the strip for device pixel ratio 1. PrepareToolbarImages multiplies it by the
// ratio, so the other strip is cut in cells of 48.
constexpr int kStoredGlyphSize = 24;

// The strip and the metrics belong together: CommandGlyphBitmap cuts cells by metrics.glyphSize,
// so a change of one without the other would cut across glyphs.
struct TToolbarGlyphState {
  TCommandBarMetrics metrics;
  QImage strip;
  // Zero means not registered; InitCommandBars and DoneCommandBars both test for it.
  int guiColorsWatcher = 0;
  // Pairs of id and callback, in the order of registration, which is also the order of the calls.
  std::vector<std::pair<int, std::function<void()>>> barWatchers;
  int nextBarWatcher = 0;
};

TToolbarGlyphState& GlyphState() { return ProgramState().Part<TToolbarGlyphState>(); }

// MulDiv's rounding: half away from zero.
int MulDivRounded(int value, int numerator, int denominator) {
  // Doubling both sides adds the half without fractions: 1 x 3 / 2 gives (6 + 2) / 4 = 2, and 3 x
  // 3 / 2 gives (18 + 2) / 4 = 5.
  return (value * numerator * 2 + denominator) / (2 * denominator);
}

QImage DecodedStrip(int scale) {
  const auto png = ToolbarImagesPng(scale);
  QImage image;
  image.loadFromData(png.data(), static_cast<int>(png.size()), "PNG");
  // The build drew it; a strip that does not decode is our bug.
  Q_ASSERT(!image.isNull());
  // ResampledGlyph reads the rows as QRgb with straight alpha, so whatever format the PNG decodes
  // to is brought to that one.
  return image.convertToFormat(QImage::Format_ARGB32);
}

// Colours premultiplied by alpha and the alpha itself are resampled as two
// 24-bit bitmaps, so that transparent pixels lend no colour to their
// neighbours, then joined again.
QImage ResampledGlyph(const QImage& cell, int width, int height) {
  TBitmap colour, alpha, colourOut, alphaOut;
  // On failure the null image draws nothing in ResampledStrip, and the cell keeps its transparent
  // fill.
  if (!colour.Create(cell.width(), cell.height(), 24) ||
      !alpha.Create(cell.width(), cell.height(), 24) || !colourOut.Create(width, height, 24) ||
      !alphaOut.Create(width, height, 24))
    return {};
  for (int y = 0; y < cell.height(); ++y) {
    const auto* in = reinterpret_cast<const QRgb*>(cell.constScanLine(y));
    std::uint8_t* c = colour.Row(y);
    std::uint8_t* a = alpha.Row(y);
    for (int x = 0; x < cell.width(); ++x) {
      const QRgb pixel = in[x];
      const int opacity = qAlpha(pixel);
      // Blue 200 at opacity 128 is stored as 200 x 128 / 255 = 100; the way back gives 100 x 255 /
      // 128 = 199, so a round trip may lose a step to truncation.
      c[3 * x] = static_cast<std::uint8_t>(qBlue(pixel) * opacity / 255);
      c[3 * x + 1] = static_cast<std::uint8_t>(qGreen(pixel) * opacity / 255);
      c[3 * x + 2] = static_cast<std::uint8_t>(qRed(pixel) * opacity / 255);
      // The alpha fills all three channels because the bitmaps are 24-bit; one channel is read
      // back below.
      a[3 * x] = a[3 * x + 1] = a[3 * x + 2] = static_cast<std::uint8_t>(opacity);
    }
  }
  ResampleBitmap(colour, colourOut, true);
  ResampleBitmap(alpha, alphaOut, true);
  QImage glyph(width, height, QImage::Format_ARGB32);
  for (int y = 0; y < height; ++y) {
    auto* out = reinterpret_cast<QRgb*>(glyph.scanLine(y));
    const std::uint8_t* c = colourOut.Row(y);
    const std::uint8_t* a = alphaOut.Row(y);
    for (int x = 0; x < width; ++x) {
      const int opacity = a[3 * x + 1];
      const auto straight = [&](std::uint8_t premultiplied) {
        // Opacity 0 would divide by zero. Colour and alpha are resampled apart, so a colour can
        // end just above its alpha: 101 over 100 gives 257, which is held to 255.
        return opacity == 0 ? 0 : std::min(255, premultiplied * 255 / opacity);
      };
      out[x] = qRgba(straight(c[3 * x + 2]), straight(c[3 * x + 1]), straight(c[3 * x]), opacity);
    }
  }
  return glyph;
}

// Cells are copied in increasing order at the stride of the glyph size; the
// fixed-size cells at the end keep scaled 24 pixels, so where that exceeds
// the glyph size the next cell covers their right part and the strip's
// height cuts them (their readers use only the top-left part).
QImage ResampledStrip(const QImage& stored, int storedSize, int glyph, int fixedSize) {
  const int count = stored.width() / storedSize;
  QImage strip(count * glyph, std::max(storedSize, glyph), QImage::Format_ARGB32);
  strip.fill(Qt::transparent);
  QPainter painter(&strip);
  // Source mode replaces pixels, transparent ones included. With blending, the overhang of a wide
  // cell would show through the cell drawn after it.
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  for (int i = 0; i < count; ++i) {
    // With a glyph size of 20 and a fixed size of 24, a fixed cell starts at i x 20 and is 24
    // wide, so the next cell overwrites its last 4 columns.
    const int side = i >= count - kFixedSizeToolbarImages ? fixedSize : glyph;
    const QImage cell = stored.copy(i * storedSize, 0, storedSize, storedSize);
    painter.drawImage(i * glyph, 0,
                      side == storedSize ? cell : ResampledGlyph(cell, side, side));
  }
  return strip;
}

void NotifyBarWatchers() {
  // Working on a copy keeps the loop valid while the list changes; a watcher added during the
  // round waits for the next one.
  const auto watchers = GlyphState().barWatchers;  // a watcher may unwatch
  for (const auto& entry : watchers) entry.second();
}

}  // namespace

const TCommandBarMetrics& CommandBarMetrics() { return GlyphState().metrics; }

// Truncates: 5 pixels at 120 DPI are 600 / 96 = 6. It reads the DPI from the shared metrics, so
// the result depends on InitCommandBars having set it.
int Scaled(int pixels) { return pixels * CommandBarMetrics().dpi / 96; }

void InitCommandBars(int dpi) {
  TToolbarGlyphState& state = GlyphState();
  TCommandBarMetrics& metrics = state.metrics;
  // Set before anything else here, since Scaled reads it back from the metrics. Zero or a negative
  // DPI counts as 96.
  metrics.dpi = dpi > 0 ? dpi : 96;
  for (int k = 0; k < static_cast<int>(metrics.scaledPixels.size()); ++k)
    metrics.scaledPixels[static_cast<std::size_t>(k)] = Scaled(k + 1);
  // The derived units are multiples of the truncated pixel: at 144 DPI one pixel stays 1 and the
  // half is 0; at 192 DPI they are 2 and 1, and one and a half is 3.
  const int one = metrics.scaledPixels[0];
  metrics.onePixel = one;
  metrics.halfPixel = one / 2;
  metrics.oneAndHalfPixels = MulDivRounded(one, 3, 2);
  metrics.twoPixels = one * 2;
  metrics.threePixels = one * 3;
  metrics.fourPixels = one * 4;
  metrics.selectionMargin = Scaled(6);
  PrepareToolbarImages(false, TToolbarButtonSize::kNormal, 1);
  // The test keeps a repeated start from registering twice. On a colour change the glyphs are
  // prepared first and the bars told second, because the bars rebuild from the new strip and
  // metrics.
  if (state.guiColorsWatcher == 0) {
    state.guiColorsWatcher = WatchGuiColors([] {
      const TCommandBarMetrics& current = CommandBarMetrics();
      PrepareToolbarImages(current.compact, current.size, current.devicePixelRatio);
      NotifyBarWatchers();
    });
  }
}

// Drops the strip and the colour registration; the metrics and the bar watchers stay. Until the
// strip is prepared again, CommandGlyphBitmap returns null images.
void DoneCommandBars() {
  TToolbarGlyphState& state = GlyphState();
  state.strip = QImage();
  if (state.guiColorsWatcher != 0) UnwatchGuiColors(state.guiColorsWatcher);
  state.guiColorsWatcher = 0;
}

void PrepareToolbarImages(bool compact, TToolbarButtonSize size, double devicePixelRatio) {
  TToolbarGlyphState& state = GlyphState();
  TCommandBarMetrics& metrics = state.metrics;
  // The size may come from a stored number, so it is clamped before it serves as an index and is
  // cast back.
  const int index = std::clamp(static_cast<int>(size), 0, 2);
  metrics.size = static_cast<TToolbarButtonSize>(index);
  metrics.compact = compact;
  // Two strips exist, so a ratio of 1.5 uses the first and a ratio of 3 the second.
  metrics.devicePixelRatio = devicePixelRatio >= 2 ? 2 : 1;
  const TButtonSizes sizes = ButtonSizes(static_cast<std::uint8_t>(index), compact, metrics.dpi);
  const int glyph = sizes.glyph;
  metrics.glyphSize = glyph;
  metrics.buttonSize = sizes.button;
  metrics.margin = sizes.margin;
  metrics.arrowWidth = sizes.arrow;
  metrics.arrowGlyphWidth = sizes.arrowGlyph;

  // The 48-pixel strip serves device pixel ratio 2: glyphs are G x ratio
  // device pixels, drawn from the stored strip of that ratio.
  const int ratio = static_cast<int>(metrics.devicePixelRatio);
  const int storedSize = kStoredGlyphSize * ratio;
  QImage stored = DecodedStrip(ratio);
  // Replacements go into the stored strip before resampling, so they are scaled together with the
  // other cells.
  ApplyLangPackButtons([&](std::int32_t command, const std::filesystem::path& path) {
    QImage picture;
    if (picture.load(QString::fromStdString(path.string()))) {
      ReplaceCommandGlyph(stored, storedSize, command, picture);
    }
  });
  // A glyph size of 24 gives 24 or 48 device pixels, which equals the stored cell at either ratio,
  // and the strip is taken over unchanged; 20 or 28 needs resampling.
  const int deviceGlyph = glyph * ratio;
  state.strip = deviceGlyph == storedSize
                    ? std::move(stored)
                    : ResampledStrip(stored, storedSize, deviceGlyph, Scaled(24) * ratio);
  // Set last, because the copying and drawing above count in device pixels.
  state.strip.setDevicePixelRatio(ratio);

  UpdateBarColours();
  ApplyGuiColorMode();
}

void ReplaceCommandGlyph(QImage& strip, int cellSize, std::int32_t command,
                         const QImage& picture) {
  const int index = GlyphIndexOfCommand(command);
  // Rejects both -1, no glyph, and 0, the cell that is never drawn.
  if (index <= 0 || picture.isNull()) return;
  QImage glyph = picture.convertToFormat(QImage::Format_ARGB32);
  if (glyph.size() != QSize(cellSize, cellSize)) glyph = ResampledGlyph(glyph, cellSize, cellSize);
  QPainter painter(&strip);
  // Transparent parts of the new picture must erase the old glyph rather than let it show through.
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.drawImage(index * cellSize, 0, glyph);
}

const QImage& ToolbarGlyphStrip() { return GlyphState().strip; }

// An alias is followed for one step: its target is looked up in the table, not among the aliases
// again. The position in the table is the cell number.
int GlyphIndexOfCommand(std::int32_t command) {
  for (const TGlyphAlias& alias : ToolbarGlyphAliases()) {
    if (alias.command == command) {
      command = alias.drawsAs;
      break;
    }
  }
  const auto table = ToolbarImageCommands();
  const auto found = std::find(table.begin(), table.end(), command);
  return found == table.end() ? -1 : static_cast<int>(found - table.begin());
}

QImage CommandGlyphBitmap(std::int32_t command) {
  const int index = GlyphIndexOfCommand(command);
  const QImage& strip = ToolbarGlyphStrip();
  if (index <= 0 || strip.isNull()) return {};
  // Cells are cut in device pixels: index 3 with glyph size 24 and ratio 2 starts at x = 144 and
  // is 48 wide. The ratio set on the copy makes it 24 logical pixels again.
  const int ratio = static_cast<int>(strip.devicePixelRatio());
  const int side = CommandBarMetrics().glyphSize * ratio;
  QImage glyph = strip.copy(index * side, 0, side, side);
  glyph.setDevicePixelRatio(ratio);
  return glyph;
}

// Changes the metrics alone; repainting is left to the watchers.
void UpdateBarColours() {
  TCommandBarMetrics& metrics = GlyphState().metrics;
  const TColor interface = CurrentColorMode().color;
  metrics.interfaceDarkness = DarknessOf(interface);
  metrics.barColor = LightenedByOwnLightness(interface);
}

void ApplyGUIColors(QWidget& control) {
  const TColor bar = CommandBarMetrics().barColor;
  const TColor text = ReadableColor(0x000000, bar, 32);
  QPalette palette = control.palette();
  for (const QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::Button})
    palette.setColor(role, platform::ToQColor(bar));
  for (const QPalette::ColorRole role :
       {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    palette.setColor(role, platform::ToQColor(text));
  control.setPalette(palette);
  // Without this Qt would not fill a plain child widget with the palette's window colour.
  control.setAutoFillBackground(true);
}

int WatchBarColours(std::function<void()> watcher) {
  TToolbarGlyphState& state = GlyphState();
  // Ids start at 1 and are not handed out again, so an outdated id passed to UnwatchBarColours
  // removes nothing.
  state.barWatchers.emplace_back(++state.nextBarWatcher, std::move(watcher));
  return state.nextBarWatcher;
}

void UnwatchBarColours(int id) {
  std::erase_if(GlyphState().barWatchers,
                [id](const auto& entry) { return entry.first == id; });
}

}  // namespace qm
