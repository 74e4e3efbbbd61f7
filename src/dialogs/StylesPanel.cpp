/*
 * Shows the active document's styles as painted sample rows or as a tree, and runs the style
 * commands on the highlighted one. UpdateFromDoc is the centre: it takes the active document into
 * shown_, refills both widgets and restores the highlight and collapsed nodes kept for that
 * document in states_. While it works live_ is false, so that widget signals are not taken for
 * choices of the user. Edits open a TStyleListVisit, perform it and come back through
 * HighlightName, which finds the style again by name because indices may have moved. Samples are
 * laid out in one preview document that is reused for each row.
 */
#include "dialogs/StylesPanel.h"

#include <QCheckBox>
#include <QEvent>
#include <QHelpEvent>
#include <QLabel>
#include <QLoggingCategory>
#include <QPainter>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <QToolTip>

#include <algorithm>
#include <memory>
#include <utility>

#include "core/AttrAccess.h"
#include "core/Colors.h"
#include "core/Errors.h"
#include "core/Fonts.h"
#include "core/Formats.h"
#include "core/ProgramState.h"
#include "core/Styles.h"
#include "core/settings/ConfigMan.h"
#include "core/text/Unicode.h"
#include "dialogs/DocTemplateDialog.h"
#include "dialogs/EditStyleDialog.h"
#include "dialogs/StyleImportDialog.h"
#include "dialogs/StyleListDialog.h"
#include "dialogs/StyleListWork.h"
#include "document/AutoLists.h"
#include "document/ContentStream.h"
#include "document/DocWindow.h"
#include "document/Document.h"
#include "document/ObjectRefs.h"
#include "document/Paragraph.h"
#include "document/Sections.h"
#include "document/StateFlags.h"
#include "editing/FormattingWorkers.h"
#include "layout/Boxes.h"
#include "layout/LineGeometry.h"
#include "layout/LinePainting.h"
#include "layout/Pagination.h"
#include "layout/SelectionQueries.h"
#include "layout/ViewGeometry.h"
#include "platform/gui/QtCanvas.h"
#include "program/OptionHooks.h"
#include "ui/commands/CommandContext.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/ControlBoardState.h"
#include "ui/commands/ListStyleCommands.h"
#include "ui/commands/ObjectCommands.h"
#include "ui/input/HotKeys.h"
#include "ui/toolbars/InterfaceColours.h"
#include "ui/windows/ControlBoard.h"
#include "ui/windows/ScreenUnits.h"

namespace qm {

namespace {

// Debug output is off by default, so the row positions in UpdateFromDoc are logged only when this
// category is turned up.
Q_LOGGING_CATEGORY(lcStylesPanel, "quilmere.window", QtInfoMsg)

constexpr int kStyleRowHeight = 34;
// In half points: samples are shown at 4 to 14 points, whatever size the style has.
constexpr std::int32_t kStyleSampleMinHalfPoints = 8;
constexpr std::int32_t kStyleSampleMaxHalfPoints = 28;
constexpr int kStyleSampleMargin = 10;
// Wide enough for the longest name at 14 points after a deep indent.
constexpr std::int32_t kStyleSamplePageTwips = 60 * 1440;
constexpr TColor kStyleSelectedFrame = 0xFF0000;  // blue
// Sent through ExecuteCommand on a double click; the five below arrive through panelCommand in
// InstallStyleTools.
constexpr std::int32_t kCmdApplyHighlightedStyle = 9615;
constexpr std::int32_t kCmdNewStyle = 9600;
constexpr std::int32_t kCmdModifyStyle = 9601;
constexpr std::int32_t kCmdDeleteStyle = 9610;
constexpr std::int32_t kCmdSelectStyleParagraphs = 9620;
constexpr std::int32_t kCmdImportStyles = 9625;

bool GeneralFlag(std::uint32_t bit) {
  return (static_cast<std::uint32_t>(GetConfigMan().Options().general.flags) & bit) != 0;
}

// Changes one bit and leaves the other options in the word alone: with 0x8001 stored, turning
// 0x8000 off leaves 0x0001. The work is done unsigned because the options store a signed number.
void SetGeneralFlag(std::uint32_t bit, bool on) {
  auto& flags = GetConfigMan().Options().general.flags;
  auto bits = static_cast<std::uint32_t>(flags);
  bits = on ? bits | bit : bits & ~bit;
  flags = static_cast<std::int32_t>(bits);
}

// The document the previews are laid out in, with the one list a preview
// shows copied in.
struct TStylePreviewDoc {
  std::unique_ptr<TDoc> doc;
};

// Built on first use and then kept in the program state, so drawing a row costs a layout but not a
// new document.
TDoc& StylePreviewDocument() {
  std::unique_ptr<TDoc>& doc = ProgramState().Part<TStylePreviewDoc>().doc;
  if (!doc) {
    doc = std::make_unique<TDoc>(false);
    doc->InitNewDocument();
    TDocView& view = ViewOf(*doc);
    view.SetWindow(MakeNoWindowFactory()->CreateWindow(*doc));
    view.Zoom = 100;
    doc->SetFlag(kFlagWindowNotReady, false);
    // One very wide page without side margins, 60 * 1440 = 86400 twips, keeps a caption on a
    // single line; LayOutStylePreview hands out only the first line.
    for (const auto& section : doc->Sections) {
      TPageParams& page = section->pageSetup;
      page.pageWidth = kStyleSamplePageTwips;
      page.leftMargin = page.rightMargin = 0;
      page.textWidth = kStyleSamplePageTwips;
    }
  }
  return *doc;
}

TFontFormat PreviewCharFormat(const TFontFormat& resolved) {
  TFontFormat format;
  SetDefaultCharFormatWithFont(format);
  MergeCharFormat(format, resolved);
  // Only the font is replaced when it is not available; the style's other character attributes
  // still show.
  const TRegFont* font = RegFontByRef(format[kCharFont]);
  if (!font || !font->available) {
    TFontFormat fallback;
    SetDefaultCharFormatWithFont(fallback);
    format[kCharFont] = fallback[kCharFont];
  }
  // Clamped after the merge, so it applies to the style's own size: 72 half points become 28, and
  // 6 become 8.
  format[kCharSize] =
      std::clamp(format[kCharSize], kStyleSampleMinHalfPoints, kStyleSampleMaxHalfPoints);
  return format;
}

// Only what shapes the line's start and frame: indents, tabs, list, borders
// (without spacing) and shading.
TParFormat PreviewParFormat(TDoc& preview, const TParFormat& resolved) {
  TParFormat format = DefaultParFormat();
  SetAttr(format, kParStyle, 0);
  for (const int attribute :
       {kParFirstIndent, kParLeftIndent, kParTabTable, kParListLevel, kParShading}) {
    const std::int32_t value = GetAttr(resolved, attribute);
    if (IsDefined(value)) SetAttr(format, attribute, value);
  }
  const std::int32_t borders = GetAttr(resolved, kParBorderSet);
  if (IsDefined(borders) && borders > 0) {
    // Works on a copy of the set, so the borders of the real style keep their spacing; the changed
    // set is interned to get an index for the sample.
    TBorderSet set = BorderSetByIndex(borders);
    for (TBorder& border : set.borders) border.spacing = 0;
    SetAttr(format, kParBorderSet, InternBorderSet(set));
  }
  // The preview holds at most one list, that of the row being laid out. It is a copy, so the
  // sample does not link to the list of the shown document. A reference that leads to no list
  // gives a sample without a number.
  preview.ListDefs.clear();
  const std::int32_t listRef = GetAttr(resolved, kParList);
  if (const auto* list =
          IsDefined(listRef) && listRef > 0 ? ObjectFromRef<TAutoList>(listRef) : nullptr) {
    preview.ListDefs.push_back(NewAutoListFrom(*list));
    SetAttr(format, kParList, static_cast<std::int32_t>(preview.ListDefs.back()->Ref()));
  }
  return format;
}

// The line belongs to the preview's paragraph and lasts only until the layout is discarded or the
// next style is laid out, so callers must finish with it first.
TLine& LayOutStylePreview(TDoc& document, int index) {
  TDoc& preview = StylePreviewDocument();
  const TStyle& style = document.Styles[index];
  TFontFormat chars{};
  TParFormat pars{};
  ResolveStyle(document, index, &chars, &pars);
  const std::u16string text = Utf8ToUtf16(FormatCaptionWithHotKey(
      Utf16ToUtf8(StyleCaption(style)), static_cast<THotKey>(style.hotKey)));
  // Lines of an earlier layout describe content that is about to be replaced, so they go before
  // the paragraph is emptied.
  DiscardLayout(preview);
  TPar& par = preview.Par(0);
  par.content.clear();
  par.length = 0;
  par.flags = 0;
  const TFontFormat sample = PreviewCharFormat(chars);
  // The paragraph's content is rebuilt as character tags, text and closing paragraph mark, in that
  // order, so the tags govern the whole caption. Undefined slots get no tag.
  for (int slot = 0; slot < kCharSlotCount; ++slot) {
    if (sample[slot] != kUndefined) par.AppendTag(slot, sample[slot]);
  }
  par.AppendText(text);
  par.AppendTag(kTagSpecialChar, kSpecialParMark);
  par.format = PreviewParFormat(preview, pars);
  par.ResolveFormats();
  Paginate(preview, 0, 0);
  Check(!par.lines.empty(), "a style preview without a line");
  return *par.lines.front();
}

void FrameStyleRow(QPainter& painter, const QRect& rect, int inset, TColor color) {
  // drawRect with a one-pixel pen covers one pixel more than the rectangle's width and height,
  // hence the extra -1. In a row of 100 pixels from 0, inset 1 gives a width of 97 from 1, painted
  // on pixels 1 to 98.
  const QRect frame = rect.adjusted(inset, inset, -inset - 1, -inset - 1);
  if (frame.width() < 0 || frame.height() < 0) return;
  painter.setPen(platform::ToQColor(color));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(frame);
}

// The style of the paragraph at the caret; -1 for a mixed selection and at
// a table row end.
int CaretStyleOf(TDoc& document) {
  const std::int32_t style = GetAttr(ViewOf(document).CurrentParFormat, kParStyle);
  if (style < 0 || style >= document.Styles.Count() || CaretAtRowEnd(document)) return -1;
  return style;
}

// A double click applies the row's style; the typing goes on in the document.
void ApplyHighlightedStyleAndReturn() {
  ExecuteCommand(kCmdApplyHighlightedStyle);
  FocusActiveDocumentWindow();
}

class TStyleRowDelegate final : public QStyledItemDelegate {
 public:
  TStyleRowDelegate(TStylesPanel& panel, QObject* parent)
      : QStyledItemDelegate(parent), panel_(panel) {}
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    TDoc* document = panel_.ShownDocument();
    // The panel may still show a document that is no longer active, until the next UpdateFromDoc.
    // The pointer is only compared here; nothing is read through it unless it is the active
    // document.
    if (!document || document != CommandContext().ActiveDocument()) return;
    const int style = index.data(Qt::UserRole).toInt();
    // Rows keep the indices of their last fill, and the style list may have become shorter since.
    if (style < 0 || style >= document->Styles.Count()) return;
    DrawStylePreview(*document, style, *painter, option.rect,
                     (option.state & QStyle::State_Selected) != 0);
  }
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
    // The same height for each row, which setUniformItemSizes in the list box relies on.
    return {option.rect.width(), ScaleByUIFont(kStyleRowHeight)};
  }

 private:
  TStylesPanel& panel_;
};

// A style's description is long: the hint is kept to a width by breaking
// it into lines, at word boundaries where it can be.
QString BreakHintLines(const QString& text, const QFont& font, int width) {
  QStringList lines;
  for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
    QTextLayout layout(paragraph, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    // The width has to be set before the line's length is asked for, as it decides where the line
    // breaks. createLine gives an invalid line when the paragraph is used up.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      line.setLineWidth(std::max(width, 1));
      lines.push_back(paragraph.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
  }
  return lines.join(QLatin1Char('\n'));
}

// Shows a row's hint at the mouse, or hides the one shown over a row
// without any.
void ShowStyleHint(QHelpEvent& help, QWidget& viewport, const QString& hint) {
  if (hint.isEmpty()) {
    QToolTip::hideText();
    help.ignore();
  } else {
    QToolTip::showText(help.globalPos(), hint, &viewport);
  }
}

}  // namespace

// Returns where the sample begins, in pixels from the row's left edge and after any shift. The
// painter comes back in the state it had.
int DrawStylePreview(TDoc& document, int style, QPainter& painter, const QRect& rect,
                     bool selected) {
  TLine& line = LayOutStylePreview(document, style);
  // Comes before ZoomedX below, which asks for a position within the line.
  EnsureWidths(line);
  const TColor background = ColorManager().CurrentPalette().Color(kColorPageBackground);
  const TColor frame = ColorManager().CurrentPalette().Color(kColorPageBorder);
  painter.save();
  painter.fillRect(rect.adjusted(2, 2, -2, -2), platform::ToQColor(background));
  const TBox* box = BoxOfLine(line);
  const std::int32_t boxOffset = box ? box->ViewMargins.left : 0;
  // Where the line begins inside the row: its first character, or the
  // start of its number.
  int begin = kStyleSampleMargin + ZoomedX(line, 0) - ListLabelPixels(line);
  // A deep indent would push the caption out of the row, so the sample starts at 80 % of the width
  // at the latest. In a row of 200 pixels the limit is 160: a start at 190 is shifted by 30 and
  // becomes 160.
  const int limit = rect.width() * 8 / 10;
  const int shift = begin > limit ? begin - limit : 0;
  begin -= shift;
  painter.save();
  {
    // The inner scope ends the canvas before the painter is restored. QRect::right() is the last
    // pixel inside, so the + 1 makes it the edge behind it: a row of 100 pixels from 0 is clipped
    // from 3 to 97.
    platform::TQtCanvas canvas(painter, rect);
    canvas.SetClipRect(
        {rect.left() + 3, rect.top() + 3, rect.right() + 1 - 3, rect.bottom() + 1 - 3});
    const std::int32_t x = rect.left() + kStyleSampleMargin - boxOffset - shift;
    // Centres the line vertically. A line taller than the row starts above it, and the clip cuts
    // both ends.
    const std::int32_t y = (rect.top() + rect.bottom() - HeightPixels(line)) / 2;
    PaintLine(line, canvas, x, kAllPasses, y);
  }
  // The layout served this row only.
  DiscardLayout(StylePreviewDocument());
  // Lifts the canvas's clip so that the frames can reach the row's edge. `line` went with the
  // layout and must not be used from here on.
  painter.restore();
  // The fill above left out the two outermost pixels on each side; these two frames cover them.
  FrameStyleRow(painter, rect, 0, background);
  FrameStyleRow(painter, rect, 1, selected ? kStyleSelectedFrame : frame);
  painter.restore();
  return begin;
}

// ---- The list ----

TStylePanelListBox::TStylePanelListBox(TStylesPanel& panel) : QListWidget(&panel), panel_(panel) {
  // The view does not take ownership of a delegate, so the list box is made its parent.
  setItemDelegate(new TStyleRowDelegate(panel, this));
  setUniformItemSizes(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

// Tool tips are answered here and go no further, even when the row has no hint. The tree gets the
// same through the panel's eventFilter.
bool TStylePanelListBox::viewportEvent(QEvent* event) {
  if (event->type() != QEvent::ToolTip) return QListWidget::viewportEvent(event);
  auto& help = static_cast<QHelpEvent&>(*event);
  ShowStyleHint(help, *viewport(), panel_.HintAt(help.pos()));
  return true;
}

// ---- The panel ----

TStylesPanel::TStylesPanel(QWidget* host)
    : TSidePanel(host),
      heading_(new QLabel(QStringLiteral("Styles:"), this)),
      treeBtn_(new QRadioButton(QStringLiteral("tree"), this)),
      listBtn_(new QRadioButton(QStringLiteral("list"), this)),
      list_(new TStylePanelListBox(*this)),
      tree_(new TStyleTree(this)),
      hints_(new QCheckBox(QStringLiteral("Popup descriptions"), this)) {
  QFont bold = heading_->font();
  bold.setBold(true);
  heading_->setFont(bold);
  list_->setObjectName("StyleList");
  tree_->setObjectName("StyleTree");
  tree_->viewport()->installEventFilter(this);
  connect(list_, &QListWidget::currentRowChanged, this, [this] { RowChosen(); });
  // RowChosen asks for no update of the command states itself, so the click does; TreeChosen asks
  // for its own.
  connect(list_, &QListWidget::itemClicked, this, [] { CommandContext().RequestUiUpdate(); });
  connect(list_, &QListWidget::itemDoubleClicked, this, [] { ApplyHighlightedStyleAndReturn(); });
  connect(tree_, &QTreeWidget::currentItemChanged, this, [this] { TreeChosen(); });
  connect(tree_, &QTreeWidget::itemDoubleClicked, this, [] { ApplyHighlightedStyleAndReturn(); });
  // Filling the tree collapses and expands nodes too. The live_ test keeps a half-filled tree from
  // overwriting the remembered names.
  const auto recollect = [this] {
    if (live_ && shown_) StateOf(*shown_).collapsed = tree_->CollapsedNames(shown_->Styles);
  };
  connect(tree_, &QTreeWidget::itemCollapsed, this, recollect);
  connect(tree_, &QTreeWidget::itemExpanded, this, recollect);
  tree_->canDrop = [this](int style, int target) {
    return shown_ && CanRebaseStyle(shown_->Styles, style, target);
  };
  tree_->onDrop = [this](int style, int target) {
    if (!shown_) return;
    // Copied before the rebase, since the command may change the document's style list and the
    // index is then no guide to the style.
    const std::u16string name = shown_->Styles[style].name;
    if (RebaseStyle(*shown_, style, target)) HighlightName(name);
  };
  // Connected to `clicked`, which setChecked does not emit. UpdateFromDoc sets these buttons, and
  // SetListView calls UpdateFromDoc, so a signal on every change of state would run in a circle.
  connect(treeBtn_, &QRadioButton::clicked, this, [this] { SetListView(false); });
  connect(listBtn_, &QRadioButton::clicked, this, [this] { SetListView(true); });
  connect(hints_, &QCheckBox::clicked, this,
          [](bool on) { SetGeneralFlag(kStylesPanelHintsFlag, on); });
  if (host) {
    host->installEventFilter(this);
    setGeometry(host->rect());
  }
  ApplyColors();
  // Comes last because it fills widgets and needs the connections and the drop handlers in place.
  UpdateFromDoc();
}



// Creates an empty state the first time a document is asked for; UpdateFromDoc removes it after
// the document has closed.
TStylesPanel::TDocState& TStylesPanel::StateOf(const TDoc& document) { return states_[&document]; }

bool TStylesPanel::ListView() const { return GeneralFlag(kStylesPanelListViewFlag); }

void TStylesPanel::SetListView(bool list) {
  SetGeneralFlag(kStylesPanelListViewFlag, list);
  Layout();
  UpdateFromDoc();
  CommandContext().RequestUiUpdate();
}

void TStylesPanel::UpdateFromDoc() {
  // Refilling the tree would delete the node that is being dragged.
  if (tree_->Dragging()) return;
  TDoc* document = CommandContext().ActiveDocument();
  // Forget the documents that closed.
  const std::vector<TDoc*> open = CommandContext().OpenDocuments();
  // The states are keyed by address, and a new document could get the address of a closed one and
  // inherit its highlight. The active document is kept even if the open list does not name it.
  std::erase_if(states_, [&](const auto& entry) {
    return std::find(open.begin(), open.end(), entry.first) == open.end() &&
           entry.first != document;
  });
  // Clearing and refilling below moves the current row and node. Without this RowChosen and
  // TreeChosen would store those passing values as the user's choice.
  live_ = false;
  if (!document) {
    shown_ = nullptr;
    styles_.clear();
    highlighted_ = -1;
    list_->clear();
    tree_->clear();
    live_ = true;
    return;
  }
  const TStyleList& styles = document->Styles;
  // The remembered style pointers are compared as addresses and not read through, because the
  // styles behind them may be gone. A different document, count or style object at some index
  // makes the rows be rebuilt.
  bool changed = document != shown_ || static_cast<int>(styles_.size()) != styles.Count();
  for (int i = 0; i < styles.Count() && !changed; ++i)
    changed = styles_[static_cast<std::size_t>(i)] != &styles[i];
  shown_ = document;
  if (changed) {
    styles_.clear();
    for (int i = 0; i < styles.Count(); ++i) styles_.push_back(&styles[i]);
  }
  TDocState& state = StateOf(*document);
  const int atCaret = CaretStyleOf(*document);
  // A choice holds only while the caret stays in the same style. If style 5 was picked with the
  // caret in style 0 and the caret then moves to a paragraph of style 3, the pick is dropped and 3
  // is highlighted.
  if (state.caretStyle != atCaret) state.highlighted.clear();
  // Looked up by name, as deleting or importing can renumber the styles. A name that is no longer
  // there falls back to the style at the caret.
  int highlight = state.highlighted.empty() ? -1 : styles.IndexOfName(state.highlighted);
  if (highlight < 0) highlight = atCaret;
  highlighted_ = highlight;
  if (changed || list_->count() != styles.Count()) {
    list_->clear();
    for (const TStyleRow& row : StyleRows(styles, false)) {
      auto* item = new QListWidgetItem();
      item->setData(Qt::UserRole, row.index);
      list_->addItem(item);
    }
  }
  // Rows are sorted by caption, so the row number is not the style index and has to be searched
  // for. With no match -1 clears the current row.
  int row = -1;
  for (int i = 0; i < list_->count(); ++i) {
    if (list_->item(i)->data(Qt::UserRole).toInt() == highlight) row = i;
  }
  list_->setCurrentRow(row);
  if (row >= 0) list_->scrollToItem(list_->item(row));
  // Filled even when the list is showing, so that both widgets agree and changing the view is only
  // a matter of visibility.
  tree_->Fill(styles, true, state.collapsed, highlight);
  // A style's format may have changed while the rows stayed the same, so the samples are painted
  // anew.
  list_->viewport()->update();
  treeBtn_->setChecked(!ListView());
  listBtn_->setChecked(ListView());
  hints_->setChecked(GeneralFlag(kStylesPanelHintsFlag));
  Layout();
  live_ = true;
  if (lcStylesPanel().isDebugEnabled() && isVisible() && list_->isVisible()) {
    // Where each row shows, for the tests that drive the window.
    QString places;
    for (int i = 0; i < list_->count(); ++i) {
      const QRect rect = list_->visualItemRect(list_->item(i));
      if (!list_->viewport()->rect().intersects(rect)) continue;
      const QPoint centre = list_->viewport()->mapTo(window(), rect.center());
      const int style = list_->item(i)->data(Qt::UserRole).toInt();
      places += QStringLiteral(" %1 at %2,%3;")
                    .arg(QString::fromStdU16String(StyleCaption(styles[style])))
                    .arg(centre.x())
                    .arg(centre.y());
    }
    qCDebug(lcStylesPanel).noquote() << "styles panel rows:" << places;
  }
}

void TStylesPanel::RowChosen() {
  if (!live_ || !shown_) return;
  const QListWidgetItem* item = list_->currentItem();
  const int style = item ? item->data(Qt::UserRole).toInt() : -1;
  highlighted_ = style;
  // With no row chosen the empty name is stored, which makes the next update follow the caret
  // again.
  Remember(style >= 0 ? shown_->Styles[style].name : std::u16string());
}

void TStylesPanel::TreeChosen() {
  if (!live_ || !shown_) return;
  const int style = tree_->SelectedStyle();
  highlighted_ = style;
  Remember(style >= 0 ? shown_->Styles[style].name : std::u16string());
  CommandContext().RequestUiUpdate();
}

void TStylesPanel::Remember(const std::u16string& name) {
  if (!shown_) return;
  TDocState& state = StateOf(*shown_);
  state.highlighted = name;
  // Stored together with the name, so that UpdateFromDoc can tell whether the caret has since
  // moved to another style.
  state.caretStyle = CaretStyleOf(*shown_);
}

// To be called after a change was performed: Remember then notes the caret's style by its new
// index. Noted earlier, the index could differ at the next update and the name would be dropped.
void TStylesPanel::HighlightName(const std::u16string& name) {
  Remember(name);
  UpdateFromDoc();
  CommandContext().RequestUiUpdate();
}

// The stored index may date from before a change of the list, so it is checked against the present
// count on each request.
int TStylesPanel::HighlightedStyle() const {
  if (!shown_ || highlighted_ < 0 || highlighted_ >= shown_->Styles.Count()) return -1;
  return highlighted_;
}

void TStylesPanel::ApplyColors() {
  QPalette colours = palette();
  colours.setColor(QPalette::WindowText, platform::ToQColor(InterfaceColors().panelText));
  // The casts give the braced list one element type, which the loop needs to deduce it.
  for (QWidget* widget : {static_cast<QWidget*>(heading_), static_cast<QWidget*>(treeBtn_),
                          static_cast<QWidget*>(listBtn_), static_cast<QWidget*>(hints_)})
    widget->setPalette(colours);
}

void TStylesPanel::Layout() {
  const int margin = ScaleByUIFont(4);
  const QSize heading = heading_->sizeHint();
  heading_->setGeometry(margin, margin, heading.width(), heading.height());
  const QSize listSize = listBtn_->sizeHint();
  const QSize treeSize = treeBtn_->sizeHint();
  listBtn_->setGeometry(width() - margin - listSize.width(), margin, listSize.width(),
                        listSize.height());
  treeBtn_->setGeometry(listBtn_->x() - margin - treeSize.width(), margin, treeSize.width(),
                        treeSize.height());
  // The top strip is as high as the taller of heading and button. With margin 4, heights 16 and
  // 18, a hint box of 20 and a panel of 300, top is 26, boxTop 276 and the area 246 high. A panel
  // too low for all this gets an area of height 0.
  const int top = margin + std::max(heading.height(), listSize.height()) + margin;
  const QSize box = hints_->sizeHint();
  const int boxTop = height() - margin - box.height();
  hints_->setGeometry(margin, boxTop, box.width(), box.height());
  const QRect area(0, top, width(), std::max(0, boxTop - margin - top));
  list_->setGeometry(area);
  tree_->setGeometry(area);
  list_->setVisible(ListView());
  tree_->setVisible(!ListView());
}

void TStylesPanel::resizeEvent(QResizeEvent*) { Layout(); }

// The point is in viewport coordinates, which is what itemAt expects and what a help event sent to
// the viewport carries.
QString TStylesPanel::HintAt(const QPoint& point) const {
  const QListWidgetItem* item = list_->itemAt(point);
  return item ? StyleHint(item->data(Qt::UserRole).toInt()) : QString();
}

QString TStylesPanel::TreeHintAt(const QPoint& point) const {
  const QTreeWidgetItem* item = tree_->itemAt(point);
  return item ? StyleHint(item->data(0, Qt::UserRole).toInt()) : QString();
}

QString TStylesPanel::StyleHint(int style) const {
  if (!shown_ || !GeneralFlag(kStylesPanelHintsFlag)) return {};
  if (style < 0 || style >= shown_->Styles.Count()) return {};
  const QString description =
      QString::fromStdString(shown_->Styles[style].Describe(true, OptionsStyleDescription()));
  // Half as wide again as the list, so 200 pixels give lines of up to 300. The width also suits
  // the tree, since Layout gives both widgets the same area.
  return BreakHintLines(description, QToolTip::font(), list_->width() * 3 / 2);
}

bool TStylesPanel::eventFilter(QObject* watched, QEvent* event) {
  if (watched == tree_->viewport() && event->type() == QEvent::ToolTip) {
    auto& help = static_cast<QHelpEvent&>(*event);
    ShowStyleHint(help, *tree_->viewport(), TreeHintAt(help.pos()));
    // Stops the event here, so the tree does not handle the tool tip a second time.
    return true;
  }
  return TSidePanel::eventFilter(watched, event);
}

void TStylesPanel::AddState(TPanelsState& state) const {
  const int style = HighlightedStyle();
  // Leaves the state as it came in when nothing is highlighted or another document has become
  // active.
  if (style < 0 || shown_ != CommandContext().ActiveDocument()) return;
  const TStyle& highlighted = shown_->Styles[style];
  state.highlightedStyle = StyleCaption(highlighted);
  state.highlightedStyleIsDefault = highlighted.identifier == kStyleNormal;
  // Only counts, so the selection stays as it is, but the count still goes through the paragraphs
  // of the searched range each time.
  state.highlightedStyleParagraphsSelectable = SelectParsWithStyle(true) > 0;
}

void TStylesPanel::AfterCommand(TDoc& document, std::int32_t) {
  if (&document == CommandContext().ActiveDocument()) UpdateFromDoc();
}

void TStylesPanel::EditStyle(std::int32_t command) {
  TDoc* document = shown_;
  if (!document) return;
  TStyleListVisit visit(*document);
  if (command == kCmdImportStyles) {
    int first = -1;
    if (!ImportStylesIntoList(visit, first)) {
      visit.Cancel();
      return;
    }
    // Read before Perform(), which gives the working copy away.
    const std::u16string name = visit.Styles()[first].name;
    {
      // Holds the flag for the command alone, so the view does not jump to the caret; it is
      // released before HighlightName updates the panel.
      const TFlagScope noScroll(*document, kFlagNoScrollToCaret);
      visit.Perform();
    }
    HighlightName(name);
    return;
  }
  int index = HighlightedStyle();
  const bool isNew = command == kCmdNewStyle;
  if (isNew) {
    index = AppendNewStyle(visit.Styles());
    StyleManager().TranslateStyleNames(visit.Styles());
  }
  // With nothing highlighted there is nothing to modify; the visit's destructor cancels it.
  if (index < 0) return;
  if (!ExecEditStyleDialog(visit, index, isNew)) {
    visit.Cancel();
    return;
  }
  StyleManager().TranslateStyleNames(visit.Styles());
  // Marks the edited style as changed. This is what makes Perform() keep the copy, for a new style
  // as well as a modified one.
  visit.Copy().AddStyleFamily(index);
  // Taken from the copy, so a style renamed in the dialog is found again under its new name.
  const std::u16string name = visit.Styles()[index].name;
  {
    const TFlagScope noScroll(*document, kFlagNoScrollToCaret);
    visit.Perform();
  }
  HighlightName(name);
}

void TStylesPanel::DeleteStyle() {
  TDoc* document = shown_;
  int index = HighlightedStyle();
  if (!document || index < 0) return;
  TStyleListVisit visit(*document);
  if (!ConfirmDeleteStyle(visit.Copy(), index, false)) {
    visit.Cancel();
    return;
  }
  // The confirmation has moved index to the deleted style's base, counted in the shortened list,
  // so the highlight passes to the base.
  const std::u16string name = visit.Styles()[index].name;
  {
    const TFlagScope noScroll(*document, kFlagNoScrollToCaret);
    visit.Perform();
  }
  HighlightName(name);
}

int TStylesPanel::SelectParsWithStyle(bool countOnly) const {
  const int style = HighlightedStyle();
  if (!shown_ || style < 0) return 0;
  const int count = SelectParagraphsOfStyle(*shown_, style, countOnly);
  // The keyboard goes back to the document only when something was selected there.
  if (!countOnly && count > 0) FocusActiveDocumentWindow();
  return count;
}

// ---- Installation ----

TStylesPanel* StylesPanel() {
  // Null as long as the panel has not been made; callers must be ready for that.
  return dynamic_cast<TStylesPanel*>(ExistingBoardPanel(kPanelStyles));
}

void InstallStyleTools() {
  SetBoardPanelMaker(kPanelStyles,
                     [](QWidget* host) -> TSidePanel* { return new TStylesPanel(host); });
  TStyleTools tools;
  tools.styleList = [](TDoc& document) { ExecEditStyleListDialog(document); };
  tools.panelCommand = [](TDoc&, std::int32_t command) {
    // Looked up at each command and not captured, because the panel may be made long after this
    // function has run.
    TStylesPanel* panel = StylesPanel();
    // Nothing is highlighted before the panel was first shown; New and
    // Import show it first.
    if (!panel) {
      ShowControlBoardPanel(kPanelStyles);
      panel = StylesPanel();
    }
    if (!panel) return;
    switch (command) {
      case kCmdNewStyle:
      case kCmdModifyStyle:
      case kCmdImportStyles:
        panel->EditStyle(command);
        return;
      case kCmdDeleteStyle:
        panel->DeleteStyle();
        return;
      case kCmdSelectStyleParagraphs:
        panel->SelectParsWithStyle(false);
        return;
      default:
        return;
    }
  };
  SetStyleTools(std::move(tools));
  // Takes the registered dialogs, replaces one entry and registers them again, so that the others
  // stay in force.
  TObjectDialogs dialogs = ObjectDialogs();
  dialogs.applyTemplate = ExecApplyTemplateDialog;
  SetObjectDialogs(std::move(dialogs));
}

}  // namespace qm
