// The colour palette grid, its drop-down form and the colour combo box.
#include "ui/controls/ColorPalette.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionFocusRect>

#include <algorithm>

#include "core/TextLocalization.h"
#include "core/settings/ConfigMan.h"
#include "platform/gui/QtCanvas.h"
#include "resources/UiTexts.h"
#include "ui/controls/CustomizeColors.h"
#include "ui/dialogs/FileDialogs.h"
#include "ui/input/HotKeys.h"
#include "ui/toolbars/ToolbarGlyphs.h"
#include "ui/windows/ScreenUnits.h"

namespace qm {
namespace {

constexpr const char* kCustomColorCaption = "Custom color:";
// HintOf() compares these two with TColorPal::command to pick the kind of hot key to look up.
constexpr std::int32_t kCmdHighlightPalette = 704;
constexpr std::int32_t kCmdFontColorPalette = 705;

// The mask drops the top byte, which the special colour values use, and leaves plain RGB;
// kPalUndefinedColor would come out as black.
QColor PalQColor(TColor color) { return platform::ToQColor(color & 0xFFFFFF); }

// A swatch filled with the colour's RGB (the automatic colour as black)
// inside a one-pixel frame.
void FramedSwatch(QPainter& painter, const QRect& box, TColor fill, const QColor& frame) {
  painter.setPen(frame);
  painter.setBrush(PalQColor(fill));
  // A one-pixel pen draws the right and bottom edges one pixel outside the rectangle, so the size
  // is reduced by one to stay inside the box.
  painter.drawRect(box.adjusted(0, 0, -1, -1));
}

}  // namespace

std::vector<TColor>& UserColorPalette() {
  std::vector<TColor>& palette = GetConfigMan().Options().misc.palette;
  // Entry 0 is what every index of the grid is counted from.
  if (palette.empty() || palette.front() != kPalAutomaticColor)
    palette.insert(palette.begin(), kPalAutomaticColor);
  // The reference leads into the settings themselves, so a colour pushed onto it, as
  // AddCustomColor() does, becomes part of the saved options.
  return palette;
}

TColor LastCustomColor() {
  return static_cast<TColor>(GetConfigMan().Options().misc.moreColors);
}

void SetLastCustomColor(TColor color) {
  GetConfigMan().Options().misc.moreColors = static_cast<std::int32_t>(color);
}

TColorPalLayout LayoutColorPal(int c, int k, int colorCount, bool showCustom, QSize label) {
  TColorPalLayout layout;
  // Eight colours fit a row, rounded up: 40 colours take 5 rows, 41 take 6.
  const int rows = (colorCount + 7) / 8;
  const int custom = showCustom ? 1 : 0;
  const int width = 8 * c + 14;
  // The 18 is a 7 pixel margin above and below plus the 4 pixels by which the bottom buttons
  // exceed a cell. With c = 21, one special and 40 colours this gives 25 + 21 * 6 + 18 = 169; a
  // custom row adds 14 + 21.
  const int height = k * (c + 4) + custom * (2 * c / 3) + c * (rows + custom + 1) + 18;
  layout.size = QSize(width, height);
  const int gridTop = 7 + k * (c + 4);
  for (int i = 0; i < k; ++i) layout.specials.emplace_back(7, 7 + i * (c + 4), 8 * c, c + 4);
  // With c = 21 and gridTop = 32, colour 10 falls in column 2 of row 1, at x = 7 + 42 = 49 and y =
  // 32 + 21 = 53.
  for (int j = 0; j < colorCount; ++j)
    layout.colors.emplace_back(7 + (j % 8) * c, gridTop + (j / 8) * c, c, c);
  if (showCustom) {
    const int j = colorCount;
    // The custom colour sits on its own row, right of its label.
    const int x = 7 + (label.width() + 14 + c - 1) / c * c;
    // The division in x rounds up to a whole column, so the cell lines up with the grid: a label
    // 70 wide gives 104 / 21 = 4 columns and x = 91. For 40 colours, y lies half a cell below the
    // fifth row.
    const int y = gridTop + ((j - 1) / 8 + 1) * c + c / 2;
    // The custom cell goes last, matching BuildColorPalette(), which appends the custom colour
    // after the palette's own.
    layout.colors.emplace_back(x, y, c, c);
    layout.separator = QRect(7, y - c / 4 - 1, width - 14, 2);
    layout.label = QRect(QPoint(14, y + (c - label.height()) / 2), label);
    layout.add = QRect(x + c, y, c, c);
  }
  // The two buttons share the eight columns equally, so each is four cells wide.
  const int half = (width - 14) / 2;
  layout.more = QRect(7, height - (c + 4) - 7, half, c + 4);
  layout.customize = QRect(7 + half, height - (c + 4) - 7, half, c + 4);
  return layout;
}

// ---- TPalSpeedButton ----

TPalSpeedButton::TPalSpeedButton(TKind buttonKind, QWidget* parent)
    : QAbstractButton(parent), kind(buttonKind) {
  // The add button carries out an action and has no selected state to show.
  setCheckable(kind != kAdd);
  // Clicking a cell leaves the keyboard focus where it was.
  setFocusPolicy(Qt::NoFocus);
}

void TPalSpeedButton::enterEvent(QEnterEvent* event) {
  hot_ = true;
  update();
  QAbstractButton::enterEvent(event);
}

void TPalSpeedButton::leaveEvent(QEvent* event) {
  hot_ = false;
  update();
  QAbstractButton::leaveEvent(event);
}

void TPalSpeedButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QPalette& colours = palette();
  const QRect all = rect();
  const QColor shadow = colours.color(QPalette::Dark);
  if (isChecked() || isDown() || hot_) {
    // Down and hot buttons stand out as a sunken, tinted cell.
    QColor tint = colours.color(QPalette::Highlight);
    // Checked or pressed wins over hovered and gets twice the tint.
    tint.setAlpha(isChecked() || isDown() ? 90 : 45);
    painter.fillRect(all, tint);
    painter.setPen(colours.color(QPalette::Highlight));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(all.adjusted(0, 0, -1, -1));
  }
  switch (kind) {
    case kSpecial: {
      painter.setPen(shadow);
      painter.setBrush(Qt::NoBrush);
      painter.drawRect(all.adjusted(0, 0, -1, -1));
      QRect text = all;
      if (swatch != kPalCaptionOnly) {
        const int margin = ScaleByUIFont(4);
        const int side = all.height() - 2 * margin;
        const QRect box(margin, margin, side, side);
        FramedSwatch(painter, box, swatch, shadow);
        // The caption is centred in the space right of the swatch, not in the whole button.
        text.setLeft(box.right() + 1);
      }
      painter.setPen(colours.color(QPalette::ButtonText));
      painter.drawText(text, Qt::AlignCenter, this->text());
      break;
    }
    case kColor: {
      const int side = ScaleByUIFont(15);
      const QRect box((all.width() - side) / 2, (all.height() - side) / 2, side, side);
      FramedSwatch(painter, box, color, shadow);
      break;
    }
    case kAdd: {
      // An upward triangle of an odd width, one row shorter on each side
      // per row upwards.
      int base = ScaleByUIFont(7);
      // An odd base lets the triangle end in a single pixel: 7 gives 4 rows with widths 1, 3, 5
      // and 7 from top to bottom.
      if (base % 2 == 0) ++base;
      const int rows = (base + 1) / 2;
      const int left = (all.width() - base) / 2;
      const int top = (all.height() - rows) / 2;
      // Without a pen each rectangle fills exactly its given width and height, so the rows do not
      // overlap.
      painter.setPen(Qt::NoPen);
      painter.setBrush(colours.color(QPalette::ButtonText));
      for (int r = 0; r < rows; ++r) {
        const int inset = rows - 1 - r;
        painter.drawRect(left + inset, top + r, base - 2 * inset, 1);
      }
      break;
    }
  }
}

// ---- TColorPal ----

TColorPal::TColorPal(QWidget* parent) : QWidget(parent) {
  // The widgets made here live as long as the grid; BuildColorPalette() only places, shows or
  // hides them, while it recreates the special and colour buttons each time.
  separator_ = new QWidget(this);
  separator_->setAutoFillBackground(true);
  customLabel_ = new QLabel(QString::fromUtf8(kCustomColorCaption), this);
  addButton_ = new TPalSpeedButton(TPalSpeedButton::kAdd, this);
  addButton_->setToolTip(QString::fromStdString(UiText(kTxtPermanentlyAddCustomColorColor)));
  QObject::connect(addButton_, &QAbstractButton::clicked, this, [this] { AddCustomColor(); });
  moreButton_ = new QPushButton(QString::fromStdString(UiText(kTxtMoreColors)), this);
  moreButton_->setFocusPolicy(Qt::NoFocus);
  QObject::connect(moreButton_, &QPushButton::clicked, this, [this] { MoreColorsClick(); });
  customizeButton_ = new QPushButton(QString::fromStdString(UiText(kTxtCustomizeColors)), this);
  customizeButton_->setFocusPolicy(Qt::NoFocus);
  QObject::connect(customizeButton_, &QPushButton::clicked, this, [this] { CustomizeClick(); });
}

TColorPal::~TColorPal() = default;

std::string TColorPal::HintOf(TColor color, bool special) const {
  // A special entry already shows its caption, so its hint holds just the hot key, if there is
  // one.
  std::string hint = special ? std::string() : ColorManager().ColorName(color);
  if (command != kCmdHighlightPalette && command != kCmdFontColorPalette) return hint;
  const int kind = command == kCmdHighlightPalette ? kHotKeyHighlight : kHotKeyFontColor;
  int line = 0;
  // The hot key is looked up by the colour written as a signed decimal number, so 0xFF is searched
  // as 255.
  const THotKey key = GetHotKeyManager().FindComplexCommand(
      kind, std::to_string(static_cast<std::int32_t>(color)), line);
  if (special) return key ? HotKeyToText(key) : std::string();
  return FormatCaptionWithHotKey(hint, key);
}

void TColorPal::BuildColorPalette() {
  ApplyGUIColors(*this);
  QPalette lines = separator_->palette();
  // The separator is a plain widget filled with its window colour. ApplyGUIColors() runs first so
  // that the line takes its dark shade from the colours just applied.
  lines.setColor(QPalette::Window, palette().color(QPalette::Dark));
  separator_->setPalette(lines);

  const std::vector<TColor>& user = UserColorPalette();
  // Entry 0 is the automatic colour, which UserColorPalette() guarantees to exist, so begin() + 1
  // is valid. Working on a copy lets the custom colour be appended below without entering the
  // saved palette.
  std::vector<TColor> colors(user.begin() + 1, user.end());
  const std::array<bool, 2> shown{showSpecial1, showSpecial2};
  // Holds the slot numbers of the visible specials. If only the second is shown, this is {1}, and
  // slot 1 takes the first layout rectangle.
  std::vector<int> specials;
  for (int i = 0; i < 2; ++i)
    if (shown[static_cast<std::size_t>(i)]) specials.push_back(i);
  // The custom row appears only for a real colour that neither the palette nor a visible special
  // already offers.
  showCustom_ = value != kPalUndefinedColor &&
                std::find(colors.begin(), colors.end(), value) == colors.end() &&
                std::none_of(specials.begin(), specials.end(), [&](int i) {
                  return specialValues[static_cast<std::size_t>(i)] == value;
                });
  const int c = ScaleByUIFont(21);
  const QSize label = customLabel_->sizeHint();
  // The colour count must be taken before the custom colour is appended, because LayoutColorPal()
  // adds that cell itself.
  const TColorPalLayout layout = LayoutColorPal(c, static_cast<int>(specials.size()),
                                                static_cast<int>(colors.size()), showCustom_, label);
  if (showCustom_) colors.push_back(value);

  // Every rebuild deletes these buttons, so it must not run from inside one of their own click
  // handlers. The add, more and customize buttons survive it and may start one.
  for (TPalSpeedButton* button : specialButtons_) delete button;
  for (TPalSpeedButton* button : colorButtons_) delete button;
  specialButtons_.clear();
  colorButtons_.clear();
  for (std::size_t i = 0; i < specials.size(); ++i) {
    const auto slot = static_cast<std::size_t>(specials[i]);
    auto* button = new TPalSpeedButton(TPalSpeedButton::kSpecial, this);
    button->color = specialValues[slot];
    button->swatch = specialSwatches[slot];
    button->setText(QString::fromStdString(specialCaptions[slot]));
    button->setGeometry(layout.specials[i]);
    // Only the first special has a hot key of its own worth showing.
    if (i == 0) button->setToolTip(QString::fromStdString(HintOf(button->color, true)));
    // The colour is captured by value, so the handler does not read it back from the button.
    QObject::connect(button, &QAbstractButton::clicked, this,
                     [this, color = button->color] { ButtonClicked(color); });
    // Children added to a parent that is already visible stay hidden until shown.
    button->show();
    specialButtons_.push_back(button);
  }
  for (std::size_t j = 0; j < colors.size(); ++j) {
    auto* button = new TPalSpeedButton(TPalSpeedButton::kColor, this);
    button->color = colors[j];
    button->setGeometry(layout.colors[j]);
    button->setToolTip(QString::fromStdString(HintOf(colors[j], false)));
    QObject::connect(button, &QAbstractButton::clicked, this,
                     [this, color = colors[j]] { ButtonClicked(color); });
    button->show();
    colorButtons_.push_back(button);
  }
  moreButton_->setGeometry(layout.more);
  customizeButton_->setGeometry(layout.customize);
  separator_->setVisible(showCustom_);
  customLabel_->setVisible(showCustom_);
  addButton_->setVisible(showCustom_);
  if (showCustom_) {
    separator_->setGeometry(layout.separator);
    customLabel_->setGeometry(layout.label);
    addButton_->setGeometry(layout.add);
  }
  // The size is set before onResize runs, because TColorPalForm copies it from the grid in that
  // callback.
  setFixedSize(layout.size);
  MarkSelectedColor();
  if (onResize) onResize(*this);
  update();
}

void TColorPal::MarkSelectedColor() {
  // A colour that is both a special and a grid entry is marked in both places; an undefined value
  // normally leaves all buttons up.
  for (TPalSpeedButton* button : specialButtons_) button->setChecked(button->color == value);
  for (TPalSpeedButton* button : colorButtons_) button->setChecked(button->color == value);
}

void TColorPal::ButtonClicked(TColor color) {
  value = color;
  // Clicking a checkable button toggles it, so a click on the selected colour would leave it up;
  // marking again puts it back down.
  MarkSelectedColor();
  if (onSelect) onSelect(*this);
}

void TColorPal::MoreColorsClick() {
  TColorDialog dialog;
  dialog.color = LastCustomColor();
  // Cancelling keeps the value and the stored colour and reports only onCloseUp.
  if (!dialog.Execute(window())) {
    if (onCloseUp) onCloseUp(*this);
    return;
  }
  SetLastCustomColor(dialog.color);
  // The drop-down closes before the value changes, so an onCloseUp handler still sees the old
  // colour and onSelect the new one.
  if (onCloseUp) onCloseUp(*this);
  value = dialog.color;
  // A full rebuild is needed rather than new marks, since the chosen colour may add, change or
  // remove the custom row.
  BuildColorPalette();
  if (onSelect) onSelect(*this);
  if (ownerCombo) ownerCombo->update();
}

void TColorPal::CustomizeClick() {
  EditColorPalette(window());
  // The grid is rebuilt and both callbacks run however the dialog ended.
  BuildColorPalette();
  if (onCloseUp) onCloseUp(*this);
  if (onPaletteChanged) onPaletteChanged(*this);
}

void TColorPal::AddCustomColor() {
  if (!showCustom_ || colorButtons_.empty()) return;
  // While the custom row is shown, the last grid button is the custom colour. Once it is in the
  // palette, the rebuild finds it there and drops the row.
  UserColorPalette().push_back(colorButtons_.back()->color);
  BuildColorPalette();
  if (onPaletteChanged) onPaletteChanged(*this);
}

void TColorPal::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().color(QPalette::Window));
  painter.setPen(palette().color(QPalette::Shadow));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

// ---- TColorPalForm ----

TColorPalForm::TColorPalForm(QWidget* owner)
    : QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint),
      comboOwner(owner) {
  // The drop shadow comes from the desktop where it offers one.
  setWindowFlag(Qt::NoDropShadowWindowHint, false);
  // The drop-down appears without taking activation from the window that opened it.
  setAttribute(Qt::WA_ShowWithoutActivating);
  pal_ = new TColorPal(this);
  // Each rebuild can change the number of rows, and the form follows the grid's new size through
  // this callback.
  pal_->onResize = [this](TColorPal& pal) { setFixedSize(pal.size()); };
}

void TColorPalForm::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    hide();
    // Escape counts as closing without a choice: onCloseUp runs, onSelect does not.
    if (pal_->onCloseUp) pal_->onCloseUp(*pal_);
    return;
  }
  QWidget::keyPressEvent(event);
}

// ---- TColorPalComboBox ----

TColorPalComboBox::TColorPalComboBox(QWidget* parent) : QComboBox(parent) {
  // The form gets the parent's window only as comboOwner, for handing focus back, and not as its
  // Qt parent.
  form_ = new TColorPalForm(parent ? parent->window() : nullptr);
  TColorPal& pal = *form_->Pal();
  pal.ownerCombo = this;
  // The grid has already stored the new value, so onChange can read it through Value(). The form
  // is hidden first.
  pal.onSelect = [this](TColorPal&) {
    form_->hide();
    if (onChange) onChange(*this);
    update();
  };
  pal.onCloseUp = [this](TColorPal&) {
    form_->hide();
    GiveFocusBack();
  };
}

// The form has no Qt parent, so nothing else deletes it along with the combo box.
TColorPalComboBox::~TColorPalComboBox() { delete form_; }

void TColorPalComboBox::SetValue(TColor color) {
  Pal().value = color;
  // Only marks existing buttons and does not call onChange. A colour that needs the custom row
  // gets it at the next showPopup(), which rebuilds the grid.
  Pal().MarkSelectedColor();
  update();
}

void TColorPalComboBox::showPopup() {
  // The grid drops in place of the list, at the box's bottom-left corner.
  Pal().BuildColorPalette();
  // The form is a top-level window and needs screen coordinates. The rebuild comes before it is
  // shown, so it opens at its final size.
  form_->move(mapToGlobal(QPoint(0, height())));
  form_->show();
  update();
}

void TColorPalComboBox::hidePopup() {
  // The combo box's own list was never opened, so the base class has nothing to close.
  form_->hide();
  update();
}

void TColorPalComboBox::GiveFocusBack() {
  if (QWidget* owner = form_->comboOwner) {
    // The window is activated before it receives the focus. Without an owner, the currently active
    // window gets the focus, if there is one.
    owner->activateWindow();
    owner->setFocus(Qt::PopupFocusReason);
  } else if (QWidget* active = QApplication::activeWindow()) {
    active->setFocus(Qt::PopupFocusReason);
  }
}

void TColorPalComboBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QStyleOptionComboBox option;
  initStyleOption(&option);
  option.currentText.clear();
  style()->drawComplexControl(QStyle::CC_ComboBox, &option, &painter, this);
  const QRect edit = style()->subControlRect(QStyle::CC_ComboBox, &option,
                                             QStyle::SC_ComboBoxEditField, this);
  painter.fillRect(edit, palette().color(QPalette::Base));
  const TColorPal& pal = Pal();
  const TColor shown = pal.value;
  int special = -1;
  for (int i = 0; i < 2; ++i) {
    const bool visible = i == 0 ? pal.showSpecial1 : pal.showSpecial2;
    // The first visible match wins, which matters because both slots start out with the automatic
    // colour.
    if (visible && pal.specialValues[static_cast<std::size_t>(i)] == shown) {
      special = i;
      break;
    }
  }
  const QColor frame = palette().color(QPalette::Dark);
  // An undefined colour leaves the field blank unless the first special stands for it, in which
  // case its caption is shown.
  if (shown != kPalUndefinedColor || (pal.showSpecial1 && special == 0)) {
    const int side = edit.height() - 2;
    if (special >= 0) {
      const auto slot = static_cast<std::size_t>(special);
      int textLeft = edit.left() + 1;
      if (pal.specialSwatches[slot] != kPalCaptionOnly) {
        const QRect box(edit.left() + 1, edit.top() + 1, side, side);
        FramedSwatch(painter, box, pal.specialSwatches[slot], frame);
        // Leaves 7 pixels between swatch and caption: a box from 4 to 21 puts the text at 29.
        textLeft = box.right() + 1 + 7;
      }
      painter.setPen(palette().color(QPalette::Text));
      painter.drawText(QRect(textLeft, edit.top(), edit.right() - textLeft, edit.height()),
                       Qt::AlignVCenter | Qt::AlignLeft,
                       QString::fromStdString(pal.specialCaptions[slot]));
    } else if (shown != kPalCaptionOnly) {
      // An ordinary colour has no caption, so its swatch fills the width of the field.
      FramedSwatch(painter, QRect(edit.left() + 1, edit.top() + 1, edit.width() - 2, side), shown,
                   frame);
    }
  }
  // The focus frame also stays while the grid is dropped down, even if the box itself has no focus
  // then.
  if (hasFocus() || form_->isVisible()) {
    QStyleOptionFocusRect focus;
    focus.initFrom(this);
    focus.rect = edit;
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
  }
}

}  // namespace qm
