/*
 * Imports addresses from a CSV file: the user ticks columns, drags them into the lines of an
 * address and sees a sample built from the file. choice_ is the shared state, a list of column
 * names with one line digit per name. The layout area reads it through a pointer and reports a
 * drop through onDrop; the form then changes choice_ and calls Refresh. ExecImportCsvDialog stores
 * the accepted choice in the options, from which the form starts next time.
 */
#include "dialogs/CsvImportDialog.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>

#include <algorithm>

#include "core/TextLocalization.h"
#include "core/UserInterface.h"
#include "core/settings/ConfigMan.h"
#include "core/text/Unicode.h"
#include "platform/base/FileIO.h"
#include "resources/UiTexts.h"
#include "ui/controls/CheckListBox.h"
#include "ui/windows/ScreenUnits.h"

namespace qm {
namespace {

// A contacts export is a list a person keeps; more than this is no export.
constexpr std::size_t kMaxCsvFileBytes = 16 * 1024 * 1024;
constexpr int kAreaMargin = 10;
constexpr int kLineGap = 4;

QString CsvQ(const std::u16string& text) { return QString::fromStdU16String(text); }

std::u16string JoinedNames(const std::vector<std::u16string>& names) {
  std::u16string joined;
  for (const std::u16string& name : names) {
    if (!joined.empty()) joined += u"\r\n";
    joined += name;
  }
  return joined;
}

}  // namespace

// ---- The layout area ----

TCsvLayoutArea::TCsvLayoutArea(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("PaintBx"));
  // Qt no longer clears the background, so paintEvent has to fill the whole widget itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

int TCsvLayoutArea::BoxHeight() const { return fontMetrics().height() + 2; }

// Needs choice_ to be set. The digit at the column's place in layout is its line, with '0' the top
// one. A box follows the previous column's box when both share a line, so the columns of a line
// must be neighbours in the list. Scrolling is subtracted for the first box of a line and reaches
// the others through it.
QRect TCsvLayoutArea::BoxRect(std::size_t column) const {
  const int line = choice_->layout[column] - '0';
  const int top = line * (BoxHeight() + kLineGap) + kAreaMargin;
  int left = kAreaMargin;
  if (column > 0 && choice_->layout[column - 1] == choice_->layout[column]) {
    // QRect::right() is the last pixel inside: a box at 10 with width 50 has right 59, and the
    // next starts at 59 + 1 + 4 = 64.
    left = BoxRect(column - 1).right() + 1 + kLineGap;
  } else {
    left -= scroll_;
  }
  const int width = fontMetrics().horizontalAdvance(CsvQ(choice_->columns[column])) + 4;
  return {left, top, width, BoxHeight()};
}

int TCsvLayoutArea::ContentWidth() const {
  if (!choice_) return 0;
  int widest = 0;
  for (std::size_t i = 0; i < choice_->columns.size(); ++i) {
    // Adding scroll_ back makes the result independent of the current scroll position.
    widest = std::max(widest, BoxRect(i).right() + 1 + scroll_);
  }
  return widest;
}

TCsvLayoutArea::TTarget TCsvLayoutArea::TargetAt(const QPoint& point) const {
  TTarget target;
  target.line = std::clamp((point.y() - kAreaMargin) / (BoxHeight() + kLineGap), 0,
                           kCsvLayoutLines - 1);
  target.markX = 8;
  const char digit = static_cast<char>('0' + target.line);
  for (std::size_t i = 0; i < choice_->columns.size(); ++i) {
    if (choice_->layout[i] != digit) continue;
    const QRect box = BoxRect(i);
    // The position is the number of boxes in the line whose centre lies left of the point; the
    // dragged box counts like the others. The mark sits in the middle of the gap after the last of
    // them, or at 8 before the first box.
    if (box.center().x() < point.x()) {
      ++target.position;
      target.markX = box.right() + 1 + 2;
    }
  }
  return target;
}

void TCsvLayoutArea::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QPalette& colours = palette();
  painter.fillRect(rect(), colours.base());
  const int lineHeight = BoxHeight() + kLineGap;
  painter.setPen(colours.color(QPalette::Dark));
  painter.drawRect(kAreaMargin / 2, kAreaMargin / 2, width() - kAreaMargin,
                   kCsvLayoutLines * lineHeight + kAreaMargin / 2);
  if (choice_) {
    for (std::size_t i = 0; i < choice_->columns.size(); ++i) {
      const QRect box = BoxRect(i);
      const bool dragged = dragged_ == i;
      painter.fillRect(box, dragged ? colours.highlight() : colours.base());
      painter.setPen(colours.color(QPalette::Dark));
      painter.drawRect(box.adjusted(0, 0, -1, -1));
      painter.setPen(dragged ? colours.color(QPalette::HighlightedText)
                             : colours.color(QPalette::Text));
      painter.drawText(box, Qt::AlignCenter, CsvQ(choice_->columns[i]));
    }
    if (target_) {
      const int top = target_->line * lineHeight + kAreaMargin;
      painter.fillRect(target_->markX - 1, top, 2, BoxHeight(), colours.text());
    }
  }
  // The sunken two-tone border.
  painter.setPen(colours.color(QPalette::Dark));
  painter.drawLine(0, 0, width() - 1, 0);
  painter.drawLine(0, 0, 0, height() - 1);
  painter.setPen(colours.color(QPalette::Light));
  painter.drawLine(width() - 1, 0, width() - 1, height() - 1);
  painter.drawLine(0, height() - 1, width() - 1, height() - 1);
}

void TCsvLayoutArea::mousePressEvent(QMouseEvent* event) {
  if (!choice_ || event->button() != Qt::LeftButton) return;
  for (std::size_t i = 0; i < choice_->columns.size(); ++i) {
    if (BoxRect(i).contains(event->position().toPoint())) {
      dragged_ = i;
      update();
      return;
    }
  }
}

void TCsvLayoutArea::mouseMoveEvent(QMouseEvent* event) {
  if (!dragged_) return;
  const QPoint point = event->position().toPoint();
  // Qt keeps sending moves while the button is held, even from outside the widget; the mark
  // disappears there, as a drop would do nothing.
  target_.reset();
  if (rect().contains(point)) target_ = TargetAt(point);
  update();
}

void TCsvLayoutArea::mouseReleaseEvent(QMouseEvent* event) {
  if (!dragged_) return;
  const std::size_t from = *dragged_;
  const QPoint point = event->position().toPoint();
  // The drag is ended before onDrop runs, because the handler reorders the columns and dragged_
  // would then point at another one. Releasing outside the area just cancels.
  dragged_.reset();
  target_.reset();
  update();
  if (!rect().contains(point) || !onDrop) return;
  const TTarget target = TargetAt(point);
  onDrop(from, target.line, target.position);
}

// ---- The dialog ----

TImportCSVForm::TImportCSVForm(TCsvTable table, QWidget* parent)
    : TStdDlgForm(parent),
      table_(std::move(table)),
      columns_(new TCheckListBox(this)),
      layout_(new TCsvLayoutArea(this)),
      scroll_(new QScrollBar(Qt::Horizontal, this)),
      sample_(new QPlainTextEdit(this)) {
  setWindowTitle(QStringLiteral("Import Addresses from CSV File"));
  columns_->setObjectName(QStringLiteral("ValNameLstBx"));
  sample_->setObjectName(QStringLiteral("SampleMemo"));
  const int margin = ScaleByUIFont(10);
  const int label = ScaleByUIFont(18);
  const int listWidth = ScaleByUIFont(190);
  const int right = margin + listWidth + ScaleByUIFont(12);
  const int areaWidth = ScaleByUIFont(549) - right - margin;
  // Repeats the line pitch that TCsvLayoutArea uses for its boxes; the two must stay equal or the
  // lines no longer fit the area's height.
  const int lineHeight = layout_->fontMetrics().height() + 2 + kLineGap;
  auto* listCaption = new QLabel(QStringLiteral("&Select items to import:"), this);
  listCaption->setBuddy(columns_);
  listCaption->setGeometry(margin, margin, listWidth, label);
  auto* areaCaption = new QLabel(QStringLiteral("Specify import order:"), this);
  areaCaption->setGeometry(right, margin, areaWidth, label);
  int y = margin + label;
  const int areaHeight = kCsvLayoutLines * lineHeight + 2 * kAreaMargin;
  layout_->setGeometry(right, y, areaWidth, areaHeight);
  scroll_->setGeometry(right, y + areaHeight, areaWidth, scroll_->sizeHint().height());
  y += areaHeight + scroll_->sizeHint().height() + ScaleByUIFont(2);
  auto* note = new QLabel(QStringLiteral("Note: use Drag && Drop to reorder items above."), this);
  note->setTextFormat(Qt::PlainText);
  note->setText(QStringLiteral("Note: use Drag & Drop to reorder items above."));
  note->setGeometry(right, y, areaWidth, label);
  y += label + ScaleByUIFont(6);
  auto* sampleCaption = new QLabel(QStringLiteral("Sa&mple imported address:"), this);
  sampleCaption->setBuddy(sample_);
  sampleCaption->setGeometry(right, y, areaWidth, label);
  y += label;
  const TDlgButtons& buttons = Buttons();
  // The form grows beyond 355 units if needed, so that the sample box keeps at least 90 above the
  // button strip.
  const int height = std::max(ScaleByUIFont(355), y + ScaleByUIFont(90) + buttons.buttonHeight +
                                                       2 * buttons.bottomMargin);
  const int bottom = height - buttons.buttonHeight - 2 * buttons.bottomMargin;
  sample_->setGeometry(right, y, areaWidth, bottom - y);
  sample_->setReadOnly(true);
  columns_->setGeometry(margin, margin + label, listWidth, bottom - margin - label);
  setFixedSize(ScaleByUIFont(549), height);

  // List row i stays table_.columns[i]; Ticked and the loop below rely on that.
  for (const std::u16string& column : table_.columns) columns_->addItem(CsvQ(column));
  const TEnvelopeOptions& options = GetConfigMan().Options().envelopes;
  choice_ = StartingCsvChoice(table_, options.csvNames, options.csvTemplate);
  for (int i = 0; i < columns_->count(); ++i) {
    const std::u16string& name = table_.columns[static_cast<std::size_t>(i)];
    const bool chosen =
        std::find(choice_.columns.begin(), choice_.columns.end(), name) != choice_.columns.end();
    columns_->SetChecked(i, chosen ? kChecked : kUnchecked);
  }
  // Set after the initial ticks, so that none of them can run Ticked, which would replace the
  // layout restored from the options.
  columns_->onClickCheck = [this](TCheckListBox&) { Ticked(); };
  layout_->onDrop = [this](std::size_t from, int line, std::size_t position) {
    MoveColumn(from, line, position);
  };
  connect(scroll_, &QScrollBar::valueChanged, layout_, &TCsvLayoutArea::SetScroll);
  Refresh();
}

// Rebuilds the choice in the order of the file with the standard layout for that many columns, so
// a tick also discards an order made by dragging.
void TImportCSVForm::Ticked() {
  choice_.columns.clear();
  for (int i = 0; i < columns_->count(); ++i) {
    if (columns_->GetChecked(i) == kChecked) {
      choice_.columns.push_back(table_.columns[static_cast<std::size_t>(i)]);
    }
  }
  choice_.layout = LayoutForColumnCount(choice_.columns.size());
  Refresh();
}

void TImportCSVForm::MoveColumn(std::size_t from, int line, std::size_t position) {
  MoveCsvColumn(choice_, from, line, position);
  Refresh();
}

void TImportCSVForm::Refresh() {
  layout_->SetChoice(&choice_);
  // Measured after SetChoice, since the boxes depend on the choice. In an area 340 wide, content
  // of 400 overflows by 400 - 330 = 70; the range of 80 then lets the last box end 20 pixels
  // before the edge.
  const int overflow = layout_->ContentWidth() - (layout_->width() - kAreaMargin);
  scroll_->setVisible(overflow > 0);
  scroll_->setRange(0, std::max(0, overflow + kAreaMargin));
  // The range can still be a few pixels when nothing overflows, so the value is reset; otherwise
  // the hidden bar would leave the boxes shifted.
  if (overflow <= 0) scroll_->setValue(0);
  const std::vector<std::size_t> rows = ImportedCsvRows(table_, choice_);
  std::u16string sample;
  // The sample is the first row that would be imported; with no columns or no such row it stays
  // empty.
  if (!choice_.columns.empty() && !rows.empty()) sample = BuildCsvAddress(table_, choice_, rows.front());
  std::erase(sample, u'\r');
  sample_->setPlainText(CsvQ(sample));
  if (TDlgButton* ok = Buttons().Button(TDlgButtonKind::kOK)) ok->setEnabled(!choice_.columns.empty());
}

std::optional<TAddressList> ExecImportCsvDialog(const std::u16string& file, QWidget* parent) {
  std::string bytes;
  std::optional<TCsvTable> table;
  // ReadWholeFile returns zero on success. A file that cannot be read and one that yields no table
  // both leave table empty and give the same message.
  if (!platform::ReadWholeFile(Utf16ToUtf8(file), kMaxCsvFileBytes, bytes)) table = ReadCsvTable(bytes);
  if (!table) {
    UserInterface().MessageBox(FormatUiText(kTxtCannotImportAddressesBecauseNot, Utf16ToUtf8(file)),
                               TMsgKind::kInformation, kBtnOK);
    return std::nullopt;
  }
  TImportCSVForm form(std::move(*table), parent);
  if (form.exec() != kModalOK) return std::nullopt;
  TEnvelopeOptions& options = GetConfigMan().Options().envelopes;
  // Names and template are stored together because each digit belongs to the name at the same
  // place. After Cancel the options keep their former values.
  options.csvNames = JoinedNames(form.Choice().columns);
  options.csvTemplate = form.Choice().layout;
  return form.Imported();
}

}  // namespace qm
