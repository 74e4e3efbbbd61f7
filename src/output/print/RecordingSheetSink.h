// A sheet sink that writes down what it is given, for checking print runs
// without a printer: jobs in braces, sides in brackets holding the 1-based
// page numbers ("t" a turned page), "L" before a side on landscape paper,
// "*" after a side with cut lines: "{[1 2]*L[3]}{[1 2]}".
#pragma once

#include <string>
#include <vector>

#include "output/print/SheetSink.h"

namespace qm {

struct TRecordedPlacement {
  std::int32_t page = 0;
  TSheetRect rect;
  bool turned = false;
  TSheetPaper paper;
};

class TRecordingSheetSink final : public ISheetSink {
 public:
  explicit TRecordingSheetSink(std::string deviceName = "Recorder")
      : deviceName_(std::move(deviceName)) {}

  std::string DeviceName() const override { return deviceName_; }
  TSheetMargins MinimumMargins(const TSheetPaper&) const override { return minimumMargins; }
  bool StartJob(const std::string& documentName) override;
  bool StartSide(const TSheetPaper& paper) override;
  void PlacePage(std::int32_t page, const TSheetRect& rect, bool turned) override;
  void DrawCutLines(const std::vector<TCutLine>& lines) override;
  bool EndSide() override;
  bool EndJob() override;
  void AbortJob() override;

  const std::string& Text() const { return text_; }
  const std::vector<TRecordedPlacement>& Placements() const { return placements_; }
  const std::vector<TCutLine>& LastCutLines() const { return cutLines_; }
  std::int32_t SidesEnded() const { return sidesEnded_; }
  bool JobOpen() const { return jobOpen_; }
  // The sides started from this one on fail (-1: none fails).
  std::int32_t failSideFrom = -1;
  bool failStartJob = false;
  TSheetMargins minimumMargins;

 private:
  std::string deviceName_;
  std::string text_;
  std::vector<TRecordedPlacement> placements_;
  std::vector<TCutLine> cutLines_;
  TSheetPaper paper_;
  bool sideHasPages_ = false;
  bool jobOpen_ = false;
  std::int32_t sidesStarted_ = 0;
  std::int32_t sidesEnded_ = 0;
};

}  // namespace qm
