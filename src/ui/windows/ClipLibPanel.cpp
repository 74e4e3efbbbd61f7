// The Clip Library panel.
#include "ui/windows/ClipLibPanel.h"

#include <QApplication>
#include <QCheckBox>
#include <QDrag>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLoggingCategory>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QTreeWidget>

#include <algorithm>
#include <map>
#include <memory>
#include <utility>

#include "core/ProgramState.h"
#include "core/TextLocalization.h"
#include "core/settings/ConfigMan.h"
#include "core/text/CharClasses.h"
#include "core/text/Unicode.h"
#include "document/Document.h"
#include "platform/gui/QtCanvas.h"
#include "program/Templates.h"
#include "resources/UiTexts.h"
#include "ui/commands/ClipLibrary.h"
#include "ui/commands/ClipLibraryTree.h"
#include "ui/commands/CommandContext.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/ControlBoardState.h"
#include "ui/input/DocMouse.h"
#include "ui/toolbars/InterfaceColours.h"
#include "ui/toolbars/ToolbarGlyphs.h"
#include "ui/windows/ClipThumbnails.h"
#include "ui/windows/ControlBoard.h"
#include "ui/windows/DocumentDrops.h"
#include "ui/windows/DocumentPreviewer.h"
#include "ui/windows/DocumentWindow.h"
#include "ui/windows/MainWindow.h"
#include "ui/windows/PreviewWindows.h"
#include "ui/windows/ScreenUnits.h"

namespace qm {
namespace {

// What the panel lists and where, for the tests of the running program.
Q_LOGGING_CATEGORY(lcClipPanel, "quilmere.window", QtInfoMsg)

constexpr std::int32_t kCmdClipInsert = 5200;
constexpr std::int32_t kCmdClipDelete = 5205;
constexpr std::int32_t kSoundClipDragStarts = 10000;
constexpr std::int32_t kClipPreviewGlyph = 1000000024;
constexpr int kClipPanelMargin = 4;
constexpr int kTreeShare = 26;  // per cent of the panel's height
constexpr int kPreviewRowHeight = 21;
// The open height includes the check box row, so at scale 1 the picture gets 117 - 21 = 96.
constexpr int kPreviewOpenHeight = 117;
constexpr int kPreviewGap = 5;
constexpr int kThumbRowHeight = 42;
constexpr int kSymbolRowHeight = 34;
constexpr int kThumbColumnWidth = 50;
constexpr int kSymbolColumnWidth = 35;
// Holds an untyped pointer to the library's folder. The tree does not own it, so the nodes have to
// be rebuilt when the library's folders are replaced.
constexpr int kFolderRole = Qt::UserRole;
// Holds a clip's full path; the "none" row leaves it unset, which is how the code tells that row
// from a clip.
constexpr int kPathRole = Qt::UserRole + 1;

// State that must work without a panel. libraryChanged starts true so that the first Refresh scans
// the library; reloadPending makes that Refresh rebuild the tree even if the scan finds no
// difference; previewPending waits for the idle pass.
struct TClipPanelProcess {
  bool libraryChanged = true;
  bool reloadPending = false;
  bool previewPending = false;
  QPointer<TClipLibPanel> panel;
};

TClipPanelProcess& ClipProcess() { return ProgramState().Part<TClipPanelProcess>(); }

TMiscOptions& ClipMisc() { return GetConfigMan().Options().misc; }

// Keeps the slash, so "Letters/Thanks.doc" gives "Letters/" here and "Thanks.doc" in ClipFilePart.
// A path without a slash has an empty folder part.
std::u16string ClipFolderPart(const std::u16string& path) {
  const std::size_t slash = path.rfind(u'/');
  return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash + 1);
}

std::u16string ClipFilePart(const std::u16string& path) {
  const std::size_t slash = path.rfind(u'/');
  return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

// Cuts at the last dot: "Thanks.v2.doc" gives "Thanks.v2". A name whose one dot comes first, such
// as ".notes", stays whole instead of becoming empty.
std::u16string ClipStem(const std::u16string& name) {
  const std::size_t dot = name.rfind(u'.');
  return dot == std::u16string::npos || dot == 0 ? name : name.substr(0, dot);
}

QString Q(const std::u16string& text) { return QString::fromStdU16String(text); }

// Paths that differ just in case count as the same clip.
bool SameClipPath(const std::u16string& a, const std::u16string& b) {
  return UpperCaseText(a) == UpperCaseText(b);
}

// The small icon of a clip file: the desktop's icon of its type, kept per
// extension.
QIcon ClipSmallIcon(const std::u16string& name) {
  static std::map<std::u16string, QIcon> icons;
  const std::size_t dot = name.rfind(u'.');
  // Upper-casing the key lets ".doc" and ".DOC" share one icon; names without a dot share the
  // entry of the empty key.
  const std::u16string extension = dot == std::u16string::npos ? u"" : UpperCaseText(name.substr(dot));
  auto found = icons.find(extension);
  if (found == icons.end()) {
    QIcon icon = QFileIconProvider().icon(QFileInfo(Q(name)));
    if (icon.isNull()) icon = QApplication::style()->standardIcon(QStyle::SP_FileIcon);
    found = icons.emplace(extension, icon).first;
  }
  return found->second;
}

// Clips of the list drawn as icon and name, or as thumbnail cells.
class TClipItemDelegate final : public QStyledItemDelegate {
 public:
  TClipItemDelegate(TClipLibPanel& panel, QObject* parent)
      : QStyledItemDelegate(parent), panel_(panel) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    const bool selected = option.state & QStyle::State_Selected;
    const std::u16string path = index.data(kPathRole).toString().toStdU16String();
    painter->save();
    painter->setClipRect(option.rect);
    // The "none" row has no path and is drawn as text even in thumbnail mode.
    if (panel_.ThumbnailMode() && !path.empty()) {
      painter->fillRect(option.rect, option.palette.base());
      const QImage& thumb = InlinePreviewCache().GetThumbnail(path, panel_.SelectedFolder());
      // The cell keeps two pixels free on each side. A thumbnail larger than the rest is centred
      // as well, so its offset is negative and the clip cuts it equally on both sides.
      const QRect inner = option.rect.adjusted(2, 2, -2, -2);
      painter->setClipRect(inner);
      painter->drawImage(inner.x() + (inner.width() - thumb.width()) / 2,
                         inner.y() + (inner.height() - thumb.height()) / 2, thumb);
      if (selected) {
        // The frame lies one pixel inside the cell, outside the inner clip, so clipping has to be
        // off to draw it.
        painter->setClipping(false);
        painter->setPen(Qt::black);
        painter->drawRect(option.rect.adjusted(1, 1, -2, -2));
      }
    } else {
      const QPalette& colours = option.palette;
      painter->fillRect(option.rect, selected ? colours.highlight() : colours.base());
      // The bold font is set before the name is shortened, so that a selected name is measured as
      // it is drawn.
      QFont font = option.font;
      font.setBold(selected);
      painter->setFont(font);
      painter->setPen(selected ? colours.highlightedText().color()
                               : colours.color(option.state & QStyle::State_Enabled
                                                   ? QPalette::Active
                                                   : QPalette::Disabled,
                                               QPalette::Text));
      const int margin = ScaleByUIFont(kClipPanelMargin);
      QRect text = option.rect.adjusted(margin, 0, -margin, 0);
      if (!path.empty()) {
        const int side = std::min(16, option.rect.height());
        const QRect icon(option.rect.x() + margin, option.rect.y() + (option.rect.height() - side) / 2,
                         side, side);
        ClipSmallIcon(path).paint(painter, icon);
        // With a margin of 4 and an icon 16 wide in a row starting at 0, the icon covers 4 to 19
        // and the text starts at 19 + 1 + 4 = 24.
        text.setLeft(icon.right() + 1 + margin);
        const QString name = QFontMetrics(font).elidedText(
            Q(ClipStem(ClipFilePart(path))), Qt::ElideRight, text.width());
        painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, name);
      } else {
        painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          index.data(Qt::DisplayRole).toString());
      }
    }
    painter->restore();
  }

 private:
  TClipLibPanel& panel_;
};

// Walks the library depth first, one node per folder below `parent`, which owns the new nodes.
void AddFolderNodes(QTreeWidgetItem& parent, const TClipLibFolder& folder) {
  for (const auto& sub : folder.Subfolders()) {
    auto* node = new QTreeWidgetItem(&parent, QStringList(Q(sub->Name())));
    node->setData(0, kFolderRole, QVariant::fromValue(static_cast<const void*>(sub.get())));
    AddFolderNodes(*node, *sub);
  }
}

// Compares folder pointers, not names, so folders of the same name in different places stay apart.
// Returns null when the folder has no node.
QTreeWidgetItem* FindFolderNode(QTreeWidgetItem& node, const TClipLibFolder* folder) {
  if (node.data(0, kFolderRole).value<const void*>() == folder) return &node;
  for (int i = 0; i < node.childCount(); ++i) {
    if (QTreeWidgetItem* found = FindFolderNode(*node.child(i), folder)) return found;
  }
  return nullptr;
}

const TClipLibFolder* FolderOfNode(const QTreeWidgetItem* node) {
  return node ? static_cast<const TClipLibFolder*>(node->data(0, kFolderRole).value<const void*>())
              : nullptr;
}

// Centred onto a canvas of `size` filled with `ground`, the picture reduced
// by a whole percentage when it does not fit within a pixel of each edge.
QImage FitClipPicture(const QImage& picture, QSize size, const QColor& ground) {
  QImage canvas(size, QImage::Format_RGB32);
  canvas.fill(ground);
  QPainter painter(&canvas);
  // A picture of 400 x 200 on a canvas of 200 x 96 is too wide for 198, so the percentage is
  // min(9400 / 200, 19800 / 400) = min(47, 49) = 47. It is drawn at 188 x 94, offset by 6 and 1.
  // Smaller pictures keep their size.
  if (picture.width() > size.width() - 2 || picture.height() > size.height() - 2) {
    const int percent = std::min((size.height() * 100 - 200) / std::max(1, picture.height()),
                                 (size.width() * 100 - 200) / std::max(1, picture.width()));
    // At least two pixels each way, so that a very long, thin picture does not shrink to nothing.
    const QSize scaled(std::max(2, picture.width() * percent / 100),
                       std::max(2, picture.height() * percent / 100));
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(QPoint((size.width() - scaled.width()) / 2,
                                   (size.height() - scaled.height()) / 2),
                            scaled),
                      picture);
  } else {
    painter.drawImage((size.width() - picture.width()) / 2, (size.height() - picture.height()) / 2,
                      picture);
  }
  return canvas;
}

}  // namespace

// ---- Process state ----

bool ClipFlag(TClipLibFlag flag) { return (ClipMisc().clipFlags & flag) != 0; }

// Changes the one flag and keeps the others in the stored options.
void SetClipFlag(TClipLibFlag flag, bool on) {
  std::int32_t& flags = ClipMisc().clipFlags;
  flags = on ? flags | flag : flags & ~flag;
}

// Scans nothing itself: the next Refresh does the work. `reload` can set reloadPending but not
// clear it, so a later plain call does not cancel a rebuild already asked for.
void MarkClipLibraryChanged(bool reload) {
  ClipProcess().libraryChanged = true;
  if (reload) ClipProcess().reloadPending = true;
}
bool ClipLibraryChanged() { return ClipProcess().libraryChanged; }

// Only the idle pass is woken: a user-interface update would refresh the
// panel, which asks for the preview again while it is not drawn.
void RequestClipPreview() {
  ClipProcess().previewPending = true;
  if (TMainWindow* window = MainWindow()) window->ArmIdlePass();
}
bool ClipPreviewPending() { return ClipProcess().previewPending; }

bool RunClipPreviewStep() {
  TClipLibPanel* panel = ClipLibPanel();
  // Without a panel or a filled tree the request stays pending, and a later pass can serve it.
  if (!ClipProcess().previewPending || !panel || panel->Tree().topLevelItemCount() == 0)
    return false;
  // Cleared before painting, so that a request raised while painting is not lost.
  ClipProcess().previewPending = false;
  panel->PaintPreview();
  return false;
}

// Null before the panel is made and again after it is destroyed, as the stored pointer is guarded.
TClipLibPanel* ClipLibPanel() { return ClipProcess().panel.data(); }

// ---- Layout ----

TClipPanelLayout LayClipPanel(const TClipPanelMetrics& m) {
  // Places the parts from top to bottom by sums on the given metrics, without touching a widget.
  // `top` runs along as the next free position.
  TClipPanelLayout layout;
  int top = m.margin;
  layout.foldersLabel = QRect(m.margin, top, m.width - 2 * m.margin, m.labelHeight);
  top += m.labelHeight;
  // The tree gets as many whole rows as fit in its share. At height 600 with rows of 18, 26 per
  // cent is 156, which allows 8 rows; a tree of 20 rows is cut to 8, one of 3 keeps 3. The next
  // line grants one row even to an empty tree or a very low panel.
  const int rowsAllowed = m.treeRowHeight > 0 ? m.height * kTreeShare / 100 / m.treeRowHeight : 0;
  const int rows = std::max(1, std::min(m.treeRows, rowsAllowed));
  const int treeHeight = rows * m.treeRowHeight + m.treeFrame;
  layout.tree = QRect(0, top, m.width, treeHeight);
  top += treeHeight + m.gap;
  layout.clipsLabel = QRect(m.margin, top, m.width - 2 * m.margin, m.labelHeight);
  top += m.labelHeight;
  // This has to subtract just what `top` has already passed. With margin and gap 4, labels 16 and
  // a tree of 146, that is 600 - 4 - 32 - 4 - 146 = 414.
  int free = m.height - m.margin - 2 * m.labelHeight - m.gap - treeHeight;
  // The preview needs enough height. It also needs either an empty tree or a folder with clips
  // that are not shown as symbol thumbnails.
  layout.previewArea =
      free >= ScaleByUIFont(kClipPreviewMinHeight) &&
      (!m.treeHasNodes || (m.folderHasClips && !m.symbolsWithThumbnails));
  const int panelHeight = ScaleByUIFont(m.showPreview ? kPreviewOpenHeight : kPreviewRowHeight);
  if (layout.previewArea) free -= panelHeight + ScaleByUIFont(kPreviewGap);
  int listHeight = m.listHeight;
  // The list keeps its present height while that fits and leaves less than one item unused. With
  // 292 free and items of 18, a list of 280 stays, one of 200 grows to 292 and one of 300 shrinks
  // to 292.
  if (listHeight > free || free - listHeight >= m.itemHeight) listHeight = free;
  // On a very low panel the free height is negative.
  listHeight = std::max(0, listHeight);
  layout.list = QRect(0, top, m.width, listHeight);
  top += listHeight;
  // The preview follows the list directly, so unused height ends up below it. Without a preview
  // the rectangle stays null.
  if (layout.previewArea) layout.previewPanel = QRect(0, top, m.width, panelHeight);
  return layout;
}

// ---- The list ----

TClipListBox::TClipListBox(TClipLibPanel& panel, QWidget* parent)
    : QListWidget(parent), panel_(panel) {
  // The hints are worked out from moves without a button, which Qt reports just with tracking on.
  setMouseTracking(true);
  setUniformItemSizes(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setItemDelegate(new TClipItemDelegate(panel, this));
  connect(this, &QListWidget::itemClicked, this, [this] { panel_.UpdateSelection(); });
}

void TClipListBox::keyPressEvent(QKeyEvent* event) {
  // The list has no use of its own for Delete: it deletes the clip.
  if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier) {
    ExecuteCommand(kCmdClipDelete);
    event->accept();
    return;
  }
  // The base class moves the current row first; UpdateSelection then reads where it went. Delete
  // with a modifier also takes this path.
  QListWidget::keyPressEvent(event);
  panel_.UpdateSelection();
}

void TClipListBox::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton) {
    // The context menu acts on the clip under the pointer.
    if (QListWidgetItem* item = itemAt(event->position().toPoint())) setCurrentItem(item);
    // The base class does not see the right button, so focus and selection are brought up to date
    // here, before the interface update that follows.
    setFocus();
    panel_.UpdateSelection();
    CommandContext().RequestUiUpdate();
    event->accept();
    return;
  }
  if (event->button() == Qt::LeftButton) pressed_ = event->position().toPoint();
  QListWidget::mousePressEvent(event);
  panel_.UpdateSelection();
}

void TClipListBox::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  const int distance = QApplication::startDragDistance();
  if (event->buttons() == Qt::LeftButton && MouseOptions().dragAndDrop &&
      std::abs(at.x() - pressed_.x()) <= distance && std::abs(at.y() - pressed_.y()) <= distance &&
      !panel_.SelectedClip().empty()) {
    panel_.UpdateSelection();
    CommandContext().PlaySoundEvent(kSoundClipDragStarts);
    // The drag carries the clip's path as UTF-8 under the library's own format. setMimeData hands
    // the data object over to the drag.
    auto* clipData = new QMimeData();
    clipData->setData(QString::fromUtf8(kClipLibraryDragFormat.data(),
                                    static_cast<int>(kClipLibraryDragFormat.size())),
                  Q(panel_.SelectedClip()).toUtf8());
    auto* drag = new QDrag(this);
    drag->setMimeData(clipData);
    // A clip that went in leaves the keyboard with the document, so that
    // Ctrl+Z there takes it out again.
    if (drag->exec(Qt::CopyAction, Qt::CopyAction) == Qt::CopyAction) FocusActiveDocumentWindow();
    // The drag has used up this move, so neither the hint nor the base class sees it.
    return;
  }
  // The hint follows the pointer: shown again only when it changed.
  const QListWidgetItem* item = itemAt(at);
  QString hint;
  if (item) {
    const std::u16string path = item->data(kPathRole).toString().toStdU16String();
    if (!path.empty()) {
      hint = Q(ClipStem(ClipFilePart(path)));
      // In thumbnail mode the hint is the clip's name, replaced for a picture file by the cache's
      // hint when there is one.
      if (panel_.ThumbnailMode()) {
        if (IsPictureFileName(path)) {
          const std::u16string size = InlinePreviewCache().GetHint(path);
          if (!size.empty()) hint = Q(size);
        }
      } else {
        const int scroll = verticalScrollBar()->isVisible() ? verticalScrollBar()->width() : 0;
        // In the name list a hint is needed just for a name that does not fit. In a list 200 wide
        // without a scroll bar the limit is 196: a name of 170 needs 186 and gets no hint, one of
        // 185 needs 201 and gets one.
        if (fontMetrics().horizontalAdvance(hint) + 16 < width() - 4 - scroll) hint.clear();
      }
    }
  }
  // The tooltip text doubles as the memory of the last hint. Hiding the old one first makes the
  // new one appear at the pointer.
  if (hint != toolTip()) {
    QToolTip::hideText();
    setToolTip(hint);
    if (!hint.isEmpty()) QToolTip::showText(event->globalPosition().toPoint(), hint, this);
  }
  QListWidget::mouseMoveEvent(event);
}

void TClipListBox::mouseDoubleClickEvent(QMouseEvent* event) {
  // The base class runs first, so the command acts on the row that was double-clicked.
  QListWidget::mouseDoubleClickEvent(event);
  if (event->button() == Qt::LeftButton && !panel_.SelectedClip().empty())
    ExecuteCommand(kCmdClipInsert);
}

bool TClipListBox::viewportEvent(QEvent* event) {
  // The hint is set by the moves; the item views' own item hints stay out.
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    if (toolTip().isEmpty()) {
      QToolTip::hideText();
    } else {
      QToolTip::showText(help->globalPos(), toolTip(), viewport());
    }
    return true;
  }
  return QListWidget::viewportEvent(event);
}

// ---- The panel ----

TClipLibPanel::TClipLibPanel(QWidget* parent)
    : TSidePanel(parent),
      foldersLabel_(new QLabel(QStringLiteral("Clip folders:"), this)),
      tree_(new QTreeWidget(this)),
      clipsLabel_(new QLabel(QStringLiteral("Clips:"), this)),
      thumbnails_(new QCheckBox(QStringLiteral("Thumbnails"), this)),
      list_(new TClipListBox(*this, this)),
      previewPanel_(new QWidget(this)),
      showPreview_(new QCheckBox(QStringLiteral("Show preview"), previewPanel_)),
      previewButton_(new QToolButton(previewPanel_)),
      scrollBox_(new QScrollArea(previewPanel_)),
      image_(new QLabel()) {
  QFont heading = font();
  heading.setBold(true);
  foldersLabel_->setFont(heading);
  clipsLabel_->setFont(heading);
  tree_->setHeaderHidden(true);
  tree_->setColumnCount(1);
  tree_->setRootIsDecorated(true);
  tree_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  connect(tree_, &QTreeWidget::currentItemChanged, this, [this] { FolderSelected(); });
  thumbnails_->setChecked(ClipFlag(kClipFlagThumbnails));
  showPreview_->setChecked(ClipFlag(kClipFlagShowPreview));
  // `clicked` comes from the user and not from setChecked, so the code can set the boxes without
  // running these handlers.
  connect(thumbnails_, &QCheckBox::clicked, this, [this](bool on) { ThumbnailsClicked(on); });
  connect(showPreview_, &QCheckBox::clicked, this, [this](bool on) { ShowPreviewClicked(on); });
  previewButton_->setAutoRaise(true);
  previewButton_->setFocusPolicy(Qt::NoFocus);
  previewButton_->setToolTip(QStringLiteral("Preview"));
  const QImage glyph = CommandGlyphBitmap(kClipPreviewGlyph);
  if (!glyph.isNull()) previewButton_->setIcon(QPixmap::fromImage(glyph));
  connect(previewButton_, &QToolButton::clicked, this, [this] { OpenPreview(); });
  scrollBox_->setFrameShape(QFrame::NoFrame);
  // The scroll area takes ownership of the label, which is why it was created without a parent.
  scrollBox_->setWidget(image_);
  scrollBox_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  image_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  image_->installEventFilter(this);
  previewPanel_->setAutoFillBackground(true);
  // Registered here so that ClipLibPanel() finds the panel, whichever host made it.
  ClipProcess().panel = this;
  ApplyColors();
  ready_ = true;
}

TClipLibPanel::~TClipLibPanel() = default;

void TClipLibPanel::ApplyColors() {
  QPalette text = palette();
  text.setColor(QPalette::WindowText, platform::ToQColor(InterfaceColors().panelText));
  for (QWidget* widget : {static_cast<QWidget*>(foldersLabel_), static_cast<QWidget*>(clipsLabel_),
                          static_cast<QWidget*>(thumbnails_), static_cast<QWidget*>(showPreview_)})
    widget->setPalette(text);
  QPalette base = palette();
  // The automatic background is painted in the Window colour, so that role takes the colour of the
  // lists.
  base.setColor(QPalette::Window, base.color(QPalette::Base));
  previewPanel_->setPalette(base);
  // The cached thumbnails are dropped so that the repaint below asks for new ones under the new
  // colours.
  InlinePreviewCache().Clear();
  list_->viewport()->update();
}

void TClipLibPanel::AddState(TPanelsState& state) const {
  state.clipSelected = !SelectedClip().empty();
}

const TClipLibFolder* TClipLibPanel::SelectedFolder() const {
  return FolderOfNode(tree_->currentItem());
}

// Empty for a row that does not exist, such as -1 when nothing is current, and for the "none" row.
std::u16string TClipLibPanel::ClipAt(int row) const {
  const QListWidgetItem* item = list_->item(row);
  return item ? item->data(kPathRole).toString().toStdU16String() : std::u16string();
}

std::u16string TClipLibPanel::SelectedClip() const { return ClipAt(list_->currentRow()); }

// Without a match the current row stays. Refresh relies on this: it selects row 0 first and then
// tries the recent clip.
void TClipLibPanel::SelectClip(const std::u16string& path) {
  for (int row = 0; row < list_->count(); ++row) {
    if (SameClipPath(ClipAt(row), path)) {
      list_->setCurrentRow(row);
      return;
    }
  }
}

// Rescans a library marked as changed, rebuilds as much as the result demands and returns to the
// recent clip, then brings selection and layout up to date in either case. From the first call on,
// resizing lays the panel out too.
void TClipLibPanel::Refresh() {
  shown_ = true;
  TClipPanelProcess& process = ClipProcess();
  if (process.libraryChanged) {
    TClipRescanResult result = GetClipLibrary().Rescan();
    if (std::exchange(process.reloadPending, false)) result = kClipFoldersChanged;
    // An empty tree beside an existing library needs building even if the scan reports no change.
    if (tree_->topLevelItemCount() == 0 && GetClipLibrary().Root()) result = kClipFoldersChanged;
    // Filling the tree changes its current item; while this is false, FolderSelected ignores that.
    ready_ = false;
    const std::u16string recent = ClipMisc().recentClip;
    if (result == kClipListsChanged || result == kClipFoldersChanged) {
      RebuildTree();
      const TClipLibFolder* root = GetClipLibrary().Root();
      // The folder of the recent clip is chosen again; if it is gone, the root takes its place.
      const TClipLibFolder* wanted = root ? root->FindByPath(ClipFolderPart(recent)) : nullptr;
      if (!wanted) wanted = root;
      if (tree_->topLevelItemCount() > 0) {
        QTreeWidgetItem* node = FindFolderNode(*tree_->topLevelItem(0), wanted);
        if (!node) node = tree_->topLevelItem(0);
        // Qt does not show a node under a collapsed parent, so each ancestor is expanded before
        // scrolling to it.
        for (QTreeWidgetItem* up = node->parent(); up; up = up->parent()) up->setExpanded(true);
        tree_->setCurrentItem(node);
        tree_->scrollToItem(node);
        // FolderSelected was silent, so the path it compares with is stored here; otherwise its
        // next call would take the same folder for a new one.
        folderPath_ = FolderOfNode(node)->Path();
      }
    }
    if (result != kClipTreeSame) {
      FillClipList();
      const TClipLibFolder* folder = SelectedFolder();
      if (folder && !folder->Clips().empty()) {
        const std::u16string name = ClipFilePart(recent);
        list_->setCurrentRow(0);
        // The recent file name is looked for in the folder now selected. If it is missing there,
        // row 0 remains current.
        SelectClip(folder->Path() + name);
      }
    }
    ready_ = true;
    process.libraryChanged = false;
  }
  UpdateSelection();
  if (lcClipPanel().isDebugEnabled()) LogShown();
}

// Writes a line just when folder, clip count or selected clip differ from the last line, so
// repeated refreshes do not fill the log.
void TClipLibPanel::LogShown() const {
  const TClipLibFolder* folder = SelectedFolder();
  const QString shown = QStringLiteral("%1 with %2 clips, selected \"%3\"")
                            .arg(folder ? Q(folder->Name()) : QStringLiteral("no folder"))
                            .arg(folder ? static_cast<int>(folder->Clips().size()) : 0)
                            .arg(Q(ClipStem(ClipFilePart(SelectedClip()))));
  if (shown == loggedAs_) return;
  loggedAs_ = shown;
  QString places;
  if (list_->currentRow() >= 0) {
    const QPoint item = list_->viewport()->mapTo(window(),
                                                 list_->visualItemRect(list_->currentItem()).center());
    places += QStringLiteral("; the clip at %1,%2").arg(item.x()).arg(item.y());
  }
  if (previewButton_->isVisible()) {
    const QPoint button = previewButton_->mapTo(window(), previewButton_->rect().center());
    places += QStringLiteral("; the preview button at %1,%2").arg(button.x()).arg(button.y());
  }
  qCDebug(lcClipPanel).noquote() << "clip panel:" << shown + places;
}

void TClipLibPanel::RebuildTree() {
  // Clearing first removes the nodes that point to the former folders. Without a library the tree
  // stays empty, which also holds the preview step back.
  tree_->clear();
  const TClipLibFolder* root = GetClipLibrary().Root();
  if (!root) return;
  auto* top = new QTreeWidgetItem(tree_, QStringList(Q(root->Name())));
  top->setData(0, kFolderRole, QVariant::fromValue(static_cast<const void*>(root)));
  AddFolderNodes(*top, *root);
  top->setExpanded(true);
}

void TClipLibPanel::FolderSelected() {
  const TClipLibFolder* folder = SelectedFolder();
  // Skips changes made by the code itself and a repeated choice of the folder already shown, which
  // would reset the list to its first clip.
  if (!ready_ || !folder || folder->Path() == folderPath_) return;
  FillClipList();
  if (!folder->Clips().empty()) list_->setCurrentRow(0);
  folderPath_ = folder->Path();
  UpdateSelection();
  CommandContext().RequestUiUpdate();
}

// Rebuilds the rows for the selected folder and decides between thumbnails and names. It leaves
// the current row to the caller and sets thumbnailMode_, which LayOut and the delegate read
// afterwards.
void TClipLibPanel::FillClipList() {
  const TClipLibFolder* folder = SelectedFolder();
  const bool hasClips = folder && !folder->Clips().empty();
  const bool pictures = folder && (ImagesFolder(*folder) || SymbolsFolder(*folder));
  const bool symbols = folder && SymbolsFolder(*folder);
  thumbnails_->setVisible(pictures && hasClips);
  // Thumbnails need a picture or symbol folder, at least one clip and the user's option; the check
  // box is shown on the first two alone.
  thumbnailMode_ = pictures && hasClips && ClipFlag(kClipFlagThumbnails);
  // The former value is put back at the end instead of true, because Refresh calls this while it
  // holds ready_ false itself.
  const bool wasReady = std::exchange(ready_, false);
  thumbnails_->setChecked(ClipFlag(kClipFlagThumbnails));
  list_->clear();
  const int itemHeight = thumbnailMode_ ? ScaleByUIFont(symbols ? kSymbolRowHeight : kThumbRowHeight)
                                        : PanelItemHeight();
  if (thumbnailMode_) {
    // Qt leaves properties that were set explicitly alone when the view mode changes, so both
    // branches set flow and wrapping themselves.
    list_->setViewMode(QListView::IconMode);
    list_->setFlow(QListView::LeftToRight);
    list_->setWrapping(true);
    list_->setResizeMode(QListView::Adjust);
    list_->setMovement(QListView::Static);
    list_->setSpacing(0);
    // A wrapping list keeps room for its scroll bar whether it shows or
    // not: with the bar always there, the cells divide what is left evenly.
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  } else {
    list_->setViewMode(QListView::ListMode);
    list_->setFlow(QListView::TopToBottom);
    list_->setWrapping(false);
    // An invalid size removes the grid of the thumbnail mode; otherwise the names would keep its
    // cells.
    list_->setGridSize(QSize());
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  }
  if (hasClips) {
    for (const TClipEntry& clip : folder->Clips()) {
      auto* item = new QListWidgetItem(Q(clip.name), list_);
      item->setData(kPathRole, Q(folder->Path() + clip.name));
      item->setSizeHint(QSize(thumbnailMode_ ? ScaleByUIFont(kThumbColumnWidth) : 0, itemHeight));
    }
  } else {
    // This row gets no path, so SelectedClip stays empty for it, and the list is disabled below.
    auto* item = new QListWidgetItem(QString::fromStdString(UiText(kTxtNoneInParens)), list_);
    item->setSizeHint(QSize(0, itemHeight));
  }
  list_->setEnabled(hasClips);
  ready_ = wasReady;
}

// Copies the list's current clip into the options, where the commands read it, then updates the
// preview controls and the layout. Selecting nothing stores an empty path.
void TClipLibPanel::UpdateSelection() {
  const std::u16string clip = SelectedClip();
  ClipMisc().recentClip = clip;
  // previewPath_ is the clip painted last, so choosing the same clip again does not draw it anew.
  if (clip != previewPath_) RequestClipPreview();
  {
    const bool wasReady = std::exchange(ready_, false);
    showPreview_->setChecked(ClipFlag(kClipFlagShowPreview));
    ready_ = wasReady;
  }
  const TClipLibFolder* folder = SelectedFolder();
  previewButton_->setVisible(folder && !folder->Clips().empty());
  LayOut();
}

int TClipLibPanel::PreviewPanelHeight() const {
  return ScaleByUIFont(showPreview_->isChecked() ? kPreviewOpenHeight : kPreviewRowHeight);
}

// Counts a node when each of its ancestors is expanded. An expanded root with five collapsed
// subfolders gives 6, however many folders those contain.
int TClipLibPanel::TreeRowsShown() const {
  int rows = 0;
  for (QTreeWidgetItemIterator it(tree_, QTreeWidgetItemIterator::NotHidden); *it; ++it) {
    bool visible = true;
    for (const QTreeWidgetItem* up = (*it)->parent(); up; up = up->parent())
      visible = visible && up->isExpanded();
    if (visible) ++rows;
  }
  return rows;
}

// Measures the widgets, lets LayClipPanel compute the places and applies them. It uses
// thumbnailMode_, so FillClipList has to run first when the folder or the mode changes.
void TClipLibPanel::LayOut() {
  const TClipLibFolder* folder = SelectedFolder();
  const bool symbols = folder && SymbolsFolder(*folder);
  TClipPanelMetrics m;
  m.width = width();
  m.height = height();
  m.margin = ScaleByUIFont(kClipPanelMargin);
  m.labelHeight = foldersLabel_->sizeHint().height();
  m.gap = m.margin;
  // An estimate from the font, used until the tree can report the height of a real row.
  m.treeRowHeight = std::max(1, tree_->fontMetrics().height() + 2);
  if (tree_->topLevelItemCount() > 0) {
    const int measured = tree_->visualItemRect(tree_->topLevelItem(0)).height();
    if (measured > 0) m.treeRowHeight = measured;
  }
  m.treeRows = TreeRowsShown();
  m.treeFrame = 2 * tree_->frameWidth();
  m.treeHasNodes = tree_->topLevelItemCount() > 0;
  m.folderHasClips = folder && !folder->Clips().empty();
  m.symbolsWithThumbnails = symbols && ClipFlag(kClipFlagThumbnails);
  m.showPreview = showPreview_->isChecked();
  // The present height goes in, so the new layout depends on the last one: LayClipPanel keeps it
  // if it still suits.
  m.listHeight = list_->height();
  m.itemHeight = std::max(1, list_->sizeHintForRow(0));
  const TClipPanelLayout layout = LayClipPanel(m);
  foldersLabel_->setGeometry(layout.foldersLabel);
  tree_->setGeometry(layout.tree);
  clipsLabel_->setGeometry(layout.clipsLabel);
  const QSize box = thumbnails_->sizeHint();
  // Aligned to the right end of the label's row; right() is the last pixel inside, hence the + 1.
  thumbnails_->setGeometry(layout.clipsLabel.right() + 1 - box.width(), layout.clipsLabel.top(),
                           box.width(), layout.clipsLabel.height());
  list_->setGeometry(layout.list);
  QPalette colours = list_->palette();
  if (thumbnailMode_) {
    const int cell = ScaleByUIFont(symbols ? kSymbolColumnWidth : kThumbColumnWidth);
    const int inner = list_->viewport()->width();
    // Rounds to the nearest number of columns, then shares the width out. At 210 with cells of 50,
    // (210 + 25) / 50 = 4 columns of 209 / 4 = 52; at 230 there are 5 columns of 45.
    const int columns = std::max(1, (inner + cell / 2) / cell);
    const int rowHeight = ScaleByUIFont(symbols ? kSymbolRowHeight : kThumbRowHeight);
    // The view wraps a row whose last cell would reach its last pixel.
    const QSize grid(std::max(1, (inner - 1) / columns), rowHeight);
    list_->setGridSize(grid);
    // Each item takes the size of its grid cell, replacing the hint it got when the list was
    // filled.
    for (int row = 0; row < list_->count(); ++row) list_->item(row)->setSizeHint(grid);
    // Symbols stand on the page's colour, as they will in the document.
    colours.setColor(QPalette::Base, symbols ? PreviewPageColor() : QColor(Qt::white));
  } else {
    colours.setColor(QPalette::Base, palette().color(QPalette::Base));
  }
  list_->setPalette(colours);
  const TClipLibFolder* current = folder;
  const bool hasClips = current && !current->Clips().empty();
  colours.setColor(QPalette::Text, hasClips ? palette().color(QPalette::WindowText)
                                            : platform::ToQColor(InterfaceColors().greyText));
  list_->setPalette(colours);
  previewPanel_->setVisible(layout.previewArea);
  if (layout.previewArea) {
    previewPanel_->setGeometry(layout.previewPanel);
    const int full = ScaleByUIFont(kPreviewOpenHeight);
    // The parts inside the preview panel depend on its width, so they are placed again when that
    // changes, and the picture is then drawn for the new size.
    if (scrollBox_->height() == 0 || previewPanelWidth_ != layout.previewPanel.width()) {
      previewPanelWidth_ = layout.previewPanel.width();
      const int row = ScaleByUIFont(kPreviewRowHeight);
      const QSize check = showPreview_->sizeHint();
      showPreview_->setGeometry(m.margin, (row - check.height()) / 2, check.width(), check.height());
      previewButton_->setGeometry(previewPanelWidth_ - row, 0, row, row);
      // The box gets its open height even while the preview is off, because OpenPreview paints
      // into it then and PaintPreview refuses a height of 0.
      scrollBox_->setGeometry(0, row, previewPanelWidth_, full - row);
      RequestClipPreview();
    }
    scrollBox_->setVisible(showPreview_->isChecked());
  }
}

void TClipLibPanel::resizeEvent(QResizeEvent*) {
  // Before the first Refresh there is no content to lay out.
  if (shown_) LayOut();
}

bool TClipLibPanel::eventFilter(QObject* watched, QEvent* event) {
  if (watched == image_ && event->type() == QEvent::MouseButtonDblClick) {
    OpenPreview();
    return true;
  }
  // The base class needs its events too: it follows the size of the host through this filter.
  return TSidePanel::eventFilter(watched, event);
}

void TClipLibPanel::ThumbnailsClicked(bool on) {
  if (!ready_) return;
  SetClipFlag(kClipFlagThumbnails, on);
  // Refilling clears the list, so the row is remembered. The folder is the same, and the row
  // number still means the same clip.
  const int row = list_->currentRow();
  FillClipList();
  if (row >= 0 && row < list_->count()) list_->setCurrentRow(row);
  LayOut();
}

void TClipLibPanel::ShowPreviewClicked(bool on) {
  if (!ready_) return;
  // The flag is stored before LayOut and the idle pass, so that a later UpdateSelection sets the
  // box to the same value.
  SetClipFlag(kClipFlagShowPreview, on);
  RequestClipPreview();
  LayOut();
}

void TClipLibPanel::OpenPreview() {
  if (!showPreview_->isChecked()) {
    // Drawn once as if it were on, so that a clip that cannot be shown is
    // known before the window opens.
    SetClipFlag(kClipFlagShowPreview, true);
    showPreview_->setChecked(true);
    scrollBox_->setVisible(true);
    // PaintPreview sets previewShown_, which decides below whether the window opens. The flag and
    // the box are on just for this call and are then put back.
    PaintPreview();
    SetClipFlag(kClipFlagShowPreview, false);
    showPreview_->setChecked(false);
    scrollBox_->setVisible(false);
  }
  if (previewShown_) ShowFilePreview(ClipMisc().recentClip);
}

void TClipLibPanel::ShowPlaceholder() {
  const QSize size = scrollBox_->viewport()->size();
  // A canvas of at least one pixel, as nothing can be painted on an empty image.
  QImage canvas(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
  canvas.fill(palette().color(QPalette::Button));
  {
    QPainter painter(&canvas);
    painter.setPen(palette().color(QPalette::ButtonText));
    painter.drawText(canvas.rect(), Qt::AlignCenter, QString::fromStdString(UiText(kTxtNoneInParens)));
  }
  image_->setPixmap(QPixmap::fromImage(canvas));
  image_->resize(canvas.size());
  // Keeps OpenPreview from opening a window for a clip that could not be drawn.
  previewShown_ = false;
}

// Tries the clip as a picture file, then as a thumbnail in a picture or symbol folder, then as a
// document. If none gives an image, the placeholder is shown.
void TClipLibPanel::PaintPreview() {
  if (scrollBox_->height() == 0 || !showPreview_->isChecked()) return;
  // Recorded before drawing, so that a clip that fails to draw is not requested again at each
  // selection update.
  previewPath_ = ClipMisc().recentClip;
  const std::u16string& path = previewPath_;
  if (path.empty()) {
    ShowPlaceholder();
    return;
  }
  const QSize box = scrollBox_->viewport()->size();
  const QColor window = palette().color(QPalette::Base);
  const TClipLibFolder* root = GetClipLibrary().Root();
  const TClipLibFolder* folder = root ? root->FindByPath(ClipFolderPart(path)) : nullptr;
  QImage shown;
  if (IsPictureFileName(path)) {
    const QImage picture(Q(path));
    if (!picture.isNull()) shown = FitClipPicture(picture, box, window);
  } else if (folder && (ImagesFolder(*folder) || SymbolsFolder(*folder))) {
    shown = FitClipPicture(InlinePreviewCache().GetThumbnail(path, folder), box, window);
  } else {
    const bool tables = folder && InTopFolder(*folder, u"Tables");
    TDocPreviewer previewer;
    if (previewer.Open(path, kPreviewDetectFormat)) {
      const int scroll = scrollBox_->verticalScrollBar()->sizeHint().width();
      QImage page;
      if (tables) {
        const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
        // Tables are drawn on a page as wide as the box less the scroll bar; for other documents
        // the page is passed to RenderPage as a null image.
        page = QImage(std::max(1, box.width() - scroll - 4),
                      screen ? screen->geometry().height() : 768, QImage::Format_RGB32);
      }
      previewer.RenderPage(page, tables);
      if (!page.isNull()) {
        const QRect content = PreviewContentRect(page, tables);
        const QImage cropped = page.copy(content);
        // The canvas fills the box unless the content is larger, and leaves room for the scroll
        // bar the other direction needs. With a box of 200 x 96, a bar of 16 and content of 150 x
        // 300, the height is 300 and the width max(150, 180) = 180, so no horizontal bar is added.
        int w = std::max(cropped.width(), box.width() - 4);
        int h = std::max(cropped.height(), box.height() - 4);
        if (cropped.height() > box.height() - 4) w = std::max(cropped.width(), box.width() - 4 - scroll);
        if (cropped.width() > box.width() - 4) h = std::max(cropped.height(), box.height() - 4 - scroll);
        QImage canvas(w, h, QImage::Format_RGB32);
        canvas.fill(PreviewPageColor());
        const int leftMargin = content.left();
        const int rightMargin = page.width() - 1 - content.right();
        int x = 0;
        // The content keeps the alignment it had on the page. On a page 600 wide, content from 100
        // to 499 has margins of 100 and 100 and is centred; from 300 to 590 they are 300 and 9, so
        // it goes to the right; otherwise it stays at the left.
        if (std::abs(leftMargin - rightMargin) < 4) {
          x = (w - cropped.width()) / 2;
        } else if (rightMargin < leftMargin) {
          x = w - cropped.width();
        }
        QPainter painter(&canvas);
        painter.drawImage(x, 0, cropped);
        // Painting has to end before the image is handed on, since both variables then share its
        // data.
        painter.end();
        shown = canvas;
      }
    }
  }
  if (shown.isNull()) {
    ShowPlaceholder();
    return;
  }
  image_->setPixmap(QPixmap::fromImage(shown));
  // The scroll area does not resize its widget by itself, so the label takes the picture's size
  // and the scroll range follows from it.
  image_->resize(shown.size());
  previewShown_ = true;
}

// ---- The zoomable preview ----

void ShowFilePreview(const std::u16string& path) {
  if (path.empty()) return;
  if (IsPictureFileName(path)) {
    const QImage picture(Q(path));
    // A picture that cannot be read opens no window, like a document that fails to open below.
    if (picture.isNull()) return;
    qCDebug(lcClipPanel).noquote() << "clip preview opened:" << Q(ClipFilePart(path));
    ShowPicturePreview(picture, path, true);
    qCDebug(lcClipPanel).noquote() << "clip preview closed";
    return;
  }
  TDocPreviewer previewer;
  if (!previewer.Open(path, kPreviewDetectFormat)) return;
  qCDebug(lcClipPanel).noquote() << "clip preview opened:" << Q(ClipFilePart(path));
  // The form is given the previewer's document, so the previewer has to live until this call
  // returns.
  CreateDocPreviewForm(*previewer.Doc());
  qCDebug(lcClipPanel).noquote() << "clip preview closed";
}

// ---- Installation ----

void InstallClipLibPanel() {
  SetBoardPanelMaker(kPanelClipLibrary, [](QWidget* host) { return new TClipLibPanel(host); });
  TClipLibraryPanel services;
  // "RecentClip" follows the panel's selection; the clip-name popup sets
  // it for the moment of its insertion.
  services.selectedClip = [] { return ClipMisc().recentClip; };
  // Reads the clips from the rows, so they come in the order shown. The "none" row has an empty
  // path and is left out; without a panel the result is empty.
  services.folderClips = [] {
    std::vector<std::u16string> clips;
    if (TClipLibPanel* panel = ClipLibPanel()) {
      for (int row = 0; row < panel->List().count(); ++row) {
        std::u16string clip = panel->ClipAt(row);
        if (!clip.empty()) clips.push_back(std::move(clip));
      }
    }
    return clips;
  };
  services.selectClip = [](const std::u16string& path) {
    // Stored even when there is no panel, or when the panel shows another folder and finds no such
    // row.
    ClipMisc().recentClip = path;
    if (TClipLibPanel* panel = ClipLibPanel()) panel->SelectClip(path);
  };
  services.markForRefresh = [] {
    MarkClipLibraryChanged();
    if (TClipLibPanel* panel = ClipLibPanel()) {
      // Refreshing waits until control is back in the event loop. With the panel as its context,
      // the timer's call is dropped if the panel is destroyed before then.
      QTimer::singleShot(0, panel, [panel] { panel->Refresh(); });
    }
  };
  services.ctrlHeld = [] {
    // Asks for the keyboard's state at this moment, not the one that came with the last event Qt
    // handled.
    return (QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier) != 0;
  };
  services.focusDocument = [](TDoc& doc) {
    if (TDocForm* form = DocFormOf(doc)) {
      form->activateWindow();
      form->setFocus();
    }
  };
  SetClipLibraryPanel(std::move(services));
}

}  // namespace qm
