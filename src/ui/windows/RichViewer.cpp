// The rich viewer: its no-break rules, line layout and painting.
#include "ui/windows/RichViewer.h"

#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QToolTip>

#include <algorithm>
#include <array>
#include <string_view>

#include "core/text/CharClasses.h"
#include "core/TextLocalization.h"
#include "platform/gui/QtCanvas.h"
#include "ui/windows/ScreenUnits.h"

namespace qm {
namespace {

constexpr char16_t kNoBreakSpace = u'\u00A0';
// A letter's position here is the colour number kept in the state and the index into kFixedColors,
// so both must keep the same order: "G" is 3, the green entry. Entry 0 only fills the place of the
// automatic colour, which painting takes from the tooltip palette.
constexpr std::string_view kColorCodes = "ARBGCD";
constexpr std::array<QRgb, 6> kFixedColors = {
    0, qRgb(255, 0, 0), qRgb(0, 0, 255), qRgb(0, 128, 0), qRgb(100, 149, 237), qRgb(220, 20, 60)};

bool MustNotBeginALine(char16_t c) {
  if ((c >= 0x0002 && c <= 0x0009) || c == 0x000B || c == 0x000C || c == 0x0010) return true;
  if (c >= 0x2000 && c <= 0x200B) return true;
  constexpr std::u16string_view kOthers =
      u" !%)*+,-./:;?@]^_}~|\u00A0\u00B0\u00BB\u1680\u2011\u201D\u202F\u205F\u3000\uFEFF";
  return kOthers.find(c) != std::u16string_view::npos;
}

// Folds only the ASCII capitals, enough for the articles it is used on.
char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; }

bool StartsAtNoCase(std::u16string_view text, std::size_t at, std::u16string_view word) {
  if (at + word.size() > text.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (Lower(text[at + i]) != Lower(word[i])) return false;
  }
  return true;
}

bool InterfaceInBuiltinLanguage() {
  return CurrentInterfaceLanguage().empty() && !IsLangPackTestMode();
}

// Applies a code to the state; false for a letter that is no code.
bool ApplyCode(char16_t letter, TRichTextState& state) {
  // Case matters: "b" toggles bold while "B" is blue, and "d" resets everything, colour included,
  // while "D" is a colour.
  switch (letter) {
    case u'd':
      state = {};
      return true;
    case u'b':
      state.bold = !state.bold;
      return true;
    case u'i':
      state.italic = !state.italic;
      return true;
    case u'u':
      state.underline = !state.underline;
      return true;
    default:
      break;
  }
  // The range is tested before the cast to char, which would cut a wide character down to a colour
  // letter: U+0141 would become "A".
  const std::size_t color =
      letter < 0x80 ? kColorCodes.find(static_cast<char>(letter)) : std::string_view::npos;
  if (color == std::string_view::npos) return false;
  state.color = static_cast<std::uint8_t>(color);
  return true;
}

// Lays out one line after another, sharing the state the codes change.
class TLineBuilder {
 public:
  // Keeps a reference to the viewer and a view of the text, so both must outlive the builder.
  // Lines have to be asked for in text order, since state_ carries over from one to the next.
  TLineBuilder(const TRichViewer& viewer, std::u16string_view text, std::int32_t available)
      : viewer_(viewer), text_(text), available_(available) {}

  std::int32_t LineHeight() const { return lineHeight_; }

  // Walks the text in words, each ending after a blank, after a CJK character or before a code,
  // and hands them to WordStep until one ends the line. A refused word is not counted in the
  // length, so the next line starts with it. The state at the start is stored in the line, which
  // lets painting begin there without replaying earlier codes.
  TRichLine Next(std::int32_t offset) {
    line_ = {state_, offset, 0, 0};
    taken_ = false;
    std::size_t i = static_cast<std::size_t>(offset);
    std::size_t word = i;
    while (i < text_.size()) {
      if (text_[i] == u'^') {
        // The word before a code is measured before the code changes the font. If the line ends
        // here, the code is left for the next line.
        if (word < i && !WordStep(word, i)) return line_;
        // A lone caret at the end of the text counts as one character, and its letter 0 matches no
        // code.
        const std::size_t code = std::min<std::size_t>(2, text_.size() - i);
        line_.length += static_cast<std::int32_t>(code);
        const char16_t letter = code == 2 ? text_[i + 1] : 0;
        i += code;
        word = i;
        // The paragraph code belongs to the line it ends, so the next line starts after it.
        if (letter == u'p') return line_;
        ApplyCode(letter, state_);
        continue;
      }
      ++i;
      if ((text_[i - 1] == u' ' || IsCJKChar(text_[i - 1]))) {
        if (!WordStep(word, i)) return line_;
        word = i;
      }
    }
    if (word < i) WordStep(word, i);
    return line_;
  }

 private:
  std::int32_t Width(std::u16string_view part) const {
    const QFontMetrics metrics(viewer_.StateFont(state_));
    return metrics.horizontalAdvance(QString::fromStdU16String(std::u16string(part)));
  }

  // The width of what follows a word that ends without a blank: it cannot
  // part from the word.
  std::int32_t LookAheadWidth(std::size_t end) const {
    // A blank at the end allows a break, so nothing has to stay with the word. Otherwise codes are
    // skipped to find the next visible character: with "end^b," the comma's width is reserved
    // along with "end".
    if (end > 0 && text_[end - 1] == u' ') return 0;
    std::size_t i = end;
    while (i + 1 < text_.size() && text_[i] == u'^' && text_[i + 1] != u'p') i += 2;
    // A caret still found here is a paragraph break or stands last in the text, so no width is
    // needed.
    if (i >= text_.size() || text_[i] == u'^' || text_[i] == u' ') return 0;
    return Width(text_.substr(i, 1));
  }

  bool ParagraphBreakFollows(std::size_t end) const {
    return end + 1 < text_.size() && text_[end] == u'^' && text_[end + 1] == u'p';
  }

  // Takes the word [from, to) into the line or ends the line before it;
  // false when the line ends.
  bool WordStep(std::size_t from, std::size_t to) {
    const std::u16string_view word = text_.substr(from, to - from);
    const std::int32_t lookAhead = LookAheadWidth(to);
    const QFontMetrics metrics(viewer_.StateFont(state_));
    const std::int32_t width = Width(word);
    // One height serves all lines: that of the tallest font met in the whole text.
    lineHeight_ = std::max(lineHeight_, metrics.height());
    // A trailing blank may hang over the edge. With 100 pixels available, 60 used and a word of 43
    // that includes a blank of 4, 60 + 43 - 4 = 99 fits; the width becomes 103 and the line ends
    // after it.
    const std::int32_t trailingBlank = word.back() == u' ' ? Width(u" ") : 0;
    const bool fits = lookAhead + line_.width + width - trailingBlank <= available_;
    // The first word is taken even when it is too wide, or the same word would be refused on line
    // after line.
    if (!fits && taken_) return false;
    taken_ = true;
    line_.width += width;
    line_.length += static_cast<std::int32_t>(word.size());
    // A full line normally ends at once. When a paragraph break comes next it goes on to take that
    // code, which would otherwise make an empty line of its own.
    return line_.width < available_ || ParagraphBreakFollows(to);
  }

  const TRichViewer& viewer_;
  std::u16string_view text_;
  std::int32_t available_;
  TRichTextState state_;
  TRichLine line_;
  bool taken_ = false;
  std::int32_t lineHeight_ = 0;
};

}  // namespace

std::u16string ApplyNoBreakRules(std::u16string text, bool articles) {
  if (articles) {
    // Runs backwards because neighbouring articles share a blank. In " The A b" the blank after
    // "A" is replaced first, then the one after "The"; going forwards, the blank before "A" would
    // already be changed and " A " no longer found.
    for (std::size_t at = text.size(); at-- > 0;) {
      for (const std::u16string_view article : {u" The ", u" An ", u" A "}) {
        if (!StartsAtNoCase(text, at, article)) continue;
        text[at + article.size() - 1] = kNoBreakSpace;
        break;
      }
    }
  }
  // Of several blanks in a row all but the last become no-break, so a line can still break before
  // the next word. Comparing i + 1 with the size also keeps an empty text from wrapping below
  // zero.
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] == u' ' && MustNotBeginALine(text[i + 1])) text[i] = kNoBreakSpace;
  }
  return text;
}

TRichViewer::TRichViewer(QWidget* parent) : QWidget(parent), margin_(ScaleByUIFont(7)) {
  setAttribute(Qt::WA_OpaquePaintEvent);
}

QFont TRichViewer::StateFont(const TRichTextState& state) const {
  QFont result = font();
  result.setWeight(state.bold ? QFont::Bold : QFont::Normal);
  result.setItalic(state.italic);
  result.setUnderline(state.underline);
  return result;
}

void TRichViewer::SetText(std::u16string text) {
  text_ = ApplyNoBreakRules(std::move(text), InterfaceInBuiltinLanguage());
  Layout();
}

void TRichViewer::Layout() {
  lines_.clear();
  TLineBuilder builder(*this, text_, width() - 2 * margin_);
  for (std::int32_t offset = 0; offset < static_cast<std::int32_t>(text_.size());) {
    lines_.push_back(builder.Next(offset));
    // Moves on by at least one character, so the loop ends even if a line came back empty.
    offset += std::max(lines_.back().length, 1);
  }
  // Read after the loop, since the tallest font is known only once all lines are built.
  lineHeight_ = builder.LineHeight();
  update();
}

// A binary search for a narrow width, starting from the current layout, so the text must be set
// and laid out first. From 300 with a minimum of 100 it tries 200: more lines than before raise
// `low` to 201, otherwise 200 becomes `best` and `high` drops to 199. A viewer already at or under
// the minimum keeps its width.
void TRichViewer::FitWidth(std::int32_t minimumWidth) {
  const std::size_t count = lines_.size();
  std::int32_t high = width(), best = width(), low = minimumWidth;
  while (high > low) {
    const std::int32_t middle = (high + low) / 2;
    SetWidthAndLayOut(middle);
    if (lines_.size() > count) {
      low = std::max(low, middle + 1);
    } else {
      high = middle - 1;
      best = middle;
    }
  }
  // The last width tried may have been too narrow, so the best one is laid out again.
  SetWidthAndLayOut(best);
}

void TRichViewer::SetWidthAndLayOut(std::int32_t newWidth) {
  resize(newWidth, height());
  // A hidden widget hears of its new size only when it shows.
  if (!isVisible()) Layout();
}

void TRichViewer::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (!text_.empty()) Layout();
}

void TRichViewer::paintEvent(QPaintEvent* event) {
  if (text_.empty()) return;
  QPainter painter(this);
  const QColor background = QToolTip::palette().color(QPalette::ToolTipBase);
  const QColor automatic = QToolTip::palette().color(QPalette::ToolTipText);
  {
    platform::TQtCanvas canvas(painter, rect());
    const QRect area = event->rect();
    // Qt does not erase the background first because of WA_OpaquePaintEvent, so the exposed area
    // is filled here. QRect's right and bottom lie on the last pixel, hence the added one.
    canvas.FillRect({area.left(), area.top(), area.right() + 1, area.bottom() + 1},
                    MakeRgb(static_cast<std::uint32_t>(background.red()),
                            static_cast<std::uint32_t>(background.green()),
                            static_cast<std::uint32_t>(background.blue())));
  }
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const TRichLine& line = lines_[i];
    TRichTextState state = line.start;
    const std::int32_t top = margin_ + static_cast<std::int32_t>(i) * lineHeight_;
    std::int32_t x = margin_;
    // Draws with the state as it is at the call and moves x on, so a run must be drawn before the
    // code after it is applied. Each font's own ascent places the baseline below the line's top.
    const auto drawRun = [&](std::size_t from, std::size_t to) {
      if (from >= to) return;
      const QFont font = StateFont(state);
      const QString run = QString::fromStdU16String(text_.substr(from, to - from));
      painter.setFont(font);
      painter.setPen(state.color == 0 ? automatic : QColor(kFixedColors[state.color]));
      const QFontMetrics metrics(font);
      painter.drawText(x, top + metrics.ascent(), run);
      x += metrics.horizontalAdvance(run);
    };
    const std::size_t end = static_cast<std::size_t>(line.offset + line.length);
    std::size_t run = static_cast<std::size_t>(line.offset);
    for (std::size_t at = run; at < end;) {
      if (text_[at] != u'^') {
        ++at;
        continue;
      }
      drawRun(run, at);
      const char16_t letter = at + 1 < text_.size() ? text_[at + 1] : 0;
      if (letter == u'p') {
        // Leaves nothing for the call after the loop, so the paragraph code is not drawn as text.
        run = end;
        break;
      }
      ApplyCode(letter, state);
      // After a lone caret at the end of the text this steps one past the end. In a text of 5
      // characters `run` becomes 6 against an `end` of 5, and drawRun draws nothing.
      at += 2;
      run = at;
    }
    drawRun(run, std::min(end, text_.size()));
  }
}

}  // namespace qm
