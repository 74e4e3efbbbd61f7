// The program's main window.
#include "ui/windows/MainWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QCursor>
#include <QDateTime>
#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QLoggingCategory>
#include <QMdiArea>
#include <QMenuBar>
#include <QMetaObject>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QToolBar>

#include <algorithm>
#include <clocale>
#include <optional>
#include <utility>

#include "core/ColorModes.h"
#include "core/Errors.h"
#include "core/Fonts.h"
#include "core/OptionalMessages.h"
#include "core/CommandLine.h"
#include "core/settings/SettingsFile.h"
#include "core/TextLocalization.h"
#include "core/text/Unicode.h"
#include "core/UserInterface.h"
#include "core/SoundEvents.h"
#include "core/ShellHelpers.h"
#include "core/Sounds.h"
#include "document/Document.h"
#include "document/Paragraph.h"
#include "document/StateFlags.h"
#include "formats/FormatServices.h"
#include "language/DocumentCheck.h"
#include "language/DocumentSpelling.h"
#include "language/LanguageCheck.h"
#include "language/SpellServices.h"
#include "language/SpellcheckerDownload.h"
#include "layout/StoryRanges.h"
#include "layout/ViewGeometry.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Process.h"
#include "program/DocDispatcher.h"
#include "program/DeferredWork.h"
#include "program/Backups.h"
#include "program/DocProjects.h"
#include "program/HistoryLists.h"
#include "core/settings/ConfigMan.h"
#include "ui/commands/CommandContext.h"
#include "ui/commands/PopupListHook.h"
#include "ui/commands/CharacterFormatCommands.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/ViewCommands.h"
#include "ui/commands/ContextToolbars.h"
#include "ui/commands/DocumentBarCommands.h"
#include "ui/windows/FirstRunOffer.h"
#include "ui/commands/ToolbarSets.h"
#include "ui/toolbars/ToolBand.h"
#include "ui/toolbars/ToolbarCustomizeDrag.h"
#include "ui/toolbars/ToolbarManager.h"
#include "ui/toolbars/ToolbarGlyphs.h"
#include "resources/UiTexts.h"
#include "ui/windows/ControlBoard.h"
#include "ui/windows/DocumentBar.h"
#include "ui/windows/ClipLibPanel.h"
#include "ui/windows/MainMenuBar.h"
#include "ui/windows/FloatingForms.h"
#include "ui/windows/MenuBuilder.h"
#include "ui/windows/SideBySide.h"
#include "ui/windows/StatusBar.h"
#include "ui/windows/StatusFacts.h"
#include "ui/windows/WritingTarget.h"
#include "ui/windows/NotificationWindow.h"
#include "ui/windows/Notifications.h"
#include "ui/windows/UpdateCheck.h"

namespace qm {

namespace {

// The glyphs and bar sizes of the active toolbar set. A set the user never
// changed keeps the normal, roomy buttons the window has always started with.
void PrepareActiveToolbarImages() {
  const TToolbarSettings& set = ActiveToolbarSettings();
  const double ratio = CommandBarMetrics().devicePixelRatio;
  if (!set.changed) {
    PrepareToolbarImages(false, TToolbarButtonSize::kNormal, ratio);
    return;
  }
  PrepareToolbarImages(set.compactButtonSpacing,
                       static_cast<TToolbarButtonSize>(std::min<int>(set.buttonSize, 2)), ratio);
}

// Smaller, and the bars and the document area no longer fit.
constexpr int kMinimumWindowSide = 370;
constexpr int kPeriodicIntervalMs = 100;
// Notifications wait this long after the first idle pass, so that the start
// is not announced by them.
constexpr std::int64_t kNotificationDelayMs = 3000;
constexpr int kSpellScanIntervalMs = 10;
// How often the pointer is looked at while the band hides automatically.
constexpr int kAutoHideIntervalMs = 100;
// "Daderu Vavi": shows the bank's window.
constexpr std::int32_t kCmdShowClippyBank = 6400;

// With debug output on, the log tells where the band went and when its menu
// opened, for the checks of the real program.
Q_LOGGING_CATEGORY(lcMainWindowBand, "quilmere.window", QtInfoMsg)

bool startingUp = true;
TMainWindow* theMainWindow = nullptr;

void ShowError(const std::string& text) {
  UserInterface().MessageBox(text, TMsgKind::kError, kBtnOK);
}

bool AskYesNo(const std::string& question) {
  return UserInterface().MessageBox(question, TMsgKind::kError, kBtnYes | kBtnNo) == kResultYes;
}

bool IsUserInput(QEvent::Type type) {
  switch (type) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ShortcutOverride:
      return true;
    default:
      return false;
  }
}

}  // namespace

bool StartingUp() { return startingUp; }
void SetStartingUp(bool value) { startingUp = value; }
TMainWindow* MainWindow() { return theMainWindow; }

QMdiArea* TMainWindow::DocumentArea() const { return qobject_cast<QMdiArea*>(centralWidget()); }

TMainWindow::TMainWindow(TMainWindowServices services) : services_(std::move(services)) {
  theMainWindow = this;
  UpdateCaption();
  setMinimumSize(kMinimumWindowSide, kMinimumWindowSide);
  // Until the stored placement is restored, three quarters of the screen.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    resize(std::max(kMinimumWindowSide, area.width() * 3 / 4),
           std::max(kMinimumWindowSide, area.height() * 3 / 4));
    move(area.center() - rect().center());
  }
  // The document area: document windows, bars and side boards take their
  // places in it as they come.
  auto* documentArea = new QMdiArea(this);
  documentArea->setObjectName("documentArea");
  documentArea->setBackground(palette().color(QPalette::Dark));
  setCentralWidget(documentArea);
  QObject::connect(documentArea, &QMdiArea::subWindowActivated, this,
                   [this](QMdiSubWindow* window) { FollowActiveDocumentWindow(window); });
  InstallMainMenuBar(*this);
  CreateToolBand();
  CreateStatusBar();
  // Side by side: a new size of the area arranges the pair again.
  WatchSideBySideArea(*documentArea);
  CreateDocumentBar();
  InstallControlBoards(*this);

  idleTimer_.setSingleShot(true);
  idleTimer_.setInterval(0);
  QObject::connect(&idleTimer_, &QTimer::timeout, this, [this] { RunIdlePass(); });
  periodicTimer_.setInterval(kPeriodicIntervalMs);
  QObject::connect(&periodicTimer_, &QTimer::timeout, this, [this] { PeriodicTick(); });
  // Single shot: a slow step is never re-entered, the tick rearms it.
  spellScanTimer_.setSingleShot(true);
  spellScanTimer_.setInterval(kSpellScanIntervalMs);
  QObject::connect(&spellScanTimer_, &QTimer::timeout, this, [this] { SpellScanTick(); });
  deferredWorkTimer_.setSingleShot(true);
  QObject::connect(&deferredWorkTimer_, &QTimer::timeout, this, [this] { ArmIdlePass(); });
  BuildIdlePass();
  if (qApp != nullptr) qApp->installEventFilter(this);
  // New clipboard contents are captured at idle time; the notice itself
  // only marks them.
  if (QClipboard* clipboard = QGuiApplication::clipboard()) {
    QObject::connect(clipboard, &QClipboard::dataChanged, this, [this] { NoteClipboardChange(); });
  }
}

TMainWindow::~TMainWindow() {
  if (qApp != nullptr) qApp->removeEventFilter(this);
  // What the bars and commands ask of the band ends with it.
  if (band_) {
    TCommandBarServices& bars = CommandBarServices();
    bars.hasNameCaption = nullptr;
    bars.timerTick = nullptr;
    bars.toolbarsAutoHide = nullptr;
    bars.startingUp = nullptr;
    GetToolbarManager().ReleaseMenus();
    InstallToolbarBand({});
    TViewCommandHooks view = ViewCommandHooks();
    view.toolbarLayoutChanged = nullptr;
    view.rebuildToolbars = nullptr;
    view.openToolbarMenu = nullptr;
    SetViewCommandHooks(std::move(view));
    TCharacterDialogs dialogs = CharacterDialogs();
    dialogs.dropDownBox = nullptr;
    SetCharacterDialogs(std::move(dialogs));
    band_->CloseAllBarDropDowns();
  }
  if (statusBar_) {
    TFormatServices formats = FormatServices();
    formats.shortenForStatus = nullptr;
    SetFormatServices(std::move(formats));
  }
  ReleaseControlBoards();
  if (theMainWindow == this) theMainWindow = nullptr;
}

// ---- Document windows ----

// The area hands maximisation on when the user switches windows, but not
// when the maximised window closes: the next one would show at the normal
// size it never had. It takes the closed one's place instead.
void TMainWindow::FollowActiveDocumentWindow(QMdiSubWindow* window) {
  if (window == nullptr) return;
  const bool previousClosed = activeDocumentWindow_.isNull() ||
                              !DocumentArea()->subWindowList().contains(activeDocumentWindow_);
  if (previousClosed && activeDocumentWindowMaximized_ && !window->isMaximized())
    window->showMaximized();
  activeDocumentWindow_ = window;
  activeDocumentWindowMaximized_ = window->isMaximized();
}

// ---- The clipboard ----

void TMainWindow::NoteClipboardChange() {
  ResetIdleTimer();
  clipboard_.NoteChange();
  RequestUIUpdate();
  ArmTimers();
}

// ---- User-interface updates ----

void TMainWindow::RequestUIUpdate() {
  if (uiUpdates_.Request()) ArmIdlePass();
}

void TMainWindow::UpdateCaption() {
  const std::string title = UiText(kTxtProgramName);
  const TDocProject* project = CurrentProject();
  const std::string caption =
      project ? FormatUiText(kTxtMainCaptionWithProject, title,
                             Utf16ToUtf8(ProjectDisplayName(*project)))
              : title;
  const QString shown = QString::fromStdString(caption);
  if (windowTitle() != shown) setWindowTitle(shown);
}

void TMainWindow::UpdateUINow() {
  if (handlingDocumentError_ || closing_ || inUIUpdate_ || uiUpdateSuspended_ > 0) return;
  uiUpdates_.Take();
  ++updateCount_;
  inUIUpdate_ = true;
  struct TLeave {
    bool& flag;
    ~TLeave() { flag = false; }
  } leave{inUIUpdate_};
  const TCommandTargetScope target(CommandContext().ActiveDocument());
  UpdateCaption();
  BuildUpdateSteps();
  for (const TUpdateStep& step : updateSteps_) {
    if (step.step) step.step();
  }
  services_.updateUi.Call();
}

// Places whose owners are not built yet stay empty.
void TMainWindow::BuildUpdateSteps() {
  if (!updateSteps_.empty()) return;
  for (const char* place : {"menu bar", "view settings", "toolbars", "active document bars",
                            "boards", "status bar", "document bar", "go to window", "placement"})
    updateSteps_.push_back({place, {}});
  // The rulers, scroll bars and status bar switches follow the kind of the
  // active document.
  JoinUpdateStep("view settings", [] {
    if (TDoc* active = CommandTargetDoc())
      GetConfigMan().ApplyDocViewSettings(ViewRecordKindOf(*active));
  });
  JoinUpdateStep("toolbars", [this] { UpdateToolBand(); });
  JoinUpdateStep("status bar", [this] { UpdateStatusBar(); });
  JoinUpdateStep("document bar", [this] { UpdateDocumentBar(); });
  JoinUpdateStep("boards", [this] { UpdateControlBoards(*this); });
}

// ---- The status bar ----

void TMainWindow::CreateStatusBar() {
  statusBar_ = new TStatusBar(this);
  setStatusBar(statusBar_);
  statisticsTimer_.setSingleShot(true);
  QObject::connect(&statisticsTimer_, &QTimer::timeout, this, [this] { ArmIdlePass(); });
  TStatusBarServices bar;
  if (services_.writingTarget.Present()) {
    bar.writingTarget = [this] {
      TDoc* active = CommandContext().ActiveDocument();
      if (active == nullptr) return;
      // A reached target is done with: the click starts a new one.
      if (active->WritingTargetRelativeTo == kWritingTargetReached) active->WritingTarget = 0;
      services_.writingTarget.Call(*active);
      RequestUIUpdate();
    };
  }
  bar.notifications = [this] {
    const QRect panel = statusBar_->PanelRect(kPanelNotifications);
    ShowNotifications(QRect(statusBar_->mapToGlobal(panel.topLeft()), panel.size()));
    if (TNotificationForm* form = OpenNotificationForm())
      qCDebug(lcMainWindowBand).noquote()
          << "notification window shown:" << form->geometry().width() << "x"
          << form->geometry().height();
  };
  statusBar_->SetServices(std::move(bar));
  TNotificationServices& notices = Notifications().Services();
  notices.announce = [this] {
    PlaySoundEvent(kSoundEventNotification);
    statusBar_->BlinkNotifications(kNotificationBlinkSteps);
    qCDebug(lcMainWindowBand).noquote()
        << "notifications announced:" << Notifications().Pending().size() << "pending";
  };
  notices.stopBlinking = [this] { statusBar_->BlinkNotifications(0); };
  notices.refresh = [this] {
    if (TNotificationForm* form = OpenNotificationForm()) form->Rebuild();
    RequestUIUpdate();
  };
  TFormatServices formats = FormatServices();
  formats.shortenForStatus = ShortenPathForStatus;
  SetFormatServices(std::move(formats));
}

bool TMainWindow::StatusBarShown() const { return GetConfigMan().ViewSwitches().statusBar; }

void TMainWindow::UpdateStatusBar() {
  const bool shown = StatusBarShown();
  if (statusBar_->isVisible() != shown) statusBar_->setVisible(shown);
  if (!shown) {
    statusBar_->ClearTexts();
    return;
  }
  const auto enabled = static_cast<std::uint32_t>(GetConfigMan().Options().view.statusPanels);
  statusBar_->SetState(StatusStateOf(CommandTargetDoc(), enabled));
  // With debug output on, the log tells what the panels show, for the
  // checks of the real program.
  if (lcMainWindowBand().isDebugEnabled()) {
    std::string texts;
    for (int panel = 0; panel < kStatusPanelCount; ++panel) {
      const std::string& text = statusBar_->Texts()[panel];
      if (text.empty() || statusBar_->PanelRect(panel).isEmpty()) continue;
      if (!texts.empty()) texts += " | ";
      texts += text;
    }
    if (texts != loggedStatus_) {
      loggedStatus_ = texts;
      qCDebug(lcMainWindowBand).noquote() << "status bar:" << QString::fromStdString(texts);
    }
    // Where the writing target and the notification indicator stand, for
    // the checks that click them.
    for (const int panel : {kPanelWritingTarget, kPanelNotifications}) {
      const QRect r = statusBar_->PanelRect(panel);
      const QPoint at = statusBar_->mapToGlobal(r.center());
      const QString place = r.isEmpty() ? QStringLiteral("hidden")
                                        : QStringLiteral("%1 %2").arg(at.x()).arg(at.y());
      QString& logged = loggedPanelPlaces_[panel == kPanelWritingTarget ? 0 : 1];
      if (place == logged) continue;
      logged = place;
      qCDebug(lcMainWindowBand).noquote() << "status panel" << panel << "at" << place;
    }
  }
}

// The word counts of panels 7 to 9, one slice of about 10 ms at most every
// 50 ms, so that typing in a long document stays quick.
bool TMainWindow::StatusStatisticsStep() {
  constexpr std::uint32_t kCountPanels = 7u << 7;
  TDoc* active = CommandContext().ActiveDocument();
  if (active == nullptr || active->StatsScanPar == -1) return false;
  const bool countsShown =
      StatusBarShown() && (GetConfigMan().Options().view.statusPanels & kCountPanels) != 0;
  if (!countsShown && active->WritingTarget <= 0) return false;
  constexpr int kSliceGapMs = 50;
  // The next slice comes from a timer, not from a busy idle pass.
  const auto later = [this] {
    if (!statisticsTimer_.isActive()) statisticsTimer_.start(kSliceGapMs);
  };
  const std::int64_t now = CommandTickNow();
  if (now - lastStatisticsSliceMs_ <= kSliceGapMs) {
    later();
    return false;
  }
  lastStatisticsSliceMs_ = now;
  if (CountStatisticsSlice(*active, std::chrono::milliseconds(10))) {
    NoteWritingTargetProgress(*active);
    RequestUIUpdate();
  } else {
    later();
  }
  return false;
}

// ---- The tool band ----

void TMainWindow::CreateToolBand() {
  InitCommandBars(logicalDpiY() > 0 ? logicalDpiY() : 96);
  bandHolder_ = new QToolBar(this);
  bandHolder_->setObjectName("toolBand");
  bandHolder_->setMovable(false);
  bandHolder_->setFloatable(false);
  bandHolder_->setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(bandHolder_, &QWidget::customContextMenuRequested, this,
                   [this](const QPoint& at) { ShowBandMenu(bandHolder_->mapToGlobal(at)); });
  bandHolder_->setContentsMargins(0, 0, 0, 0);
  bandHolder_->layout()->setContentsMargins(0, 0, 0, 0);
  bandHolder_->layout()->setSpacing(0);
  band_ = new TCommandBarBand(bandHolder_);
  band_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  band_->setMinimumSize(1, 1);
  bandHolder_->addWidget(band_);
  addToolBar(Qt::TopToolBarArea, bandHolder_);
  bandHolder_->hide();
  SetToolBand(band_);

  TCommandBarServices& bars = CommandBarServices();
  bars.hasNameCaption = [this](const TCommandBar& bar) { return band_->HasNameCaption(bar); };
  bars.timerTick = [this](TCommandBar& bar, std::uint32_t now) {
    band_->TrackHover(bar.TrackingBar(), now);
    band_->TickTips(bar.TrackingBar());
  };
  bars.toolbarsAutoHide = [] {
    const TOptionBytes& view = GetConfigMan().Options().view.toolbars;
    const TFullScreenState full = CommandContext().FullScreen();
    return ToolbarsAutoHide({view[0], full.on, full.Hides(TScreenElement::kToolbars),
                             CustomizingToolbars()});
  };
  bars.startingUp = [] { return StartingUp(); };
  bars.tooltipShown = [this](const TCommandBar& bar) { return band_->TooltipShown(bar); };
  InstallToolbarBand({[this] {
    if (!band_->isVisible()) return;
    for (TCommandBar* bar : band_->VisibleBars()) {
      bar->update();
      if (TCommandBar* inner = bar->ExtensionBar()) inner->update();
    }
  }});
  InstallBarBoxOpeners(*band_);
  GetToolbarManager().CreateMenus(*this);

  bandMenu_ = new QMenu(this);
  bandMenu_->setObjectName("toolBandMenu");
  BuildMenu(*bandMenu_, "TBAR");
  HookBuiltMenu(*bandMenu_, false);
  TViewCommandHooks view = ViewCommandHooks();
  view.toolbarLayoutChanged = [this] { bandLayoutPending_ = true; };
  view.rebuildToolbars = [this] {
    // An open drop-down would point at buttons that are made again.
    band_->CloseAllBarDropDowns();
    PrepareActiveToolbarImages();
    if (band_->Built()) band_->BuildBars(band_->VisibleMask());
    bandLayoutPending_ = true;
    RequestDocBarRebuild();
    UpdateUINow();
    if (menuBar()) menuBar()->update();
    update();
  };
  view.openToolbarMenu = [this](std::int32_t command) { InvokeBarCommand(*band_, command); };
  SetViewCommandHooks(std::move(view));
  autoHideTimer_.setInterval(kAutoHideIntervalMs);
  QObject::connect(&autoHideTimer_, &QTimer::timeout, this, [this] { AutoHideTick(); });
}

// The menu belongs to the band: while it is open an auto-hidden band stays.
void TMainWindow::ShowBandMenu(QPoint at) {
  if (!bandMenu_ || bandMenuOpen_) return;
  band_->CloseAllBarDropDowns();
  bandMenuOpen_ = true;
  qCDebug(lcMainWindowBand) << "tool band menu shown";
  struct TMenuClosed {
    bool& open;
    ~TMenuClosed() { open = false; }
  } closed{bandMenuOpen_};
  bandMenu_->exec(at);
}

// Docked, the band takes its edge of the window from the document area;
// floating, it lies over the area's edge and leaves the area alone.
void TMainWindow::PlaceBand(TToolbarPlace place, bool floating) {
  const Qt::ToolBarArea area = place == TToolbarPlace::kLeft    ? Qt::LeftToolBarArea
                               : place == TToolbarPlace::kRight ? Qt::RightToolBarArea
                                                                : Qt::TopToolBarArea;
  if (floating) {
    if (!bandFloats_) {
      removeToolBar(bandHolder_);
      bandFloats_ = true;
    }
    const QRect client = centralWidget()->geometry();
    const int side = SideToolbarWidth(ActiveToolbarSettings());
    const QRect where = place == TToolbarPlace::kTop
                             ? QRect(client.left(), client.top(), client.width(), band_->TopHeight())
                         : place == TToolbarPlace::kLeft
                             ? QRect(client.left(), client.top(), side, client.height())
                             : QRect(client.right() + 1 - side, client.top(), side, client.height());
    if (bandHolder_->geometry() != where) bandHolder_->setGeometry(where);
    bandHolder_->raise();
    return;
  }
  if (bandFloats_ || toolBarArea(bandHolder_) != area) {
    if (!bandFloats_) removeToolBar(bandHolder_);
    addToolBar(area, bandHolder_);
    bandFloats_ = false;
  }
}

bool TMainWindow::BandShouldHide() const {
  const QRect client = centralWidget()->geometry();
  const QPoint mouse = mapFromGlobal(QCursor::pos()) - client.topLeft();
  TShouldHideInput in;
  in.customizing = CustomizingToolbars();
  in.bandMenuOpen = bandMenuOpen_;
  in.startingUp = StartingUp();
  in.applicationActive = QGuiApplication::applicationState() == Qt::ApplicationActive;
  in.windowEnabled = isEnabled();
  if (const TDoc* active = CommandContext().ActiveDocument()) in.documentBusy = IsBusy(*active);
  in.place = static_cast<TToolbarPlace>(ToolbarsAtSide());
  in.mouseX = mouse.x();
  in.mouseY = mouse.y();
  in.windowWidth = client.width();
  in.bandHeight = band_->TopHeight();
  in.bandWidth = SideToolbarWidth(ActiveToolbarSettings());
  in.menuHeight = menuBar() ? menuBar()->height() : 0;
  in.bandVisible = bandHolder_->isVisible();
  const QRect band = bandHolder_->geometry().translated(-client.topLeft());
  in.band = {band.left(), band.top(), band.right() + 1, band.bottom() + 1};
  in.barActive = !band_->CommandBarsIdle();
  return ToolbarsShouldHide(in);
}

// Taking a docked band out to float hides it too, so whether it showed is
// kept apart.
void TMainWindow::HideBand() {
  bandHolder_->hide();
  if (std::exchange(bandShown_, false)) qCDebug(lcMainWindowBand) << "tool band hidden";
}

// The band comes or goes through the update, which also places it.
void TMainWindow::AutoHideTick() {
  if (!bandFloats_ || Quiet()) return;
  if (BandShouldHide() != bandHolder_->isHidden()) RequestUIUpdate();
}

void TMainWindow::UpdateToolBand() {
  if (!band_) return;
  const TOptionBytes& view = GetConfigMan().Options().view.toolbars;
  const TFullScreenState full = CommandContext().FullScreen();
  const bool customizing = CustomizingToolbars();
  const bool autoHide = ToolbarsAutoHide(
      {view[0], full.on, full.Hides(TScreenElement::kToolbars), customizing});
  const bool inUse = (view[0] == 1 && !full.Hides(TScreenElement::kToolbars)) || autoHide ||
                     customizing;
  if (autoHide != autoHideTimer_.isActive()) {
    if (autoHide) {
      autoHideTimer_.start();
    } else {
      autoHideTimer_.stop();
    }
  }
  if (!inUse) {
    band_->CloseAllBarDropDowns();
    HideBand();
    return;
  }
  const auto place = static_cast<TToolbarPlace>(ToolbarsAtSide());
  const TBarPlacement placement = place == TToolbarPlace::kLeft    ? TBarPlacement::kLeft
                                  : place == TToolbarPlace::kRight ? TBarPlacement::kRight
                                                                   : TBarPlacement::kTop;
  const bool moved = band_->Placement() != placement || bandFloats_ != autoHide;
  band_->SetPlacement(placement);
  if (placement == TBarPlacement::kTop) {
    band_->setMinimumWidth(1);
    band_->setMaximumWidth(QWIDGETSIZE_MAX);
    band_->setFixedHeight(band_->TopHeight());
  } else {
    band_->setMinimumHeight(1);
    band_->setMaximumHeight(QWIDGETSIZE_MAX);
    band_->setFixedWidth(SideToolbarWidth(ActiveToolbarSettings()));
  }
  PlaceBand(place, autoHide);
  const std::uint32_t mask = ToolbarMask(ToolbarMaskInputOf(CommandContext()));
  if (!band_->Built()) {
    PrepareActiveToolbarImages();
    band_->BuildBars(mask);
  } else {
    band_->SetVisibleMask(mask);
  }
  if (autoHide && BandShouldHide()) {
    band_->CloseAllBarDropDowns();
    HideBand();
    return;
  }
  // The edges a bar draws: its neighbours' sides at the top (and the
  // bottom over the document while the band floats), the document's side
  // and the ends at the side.
  std::uint8_t borders = placement == TBarPlacement::kLeft
                             ? kBarBorderRight | kBarBorderTop | kBarBorderBottom
                         : placement == TBarPlacement::kRight
                             ? kBarBorderLeft | kBarBorderTop | kBarBorderBottom
                             : kBarBorderLeft | kBarBorderRight;
  if (placement == TBarPlacement::kTop && autoHide) borders |= kBarBorderBottom;
  for (TCommandBar* bar : band_->VisibleBars()) {
    std::uint8_t sides = borders;
    if (placement != TBarPlacement::kTop && bar->barIndex == kHelpBar &&
        (band_->VisibleMask() >> kDocumentBarBar & 1u) == 0)
      sides &= static_cast<std::uint8_t>(~kBarBorderBottom);
    if (bar->borderSides == sides) continue;
    bar->borderSides = sides;
    bar->update();
  }
  UpdateCommandBarStates(*band_);
  const bool wasHidden = !std::exchange(bandShown_, true);
  bandHolder_->show();
  if (moved || wasHidden) {
    static const char* const kPlaces[] = {"top", "left", "right"};
    qCDebug(lcMainWindowBand).noquote()
        << "tool band shown:" << kPlaces[static_cast<int>(place)]
        << (autoHide ? "floating" : "docked");
  }
  if (std::exchange(bandLayoutPending_, false)) band_->LayoutCommandBars(true);
  band_->RefreshCategoryCaption();
  band_->LogButtons();
  // The window places a docked band when it next lays itself out; the
  // buttons' places are told again once they stand there.
  if (moved || wasHidden) QTimer::singleShot(0, band_, [band = band_] { band->LogButtons(); });
}

void TMainWindow::JoinUpdateStep(std::string_view place, std::function<void()> step) {
  BuildUpdateSteps();
  const auto it = std::find_if(updateSteps_.begin(), updateSteps_.end(),
                               [place](const TUpdateStep& each) { return each.place == place; });
  if (it == updateSteps_.end())
    throw EInternalError("no place \"" + std::string(place) + "\" in the user-interface update");
  it->step = std::move(step);
}

std::vector<std::string> TMainWindow::UpdateStepNames() {
  BuildUpdateSteps();
  std::vector<std::string> names;
  for (const TUpdateStep& step : updateSteps_) names.push_back(step.place);
  return names;
}

// ---- Idle work ----

void TMainWindow::ArmIdlePass() {
  if (!idleTimer_.isActive()) idleTimer_.start();
}

bool TMainWindow::Quiet() const { return StartingUp() || handlingDocumentError_ || closing_; }

// The order of the steps matters: requests made by an earlier step are seen
// by a later one in the same pass. Steps whose owners are not built yet
// stand as named, empty places.
void TMainWindow::BuildIdlePass() {
  const auto none = [] { return false; };
  // A capture that waits for the user to rest is brought back by the
  // periodic timer, not by a busy idle pass.
  idle_.Add("clipboard capture", [this] {
    clipboard_.Capture(isEnabled());
    return false;
  });
  idle_.Add("clipboard watchdog", [this] {
    clipboard_.Watch();
    return false;
  });
  idle_.Add("document requests", [this] {
    documentRequestsWait_ = RunDocumentRequests();
    return false;
  });
  idle_.Add("user-interface update", [this] {
    if (uiUpdates_.Pending()) UpdateUINow();
    return false;
  });
  idle_.Add("cursor restore", none);
  idle_.Add("side-by-side resync", [] { return RunSideBySideResync(); });
  idle_.Add("open clip bank", [this] {
    if (std::exchange(openClippyBankPending_, false)) ExecuteCommand(kCmdShowClippyBank);
    return false;
  });
  idle_.Add("clip preview", [] { return RunClipPreviewStep(); });
  idle_.Add("relayout all", [this] {
    if (std::exchange(relayoutAllPending_, false)) RelayoutAllDocs();
    return false;
  });
  idle_.Add("typing animation and repaints", [this] {
    services_.findPanelResults.Call();
    const std::optional<std::int64_t> wait =
        RunTypingAnimationAndRepaints(activeDocumentWindowMaximized_, TickCountMs());
    if (wait) deferredWorkTimer_.start(static_cast<int>(std::min<std::int64_t>(*wait, 60000)));
    return false;
  });
  idle_.Add("progress display", [this] {
    if (isEnabled()) statusBar_->ClearProgressShown();
    return false;
  });
  idle_.Add("list preview button", [] { return RunListPreviewButton(); });
  // The status bar's spelling request: the caret goes to the next
  // misspelling, or the scan starts; the spelling timer does the scanning.
  idle_.Add("spellcheck", [] {
    if (TakePendingSpellcheckRequest()) RunPendingSpellcheck();
    return false;
  });
  idle_.Add("word statistics", [this] { return StatusStatisticsStep(); });
  idle_.Add("document to front", [] { return RunDocumentToFront(); });
  idle_.Add("document bar", [this] {
    if (docBar_ && docBar_->isVisible()) docBar_->CheckHover();
    if (embeddedDocBar_ && embeddedDocBar_->isVisible()) embeddedDocBar_->CheckHover();
    return false;
  });
  idle_.Add("document bar drop", [] {
    if (std::exchange(DocBarRequests().dropRefused, false))
      UserInterface().MessageBox(UiText(kTxtCannotDropOnDocButton), TMsgKind::kInformation,
                                 kBtnOK);
    return false;
  });
  idle_.Add("toolbar customizing", [] {
    IToolbarCustomizing* mode = ToolbarCustomizing();
    return mode && mode->ApplyPendingChanges();
  });
  idle_.Add("find panel", [this] { return services_.findPanelWork.Call().value_or(false); });
  idle_.Add("active document work", [this] {
    activeDocumentWorkWaits_ = services_.activeDocumentWork.Call().value_or(false);
    return false;
  });
  idle_.Add("system colours", [this] { return FollowSystemTheme(); });
  idle_.Add("handed-over files", [this] { return OpenPendingFile(); });
  idle_.Add("notifications", [this] { return NotificationsStep(); });
}

void TMainWindow::RequestRelayoutAll() {
  relayoutAllPending_ = true;
  ArmIdlePass();
}

void TMainWindow::RequestOpenClippyBank() {
  openClippyBankPending_ = true;
  ArmIdlePass();
}

// With the colour mode following the desktop, a change of the desktop's
// theme switches between the Light and Dark modes. A modal window (or the
// toolbar customizing, when it exists) holds the switch back until a later
// pass.
bool TMainWindow::FollowSystemTheme() {
  if (!systemThemeChanged_ || !isEnabled()) return false;
  systemThemeChanged_ = false;
  TColorModeSettings& modes = ColorModeSettings();
  const int wanted = SystemUsesDarkTheme() ? 1 : 0;
  if (!modes.followSystem || modes.activeIndex == wanted) return false;
  modes.activeIndex = wanted;
  RefreshGuiColors();
  return false;
}

void TMainWindow::RunIdlePass() {
  if (Quiet()) return;
  if (idle_.Run()) ArmIdlePass();
  ArmTimers();
}

// The start-up update check, then (once the program has been idle for a
// while after its start) the queued notifications and the action of the last
// clicked link. The pass never waits for the download; the periodic timer
// brings it back.
bool TMainWindow::NotificationsStep() {
  const std::int64_t now = QDateTime::currentMSecsSinceEpoch();
  if (firstIdleMs_ < 0) firstIdleMs_ = now;
  notificationsWait_ = false;
  if (!isEnabled()) return false;
  const bool checking = UpdateChecker().StartupCheckStep();
  TNotificationCenter& notifications = Notifications();
  TNotificationSources sources = NotificationSources();
  AddIdleNotifications(notifications, sources);
  const bool early = now - firstIdleMs_ <= kNotificationDelayMs;
  if (!early) {
    notifications.ShowPendingNotifications();
    notifications.RunNotificationAction();
  }
  notificationsWait_ = checking || (early && !notifications.Queued().empty());
  return false;
}

namespace {

// The fonts that open documents use but the system lacks, by name. Only the
// open documents count: documents made for previews and conversions note
// their fonts too, again at each layout, and would make the set flicker.
std::vector<std::string> MissingFontsInUse() {
  std::vector<std::int32_t> open;
  for (const auto& document : DocDispatcher().Documents()) open.push_back(document->Serial);
  std::vector<std::string> fonts;
  for (const TRegFont* font : RegisteredFonts()) {
    const bool used =
        std::any_of(font->missingInDocuments.begin(), font->missingInDocuments.end(),
                    [&open](std::int32_t serial) {
                      return std::find(open.begin(), open.end(), serial) != open.end();
                    });
    if (used && !font->available) fonts.push_back(Utf16ToUtf8(font->name));
  }
  return fonts;
}

}  // namespace

// What the notifications report: the user's backup and sound settings,
// files whose writing was refused, proofing modules to offer. While the
// download question is switched off its remembered answer runs the pending
// offer at once, unless the mouse or a menu is busy.
TNotificationSources TMainWindow::NotificationSources() {
  TNotificationSources sources;
  sources.testCopy = CommandLine().Has(kSwitchDontLoadSettings);
  sources.backupsOn = (GetConfigMan().Options().loadSave.flags & kBackupFilesOn) != 0;
  sources.standardSoundScheme = StandardSoundSchemeInUse();
  sources.deniedWrites = &DocDispatcher().DeniedWrites();
  sources.userDataFolder = GetProgramFolder(kUserDataFolder);
  sources.programPath = CommandLine().programPath;
  const TDoc* active = ActiveDocument();
  if (OptionalAnswers().Enabled(NotificationOptionalId(kNotifyMissingFonts)) &&
      (active == nullptr || active->Flag(kFlagPaginationComplete)))
    sources.missingFonts = MissingFontsInUse();
  if (OptionalAnswers().Enabled(NotificationOptionalId(kNotifyNoProofing))) {
    sources.proofingOffers = TakeSpellcheckerOffers();
  } else if (SpellcheckerOfferWaiting() && QWidget::mouseGrabber() == nullptr &&
             QApplication::activePopupWidget() == nullptr) {
    DownloadSpellchecker(false);
  }
  return sources;
}

bool TMainWindow::OpenPendingFile() {
  if (pendingFiles_.empty() || openingPendingFile_ || !isEnabled()) return !pendingFiles_.empty();
  const TPendingFile file = pendingFiles_.front();
  pendingFiles_.pop_front();
  openingPendingFile_ = true;
  services_.openFile.Call(file.path, file.print);
  openingPendingFile_ = false;
  return !pendingFiles_.empty();
}

// ---- The hand-over ----

std::uint8_t TMainWindow::HandleInstanceRequest(const platform::TInstanceRequest& request) {
  using platform::TInstanceOp;
  if (closing_ || handlingDocumentError_) return 0;
  switch (request.op) {
    case TInstanceOp::kBringToFront:
      if (isMinimized()) showNormal();
      show();
      raise();
      activateWindow();
      return 0;
    case TInstanceOp::kProbe:
      return 1;
    case TInstanceOp::kOpenFile:
    case TInstanceOp::kPrintFile:
      pendingFiles_.push_back({Utf8ToUtf16(request.path), request.op == TInstanceOp::kPrintFile});
      ArmIdlePass();
      return 1;
    case TInstanceOp::kIsMinimized:
      return isMinimized() ? 1 : 0;
    case TInstanceOp::kMinimize:
      showMinimized();
      return 0;
    case TInstanceOp::kProbeTestCopy:
      return 0;  // the shell answers this one: it knows the switches
  }
  return 0;
}

// ---- Timers ----

void TMainWindow::ArmTimers() {
  ArmSpellScanTimer();
  const bool work = settingsSavePending_ || activeDocumentWorkWaits_ || documentRequestsWait_ ||
                    notificationsWait_ ||
                    clipboard_.Waiting() ||
                    services_.hasTimedWork.Call().value_or(false);
  if (work && !periodicTimer_.isActive()) {
    periodicTimer_.start();
  } else if (!work && periodicTimer_.isActive()) {
    periodicTimer_.stop();
  }
}

// ---- The spelling timer ----

void TMainWindow::ArmSpellScanTimer() {
  TDoc* active = closing_ ? nullptr : CommandContext().ActiveDocument();
  // A read-only document and held spelling leave nothing for it to do; the
  // update after a message box arms it again.
  const bool work = active && (SpellingOptions() & kSpellAsYouType) && !active->IsReadOnly() &&
                    !SpellingHeld() && SpellTimerHasWork(*active);
  if (work && !spellScanTimer_.isActive()) {
    spellScanTimer_.start();
  } else if (!work && spellScanTimer_.isActive()) {
    spellScanTimer_.stop();
  }
}

void TMainWindow::SpellScanTick() {
  TDoc* active = CommandContext().ActiveDocument();
  if (!Quiet() && isEnabled() && active && !CommandContext().InPrintPreview(*active)) {
    const std::uint8_t stateBefore = DocSpelling(*active).state;
    const TSpellTimerClock clock{[] { return IdleTime(); }, [] { ResetIdleTimer(); },
                                 [] { return ProgramTicks(); },
                                 [] { return platform::AllocatedHeapBytes(); }};
    RunSpellTimerStep(*active, clock);
    const std::uint8_t state = DocSpelling(*active).state;
    if (state != stateBefore) {
      RequestUIUpdate();
      // With debug output on, the end of a scan is told with the words it
      // marked, for the checks of the real program.
      if (state != kScanning && state != kScanNotStarted && lcMainWindowBand().isDebugEnabled()) {
        std::int32_t marked = 0;
        for (std::int32_t p = 0; p < active->ParCount(); ++p) {
          TMisspellingList words;
          active->Par(p).GetMisspellings(words);
          marked += words.count;
        }
        qCDebug(lcMainWindowBand).noquote()
            << QStringLiteral("spelling scan done: state %1, %2 marked words").arg(state).arg(marked);
      }
    }
  }
  ArmSpellScanTimer();
}

void TMainWindow::SetSettingsSavePending() {
  settingsSavePending_ = true;
  ArmTimers();
}

void TMainWindow::PeriodicTick() {
  if (Quiet()) return;
  const bool pausing = pauses_.Tick();
  services_.periodicWork.Call(pausing);
  if (activeDocumentWorkWaits_ || documentRequestsWait_ || notificationsWait_ ||
      clipboard_.Waiting())
    ArmIdlePass();
  // A modal dialog holds the save back until it closes.
  if (settingsSavePending_ && QApplication::activeModalWidget() == nullptr) {
    settingsSavePending_ = false;
    SaveSettingsAndDictionaries({});
  }
  ArmTimers();
}

// ---- Errors ----

void TMainWindow::AppException(const std::string& message) {
  TDoc* document = EditedDocument();
  if (handlingDocumentError_ || document == nullptr) {
    ShowError(message);
    return;
  }
  handlingDocumentError_ = true;
  const Qt::WindowStates states = windowState();
  const TDamagedDocument facts{
      document->FileName.empty() ? document->MakeDefaultFileName() : document->FileName,
      document->Modified, false};
  TDocumentErrorServices services;
  services.showError = ShowError;
  services.askYesNo = AskYesNo;
  if (services_.saveDocumentCopy) {
    services.saveAs = [this, document](const std::u16string& path) {
      return services_.saveDocumentCopy(*document, path);
    };
  } else {
    services.askYesNo = [](const std::string&) { return false; };
  }
  services.fileExists = [](const std::u16string& path) {
    return platform::PathExists(Utf16ToUtf8(path));
  };
  if (services_.chooseSavePlace)
    services.choosePlace = [this, document](const std::u16string& suggested) {
      return services_.chooseSavePlace(*document, suggested);
    };
  services.closeDocument = [this, document] {
    services_.closeDocument.Call(*document);
  };
  try {
    HandleDamagedDocument(message, facts, services);
  } catch (const std::exception& nested) {
    ShowError(nested.what());
  }
  ResetEditBracket();
  handlingDocumentError_ = false;
  setWindowState(states);
  RequestUIUpdate();
}

// ---- Start and end ----

void TMainWindow::PostFirstRun() {
  QMetaObject::invokeMethod(
      this,
      [this] {
        SetStartingUp(false);
        // Requests made while starting up are still pending: arm their pass.
        uiUpdates_.Request();
        ArmIdlePass();
        OfferPersonalizationOnFirstRun([this] { return closing_; });
      },
      Qt::QueuedConnection);
}

void TMainWindow::CloseProgram() {
  if (!closing_) close();
}

void TMainWindow::closeEvent(QCloseEvent* event) {
  if (!services_.closeQuery.Call().value_or(true)) {
    event->ignore();
    return;
  }
  closing_ = true;
  idleTimer_.stop();
  periodicTimer_.stop();
  spellScanTimer_.stop();
  statisticsTimer_.stop();
  event->accept();
}

bool TMainWindow::eventFilter(QObject* watched, QEvent* event) {
  // While the list popup is up the window stays active in looks: its
  // widgets do not hear that it lost the activation to the popup.
  if ((event->type() == QEvent::WindowDeactivate || event->type() == QEvent::ActivationChange) &&
      StringListPopupFlags().keepMainCaptionActive && watched->isWidgetType() &&
      static_cast<QWidget*>(watched)->window() == this)
    return true;
  if (IsUserInput(event->type())) ResetIdleTimer();
  if (event->type() == QEvent::ApplicationActivate) {
    if (watched == qApp) ProgramActivated();
    RequestUIUpdate();
  }
  if ((event->type() == QEvent::ThemeChange || event->type() == QEvent::ApplicationPaletteChange) &&
      watched == this) {
    systemThemeChanged_ = true;
    ArmIdlePass();
  }
  // A press in a document and a move of the window fold the band's
  // extensions up.
  if (band_ && ((event->type() == QEvent::MouseButtonPress && watched->isWidgetType() &&
                 DocumentArea()->isAncestorOf(static_cast<QWidget*>(watched))) ||
                (event->type() == QEvent::Move && watched == this)))
    band_->CloseAllBarDropDowns();
  // A floating band keeps to the document area's edge.
  if (bandFloats_ && watched == this && event->type() == QEvent::Resize) RequestUIUpdate();
  if (event->type() == QEvent::WindowStateChange && watched == activeDocumentWindow_.data())
    activeDocumentWindowMaximized_ = activeDocumentWindow_->isMaximized();
  return QMainWindow::eventFilter(watched, event);
}

// ---- The application object ----

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
  // Qt set the C library's locale from the environment: under a decimal
  // comma every printf and strtod would write and read files wrongly. The
  // window's numbers follow QLocale, which keeps the user's settings.
  std::setlocale(LC_NUMERIC, "C");
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& error) {
    if (exceptionHandler_) {
      exceptionHandler_(error.what());
    } else {
      ShowError(error.what());
    }
    return false;
  }
}

void TApplication::SetExceptionHandler(std::function<void(const std::string&)> handler) {
  exceptionHandler_ = std::move(handler);
}

}  // namespace qm

namespace qm {

// ---- The Document Bar ----

void TMainWindow::CreateDocumentBar() {
  docBarHolder_ = new QToolBar(this);
  docBarHolder_->setObjectName("documentBarHolder");
  docBarHolder_->setMovable(false);
  docBarHolder_->setFloatable(false);
  docBarHolder_->setContentsMargins(0, 0, 0, 0);
  docBarHolder_->layout()->setContentsMargins(0, 0, 0, 0);
  docBarHolder_->layout()->setSpacing(0);
  docBar_ = new TDocBar(docBarHolder_);
  docBarHolder_->addWidget(docBar_);
  docBarHolder_->hide();
}

// The bar stands in a holder at its edge; at the top below the band. Until
// the band can hold it, the embedded bar stands at the top too.
void TMainWindow::UpdateDocumentBar() {
  if (!docBar_) return;
  const TDocBarOptions options = DocBarOptions();
  const std::size_t open = DocDispatcher().Documents().size();
  TDoc* active = CommandContext().ActiveDocument();
  const bool shown = options.shown && active != nullptr &&
                     (open > 1 || !options.Has(kDocBarHideSingle) ||
                      CommandContext().CustomizeToolbarsOpen()) &&
                     !CommandContext().FullScreen().Hides(TScreenElement::kDocumentBar);
  // Embedded, the band's slot shows the first documents and the bar below
  // the band the rest, when some remain.
  const bool embedded = options.placement == TDocBarPlacement::kEmbedded;
  const bool rebuildAsked = std::exchange(DocBarRequests().rebuild, false);
  const bool inBand = UpdateEmbeddedDocumentBar(shown && embedded, active, rebuildAsked);
  if (!shown || (embedded && !inBand)) {
    if (docBarHolder_->isVisible()) qCDebug(lcMainWindowBand) << "document bar hidden";
    docBarHolder_->hide();
    return;
  }
  const Qt::ToolBarArea area = options.placement == TDocBarPlacement::kBottom
                                   ? Qt::BottomToolBarArea
                               : options.placement == TDocBarPlacement::kLeft  ? Qt::LeftToolBarArea
                               : options.placement == TDocBarPlacement::kRight ? Qt::RightToolBarArea
                                                                               : Qt::TopToolBarArea;
  const bool moved = docBarArea_ != static_cast<int>(area);
  if (moved) {
    if (docBarArea_ != 0) {
      removeToolBarBreak(docBarHolder_);
      removeToolBar(docBarHolder_);
    }
    addToolBar(area, docBarHolder_);
    if (area == Qt::TopToolBarArea) insertToolBarBreak(docBarHolder_);
    docBarArea_ = static_cast<int>(area);
  }
  const bool rebuild = rebuildAsked || moved || docBar_->Outdated();
  if (rebuild) docBar_->Rebuild();
  const int across = docBar_->ExtentAcross();
  if (embedded && across == 0) {
    docBarHolder_->hide();
    return;
  }
  if (options.Side()) {
    docBar_->setMinimumHeight(0);
    docBar_->setMaximumHeight(QWIDGETSIZE_MAX);
    docBar_->setFixedWidth(across);
  } else {
    docBar_->setMinimumWidth(0);
    docBar_->setMaximumWidth(QWIDGETSIZE_MAX);
    docBar_->setFixedHeight(across);
  }
  const bool activeChanged = std::exchange(docBarActive_, active) != active;
  docBar_->SetActiveDoc(active, activeChanged || std::exchange(DocBarRequests().scroll, false));
  const bool wasHidden = !docBarHolder_->isVisible();
  docBarHolder_->show();
  docBar_->update();
  if (rebuild || wasHidden) docBar_->LogButtonsSoon();
}

bool TMainWindow::UpdateEmbeddedDocumentBar(bool shown, TDoc* active, bool rebuild) {
  const bool inBand = shown && band_ && bandShown_ &&
                      (band_->VisibleMask() >> kDocumentBarBar & 1u) != 0;
  if (!inBand) {
    if (embeddedDocBar_) embeddedDocBar_->hide();
    docBar_->SetOverflowOf(nullptr);
    return false;
  }
  TCommandBar& slot = band_->Bar(kDocumentBarBar);
  if (!embeddedDocBar_) {
    embeddedDocBar_ = new TDocBar(&slot);
    embeddedDocBar_->setObjectName("embeddedDocumentBar");
  }
  // Inside the slot's frame; as many rows as the band has (the slot's own
  // count while the band stands at a side).
  const int l = CommandBarMetrics().onePixel;
  embeddedDocBar_->setGeometry(2 * l, 2 * l, std::max(1, slot.width() - 4 * l),
                               std::max(1, slot.height() - 4 * l));
  const TToolbarSettings& settings = ActiveToolbarSettings();
  const bool side = band_->Placement() != TBarPlacement::kTop;
  embeddedDocBar_->SetEmbeddedRows(
      side ? ToolbarLayoutCount(settings, kDocumentBarBar) : settings.commandRows, side);
  if (rebuild || embeddedDocBar_->Outdated()) embeddedDocBar_->Rebuild();
  embeddedDocBar_->SetActiveDoc(active, active != docBarActive_);
  embeddedDocBar_->show();
  docBar_->SetOverflowOf(embeddedDocBar_);
  return true;
}

}  // namespace qm
