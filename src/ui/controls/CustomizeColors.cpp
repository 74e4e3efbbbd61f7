// The Customize Colors dialog.
#include "ui/controls/CustomizeColors.h"

#include <QLabel>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>

#include "core/settings/ConfigMan.h"
#include "platform/gui/QtCanvas.h"
#include "ui/controls/ColorPalette.h"
#include "ui/dialogs/FileDialogs.h"
#include "ui/windows/ScreenUnits.h"

namespace qm {
namespace {

// The colour itself travels in this role and the item's text is only its name, so ListedPalette
// can rebuild the palette without parsing names.
constexpr int kColorRole = Qt::UserRole + 1;

// Each entry: a swatch as high as the item less 2, framed in black, then the
// colour's name.
class TColPalEntryDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  // The width follows the text, but the height is one fixed value for each row, as the list's
  // uniform item sizes require.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return QSize(QStyledItemDelegate::sizeHint(option, index).width(), ScaleByUIFont(18));
  }

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    const QRect item = option.rect;
    const bool selected = option.state & QStyle::State_Selected;
    const QPalette& colours = option.palette;
    painter->fillRect(item, colours.color(selected ? QPalette::Highlight : QPalette::Base));
    // The automatic entry is a marker rather than a colour to paint, so it is replaced by the
    // drawing palette's automatic text colour. The mask below then keeps only the low 24 bits for
    // the brush.
    TColor color = index.data(kColorRole).toUInt();
    if (color == kPalAutomaticColor) color = ColorManager().DrawingPalette().Color(kColorAutoText);
    const int side = item.height() - 2;
    painter->setPen(Qt::black);
    painter->setBrush(platform::ToQColor(color & 0xFFFFFF));
    // An outline drawn with a pen covers one pixel more than the width it is given. For an item 18
    // high, side is 16 and a width of 15 fills exactly 16 pixels, frame included.
    painter->drawRect(item.left() + 1, item.top() + 1, side - 1, side - 1);
    painter->setPen(colours.color(selected ? QPalette::HighlightedText : QPalette::Text));
    // With an item 18 high the swatch ends at left + 16 and the text starts at left + 25, which
    // leaves 8 blank pixels between them.
    const int textLeft = item.left() + item.height() + 7;
    painter->drawText(QRect(textLeft, item.top(), item.right() - textLeft, item.height()),
                      Qt::AlignVCenter | Qt::AlignLeft, index.data(Qt::DisplayRole).toString());
  }
};

QString ColourNameText(TColor color) {
  return QString::fromStdString(ColorManager().ColorName(color));
}

// Asks the colour dialog for a colour, starting at `color`.
bool ChooseColour(QWidget* parent, TColor& color) {
  TColorDialog dialog;
  dialog.color = color;
  // A cancelled dialog leaves the caller's colour as it was, so callers can simply return.
  if (!dialog.Execute(parent)) return false;
  color = dialog.color;
  return true;
}

}  // namespace

TEditColPalForm::TEditColPalForm(QWidget* parent) : TStdDlgForm(parent) {
  setWindowTitle(QStringLiteral("Customize Colors"));
  // Positions are in design units and scale with the interface font. The list spans 8 to 169 and
  // the buttons start at 178, so widening one means moving the other.
  const auto place = [](QWidget* control, int x, int y, int width, int height) {
    control->setGeometry(ScaleByUIFont(x), ScaleByUIFont(y), ScaleByUIFont(width),
                         ScaleByUIFont(height));
  };
  lstBx_ = new QListWidget(this);
  lstBx_->setItemDelegate(new TColPalEntryDelegate(lstBx_));
  lstBx_->setUniformItemSizes(true);
  place(lstBx_, 8, 27, 161, 184);
  auto* label = new QLabel(QStringLiteral("&Colors:"), this);
  label->setBuddy(lstBx_);
  label->adjustSize();
  // The label sits 3 units above the list. Its height is known only after adjustSize, hence the
  // order.
  label->move(ScaleByUIFont(8), ScaleByUIFont(27) - label->height() - ScaleByUIFont(3));
  const auto button = [&](const char16_t* caption, int y, int width) {
    auto* made = new QPushButton(QString::fromUtf16(caption), this);
    place(made, 178, y, width, 23);
    // Qt makes push buttons in a dialog auto-default, so Enter on a focused one would press it
    // instead of the dialog's own default button.
    made->setAutoDefault(false);
    return made;
  };
  newBtn_ = button(u"&New...", 27, 87);
  editBtn_ = button(u"C&hange...", 54, 87);
  delBtn_ = button(u"&Delete", 81, 87);
  upBtn_ = button(u"\u2191", 115, 21);
  downBtn_ = button(u"\u2193", 139, 21);
  restoreBtn_ = button(u"&Restore Default", 173, 87);
  for (QPushButton* arrow : {upBtn_, downBtn_}) {
    QFont bold = arrow->font();
    bold.setBold(true);
    arrow->setFont(bold);
  }
  connect(newBtn_, &QPushButton::clicked, this, [this] { NewBtnClick(); });
  connect(editBtn_, &QPushButton::clicked, this, [this] { EditBtnClick(); });
  connect(delBtn_, &QPushButton::clicked, this, [this] { DelBtnClick(); });
  connect(upBtn_, &QPushButton::clicked, this, [this] { UpBtnClick(); });
  connect(downBtn_, &QPushButton::clicked, this, [this] { DownBtnClick(); });
  connect(restoreBtn_, &QPushButton::clicked, this, [this] { RestoreBtnClick(); });
  connect(lstBx_, &QListWidget::itemClicked, this, [this] { UpdateButtons(); });
  connect(lstBx_, &QListWidget::currentRowChanged, this, [this] { UpdateButtons(); });
  connect(lstBx_, &QListWidget::itemDoubleClicked, this, [this] { EditBtnClick(); });
  Buttons().ScaleAndBuild();
  setFixedSize(ScaleByUIFont(272), ScaleByUIFont(250));
  // The list is still empty here, so this turns off everything that needs an entry until
  // LoadPalette fills it.
  UpdateButtons();
}

void TEditColPalForm::AddEntry(TColor color) {
  // Constructing the item with the list as its parent appends it and gives the list ownership.
  auto* item = new QListWidgetItem(ColourNameText(color), lstBx_);
  item->setData(kColorRole, color);
}

void TEditColPalForm::SetEntry(int row, TColor color) {
  QListWidgetItem* item = lstBx_->item(row);
  item->setText(ColourNameText(color));
  item->setData(kColorRole, color);
}

void TEditColPalForm::LoadPalette(const std::vector<TColor>& palette) {
  lstBx_->clear();
  // Row r holds palette[r + 1]. An empty palette, or one with just the automatic entry, gives an
  // empty list.
  for (std::size_t k = 1; k < palette.size(); ++k) AddEntry(palette[k]);
  lstBx_->setCurrentRow(lstBx_->count() > 0 ? 0 : -1);
  UpdateButtons();
}

std::vector<TColor> TEditColPalForm::ListedPalette() const {
  // The automatic entry is put back whatever entry 0 was when loaded. The result is therefore
  // never empty, which NewBtnClick relies on when it searches from begin() + 1.
  std::vector<TColor> palette{kPalAutomaticColor};
  for (int row = 0; row < lstBx_->count(); ++row)
    palette.push_back(lstBx_->item(row)->data(kColorRole).toUInt());
  return palette;
}

void TEditColPalForm::UpdateButtons() {
  const int row = lstBx_->currentRow();
  // Change and Delete depend on the count alone, so their handlers still check for a missing
  // current row. With a single entry, row 0 is both first and last and both arrows are off.
  const bool any = lstBx_->count() > 0;
  editBtn_->setEnabled(any);
  delBtn_->setEnabled(editBtn_->isEnabled());
  upBtn_->setEnabled(delBtn_->isEnabled() && row != 0);
  downBtn_->setEnabled(delBtn_->isEnabled() && row != lstBx_->count() - 1);
}

void TEditColPalForm::NewBtnClick() {
  TColor color = 0;
  if (!ChooseColour(this, color)) return;
  const std::vector<TColor> listed = ListedPalette();
  // The search skips the automatic entry, which has no row to select. A colour that is already
  // listed is selected instead of being added twice.
  const auto found = std::find(listed.begin() + 1, listed.end(), color);
  if (found == listed.end()) {
    AddEntry(color);
    lstBx_->setCurrentRow(lstBx_->count() - 1);
  } else {
    // Rows lag the palette by one: a match at listed[3] is row 2.
    lstBx_->setCurrentRow(static_cast<int>(found - listed.begin()) - 1);
  }
  UpdateButtons();
}

void TEditColPalForm::EditBtnClick() {
  const int row = lstBx_->currentRow();
  // A double click on an item also arrives here, besides the button.
  if (row < 0) return;
  TColor color = lstBx_->item(row)->data(kColorRole).toUInt();
  if (!ChooseColour(this, color)) return;
  SetEntry(row, color);
  lstBx_->viewport()->update();
}

void TEditColPalForm::DelBtnClick() {
  const int row = lstBx_->currentRow();
  if (row < 0) return;
  const int count = lstBx_->count();
  // The selection stays at the same place. Of five entries, deleting row 2 selects the one that
  // moves up into row 2, deleting row 4 selects row 3, and deleting a sole entry selects none.
  const int next = count == 1 ? -1 : row == count - 1 ? row - 1 : row;
  // takeItem hands ownership to the caller, so the item must be deleted here.
  delete lstBx_->takeItem(row);
  lstBx_->setCurrentRow(next);
  // The row change signal can fire while the list still has its old count, so the buttons are set
  // once more after the change is complete.
  UpdateButtons();
}

void TEditColPalForm::SwapWith(int offset) {
  const int row = lstBx_->currentRow();
  const int other = row + offset;
  // This check also covers the case of entries without a current row, in which UpdateButtons
  // leaves both arrows on.
  if (row < 0 || other < 0 || other >= lstBx_->count()) return;
  // Between takeItem and insertItem the list does not own the item, so nothing may return in
  // between. Taking it out also moves the current row, which is why the row is set again
  // afterwards.
  QListWidgetItem* moved = lstBx_->takeItem(row);
  lstBx_->insertItem(other, moved);
  lstBx_->setCurrentRow(other);
  UpdateButtons();
}

void TEditColPalForm::UpBtnClick() { SwapWith(-1); }
void TEditColPalForm::DownBtnClick() { SwapWith(1); }

// Only the dialog's list is replaced; Cancel still keeps the user's palette.
void TEditColPalForm::RestoreBtnClick() { LoadPalette(BuiltinPalette()); }

bool EditColorPalette(QWidget* parent) {
  TEditColPalForm form(parent);
  // This is a reference, so the assignment after OK changes the stored palette itself.
  std::vector<TColor>& palette = UserColorPalette();
  form.LoadPalette(palette);
  if (form.exec() != kModalOK) return false;
  palette = form.ListedPalette();
  return true;
}

}  // namespace qm
