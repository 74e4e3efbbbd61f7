/*
 * Turns pointer events over a sample into border actions that a subclass carries out. Moves and
 * releases look up the zone under the pointer, SetHovered records it and refreshes the hint, and a
 * left release passes the zone and the press time to Click. The answer decides whether onPicked or
 * onChanged runs. Painting goes through Picture, which lays the tint and then the frame over the
 * subclass's content.
 */
#include "dialogs/BorderSample.h"

#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>

#include <chrono>

#include "core/Colors.h"
#include "resources/UiTexts.h"
#include "ui/windows/ScreenUnits.h"

namespace qm {

namespace {

constexpr QRgb kSampleFrame = 0x808080;

std::int64_t SteadyMilliseconds() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Darkens every pixel of `zone` (widget pixels, inclusive) toward the
// selection colour, so that lines and text under it stay readable.
void TintZone(QImage& image, const TZone& zone, qreal ratio) {
  const TColor tint = ColorManager().DrawingPalette().Color(kColorSelection);
  // Zones are inclusive, so the far edge is scaled from right + 1 and then stepped back. At ratio
  // 2 a zone from 20 to 29 covers device pixels 40 to 59; scaling 29 directly would stop at 58.
  const QRect device(QPoint(static_cast<int>(zone.left * ratio), static_cast<int>(zone.top * ratio)),
                     QPoint(static_cast<int>((zone.right + 1) * ratio) - 1,
                            static_cast<int>((zone.bottom + 1) * ratio) - 1));
  // The loops write straight into the scan lines, so the rectangle must be cut to the image first.
  // An empty zone gives an empty rectangle and no loop runs.
  const QRect inside = device.intersected(image.rect());
  for (int y = inside.top(); y <= inside.bottom(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = inside.left(); x <= inside.right(); ++x) {
      const QRgb pixel = line[x];
      line[x] = qRgb(TintChannel(static_cast<std::uint8_t>(RedOf(tint)),
                                 static_cast<std::uint8_t>(qRed(pixel))),
                     TintChannel(static_cast<std::uint8_t>(GreenOf(tint)),
                                 static_cast<std::uint8_t>(qGreen(pixel))),
                     TintChannel(static_cast<std::uint8_t>(BlueOf(tint)),
                                 static_cast<std::uint8_t>(qBlue(pixel))));
    }
  }
}

}  // namespace

TBorderSample::TBorderSample(QWidget* parent, bool separatePastes)
    : QWidget(parent), clock(SteadyMilliseconds), separatePastes_(separatePastes) {
  // Without tracking, Qt sends moves only while a button is down, and hovering would go unnoticed.
  setMouseTracking(true);
}

void TBorderSample::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  PlaceZones();
}

void TBorderSample::ShowHint() {
  setToolTip(hovered_ < 0 ? QString()
                          : QString::fromStdString(Hint(hovered_)).replace('\r', '\n'));
}

void TBorderSample::SetHovered(int zone) {
  // The early return spares a repaint and a callback for each move inside one zone. The new index
  // is stored first because ShowHint and the callback's Hovered() read it.
  if (zone == hovered_) return;
  hovered_ = zone;
  ShowHint();
  if (onHoverChanged) onHoverChanged();
  update();
}

QImage TBorderSample::Picture() {
  // Zones may depend on the content as well as the size, so they are placed again before the tint
  // uses them.
  PlaceZones();
  const qreal ratio = devicePixelRatioF();
  QImage image(size() * ratio, QImage::Format_RGB32);
  // With the ratio set on the image, the painters below work in widget pixels, while TintZone
  // works in device pixels.
  image.setDevicePixelRatio(ratio);
  {
    QPainter painter(&image);
    PaintContent(painter);
  }
  // The content painter has ended by now, so the pixels can be changed directly. The bound check
  // covers a zone list that became shorter while the hover index stayed.
  if (hovered_ >= 0 && hovered_ < static_cast<int>(zones_.size()))
    TintZone(image, zones_[static_cast<std::size_t>(hovered_)], ratio);
  // The frame is filled rather than stroked: a stroked line straddles the
  // edge and, at a fractional or doubled scale, comes out thicker on one
  // side than the other.
  QPainter frame(&image);
  const QColor grey = QColor::fromRgb(kSampleFrame);
  frame.fillRect(QRect(0, 0, width(), 1), grey);
  frame.fillRect(QRect(0, height() - 1, width(), 1), grey);
  frame.fillRect(QRect(0, 0, 1, height()), grey);
  frame.fillRect(QRect(width() - 1, 0, 1, height()), grey);
  return image;
}

void TBorderSample::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawImage(QPoint(0, 0), Picture());
}

void TBorderSample::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  SetHovered(BorderAtPoint(zones_, hovered_, at.x(), at.y()));
}

void TBorderSample::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  SetHovered(-1);
}

void TBorderSample::mousePressEvent(QMouseEvent* event) {
  // Only the left button starts the timing, so a right click never counts toward a long press.
  if (event->button() == Qt::LeftButton) pressedAt_ = clock();
}

QMenu* TBorderSample::MakeMenu() {
  auto* menu = new QMenu(this);
  // The menu deletes itself once closed, so a caller must not keep the pointer beyond that.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  // The single-border items act on the zone hovered as the menu opened,
  // and on nothing when there was none.
  const int zone = hovered_;
  // The zone is captured by value because hovered_ can change while the pointer travels over the
  // menu. Copying leaves the borders as they are, so onChanged is not called.
  QAction* copy = menu->addAction(QStringLiteral("Copy Border"), [this, zone] {
    if (zone >= 0) Copy(zone);
  });
  copy->setEnabled(zone >= 0 && CanCopy(zone));
  menu->addAction(QStringLiteral("Copy All Borders"), [this] { CopyAll(); });
  if (separatePastes_) menu->addSeparator();
  QAction* paste = menu->addAction(QStringLiteral("Paste Border"), [this, zone] {
    if (zone < 0) return;
    Paste(zone);
    if (onChanged) onChanged();
  });
  paste->setEnabled(zone >= 0 && CanPaste(zone));
  QAction* pasteAll = menu->addAction(QStringLiteral("Paste All Borders"), [this] {
    PasteAll();
    if (onChanged) onChanged();
  });
  pasteAll->setEnabled(CanPasteAll());
  return menu;
}

void TBorderSample::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  // The hover is refreshed first, so the zone under the release, not the one under the press,
  // receives the click or the menu.
  SetHovered(BorderAtPoint(zones_, hovered_, at.x(), at.y()));
  if (event->button() == Qt::RightButton) {
    MakeMenu()->popup(event->globalPosition().toPoint());
    return;
  }
  if (event->button() != Qt::LeftButton) return;
  // A release without a press of ours (the press began elsewhere) counts
  // as a short click, never as a long press that picks.
  const std::int64_t held = pressedAt_ ? clock() - *pressedAt_ : 0;
  // Dropping the time here, even when no zone is hit, keeps an old press from being measured by a
  // later release.
  pressedAt_.reset();
  if (hovered_ < 0) return;
  const bool picked = Click(hovered_, held);
  const auto& callback = picked ? onPicked : onChanged;
  if (callback) callback();
  // SetHovered skips the hint when the zone is unchanged, yet the click may have altered the text.
  ShowHint();
  update();
}

std::array<QToolButton*, 4> MakeBorderPresetButtons(QWidget& parent, int left, int width, int top,
                                                    const std::function<void(int)>& onPreset) {
  const int side = ScaleByUIFont(25);
  // Four buttons and three gaps make seven sides. With a width of 210 and a side of 25, the row
  // starts (210 - 175) / 2 = 17 pixels in.
  int x = left + (width - 7 * side) / 2;
  // Hints and glyphs follow the order of TBorderPreset, since the loop index is what onPreset
  // receives.
  const TUiText hints[] = {kTxtRemoveBorders, kTxtSetInsideBorders, kTxtSetOutsideBorders,
                           kTxtSetBorders};
  const char* glyphs[] = {"\u25a1", "\u253c", "\u25a3", "\u256c"};
  std::array<QToolButton*, 4> buttons{};
  for (std::size_t k = 0; k < buttons.size(); ++k) {
    auto* button = new QToolButton(&parent);
    button->setText(QString::fromUtf8(glyphs[k]));
    button->setToolTip(QString::fromStdString(UiText(hints[k])));
    button->setGeometry(x, top, side, side);
    x += 2 * side;
    const int preset = static_cast<int>(k);
    // The lambda holds its own copy of onPreset, because the caller's function may be gone when a
    // button is clicked.
    QObject::connect(button, &QToolButton::clicked, &parent, [onPreset, preset] { onPreset(preset); });
    buttons[k] = button;
  }
  return buttons;
}

}  // namespace qm
