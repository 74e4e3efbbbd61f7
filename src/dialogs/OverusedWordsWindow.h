// The Overused Words window: a floating tool window over the main window
// that finds words repeated within a short distance in the active document
// and lists the document's word frequencies, unwanted words in red.
#pragma once

#include <QWidget>

#include <cstdint>
#include <vector>

#include "language/OverusedWordsTool.h"

class QCheckBox;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTabWidget;

namespace qm {

class TOverusedWordsForm final : public QWidget {
 public:
  explicit TOverusedWordsForm(QWidget* owner);

  // Repetitions page: the next or previous repeated word from the caret.
  void FindRepetition(bool next);
  // "Always Ignore": the shown pair is not reported again.
  void AlwaysIgnore();
  // Frequencies page: builds the list again when the document changed
  // since (or always, unless only re-sorting).
  void UpdateFrequencies(bool resortOnly);
  // Selects every occurrence of the highlighted item.
  void SelectAllOccurrences();
  // The occurrence before or after the caret of the highlighted item.
  void StepOccurrence(bool next);

  QTabWidget& Pages() { return *pages_; }
  QListWidget& FrequencyList() { return *list_; }
  const std::vector<TFrequencyItem>& Items() const { return items_; }
  bool Aborted() const { return aborted_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void LogRows();

  QTabWidget* pages_;
  QSpinBox* distance_;
  QCheckBox* inflected_;
  QPushButton* ignore_;
  QListWidget* list_;
  std::vector<TFrequencyItem> items_;
  const TDoc* builtFor_ = nullptr;
  std::uint32_t builtUndo_ = 0;
  std::uint32_t builtRedo_ = 0;
  std::uint8_t builtFlags_ = 0;
  bool aborted_ = false;
  bool busy_ = false;
};

// Makes the window once, hidden; shows it floating when asked.
TOverusedWordsForm& EnsureOverusedWordsForm();
void ShowOverusedWords();
// Closes the window when it exists (entering a header closes it).
void CloseOverusedWords();
void InstallOverusedWordsWindow();

}  // namespace qm
