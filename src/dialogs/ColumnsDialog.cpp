/*
 * Edits a column layout in a modal form and applies it to the document after OK. record_ holds the
 * layout and the widgets are a view of it. Changed stores an edit in record_ and calls Refresh,
 * which writes the record back into the fields, pattern boxes and preview; a click on a pattern
 * changes record_ directly and then refreshes. While widgets are being written, filling_ is set so
 * that the signals this raises are not taken for edits.
 */
#include "dialogs/ColumnsDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

#include "dialogs/ParagraphControls.h"
#include "document/Document.h"
#include "editing/HeaderFooterEditing.h"
#include "editing/SectionWorkers.h"
#include "layout/ViewModes.h"
#include "ui/commands/ObjectCommands.h"
#include "ui/dialogs/ValueEdit.h"
#include "ui/windows/ScreenUnits.h"

namespace qm {

namespace {

constexpr std::uint32_t kColumnsHelpTopic = 15100;
constexpr std::uint8_t kColumnsDefaultScopes = (1u << kScopeWholeDocument) |
                                               (1u << kScopeSelectedText) |
                                               (1u << kScopeThisSection) |
                                               (1u << kScopeSelectedSections);
constexpr QRgb kColumnTextLine = 0xA0A0A0;

}  // namespace

// ---- TColumnPatternBox ----

TColumnPatternBox::TColumnPatternBox(int pattern, QWidget* parent)
    : QWidget(parent), pattern_(pattern) {
  // Click focus keeps the boxes out of the Tab order but still lets a label's shortcut, such as
  // Alt+O for One, focus its buddy; focusInEvent then chooses the pattern.
  setFocusPolicy(Qt::ClickFocus);
}

// Columns of grey text lines: the whole width, halves, thirds, a third
// and two thirds, two thirds and a third.
void TColumnPatternBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect box = rect();
  painter.fillRect(box, chosen ? palette().color(QPalette::Highlight)
                               : palette().color(QPalette::Base));
  static constexpr int kThirds[kColumnPatternCount][3] = {
      {3, 0, 0}, {0, 0, 0}, {1, 1, 1}, {1, 2, 0}, {2, 1, 0}};
  const int inner = box.width() - 8;
  const int gap = std::max(2, inner / 12);
  std::vector<std::pair<int, int>> spans;  // left, width
  if (pattern_ == 0) {
    spans = {{4, inner}};
  } else if (pattern_ == 1) {
    const int half = (inner - gap) / 2;
    spans = {{4, half}, {4 + half + gap, half}};
  } else {
    int left = 4;
    int parts = 0;
    for (int part : kThirds[pattern_]) parts += part ? 1 : 0;
    // For Three in a box 52 wide, inner is 44 and gap 3, so unit is (44 - 6) / 3 = 12 and the
    // columns start at 4, 19 and 34.
    const int unit = (inner - gap * (parts - 1)) / 3;
    for (int part : kThirds[pattern_]) {
      if (part == 0) continue;
      const int width = unit * part + gap * (part - 1);
      spans.emplace_back(left, width);
      left += width + gap;
    }
  }
  const int lineHeight = std::max(1, box.height() / 14);
  for (const auto& [left, width] : spans) {
    for (int y = 4; y + lineHeight <= box.height() - 4; y += 2 * lineHeight) {
      painter.fillRect(QRect(left, y, width, lineHeight), QColor::fromRgb(kColumnTextLine));
    }
  }
  painter.setPen(QColor(0x80, 0x80, 0x80));
  painter.drawRect(box.adjusted(0, 0, -1, -1));
}

// Needed besides focusInEvent because a box that already has the focus gets no focus event when
// clicked again. A first click can run onClick twice, which ends in the same layout.
void TColumnPatternBox::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && onClick) onClick();
}

void TColumnPatternBox::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && onDoubleClick) onDoubleClick();
}

void TColumnPatternBox::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  if (onClick) onClick();
}

// ---- TColumnEditForm ----

TColumnEditForm::TColumnEditForm(TDoc* document, const TSectFormat& format,
                                 const TPageParams& page, TPageScopeLimit limit, QWidget* parent)
    : TStdDlgForm(parent),
      record_(format, page),
      applyBx_(new QComboBox(this)),
      preview_(new TPagePreviewBox(this)) {
  setWindowTitle(QStringLiteral("Columns"));
  SetHelpTopic(kColumnsHelpTopic);
  // Changed returns at once while this is set, so values put into half-built controls cannot alter
  // record_ before the closing Refresh has shown it.
  filling_ = true;
  TDialogPlacer at(*this);
  at.Group("Patterns", 4, 4, 372, 86);
  const char* captions[] = {"&One", "T&wo", "&Three", "&Left", "&Right"};
  for (int k = 0; k < kColumnPatternCount; ++k) {
    auto* box = new TColumnPatternBox(k, this);
    box->setObjectName(QStringLiteral("Preset%1Bx").arg(k));
    box->setGeometry(ScaleByUIFont(14 + 72 * k), ScaleByUIFont(24), ScaleByUIFont(52),
                     ScaleByUIFont(36));
    auto* label = new QLabel(QString::fromUtf8(captions[k]), this);
    label->setBuddy(box);
    label->setAlignment(Qt::AlignHCenter);
    label->setGeometry(ScaleByUIFont(8 + 72 * k), ScaleByUIFont(64), ScaleByUIFont(64),
                       ScaleByUIFont(18));
    // The patterns have at most three columns, as many as there are rows, so the list goes back to
    // its start. With a null cause Refresh also rewrites the field last typed in.
    box->onClick = [this, k] {
      record_.ChoosePattern(k);
      firstShown_ = 0;
      Refresh(nullptr);
    };
    box->onDoubleClick = [this, k] {
      record_.ChoosePattern(k);
      RunCheckInput(patterns_[static_cast<std::size_t>(k)]);
    };
    patterns_[static_cast<std::size_t>(k)] = box;
  }
  count_ = at.Number<TUpDownEdit>("ColCountEdt", "&Number of columns:", 12, 104, 140);
  count_->SetSepDigits(0);
  count_->increment = 1;
  count_->minimum = 1;
  count_->maximum = kMaxColumns;
  lineBetween_ = at.Check("LineBetweenChkBx", "Line &between", 250, 104, 0);
  // The third state is offered just when the format leaves this setting undefined; otherwise a
  // click could turn a known value into an undefined one.
  lineBetween_->setTristate(format.separatorLine == kUndefined);

  at.Group("Width and spacing", 4, 130, 372, 126);
  headers_[0] = at.Label("Col #:", 14, 148, nullptr);
  headers_[1] = at.Label("W&idth:", 80, 148, nullptr);
  headers_[2] = at.Label("&Spacing:", 200, 148, nullptr);
  // Limits one field at a time; widths and spacings that together exceed the text width are dealt
  // with in ForApplying.
  const std::int32_t widthLimit = UserUnitsOf(record_.TextWidth());
  for (int r = 0; r < kRows; ++r) {
    const int y = 170 + 26 * r;
    rowLabels_[static_cast<std::size_t>(r)] = at.Label("", 22, y, nullptr);
    auto* width = at.Measure<TUpDownEdit>(QStringLiteral("Col%1WidthEdt").arg(r + 1).toUtf8().constData(),
                                          nullptr, 0, y, 80);
    auto* spacing = at.Measure<TUpDownEdit>(
        QStringLiteral("Col%1SpacingEdt").arg(r + 1).toUtf8().constData(), nullptr, 0, y, 200);
    for (TUpDownEdit* edit : {width, spacing}) {
      edit->minimum = 0;
      edit->maximum = widthLimit;
      edit->onValChange = [this, edit] { Changed(edit); };
    }
    widths_[static_cast<std::size_t>(r)] = width;
    spacings_[static_cast<std::size_t>(r)] = spacing;
  }
  headers_[1]->setBuddy(widths_[0]);
  headers_[2]->setBuddy(spacings_[0]);
  scroll_ = new QScrollBar(Qt::Vertical, this);
  scroll_->setObjectName(QStringLiteral("ScrlBar"));
  scroll_->setGeometry(ScaleByUIFont(300), ScaleByUIFont(166), ScaleByUIFont(16), ScaleByUIFont(78));
  equal_ = at.Check("EqualWidthChkBx", "&Equal column width", 12, 264, 0);
  equal_->setTristate(format.equalColumns == kUndefined);

  at.Group("Preview", 384, 4, 140, 180);
  preview_->setObjectName(QStringLiteral("PreviewImg"));
  preview_->setGeometry(ScaleByUIFont(392), ScaleByUIFont(22), ScaleByUIFont(124),
                        ScaleByUIFont(154));
  applyBx_->setObjectName(QStringLiteral("ApplyToCmbBx"));
  at.Label("&Apply to:", 384, 196, applyBx_);
  applyBx_->setGeometry(ScaleByUIFont(384), ScaleByUIFont(212), ScaleByUIFont(140),
                        ScaleByUIFont(22));
  FillScopeBox(*applyBx_, document, limit, kColumnsDefaultScopes);

  count_->onValChange = [this] { Changed(count_); };
  // clicked and activated report what the user does, not changes made by code. valueChanged of the
  // scroll bar reports both, so it relies on filling_.
  connect(lineBetween_, &QCheckBox::clicked, this, [this] { Changed(lineBetween_); });
  connect(equal_, &QCheckBox::clicked, this, [this] { Changed(equal_); });
  connect(scroll_, &QScrollBar::valueChanged, this, [this] { Changed(scroll_); });
  connect(applyBx_, &QComboBox::activated, this, [this] { Refresh(applyBx_); });
  setFixedSize(ScaleByUIFont(532), ScaleByUIFont(326));
  filling_ = false;
  Refresh(nullptr);
}

int TColumnEditForm::Scope() const { return applyBx_->currentData().toInt(); }

namespace {
// The reverse of showCheck in Refresh: the middle state stands for kUndefined.
std::int32_t CheckValue(const QCheckBox& box) {
  const Qt::CheckState state = box.checkState();
  return state == Qt::PartiallyChecked ? kUndefined : state == Qt::Checked ? 1 : 0;
}
}  // namespace

void TColumnEditForm::Changed(QObject* cause) {
  if (filling_) return;
  if (cause == count_) {
    // An emptied or invalid box gives no count yet. The record keeps its last one, and the other
    // fields stay as they are until the entry is valid.
    if (count_->text().trimmed().isEmpty() || !count_->IsValid()) return;
    record_.SetCount(count_->Value());
  } else if (cause == lineBetween_) {
    record_.layout.separatorLine = CheckValue(*lineBetween_);
  } else if (cause == equal_) {
    record_.SetEqual(CheckValue(*equal_));
  } else if (cause == scroll_) {
    firstShown_ = scroll_->value();
  }
  // A row stands for column firstShown_ + r: scrolled by 2, the second row edits column index 3,
  // labelled 4.
  for (int r = 0; r < kRows; ++r) {
    const int column = firstShown_ + r;
    TUpDownEdit* width = widths_[static_cast<std::size_t>(r)];
    TUpDownEdit* spacing = spacings_[static_cast<std::size_t>(r)];
    if (cause == width && width->IsValid()) record_.SetWidth(column, width->GetMeasure());
    if (cause == spacing && spacing->IsValid()) record_.SetSpacing(column, spacing->GetMeasure());
  }
  // Unless widths are individual, the first column's fields speak for the others, so column 0 must
  // be in view. An undefined setting counts as not individual here.
  if (record_.layout.equalColumns != 0) firstShown_ = 0;
  Refresh(cause);
}

// Shows record_ in the widgets. The number or measure field given as cause is not written, so the
// user's text and caret survive while typing.
void TColumnEditForm::Refresh(QObject* cause) {
  filling_ = true;
  const TSectFormat& layout = record_.layout;
  const int chosen = record_.PatternOf();
  for (int k = 0; k < kColumnPatternCount; ++k) {
    patterns_[static_cast<std::size_t>(k)]->chosen = k == chosen;
    patterns_[static_cast<std::size_t>(k)]->update();
  }
  const bool mixed = record_.CountMixed();
  const int count = record_.Count();
  if (cause != count_) {
    if (mixed) {
      count_->SetAuto(true);
    } else {
      count_->SetValue(count);
    }
  }
  // With 5 columns the first row starts at index 2 at most; with 3 or fewer, or a mixed count,
  // which Count gives as 0, it starts at 0. This also catches a count lowered while scrolled down.
  firstShown_ = std::clamp(firstShown_, 0, std::max(0, count - kRows));
  const auto showCheck = [](QCheckBox* box, std::int32_t value) {
    box->setCheckState(value == kUndefined ? Qt::PartiallyChecked
                       : value != 0        ? Qt::Checked
                                           : Qt::Unchecked);
  };
  showCheck(lineBetween_, layout.separatorLine);
  showCheck(equal_, layout.equalColumns);
  lineBetween_->setVisible(count != 1);
  equal_->setVisible(count != 1);
  const bool individual = layout.equalColumns == 0;
  for (QLabel* header : headers_) header->setVisible(!mixed);
  headers_[2]->setVisible(!mixed && count >= 2);
  scroll_->setVisible(!mixed && count > kRows);
  scroll_->setEnabled(individual);
  // The range goes first because a scroll bar cuts a new value to its current range. Either call
  // can emit valueChanged, which Changed ignores while filling_ is set.
  scroll_->setRange(0, std::max(0, count - kRows));
  scroll_->setValue(firstShown_);
  for (int r = 0; r < kRows; ++r) {
    const int column = firstShown_ + r;
    const bool shown = !mixed && column < count;
    QLabel* label = rowLabels_[static_cast<std::size_t>(r)];
    TUpDownEdit* width = widths_[static_cast<std::size_t>(r)];
    TUpDownEdit* spacing = spacings_[static_cast<std::size_t>(r)];
    label->setVisible(shown);
    width->setVisible(shown);
    spacing->setVisible(shown && column + 1 < count);
    if (!shown) continue;
    label->setText(QString::number(column + 1));
    label->adjustSize();
    // With equal widths the first row edits the common width and spacing, and the other rows just
    // show theirs.
    const bool editable = column == 0 || individual;
    width->setEnabled(count >= 2 && editable);
    spacing->setEnabled(editable);
    const TColumn extent = record_.Extent(column);
    if (width != cause) width->SetMeasure(count == 1 ? record_.TextWidth() : extent.width);
    if (spacing != cause) spacing->SetMeasure(extent.spaceAfter);
  }
  TPagePreview& preview = preview_->preview;
  preview.page = record_.page;
  preview.flags = TPagePreviewFlag::kPreviewFrame;
  // This points into record_ and is no copy, so record_.layout must stay in place while the
  // preview can paint. A mixed count leaves no single layout to draw, hence null.
  preview.columns = mixed ? nullptr : &record_.layout;
  preview_->update();
  filling_ = false;
}

// The base class decides first; an OK is then taken back at the first field that fails its
// validation. Other results, such as Cancel, pass without a look at the fields.
void TColumnEditForm::CheckInput(QObject* sender) {
  TStdDlgForm::CheckInput(sender);
  if (ModalResult() != kModalOK) return;
  std::vector<TUpDownEdit*> boxes;
  if (!count_->text().trimmed().isEmpty()) boxes.push_back(count_);
  // Hidden rows can hold leftovers of columns that are gone and must not block OK. isVisibleTo
  // tells what the form itself hides, whether or not the form is on screen.
  for (int r = 0; r < kRows; ++r) {
    if (widths_[static_cast<std::size_t>(r)]->isVisibleTo(this)) boxes.push_back(widths_[static_cast<std::size_t>(r)]);
    if (spacings_[static_cast<std::size_t>(r)]->isVisibleTo(this)) boxes.push_back(spacings_[static_cast<std::size_t>(r)]);
  }
  for (TUpDownEdit* box : boxes) {
    if (!box->Validate()) {
      SetModalResult(kModalNone);
      return;
    }
  }
}

bool ExecColumnsDialog(TDoc& document) {
  TColumnEditForm form(&document, document.GetSectionFormat(), GetCaretPageSetup(document),
                       TPageScopeLimit::kAny);
  if (form.exec() != kModalOK) return false;
  SetLayoutMode(document, 0);
  TSectionFormatting formatting;
  formatting.what = kApplySectionLayout;
  // The record may hold widths that do not add up to the text width, so the fitted copy is applied
  // rather than the layout itself.
  formatting.layout = form.Record().ForApplying();
  ApplySectionFormat(document, form.Scope(), nullptr, formatting);
  return true;
}

// Takes the current set of dialogs, replaces one entry and stores the set again, so entries
// installed earlier stay in place.
void InstallColumnsDialog() {
  TObjectDialogs dialogs = ObjectDialogs();
  dialogs.columns = [](TDoc& document) { ExecColumnsDialog(document); };
  SetObjectDialogs(std::move(dialogs));
}

}  // namespace qm
