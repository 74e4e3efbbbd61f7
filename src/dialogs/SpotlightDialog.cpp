/*
 * Lets the user set how the spotlight looks while a small sample shows the result. A click, choice
 * or typed height goes to ControlsChanged, which edits flags_ and height_; Refresh then sets the
 * controls from these two values and repaints the sample through PaintPreview.
 * SpotlightPreviewImage builds a temporary document for each picture and paints it with the
 * program's own layout and painting calls, with the settings borrowed into the live view options
 * for that time. A timer swaps the caret text to make it blink, and ExecSpotlightDialog hands the
 * values back to its caller on OK.
 */
#include "dialogs/SpotlightDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QRadioButton>
#include <QScreen>
#include <QStyleHints>

#include <algorithm>
#include <memory>
#include <utility>

#include "core/Colors.h"
#include "core/text/Unicode.h"
#include "core/TextLocalization.h"
#include "core/UserInterface.h"
#include "document/DocWindow.h"
#include "document/Document.h"
#include "document/Sections.h"
#include "editing/SectionLinks.h"
#include "layout/DocumentPainting.h"
#include "layout/Pagination.h"
#include "layout/ViewGeometry.h"
#include "layout/ViewModes.h"
#include "platform/gui/QtCanvas.h"
#include "program/Templates.h"
#include "resources/UiTexts.h"
#include "ui/commands/ViewCommands.h"
#include "ui/dialogs/ValueEdit.h"
#include "ui/windows/ScreenUnits.h"

namespace qm {

namespace {

constexpr std::uint32_t kSpotlightHelpTopic = 37700;
constexpr int kPreviewWidth = 300;
constexpr int kPreviewHeight = 350;
// The sample's page starts this far into the preview, on each side.
constexpr int kPreviewInset = 7;
constexpr std::int32_t kSampleFontHalfPoints = 22;
constexpr std::uint8_t kDraftWrappedView = 2;
constexpr std::int32_t kMinimumSpotlightHeight = 16;

// The dimming levels of DimBox2, light to heavy.
constexpr std::array<std::int32_t, 4> kDimLevels = {0x02, 0x04, 0x08, 0x10};

// The sample's window: the preview's size, nothing shown anywhere.
class TPreviewWindow final : public IDocWindow {
 public:
  // The size is fixed at construction and the notifications do nothing, so laying out the sample
  // has no effect on the screen.
  TPreviewWindow(std::int32_t width, std::int32_t height) : width_(width), height_(height) {}
  std::int32_t DocAreaWidth() const override { return width_; }
  std::int32_t DocAreaHeight() const override { return height_; }
  void Relayout() override {}
  void Invalidate(const TPixelRect&) override {}
  void UpdateScrollPages() override {}
  void UpdateCaret() override {}
  void HideCaret() override {}
  void RefreshRulers() override {}
  void BringToFront() override {}

 private:
  std::int32_t width_, height_;
};

// Gives whatever document asks a window of the preview's size; SpotlightPreviewImage installs it
// only while the sample is read.
class TPreviewWindowFactory final : public IWindowFactory {
 public:
  explicit TPreviewWindowFactory(QSize size) : size_(size) {}
  std::unique_ptr<IDocWindow> CreateWindow(TDoc&) override {
    return std::make_unique<TPreviewWindow>(size_.width(), size_.height());
  }

 private:
  QSize size_;
};

// The preview box shows whatever picture the dialog painted last.
class TPreviewBox final : public QWidget {
 public:
  // Keeps a reference, not a copy: the image must outlive the painting, and after a new picture is
  // assigned to it an update() is enough to show it.
  TPreviewBox(const QImage& image, QWidget* parent) : QWidget(parent), image_(image) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    // The box grows with the UI font but the picture is always painted at 300 by 350, so it is
    // stretched to fill the box.
    painter.drawImage(rect(), image_);
  }

 private:
  const QImage& image_;
};

// Turns plain text into RTF body text: a carriage return ends a paragraph, a vertical tab breaks a
// line within one. The blank after each control word ends it and is not part of the text.
void AppendRtfText(std::string& rtf, std::u16string_view text) {
  for (char16_t unit : text) {
    if (unit == u'\r') {
      rtf += "\\par ";
    } else if (unit == u'\v') {
      rtf += "\\line ";
    } else if (unit == u'\\' || unit == u'{' || unit == u'}') {
      // These three characters are RTF syntax and need a backslash to stand for themselves.
      rtf += '\\';
      rtf += static_cast<char>(unit);
    } else if (unit < 128) {
      rtf += static_cast<char>(unit);
    } else {
      rtf += "\\u" + std::to_string(static_cast<std::int16_t>(unit)) + "?";
    }
  }
}

// Three previous sentences, an empty paragraph, the current paragraph of
// three lines with the caret's stand-in ending the middle one, an empty
// paragraph and three next sentences, in 11 points. A blank follows each
// repeated sentence, which would otherwise run into the next.
std::string SampleRtf(const std::u16string& caretText) {
  const std::string text =
      FormatUiText(kTxtSpotlightSampleFormat, UiText(kTxtPreviousParagraph) + " ",
                   UiText(kTxtCurrentParagraph), UiText(kTxtCurrentParagraphLine),
                   Utf16ToUtf8(caretText), UiText(kTxtNextParagraph) + " ");
  std::string rtf = "{\\rtf1\\ansi\\deff0\\pard\\plain\\fs" + std::to_string(kSampleFontHalfPoints) + " ";
  AppendRtfText(rtf, Utf8ToUtf16(text));
  return rtf + "\\par}";
}

// 72 pixels at a UI font height of 13, growing with the font: a height of 16 gives 72 * 16 / 13 =
// 88. Multiplying first keeps the integer division from losing the fraction early.
std::int32_t ScaledDefaultHeight() { return 72 * UIFontHeight() / 13; }

// The screen the widget is on, else the primary one; a null widget is allowed, and 1080 stands in
// when there is no screen at all.
int MonitorHeight(const QWidget* widget) {
  const QScreen* screen = widget && widget->screen() ? widget->screen() : QGuiApplication::primaryScreen();
  return screen ? screen->geometry().height() : 1080;
}

// Puts settings into the live ones for as long as it lives.
class TBorrowedSpotlight {
 public:
  // The old values are saved in the initializer list, before the body overwrites them. Special
  // symbols are switched off too, so the sample does not depend on whether the user shows them.
  explicit TBorrowedSpotlight(const TSpotlightSettings& settings)
      : saved_(ViewOptions().spotlight), savedSymbols_(ViewOptions().specialSymbols) {
    ViewOptions().spotlight = settings;
    ViewOptions().specialSymbols = false;
  }
  ~TBorrowedSpotlight() {
    ViewOptions().spotlight = saved_;
    ViewOptions().specialSymbols = savedSymbols_;
  }
  // A copy would put the saved values back a second time, at the end of its own life.
  TBorrowedSpotlight(const TBorrowedSpotlight&) = delete;
  TBorrowedSpotlight& operator=(const TBorrowedSpotlight&) = delete;

 private:
  TSpotlightSettings saved_;
  bool savedSymbols_;
};

}  // namespace

// Each call builds, lays out and paints a fresh document, so nothing carries over from one picture
// to the next. The order matters: read the sample, set zoom, page and view, lay it out anew, then
// paint with the settings borrowed. If the sample cannot be read, the result is a plain sheet in
// the paper colour.
QImage SpotlightPreviewImage(std::int32_t flags, std::int32_t minimumHeight, QSize size,
                             const std::u16string& caretText) {
  const TColor paper = ColorManager().DrawingPalette().Color(kColorPageBackground);
  auto document = std::make_unique<TDoc>(true);
  {
    // The sample gets a window of its own, never one of the program's.
    std::unique_ptr<IWindowFactory> previous =
        SetWindowFactory(std::make_unique<TPreviewWindowFactory>(size));
    const bool read = LoadFromMemory(*document, SampleRtf(caretText));
    // Called for its effect while the preview factory is still installed, so that a window made
    // for the view comes from that factory.
    ViewOf(*document);
    // Put back before the result of reading is looked at, so the early return below also leaves
    // the program's own factory in place.
    SetWindowFactory(std::move(previous));
    if (!read) {
      QImage blank(size, QImage::Format_RGB32);
      blank.fill(platform::ToQColor(paper));
      return blank;
    }
  }
  TDoc& doc = *document;
  // Read as documents are, the sample took the default zoom: it shows at 100 %.
  ViewOf(doc).Zoom = 100;
  ViewOf(doc).ZoomFit = 0;
  TPageParams page = doc.Sections.front()->pageSetup;
  // The page is as wide as the preview less the inset on both sides: 300 - 2 * 7 = 286 pixels,
  // converted to twips. With all margins at 0 the text uses the full width.
  page.pageWidth = PixelsToTwips(size.width() - 2 * kPreviewInset);
  page.leftMargin = page.rightMargin = page.topMargin = page.bottomMargin = 0;
  ApplyPageSetupToSection(doc, 0, page);
  SetLayoutMode(doc, kDraftWrappedView);
  // Counted in UTF-16 units and without caretText, so the caret keeps its position, and the same
  // line stays lit, whether the blinking text is there or not.
  const std::int32_t caretOffset =
      static_cast<std::int32_t>(Utf8ToUtf16(UiText(kTxtCurrentParagraph)).size() +
                                Utf8ToUtf16(UiText(kTxtCurrentParagraphLine)).size());
  // Counted from 0: the previous sentences are 0, the empty paragraph is 1.
  constexpr std::int32_t kCurrentParagraph = 2;
  doc.Caret = MakePos(kCurrentParagraph, caretOffset);
  // A layout made before the zoom, page and view mode were changed no longer fits, so it is
  // dropped and pages and view are worked out again, in this order.
  DiscardLayout(doc);
  CompletePagination(doc);
  UpdateViewLayout(doc);
  TDocView& view = ViewOf(doc);
  // A negative origin moves the page right and down by the inset, leaving a strip of paper colour
  // around it.
  view.ViewOrigin = {-kPreviewInset, -kPreviewInset};
  view.SpotlightOn = true;
  // Must stay alive until the painting below is done; the live options come back when the function
  // returns.
  const TBorrowedSpotlight borrowed(SpotlightSettingsOf(flags, minimumHeight));
  // A canvas with pixel rows of its own: the dimming works on pixels, also
  // where no service bitmap is installed.
  platform::TQtCanvas canvas(size.width(), size.height());
  canvas.FillRect({0, 0, size.width(), size.height()}, paper);
  for (int pass = 0; pass < 2; ++pass) Paint(doc, &canvas, nullptr);
  QImage image = canvas.Image()->convertToFormat(QImage::Format_RGB32);
  QPainter painter(&image);
  painter.setPen(QColor(128, 128, 128));
  painter.setBrush(Qt::NoBrush);
  // A one pixel pen draws the right and bottom edges just outside the rectangle's size, so 300 by
  // 350 is drawn as 299 by 349 to keep the whole frame in the picture.
  painter.drawRect(QRect(QPoint(0, 0), size).adjusted(0, 0, -1, -1));
  return image;
}

// A minimum height of 0 means that there is none. The controls are given their starting values
// before they are connected, so that setting them up changes neither flags_ nor height_; the
// Refresh at the end brings them in line with the arguments and paints the first preview.
TSpotlightForm::TSpotlightForm(std::int32_t flags, std::int32_t minimumHeight, QWidget* parent)
    : TStdDlgForm(parent),
      flags_(flags),
      height_(minimumHeight),
      previewBox_(new TPreviewBox(preview_, this)),
      line_(new QRadioButton(QStringLiteral("current &line"))),
      paragraph_(new QRadioButton(QStringLiteral("current &paragraph"))),
      blur_(new QCheckBox(QStringLiteral("&Blurring outside the spotlight"), this)),
      dim_(new QCheckBox(QStringLiteral("&Dimming outside the spotlight:"), this)),
      dimLevel_(new QComboBox(this)),
      centre_(new QCheckBox(QStringLiteral("&Center spotlight vertically"), this)),
      heightBox_(new QCheckBox(QStringLiteral("Spotlight must be at least"), this)),
      heightEdit_(new TUpDownEdit(this)),
      cursor_(new QCheckBox(QStringLiteral("&Hide the text cursor"), this)) {
  setWindowTitle(QStringLiteral("Spotlight Settings"));
  SetHelpTopic(kSpotlightHelpTopic);
  const auto s = [](int n) { return ScaleByUIFont(n); };
  previewBox_->setObjectName(QStringLiteral("PreviewImg"));
  line_->setObjectName(QStringLiteral("LineBtn"));
  paragraph_->setObjectName(QStringLiteral("ParBtn"));
  blur_->setObjectName(QStringLiteral("BlurBox"));
  dim_->setObjectName(QStringLiteral("DimBox"));
  dimLevel_->setObjectName(QStringLiteral("DimBox2"));
  centre_->setObjectName(QStringLiteral("CenterBox"));
  heightBox_->setObjectName(QStringLiteral("HBox"));
  heightEdit_->setObjectName(QStringLiteral("HEdit"));
  cursor_->setObjectName(QStringLiteral("CursorBox"));

  auto* previewLabel = new QLabel(QStringLiteral("Preview:"), this);
  previewLabel->setGeometry(s(10), s(8), s(120), s(16));
  previewBox_->setGeometry(s(10), s(26), s(kPreviewWidth), s(kPreviewHeight));
  const int left = s(kPreviewWidth + 24);
  const int width = s(270);
  auto* group = new QGroupBox(QStringLiteral("Spotlight"), this);
  group->setGeometry(left, s(20), width, s(74));
  // Sharing the group as parent makes the two radio buttons exclude each other, and their
  // positions below count from the group's corner.
  line_->setParent(group);
  paragraph_->setParent(group);
  line_->setGeometry(s(12), s(22), width - s(24), s(20));
  paragraph_->setGeometry(s(12), s(46), width - s(24), s(20));
  blur_->setGeometry(left, s(106), width, s(20));
  dim_->setGeometry(left, s(134), width, s(20));
  dimLevel_->addItems({QStringLiteral("light"), QStringLiteral("moderate"), QStringLiteral("strong"),
                       QStringLiteral("heavy")});
  // Refresh leaves the level alone while dimming is off, so a user who first ticks the box starts
  // with "strong", 0x08.
  dimLevel_->setCurrentIndex(2);
  dimLevel_->setGeometry(left + s(18), s(158), s(140), s(22));
  centre_->setGeometry(left, s(192), width, s(20));
  heightBox_->setGeometry(left, s(220), width, s(20));
  heightEdit_->setGeometry(left + s(18), s(244), s(70), s(22));
  auto* pixels = new QLabel(QStringLiteral("pixels tall"), this);
  pixels->setGeometry(left + s(110), s(244), s(120), s(22));
  cursor_->setGeometry(left, s(278), width, s(20));
  const TDlgButtons& buttons = Buttons();
  setFixedSize(left + width + s(10), s(26 + kPreviewHeight + 10) + buttons.buttonHeight +
                                         buttons.bottomMargin);

  heightEdit_->minimum = kMinimumSpotlightHeight;
  // The maximum can never fall below the minimum, however small the screen reported.
  heightEdit_->maximum = std::max(kMinimumSpotlightHeight, MonitorHeight(parent));
  heightEdit_->increment = 2;
  heightEdit_->SetSepDigits(0);
  // Stays in the disabled field while height_ is 0, ready for the moment the box is ticked.
  heightEdit_->SetValue(ScaledDefaultHeight());

  // clicked comes from the user only; setChecked in Refresh does not emit it.
  for (QAbstractButton* button : std::initializer_list<QAbstractButton*>{
           line_, paragraph_, blur_, dim_, centre_, heightBox_, cursor_}) {
    connect(button, &QAbstractButton::clicked, this, [this, button] { ControlsChanged(button); });
  }
  // This signal also fires when Refresh sets the index, which is why ControlsChanged returns while
  // refreshing_ is set.
  connect(dimLevel_, &QComboBox::currentIndexChanged, this, [this] { ControlsChanged(dimLevel_); });
  heightEdit_->onValChange = [this] {
    if (!refreshing_ && heightEdit_->IsValid()) ControlsChanged(heightEdit_);
  };
  connect(&blinkTimer_, &QTimer::timeout, this, [this] { Blink(); });
  // The flash time covers one full cycle, shown and hidden, so a tick is half of it: 1000 ms gives
  // 500. A system without a blinking cursor reports 0, and the sample then blinks every 500 ms.
  const int blink = QGuiApplication::styleHints()->cursorFlashTime() / 2;
  blinkTimer_.start(blink > 0 ? blink : 500);
  Refresh();
}

// Takes over only the control that was used, so the others cannot disturb the values; Refresh then
// enables and sets whatever depends on them.
void TSpotlightForm::ControlsChanged(QObject* sender) {
  if (refreshing_) return;
  if (sender == line_ || sender == paragraph_) {
    flags_ = paragraph_->isChecked() ? flags_ | kSpotlightParagraph : flags_ & ~kSpotlightParagraph;
  } else if (sender == blur_) {
    flags_ = blur_->isChecked() ? flags_ | kSpotlightBlur : flags_ & ~kSpotlightBlur;
  } else if (sender == dim_ || sender == dimLevel_) {
    // The old level is cleared first so that two levels never add up. Index 2 sets 0x08; the clamp
    // turns an index of -1, no choice, into the lightest level.
    flags_ &= ~kSpotlightDimming;
    if (dim_->isChecked())
      flags_ |= kDimLevels[static_cast<std::size_t>(std::clamp(dimLevel_->currentIndex(), 0, 3))];
  } else if (sender == centre_) {
    flags_ = centre_->isChecked() ? flags_ | kSpotlightCentred : flags_ & ~kSpotlightCentred;
  } else if (sender == heightBox_) {
    // 0 stands for an unticked box. Ticking it takes the number in the field, or the default
    // height when the text there is no valid number.
    height_ = !heightBox_->isChecked() ? 0
              : heightEdit_->IsValid() ? heightEdit_->Value()
                                       : ScaledDefaultHeight();
  } else if (sender == heightEdit_) {
    height_ = heightEdit_->Value();
  } else if (sender == cursor_) {
    flags_ = cursor_->isChecked() ? flags_ | kSpotlightHideCaret : flags_ & ~kSpotlightHideCaret;
  }
  Refresh();
}

// Brings the controls in line with flags_ and height_. refreshing_ is set meanwhile, as otherwise
// these changes would come back as if the user had made them.
void TSpotlightForm::Refresh() {
  refreshing_ = true;
  paragraph_->setChecked((flags_ & kSpotlightParagraph) != 0);
  // The checked button of an exclusive pair cannot be unchecked directly: when the line is to be
  // chosen, the call above may do nothing, and checking this button is what clears the other.
  line_->setChecked((flags_ & kSpotlightParagraph) == 0);
  blur_->setChecked((flags_ & kSpotlightBlur) != 0);
  const std::int32_t dimming = flags_ & kSpotlightDimming;
  dim_->setChecked(dimming != 0);
  if (dimming != 0) {
    // The heaviest bit decides if several are set: 0x0C chooses index 2.
    dimLevel_->setCurrentIndex((dimming & 0x10) != 0 ? 3 : (dimming & 0x08) != 0 ? 2
                               : (dimming & 0x04) != 0 ? 1 : 0);
  }
  dimLevel_->setEnabled(dimming != 0);
  centre_->setChecked((flags_ & kSpotlightCentred) != 0);
  heightBox_->setChecked(height_ > 0);
  heightEdit_->setEnabled(height_ > 0);
  // The field is written only when it differs, so a number being typed is not replaced under the
  // user's cursor.
  if (height_ > 0 && heightEdit_->IsValid() && heightEdit_->Value() != height_)
    heightEdit_->SetValue(height_);
  cursor_->setChecked((flags_ & kSpotlightHideCaret) != 0);
  // Without this the sample would keep a caret that happened to be shown when the box was ticked.
  if (cursor_->isChecked()) blink_.clear();
  refreshing_ = false;
  PaintPreview();
}

void TSpotlightForm::PaintPreview() {
  preview_ = SpotlightPreviewImage(flags_, height_, QSize(kPreviewWidth, kPreviewHeight), blink_);
  previewBox_->update();
}

// The text goes on alternating while the caret is hidden, but without repainting; Refresh empties
// it before it paints.
void TSpotlightForm::Blink() {
  blink_ = blink_.empty() ? u"|" : u"";
  if ((flags_ & kSpotlightHideCaret) == 0) PaintPreview();
}

// With the not-yet-used flag set, a message asks for the settings as soon as the dialog becomes
// the active window.
void TSpotlightForm::changeEvent(QEvent* event) {
  TStdDlgForm::changeEvent(event);
  if (event->type() != QEvent::ActivationChange || !isActiveWindow()) return;
  if ((flags_ & kSpotlightNotYetUsed) == 0) return;
  // Cleared before the message is shown: closing the message activates this window again and would
  // otherwise bring up the next one.
  flags_ &= ~kSpotlightNotYetUsed;
  UserInterface().MessageBox(UiText(kTxtBeforeUsingFirstTimeChoose), TMsgKind::kInformation,
                             kBtnOK);
}

// The base class decides the modal result first; an OK is then taken back if the height is in use
// but not valid. An unticked box leaves the field unchecked.
void TSpotlightForm::CheckInput(QObject* sender) {
  TStdDlgForm::CheckInput(sender);
  if (ModalResult() == kModalOK && heightBox_->isChecked() && !heightEdit_->Validate())
    SetModalResult(kModalNone);
}

bool ExecSpotlightDialog(std::int32_t& flags, std::int32_t& minimumHeight) {
  TSpotlightForm form(flags, minimumHeight, QApplication::activeWindow());
  const bool accepted = form.exec() == kModalOK;
  if (accepted) {
    flags = form.Flags();
    minimumHeight = form.MinimumHeight();
  }
  // Done on the caller's value because the form clears the flag only in its own copy, which is
  // dropped on Cancel.
  flags &= ~kSpotlightNotYetUsed;
  return accepted;
}

void InstallSpotlightDialog() { ViewDialogs().spotlight = ExecSpotlightDialog; }

}  // namespace qm
