/*
 * Runs the tabbed dialog that edits copies of a table's row formats. The page builders create the
 * controls and connect them to Changed, which notes the sender, lets Apply write its value into
 * the shared TTableProps, and calls Load to refill the controls from it. Typed widths take a
 * detour: they wait in pendingWidth_ until another control, a step button, a preset, a hover
 * change or validation flushes them. The border preview draws from the same TTableProps and sends
 * its clicks there. ExecTablePropsDialog gathers the selection's targets, runs the form and hands
 * the edited copies to the caller after OK.
 */
#include "dialogs/TablePropsDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/Colors.h"
#include "core/ProgramState.h"
#include "core/TextLocalization.h"
#include "core/UserInterface.h"
#include "core/settings/SettingsFile.h"
#include "dialogs/BorderRecord.h"
#include "dialogs/BorderWidthPainter.h"
#include "dialogs/ParagraphControls.h"
#include "document/Document.h"
#include "document/Undo.h"
#include "editing/CellCommands.h"
#include "editing/TableCommands.h"
#include "program/SaveCommands.h"
#include "layout/Pages.h"
#include "layout/SelectionQueries.h"
#include "layout/SelectionState.h"
#include "layout/TableLayout.h"
#include "layout/ViewGeometry.h"
#include "program/OptionHooks.h"
#include "ui/controls/ColorPalette.h"
#include "ui/dialogs/ValueEdit.h"
#include "ui/windows/ScreenUnits.h"

namespace qm {

namespace {

constexpr std::uint32_t kTablePropsHelpTopic = 37630;
// Upper limit of the measure boxes in twips: 31680 / 1440 = 22 inches.
constexpr std::int32_t kMaxTableMeasure = 31680;
// Indexed by the measurement unit setting, so the order has to follow that setting's numbering;
// FillWidthTypes clamps the index to these five entries.
constexpr std::array<const char*, 5> kUnitNames = {"Centimeters", "Inches", "Points", "Picas",
                                                   "Millimeters"};
// Item positions in the width type boxes. FillWidthTypes has to add the items in this order,
// because Load and Apply compare currentIndex with these numbers.
constexpr int kPercentItem = 0;
constexpr int kUnitItem = 1;

// What the dialog keeps between openings: the page left with OK and the
// borders' and shading's choice of the whole table.
struct TTablePropsMemory {
  int page = 0;
  // Both targets hold the item data of FillTargetBox, 0 for the cells and 1 for the whole table,
  // not an item index: the cells' item can be absent, which shifts the indices.
  int borderTarget = 0;
  int shadingTarget = 0;
};
TTablePropsMemory& Memory() { return ProgramState().Part<TTablePropsMemory>(); }

// The red component sits in the low byte: 0x0000FF gives pure red and 0xFF0000 pure blue. The
// automatic value is no such triple, so it is caught first and drawn black.
QColor ColorOf(std::int32_t value) {
  if (static_cast<std::uint32_t>(value) == kAutomaticColorValue) return Qt::black;
  const auto c = static_cast<std::uint32_t>(value);
  return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                static_cast<int>((c >> 16) & 0xFF));
}

// A measure box of the user's unit with a range in twips.
TUpDownEdit* MeasureEdit(TDialogPlacer& at, const char* name, const char* caption, int x, int y,
                         int controlX, std::int32_t minimum, std::int32_t maximum) {
  auto* edit = at.Measure<TUpDownEdit>(name, caption, x, y, controlX);
  // The limits arrive in twips but are kept in the user's unit, the scale on which the box holds
  // its value.
  edit->minimum = UserUnitsOf(minimum);
  edit->maximum = UserUnitsOf(maximum);
  return edit;
}

void FillWidthTypes(QComboBox& box) {
  box.addItem(QStringLiteral("Percent"));
  // The clamp keeps an out-of-range setting from reading past the end of kUnitNames.
  const int unit = std::clamp(TOptionsSnapEnvironment().MeasurementUnit(), 0, 4);
  box.addItem(QString::fromUtf8(kUnitNames[static_cast<std::size_t>(unit)]));
}

// Formats a width box for per cent (tenths, "%", up to `maxTenths`) or the
// unit (twips 180..31680).
void FormatWidthEdit(TUpDownEdit& edit, bool percent, std::int32_t minTenths,
                     std::int32_t maxTenths) {
  // In per cent the box counts tenths with one digit after the separator, so a value of 505 reads
  // 50.5%. The unit branch ignores minTenths and maxTenths, which is why Load can pass zeros for
  // them there.
  if (percent) {
    edit.SetSepDigits(1);
    edit.SetTailString("%");
    edit.minimum = minTenths;
    edit.maximum = maxTenths;
  } else {
    edit.SetSepDigits(2);
    edit.ShowMeasureUnit();
    edit.minimum = UserUnitsOf(kLeastCellWidth);
    edit.maximum = UserUnitsOf(kMaxTableMeasure);
  }
}

// Check states: 0 unchecked, 1 checked, 2 grayed.
int StateOf(const QCheckBox& box) {
  switch (box.checkState()) {
    case Qt::Checked:
      return 1;
    case Qt::PartiallyChecked:
      return 2;
    default:
      return 0;
  }
}
// checkedWhenOne says which stored value a check mark stands for. The row page's "allow to break"
// box shows a cannot-split flag, so it passes false: a flag of 1 gives (true == false) and the box
// is unchecked. A mixed value is shown gray only where graying is allowed, and unchecked
// otherwise.
void ShowState(QCheckBox& box, std::int32_t common, bool checkedWhenOne, bool grayAllowed) {
  box.setTristate(grayAllowed);
  if (common == kMixedValue) {
    box.setCheckState(grayAllowed ? Qt::PartiallyChecked : Qt::Unchecked);
  } else {
    box.setCheckState((common != 0) == checkedWhenOne ? Qt::Checked : Qt::Unchecked);
  }
}

// Silences a control's change signals while it is filled.
class TQuiet {
 public:
  // Remembers whether signals were already blocked and puts that state back, so nested use on one
  // object does not unblock it too early. The object must outlive the guard.
  explicit TQuiet(QObject& object) : object_(object), was_(object.blockSignals(true)) {}
  ~TQuiet() { object_.blockSignals(was_); }
  TQuiet(const TQuiet&) = delete;
  TQuiet& operator=(const TQuiet&) = delete;

 private:
  QObject& object_;
  bool was_;
};

}  // namespace

// ---- TTableBorderPreview ----

namespace {

// The sample's cells sit this far inside it.
constexpr int kSampleMargin = 25;

bool SampleHasTwoRows(TSampleLayout layout) {
  return layout == TSampleLayout::kTwoRows || layout == TSampleLayout::kTwoByTwo;
}
bool SampleHasTwoColumns(TSampleLayout layout) {
  return layout == TSampleLayout::kTwoColumns || layout == TSampleLayout::kTwoByTwo;
}

}  // namespace

TTableBorderPreview::TTableBorderPreview(TTableProps& props, QWidget* parent)
    : TBorderSample(parent, true), props_(props) {
  setObjectName(QStringLiteral("BorderPaintBox"));
}

// The result is indexed by segment number, so a segment the layout lacks gets an empty zone
// instead of being left out. The outer list has to supply the entries up to kSegInsideH, so that
// the push_back lands at kSegInsideV.
std::vector<TZone> TTableBorderPreview::HotZones() const {
  const TSampleLayout layout = props_.SampleLayout();
  const bool twoRows = SampleHasTwoRows(layout);
  const bool twoColumns = SampleHasTwoColumns(layout);
  const int x0 = kSampleMargin, y0 = kSampleMargin;
  const int x1 = width() - kSampleMargin, y1 = height() - kSampleMargin;
  const auto outer = BorderHotZones(x0, y0, x1, y1);
  std::vector<TZone> zones(outer.begin(), outer.end());
  if (!twoRows) zones[kSegInsideH] = TZone();
  // Places an 8 pixel wide strip around the middle line. With a width of 200, x1 is 175 and
  // middleX is (20 + 170) / 2 = 95, so the strip runs from 95 to 103 around the line painted at
  // 100.
  const int middleX = ((x0 - 5) + (x1 - 5)) / 2;
  zones.push_back(twoColumns ? TZone{middleX, y0, middleX + 8, y1} : TZone());
  return zones;
}

// Paints from the back forward: background, placeholder text, then the borders, so that a thick
// border covers the text lines. It uses the same margin and layout tests as HotZones; a change to
// one needs the same change in the other, or clicks miss the drawn edges.
void TTableBorderPreview::PaintContent(QPainter& painter) {
  const QColor face = palette().color(QPalette::Base);
  painter.fillRect(rect(), face);
  const int x0 = kSampleMargin, y0 = kSampleMargin;
  const int x1 = width() - kSampleMargin, y1 = height() - kSampleMargin;
  const TSampleLayout layout = props_.SampleLayout();
  const bool twoRows = SampleHasTwoRows(layout);
  const bool twoColumns = SampleHasTwoColumns(layout);
  const int midX = (x0 + x1) / 2, midY = (y0 + y1) / 2;
  // Placeholder text lines in each sample cell.
  painter.setPen(QColor(0xC0, 0xC0, 0xC0));
  const auto lines = [&painter](int left, int top, int right, int bottom) {
    for (int y = top + 8; y + 4 < bottom; y += 8) painter.drawLine(left + 6, y, right - 6, y);
  };
  for (int r = 0; r < (twoRows ? 2 : 1); ++r) {
    for (int c = 0; c < (twoColumns ? 2 : 1); ++c) {
      // With a single column the cell runs from x0 to x1; with two, the first ends and the second
      // begins at midX. The rows below work the same way.
      const int left = c == 0 ? x0 : midX, right = (c == 0 && twoColumns) ? midX : x1;
      const int top = r == 0 ? y0 : midY, bottom = (r == 0 && twoRows) ? midY : y1;
      lines(left, top, right, bottom);
    }
  }
  const auto segments = props_.Segments();
  const auto draw = [&](int segment, QPoint a, QPoint b) {
    const TBorder& border = segments[static_cast<std::size_t>(segment)];
    // Absent borders still get a faint dotted line, so the user sees where to click. A mixed
    // segment is dashed, because no single width or colour describes it. Both cases must be ruled
    // out before the width and colour are used.
    if (border.style == kNoBorder || border.style == kUncollectedBorder) {
      painter.setPen(QPen(QColor(0xC0, 0xC0, 0xC0), 1, Qt::DotLine));
    } else if (border.style == kMixedValue) {
      painter.setPen(QPen(QColor(0x80, 0x80, 0x80), 1, Qt::DashLine));
    } else {
      painter.setPen(QPen(ColorOf(border.color), BorderWidthPixels(border.width)));
    }
    painter.drawLine(a, b);
  };
  // The inside edges are drawn last and so lie over the outer ones where they meet.
  draw(kSegLeft, {x0, y0}, {x0, y1});
  draw(kSegTop, {x0, y0}, {x1, y0});
  draw(kSegRight, {x1, y0}, {x1, y1});
  draw(kSegBottom, {x0, y1}, {x1, y1});
  if (twoRows) draw(kSegInsideH, {x0, midY}, {x1, midY});
  if (twoColumns) draw(kSegInsideV, {midX, y0}, {midX, y1});
}

bool TTableBorderPreview::Click(int segment, std::int64_t heldMs) {
  return props_.ClickSegment(segment, heldMs);
}

bool TTableBorderPreview::CanCopy(int segment) const {
  const TBorder shown = props_.Segments()[static_cast<std::size_t>(segment)];
  // A segment without a border can be copied too, since pasting a none clears the target. A mixed
  // or uncollected segment has no single border to copy.
  return shown.style != kMixedValue && shown.style != kUncollectedBorder;
}

// ---- TTablePropsForm ----

TTablePropsForm::TTablePropsForm(TDoc* document, std::vector<TTableRow*> rows, TTableProps& props,
                                 QWidget* parent)
    : TStdDlgForm(parent),
      document_(document),
      rows_(std::move(rows)),
      props_(props),
      pages_(new QTabWidget(this)) {
  setWindowTitle(QStringLiteral("Table Properties"));
  SetHelpTopic(kTablePropsHelpTopic);
  // The order of the captions must match the page constants that index `pages` below, and it also
  // gives the meaning of the page number remembered between openings.
  const char* names[] = {"Table", "Row", "Column", "Cell", "Borders", "Shading"};
  std::array<QWidget*, 6> pages{};
  for (std::size_t k = 0; k < pages.size(); ++k) {
    pages[k] = new QWidget;
    pages_->addTab(pages[k], QString::fromUtf8(names[k]));
  }
  // A selection of whole cells of one table starts on the selection again.
  if (document_ && HasSelection(*document_) && FragmentInOneTable(*document_, document_->Selection))
    Memory().borderTarget = Memory().shadingTarget = 0;
  // The pages are built after the remembered targets were reset, because the Borders and Shading
  // builders read them. All six must exist before Load runs, as it fills controls on each of them.
  BuildTablePage(*pages[kTablePage]);
  BuildRowPage(*pages[kRowPage]);
  BuildColumnPage(*pages[kColumnPage]);
  BuildCellPage(*pages[kCellPage]);
  BuildBordersPage(*pages[kBordersPage]);
  BuildShadingPage(*pages[kShadingPage]);
  pages_->setGeometry(ScaleByUIFont(8), ScaleByUIFont(8), ScaleByUIFont(340), ScaleByUIFont(290));
  defaultBtn_ = new QPushButton(QStringLiteral("&Default..."), this);
  const TDlgButtons& buttons = Buttons();
  const int bottom = ScaleByUIFont(306);
  defaultBtn_->setGeometry(ScaleByUIFont(8), bottom, ScaleByUIFont(90), buttons.buttonHeight);
  // The button is off while the document being edited is the default table file itself, which the
  // save would otherwise overwrite while it is open.
  defaultBtn_->setEnabled(!document_ ||
                          document_->FileName != GetDefaultTablePath());
  connect(defaultBtn_, &QPushButton::clicked, this, [this] { SaveAsDefault(); });
  setFixedSize(ScaleByUIFont(356), bottom + buttons.buttonHeight + buttons.bottomMargin);

  // The page remembered, the Column or Row page for whole columns or rows.
  int page = std::clamp(Memory().page, 0, static_cast<int>(pages.size()) - 1);
  // The selection overrides the remembered page just among Table, Row and Column. If the user last
  // left on Cell, Borders or Shading, that page opens again whatever is selected.
  if (document_ && page <= kColumnPage) {
    const std::uint8_t kind = TableSelectionKind(*document_);
    if (kind == 1) page = kColumnPage;
    if (kind == 2) page = kRowPage;
  }
  pages_->setCurrentIndex(page);
  // A null sender marks the first fill, which also loads the boxes that later calls leave alone.
  Load(nullptr);
}

namespace {

QLabel* BoldCentred(QWidget& page, int x, int y, int width) {
  auto* label = new QLabel(&page);
  QFont font = label->font();
  font.setBold(true);
  label->setFont(font);
  label->setAlignment(Qt::AlignCenter);
  label->setGeometry(ScaleByUIFont(x), ScaleByUIFont(y), ScaleByUIFont(width), ScaleByUIFont(20));
  return label;
}

QToolButton* StepButton(QWidget& page, const char* name, const char* glyph, int x, int y) {
  auto* button = new QToolButton(&page);
  button->setObjectName(QString::fromUtf8(name));
  button->setText(QString::fromUtf8(glyph));
  button->setGeometry(ScaleByUIFont(x), ScaleByUIFont(y), ScaleByUIFont(24), ScaleByUIFont(22));
  return button;
}

}  // namespace

void TTablePropsForm::BuildTablePage(QWidget& page) {
  TDialogPlacer at(page);
  tableWidthCmbBx_ = at.Combo("TableWidthCmbBx", "Table &width:", 12, 16, 210, 106);
  FillWidthTypes(*tableWidthCmbBx_);
  tableWidthEdt_ = at.Number<TUpDownEdit>("TableWidthEdt", nullptr, 0, 16, 110);
  at.Group("Alignment", 8, 48, 316, 52);
  // The position of a button is the alignment value itself: Apply passes k to SetAlignment and
  // Load checks the button whose k equals the row's alignment, so 0 is left, 1 center and 2 right.
  const char* captions[] = {"&Left", "&Center", "&Right"};
  for (int k = 0; k < 3; ++k) {
    auto* button = new QRadioButton(QString::fromUtf8(captions[k]), &page);
    button->setGeometry(ScaleByUIFont(20 + 100 * k), ScaleByUIFont(70), ScaleByUIFont(90),
                        ScaleByUIFont(20));
    alignment_[static_cast<std::size_t>(k)] = button;
    // The clicked signal comes from the user's action and not from setChecked, so Load can check
    // buttons without starting another round of Changed.
    connect(button, &QRadioButton::clicked, this, [this, button] { Changed(button); });
  }
  // The minimum is negative because a table may begin to the left of the text margin.
  leftIndentEdt_ = MeasureEdit(at, "LeftIndentEdt", "Left &indent:", 12, 116, 110,
                               -kMaxTableMeasure, kMaxTableMeasure);
  at.Group("Default cell margins", 8, 146, 316, 84);
  const char* margins[] = {"L&eft:", "&Top:", "Ri&ght:", "&Bottom:"};
  const char* marginNames[] = {"LeftMarginEdt", "TopMarginEdt", "RightMarginEdt", "BottomMarginEdt"};
  for (int side = 0; side < 4; ++side) {
    // Left and right in one column, top and bottom in the other.
    const bool leftColumn = side == kTableBorderLeft || side == kTableBorderRight;
    // Together with leftColumn this gives a two by two grid: left above right in the first column,
    // top above bottom in the second. The loop index is also the side number handed to
    // SetDefaultMargin, so names and captions must stay in the order left, top, right, bottom.
    const int row = side == kTableBorderLeft || side == kTableBorderTop ? 170 : 200;
    defaultMargins_[static_cast<std::size_t>(side)] =
        MeasureEdit(at, marginNames[side], margins[side], leftColumn ? 20 : 178, row,
                    leftColumn ? 80 : 226, 0, kMaxTableMeasure);
  }
  // The activated signal is sent for a choice by the user, not for setCurrentIndex, so refilling
  // the box does not count as a change.
  connect(tableWidthCmbBx_, &QComboBox::activated, this, [this] { Changed(tableWidthCmbBx_); });
  // Unlike the signals above, this callback may also be reached while Load fills the box; Changed
  // tells the two apart by loaded_.
  tableWidthEdt_->onValChange = [this] { Changed(tableWidthEdt_); };
  leftIndentEdt_->onValChange = [this] { Changed(leftIndentEdt_); };
  for (TUpDownEdit* edit : defaultMargins_) edit->onValChange = [this, edit] { Changed(edit); };
}

void TTablePropsForm::BuildRowPage(QWidget& page) {
  TDialogPlacer at(page);
  prevRowBtn_ = StepButton(page, "PrevRowBtn", "\u25c0", 12, 12);
  rowLbl_ = BoldCentred(page, 40, 14, 250);
  nextRowBtn_ = StepButton(page, "NextRowBtn", "\u25b6", 296, 12);
  at.Group("Size", 8, 44, 316, 60);
  rowHeightChkBx_ = new QCheckBox(QStringLiteral("Specify &height:"), &page);
  rowHeightChkBx_->setObjectName(QStringLiteral("RowHeightChkBx"));
  rowHeightChkBx_->setGeometry(ScaleByUIFont(20), ScaleByUIFont(66), ScaleByUIFont(120),
                               ScaleByUIFont(20));
  rowHeightEdt_ = MeasureEdit(at, "RowHeightEdt", nullptr, 0, 69, 140, 0, kMaxTableMeasure);
  rowHeightCmbBx_ = new QComboBox(&page);
  rowHeightCmbBx_->setObjectName(QStringLiteral("RowHeightCmbBx"));
  // The item index mirrors the sign of the stored height: index 0 for a positive height (at
  // least), index 1 for a negative one (exactly).
  rowHeightCmbBx_->addItems({QStringLiteral("at least"), QStringLiteral("exactly")});
  rowHeightCmbBx_->setGeometry(ScaleByUIFont(230), ScaleByUIFont(66), ScaleByUIFont(86),
                               ScaleByUIFont(22));
  at.Group("Options", 8, 116, 316, 76);
  // The caption states the opposite of the stored flag, which says that a row cannot split. Load
  // inverts it through ShowState, and the box's state is handed to SetAllowSplitState.
  cantSplitChkBx_ = new QCheckBox(QStringLiteral("Allow row to &break across pages"), &page);
  cantSplitChkBx_->setObjectName(QStringLiteral("CantSplitChkBx"));
  cantSplitChkBx_->setGeometry(ScaleByUIFont(20), ScaleByUIFont(138), ScaleByUIFont(290),
                               ScaleByUIFont(20));
  headerRowChkBx_ = new QCheckBox(
      QStringLiteral("Repeat as &header row at the top of each page"), &page);
  headerRowChkBx_->setObjectName(QStringLiteral("HeaderRowChkBx"));
  headerRowChkBx_->setGeometry(ScaleByUIFont(20), ScaleByUIFont(162), ScaleByUIFont(300),
                               ScaleByUIFont(20));
  connect(prevRowBtn_, &QToolButton::clicked, this, [this] { Navigate(true, false); });
  connect(nextRowBtn_, &QToolButton::clicked, this, [this] { Navigate(true, true); });
  for (QCheckBox* box : {rowHeightChkBx_, cantSplitChkBx_, headerRowChkBx_})
    connect(box, &QCheckBox::clicked, this, [this, box] { Changed(box); });
  connect(rowHeightCmbBx_, &QComboBox::activated, this, [this] { Changed(rowHeightCmbBx_); });
  rowHeightEdt_->onValChange = [this] { Changed(rowHeightEdt_); };
}

void TTablePropsForm::BuildColumnPage(QWidget& page) {
  TDialogPlacer at(page);
  prevColBtn_ = StepButton(page, "PrevColBtn", "\u25c0", 12, 12);
  colLbl_ = BoldCentred(page, 40, 14, 250);
  nextColBtn_ = StepButton(page, "NextColBtn", "\u25b6", 296, 12);
  at.Group("Size", 8, 44, 316, 60);
  colWidthEdt_ = at.Number<TUpDownEdit>("ColWidthEdt", "&Width:", 20, 69, 90);
  colWidthCmbBx_ = new QComboBox(&page);
  colWidthCmbBx_->setObjectName(QStringLiteral("ColWidthCmbBx"));
  FillWidthTypes(*colWidthCmbBx_);
  colWidthCmbBx_->setGeometry(ScaleByUIFont(200), ScaleByUIFont(66), ScaleByUIFont(110),
                              ScaleByUIFont(22));
  connect(prevColBtn_, &QToolButton::clicked, this, [this] { Navigate(false, false); });
  connect(nextColBtn_, &QToolButton::clicked, this, [this] { Navigate(false, true); });
  connect(colWidthCmbBx_, &QComboBox::activated, this, [this] { Changed(colWidthCmbBx_); });
  colWidthEdt_->onValChange = [this] { Changed(colWidthEdt_); };
}

void TTablePropsForm::BuildCellPage(QWidget& page) {
  TDialogPlacer at(page);
  at.Group("Size", 8, 8, 316, 50);
  cellWidthEdt_ = at.Number<TUpDownEdit>("CellWidthEdt", "&Width:", 20, 31, 90);
  cellWidthCmbBx_ = new QComboBox(&page);
  cellWidthCmbBx_->setObjectName(QStringLiteral("CellWidthCmbBx"));
  FillWidthTypes(*cellWidthCmbBx_);
  cellWidthCmbBx_->setGeometry(ScaleByUIFont(200), ScaleByUIFont(28), ScaleByUIFont(110),
                               ScaleByUIFont(22));
  at.Group("Vertical alignment", 8, 66, 316, 50);
  // As with the table's alignment, the index of the button is the value stored: 0 top, 1 center, 2
  // bottom.
  const char* captions[] = {"&Top", "&Center", "&Bottom"};
  for (int k = 0; k < 3; ++k) {
    auto* button = new QRadioButton(QString::fromUtf8(captions[k]), &page);
    button->setGeometry(ScaleByUIFont(20 + 100 * k), ScaleByUIFont(88), ScaleByUIFont(90),
                        ScaleByUIFont(20));
    vAlign_[static_cast<std::size_t>(k)] = button;
    connect(button, &QRadioButton::clicked, this, [this, button] { Changed(button); });
  }
  at.Group("Cell margins", 8, 124, 316, 110);
  sameAsTableChkBx_ = new QCheckBox(QStringLiteral("&Same as the whole table"), &page);
  sameAsTableChkBx_->setObjectName(QStringLiteral("SameAsTableChkBx"));
  sameAsTableChkBx_->setGeometry(ScaleByUIFont(20), ScaleByUIFont(146), ScaleByUIFont(290),
                                 ScaleByUIFont(20));
  const char* margins[] = {"L&eft:", "To&p:", "Ri&ght:", "B&ottom:"};
  const char* names[] = {"CellLeftEdt", "CellTopEdt", "CellRightEdt", "CellBottomEdt"};
  for (int side = 0; side < 4; ++side) {
    const bool leftColumn = side == kTableBorderLeft || side == kTableBorderRight;
    const int row = side == kTableBorderLeft || side == kTableBorderTop ? 176 : 206;
    cellMargins_[static_cast<std::size_t>(side)] =
        MeasureEdit(at, names[side], margins[side], leftColumn ? 20 : 178, row,
                    leftColumn ? 80 : 226, 0, kMaxTableMeasure);
  }
  connect(cellWidthCmbBx_, &QComboBox::activated, this, [this] { Changed(cellWidthCmbBx_); });
  cellWidthEdt_->onValChange = [this] { Changed(cellWidthEdt_); };
  connect(sameAsTableChkBx_, &QCheckBox::clicked, this, [this] { Changed(sameAsTableChkBx_); });
  for (TUpDownEdit* edit : cellMargins_) edit->onValChange = [this, edit] { Changed(edit); };
}

namespace {

// The targets' item unless the whole table is all there is to target.
void FillTargetBox(QComboBox& box, bool hasSelection, bool offerCells) {
  // The item data carries the meaning, 0 for the cells and 1 for the whole table. Without the
  // cells' item the whole table moves to index 0, so callers must read currentData and not
  // currentIndex.
  box.clear();
  if (offerCells)
    box.addItem(hasSelection ? QStringLiteral("selected cells") : QStringLiteral("current cell"), 0);
  box.addItem(QStringLiteral("whole table"), 1);
}

}  // namespace

// The selection's cells are a target of their own unless they are the
// whole table or there are none (only row ends).
bool TTablePropsForm::OfferCells() const {
  // Without a document there is no selection to rule the cells out, so they are offered.
  if (!document_) return true;
  if (TableSelectionKind(*document_) == 3) return false;
  return !props_.TargetCells(false).empty();
}

void TTablePropsForm::BuildBordersPage(QWidget& page) {
  TDialogPlacer at(page);
  borderCmbBx_ = at.Combo("BorderCmbBx", "&Modify borders of:", 12, 12, 130, 180);
  borderWidthCmbBx_ = at.Combo("BorderWidthCmbBx", "Border w&idth:", 12, 44, 130, 180);
  FillBorderWidthBox(*borderWidthCmbBx_);
  borderWidthCmbBx_->setMaxVisibleItems(9);
  borderColorCmbBx_ = new TColorPalComboBox(&page);
  borderColorCmbBx_->setObjectName(QStringLiteral("BorderColorCmbBx"));
  at.Label("Border c&olor:", 12, 76, borderColorCmbBx_);
  borderColorCmbBx_->setGeometry(ScaleByUIFont(130), ScaleByUIFont(73), ScaleByUIFont(180),
                                 ScaleByUIFont(22));
  TColorPal& pal = borderColorCmbBx_->Pal();
  pal.specialValues[0] = kPalAutomaticColor;
  pal.specialSwatches[0] = ColorManager().DrawingPalette().Color(kColorAutoText);
  pal.specialCaptions[0] = "Auto";
  preview_ = new TTableBorderPreview(props_, &page);
  preview_->setGeometry(ScaleByUIFont(60), ScaleByUIFont(104), ScaleByUIFont(200),
                        ScaleByUIFont(120));
  presets_ = MakeBorderPresetButtons(page, ScaleByUIFont(60), ScaleByUIFont(200),
                                     ScaleByUIFont(232), [this](int preset) { ApplyPreset(preset); });
  const bool selected = document_ && HasSelection(*document_);
  FillTargetBox(*borderCmbBx_, selected, OfferCells());
  // When the remembered target is not offered this time, findData returns -1 and the max picks the
  // first item. If just "whole table" is listed, a remembered 0 therefore ends up as whole table.
  borderCmbBx_->setCurrentIndex(std::max(0, borderCmbBx_->findData(Memory().borderTarget)));
  // The flag has to agree with the box before Load reads the segments, since it decides which
  // cells' borders are collected.
  props_.wholeTable = borderCmbBx_->currentData().toInt() == 1;
  // No item is chosen on purpose: an index below 0 tells Load to take the starting width and
  // colour from the table's own borders.
  borderWidthCmbBx_->setCurrentIndex(-1);
  connect(borderCmbBx_, &QComboBox::activated, this, [this] { Changed(borderCmbBx_); });
  // Width and colour set what the next border click or preset applies. They bypass Changed, so
  // choosing them alters no existing border.
  connect(borderWidthCmbBx_, &QComboBox::activated, this, [this](int index) {
    if (index >= 0) props_.borderWidth = kOfferedBorderWidths[static_cast<std::size_t>(index)].twips;
  });
  borderColorCmbBx_->onChange = [this](TColorPalComboBox& box) {
    props_.borderColor = static_cast<std::int32_t>(box.Value());
  };
  preview_->onChanged = [this] { Changed(preview_); };
  // Picking up a segment's width and colour changes no border, so it goes straight to Load, which
  // shows the picked values in the two boxes.
  preview_->onPicked = [this] { Load(preview_); };
  // Flushes a width typed on another page when the hover changes, so the preview works on the
  // copies with that width in them.
  preview_->onHoverChanged = [this] { ApplyPendingWidth(); };
}

void TTablePropsForm::BuildShadingPage(QWidget& page) {
  TDialogPlacer at(page);
  shadingCmbBx_ = at.Combo("ShadingCmbBx", "&Modify shading of:", 12, 12, 130, 180);
  shadingColorCmbBx_ = new TColorPalComboBox(&page);
  shadingColorCmbBx_->setObjectName(QStringLiteral("ShadingColorCmbBx"));
  at.Label("Shading &color:", 12, 44, shadingColorCmbBx_);
  shadingColorCmbBx_->setGeometry(ScaleByUIFont(130), ScaleByUIFont(41), ScaleByUIFont(180),
                                  ScaleByUIFont(22));
  TColorPal& pal = shadingColorCmbBx_->Pal();
  pal.specialValues[0] = kNoShading;
  pal.specialSwatches[0] = ColorManager().DrawingPalette().Color(kColorPageBackground);
  pal.specialCaptions[0] = "(None)";
  const bool selected = document_ && HasSelection(*document_);
  FillTargetBox(*shadingCmbBx_, selected, OfferCells());
  shadingCmbBx_->setCurrentIndex(std::max(0, shadingCmbBx_->findData(Memory().shadingTarget)));
  // Apply has no branch for this box. Choosing another target takes effect through the Load that
  // follows, which reads the shading colour of the new target.
  connect(shadingCmbBx_, &QComboBox::activated, this, [this] { Changed(shadingCmbBx_); });
  shadingColorCmbBx_->onChange = [this](TColorPalComboBox&) { Changed(shadingColorCmbBx_); };
}

// Fills a pair of width boxes in one of three ways: cells of mixed types leave the type empty and
// the number disabled, cells of one type with different widths show the type with an automatic
// number, and equal cells show their width.
void TTablePropsForm::LoadWidth(QComboBox& type, TUpDownEdit& edit,
                                const std::vector<TCellRef>& cells) {
  const std::int32_t kind = props_.CommonWidthType(cells);
  const std::int32_t width = props_.CommonWidth(cells);
  TQuiet quietType(type);
  if (kind == kMixedValue) {
    // The type box stays usable, so the user can still give all these cells one type; after that
    // the number box is enabled again.
    type.setCurrentIndex(-1);
    edit.SetAuto(true);
    edit.setEnabled(false);
    return;
  }
  edit.setEnabled(true);
  const bool percent = kind == 1;
  type.setCurrentIndex(percent ? kPercentItem : kUnitItem);
  // Cells may take 1.0% to 100.0% of the table width.
  FormatWidthEdit(edit, percent, 10, 1000);
  if (width == kMixedValue) {
    // This value is a placeholder at the lower limit. While the box stays automatic,
    // ApplyPendingWidth and ValidateChanged pass over it, so the placeholder is not written to the
    // cells.
    edit.SetValue(percent ? 10 : UserUnitsOf(kLeastCellWidth));
    edit.SetAuto(true);
    return;
  }
  edit.SetAuto(false);
  // At least 1, because the percentage below divides by it.
  const std::int32_t tableWidth = std::max(1, props_.TableWidth());
  if (percent) {
    // Tenths of a per cent of the table width: a 2340 twip cell in a 9360 twip table gives 2340 *
    // 1000 / 9360 = 250, shown as 25.0%.
    edit.SetValue(static_cast<std::int32_t>(std::lround(width * 1000.0 / tableWidth)));
  } else {
    edit.SetMeasure(width);
  }
}

// Refills the controls from the copies. `sender` is the control the user is working in; number
// boxes that are checked against it are left alone, because rewriting them would disturb the text
// being typed. While loaded_ is false, Changed treats incoming calls as the program's own.
void TTablePropsForm::Load(QObject* sender) {
  loaded_ = false;
  const bool first = sender == nullptr;
  const bool reload = first || navigated_;
  // Table page.
  const bool percent = !props_.rows.empty() && props_.rows.front().preferredWidth != 0;
  if (sender != tableWidthEdt_) {
    TQuiet quietBox(*tableWidthCmbBx_);
    tableWidthCmbBx_->setCurrentIndex(percent ? kPercentItem : kUnitItem);
    if (percent) {
      // A table may take 5.0% to 200.0% of the available width, so it can be wider than the text.
      FormatWidthEdit(*tableWidthEdt_, true, 50, 2000);
      tableWidthEdt_->SetValue(props_.TablePercent());
    } else {
      FormatWidthEdit(*tableWidthEdt_, false, 0, 0);
      tableWidthEdt_->SetMeasure(props_.TableWidth());
    }
  }
  const std::int32_t alignment = props_.rows.empty() ? 0 : props_.rows.front().alignment;
  for (int k = 0; k < 3; ++k) alignment_[static_cast<std::size_t>(k)]->setChecked(alignment == k);
  // An indent has a meaning just for a left-aligned table; centering or right alignment fixes the
  // position by itself.
  leftIndentEdt_->setEnabled(alignment == 0);
  // These boxes are filled once. Afterwards they hold what the user typed, and later calls do not
  // rewrite them.
  if (first) {
    leftIndentEdt_->SetMeasure(props_.TableLeft());
    for (int side = 0; side < 4; ++side) {
      defaultMargins_[static_cast<std::size_t>(side)]->SetMeasure(
          props_.rows.empty() ? 0 : props_.rows.front().cellMargins[static_cast<std::size_t>(side)]);
    }
  }
  // Row page.
  const bool manyRows = props_.rows.size() > 1;
  prevRowBtn_->setEnabled(manyRows);
  nextRowBtn_->setEnabled(manyRows);
  rowLbl_->setText(QString::fromStdString(props_.RowLabel()));
  // The check box is derived again just on the first fill or when navigated_ is set. A height of 0
  // reads as unchecked, so deriving it each time would undo the user's check mark before a height
  // has been typed.
  if (reload) {
    const std::int32_t height = props_.CommonHeight(false);
    const bool storedDiffer = props_.CommonHeight(true) == kMixedValue;
    // Gray means "restore the stored heights", so that third state is offered just when the stored
    // heights differ. Heights that differ in the copies alone show as checked.
    rowHeightChkBx_->setTristate(storedDiffer);
    rowHeightChkBx_->setCheckState(height == 0                          ? Qt::Unchecked
                                   : height == kMixedValue && storedDiffer ? Qt::PartiallyChecked
                                                                        : Qt::Checked);
  }
  const bool specified = rowHeightChkBx_->checkState() == Qt::Checked;
  rowHeightCmbBx_->setEnabled(specified);
  rowHeightEdt_->setEnabled(specified);
  if (sender != rowHeightEdt_) {
    const std::int32_t height = props_.CommonHeight(false);
    TQuiet quiet(*rowHeightCmbBx_);
    if (!specified) {
      rowHeightEdt_->SetMeasure(0);
      rowHeightEdt_->SetAuto(false);
    } else if (height == kMixedValue) {
      rowHeightEdt_->SetAuto(true);
      rowHeightCmbBx_->setCurrentIndex(0);
    } else {
      rowHeightEdt_->SetAuto(false);
      // The sign carries the rule and the box shows the size: a height of -400 appears as 400 with
      // "exactly", 400 as 400 with "at least".
      rowHeightEdt_->SetMeasure(std::abs(height));
      // A height of 0 has no sign: the box keeps the user's choice.
      if (height != 0) rowHeightCmbBx_->setCurrentIndex(height < 0 ? 1 : 0);
    }
  }
  ShowState(*cantSplitChkBx_, props_.CommonCannotSplit(false), false,
            props_.CommonCannotSplit(true) == kMixedValue);
  ShowState(*headerRowChkBx_, props_.CommonHeader(false), true, props_.CommonHeader(true) == kMixedValue);
  headerRowChkBx_->setEnabled(props_.HeaderRowAllowed());
  // Column and Cell pages.
  colLbl_->setText(QString::fromStdString(props_.ColumnLabel()));
  const bool manyColumns = props_.ColumnSpans().size() > 1;
  prevColBtn_->setEnabled(manyColumns);
  nextColBtn_->setEnabled(manyColumns);
  if (sender != colWidthEdt_) LoadWidth(*colWidthCmbBx_, *colWidthEdt_, props_.ColumnCells());
  if (sender != cellWidthEdt_) LoadWidth(*cellWidthCmbBx_, *cellWidthEdt_, props_.TargetCells(true));
  const std::int32_t vertical = props_.CommonVerticalAlignment();
  for (int k = 0; k < 3; ++k) {
    QRadioButton& button = *vAlign_[static_cast<std::size_t>(k)];
    // An exclusive group refuses to uncheck its current button. Exclusivity is lifted for the
    // moment so that cells with mixed alignment can show no button checked.
    button.setAutoExclusive(false);
    button.setChecked(vertical == k);
    button.setAutoExclusive(true);
  }
  const int same = props_.SameAsTableState();
  sameAsTableChkBx_->setTristate(same == 2);
  sameAsTableChkBx_->setCheckState(same == 1 ? Qt::Checked : same == 2 ? Qt::PartiallyChecked : Qt::Unchecked);
  for (int side = 0; side < 4; ++side) {
    TUpDownEdit& edit = *cellMargins_[static_cast<std::size_t>(side)];
    // The four boxes can be edited when the cells have margins of their own. When they follow the
    // table, fully or in part, the boxes are disabled and shown as automatic.
    edit.setEnabled(same == 0);
    if (&edit == sender) continue;
    const std::int32_t margin = props_.CommonCellMargin(side);
    if (same != 0 || margin == kMixedValue) {
      edit.SetAuto(true);
    } else {
      edit.SetAuto(false);
      edit.SetMeasure(margin);
    }
  }
  // Borders and Shading pages.
  const auto segments = props_.Segments();
  // Runs while no width is chosen, as the Borders builder left it. After a choice the user's width
  // and colour stay, whatever the table's borders are.
  if (borderWidthCmbBx_->currentIndex() < 0) {
    // The first drawn segment gives the width and colour to apply.
    std::int32_t width = 10;
    std::int32_t color = static_cast<std::int32_t>(kAutomaticColorValue);
    // Segments are tried in the order left, top, right, bottom, inside horizontal, inside
    // vertical. A width that is not on offer falls back to 10, but the border's colour is still
    // taken.
    for (const TBorder& border : segments) {
      if (border.style != kMixedValue && border.style != kUncollectedBorder && border.style != kNoBorder) {
        width = OfferedBorderWidthIndex(border.width) ? border.width : 10;
        color = border.color;
        break;
      }
    }
    props_.borderWidth = width;
    props_.borderColor = color;
  }
  if (const auto index = OfferedBorderWidthIndex(props_.borderWidth)) {
    TQuiet quiet(*borderWidthCmbBx_);
    borderWidthCmbBx_->setCurrentIndex(*index);
  }
  borderColorCmbBx_->SetValue(static_cast<TColor>(props_.borderColor));
  const TSampleLayout layout = props_.SampleLayout();
  // These two presets treat outer and inside edges differently, which makes no sense for a single
  // cell without inside edges.
  presets_[1]->setVisible(layout != TSampleLayout::kOneCell);
  presets_[2]->setVisible(layout != TSampleLayout::kOneCell);
  preview_->update();
  const bool shadingWhole = shadingCmbBx_->currentData().toInt() == 1;
  const bool bordersWhole = props_.wholeTable;
  // CommonShading reads the same wholeTable flag as the borders, while the two pages have separate
  // targets. The flag is lent to the shading box's choice for this one call and put back;
  // otherwise the border preview would follow the Shading page's target.
  props_.wholeTable = shadingWhole;
  const std::uint32_t shading = props_.CommonShading();
  props_.wholeTable = bordersWhole;
  shadingColorCmbBx_->SetValue(shading == static_cast<std::uint32_t>(kMixedValue) ? kPalUndefinedColor
                                                                              : static_cast<TColor>(shading));
  navigated_ = false;
  loaded_ = true;
}

std::vector<TCellRef> TTablePropsForm::WidthCells(QObject* sender) const {
  // The Column page's boxes act on the cells of the selected columns, while the Cell page's act on
  // the targets, including cells covered by a merge.
  return sender == colWidthEdt_ || sender == colWidthCmbBx_ ? props_.ColumnCells()
                                                           : props_.TargetCells(true);
}

void TTablePropsForm::ApplyPendingWidth() {
  // The pending box is forgotten before anything else, so one typed width is applied once, and an
  // invalid or automatic one is dropped here. An invalid one stays in changed_, where
  // ValidateChanged still finds it.
  QObject* pending = pendingWidth_;
  pendingWidth_ = nullptr;
  if (!pending) return;
  // Valid because Changed stores just the three width boxes in pendingWidth_.
  auto* edit = static_cast<TUpDownEdit*>(pending);
  if (!edit->IsValid() || edit->IsAuto()) return;
  // Whether the number is in tenths of a per cent or in the user's unit depends on the type box
  // beside it: the table's, the column's or the cell's.
  const bool percent = pending == tableWidthEdt_
                           ? tableWidthCmbBx_->currentIndex() == kPercentItem
                           : (pending == colWidthEdt_ ? colWidthCmbBx_ : cellWidthCmbBx_)->currentIndex() ==
                                 kPercentItem;
  if (pending == tableWidthEdt_) {
    if (percent) {
      props_.SetTablePercent(edit->Value());
    } else {
      props_.SetTableWidth(edit->GetMeasure());
    }
  } else if (percent) {
    props_.SetCellPercent(WidthCells(pending), edit->Value());
  } else {
    props_.SetCellWidth(WidthCells(pending), edit->GetMeasure());
  }
  // Passing the box itself lets Load refresh what the new width affects without rewriting the text
  // the user typed.
  Load(pending);
}

void TTablePropsForm::Changed(QObject* sender) {
  if (!loaded_) {
    // A value written by Load replaces what the user typed there, so the box leaves the list of
    // those that OK has to validate.
    changed_.erase(std::remove(changed_.begin(), changed_.end(), sender), changed_.end());
    return;
  }
  if (std::find(changed_.begin(), changed_.end(), sender) == changed_.end()) changed_.push_back(sender);
  if (sender == tableWidthEdt_ || sender == colWidthEdt_ || sender == cellWidthEdt_) {
    // Widths are not applied on each keystroke: typing 50 passes through 5, and resizing at that
    // point would squeeze the cells to a width the user never meant.
    pendingWidth_ = sender;
    return;
  }
  ApplyPendingWidth();
  Apply(sender);
  // One edit can change what other controls show, so they are read back from the copies after it
  // is applied.
  Load(sender);
}

// Moves one control's value into the copies, choosing the action by comparing pointers. Number
// boxes are read only when their text is valid; an invalid one leaves the copies as they were
// until the user corrects it or OK reports it.
void TTablePropsForm::Apply(QObject* sender) {
  if (sender == tableWidthCmbBx_) {
    props_.SetTableWidthPercent(tableWidthCmbBx_->currentIndex() == kPercentItem);
    navigated_ = true;
  }
  for (int k = 0; k < 3; ++k)
    if (sender == alignment_[static_cast<std::size_t>(k)]) props_.SetAlignment(k);
  if (sender == leftIndentEdt_ && leftIndentEdt_->IsValid())
    props_.SetLeftIndent(leftIndentEdt_->GetMeasure());
  for (int side = 0; side < 4; ++side) {
    TUpDownEdit* edit = defaultMargins_[static_cast<std::size_t>(side)];
    if (sender == edit && edit->IsValid()) props_.SetDefaultMargin(side, edit->GetMeasure());
  }
  const bool exactly = rowHeightCmbBx_->currentIndex() == 1;
  if (sender == rowHeightChkBx_) {
    props_.SetHeightState(StateOf(*rowHeightChkBx_));
    // A newly specified height starts as "at least". Setting the index from code does not send
    // activated, so this does not come back through Changed.
    if (rowHeightChkBx_->checkState() == Qt::Checked) rowHeightCmbBx_->setCurrentIndex(0);
  }
  if (sender == rowHeightCmbBx_) props_.SetHeightExactly(exactly);
  if (sender == rowHeightEdt_ && rowHeightEdt_->IsValid())
    props_.SetHeight(rowHeightEdt_->GetMeasure(), exactly);
  if (sender == cantSplitChkBx_) props_.SetAllowSplitState(StateOf(*cantSplitChkBx_));
  if (sender == headerRowChkBx_) props_.SetHeaderState(StateOf(*headerRowChkBx_));
  if (sender == colWidthCmbBx_ || sender == cellWidthCmbBx_) {
    props_.SetWidthType(WidthCells(sender), static_cast<QComboBox*>(sender)->currentIndex() == kPercentItem);
    navigated_ = true;
  }
  for (int k = 0; k < 3; ++k)
    if (sender == vAlign_[static_cast<std::size_t>(k)]) props_.SetVerticalAlignment(k);
  if (sender == sameAsTableChkBx_) props_.SetSameAsTable(sameAsTableChkBx_->checkState() == Qt::Checked);
  for (int side = 0; side < 4; ++side) {
    TUpDownEdit* edit = cellMargins_[static_cast<std::size_t>(side)];
    if (sender == edit && edit->IsValid()) props_.SetCellMargin(side, edit->GetMeasure());
  }
  // Changes no border, just which cells the preview shows and the next border edit acts on.
  if (sender == borderCmbBx_) props_.wholeTable = borderCmbBx_->currentData().toInt() == 1;
  // The undefined colour stands for cells with different shading, so it is not written as a
  // colour. For the call the wholeTable flag is lent to the Shading page's target, as in Load.
  if (sender == shadingColorCmbBx_ && shadingColorCmbBx_->Value() != kPalUndefinedColor) {
    const bool bordersWhole = props_.wholeTable;
    props_.wholeTable = shadingCmbBx_->currentData().toInt() == 1;
    props_.SetShading(static_cast<std::uint32_t>(shadingColorCmbBx_->Value()));
    props_.wholeTable = bordersWhole;
  }
}

void TTablePropsForm::Navigate(bool rows, bool next) {
  // A width typed for the current column must be applied before the step, as afterwards it would
  // go to the column stepped to.
  ApplyPendingWidth();
  if (rows) {
    const std::int32_t row = props_.StepRow(next);
    // The document's selection follows the step, so the user sees which row the page now
    // describes. The index is checked against rows_, which is a separate list from the copies in
    // props_.
    if (document_ && row < static_cast<std::int32_t>(rows_.size()))
      SelectRange(*document_, rows_[static_cast<std::size_t>(row)]->rowRange, 0);
  } else {
    const std::int32_t column = props_.StepColumn(next);
    const auto spans = props_.ColumnSpans();
    if (document_ && !rows_.empty() && column < static_cast<std::int32_t>(spans.size())) {
      // The document selects the cells of that column.
      const auto [left, right] = spans[static_cast<std::size_t>(column)];
      const TDocRange table{rows_.front()->rowRange.start, rows_.back()->rowRange.end};
      // The band is narrowed by the slack on both sides, so a span of 2000 to 4000 is asked for as
      // 2003 to 3997 and an edge a few twips off does not reach into the next column.
      AssignFragment(document_->Selection,
                     ColumnCells(*document_, table, kUndefined, left + kEdgeSlack, right - kEdgeSlack, 0));
      AdjustSelectionToCells(*document_);
      SelectionChanged(*document_);
      Repaint(*document_);
    }
  }
  // Makes Load derive the row height check box anew, since it now describes other rows.
  navigated_ = true;
  Load(rows ? static_cast<QObject*>(nextRowBtn_) : nextColBtn_);
}

void TTablePropsForm::ApplyPreset(int preset) {
  // The bits follow the segment numbers: 0x0F covers the four outer edges (0 to 3), 0x30 the two
  // inside ones (4 and 5). ApplyBorders takes the segments to clear first and those to set second,
  // so preset 1 leaves just inside lines and preset 2 just a frame.
  constexpr TSegmentMask kOuter = 0x0F, kInner = 0x30, kAll = 0x3F;
  switch (preset) {
    case 0:
      props_.ApplyBorders(kAll, 0);
      break;
    case 1:
      props_.ApplyBorders(kOuter, kInner);
      break;
    case 2:
      props_.ApplyBorders(kInner, kOuter);
      break;
    default:
      props_.ApplyBorders(0, kAll);
      break;
  }
  ApplyPendingWidth();
  Load(presets_[static_cast<std::size_t>(preset)]);
}

// Checks the number boxes the user changed and stops at the first that fails, with its page in
// front and the focus in it. OK and saving as default both depend on it, and its flush of the
// pending width is what brings the last typed width into the copies.
bool TTablePropsForm::ValidateChanged() {
  ApplyPendingWidth();
  std::vector<TUpDownEdit*> edits = {tableWidthEdt_};
  // The indent counts just for a left-aligned table; otherwise its box is disabled and its text
  // has no effect.
  if (alignment_[0]->isChecked()) edits.push_back(leftIndentEdt_);
  edits.insert(edits.end(), defaultMargins_.begin(), defaultMargins_.end());
  edits.push_back(rowHeightEdt_);
  edits.push_back(colWidthEdt_);
  edits.push_back(cellWidthEdt_);
  edits.insert(edits.end(), cellMargins_.begin(), cellMargins_.end());
  for (TUpDownEdit* edit : edits) {
    // Boxes the user did not touch, or that Load refilled since, hold values taken from the copies
    // and need no check.
    if (std::find(changed_.begin(), changed_.end(), edit) == changed_.end()) continue;
    if (!edit->isEnabled() || edit->IsAuto()) continue;
    if (!edit->Validate()) {
      // The page has to come forward before its box can take the focus. This relies on the boxes
      // being direct children of the tab page.
      pages_->setCurrentWidget(edit->parentWidget());
      edit->setFocus();
      return false;
    }
  }
  return true;
}

void TTablePropsForm::CheckInput(QObject* sender) {
  TStdDlgForm::CheckInput(sender);
  // Cancel and other results skip the validation, so wrong text in a box does not keep the user
  // from leaving. They also leave the remembered page and targets unchanged.
  if (ModalResult() != kModalOK) return;
  if (!ValidateChanged()) {
    // Withdraws the OK, so the dialog stays open on the box that failed.
    SetModalResult(kModalNone);
    return;
  }
  Memory().page = pages_->currentIndex();
  Memory().borderTarget = borderCmbBx_->currentData().toInt();
  Memory().shadingTarget = shadingCmbBx_->currentData().toInt();
}

// Writes the edited rows as the table new tables copy. The file is
// replaced whole by the save, so a failed write keeps the previous one.
void TTablePropsForm::SaveAsDefault() {
  // The edits must be valid first, because the copies are saved as they stand now, before the
  // dialog is confirmed with OK.
  if (!ValidateChanged()) return;
  if (UserInterface().MessageBox(UiText(kTxtWantCurrentTablePropertiesUsed), TMsgKind::kConfirmation,
                                 kBtnYes | kBtnNo) != kResultYes)
    return;
  // The rows are rebuilt in a scratch document, so neither the user's document nor its undo
  // history is touched.
  TDoc scratch(false);
  scratch.InitNewDocument();
  for (const TRowFormat& row : props_.rows) {
    // The last paragraph is looked up anew for each row, because the row inserted before it has
    // added paragraphs. This keeps the rows in order.
    const std::int32_t last = scratch.ParCount() - 1;
    scratch.Caret = MakePos(last, 0);
    const std::vector<TRowFormat> one = {row};
    // Each pass inserts one row with its own format, since the rows may have different cell
    // counts. The max gives a format without cells one column.
    InsertTable(scratch, std::max(1, row.CellCount()), 1, 1, &one);
  }
  scratch.Format = kFormatRTF;
  // The save reports its own failure.
  (void)SaveCopyToFile(scratch, GetDefaultTablePath());
}

// ---- Entry ----

void SelectionTargets(TDoc& document, const std::vector<TTableRow*>& rows,
                      std::vector<TCellRef>& cells, std::vector<std::int32_t>& selectedRows) {
  // Translates the document's selection into indices into `rows`. Cells come first, and each also
  // enters its row; the second loop adds rows that are selected without a cell, for instance by
  // their row end alone.
  cells.clear();
  selectedRows.clear();
  for (const std::int32_t first : SelectedCells(document)) {
    if (IsRowEnd(document, first)) continue;
    // Rows are matched by address, so the list must hold the document's own row objects. A cell in
    // a row outside the list is skipped.
    const auto row = std::find(rows.begin(), rows.end(), &RowOf(document, first));
    if (row == rows.end()) continue;
    const auto r = static_cast<std::int32_t>(row - rows.begin());
    cells.push_back({r, CellIndex(document, first)});
    selectedRows.push_back(r);
  }
  for (const TTableRow* row : RowsOfSelection(document)) {
    const auto found = std::find(rows.begin(), rows.end(), row);
    if (found != rows.end()) selectedRows.push_back(static_cast<std::int32_t>(found - rows.begin()));
  }
  // Three selected cells in row 2 have entered 2 three times. Sorting brings equal numbers
  // together, which std::unique needs, and yields the ascending order TTableProps expects.
  std::sort(selectedRows.begin(), selectedRows.end());
  selectedRows.erase(std::unique(selectedRows.begin(), selectedRows.end()), selectedRows.end());
}

std::int32_t TableAvailableWidth(TDoc& document, const std::vector<TTableRow*>& rows) {
  // Page setup can differ between paragraphs, so the width is taken where the table stands, at the
  // end of its first row, or at the caret when there are no rows. The clamp keeps the index inside
  // the document.
  const std::int32_t paragraph = rows.empty() ? document.Caret.paragraph : rows.front()->rowRange.end.paragraph;
  return TextWidthOf(PageSetupOfPar(document, std::clamp(paragraph, 0, document.ParCount() - 1)));
}

bool ExecTablePropsDialog(TDoc& document, TRowFormatChange& change) {
  std::vector<TCellRef> cells;
  std::vector<std::int32_t> selectedRows;
  SelectionTargets(document, change.rows, cells, selectedRows);
  // The form keeps a reference to props, so props must be declared first and outlive it. The rows
  // and formats of the change are parallel: index r means the same row in both.
  TTableProps props(change.formats, cells, selectedRows, TableAvailableWidth(document, change.rows));
  TTablePropsForm form(&document, change.rows, props);
  if (form.exec() != kModalOK) return false;
  // The change is written after OK alone; on false the formats are as the caller passed them.
  // Applying the change to the document is left to the caller.
  change.formats = props.rows;
  return true;
}

}  // namespace qm
