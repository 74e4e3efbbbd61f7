/*
 * Shows text in which control characters mark links, colours, bold type, indents, glyphs and check
 * boxes, and reports clicks, drags and hints on the links. Layout breaks the text into lines with
 * a width for each UTF-16 unit and the markup state at the line's start, then rebuilds the link
 * list; painting and hit testing walk those stored widths. Lines and links hold indexes into the
 * text, so a change of text, font or width needs a new Layout before they are used. The hot and
 * pressed links are indexes into the link list, which Layout resets.
 */
#include "ui/controls/HyperBox.h"

#include <QApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QToolTip>

#include <algorithm>
#include <charconv>
#include <unordered_map>

#include "core/ColorModes.h"
#include "core/pictures/ColorReduction.h"
#include "core/text/Unicode.h"
#include "ui/commands/CommandContext.h"
#include "ui/toolbars/InterfaceColours.h"
#include "ui/toolbars/ToolbarGlyphs.h"
#include "ui/windows/SharedGlyphs.h"

namespace qm {

namespace {

// Sizes in pixels at 96 DPI; Qt scales them with the screen.
constexpr int kHbExpanderSide = 9;
// An expander takes 13 pixels, its square of 9 with 2 on either side. A check box takes 18, drawn
// at the left with 5 free after it.
constexpr int kHbExpanderWidth = 2 * 2 + kHbExpanderSide;
constexpr int kHbCheckSide = 13;
constexpr int kHbCheckWidth = 5 + kHbCheckSide;
constexpr int kHbGlyphWidth = 16;
constexpr int kHbSwatchSide = 12;
constexpr int kHbIndent1 = 12;
constexpr int kHbIndent2 = 22;
constexpr int kHbAutoScrollMs = 200;

// The loops treat three groups differently: zero-width kinds change the state or carry data, text
// kinds are gathered into runs, and the rest are drawn singly or end a line. A new kind needs its
// place in IsHbZeroWidth or IsHbTextKind, and a width in TMeasure if it takes room.
enum class THbKind {
  kText,
  kSpace,
  kNoBreakSpace,
  kLinkMark,  // an opener or closer
  kHidden,    // a link's id or attached text
  kExpander,
  kCheck,
  kBold,
  kLineEnd,
  kTextColor,
  kHighlight,
  kBackColor,
  kRule,
  kGlyph,
  kSwatch,
  kIndent1,
  kIndent2,
  kCenter,
  kRight,
};

struct THbElement {
  THbKind kind = THbKind::kText;
  // Counted in UTF-16 units, with both codes of a pair included. It is at least 1, so a scan
  // always moves forward.
  int length = 1;
  char16_t code = 0;
  bool empty = false;      // a colour pair with nothing between
  std::int64_t value = 0;  // the number of a pair
};

// A decimal number, or hexadecimal after "$", with an optional minus; what
// does not parse counts as 0, and magnitudes stop at 32 bits.
std::int64_t ParseHbNumber(std::u16string_view digits) {
  std::string ascii;
  for (const char16_t c : digits) {
    if (c > 0x7F) return 0;
    ascii += static_cast<char>(c);
  }
  std::string_view rest(ascii);
  // The sign is taken off by hand because from_chars reads an unsigned value here. "$1F" gives 31,
  // "-$10" gives -16 and "12x" gives 0.
  const bool negative = rest.starts_with('-');
  if (negative) rest.remove_prefix(1);
  const bool hex = rest.starts_with('$');
  if (hex) rest.remove_prefix(1);
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value, hex ? 16 : 10);
  if (rest.empty() || end != rest.data() + rest.size()) return 0;
  // On overflow from_chars passes over all the digits but leaves the value unset, so such a number
  // survives the check above and gets the limit here.
  if (error == std::errc::result_out_of_range || value > 0xFFFFFFFFull) value = 0xFFFFFFFFull;
  const auto magnitude = static_cast<std::int64_t>(value);
  return negative ? -magnitude : magnitude;
}

// The text index of the partner of a paired code, the text's end without one.
std::size_t HbPartnerOf(std::u16string_view text, std::size_t open, char16_t partner) {
  const std::size_t at = text.find(partner, open + 1);
  return at == std::u16string_view::npos ? text.size() : at;
}

THbElement PairedHbElement(std::u16string_view text, std::size_t pos, THbKind kind) {
  THbElement e;
  e.kind = kind;
  e.code = text[pos];
  // With the code at index 10 around "255", close is 14, the inside is three units and the length
  // is 5. An unclosed pair runs to the end of the text, and the min below keeps its length within
  // it.
  const std::size_t close = HbPartnerOf(text, pos, e.code);
  const std::u16string_view inside = text.substr(pos + 1, close - pos - 1);
  e.empty = inside.empty();
  e.value = ParseHbNumber(inside);
  e.length = static_cast<int>(std::min(close + 1, text.size()) - pos);
  return e;
}

// The element that starts at the index: the one reading of the markup that
// layout, painting and hit testing share.
THbElement ScanHbElement(std::u16string_view text, std::size_t pos) {
  const char16_t c = text[pos];
  THbElement e;
  e.code = c;
  switch (c) {
    case hb::kLink:
    // Opener and closer can be the same code, so the scanner does not tell them apart;
    // RebuildLinks does the pairing.
    case hb::kInactiveLink: e.kind = THbKind::kLinkMark; return e;
    case hb::kIdOpen:
    case hb::kAttached: {
      e.kind = THbKind::kHidden;
      // An id closes with a code of its own, while attached text closes with the code that opened
      // it.
      const std::size_t close = HbPartnerOf(text, pos, c == hb::kIdOpen ? hb::kIdClose : hb::kAttached);
      e.length = static_cast<int>(std::min(close + 1, text.size()) - pos);
      return e;
    }
    case hb::kCollapse:
    case hb::kExpand:
    case hb::kExpanderSpace: e.kind = THbKind::kExpander; return e;
    case hb::kUnchecked:
    case hb::kChecked: e.kind = THbKind::kCheck; return e;
    case hb::kBold: e.kind = THbKind::kBold; return e;
    case hb::kLineEnd: e.kind = THbKind::kLineEnd; return e;
    case hb::kTextColor: return PairedHbElement(text, pos, THbKind::kTextColor);
    case hb::kHighlight: e.kind = THbKind::kHighlight; return e;
    case hb::kBackColor: return PairedHbElement(text, pos, THbKind::kBackColor);
    case hb::kRule: e.kind = THbKind::kRule; return e;
    case hb::kGlyph: return PairedHbElement(text, pos, THbKind::kGlyph);
    case hb::kSwatch: return PairedHbElement(text, pos, THbKind::kSwatch);
    case hb::kIndent1: e.kind = THbKind::kIndent1; return e;
    case hb::kIndent2: e.kind = THbKind::kIndent2; return e;
    case hb::kCenter: e.kind = THbKind::kCenter; return e;
    case hb::kRight: e.kind = THbKind::kRight; return e;
    case u' ': e.kind = THbKind::kSpace; return e;
    case hb::kNoBreakSpace: e.kind = THbKind::kNoBreakSpace; return e;
    default: break;
  }
  e.kind = THbKind::kText;
  // A surrogate pair is one element, so a line break cannot split it. A lone half stays an element
  // of length 1.
  if (c >= 0xD800 && c < 0xDC00 && pos + 1 < text.size() && text[pos + 1] >= 0xDC00 &&
      text[pos + 1] < 0xE000) {
    e.length = 2;
  }
  return e;
}

// These elements can be taken at any point of a line without affecting the fit. Line ends and
// rules are absent although they get no width, because they end the line and layout handles them
// separately.
bool IsHbZeroWidth(THbKind kind) {
  switch (kind) {
    case THbKind::kLinkMark:
    case THbKind::kHidden:
    case THbKind::kBold:
    case THbKind::kTextColor:
    case THbKind::kHighlight:
    case THbKind::kBackColor:
    case THbKind::kIndent1:
    case THbKind::kIndent2:
    case THbKind::kCenter:
    case THbKind::kRight: return true;
    default: return false;
  }
}

bool IsHbTextKind(THbKind kind) {
  return kind == THbKind::kText || kind == THbKind::kSpace || kind == THbKind::kNoBreakSpace;
}

// Ideographs allow a break after them as a space does.
bool IsHbCjk(char16_t c) {
  // Only the first unit of an element is tested. A surrogate lies outside these ranges, so a pair
  // offers no break.
  return (c >= 0x2E80 && c <= 0x2FDF) || (c >= 0x2FF0 && c <= 0x9FFF) ||
         (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F);
}

struct THbColours {
  TColor text;
  TColor background;
  TColor highlight;
};

// Most codes are toggles, so layout and painting agree only if each applies every element once and
// in text order.
void ApplyHbElement(THBState& state, const THbElement& e, const THbColours& colours) {
  switch (e.kind) {
    case THbKind::kBold: state.bold = !state.bold; break;
    case THbKind::kIndent1: state.indent1 = !state.indent1; break;
    case THbKind::kIndent2: state.indent2 = !state.indent2; break;
    case THbKind::kCenter: state.center = !state.center; break;
    case THbKind::kRight: state.right = !state.right; break;
    case THbKind::kTextColor:
      // An empty pair returns to the default colour, so colour pairs do not nest.
      state.textColor = e.empty ? colours.text : static_cast<TColor>(e.value);
      break;
    case THbKind::kBackColor:
      state.backColor = e.empty ? colours.background : static_cast<TColor>(e.value);
      break;
    case THbKind::kHighlight:
      // The current colour itself tells whether the highlight is on. Switching it off goes back to
      // the default text colour, not to one set by an earlier pair.
      state.textColor = state.textColor == colours.highlight ? colours.text : colours.highlight;
      break;
    default: break;
  }
}

// Both indentations add up, in layout, painting and hit testing alike.
int HbIndentOf(const THBState& state) {
  return (state.indent1 ? kHbIndent1 : 0) + (state.indent2 ? kHbIndent2 : 0);
}

QColor HbQColor(TColor color) {
  return QColor(static_cast<int>(RedOf(color)), static_cast<int>(GreenOf(color)),
                static_cast<int>(BlueOf(color)));
}

QFont HbFont(const QFont& base, bool bold, bool underline = false) {
  QFont font(base);
  // Text is measured character by character and drawn in runs; without
  // kerning the two agree.
  font.setKerning(false);
  font.setBold(bold);
  font.setUnderline(underline);
  return font;
}

}  // namespace

THyperBox::THyperBox(QWidget* parent)
    : QWidget(parent), scrollBar_(std::make_unique<TListScrollBar>(this, true)) {
  // Without tracking, moves arrive only while a button is down and no link could light up under
  // the pointer.
  setMouseTracking(true);
  // Qt does not erase the background for such a widget, so paintEvent fills the whole rectangle
  // itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  backgroundColor = CommandBarMetrics().barColor;
  scrollBar_->onChange = [this](int position) { BarChanged(position); };
  autoScroll_.setInterval(kHbAutoScrollMs);
  QObject::connect(&autoScroll_, &QTimer::timeout, [this] { AutoScroll(); });
}

THyperBox::~THyperBox() {
  autoScroll_.stop();
  // The watcher's callback captures this object and must not outlive it.
  if (colorsWatcher_ != 0) UnwatchGuiColors(colorsWatcher_);
}

void THyperBox::ApplyDefaultLook() {
  const TInterfaceColors& colors = InterfaceColors();
  backgroundColor = CommandBarMetrics().barColor;
  textColor = colors.panelText;
  linkColor = colors.link;
  hotLinkColor = colors.hotLink;
  highlightColor = colors.greyText;
  // The watcher calls this method again on each change of the interface colours; the flag keeps it
  // from registering a second watcher. From the first call on, such a change also overwrites
  // colours set by hand.
  if (!defaultLook_) {
    defaultLook_ = true;
    colorsWatcher_ = WatchGuiColors([this] {
      ApplyDefaultLook();
      update();
    });
  }
}

int THyperBox::BorderWidth() const {
  if (!border) return 0;
  return thinBorder ? 1 : 2;
}

int THyperBox::VisibleLines() const {
  // A count set by the owner wins over the height. Otherwise only whole lines count: height 100,
  // border 2, top margin 4 and line height 16 leave 92 pixels, which is 5 lines. The result is
  // then at least 1, however small the box.
  if (visibleLines_ >= 0) return visibleLines_;
  const int lineHeight = std::max(lineHeight_, 1);
  return std::max(1, (height() - 2 * BorderWidth() - topMargin_) / lineHeight);
}

void THyperBox::SetTopLine(int line) {
  // The line is stored as given, without clamping; AutoScroll limits its value before calling.
  StoreTopLine(line);
  if (scrollBar_->Shown()) {
    const int lines = static_cast<int>(lines_.size());
    scrollBar_->Set(0, lines - 1, VisibleLines(), TopLine(), 1, VisibleLines() - 1);
  }
  if (!updating) update();
}

void THyperBox::StoreTopLine(int line) {
  // The owner may keep the scroll position outside the box. The pointer given to Layout is used
  // until the next Layout replaces it, so its target must live that long.
  if (topLineRef_) {
    *topLineRef_ = line;
  } else {
    topLine_ = line;
  }
}

THBState THyperBox::StartState() const {
  THBState state;
  state.textColor = textColor;
  state.backColor = backgroundColor;
  return state;
}

// The widths of one layout: the two fonts' metrics made once, and each
// character measured once (a tree of thousands of lines repeats few).
class THyperBox::TMeasure {
 public:
  explicit TMeasure(const QFont& font) : plain_(HbFont(font, false)), bold_(HbFont(font, true)) {}

  int Width(std::u16string_view text, std::size_t pos, const THbElement& e, bool bold) {
    switch (e.kind) {
      case THbKind::kText: {
        // Bit 0 tells bold from plain: "A", 0x41, has the key 0x82 in plain type and 0x83 in bold.
        const std::uint32_t key = (static_cast<std::uint32_t>(text[pos]) << 1) | (bold ? 1u : 0u);
        // A surrogate pair is measured each time, since its first unit is shared by many
        // characters and would make a wrong key.
        if (e.length == 1) {
          const auto known = widths_.find(key);
          if (known != widths_.end()) return known->second;
        }
        const int width = (bold ? bold_ : plain_)
                              .horizontalAdvance(QString::fromUtf16(
                                  text.data() + pos, static_cast<qsizetype>(e.length)));
        if (e.length == 1) widths_.emplace(key, width);
        return width;
      }
      case THbKind::kSpace:
      // Painting draws a no-break space as an ordinary one, so it is measured as one too.
      case THbKind::kNoBreakSpace: return (bold ? bold_ : plain_).horizontalAdvance(QLatin1Char(' '));
      case THbKind::kExpander: return kHbExpanderWidth;
      case THbKind::kCheck: return kHbCheckWidth;
      case THbKind::kGlyph:
      case THbKind::kSwatch: return kHbGlyphWidth;
      default: return 0;
    }
  }

 private:
  QFontMetrics plain_;
  QFontMetrics bold_;
  std::unordered_map<std::uint32_t, int> widths_;
};

// The state is passed through: it comes in as it stands at the line's start and leaves as it
// stands at the end, ready for the next line. The line keeps two copies, entry for painting to
// start from and state for the indent, alignment and background.
THBLine THyperBox::LayOutLine(int start, int limit, THBState& state, TMeasure& measure) const {
  const THbColours colours{textColor, backgroundColor, highlightColor};
  THBLine line;
  line.first = start;
  line.entry = state;
  line.state = state;
  line.background = state.backColor;
  const std::u16string_view text(text_);
  const int n = static_cast<int>(text.size());
  int used = HbIndentOf(line.state);
  bool visible = false;
  int breakPos = -1;
  THBState breakState;
  int pos = start;
  const auto take = [&](int length, int width) {
    line.widths.push_back(width);
    // Each text unit gets an entry, so widths[k] belongs to the unit at first + k. An element's
    // whole width sits on its first unit; a surrogate pair 14 wide gives 14 and 0.
    for (int i = 1; i < length; ++i) line.widths.push_back(0);
    pos += length;
  };
  while (pos < n) {
    const THbElement e = ScanHbElement(text, static_cast<std::size_t>(pos));
    if (IsHbZeroWidth(e.kind)) {
      ApplyHbElement(state, e, colours);
      if (!visible) {
        // Markup before the first visible element still shapes the whole line. Later markup
        // changes the running state only, so an indent that starts in mid-line takes effect on the
        // next line.
        ApplyHbElement(line.state, e, colours);
        line.background = line.state.backColor;
        used = HbIndentOf(line.state);
      }
      take(e.length, 0);
      continue;
    }
    if (e.kind == THbKind::kLineEnd) {
      // The line end belongs to the line it closes, so the next line starts after it.
      take(1, 0);
      break;
    }
    if (e.kind == THbKind::kRule) {
      // A rule stands alone: after content it waits for the next line.
      if (!visible) {
        // If something visible came first, the position stays on the rule and the next line begins
        // with it. That line has taken an element already, so the layout still advances.
        line.rule = true;
        take(1, 0);
      }
      break;
    }
    const int width = measure.Width(text, static_cast<std::size_t>(pos), e, state.bold);
    // A space always fits; and a line takes at least one element, so that
    // an element wider than the box cannot stop the layout.
    if (e.kind != THbKind::kSpace && visible && used + width > limit) {
      if (breakPos >= 0) {
        // The line is cut after its last space or ideograph. With a limit of 60 and characters 8
        // wide, "hello world" overflows at the "o" of "world", 64, and is cut back to 6 units, 48
        // wide. Without such a place the line breaks right where it overflowed.
        line.widths.resize(static_cast<std::size_t>(breakPos - start));
        // Markup read since the break will be read again by the next line, so its effect must be
        // undone or its toggles would flip twice.
        state = breakState;
        pos = breakPos;
      }
      break;
    }
    take(e.length, width);
    used += width;
    visible = true;
    if (e.kind == THbKind::kSpace || (e.kind == THbKind::kText && IsHbCjk(e.code))) {
      breakPos = pos;
      breakState = state;
    }
  }
  line.count = pos - start;
  line.width = 0;
  for (const std::int32_t w : line.widths) line.width += w;
  return line;
}

void THyperBox::LayOutLines(int limit) {
  lines_.clear();
  // The limit is kept because alignment and rules use the same width later.
  layoutWidth_ = limit;
  // One state runs through all the lines, so bold type opened on one line continues on the next
  // until it is closed.
  THBState state = StartState();
  TMeasure measure(font());
  int pos = 0;
  while (pos < static_cast<int>(text_.size())) {
    lines_.push_back(LayOutLine(pos, limit, state, measure));
    pos += lines_.back().count;
  }
}

void THyperBox::RebuildLinks() {
  links_.clear();
  const std::u16string_view text(text_);
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    if (text[i] != hb::kLink && text[i] != hb::kInactiveLink) {
      ++i;
      continue;
    }
    THyperBoxHLink link;
    link.inactive = text[i] == hb::kInactiveLink;
    // A link reaches from its opener up to, but not including, its closer, so its hidden id and
    // attached text lie inside it.
    link.start = static_cast<int>(i);
    std::size_t j = i + 1;
    if (j < n && text[j] == hb::kIdOpen) {
      const std::size_t close = HbPartnerOf(text, j, hb::kIdClose);
      const std::u16string_view id = text.substr(j + 1, close - j - 1);
      // "12:3" gives id 12 and sub-id 3; without a colon the whole is the id and the sub-id keeps
      // its default.
      const std::size_t colon = id.find(u':');
      link.id = static_cast<std::int32_t>(ParseHbNumber(id.substr(0, colon)));
      if (colon != std::u16string_view::npos) {
        link.subId = static_cast<std::int32_t>(ParseHbNumber(id.substr(colon + 1)));
      }
      // An unclosed id puts j one past the text's end. The tests against n below allow for that,
      // and no link is made.
      j = close + 1;
    }
    if (j < n && text[j] == hb::kAttached) {
      const std::size_t close = HbPartnerOf(text, j, hb::kAttached);
      link.text = Utf16ToUtf8(text.substr(j + 1, close - j - 1));
      j = close + 1;
    }
    // Either link code closes a link, so links never nest or overlap and the list stays in text
    // order.
    std::size_t closer = j;
    while (closer < n && text[closer] != hb::kLink && text[closer] != hb::kInactiveLink) ++closer;
    // An opener without a closer makes no link and ends the search.
    if (closer >= n) break;
    link.end = static_cast<int>(closer);
    links_.push_back(std::move(link));
    i = closer + 1;
  }
}

void THyperBox::Layout(int width, int* topLineRef) {
  // Both are indexes into the link list, which is rebuilt below.
  hot_ = -1;
  pressed_ = -1;
  topLineRef_ = topLineRef;
  if (width == 0) width = this->width();
  // The height is measured only while it is 0; a value already there is kept.
  if (lineHeight_ == 0) lineHeight_ = std::max(1, QFontMetrics(HbFont(font(), false)).height());
  const int limit = width - 2 * leftMargin_;
  LayOutLines(limit);
  const int visible = VisibleLines();
  const int lines = static_cast<int>(lines_.size());
  if (lines > visible) {
    const int barWidth = TListScrollBar::Thickness();
    // The first pass, at full width, only shows that a bar is needed. The bar takes room from the
    // text, so the lines are broken again and counted anew.
    LayOutLines(limit - barWidth);
    const int count = static_cast<int>(lines_.size());
    // With 30 lines and 10 visible, the top line is kept within 0 to 20. This comes before the bar
    // is set, so both agree.
    StoreTopLine(std::clamp(TopLine(), 0, std::max(0, count - visible)));
    scrollBar_->Set(0, count - 1, visible, TopLine(), 1, visible - 1);
    const int b = BorderWidth();
    scrollBar_->SetBounds(QRect(this->width() - b - barWidth, b, barWidth, height() - 2 * b));
    scrollBar_->SetShown(true);
  } else {
    scrollBar_->SetShown(false);
    // Everything fits, so an old scroll position would hide lines for nothing. A box with no limit
    // on its lines leaves the stored position alone.
    if (visible != kUnlimitedLines) StoreTopLine(0);
  }
  widestLine_ = 0;
  for (const THBLine& line : lines_) {
    widestLine_ = std::max(widestLine_, HbIndentOf(line.state) + line.width);
  }
  RebuildLinks();
  // New content may have come under a resting pointer without any mouse move.
  if (underMouse()) UpdateHot(mapFromGlobal(QCursor::pos()));
  if (!updating) update();
}

// The pointer returned leads into the link list and is valid only until the next Layout.
const THyperBoxHLink* THyperBox::LinkAt(int position) const {
  const THyperBoxHLink* found = nullptr;
  for (const THyperBoxHLink& link : links_) {
    if (link.start <= position && position < link.end) found = &link;
  }
  return found;
}

const THyperBoxHLink* THyperBox::LinkOfIndex(int index) const {
  return index >= 0 && index < static_cast<int>(links_.size()) ? &links_[static_cast<std::size_t>(index)]
                                                                : nullptr;
}

int THyperBox::LineStartX(const THBLine& line) const {
  const int indent = HbIndentOf(line.state);
  int x = leftMargin_ + horzOffset_ + indent;
  // Room is what the indent and the text leave free. With a layout width of 200, an indent of 12
  // and text 100 wide it is 88: a centred line moves by 44, a right-aligned one by 88. Painting
  // and hit testing both start here, so they cannot drift apart.
  const int room = layoutWidth_ - indent - line.width;
  if (line.state.center) {
    x += room / 2;
  } else if (line.state.right) {
    x += room;
  }
  return x;
}

const THyperBoxHLink* THyperBox::LinkAtPoint(QPoint point) const {
  return LinkOfIndex(LinkIndexAtPoint(point));
}

int THyperBox::LinkIndexAtPoint(QPoint point) const {
  if (lineHeight_ <= 0 || point.y() < topMargin_) return -1;
  const int index = (point.y() - topMargin_) / lineHeight_ + TopLine();
  const int visible = VisibleLines();
  if (index >= static_cast<int>(lines_.size()) ||
      (visible != kUnlimitedLines && index >= TopLine() + visible)) {
    return -1;
  }
  const THBLine& line = lines_[static_cast<std::size_t>(index)];
  int x = LineStartX(line);
  if (point.x() < x) return -1;
  for (int k = 0; k < line.count; ++k) {
    const int w = line.widths[static_cast<std::size_t>(k)];
    // Units without width are passed over, so a hit falls on the visible element and not on markup
    // at the same x.
    if (w > 0 && point.x() < x + w) {
      const THyperBoxHLink* link = LinkAt(line.first + k);
      // The links are stored in one block, so the distance from its start is the index.
      return link ? static_cast<int>(link - links_.data()) : -1;
    }
    x += w;
  }
  return -1;
}

// ---- Painting ------------------------------------------------------------------------

void THyperBox::paintEvent(QPaintEvent*) {
  if (updating) return;
  QPainter painter(this);
  const int b = BorderWidth();
  QRect inside = rect().adjusted(b, b, -b, -b);
  // The whole widget is filled, border area included, since Qt has not erased it.
  painter.fillRect(rect(), HbQColor(backgroundColor));
  if (scrollBar_->Shown()) inside.setRight(scrollBar_->Bounds().left() - 1);
  painter.setClipRect(inside);
  const THbColours colours{textColor, backgroundColor, highlightColor};
  const std::u16string_view text(text_);
  const int L = lineHeight_;
  const int top = TopLine();
  // One line more than fits is included, so a line cut off by the lower edge is still drawn.
  const int last = std::min(static_cast<int>(lines_.size()),
                            top + (height() - topMargin_) / std::max(L, 1) + 1);
  const bool darkGlyphs = invertGlyphsInDark && InterfaceColors().dark;
  for (int i = std::max(top, 0); i < last; ++i) {
    const THBLine& line = lines_[static_cast<std::size_t>(i)];
    const int y = topMargin_ + (i - top) * L;
    // The band has one colour across the full width, the one in force before the line's first
    // visible element.
    painter.fillRect(QRect(inside.left(), y, inside.width(), L), HbQColor(line.background));
    if (line.rule) {
      const int x0 = leftMargin_ + horzOffset_;
      const int mid = y + L / 2;
      painter.fillRect(QRect(x0, mid, layoutWidth_, 1), HbQColor(0xFFC0C0));
      painter.fillRect(QRect(x0, mid + 1, layoutWidth_, 1), HbQColor(0xE0E0E0));
      continue;
    }
    // Painting starts from the state before the line's leading markup, because the loop below
    // applies that markup itself. Starting from line.state would flip its toggles a second time.
    THBState state = line.entry;
    int x = LineStartX(line);
    // The run of text being gathered.
    QString run;
    int runX = 0;
    int runLink = -1;
    THBState runState;
    const auto linkLook = [&](int link, const THBState& st, bool& underline) {
      underline = false;
      const THyperBoxHLink* l = LinkOfIndex(link);
      if (!l || l->inactive) return st.textColor;
      // While one link is pressed, another under the pointer does not light up, except during a
      // drag, when it may be the target.
      const bool lit = link == pressed_ || (link == hot_ && (pressed_ < 0 || dragging_));
      if (lit) {
        underline = hoverEffects;
        // Without hover effects only text already in the link colour changes; text with a colour
        // of its own keeps it.
        return hoverEffects || st.textColor == linkColor ? hotLinkColor : st.textColor;
      }
      if (!hoverEffects) return st.textColor;
      TColor c = linkColor;
      // The owner may replace the link colour, but only for a link that is not lit.
      if (onGetLinkColor) onGetLinkColor(*l, c);
      return c;
    };
    const auto flush = [&](bool lastOfLine) {
      if (run.isEmpty()) return;
      // Layout lets spaces run past the limit, and in an underlined link they would show as a line
      // trailing after the text.
      if (lastOfLine) {
        while (run.endsWith(QLatin1Char(' '))) run.chop(1);
      }
      bool underline = false;
      const TColor color = linkLook(runLink, runState, underline);
      const QFont f = HbFont(font(), runState.bold, underline);
      painter.setFont(f);
      painter.setPen(HbQColor(color));
      const QFontMetrics m(f);
      // drawText takes the baseline. With a line of 20, a font height of 16 and an ascent of 12,
      // it lies 2 + 12 = 14 pixels below the line's top.
      painter.drawText(QPoint(runX, y + (L - m.height()) / 2 + m.ascent()), run);
      run.clear();
    };
    for (int k = 0; k < line.count;) {
      const int pos = line.first + k;
      const THbElement e = ScanHbElement(text, static_cast<std::size_t>(pos));
      const int length = std::min(e.length, line.count - k);
      const THyperBoxHLink* link = LinkAt(pos);
      const int linkIndex = link ? static_cast<int>(link - links_.data()) : -1;
      if (IsHbTextKind(e.kind)) {
        // A run ends where the link, weight or text colour changes, since each run is drawn with
        // one font and one pen. Other changes of state do not split it.
        if (!run.isEmpty() && (linkIndex != runLink || runState.bold != state.bold ||
                               runState.textColor != state.textColor)) {
          flush(false);
        }
        if (run.isEmpty()) {
          runX = x;
          runLink = linkIndex;
          runState = state;
        }
        if (e.kind == THbKind::kText) {
          run += QString::fromUtf16(text.data() + pos, length);
        } else {
          run += QLatin1Char(' ');
        }
      } else if (IsHbZeroWidth(e.kind)) {
        ApplyHbElement(state, e, colours);
      } else {
        // The text gathered so far belongs to the left of this element and has to be drawn before
        // x moves on.
        flush(false);
        const bool lit = linkIndex >= 0 && (linkIndex == hot_ || linkIndex == pressed_);
        if (e.kind == THbKind::kExpander && e.code != hb::kExpanderSpace) {
          const int t = lit ? 2 : 1;
          const QRect square(x + 2, y + (L - kHbExpanderSide) / 2, kHbExpanderSide,
                             kHbExpanderSide);
          const QColor c = HbQColor(state.textColor);
          painter.fillRect(QRect(square.left(), square.top(), square.width(), t), c);
          painter.fillRect(QRect(square.left(), square.bottom() - t + 1, square.width(), t), c);
          painter.fillRect(QRect(square.left(), square.top(), t, square.height()), c);
          painter.fillRect(QRect(square.right() - t + 1, square.top(), t, square.height()), c);
          const int mid = square.top() + kHbExpanderSide / 2;
          // The bar is 5 pixels long and makes a minus; the vertical one below turns it into a
          // plus when the entry can be expanded.
          painter.fillRect(QRect(square.left() + 2, mid, kHbExpanderSide - 4, 1), c);
          if (e.code == hb::kExpand) {
            painter.fillRect(QRect(square.left() + kHbExpanderSide / 2, square.top() + 2, 1,
                                   kHbExpanderSide - 4),
                             c);
          }
        } else if (e.kind == THbKind::kCheck) {
          QStyleOptionButton option;
          option.initFrom(this);
          option.rect = QRect(x, y + (L - kHbCheckSide) / 2, kHbCheckSide, kHbCheckSide);
          option.state = QStyle::State_Enabled |
                         (e.code == hb::kChecked ? QStyle::State_On : QStyle::State_Off);
          if (lit) option.state |= QStyle::State_MouseOver;
          style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, &painter, this);
        } else if (e.kind == THbKind::kGlyph) {
          QImage glyph = GetGlyphBitmap(static_cast<int>(e.value), state.backColor)
                             .convertToFormat(QImage::Format_ARGB32);
          if (!glyph.isNull()) {
            // The top left pixel serves as the transparent colour. It is read before the loop,
            // which clears that very pixel first.
            const QRgb transparent = glyph.pixel(0, 0);
            for (int gy = 0; gy < glyph.height(); ++gy) {
              for (int gx = 0; gx < glyph.width(); ++gx) {
                QRgb p = glyph.pixel(gx, gy);
                if (p == transparent) {
                  glyph.setPixel(gx, gy, 0);
                  continue;
                }
                if (lit) {
                  const TColor c = LightenColor(MakeRgb(qRed(p), qGreen(p), qBlue(p)));
                  p = qRgb(static_cast<int>(RedOf(c)), static_cast<int>(GreenOf(c)),
                           static_cast<int>(BlueOf(c)));
                }
                if (darkGlyphs) p = qRgb(255 - qRed(p), 255 - qGreen(p), 255 - qBlue(p));
                glyph.setPixel(gx, gy, p);
              }
            }
            painter.drawImage(QRect(x, y + (L - kHbGlyphWidth) / 2, kHbGlyphWidth, kHbGlyphWidth),
                              glyph);
          }
        } else if (e.kind == THbKind::kSwatch) {
          // The square sits in the middle of the width layout gave it, so
          // that what follows is drawn where clicks find it.
          const int side = kHbSwatchSide;
          const QRect square(x + (kHbGlyphWidth - side) / 2, y + (L - side) / 2, side, side);
          painter.fillRect(square, HbQColor(textColor));
          painter.fillRect(square.adjusted(1, 1, -1, -1), HbQColor(static_cast<TColor>(e.value)));
        }
      }
      int advance = 0;
      // The stored widths move x, not the size of what was drawn, so painting stays in step with
      // LinkIndexAtPoint.
      for (int j = 0; j < length; ++j) advance += line.widths[static_cast<std::size_t>(k + j)];
      x += advance;
      k += std::max(length, 1);
    }
    flush(true);
  }
  // The clip kept the text off the border, which is drawn last and lies outside it.
  painter.setClipping(false);
  if (b == 0) return;
  // Lines one pixel wide are drawn on the right and bottom coordinates themselves, so the
  // rectangle is shrunk by one to stay inside the widget.
  const QRect r = rect().adjusted(0, 0, -1, -1);
  if (thinBorder) {
    painter.setPen(HbQColor(0x808080));
    painter.drawRect(r);
    return;
  }
  const auto bevel = [&](const QRect& box, TColor topLeft, TColor bottomRight) {
    painter.setPen(HbQColor(topLeft));
    painter.drawLine(box.topLeft(), box.topRight());
    painter.drawLine(box.topLeft(), box.bottomLeft());
    painter.setPen(HbQColor(bottomRight));
    painter.drawLine(box.bottomLeft(), box.bottomRight());
    painter.drawLine(box.topRight(), box.bottomRight());
  };
  bevel(r, 0x808080, backgroundColor);
  bevel(r.adjusted(1, 1, -1, -1), 0x404040, 0xC0C0C0);
}

// ---- Mouse ----------------------------------------------------------------------------

void THyperBox::SetHot(int index) {
  // Mouse moves within one link end here, without a repaint or a call to the owner.
  if (index == hot_) return;
  hot_ = index;
  if (onHotChange) onHotChange();
  if (!updating) update();
}

void THyperBox::UpdateHot(QPoint point) {
  const int index = LinkIndexAtPoint(point);
  const THyperBoxHLink* link = LinkOfIndex(index);
  // An inactive link never becomes hot, so it is neither lit nor pressed.
  SetHot(link && !link->inactive ? index : -1);
}

void THyperBox::mouseMoveEvent(QMouseEvent* event) {
  const QPoint point = event->position().toPoint();
  UpdateHot(point);
  if (pressed_ >= 0 && dragAllowed && onDrag && !dragging_) {
    const QPoint moved = point - pressPoint_;
    const int distance = QApplication::startDragDistance();
    // Small movements during a click stay a click; a drag begins only beyond the system's drag
    // distance in either direction.
    if (std::abs(moved.x()) > distance || std::abs(moved.y()) > distance) {
      const THyperBoxHLink* pressed = LinkOfIndex(pressed_);
      if (pressed && !pressed->inactive && onLinkClick) {
        // The link is copied because the handler may lay the box out again and replace the list it
        // points into.
        const THyperBoxHLink link = *pressed;
        onLinkClick(link, point, false);
      }
      // The click may have rebuilt the links and reset the pressed one, so it is looked up again
      // where the press happened.
      pressed_ = LinkIndexAtPoint(pressPoint_);
      dragging_ = true;
      autoScroll_.start();
    }
  }
  if (dragging_) {
    QCursor shape = cursor();
    if (onDrag) onDrag(*this, shape);
    setCursor(shape);
    return;
  }
  QCursor shape(Qt::ArrowCursor);
  const THyperBoxHLink* hot = LinkOfIndex(hot_);
  const THyperBoxHLink* pressed = LinkOfIndex(pressed_);
  // A pressed link keeps its cursor even when the pointer has left it.
  const THyperBoxHLink* over = pressed ? pressed : (hot && !hot->inactive ? hot : nullptr);
  if ((handCursor || onGetCursor) && over) {
    shape = QCursor(Qt::PointingHandCursor);
    if (onGetCursor) shape = onGetCursor(over->id);
  }
  setCursor(shape);
}

void THyperBox::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // Off any active link the hot index is -1, and nothing counts as pressed.
  pressed_ = hot_;
  pressPoint_ = event->position().toPoint();
  if (!updating) update();
}

void THyperBox::EndPress(QPoint point) {
  if (dragging_) {
    // A drag ends without a click, since its link was already clicked when the drag began.
    dragging_ = false;
    autoScroll_.stop();
    if (onDragEnd) onDragEnd(*this);
  } else if (onLinkClick && pressed_ >= 0 && hot_ == pressed_ && !links_[static_cast<std::size_t>(pressed_)].inactive) {
    // The release counts only on the link that was pressed. The link is copied and the press
    // cleared before the call, so the handler is free to lay out new text.
    const THyperBoxHLink link = links_[static_cast<std::size_t>(pressed_)];
    pressed_ = -1;
    onLinkClick(link, point, false);
  }
  pressed_ = -1;
  UpdateHot(point);
  if (!updating) update();
}

void THyperBox::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  EndPress(event->position().toPoint());
}

void THyperBox::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const QPoint point = event->position().toPoint();
  const THyperBoxHLink* hot = LinkOfIndex(hot_);
  if (hot && onLinkClick) {
    const THyperBoxHLink link = *hot;
    // Qt sends a press and a release before the double click, so the handler has normally had a
    // single click on the link first.
    onLinkClick(link, point, true);
  }
  // The release that follows finds nothing pressed.
  pressed_ = -1;
  UpdateHot(point);
  if (!updating) update();
}

void THyperBox::leaveEvent(QEvent*) { SetHot(-1); }

// The press and any drag are dropped without a click or a call to onDragEnd.
void THyperBox::CancelMode() {
  autoScroll_.stop();
  dragging_ = false;
  pressed_ = -1;
  SetHot(-1);
}

void THyperBox::hideEvent(QHideEvent*) { CancelMode(); }

// Without a bar of its own the box leaves the wheel to its parent (a tree
// view turns its own bar).
void THyperBox::wheelEvent(QWheelEvent* event) {
  if (scrollBar_->Shown()) {
    scrollBar_->ForwardWheel(event);
  } else {
    event->ignore();
  }
}

bool THyperBox::event(QEvent* event) {
  // The release may never arrive once another window is active, so the press is given up here.
  if (event->type() == QEvent::WindowDeactivate) CancelMode();
  if (event->type() == QEvent::ToolTip) {
    const auto* help = static_cast<QHelpEvent*>(event);
    const THyperBoxHLink* link = LinkAtPoint(help->pos());
    std::u16string hint;
    if (link && !link->inactive && (onLinkHint || onLinkHintOf)) {
      // The owner's hint may read what the pending update would change.
      CommandContext().UpdateUiNow();
      if (onLinkHintOf) {
        onLinkHintOf(hint, *link);
      } else {
        onLinkHint(hint, link->id, link->subId);
      }
    }
    if (hint.empty()) {
      QToolTip::hideText();
    } else {
      // The tip is tied to the band of the line under the pointer and goes away when the pointer
      // leaves it. This counts from the top of the box, not from the first line of the text.
      const int line = (help->pos().y() - topMargin_) / std::max(lineHeight_, 1);
      const QRect band(0, topMargin_ + line * lineHeight_, width(), lineHeight_);
      QToolTip::showText(help->globalPos(), QString::fromStdU16String(hint), this, band);
    }
    return true;
  }
  return QWidget::event(event);
}

void THyperBox::AutoScroll() {
  if (!dragging_) {
    autoScroll_.stop();
    return;
  }
  const QPoint point = mapFromGlobal(QCursor::pos());
  const int L = std::max(lineHeight_, 1);
  const int lines = static_cast<int>(lines_.size());
  int top = TopLine();
  if (point.y() < 0) {
    top = std::max(0, top - (-point.y() + L - 1) / L);
  } else if (point.y() > height()) {
    top = std::min(std::max(0, lines - VisibleLines()), top + (point.y() - height() + L - 1) / L);
  } else {
    // Inside the box the timer keeps running, ready for when the pointer leaves again during the
    // same drag.
    return;
  }
  if (top == TopLine()) return;
  SetTopLine(top);
  if (onScrolled) onScrolled();
}

void THyperBox::BarChanged(int position) {
  const int lines = static_cast<int>(lines_.size());
  // The bar's range goes to the last line, while the top line stops where the last page is full:
  // 20 for 30 lines with 10 visible.
  const int top = std::clamp(position, 0, std::max(0, lines - VisibleLines()));
  if (top == TopLine()) return;
  // The bar already stands at the new position, so the line is stored directly; SetTopLine would
  // set the bar again.
  StoreTopLine(top);
  if (!updating) update();
  if (onScrolled) onScrolled();
}

}  // namespace qm
