// A scrolling, read-only text box that shows the program's inline markup
// (bold, colours, indents, alignment, rules, check boxes, expanders, glyphs,
// colour swatches) and, above all, links that carry numeric ids. Side
// panels and dialogs show property summaries, word lists and trees in it;
// its owner hears link clicks, hints, hover changes and drags.
#pragma once

#include <QCursor>
#include <QTimer>
#include <QWidget>

#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/Colors.h"
#include "ui/controls/HyperMarkup.h"
#include "ui/controls/ListScrollBar.h"

namespace qm {

class THyperBox;

struct THyperBoxHLink {
  bool inactive = false;
  // Text indices (from 0) of the opener and the closer.
  int start = 0;
  int end = 0;
  std::int32_t id = 0;
  std::int32_t subId = 0;
  std::string text;  // the attached text, UTF-8
};

// The layout state a line starts with and that codes change on the way.
struct THBState {
  bool bold = false;
  bool indent1 = false;
  bool indent2 = false;
  bool center = false;
  bool right = false;
  TColor textColor = 0;
  TColor backColor = 0;
};

struct THBLine {
  int first = 0;  // text index (from 0) of the line's first position
  int count = 0;  // positions of the line
  int width = 0;  // the sum of the widths, without the indentation
  bool rule = false;
  // The state left by the line before, from which painting walks the line,
  // and the state with the toggles before the first visible content, which
  // sets the indentation and alignment of the whole line.
  THBState entry;
  THBState state;
  TColor background = 0;
  std::vector<std::int32_t> widths;  // one per position, 0 for codes
};

class THyperBox : public QWidget {
 public:
  static constexpr int kUnlimitedLines = INT_MAX;

  explicit THyperBox(QWidget* parent = nullptr);
  ~THyperBox() override;

  // The markup; call Layout after setting it.
  void SetText(std::u16string text) { text_ = std::move(text); }
  const std::u16string& Text() const { return text_; }

  // Lays the text out for the width (0: the box's width) and rebuilds the
  // links. With a top-line variable the first visible line is kept there,
  // so that a box made anew keeps its scroll position.
  void Layout(int width = 0, int* topLineRef = nullptr);
  // The five colours from the interface colours of the colour mode; the box
  // follows later changes of the mode too.
  void ApplyDefaultLook();

  const THyperBoxHLink* LinkAt(int position) const;
  const THyperBoxHLink* LinkAtPoint(QPoint point) const;

  const std::vector<THBLine>& Lines() const { return lines_; }
  const std::vector<THyperBoxHLink>& Links() const { return links_; }
  const THyperBoxHLink* HotLink() const { return LinkOfIndex(hot_); }
  const THyperBoxHLink* PressedLink() const { return LinkOfIndex(pressed_); }
  bool Dragging() const { return dragging_; }

  int TopLine() const { return topLineRef_ ? *topLineRef_ : topLine_; }
  void SetTopLine(int line);
  // The lines that fit; by default from the box's height.
  int VisibleLines() const;
  void SetVisibleLines(int lines) { visibleLines_ = lines; }
  int LineHeight() const { return lineHeight_; }
  int TopMargin() const { return topMargin_; }
  int LeftMargin() const { return leftMargin_; }
  int LayoutWidth() const { return layoutWidth_; }
  int WidestLine() const { return widestLine_; }
  int HorzOffset() const { return horzOffset_; }
  void SetHorzOffset(int offset) { horzOffset_ = offset; }
  TListScrollBar& ScrollBar() { return *scrollBar_; }

  // Colours.
  TColor backgroundColor = 0xFFFFFF;
  TColor textColor = 0x000000;
  TColor linkColor = 0xFF0000;
  TColor hotLinkColor = 0x0000FF;
  TColor highlightColor = 0xA0A0A0;
  // Flags.
  bool hoverEffects = true;
  bool border = true;
  bool thinBorder = false;
  bool invertGlyphsInDark = false;
  bool dragAllowed = false;
  bool updating = false;
  bool handCursor = false;

  // Events.
  std::function<void(const THyperBoxHLink& link, QPoint point, bool isDouble)> onLinkClick;
  std::function<QCursor(std::int32_t id)> onGetCursor;
  std::function<void(const THyperBoxHLink& link, TColor& color)> onGetLinkColor;
  // Sets the hint for the link; an empty hint shows none.
  std::function<void(std::u16string& hint, std::int32_t id, std::int32_t subId)> onLinkHint;
  // The same for owners whose links differ by their attached text only; it
  // is asked instead of onLinkHint when set.
  std::function<void(std::u16string& hint, const THyperBoxHLink& link)> onLinkHintOf;
  std::function<void()> onHotChange;
  std::function<void(THyperBox& sender, QCursor& cursor)> onDrag;
  std::function<void(THyperBox& sender)> onDragEnd;
  // The first visible line changed by the bar or by scrolling while dragging.
  std::function<void()> onScrolled;

  // The width of the frame inside the box's edge.
  int BorderWidth() const;
  // Where a line's content starts, with its indentation and alignment: the
  // one place painting and hit testing take it from.
  int LineStartX(const THBLine& line) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  bool event(QEvent* event) override;

 private:
  const THyperBoxHLink* LinkOfIndex(int index) const;
  int LinkIndexAtPoint(QPoint point) const;
  class TMeasure;
  void LayOutLines(int limit);
  THBLine LayOutLine(int start, int limit, THBState& state, TMeasure& measure) const;
  void RebuildLinks();
  void UpdateHot(QPoint point);
  void SetHot(int index);
  void CancelMode();
  void EndPress(QPoint point);
  void AutoScroll();
  void BarChanged(int position);
  void StoreTopLine(int line);
  THBState StartState() const;

  std::u16string text_;
  std::vector<THBLine> lines_;
  std::vector<THyperBoxHLink> links_;
  int topMargin_ = 4;
  int leftMargin_ = 8;
  int horzOffset_ = 0;
  int layoutWidth_ = 0;
  int widestLine_ = 0;
  int lineHeight_ = 0;
  int visibleLines_ = -1;  // -1: from the height
  int topLine_ = 0;
  int* topLineRef_ = nullptr;
  int hot_ = -1;
  int pressed_ = -1;
  QPoint pressPoint_;
  bool dragging_ = false;
  QTimer autoScroll_;
  std::unique_ptr<TListScrollBar> scrollBar_;
  bool defaultLook_ = false;
  int colorsWatcher_ = 0;
};

}  // namespace qm
