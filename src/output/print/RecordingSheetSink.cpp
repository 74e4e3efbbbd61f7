/*
 * Appends a short mark to one text for each call and keeps the placements, the last cut lines and
 * the counters beside it, so that a whole run can be compared as a string. The order of the calls
 * is not checked.
 */
#include "output/print/RecordingSheetSink.h"

namespace qm {

bool TRecordingSheetSink::StartJob(const std::string&) {
  if (failStartJob) return false;
  jobOpen_ = true;
  text_ += '{';
  return true;
}

bool TRecordingSheetSink::StartSide(const TSheetPaper& paper) {
  // Sides are counted from 0 across all jobs: with 2, two sides start and the third is refused,
  // leaving no mark.
  if (failSideFrom >= 0 && sidesStarted_ >= failSideFrom) return false;
  ++sidesStarted_;
  paper_ = paper;
  sideHasPages_ = false;
  text_ += paper.landscape ? "L[" : "[";
  return true;
}

void TRecordingSheetSink::PlacePage(std::int32_t page, const TSheetRect& rect, bool turned) {
  if (sideHasPages_) text_ += ' ';
  sideHasPages_ = true;
  text_ += std::to_string(page + 1);
  if (turned) text_ += 't';
  placements_.push_back({page, rect, turned, paper_});
}

void TRecordingSheetSink::DrawCutLines(const std::vector<TCutLine>& lines) {
  cutLines_ = lines;
  text_ += '*';
}

bool TRecordingSheetSink::EndSide() {
  // The cut mark was written inside the side; it reads better after it.
  if (!text_.empty() && text_.back() == '*') {
    // "[1 2*" becomes "[1 2]*".
    text_.back() = ']';
    text_ += '*';
  } else {
    text_ += ']';
  }
  ++sidesEnded_;
  return true;
}

bool TRecordingSheetSink::EndJob() {
  jobOpen_ = false;
  text_ += '}';
  return true;
}

void TRecordingSheetSink::AbortJob() {
  jobOpen_ = false;
  text_ += "!}";
}

}  // namespace qm
