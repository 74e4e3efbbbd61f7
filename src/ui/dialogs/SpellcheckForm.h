// The Spelling dialog: one misspelt or doubled word of a document check,
// its suggestions and the user's decision (replace, skip or stop), with
// Ignore All, Change All and the user dictionaries at hand.
#pragma once

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <array>
#include <string>
#include <vector>

#include "core/SpellingDialogRequest.h"
#include "ui/controls/ThemedListBox.h"
#include "ui/dialogs/Forms.h"

namespace qm {

class TSpellchecker;

// Up, Down, Page Up, Page Down, Home and End pressed in the edit move the
// list's selection and copy the selected item into the edit. The link
// lives as long as the edit; a disabled list is left alone.
void LinkEditToListBox(QLineEdit& edit, TListBoxEx& list);

class TSpellcheckForm final : public TFormEx {
 public:
  // What the buttons do; every button carries one and one handler runs it.
  enum TAction : int {
    kActChange = 0,
    kActChangeAll = 1,
    kActIgnore = 2,
    kActIgnoreAll = 3,
    kActAddWord = 4,
    kActAddReplacement = 5,
    kActEditDictionary = 6,
    kActClose = 7,
  };
  static constexpr int kActionCount = 8;
  static constexpr int kMaxWordLength = 63;

  explicit TSpellcheckForm(QWidget* parent = nullptr);

  // Shows the request's word and runs modally: kSpellingSkip,
  // kSpellingReplace (with the replacement in the request) or kSpellingStop.
  int Exec(TSpellingDialogRequest& request);
  // The request's word shown, without running (Exec's first steps).
  void Show(const TSpellingDialogRequest& request);

  // Runs a button's action.
  void RunAction(int action);

  QLabel& MisspeltWordLbl() { return *misspeltWordLbl_; }
  QLineEdit& MisspeltWordEdt() { return *misspeltWordEdt_; }
  QLineEdit& RplcWithEdt() { return *rplcWithEdt_; }
  TListBoxEx& SuggestLstBx() { return *suggestLstBx_; }
  QComboBox& LexCmbBx() { return *lexCmbBx_; }
  QPushButton& Button(TAction action) { return *buttons_[static_cast<std::size_t>(action)]; }

 protected:
  // The first showing places the form on the main window's bottom.
  void showEvent(QShowEvent* event) override;

 private:
  // The form's result once it closes: replace or skip.
  static constexpr int kChosenSkip = 0;
  static constexpr int kChosenReplace = 1;

  void FillDictionaries();
  // A user dictionary exists afterwards (made at the user's wish).
  bool EnsureUserDictionary();
  void RefreshHints();
  // The word whole: the field shows no more than 63 characters of it.
  const std::u16string& Word() const { return word_; }
  std::u16string Replacement() const;

  QLabel* misspeltWordLbl_;
  QLineEdit* misspeltWordEdt_;
  QLineEdit* rplcWithEdt_;
  TListBoxEx* suggestLstBx_;
  QComboBox* lexCmbBx_;
  std::array<QPushButton*, kActionCount> buttons_{};

  TSpellchecker* spellchecker_ = nullptr;
  bool singleWord_ = false;
  std::u16string word_;
  // The suggestions as listed (for a doubled word, the single word).
  std::vector<std::u16string> listed_;
  int chosen_ = kChosenSkip;
  bool placed_ = false;
};

// The main window's bottom (above its status bar when that shows) and
// horizontal centre, for a form of `size`: where its top left goes.
QPoint SpellcheckFormPosition(const QRect& mainWindow, int statusBarHeight, const QSize& size);

}  // namespace qm
