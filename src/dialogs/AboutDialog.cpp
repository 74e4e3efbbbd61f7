/*
 * Shows a fixed-size modal box whose picture is painted in code rather than loaded. AboutText puts
 * the texts together, the form shows them in a label beside the picture, and paintEvent draws the
 * picture itself. InstallAboutBox has to run for the help services to reach the box. Sizes go
 * through ScaleByUIFont, so that picture, text and button grow together with the interface font.
 */
#include "dialogs/AboutDialog.h"

#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

#include "core/Environment.h"
#include "core/TextLocalization.h"
#include "core/settings/ConfigMan.h"
#include "ui/windows/HelpCommands.h"
#include "ui/windows/ScreenUnits.h"

namespace qm {

namespace {

// The picture's side at the design font.
constexpr int kPictureSide = 128;
// The picture keeps twice this gap from the box's corner.
constexpr int kBaseSpacing = 6;

// The program's picture: a page with lines of text and a folded corner,
// drawn at the asked size so that it stays sharp with large fonts.
QImage AboutPicture(int side) {
  QImage picture(side, side, QImage::Format_ARGB32_Premultiplied);
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  // From here the drawing uses a grid of 128 by 128 units, whatever the side in pixels.
  painter.scale(side / 128.0, side / 128.0);
  QPainterPath page;
  page.moveTo(20, 6);
  page.lineTo(84, 6);
  page.lineTo(108, 30);
  page.lineTo(108, 122);
  page.lineTo(20, 122);
  page.closeSubpath();
  painter.setPen(QPen(QColor(0x2B, 0x4C, 0x7E), 3));
  painter.setBrush(QColor(0xF4, 0xF7, 0xFC));
  painter.drawPath(page);
  painter.setBrush(QColor(0xC9, 0xD6, 0xEA));
  // The flap fills the corner that the page outline cuts off between (84, 6) and (108, 30).
  painter.drawPolygon(QPolygonF({QPointF(84, 6), QPointF(84, 30), QPointF(108, 30)}));
  painter.setPen(QPen(QColor(0x5B, 0x7D, 0xB1), 4, Qt::SolidLine, Qt::RoundCap));
  const int widths[] = {44, 64, 58, 64, 36, 64, 50};
  for (int line = 0; line < 7; ++line) {
    const int y = 44 + line * 11;
    painter.drawLine(32, y, 32 + widths[line], y);
  }
  return picture;
}

QString LabelText(const std::string& text) {
  QString shown = QString::fromStdString(text);
  // Pairs go first; otherwise the next step would turn one CR LF into two line breaks.
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  shown.replace(QChar('\r'), QChar('\n'));
  return shown;
}

}  // namespace

std::string AboutText(bool portable) {
  return FormatUiText(kTxtAboutText, UiText(kTxtProgramName), std::string(kProgramVersionText),
                      portable ? UiText(kTxtPortableCopy) : std::string());
}

TAboutForm::TAboutForm(QWidget* parent)
    : TFormEx(parent),
      text_(new QLabel(LabelText(AboutText(IsPortable())), this)),
      ok_(new QPushButton(QString::fromStdString(UiText(kTxtBtnOK)), this)) {
  setWindowTitle(QStringLiteral("About Quilmere Word Processor"));
  setObjectName(QStringLiteral("AboutForm"));
  setAutoFillBackground(true);
  QPalette colours = palette();
  colours.setColor(QPalette::Window, colours.color(QPalette::Base));
  setPalette(colours);
  text_->setObjectName(QStringLiteral("Lbl"));
  text_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  text_->setWordWrap(true);
  // The left edge at 151 clears the picture, which ends at 12 + 128 = 140 in the same units.
  text_->setGeometry(ScaleByUIFont(151), ScaleByUIFont(10), ScaleByUIFont(263), ScaleByUIFont(230));
  ok_->setObjectName(QStringLiteral("A"));
  ok_->setDefault(true);
  ok_->setGeometry(ScaleByUIFont(340), ScaleByUIFont(288), ScaleByUIFont(75), ScaleByUIFont(25));
  connect(ok_, &QPushButton::clicked, this, [this] { done(kModalOK); });
  setFixedSize(ScaleByUIFont(424), ScaleByUIFont(319));
}

void TAboutForm::reject() { done(kModalOK); }

void TAboutForm::paintEvent(QPaintEvent* event) {
  // The base class paints first, so that the picture lies on top.
  TFormEx::paintEvent(event);
  QPainter painter(this);
  const int gap = 2 * ScaleByUIFont(kBaseSpacing);
  painter.drawImage(QPoint(gap, gap), AboutPicture(ScaleByUIFont(kPictureSide)));
}

void InstallAboutBox() {
  // Starts from a copy of the current services, so the other handlers survive when the set is put
  // back.
  THelpServices services = HelpServices();
  services.showAbout = [] { ShowModalFormOK<TAboutForm>(); };
  SetHelpServices(std::move(services));
}

}  // namespace qm
