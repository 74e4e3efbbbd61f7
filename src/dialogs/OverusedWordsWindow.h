// The Overused Words window: a floating tool window over the main window
// that finds words repeated within a short distance in the active document,
// lists the document's word frequencies (unwanted words in red) and finds
// sentences with too many words.
#pragma once

#include <QWidget>

#include <cstdint>
#include <vector>

#include "language/OverusedWordsTool.h"

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QTabWidget;
class QToolButton;

namespace qm {

class TOverusedWordsForm final : public QWidget {
 public:
  enum TPage { kRepetitionsPage = 0, kFrequenciesPage = 1, kOverlongSentencesPage = 2 };
  // The user's word lists of a language the window edits.
  enum TWordList { kCustomInflectedForms, kCustomHomophones, kWordsToIgnore };

  explicit TOverusedWordsForm(QWidget* owner);

  // Repetitions page: the next or previous repeated word from the caret.
  void FindRepetition(bool next);
  // "Always Ignore": the shown pair is not reported again.
  void AlwaysIgnore();
  // Overlong Sentences page: the next or previous sentence of at least the
  // asked number of words.
  void FindOverlongSentence(bool next);
  // Frequencies page: builds the list again when the document changed
  // since (or always, unless only re-sorting).
  void UpdateFrequencies(bool resortOnly);
  // Selects every occurrence of the highlighted item.
  void SelectAllOccurrences();
  // The occurrence before or after the caret of the highlighted item.
  void StepOccurrence(bool next);
  // The small buttons above the list: the sort order re-sorts, the other
  // options build the list again.
  void SetListOption(std::uint8_t bit, bool on);
  // "+" and "-": the highlighted item's forms join or leave the unwanted
  // words of the document's language.
  void ChangeUnwanted(bool add);
  void EditUnwantedWords();
  void EditWordList(TWordList list);
  // The list as text on the clipboard.
  void SendToClipboard();
  // Builds the list that Esc cancelled.
  void Resume();

  QTabWidget& Pages() { return *pages_; }
  QListWidget& FrequencyList() { return *list_; }
  QSpinBox& SentenceSize() { return *sentenceSize_; }
  QToolButton& OptionButton(std::uint8_t bit);
  QPushButton& AddUnwantedButton() { return *addUnwanted_; }
  QPushButton& RemoveUnwantedButton() { return *removeUnwanted_; }
  const std::vector<TFrequencyItem>& Items() const { return items_; }
  bool Aborted() const { return aborted_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  bool event(QEvent* event) override;

 private:
  QWidget* MakeRepetitionsPage();
  QWidget* MakeFrequenciesPage();
  QWidget* MakeOverlongSentencesPage();
  // The rows from the document's table under the present options.
  void ShowItems(TDoc& document);
  void UpdateListButtons();
  const TFrequencyItem* CurrentItem() const;
  void LogRows();

  QTabWidget* pages_;
  QSpinBox* distance_;
  QCheckBox* inflected_;
  QCheckBox* homophones_;
  QPushButton* ignore_;
  QStackedWidget* listOrAborted_;
  QListWidget* list_;
  std::vector<QToolButton*> optionButtons_;
  std::vector<QPushButton*> listButtons_;
  QPushButton* addUnwanted_;
  QPushButton* removeUnwanted_;
  QSpinBox* sentenceSize_;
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
