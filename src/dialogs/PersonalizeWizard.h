// "Quick Personalization": nine pages that walk a new user through the
// toolbars, the Document Bar, the boards, colours, rulers, the font of new
// documents, the text cursor, spellcheckers and backups. Every choice takes
// effect in the running program at once and is shown off; Cancel puts every
// setting back.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "core/settings/ConfigMan.h"
#include "ui/commands/ToolbarSets.h"
#include "ui/dialogs/Forms.h"

namespace qm {

class TDoc;

inline constexpr int kPersonalizePageCount = 9;
// The font page comes first: it is what a new user meets when typing.
inline constexpr std::array<int, kPersonalizePageCount> kPersonalizePageOrder = {7, 0, 1, 2, 3,
                                                                                 4, 5, 6, 8};
struct TPersonalizePageInfo {
  std::string_view title;
  std::uint32_t helpTopic = 0;  // 0: no "More Info..." button
};
const TPersonalizePageInfo& PersonalizePage(int page);

inline constexpr std::u16string_view kPersonalizeDemoText =
    u"Lorem ipsum dolor sit amet, consectetur adipiscing elit.";

// The languages offered for spellcheckers, by language id, in list order.
const std::array<std::int32_t, 30>& PersonalizeSpellLanguages();

// The font sizes offered for new documents, in half-points.
inline constexpr std::array<std::int32_t, 9> kPersonalizeFontSizes = {16, 18, 20, 22, 24,
                                                                      26, 28, 30, 32};

// What the wizard reaches outside itself.
struct TPersonalizeServices {
  std::function<void(std::int32_t command)> runCommand;
  std::function<bool(std::int32_t command)> commandEnabled;
  std::function<void()> rebuildToolbars;
  // The window shows what the view settings say now.
  std::function<void()> updateUi;
  // Every live option record takes effect again (after a restore).
  std::function<void()> applySettings;
  std::function<int()> openDocumentCount;
  // A new empty document in a window; it becomes the active one.
  std::function<TDoc*()> newDocument;
  std::function<void(TDoc&)> closeDocument;
  std::function<TDoc*()> activeDocument;
  std::function<void(TDoc&, char16_t)> typeChar;
  std::function<bool()> editCaretOptions;
  std::function<void(std::uint32_t topic)> showHelp;
  // The spellcheckers installed, by language; removing one; offering the
  // download of the languages.
  std::function<std::vector<std::int32_t>()> installedSpellcheckers;
  std::function<void(std::int32_t language)> uninstallSpellchecker;
  std::function<void(const std::vector<std::int32_t>& languages)> downloadSpellcheckers;
  std::function<std::int32_t()> userLanguage;
  // The template of new formatted documents, and writing it back.
  std::function<std::unique_ptr<TDoc>()> loadDefaultTemplate;
  std::function<bool(TDoc& templateDoc)> saveDefaultTemplate;
  // The main window, maximised while the wizard shows off; may be null.
  std::function<QWidget*()> mainWindow;
};
void SetPersonalizeServices(TPersonalizeServices services);
TPersonalizeServices& PersonalizeServices();

// The wizard is open (other parts hold back meanwhile).
bool PersonalizeWizardOpen();

// The font name and size (half-points) at the start of a document.
struct TStartFont {
  std::u16string name;
  std::int32_t halfPoints = 0;
};
TStartFont StartFontOf(TDoc& document);
// The font and size over the whole main text.
void ApplyFontToMainText(TDoc& document, const std::u16string& name, std::int32_t halfPoints);

// The picture of the side box, drawn for the wizard.
QImage PersonalizePicture(int side);

class TPersonalizeForm2 final : public TFormEx {
 public:
  TPersonalizeForm2(bool firstRun, TPersonalizeServices& services, QWidget* parent = nullptr);
  ~TPersonalizeForm2() override;

  int CurrentPage() const { return kPersonalizePageOrder[static_cast<std::size_t>(step_)]; }
  int Step() const { return step_; }
  void GoNext();
  void GoBack();
  // "Cancel" asks first; true when the wizard ended.
  bool AskCancel();
  // Ends the wizard now, as cancelled or finished.
  void End(bool finished);
  bool Ended() const { return ended_; }
  bool Finished() const { return finished_; }
  // The program closed the wizard (its end, a signal): no question was asked.
  bool ClosedByProgram() const { return closedByProgram_; }
  // One tick of the demonstration timer; `now` in milliseconds.
  void DemoTick(std::int64_t now);
  const std::vector<TDoc*>& OpenedDocuments() const { return opened_; }
  // After Finish, with the wizard gone: removes the installed spellcheckers
  // the user unchecked (asking first) and offers the checked missing ones.
  void FinishSpellcheckers();

  QWidget& PagePanel(int page) { return *panels_[static_cast<std::size_t>(page)]; }
  QPushButton& NextButton() { return *next_; }
  QPushButton& BackButton() { return *back_; }
  QPushButton& InfoButton() { return *info_; }
  QPushButton& CancelButton() { return *cancel_; }
  QRadioButton& ToolBandButton() { return *toolBand_; }
  QRadioButton& ClassicButton() { return *classic_; }
  QRadioButton& SizeButton(int size) { return *sizes_[static_cast<std::size_t>(size)]; }
  QRadioButton& CompactButton() { return *compact_; }
  QRadioButton& UncondensedButton() { return *uncondensed_; }
  QCheckBox& DocumentBarBox() { return *docBar_; }
  QCheckBox& AutoHideBox() { return *autoHide_; }
  QCheckBox& BoardsBox() { return *boards_; }
  QComboBox& ColorModeBox() { return *colorMode_; }
  QComboBox& ColorPresetBox() { return *colorPreset_; }
  QCheckBox& RulersBox() { return *rulers_; }
  QComboBox& FontBox() { return *font_; }
  QComboBox& FontSizeBox() { return *fontSize_; }
  QCheckBox& TypingAnimationBox() { return *animation_; }
  QPushButton& CaretOptionsButton() { return *caretOptions_; }
  QListWidget& SpellList() { return *spellList_; }
  QCheckBox& BackupBox() { return *backup_; }
  QPushButton& BackupCustomizeButton() { return *backupCustomize_; }
  QWidget& SideBox() { return *side_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void BuildPages();
  QWidget* NewPanel(int page);
  void Refresh();
  void EnterPage();
  void OpenDemoDocuments(bool forTyping);
  void UndoDemoTyping();
  void ChooseFont();
  void RunSafely(const std::function<void()>& action);
  void SetButtonSize(std::uint8_t size);
  void SetCompact(bool compact);
  void ClickRulers();
  void ChooseColorMode(int index);
  void ChooseColorPreset(int index);
  void RestoreAfterCancel();
  void RestoreTemporaryChanges();
  void PaintSide(QWidget& box);
  void PaintTitle(QWidget& box);

  TPersonalizeServices& services_;
  bool firstRun_;
  int step_ = 0;
  bool refreshing_ = false;
  bool ended_ = false;
  bool finished_ = false;
  bool closedByProgram_ = false;
  TGlobalDynamicOptions savedOptions_;
  std::array<TToolbarSettings, 2> toolbarBackup_;
  TViewSwitches rulersBackup_;
  bool rulersBackedUp_ = false;
  Qt::WindowStates mainWindowState_;
  std::unique_ptr<TDoc> template_;
  TStartFont templateFont_;
  TStartFont chosenFont_;
  std::vector<TDoc*> opened_;
  TDoc* typingDocument_ = nullptr;
  int typedChars_ = 0;
  std::int64_t lastStep_ = 0;
  std::mt19937 random_{12345};
  std::vector<std::int32_t> installedLanguages_;
  QTimer demoTimer_;
  QFont titleFont_;

  std::array<QWidget*, kPersonalizePageCount> panels_{};
  QWidget* side_ = nullptr;
  QWidget* title_ = nullptr;
  QPushButton* info_ = nullptr;
  QPushButton* back_ = nullptr;
  QPushButton* next_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QRadioButton* toolBand_ = nullptr;
  QRadioButton* classic_ = nullptr;
  std::array<QRadioButton*, 3> sizes_{};
  QRadioButton* compact_ = nullptr;
  QRadioButton* uncondensed_ = nullptr;
  QCheckBox* docBar_ = nullptr;
  QWidget* docBarPanel_ = nullptr;
  std::array<QRadioButton*, 5> docBarPlaces_{};
  QCheckBox* docBarHide_ = nullptr;
  QCheckBox* autoHide_ = nullptr;
  QCheckBox* boards_ = nullptr;
  QWidget* boardsPanel_ = nullptr;
  std::array<QRadioButton*, 3> boardSides_{};
  QComboBox* colorMode_ = nullptr;
  QCheckBox* autoColorMode_ = nullptr;
  QComboBox* colorPreset_ = nullptr;
  QCheckBox* rulers_ = nullptr;
  QComboBox* font_ = nullptr;
  QComboBox* fontSize_ = nullptr;
  QCheckBox* sound_ = nullptr;
  QComboBox* typewriter_ = nullptr;
  QCheckBox* animation_ = nullptr;
  QPushButton* caretOptions_ = nullptr;
  QListWidget* spellList_ = nullptr;
  QCheckBox* backup_ = nullptr;
  QPushButton* backupCustomize_ = nullptr;
};

// Runs the wizard; on the first run an information box follows it.
void ExecPersonalizeWizard(bool firstRun);

// The wizard as the command and the first-run offer open it, and the
// services of the running program.
void InstallPersonalizeWizard();

}  // namespace qm
