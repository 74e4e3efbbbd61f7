// Where printed sheets go: a printer, a PDF file, or a record for tests.
// The sheet layout decides what lands where; a sink only opens jobs and
// sheet sides, puts pages at rectangles and draws the cut marks. Every step
// that can fail on a real device says so, and the run stops at the first
// failure.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qm {

// Twips (1/1440 inch) on the sheet, its top-left corner at (0, 0).
struct TSheetRect {
  std::int32_t left = 0, top = 0, width = 0, height = 0;
  bool operator==(const TSheetRect&) const = default;
};

// The paper of a sheet side as it lies: landscape paper is wider than high.
struct TSheetPaper {
  std::int32_t widthTw = 0;
  std::int32_t heightTw = 0;
  bool landscape = false;
  bool operator==(const TSheetPaper&) const = default;
};

// What the device cannot print at each edge of a paper, twips.
struct TSheetMargins {
  std::int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// A dotted cut line on the sheet, twips; horizontal when y0 == y1.
struct TCutLine {
  std::int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

class ISheetSink {
 public:
  virtual ~ISheetSink() = default;
  // The device named in error messages: the printer, or the file.
  virtual std::string DeviceName() const = 0;
  // The unprintable edges of the paper (none for a file).
  virtual TSheetMargins MinimumMargins(const TSheetPaper&) const { return {}; }
  virtual bool StartJob(const std::string& documentName) = 0;
  // A new sheet side on the paper (which may differ from the last side's).
  virtual bool StartSide(const TSheetPaper& paper) = 0;
  // The layout page scaled into the rectangle; a turned page is painted a
  // quarter turn counter-clockwise, so its top runs along the left edge.
  virtual void PlacePage(std::int32_t page, const TSheetRect& rect, bool turned) = 0;
  virtual void DrawCutLines(const std::vector<TCutLine>& lines) = 0;
  virtual bool EndSide() = 0;
  virtual bool EndJob() = 0;
  // Drops a job that failed; what the device already took stays.
  virtual void AbortJob() = 0;
};

}  // namespace qm
