// The Symbols & Characters window: the characters of any installed font,
// favourite symbols, hot keys of symbols and the special characters, put
// into the active document, onto the clipboard or into the Clip Library. It
// is the program-wide tool window, or a modal picker for other dialogs with
// its favourites, hot keys, export buttons and pages hidden.
#pragma once

#include <QStyledItemDelegate>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dialogs/SymbolsRecord.h"
#include "resources/HotKeyTable.h"
#include "ui/commands/SymbolPicker.h"
#include "ui/controls/CharacterMap.h"
#include "ui/dialogs/Forms.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QToolButton;

namespace qm {

class TDoc;

// The dialog that gives a symbol its hot key (in: the current key, 0 for
// none; out: the chosen one) under a title; true on OK. Until one is
// installed the window's "Change..." button stays disabled.
using TSymbolHotKeyDialog = std::function<bool(THotKey& key, const std::string& title)>;
void SetSymbolHotKeyDialog(TSymbolHotKeyDialog dialog);
bool SymbolHotKeyDialogInstalled();

// 0: the program-wide window; else the picker's TSymbolPickMode.
enum TSymbolFormMode : std::uint8_t {
  kSymbolsWindowMode = 0,
  kPickCharacterAndFont = 1,
  kPickCharacterOnly = 2,
};

class TInsertSymbolForm final : public TFloatingNonModalForm, public ICharMapOwner {
 public:
  // The picker starts on `font` (added to the list when missing) and
  // `code`; in mode 2 with `only` the map lists just those characters.
  TInsertSymbolForm(TSymbolFormMode mode, const std::u16string& font, std::uint32_t code,
                    std::u16string_view only = {}, QWidget* parent = nullptr);
  ~TInsertSymbolForm() override;

  // Shows that font (the default one when it is not installed) and code on
  // the first page.
  void SelectSymbol(const std::u16string& font, std::uint32_t code);
  void RefreshFonts();
  // The code box read in the notation chosen: -1 when it holds no number.
  std::int64_t GetTypedCode() const;
  // The symbol Insert and the export buttons act on: the selected favourite
  // when the favourites map is active and shows the typed code, else the
  // typed code in the map's font.
  TFavouriteSymbol CurrentSymbol() const;

  // The buttons' actions.
  void Insert();
  void AddFavourite();
  void DeleteFavourite();
  void ChangeHotKey();
  void SendToClipboard();
  void AddToClipLibrary();
  void SetHexNotation(bool hex);

  // The picker's answer after OK: the character and the font it is in.
  std::uint32_t ChosenCode() const { return chosenCode_; }
  const std::u16string& ChosenFont() const { return chosenFont_; }

  TSymbolFormMode Mode() const { return mode_; }
  TCharMap& Map() const { return *map_; }
  TCharMap& FavouritesMapControl() const { return *favourites_; }
  QComboBox& FontBox() const { return *font_; }
  QComboBox& SubsetBox() const { return *subset_; }
  QLineEdit& CodeBox() const { return *code_; }
  QLineEdit& HotKeyBox() const { return *hotKey_; }
  QPushButton& HotKeyButton() const { return *hotKeyButton_; }
  QToolButton& AddFavouriteButton() const { return *addFavourite_; }
  QToolButton& DeleteFavouriteButton() const { return *deleteFavourite_; }
  QPushButton& InsertButton() const { return *insert_; }
  QTabWidget* Pages() const { return pages_; }
  QListWidget& SpecialList() const { return *special_; }
  const TFavouriteSymbols& Favourites() const { return favouriteSymbols_; }

  // ICharMapOwner
  std::uint32_t CurrentCode() const override;
  TCharMap* ActiveMap() const override { return activeMap_; }
  void SetActiveMap(TCharMap* map) override { activeMap_ = map; }
  TCharMap* AllCharactersMap() const override { return map_; }
  TCharMap* FavouritesMap() const override { return favourites_; }
  void ShowCode(std::uint32_t code) override;
  void ClearCode() override;
  bool HexCodes() const override;
  void ClearSubsets() override;
  void AddSubset(const std::string& name, std::int32_t index) override;
  void SelectSubset(std::int32_t index) override;
  void UpdateButtons() override;
  TCharPreview& Preview() override { return *preview_; }

 protected:
  void moveEvent(QMoveEvent* event) override;

 private:
  void BuildCharacterPage(QWidget& page);
  void FontChosen();
  void SubsetChosen();
  void CodeTyped();
  void ShowFont(const std::u16string& font);
  void FillFavouritesMap(int select);
  void StoreFavourites();
  void RememberSymbol();
  bool OnSpecialPage() const;
  // The typed code is no character of the map: says so or, when asked,
  // finds another font that has it.
  void LookForTypedCode();
  // A scratch document holding what the page would insert, for the export
  // buttons; none when the typed code was looked for instead.
  std::unique_ptr<TDoc> ExportDocument(std::u16string& clipName);
  std::u16string DefaultFont() const;

  TSymbolFormMode mode_;
  std::optional<std::vector<std::uint32_t>> only_;
  QTabWidget* pages_ = nullptr;
  QComboBox* font_ = nullptr;
  QLabel* subsetLabel_ = nullptr;
  QComboBox* subset_ = nullptr;
  TCharMap* map_ = nullptr;
  TCharMap* favourites_ = nullptr;
  TCharMap* activeMap_ = nullptr;
  QToolButton* addFavourite_ = nullptr;
  QToolButton* deleteFavourite_ = nullptr;
  QLineEdit* code_ = nullptr;
  QRadioButton* decimal_ = nullptr;
  QRadioButton* hexadecimal_ = nullptr;
  QLineEdit* hotKey_ = nullptr;
  QPushButton* hotKeyButton_ = nullptr;
  QListWidget* special_ = nullptr;
  QPushButton* clip_ = nullptr;
  QPushButton* copy_ = nullptr;
  QPushButton* insert_ = nullptr;
  QPushButton* close_ = nullptr;
  TCharPreview* preview_ = nullptr;
  TFavouriteSymbols favouriteSymbols_;
  bool updating_ = false;
  std::uint32_t chosenCode_ = 0;
  std::u16string chosenFont_;
};

// Draws a special character's row: the character centred in the first
// tenth, its name, and its command's first hot key at the right.
class TSpecialCharacterDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
};

// The program-wide window: made on first use, then shown or brought to the
// front. Null before it was made.
TInsertSymbolForm* SymbolsWindow();
void ShowSymbolsWindow();
// Shows it with the character of the font selected (the window's default
// font when that one is not installed).
void ShowSymbolsWindowOn(const std::u16string& font, std::uint32_t code);
// Frees the program-wide window (shutdown; tests).
void CloseSymbolsWindow();

// Installs the window's command and the picker of the other dialogs.
void InstallSymbolsWindow();
// The window and the Selected fragments panel of the side boards.
void InstallSymbolsWindowAndFragmentsPanel();

}  // namespace qm
