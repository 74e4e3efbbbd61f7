// The manual hyphenation dialog: the word a line end splits, the places the
// hyphenation data suggests drawn as red lines, and a click choosing where
// the hyphen goes; Hyphenate, Don't Hyphenate or Cancel.
#pragma once

#include <QLabel>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "ui/dialogs/Forms.h"

namespace qm {

// The word with its gaps: gap k stands after character k. Points outside
// the allowed range (at least one character stays on each side) cannot be
// chosen; the chosen point is -1 when there is none.
class THyphenationBox final : public QWidget {
 public:
  THyphenationBox(const std::u16string& word, std::vector<std::int32_t> suggested, QWidget* parent);

  std::int32_t Chosen() const { return chosen_; }
  // Clamped into the allowed range; -1 clears.
  void Choose(std::int32_t point);
  // The gap nearest to x (in the box's pixels), clamped into the allowed range.
  std::int32_t PointAt(int x) const;
  bool Allowed(std::int32_t point) const { return point >= first_ && point <= last_; }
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

class TManualHyphForm final : public TStdDlgForm {
 public:
  // What the dialog answers: a point, or one of these.
  static constexpr int kSkip = -1;
  static constexpr int kCancel = -2;

  TManualHyphForm(const std::u16string& word, const std::string& languageName,
                  const std::vector<std::int32_t>& suggested, QWidget* parent = nullptr);

  THyphenationBox& Box() { return *box_; }
  // After exec(): the chosen point, kSkip or kCancel.
  int Answer() const;

 protected:
  void CheckInput(QObject* sender) override;

 private:
  void ChoiceChanged();

  THyphenationBox* box_;
  bool skipped_ = false;
};

// Runs the dialog over the active window.
int ExecManualHyphDialog(const std::u16string& word, const std::string& languageName,
                         const std::vector<std::int32_t>& suggested);

}  // namespace qm
