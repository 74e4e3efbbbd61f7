// A small passive control that shows a short text in the hint markup (bold,
// italic, underline, six colours, paragraph breaks), wrapped at its width on
// the tooltip colours, and tells its owner how tall it needs to be.
//
// Markup: "^" and the letter after it form a code that is never shown:
// "^d" default state, "^b" "^i" "^u" toggle bold, italic and underline,
// "^A" the automatic colour, "^R" red, "^B" blue, "^G" green, "^C" and "^D"
// two more colours, "^p" a paragraph break. A caret with any other letter
// is dropped with it.
#pragma once

#include <QFont>
#include <QWidget>

#include <cstdint>
#include <string>
#include <vector>

namespace qm {

// What the codes change.
struct TRichTextState {
  bool bold = false;
  bool italic = false;
  bool underline = false;
  std::uint8_t color = 0;  // 0 automatic, then "RBGCD" in order
  friend bool operator==(const TRichTextState&, const TRichTextState&) = default;
};

struct TRichLine {
  TRichTextState start;  // the state in force where the line begins
  std::int32_t offset = 0;
  std::int32_t length = 0;  // characters and codes alike
  std::int32_t width = 0;   // pixels, as laid out
};

// The no-break rules applied to a text before layout: a blank before any of
// the characters that must not begin a line (closing marks, punctuation,
// blanks, a code) becomes a no-break space; with `articles`, so does the
// blank after " The ", " An " and " A ".
std::u16string ApplyNoBreakRules(std::u16string text, bool articles);

class TRichViewer : public QWidget {
 public:
  explicit TRichViewer(QWidget* parent = nullptr);

  // Stores the text with the no-break rules applied (the article rule only
  // while the interface runs in its built-in language) and lays it out.
  void SetText(std::u16string text);
  const std::u16string& Text() const { return text_; }
  const std::vector<TRichLine>& Lines() const { return lines_; }
  std::int32_t LineHeight() const { return lineHeight_; }
  std::int32_t Margin() const { return margin_; }
  // The height that shows every line.
  std::int32_t FullHeight() const {
    return 2 * margin_ + static_cast<std::int32_t>(lines_.size()) * lineHeight_;
  }
  // Narrows the viewer as far as it keeps its line count, not below the
  // minimum; never widens it.
  void FitWidth(std::int32_t minimumWidth);

  // The font of the state, from the viewer's font.
  QFont StateFont(const TRichTextState& state) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Layout();
  void SetWidthAndLayOut(std::int32_t newWidth);

  std::u16string text_;
  std::int32_t margin_;
  std::int32_t lineHeight_ = 0;
  std::vector<TRichLine> lines_;
};

}  // namespace qm
