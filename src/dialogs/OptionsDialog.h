// The Options dialog: eight pages of program-wide settings edited on a
// working copy of the options. A few choices show at once (colours, the
// misspelling underline, text rendering, the interface language) and go back
// on Cancel; OK makes the copy the live options and writes the settings
// file; the user-files folder, the interface zoom and the language ask for
// a restart. The settings can be saved to a file or loaded from one.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/ColorModes.h"
#include "core/settings/ConfigMan.h"
#include "ui/controls/CheckListBox.h"
#include "ui/controls/ColorPalette.h"
#include "ui/dialogs/Forms.h"
#include "ui/dialogs/ValueEdit.h"

namespace qm {

enum TOptionsPage : int {
  kOptionsGeneral,
  kOptionsView,
  kOptionsEdit,
  kOptionsLoadSave,
  kOptionsColors,
  kOptionsSpellcheck,
  kOptionsTextLayout,
  kOptionsAccessibility,
  kOptionsPageCount
};

// The flag words the dialog's check boxes set bits of.
enum class TOptionWord : std::uint8_t {
  kGeneral,          // [General] Flags
  kDefaultOn,        // [General] FlagsDOn
  kDefaultOff,       // [General] FlagsDOff
  kView,             // [View] Flags
  kEdit,             // [Edit] Flags
  kLoadSave,         // [LoadSave] Flags
  kSpellcheck,       // [General] SCFlags
  kFullScreenShown,  // [View] FS_GUI: a set bit keeps the element in Full Screen
};
std::int32_t& OptionWord(TGlobalDynamicOptions& options, TOptionWord word);

// One check box of the dialog over one bit of a flag word; an inverted box
// is on while its bit is clear.
struct TOptionCheckBox {
  const char* name;
  const char* text;
  int page;
  TOptionWord word;
  int bit;
  bool inverted = false;
};
const std::vector<TOptionCheckBox>& OptionCheckBoxes();

// The interface languages offered: code (empty: the built-in English) and
// the name shown.
struct TInterfaceLanguage {
  const char* code;
  const char* name;
};
const std::array<TInterfaceLanguage, 8>& InterfaceLanguages();

class TOptionsForm6 final : public TStdDlgForm {
 public:
  TOptionsForm6(TGlobalDynamicOptions& working, int page, QWidget* parent = nullptr);

  TGlobalDynamicOptions& Working() { return working_; }
  int Page() const;
  void ShowPage(int page);
  QWidget& PageWidget(int page) { return *pages_[static_cast<std::size_t>(page)]; }
  // The interface zoom the Accessibility page chose, in percent.
  int ChosenZoom() const;
  // The user-files folder chosen ("" for the default one).
  const std::u16string& ChosenUserFolder() const { return userFolder_; }
  bool SettingsLoaded() const { return settingsLoaded_; }
  bool ColorsPreviewed() const { return colorsPreviewed_; }
  bool RenderingPreviewed() const { return renderingPreviewed_; }
  // The favourite fonts, the favourites-only switch or the font sizes changed.
  bool FontsChanged() const { return fontsChanged_; }

  // The numeric boxes in the order OK checks them; false after the first
  // refusal's message.
  bool ValidateNumbers();
  // "Save to File...": the working copy written there as a settings file;
  // false, after the message, when it could not be written.
  bool SaveSettingsTo(const std::u16string& path);
  // "Load from File...", after the user chose the file and agreed: the file
  // copied over the settings file, atomically. False, after the message,
  // when the copy failed; then nothing is marked and no restart follows.
  bool LoadSettingsFrom(const std::u16string& path);
  // The user-files folder the Browse button would take.
  bool ChooseUserFolder(const std::u16string& folder);

 protected:
  void CheckInput(QObject* sender) override;

 private:
  struct TBuilt;
  void BuildGeneralPage();
  void BuildViewPage();
  void BuildEditPage();
  void BuildLoadSavePage();
  void BuildColorsPage();
  void BuildSpellcheckPage();
  void BuildTextLayoutPage();
  void BuildAccessibilityPage();
  void FitHeight();

  // The one event of every control: controls into the working copy, the
  // action of `sender`, controls refreshed.
  void ControlChange(QObject* sender);
  void ReadControls(QObject* sender);
  void RunAction(QObject* sender);
  void FillControls(QObject* sender = nullptr);
  void FillColors();
  void ColorRefresh();
  void EditFavoriteFonts();
  void ChooseLanguage(int index);
  void SpellAsYouTypeClicked();
  void Connect(QCheckBox* box);
  void Connect(QComboBox* box);
  void Connect(QPushButton* button);
  void Connect(TValEdit* box);

  TGlobalDynamicOptions& working_;
  bool filling_ = false;  // the controls are being set from the working copy
  bool colorsPreviewed_ = false;
  bool renderingPreviewed_ = false;
  bool fontsChanged_ = false;
  bool settingsLoaded_ = false;
  std::u16string userFolder_;
  std::vector<std::pair<std::string_view, TColorScheme>> presets_;

  QListWidget* pageList_;
  std::array<QWidget*, kOptionsPageCount> pages_{};
  std::vector<QCheckBox*> boxes_;  // in the order of OptionCheckBoxes()
  // General
  TUpDownEdit* histories_ = nullptr;
  QComboBox* measure_ = nullptr;
  QLineEdit* userName_ = nullptr;
  QComboBox* docKind_ = nullptr;
  // View
  QComboBox* fieldShading_ = nullptr;
  QComboBox* viewModeKind_ = nullptr;
  QComboBox* viewMode_ = nullptr;
  // Edit
  QComboBox* searchTool_ = nullptr;
  QComboBox* collapsible_ = nullptr;
  QComboBox* calculate_ = nullptr;
  TValEdit* bell_ = nullptr;
  TCheckListBox* clipFormats_ = nullptr;
  TColorPalComboBox* linkColor_ = nullptr;
  QCheckBox* linkUnderline_ = nullptr;
  // Load/Save
  QLineEdit* userFolderEdit_ = nullptr;
  QPushButton* browse_ = nullptr;
  QCheckBox* safeguard_ = nullptr;
  TUpDownEdit* safeguardMinutes_ = nullptr;
  // Colors
  QComboBox* colorMode_ = nullptr;
  QCheckBox* autoColorMode_ = nullptr;
  QComboBox* preset_ = nullptr;
  QListWidget* colorItems_ = nullptr;
  TColorPalComboBox* slotColor_ = nullptr;
  QPushButton* restoreColors_ = nullptr;
  // Spellcheck
  QSlider* underlineBoldness_ = nullptr;
  TColorPalComboBox* underlineColor_ = nullptr;
  // Accessibility
  QComboBox* language_ = nullptr;
  QComboBox* zoom_ = nullptr;
  QComboBox* rendering_ = nullptr;
  QComboBox* accelerators_ = nullptr;
  std::array<QRadioButton*, 4> cursorPlaces_{};
  QPushButton* saveButton_ = nullptr;
  QPushButton* loadButton_ = nullptr;
};

// What the dialog needs of the program around it.
struct TOptionsDialogServices {
  // Instances of the program running, this one included.
  std::function<int()> countRunningInstances;
  // Ends the program, which then starts again as recorded.
  std::function<void()> closeProgram;
  // The settings file and spellchecker dictionaries after OK.
  std::function<void()> saveSettings;
  // Shows the form and answers its modal result (tests drive it); empty:
  // exec.
  std::function<int(TOptionsForm6&)> run;
};

// Runs the dialog at `page` (-1: the page shown last); true on OK.
bool ExecOptionsDialog(int page, const TOptionsDialogServices& services);

void InstallOptionsDialog(TOptionsDialogServices services);
// The program's own: its instances, its main window, its settings file.
TOptionsDialogServices ProgramOptionsDialogServices();

}  // namespace qm
