// What the popup list browser shows and where, without widgets: the rows
// and navigation buttons laid out for the work area, the top and current
// items, typing an item's beginning, the buttons' actions with their repeat
// while held, the wheel, and the place remembered between showings.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace qm {

struct TPopupRect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  bool Contains(int x, int y) const {
    return x >= left && x < left + width && y >= top && y < top + height;
  }
  bool operator==(const TPopupRect&) const = default;
};

// The top and current items of the last popup, by index and text.
struct TPopupListMemory {
  int top = 0;
  std::u16string topText;
  int current = 0;
  std::u16string currentText;
};

inline constexpr int kPopupButtonCount = 6;
inline constexpr int kNoPopupButton = kPopupButtonCount;

enum class TPopupTyping { kSelected, kCaretMoved, kBeep };

class TPopupListState {
 public:
  // `rowHeight` and `listWidth` are the measured items' (the width already
  // capped); the work area's height decides whether buttons are needed.
  TPopupListState(std::vector<std::u16string> items, int rowHeight, int listWidth,
                  int workAreaHeight);

  const std::vector<std::u16string>& Items() const { return items_; }
  int Count() const { return static_cast<int>(items_.size()); }
  bool ButtonsShown() const { return buttonsShown_; }
  int VisibleRows() const { return visibleRows_; }
  int RowHeight() const { return rowHeight_; }
  int Width() const { return listWidth_ + 40; }
  int Height() const { return height_; }
  TPopupRect ListRect() const { return listRect_; }
  TPopupRect ButtonRect(int button) const { return buttons_[static_cast<std::size_t>(button)]; }
  // The button at the point; kNoPopupButton for none.
  int ButtonAt(int x, int y) const;
  // The item of the row at the point inside the list rectangle; -1 outside.
  int ItemAt(int x, int y) const;
  // The top left of an item's row.
  int RowTop(int index) const;

  int Top() const { return top_; }
  int Current() const { return current_; }
  const std::u16string& Prefix() const { return prefix_; }

  // Takes the remembered places where the list still holds their texts.
  void Restore(const TPopupListMemory& memory);
  TPopupListMemory Remember() const;

  // Makes the index current, scrolling it into view. False when it was.
  bool Select(int index);
  // Page Up/Down, Home, End, Up, Down; the others are not handled.
  enum class TKey { kPageUp, kPageDown, kHome, kEnd, kUp, kDown };
  bool Key(TKey key);
  // A typed character (code 32 or more).
  TPopupTyping Type(char16_t character);
  // Empties the prefix when the current item no longer begins with it; the
  // caret then stands at the row's start.
  void CheckPrefix();

  // Scrolls as the button does (the current item stays).
  void RunButton(int button);
  bool ButtonEnabled(int button) const;

  // A held button: press, a timer tick (true when it scrolled), release
  // (true when the release ran the button's action).
  void PressButton(int button);
  int PressedButton() const { return pressed_; }
  bool Tick(bool mouseOnButton);
  bool Release(bool mouseOnButton);

  // Wheel rotation in eighths of a degree (positive away from the user).
  // A page a notch with `page` or `linesPerNotch` of -1, else that many lines.
  void Wheel(int delta, bool page, int linesPerNotch);

 private:
  void SetTop(int top);

  std::vector<std::u16string> items_;
  int rowHeight_;
  int listWidth_;
  bool buttonsShown_ = false;
  int visibleRows_ = 0;
  int height_ = 0;
  TPopupRect listRect_;
  std::array<TPopupRect, kPopupButtonCount> buttons_{};
  int top_ = 0;
  int current_ = 0;
  std::u16string prefix_;
  int pressed_ = kNoPopupButton;
  int repeat_ = 0;
  int wheelRest_ = 0;
};

// Where the popup's top left goes: at the point, moved left or up to stay
// inside the work area; without a point centred on the main window.
struct TPopupPoint {
  int x = 0;
  int y = 0;
};
TPopupPoint PlacePopupList(int width, int height, std::optional<TPopupPoint> at,
                           const TPopupRect& workArea, const TPopupRect& mainWindow);

}  // namespace qm
