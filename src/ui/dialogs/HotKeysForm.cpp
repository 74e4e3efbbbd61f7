// The Hot Keys dialog and the Assigned Hot Keys window.
#include "ui/dialogs/HotKeysForm.h"

#include <QLabel>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>
#include <set>
#include <utility>

#include "core/Colors.h"
#include "core/FontManager.h"
#include "core/TextLocalization.h"
#include "core/UserInterface.h"
#include "core/settings/ConfigMan.h"
#include "core/text/NumberText.h"
#include "core/text/Unicode.h"
#include "editing/ClipboardManager.h"
#include "platform/gui/QtCanvas.h"
#include "resources/UiTexts.h"
#include "ui/commands/CommandContext.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/MenuRules.h"
#include "ui/commands/ObjectCommands.h"
#include "ui/commands/ToolbarSets.h"
#include "ui/controls/ColorPalette.h"
#include "ui/controls/HotKeyBox.h"
#include "ui/controls/ItemBackground.h"
#include "ui/input/HotKeys.h"
#include "ui/toolbars/ToolbarGlyphs.h"
#include "ui/windows/ScreenUnits.h"

namespace qm {
namespace {

using platform::ToQColor;

// Lets the user give keys to commands, fonts, sizes and colours, and lists the keys in use.
// Choosing a category fills the command list, and choosing a row there reads its keys from the hot
// key manager into currentKeys_ and the two key lists. Assign, Remove and Restore change the
// manager at once and then reload the row through CommandClicked. ShowHotKeysDialog takes a
// snapshot before the form opens and puts it back unless the form closes with OK. List items carry
// their meaning as a number under kHotKeyTagRole, and its sense depends on the list.
constexpr std::uint32_t kHotKeysHelpTopic = 21900;
// The command registered with the desktop: its keys must be one stroke.
constexpr std::int32_t kHotKeysGlobalCommand = 845;
// Toolbar boxes carry numbers above this; they take no keys.
constexpr std::int32_t kHotKeysLastCommand = 199999;
// The custom toolbars are the user's own and are not offered.
constexpr int kHotKeysFirstCustomBar = 7;
constexpr int kHotKeysLastCustomBar = 9;
// Must stay below 32, because CategoryClicked turns the toolbar number into one bit of a 32-bit
// mask.
constexpr int kHotKeysLastToolbar = 30;
// The light blue of a selected command row.
constexpr TColor kHotKeysSelectedRow = 0xF1CDA8;
constexpr TColor kHotKeysSilver = 0xC0C0C0;

QString HotKeysQString(const std::string& text) { return QString::fromStdString(text); }

// No item gives 0, which is also the tag of toolbar 0 and of the "(None)" row in a key list. Where
// that matters, callers test for a current item first.
std::int64_t HotKeyTagOf(const QListWidgetItem* item) {
  return item ? item->data(kHotKeyTagRole).toLongLong() : 0;
}

// Giving the list as parent appends the item and hands it over to the list, whose clear() later
// frees it.
QListWidgetItem* AddHotKeyItem(QListWidget& list, const QString& text, std::int64_t tag) {
  auto* item = new QListWidgetItem(text, &list);
  item->setData(kHotKeyTagRole, static_cast<qlonglong>(tag));
  return item;
}

// A list of keys, "(None)" when there is none.
void ShowHotKeyList(QListWidget& list, const std::vector<THotKey>& keys) {
  list.clear();
  // The key itself becomes the tag, and Remove reads it back from there instead of parsing the
  // text.
  for (THotKey key : keys) AddHotKeyItem(list, HotKeysQString(HotKeyToText(key)), key);
  if (keys.empty()) AddHotKeyItem(list, HotKeysQString(UiText(kTxtNoneInParens)), 0);
}

// A list whose colour says it cannot be used: the button face.
void SetHotKeyListUsable(QListWidget& list, bool usable) {
  list.setEnabled(usable);
  QPalette colours = list.palette();
  colours.setBrush(QPalette::Base,
                   list.palette().brush(usable ? QPalette::Base : QPalette::Button));
  list.setPalette(colours);
}

// A font size in half-points in its shortest decimal form.
std::string HotKeyHalfPoints(std::int32_t halfPoints) {
  std::string text = std::to_string(halfPoints / 2);
  if (halfPoints % 2 != 0) text += ".5";
  return LocalizeDecimalSeparator(text);
}

// ---- Drawing ----

// Every category is a standard row; All Commands is taller, its extra room
// above a silver line that parts it from the toolbars.
class THotKeyCategoryDelegate final : public QStyledItemDelegate {
 public:
  THotKeyCategoryDelegate(int rowHeight, QObject* parent)
      : QStyledItemDelegate(parent), rowHeight_(rowHeight) {}

  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
    // With a row height of 14, All Commands gets 14 + 7 = 21.
    return QSize(1, IsAllCommands(index) ? rowHeight_ + rowHeight_ / 2 : rowHeight_);
  }

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    QRect row = option.rect;
    if (IsAllCommands(index)) {
      const QRect extra(row.left(), row.top(), row.width(), row.height() - rowHeight_);
      painter->fillRect(extra, option.palette.base());
      painter->setPen(ToQColor(kHotKeysSilver));
      const int y = extra.top() + extra.height() / 2;
      painter->drawLine(extra.left(), y, extra.right(), y);
      // QRect's bottom() is the last pixel inside, hence the + 1. For an item from 0 to 20 the top
      // moves to 7, which leaves exactly 14 pixels, so the highlight does not cover the silver
      // line.
      row.setTop(row.bottom() + 1 - rowHeight_);
    }
    const bool selected = (option.state & QStyle::State_Selected) != 0;
    painter->fillRect(row, selected ? option.palette.highlight() : option.palette.base());
    painter->setPen(selected ? option.palette.highlightedText().color()
                             : option.palette.text().color());
    painter->drawText(row.adjusted(5, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                      index.data().toString());
  }

 private:
  static bool IsAllCommands(const QModelIndex& index) {
    return index.data(kHotKeyTagRole).toLongLong() == kHotKeyCategoryAllCommands;
  }
  int rowHeight_;
};

// The rows of the command list by category: a font's name and a sample of
// it, a size, a colour's swatch and name, a command's glyph and caption.
class THotKeyItemDelegate final : public QStyledItemDelegate {
 public:
  THotKeyItemDelegate(int itemHeight, QObject* parent)
      : QStyledItemDelegate(parent), itemHeight_(itemHeight) {}
  // The value kind of the rows; -1 for commands.
  int kind = -1;

  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
    return QSize(1, itemHeight_);
  }

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    const QRect row = option.rect;
    const bool selected = (option.state & QStyle::State_Selected) != 0;
    // The view paints its rows with one painter, so the font and pen set here must be undone
    // before the next row.
    painter->save();
    painter->fillRect(row, selected ? ToQColor(kHotKeysSelectedRow) : QColor(Qt::white));
    painter->setPen(Qt::black);
    painter->setFont(option.font);
    const QString text = index.data().toString();
    const QFontMetrics metrics(option.font);
    // CategoryClicked sets kind for the whole list before filling it. It decides how the tag is
    // read: as a colour for the two colour kinds, as a command number in the default case.
    switch (kind) {
      case kHotKeyFont: {
        painter->drawText(row.adjusted(5, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
        QFont sample(text);
        sample.setPointSize(10);
        // The 50 pixels are the margins of 5 at both ends and a gap of 40. In a row 320 wide a
        // name of 90 leaves 180 for the sample, which is cut with an ellipsis if longer. A name
        // that leaves no room gets no sample.
        const int room = row.width() - metrics.horizontalAdvance(text) - 50;
        if (room > 0) {
          painter->setFont(sample);
          const QString shown = QFontMetrics(sample).elidedText(text, Qt::ElideRight, room);
          painter->drawText(row.adjusted(0, 0, -5, 0), Qt::AlignRight | Qt::AlignVCenter, shown);
        }
        break;
      }
      case kHotKeyFontSize:
        painter->drawText(row.adjusted(5, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
        break;
      case kHotKeyFontColor:
      case kHotKeyHighlight: {
        auto color = static_cast<TColor>(index.data(kHotKeyTagRole).toLongLong());
        // The automatic value is a marker and not a colour to paint. The swatch shows what it
        // stands for in the drawing palette: the automatic text colour for fonts, the page
        // background for highlights.
        if (color == kAutoColorValue) {
          const TColorPalette& palette = ColorManager().DrawingPalette();
          color = palette.Color(kind == kHotKeyFontColor ? kColorAutoText : kColorPageBackground);
        }
        // The silver rectangle shows as a border one pixel wide, since the colour is filled one
        // pixel further in. A row 32 high gives a swatch of 32x28 with 30x26 of colour.
        const QRect swatch(row.left() + 4, row.top() + 2, row.height(), row.height() - 4);
        painter->fillRect(swatch, ToQColor(kHotKeysSilver));
        painter->fillRect(swatch.adjusted(1, 1, -1, -1), ToQColor(color));
        painter->drawText(row.adjusted(ScaleByUIFont(38), 0, 0, 0),
                          Qt::AlignLeft | Qt::AlignVCenter, text);
        break;
      }
      default: {
        const int glyphSize = CommandBarMetrics().glyphSize;
        const QRect square(row.left(), row.top() + (row.height() - glyphSize) / 2, glyphSize,
                           glyphSize);
        const QImage glyph =
            CommandGlyphBitmap(static_cast<std::int32_t>(index.data(kHotKeyTagRole).toLongLong()));
        // A command without a glyph keeps the empty square, so that the captions still line up.
        if (!glyph.isNull()) painter->drawImage(square.topLeft(), glyph);
        const QRect caption = row.adjusted(glyphSize + 7, 0, 0, 0);
        painter->drawText(caption, Qt::AlignLeft | Qt::AlignVCenter,
                          metrics.elidedText(text, Qt::ElideRight, caption.width()));
        break;
      }
    }
    painter->restore();
  }

 private:
  int itemHeight_;
};

// A row of the Assigned Hot Keys list: the key at the left margin, the name
// at the column of the "Commands:" label; the user's keys in bold.
class TAssignedRowDelegate final : public QStyledItemDelegate {
 public:
  TAssignedRowDelegate(int nameColumn, QObject* parent)
      : QStyledItemDelegate(parent), nameColumn_(nameColumn) {}

  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
    return QSize(1, ScaleByUIFont(15));
  }

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    painter->save();
    PaintItemBackground(*painter, option);
    QFont font = option.font;
    // The tag is 1 for a key the user assigned and 0 for a built-in one, as set when
    // TAssignedHotKeysForm fills its list.
    font.setBold(index.data(kHotKeyTagRole).toLongLong() == 1);
    painter->setFont(font);
    const QString text = index.data().toString();
    // AssignedHotKeyRows joins key and name with a tab. The text is split there and drawn in two
    // columns, and the tab itself is not drawn.
    const qsizetype tab = text.indexOf(u'\t');
    const QRect row = option.rect.adjusted(2, 0, 0, 0);
    painter->drawText(row, Qt::AlignLeft | Qt::AlignVCenter, text.left(tab));
    painter->drawText(row.adjusted(nameColumn_, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                      text.mid(tab + 1));
    painter->restore();
  }

 private:
  int nameColumn_;
};

// Returns the label because the Assigned Hot Keys window needs the positions of two of them to
// find its name column.
QLabel* PlaceHotKeyLabel(QWidget* form, const QString& caption, QWidget* buddy, int x, int y) {
  auto* label = new QLabel(caption, form);
  label->setBuddy(buddy);
  label->move(x, y);
  label->adjustSize();
  return label;
}

}  // namespace

// ---- THotKeysForm ----

THotKeysForm::THotKeysForm(QWidget* parent)
    : TStdDlgForm(parent),
      categories_(new QListWidget(this)),
      commands_(new QListWidget(this)),
      assigned_(new QListWidget(this)),
      original_(new QListWidget(this)),
      hotKey_(new THotKeyBox(this)),
      remove_(new QPushButton(QStringLiteral("Remove"), this)),
      choose_(new QPushButton(QStringLiteral("..."), this)),
      assign_(new QPushButton(QStringLiteral("Assign"), this)),
      restore_(new QPushButton(QStringLiteral("Restore Original Hot Keys"), this)),
      restoreAll_(new QPushButton(QStringLiteral("Restore All..."), this)),
      showAll_(new QPushButton(QStringLiteral("Show All Assigned Hot Keys..."), this)) {
  setWindowTitle(QStringLiteral("Hot Keys"));
  SetHelpTopic(kHotKeysHelpTopic);
  const auto s = [](int n) { return ScaleByUIFont(n); };
  const int row = s(14);
  // A command row is 16/7 of a category row, so seven of them are as high as sixteen categories:
  // with a row of 14, 7 x 32 = 16 x 14 = 224. Whole division can make the command list a little
  // shorter at other scales, which is why the layout below starts from the lower of the two
  // bottoms.
  const int itemHeight = 16 * row / 7;
  // The frame takes its width at both the top and the bottom. Without this allowance the last row
  // would be cut.
  const int border = 2 * categories_->frameWidth();

  PlaceHotKeyLabel(this, QStringLiteral("Categories:"), categories_, s(9), s(9));
  categories_->setGeometry(s(9), s(26), s(154), 16 * row + border);
  categories_->setItemDelegate(new THotKeyCategoryDelegate(row, categories_));
  PlaceHotKeyLabel(this, QStringLiteral("Commands:"), commands_, s(175), s(9));
  commands_->setGeometry(s(175), s(26), s(321), 7 * itemHeight + border);
  commands_->setItemDelegate(new THotKeyItemDelegate(itemHeight, commands_));
  // Qt reports itemEntered on plain hovering only with mouse tracking on, and the hint for cut
  // captions depends on that signal.
  commands_->setMouseTracking(true);
  commands_->setUniformItemSizes(true);

  const int lower = std::max(categories_->geometry().bottom(), commands_->geometry().bottom());
  const int labelY = lower + s(4);
  const int listY = labelY + s(17);
  const int listHeight = s(50);
  const int buttonY = listY + listHeight + s(1);
  const int buttonHeight = s(21);
  PlaceHotKeyLabel(this, QStringLiteral("Assigned hot keys:"), assigned_, s(9), labelY);
  assigned_->setGeometry(s(9), listY, s(154), listHeight);
  remove_->setGeometry(s(9), buttonY, s(154), buttonHeight);
  PlaceHotKeyLabel(this, QStringLiteral("New hot key:"), hotKey_, s(175), labelY);
  hotKey_->setGeometry(s(175), listY, s(131), buttonHeight);
  choose_->setGeometry(s(309), listY, s(21), buttonHeight);
  choose_->setToolTip(HotKeysQString(UiText(kTxtChooseListUnusedHotKeys)));
  assign_->setGeometry(s(175), buttonY, s(155), buttonHeight);
  PlaceHotKeyLabel(this, QStringLiteral("Original hot keys:"), original_, s(342), labelY);
  original_->setGeometry(s(342), listY, s(154), listHeight);
  // This list is for reading only. CommandClicked fills it but does not enable it.
  SetHotKeyListUsable(*original_, false);
  restore_->setGeometry(s(342), buttonY, s(154), buttonHeight);

  TDlgButtons& buttons = Buttons();
  buttons.buttonSet = TDlgButtons::kSetOK | TDlgButtons::kSetCancel;
  // The base constructor has already built a button row. It is built again for OK and Cancel
  // before its height and margin are used in the layout below.
  buttons.ScaleAndBuild();
  const int bottomY = buttonY + buttonHeight + s(20);
  restoreAll_->setGeometry(s(9), bottomY, s(80), buttons.buttonHeight);
  showAll_->setGeometry(s(102), bottomY, s(163), buttons.buttonHeight);
  setFixedSize(s(505), bottomY + buttons.buttonHeight + buttons.bottomMargin);

  // A changed key affects only whether it can be assigned, so the lists are not reloaded.
  hotKey_->onChange = [this] { UpdateAssignButton(); };
  connect(categories_, &QListWidget::currentRowChanged, this, [this] { CategoryClicked(); });
  connect(commands_, &QListWidget::currentRowChanged, this, [this] { CommandClicked(); });
  connect(commands_, &QListWidget::itemEntered, this, [this](QListWidgetItem* item) {
    // A caption cut short shows in full as the list's hint.
    const int room = commands_->viewport()->width();
    // The delegate starts a caption at the glyph size plus 7. With 11 here the hint appears up to
    // 4 pixels before the caption is really cut. An empty hint removes the one left by the
    // previous row.
    const int needed = commands_->fontMetrics().horizontalAdvance(item->text()) +
                       CommandBarMetrics().glyphSize + 11;
    commands_->setToolTip(needed > room ? item->text() : QString());
  });
  connect(choose_, &QPushButton::clicked, this, [this] { Choose(); });
  connect(assign_, &QPushButton::clicked, this, [this] { Assign(); });
  connect(remove_, &QPushButton::clicked, this, [this] { Remove(); });
  connect(restore_, &QPushButton::clicked, this, [this] { Restore(); });
  connect(restoreAll_, &QPushButton::clicked, this, [this] { RestoreAll(); });
  connect(showAll_, &QPushButton::clicked, this, [this] { ShowAssignedHotKeys(this); });

  FillCategories();
  categories_->setCurrentRow(0);
  // The direct call fills the lists even if row 0 was current already and no signal came. Running
  // twice does no harm, since the command list is cleared each time.
  CategoryClicked();
}

void THotKeysForm::FillCategories() {
  for (int toolbar = 0; toolbar <= kHotKeysLastToolbar; ++toolbar) {
    if (toolbar >= kHotKeysFirstCustomBar && toolbar <= kHotKeysLastCustomBar) continue;
    QString name = HotKeysQString(UiText(ToolbarNameText(toolbar)));
    // A name with a line break in it would not fit its single row.
    name.replace(u'\r', u' ');
    AddHotKeyItem(*categories_, name, toolbar);
  }
  // Of the toolbars 0 to 30 the three custom ones are left out, so 28 rows come before and this
  // index is 28.
  allCommandsIndex_ = categories_->count();
  AddHotKeyItem(*categories_, QStringLiteral("All Commands"), kHotKeyCategoryAllCommands);
  AddHotKeyItem(*categories_, QStringLiteral("Fonts"), kHotKeyCategoryFonts);
  AddHotKeyItem(*categories_, QStringLiteral("Font Sizes"), kHotKeyCategoryFontSizes);
  AddHotKeyItem(*categories_, QStringLiteral("Font Colors"), kHotKeyCategoryFontColors);
  AddHotKeyItem(*categories_, QStringLiteral("Highlight Colors"), kHotKeyCategoryHighlightColors);
}

// Maps a negative category tag to its value kind: -1 becomes 0 and -3 becomes 2. Toolbar tags are
// not negative and give -1, which the other methods take to mean that the rows are commands.
int THotKeysForm::ValueKind() const {
  const auto tag = static_cast<int>(HotKeyTagOf(categories_->currentItem()));
  return tag < 0 ? -1 - tag : -1;
}

std::string THotKeysForm::SelectedValue() const {
  const QListWidgetItem* item = commands_->currentItem();
  if (!item) return std::string();
  // Font rows all have the tag 0, so only their text tells them apart.
  if (ValueKind() == kHotKeyFont) return item->text().toStdString();
  // Colours are kept as the signed 32-bit numbers the settings hold.
  return std::to_string(static_cast<std::int32_t>(static_cast<std::uint32_t>(HotKeyTagOf(item))));
}

std::int32_t THotKeysForm::SelectedCommand() const {
  return static_cast<std::int32_t>(HotKeyTagOf(commands_->currentItem()));
}

// Names the selected row for messages. It needs a current row: without one SelectedValue is empty,
// and stoll throws on empty text for a size or colour. Assign checks this before calling.
std::string THotKeysForm::TargetName() const {
  const int kind = ValueKind();
  if (kind < 0) return GetCommandManager().GetCaption(SelectedCommand());
  TCommandValue value;
  if (kind == kHotKeyFont) {
    value.text = Utf8ToUtf16(SelectedValue());
  } else {
    value.number = static_cast<std::int32_t>(std::stoll(SelectedValue()));
  }
  return FormatValueCaption(kind, value);
}

bool THotKeysForm::Select(int category, std::int64_t item, const QString& font) {
  for (int i = 0; i < categories_->count(); ++i) {
    if (HotKeyTagOf(categories_->item(i)) != category) continue;
    // Changing the row signals CategoryClicked, which refills the command list before the loop
    // below searches it. If the category was current already there is no signal, but the list then
    // holds its rows.
    categories_->setCurrentRow(i);
    for (int j = 0; j < commands_->count(); ++j) {
      const QListWidgetItem* entry = commands_->item(j);
      // Fonts are compared by name because their tags are all 0, and everything else by tag.
      if (category == kHotKeyCategoryFonts ? entry->text() == font : HotKeyTagOf(entry) == item) {
        commands_->setCurrentRow(j);
        return true;
      }
    }
    // The category exists but the item does not. The category stays selected, with the first of
    // its rows current.
    return false;
  }
  return false;
}

void THotKeysForm::CategoryClicked() {
  const QListWidgetItem* category = categories_->currentItem();
  if (!category) return;
  const int tag = static_cast<int>(HotKeyTagOf(category));
  const int kind = ValueKind();
  // The cast relies on the delegate the constructor installed. The kind is set before the rows are
  // replaced, so they are drawn by the right rules.
  static_cast<THotKeyItemDelegate*>(commands_->itemDelegate())->kind = kind;
  // Clearing the list and choosing a row would each signal CommandClicked, the first with no row
  // current. The signals stay blocked until the end of the method, and one direct call there does
  // the work.
  const QSignalBlocker quiet(commands_);
  commands_->clear();
  switch (kind) {
    case kHotKeyFont:
      for (const TRegFont* font : FontManager().GetFontNames())
        AddHotKeyItem(*commands_, QString::fromStdU16String(font->name), 0);
      break;
    case kHotKeyFontSize:
      // The tag keeps the half-points while the text shows points: 21 is listed as "10.5 pt".
      for (std::int32_t size : GetConfigMan().Options().general.fontSizes)
        AddHotKeyItem(*commands_, HotKeysQString(HotKeyHalfPoints(size) + " pt"), size);
      break;
    case kHotKeyFontColor:
    case kHotKeyHighlight: {
      // The first row stands for no particular colour: automatic for text, "(None)" for a
      // highlight. Both carry the same marker value, which the delegate replaces when it paints
      // the swatch.
      AddHotKeyItem(
          *commands_,
          HotKeysQString(kind == kHotKeyFontColor ? UiText(kTxtAuto) : UiText(kTxtNoneInParens)),
          kAutoColorValue);
      const std::vector<TColor>& colors = UserColorPalette();
      // Entry 0 of the palette is left out. With fewer than two entries only the row added above
      // remains.
      for (std::size_t i = 1; i < colors.size(); ++i)
        AddHotKeyItem(*commands_, HotKeysQString(ColorManager().ColorName(colors[i])), colors[i]);
      break;
    }
    default: {
      std::vector<TListedCommand> listed;
      // Each toolbar is one bit of the mask, so toolbar 3 asks for 1 << 3 = 8. All Commands sets
      // every bit.
      ListToolbarCommands(listed, tag == kHotKeyCategoryAllCommands ? ~0u : 1u << tag);
      if (tag == kHotKeyCategoryAllCommands) {
        // Only the combined list is sorted, while a single toolbar keeps the order it was listed
        // in. The sort is stable, so commands whose captions differ at most in case keep their
        // order too.
        std::stable_sort(listed.begin(), listed.end(), [](const auto& a, const auto& b) {
          return QString::compare(HotKeysQString(a.caption), HotKeysQString(b.caption),
                                  Qt::CaseInsensitive) < 0;
        });
      }
      for (const TListedCommand& command : listed) {
        if (command.command > kHotKeysLastCommand) continue;
        AddHotKeyItem(*commands_, HotKeysQString(command.caption), command.command);
      }
      break;
    }
  }
  if (commands_->count() > 0) commands_->setCurrentRow(0);
  commands_->setEnabled(commands_->count() > 0);
  // Called for an empty list as well, where it clears the key lists and disables the buttons that
  // belong to a row.
  CommandClicked();
}

// Brings the lower half of the dialog in line with the selected row. Every change of a key ends
// here, so currentKeys_ is always read back from the manager and not adjusted by hand.
void THotKeysForm::CommandClicked() {
  THotKeyManager& manager = GetHotKeyManager();
  const bool selected = commands_->currentItem() != nullptr;
  std::vector<THotKey> builtin;
  currentKeys_.clear();
  if (selected && ValueKind() >= 0) {
    int line = -1;
    // A value has at most one key here and no built-in ones. The list of originals therefore stays
    // empty, and Restore is offered exactly when the value has a key.
    const THotKey key = manager.FindComplexCommand(ValueKind(), SelectedValue(), line);
    if (key != 0) currentKeys_.push_back(key);
  } else if (selected) {
    currentKeys_ = manager.KeysOfCommand(SelectedCommand());
    builtin = manager.BuiltinKeysOfCommand(SelectedCommand());
  }
  ShowHotKeyList(*assigned_, currentKeys_);
  ShowHotKeyList(*original_, builtin);
  const bool hasKeys = !currentKeys_.empty();
  SetHotKeyListUsable(*assigned_, hasKeys);
  // Clearing the list lost its current row, and Remove works on the current one, so the first key
  // is chosen.
  if (hasKeys && assigned_->currentRow() < 0) assigned_->setCurrentRow(0);
  remove_->setEnabled(hasKeys);
  hotKey_->setEnabled(selected);
  choose_->setEnabled(selected);
  // The vectors are compared with their order, so the same keys in another order also count as a
  // change.
  restore_->setEnabled(selected && currentKeys_ != builtin);
  hotKey_->Clear();
  // The key box was just cleared, so Assign ends up disabled until a new key is entered.
  UpdateAssignButton();
}

void THotKeysForm::UpdateAssignButton() {
  const THotKey key = hotKey_->Key();
  bool enabled = key != 0 && commands_->currentItem() != nullptr;
  // A key the command already has cannot be assigned again. Values skip this test. CheckInput
  // relies on the resulting button state to tell that a key was entered but not assigned.
  if (enabled && ValueKind() < 0)
    enabled = std::find(currentKeys_.begin(), currentKeys_.end(), key) == currentKeys_.end();
  assign_->setEnabled(enabled);
}

namespace {

// Holds the dialog that Choose prefers. While it is empty, Choose offers a plain list of free
// keys.
std::function<bool(THotKey&, bool)>& InstalledChooseHotKeyDialog() {
  static std::function<bool(THotKey&, bool)> dialog;
  return dialog;
}

}  // namespace

void SetChooseHotKeyDialog(std::function<bool(THotKey& key, bool withTwoStroke)> dialog) {
  InstalledChooseHotKeyDialog() = std::move(dialog);
}

void THotKeysForm::Choose() {
  if (const auto& dialog = InstalledChooseHotKeyDialog()) {
    THotKey chosen = 0;
    // A dialog that was dismissed leaves the key box as it was.
    if (!dialog(chosen, true)) return;
    hotKey_->SetKey(chosen);
    UpdateAssignButton();
    return;
  }
  std::vector<THotKey> free;
  GetHotKeyManager().ListFreeKeys(free, true);
  std::vector<std::u16string> texts;
  // The texts are built in the order of the free keys, so the index chosen in the list picks the
  // key directly.
  for (THotKey key : free) texts.push_back(Utf8ToUtf16(HotKeyToText(key)));
  const int chosen = ListChoiceDialog("Choose Hot Key", texts, 0, 0);
  // A negative index means that nothing was chosen. The upper bound also covers an empty list.
  if (chosen < 0 || chosen >= static_cast<int>(free.size())) return;
  hotKey_->SetKey(free[static_cast<std::size_t>(chosen)]);
  UpdateAssignButton();
}

// Gives the entered key to the selected row. All refusals and the question come before the first
// change, so leaving early keeps the manager as it was.
void THotKeysForm::Assign() {
  const THotKey key = hotKey_->Key();
  if (key == 0 || !commands_->currentItem()) return;
  THotKeyManager& manager = GetHotKeyManager();
  const int kind = ValueKind();
  const std::string target = TargetName();
  const std::string keyText = HotKeyToText(key);
  const auto inform = [](const std::string& text) {
    UserInterface().MessageBox(text, TMsgKind::kInformation, kBtnOK);
  };
  if (HotKeySecond(key) != 0 && kind < 0 && SelectedCommand() == kHotKeysGlobalCommand) {
    // The desktop registers one stroke only.
    std::string prefixes;
    for (THotKey prefix : manager.BuiltinKeysOfCommand(0)) {
      if (!prefixes.empty()) prefixes += "\r";
      prefixes += HotKeyToText(prefix);
    }
    inform(FormatUiText(kTxtCommandCannotAssociatedHotKey, target, prefixes));
    return;
  }
  if (IsReservedHotKey(key)) {
    inform(FormatUiText(kTxtHotKeyReservedChooseAnother, keyText));
    return;
  }
  const THotKeyOwner owner = manager.OwnerOfKey(key);
  // A key has one owner at a time. Once the user agrees, it is taken from the old owner before it
  // is added to the new one, and any answer but Yes leaves both alone.
  if (owner.kind != THotKeyOwner::kNone) {
    const std::string question = FormatUiText(kTxtHotKeyAlreadyAssignedCommandReassign, keyText,
                                              manager.OwnerName(owner), target);
    if (UserInterface().MessageBox(question, TMsgKind::kConfirmation, kBtnYes | kBtnNo) !=
        kResultYes)
      return;
    manager.TakeKeyFrom(owner, key);
  }
  if (kind >= 0) {
    // A value has one key: its old line goes.
    const std::string value = SelectedValue();
    // The line is looked up only now, after a key may have been taken away, so the index fits the
    // list as it is at this moment. It stays -1 if the value has no line yet.
    int line = -1;
    manager.FindComplexCommand(kind, value, line);
    if (line >= 0)
      manager.complexCommands[kind].erase(manager.complexCommands[kind].begin() + line);
    manager.AddComplexCommand(kind, value, key);
  } else {
    // A command may have several keys, so this one joins those it already has.
    manager.AddKey(SelectedCommand(), key);
  }
  CommandClicked();
}

void THotKeysForm::Remove() {
  // A value has no built-in key to go back to, so removing its key and restoring it are the same.
  if (ValueKind() >= 0) {
    Restore();
    return;
  }
  const QListWidgetItem* item = assigned_->currentItem();
  // The "(None)" row can be current too, but its tag 0 is not a key. An empty currentKeys_ tells
  // that case.
  if (!item || currentKeys_.empty()) return;
  GetHotKeyManager().RemoveKey(SelectedCommand(), static_cast<THotKey>(HotKeyTagOf(item)));
  CommandClicked();
}

// Puts the selected row back to its original keys. For a value that means dropping its line, for a
// command taking its built-in keys back and then deleting its override.
void THotKeysForm::Restore() {
  if (!commands_->currentItem()) return;
  THotKeyManager& manager = GetHotKeyManager();
  const int kind = ValueKind();
  if (kind >= 0) {
    int line = -1;
    manager.FindComplexCommand(kind, SelectedValue(), line);
    if (line >= 0)
      manager.complexCommands[kind].erase(manager.complexCommands[kind].begin() + line);
  } else {
    // The built-in keys come back from whichever command holds them now;
    // a value, symbol or palette entry keeps a key given to it.
    const std::int32_t command = SelectedCommand();
    for (THotKey key : manager.BuiltinKeysOfCommand(command)) {
      const std::int32_t holder = manager.CommandOfKey(key);
      // -1 means that no command holds the key. If command 20 was given a built-in key of command
      // 10, restoring 10 takes the key from 20 first, so that the two do not share it afterwards.
      if (holder != -1 && holder != command) manager.RemoveKey(holder, key);
    }
    manager.DeleteOverride(command);
  }
  CommandClicked();
}

void THotKeysForm::RestoreAll() {
  if (UserInterface().MessageBox(UiText(kTxtWantRestoreOriginalHotKeys), TMsgKind::kConfirmation,
                                 kBtnYes | kBtnNo) != kResultYes)
    return;
  // This takes effect in the manager at once, but closing the dialog with Cancel still brings the
  // user's keys back from the snapshot.
  GetHotKeyManager().RestoreAllBuiltinKeys();
  CommandClicked();
}

void THotKeysForm::CheckInput(QObject* sender) {
  TStdDlgForm::CheckInput(sender);
  // The base has by now turned a sender that is not a button into OK. Cancel leaves here without a
  // question, as does OK when no entered key is waiting to be assigned.
  if (ModalResult() != kModalOK || !assign_->isEnabled()) return;
  const QListWidgetItem* item = commands_->currentItem();
  const std::string question =
      FormatUiText(kTxtSureWantCloseDialogWithout, HotKeyToText(hotKey_->Key()),
                   item ? item->text().toStdString() : std::string());
  if (UserInterface().MessageBox(question, TMsgKind::kConfirmation, kBtnYes | kBtnNo) != kResultYes)
    SetModalResult(kModalNone);
}

// ---- The Assigned Hot Keys list ----

std::vector<TAssignedHotKeyRow> AssignedHotKeyRows() {
  const THotKeyManager& manager = GetHotKeyManager();
  std::vector<TAssignedHotKeyRow> rows;
  std::set<std::string> seen;
  const auto add = [&](THotKey key, const std::string& name, bool users) {
    std::string text = HotKeyToText(key) + "\t" + name;
    // A command can be on several toolbars and would then be listed once for each. Rows with the
    // same text are kept only the first time, with the mark that came with it.
    if (seen.insert(text).second) rows.push_back({std::move(text), users});
  };
  for (int toolbar = 0; toolbar < kCatalogueToolbars; ++toolbar) {
    for (const std::int32_t command : ToolbarCommands(toolbar)) {
      const std::vector<THotKey> keys = manager.KeysOfCommand(command);
      if (keys.empty()) continue;
      const std::vector<THotKey> builtin = manager.BuiltinKeysOfCommand(command);
      const std::string caption = GetCommandManager().GetCaption(command);
      for (auto key = keys.rbegin(); key != keys.rend(); ++key)
        add(*key, caption, std::find(builtin.begin(), builtin.end(), *key) == builtin.end());
    }
  }
  for (const auto& [key, owner] : manager.ValueAndSymbolKeys())
    add(key, manager.OwnerName(owner), true);
  if (const IFormatPalette* palette = InstalledFormatPalette()) {
    // Palette entries count from 1, and an entry with key 0 has none. Without an installed palette
    // this part is skipped.
    for (int entry = palette->EntryCount(); entry >= 1; --entry) {
      const THotKey key = palette->EntryHotKey(entry);
      if (key == 0) continue;
      THotKeyOwner owner;
      owner.kind = THotKeyOwner::kPaletteEntry;
      owner.index = entry;
      add(key, manager.OwnerName(owner), true);
    }
  }
  // The key comes first in the text, so the rows are ordered by key name and, for equal keys, by
  // what they do.
  std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
    return QString::compare(HotKeysQString(a.text), HotKeysQString(b.text), Qt::CaseInsensitive) <
           0;
  });
  return rows;
}

TAssignedHotKeysForm::TAssignedHotKeysForm(QWidget* parent)
    : TFormEx(parent),
      list_(new QListWidget(this)),
      copy_(new QPushButton(QStringLiteral("&Copy To Clipboard"), this)),
      close_(new QPushButton(QStringLiteral("Close"), this)) {
  setWindowTitle(QStringLiteral("Assigned Hot Keys"));
  const auto s = [](int n) { return ScaleByUIFont(n); };
  QLabel* keys = PlaceHotKeyLabel(this, QStringLiteral("Hot keys:"), list_, s(10), s(10));
  QLabel* commands = PlaceHotKeyLabel(this, QStringLiteral("Commands:"), list_, s(180), s(10));
  list_->setGeometry(s(10), s(29), s(507), s(289));
  // Rows start at the list's left edge, below the first label, so the distance between the labels
  // puts each name under "Commands:".
  list_->setItemDelegate(new TAssignedRowDelegate(commands->x() - keys->x(), list_));
  const int buttonY = list_->geometry().bottom() + s(12);
  copy_->setGeometry(s(10), buttonY, s(130), s(23));
  close_->setGeometry(s(517) - s(75), buttonY, s(75), s(23));
  close_->setDefault(true);
  setFixedSize(s(528), s(362));
  // The rows are read once, when the window is made. Keys changed later show only in a new window.
  for (const TAssignedHotKeyRow& row : AssignedHotKeyRows())
    AddHotKeyItem(*list_, HotKeysQString(row.text), row.users ? 1 : 0);
  connect(copy_, &QPushButton::clicked, this, [this] { CopyRows(); });
  connect(close_, &QPushButton::clicked, this, [this] { done(kModalOK); });
}

void TAssignedHotKeysForm::CopyRows() {
  std::u16string text;
  // The tab between key and name is kept, so the text pastes as two columns. Every row ends with a
  // line break, the last one too.
  for (int i = 0; i < list_->count(); ++i) text += list_->item(i)->text().toStdU16String() + u"\n";
  ClipboardManager().SetText(text);
}

void ShowAssignedHotKeys(QWidget* parent) {
  TAssignedHotKeysForm form(parent);
  form.exec();
}

// Runs the dialog around a snapshot of all keys, since the form changes the manager while it is
// open. `run` takes the place of exec() when given, and its return value counts as the modal
// result. True means that the changes were kept.
bool ShowHotKeysDialog(QWidget* parent, const std::function<int(THotKeysForm&)>& run) {
  THotKeyManager& manager = GetHotKeyManager();
  // The global keys stay unregistered while they can be edited, and both ways out register them
  // again.
  manager.UnregisterGlobalKeys();
  const THotKeySnapshot snapshot = manager.TakeSnapshot();
  int result = kModalCancel;
  {
    // The block destroys the form before the keys are put back, so no open list shows keys that
    // have since changed.
    THotKeysForm form(parent);
    result = run ? run(form) : form.exec();
  }
  const bool ok = result == kModalOK;
  if (ok) {
    CommandContext().RequestUiUpdate();
  } else {
    // Any result but OK comes here, so Esc and the title bar undo everything, including Restore
    // All.
    manager.PutBack(snapshot);
  }
  // Must follow PutBack, so that the keys registered are the ones finally in force.
  RegisterProgramGlobalKeys();
  return ok;
}

}  // namespace qm
