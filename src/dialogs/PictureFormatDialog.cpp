/*
 * Lets the user edit the wrapping, position, size and alternative text of one or more pictures, on
 * four tabs over one shared record. A control's handler passes the new value to the record, and
 * for everything but the alternative text it then refills the whole form from the record's view,
 * so dependent controls follow at once. The control being typed in is left out of that refill, and
 * a flag held during it keeps the value boxes and the memo from writing back what they are just
 * being shown. The record works on the caller's copies of the shape properties while the dialog is
 * open, so the entry function snapshots them first and puts them back unless the dialog ends with
 * OK. Anchors must be laid out before the form opens, because the locate callback reads where each
 * picture was placed.
 */
#include "dialogs/PictureFormatDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabWidget>

#include <algorithm>

#include "dialogs/ParagraphControls.h"
#include "document/Document.h"
#include "layout/BoxFiller.h"
#include "layout/CaretAndScroll.h"
#include "ui/commands/ObjectCommands.h"
#include "ui/dialogs/ValueEdit.h"
#include "ui/windows/ScreenUnits.h"
#include "ui/windows/SharedGlyphs.h"

namespace qm {

namespace {

constexpr std::uint32_t kPictureFormatHelpTopic = 19000;
// 22 * 1440 = 31680, in the units the record stores. UserUnitsOf converts it when it becomes the
// limit of a distance box.
constexpr std::int32_t kMaxWrapDistance = 22 * 1440;
constexpr std::int32_t kMaxAbsoluteOffset = 22 * 1440;

// The page shown at the last OK, activated at the next opening.
int& RememberedPicturePage() {
  // Being a function-local static, the page lasts for the run of the program and starts at 0. The
  // constructor clamps it to the existing tabs before use.
  static int page = 0;
  return page;
}

// The reference lists: their texts and the values they stand for.
struct TPicRefEntry {
  // The value travels as item data and need not equal the list index: 3 is not used, so "Left
  // margin" sits at index 3 in the horizontal list but stands for 4.
  const char* text;
  std::int32_t value;
};
constexpr TPicRefEntry kHorizontalRefs[] = {{"Margin", 0},       {"Page", 1},
                                            {"Column", 2},       {"Left margin", 4},
                                            {"Right margin", 5}, {"Inside margin", 6},
                                            {"Outside margin", 7}};
// Value 2 means the paragraph here but the column in the horizontal list, so the tables cannot be
// swapped between the axes.
constexpr TPicRefEntry kVerticalAbsRefs[] = {{"Margin", 0},        {"Page", 1},
                                             {"Paragraph", 2},     {"Top margin", 4},
                                             {"Bottom margin", 5}, {"Inside margin", 6},
                                             {"Outside margin", 7}};
// There is no entry for value 2, so a vertical alignment whose reference is 2 shows an empty
// selection.
constexpr TPicRefEntry kVerticalAlignRefs[] = {{"Margin", 0},        {"Page", 1},
                                               {"Top margin", 4},    {"Bottom margin", 5},
                                               {"Inside margin", 6}, {"Outside margin", 7}};

// Taking the array by reference lets the compiler supply its length, so tables of seven and six
// entries share this function. The stored value is read back through currentData.
template <std::size_t N>
void FillPicRefs(QComboBox& box, const TPicRefEntry (&entries)[N]) {
  for (const TPicRefEntry& entry : entries) box.addItem(QString::fromUtf8(entry.text), entry.value);
}

// Shows the entry of the value; none for a mixed or unlisted one.
void ShowPicRef(QComboBox& box, std::int32_t value) {
  // findData returns -1 for a value that is not in the list, which clears the selection just as
  // the mixed case does. In the horizontal list, value 4 gives index 3.
  box.setCurrentIndex(value == kMixed ? -1 : box.findData(value));
}

// An undefined value puts the box in its auto state instead of showing a number. For a real value
// that state has to be cleared again, since the same box may have been auto at the previous fill.
// `measure` selects a length; otherwise the value is a plain number such as a percentage.
void ShowPicNumber(TValEdit& box, std::int32_t value, bool measure) {
  if (value == kUndefined) {
    box.SetAuto(true);
    return;
  }
  box.SetAuto(false);
  if (measure) {
    box.SetMeasure(value);
  } else {
    box.SetValue(value);
  }
}

// The length is passed explicitly because a string view need not end in a zero character.
QString PicQString(std::u16string_view text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

// ---- TWrapStyleButton ----

TWrapStyleButton::TWrapStyleButton(int style, QWidget* parent) : QWidget(parent), style_(style) {
  // Strong focus accepts both Tab and a mouse click; without it a plain QWidget would not get the
  // key presses handled below.
  setFocusPolicy(Qt::StrongFocus);
}

// Draws the glyph of this style centred at up to two thirds of the box, keeping its proportions: a
// 60 by 60 box gives a square glyph 40 by 40. A null glyph leaves just the background and the
// frame.
void TWrapStyleButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect box = rect();
  painter.fillRect(box, palette().color(QPalette::Button));
  // Runs before the lookup on each paint, so that the glyph list is prepared by the time it is
  // indexed.
  CreateCategoryGlyphs();
  const QImage& glyph = WrappingGlyphs()[static_cast<std::size_t>(style_)];
  if (!glyph.isNull()) {
    const QSize size = glyph.size().scaled(box.size() * 2 / 3, Qt::KeepAspectRatio);
    const QRect target(box.center().x() - size.width() / 2, box.center().y() - size.height() / 2,
                       size.width(), size.height());
    painter.drawImage(target, glyph);
  }
  if (chosen) {
    painter.setPen(QPen(palette().color(QPalette::Highlight), 3));
    // The pen is 3 pixels wide and centred on the line, so the rectangle is inset to keep the full
    // stroke inside the widget. The one-pixel frame below only has to give up the last column and
    // row.
    painter.drawRect(box.adjusted(1, 1, -2, -2));
  } else {
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRect(box.adjusted(0, 0, -1, -1));
  }
}

void TWrapStyleButton::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && onClick) onClick();
}

// Qt delivers an ordinary press before the double-click, so onClick has already run once when this
// is reached.
void TWrapStyleButton::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && onDoubleClick) onDoubleClick();
}

void TWrapStyleButton::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  update();
  // The caption label is this button's buddy, and its Alt key moves the focus here with the
  // shortcut reason. That chooses the style, while arriving with Tab only moves the focus and
  // changes nothing.
  if (event->reason() == Qt::ShortcutFocusReason && onClick) onClick();
}

void TWrapStyleButton::keyPressEvent(QKeyEvent* event) {
  // Space acts like a click. Other keys, and Space when no handler is set, go to the base class so
  // that they can still reach the dialog.
  if (event->key() == Qt::Key_Space && onClick) {
    onClick();
    return;
  }
  QWidget::keyPressEvent(event);
}

// ---- TShpFormatForm2 ----

TShpFormatForm2::TShpFormatForm2(std::vector<const TShape*> pictures,
                                 std::vector<TShapeProps>& copies,
                                 TPictureFormatRecord::TLocate locate, QWidget* parent)
    : TStdDlgForm(parent),
      record_(std::move(pictures), copies, std::move(locate)),
      pages_(new QTabWidget(this)) {
  // The count appears in the title only for several pictures: three give "Pictures (3)", one gives
  // "Picture".
  setWindowTitle(record_.Count() > 1
                     ? QStringLiteral("Pictures (%1)").arg(static_cast<int>(record_.Count()))
                     : QStringLiteral("Picture"));
  SetHelpTopic(kPictureFormatHelpTopic);
  pages_->setObjectName(QStringLiteral("Pages"));
  auto* wrapping = new QWidget;
  auto* position = new QWidget;
  auto* size = new QWidget;
  auto* altText = new QWidget;
  pages_->addTab(wrapping, QStringLiteral("Text Wrapping"));
  pages_->addTab(position, QStringLiteral("Position"));
  pages_->addTab(size, QStringLiteral("Size"));
  pages_->addTab(altText, QStringLiteral("Alt Text"));
  pages_->setGeometry(ScaleByUIFont(8), ScaleByUIFont(8), ScaleByUIFont(484), ScaleByUIFont(300));
  setFixedSize(ScaleByUIFont(500), ScaleByUIFont(350));
  BuildWrappingPage(*wrapping);
  BuildPositionPage(*position);
  BuildSizePage(*size);
  BuildAltTextPage(*altText);
  pages_->setCurrentIndex(std::clamp(RememberedPicturePage(), 0, pages_->count() - 1));
  // Must stay after the four Build calls, because filling touches the controls of all pages
  // through their member pointers.
  Fill();
}

void TShpFormatForm2::BuildWrappingPage(QWidget& page) {
  TDialogPlacer at(page);
  const int panelWidth = ScaleByUIFont(468);
  const int column = panelWidth / kWrapStyleCount;
  // The button takes the smaller of its column less a gap and one and a half glyph sizes times a
  // whole-number scale. The division is integral, so a scaled 96 of 144 still counts as 1, and 192
  // counts as 2.
  const int side = std::min(column - ScaleByUIFont(4), kWrappingGlyphSize * 3 / 2 *
                                                           std::max(1, ScaleByUIFont(96) / 96));
  const char* captions[kWrapStyleCount] = {"&In line\nwith text", "S&quare",     "Ti&ght",
                                           "Thro&ugh",            "T&op and\nbottom",
                                           "Behin&d\ntext",       "In &front\nof text"};
  for (int style = 0; style < kWrapStyleCount; ++style) {
    auto* button = new TWrapStyleButton(style, &page);
    button->setObjectName(QStringLiteral("WrapBtn%1").arg(style));
    const int x = style * column + (column - side) / 2 + ScaleByUIFont(4);
    button->setGeometry(x, ScaleByUIFont(10), side, side);
    auto* caption = new QLabel(QString::fromUtf8(captions[style]), &page);
    caption->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    caption->setBuddy(button);
    caption->setGeometry(style * column + ScaleByUIFont(4), button->geometry().bottom() + 4,
                         column, ScaleByUIFont(32));
    button->onClick = [this, style] { ChooseWrapStyle(style); };
    // Chooses the style again, which the first press already did, and then starts the form's input
    // check with this button as the sender, so a double-click needs no separate press of OK.
    button->onDoubleClick = [this, style] {
      ChooseWrapStyle(style);
      RunCheckInput(wrapButtons_[static_cast<std::size_t>(style)]);
    };
    wrapButtons_[static_cast<std::size_t>(style)] = button;
  }
  const int groupTop = 10 + 40 + 58;
  at.Group("Wrap text", 4, groupTop, 460, 50);
  const char* sides[4] = {"both &sides", "&left only", "&right only", "largest onl&y"};
  const char* sideNames[4] = {"BothSidesBtn", "LSideBtn", "RSideBtn", "LargestSideBtn"};
  for (int k = 0; k < 4; ++k) {
    auto* button = new QRadioButton(QString::fromUtf8(sides[k]), &page);
    button->setObjectName(QString::fromUtf8(sideNames[k]));
    // Without auto-exclusion all four buttons can be off, which is how a side that matches none of
    // them is shown. Clicking the checked button switches it off for a moment; the record is then
    // left alone and the refill checks it again.
    button->setAutoExclusive(false);
    button->setGeometry(ScaleByUIFont(14 + k * 112), ScaleByUIFont(groupTop + 20),
                        ScaleByUIFont(110), ScaleByUIFont(22));
    connect(button, &QRadioButton::clicked, this, [this, k, button](bool checked) {
      if (checked) record_.SetWrapSide(k);
      Changed(button);
    });
    sideButtons_[static_cast<std::size_t>(k)] = button;
  }
  const int distTop = groupTop + 60;
  at.Group("Distance from text", 4, distTop, 460, 84);
  // Indexes are 0 left, 1 top, 2 right and 3 bottom, as in the record and in Fill. The boxes are
  // created in another order, top first, and Qt's default Tab order follows creation.
  distances_[1] = at.Measure<TUpDownEdit>("TDistEdt", "&Top:", 14, distTop + 24, 70);
  distances_[0] = at.Measure<TUpDownEdit>("LDistEdt", "L&eft:", 240, distTop + 24, 300);
  distances_[2] = at.Measure<TUpDownEdit>("RDistEdt", "Rig&ht:", 240, distTop + 54, 300);
  distances_[3] = at.Measure<TUpDownEdit>("BDistEdt", "&Bottom:", 14, distTop + 54, 70);
  for (int k = 0; k < 4; ++k) {
    TValEdit* box = distances_[static_cast<std::size_t>(k)];
    box->minimum = 0;
    box->maximum = UserUnitsOf(kMaxWrapDistance);
    box->onValChange = [this, box, k] {
      // Ignores changes made by Fill itself and text that is not yet a valid number, so the record
      // keeps its last valid distance while the user is still typing.
      if (filling_ || !box->IsValid()) return;
      record_.SetDistance(k, box->GetMeasure());
      Changed(box);
    };
  }
}

void TShpFormatForm2::BuildPositionPage(QWidget& page) {
  TDialogPlacer at(page);
  struct TAxisTexts {
    const char* group;
    const char *alignBtn, *alignBtnText, *alignBox, *alignRelBox, *alignRelText;
    const char *absBtn, *absBtnText, *absEdit, *absRelBox, *absRelText;
    QStringList alignments;
  };
  const TAxisTexts texts[2] = {
      {"Horizontal", "HorAlignBtn", "&Alignment", "HorAlignBox", "HorAlignRelBox", "relati&ve to",
       "HorAbsBtn", "A&bsolute position", "HorAbsEdit", "HorAbsRelBox", "to the &right of",
       {"Left", "Centered", "Right"}},
      {"Vertical", "VerAlignBtn", "Align&ment", "VerAlignBox", "VerAlignRelBox", "relativ&e to",
       "VerAbsBtn", "Ab&solute position", "VerAbsEdit", "VerAbsRelBox", "belo&w",
       {"Top", "Centered", "Bottom"}},
  };
  // Builds the same set of controls twice, axis 0 horizontal and axis 1 vertical, with the second
  // group 130 units lower. The axis number is also what the record's setters and Fill use to tell
  // them apart.
  for (int axis = 0; axis < 2; ++axis) {
    const TAxisTexts& text = texts[axis];
    TPositionControls& controls = position_[static_cast<std::size_t>(axis)];
    const int top = 6 + axis * 130;
    // The buttons of both axes share the page as parent, so Qt's auto-exclusion would treat all
    // four as one group and allow just one of them to be checked.
    const auto radio = [&](const char* name, const char* caption, int y) {
      auto* button = new QRadioButton(QString::fromUtf8(caption), &page);
      button->setObjectName(QString::fromUtf8(name));
      button->setGeometry(ScaleByUIFont(14), ScaleByUIFont(y), ScaleByUIFont(150),
                          ScaleByUIFont(22));
      // The record fills the buttons; they act when they become checked,
      // not when clicked again.
      button->setAutoExclusive(false);
      return button;
    };
    at.Group(text.group, 4, top, 460, 120);
    controls.alignBtn = radio(text.alignBtn, text.alignBtnText, top + 22);
    controls.alignBox = at.Combo(text.alignBox, "", 170, top + 25, 170, 110);
    controls.alignBox->addItems(text.alignments);
    controls.alignRelBox = at.Combo(text.alignRelBox, text.alignRelText, 290, top + 25, 374, 88);
    controls.absBtn = radio(text.absBtn, text.absBtnText, top + 66);
    controls.absEdit = at.Measure<TUpDownEdit>(text.absEdit, nullptr, 170, top + 69, 170);
    // Offsets may be negative, unlike the wrap distances, so the range runs the same length both
    // ways from zero.
    controls.absEdit->minimum = UserUnitsOf(-kMaxAbsoluteOffset);
    controls.absEdit->maximum = UserUnitsOf(kMaxAbsoluteOffset);
    controls.absRelBox = at.Combo(text.absRelBox, text.absRelText, 290, top + 69, 374, 88);
    if (axis == 0) {
      FillPicRefs(*controls.alignRelBox, kHorizontalRefs);
      FillPicRefs(*controls.absRelBox, kHorizontalRefs);
    } else {
      FillPicRefs(*controls.alignRelBox, kVerticalAlignRefs);
      FillPicRefs(*controls.absRelBox, kVerticalAbsRefs);
    }
    // The lambdas copy the struct of control pointers as it stands at this moment, so they must be
    // connected after all its members have been assigned. A click that switches a checked button
    // off passes false: the record stays as it is and the refill checks the button again.
    connect(controls.alignBtn, &QRadioButton::clicked, this, [this, axis, controls](bool on) {
      if (on) record_.ChooseAlignment(axis);
      Changed(controls.alignBtn);
    });
    connect(controls.absBtn, &QRadioButton::clicked, this, [this, axis, controls](bool on) {
      if (on) record_.ChooseAbsolute(axis);
      Changed(controls.absBtn);
    });
    connect(controls.alignBox, &QComboBox::activated, this, [this, axis, controls](int index) {
      // Passes the zero-based list index, whereas the view reports alignments as 1 to 3 and Fill
      // subtracts 1 to show them.
      record_.SetAlignment(axis, index);
      Changed(controls.alignBox);
    });
    connect(controls.alignRelBox, &QComboBox::activated, this, [this, axis, controls] {
      record_.SetAlignReference(axis, controls.alignRelBox->currentData().toInt());
      Changed(controls.alignRelBox);
    });
    connect(controls.absRelBox, &QComboBox::activated, this, [this, axis, controls] {
      record_.SetAbsReference(axis, controls.absRelBox->currentData().toInt());
      Changed(controls.absRelBox);
    });
    TValEdit* edit = controls.absEdit;
    edit->onValChange = [this, axis, edit] {
      if (filling_ || !edit->IsValid()) return;
      record_.SetOffset(axis, edit->GetMeasure());
      Changed(edit);
    };
  }
}

void TShpFormatForm2::BuildSizePage(QWidget& page) {
  TDialogPlacer at(page);
  at.Group("Size", 4, 6, 226, 84);
  widthEdit_ = at.Measure<TUpDownEdit>("WidthEdit", "&Width:", 14, 30, 100);
  heightEdit_ = at.Measure<TUpDownEdit>("HeightEdit", "&Height:", 14, 60, 100);
  at.Group("Scale", 238, 6, 226, 84);
  scaleXEdit_ = at.Number<TUpDownEdit>("ScaleXEdit", "Wi&dth:", 248, 30, 334);
  scaleYEdit_ = at.Number<TUpDownEdit>("ScaleYEdit", "H&eight:", 248, 60, 334);
  // The size limit is ten times the largest natural size, computed in 64 bits and capped at
  // INT32_MAX / 2. A natural size of 1440 allows 14400, while 300000000 would give 3000000000, too
  // large for 32 bits, and is capped at 1073741823. The lower bound of 1 keeps the range from
  // being empty.
  const std::int32_t largest = std::max(1, record_.LargestNaturalSize());
  for (TValEdit* box : {widthEdit_, heightEdit_}) {
    box->minimum = 0;
    box->maximum = UserUnitsOf(static_cast<std::int32_t>(
        std::min<std::int64_t>(std::int64_t{largest} * 10, INT32_MAX / 2)));
  }
  for (TValEdit* box : {scaleXEdit_, scaleYEdit_}) {
    box->SetSepDigits(0);
    box->SetTailString(" %");
    box->minimum = kMinScaleBox;
    box->maximum = kMaxScaleBox;
    // The loop variable has the base type, and `increment` is reached through the derived one. The
    // cast holds because both boxes were created as TUpDownEdit above.
    static_cast<TUpDownEdit*>(box)->increment = 1;
  }
  lockAspectBox_ = at.Check("LockAspectBox", "&Lock aspect ratio", 14, 102, 0);
  zoomPageBox_ = at.Check("ZoomPageBox", "Zoom to &fit page", 14, 128, 0);
  at.Group("Info", 4, 156, 460, 110);
  infoLbl2_ = new QLabel(&page);
  infoLbl2_->setObjectName(QStringLiteral("InfoLbl2"));
  infoLbl2_->setGeometry(ScaleByUIFont(14), ScaleByUIFont(176), ScaleByUIFont(440),
                         ScaleByUIFont(84));
  infoLbl2_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  QString info = QString::fromStdString(record_.InfoText());
  // The record separates its lines with CR, and the label needs LF to break them.
  info.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  infoLbl2_->setText(info);

  // Wires one value box to one setter of the record, with `measure` choosing between a length and
  // a plain number. The inner lambda copies its captures, so it stays usable after this function
  // returns. The refill that follows brings the other three boxes up to date with whatever the
  // record made of the change.
  const auto sized = [this](TValEdit* box, void (TPictureFormatRecord::*set)(std::int32_t),
                            bool measure) {
    box->onValChange = [this, box, set, measure] {
      if (filling_ || !box->IsValid()) return;
      (record_.*set)(measure ? box->GetMeasure() : box->Value());
      Changed(box);
    };
  };
  sized(widthEdit_, &TPictureFormatRecord::SetWidth, true);
  sized(heightEdit_, &TPictureFormatRecord::SetHeight, true);
  sized(scaleXEdit_, &TPictureFormatRecord::SetScaleX, false);
  sized(scaleYEdit_, &TPictureFormatRecord::SetScaleY, false);
  // A click ends checked or unchecked, never grayed.
  connect(lockAspectBox_, &QCheckBox::clicked, this, [this] {
    // Qt steps a three-state box from partly checked to checked, so the first click on differing
    // pictures switches the option on for them. The refill then drops the third state once the
    // values agree.
    const bool on = lockAspectBox_->checkState() != Qt::Unchecked;
    record_.SetLockAspect(on);
    Changed(lockAspectBox_);
  });
  connect(zoomPageBox_, &QCheckBox::clicked, this, [this] {
    const bool on = zoomPageBox_->checkState() != Qt::Unchecked;
    record_.SetZoomToPage(on);
    Changed(zoomPageBox_);
  });
}

void TShpFormatForm2::BuildAltTextPage(QWidget& page) {
  altMemo_ = new QPlainTextEdit(&page);
  altMemo_->setObjectName(QStringLiteral("AltMemo"));
  altMemo_->setGeometry(ScaleByUIFont(10), ScaleByUIFont(10), ScaleByUIFont(448),
                        ScaleByUIFont(180));
  auto* note = new QLabel(
      QStringLiteral("Alternative text is used when saving as HTML or eBook. Web browsers display "
                     "alternative text when a graphic file is missing. Alternative text is also "
                     "used for accessibility purposes."),
      &page);
  note->setWordWrap(true);
  note->setGeometry(ScaleByUIFont(10), ScaleByUIFont(198), ScaleByUIFont(448), ScaleByUIFont(60));
  connect(altMemo_, &QPlainTextEdit::textChanged, this, [this] {
    // Stores the text without refilling the form, so typing does not reset the memo and its caret.
    // The guard skips the signal that Fill causes when it sets the text.
    if (filling_) return;
    // The memo's lines end in LF; they are kept as CR.
    std::u16string text = altMemo_->toPlainText().toStdU16String();
    std::u16string windowsLines;
    for (const char16_t ch : text) {
      // Puts a CR before each LF and keeps the LF, so "a\nb" is stored as "a\r\nb". Fill removes
      // the CRs again before showing the text.
      if (ch == u'\n') windowsLines += u'\r';
      windowsLines += ch;
    }
    record_.SetAltText(std::move(windowsLines));
  });
}

void TShpFormatForm2::ChooseWrapStyle(int style) {
  record_.ChooseWrapStyle(style);
  Changed(wrapButtons_[static_cast<std::size_t>(style)]);
}

void TShpFormatForm2::Changed(QObject* editing) { Fill(editing); }

// Shows the record's current view in all controls except `editing`, whose half-typed text and
// caret would otherwise be overwritten. Only the value boxes and the memo are compared with it.
// With no control named, as at construction, everything is filled.
void TShpFormatForm2::Fill(QObject* editing) {
  // Value boxes and the memo can report changes made from code, and their handlers return while
  // this is set. Radio buttons, check boxes and combo boxes need no such guard, because the
  // clicked and activated signals they use come from the user's actions.
  filling_ = true;
  const TPictureView view = record_.View();
  for (TWrapStyleButton* button : wrapButtons_) {
    button->chosen = button->Style() == view.wrapStyle;
    button->update();
  }
  const std::int32_t style = view.wrapStyle;
  const bool undefined = style == kUndefined;
  // Square enables the side buttons and all four distances; tight and through enable the side
  // buttons with left and right; top-and-bottom enables top and bottom. An undefined style enables
  // everything, and other styles enable none of these.
  const bool sides = undefined || style == kStyleSquare || style == kStyleTight ||
                     style == kStyleThrough;
  const bool topBottom = undefined || style == kStyleSquare || style == kStyleTopAndBottom;
  for (std::size_t k = 0; k < sideButtons_.size(); ++k) {
    sideButtons_[k]->setEnabled(sides);
    sideButtons_[k]->setChecked(view.wrapSide == static_cast<std::int32_t>(k));
  }
  for (std::size_t k = 0; k < distances_.size(); ++k) {
    const bool enabled = (k == 0 || k == 2) ? sides : topBottom;
    distances_[k]->setEnabled(enabled);
    if (distances_[k] != editing) ShowPicNumber(*distances_[k], view.distances[k], true);
  }

  // Position: floating pictures only.
  const bool floating = view.anyFloating && !view.anyInline;
  // The two axes are gathered into arrays so that one loop serves both. There is a single
  // reference per axis, shown in the alignment half or in the absolute half, whichever is active.
  const std::int32_t posOf[2] = {view.posH, view.posV};
  const std::int32_t refOf[2] = {view.posRelH, view.posRelV};
  const std::int32_t offsetOf[2] = {view.left, view.top};
  for (std::size_t axis = 0; axis < position_.size(); ++axis) {
    const TPositionControls& controls = position_[axis];
    const std::int32_t pos = posOf[axis];
    // Positions 1 to 3 are alignments, shown at list index 0 to 2, so 3 selects "Right" or
    // "Bottom". 0 means an absolute offset. With any other value neither button is checked and the
    // fields of both halves are disabled, but a floating selection can still click either button.
    const bool aligned = floating && pos >= 1 && pos <= 3;
    const bool absolute = floating && pos == 0;
    controls.alignBtn->setEnabled(floating);
    controls.absBtn->setEnabled(floating);
    controls.alignBtn->setChecked(aligned);
    controls.alignBox->setEnabled(aligned);
    controls.alignRelBox->setEnabled(aligned);
    controls.alignBox->setCurrentIndex(aligned ? pos - 1 : -1);
    ShowPicRef(*controls.alignRelBox, aligned ? refOf[axis] : kMixed);
    controls.absBtn->setChecked(absolute);
    controls.absEdit->setEnabled(absolute);
    controls.absRelBox->setEnabled(absolute);
    if (controls.absEdit != editing)
      ShowPicNumber(*controls.absEdit, absolute ? offsetOf[axis] : kUndefined, true);
    ShowPicRef(*controls.absRelBox, absolute ? refOf[axis] : kMixed);
  }

  if (widthEdit_ != editing) ShowPicNumber(*widthEdit_, view.width, true);
  if (heightEdit_ != editing) ShowPicNumber(*heightEdit_, view.height, true);
  if (scaleXEdit_ != editing) ShowPicNumber(*scaleXEdit_, view.scaleX, false);
  if (scaleYEdit_ != editing) ShowPicNumber(*scaleYEdit_, view.scaleY, false);
  // Grayed only while the pictures differ: a click then makes them agree.
  lockAspectBox_->setTristate(view.lockAspect == kMixed);
  zoomPageBox_->setTristate(view.anyInline && view.zoomToPage == kMixed);
  lockAspectBox_->setCheckState(view.lockAspect == kMixed ? Qt::PartiallyChecked
                                : view.lockAspect      ? Qt::Checked
                                                       : Qt::Unchecked);
  // Fitting to the page is offered as soon as one picture is inline. With none, the box is
  // disabled and unchecked whatever the view holds.
  zoomPageBox_->setEnabled(view.anyInline);
  zoomPageBox_->setCheckState(!view.anyInline              ? Qt::Unchecked
                              : view.zoomToPage == kMixed ? Qt::PartiallyChecked
                              : view.zoomToPage           ? Qt::Checked
                                                          : Qt::Unchecked);
  if (altMemo_ != editing) {
    QString text = PicQString(view.altText);
    // The reverse of the memo's change handler: a stored "a\r\nb" is shown as "a\nb".
    text.remove(QLatin1Char('\r'));
    altMemo_->setPlainText(text);
  }
  filling_ = false;
}

void TShpFormatForm2::CheckInput(QObject* sender) {
  // The base class runs first because it settles the modal result tested next. Only an OK goes on
  // to validation; failed edits withdraw the result so that the dialog stays open, and the page is
  // remembered just for an OK that went through.
  TStdDlgForm::CheckInput(sender);
  if (ModalResult() != kModalOK) return;
  if (!ValidateEdits()) {
    SetModalResult(kModalNone);
    return;
  }
  RememberedPicturePage() = pages_->currentIndex();
}

bool ExecShapeFormatDialog(TDoc& document, const std::vector<TShape*>& pictures,
                           std::vector<TShapeProps>& copies) {
  // The anchors are laid out so that switching to an absolute position
  // finds where each picture stands.
  for (const TShape* picture : pictures) {
    // A picture without an anchor is skipped and keeps the placement it already has.
    if (!picture->anchor) continue;
    TDocPos anchor = picture->anchor->start;
    LayOutToPos(document, anchor, false);
  }
  // Finds the stored rectangle that would keep a picture where it stands under the given
  // references. The index counts in the order of `pictures`, which is also the order handed to the
  // form. The lambda holds its own copy of the pointer list, but the shapes must outlive the
  // dialog.
  const auto locate = [pictures](std::size_t index,
                                 TShapeProps& references) -> std::optional<TShapeRect> {
    const TShape& picture = *pictures[index];
    TShapeRect placed = picture.placedRect;
    // A placed rectangle without area keeps its top left corner and takes the displayed size: left
    // 100 and top 200 with a size of 300 by 150 give right 400 and bottom 350.
    if (placed.Width() <= 0 || placed.Height() <= 0) {
      const auto [width, height] = picture.DisplayedSize();
      placed.right = placed.left + width;
      placed.bottom = placed.top + height;
    }
    // A scratch shape carries the references being tried at the picture's place in the text, so
    // the picture itself is not altered by the question.
    TShape probe;
    probe.props = references;
    probe.paragraph = picture.paragraph;
    probe.charIndex = picture.charIndex;
    return StoredRectOfPlacement(probe, placed, &references);
  };
  // Must be taken before the form exists, since the form edits `copies` directly. Any result other
  // than OK restores it, and the false return tells the caller that nothing was accepted.
  const std::vector<TShapeProps> before = copies;
  TShpFormatForm2 form(std::vector<const TShape*>(pictures.begin(), pictures.end()), copies,
                       locate);
  if (form.exec() != kModalOK) {
    copies = before;
    return false;
  }
  return true;
}

void InstallPictureFormatDialog() {
  // Starts from the set of dialogs already registered and replaces one entry, so the others
  // survive when the set is written back.
  TObjectDialogs dialogs = ObjectDialogs();
  dialogs.shapeFormat = [](TDoc& document, const std::vector<TShape*>& pictures,
                           std::vector<TShapeProps>& copies) {
    return ExecShapeFormatDialog(document, pictures, copies);
  };
  SetObjectDialogs(std::move(dialogs));
}

}  // namespace qm
