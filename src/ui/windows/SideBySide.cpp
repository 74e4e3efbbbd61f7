// The side-by-side view.
#include "ui/windows/SideBySide.h"

#include <QEvent>
#include <QLoggingCategory>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <algorithm>
#include <exception>
#include <utility>

#include "core/ProgramState.h"
#include "core/settings/ConfigMan.h"
#include "document/Document.h"
#include "editing/ClipboardManager.h"
#include "editing/ClippyBank.h"
#include "layout/ViewGeometry.h"
#include "layout/ViewModes.h"
#include "program/DocDispatcher.h"
#include "ui/commands/CommandContext.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/ZoomCommands.h"
#include "ui/windows/DocumentWindow.h"
#include "ui/windows/MainWindow.h"
#include "ui/windows/WindowCommands.h"

namespace qm {

namespace {

// Where the pair stands after each arrangement, for the tests of the
// running program.
Q_LOGGING_CATEGORY(lcSideBySide, "quilmere.sidebyside", QtInfoMsg)

QString SideBySidePlace(const QMdiSubWindow* window) {
  // A missing window still gets a word, so that the log line keeps its form.
  if (!window) return QStringLiteral("none");
  const QRect r = window->geometry();
  return QStringLiteral("%1 %2,%3 %4x%5")
      .arg(window->windowTitle())
      .arg(r.x())
      .arg(r.y())
      .arg(r.width())
      .arg(r.height());
}

bool SideBySideDocOpen(const TDoc* document) {
  if (!document) return false;
  // Only addresses are compared and the document is never read, so a pointer to one already freed
  // is simply not found. Callers check here before they use a remembered pointer.
  const auto& open = DocDispatcher().Documents();
  return std::any_of(open.begin(), open.end(),
                     [document](const auto& each) { return each.get() == document; });
}

// A document brought forward may also be the Daderu Vavi's.
bool FrontDocOpen(const TDoc* document) {
  // The bank's document is looked for separately, and the bank is asked for only when there is
  // one.
  return SideBySideDocOpen(document) ||
         (document && ClipboardManager().HasClippyBank() &&
          &ClipboardManager().GetClippyBank().Document() == document);
}

QMdiSubWindow* SideBySideWindowOf(const TDoc* document) {
  // A document without view state or without a form has no window, and callers have to expect the
  // null.
  const TDocForm* form = document && document->ViewState ? DocFormOf(*document) : nullptr;
  return form ? form->SubWindow() : nullptr;
}

void BringSideBySideDocForward(TDoc* document) {
  if (TDocForm* form = document ? DocFormOf(*document) : nullptr) form->BringToFront();
}

// Through the zoom command, as the user would set it, with the document as
// the command target.
void ZoomSideBySideDoc(TDoc& document, std::int32_t zoom, std::uint8_t fit) {
  TCommandValue value;
  value.number = zoom;
  value.kind = fit;
  // The scope lasts until the function returns, so the command acts on this document even when
  // another one is active.
  TCommandTargetScope scope(&document);
  GetCommandManager().ExecuteValue(kCmdZoomValue, value);
}

void SetSideBySideFlag(bool on) {
  // The dispatcher keeps its own bit for the view next to other state bits, which have to survive.
  // The casts bring the int result of the bit operations back to 16 bits.
  std::uint16_t& state = DocDispatcher().state;
  state = on ? static_cast<std::uint16_t>(state | kDispatchSideBySide)
             : static_cast<std::uint16_t>(state & ~kDispatchSideBySide);
}

// The window's state, then its normal place: a maximised or minimised
// window shows its normal place only once it is normal again.
void RememberSideBySidePlace(TSideBySideState& view, std::size_t slot, QMdiSubWindow* window,
                             int state) {
  // The caller passes the state in because both windows' states have to be read before showNormal
  // below changes either of them.
  view.windowStates[slot] = state;
  if (!window) return;
  if (!window->isMaximized() && !window->isMinimized()) {
    view.normalPlaces[slot] = window->geometry();
    return;
  }
  // The window is left normal, which the arrangement needs anyway before it can place it.
  window->showNormal();
  view.normalPlaces[slot] = window->geometry();
}

void RestoreSideBySideDoc(TSideBySideState& view, std::size_t slot, TDoc* document) {
  // The document may have closed since it was remembered; the zoom at the end would then use a
  // dead reference.
  if (!SideBySideDocOpen(document)) return;
  if (QMdiSubWindow* window = SideBySideWindowOf(document)) {
    // The order matters: the window becomes normal, takes its old place, and only then its old
    // state, so that leaving a maximised state later leads back to that place.
    if (window->isMaximized() || window->isMinimized()) window->showNormal();
    // A place that was never recorded is an invalid rectangle and leaves the window where it is.
    if (view.normalPlaces[slot].isValid()) window->setGeometry(view.normalPlaces[slot]);
    SetSubWindowState(*window, view.windowStates[slot]);
  }
  ZoomSideBySideDoc(*document, view.zooms[slot], view.fits[slot]);
}

// Ends the view; `closing` is a document on its way out, which gets nothing
// back.
void EndSideBySide(const TDoc* closing) {
  TSideBySideState& view = SideBySideState();
  SetSideBySideFlag(false);
  // The state is emptied before anything is restored, so whatever the restoring sets off already
  // finds the view ended, and an exception leaves no pointer to the pair behind.
  const bool arranged = std::exchange(view.arranged, false);
  TDoc* first = std::exchange(view.first, nullptr);
  TDoc* second = std::exchange(view.second, nullptr);
  if (arranged) {
    // The second, then the first; but a maximised window goes last: the
    // area hands its state on to every window it activates afterwards.
    const bool firstGoesFirst = view.windowStates[1] == 2 && view.windowStates[0] != 2;
    for (const std::size_t slot : {firstGoesFirst ? std::size_t{0} : std::size_t{1},
                                   firstGoesFirst ? std::size_t{1} : std::size_t{0}}) {
      TDoc* document = slot == 0 ? first : second;
      if (document != closing) RestoreSideBySideDoc(view, slot, document);
    }
    // Restoring can change which window is in front, so the active document is brought forward
    // once more, unless it is the one closing.
    TDoc* active = CommandContext().ActiveDocument();
    if (active != closing) BringSideBySideDocForward(active);
    qCDebug(lcSideBySide).noquote() << "side by side ended";
  }
  CommandContext().RequestUiUpdate();
}

// Starts the view, and also arranges it again after a resize or a swap. Only the start records
// places, states and zooms; a later run would record the halves instead of what the user had
// before.
void ArrangeSideBySide(TDoc& first, TDoc& second) {
  TSideBySideState& view = SideBySideState();
  SetLayoutMode(second, first.ViewMode);
  // Has to be read before `arranged` is set at the end.
  const bool starting = !view.arranged;
  view.first = &first;
  view.second = &second;
  SetSideBySideFlag(true);

  QMdiSubWindow* firstWindow = SideBySideWindowOf(&first);
  QMdiSubWindow* secondWindow = SideBySideWindowOf(&second);
  if (starting) {
    const int firstState = firstWindow ? SubWindowState(*firstWindow) : 0;
    // When the first window is maximised the second counts as maximised as well, whatever its own
    // state says, since the area hands that state from window to window.
    const int secondState = firstState == 2 ? 2 : secondWindow ? SubWindowState(*secondWindow) : 0;
    RememberSideBySidePlace(view, 0, firstWindow, firstState);
    RememberSideBySidePlace(view, 1, secondWindow, secondState);
    for (const TDoc* document : {&first, &second}) {
      const std::size_t slot = document == &first ? 0 : 1;
      view.zooms[slot] = ViewOf(*document).Zoom;
      view.fits[slot] = ViewOf(*document).ZoomFit;
    }
  }
  // On a later run the user may have maximised or minimised a window again, and a place can be
  // given only to a normal one.
  for (QMdiSubWindow* window : {firstWindow, secondWindow}) {
    if (window && (window->isMaximized() || window->isMinimized())) window->showNormal();
  }
  if (QMdiArea* area = firstWindow ? firstWindow->mdiArea() : nullptr) {
    // The halves are those of the viewport, the part of the area in which the windows actually
    // lie.
    const auto [firstHalf, secondHalf] = SideBySideHalves(area->viewport()->size(), view.topBottom);
    firstWindow->setGeometry(firstHalf);
    if (secondWindow) secondWindow->setGeometry(secondHalf);
  }

  const TGeneralOptions& general = GetConfigMan().Options().general;
  // Settings never read leave no zoom: the view then shows the documents
  // at their natural size.
  const std::int32_t zoom = general.sideBySideZoom >= kMinZoom && general.sideBySideZoom <= kMaxZoom
                                ? general.sideBySideZoom
                                : 100;
  const auto fit = static_cast<std::uint8_t>(general.sideBySideZoomKind);
  ZoomSideBySideDoc(first, zoom, fit);
  ZoomSideBySideDoc(second, zoom, fit);

  // Raising the second before the first comes forward puts both above the other windows, with the
  // first in front.
  if (secondWindow) secondWindow->raise();
  BringSideBySideDocForward(&first);
  if (starting) {
    // A new view starts without a distance between the documents, and the second goes to where the
    // first stands. Later runs keep the distance that ToggleSideBySideSync may have set.
    ViewOf(first).SyncScrollOffset = 0;
    ViewOf(second).SyncScrollOffset = 0;
    if (view.synchronizedScrolling) ScrollTo(second, ViewOf(first).ViewOrigin);
  }
  // Set only now, so that during the first arrangement SideBySidePartnerOf names no partner and a
  // resize of the area asks for no resync.
  view.arranged = true;
  if (const QMdiArea* area = firstWindow ? firstWindow->mdiArea() : nullptr) {
    qCDebug(lcSideBySide).noquote()
        << QStringLiteral("side by side: %1 | %2 in %3x%4")
               .arg(SideBySidePlace(firstWindow), SideBySidePlace(secondWindow))
               .arg(area->viewport()->width())
               .arg(area->viewport()->height());
  }
  CommandContext().RequestUiUpdate();
}

TDoc* SideBySidePartnerOf(const TDoc& document) {
  const TSideBySideState& view = SideBySideState();
  // Null tells the caller to scroll this document alone, as it also does for a document outside
  // the pair.
  if (!view.arranged || !view.synchronizedScrolling) return nullptr;
  if (&document == view.first) return view.second;
  return &document == view.second ? view.first : nullptr;
}

// Each document keeps its distance to the other from where both stand now.
void ToggleSideBySideSync() {
  TSideBySideState& view = SideBySideState();
  // The setting flips even without a pair and then applies to the next view.
  view.synchronizedScrolling = !view.synchronizedScrolling;
  if (!view.first || !view.second) return;
  const std::int32_t firstY = ViewOf(*view.first).ViewOrigin.y;
  const std::int32_t secondY = ViewOf(*view.second).ViewOrigin.y;
  // With the first at 1000 and the second at 1500, the first gets 500 and the second -500. The
  // offsets are taken on switching off too, but SidePartnerOf then names no partner.
  ViewOf(*view.first).SyncScrollOffset = secondY - firstY;
  ViewOf(*view.second).SyncScrollOffset = firstY - secondY;
}

// The documents change places, and so do their windows and what the view
// remembered of each.
void SwapSideBySide() {
  TSideBySideState& view = SideBySideState();
  if (!view.arranged || !view.first || !view.second) return;
  // Everything kept by slot has to move along with the documents; otherwise the end of the view
  // would give each document the other's place, state and zoom. `arranged` stays set, so
  // ArrangeSideBySide does not record these again.
  std::swap(view.first, view.second);
  std::swap(view.windowStates[0], view.windowStates[1]);
  std::swap(view.normalPlaces[0], view.normalPlaces[1]);
  std::swap(view.zooms[0], view.zooms[1]);
  std::swap(view.fits[0], view.fits[1]);
  ArrangeSideBySide(*view.first, *view.second);
}

// Watches the area's viewport, because a resize leaves the halves with the wrong size. It only
// asks for a resync, so no window is moved while the resize event is still being handled.
class TSideBySideAreaWatch final : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Resize && SideBySideOn()) RequestSideBySideResync();
    return QObject::eventFilter(watched, event);
  }
};

void ArmSideBySideIdle() {
  // Without a main window nothing is armed, but the caller's mark stays set for a later idle pass.
  if (TMainWindow* window = MainWindow()) window->ArmIdlePass();
}

}  // namespace

std::pair<QRect, QRect> SideBySideHalves(QSize area, bool topBottom) {
  // A negative size counts as empty. An odd size leaves its last pixel unused: a width of 1001
  // gives two halves of 500, at x 0 and 500.
  const int width = std::max(area.width(), 0);
  const int height = std::max(area.height(), 0);
  if (topBottom) {
    const int half = height / 2;
    return {QRect(0, 0, width, half), QRect(0, half, width, half)};
  }
  const int half = width / 2;
  return {QRect(0, 0, half, height), QRect(half, 0, half, height)};
}

TSideBySideState& SideBySideState() { return ProgramState().Part<TSideBySideState>(); }

void SetSideBySide(TDoc* first, TDoc* second) {
  // A missing document, or the same one twice, is the way to end the view.
  if (!first || !second || first == second) {
    EndSideBySide(nullptr);
    return;
  }
  ArrangeSideBySide(*first, *second);
}

bool SideBySideOn() { return SideBySideState().arranged; }

void RequestSideBySideResync() {
  // A mark and not a count: any number of requests before the idle pass lead to one arrangement.
  SideBySideState().resyncPending = true;
  ArmSideBySideIdle();
}

// During the view the pair is arranged again; after it, the pair comes back
// when both are still open. The second stays in front when it was.
bool RunSideBySideResync() {
  TSideBySideState& view = SideBySideState();
  // The mark is cleared before the work, so a request made during the arrangement is kept for the
  // next pass.
  if (!std::exchange(view.resyncPending, false)) return false;
  const TMainWindow* window = MainWindow();
  if (window && window->Closing()) return false;
  TDoc* first = view.first;
  TDoc* second = view.second;
  if (!SideBySideDocOpen(first) || !SideBySideDocOpen(second)) return false;
  // Read beforehand, because arranging brings the first document to the front.
  const bool secondActive = CommandContext().ActiveDocument() == second;
  SetSideBySide(first, second);
  if (secondActive) BringSideBySideDocForward(second);
  return false;
}

void RequestDocumentToFront(TDoc& document) {
  // One slot only: a later request replaces an earlier one that has not run yet.
  SideBySideState().toFront = &document;
  ArmSideBySideIdle();
}

bool RunDocumentToFront() {
  TSideBySideState& view = SideBySideState();
  // Taken out before the check, so a request for a document that has closed is dropped and not
  // tried again.
  TDoc* document = std::exchange(view.toFront, nullptr);
  if (!FrontDocOpen(document)) return false;
  BringSideBySideDocForward(document);
  if (!view.arranged || !view.synchronizedScrolling) return false;
  TDoc* active = CommandContext().ActiveDocument();
  // Asks which document is active after the step above; when it is neither of the pair, both keep
  // their scroll positions.
  if (active != view.first && active != view.second) return false;
  TDoc* other = active == view.first ? view.second : view.first;
  if (other) ScrollToY(*other, ViewOf(*active).ViewOrigin.y);
  return false;
}

void WatchSideBySideArea(QMdiArea& area) {
  // The area owns the filter and deletes it along with itself. Each call installs another one, so
  // an area should be passed only once.
  area.viewport()->installEventFilter(new TSideBySideAreaWatch(&area));
}

// Reading clears the mark, so several moves between two calls are reported once.
bool TakeViewMovedMark() { return std::exchange(SideBySideState().viewMoved, false); }

void InstallSideBySide() {
  TSideBySideServices services;
  services.setSideBySide = SetSideBySide;
  services.on = SideBySideOn;
  services.first = [] { return SideBySideState().first; };
  services.second = [] { return SideBySideState().second; };
  services.toggleSynchronizedScrolling = ToggleSideBySideSync;
  services.setTileHorizontally = [](bool topBottom) { SideBySideState().topBottom = topBottom; };
  services.swap = SwapSideBySide;
  SetSideBySideServices(std::move(services));

  // Starts from the services already installed and replaces three of them, so the others stay as
  // they were set.
  TViewServices view = ViewServices();
  view.syncScrollPartner = SideBySidePartnerOf;
  // Only looks at the waiting request; RunDocumentToFront is what takes it.
  view.documentToFront = [] { return SideBySideState().toFront; };
  view.viewMoved = [] { SideBySideState().viewMoved = true; };
  SetViewServices(std::move(view));

  // The view ends before a document of it is freed; whatever goes wrong
  // there must not keep the document from closing.
  DocDispatcher().services.documentClosing = [](TDoc& document) {
    TSideBySideState& state = SideBySideState();
    // Comes before the check of the view, since a request to the front can name a document even
    // when no view is on.
    if (state.toFront == &document) state.toFront = nullptr;
    if (!state.arranged || (&document != state.first && &document != state.second)) return;
    try {
      // Naming the closing document keeps it from being restored or brought forward, while its
      // partner gets its place and zoom back.
      EndSideBySide(&document);
    } catch (const std::exception&) {
    }
  };
}

}  // namespace qm
