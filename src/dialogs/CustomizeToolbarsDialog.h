// The Customize Toolbars window: while it is open the program is in the
// toolbar customising mode, and the user works on the real toolbars (icons
// dragged on, along and off the customised bar, which shows a red frame).
// The window chooses the toolbar style, which toolbars are on, the toolbar
// being customised, offers the commands that can be dragged onto it, and
// holds the options of the active toolbar set. OK keeps the changes; Cancel
// or closing puts both toolbar sets, the style and the Document Bar back as
// they were when it opened.
#pragma once

#include <QWidget>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "ui/commands/ToolbarSets.h"
#include "ui/toolbars/ToolbarCustomizeDrag.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QMenu;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;
class QToolButton;

namespace qm {

class TCommandBar;

// ---- The rules of the lists ----

// The toolbars the window lists, ascending: with tool bands 0..9, 30 and 31,
// with classic toolbars 7 and 31; the context toolbars 10..29 as well while
// they are customised.
std::vector<int> ListedToolbars(std::uint8_t style, bool contextToolbars);

enum class TListedState : std::uint8_t { kOff, kOn, kOnFixed };
// The check of a listed toolbar: the Document Bar is on when shown inside the
// toolbars; the classic toolbar is always on.
TListedState ListedToolbarState(const TToolbarSettings& settings, std::uint8_t style, int toolbar,
                                bool documentBarEmbedded);

// Takes the checks of the list into the set's turned-off toolbars (the
// Document Bar is not one of them); true when one changed.
struct TListedCheck {
  int toolbar = 0;
  bool on = false;
};
bool ApplyListedChecks(TToolbarSettings& settings, std::uint8_t style,
                       const std::vector<TListedCheck>& checks);

// The commands offered for dragging onto the toolbar: those of the
// category's catalogue list that are not on the toolbar yet and have a glyph
// or are a toolbar box, then the separator and the row break.
std::vector<std::int32_t> AvailableToolbarCommands(const TToolbarSettings& settings, int toolbar,
                                                   int category);

// What Cancel puts back.
struct TToolbarsSnapshot {
  std::array<TToolbarSettings, 2> sets;
  std::uint8_t style = kToolBandsSet;
  std::uint8_t documentBarShown = 1;
  std::uint8_t documentBarPlacement = 0;
};
TToolbarsSnapshot TakeToolbarsSnapshot();
void RestoreToolbarsSnapshot(const TToolbarsSnapshot& snapshot);

// ---- The window ----

class TCustomizeToolbarsForm : public QWidget, public IToolbarCustomizing {
 public:
  explicit TCustomizeToolbarsForm(QWidget* owner);
  ~TCustomizeToolbarsForm() override;

  // The mode the bars ask.
  int SelectedBar() const override { return customized_; }
  const TCommandBar* AvailableCommands() const override;
  void SetBarWidth(int bar, std::int32_t rows) override;
  void ResetBarWidth(int bar) override;
  void ChangePending() override;
  void SelectBarPending(int bar) override;
  bool ApplyPendingChanges() override;

  // OK: validates the rows, keeps the changes and closes.
  void Accept();
  // Cancel: closes; the sets go back as they were.
  void Cancel();

  // The controls, for whoever drives the window.
  QRadioButton& BandButton() const { return *bandBtn_; }
  QRadioButton& ClassicButton() const { return *classicBtn_; }
  QListWidget& EnabledList() const { return *enabledList_; }
  QCheckBox& ContextCheck() const { return *contextChk_; }
  QComboBox& CategoryBox() const { return *catCmb_; }
  QComboBox& ButtonSizeBox() const { return *sizeCmb_; }
  QSpinBox& RowsEdit() const { return *rowEdt_; }
  QSlider& BrightnessBar() const { return *brightness_; }
  QPushButton& DefaultButton() const { return *defBtn_; }
  QMenu& MoreMenu() const { return *moreMenu_; }
  TCommandBar& AvailableBar() const { return *available_; }
  // The command numbers the available-commands bar was last built from.
  const std::vector<std::int32_t>& AvailableList() const { return availableList_; }
  // The label of the resize hint and the three drag hints.
  std::vector<QLabel*> InfoLabels() const { return {info2_, info3_, info4_, info5_}; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  enum class TEvent : std::uint8_t {
    kStyle, kList, kContext, kCategory, kButtonSize, kOption, kRows, kBrightness, kRestore
  };
  void BuildControls();
  void Refresh();
  void RefreshEnabledList();
  void RefreshAvailableCommands();
  void ControlChange(TEvent event, std::int32_t option = 0);
  void ListChange();
  void OptionChange(std::int32_t command);
  void BringSelectedBarIntoView() const;
  void RestoreDefaults();
  void Rebuild();
  void Close();
  void LogPlaces() const;
  TToolbarSettings& Settings() const;
  std::uint8_t Style() const;

  TToolbarsSnapshot opened_;
  Qt::WindowStates ownerState_;
  QRect ownerGeometry_;
  QWidget* owner_;
  bool accepted_ = false;
  bool refreshing_ = true;
  bool closed_ = false;
  int customized_ = -1;
  int pendingBar_ = -1;
  bool rebuildPending_ = false;
  std::vector<std::int32_t> availableList_;

  QRadioButton* bandBtn_ = nullptr;
  QRadioButton* classicBtn_ = nullptr;
  QListWidget* enabledList_ = nullptr;
  QCheckBox* contextChk_ = nullptr;
  QLabel* catLbl_ = nullptr;
  QComboBox* catCmb_ = nullptr;
  QLabel* cmdLbl_ = nullptr;
  TCommandBar* available_ = nullptr;
  QComboBox* sizeCmb_ = nullptr;
  QLabel* rowLbl_ = nullptr;
  QSpinBox* rowEdt_ = nullptr;
  QSlider* brightness_ = nullptr;
  QToolButton* moreBtn_ = nullptr;
  QMenu* moreMenu_ = nullptr;
  QPushButton* defBtn_ = nullptr;
  QLabel* info2_ = nullptr;
  QLabel* info3_ = nullptr;
  QLabel* info4_ = nullptr;
  QLabel* info5_ = nullptr;
};

// The open window; null when there is none.
TCustomizeToolbarsForm* CustomizeToolbarsForm();
// Commands 645 and 646: opens the window (or brings the open one forward)
// above the main window, without waiting.
void ShowCustomizeToolbars();
void InstallCustomizeToolbars();

}  // namespace qm
