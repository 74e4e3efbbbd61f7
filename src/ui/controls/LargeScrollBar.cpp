// A scroll bar with a page size of its own and 32-bit scrolling.
#include "ui/controls/LargeScrollBar.h"

#include <algorithm>

namespace qm {

TScrollBar95::TScrollBar95(Qt::Orientation orientation, QWidget* parent)
    : QScrollBar(orientation, parent) {
  // The slider has moved by Qt's own steps when this runs, but the value is
  // not yet set: the position is replaced by the bar's own.
  QObject::connect(this, &QAbstractSlider::actionTriggered, this,
                   [this](int action) { setSliderPosition(Scroll(action)); });
}

void TScrollBar95::SetPageSize(std::int32_t page) {
  pageSize_ = page;
  setPageStep(std::max(page, 0));
}

std::int32_t TScrollBar95::Scroll(int action) const {
  const std::int64_t position = value();
  std::int64_t next = position;
  switch (action) {
    case SliderSingleStepSub:
      next = position - smallChange_;
      break;
    case SliderSingleStepAdd:
      next = position + smallChange_;
      break;
    case SliderPageStepSub:
      next = position - largeChange_;
      break;
    case SliderPageStepAdd:
      next = position + largeChange_;
      break;
    case SliderMove:
      next = sliderPosition();
      break;
    case SliderToMinimum:
      next = minimum();
      break;
    case SliderToMaximum:
      next = maximum();
      break;
    default:
      break;
  }
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(next, minimum(), maximum()));
}

}  // namespace qm
