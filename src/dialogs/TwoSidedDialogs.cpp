/*
 * Asks how a printer handles two-sided paper, guides the user through each hand-turned pass, and
 * paints the small pictures both dialogs show. The wizard keeps its answers in code_: a click on a
 * button, picture or label goes to Choose, which changes code_ and calls Refresh, and Refresh sets
 * the controls from code_ and the current page. Next and Back move between pages along the path
 * the duplex answer selects. ExecTwoSidedOptionsWizard copies the answers out only after OK.
 * TTwoSidedPrompt just reads the code, to pick the wording and picture for turning the stack.
 */
#include "dialogs/TwoSidedDialogs.h"

#include <QApplication>
#include <QEvent>
#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <cmath>
#include <functional>
#include <string>
#include <utility>

#include "core/TextLocalization.h"
#include "core/UserInterface.h"
#include "dialogs/PlacedControls.h"
#include "resources/UiTexts.h"
#include "ui/dialogs/FileDialogs.h"
#include "ui/windows/ScreenUnits.h"

namespace qm {

namespace {

// The pictures are drawn on this grid of logical pixels, then scaled with
// the interface font.
constexpr int kPictureWidth = 112;
constexpr int kPictureHeight = 84;

const QColor kInk(40, 90, 200);

bool Has(std::uint8_t bits, int bit) { return (bits >> bit) & 1; }

// A blank canvas for a picture: logical size scaled by the font, sharp at
// the screen's pixel ratio, painted on the base grid.
struct TPictureCanvas {
  QPixmap pixmap;
  TPictureCanvas() {
    // qApp is null before the application object exists; the ratio then falls back to 1.
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    const QSize logical(ScaleByUIFont(kPictureWidth), ScaleByUIFont(kPictureHeight));
    // The pixmap holds device pixels: at ratio 2 and an unscaled font, 112 by 84 becomes 224 by
    // 168. Setting the ratio afterwards lets painters keep using logical units.
    pixmap = QPixmap(logical * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::white);
  }
  // Scales the painter from the grid to the logical size, so callers can use grid coordinates. The
  // caller has to call end before it hands the pixmap on.
  void Begin(QPainter& painter) {
    painter.begin(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(static_cast<qreal>(ScaleByUIFont(kPictureWidth)) / kPictureWidth,
                  static_cast<qreal>(ScaleByUIFont(kPictureHeight)) / kPictureHeight);
  }
};

// Draws three sides, without a top edge. The brush is cleared because drawPath would otherwise
// fill the open shape with the brush left by an earlier step.
void DrawTray(QPainter& painter, QRectF tray) {
  painter.setPen(QPen(Qt::darkGray, 1.5));
  painter.setBrush(Qt::NoBrush);
  QPainterPath open;
  open.moveTo(tray.topLeft());
  open.lineTo(tray.bottomLeft());
  open.lineTo(tray.bottomRight());
  open.lineTo(tray.topRight());
  painter.drawPath(open);
}

// A sheet seen edge-on; ink drawn on its upper or lower face.
void DrawSheet(QPainter& painter, QRectF sheet, bool inkAbove, bool inkBelow) {
  painter.setPen(QPen(Qt::black, 0.8));
  painter.setBrush(Qt::white);
  painter.drawRect(sheet);
  painter.setPen(QPen(kInk, 2.4));
  const qreal left = sheet.left() + 3, right = sheet.right() - 3;
  // The line lies 1.5 outside the sheet's edge, so ink on a sheet 2 high stays visible beside its
  // outline.
  if (inkAbove) painter.drawLine(QPointF(left, sheet.top() - 1.5), QPointF(right, sheet.top() - 1.5));
  if (inkBelow) {
    painter.drawLine(QPointF(left, sheet.bottom() + 1.5), QPointF(right, sheet.bottom() + 1.5));
  }
}

void DrawArrow(QPainter& painter, QPointF from, QPointF to) {
  painter.setPen(QPen(Qt::darkRed, 1.2));
  painter.drawLine(from, to);
  // The points must differ, as their distance is the divisor. direction has length 1 and side is
  // perpendicular to it, so both head strokes end 4 back and 3 aside from the tip at any angle.
  // From (46,66) to (54,58) the length is about 11.3 and direction about (0.71,-0.71).
  const QPointF direction = (to - from) / std::hypot(to.x() - from.x(), to.y() - from.y());
  const QPointF side(-direction.y(), direction.x());
  painter.drawLine(to, to - direction * 4 + side * 3);
  painter.drawLine(to, to - direction * 4 - side * 3);
}

void DrawPrinter(QPainter& painter, bool withOutputTray) {
  painter.setPen(QPen(Qt::darkGray, 1.2));
  painter.setBrush(QColor(225, 225, 228));
  painter.drawRoundedRect(QRectF(34, 26, 50, 30), 4, 4);
  painter.setBrush(QColor(120, 180, 120));
  painter.drawEllipse(QRectF(74, 30, 4, 4));
  DrawTray(painter, QRectF(4, 58, 46, 18));
  DrawArrow(painter, QPointF(46, 66), QPointF(54, 58));
  if (withOutputTray) {
    DrawTray(painter, QRectF(76, 8, 32, 14));
    DrawArrow(painter, QPointF(80, 26), QPointF(86, 20));
  }
}

}  // namespace

QPixmap DrawDuplexPicture(std::uint8_t bits) {
  TPictureCanvas canvas;
  QPainter painter;
  canvas.Begin(painter);
  DrawPrinter(painter, Has(bits, 5) || Has(bits, 6));
  // A stack wins over a single sheet: with bit 4 set, bits 0 and 1 are ignored. 0b10100 draws
  // three sheets with ink below, so the blank side is up; 0b11000 puts the ink above.
  if (Has(bits, 4)) {
    for (int i = 0; i < 3; ++i) {
      DrawSheet(painter, QRectF(8, 62 + 4.5 * i, 38, 2), Has(bits, 3), Has(bits, 2));
    }
  } else if (Has(bits, 0) || Has(bits, 1)) {
    DrawSheet(painter, QRectF(8, 70, 38, 2), Has(bits, 0), Has(bits, 1));
  }
  if (Has(bits, 6)) DrawSheet(painter, QRectF(80, 17, 24, 2), Has(bits, 5), !Has(bits, 5));
  painter.end();
  return canvas.pixmap;
}

QPixmap DrawBindingPicture(bool tablet) {
  TPictureCanvas canvas;
  QPainter painter;
  canvas.Begin(painter);
  QFont font = painter.font();
  // A pixel size is measured on the picture grid, so the digits grow with the painter's scale
  // instead of depending on the screen's point size.
  font.setPixelSize(14);
  font.setBold(true);
  painter.setFont(font);
  // Tablet pages lie one above the other with the binding at y 42; book pages stand side by side
  // and meet at x 56.
  const QRectF first = tablet ? QRectF(34, 4, 44, 36) : QRectF(12, 14, 44, 58);
  const QRectF second = tablet ? QRectF(34, 44, 44, 36) : QRectF(56, 14, 44, 58);
  for (const QRectF& page : {first, second}) {
    painter.setPen(QPen(Qt::black, 0.8));
    painter.setBrush(Qt::white);
    painter.drawRect(page);
  }
  painter.setPen(QPen(Qt::darkRed, 2));
  if (tablet) {
    painter.drawLine(QPointF(34, 42), QPointF(78, 42));
  } else {
    painter.drawLine(QPointF(56, 14), QPointF(56, 72));
  }
  painter.setPen(kInk);
  painter.drawText(first, Qt::AlignCenter, "1");
  painter.save();
  // Moving the origin to the page centre makes the half turn happen in place, so the rectangle
  // centred on the origin covers the same page either way.
  painter.translate(second.center());
  if (tablet) painter.rotate(180);
  painter.drawText(QRectF(-second.width() / 2, -second.height() / 2, second.width(),
                          second.height()),
                   Qt::AlignCenter, "2");
  painter.restore();
  painter.end();
  return canvas.pixmap;
}

// ---- The two-sided options wizard ----

namespace {

// Clicking a picture or a label chooses its radio button.
class TChoiceClick final : public QObject {
 public:
  // The radio button is the parent and deletes the filter along with itself, so the filter does
  // not outlive the button it points to.
  TChoiceClick(QRadioButton* radio, std::function<void(QRadioButton*)> choose)
      : QObject(radio), radio_(radio), choose_(std::move(choose)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonRelease) choose_(radio_);
    return QObject::eventFilter(watched, event);
  }

 private:
  QRadioButton* radio_;
  std::function<void(QRadioButton*)> choose_;
};

constexpr const char* kMainText =
    "In order to print the document pages in the correct order, Quilmere requires the following "
    "information about your printer (please click on the appropriate radio button below).";
constexpr const char* kDuplexMainText =
    "Duplex printers allow to print double-sided documents in two ways. Please select the "
    "appropriate radio button below.";

}  // namespace

// Pages have to be added in the order of TPage, since Page casts the stack index to that enum:
// main 0, non-duplex 1 and 2, duplex 3. Next and Back rely on the same numbers.
TTwoSidedOptionsWizard::TTwoSidedOptionsWizard(const std::string& printer, TDuplexCode code,
                                               QWidget* parent)
    : TFormEx(parent),
      code_(code),
      mainLabel_(Placed(new QLabel(this), "MainLbl", Scaled(10, 8, 341, 60))),
      pages_(Placed(new QStackedWidget(this), "PageCtrl", Scaled(6, 70, 349, 286))),
      back_(Placed(new QPushButton("< &Back", this), "BackBtn", Scaled(113, 364, 76, 24))),
      next_(Placed(new QPushButton("&Next >", this), "NextBtn", Scaled(193, 364, 76, 24))) {
  setWindowTitle(QString::fromStdString(FormatUiText(kTxtTwoSidedOptionsTitle, printer)));
  setFixedSize(ScaleByUIFont(361), ScaleByUIFont(398));
  QFont bold = mainLabel_->font();
  bold.setBold(true);
  mainLabel_->setFont(bold);
  mainLabel_->setWordWrap(true);
  mainLabel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  QWidget* main = AddPage();
  nonDuplex_ = AddChoice(main, 0, DrawDuplexPicture(0b1),
                         "This is not a duplex printer, ie it cannot print on both sides of a "
                         "paper sheet automatically.\nOr this is a duplex printer but you want to "
                         "print in single-sided mode.",
                         "NonDuplexRadBtn");
  duplex_ = AddChoice(main, 1, DrawDuplexPicture(0b11),
                      "This is a duplex printer, ie it has full support for automatic "
                      "double-sided printing (please check in your printer's manual).",
                      "DuplexRadBtn");
  QWidget* nonDuplex1 = AddPage();
  printsToTop_ = AddChoice(nonDuplex1, 0, DrawDuplexPicture(0b1),
                           "This printer prints on the front side of sheets from the input tray",
                           "PrintsToTopRadBtn");
  printsToBottom_ =
      AddChoice(nonDuplex1, 1, DrawDuplexPicture(0b10),
                "This printer prints on the reverse side of sheets from the input tray",
                "PrintsToBtmRadBtn");
  auto* help = Placed(new QPushButton("&Help...", nonDuplex1), "HelpBtn", Scaled(136, 262, 90, 24));
  connect(help, &QPushButton::clicked, this, [] {
    UserInterface().MessageBox(UiText(kTxtDetermineWayPrinterWorksMight), TMsgKind::kInformation,
                               kBtnOK);
  });
  QWidget* nonDuplex2 = AddPage();
  outputPrinted_ = AddChoice(
      nonDuplex2, 0, DrawDuplexPicture(0b1100000),
      "This printer sends sheets to the output tray with the printed side facing UP",
      "OutputTopPrintedRadBtn");
  outputBlank_ = AddChoice(
      nonDuplex2, 1, DrawDuplexPicture(0b1000000),
      "This printer sends sheets to the output tray with the printed side facing DOWN",
      "OutputTopBlankRadBtn");
  QWidget* duplexPage = AddPage();
  book_ = AddChoice(duplexPage, 0, DrawBindingPicture(false),
                    "Binding or stapling can be done either along the short or long edge of "
                    "pages. With Quilmere, the choice of short or long-edge book binding is "
                    "actually determined by the page orientation.",
                    "BookRadBtn");
  tablet_ = AddChoice(duplexPage, 1, DrawBindingPicture(true),
                      "You want to print tablets with the binding along the short edge of the "
                      "pages. This option reverses the back side of the page so that the pages "
                      "can be read calendar-style.",
                      "TabletRadBtn");

  auto* cancel = Placed(new QPushButton("Cancel", this), "CancelBtn", Scaled(277, 364, 76, 24));
  next_->setDefault(true);
  connect(next_, &QPushButton::clicked, this, [this] { Next(); });
  connect(back_, &QPushButton::clicked, this, [this] { Back(); });
  connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
  // Has to follow the creation of the choices and both buttons, as it sets their states from code_
  // and the current page.
  Refresh();
  CenterWindow(*this);
}

QWidget* TTwoSidedOptionsWizard::AddPage() {
  auto* page = new QWidget(pages_);
  pages_->addWidget(page);
  return page;
}

// Builds one picture, radio button and text on a page. Rows are 132 apart before font scaling, so
// row 1 starts at 136. All three parts lead to Choose: the picture and text through the event
// filter, the button through its own clicked signal.
QRadioButton* TTwoSidedOptionsWizard::AddChoice(QWidget* page, int row, const QPixmap& picture,
                                                const char* text, const char* name) {
  const int top = 4 + row * 132;
  auto* image = Placed(new QLabel(page), "", Scaled(4, top, kPictureWidth, kPictureHeight));
  image->setPixmap(picture);
  image->setFrameShape(QFrame::Box);
  auto* radio = Placed(new QRadioButton(page), name, Scaled(124, top + 2, 18, 18));
  // Qt would otherwise treat the radio buttons on a page as one exclusive group and refuse to
  // clear the checked one directly. With this off, Refresh decides the states, and a second click
  // that toggles a chosen button off is undone by the Refresh in Choose.
  radio->setAutoExclusive(false);
  auto* label = Placed(new QLabel(QString::fromUtf8(text), page), "", Scaled(146, top + 2, 198, 116));
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  auto* click = new TChoiceClick(radio, [this](QRadioButton* chosen) { Choose(chosen); });
  image->installEventFilter(click);
  label->installEventFilter(click);
  connect(radio, &QRadioButton::clicked, this, [this, radio] { Choose(radio); });
  return radio;
}

// Stores the answer that belongs to the given button; the others stay as they are, even on pages
// the user no longer passes through. In output, 1 means printing on the front side and 2 means
// printed side up: from 3, choosing outputBlank_ leaves 1.
void TTwoSidedOptionsWizard::Choose(QRadioButton* radio) {
  if (radio == nonDuplex_ || radio == duplex_) code_.duplex = radio == duplex_ ? 1 : 0;
  if (radio == printsToTop_) code_.output |= 1;
  if (radio == printsToBottom_) code_.output &= ~1;
  if (radio == outputPrinted_) code_.output |= 2;
  if (radio == outputBlank_) code_.output &= ~2;
  if (radio == book_ || radio == tablet_) code_.binding = radio == tablet_ ? 1 : 0;
  Refresh();
}

// Any duplex value but 1 takes the two non-duplex pages. The last page of either path accepts and
// returns without a Refresh, as the dialog is closing.
void TTwoSidedOptionsWizard::Next() {
  switch (Page()) {
    case kMainPage:
      pages_->setCurrentIndex(code_.duplex == 1 ? kDuplexPage : kNonDuplexPage1);
      break;
    case kNonDuplexPage1:
      pages_->setCurrentIndex(kNonDuplexPage2);
      break;
    case kNonDuplexPage2:
    case kDuplexPage:
      accept();
      return;
  }
  Refresh();
}

// kNonDuplexPage1 and kDuplexPage both lead back to the main page. Refresh disables the button
// there, so the main page needs no case of its own.
void TTwoSidedOptionsWizard::Back() {
  pages_->setCurrentIndex(Page() == kNonDuplexPage2 ? kNonDuplexPage1 : kMainPage);
  Refresh();
}

// Makes the controls match code_ and the current page, and has to run after either changes.
// setChecked does not emit clicked, so this never calls back into Choose.
void TTwoSidedOptionsWizard::Refresh() {
  const TPage page = Page();
  mainLabel_->setText(page == kDuplexPage ? kDuplexMainText : kMainText);
  nonDuplex_->setChecked(code_.duplex == 0);
  duplex_->setChecked(code_.duplex == 1);
  printsToTop_->setChecked((code_.output & 1) != 0);
  printsToBottom_->setChecked((code_.output & 1) == 0);
  outputPrinted_->setChecked((code_.output & 2) != 0);
  outputBlank_->setChecked((code_.output & 2) == 0);
  book_->setChecked(code_.binding == 0);
  tablet_->setChecked(code_.binding == 1);
  back_->setEnabled(page != kMainPage);
  const bool last = page == kDuplexPage || page == kNonDuplexPage2;
  next_->setText(last ? "OK" : "&Next >");
}

// The wizard works on its own copy, so Cancel leaves the caller's code untouched.
bool ExecTwoSidedOptionsWizard(const std::string& printer, TDuplexCode& code) {
  TTwoSidedOptionsWizard wizard(printer, code, QApplication::activeWindow());
  if (wizard.exec() != QDialog::Accepted) return false;
  code = wizard.Code();
  return true;
}

// ---- The prompt before each pass ----

TTwoSidedPrompt::TTwoSidedPrompt(const std::string& printer, std::int32_t sheets,
                                 std::int32_t pass, TDuplexCode code, QWidget* parent)
    : TStdDlgForm(parent) {
  setWindowTitle(QString::fromStdString(FormatUiText(kTxtTwoSidedPrintingTitle, printer)));
  setFixedSize(ScaleByUIFont(372), ScaleByUIFont(195));
  auto* pages = Placed(new QStackedWidget(this), "PageCtrl", Scaled(0, 0, 372, 150));
  // Both pages are built whatever the pass, and the index set at the end picks the one shown.
  // Returning the page lets the second one take the tip button.
  const auto addPage = [&](const QPixmap& picture, const QString& text, const char* name) {
    auto* page = new QWidget(pages);
    pages->addWidget(page);
    auto* image = Placed(new QLabel(page), "", Scaled(10, 10, kPictureWidth, kPictureHeight));
    image->setPixmap(picture);
    image->setFrameShape(QFrame::Box);
    auto* label = Placed(new QLabel(text, page), name, Scaled(132, 10, 230, 96));
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return page;
  };
  const std::string count = std::to_string(sheets);
  addPage(DrawDuplexPicture(0b10000),
          QString::fromStdString("Please place " + count +
                                 " blank paper sheet(s) in the input tray of your printer, then "
                                 "click OK."),
          "Step1Lbl");
  // A printer that prints on the upper face needs the blank side up for the second pass. Output 1
  // or 3 thus gives UP with 0b10100, output 0 or 2 gives DOWN with 0b11000; the output-tray bit
  // plays no part here.
  const bool printsOnFront = (code.output & 1) != 0;
  const std::string facing = printsOnFront ? "UP" : "DOWN";
  const std::string second =
      sheets == 1 ? "When printing of the first side is complete, please move the sheet of paper "
                    "back into the input tray with the blank side facing " +
                        facing + ", then click OK."
                  : "When printing of the " + count +
                        " page(s) is complete, please move the stack of printed pages back into "
                        "the input tray with the blank side facing " +
                        facing + ", then click OK.";
  QWidget* page2 = addPage(DrawDuplexPicture(printsOnFront ? 0b10100 : 0b11000),
                           QString::fromStdString(second), "Step2Lbl");
  auto* tip = Placed(new QPushButton("Important &Tip...", page2), "TipBtn", Scaled(132, 112, 120, 24));
  connect(tip, &QPushButton::clicked, this, [] {
    UserInterface().MessageBox(UiText(kTxtDependingPrintersMakeModelCurrent),
                               TMsgKind::kInformation, kBtnOK);
  });
  // Pass 0 shows the blank-sheet page; any other value shows the turning page.
  pages->setCurrentIndex(pass == 0 ? 0 : 1);
  CenterWindow(*this);
}

bool ExecTwoSidedPrompt(const std::string& printer, std::int32_t sheets, std::int32_t pass,
                        TDuplexCode code) {
  TTwoSidedPrompt prompt(printer, sheets, pass, code, QApplication::activeWindow());
  return prompt.exec() == kModalOK;
}

}  // namespace qm
