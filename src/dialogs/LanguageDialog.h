// The language chooser (the history first, then every language the
// program knows) and the question that fixes the capitals of a word added
// to a user dictionary.
#pragma once

#include <QLabel>
#include <QListWidget>
#include <QRadioButton>
#include <QStyledItemDelegate>

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "language/WordCase.h"
#include "ui/dialogs/Forms.h"

namespace qm {

// Language lists: each item holds its language (Qt::UserRole) and whether
// it is the last of the history (this role).
inline constexpr int kLangHistoryEndRole = Qt::UserRole + 1;

// A check mark before the languages that have a spellchecker, and a line
// under the last language of the history.
class TLanguageItemDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
};

// Adds the language list's items in order (the history, the neutral
// language when asked for, every language, the current one when none
// carries it); the count of history entries.
int AddLanguageItems(
    bool includeNeutral, std::int32_t current,
    const std::function<void(const QString& name, std::int32_t language, bool historyEnd)>& add);

// Chooser flags: the neutral language is listed; OK counts even when the
// language stays the same.
inline constexpr std::uint32_t kChooseLangNeutral = 1;
inline constexpr std::uint32_t kChooseLangAlwaysTrue = 2;

class TChooseLangForm final : public TStdDlgForm {
 public:
  TChooseLangForm(std::int32_t language, std::uint32_t flags, const std::string& caption,
                  QWidget* parent = nullptr);

  QListWidget& List() { return *list_; }
  // The selected entry's language; undefined when none is selected.
  std::int32_t Chosen() const;
  // The count of history entries at the top of the list.
  int HistoryCount() const { return historyCount_; }

 private:
  QListWidget* list_;
  int historyCount_ = 0;
};

// True on OK when the language changed (or the flag says so), with the
// chosen language; OK moves it to the front of the history.
bool ExecChooseLangDialog(std::int32_t& language, std::uint32_t flags, const std::string& caption,
                          std::int32_t helpTopic);

class TAdjustWordCaseForm final : public TStdDlgForm {
 public:
  TAdjustWordCaseForm(const std::u16string& word, std::int32_t language, QWidget* parent = nullptr);

  QRadioButton& Option(TWordCaseChoice choice) {
    return *options_[static_cast<std::size_t>(choice)];
  }
  QLabel& Forms(TWordCaseChoice choice) { return *forms_[static_cast<std::size_t>(choice)]; }
  TWordCaseChoice Choice() const;
  const TWordCaseForms& WordForms() const { return wordForms_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TWordCaseForms wordForms_;
  std::array<QRadioButton*, 3> options_{};
  std::array<QLabel*, 3> forms_{};
};

// Passes a word whose capitals need no question unchanged; otherwise asks
// and, on OK, gives the chosen form. False when the user cancelled.
bool ExecAdjustWordCaseDialog(std::u16string& word, std::int32_t language);

// Installs the chooser as the character commands' language dialog and the
// question as the spellchecker's.
void InstallLanguageDialogs();

}  // namespace qm
