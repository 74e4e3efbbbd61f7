/*
 * Keeps the popup list's geometry, scroll position, current item, typed beginning and held button,
 * without any widget. The constructor fixes the geometry once; afterwards keys and typing act
 * through Select, buttons and the wheel through SetTop. Select scrolls just far enough to show the
 * new item, while SetTop leaves the current item where it is, even out of view. After a selection
 * made other than by typing, the caller runs CheckPrefix. A held button goes through PressButton,
 * then Tick for each timer beat, then Release.
 */
#include "dialogs/PopupListState.h"

#include <algorithm>
#include <utility>

#include "core/text/CharClasses.h"

namespace qm {

namespace {

constexpr int kPopupFrame = 3;
// Qt's wheel delta for one notch of an ordinary mouse wheel.
constexpr int kWheelNotch = 120;

bool BeginsWithIgnoringCase(const std::u16string& item, const std::u16string& prefix) {
  return UpperCaseText(item).starts_with(UpperCaseText(prefix));
}

}  // namespace

// The row height is kept at 1 or more because it is divided by. The popup may take three quarters
// of the work area; a longer list gets button rows. With a work area of 1000, rows of 20 and 50
// items, 1006 exceeds 750, so 37 rows fit, 35 of them for items, and the height is 746.
TPopupListState::TPopupListState(std::vector<std::u16string> items, int rowHeight, int listWidth,
                                 int workAreaHeight)
    : items_(std::move(items)), rowHeight_(std::max(1, rowHeight)), listWidth_(listWidth) {
  const int count = Count();
  const int usable = workAreaHeight * 3 / 4;
  buttonsShown_ = count * rowHeight_ + 2 * kPopupFrame > usable;
  if (buttonsShown_) {
    // A work area too low for even one row between the button rows still
    // shows one.
    const int rows = std::max(3, (usable - 2 * kPopupFrame) / rowHeight_);
    // The first and last rows hold the buttons.
    visibleRows_ = rows - 2;
    height_ = rows * rowHeight_ + 2 * kPopupFrame;
    const int square = rowHeight_;
    const int bottom = height_ - rowHeight_ - kPopupFrame;
    buttons_[0] = {kPopupFrame, kPopupFrame, square, square};
    buttons_[1] = {kPopupFrame + square, kPopupFrame, square, square};
    // The line buttons take what the two squares leave, so each button row is exactly as wide as
    // the list.
    buttons_[2] = {kPopupFrame + 2 * square, kPopupFrame, listWidth_ + 34 - 2 * square, square};
    const int lineDownWidth = listWidth_ - 2 * square + 34;
    buttons_[3] = {kPopupFrame, bottom, lineDownWidth, square};
    buttons_[4] = {kPopupFrame + lineDownWidth, bottom, square, square};
    buttons_[5] = {kPopupFrame + lineDownWidth + square, bottom, square, square};
    listRect_ = {kPopupFrame, rowHeight_ + kPopupFrame, listWidth_ + 34, visibleRows_ * rowHeight_};
  } else {
    visibleRows_ = count;
    height_ = count * rowHeight_ + 2 * kPopupFrame;
    listRect_ = {kPopupFrame, kPopupFrame, listWidth_ + 34, count * rowHeight_};
  }
}

int TPopupListState::ButtonAt(int x, int y) const {
  if (!buttonsShown_) return kNoPopupButton;
  for (int i = 0; i < kPopupButtonCount; ++i) {
    if (ButtonRect(i).Contains(x, y)) return i;
  }
  return kNoPopupButton;
}

int TPopupListState::ItemAt(int x, int y) const {
  if (!listRect_.Contains(x, y)) return -1;
  // With top 10 and rows of 20, a point 45 below the list's top edge gives item 12.
  const int index = top_ + (y - listRect_.top) / rowHeight_;
  return index < Count() ? index : -1;
}

int TPopupListState::RowTop(int index) const {
  // The upper button row pushes the items down by one row: item 12 with top 10 and rows of 20
  // starts at 63, or at 43 without buttons.
  return rowHeight_ * (index - top_ + (buttonsShown_ ? 1 : 0)) + kPopupFrame;
}

// Keeps the last page full: 50 items with 35 visible allow a top of 0 to 15. Callers rely on this
// and pass values beyond either end.
void TPopupListState::SetTop(int top) {
  top_ = std::clamp(top, 0, std::max(0, Count() - visibleRows_));
}

// A remembered index counts only if the same text still stands there, so a different list starts
// at its beginning. The top row must also leave a full page below it.
void TPopupListState::Restore(const TPopupListMemory& memory) {
  top_ = 0;
  if (memory.top >= 0 && Count() >= memory.top + visibleRows_ && memory.top < Count() &&
      items_[static_cast<std::size_t>(memory.top)] == memory.topText) {
    top_ = memory.top;
  }
  if (memory.current >= 0 && memory.current < Count() &&
      items_[static_cast<std::size_t>(memory.current)] == memory.currentText) {
    current_ = memory.current;
  } else {
    current_ = top_;
  }
}

TPopupListMemory TPopupListState::Remember() const {
  TPopupListMemory memory;
  memory.top = top_;
  memory.current = current_;
  if (top_ < Count()) memory.topText = items_[static_cast<std::size_t>(top_)];
  if (current_ < Count()) memory.currentText = items_[static_cast<std::size_t>(current_)];
  return memory;
}

// Returns true only if the current item changed. An item above the view becomes the top row, one
// below it the bottom row: with 35 visible from 0, item 40 gives a top of 6.
bool TPopupListState::Select(int index) {
  if (index == current_ || index < 0 || index >= Count()) return false;
  if (index < top_) {
    top_ = index;
  } else if (index >= top_ + visibleRows_) {
    SetTop(index - visibleRows_ + 1);
  }
  current_ = index;
  return true;
}

bool TPopupListState::Key(TKey key) {
  int index = current_;
  switch (key) {
    case TKey::kPageUp:
      // A page is one row less than the view, so one row stays in sight as a landmark.
      index -= visibleRows_ - 1;
      break;
    case TKey::kPageDown:
      index += visibleRows_ - 1;
      break;
    case TKey::kHome:
      index = 0;
      break;
    case TKey::kEnd:
      index = Count() - 1;
      break;
    case TKey::kUp:
      --index;
      break;
    case TKey::kDown:
      ++index;
      break;
  }
  return Select(std::clamp(index, 0, std::max(0, Count() - 1)));
}

// Tries the typed beginning with the new character added. If no item matches, the whole beginning
// is dropped and the next character starts afresh.
TPopupTyping TPopupListState::Type(char16_t character) {
  prefix_ += character;
  const auto found = std::find_if(items_.begin(), items_.end(), [this](const std::u16string& item) {
    return BeginsWithIgnoringCase(item, prefix_);
  });
  if (found == items_.end()) {
    prefix_.clear();
    return TPopupTyping::kBeep;
  }
  // A current item that still matches is kept, even if an earlier one matches too: with "Bar" and
  // "Bat", typing "b" on "Bat" stays there. The list cannot be empty here, as a match was found.
  if (BeginsWithIgnoringCase(items_[static_cast<std::size_t>(current_)], prefix_)) {
    return TPopupTyping::kCaretMoved;
  }
  Select(static_cast<int>(found - items_.begin()));
  return TPopupTyping::kSelected;
}

void TPopupListState::CheckPrefix() {
  if (current_ < Count() && !BeginsWithIgnoringCase(items_[static_cast<std::size_t>(current_)],
                                                    prefix_)) {
    prefix_.clear();
  }
}

void TPopupListState::RunButton(int button) {
  switch (button) {
    case 0:
      SetTop(0);
      break;
    case 1:
      SetTop(top_ - (visibleRows_ - 1));
      break;
    case 2:
      SetTop(top_ - 1);
      break;
    case 3:
      SetTop(top_ + 1);
      break;
    case 4:
      SetTop(top_ + (visibleRows_ - 1));
      break;
    case 5:
      // Deliberately too far; SetTop brings it back to the last full page.
      SetTop(Count());
      break;
    default:
      break;
  }
}

bool TPopupListState::ButtonEnabled(int button) const {
  // Buttons 0 to 2 scroll up and 3 to 5 down, so each group is enabled while rows remain on its
  // side.
  return button < 3 ? top_ > 0 : top_ + visibleRows_ < Count();
}

void TPopupListState::PressButton(int button) {
  pressed_ = button;
  repeat_ = 0;
}

bool TPopupListState::Tick(bool mouseOnButton) {
  if (pressed_ == kNoPopupButton || !mouseOnButton) return false;
  // The first beat only counts, so a short click does not scroll twice. Beats with the pointer off
  // the button are not counted.
  if (++repeat_ < 2) return false;
  RunButton(pressed_);
  return true;
}

bool TPopupListState::Release(bool mouseOnButton) {
  // Both fields are cleared before any return, so the button is up however the release ends.
  const int button = std::exchange(pressed_, kNoPopupButton);
  const int repeat = std::exchange(repeat_, 0);
  if (button == kNoPopupButton || !mouseOnButton) return false;
  // A line button that already scrolled while held has done its work.
  if ((button == 2 || button == 3) && repeat >= 2) return false;
  RunButton(button);
  return true;
}

void TPopupListState::Wheel(int delta, bool page, int linesPerNotch) {
  // Fine wheels send parts of a notch, which add up here: three deltas of 50 scroll one notch and
  // leave 30.
  wheelRest_ += delta;
  while (wheelRest_ >= kWheelNotch || wheelRest_ <= -kWheelNotch) {
    const bool away = wheelRest_ > 0;
    wheelRest_ += away ? -kWheelNotch : kWheelNotch;
    // A setting of -1 lines stands for a page per notch; the loop below would do nothing with it.
    if (page || linesPerNotch == -1) {
      RunButton(away ? 1 : 4);
    } else {
      for (int i = 0; i < linesPerNotch; ++i) RunButton(away ? 2 : 3);
    }
  }
}

TPopupPoint PlacePopupList(int width, int height, std::optional<TPopupPoint> at,
                           const TPopupRect& workArea, const TPopupRect& mainWindow) {
  TPopupPoint place = at.value_or(TPopupPoint{mainWindow.left + (mainWindow.width - width) / 2,
                                               mainWindow.top + (mainWindow.height - height) / 2});
  // The left and top limits are applied last, so a popup larger than the work area keeps its upper
  // left corner visible. At 300 wide on a 1920 area from 0, x 1800 becomes 1620.
  place.x = std::max(workArea.left, std::min(place.x, workArea.left + workArea.width - width));
  place.y = std::max(workArea.top, std::min(place.y, workArea.top + workArea.height - height));
  return place;
}

}  // namespace qm
