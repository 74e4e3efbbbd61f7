/*
 * Runs a nine-page wizard that applies the user's choices to the live settings at once, so the
 * program behind it shows their effect. The constructor saves the settings and prepares the main
 * window, BuildPages creates the controls, and their handlers change settings or run commands.
 * Refresh then copies the live state back into the controls. End closes the wizard on each path:
 * Cancel restores the saved settings, Finish keeps the choices and undoes just the temporary
 * changes. The rest of the program is reached mostly through the table of services that
 * InstallPersonalizeWizard fills, which must happen before ExecPersonalizeWizard is of use.
 */
#include "dialogs/PersonalizeWizard.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>

#include <algorithm>
#include <exception>
#include <utility>

#include "core/ColorModes.h"
#include "core/Errors.h"
#include "core/FontManager.h"
#include "core/Fonts.h"
#include "core/Formats.h"
#include "core/Languages.h"
#include "core/UserInterface.h"
#include "core/ProgramState.h"
#include "core/TextLocalization.h"
#include "core/text/Unicode.h"
#include "dialogs/CaretOptionsDialog.h"
#include "document/Document.h"
#include "editing/CommandDispatcher.h"
#include "language/LanguageIds.h"
#include "layout/LineBreaking.h"
#include "layout/StoryRanges.h"
#include "resources/UiTexts.h"
#include "ui/commands/CommandContext.h"
#include "ui/commands/CommandNumbers.h"
#include "language/SpellServices.h"
#include "ui/commands/ControlBoardState.h"
#include "ui/commands/ViewCommands.h"
#include "ui/dialogs/MessageBoxes.h"
#include "ui/windows/ScreenUnits.h"
#include "ui/windows/MainWindow.h"
#include "ui/windows/ToolsCommands.h"
#include "ui/input/TypedChars.h"
#include "ui/commands/CommandEnabling.h"
#include "ui/commands/CommandManager.h"
#include "program/DocDispatcher.h"
#include "program/ProgramServices.h"
#include "program/SaveCommands.h"
#include "program/Templates.h"
#include "platform/base/Locale.h"
#include "language/DocumentSpelling.h"
#include "language/SpellcheckManager.h"
#include "language/SpellcheckerDownload.h"
#include "core/HelpManager.h"

namespace qm {

namespace {

constexpr std::int32_t kCmdBackupOptions = 123;
constexpr std::int32_t kCmdPrintPreview = 290;
constexpr std::int32_t kCmdHorizontalRuler = 6060;
constexpr std::int32_t kCmdVerticalRuler = 6065;
constexpr std::int32_t kCmdShowToolbars = 6071;
constexpr std::int32_t kCmdAutoHideToolbars = 6072;
constexpr std::int32_t kCmdToolBands = 6078;
constexpr std::int32_t kCmdClassicToolbars = 6079;
constexpr std::int32_t kCmdBoards = 6500;
// The first of three consecutive commands, addressed as this number plus the board side: 6505 for
// left, 6506 for right and 6507 for both.
constexpr std::int32_t kCmdBoardsLeft = 6505;
constexpr std::int32_t kCmdAutoColorMode = 8139;
// The mode index is added to this number, so index 1, the dark mode, gives 8141.
constexpr std::int32_t kCmdLightColorMode = 8140;

constexpr std::int32_t kDocBarHideForSingle = 1 << 8;  // [View] Flags
constexpr std::int32_t kEditVededOrar = 1 << 12;      // [Edit] Flags
constexpr std::int32_t kTypingAnimation = 1 << 13;    // [General] FlagsDOff
constexpr std::int32_t kAutomaticBackups = 1 << 4;    // [LoadSave] Flags

// Sizes are in unscaled units that ScaleByUIFont converts. The form is 175 + 460 = 635 units wide.
constexpr int kSideWidth = 175;
constexpr int kTitleWidth = 460;
constexpr int kTitleHeight = 45;
constexpr int kPanelHeight = 300;
// The number of open documents, the user's own included, up to which OpenDemoDocuments fills the
// program.
constexpr int kDemoDocumentCount = 10;
constexpr QColor kNavy(0, 0, 128);
constexpr std::string_view kMorePersonalizationText =
    "For more personalization options, please use the \"View\" and \"Tools\" commands of the "
    "main menu. You can also right-click various GUI elements for additional settings.";

// Kept as a part of the program state, so code outside the form can ask PersonalizeWizardOpen
// without having a pointer to it.
struct TWizardOpen {
  bool open = false;
};

// The position in this table is the page number that BuildPages, EnterPage and DemoTick use as a
// literal, so moving an entry means changing those as well. A help topic of 0 hides the "More
// Info" button on that page.
constexpr std::array<TPersonalizePageInfo, kPersonalizePageCount> kPages = {{
    {"Toolbars style", 223000},
    {"Toolbar buttons", 0},
    {"Document Bar", 223100},
    {"Toolbars autohide", 0},
    {"The Rorizuz Oziva", 222100},
    {"Colors", 0},
    {"Rulers", 223200},
    {"Document text", 0},
    {"Backup Files", 31000},
}};

// These languages become the rows of the spellchecker list, in this order. An installed language
// that is missing here gets no row, so FinishSpellcheckers cannot remove it.
constexpr std::array<std::int32_t, 30> kSpellLanguages = {
    0x402, 0x405, 0x406, 0x413, 0x409, 0x809, 0x425, 0x40C, 0x407, 0x408,
    0x40E, 0x83C, 0x410, 0x476, 0x426, 0x427, 0x414, 0x814, 0x415, 0x416,
    0x816, 0x419, 0x41A, 0xC1A, 0x41B, 0x424, 0x40A, 0x41D, 0x41F, 0x422};

bool HasBit(std::int32_t flags, std::int32_t bit) { return (flags & bit) != 0; }
// Changes one bit and leaves the others: clearing 1 << 8 in 0x1100 gives 0x1000.
void SetBit(std::int32_t& flags, std::int32_t bit, bool on) { flags = on ? flags | bit : flags & ~bit; }

// Gives the settings themselves and not a copy; a write through it changes the running program's
// options immediately.
TGlobalDynamicOptions& Live() { return GetConfigMan().Options(); }

QString Qs(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Calls a service that the step cannot do without. An unset one throws an error naming it, which
// RunSafely shows to the user and End holds back until its cleanup is finished. Services that may
// be absent are tested by the caller instead.
template <typename Service, typename... Args>
auto Need(const Service& service, const char* name, Args&&... args) {
  if (!service) throw EInternalError(std::string("the personalization wizard lacks ") + name);
  return service(std::forward<Args>(args)...);
}

// A box painted by the wizard.
class TPaintBox final : public QWidget {
 public:
  TPaintBox(std::function<void(QWidget&)> paint, QWidget* parent)
      : QWidget(parent), paint_(std::move(paint)) {}

 protected:
  void paintEvent(QPaintEvent*) override { paint_(*this); }

 private:
  // Called for each paint event with the box itself. The callbacks capture the form, which is the
  // parent of its boxes and so outlives them.
  std::function<void(QWidget&)> paint_;
};

// The position is relative to the parent and unscaled. Radio buttons under the same parent exclude
// one another, so each independent choice needs a parent of its own, such as a group box or a
// panel.
QRadioButton* RadioAt(const char* caption, const char* name, QWidget* parent, int x, int y,
                    int width = 200) {
  auto* button = new QRadioButton(QString::fromUtf8(caption), parent);
  button->setObjectName(QString::fromUtf8(name));
  button->setGeometry(ScaleByUIFont(x), ScaleByUIFont(y), ScaleByUIFont(width), ScaleByUIFont(20));
  return button;
}

QCheckBox* CheckBoxAt(const char* caption, const char* name, QWidget* parent, int x, int y,
                 int width = 420) {
  auto* box = new QCheckBox(QString::fromUtf8(caption), parent);
  box->setObjectName(QString::fromUtf8(name));
  box->setGeometry(ScaleByUIFont(x), ScaleByUIFont(y), ScaleByUIFont(width), ScaleByUIFont(20));
  return box;
}

// The controls under a "Show ..." box, shown only while it is on.
QWidget* ShownPartPanel(QWidget* page, const char* name, int height) {
  auto* panel = new QWidget(page);
  panel->setObjectName(QString::fromUtf8(name));
  // Indented and placed below the "Show ..." box, whose top is at 20. As a separate parent the
  // panel also keeps its radio buttons in a group of their own.
  panel->setGeometry(ScaleByUIFont(40), ScaleByUIFont(48), ScaleByUIFont(400),
                     ScaleByUIFont(height));
  return panel;
}

// Leaves a button that is already right untouched. Qt does not uncheck the checked button of an
// exclusive group, so when Refresh moves a choice, it is ticking the new button that clears the
// old one.
void SetChecked(QAbstractButton& button, bool on) {
  if (button.isChecked() != on) button.setChecked(on);
}

}  // namespace

// The page must lie between 0 and kPersonalizePageCount - 1, as the index is not checked.
const TPersonalizePageInfo& PersonalizePage(int page) {
  return kPages[static_cast<std::size_t>(page)];
}

const std::array<std::int32_t, 30>& PersonalizeSpellLanguages() { return kSpellLanguages; }

void SetPersonalizeServices(TPersonalizeServices services) {
  PersonalizeServices() = std::move(services);
}
// The table lives in the program state. The form holds a reference to it, so a service replaced
// while the wizard is open takes effect at its next use.
TPersonalizeServices& PersonalizeServices() { return ProgramState().Part<TPersonalizeServices>(); }

bool PersonalizeWizardOpen() { return ProgramState().Part<TWizardOpen>().open; }

// Reads the format of the first character of the first paragraph. A document without paragraphs
// gives a default TStartFont, and a font reference that is not registered leaves the name as that
// default has it.
TStartFont StartFontOf(TDoc& document) {
  if (document.ParCount() == 0) return {};
  const TFontFormat format = CharFormatAt(document.Par(0), 0);
  TStartFont font;
  if (const TRegFont* registered = RegFontByRef(format[kCharFont])) font.name = registered->name;
  font.halfPoints = format[kCharSize];
  return font;
}

// Starts from a format in which everything is undefined, so the command changes just the fields
// set here. An empty name or a size of 0 leaves that property of the text alone. Sizes are in half
// points: 24 stands for 12 pt.
void ApplyFontToMainText(TDoc& document, const std::u16string& name, std::int32_t halfPoints) {
  TFontFormat change = AllUndefinedCharFormat();
  // The document stores a reference to a font and not its name, so a name that is not yet
  // registered is added first.
  if (!name.empty()) change[kCharFont] = static_cast<std::int32_t>(FindOrAddFont(name).ref);
  if (halfPoints > 0) change[kCharSize] = halfPoints;
  const TDocRange whole = MainTextRange(document);
  TCompoundFragment fragment;
  fragment.SetRange(whole.start.paragraph, whole.start.offset, whole.end.paragraph,
                    whole.end.offset);
  // The command receives pointers to the local fragment and format, so both must stay alive until
  // it returns.
  PerformCommand(document, dcFormatFont, &fragment, 0, PointerArg(&change), 0);
}

// Draws with fractions of the side, so the picture keeps its proportions at any scale of the user
// interface.
QImage PersonalizePicture(int side) {
  QImage image(side, side, QImage::Format_RGB32);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  QLinearGradient sky(0, 0, 0, side);
  sky.setColorAt(0, QColor(70, 110, 200));
  sky.setColorAt(1, QColor(150, 190, 240));
  painter.fillRect(image.rect(), sky);
  // A sheet of paper with lines of text and a pen writing on it.
  const QRectF sheet(side * 0.22, side * 0.16, side * 0.52, side * 0.68);
  painter.setPen(Qt::NoPen);
  // The shadow is painted first, so that the sheet covers all of it but the strip at the right and
  // bottom.
  painter.setBrush(QColor(0, 0, 0, 60));
  painter.drawRect(sheet.translated(side * 0.03, side * 0.03));
  painter.setBrush(Qt::white);
  painter.drawRect(sheet);
  // The line width never drops below one pixel: a side of 180 gives 2, while a side of 45 would
  // give 0.5 and gets 1.
  painter.setPen(QPen(QColor(120, 130, 160), std::max(1.0, side / 90.0)));
  for (int line = 0; line < 8; ++line) {
    const double y = sheet.top() + sheet.height() * (0.12 + line * 0.1);
    // The fourth and the eighth line are short, like the last lines of two paragraphs.
    const double end = line % 4 == 3 ? 0.55 : 0.86;
    painter.drawLine(QPointF(sheet.left() + sheet.width() * 0.12, y),
                     QPointF(sheet.left() + sheet.width() * end, y));
  }
  QPainterPath pen;
  pen.moveTo(side * 0.60, side * 0.78);
  pen.lineTo(side * 0.86, side * 0.30);
  pen.lineTo(side * 0.92, side * 0.34);
  pen.lineTo(side * 0.66, side * 0.82);
  pen.closeSubpath();
  painter.setPen(QPen(QColor(40, 40, 60), std::max(1.0, side / 120.0)));
  painter.setBrush(QColor(230, 160, 40));
  painter.drawPath(pen);
  painter.setBrush(QColor(40, 40, 60));
  painter.drawPolygon(QPolygonF({QPointF(side * 0.60, side * 0.78), QPointF(side * 0.66, side * 0.82),
                                 QPointF(side * 0.58, side * 0.86)}));
  return image;
}

// ---- The form ----

TPersonalizeForm2::TPersonalizeForm2(bool firstRun, TPersonalizeServices& services, QWidget* parent)
    : TFormEx(parent), services_(services), firstRun_(firstRun) {
  setWindowTitle(QStringLiteral("Quick Personalization"));
  setObjectName(QStringLiteral("PersonalizeForm"));
  titleFont_ = QFont(QStringLiteral("Arial"));
  titleFont_.setPointSize(16);
  titleFont_.setBold(true);

  // The live settings as they were: Cancel goes back to them.
  AssignOptions(Live(), savedOptions_);
  // Colour modes, toolbar sets and ruler switches get backups of their own beside savedOptions_,
  // and RestoreAfterCancel puts each of them back separately.
  BackupColorModes();
  toolbarBackup_ = ToolbarSets();
  rulersBackup_ = GetConfigMan().ViewSwitches();
  // Stays set until RestoreTemporaryChanges clears it at the end of the wizard.
  ProgramState().Part<TWizardOpen>().open = true;
  // Must come after savedOptions_ is filled, or the 0 would be saved as the user's own value.
  // RestoreTemporaryChanges brings back the saved minutes after Finish as well as Cancel.
  Live().loadSave.autoSaveMinutes = 0;
  // A clean demonstration: no spelling marks or Veded Orar over the typing.
  SetBit(Live().general.spellcheckFlags, kSpellAsYouType, false);
  SetBit(Live().editing.flags, kEditVededOrar, false);

  if (services_.mainWindow) {
    if (QWidget* window = services_.mainWindow()) {
      // The earlier state is kept so that a window that was not maximized returns to it when the
      // wizard ends.
      mainWindowState_ = window->windowState();
      window->setWindowState(mainWindowState_ | Qt::WindowMaximized);
    }
  }
  if (ToolbarDisplay() == TToolbarDisplay::kHidden && services_.runCommand)
    services_.runCommand(kCmdShowToolbars);

  // Without a template the font boxes stay disabled and End writes no font. Otherwise
  // templateFont_ remains the starting value that End compares with the user's choice.
  if (services_.loadDefaultTemplate) template_ = services_.loadDefaultTemplate();
  if (template_) templateFont_ = StartFontOf(*template_);
  chosenFont_ = templateFont_;
  if (services_.installedSpellcheckers) installedLanguages_ = services_.installedSpellcheckers();

  // Comes after the template, the chosen font and the installed languages are known, because the
  // font boxes and the spellchecker list are filled from them.
  BuildPages();
  connect(&demoTimer_, &QTimer::timeout, this,
          [this] { DemoTick(QDateTime::currentMSecsSinceEpoch()); });
  // Ticks arrive every 50 ms on all pages; DemoTick decides whether one of them types a character.
  demoTimer_.start(50);
  EnterPage();
  Refresh();
}

TPersonalizeForm2::~TPersonalizeForm2() {
  // A form freed without ending (an exception) still gives the program back.
  if (!ended_) {
    // End rethrows the first failure it met, and an exception that leaves a destructor would
    // terminate the program.
    try {
      End(false);
    } catch (...) {
    }
  }
}

// The pages all cover the same rectangle beside the picture and below the title. Refresh makes the
// current one visible and hides the others.
QWidget* TPersonalizeForm2::NewPanel(int page) {
  auto* panel = new QWidget(this);
  panel->setObjectName(QStringLiteral("Page%1").arg(page));
  panel->setGeometry(ScaleByUIFont(kSideWidth), ScaleByUIFont(kTitleHeight),
                     ScaleByUIFont(kTitleWidth), ScaleByUIFont(kPanelHeight));
  panels_[static_cast<std::size_t>(page)] = panel;
  return panel;
}

// Buttons and check boxes are connected by clicked, which setChecked does not send, so Refresh can
// set them freely. Combo boxes report changes made by code too, and their handlers therefore test
// refreshing_.
void TPersonalizeForm2::BuildPages() {
  const auto s = [](int n) { return ScaleByUIFont(n); };
  side_ = new TPaintBox([this](QWidget& box) { PaintSide(box); }, this);
  side_->setObjectName(QStringLiteral("PaintBoxL"));
  title_ = new TPaintBox([this](QWidget& box) { PaintTitle(box); }, this);
  title_->setObjectName(QStringLiteral("PaintBoxT"));
  title_->setGeometry(s(kSideWidth), 0, s(kTitleWidth), s(kTitleHeight));

  // Page 0: the toolbar style.
  QWidget* page = NewPanel(0);
  toolBand_ = RadioAt("Tool ban&ds", "ToolBandBtn", page, 24, 24);
  classic_ = RadioAt("&Classic toolbars", "ClassicBtn", page, 24, 52);
  connect(toolBand_, &QRadioButton::clicked, this,
          [this] { RunSafely([this] { Need(services_.runCommand, "commands", kCmdToolBands); }); });
  connect(classic_, &QRadioButton::clicked, this, [this] {
    RunSafely([this] { Need(services_.runCommand, "commands", kCmdClassicToolbars); });
  });

  // Page 1: button size and spacing.
  page = NewPanel(1);
  auto* sizeGroup = new QGroupBox(QStringLiteral("Button size"), page);
  sizeGroup->setGeometry(s(16), s(12), s(200), s(110));
  // The position in this array is the button size that gets stored: 0 for small, 1 for normal, 2
  // for large.
  sizes_ = {RadioAt("&Small", "SmallBtn", sizeGroup, 12, 24, 170),
            RadioAt("Nor&mal", "NormalBtn", sizeGroup, 12, 50, 170),
            RadioAt("&Large", "LargeBtn", sizeGroup, 12, 76, 170)};
  // The lambdas capture size by value; a reference would point to a loop variable that is gone by
  // the time of the click.
  for (std::uint8_t size = 0; size < 3; ++size) {
    connect(sizes_[size], &QRadioButton::clicked, this,
            [this, size] { RunSafely([this, size] { SetButtonSize(size); }); });
  }
  auto* spacingGroup = new QGroupBox(QStringLiteral("Button spacing"), page);
  spacingGroup->setGeometry(s(232), s(12), s(200), s(84));
  compact_ = RadioAt("&Compact", "CompactBtn", spacingGroup, 12, 24, 170);
  uncondensed_ = RadioAt("&Uncondensed", "NoncompactBtn", spacingGroup, 12, 50, 170);
  connect(compact_, &QRadioButton::clicked, this, [this] { RunSafely([this] { SetCompact(true); }); });
  connect(uncondensed_, &QRadioButton::clicked, this,
          [this] { RunSafely([this] { SetCompact(false); }); });

  // Page 2: the Document Bar.
  page = NewPanel(2);
  docBar_ = CheckBoxAt("&Show Document Bar", "DocBarBtn", page, 24, 20);
  docBarPanel_ = ShownPartPanel(page, "DocBarPanel", 200);
  // The position in the array is the stored place, not the order on screen: 0 is embedded, though
  // that button is the lowest of the five, and 1 to 4 are top, bottom, left and right.
  docBarPlaces_ = {RadioAt("&Embedded in toolbars", "DocBarBtnE", docBarPanel_, 0, 104),
                   RadioAt("&Top", "DocBarBtnT", docBarPanel_, 0, 0),
                   RadioAt("B&ottom", "DocBarBtnB", docBarPanel_, 0, 26),
                   RadioAt("&Left", "DocBarBtnL", docBarPanel_, 0, 52),
                   RadioAt("&Right", "DocBarBTnR", docBarPanel_, 0, 78)};
  docBarHide_ = CheckBoxAt("&Hide Document Bar for single open document", "DocBarHideBtn",
                      docBarPanel_, 0, 140, 380);
  connect(docBar_, &QCheckBox::clicked, this, [this](bool on) {
    // Element 0 of documentBar tells whether the bar is shown and element 1 where it is. The
    // setting is written first and the window is then asked to follow it.
    Live().view.documentBar[0] = on ? 1 : 0;
    RunSafely([this] { Need(services_.updateUi, "a window update"); });
    Refresh();
  });
  for (std::uint8_t place = 0; place < docBarPlaces_.size(); ++place) {
    connect(docBarPlaces_[place], &QRadioButton::clicked, this, [this, place] {
      Live().view.documentBar[1] = place;
      RunSafely([this] { Need(services_.updateUi, "a window update"); });
    });
  }
  connect(docBarHide_, &QCheckBox::clicked, this, [this](bool on) {
    SetBit(Live().view.flags, kDocBarHideForSingle, on);
    RunSafely([this] { Need(services_.updateUi, "a window update"); });
  });

  // Page 3: toolbar auto-hide.
  page = NewPanel(3);
  autoHide_ = CheckBoxAt("Enable toolbar auto&hide", "AutohideBtn", page, 24, 24);
  // Unticking runs the command that shows the toolbars, so leaving auto-hide makes them
  // permanently visible.
  connect(autoHide_, &QCheckBox::clicked, this, [this](bool on) {
    RunSafely([this, on] {
      Need(services_.runCommand, "commands", on ? kCmdAutoHideToolbars : kCmdShowToolbars);
    });
  });

  // Page 4: the boards.
  page = NewPanel(4);
  boards_ = CheckBoxAt("&Show Rorizuz Oziva", "CBoardBtn", page, 24, 20);
  boardsPanel_ = ShownPartPanel(page, "CBoardPanel", 100);
  boardSides_ = {RadioAt("&Left", "CBoardBtnL", boardsPanel_, 0, 0),
                 RadioAt("&Right", "CBoardBtnR", boardsPanel_, 0, 26),
                 RadioAt("L&eft && Right", "CBoardBtnLR", boardsPanel_, 0, 52)};
  // The handler ignores the new tick and runs the command. Refresh then sets the box from the
  // actual board state, so a command that fails leaves no wrong tick behind.
  connect(boards_, &QCheckBox::clicked, this, [this] {
    RunSafely([this] { Need(services_.runCommand, "commands", kCmdBoards); });
  });
  for (int side = 0; side < 3; ++side) {
    connect(boardSides_[static_cast<std::size_t>(side)], &QRadioButton::clicked, this,
            [this, side] {
              RunSafely([this, side] { Need(services_.runCommand, "commands", kCmdBoardsLeft + side); });
            });
  }

  // Page 5: colours.
  page = NewPanel(5);
  auto* modeLabel = new QLabel(QStringLiteral("Color &mode:"), page);
  modeLabel->setGeometry(s(24), s(20), s(160), s(22));
  colorMode_ = new QComboBox(page);
  colorMode_->setObjectName(QStringLiteral("ColModeCmbBx"));
  // The order of the items must match the modes in ColorModeSettings, as the row is used directly
  // as the index of the mode.
  colorMode_->addItems({QStringLiteral("Light"), QStringLiteral("Dark"), QStringLiteral("Custom")});
  colorMode_->setGeometry(s(190), s(20), s(160), s(22));
  modeLabel->setBuddy(colorMode_);
  autoColorMode_ = CheckBoxAt("Switch between light and dark &automatically", "AutoColModeChkBx", page,
                         190, 48, 260);
  // Following the system makes sense just where the system reports its theme, so the box is hidden
  // elsewhere.
  autoColorMode_->setVisible(CommandContext().SystemReportsTheme());
  auto* presetLabel = new QLabel(QStringLiteral("Document color &preset:"), page);
  presetLabel->setGeometry(s(24), s(80), s(160), s(22));
  colorPreset_ = new QComboBox(page);
  colorPreset_->setObjectName(QStringLiteral("ColSchemeCmbBx"));
  // ChooseColorPreset builds the same list again and looks the row up in it, so the items must
  // keep that order.
  for (const auto& [name, scheme] : BuildColorSchemeList()) colorPreset_->addItem(Qs(name));
  colorPreset_->setGeometry(s(190), s(80), s(160), s(22));
  presetLabel->setBuddy(colorPreset_);
  // The boxes act on every change the user makes, by the list or by typing.
  connect(colorMode_, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (!refreshing_ && index >= 0) RunSafely([this, index] { ChooseColorMode(index); });
  });
  connect(autoColorMode_, &QCheckBox::clicked, this, [this](bool on) {
    RunSafely([this, on] {
      // Turning the automatic switch off pins the mode that is active at that moment: with index 0
      // the command is 8140.
      Need(services_.runCommand, "commands",
           on ? kCmdAutoColorMode : kCmdLightColorMode + ColorModeSettings().activeIndex);
    });
  });
  connect(colorPreset_, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (!refreshing_ && index >= 0) RunSafely([this, index] { ChooseColorPreset(index); });
  });

  // Page 6: rulers.
  page = NewPanel(6);
  rulers_ = CheckBoxAt("&Show the rulers", "RulerBtn", page, 24, 24);
  // The middle state stands for exactly one visible ruler. ClickRulers works out the new state
  // itself, so the order in which Qt steps through the three states does not matter.
  rulers_->setTristate(true);
  connect(rulers_, &QCheckBox::clicked, this, [this] { RunSafely([this] { ClickRulers(); }); });

  // Page 7: the text of new documents.
  page = NewPanel(7);
  auto* fontLabel = new QLabel(QStringLiteral("Typeface && font size for new documents:"), page);
  fontLabel->setGeometry(s(16), s(8), s(420), s(20));
  font_ = new QComboBox(page);
  font_->setObjectName(QStringLiteral("FntBx"));
  // A name can be typed as well as picked.
  font_->setEditable(true);
  // A typed name must not become a new row of the list.
  font_->setInsertPolicy(QComboBox::NoInsert);
  for (const TRegFont* registered : FontManager().GetFontNames())
    font_->addItem(QString::fromStdU16String(registered->name));
  // The template may use a font that is not registered here. Without a row of its own it could not
  // be shown as the current choice.
  if (!chosenFont_.name.empty() && font_->findText(QString::fromStdU16String(chosenFont_.name)) < 0)
    font_->addItem(QString::fromStdU16String(chosenFont_.name));
  font_->setGeometry(s(16), s(30), s(250), s(24));
  fontLabel->setBuddy(font_);
  fontSize_ = new QComboBox(page);
  fontSize_->setObjectName(QStringLiteral("FntSzBx"));
  // The text shows points and the item data keeps half points, so an entry of 24 reads "12 pt" and
  // ChooseFont gets 24 back.
  for (const std::int32_t halfPoints : kPersonalizeFontSizes)
    fontSize_->addItem(QStringLiteral("%1 pt").arg(halfPoints / 2), halfPoints);
  fontSize_->setGeometry(s(276), s(30), s(80), s(24));
  font_->setEnabled(template_ != nullptr);
  fontSize_->setEnabled(template_ != nullptr);
  // The search ignores case, so typing "arial" picks the row "Arial", and the change of row then
  // runs ChooseFont. A name that matches no row leaves the row as it is.
  connect(font_->lineEdit(), &QLineEdit::editingFinished, this, [this] {
    const int row = font_->findText(font_->currentText(), Qt::MatchFixedString);
    if (row >= 0 && row != font_->currentIndex()) font_->setCurrentIndex(row);
  });
  // Connected once both boxes are filled, or adding the first row would overwrite the font read
  // from the template.
  for (QComboBox* box : {font_, fontSize_}) {
    connect(box, &QComboBox::currentIndexChanged, this, [this] {
      if (!refreshing_) RunSafely([this] { ChooseFont(); });
    });
  }
  // Typing sounds need a sound output this system does not offer.
  sound_ = CheckBoxAt("&Play typewriter sounds when I type text in Quilmere:", "SoundBx", page, 16, 64,
                 320);
  sound_->setEnabled(false);
  typewriter_ = new QComboBox(page);
  typewriter_->setObjectName(QStringLiteral("TWBox"));
  typewriter_->setGeometry(s(340), s(62), s(100), s(24));
  typewriter_->setEnabled(false);
  animation_ = CheckBoxAt("Text typing &animation", "InsCharAnimBx", page, 16, 92, 250);
  connect(animation_, &QCheckBox::clicked, this,
          [](bool on) { SetBit(Live().general.flagsDefaultOff, kTypingAnimation, on); });
  caretOptions_ = new QPushButton(QStringLiteral("Text &Cursor Options..."), page);
  caretOptions_->setObjectName(QStringLiteral("CaretOptBtn"));
  caretOptions_->setGeometry(s(276), s(90), s(164), s(24));
  connect(caretOptions_, &QPushButton::clicked, this,
          [this] { RunSafely([this] { Need(services_.editCaretOptions, "the caret dialog"); }); });
  auto* spellLabel = new QLabel(QStringLiteral("Spellcheckers you may need:"), page);
  spellLabel->setGeometry(s(16), s(124), s(420), s(20));
  spellList_ = new QListWidget(page);
  spellList_->setObjectName(QStringLiteral("SpellLstBx"));
  spellList_->setGeometry(s(16), s(146), s(424), s(148));
  spellLabel->setBuddy(spellList_);
  // Without the service the value is 0, which is no entry of the list, so no row is treated as the
  // user's language.
  const std::int32_t userLanguage =
      services_.userLanguage ? NormalizeLangId(services_.userLanguage()) : 0;
  int userRow = -1;
  for (const std::int32_t language : kSpellLanguages) {
    auto* item = new QListWidgetItem(QString::fromStdString(GetLanguageName(language)), spellList_);
    item->setData(Qt::UserRole, language);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    const bool installed = std::find(installedLanguages_.begin(), installedLanguages_.end(),
                                     language) != installedLanguages_.end();
    // The user's language is ticked even when its spellchecker is not installed, so finishing
    // without touching the list requests its download.
    if (language == userLanguage) userRow = spellList_->row(item);
    item->setCheckState(installed || language == userLanguage ? Qt::Checked : Qt::Unchecked);
  }
  if (userRow >= 0) {
    spellList_->setCurrentRow(userRow);
    // Two rows above the user's language stay in view: row 5 puts row 3 at the top, and rows 0 to
    // 2 start the list at 0.
    spellList_->scrollToItem(spellList_->item(std::max(0, userRow - 2)),
                             QAbstractItemView::PositionAtTop);
  }

  // Page 8: backups.
  page = NewPanel(8);
  backup_ = CheckBoxAt("&Enable automatic creation of Backup Files", "BackupBtn1", page, 24, 24);
  backupCustomize_ = new QPushButton(QStringLiteral("&Customize..."), page);
  backupCustomize_->setObjectName(QStringLiteral("BackupBtn2"));
  backupCustomize_->setGeometry(s(40), s(54), s(110), s(24));
  connect(backup_, &QCheckBox::clicked, this, [this](bool on) {
    SetBit(Live().loadSave.flags, kAutomaticBackups, on);
    Refresh();
  });
  connect(backupCustomize_, &QPushButton::clicked, this, [this] {
    RunSafely([this] { Need(services_.runCommand, "commands", kCmdBackupOptions); });
  });

  // The button row.
  const int rowTop = s(kTitleHeight + kPanelHeight + 10);
  const int buttonHeight = s(24);
  info_ = new QPushButton(QStringLiteral("More &Info..."), this);
  info_->setObjectName(QStringLiteral("InfoBtn"));
  info_->setGeometry(s(kSideWidth + 10), rowTop, s(100), buttonHeight);
  back_ = new QPushButton(QStringLiteral("< &Back"), this);
  back_->setObjectName(QStringLiteral("BackBtn"));
  // The three buttons are placed from the right edge at 635: Back starts at 365, Next at 453 and
  // Cancel at 543. With a width of 84 units Cancel ends 8 units before the edge.
  back_->setGeometry(s(kSideWidth + kTitleWidth - 270), rowTop, s(84), buttonHeight);
  next_ = new QPushButton(QStringLiteral("&Next >"), this);
  next_->setObjectName(QStringLiteral("NextBtn"));
  next_->setGeometry(s(kSideWidth + kTitleWidth - 182), rowTop, s(84), buttonHeight);
  // As the default button it lets Enter lead through the pages.
  next_->setDefault(true);
  cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
  cancel_->setObjectName(QStringLiteral("CancelBtn"));
  cancel_->setGeometry(s(kSideWidth + kTitleWidth - 92), rowTop, s(84), buttonHeight);
  connect(info_, &QPushButton::clicked, this, [this] {
    // The page is looked up at the click, because this one button serves all pages.
    RunSafely([this] { Need(services_.showHelp, "help", PersonalizePage(CurrentPage()).helpTopic); });
  });
  connect(back_, &QPushButton::clicked, this, [this] { GoBack(); });
  connect(next_, &QPushButton::clicked, this, [this] { GoNext(); });
  connect(cancel_, &QPushButton::clicked, this, [this] { AskCancel(); });

  // The side picture takes the whole height, button row included, so it is placed once that height
  // is known.
  const int height = rowTop + buttonHeight + s(10);
  side_->setGeometry(0, 0, s(kSideWidth), height);
  setFixedSize(s(kSideWidth + kTitleWidth), height);
}

// A failing command must not leave the wizard half way: the user hears of it
// and the wizard stays usable.
void TPersonalizeForm2::RunSafely(const std::function<void()>& action) {
  try {
    action();
  } catch (const std::exception& error) {
    UserInterface().MessageBox(error.what(), TMsgKind::kError, kBtnOK);
  }
  // Runs after a failure too, so a control the user has just clicked falls back to what the
  // settings really say. If the action has ended the wizard, Refresh does nothing.
  Refresh();
}

// The new size is stored and marked as changed before the toolbars are rebuilt. Run it through
// RunSafely, as a missing service throws.
void TPersonalizeForm2::SetButtonSize(std::uint8_t size) {
  TToolbarSettings& settings = ActiveToolbarSettings();
  settings.buttonSize = size;
  settings.changed = true;
  Need(services_.rebuildToolbars, "the toolbars");
}

void TPersonalizeForm2::SetCompact(bool compact) {
  TToolbarSettings& settings = ActiveToolbarSettings();
  settings.compactButtonSpacing = compact;
  settings.changed = true;
  Need(services_.rebuildToolbars, "the toolbars");
}

void TPersonalizeForm2::ClickRulers() {
  // The box's new state: on unless both rulers were on.
  const TViewSwitches& now = GetConfigMan().ViewSwitches();
  // With just one ruler visible a click shows the other as well; with both visible it hides both.
  // For horizontal on and vertical off the result is on, so the first test runs nothing and the
  // second switches the vertical ruler.
  const bool on = !(now.horizontalRuler && now.verticalRuler);
  if (on != now.horizontalRuler) Need(services_.runCommand, "commands", kCmdHorizontalRuler);
  // Reads the switches again, since the first command may have changed them.
  if (on != GetConfigMan().ViewSwitches().verticalRuler)
    Need(services_.runCommand, "commands", kCmdVerticalRuler);
}

void TPersonalizeForm2::ChooseColorMode(int index) {
  TColorModeSettings& modes = ColorModeSettings();
  // Choosing a mode by hand ends the following of the system, which could otherwise replace the
  // choice.
  modes.followSystem = false;
  modes.activeIndex = index;
  ActivateColorMode(modes.modes[static_cast<std::size_t>(index)]);
  RefreshGuiColors();
}

void TPersonalizeForm2::ChooseColorPreset(int index) {
  const auto presets = BuildColorSchemeList();
  // The row comes from a list built earlier, so it is checked against the one built now.
  if (index < 0 || index >= static_cast<int>(presets.size())) return;
  TColorModeSettings& modes = ColorModeSettings();
  TColorMode& mode = modes.modes[static_cast<std::size_t>(modes.activeIndex)];
  // The preset replaces the scheme of the active mode and leaves the other modes as they are. On
  // Cancel RestoreColorModes takes it back.
  mode.scheme = presets[static_cast<std::size_t>(index)].second;
  ActivateColorMode(mode);
  RefreshGuiColors();
}

void TPersonalizeForm2::ChooseFont() {
  chosenFont_.name = font_->currentText().toStdU16String();
  // With no row selected the data is empty and toInt gives 0. That happens when the template's
  // size is in no row, and ApplyFontToMainText then leaves the size of the text alone.
  chosenFont_.halfPoints = fontSize_->currentData().toInt();
  TDoc* document = services_.activeDocument ? services_.activeDocument() : nullptr;
  // The user's own documents must not be reformatted. The choice is remembered even so, and End
  // uses it for the template.
  if (!document || std::find(opened_.begin(), opened_.end(), document) == opened_.end()) return;
  ApplyFontToMainText(*document, chosenFont_.name, chosenFont_.halfPoints);
}

void TPersonalizeForm2::OpenDemoDocuments(bool forTyping) {
  const std::size_t openedBefore = opened_.size();
  // The user's documents count too: with 3 open, 7 are added. When 10 or more are already open,
  // the typing page still gets one document that belongs to the wizard. A null from newDocument
  // ends the loop, which would otherwise never reach its number.
  while (Need(services_.openDocumentCount, "the document count") < kDemoDocumentCount ||
         (forTyping && opened_.empty())) {
    TDoc* document = Need(services_.newDocument, "new documents");
    if (!document) break;
    opened_.push_back(document);
  }
  if (forTyping && opened_.size() > openedBefore) {
    typingDocument_ = opened_.back();
    if (!chosenFont_.name.empty())
      ApplyFontToMainText(*typingDocument_, chosenFont_.name, chosenFont_.halfPoints);
  }
}

void TPersonalizeForm2::EnterPage() {
  const int page = CurrentPage();
  // The Document Bar and the document text are best shown with documents open. RunSafely reports a
  // failure to open them and the page appears all the same.
  if (page == 2 || page == 7) RunSafely([this, page] { OpenDemoDocuments(page == 7); });
  if (page == 7 && font_->isEnabled()) font_->setFocus();
  // Makes the time since the last step huge, so the next tick that may type does so without
  // waiting.
  lastStep_ = 0;
}

void TPersonalizeForm2::UndoDemoTyping() {
  if (!typingDocument_ || typedChars_ == 0) return;
  // Undoing everything can also take back the font that was applied to the document, which is why
  // the chosen font is set again below.
  typingDocument_->UndoAll();
  typedChars_ = 0;
  if (!chosenFont_.name.empty())
    ApplyFontToMainText(*typingDocument_, chosenFont_.name, chosenFont_.halfPoints);
}

// Types at most one character of the demonstration for a tick. The current time is passed in, so
// the pace depends on the argument and not on a clock read here.
void TPersonalizeForm2::DemoTick(std::int64_t now) {
  if (ended_ || CurrentPage() != 7 || !typingDocument_) return;
  // A new limit between 100 and 799 ms is drawn at each tick. A tick 300 ms after the last
  // character types if the limit drawn is 300 or less, which gives an uneven rhythm like that of a
  // person.
  const std::int64_t wait = std::uniform_int_distribution<int>(100, 799)(random_);
  if (now - lastStep_ < wait) return;
  lastStep_ = now;
  // Only a document the wizard opened is typed into.
  TDoc* active = services_.activeDocument ? services_.activeDocument() : nullptr;
  // If another document is active, the demonstration pauses until its own document is active
  // again.
  if (active != typingDocument_) return;
  try {
    // Once the whole text is there it is undone and typed again from the start. This also keeps
    // the index below within the text, because UndoDemoTyping sets typedChars_ to 0.
    if (typedChars_ >= static_cast<int>(kPersonalizeDemoText.size())) UndoDemoTyping();
    Need(services_.typeChar, "typing", *typingDocument_,
         kPersonalizeDemoText[static_cast<std::size_t>(typedChars_)]);
    // Counted after the call has succeeded, so typedChars_ never includes a character that failed.
    ++typedChars_;
  } catch (const std::exception& error) {
    // A demonstration that fails stops rather than repeating its error.
    typingDocument_ = nullptr;
    UserInterface().MessageBox(error.what(), TMsgKind::kError, kBtnOK);
  }
}

void TPersonalizeForm2::GoNext() {
  // Steps count from 0, so on the last page step_ is 8 and 8 + 1 reaches the count of 9: the
  // button then finishes the wizard.
  if (step_ + 1 >= kPersonalizePageCount) {
    End(true);
    return;
  }
  // The demonstration is taken back while its page is still current, so no typed text stays behind
  // in the document on other pages.
  UndoDemoTyping();
  ++step_;
  EnterPage();
  Refresh();
}

void TPersonalizeForm2::GoBack() {
  if (step_ == 0) return;
  UndoDemoTyping();
  --step_;
  EnterPage();
  Refresh();
}

// Returns true when the wizard has ended and false when the user chose to stay. closeEvent relies
// on this to decide whether the window may close.
bool TPersonalizeForm2::AskCancel() {
  std::string question = UiText(kTxtSureWantCancelPersonalization);
  if (firstRun_) question += UiText(kTxtCaseDefaultSettingsUsed);
  if (UserInterface().MessageBox(question, TMsgKind::kConfirmation, kBtnYes | kBtnNo) !=
      kResultYes)
    return false;
  End(false);
  return true;
}

void TPersonalizeForm2::Refresh() {
  // Setting a combo box below can call a handler that leads back here, so a nested call returns at
  // once. After the end the controls no longer matter.
  if (refreshing_ || ended_) return;
  refreshing_ = true;
  const int page = CurrentPage();
  for (int n = 0; n < kPersonalizePageCount; ++n)
    panels_[static_cast<std::size_t>(n)]->setVisible(n == page);
  // Without the commandEnabled service a command counts as available.
  const auto enabled = [this](std::int32_t command) {
    return !services_.commandEnabled || services_.commandEnabled(command);
  };

  const TToolbarSettings& bars = ActiveToolbarSettings();
  // A toolbar set other than the tool bands is shown as classic, so one of the two buttons is
  // ticked in any case.
  SetChecked(*toolBand_, bars.setNumber == kToolBandsSet);
  SetChecked(*classic_, bars.setNumber != kToolBandsSet);
  for (std::uint8_t size = 0; size < 3; ++size) SetChecked(*sizes_[size], bars.buttonSize == size);
  SetChecked(*compact_, bars.compactButtonSpacing);
  SetChecked(*uncondensed_, !bars.compactButtonSpacing);

  const TViewOptions& view = Live().view;
  const bool documentBarAvailable = CommandContext().Offers(TProgramTool::kDocumentBar);
  docBar_->setEnabled(documentBarAvailable);
  docBarPanel_->setEnabled(documentBarAvailable);
  SetChecked(*docBar_, view.documentBar[0] != 0);
  // The details are hidden together with the bar, and the handler of the box calls Refresh to make
  // that happen at the click.
  docBarPanel_->setVisible(view.documentBar[0] != 0);
  for (std::size_t place = 0; place < docBarPlaces_.size(); ++place)
    SetChecked(*docBarPlaces_[place], view.documentBar[1] == place);
  SetChecked(*docBarHide_, HasBit(view.flags, kDocBarHideForSingle));

  SetChecked(*autoHide_, ToolbarDisplay() == TToolbarDisplay::kAutoHidden);

  TViewOptions& liveView = Live().view;
  const TControlBoardState boards(liveView);
  const bool boardsAvailable = enabled(kCmdBoards);
  boards_->setEnabled(boardsAvailable);
  boardsPanel_->setEnabled(boardsAvailable);
  SetChecked(*boards_, boards.Visible());
  boardsPanel_->setVisible(boards.Visible());
  // The modes are numbered like the buttons and like the commands counted from kCmdBoardsLeft, so
  // one index serves all three.
  for (int side = 0; side < 3; ++side)
    SetChecked(*boardSides_[static_cast<std::size_t>(side)], static_cast<int>(boards.Mode()) == side);

  const TColorModeSettings& modes = ColorModeSettings();
  colorMode_->setCurrentIndex(modes.activeIndex);
  SetChecked(*autoColorMode_, modes.followSystem);
  const TColorMode& current = modes.modes[static_cast<std::size_t>(modes.activeIndex)];
  // A scheme that matches no preset leaves -1, which shows the box with nothing selected. If two
  // presets were equal, the first would be shown.
  int preset = -1;
  const auto presets = BuildColorSchemeList();
  for (std::size_t n = 0; n < presets.size(); ++n) {
    if (SameColorScheme(presets[n].second, current.scheme)) {
      preset = static_cast<int>(n);
      break;
    }
  }
  colorPreset_->setCurrentIndex(preset);

  const TViewSwitches& switches = GetConfigMan().ViewSwitches();
  rulers_->setCheckState(switches.horizontalRuler && switches.verticalRuler ? Qt::Checked
                         : switches.horizontalRuler || switches.verticalRuler
                             ? Qt::PartiallyChecked
                             : Qt::Unchecked);

  if (template_) {
    // Setting even the same row would wipe a name being typed.
    const int fontRow = font_->findText(QString::fromStdU16String(chosenFont_.name));
    if (fontRow >= 0 && fontRow != font_->currentIndex()) font_->setCurrentIndex(fontRow);
    // Unlike the font, a size without a row clears the selection, so the box does not show a size
    // that is not the chosen one.
    const int sizeRow = fontSize_->findData(chosenFont_.halfPoints);
    if (sizeRow != fontSize_->currentIndex()) fontSize_->setCurrentIndex(sizeRow);
  }
  SetChecked(*animation_, HasBit(Live().general.flagsDefaultOff, kTypingAnimation));

  const bool backups = HasBit(Live().loadSave.flags, kAutomaticBackups);
  SetChecked(*backup_, backups);
  // The backup options can be opened while backups are on and the command is available; ticking
  // the box enables the button through Refresh.
  backupCustomize_->setEnabled(backups && enabled(kCmdBackupOptions));

  info_->setVisible(PersonalizePage(page).helpTopic != 0);
  back_->setVisible(step_ > 0);
  next_->setText(step_ + 1 == kPersonalizePageCount ? QStringLiteral("&Finish")
                                                    : QStringLiteral("&Next >"));
  // The step number, the progress bar and the title are painted from the current page, so both
  // boxes need a repaint when it changes.
  side_->update();
  title_->update();
  refreshing_ = false;
}

void TPersonalizeForm2::PaintSide(QWidget& box) {
  QPainter painter(&box);
  const int width = box.width();
  const QImage picture = PersonalizePicture(width);
  // The picture is a square at the top. The space below takes the colour of its lower left pixel,
  // so the sky seems to go on.
  painter.fillRect(box.rect(), picture.pixelColor(0, picture.height() - 1));
  painter.drawImage(QRect(0, 0, width, width), picture);
  painter.fillRect(QRect(width - 1, 0, 1, box.height()), kNavy);
  painter.setFont(titleFont_);
  painter.setPen(kNavy);
  const int textHeight = painter.fontMetrics().height();
  const QString step =
      QString::fromStdString(FormatUiText(kTxtStepNofM, step_ + 1, kPersonalizePageCount));
  const int textTop = box.height() - 5 * textHeight;
  painter.drawText(QRect(0, textTop, width, textHeight), Qt::AlignHCenter | Qt::AlignVCenter, step);
  const QRect bar(width / 8, textTop + textHeight + textHeight / 10, width * 6 / 8,
                  textHeight * 8 / 10);
  painter.setPen(QColor(105, 105, 105));
  painter.setBrush(Qt::NoBrush);
  // Qt draws an outline one pixel beyond the width and height of the rectangle, hence the smaller
  // one.
  painter.drawRect(bar.adjusted(0, 0, -1, -1));
  // Multiplies before dividing, so rounding does not add up. With an inner width of 129 pixels the
  // first step fills 129 * 1 / 9 = 14, the fifth 71 and the ninth all 129.
  const int done = (bar.width() - 2) * (step_ + 1) / kPersonalizePageCount;
  painter.fillRect(QRect(bar.left() + 1, bar.top() + 1, done, bar.height() - 2),
                   QColor(123, 104, 238));
}

void TPersonalizeForm2::PaintTitle(QWidget& box) {
  QPainter painter(&box);
  painter.fillRect(box.rect(), QColor(245, 245, 245));
  painter.fillRect(QRect(0, box.height() - 1, box.width(), 1), kNavy);
  painter.setFont(titleFont_);
  painter.setPen(kNavy);
  // The gap above the text is used as the left margin too: a box 45 high with text 25 high gives
  // 10 for both.
  const int inset = (box.height() - painter.fontMetrics().height()) / 2;
  painter.drawText(QRect(inset, 0, box.width() - inset, box.height()), Qt::AlignVCenter,
                   Qs(PersonalizePage(CurrentPage()).title));
}

void TPersonalizeForm2::keyPressEvent(QKeyEvent* event) {
  // Escape is kept from the base class, so that it can end the wizard through the question alone.
  if (event->key() == Qt::Key_Escape) {
    AskCancel();
    return;
  }
  TFormEx::keyPressEvent(event);
}

void TPersonalizeForm2::closeEvent(QCloseEvent* event) {
  // The user's close asks like Cancel; the program closing (the session
  // ends, a signal) ends the wizard as cancelled without a question.
  if (!ended_ && event->spontaneous() && !AskCancel()) {
    event->ignore();
    return;
  }
  if (!ended_) {
    // Tells ExecPersonalizeWizard to leave out the closing message, which would hold up a program
    // that is shutting down.
    closedByProgram_ = true;
    End(false);
  }
  event->accept();
}

// Rulers and boards go back by commands, which are run just where the present state differs from
// the saved one. The stored settings follow, and the window and toolbars are brought in line with
// them last.
void TPersonalizeForm2::RestoreAfterCancel() {
  const TViewSwitches& now = GetConfigMan().ViewSwitches();
  if (now.horizontalRuler != rulersBackup_.horizontalRuler)
    Need(services_.runCommand, "commands", kCmdHorizontalRuler);
  if (GetConfigMan().ViewSwitches().verticalRuler != rulersBackup_.verticalRuler)
    Need(services_.runCommand, "commands", kCmdVerticalRuler);
  const TBoardMode side = TControlBoardState(savedOptions_.view).Mode();
  // Must come before the options are copied back; after that the live and the saved mode would be
  // equal and the command would not run.
  if (TControlBoardState(Live().view).Mode() != side)
    Need(services_.runCommand, "commands", kCmdBoardsLeft + static_cast<int>(side));
  AssignOptions(savedOptions_, Live());
  ToolbarSets() = toolbarBackup_;
  // Reads the options restored just above, so it sets the toolbar style the user had before the
  // wizard.
  SetToolbarStyle(Live().view.toolbars[1] == kClassicToolbarsSet ? kClassicToolbarsSet
                                                                : kToolBandsSet);
  RestoreColorModes();
  RefreshGuiColors();
  if (services_.applySettings) services_.applySettings();
  if (services_.rebuildToolbars) services_.rebuildToolbars();
}

// Runs after Finish as well as Cancel and resets what the wizard changed for its own sake. The
// user's choices on the pages are not touched.
void TPersonalizeForm2::RestoreTemporaryChanges() {
  TGlobalDynamicOptions& live = Live();
  live.misc.newDocumentIndex = savedOptions_.misc.newDocumentIndex;
  live.misc.viewMode = savedOptions_.misc.viewMode;
  live.editing.preferredCursorPosition = savedOptions_.editing.preferredCursorPosition;
  // Puts back this one bit and not the whole field, so the other editing flags keep their present
  // values.
  SetBit(live.editing.flags, kEditVededOrar, HasBit(savedOptions_.editing.flags, kEditVededOrar));
  live.general.spellcheckFlags = savedOptions_.general.spellcheckFlags;
  live.loadSave.autoSaveMinutes = savedOptions_.loadSave.autoSaveMinutes;
  if (services_.mainWindow) {
    if (QWidget* window = services_.mainWindow()) window->setWindowState(mainWindowState_);
  }
  ProgramState().Part<TWizardOpen>().open = false;
}

// Compares the ticks with the languages that were installed when the wizard opened. With 0x409 and
// 0x407 installed, unticking 0x407 and ticking 0x40C gives one removal and one download. The list
// belongs to the form, so this must run before the form is destroyed.
void TPersonalizeForm2::FinishSpellcheckers() {
  std::vector<std::int32_t> remove, download;
  for (int row = 0; row < spellList_->count(); ++row) {
    const QListWidgetItem* item = spellList_->item(row);
    const std::int32_t language = item->data(Qt::UserRole).toInt();
    const bool installed = std::find(installedLanguages_.begin(), installedLanguages_.end(),
                                     language) != installedLanguages_.end();
    const bool checked = item->checkState() == Qt::Checked;
    if (checked && !installed) download.push_back(language);
    if (!checked && installed) remove.push_back(language);
  }
  if (!remove.empty()) {
    std::string question = UiText(kTxtSureWantRemoveFollowingSpellchecker);
    for (const std::int32_t language : remove) question += "\n" + GetLanguageName(language);
    // One question covers all removals, and No keeps every spellchecker. The downloads below are
    // requested in either case.
    if (UserInterface().MessageBox(question, TMsgKind::kConfirmation, kBtnYes | kBtnNo) ==
        kResultYes) {
      for (const std::int32_t language : remove)
        Need(services_.uninstallSpellchecker, "the spellcheckers", language);
    }
  }
  if (!download.empty() && services_.downloadSpellcheckers) services_.downloadSpellcheckers(download);
}

// Ends the wizard once; later calls return at once. The steps run in a fixed order, and a failing
// one does not stop the others. The first failure is thrown again at the very end, when the form
// is already closed.
void TPersonalizeForm2::End(bool finished) {
  if (ended_) return;
  // Set before anything else, so that Refresh, DemoTick, closeEvent and the destructor keep out of
  // the cleanup.
  ended_ = true;
  finished_ = finished;
  demoTimer_.stop();
  std::exception_ptr failure;
  // Keeps the first exception and drops later ones, which may be mere consequences of it.
  const auto guarded = [&failure](const std::function<void()>& step) {
    try {
      step();
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
  };
  // The typed demonstration goes before anything is restored, so that the
  // demo documents close without a question.
  guarded([this] {
    if (typingDocument_ && typedChars_ > 0) typingDocument_->UndoAll();
    typedChars_ = 0;
  });
  if (!finished) guarded([this] { RestoreAfterCancel(); });
  // The template file is rewritten just when the name or the size differs from what was read at
  // the start.
  if (finished && template_ &&
      (chosenFont_.name != templateFont_.name || chosenFont_.halfPoints != templateFont_.halfPoints)) {
    guarded([this] {
      ApplyFontToMainText(*template_, chosenFont_.name, chosenFont_.halfPoints);
      Need(services_.saveDefaultTemplate, "the template", *template_);
    });
  }
  template_.reset();
  for (TDoc* document : opened_) {
    // Guarded one by one, so a document that fails to close does not leave the rest open.
    guarded([this, document] { Need(services_.closeDocument, "closing documents", *document); });
  }
  opened_.clear();
  typingDocument_ = nullptr;
  // Follows the closing of the demo documents, so nothing done while closing them can change the
  // restored values afterwards.
  guarded([this] { RestoreTemporaryChanges(); });
  if (services_.updateUi) guarded([this] { services_.updateUi(); });
  // Leaves the modal loop in exec once the program is back in its normal state.
  done(finished ? QDialog::Accepted : QDialog::Rejected);
  if (failure) std::rethrow_exception(failure);
}

void ExecPersonalizeWizard(bool firstRun) {
  TPersonalizeServices& services = PersonalizeServices();
  // The wizard shows changes to toolbars, rulers and documents, so full screen and print preview
  // are left before it opens.
  if (FullScreenOn() && services.runCommand) services.runCommand(kCmdFullScreen);
  if (TDoc* active = services.activeDocument ? services.activeDocument() : nullptr;
      active && CommandContext().InPrintPreview(*active) && services.runCommand)
    services.runCommand(kCmdPrintPreview);
  bool finished = false;
  bool programClosing = false;
  {
    // The inner block destroys the form before the closing message appears, so both are never on
    // screen together.
    TPersonalizeForm2 form(firstRun, services, QApplication::activeWindow());
    form.exec();
    finished = form.Finished();
    // Reads the spellchecker list after exec has returned but while the form still exists.
    if (finished) form.FinishSpellcheckers();
    programClosing = form.ClosedByProgram();
  }
  // The closing message belongs to the first run. After Finish it says that the program is ready;
  // after Cancel it has just the hints on changing settings later.
  if (!firstRun || programClosing) return;
  std::string text = finished ? UiText(kTxtReadyToBeUsed) + "\n\n" : std::string();
  text += UiText(kTxtOpenQuickPersonalizationDialogAgain) + "\n\n" +
          std::string(kMorePersonalizationText);
  UserInterface().MessageBox(text, TMsgKind::kInformation, kBtnOK);
}

}  // namespace qm

namespace qm {

namespace {

// Used for loading and for saving, so the font goes back into the template it was read from as
// long as the default format stays the same.
std::u16string DefaultTemplateName() {
  const TDefDocTemplates& templates = GetConfigMan().Options().templates;
  return TemplateOfFormat(templates, templates.defaultFormat);
}

std::vector<std::int32_t> InstalledSpellcheckerLanguages() {
  std::vector<std::int32_t> languages;
  for (const auto& spellchecker : GetSpellcheckManager().Spellcheckers())
    languages.push_back(spellchecker->Language());
  return languages;
}

// Returns right after removing the first match, because the removal may change the list the loop
// is walking through. A language that is not installed changes nothing.
void UninstallSpellcheckerOf(std::int32_t language) {
  TSpellcheckManager& manager = GetSpellcheckManager();
  const auto& spellcheckers = manager.Spellcheckers();
  for (std::size_t index = 0; index < spellcheckers.size(); ++index) {
    if (spellcheckers[index]->Language() != language) continue;
    manager.Uninstall(index);
    return;
  }
}

void OfferSpellcheckerDownloads(const std::vector<std::int32_t>& languages) {
  for (const std::int32_t language : languages) OfferSpellcheckerDownload(language);
}

}  // namespace

// Connects the wizard to the running program. The table is filled completely before it is stored,
// and the last line gives the tool windows their entry for opening the wizard.
void InstallPersonalizeWizard() {
  TPersonalizeServices services;
  services.runCommand = [](std::int32_t command) { ExecuteCommand(command); };
  services.commandEnabled = [](std::int32_t command) { return IsCommandEnabled(command); };
  services.rebuildToolbars = [] { RebuildToolbars(); };
  services.updateUi = [] { CommandContext().RequestUiUpdate(); };
  services.applySettings = [] { ApplyLoadedSettings(); };
  services.openDocumentCount = [] { return static_cast<int>(DocDispatcher().Documents().size()); };
  services.newDocument = [] { return DocDispatcher().NewDocumentQuietly(); };
  services.closeDocument = [](TDoc& document) {
    // Comes first, because the document may no longer exist after DocClosed.
    ForgetDocSpelling(document);
    DocDispatcher().DocClosed(document);
  };
  services.activeDocument = [] { return ActiveDocument(); };
  services.typeChar = [](TDoc& document, char16_t character) {
    // The view points to the by-value parameter and is valid for the length of this call.
    TypeChar(document, nullptr, std::u16string_view(&character, 1), true);
  };
  services.editCaretOptions = [] { return EditLiveCaretOptions(); };
  services.showHelp = [](std::uint32_t topic) {
    GetHelpManager().ShowTopic(static_cast<std::int32_t>(topic));
  };
  services.installedSpellcheckers = InstalledSpellcheckerLanguages;
  services.uninstallSpellchecker = UninstallSpellcheckerOf;
  services.downloadSpellcheckers = OfferSpellcheckerDownloads;
  services.userLanguage = [] { return static_cast<std::int32_t>(platform::UserDefaultLanguage()); };
  services.loadDefaultTemplate = [] { return LoadTemplateDoc(DefaultTemplateName()); };
  services.saveDefaultTemplate = [](TDoc& templateDoc) {
    // Tells whether the copy reached the file; other results of the save count as false.
    return SaveCopyToFile(templateDoc, TemplatePath(DefaultTemplateName())) == kSaved;
  };
  services.mainWindow = []() -> QWidget* { return MainWindow(); };
  SetPersonalizeServices(std::move(services));
  ToolWindows().personalization = [](bool firstRun) { ExecPersonalizeWizard(firstRun); };
}

}  // namespace qm
