// The manual hyphenation dialog: the word a line end splits, the places the
// hyphenation data suggests drawn as red lines, and a click choosing where
// the hyphen goes; Hyphenate, Don't Hyphenate, Customize or Cancel.
#pragma once

#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "ui/dialogs/Forms.h"

namespace qm {

// The word with its gaps: gap k stands after character k. A point p (the
// characters before the hyphen) is allowed when leading + 1 <= p <= length -
// trailing; the chosen point is -1 when there is none.
class THyphenationBox final : public QWidget {
 public:
  THyphenationBox(const std::u16string& word, std::vector<std::int32_t> suggested,
                  std::int32_t trailing, std::int32_t leading, QWidget* parent);

  std::int32_t Chosen() const { return chosen_; }
  // Clamped into the allowed range; -1 clears.
  void Choose(std::int32_t point);
  // The gap nearest to x (in the box's pixels), clamped into the allowed range.
  std::int32_t PointAt(int x) const;
  bool Allowed(std::int32_t point) const { return point >= first_ && point <= last_; }
  // New suggestions; each allowed one is chosen in turn, so the last stays.
  void SetSuggested(std::vector<std::int32_t> suggested);
  const std::vector<std::int32_t>& Suggested() const { return suggested_; }
  // The x of a gap in the box's pixels (its red line stands there).
  int LineX(std::int32_t gap) const { return GapX(gap) + 3; }
  std::function<void()> onChange;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  int GapX(std::int32_t gap) const { return gaps_[static_cast<std::size_t>(gap)]; }

  QString word_;
  std::vector<std::int32_t> suggested_;
  std::vector<int> gaps_;
  std::int32_t first_ = 1, last_ = 0;
  std::int32_t chosen_ = -1;
};

// Opens the custom word list of a language with an initial text; true on
// OK. The hyphenation dialogs install it.
using TCustomizeHyphenation =
    std::function<bool(std::int32_t language, const std::u16string& initialText)>;
void SetCustomizeHyphenation(TCustomizeHyphenation customize);
const TCustomizeHyphenation& CustomizeHyphenation();

class TManualHyphForm final : public TStdDlgForm {
 public:
  // What the dialog answers: a point, or one of these.
  static constexpr int kSkip = -1;
  static constexpr int kCancel = -2;

  TManualHyphForm(const std::u16string& word, std::int32_t language,
                  const std::vector<std::int32_t>& suggested, std::int32_t trailing,
                  std::int32_t leading, QWidget* parent = nullptr);

  THyphenationBox& Box() { return *box_; }
  QPushButton& CustomizeButton() { return *customize_; }
  // After exec(): the chosen point, kSkip or kCancel.
  int Answer() const;
  // Where the dialog stands before it is shown: its last left and bottom
  // edges, else centred above the bottom of the main window.
  void Place();
  // Remembers where the dialog stood for the next one.
  void done(int result) override;

 protected:
  void CheckInput(QObject* sender) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void ChoiceChanged();
  void Customize();

  std::u16string word_;
  std::int32_t language_;
  THyphenationBox* box_;
  QPushButton* customize_;
  bool skipped_ = false;
};

// Runs the dialog over the active window: the chosen point, kSkip or kCancel.
int ExecManualHyphDialog(const std::u16string& word, std::int32_t language,
                         const std::vector<std::int32_t>& suggested, std::int32_t trailing,
                         std::int32_t leading);

}  // namespace qm
