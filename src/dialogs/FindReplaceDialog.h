// The floating Find/Replace window: the search being composed (Find what,
// Replace with, options, the find and replace formats) on a Find and a
// Replace page, with its histories, the special-symbol menus, the format
// bars and the search commands. One window for the whole program, kept
// above the main window and only shown or hidden.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "language/SearchCommands.h"
#include "ui/commands/FindCommands.h"
#include "ui/dialogs/Forms.h"

class QCheckBox;
class QColor;
class QIcon;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QToolButton;
class QWidget;

namespace qm {

class TDoc;

class TFindReplaceForm final : public TFloatingNonModalForm {
 public:
  explicit TFindReplaceForm(TFindReplace& search, QWidget* parent = nullptr);
  ~TFindReplaceForm() override;

  TFindReplace& Search() const { return search_; }
  int ActivePage() const { return page_; }

  // Shows the search on page 0 (Find) or 1 (Replace), proposing the
  // document's selection or word as Find what.
  void ShowFindDialog(int page, TDoc* document);
  void SearchCommand(TSearchCommandKind kind);
  void ArrangeControls(bool resize);
  void ToggleMore();
  void SetActivePage(int page);

  // The buttons' actions on the document.
  void FindNext();
  void Replace();
  void ReplaceAll();
  void FindAndSelectAll();

  // The special-symbol menu of the Find what (false) or Replace with box.
  QMenu* BuildSymbolMenu(bool replacement);
  // The hints of a format bar's four buttons, in button order.
  std::vector<std::string> FormatBarHints(bool replacement) const;
  // Reads the boxes into the search, or puts the search into them.
  void TakeTexts();
  void ShowSearch();
  // Edits a format through the command layer's dialogs (9001/9002 paragraph,
  // 9301/9302 style).
  void EditFormat(TDoc& document, std::int32_t command);
  void FormatChanged();

 protected:
  void changeEvent(QEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void ControlChange(QObject* control);
  void ReplaceTabs(QComboBox& box);
  void FillHistory(QComboBox& box, const std::vector<std::u16string>& history);
  // Runs a search command on the target document with the boxes' texts.
  void RunCommand(const std::function<void(TDoc&)>& command);
  void AfterCommand();
  void UpdateScopeLabel();
  TDoc* Document() const;

  TFindReplace& search_;
  int page_ = 0;
  bool arranging_ = false;
  QTabWidget* pages_ = nullptr;
  QWidget* panel_ = nullptr;
  QLabel* findLabel_ = nullptr;
  QComboBox* findBox_ = nullptr;
  QCheckBox* findFormatBox_ = nullptr;
  QLabel* replaceLabel_ = nullptr;
  QComboBox* replaceBox_ = nullptr;
  QCheckBox* replaceFormatBox_ = nullptr;
  QToolButton* findSymbol_ = nullptr;
  QToolButton* replaceSymbol_ = nullptr;
  QWidget* findBar_ = nullptr;
  QWidget* replaceBar_ = nullptr;
  QPushButton* findNext_ = nullptr;
  QPushButton* selectAll_ = nullptr;
  QPushButton* replace_ = nullptr;
  QPushButton* replaceAll_ = nullptr;
  QPushButton* moreLess_ = nullptr;
  QPushButton* close_ = nullptr;
  QWidget* options_ = nullptr;
  QCheckBox* wholeWords_ = nullptr;
  QCheckBox* exact_ = nullptr;
  QCheckBox* wildcards_ = nullptr;
  QComboBox* direction_ = nullptr;
  QLabel* scope_ = nullptr;
};

// The pieces the find panel shares with the window: the four format buttons
// of the search's (false) or the replacement's format, their hints, the
// special-symbol menu that types into a box, and the More/Less chevrons.
QWidget* MakeFindFormatBar(QWidget* parent, bool replacement);
std::vector<std::string> FindFormatBarHints(const TFindReplace& search, bool replacement);
void ShowFindFormatBarHints(QWidget& bar, const TFindReplace& search, bool replacement);
QMenu* BuildFindSymbolMenu(QWidget* owner, QComboBox& target, bool replacement);
QIcon MoreLessChevrons(bool up, const QColor& color);

// The program's window, made on first use with the main window as owner.
TFindReplaceForm& FindReplaceForm();
TFindReplaceForm* ExistingFindReplaceForm();
void InstallFindReplaceWindow();

}  // namespace qm
