// A scroll bar with a page size of its own, apart from its large step, whose
// every way of scrolling (arrows, track, dragged thumb, wheel) ends in one
// position limited to its range.
#pragma once

#include <QScrollBar>

#include <cstdint>

namespace qm {

// The thumb is proportional to the page size (Qt's page step); arrows step by
// the small change and the track by the large change. Positions are 32-bit
// all the way, so ranges far beyond 65535 scroll to their end.
class TScrollBar95 : public QScrollBar {
 public:
  explicit TScrollBar95(Qt::Orientation orientation, QWidget* parent = nullptr);

  std::int32_t SmallChange() const { return smallChange_; }
  std::int32_t LargeChange() const { return largeChange_; }
  std::int32_t PageSize() const { return pageSize_; }
  void SetSmallChange(std::int32_t step) { smallChange_ = step; }
  void SetLargeChange(std::int32_t step) { largeChange_ = step; }
  void SetPageSize(std::int32_t page);

  // The position an action of the bar leads to, limited to min..max.
  std::int32_t Scroll(int action) const;

 private:
  std::int32_t smallChange_ = 1;
  std::int32_t largeChange_ = 1;
  std::int32_t pageSize_ = 0;
};

}  // namespace qm
