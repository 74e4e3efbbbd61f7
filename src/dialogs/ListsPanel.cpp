// The Lists panel: collecting the document's lists, the previews, the
// highlight each document keeps, hover previews and full previews.
#include "dialogs/ListsPanel.h"

#include <QComboBox>
#include <QLoggingCategory>
#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>

#include "core/AttrAccess.h"
#include "core/Styles.h"
#include "core/TextLocalization.h"
#include "core/settings/ConfigMan.h"
#include "document/AutoLists.h"
#include "document/Document.h"
#include "document/ObjectRefs.h"
#include "document/Paragraph.h"
#include "editing/FragmentHighlight.h"
#include "editing/ListDefinitionCommands.h"
#include "layout/ViewGeometry.h"
#include "platform/gui/QtCanvas.h"
#include "resources/UiTexts.h"
#include "ui/commands/CommandContext.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/ControlBoardState.h"
#include "ui/commands/ListGallery.h"
#include "ui/commands/ListGalleryAutoLists.h"
#include "ui/commands/ListsPanelCommands.h"
#include "ui/commands/ViewCommands.h"
#include "ui/toolbars/InterfaceColours.h"
#include "ui/windows/DocumentWindow.h"
#include "ui/windows/ScreenUnits.h"

namespace qm {

namespace {

// Keeps a panel of the active document's lists, one row each, with a painted preview.
// UpdateFromDoc collects the lists, compares them with what is shown and refills the rows only
// when something differs. Painting, hovering and hit testing then look up shown_ and metrics_ by
// row number, so those vectors must stay the same length. Painting a row records in metrics_
// whether its preview was cut off, and CutOffItemAt reads that later. The highlight and scroll
// position are kept per document in places_, while filling_ keeps the panel's own row changes from
// being stored there. Commands reach the panel through hooks that look up the current instance on
// each call.
Q_LOGGING_CATEGORY(lcListsPanel, "quilmere.window", QtInfoMsg)

constexpr std::int32_t kListsPanelSelectListCommand = 9330;
constexpr int kListsPanelPanelGap = 2;            // pixels, screen-scaled
// A target, not a fixed height: LayOut stretches the rows to fill the space available.
constexpr int kListsPanelListRowHeight = 150;     // pixels, scaled by the interface font
constexpr int kListsPanelItemInset = 4;
constexpr int kListsPanelTitleLeft = 4;
constexpr int kListsPanelTitleTop = 2;
constexpr int kListsPanelFullPreviewButtonInset = 34;
constexpr TColor kListsPanelSelectedFrameColor = 0xFF0000;  // blue
constexpr std::int32_t kListsPanelReadableStep = 32;
// Usage marks: used by a paragraph directly, through a paragraph's style.
constexpr int kListsPanelUsedDirectly = 1;
// The marks are bits that are combined, so a list used both ways holds 1 | 2 = 3.
constexpr int kListsPanelUsedThroughStyle = 2;

// Returned by reference so that the constructor can set the pointer and the destructor can clear
// it; it is null while no panel exists.
TListsPanel*& ThePanel() {
  static TListsPanel* panel = nullptr;
  return panel;
}

// Null when the format has no defined list reference or the reference is not positive.
TAutoList* ListsPanelListOf(const TParFormat& format) {
  const std::int32_t ref = GetAttr(format, kParList);
  return IsDefined(ref) && ref > 0 ? ObjectFromRef<TAutoList>(ref) : nullptr;
}

bool ListsPanelPassesFilter(const TAutoList& list) {
  const int filter = ListsPanelKindFilter();
  return filter == kListsOfAllKinds || list.Kind() == filter;
}

// The document's lists in the order found, with how each is used.
void CollectPanelLists(TDoc& doc, std::vector<TAutoList*>& lists, std::vector<int>& usage) {
  // Keeps lists and usage the same length, with each list entered once. A repeated list only adds
  // its mark to the existing entry: marks 1 and then 2 leave a single entry with 3.
  const auto add = [&](TAutoList* list, int mark) {
    if (!list || !ListsPanelPassesFilter(*list)) return;
    const auto at = std::find(lists.begin(), lists.end(), list);
    if (at == lists.end()) {
      lists.push_back(list);
      usage.push_back(mark);
    } else {
      usage[static_cast<std::size_t>(at - lists.begin())] |= mark;
    }
  };
  for (std::int32_t p = 0; p < doc.ParCount(); ++p) {
    TPar& par = doc.Par(p);
    // The formats must be resolved before par.format is read for its list.
    par.ResolveFormats();
    add(ListsPanelListOf(par.format), par.GetStyle().HasList() ? kListsPanelUsedThroughStyle : kListsPanelUsedDirectly);
  }
  // Lists named by styles come last with mark 0, so a list no paragraph uses is still shown, and
  // one already found keeps its marks and its place.
  for (int s = 0; s < doc.Styles.Count(); ++s) add(ListsPanelListOf(doc.Styles[s].parFormat), 0);
}

// The list as its paragraphs show it: each level whose paragraphs share
// their indents shows those.
std::unique_ptr<TAutoList> PanelListWithIndentsInUse(TDoc& doc, const TAutoList& list) {
  // Works on a copy, so the indents set below never reach the document's own list.
  auto shown = NewAutoListFrom(list);
  const TListLevelFormats formats = GetListLevelFormats(doc, list);
  for (int level = 0; level < list.UsedLevelCount(); ++level) {
    const TParFormat& used = formats.par[static_cast<std::size_t>(level)];
    for (const int attribute : {kParLeftIndent, kParFirstIndent}) {
      const std::int32_t value = GetAttr(used, attribute);
      // An undefined value leaves the level with the indent from its own definition.
      if (IsDefined(value)) SetAttr(shown->Level(level).parFormat, attribute, value);
    }
  }
  return shown;
}

// Hands each row to the panel for painting, except when there are no lists and the single blank
// row carries a message.
class TListItemDelegate final : public QStyledItemDelegate {
 public:
  TListItemDelegate(TListsPanel& panel, QObject* parent)
      : QStyledItemDelegate(parent), panel_(panel) {}
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    // UpdateFromDoc keeps one blank row when nothing is found, so this text has a row to be drawn
    // in.
    if (panel_.Shown().empty()) {
      painter->setPen(platform::ToQColor(InterfaceColors().greyText));
      painter->drawText(option.rect.adjusted(kListsPanelItemInset, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                        QString::fromStdString(UiText(kTxtNoListDocument)));
      return;
    }
    panel_.PaintListItem(*painter, index.row(), option.rect,
                         (option.state & QStyle::State_Selected) != 0);
  }
  // Every row as high as the panel's layout makes it, as wide as the list.
  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
    return QSize(panel_.List().viewport()->width(), panel_.List().ItemHeight());
  }

 private:
  TListsPanel& panel_;
};

}  // namespace

TListManListBox::TListManListBox(TListsPanel& panel) : TNonFlickListBox(&panel), panel_(panel) {
  // Without tracking, Qt reports moves only while a button is held, and hovering would show
  // nothing.
  setMouseTracking(true);
}

void TListManListBox::mouseMoveEvent(QMouseEvent* event) {
  TNonFlickListBox::mouseMoveEvent(event);
  panel_.Hovered(event->position().toPoint());
}

void TListManListBox::mouseDoubleClickEvent(QMouseEvent* event) {
  TNonFlickListBox::mouseDoubleClickEvent(event);
  // The blank row of an empty panel also gives a valid index, hence the second test.
  if (indexAt(event->position().toPoint()).isValid() && !panel_.Shown().empty())
    ExecuteCommand(kListsPanelSelectListCommand);
}

void TListManListBox::leaveEvent(QEvent* event) {
  TNonFlickListBox::leaveEvent(event);
  panel_.EndHover();
}

TListsPanel::TListsPanel(QWidget* host) : TSidePanel(host) {
  filter_ = new QComboBox(this);
  const QString kinds = QString::fromStdString(UiText(kTxtShowSimpleBulletedListsShow));
  // The kinds arrive as one text separated by carriage returns. Their order matters, because the
  // chosen index is itself stored as the filter value.
  filter_->addItems(kinds.split('\r'));
  list_ = new TListManListBox(*this);
  // setItemDelegate does not take ownership; the list deletes the delegate as its parent.
  list_->setItemDelegate(new TListItemDelegate(*this, list_));
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  // activated fires only for a choice by the user, so UpdateFromDoc can set the index without
  // coming back through FilterChosen.
  connect(filter_, &QComboBox::activated, this, [this](int index) { FilterChosen(index); });
  connect(list_, &QListWidget::currentRowChanged, this, [this] { SelectionMoved(); });
  ThePanel() = this;
  registration_ = std::make_unique<TListManagerRegistration>(*this);
  ApplyColors();
  UpdateFromDoc();
}

TListsPanel::~TListsPanel() {
  // Unregisters first, while the panel's members still exist.
  registration_.reset();
  // A newer panel may already have taken the pointer, and it must not be cleared then.
  if (ThePanel() == this) ThePanel() = nullptr;
}

// Packs the colour with red in the lowest byte and blue in the third: red 255, green 128, blue 0
// becomes 0x0080FF.
TColor TListsPanel::Background() const {
  const QColor color = list_->palette().color(QPalette::Base);
  return static_cast<TColor>(color.red() | color.green() << 8 | color.blue() << 16);
}

void TListsPanel::ApplyColors() {
  list_->backgroundColor = TNonFlickListBox::kSystemWindowColor;
  list_->viewport()->update();
}

// The test for an empty shown_ covers the blank row, which can be current without standing for a
// list.
TAutoList* TListsPanel::Highlighted() const {
  const int row = list_->currentRow();
  if (shown_.empty() || row < 0 || row >= static_cast<int>(shown_.size())) return nullptr;
  return shown_[static_cast<std::size_t>(row)];
}

void TListsPanel::ClearHighlight() {
  if (document_) places_[document_].selected = nullptr;
  // Makes SelectionMoved ignore the row change. The place was already updated above, and the
  // interface update it would have requested is made below.
  filling_ = true;
  list_->setCurrentRow(-1);
  filling_ = false;
  CommandContext().RequestUiUpdate();
}

// Brings the rows, highlight and scroll position in line with the active document. It can be
// called often, since unchanged lists keep their rows and metrics.
void TListsPanel::UpdateFromDoc() {
  TDoc* doc = CommandContext().ActiveDocument();
  // While a fragment is on show in the view, the panel is left exactly as it is.
  if (doc && ViewOf(*doc).FragmentShow.state != 0) return;
  // Clearing and refilling the rows changes the current row; until this is reset, SelectionMoved
  // must not take that for a choice by the user.
  filling_ = true;
  if (filter_->currentIndex() != ListsPanelKindFilter()) filter_->setCurrentIndex(ListsPanelKindFilter());
  std::vector<TAutoList*> lists;
  std::vector<int> usage;
  if (doc) CollectPanelLists(*doc, lists, usage);
  // Cheap tests come first. The size test also protects the loop below, which indexes copies_ by
  // positions in lists, and the count test forces the first fill even when there is no document.
  bool rebuild = doc != document_ || lists != shown_ || usage != usage_ ||
                 copies_.size() != lists.size() || list_->count() == 0;
  // A list edited in place keeps its pointer, so its contents are compared with the copy taken at
  // the last rebuild.
  for (std::size_t i = 0; !rebuild && i < lists.size(); ++i)
    rebuild = !SameAutoList(*copies_[i], *lists[i], 0);

  // The list the document remembers, else the caret's.
  const TAutoList* selected = nullptr;
  if (doc) {
    const auto place = places_.find(doc);
    // The remembered pointer is only compared, never followed, until it is found among the current
    // lists. A list that has since gone or been filtered out falls through to the caret's.
    if (place != places_.end() &&
        std::find(lists.begin(), lists.end(), place->second.selected) != lists.end()) {
      selected = place->second.selected;
    } else {
      // The caret's paragraph is held within 0 to ParCount() - 1: with 5 paragraphs, a caret at 7
      // reads paragraph 4.
      TPar& caretPar = doc->Par(std::clamp(doc->Caret.paragraph, 0, doc->ParCount() - 1));
      caretPar.ResolveFormats();
      selected = ListsPanelListOf(caretPar.format);
    }
  }
  if (rebuild) {
    document_ = doc;
    shown_ = lists;
    usage_ = usage;
    copies_.clear();
    // These copies are what the next call compares against, so they must be taken together with
    // shown_.
    for (const TAutoList* list : lists) copies_.push_back(NewAutoListFrom(*list));
    // Until a row is painted again its metrics say it is not truncated, so no full preview is
    // offered for it.
    metrics_.assign(lists.size(), {});
    list_->clear();
    // At least one row is added, to hold the message shown when there are no lists.
    for (std::size_t i = 0; i < std::max<std::size_t>(lists.size(), 1); ++i)
      list_->addItem(QString());
    list_->setEnabled(!lists.empty());
  }
  // A null list, or one the filter leaves out, is not found and gives row -1, which means no
  // highlight.
  const auto at = std::find(shown_.begin(), shown_.end(), selected);
  list_->setCurrentRow(at == shown_.end() ? -1 : static_cast<int>(at - shown_.begin()));
  // Restored after the current row is set, because setting it can scroll the list.
  if (doc && places_.count(doc)) list_->SetTopIndex(places_[doc].top);
  filling_ = false;
  // Layout comes before LogItems so that the logged positions are the final ones.
  if (rebuild) LayOut();
  list_->viewport()->update();
  if (rebuild) LogItems();
}

// Where the shown items stand in the window, for the checks that drive the
// program.
void TListsPanel::LogItems() {
  qCDebug(lcListsPanel).noquote() << "lists panel lists" << shown_.size();
  for (int i = 0; i < static_cast<int>(shown_.size()); ++i) {
    const QPoint centre =
        list_->viewport()->mapTo(window(), list_->visualItemRect(list_->item(i)).center());
    qCDebug(lcListsPanel).noquote() << "lists panel item" << i << "at"
                                    << QStringLiteral("%1,%2").arg(centre.x()).arg(centre.y());
  }
}

void TListsPanel::AddState(TPanelsState& state) const {
  state.listsPanelExists = true;
  TAutoList* list = Highlighted();
  TDoc* doc = CommandContext().ActiveDocument();
  // A highlight counts only while the panel still shows the active document. A highlighted list
  // implies a document, so doc is not null past the return below.
  state.listHighlighted = list && doc == document_;
  if (!state.listHighlighted) return;
  state.highlightedListWhollySelected = ListWhollySelected(*doc, *list);
  state.selectionInHighlightedList = SelectionInList(*doc, *list);
}

// The kind is added only when all kinds are shown together. PaintListItem relies on the title
// starting with the same numbered text it formats itself.
QString TListsPanel::Title(int index) const {
  QString title = QString::fromStdString(FormatUiText(kTxtListN, index + 1));
  if (ListsPanelKindFilter() == kListsOfAllKinds && index < static_cast<int>(shown_.size())) {
    title += QString::fromStdString(FormatUiText(
        kTxtListTypeSuffix, ListKindName(shown_[static_cast<std::size_t>(index)]->Kind())));
  }
  return title;
}

TGenerateListPreviewOptions TListsPanel::LabelsFor(const TAutoList& list) const {
  TGenerateListPreviewOptions options;
  // Holds a bare pointer, so the list must outlive the returned options.
  options.list = &list;
  if (document_) options.styleLabels = StyleLabelsOf(document_->Styles, list);
  return options;
}

// Paints the title, preview and frames into an image and copies it in one step. It also refreshes
// the row's metrics, so a row must have been painted before its full preview can be offered.
void TListsPanel::PaintListItem(QPainter& painter, int index, const QRect& rect, bool selected) {
  if (!document_ || index < 0 || index >= static_cast<int>(shown_.size())) return;
  const TColor background = Background();
  const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
  // The image has device pixels but is drawn on in logical ones: a 200 by 150 row at ratio 2 gets
  // a 400 by 300 image.
  QImage image(rect.size() * ratio, QImage::Format_RGB32);
  image.setDevicePixelRatio(ratio);
  image.fill(platform::ToQColor(background));
  {
    QPainter into(&image);
    QFont bold = list_->font();
    bold.setBold(true);
    into.setFont(bold);
    into.setPen(platform::ToQColor(InterfaceColors().panelText));
    const QFontMetrics boldMetrics(bold);
    const QString number = QString::fromStdString(FormatUiText(kTxtListN, index + 1));
    into.drawText(QPoint(kListsPanelTitleLeft, kListsPanelTitleTop + boldMetrics.ascent()), number);
    // Cuts the number off the title, leaving just the kind, which is drawn after it in the normal
    // weight.
    const QString kind = Title(index).mid(number.size());
    if (!kind.isEmpty()) {
      into.setFont(list_->font());
      into.drawText(QPoint(kListsPanelTitleLeft + boldMetrics.horizontalAdvance(number),
                           kListsPanelTitleTop + boldMetrics.ascent()),
                    kind);
    }
    // The preview gets what is left below the title. With a bold font 16 high, a 200 by 150 row
    // leaves 192 by 126, starting at 4, 20.
    const QRect area = QRect(QPoint(0, 0), rect.size())
                           .adjusted(kListsPanelItemInset, kListsPanelItemInset + boldMetrics.height(), -kListsPanelItemInset,
                                     -kListsPanelItemInset);
    const TAutoList& list = *shown_[static_cast<std::size_t>(index)];
    // The request takes a bare pointer to this copy, so it must live until the drawing is done.
    const auto drawn = PanelListWithIndentsInUse(*document_, list);
    // Labels are looked up with the document's own list, not the copy, because styles refer to the
    // former.
    const TGenerateListPreviewOptions options = LabelsFor(list);
    TListPreviewMetrics& metrics = metrics_[static_cast<std::size_t>(index)];
    TListPreviewRequest request;
    request.list = drawn.get();
    request.document = document_;
    request.background = background;
    request.metrics = &metrics;
    request.options = &options;
    DrawListPreview(request, into, area);
    metrics.reserved = index;
    const QColor buttonFace = list_->palette().color(QPalette::Button);
    into.setBrush(Qt::NoBrush);
    into.setPen(buttonFace);
    // A one-pixel outline extends one pixel past the rectangle's width and height, hence the
    // reduction.
    into.drawRect(area.adjusted(0, 0, -1, -1));
    const QRect frame = QRect(QPoint(0, 0), rect.size()).adjusted(0, 0, -1, -1);
    if (selected) {
      into.setPen(platform::ToQColor(ReadableColor(kListsPanelSelectedFrameColor, background, kListsPanelReadableStep)));
      // The selected frame sits one pixel further in than the plain one.
      into.drawRect(frame.adjusted(1, 1, -1, -1));
    } else {
      into.setPen(buttonFace);
      into.drawRect(frame);
    }
  }
  painter.drawImage(rect.topLeft(), image);
}

void TListsPanel::resizeEvent(QResizeEvent* event) {
  TSidePanel::resizeEvent(event);
  LayOut();
  LogItems();
}

void TListsPanel::LayOut() {
  // The gap follows the screen's DPI in whole pixels: 2 at 96, 3 at 144.
  const int s = kListsPanelPanelGap * kScreenDpi / 96;
  filter_->setGeometry(0, 0, width(), filter_->sizeHint().height());
  const int available = height() - filter_->height() - 5 * s;
  // Fits as many rows as the target height allows, then shares the space among them. With 700
  // pixels available, a gap of 2 and a scaled height of 150, this gives 4 rows of 175. The lower
  // limits of 1 keep a very small panel from dividing by zero rows or getting rows without height.
  const int rows = std::max(1, (available - 2 * s) / ScaleByUIFont(kListsPanelListRowHeight));
  const int itemHeight = std::max(1, available / rows);
  list_->SetItemHeight(itemHeight);
  // The height is a whole number of rows, so the pixels lost in the division stay outside the
  // list.
  list_->setGeometry(0, filter_->height() + 2 * s, width(), rows * itemHeight);
}

// Stores the choice before refilling the rows, then moves the focus to the list, or back to the
// document's window if no list passes the filter.
void TListsPanel::FilterChosen(int index) {
  GetConfigMan().Options().view.listManagerType = index;
  CommandContext().RequestUiUpdate();
  UpdateFromDoc();
  if (!shown_.empty()) {
    list_->setFocus();
  } else if (TDoc* doc = CommandContext().ActiveDocument(); doc && DocFormOf(*doc)) {
    DocFormOf(*doc)->setFocus();
  }
}

void TListsPanel::SelectionMoved() {
  // Ignores changes made while the panel fills itself, which would otherwise overwrite the
  // remembered highlight.
  if (filling_ || !document_) return;
  TDocPlace& place = places_[document_];
  place.selected = Highlighted();
  place.top = list_->TopIndex();
  CommandContext().RequestUiUpdate();
}

// Shows the paragraphs of the list under the mouse in the document. Where there is nothing to
// show, it ends a preview already on show, so moving off a row takes the last one away.
void TListsPanel::Hovered(const QPoint& at) {
  TDoc* doc = document_;
  if (!doc || doc != CommandContext().ActiveDocument()) return;
  const bool previews =
      (static_cast<std::uint32_t>(GetConfigMan().Options().view.flags) & kViewHoverPreviews) != 0;
  // No preview appears while another widget has grabbed the mouse, while the application is in the
  // background, or while the list is disabled for having no items.
  if (!previews || QWidget::mouseGrabber() ||
      QGuiApplication::applicationState() != Qt::ApplicationActive || !list_->isEnabled()) {
    EndHover();
    return;
  }
  const int row = list_->indexAt(at).row();
  if (row < 0 || row >= static_cast<int>(shown_.size())) {
    EndHover();
    return;
  }
  const TCompoundFragment pars =
      ListParagraphs(*doc, *shown_[static_cast<std::size_t>(row)], kListScopeBeforeHeaders);
  // Nothing to show means either no ranges at all or a single range whose start and end coincide.
  const bool none = pars.Count() == 0 || (pars.Count() == 1 && pars.Range(0).start.paragraph ==
                                                                      pars.Range(0).end.paragraph &&
                                          pars.Range(0).start.offset == pars.Range(0).end.offset);
  // Paragraphs that already are the selection would show nothing new.
  bool alreadySelected = ViewOf(*doc).FragmentShow.state == 0 &&
                         doc->Selection.Count() == pars.Count();
  // Equal counts are not enough: both ends of each range must match, and the loop stops at the
  // first difference.
  for (std::int32_t i = 0; alreadySelected && i < pars.Count(); ++i) {
    alreadySelected = ComparePos(doc->Selection.Range(i).start, pars.Range(i).start) == 0 &&
                      ComparePos(doc->Selection.Range(i).end, pars.Range(i).end) == 0;
  }
  if (none || alreadySelected) {
    EndHover();
    return;
  }
  ShowFragment(*doc, &pars, nullptr, false);
}

void TListsPanel::EndHover() {
  // Does nothing unless a fragment is on show, so callers need not track whether a preview was
  // started.
  if (document_ && ViewOf(*document_).FragmentShow.state != 0) EndShowFragment(*document_);
}

QWidget* TListsPanel::ListControl() { return list_; }

// Answers from the metrics of the row's last painting; a row outside them, or one that fitted,
// gives no hit.
std::optional<TListPreviewHit> TListsPanel::CutOffItemAt(QPoint at) {
  const int row = list_->indexAt(at).row();
  if (row < 0 || row >= static_cast<int>(metrics_.size())) return std::nullopt;
  const TListPreviewMetrics& metrics = metrics_[static_cast<std::size_t>(row)];
  if (!metrics.truncated) return std::nullopt;
  const QRect item = list_->visualItemRect(list_->item(row));
  // The button is measured from the item's bottom right corner. For a 200 by 150 item at the
  // origin, an inset of 34 after scaling and no scroll bar, it lies at 165, 115.
  int right = item.right() - ScaleByUIFont(kListsPanelFullPreviewButtonInset);
  // A visible scroll bar pushes the button left by its thickness.
  if (list_->ScrollBar().Shown()) right -= TListScrollBar::Thickness();
  return CutOffPreviewHit(*list_->viewport(), item,
                          QPoint(right, item.bottom() - ScaleByUIFont(kListsPanelFullPreviewButtonInset)),
                          metrics, row);
}

// Draws the full preview at the size of the hit's item. No metrics are passed, so those recorded
// for the cut-off row stay as they were.
void TListsPanel::PaintItem(QPainter& painter, const TListPreviewHit& item) {
  if (!document_ || item.index < 0 || item.index >= static_cast<int>(shown_.size())) return;
  const TAutoList& list = *shown_[static_cast<std::size_t>(item.index)];
  const auto drawn = PanelListWithIndentsInUse(*document_, list);
  const TGenerateListPreviewOptions options = LabelsFor(list);
  TListPreviewRequest request;
  request.list = drawn.get();
  request.document = document_;
  request.background = Background();
  request.options = &options;
  DrawListPreview(request, painter, QRect(QPoint(0, 0), item.item.size()));
}

void InstallListsPanel() {
  SetBoardPanelMaker(kPanelLists, [](QWidget* host) -> TSidePanel* { return new TListsPanel(host); });
  TListsPanelHooks hooks;
  // The hooks capture nothing and look the panel up on each call, so they may be called before a
  // panel exists or after it is destroyed. The highlight is reported only for the active document.
  hooks.highlighted = [](TDoc& doc) -> TAutoList* {
    TListsPanel* panel = ThePanel();
    return panel && &doc == CommandContext().ActiveDocument() ? panel->Highlighted() : nullptr;
  };
  hooks.clearHighlight = [](TDoc&) {
    if (TListsPanel* panel = ThePanel()) panel->ClearHighlight();
  };
  hooks.focusDocument = [](TDoc& doc) {
    if (TDocForm* form = DocFormOf(doc)) form->setFocus();
  };
  SetListsPanelHooks(std::move(hooks));
  InstallAutoListStart();
  InstallListGalleryLevels();
}

}  // namespace qm
