/*
 * Lays out drop-down lists in balanced columns, shows a menu's actions as a modal popup grid drawn
 * by a caller-supplied painter, and finds, names and previews the documents offered as quick
 * tables. The column rule turns the free screen space into a row count, then into the item index
 * at which each column starts, and the grid builds its cell rectangles from those indices. Cells
 * and menu actions are paired by index alone, so the menu must outlive the grid and keep its
 * actions unchanged. Run blocks in a local event loop until the popup hides, and the input
 * handlers record the choice before hiding it.
 */
#include "ui/toolbars/ToolbarDropDowns.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <memory>
#include <system_error>

#include "core/ShellHelpers.h"
#include "core/text/Unicode.h"
#include "document/Document.h"
#include "output/PageImages.h"
#include "ui/windows/DocumentPreviewer.h"
#include "platform/gui/QtCanvas.h"

namespace qm {

// ---- The column rule ----

TDropDownColumns DropDownColumnLayout(int itemCount, int itemHeight, int spaceAbove, int spaceBelow,
                                      int margin) {
  TDropDownColumns layout;
  const int space = std::max(spaceAbove, spaceBelow) - margin;
  // At least one row is kept even when the space is negative or smaller than an item, so the
  // divisions below never divide by zero.
  layout.rows = itemHeight > 0 ? std::clamp(space / itemHeight, 1, kMaxDropDownRows) : 1;
  if (itemCount <= 0) return layout;
  // Both divisions round up, and the second evens out the columns. With 20 rows, 50 items need 69
  // / 20 = 3 columns, and 52 / 3 = 17 per column gives 17, 17 and 16 instead of 20, 20 and 10.
  layout.columns = (itemCount + layout.rows - 1) / layout.rows;
  layout.perColumn = (itemCount + layout.columns - 1) / layout.columns;
  return layout;
}

TDropDownColumns DropDownColumnLayout(int itemCount, int itemHeight, const QRect& control,
                                      const QRect& workArea) {
  // The margin keeps the grid's frame off the screen's edge.
  constexpr int kScreenMargin = 8;
  return DropDownColumnLayout(itemCount, itemHeight, control.top() - workArea.top(),
                              workArea.bottom() - control.bottom(), kScreenMargin);
}

std::vector<int> DropDownColumnStarts(int itemCount, const TDropDownColumns& layout) {
  std::vector<int> starts;
  // A step of zero would keep the loop below from ever ending.
  if (layout.perColumn <= 0) return starts;
  for (int i = 0; i < itemCount; i += layout.perColumn) starts.push_back(i);
  return starts;
}

// ---- The popup grid ----

TDropDownGrid::TDropDownGrid(QMenu& items, TCellPainter painter, std::vector<int> columnStarts,
                             QWidget* owner)
    : QWidget(owner, Qt::Popup | Qt::FramelessWindowHint),
      items_(items),
      painter_(std::move(painter)) {
  // Without tracking, move events arrive only while a button is held, and the hot cell would not
  // follow a hovering pointer.
  setMouseTracking(true);
  // paintEvent fills the whole widget itself, so Qt need not erase the background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  Layout(columnStarts);
}

// Stacks cells downwards and starts a new column at each index in columnStarts, which must ascend.
// A column is as wide as its widest item, while each cell keeps its own item's height.
void TDropDownGrid::Layout(const std::vector<int>& columnStarts) {
  const QList<QAction*> actions = items_.actions();
  cells_.assign(static_cast<std::size_t>(actions.size()), QRect());
  // A frame line around the whole grid.
  constexpr int kFrame = 1;
  int x = kFrame;
  int height = 0;
  std::size_t first = 0;
  while (first < cells_.size()) {
    std::size_t end = cells_.size();
    for (const int start : columnStarts) {
      if (start > static_cast<int>(first)) {
        // A start beyond the last item is cut to the item count, and without a later start the
        // column takes all that remain.
        end = std::min(end, static_cast<std::size_t>(start));
        break;
      }
    }
    int width = 0;
    for (std::size_t i = first; i < end; ++i)
      width = std::max(width, painter_.size(*actions[static_cast<qsizetype>(i)]).width());
    int y = kFrame;
    for (std::size_t i = first; i < end; ++i) {
      const int h = painter_.size(*actions[static_cast<qsizetype>(i)]).height();
      cells_[i] = QRect(x, y, width, h);
      y += h;
    }
    height = std::max(height, y);
    x += width;
    first = end;
  }
  // An empty menu still gets a 3 by 3 pixel widget.
  setFixedSize(std::max(x + kFrame, 2 * kFrame + 1), std::max(height + kFrame, 2 * kFrame + 1));
}

QAction* TDropDownGrid::ItemAt(QPoint point) const {
  const QList<QAction*> actions = items_.actions();
  for (std::size_t i = 0; i < cells_.size(); ++i) {
    QAction* action = actions[static_cast<qsizetype>(i)];
    if (cells_[i].contains(point))
      return action->isEnabled() && !action->isSeparator() ? action : nullptr;
  }
  return nullptr;
}

QAction* TDropDownGrid::Run(QPoint at) {
  chosen_ = nullptr;
  QPoint place = at;
  if (const QScreen* screen = QGuiApplication::screenAt(at)) {
    const QRect area = screen->availableGeometry();
    // The left limit is applied last, so a grid wider than the screen shows its left part. Only
    // the horizontal place is adjusted.
    place.setX(std::max(area.left(), std::min(place.x(), area.right() + 1 - width())));
  }
  move(place);
  QEventLoop loop;
  // Set before show, so that no hide goes unnoticed. The callback refers to the local loop and
  // must be cleared before this method returns.
  onHidden_ = [&loop] { loop.quit(); };
  show();
  activateWindow();
  setFocus(Qt::PopupFocusReason);
  // A popup already hidden again must not enter the loop, because a quit sent before exec has no
  // effect and nothing would end the wait.
  if (isVisible()) loop.exec();
  onHidden_ = nullptr;
  return chosen_;
}

void TDropDownGrid::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().color(QPalette::Window));
  painter.setPen(palette().color(QPalette::Mid));
  // A one-pixel pen draws a rectangle one pixel larger than its size, hence the reduction that
  // keeps the right and bottom lines visible.
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
  const QList<QAction*> actions = items_.actions();
  for (std::size_t i = 0; i < cells_.size(); ++i) {
    // Save and restore confine each cell's clip and any pen or font changes of the cell painter to
    // that cell.
    painter.save();
    painter.setClipRect(cells_[i]);
    painter_.paint(painter, cells_[i], *actions[static_cast<qsizetype>(i)],
                   static_cast<int>(i) == hot_);
    painter.restore();
  }
}

void TDropDownGrid::SetHot(int index) {
  if (index == hot_) return;
  hot_ = index;
  update();
}

void TDropDownGrid::Choose(int index) {
  const QList<QAction*> actions = items_.actions();
  // Also covers Enter with no hot cell, where the index is -1. A refused item leaves the popup
  // open.
  if (index < 0 || index >= actions.size()) return;
  QAction* action = actions[index];
  if (!action->isEnabled() || action->isSeparator()) return;
  // Must come before hide, which leads through hideEvent to the end of the loop in Run.
  chosen_ = action;
  hide();
}

void TDropDownGrid::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  int index = -1;
  for (std::size_t i = 0; i < cells_.size(); ++i) {
    if (cells_[i].contains(at)) index = static_cast<int>(i);
  }
  SetHot(index);
}

void TDropDownGrid::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  // A release outside closes the grid with nothing chosen, while one on the frame line hits no
  // cell and leaves it open.
  if (!rect().contains(at)) {
    hide();
    return;
  }
  for (std::size_t i = 0; i < cells_.size(); ++i) {
    if (cells_[i].contains(at)) Choose(static_cast<int>(i));
  }
}

void TDropDownGrid::keyPressEvent(QKeyEvent* event) {
  const int count = static_cast<int>(cells_.size());
  switch (event->key()) {
    case Qt::Key_Escape:
      hide();
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      Choose(hot_);
      return;
    case Qt::Key_Down:
    case Qt::Key_Right:
      // With nothing hot, -1 + 1 selects the first item, and the last item wraps to the first. Up
      // treats -1 like 0 and goes to the last.
      if (count > 0) SetHot((hot_ + 1) % count);
      return;
    case Qt::Key_Up:
    case Qt::Key_Left:
      if (count > 0) SetHot(hot_ <= 0 ? count - 1 : hot_ - 1);
      return;
    default:
      QWidget::keyPressEvent(event);
  }
}

void TDropDownGrid::hideEvent(QHideEvent* event) {
  // Every way of hiding passes here, so Escape, a choice and an outside click all release Run
  // alike.
  QWidget::hideEvent(event);
  if (onHidden_) onHidden_();
}

// ---- Quick Tables ----

namespace {

bool IsQuickTableExtension(std::u16string extension) {
  // The parameter is a copy, so lowering ASCII letters in place leaves the caller's string alone.
  for (char16_t& c : extension) {
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  }
  return extension == u".rtf" || extension == u".doc" || extension == u".docx";
}

// Hours, minutes, seconds and milliseconds of the local time of the last
// write; the date does not count.
std::int32_t LastWriteTimeOfDay(const std::filesystem::path& path) {
  std::error_code error;
  const auto written = std::filesystem::last_write_time(path, error);
  if (error) return 0;
  const auto system = std::chrono::file_clock::to_sys(written);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(system.time_since_epoch());
  const std::time_t seconds = static_cast<std::time_t>(ms.count() / 1000);
  std::tm parts{};
  ::localtime_r(&seconds, &parts);
  const auto milliseconds = static_cast<std::int32_t>(((ms.count() % 1000) + 1000) % 1000);
  // For 01:02:03.004 this gives ((60 + 2) * 60 + 3) * 1000 + 4 = 3723004.
  return ((parts.tm_hour * 60 + parts.tm_min) * 60 + parts.tm_sec) * 1000 + milliseconds;
}

// Each pixel row of the bottom third goes linearly from the picture to the
// background.
void FadeBottomThird(QImage& picture, TColor background) {
  // The picture must hold 32-bit pixels, since its lines are accessed as QRgb. Under three rows
  // high, the third is empty and nothing changes.
  const int height = picture.height();
  const int start = height - height / 3;
  const int span = height - start;
  const int br = static_cast<int>(RedOf(background)), bg = static_cast<int>(GreenOf(background)),
            bb = static_cast<int>(BlueOf(background));
  for (int y = start; y < height; ++y) {
    // At a height of 90, rows 60 to 89 get weights from 256 / 31 = 8 up to 7680 / 31 = 247, so
    // neither end of the fade is a pure colour.
    const int weight = (y - start + 1) * 256 / (span + 1);
    auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
    for (int x = 0; x < picture.width(); ++x) {
      const QRgb p = line[x];
      line[x] =
          qRgb(qRed(p) + (br - qRed(p)) * weight / 256, qGreen(p) + (bg - qGreen(p)) * weight / 256,
               qBlue(p) + (bb - qBlue(p)) * weight / 256);
    }
  }
}

}  // namespace

std::vector<TQuickTableFile> ListQuickTableFiles(const std::u16string& folder) {
  std::vector<TQuickTableFile> files;
  std::error_code error;
  const std::filesystem::path root(Utf16ToUtf8(folder));
  // The error code replaces exceptions: a missing or unreadable folder simply yields an empty
  // list.
  for (std::filesystem::directory_iterator it(root, error), end; !error && it != end;
       it.increment(error)) {
    if (!it->is_regular_file(error)) continue;
    const std::filesystem::path& path = it->path();
    if (!IsQuickTableExtension(Utf8ToUtf16(path.extension().string()))) continue;
    files.push_back({Utf8ToUtf16(path.string()), LastWriteTimeOfDay(path)});
  }
  // Directory order is unspecified, so sorting makes the list repeatable. The comparison goes by
  // code unit, which puts capitals before small letters.
  std::sort(files.begin(), files.end(),
            [](const TQuickTableFile& a, const TQuickTableFile& b) { return a.path < b.path; });
  return files;
}

std::u16string QuickTablesFolder() {
  const std::u16string data = GetProgramFolder(kUserDataFolder);
  // An unknown data folder stays empty instead of becoming the relative path "Tables". No
  // separator is added here, so the folder must end with one.
  return data.empty() ? std::u16string() : data + u"Tables";
}

std::u16string QuickTableCaption(const std::u16string& path) {
  const std::size_t slash = path.find_last_of(u'/');
  std::u16string name = slash == std::u16string::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.rfind(u'.');
  // Only the last extension goes, so "My.Table.docx" becomes "My.Table", and a name whose only dot
  // is its first character stays whole.
  if (dot != std::u16string::npos && dot > 0) name.resize(dot);
  return name;
}

// Returns a null image when the document does not open or its first page does not render.
QImage MakeQuickTablePreview(const std::u16string& path, TColor background) {
  TDocPreviewer previewer;
  if (!previewer.Open(path, kPreviewDetectFormat)) return {};
  const QImage page = RenderPage(*previewer.Doc(), 0, 100).convertToFormat(QImage::Format_RGB32);
  if (page.isNull()) return {};
  // The page is white around what it shows.
  QImage cropped = page.copy(PreviewContentRect(page));
  // The page's paper becomes the background the preview stands on.
  const QRgb ground = platform::ToQColor(background).rgb();
  for (int y = 0; y < cropped.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(cropped.scanLine(y));
    for (int x = 0; x < cropped.width(); ++x) {
      // The mask ignores the unused top byte. Only pure white is replaced, and doing it before
      // scaling lets the smoothing blend ink with the background, not with white.
      if ((line[x] & 0xFFFFFFu) == 0xFFFFFFu) line[x] = ground;
    }
  }
  QImage preview(kQuickTablePreviewSize, QImage::Format_RGB32);
  preview.fill(platform::ToQColor(background));
  {
    // The enclosing block ends the painter before FadeBottomThird writes to the pixels directly.
    QPainter painter(&preview);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Wider content is made as wide as the picture; the bottom is cut.
    const QImage fitted = cropped.width() > preview.width()
                              ? cropped.scaledToWidth(preview.width(), Qt::SmoothTransformation)
                              : cropped;
    // Narrower content keeps its size and is centred, always starting at the top edge.
    painter.drawImage(QPoint((preview.width() - fitted.width()) / 2, 0), fitted);
  }
  FadeBottomThird(preview, background);
  return preview;
}

}  // namespace qm
