// The document window on Qt.
#include "ui/windows/DocumentWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QImage>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QStyle>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "core/Errors.h"
#include "core/ProgramState.h"
#include "core/settings/ConfigMan.h"
#include "core/text/Unicode.h"
#include "document/Document.h"
#include "document/Paragraph.h"
#include "document/SplitPanes.h"
#include "document/StateFlags.h"
#include "editing/CommandDispatcher.h"
#include "editing/SplitPaneViews.h"
#include "editing/Typing.h"
#include "layout/CaretAndScroll.h"
#include "layout/CaretShapes.h"
#include "layout/DocumentPainting.h"
#include "layout/Pagination.h"
#include "layout/SelectionState.h"
#include "layout/StoryRanges.h"
#include "layout/TypedCharFrame.h"
#include "layout/ViewGeometry.h"
#include "layout/ViewModes.h"
#include "platform/gui/CaretMetrics.h"
#include "program/DocDispatcher.h"
#include "platform/gui/KeyCodes.h"
#include "platform/gui/QtCanvas.h"
#include "ui/commands/CommandContext.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/FormatPalette.h"
#include "ui/windows/DocClosing.h"
#include "ui/windows/DocumentDrops.h"
#include "ui/input/HotKeys.h"
#include "ui/windows/FastNavigation.h"
#include "ui/input/InputMethodText.h"
#include "ui/windows/MainWindow.h"
#include "ui/windows/Rulers.h"
#include "ui/windows/StatusBar.h"
#include "ui/windows/TypedCharOverlay.h"
#include "ui/input/TypedChars.h"
#include "ui/input/TypingPopups.h"
#include "ui/commands/ViewCommands.h"
#include "ui/controls/ThemedScrollBar.h"
#include "ui/toolbars/ToolbarGlyphs.h"
#include "ui/windows/PrintCommand.h"

namespace qm {

using namespace platform;

namespace {

// What the window shows after each move through the document, for tests
// and for reports of pages that cannot be reached.
Q_LOGGING_CATEGORY(lcWindow, "quilmere.window", QtInfoMsg)

// Smaller, and nothing of the document shows.
constexpr int kMinimumSide = 100;
constexpr int kScrollLineStep = 16;
constexpr std::int32_t kSoundDocumentClosed = 2040;
constexpr std::int32_t kCmdZoomIn = 6196;   // "Increase Zoom Factor (+10%)"
constexpr std::int32_t kCmdZoomOut = 6195;  // "Decrease Zoom Factor (-10%)"
constexpr std::int32_t kCmdShowDaderuVavi = 6400;
constexpr std::int32_t kCmdSelectBrowseObject = 4227;

// What the previous, browse and next buttons of the vertical bar run.
std::int32_t BrowseButtonCommand(int part) {
  if (part == kPartPrevious) return kCmdPreviousBrowseObject;
  return part == kPartNext ? kCmdNextBrowseObject : kCmdSelectBrowseObject;
}
// The typing animation hides the caret from this frame on.
constexpr std::uint8_t kLastCaretAnimationFrame = 3;

TDocFormServices& MutableDocFormServices() { return ProgramState().Part<TDocFormServices>(); }

// The Format Picker's format becomes a new entry of the Format Palette.
void AddPickedFormat(const TFontFormat& format) {
  TFormatPalette* palette = ProgramFormatPalette();
  Check(palette != nullptr, "the Format Picker without the Format Palette");
  palette->AddEntry(&format);
}

QImage CaretPicture(const TCaretImage& image) {
  QImage picture(image.width, image.height, QImage::Format_RGB32);
  for (std::int32_t y = 0; y < image.height; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(picture.scanLine(y));
    for (std::int32_t x = 0; x < image.width; ++x) {
      row[x] = 0xFF000000u | image.pixels[static_cast<std::size_t>(y * image.width + x)];
    }
  }
  return picture;
}

QRect ToQRect(const TBoxRect& rect) {
  return QRect(QPoint(rect.left, rect.top), QSize(rect.Width(), rect.Height()));
}

// The split state of the document, without making one for a document
// never split (the window asks while the document is going, too).
const TDocSplit& SplitShown(const TDoc& document) {
  static const TDocSplit none;
  const TDocSplit* split = FindSplit(document);
  return split ? *split : none;
}

bool SamePanes(const TSplitGeometry& a, const TSplitGeometry& b) {
  return a.active == b.active && a.inactive == b.inactive && a.splitter == b.splitter;
}

// Changes the document's undo history went through since a mark: the
// inactive pane shows them once it is painted again.
std::uint64_t UndoMark(const TDoc& document) {
  const auto index = static_cast<std::uint32_t>(document.UndoIndex);
  const TOperation* last =
      document.UndoIndex >= 0 && document.UndoIndex < static_cast<std::int32_t>(document.UndoList.size())
          ? document.UndoList[static_cast<std::size_t>(document.UndoIndex)].get()
          : nullptr;
  return (std::uint64_t{index} << 32) ^ reinterpret_cast<std::uintptr_t>(last) ^
         document.UndoList.size();
}

// One character of the text: a surrogate pair whole.
std::size_t CharLength(std::u16string_view text, std::size_t at) {
  return at + 1 < text.size() && IsHighSurrogate(text[at]) && IsLowSurrogate(text[at + 1]) ? 2
                                                                                             : 1;
}

// The page most in view, the caret's page and line, and whether the caret
// stands on its page inside the window, as one line of text.
QString ViewReport(TDoc& document) {
  const TDocPos& caret = document.Caret;
  const TPar& par = document.Par(caret.paragraph);
  const bool lastLine = caret.paragraph == document.StoryEnd(kStoryMain) &&
                        caret.lineHint == par.LineCount() - 1;
  const TDocView& view = ViewOf(document);
  const TBoxRect page = PageGeometry(document, caret.pageHint);
  const TViewPoint at = view.CaretPoint;
  const bool onPage =
      at.x >= page.left && at.x < page.right && at.y >= page.top && at.y < page.bottom;
  const TBoxRect shown = ViewRect(document);
  const bool inView = at.x >= shown.left && at.x < shown.right && at.y >= shown.top &&
                      at.y + view.CaretMetrics.height <= shown.bottom;
  return QStringLiteral("view: pages %1-%2 of %3%4, caret on page %5%6%7%8")
      .arg(FirstVisiblePage(document) + 1)
      .arg(LastVisiblePage(document) + 1)
      .arg(PageCount(document))
      .arg(document.Flag(kFlagPaginationComplete) ? "" : "+")
      .arg(caret.pageHint + 1)
      .arg(lastLine ? " in the last line" : "")
      .arg(onPage ? "" : ", off its page")
      .arg(inView ? "" : ", out of view");
}

class TDocFormFactory final : public IWindowFactory {
 public:
  explicit TDocFormFactory(QMdiArea* area) : area_(area) {}
  std::unique_ptr<IDocWindow> CreateWindow(TDoc& document) override {
    auto form = std::make_unique<TDocForm>(document, area_);
    if (QMdiSubWindow* window = form->SubWindow()) window->setGeometry(NextNormalPlace());
    return form;
  }

 private:
  // Where a new window stands when it is not maximised: cascaded a caption
  // below and right of the one before, its far corner 12 pixels in from the
  // area's, so that restoring a maximised window gives it a usable size.
  QRect NextNormalPlace() {
    const QSize room = area_->viewport()->size();
    const QStyle* style = area_->style();
    const int step = style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth) +
                     style->pixelMetric(QStyle::PM_TitleBarHeight);
    cascade_ = area_->subWindowList().size() <= 1 ? 0 : cascade_ + step;
    if (2 * kMinimumSide + cascade_ >= room.width() || 2 * kMinimumSide + cascade_ >= room.height())
      cascade_ = 0;
    const int side = cascade_ + 6;
    return QRect(side, side, std::max(room.width() - 12 - side, kMinimumSide),
                 std::max(room.height() - 12 - side, kMinimumSide));
  }

  QPointer<QMdiArea> area_;
  int cascade_ = 0;
};

}  // namespace

const TDocFormServices& DocFormServices() { return MutableDocFormServices(); }
void SetDocFormServices(TDocFormServices services) {
  MutableDocFormServices() = std::move(services);
}

struct TInstalledDocCaptionMarks {
  TDocCaptionMarks marks;
};

TDocCaptionMarks& CaptionMarks() { return ProgramState().Part<TInstalledDocCaptionMarks>().marks; }
void SetDocCaptionMarks(TDocCaptionMarks marks) { CaptionMarks() = std::move(marks); }

TDocForm::TDocForm(TDoc& document, QMdiArea* area)
    : doc_(document),
      keyboard_(document, TDocKeyHost{.mouseBusy = [this] { return IsBusy(true); },
                                      .cancelMouseOperation = [this] { CancelMode(); },
                                      .restoreCaret = [this] { RestoreCaret(); },
                                      .runCommand = {},
                                      .tickMs = {},
                                      .typingPopupKey = TypingPopupKey,
                                      .openFastNavigation = FastNavigationOpener()}) {
  doc_.AddWatcher(*this);
  setAttribute(Qt::WA_InputMethodEnabled);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::StrongFocus);
  setMinimumSize(kMinimumSide, kMinimumSide);
  setMouseTracking(true);
  mouse_ = std::make_unique<TDocMouse>(
      doc_, *this,
      TDocMouseHost{.clearGoalColumn = [this] { keyboard_.goal.Clear(); },
                    .dragStatus = ShowStatusCaption,
                    .dragOut = {},
                    .runValueCommand = {},
                    .addPaletteFormat = AddPickedFormat});
  new TDocumentDrops(*this);
  for (TRuler** slot : {&ruler_, &verRuler_}) {
    TRuler* ruler = new TRuler(doc_, slot == &verRuler_, this);
    *slot = ruler;
    ruler->hide();
    ruler->onDragLine = [this, ruler](std::int32_t position, std::int32_t gapLeft,
                                      std::int32_t gapRight) {
      const QPoint shift = ruler->pos();
      const int along = ruler->Vertical() ? shift.y() : shift.x();
      dragLineRuler_ = ruler;
      dragLine_ = position < 0 ? -1 : position + along;
      dragGapLeft_ = gapLeft < 0 ? -1 : gapLeft + along;
      dragGapRight_ = gapRight < 0 ? -1 : gapRight + along;
      update();
    };
    ruler->onCancelWindowMode = [this] {
      EndSplitterDrag();
      mouse_->Cancel();
    };
    ruler->onDragging = [this](bool dragging) {
      if (dragging)
        HideCaret();
      else
        RestoreCaret();
    };
    // A ruler drag scrolls the view along the ruler only.
    ruler->onDragMove = [this, ruler](QPoint point, bool dragging) {
      if (!dragging) return mouse_->AutoScrollOtherDrag({}, {});
      const QPoint at = ruler->mapTo(this, point) - PaneOrigin();
      mouse_->AutoScrollOtherDrag(ruler->Vertical() ? QPoint(DocAreaWidth() / 2, at.y())
                                                    : QPoint(at.x(), DocAreaHeight() / 2),
                                  [ruler] { ruler->FollowScroll(); });
    };
  }
  typingOverlay_ = new TTypedCharOverlay(this);
  verticalBar_ = new TScrollBarEx(true, this);
  horizontalBar_ = new TScrollBarEx(false, this);
  for (TScrollBarEx* bar : {verticalBar_, horizontalBar_}) bar->SetSmallChange(kScrollLineStep);
  verticalBar_->SetRequestedParts(kArrowParts | kBrowseParts);
  horizontalBar_->hide();
  verticalBar_->onChange = [this](TScrollBarEx& bar) {
    if (scrollBarsUpdating_ || !Usable()) return;
    // Near the end of what is laid out, a quarter more pages follow: the
    // thumb reaches the document's end without laying out all of it at once.
    const std::int32_t range = bar.Max() - bar.Min();
    if (bar.Position() - bar.Min() > range / 10 * 9 && !doc_.Flag(kFlagPaginationComplete)) {
      const std::int32_t pages = PageCount(doc_);
      Paginate(doc_, pages, pages + std::max(pages / 4, 1) - 1);
    }
    ScrollToY(doc_, bar.Position());
    // The view may stop short of where the bar went (its last position is
    // one beyond the end); the bar shows where it stopped.
    UpdateScrollPages();
    ReportViewSoon();
  };
  horizontalBar_->onChange = [this](TScrollBarEx& bar) {
    if (scrollBarsUpdating_ || !Usable()) return;
    ScrollTo(doc_, {bar.Position(), ViewOf(doc_).ViewOrigin.y});
    UpdateScrollPages();
  };
  verticalBar_->onButtonClick = [this](TScrollBarEx&, int part) {
    GetCommandManager().Execute(BrowseButtonCommand(part));
    ReportViewSoon();
  };
  verticalBar_->onButtonHint = [](TScrollBarEx&, int part) {
    return GetCommandManager().GetCaption(BrowseButtonCommand(part), kCaptionWithHotKey);
  };
  const std::int32_t flash = CaretPlatformMetrics().flashTimeMs;
  blink_.setInterval(std::max(flash / 2, 1));
  QObject::connect(&blink_, &QTimer::timeout, this, [this] { BlinkCaret(); });
  if (flash <= 0) blink_.setInterval(0);

  if (area) {
    subWindow_ = area->addSubWindow(this);
    subWindow_->setAttribute(Qt::WA_DeleteOnClose, false);
    subWindow_->setMinimumSize(kMinimumSide, kMinimumSide);
    subWindow_->installEventFilter(this);
    QObject::connect(area, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* window) {
      if (!window || window != subWindow_ || !Usable()) return;
      if (!MutableDocFormServices().activated.Call(doc_)) qm::BringToFront(doc_);
      RememberViewMode(doc_);
      setFocus();
      CommandContext().RequestUiUpdate();
    });
  }
  UpdateTitle();
}

TDocForm::~TDocForm() {
  closing_ = true;
  if (watching_) doc_.RemoveWatcher(*this);
  blink_.stop();
  if (subWindow_) {
    subWindow_->removeEventFilter(this);
    setParent(nullptr);
    delete subWindow_.data();
  }
}

void TDocForm::OnStateChanged(TDoc&) {
  if (TMainWindow* window = MainWindow()) window->RequestUIUpdate();
}

void TDocForm::OnClosing(TDoc&) { watching_ = false; }

QWidget* TDocForm::Frame() { return subWindow_ ? static_cast<QWidget*>(subWindow_) : this; }

bool TDocForm::Usable() const {
  return !closing_ && WindowOf(doc_) == this && !doc_.Flag(kFlagWindowNotReady);
}

void TDocForm::UpdateTitle() {
  std::u16string name = doc_.FileName;
  const std::size_t slash = name.find_last_of(u"/\\");
  if (slash != std::u16string::npos) name.erase(0, slash + 1);
  if (const auto& marks = CaptionMarks()) name = marks(doc_, name);
  setWindowTitle(QString::fromStdU16String(name));
  if (subWindow_) subWindow_->setWindowTitle(windowTitle());
}

// ---- Size and layout ----

TSplitGeometry TDocForm::Panes() const {
  return SplitPanes({0, 0, width(), height()}, SplitShown(doc_).state);
}

QPoint TDocForm::PaneOrigin() const {
  const TBoxRect active = Panes().active;
  return QPoint(active.left, active.top) + RulerInsets();
}

std::int32_t TDocForm::DocAreaWidth() const {
  const int bar = verticalBar_->isHidden() ? 0 : verticalBar_->ButtonSize();
  return std::max(Panes().active.Width() - bar - RulerInsets().x(), 0);
}

std::int32_t TDocForm::DocAreaHeight() const {
  const int bar = horizontalBar_->isHidden() ? 0 : horizontalBar_->ButtonSize();
  return std::max(Panes().active.Height() - bar - RulerInsets().y(), 0);
}

namespace {

// The scroll bars the user keeps (bit 0 horizontal, bit 1 vertical), none
// while Full Screen hides them.
std::uint8_t ScrollBarsWanted() {
  const TFullScreenState fullScreen{FullScreenOn(), FullScreenKeptElements()};
  if (fullScreen.Hides(TScreenElement::kScrollBars)) return 0;
  return GetConfigMan().ViewSwitches().scrollBars;
}

}  // namespace

void TDocForm::LayoutControls() {
  const TSplitGeometry panes = Panes();
  const TBoxRect& pane = panes.active;
  const std::uint8_t wanted = ScrollBarsWanted();
  verticalBar_->setVisible((wanted & 2) != 0);
  const int barWidth = verticalBar_->isHidden() ? 0 : verticalBar_->ButtonSize();
  const int barHeight = horizontalBar_->ButtonSize();
  // The horizontal bar only while the document is wider than its room.
  const bool wide =
      (wanted & 1) != 0 && Usable() && ViewOf(doc_).DocWidth > pane.Width() - barWidth;
  horizontalBar_->setVisible(wide);
  // The vertical bar runs the pane's height; beside the horizontal bar its
  // last square fills the corner.
  std::uint8_t parts = kArrowParts | kBrowseParts;
  if (wide) parts |= PartBit(kPartFiller);
  if (parts != verticalBar_->RequestedParts()) verticalBar_->SetRequestedParts(parts);
  verticalBar_->setGeometry(pane.right - barWidth, pane.top, barWidth, pane.Height());
  horizontalBar_->setGeometry(pane.left, pane.bottom - barHeight, pane.Width() - barWidth,
                              barHeight);
  PlaceRulers(pane, barWidth);
  // While the inactive pane is being painted the window only borrows its
  // place: nothing of the window changes for good.
  if (SplitShown(doc_).renderingPane || SamePanes(panes, arranged_)) return;
  arranged_ = panes;
  if (TDocSplit* split = FindSplit(doc_)) split->paneStale = true;
  update();
}

void TDocForm::Relayout() {
  LayoutControls();
  if (!Usable()) return;
  // A fit zoom asks for the room again while it is being applied.
  static thread_local bool relayingOut = false;
  if (relayingOut) return;
  relayingOut = true;
  {
    const TFlagScope measuring(doc_, kFlagViewRefreshOn, false);
    SetZoom(doc_, ViewOf(doc_).Zoom);
  }
  relayingOut = false;
  UpdateCaret();
}

void TDocForm::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (!Usable()) {
    LayoutControls();
    return;
  }
  const TFlagScope keepView(doc_, kFlagViewLayoutFrozen);
  LayoutControls();
  if (doc_.ViewMode == 2) {
    // The wrap-to-window view breaks its lines to the window's width.
    doc_.SetFlag(kFlagLayoutWidthValid, false);
    ClearAllParLines(doc_);
    ClearPages(doc_);
    TDocPos caret = doc_.Caret;
    LayOutToPos(doc_, caret, false);
    SetCaret(doc_, caret, 0);
  }
  {
    const TFlagScope measuring(doc_, kFlagViewRefreshOn, false);
    SetZoom(doc_, ViewOf(doc_).Zoom);
  }
  UpdateViewLayout(doc_);
  UpdateCaret();
  update();
  CommandContext().RequestUiUpdate();
}

void TDocForm::UpdateScrollPages() {
  if (!Usable()) return;
  const TDocView& view = ViewOf(doc_);
  const bool wasWide = !horizontalBar_->isHidden();
  const std::uint8_t wanted = ScrollBarsWanted();
  const int barWidth = (wanted & 2) != 0 ? verticalBar_->ButtonSize() : 0;
  if (verticalBar_->isHidden() == ((wanted & 2) != 0) ||
      wasWide != ((wanted & 1) != 0 && view.DocWidth > Panes().active.Width() - barWidth))
    LayoutControls();
  scrollBarsUpdating_ = true;
  // The range is the document's extent and the page the visible part of it:
  // the thumb's end reaches the last position, extent less page.
  const auto follow = [](TScrollBarEx& bar, std::int32_t extent, std::int32_t page,
                         std::int32_t origin) {
    bar.SaveState();
    bar.SetRange(0, std::max(extent, 0));
    bar.SetPageSize(std::max(page, 1));
    bar.SetLargeChange(std::max(page, 1));
    bar.UpdateIfChanged();
    bar.SetPosition(origin);
  };
  follow(*verticalBar_, view.DocHeight, DocAreaHeight(), view.ViewOrigin.y);
  follow(*horizontalBar_, view.DocWidth, DocAreaWidth(), view.ViewOrigin.x);
  scrollBarsUpdating_ = false;
}

void TDocForm::BringToFront() {
  QWidget* frame = Frame();
  frame->show();
  if (subWindow_ && subWindow_->mdiArea()) {
    frame->raise();
    subWindow_->mdiArea()->setActiveSubWindow(subWindow_);
  } else {
    frame->activateWindow();
  }
  setFocus();
}

// ---- Painting ----

void TDocForm::Invalidate(const TPixelRect& area) {
  // A change under the typing animation's frames ends it: they would hide it.
  const TBoxRect changed{area.left, area.top, area.right, area.bottom};
  if (!painting_ && Usable() && PaintMeetsTypingAnimation(ViewOf(doc_).TypingAnimation, changed))
    EndTypingAnimation(doc_);
  HideEndedTypingFrames();
  if (painting_ || SplitShown(doc_).renderingPane) return;
  update(QRect(QPoint(area.left, area.top), QPoint(area.right - 1, area.bottom - 1))
             .translated(PaneOrigin()));
}

void TDocForm::ScrollContents(std::int32_t dx, std::int32_t dy) {
  const QRect area(PaneOrigin(), QSize(DocAreaWidth(), DocAreaHeight()));
  scroll(dx, dy, area);
  UpdateScrollPages();
}

void TDocForm::UpdateNow() {
  if (!painting_) repaint();
}

void TDocForm::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  if (PaintPrintSnapshot(*this, painter)) return;
  const QPoint origin = PaneOrigin();
  const QRect pane = ToQRect(Panes().active);
  const QRect area(origin, QSize(DocAreaWidth(), DocAreaHeight()));
  // The corner between the scroll bars.
  const QRect corner(area.right() + 1, area.bottom() + 1, pane.right() - area.right(),
                     pane.bottom() - area.bottom());
  if (!corner.isEmpty()) painter.fillRect(corner, palette().color(QPalette::Window));
  if (!Usable() || !isVisible()) {
    painter.fillRect(event->rect(), palette().color(QPalette::Dark));
    return;
  }
  if (SplitShown(doc_).state.on) PaintSplit(painter, event->rect());
  // What the typing animation's frames cover is theirs until they end.
  QRegion exposed = event->region();
  if (typingOverlay_->isVisible()) exposed -= typingOverlay_->geometry();
  const QRect dirty = exposed.boundingRect().intersected(area);
  if (!dirty.isEmpty()) {
    // The document paints in text-area pixels.
    painter.save();
    painter.translate(origin);
    {
      TQtCanvas canvas(painter, QRect(QPoint(0, 0), area.size()));
      const QRect local = dirty.translated(-origin);
      canvas.SetClipRect({local.left(), local.top(), local.right() + 1, local.bottom() + 1});
      painting_ = true;
      Paint(doc_, &canvas, nullptr);
      painting_ = false;
    }
    painter.restore();
  }
  // A caret waiting to be shown shows with the picture it belongs to.
  if (caretExists_ && !caretShown_ && CaretAllowed()) {
    caretShown_ = true;
    blinkOn_ = true;
    if (blink_.interval() > 0) blink_.start();
  }
  painter.setClipRect(area);
  for (const TInverted& mark : inverted_) PaintCaretImage(painter, mark.image, mark.at + origin);
  if (caretExists_ && caretShown_ && blinkOn_) PaintCaretImage(painter, caret_, caretAt_ + origin);
  PaintRulerDragLine(painter, area);
}

void TDocForm::PaintCaretImage(QPainter& painter, const TCaretImage& image, QPoint at) {
  if (image.width <= 0 || image.height <= 0) return;
  painter.save();
  // The difference with white is the complement and with black nothing,
  // as exclusive-or gives for the caret's two colours, and it keeps the
  // window's alpha, which a raster operation would clear.
  painter.setCompositionMode(QPainter::CompositionMode_Difference);
  painter.drawImage(at, CaretPicture(image));
  painter.restore();
}

void TDocForm::InvertImage(const TCaretImage& image, std::int32_t x, std::int32_t y) {
  const QPoint at(x, y);
  const auto same = std::find_if(inverted_.begin(), inverted_.end(),
                                 [&at](const TInverted& mark) { return mark.at == at; });
  if (same != inverted_.end()) {
    inverted_.erase(same);
  } else {
    inverted_.push_back({image, at});
  }
  if (!painting_) update(QRect(at + PaneOrigin(), QSize(image.width, image.height)));
}

// ---- The typing animation ----

void TDocForm::SaveTypingBackground(const TPixelRect& rect) {
  const QRect area(0, 0, DocAreaWidth(), DocAreaHeight());
  const QRect place = QRect(QPoint(rect.left, rect.top), QPoint(rect.right - 1, rect.bottom - 1))
                          .intersected(area);
  QImage background;
  // While a command holds the window's paints back there is no picture to
  // keep, and no frame is drawn.
  if (!place.isEmpty() && Usable() && !doc_.Flag(kFlagRepaintSuspended)) {
    background = QImage(place.size(), QImage::Format_RGB32);
    background.fill(Qt::white);
    QPainter painter(&background);
    painter.translate(-place.topLeft());
    TQtCanvas canvas(painter, area);
    canvas.SetClipRect({place.left(), place.top(), place.right() + 1, place.bottom() + 1});
    // Painted as the paint that placed the character painted it: without it.
    TTypingAnimation& animation = ViewOf(doc_).TypingAnimation;
    const TTypingAnimation placed = animation;
    animation.State = kAnimationPlaceKnown;
    painting_ = true;
    Paint(doc_, &canvas, nullptr);
    painting_ = false;
    animation = placed;
  }
  typingOverlay_->SetBackground(std::move(background), place);
}

void TDocForm::ShowTypingFrame(const TTypingAnimation& animation, const TFontFormat& format) {
  if (!Usable() || !typingOverlay_->ShowFrame(doc_, animation, format, PaneOrigin())) return;
  // The caret stands under the frames: it neither shows nor blinks there.
  blink_.stop();
  caretShown_ = false;
}

void TDocForm::HideEndedTypingFrames() {
  if (typingOverlay_->isHidden() ||
      (Usable() && ViewOf(doc_).TypingAnimation.State > kAnimationFirstFrame)) {
    return;
  }
  // Within the window's own paint the frames go once it is done.
  if (painting_) {
    QTimer::singleShot(0, typingOverlay_, [this] { HideEndedTypingFrames(); });
    return;
  }
  typingOverlay_->hide();
}

// ---- The caret ----

bool TDocForm::HasFocus() const { return hasFocus() && !closing_; }

QRect TDocForm::CaretRect() const {
  const QPoint origin = PaneOrigin();
  if (caretExists_)
    return QRect(caretAt_ + origin, QSize(std::max(caret_.width, 1), caret_.height));
  const TDocView& view = ViewOf(doc_);
  return QRect(view.CaretPoint.x - ViewOf(doc_).ViewOrigin.x + origin.x(),
               view.CaretPoint.y - ViewOf(doc_).ViewOrigin.y + origin.y(), 1,
               std::max(view.CaretMetrics.height, 1));
}

void TDocForm::CreateCaret(const TCaretImage& image) {
  caret_ = image;
  caretExists_ = true;
  caretShown_ = false;
}

void TDocForm::DestroyCaret() {
  if (caretExists_ && !painting_) update(CaretRect());
  caretExists_ = false;
  caretShown_ = false;
  blink_.stop();
}

void TDocForm::HideCaret() {
  // A paint draws the caret anew over its picture: nothing to take away.
  if (!caretShown_ || painting_) return;
  caretShown_ = false;
  if (!painting_) update(CaretRect());
}

void TDocForm::SetCaretPos(std::int32_t x, std::int32_t y) {
  const QPoint at(x, y);
  if (at == caretAt_) return;
  if (caretShown_ && !painting_) update(CaretRect());
  caretAt_ = at;
  // The caret shows at once where it went, then blinks again.
  blinkOn_ = true;
  if (blink_.isActive()) blink_.start();
  if (caretShown_ && !painting_) update(CaretRect());
  // The text around the caret moved with it.
  QGuiApplication::inputMethod()->update(Qt::ImQueryInput);
}

bool TDocForm::CaretAllowed() const {
  return HasFocus() && !HasSelection(doc_) && doc_.SelectedShapes.empty() && !IsBusy(true) &&
         ViewOf(doc_).TypingAnimation.State <= kLastCaretAnimationFrame;
}

bool TDocForm::RestoreCaret() {
  const bool allowed = CaretAllowed();
  if (allowed && caretExists_ && !caretShown_) {
    caretShown_ = true;
    blinkOn_ = true;
    if (blink_.interval() > 0) blink_.start();
    if (!painting_) update(CaretRect());
  }
  return allowed;
}

void TDocForm::BlinkCaret() {
  if (!caretShown_) {
    blink_.stop();
    return;
  }
  blinkOn_ = !blinkOn_;
  update(CaretRect());
}

void TDocForm::UpdateCaret() {
  if (!Usable() || doc_.Flag(kFlagPaintingSuspended)) return;
  const bool focused = HasFocus();
  if (painting_) {
    // Within a paint only the picture and the place change; the caret
    // keeps showing and blinking.
    DrawCaret(doc_);
    if (focused) caret_ = CaretImage();
    UpdateCaretPoint(doc_);
    SetSystemCaretPos(doc_);
    return;
  }
  if (focused) {
    HideCaret();
    DestroyCaret();
  }
  DrawCaret(doc_);
  if (focused) CreateCaret(CaretImage());
  UpdateCaretPoint(doc_);
  SetSystemCaretPos(doc_);
  if (focused) RestoreCaret();
  // The caret's paragraph decides the indents and tabs the ruler shows.
  RefreshRulers();
}

void TDocForm::CancelMode() {
  EndSplitterDrag();
  for (TRuler* ruler : {ruler_, verRuler_}) ruler->CancelDrag();
  mouse_->Cancel();
  UpdateCaret();
  CommandContext().HideTypingPopups();
}

// ---- Focus ----

void TDocForm::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  if (!Usable()) return;
  if (CaretAllowed()) UpdateCaret();
  CommandContext().RequestUiUpdate();
}

void TDocForm::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  HideCaret();
  DestroyCaret();
  CommandContext().HideTypingPopups();
}

// ---- Keys, characters and the input method ----

bool TDocForm::event(QEvent* event) {
  if (event->type() == QEvent::ShortcutOverride) {
    // Keys the window handles itself never reach a menu's shortcut.
    auto* key = static_cast<QKeyEvent*>(event);
    const int vk = VirtualKeyOfQtKey(key->key(), key->modifiers() & Qt::KeypadModifier);
    const std::uint32_t shift = ShiftStateOfQtModifiers(key->modifiers());
    const bool navigation = vk >= kVkPrior && vk <= kVkDown && !(shift & kAltKey);
    const bool editing =
        vk == kVkReturn || vk == kVkTab || vk == kVkBack || vk == kVkDelete || vk == kVkEscape;
    // Alt with a letter is the menu bar's (its mnemonics); AltGr arrives
    // without the Alt modifier and still types.
    const bool typed = !key->text().isEmpty() && key->text()[0].unicode() >= 32 &&
                       !(shift & (kCtrlKey | kAltKey));
    if (navigation || editing || typed) {
      event->accept();
      return true;
    }
  }
  if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease)
    keyboard_.ForgetCtrlTaps();
  if (Usable() && SplitShown(doc_).state.on && HandleSplitMouse(event)) return true;
  if (Usable()) {
    // The document takes mouse positions in text-area pixels.
    const QPoint origin = PaneOrigin();
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::MouseMove: {
        if (origin.isNull()) break;
        auto* mouse = static_cast<QMouseEvent*>(event);
        QMouseEvent moved(mouse->type(), mouse->position() - QPointF(origin),
                          mouse->scenePosition(), mouse->globalPosition(), mouse->button(),
                          mouse->buttons(), mouse->modifiers(), mouse->pointingDevice());
        return mouse_->HandleEvent(&moved);
      }
      case QEvent::ToolTip: {
        if (origin.isNull()) break;
        auto* help = static_cast<QHelpEvent*>(event);
        QHelpEvent moved(help->type(), help->pos() - origin, help->globalPos());
        const bool taken = mouse_->HandleEvent(&moved);
        if (!moved.isAccepted()) event->ignore();
        return taken;
      }
      default:
        break;
    }
  }
  if (Usable() && mouse_->HandleEvent(event)) return true;
  // Tab types or moves between cells; it never moves the focus.
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
      keyPressEvent(key);
      return true;
    }
  }
  return QWidget::event(event);
}

void TDocForm::keyPressEvent(QKeyEvent* event) {
  if (!Usable()) {
    QWidget::keyPressEvent(event);
    return;
  }
  if (event->key() == Qt::Key_Control && mouse_->CtrlDuringDrag(true)) return;
  const Qt::KeyboardModifiers modifiers = event->modifiers();
  const int vk = VirtualKeyOfQtKey(event->key(), modifiers & Qt::KeypadModifier);
  const std::uint32_t shift = ShiftStateOfQtModifiers(modifiers);
  // Alt held: the keypad's digits collect an Alt code; Alt+X converts. A
  // keypad digit arrives as one only while Num Lock is on.
  if ((shift & kAltKey) && GetHotKeyManager().SysKeyDown(&doc_, shift, vk, true)) return;
  // A key's command may close the document and this window with it.
  const QPointer<TDocForm> alive(this);
  const bool handled = vk != kVkNone ? keyboard_.KeyDown(vk, shift) : false;
  if (!alive) return;
  ReportViewSoon();
  if (vk == kVkNone) {
    // A layout's letter without a key code of its own: any key but the
    // modifiers ends the column that Up and Down keep.
    keyboard_.lastKeyCode = 0;
    keyboard_.goal.Clear();
  }
  if (handled) return;
  const QString text = event->text();
  const bool command = (shift & kCtrlKey) && !(shift & kAltKey);
  if (!text.isEmpty() && text[0].unicode() >= 32 && !command) {
    TypeText(text);
    return;
  }
  event->ignore();
}

void TDocForm::keyReleaseEvent(QKeyEvent* event) {
  if (event->isAutoRepeat() || !Usable()) return;
  if (event->key() == Qt::Key_Control && mouse_->CtrlDuringDrag(false)) {
    keyboard_.KeyUp(kVkControl);
    return;
  }
  if (GetHotKeyManager().SysKeyUp(
          &doc_, event->key() == Qt::Key_Meta ? kVkMenu : VirtualKeyOfQtKey(event->key(), false)))
    return;
  keyboard_.KeyUp(VirtualKeyOfQtKey(event->key(), event->modifiers() & Qt::KeypadModifier),
                  ShiftStateOfQtModifiers(event->modifiers()));
}

void TDocForm::TypeText(const QString& text) {
  if (doc_.WarnIfReadOnly()) return;
  const std::u16string units = text.toStdU16String();
  for (std::size_t at = 0; at < units.size();) {
    const std::size_t length = CharLength(units, at);
    TypeChar(doc_, &keyboard_, std::u16string_view(units).substr(at, length), true);
    at += length;
  }
}

void TDocForm::inputMethodEvent(QInputMethodEvent* event) {
  if (!Usable()) {
    event->ignore();
    return;
  }
  const std::u16string commit = event->commitString().toStdU16String();
  const std::u16string preedit = event->preeditString().toStdU16String();
  const bool composing = !ViewOf(doc_).ImeComposition.empty();
  if (!commit.empty() || !preedit.empty()) {
    if (doc_.WarnIfReadOnly()) {
      if (composing) SetImeComposition(doc_, nullptr, false);
      event->accept();
      return;
    }
  }
  if (!commit.empty()) {
    // The result takes the composition's place; without one it is typed.
    if (composing) {
      SetImeComposition(doc_, &commit, true);
    } else {
      TypeText(event->commitString());
    }
  }
  if (!preedit.empty()) {
    SetImeComposition(doc_, &preedit, false);
  } else if (commit.empty() && composing) {
    SetImeComposition(doc_, nullptr, false);
  }
  event->accept();
}

QVariant TDocForm::inputMethodQuery(Qt::InputMethodQuery query) const {
  switch (query) {
    case Qt::ImEnabled:
      return true;
    case Qt::ImCursorRectangle:
      return CaretRect();
    case Qt::ImSurroundingText:
      return QString::fromStdU16String(SurroundingText(doc_).text);
    case Qt::ImCursorPosition:
      return SurroundingText(doc_).cursor;
    case Qt::ImAnchorPosition:
      return SurroundingText(doc_).anchor;
    case Qt::ImCurrentSelection:
      return QString::fromStdU16String(SurroundingText(doc_).Selected());
    default:
      return QWidget::inputMethodQuery(query);
  }
}

void TDocForm::wheelEvent(QWheelEvent* event) {
  if (!Usable()) return;
  // The wheel over the inactive pane scrolls it as the live one.
  if (SplitShown(doc_).state.on &&
      ToQRect(Panes().inactive).contains(event->position().toPoint())) {
    ActivateOtherPane(doc_, false);
    UpdateCaret();
    CommandContext().RequestUiUpdate();
  }
  const int notches = event->angleDelta().y() / 120;
  if (notches == 0) return;
  event->accept();
  if (event->modifiers() & Qt::ControlModifier) {
    // Ctrl with the wheel zooms by a tenth per notch instead of scrolling.
    for (int i = 0; i < std::abs(notches); ++i) {
      GetCommandManager().Execute(notches > 0 ? kCmdZoomIn : kCmdZoomOut);
    }
    ReportViewSoon();
    return;
  }
  const int lines = QApplication::wheelScrollLines();
  const int page = std::max(DocAreaHeight(), 1);
  const int step = lines * kScrollLineStep >= page ? page : lines * kScrollLineStep;
  ScrollToY(doc_, ViewOf(doc_).ViewOrigin.y - notches * step);
  ReportViewSoon();
}

void TDocForm::ReportViewSoon() {
  if (viewReportQueued_ || !lcWindow().isDebugEnabled()) return;
  viewReportQueued_ = true;
  QPointer<TDocForm> self(this);
  QTimer::singleShot(0, this, [self] {
    if (!self) return;
    self->viewReportQueued_ = false;
    if (!self->Usable()) return;
    // Where the first page's corner stands on the screen, so that a test
    // can point at text wherever the view has placed the pages.
    const TBoxRect first = PageGeometry(self->doc_, 0);
    const QPoint corner = self->mapToGlobal(
        self->PaneOrigin() + QPoint(first.left - ViewOf(self->doc_).ViewOrigin.x,
                                    first.top - ViewOf(self->doc_).ViewOrigin.y));
    qCDebug(lcWindow).noquote() << ViewReport(self->doc_) +
                                       QStringLiteral("; page 1 at %1,%2").arg(corner.x()).arg(corner.y());
    // Where the vertical bar's parts stand on the screen, for tests that
    // drag its thumb and click its track and buttons.
    const TScrollBarEx& bar = *self->verticalBar_;
    const QPoint barOrigin = bar.mapToGlobal(QPoint(0, 0));
    const QRect thumb = bar.PartRect(kPartThumb).translated(barOrigin);
    const QRect track = bar.PartRect(kPartTrack).translated(barOrigin);
    const QPoint next = bar.PartRect(kPartNext).translated(barOrigin).center();
    qCDebug(lcWindow).noquote()
        << QStringLiteral("scroll bar: position %1 of %2, page %3; thumb %4,%5-%6; track %7-%8; next at %9,%10")
               .arg(bar.Position())
               .arg(bar.Max())
               .arg(bar.PageSize())
               .arg(thumb.center().x())
               .arg(thumb.top())
               .arg(thumb.bottom())
               .arg(track.top())
               .arg(track.bottom())
               .arg(next.x())
               .arg(next.y());
    qCDebug(lcWindow).noquote() << QStringLiteral("zoom: %1%, fit %2")
                                       .arg(ViewOf(self->doc_).Zoom)
                                       .arg(ViewOf(self->doc_).ZoomFit);
  });
}

// ---- Rulers ----

bool TDocForm::IsBusy(bool countSelecting) const {
  return mouse_->Busy(countSelecting) || ruler_->Dragging() || verRuler_->Dragging();
}

QPoint TDocForm::RulerInsets() const {
  return QPoint(verRuler_->isHidden() ? 0 : verRuler_->width(),
                ruler_->isHidden() ? 0 : ruler_->height());
}

std::pair<bool, bool> TDocForm::RulersWanted() const {
  const TFullScreenState fullScreen{FullScreenOn(), FullScreenKeptElements()};
  const bool allowed = Usable() && !fullScreen.Hides(TScreenElement::kRulers) &&
                       !ViewOf(doc_).PrintPreview;
  const TViewSwitches switches = GetConfigMan().ViewSwitches();
  return {allowed && switches.horizontalRuler,
          allowed && switches.verticalRuler && ShowsPages(doc_)};
}

void TDocForm::PlaceRulers(const TBoxRect& pane, int barWidth) {
  const auto [horizontal, vertical] = RulersWanted();
  ruler_->setVisible(horizontal);
  verRuler_->setVisible(vertical);
  const QPoint insets = RulerInsets();
  // The horizontal ruler runs over the vertical one's strip, where its tab
  // selector sits; the vertical one starts below it.
  ruler_->setGeometry(pane.left, pane.top, std::max(pane.Width() - barWidth, 0), ruler_->height());
  ruler_->SetTextOffset(insets.x());
  verRuler_->setGeometry(pane.left, pane.top + insets.y(), verRuler_->width(),
                         std::max(pane.Height() - insets.y(), 0));
  verRuler_->SetTextOffset(0);
}

void TDocForm::RefreshRulers() {
  if (!Usable() || SplitShown(doc_).renderingPane) return;
  // A ruler shown or hidden (the window became usable, a view switch, the
  // view mode) changes the text area: the window is laid out again first.
  if (RulersWanted() != std::make_pair(!ruler_->isHidden(), !verRuler_->isHidden())) {
    static thread_local bool placing = false;
    if (!placing) {
      placing = true;
      Relayout();
      UpdateViewLayout(doc_);
      update();
      placing = false;
    }
  }
  for (TRuler* ruler : {ruler_, verRuler_}) {
    if (!ruler->isHidden()) ruler->Refresh();
  }
}

void TDocForm::PaintRulerDragLine(QPainter& painter, const QRect& area) {
  if (dragLine_ < 0 || !dragLineRuler_) return;
  const bool vertical = dragLineRuler_->Vertical();
  painter.save();
  painter.setClipRect(area);
  painter.setCompositionMode(QPainter::CompositionMode_Difference);
  // Dotted lines drawn inverted: three dots in every 8 pixels, a gap's
  // edges one dot in 8.
  const auto line = [&](int at, int dots) {
    if (at < 0) return;
    const int from = vertical ? area.left() : area.top();
    const int to = vertical ? area.right() : area.bottom();
    for (int p = from; p <= to; p += 8) {
      for (int d = 0; d < dots; ++d) {
        if (vertical)
          painter.fillRect(p + d * 2, at, 1, 1, Qt::white);
        else
          painter.fillRect(at, p + d * 2, 1, 1, Qt::white);
      }
    }
  };
  line(dragLine_, 3);
  if (dragGapRight_ - dragGapLeft_ > 8) {
    line(dragGapLeft_, 1);
    line(dragGapRight_, 1);
  }
  painter.restore();
}

// ---- Split view ----

void TDocForm::PaintSplit(QPainter& painter, const QRect& dirty) {
  const TSplitGeometry panes = Panes();
  const QRect inactive = ToQRect(panes.inactive);
  if (dirty.intersects(inactive)) {
    painter.fillRect(inactive, palette().color(QPalette::Window));
    if (!paneImage_.isNull()) painter.drawImage(inactive.topLeft(), paneImage_);
  }
  const bool sideBySide = SplitShown(doc_).state.sideBySide;
  const QRect bar = ToQRect(panes.splitter);
  if (dirty.intersects(bar)) {
    // Edge lines on both sides of the bar's face.
    painter.fillRect(bar, palette().color(QPalette::Button));
    const QColor edge = palette().color(QPalette::Mid);
    if (sideBySide) {
      painter.fillRect(QRect(bar.left(), bar.top(), 1, bar.height()), edge);
      painter.fillRect(QRect(bar.right(), bar.top(), 1, bar.height()), edge);
    } else {
      painter.fillRect(QRect(bar.left(), bar.top(), bar.width(), 1), edge);
      painter.fillRect(QRect(bar.left(), bar.bottom(), bar.width(), 1), edge);
    }
  }
  if (splitterDragging_) {
    const QRect moved = sideBySide ? bar.translated(splitterOffset_, 0)
                                   : bar.translated(0, splitterOffset_);
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_Difference);
    painter.fillRect(moved, Qt::white);
    painter.restore();
  }
  if (SplitShown(doc_).paneStale || paneUndoMark_ != UndoMark(doc_) ||
      paneImage_.size() != inactive.size()) {
    QueuePaneRender();
  }
}

void TDocForm::QueuePaneRender() {
  if (paneRenderQueued_) return;
  paneRenderQueued_ = true;
  QPointer<TDocForm> self(this);
  QTimer::singleShot(0, this, [self] {
    if (self && self->paneRenderQueued_) self->RenderInactivePaneNow();
  });
}

void TDocForm::RenderInactivePaneNow() {
  paneRenderQueued_ = false;
  if (!Usable() || !SplitShown(doc_).state.on || PaintRunning()) return;
  const QRect inactive = ToQRect(Panes().inactive);
  if (inactive.isEmpty()) return;
  // The pane's picture is its text area; the strip of the scroll bar it
  // would have stays in the window's colour.
  TQtCanvas canvas(inactive.width(), inactive.height());
  const QColor face = palette().color(QPalette::Window);
  canvas.FillRect({0, 0, inactive.width(), inactive.height()},
                  MakeRgb(static_cast<std::uint32_t>(face.red()),
                          static_cast<std::uint32_t>(face.green()),
                          static_cast<std::uint32_t>(face.blue())));
  const bool dim =
      (static_cast<std::uint32_t>(GetConfigMan().Options().view.flags) & kViewFlagDimInactivePane) !=
      0;
  RenderInactivePane(doc_, canvas, dim);
  if (const QImage* image = canvas.Image()) paneImage_ = *image;
  paneUndoMark_ = UndoMark(doc_);
  // The live view is as it was: its bars and caret stand where they stood
  // (painting hid the caret).
  LayoutControls();
  UpdateScrollPages();
  RestoreCaret();
  update(inactive);
}

void TDocForm::EndSplitterDrag() {
  if (!splitterDragging_) return;
  splitterDragging_ = false;
  QToolTip::hideText();
  update();
}

bool TDocForm::HandleSplitMouse(QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
      type != QEvent::MouseButtonDblClick && type != QEvent::MouseMove) {
    return false;
  }
  auto* mouse = static_cast<QMouseEvent*>(event);
  const QPoint at = mouse->position().toPoint();
  const TSplitGeometry panes = Panes();
  const bool sideBySide = SplitShown(doc_).state.sideBySide;
  const int along = sideBySide ? at.x() : at.y();
  if (splitterDragging_) {
    const std::int32_t ratio = SplitterRatio(panes, sideBySide, along - splitterStart_,
                                               SplitOf(doc_).state.ratio);
    if (type == QEvent::MouseMove) {
      const int offset = SplitterOffset(panes, sideBySide, ratio);
      if (offset != splitterOffset_) {
        splitterOffset_ = offset;
        update();
      }
      QToolTip::showText(mouse->globalPosition().toPoint(),
                         QString::fromStdString(SplitRatioText(ratio)), this);
    } else if (type == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton) {
      EndSplitterDrag();
      SplitOf(doc_).state.ratio = ratio;
      Relayout();
      UpdateViewLayout(doc_);
    }
    return true;
  }
  // A selection or drag running in the live pane goes on over the others.
  if (mouse_->Busy(true)) return false;
  if (ToQRect(panes.splitter).contains(at)) {
    setCursor(sideBySide ? Qt::SplitHCursor : Qt::SplitVCursor);
    if (type == QEvent::MouseButtonDblClick && mouse->button() == Qt::LeftButton) {
      GetCommandManager().Execute(kCmdCloseSplit);
    } else if (type == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton) {
      splitterDragging_ = true;
      splitterStart_ = along;
      splitterOffset_ = 0;
      update();
    }
    return true;
  }
  if (ToQRect(panes.inactive).contains(at)) {
    setCursor(Qt::ArrowCursor);
    const bool button = mouse->button() == Qt::LeftButton || mouse->button() == Qt::RightButton;
    if ((type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) && button) {
      ActivateOtherPane(doc_, false);
      UpdateCaret();
      CommandContext().RequestUiUpdate();
    }
    return true;
  }
  return false;
}

// ---- Closing ----

bool TDocForm::CloseQuery() { return DocCloseQuery(doc_, MutableDocFormServices().save); }

bool TDocForm::RequestClose() {
  // The Daderu Vavi lives as long as the program: closing its window hides it.
  if (doc_.Flag(kFlagIsClippyBank)) {
    if (!closing_) ExecuteCommand(kCmdShowDaderuVavi);
    return false;
  }
  if (closing_ || !Usable() || !CloseQuery()) return false;
  closing_ = true;
  HideCaret();
  DestroyCaret();
  Frame()->hide();
  CommandContext().PlaySoundEvent(kSoundDocumentClosed);
  // The document goes once this event has been handled, never inside it.
  if (const auto& closed = MutableDocFormServices().closed; closed.Present()) {
    QPointer<TDocForm> self(this);
    QTimer::singleShot(0, qApp, [self, closed] {
      if (self) closed.Call(self->doc_);
    });
  }
  return true;
}

void TDocForm::closeEvent(QCloseEvent* event) {
  event->ignore();
  if (!subWindow_) RequestClose();
}

bool TDocForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == subWindow_ && event->type() == QEvent::Close) {
    event->ignore();
    RequestClose();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

// ---- The factory ----

void RepaintAllWindowsAfterRefusedPaint(TDoc&) {
  for (QWidget* widget : QApplication::allWidgets()) {
    if (auto* ruler = dynamic_cast<TRuler*>(widget)) ruler->Invalidate();
  }
  QTimer::singleShot(0, qApp, [] { RelayoutAllDocs(); });
}

namespace {

// Windows made without the program's services (tests, tools) draw the
// typing animation's frames all the same.
void InstallTypingFrames() {
  TTypingServices services = TypingServices();
  if (services.drawAnimationFrame.Present()) return;
  AddTypingFrames(services);
  SetTypingServices(std::move(services));
}

}  // namespace

void AddTypingFrames(TTypingServices& services) {
  services.saveAnimationBackground = [](TDoc& document, const TPixelRect& rect) {
    if (TDocForm* form = DocFormOf(document)) form->SaveTypingBackground(rect);
  };
  services.drawAnimationFrame = [](TDoc& document, const TTypingAnimation& animation,
                                   const TFontFormat& format) {
    if (TDocForm* form = DocFormOf(document)) form->ShowTypingFrame(animation, format);
  };
}

std::unique_ptr<IWindowFactory> MakeDocFormFactory(QMdiArea* area) {
  InstallQtBitmapFactory();
  InstallQtSystemColors();
  // The scroll bars are drawn in the interface colours, which follow the
  // colour mode once the bar colours are prepared and watch its changes.
  InitCommandBars();
  const TCaretPlatformMetrics metrics = CaretPlatformMetrics();
  if (metrics.width > 0) SetCaretSystemMetrics(metrics.width, metrics.dpi);
  InstallTypingFrames();
  return std::make_unique<TDocFormFactory>(area);
}

void ShowDocumentWindow(TDoc& document) {
  TDocForm* form = DocFormOf(document);
  if (!form) return;
  form->UpdateTitle();
  QWidget* frame = form->Frame();
  if (form->SubWindow()) {
    frame->showMaximized();
  } else {
    frame->show();
  }
  Paginate(document, 0, 1);
  SetZoom(document, ViewOf(document).Zoom);
  UpdateViewLayout(document);
  TDocPos start = MakePos(0, 0);
  LayOutToPos(document, start, false);
  SetCaret(document, start, kCaretCollapseSelection);
  form->BringToFront();
  form->update();
}

TDocForm* DocFormOf(const TDoc& document) { return dynamic_cast<TDocForm*>(WindowOf(document)); }

}  // namespace qm
