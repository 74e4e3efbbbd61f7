// The word-completion popup and its companion button.
#include "ui/windows/VededOrarPopup.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPointer>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QScreen>
#include <QScrollBar>
#include <QToolButton>

#include <algorithm>

#include "core/Fonts.h"
#include "core/FormatTypes.h"
#include "core/TextLocalization.h"
#include "core/text/Unicode.h"
#include "document/Document.h"
#include "document/Paragraph.h"
#include "language/VededOrarCompletion.h"
#include "layout/LayoutUnits.h"
#include "layout/SelectionFormats.h"
#include "platform/gui/KeyCodes.h"
#include "resources/UiTexts.h"
#include "ui/commands/CommandContext.h"
#include "ui/commands/CommandManager.h"
#include "ui/controls/ItemBackground.h"
#include "ui/input/TypingPopups.h"
#include "ui/windows/DocumentWindow.h"

namespace qm {
namespace {

// Used for the indent in the delegate, for the width in SetEntries and for the shift in
// PlaceVededOrarPopup. The three belong together: they put an entry's text about under the start
// of the typed word.
constexpr int kVededOrarMargin = 4;
constexpr std::int32_t kCmdVededOrarOptions = 863;
constexpr std::int32_t kSoundVededOrarShown = 2190;
constexpr std::int32_t kSoundVededOrarAccepted = 2200;
// Sizes below this many points are hard to read in a list.
constexpr int kMinimumListPoints = 8;

// Each entry: its text one margin in from the left, clipped to its row, in
// the list's colours (the highlight's for the chosen one).
class TVededOrarItemDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    // The painter is shared by all rows, so the font and the clipping set here are undone at the
    // end.
    painter->save();
    PaintItemBackground(*painter, option);
    painter->setFont(option.font);
    painter->setClipRect(option.rect);
    painter->drawText(option.rect.adjusted(kVededOrarMargin, 0, 0, 0),
                      Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      index.data(Qt::DisplayRole).toString());
    painter->restore();
  }
};

// Never activated, never focused: typing goes on in the document.
void MakeVededOrarPassive(QWidget& window) {
  // The attribute keeps show() from activating the window, the focus policy keeps clicks and Tab
  // from focusing it.
  window.setAttribute(Qt::WA_ShowWithoutActivating);
  window.setFocusPolicy(Qt::NoFocus);
}

constexpr Qt::WindowFlags kVededOrarWindowFlags =
    Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus;

// The windows live to the end of the program; they are never deleted after
// the application object, whose end may come first.
struct TVededOrarPopupState {
  // A QPointer turns null by itself when its window is deleted, which is why the functions below
  // test it before use.
  QPointer<TVededOrarForm> form;
  QPointer<TCustomizeVededOrarForm> companion;
  // Set by ShowVededOrar and cleared by HideVededOrar; it decides about the sound, the kept
  // position and whether keys go to the popup.
  bool shown = false;
  bool reversed = false;
  // The completion taken last, highlighted again when offered again.
  std::u16string chosen;
};

TVededOrarPopupState& VededOrarPopupState() {
  static TVededOrarPopupState state;
  return state;
}

// The list font: the caret's font, bold and italic, at its zoomed size.
QFont VededOrarListFont(TDoc& document) {
  // Character sizes are in half points, so a zoomed size of 24 gives 12 points, and 14 gives 7,
  // which is raised to 8. A size of zero or less counts as 20, that is 10 points. Without a
  // registered font the application's family stays.
  const TFontFormat format =
      CharFormatAtParOffset(document, document.Caret.paragraph, document.Caret.offset);
  QFont font = QApplication::font();
  if (const TRegFont* registered = RegFontByRef(format[kCharFont]))
    font.setFamily(QString::fromStdU16String(registered->name));
  const std::int32_t halfPoints = format[kCharSize] > 0 ? format[kCharSize] : 20;
  font.setPointSize(std::max(kMinimumListPoints, ApplyZoom(document, halfPoints) / 2));
  font.setBold(format[kCharBold] != 0);
  font.setItalic(format[kCharItalic] != 0);
  return font;
}

// screenAt gives null for a point outside all screens; then the primary screen is taken, and a
// fixed rectangle when there is no screen at all.
QRect VededOrarWorkArea(const QPoint& point) {
  const QScreen* screen = QGuiApplication::screenAt(point);
  if (!screen) screen = QGuiApplication::primaryScreen();
  return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

// The companion sits at the popup's right edge, its bottom aligned with the
// popup's; at its left edge when the work area has no room on the right.
void PlaceVededOrarCompanion(const QRect& popup, const QRect& workArea) {
  // ShowVededOrar has created the companion before this runs. QRect::right() is the last pixel
  // inside, hence the + 1. With a work area 1920 wide, a popup from 1710 to 1909 and a companion
  // 24 wide, 1910 + 24 exceeds 1920, so the companion goes to 1710 - 24 = 1686.
  TCustomizeVededOrarForm& companion = *VededOrarPopupState().companion;
  companion.adjustSize();
  int left = popup.right() + 1;
  if (left + companion.width() > workArea.right() + 1) left = popup.left() - companion.width();
  companion.move(left, popup.bottom() + 1 - companion.height());
  companion.show();
}

}  // namespace

// Pure arithmetic on global coordinates, without touching a window. The popup goes under the caret
// line, or above it when its bottom would leave the work area. For a line from 700 to 719, a
// height of 400 and a work area 1040 high, 720 + 400 is too much, so the top becomes 700 - 400 =
// 300.
TVededOrarPlacement PlaceVededOrarPopup(const QRect& caretLine, int typedWidth, QSize size,
                                        const QRect& workArea,
                                        const std::optional<QPoint>& shownAt) {
  TVededOrarPlacement placement;
  int top = caretLine.bottom() + 1;
  if (top + size.height() > workArea.bottom() + 1) {
    top = caretLine.top() - size.height();
    placement.above = true;
  }
  // Goes back from the caret by the typed text and the margin: a caret at 500 with 30 pixels typed
  // gives 466. The left limit is applied after the right one, so a popup wider than the work area
  // still shows the start of its entries.
  int left = caretLine.left() - typedWidth - kVededOrarMargin;
  left = std::min(left, workArea.right() + 1 - size.width());
  left = std::max(left, workArea.left());
  // While the top stays the same, a popup already further left keeps its place, so it does not
  // jump to the right as typing changes its width.
  if (shownAt && shownAt->y() == top && shownAt->x() < left) left = shownAt->x();
  placement.topLeft = QPoint(left, top);
  return placement;
}

TVededOrarForm::TVededOrarForm() : QFrame(nullptr, kVededOrarWindowFlags), list_(new QListWidget(this)) {
  MakeVededOrarPassive(*this);
  setFrameShape(QFrame::Box);
  setLineWidth(1);
  list_->setFrameShape(QFrame::NoFrame);
  list_->setFocusPolicy(Qt::NoFocus);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Lets the list measure one row for all; it holds because SetEntries gives each item the same
  // height.
  list_->setUniformItemSizes(true);
  list_->setItemDelegate(new TVededOrarItemDelegate(list_));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(1, 1, 1, 1);
  layout->addWidget(list_);
  // A double click takes the entry, as Enter does.
  QObject::connect(list_, &QListWidget::itemDoubleClicked, list_,
                   [](QListWidgetItem*) { VededOrarPopupKey(platform::kVkReturn); });
}

// Replaces all entries and fixes the size of the window, which the placement then relies on. The
// selection is lost with the old entries, so Select has to follow.
void TVededOrarForm::SetEntries(const std::vector<std::u16string>& texts, const QFont& font,
                                int workHeight) {
  list_->clear();
  list_->setFont(font);
  const QFontMetrics metrics(font);
  const int itemHeight = metrics.height();
  int widest = 0;
  for (const std::u16string& text : texts) {
    auto* item = new QListWidgetItem(QString::fromStdU16String(text), list_);
    item->setSizeHint(QSize(0, itemHeight));
    widest = std::max(widest, metrics.horizontalAdvance(item->text()));
  }
  const int count = static_cast<int>(texts.size());
  // The rows take at most two fifths of the work area's height. With 1000 pixels and rows of 20,
  // that is 400 / 20 = 20 rows: 30 entries get a scroll bar, 5 entries get 5 rows. At least one
  // row remains even for an empty list.
  const int rows = std::max(1, std::min(count, workHeight * 2 / 5 / std::max(1, itemHeight)));
  int width = widest + 2 * kVededOrarMargin + 2;
  if (rows < count) {
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    width += list_->verticalScrollBar()->sizeHint().width();
  } else {
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  }
  // The frame and the layout margin take one pixel each on every side, 4 in height. In width, 2 of
  // these are already counted above.
  setFixedSize(width + 2, rows * itemHeight + 4);
}

// Returns -1 when no row is chosen.
int TVededOrarForm::Selected() const { return list_->currentRow(); }
// A row out of range leaves the selection as it is.
void TVededOrarForm::Select(int row) {
  if (row >= 0 && row < list_->count()) list_->setCurrentRow(row);
}
int TVededOrarForm::Count() const { return list_->count(); }
std::u16string TVededOrarForm::Text(int row) const {
  const QListWidgetItem* item = list_->item(row);
  return item ? item->text().toStdU16String() : std::u16string();
}

bool TVededOrarForm::MoveSelection(int key) { return MovePopupHighlight(*list_, key); }

// Returns true for the movement keys, even when the highlight is already at the end and stays
// there; other keys and an empty list return false, so the caller can pass the key on.
bool MovePopupHighlight(QListWidget& list, int key) {
  const int count = list.count();
  if (count == 0) return false;
  // The inner maximum prevents a division by zero or a negative row height; the outer one makes a
  // page move at least one row.
  const int page = std::max(1, list.viewport()->height() / std::max(1, list.sizeHintForRow(0)));
  int row = std::max(0, list.currentRow());
  switch (key) {
    case platform::kVkUp: row -= 1; break;
    case platform::kVkDown: row += 1; break;
    case platform::kVkPrior: row -= page; break;
    case platform::kVkNext: row += page; break;
    case platform::kVkHome: row = 0; break;
    case platform::kVkEnd: row = count - 1; break;
    default: return false;
  }
  // The highlight stops at the ends and does not wrap: from row 3, a page of 5 up gives -2, which
  // becomes 0.
  list.setCurrentRow(std::clamp(row, 0, count - 1));
  return true;
}

TCustomizeVededOrarForm::TCustomizeVededOrarForm()
    : QFrame(nullptr, kVededOrarWindowFlags), button_(new QToolButton(this)) {
  MakeVededOrarPassive(*this);
  // Without this the palette's Window colour set below would not be painted behind the button.
  setAutoFillBackground(true);
  // The frame's colour around the button sets it apart from the list.
  QPalette colours = palette();
  colours.setColor(QPalette::Window, colours.color(QPalette::Mid));
  setPalette(colours);
  button_->setFocusPolicy(Qt::NoFocus);
  button_->setAutoRaise(true);
  button_->setText(QStringLiteral("\u2026"));
  button_->setToolTip(QString::fromStdString(UiText(kTxtHintVededOrarOptions)));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(1, 1, 1, 1);
  layout->addWidget(button_);
  // The popups are hidden before the command runs, so they do not stand over the window it opens.
  QObject::connect(button_, &QToolButton::clicked, button_, [] {
    HideTypingPopups();
    ExecuteCommand(kCmdVededOrarOptions);
  });
}

// Shows or refreshes the popup for the completions collected last. They must belong to this
// document and be ordered best first; without entries or a document window the popup is hidden
// instead.
void ShowVededOrar(TDoc& document) {
  TVededOrarState& completions = VededOrarState();
  TDocForm* window = DocFormOf(document);
  if (completions.completions.items.empty() || completions.document != &document || !window) {
    HideVededOrar();
    return;
  }
  TVededOrarPopupState& state = VededOrarPopupState();
  if (!state.form) {
    state.form = new TVededOrarForm();
    state.companion = new TCustomizeVededOrarForm();
  }
  const QRect caretLocal = window->CaretRect();
  const QRect caret(window->mapToGlobal(caretLocal.topLeft()), caretLocal.size());
  const QRect workArea = VededOrarWorkArea(caret.center());
  const QFont font = VededOrarListFont(document);
  std::vector<std::u16string> texts;
  for (const TVededOrarCandidate& item : completions.completions.items) texts.push_back(item.text);
  // The entries go in before the placement, which needs the size they give the form.
  state.form->SetEntries(texts, font, workArea.height());
  const TParText text = document.Par(completions.paragraph).GetText();
  // The start is limited to the text's length because substr throws beyond it. The view points
  // into text, which therefore has to stay alive until the width is measured.
  const std::u16string_view typed = text.View().substr(
      std::min(completions.completions.prefixStart, text.View().size()),
      completions.completions.prefixLength);
  const int typedWidth = QFontMetrics(font).horizontalAdvance(QString::fromStdU16String(std::u16string(typed)));
  std::optional<QPoint> shownAt;
  // The old position counts only while the popup is visible; after hiding, the next one is placed
  // afresh.
  if (state.shown) shownAt = state.form->pos();
  const TVededOrarPlacement placement =
      PlaceVededOrarPopup(caret, typedWidth, state.form->size(), workArea, shownAt);
  state.reversed = placement.above;
  if (placement.above) {
    // The best completion goes nearest the caret: at the bottom.
    std::reverse(completions.completions.items.begin(), completions.completions.items.end());
    // The stored items and the shown texts are reversed together, since VededOrarPopupKey passes
    // the row number on as the item's index. For a, b, c the list shows c, b, a, and row 2 is a in
    // both.
    std::reverse(texts.begin(), texts.end());
    state.form->SetEntries(texts, font, workArea.height());
  }
  // Without the completion taken last, the best one is highlighted: the last row above the caret
  // line, the first row below it.
  const auto chosen = std::find(texts.begin(), texts.end(), state.chosen);
  state.form->Select(chosen != texts.end() ? static_cast<int>(chosen - texts.begin())
                                           : (placement.above ? static_cast<int>(texts.size()) - 1 : 0));
  state.form->move(placement.topLeft);
  if (!state.shown) CommandContext().PlaySoundEvent(kSoundVededOrarShown);
  state.form->show();
  // Comes after the form's move, as the companion is aligned with its final rectangle.
  PlaceVededOrarCompanion(state.form->geometry(), workArea);
  state.shown = true;
}

// When nothing is shown it returns before clearing chosen. That keeps a completion remembered by
// VededOrarPopupKey after closing the popup until a later popup has been shown and hidden.
void HideVededOrar() {
  TVededOrarPopupState& state = VededOrarPopupState();
  if (!state.shown) return;
  state.shown = false;
  state.chosen.clear();
  if (state.form) state.form->hide();
  if (state.companion) state.companion->hide();
}

bool VededOrarShown() { return VededOrarPopupState().shown; }
// Null until the popup is shown for the first time.
TVededOrarForm* VededOrarForm() { return VededOrarPopupState().form; }
TCustomizeVededOrarForm* CustomizeVededOrarForm() { return VededOrarPopupState().companion; }

// Learns from the typed character first and collects afterwards, then shows or hides the popup by
// what was found.
void VededOrarAfterTyped(TDoc& document, char32_t character) {
  LearnVededOrarAfterTyped(document, character);
  CollectVededOrarWords(document);
  if (VededOrarState().completions.items.empty()) {
    HideVededOrar();
  } else {
    ShowVededOrar(document);
  }
}

// True means the key is used up and must not reach the document. Escape closes the popup, Enter
// takes the highlighted entry, and the movement keys go to the list. Enter is used up even when
// nothing was highlighted or the completion was not accepted.
bool VededOrarPopupKey(int key) {
  TVededOrarPopupState& state = VededOrarPopupState();
  if (!state.shown || !state.form) return false;
  if (key == platform::kVkEscape) {
    HideVededOrar();
    return true;
  }
  if (key == platform::kVkReturn) {
    TDoc* document = VededOrarState().document;
    const int row = state.form->Selected();
    if (!document || row < 0) {
      HideVededOrar();
      return true;
    }
    // The text is copied before the completion is accepted and the popups are hidden, since it is
    // needed afterwards.
    const std::u16string chosen = state.form->Text(row);
    const bool accepted = AcceptVededOrarCompletion(*document, static_cast<std::size_t>(row));
    HideTypingPopups();
    if (accepted) {
      // Set only after hiding, because HideVededOrar clears it while the popup is shown.
      state.chosen = chosen;
      CommandContext().PlaySoundEvent(kSoundVededOrarAccepted);
    }
    return true;
  }
  return state.form->MoveSelection(key);
}

// Registers the popup with the typing popups, so that they offer it keys and HideTypingPopups
// closes it with the others.
void InstallVededOrarPopup() {
  InstallVededOrar();
  AddTypingPopup({.key = VededOrarPopupKey, .hide = HideVededOrar});
}

}  // namespace qm
