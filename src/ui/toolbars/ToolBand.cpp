// The tool band: layout, scrolling, hover drop-downs and category captions.
#include "ui/toolbars/ToolBand.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QHelpEvent>
#include <QLoggingCategory>
#include <QScreen>
#include <QToolTip>

#include <algorithm>
#include <bit>
#include <cstdio>

#include "core/ProgramState.h"
#include "core/TextLocalization.h"
#include "document/AutoLists.h"
#include "document/Document.h"
#include "document/Fields.h"
#include "layout/SelectionQueries.h"
#include "layout/StoryRanges.h"
#include "platform/gui/QtCanvas.h"
#include "resources/UiTexts.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/SelectionFacts.h"
#include "ui/commands/ToolbarSets.h"
#include "ui/toolbars/InterfaceColours.h"
#include "ui/toolbars/ToolbarGlyphs.h"

namespace qm {

// ---- Layout ----

namespace {

// The range test comes before the shift because shifting a 32-bit mask by a negative count or by
// 32 and more is undefined. It also lets callers pass -1, the "nothing to bring into view" value,
// and get false.
bool BandBarVisible(std::uint32_t mask, int i) {
  return i >= 0 && i < kBandBarCount && (mask >> i & 1u) != 0;
}

}  // namespace

// Works in two passes: it first settles which bar the band starts with, then places bars from
// there until one no longer fits. Neighbouring bars share a border, so each bar after the first
// adds its extent less one pixel: extents 100 and 200 with a pixel of 1 give 1 + 99 + 199 = 299.
TBandLayout PlanBandLayout(const TBandLayoutInput& in) {
  TBandLayout out;
  const int px = in.onePixel;
  int total = px;
  int firstVisible = -1;
  for (int i = 0; i < kBandBarCount; ++i) {
    if (!BandBarVisible(in.visible, i)) continue;
    total += in.extents[static_cast<std::size_t>(i)] - px;
    if (firstVisible < 0) firstVisible = i;
  }
  int first = std::max(in.firstShown, std::max(firstVisible, 0));
  int available = in.available;
  // A single visible bar never counts as overflow, however narrow the band. It is cut down to the
  // available extent instead, as there would be nothing to scroll to.
  out.overflow = std::popcount(in.visible) > 1 && available < total;

  // Reads available by reference, so once the scroll buttons are subtracted below, the same lambda
  // cuts bars to the smaller room between them. Computing the clamped extents up front would use
  // the wrong limit.
  const auto clamped = [&](int i) { return std::min(in.extents[static_cast<std::size_t>(i)], available); };
  // The extent of the visible bars from..to, overlapping by a pixel.
  const auto span = [&](int from, int to) {
    int sum = px;
    for (int i = from; i <= to; ++i)
      if (BandBarVisible(in.visible, i)) sum += clamped(i) - px;
    return sum;
  };
  const auto previousVisible = [&](int i) {
    for (int j = i - 1; j >= 0; --j)
      if (BandBarVisible(in.visible, j)) return j;
    return -1;
  };

  if (out.overflow) {
    // At the side each button is set in by one pixel from the band's end, so it takes a pixel more
    // than its own size. LayoutCommandBars places the buttons by the same rule.
    out.scrollExtent = in.buttonExtent + (in.side ? px : 0);
    available -= 2 * out.scrollExtent;
    while (first > firstVisible && !BandBarVisible(in.visible, first)) --first;
    // Scrolls no further than needed. For a target at or after first, the search runs upwards and
    // takes the earliest start from which the target still fits. For a target before first, that
    // loop does not run and the second one begins at the target itself, so the target becomes the
    // first bar.
    const int target = in.bringIntoView;
    if (BandBarVisible(in.visible, target)) {
      int chosen = -1;
      for (int j = first; j <= target && chosen < 0; ++j)
        if (BandBarVisible(in.visible, j) && span(j, target) <= available) chosen = j;
      for (int j = std::min(first - 1, target); j >= 0 && chosen < 0; --j)
        if (BandBarVisible(in.visible, j) && span(j, target) <= available) chosen = j;
      first = chosen >= 0 ? chosen : target;
    }
    // Gives back room left empty at the end, as after hiding a bar, widening the band or scrolling
    // too far. Earlier bars join one at a time while the whole tail still fits. With 500
    // available, a tail of 300 and a previous bar of 150, the span becomes 449 and the bar joins;
    // one of 250 would make 549 and stays out.
    while (first > 0 && span(first, kBandBarCount - 1) <= available) {
      const int previous = previousVisible(first);
      if (previous < 0 || span(previous, kBandBarCount - 1) > available) break;
      first = previous;
    }
    out.backEnabled = previousVisible(first) >= 0;
    out.forwardEnabled = span(first, kBandBarCount - 1) > available;
  } else {
    // When all bars fit, the scroll position is dropped. The band stores this 0, so a later
    // overflow starts again from the first visible bar.
    first = 0;
  }
  out.firstShown = first;
  out.available = available;

  int p = out.scrollExtent;
  const int end = out.scrollExtent + available;
  for (int i = 0; i < kBandBarCount; ++i) {
    TBandSlot& slot = out.slots[static_cast<std::size_t>(i)];
    if (!BandBarVisible(in.visible, i) || i < first) continue;
    int extent = clamped(i);
    // Moving p to the end shuts out the bars that follow as well. Without it a narrow later bar
    // could fill the gap and appear out of order after a skipped one.
    if (p + extent > end) {
      p = end;
      continue;
    }
    // At the top the Help bar takes the spare room, its buttons at the
    // band's right end.
    if (i == kHelpBar && !in.side && !out.overflow) {
      // With 1000 available and a total of 900, the shift is 100 and the Help bar grows by 100.
      // Since p advances by the grown extent, a visible bar 31 is pushed against the right end of
      // the band.
      out.helpShift = std::max(0, available - total);
      extent += out.helpShift;
    }
    slot = {true, p, extent};
    out.lastShown = i;
    // Steps back one pixel so that the next bar's edge lies on this bar's edge, in step with how
    // total and span were summed.
    p += extent - px;
  }
  return out;
}

// ---- Captions ----

std::string CategoryCaption(int barIndex, const TCategoryCounts& counts) {
  // One buffer serves every counted caption. The lambda returns a std::string, so the text is
  // copied out before the buffer goes, and snprintf cuts a longer text instead of writing past the
  // end.
  char text[96];
  const auto counted = [&](const char* pattern, int count) -> std::string {
    std::snprintf(text, sizeof text, pattern, count);
    return text;
  };
  switch (barIndex) {
    case 11:
      if (counts.hyperlinks >= 2) return counted("Hyperlinks (%d)", counts.hyperlinks);
      break;
    case 16:
      if (counts.outlineList) return "Bulleted\rOutline List";
      break;
    case 17:
      if (counts.outlineList) return "Numbered\rOutline List";
      break;
    case 20:
      // This pattern comes from the localized texts, so a translation has to keep exactly one %d.
      // The temporary string lives until the end of the full expression, which covers the call
      // that reads its c_str().
      if (counts.pictures >= 2) return counted(UiText(kTxtPicturesCount).c_str(), counts.pictures);
      break;
    case 21:
      if (counts.horizontalLines >= 2)
        return counted("Horizontal\rLines (%d)", counts.horizontalLines);
      break;
    case 22:
      if (counts.footnotes >= 2) return counted("Footnotes (%d)", counts.footnotes);
      break;
    case 23:
      if (counts.endnotes >= 2) return counted("Endnotes (%d)", counts.endnotes);
      break;
    case 24:
      // Unlike the other counted captions this one has no threshold and shows both numbers even
      // when they are 0 or 1, as in "Footnotes (0) &" above "Endnotes (1)".
      std::snprintf(text, sizeof text, "Footnotes (%d) &\rEndnotes (%d)", counts.footnotes,
                    counts.endnotes);
      return text;
    case 28:
      if (counts.dropCaps >= 2) return counted("Drop Caps (%d)", counts.dropCaps);
      break;
    default:
      break;
  }
  return UiText(ToolbarNameText(barIndex));
}

// Walks the document's whole field list on each call, so the cost grows with the number of fields.
// RefreshCategoryCaption therefore calls it only while a caption is on the screen.
TCategoryCounts CategoryCountsOfTarget() {
  TCategoryCounts counts;
  TDoc* document = CommandTargetDoc();
  if (!document || CustomizingToolbars()) return counts;
  for (const auto& owned : document->Fields) {
    const TField& field = *owned;
    if (field.kind == kFieldNoteText) {
      // A note text of any kind other than kEndnote is counted as a footnote.
      ++(field.noteKind == kEndnote ? counts.endnotes : counts.footnotes);
    } else if (field.kind == kFieldDropCap) {
      ++counts.dropCaps;
    } else if (field.kind == kFieldField && field.fieldType == kFieldTypeHyperlink) {
      ++counts.hyperlinks;
    }
  }
  if (const TAutoList* list = SelectedList(*document)) counts.outlineList = !list->IsSingleLevel();
  counts.pictures = CollectSelectedPictures(*document, nullptr, nullptr, kCollectPictures);
  counts.horizontalLines =
      CollectSelectedPictures(*document, nullptr, nullptr, kCollectHorizontalLines);
  return counts;
}

// ---- Hover ----

THoverAction HoverStep(std::uint32_t& hoverStart, std::uint32_t& leaveStart, bool dropped,
                       const THoverFacts& f, std::uint32_t now) {
  // 0 means "not started": a tick that happens to read 0 counts as 1.
  const std::uint32_t tick = std::max<std::uint32_t>(now, 1);
  // Inactivity overrides all the timing: a dropped bar closes at once, without the fold-up delay.
  if (f.inactive) return dropped ? THoverAction::kClose : THoverAction::kNothing;
  if (!f.withBar) {
    if (!dropped) {
      // Leaving the bar clears the hover time, so a drop-down needs one unbroken stay. Two visits
      // of 300 ms each do not add up to the 501 ms.
      hoverStart = 0;
      return THoverAction::kNothing;
    }
    // A held mouse or keyboard focus in the extension keeps the bar open however long the cursor
    // is away. The leave time is not cleared, so once the hold ends, the time that had already
    // begun still counts.
    if (f.captured || f.focusInExtension) return THoverAction::kNothing;
    if (f.foreignPopup) return THoverAction::kClose;
    if (leaveStart == 0) {
      leaveStart = tick;
      return THoverAction::kNothing;
    }
    // The unsigned subtraction stays right when the millisecond clock wraps. With a start of
    // 4294967200 and a tick of 405, the difference is 96 + 405 = 501.
    return tick - leaveStart >= kFoldUpDelay ? THoverAction::kClose : THoverAction::kNothing;
  }
  // Coming back within the delay cancels the fold-up, and the next departure is timed from zero.
  leaveStart = 0;
  // On the bar's margin the hover time neither starts nor clears. It goes on counting if it had
  // begun, but the bar opens only at a tick with the cursor inside the shrunk area.
  if (dropped || !f.insideShrunk) return THoverAction::kNothing;
  if (hoverStart == 0) {
    hoverStart = tick;
    return THoverAction::kNothing;
  }
  if (tick - hoverStart < kDropDownDelay) return THoverAction::kNothing;
  // These obstacles hold back the opening without resetting hoverStart, so the bar drops at the
  // first tick after they are gone if the cursor is still inside.
  if (f.foreignPopup || f.captured || f.documentBusy) return THoverAction::kNothing;
  return THoverAction::kDropDown;
}

// ---- The band ----

namespace {

// The threshold is info level, so the qCDebug lines of LogButtons stay off until a logging rule
// enables debug output for this category.
Q_LOGGING_CATEGORY(lcToolBand, "quilmere.window", QtInfoMsg)

struct TToolBandState {
  TCommandBarBand* band = nullptr;
};

// Climbs the QObject parent chain of the active popup, so a menu nested below a child of the bar
// or of its extension also counts as the bar's own.
bool ActiveMenuOwnedBy(TCommandBar& bar) {
  QWidget* popup = QApplication::activePopupWidget();
  if (!popup) return false;
  for (QObject* o = popup; o; o = o->parent())
    if (o == &bar || (bar.ExtensionBar() && o == bar.ExtensionBar())) return true;
  return false;
}

}  // namespace

TCommandBarBand* ToolBand() { return ProgramState().Part<TToolBandState>().band; }
// The program state holds a plain pointer and does not own the band. The band's destructor clears
// it.
void SetToolBand(TCommandBarBand* band) { ProgramState().Part<TToolBandState>().band = band; }

TCommandBarBand::TCommandBarBand(QWidget* parent)
    : QWidget(parent), scrollBack_(this), scrollForward_(this) {
  // Tells Qt not to erase the background first, which avoids flicker but obliges paintEvent to
  // cover the whole rectangle.
  setAttribute(Qt::WA_OpaquePaintEvent);
  for (auto [button, arrow, forward] : {std::tuple{&scrollBack_, Qt::LeftArrow, false},
                                        std::tuple{&scrollForward_, Qt::RightArrow, true}}) {
    button->setArrowType(arrow);
    button->setAutoRaise(true);
    button->setFixedSize(Scaled(24), Scaled(24));
    button->hide();
    // The init capture gives each button its own copy of the direction, which outlives the loop
    // variable.
    QObject::connect(button, &QToolButton::clicked, this, [this, f = forward] { ScrollClick(f); });
  }
}

TCommandBarBand::~TCommandBarBand() {
  // Clears the shared pointer only while it still names this band, so one registered in the
  // meantime is left in place.
  if (ToolBand() == this) SetToolBand(nullptr);
  // The forms (windows of the main window, which may have freed them
  // already) hand their inner bars back before the bars go.
  for (QPointer<TExtCommandBarForm>& form : forms_) delete form.data();
}

bool TCommandBarBand::Side() const {
  return placement_ == TBarPlacement::kLeft || placement_ == TBarPlacement::kRight;
}

bool TCommandBarBand::NamesOn() const { return ActiveToolbarSettings().toolbarNames; }

// The new placement is stored before the rebuild because Side(), and with it the widths, rows and
// layout, reads it. Open extensions are closed since they were positioned for the old edge. Before
// the first build only the value is kept.
void TCommandBarBand::SetPlacement(TBarPlacement placement) {
  if (placement_ == placement) return;
  placement_ = placement;
  CloseAllBarDropDowns();
  if (built_) BuildBars(visibleBars_);
}

int TCommandBarBand::TopHeight() const {
  const TToolbarSettings& settings = ActiveToolbarSettings();
  const TCommandBarMetrics& m = CommandBarMetrics();
  // Each row adds a button and a margin, and one more margin closes the last row: 2 rows of 24
  // pixel buttons with a margin of 3 need 2 x 27 + 3 = 57. A row count of 0 is treated as 1.
  return std::max<int>(1, settings.commandRows) * (m.buttonSize + m.margin) + m.margin;
}

void TCommandBarBand::BuildBars(std::uint32_t mask) {
  const TToolbarSettings& settings = ActiveToolbarSettings();
  const bool side = Side();
  for (int i = 0; i < kBandBarCount; ++i) {
    auto& slot = bars_[static_cast<std::size_t>(i)];
    // Bar objects are made once and refilled on later calls, so references from Bar() and the bar
    // pointers held by the tips and forms stay valid across a change of toolbar set.
    if (!slot) {
      slot = std::make_unique<TCommandBar>(this);
      slot->installEventFilter(this);
      slot->hide();
    }
    TCommandBar& bar = *slot;
    bar.placement = placement_;
    bar.expandable = IsExpandableToolbar(i);
    bar.contextBar = IsContextToolbar(i);
    bar.customizable = true;
    bar.tooltipMode = UsesBriefTooltipsOnly(i) ? 0 : settings.tooltipStyle;
    std::vector<std::int32_t> list;
    // A user's list replaces the built-in one as a whole; the two are not merged.
    if (const auto& user = settings.userLists[static_cast<std::size_t>(i)]) {
      list = *user;
    } else {
      const auto builtin = BuiltinToolbarButtons(settings.setNumber, i);
      list.assign(builtin.begin(), builtin.end());
    }
    // At the side all bars get one common width and differ in rows. At the top they share the row
    // count and differ in width.
    const std::int32_t width =
        side ? SideToolbarWidth(settings) : ToolbarWidth(settings, i, ToolbarScreen());
    const std::int32_t rows = side ? ToolbarLayoutCount(settings, i) : settings.commandRows;
    BuildCommandBar(bar, list, 0, 0, i, rows, width);
    const auto at = static_cast<std::size_t>(i);
    // Has to follow BuildCommandBar, after which the bar may have an extension. The form is a
    // QPointer, so one destroyed together with the main window reads as null and is made anew by
    // the next build.
    if (bar.ExtensionBar() && !forms_[at]) {
      forms_[at] = new TExtCommandBarForm(bar);
      bar.ExtensionBar()->installEventFilter(this);
    }
    if (!tips_[at]) tips_[at] = std::make_unique<TBandBarTips>(bar);
  }
  // Both fields have to be set before the layout, which returns at once while built_ is false and
  // reads the mask from visibleBars_.
  built_ = true;
  visibleBars_ = mask;
  LayoutCommandBars(false);
}

bool TCommandBarBand::SetVisibleMask(std::uint32_t mask) {
  if (mask == visibleBars_) return false;
  visibleBars_ = mask;
  LayoutCommandBars(false);
  CancelAllBarTracking();
  return true;
}

int TCommandBarBand::Extent(int index) const {
  const TCommandBar& bar = *bars_[static_cast<std::size_t>(index)];
  if (Side()) return bar.height();
  // At the top the width comes from the settings and not from the widget, because the layout
  // itself resizes bars to cut or grown widths. Reading those back would feed one layout's result
  // into the next. Heights at the side are not changed by the layout, so there the widget can be
  // asked.
  return ToolbarWidth(ActiveToolbarSettings(), index, ToolbarScreen());
}

// Gathers the input, lets PlanBandLayout decide, then applies the plan to the widgets. With
// closeExtensions true the bars are moved and their drop-downs closed, but widths and Help button
// places stay as they were. With false they are updated too, and an open extension follows its bar
// to the new place.
void TCommandBarBand::LayoutCommandBars(bool closeExtensions) {
  if (!built_) return;
  CancelAllBarTracking();
  TBandLayoutInput in;
  for (int i = 0; i < kBandBarCount; ++i) in.extents[static_cast<std::size_t>(i)] = Extent(i);
  in.visible = visibleBars_;
  in.available = Side() ? height() : width();
  in.firstShown = firstShown_;
  in.bringIntoView = bringIntoView_;
  in.buttonExtent = scrollBack_.width();
  in.side = Side();
  in.onePixel = CommandBarMetrics().onePixel;
  const TBandLayout plan = PlanBandLayout(in);
  overflow_ = plan.overflow;
  // The plan may have corrected the requested start, for instance after ScrollClick went too far,
  // so the corrected value becomes the new position.
  firstShown_ = plan.firstShown;

  if (plan.overflow) {
    const int d = plan.scrollExtent;
    if (Side()) {
      scrollBack_.setArrowType(Qt::UpArrow);
      scrollForward_.setArrowType(Qt::DownArrow);
      scrollBack_.move((width() - scrollBack_.width()) / 2, in.onePixel);
      scrollForward_.move((width() - scrollForward_.width()) / 2,
                          height() - scrollForward_.height() - in.onePixel);
    } else {
      scrollBack_.setArrowType(Qt::LeftArrow);
      scrollForward_.setArrowType(Qt::RightArrow);
      scrollBack_.move(0, (height() - scrollBack_.height()) / 2);
      scrollForward_.move(width() - d, (height() - scrollForward_.height()) / 2);
    }
    scrollBack_.setEnabled(plan.backEnabled);
    scrollForward_.setEnabled(plan.forwardEnabled);
    scrollBack_.show();
    scrollForward_.show();
  } else {
    scrollBack_.hide();
    scrollForward_.hide();
  }

  // Holds back painting while the bars move one after another. An early return added inside the
  // loop would leave the band without repaints.
  setUpdatesEnabled(false);
  for (int i = 0; i < kBandBarCount; ++i) {
    TCommandBar& bar = *bars_[static_cast<std::size_t>(i)];
    const TBandSlot& slot = plan.slots[static_cast<std::size_t>(i)];
    bar.lastInBand = i == plan.lastShown;
    // A bar 31 pushed against the band's right end by the grown Help bar can only be widened to
    // the left, like the bars of a right-hand band. DropDown copies the flag to the extension's
    // bar.
    bar.resizeAtLeft = Side() ? placement_ == TBarPlacement::kRight
                              : (!plan.overflow && i == 31 && BandBarVisible(visibleBars_, kHelpBar));
    if (!slot.shown) {
      CloseDropDown(bar);
      bar.hide();
      continue;
    }
    bar.move(Side() ? QPoint(0, slot.position) : QPoint(slot.position, 0));
    if (!closeExtensions) {
      if (!Side()) bar.resize(slot.extent, bar.height());
      if (i == kHelpBar && !Side()) {
        // Offsets are taken from homeLeft and not from the current place, so repeated layouts do
        // not add up. A home of 10 with a shift of 100 gives 110 each time, and 10 again when the
        // shift returns to 0.
        for (const TBarItem& item : bar.Items())
          if (item.button) item.button->bounds.moveLeft(item.button->homeLeft + plan.helpShift);
      }
    }
    bar.show();
    if (closeExtensions) {
      CloseDropDown(bar);
    } else if (bar.droppedDown) {
      // DropDown ignores a bar already marked as dropped. Clearing the flag first makes it run in
      // full and reposition the extension and caption.
      bar.droppedDown = false;
      DropDown(bar);
    }
  }
  setUpdatesEnabled(true);
  update();
  // The request holds for one layout only. Left set, it would pull the band back to that bar on
  // every resize or scroll click.
  bringIntoView_ = -1;
}

// Only the forward step has to skip hidden bars, because the plan itself walks back to a visible
// one. With bars 2, 5 and 9 visible, forward from 2 passes 3 and 4 and stops at 5, while back from
// 9 gives 8, which the plan turns into 5.
void TCommandBarBand::ScrollClick(bool forward) {
  if (forward) {
    do {
      ++firstShown_;
    } while (firstShown_ < kBandBarCount - 1 && !BandBarVisible(visibleBars_, firstShown_));
  } else if (firstShown_ > 0) {
    --firstShown_;
  }
  LayoutCommandBars(false);
  LogButtons();
}

std::vector<TCommandBar*> TCommandBarBand::VisibleBars() {
  std::vector<TCommandBar*> result;
  if (!built_) return result;
  for (int i = 0; i < kBandBarCount; ++i)
    if (BandBarVisible(visibleBars_, i)) result.push_back(bars_[static_cast<std::size_t>(i)].get());
  return result;
}

void TCommandBarBand::BringIntoView(TCommandBar& bar) {
  bringIntoView_ = bar.barIndex;
  LayoutCommandBars(true);
}

void TCommandBarBand::OpenExtension(TCommandBar& bar) { DropDown(bar); }

TExtCommandBarForm* TCommandBarBand::ExtensionForm(TCommandBar& bar) {
  // Besides the range, the identity is checked: a bar object that carries a valid index but is not
  // the band's own gets null, and DropDown then does nothing for it.
  if (bar.barIndex < 0 || bar.barIndex >= kBandBarCount ||
      bars_[static_cast<std::size_t>(bar.barIndex)].get() != &bar)
    return nullptr;
  return forms_[static_cast<std::size_t>(bar.barIndex)].data();
}

bool TCommandBarBand::HasNameCaption(const TCommandBar& bar) const {
  return !(bar.barIndex == 7 && ActiveToolbarSettings().setNumber == kClassicToolbarsSet);
}

void TCommandBarBand::DropDown(TCommandBar& bar) {
  TExtCommandBarForm* form = ExtensionForm(bar);
  if (!bar.expandable || bar.droppedDown || !form) return;
  // Keeps at most one visible bar dropped at a time, which the single shared caption window relies
  // on.
  for (TCommandBar* other : VisibleBars())
    if (other != &bar && other->droppedDown) CloseDropDown(*other);
  bar.droppedDown = true;
  const bool names = NamesOn();
  // The caption window is created on the first drop-down with names on and reused after that, so
  // other methods have to expect it to be null.
  if (names && !caption_) caption_ = std::make_unique<TCommandBarCatHintWindow>();
  TCommandBar& inner = *form->InnerBar();
  inner.resizeAtLeft = bar.resizeAtLeft;
  bar.update();

  QString captionText;
  if (names)
    captionText = QString::fromStdString(CategoryCaption(bar.barIndex, CategoryCountsOfTarget()))
                      .replace(QChar('\r'), QChar('\n'));
  int formWidth = bar.width();
  if (Side()) {
    formWidth = inner.width();
    // An empty side extension has no height and perhaps no useful width, so the form is sized to
    // the caption. The text has to be assigned first because TextSize() measures the stored
    // caption.
    if (inner.height() == 0 && names) {
      caption_->caption = captionText;
      formWidth = caption_->TextSize().width() + 50;
    }
  }
  const QRect barOnScreen(bar.mapToGlobal(QPoint(0, 0)), bar.size());
  // screenAt gives null when the bar's centre lies on no screen, as with a window pushed partly
  // outside. The primary screen and then a fixed size stand in.
  QScreen* screen = QGuiApplication::screenAt(barOnScreen.center());
  if (!screen) screen = QGuiApplication::primaryScreen();
  const QRect monitor = screen ? screen->geometry() : QRect(0, 0, 1920, 1080);
  const QRect place = ExtensionFormRect(placement_, barOnScreen, QSize(formWidth, inner.height()),
                                        monitor, names, CommandBarMetrics().onePixel);
  inner.resize(formWidth, inner.height());
  form->ShowAt(place);

  if (names) {
    caption_->bar = &bar;
    caption_->caption = captionText;
    caption_->Place(place);
    caption_->setVisible(HasNameCaption(bar));
    caption_->update();
  }
  // Opening ends the hover timing and starts with no leave time, so the fold-up delay runs in full
  // from the first tick with the cursor away.
  bar.hoverStart = bar.leaveStart = 0;
  bar.TrackingChanged();
}

// May be called for a bar that is not dropped, as the layout does for bars it hides. Then it only
// ends the hint and resets both hover times.
void TCommandBarBand::CloseDropDown(TCommandBar& bar) {
  if (bar.droppedDown) {
    // The caption is shared by the whole band, so it is hidden only if it currently belongs to
    // this bar.
    if (caption_ && caption_->bar == &bar) {
      caption_->hide();
      caption_->bar = nullptr;
    }
    if (TExtCommandBarForm* form = ExtensionForm(bar)) form->hide();
    bar.droppedDown = false;
    bar.update();
  }
  bar.EndHintTracking();
  bar.hoverStart = bar.leaveStart = 0;
  bar.TrackingChanged();
}

void TCommandBarBand::CloseAllBarDropDowns() {
  // Goes through all bars and not just the visible ones, so that a bar just taken out of the mask
  // is closed as well.
  for (auto& bar : bars_)
    if (bar && bar->droppedDown) CloseDropDown(*bar);
}

void TCommandBarBand::CancelAllBarTracking() {
  for (auto& bar : bars_)
    if (bar) bar->EndHintTracking();
}

bool TCommandBarBand::CommandBarsIdle() const {
  if (MenuOrDropDownActive()) return false;
  QWidget* focus = QApplication::focusWidget();
  for (const auto& bar : bars_) {
    if (!bar || !BandBarVisible(visibleBars_, bar->barIndex)) continue;
    if (bar->droppedDown) return false;
    if (focus && (focus == bar.get() || bar->isAncestorOf(focus))) return false;
  }
  return true;
}

void TCommandBarBand::RefreshCategoryCaption() {
  if (!NamesOn() || !caption_ || !caption_->bar || !caption_->isVisible()) return;
  const QString text = QString::fromStdString(CategoryCaption(caption_->bar->barIndex,
                                                              CategoryCountsOfTarget()))
                           .replace(QChar('\r'), QChar('\n'));
  // Unchanged text ends here, so the open extension is not laid out again at every refresh.
  // Changed text needs a full drop-down because at the side the form's width can depend on the
  // caption.
  if (text == caption_->caption) return;
  for (TCommandBar* bar : VisibleBars()) {
    if (!bar->droppedDown) continue;
    bar->droppedDown = false;
    DropDown(*bar);
  }
  caption_->update();
}

THoverFacts TCommandBarBand::HoverFactsOf(TCommandBar& bar) {
  THoverFacts f;
  QWidget* main = window();
  f.inactive = !bar.isVisible() || (main && !main->isEnabled()) ||
               QGuiApplication::applicationState() != Qt::ApplicationActive;
  const QPoint cursor = QCursor::pos();
  const QRect barOnScreen(bar.mapToGlobal(QPoint(0, 0)), bar.size());
  const int margin = CommandBarMetrics().margin;
  TExtCommandBarForm* form = ExtensionForm(bar);
  const bool popupOpen = MenuOrDropDownActive();
  const bool owns = popupOpen && ActiveMenuOwnedBy(bar);
  // The bar, its open extension, its visible caption and a popup of its own form one region, so
  // moving between them does not start the fold-up time.
  f.withBar = barOnScreen.contains(cursor) ||
              (bar.droppedDown && form && form->frameGeometry().contains(cursor)) ||
              (NamesOn() && caption_ && caption_->bar == &bar && caption_->isVisible() &&
               caption_->geometry().contains(cursor)) ||
              owns;
  // Shrinking by the margin on each side means a cursor that just brushes the edge does not open
  // the bar. With a margin of 3, a bar of 100 x 30 reacts within 94 x 24.
  f.insideShrunk = barOnScreen.adjusted(margin, margin, -margin, -margin).contains(cursor);
  f.captured = QWidget::mouseGrabber() != nullptr;
  QWidget* focus = QApplication::focusWidget();
  f.focusInExtension = form && focus && form->isAncestorOf(focus);
  f.foreignPopup = popupOpen && !owns;
  if (TDoc* document = CommandTargetDoc()) f.documentBusy = IsBusy(*document);
  return f;
}

void TCommandBarBand::TrackHover(TCommandBar& bar, std::uint32_t now) {
  if (!bar.expandable) return;
  const int customized = CustomizingToolbars()
                             ? CommandBarServices().customizedBar.Call().value_or(-1)
                             : -1;
  // Hovering has no effect while toolbars are customised: the bar being edited is kept open and
  // the others closed. When no bar is reported, the -1 matches none and all are closed.
  if (CustomizingToolbars()) {
    if (bar.barIndex == customized) {
      if (!bar.droppedDown) DropDown(bar);
    } else if (bar.droppedDown) {
      CloseDropDown(bar);
    }
    return;
  }
  switch (HoverStep(bar.hoverStart, bar.leaveStart, bar.droppedDown, HoverFactsOf(bar), now)) {
    case THoverAction::kDropDown:
      DropDown(bar);
      break;
    case THoverAction::kClose:
      CloseDropDown(bar);
      break;
    case THoverAction::kNothing:
      // HoverStep may have started or cleared a time without any visible action, so the bar still
      // has to be told. DropDown and CloseDropDown do this themselves.
      bar.TrackingChanged();
      break;
  }
}

bool TCommandBarBand::eventFilter(QObject* watched, QEvent* event) {
  // The logged places are on the screen, so a moved window logs them anew.
  if (watched == window() && event->type() == QEvent::Move) {
    LogButtons();
    return false;
  }
  for (auto& slot : bars_) {
    if (!slot) continue;
    TCommandBar& bar = *slot;
    const bool inner = bar.ExtensionBar() == watched;
    if (&bar != watched && !inner) continue;
    // Entering a bar starts its hover timing; its timer does the rest.
    if (event->type() == QEvent::Enter && !inner) TrackHover(bar, CommandBarClock());
    if (event->type() == QEvent::ToolTip) {
      auto* help = static_cast<QHelpEvent*>(event);
      TCommandBar& shown = inner ? *bar.ExtensionBar() : bar;
      // The event position is relative to the widget that received it, so the button is looked up
      // in that same bar, the extension or the band bar.
      TCommandBarButton* button = shown.ButtonAt(help->pos());
      TBandBarTips* tips = tips_[static_cast<std::size_t>(bar.barIndex)].get();
      if (button && tips && !ShowBriefTooltip(*tips, button, button->tag, &shown))
        QToolTip::hideText();
      // Consumes the event over empty space too, so Qt does not go on to show a tooltip of its
      // own.
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void TCommandBarBand::LogButtons() const {
  // Tested before any text is built, since this runs on every resize, scroll click and move of the
  // window.
  if (!lcToolBand().isDebugEnabled() || !isVisible()) return;
  QString inBand, shown;
  // The first list is the mask, the second the bars really on display. They differ when some are
  // scrolled out of view.
  for (int index = 0; index < kBandBarCount; ++index)
    if (visibleBars_ & (1u << index)) inBand += QStringLiteral(" %1").arg(index);
  for (const auto& bar : bars_)
    if (bar && bar->isVisible()) shown += QStringLiteral(" %1").arg(bar->barIndex);
  QString scrolling;
  if (overflow_) {
    const QPoint back = scrollBack_.mapToGlobal(scrollBack_.rect().center());
    const QPoint forward = scrollForward_.mapToGlobal(scrollForward_.rect().center());
    scrolling = QStringLiteral("(scrolling: back at %1,%2, forward at %3,%4)")
                    .arg(back.x()).arg(back.y()).arg(forward.x()).arg(forward.y());
  }
  qCDebug(lcToolBand).noquote() << "tool band bars:" << inBand << "; shown:" << shown << scrolling;
  for (const auto& bar : bars_) {
    if (!bar || !bar->isVisible()) continue;
    QString line;
    for (const TBarItem& item : bar->Items()) {
      if (item.box && item.box->isVisible()) {
        const QPoint centre = item.box->mapToGlobal(item.box->rect().center());
        line += QStringLiteral(" box %1 at %2,%3").arg(item.Command()).arg(centre.x()).arg(centre.y());
        continue;
      }
      if (!item.button || !item.button->visible || item.button->tag <= 0) continue;
      const QPoint centre = bar->mapToGlobal(item.button->bounds.center());
      line += QStringLiteral(" %1 at %2,%3%4")
                  .arg(item.button->tag)
                  .arg(centre.x())
                  .arg(centre.y())
                  .arg(item.button->state == 1 ? QStringLiteral(" checked") : QString());
    }
    if (const TCommandBar* extension = bar->ExtensionBar()) {
      QString extended;
      for (const TBarItem& item : extension->Items())
        if (item.Command() > 0) extended += QStringLiteral(" %1").arg(item.Command());
      if (!extended.isEmpty()) line += QStringLiteral(" | extension:") + extended;
    }
    // An empty bar has no item to aim a drop at.
    const QPoint middle = bar->mapToGlobal(bar->rect().center());
    line += QStringLiteral(" | middle at %1,%2").arg(middle.x()).arg(middle.y());
    qCDebug(lcToolBand).noquote() << "tool band bar" << bar->barIndex << ":" << line;
  }
}

bool TCommandBarBand::TooltipShown(const TCommandBar& bar) const {
  if (bar.barIndex < 0 || bar.barIndex >= kBandBarCount) return false;
  TBandBarTips* tips = tips_[static_cast<std::size_t>(bar.barIndex)].get();
  return tips && ExtHintShown(*tips);
}

void TCommandBarBand::TickTips(TCommandBar& bar) {
  if (bar.barIndex < 0 || bar.barIndex >= kBandBarCount) return;
  TBandBarTips* tips = tips_[static_cast<std::size_t>(bar.barIndex)].get();
  if (!tips) return;
  // The address of the button or box serves as the identity of the hinted item. It is only
  // compared here, not followed.
  const void* key = bar.hintControl.button ? static_cast<const void*>(bar.hintControl.button)
                                           : static_cast<const void*>(bar.hintControl.box);
  if (bar.hintStart == 0 || !key) {
    if (tips->HintTracking().HintStart != 0 || ExtHintShown(*tips)) CancelHintTracking(*tips);
    return;
  }
  // Moving to another item restarts the tracking with that item's command, while staying on the
  // same one lets its time run on. The tick below follows in both cases.
  if (tips->HintTracking().HintControl != key) StartHintTracking(*tips, key, bar.hintCommand);
  TickHintTracking(*tips);
}

// ---- TBandBarTips ----

bool TBandBarTips::Customizing() const { return CustomizingToolbars() && bar_->customizable; }

// Finds the item by comparing addresses in the bar and its extension, skipping whichever is
// hidden. An item no longer in either list simply gives false.
bool TBandBarTips::CursorOverItem(const void* item) const {
  const QPoint cursor = QCursor::pos();
  for (TCommandBar* bar : {bar_, bar_->ExtensionBar()}) {
    if (!bar || !bar->isVisible()) continue;
    for (const TBarItem& each : bar->Items()) {
      if (each.button == item) {
        const QRect r(bar->mapToGlobal(each.button->bounds.topLeft()), each.button->bounds.size());
        return r.contains(cursor);
      }
      if (each.box == item)
        return QRect(each.box->mapToGlobal(QPoint(0, 0)), each.box->size()).contains(cursor);
    }
  }
  return false;
}

TTooltipPlacement TBandBarTips::TooltipPlacement(QPoint cursor) const {
  TTooltipPlacement place;
  place.bar = QRect(bar_->mapToGlobal(QPoint(0, 0)), bar_->size());
  QScreen* screen = QGuiApplication::screenAt(cursor);
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (screen) {
    place.workArea = screen->availableGeometry();
    place.monitor = screen->geometry();
  }
  place.cursor = cursor;
  const bool side = bar_->placement == TBarPlacement::kLeft || bar_->placement == TBarPlacement::kRight;
  place.sideBandBar = side && !bar_->sideHint;
  place.bandAtRight = bar_->placement == TBarPlacement::kRight;
  place.sideHint = bar_->sideHint;
  TCommandBarBand* band = ToolBand();
  TCommandBarCatHintWindow* caption = band ? band->CaptionWindow() : nullptr;
  // The caption window serves all bars, so it affects this tooltip only when it is visible and
  // assigned to this bar.
  const bool captionShown = caption && caption->bar == bar_ && caption->isVisible();
  if (side && bar_->droppedDown && band) {
    if (TExtCommandBarForm* form = band->ExtensionForm(*bar_)) {
      place.belowCaptionOrExtension = true;
      place.extensionTop = form->geometry().top();
      // QRect::bottom() is the last row inside the rectangle, so adding 1 gives the first row
      // below it: top 100 and height 50 give 149 + 1 = 150. A shown caption takes the place of the
      // form here.
      place.anchorBottom = captionShown ? caption->geometry().bottom() + 1 : form->geometry().bottom() + 1;
    }
  }
  const bool emptyExtension = !bar_->ExtensionBar() || bar_->ExtensionBar()->Items().empty();
  place.atCursorX = bar_->expandable && emptyExtension && !ActiveToolbarSettings().toolbarNames;
  if (bar_->droppedDown && captionShown) place.captionWidth = caption->width();
  return place;
}

// Answers for buttons only; a box gives no rectangle.
std::optional<QRect> TBandBarTips::BriefTooltipButton(const void* item) const {
  for (TCommandBar* bar : {bar_, bar_->ExtensionBar()}) {
    if (!bar) continue;
    for (const TBarItem& each : bar->Items())
      if (each.button && each.button == item)
        return QRect(bar->mapToGlobal(each.button->bounds.topLeft()), each.button->bounds.size());
  }
  return std::nullopt;
}

void TCommandBarBand::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Watches the main window for moves, which eventFilter logs. Showing the band again does no
  // harm, since Qt keeps a filter object installed once per watched object.
  if (window() != this) window()->installEventFilter(this);
}

void TCommandBarBand::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Passing false keeps an open extension and moves it along with its bar. Before the first build
  // this does nothing.
  LayoutCommandBars(false);
  LogButtons();
}

void TCommandBarBand::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const TCommandBarMetrics& m = CommandBarMetrics();
  painter.fillRect(rect(), platform::ToQColor(m.barColor));
  const QColor border = platform::ToQColor(InterfaceColors().backgroundBrush);
  // The line runs along the edge facing the document: the right edge of a left band and the left
  // edge of a right one. A top band gets its bottom line only while the toolbars hide
  // automatically.
  switch (placement_) {
    case TBarPlacement::kLeft:
      painter.fillRect(width() - 1, 0, 1, height(), border);
      break;
    case TBarPlacement::kRight:
      painter.fillRect(0, 0, 1, height(), border);
      break;
    default:
      if (CommandBarServices().toolbarsAutoHide.Call().value_or(false))
        painter.fillRect(0, height() - 1, width(), 1, border);
      break;
  }
  // The extensions live in windows of their own, which a repaint of the band does not reach, so
  // their bars are updated separately.
  for (auto& form : forms_)
    if (form && form->isVisible() && form->InnerBar()) form->InnerBar()->update();
}

}  // namespace qm
