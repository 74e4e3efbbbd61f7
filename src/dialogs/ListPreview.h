// The picture of a list definition wherever lists are chosen or inspected:
// each level as its number or bullet followed by two grey sample lines at a
// fifth of the real indents. Drawn into a private image at the device pixel
// ratio and copied once, so owner-drawn lists of previews never flicker.
#pragma once

#include <QRect>

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/Colors.h"
#include "core/FormatTypes.h"
#include "ui/windows/FloatingForms.h"

class QPainter;
class QWidget;

namespace qm {

class TAutoList;
class TDoc;
class TStyle;
class TStyleList;

// Where the preview fonts come from, and which styles label which levels.
struct TGenerateListPreviewOptions {
  // The list whose first paragraph in the document gives the base font.
  const TAutoList* list = nullptr;
  // The style whose list format is being edited, in its own style list.
  const TStyleList* styles = nullptr;
  int styleIndex = -1;
  // Style display names, each with the level (0..8) it is associated with.
  std::vector<std::pair<std::u16string, int>> styleLabels;
  bool hideLabels = false;
};

// What a preview that shows everything would need; filled when asked.
struct TListPreviewMetrics {
  bool truncated = false;
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t neededWidth = 0;
  std::int32_t neededHeight = 0;
  // From the top of the full preview to the first level shown here.
  std::int32_t offset = 0;
  // Free for the caller (the Lists panel keeps its item index here).
  std::int32_t reserved = 0;
};

enum TListPreviewFlags : int {
  kPreviewDefaultMark = 1,  // the gallery's default entry of its kind: the "D" mark
  kPreviewBulletOnly = 2,   // the bullet or number alone, centred; a picture may grow
};

inline constexpr std::int32_t kPreviewAutoLevels = kUndefined;
inline constexpr std::int32_t kPreviewNoLevel = kUndefined;

struct TListPreviewRequest {
  const TAutoList* list = nullptr;  // none draws "(No list)"
  bool mixed = false;               // several lists, or listed and unlisted text: "(None)"
  std::int32_t currentLevel = kPreviewNoLevel;
  TDoc* document = nullptr;  // supplies fonts and styles; none takes the defaults
  TColor background = 0xFFFFFF;
  TListPreviewMetrics* metrics = nullptr;
  int flags = 0;
  std::int32_t levelsShown = kPreviewAutoLevels;
  const TGenerateListPreviewOptions* options = nullptr;
};

// ---- The arithmetic of the layout (pixels) ----

struct TListPreviewGeometry {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t margin = 0;      // the panel margin, screen-scaled
  std::int32_t lineHeight = 0;  // the tallest level font or picture
  bool singleLevel = true;
  std::int32_t currentLevel = kPreviewNoLevel;
  std::int32_t levelsShown = kPreviewAutoLevels;
  // Per used level: number position + bullet width (+ labels and their gap).
  std::array<std::int32_t, kListLevelCount> levelWidths{};
};

struct TListPreviewLayout {
  std::int32_t shown = 0;  // levels (rows of a single-level list)
  bool tooSmall = false;
  std::int32_t above = 0;  // spare pixels above and below each line
  std::int32_t below = 0;
  std::int32_t pitch = 0;  // one row: a level takes two
  std::int32_t first = 0;  // first level shown
  TListPreviewMetrics metrics;
};

TListPreviewLayout LayOutListPreview(const TListPreviewGeometry& geometry);

// The picture bullet's preview size for a font of that pixel height, fitted
// into the box; empty when the picture has no size to scale by.
QSize PictureBulletPreviewSize(std::int32_t fontPixelHeight, std::int32_t pictureWidthTwips,
                               std::int32_t pictureHeightTwips, QSize box);

// The panel margin and the sample-line thickness at the interface's DPI.
std::int32_t ListPreviewMargin();
std::int32_t ListPreviewLineThickness();

void DrawListPreview(const TListPreviewRequest& request, QPainter& painter, const QRect& rect);

// A label for each style whose list format is the list, at the style's
// level (0 for a single-level list), in the styles' order.
std::vector<std::pair<std::u16string, int>> StyleLabelsOf(const TStyleList& styles,
                                                          const TAutoList& list);
// The full preview of a preview cut off at `area` of the control (control
// pixels), its button at `button`: it opens over the area, raised by the
// levels the area scrolled past.
TListPreviewHit CutOffPreviewHit(const QWidget& control, const QRect& area, QPoint button,
                                 const TListPreviewMetrics& metrics, int index);

// The name a style's label shows.
std::u16string StyleLabelName(const TStyle& style);

}  // namespace qm
