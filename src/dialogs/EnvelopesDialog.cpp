/*
 * Runs the Envelopes dialog, which makes envelopes from typed or chosen addresses and adds them to
 * the document, prints them or previews them. The envelope settings in the program's options are
 * the shared state: Changed writes a control's value there at once, so closing the dialog does not
 * undo it, and Refresh brings controls, feed pictures and preview in line, with `refreshing_`
 * stopping the echo. The return address waits in its memo until Print, Add, Close or Preview
 * stores it. After a single envelope has been added or printed, its address is offered to an
 * address book.
 */
#include "dialogs/EnvelopesDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QToolButton>

#include <algorithm>
#include <memory>
#include <tuple>
#include <vector>

#include "core/Errors.h"
#include "core/FileErrorReport.h"
#include "core/PaperSizes.h"
#include "core/TextLocalization.h"
#include "core/Units.h"
#include "core/UserInterface.h"
#include "core/settings/ConfigMan.h"
#include "core/text/Unicode.h"
#include "dialogs/AddressBookDialogs.h"
#include "dialogs/FontDialog.h"
#include "dialogs/PageSettingsDialog.h"
#include "dialogs/ParagraphControls.h"
#include "dialogs/PlacedControls.h"
#include "dialogs/PrintEnvelopesDialog.h"
#include "document/Document.h"
#include "editing/CopyAndPaste.h"
#include "editing/Envelopes.h"
#include "formats/FormatServices.h"
#include "layout/Pagination.h"
#include "layout/StoryRanges.h"
#include "output/PageImages.h"
#include "program/DocDispatcher.h"
#include "resources/UiTexts.h"
#include "ui/commands/AddressCommands.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/EnvelopeCommands.h"
#include "ui/dialogs/FileDialogs.h"
#include "ui/dialogs/ValueEdit.h"
#include "ui/windows/PreviewWindows.h"
#include "ui/windows/PrintCommand.h"
#include "ui/windows/ToolsCommands.h"

namespace qm {
namespace {

constexpr std::uint32_t kEnvelopesHelpTopic = 37000;
constexpr int kMessageAddAddressToBook = 9;
constexpr std::int32_t kCmdNewEnvelopeDocument = 100;
constexpr int kEnvelopeRows = kCustomPaperRow - kFirstEnvelopeRow;  // 22
constexpr std::int32_t kEnvelopeMinSide = 1440, kEnvelopeMaxSide = 31680;
constexpr char kReturnAddressMissing[] =
    "Please specify return address, or check the \"Omit\" box.";
constexpr int kMaxReturnAddressLength = 512;

// The four places: their settings, ranges and what they are a share of.
struct TEnvelopePlaceRow {
  const char* name;
  const char* caption;
  std::int32_t TEnvelopeOptions::*value;
  std::int32_t minimum, maximum;
  bool ofWidth;
};
// Shares are in 1/10000 of a side, so 4000 to 8000 keeps the delivery address between 40% and 80%
// of the height. The order counts: BuildControls places rows 0 and 1 under the delivery heading
// and rows 2 and 3 under the return heading.
constexpr std::array<TEnvelopePlaceRow, 4> kEnvelopePlaces = {{
    {"DelivAddrLeftUpDnEdt", "From &left:", &TEnvelopeOptions::deliveryLeft, 0, 8000, true},
    {"DelivAddrTopUpDnEdt", "From &top:", &TEnvelopeOptions::deliveryTop, 4000, 8000, false},
    {"RetAddrLeftUpDnEdt", "From l&eft:", &TEnvelopeOptions::returnLeft, 0, 8000, true},
    {"RetAddrTopUpDnEdt", "From to&p:", &TEnvelopeOptions::returnTop, 0, 2000, false},
}};

// Gives a reference to the live options, so each write through it changes the program's settings
// directly.
TEnvelopeOptions& EnvelopeSettings() { return GetConfigMan().Options().envelopes; }

QString EnvelopeMemoText(const std::u16string& stored) {
  QString text = QString::fromStdU16String(stored);
  // Addresses are stored with CR LF, while the memo works with LF alone; EnvelopeMemoValue is the
  // way back.
  return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

std::u16string EnvelopeMemoValue(const QPlainTextEdit& memo) {
  QString text = memo.toPlainText();
  // Plain text from the memo separates lines with LF, so "A\nB" becomes "A\r\nB" for storage.
  return text.replace(QStringLiteral("\n"), QStringLiteral("\r\n")).toStdU16String();
}

void InformUser(const std::string& text) {
  UserInterface().MessageBox(text, TMsgKind::kInformation, kBtnOK);
}

QLabel* EnvelopeLabel(QWidget* parent, const char* text, QWidget* buddy, QRect where) {
  auto* label = new QLabel(QString::fromUtf8(text), parent);
  if (buddy) label->setBuddy(buddy);
  label->setGeometry(where);
  return label;
}

QToolButton* EnvelopeToolButton(QWidget* parent, const char* name, const char* hint, QRect where) {
  auto* button = Placed(new QToolButton(parent), name, where);
  button->setText(QStringLiteral("..."));
  button->setToolTip(QString::fromUtf8(hint));
  button->setAutoRaise(true);
  return button;
}

// The envelope drawn into a rectangle: its front with a stamp and address
// lines when it faces up, its back with the flap when it faces down.
void DrawFeedEnvelope(QPainter& painter, const QRectF& box, bool faceUp) {
  painter.setPen(QPen(QColor(0x40, 0x40, 0x40), 1));
  painter.setBrush(faceUp ? QColor(Qt::white) : QColor(0xE4, 0xE4, 0xE4));
  painter.drawRect(box);
  // A square box counts as lying.
  const bool lying = box.width() >= box.height();
  if (faceUp) {
    const qreal stamp = std::min(box.width(), box.height()) * 0.22;
    // The upright envelope is the lying one turned clockwise by a quarter, so the stamp moves from
    // the top right corner to the bottom right.
    const QRectF corner = lying ? QRectF(box.right() - stamp - 2, box.top() + 2, stamp, stamp)
                                : QRectF(box.right() - stamp - 2, box.bottom() - stamp - 2, stamp,
                                         stamp);
    painter.fillRect(corner, QColor(0xC0, 0x30, 0x30));
    for (int line = 0; line < 3; ++line) {
      if (lying) {
        // The three address lines sit at 50%, 63% and 76% of the height.
        const qreal y = box.top() + box.height() * (0.5 + 0.13 * line);
        painter.drawLine(QPointF(box.left() + box.width() * 0.4, y),
                         QPointF(box.left() + box.width() * 0.8, y));
      } else {
        // After the quarter turn, "below" means further left, so x falls by 13% of the width for
        // each line.
        const qreal x = box.left() + box.width() * (0.5 - 0.13 * line);
        painter.drawLine(QPointF(x, box.top() + box.height() * 0.2),
                         QPointF(x, box.top() + box.height() * 0.6));
      }
    }
  } else {
    QPainterPath flap;
    if (lying) {
      flap.moveTo(box.topLeft());
      // The flap's tip reaches slightly past the middle, to 55% of the height.
      flap.lineTo(box.center().x(), box.top() + box.height() * 0.55);
      flap.lineTo(box.topRight());
    } else {
      flap.moveTo(box.topLeft());
      flap.lineTo(box.left() + box.width() * 0.55, box.center().y());
      flap.lineTo(box.bottomLeft());
    }
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(flap);
  }
}

}  // namespace

// ---- TEnvelopeFeedBox ----

TEnvelopeFeedBox::TEnvelopeFeedBox(std::int32_t method, QWidget* parent)
    : QWidget(parent), method_(method) {
  // Object names count from 1 and methods from 0: method 0 is Feed1LstBx.
  setObjectName(QStringLiteral("Feed%1LstBx").arg(method + 1));
}

void TEnvelopeFeedBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillRect(rect(), palette().color(chosen ? QPalette::Highlight : QPalette::Base));
  // The tray: an open slot along the bottom, the envelope standing in it.
  const QRectF area = QRectF(rect()).adjusted(4, 4, -4, -4);
  const QRectF tray(area.left(), area.top() + area.height() * 0.18, area.width(),
                    area.height() * 0.82);
  painter.setPen(QPen(QColor(0x60, 0x60, 0x60), 1.5));
  painter.drawLine(tray.bottomLeft(), tray.bottomRight());
  painter.drawLine(tray.bottomLeft(), tray.topLeft());
  painter.drawLine(tray.bottomRight(), tray.topRight());
  // The method encodes the picture: 0 to 2 stand upright, 3 to 5 lie, and the remainder by 3 gives
  // the place in the tray. Method 4 is thus a lying envelope in the middle.
  const bool lying = method_ >= 3;
  const qreal width = tray.width() * (lying ? 0.62 : 0.36);
  const qreal height = tray.height() * (lying ? 0.5 : 0.9);
  const int where = method_ % 3;  // left, middle, right of the tray
  // The free width is shared out in halves. In a tray 100 wide an upright envelope takes 36, which
  // leaves 60 after the margins, so its left edge is at 2, 32 or 62 from the tray's.
  const qreal left = tray.left() + 2 + (tray.width() - width - 4) * where / 2.0;
  DrawFeedEnvelope(painter, QRectF(left, tray.bottom() - height - 1, width, height), faceUp);
}

void TEnvelopeFeedBox::mousePressEvent(QMouseEvent* event) {
  // The box only reports its method; `chosen` changes when Refresh runs in the form.
  if (event->button() == Qt::LeftButton && onClick) onClick(method_);
}

// ---- TEnvelopeForm ----

TEnvelopeForm::TEnvelopeForm(TDoc* document, QWidget* parent)
    : TFormEx(parent), document_(document) {
  setWindowTitle(QStringLiteral("Envelopes"));
  setObjectName(QStringLiteral("EnvelopeForm"));
  SetHelpTopic(kEnvelopesHelpTopic);
  // The two questions to the user are held as functions, and the form calls them only through
  // `asks_`.
  asks_.chooseAddresses = [this](TAddressList& chosen, bool multi) {
    return SelectAddresses({}, chosen, multi, this);
  };
  asks_.printChoice = [this] { return TPrintEnvelopesDialog(this).Execute(); };
  BuildControls();

  // With no document, or none that offers envelopes to print, the third mode is disabled and the
  // form starts with a single addressee.
  const bool printSelected = document_ && OffersEnvelopePrinting(*document_);
  modes_[2]->setEnabled(printSelected);
  modes_[printSelected ? 2 : 0]->setChecked(true);
  // The memo's textChanged handler is already connected, so a stored address longer than 512
  // characters is cut as it is loaded.
  returnMemo_->setPlainText(EnvelopeMemoText(EnvelopeSettings().returnAddress));
  // ShowValues must come before Refresh, which skips an edit whose text is not valid, while
  // ShowValues sets each edit regardless.
  ShowValues();
  Refresh();
  if (!printSelected) deliveryMemo_->setFocus();
  CenterWindow(*this);
}

QRadioButton& TEnvelopeForm::ModeButton(TMode mode) const {
  return *modes_[static_cast<int>(mode)];
}

// The mode is kept nowhere but in the radio buttons; single is the answer when neither of the
// other two is checked.
TEnvelopeForm::TMode TEnvelopeForm::Mode() const {
  if (modes_[1]->isChecked()) return TMode::kMultiple;
  if (modes_[2]->isChecked()) return TMode::kPrintSelected;
  return TMode::kSingle;
}

void TEnvelopeForm::BuildControls() {
  // Makes a handler that passes its control to Changed. The pointer is copied when this is called,
  // so the control must have been created by then.
  const auto changed = [this](QObject* sender) { return [this, sender] { Changed(sender); }; };
  const char* modeNames[] = {"AddresseeRadBtn1", "AddresseeRadBtn2", "AddresseeRadBtn3"};
  const char* modeTexts[] = {"Create envelope for a &single addressee",
                             "Create envelopes for &multiple addressees",
                             "Print envelope(s) selected in the document"};
  for (int i = 0; i < 3; ++i) {
    modes_[i] = Placed(new QRadioButton(QString::fromUtf8(modeTexts[i]), this), modeNames[i],
                       Scaled(10, 8 + 22 * i, 440, 20));
    connect(modes_[i], &QRadioButton::toggled, this, [this, i](bool on) {
      // A change of mode toggles two buttons; only the one switched on acts, so Changed runs once.
      if (on) Changed(modes_[i]);
    });
  }
  print_ = Placed(new QPushButton(QStringLiteral("Print"), this), "PrintBtn",
                  Scaled(466, 8, 116, 24));
  add_ = Placed(new QPushButton(QStringLiteral("&Add to Document"), this), "AddToDocBtn",
                Scaled(466, 38, 116, 24));
  close_ = Placed(new QPushButton(QStringLiteral("Close"), this), "CloseBtn",
                  Scaled(466, 68, 116, 24));
  print_->setDefault(true);
  connect(print_, &QPushButton::clicked, this, [this] { PressPrint(); });
  connect(add_, &QPushButton::clicked, this, [this] { PressAdd(); });
  connect(close_, &QPushButton::clicked, this, [this] {
    // Close still keeps the return address; the other settings were stored as they were edited.
    StoreReturnAddress();
    reject();
  });

  // The delivery address: typed (one addressee) or chosen (several).
  deliveryMemo_ = Placed(new QPlainTextEdit(this), "DelivAddrMemo", Scaled(10, 100, 280, 110));
  deliveryLabel_ = EnvelopeLabel(this, "&Delivery address:", deliveryMemo_, Scaled(10, 82, 240, 18));
  chooseOne_ = EnvelopeToolButton(this, "DelivAddrBtn", "Select delivery address", Scaled(266, 79, 24, 21));
  connect(chooseOne_, &QToolButton::clicked, this, [this] { ChooseDelivery(false); });
  // This box lies where the delivery memo is, and Refresh shows one or the other according to the
  // mode.
  mailList_ = Placed(new QLineEdit(this), "MailListEdt", Scaled(10, 100, 252, 22));
  mailList_->setReadOnly(true);
  deliveryLabel2_ = EnvelopeLabel(this, "&Delivery addresses:", mailList_, Scaled(10, 82, 240, 18));
  chooseMany_ = EnvelopeToolButton(this, "MailListBtn", "Select delivery addresses",
                             Scaled(266, 100, 24, 22));
  connect(chooseMany_, &QToolButton::clicked, this, [this] { ChooseDelivery(true); });
  deliveryLabel3_ =
      EnvelopeLabel(this, "Envelopes will be printed for all selected addresses.", nullptr,
            Scaled(10, 128, 280, 36));
  deliveryLabel3_->setWordWrap(true);

  returnMemo_ = Placed(new QPlainTextEdit(this), "RetAddrMemo", Scaled(10, 238, 280, 88));
  connect(returnMemo_, &QPlainTextEdit::textChanged, this, [this] {
    if (returnMemo_->toPlainText().size() <= kMaxReturnAddressLength) return;
    // Without the blocker, setPlainText would fire textChanged and enter this handler again.
    const QSignalBlocker quiet(returnMemo_);
    returnMemo_->setPlainText(returnMemo_->toPlainText().left(kMaxReturnAddressLength));
    // Replacing the text puts the cursor at the start, so it is moved to the end, where the cut
    // was made.
    returnMemo_->moveCursor(QTextCursor::End);
  });
  returnLabel_ = EnvelopeLabel(this, "&Return address:", returnMemo_, Scaled(10, 219, 110, 18));
  omit_ = Placed(new QCheckBox(QStringLiteral("&Omit"), this), "OmitChkBx",
                 Scaled(126, 217, 100, 20));
  connect(omit_, &QCheckBox::toggled, this, changed(omit_));
  chooseReturn_ = EnvelopeToolButton(this, "RetAddrBtn", "Select return address", Scaled(266, 216, 24, 21));
  connect(chooseReturn_, &QToolButton::clicked, this, [this] { ChooseReturn(); });

  // The options: the size and the two addresses' places and fonts.
  options_ = Placed(new QGroupBox(QStringLiteral("Options"), this), "OptGrpBx",
                    Scaled(300, 92, 282, 248));
  size_ = Placed(new QComboBox(options_), "SizeCmbBx", Scaled(10, 36, 262, 22));
  EnvelopeLabel(options_, "Envelope si&ze:", size_, Scaled(10, 18, 200, 18));
  // Entry i of the list is paper row kFirstEnvelopeRow + i; Changed and Refresh convert between
  // the two by that offset, so entries must not be sorted or skipped.
  for (int row = kFirstEnvelopeRow; row < kCustomPaperRow; ++row) {
    size_->addItem(QString::fromStdString(PaperSizeName(row, false)));
  }
  connect(size_, &QComboBox::activated, this, changed(size_));
  const auto measure = [this](const char* name, const char* caption, int x, int labelWidth) {
    auto* edit = Placed(new TUpDownEdit(options_), name, Scaled(x + labelWidth, 64, 56, 22));
    EnvelopeLabel(options_, caption, edit, Scaled(x, 66, labelWidth, 18));
    edit->SetSepDigits(2);
    edit->ShowMeasureUnit();
    edit->minimum = UserUnitsOf(kEnvelopeMinSide);
    edit->maximum = UserUnitsOf(kEnvelopeMaxSide);
    edit->increment = 10;
    return edit;
  };
  width_ = measure("WidthUpDnEdt", "&Width:", 10, 48);
  height_ = measure("HeightUpDnEdt", "&Height:", 140, 52);
  for (TUpDownEdit* edit : {width_, height_}) {
    // Typing and stepping both go through Changed, which tells the edits apart by their pointer.
    edit->onValChange = changed(edit);
    edit->onAfterStep = changed(edit);
  }
  for (std::size_t i = 0; i < kEnvelopePlaces.size(); ++i) {
    const TEnvelopePlaceRow& row = kEnvelopePlaces[i];
    // The rows come out at y = 118 and 144 for the delivery address, 194 and 220 for the return
    // address.
    const int y = (i < 2 ? 118 : 194) + 26 * static_cast<int>(i % 2);
    auto* edit = Placed(new TUpDownEdit(options_), row.name, Scaled(80, y, 50, 22));
    EnvelopeLabel(options_, row.caption, edit, Scaled(10, y + 2, 70, 18));
    edit->SetSepDigits(2);
    edit->SetTailString("%");
    edit->minimum = row.minimum;
    edit->maximum = row.maximum;
    edit->increment = 100;
    edit->onValChange = changed(edit);
    edit->onAfterStep = changed(edit);
    places_[i] = edit;
    placeLengths_[i] = EnvelopeLabel(options_, "", nullptr, Scaled(152, y + 2, 124, 18));
    placeLengths_[i]->setObjectName(i % 2 == 0 ? QStringLiteral("LeftLbl2") : QStringLiteral("TopLbl2"));
  }
  EnvelopeLabel(options_, "Delivery address", nullptr, Scaled(10, 96, 150, 18));
  EnvelopeLabel(options_, "Return address", nullptr, Scaled(10, 172, 150, 18));
  auto* deliveryFont = Placed(new QPushButton(QStringLiteral("&Font..."), options_),
                              "DelivAddrFntBtn", Scaled(192, 92, 80, 24));
  auto* returnFont = Placed(new QPushButton(QStringLiteral("Fo&nt..."), options_),
                            "RetAddrFntBtn", Scaled(192, 168, 80, 24));
  connect(deliveryFont, &QPushButton::clicked, this, [this] { EditFont(false); });
  connect(returnFont, &QPushButton::clicked, this, [this] { EditFont(true); });

  // The preview and the feed.
  previewPanel_ = Placed(new QWidget(this), "PreviewPanel", Scaled(300, 344, 130, 56));
  EnvelopeLabel(previewPanel_, "Preview:", nullptr, Scaled(0, 0, 90, 16));
  auto* previewButton = EnvelopeToolButton(previewPanel_, "PreviewBtn", "Preview", Scaled(108, 0, 22, 18));
  previewButton->setText(QStringLiteral("\u2197"));
  connect(previewButton, &QToolButton::clicked, this, [this] { ShowPreview(); });
  preview_ = Placed(new TPagePreviewBox(previewPanel_), "PreviewPaintBx", Scaled(0, 18, 130, 38));
  preview_->preview.flags = kPreviewEnvelope;
  // Clicks on the picture are caught in eventFilter, so that it opens the preview as the small
  // button does.
  preview_->installEventFilter(this);
  preview_->setCursor(Qt::PointingHandCursor);

  feedPanel_ = Placed(new QWidget(this), "FeedPanel", Scaled(10, 332, 282, 66));
  EnvelopeLabel(feedPanel_, "Feed method:", nullptr, Scaled(0, 0, 140, 16));
  for (std::int32_t method = 0; method < 6; ++method) {
    auto* box = new TEnvelopeFeedBox(method, feedPanel_);
    box->setGeometry(Scaled(47 * method, 18, 44, 46));
    box->onClick = [this, box](std::int32_t chosen) {
      // Changed has no branch for a feed box, so the method is stored here; the call after it
      // serves only to reach Refresh.
      TEnvelopeFlags flags = EnvelopeFlagsOf(EnvelopeSettings());
      flags.feedMethod = chosen;
      SetEnvelopeFlags(EnvelopeSettings(), flags);
      Changed(box);
    };
    feed_[static_cast<std::size_t>(method)] = box;
  }
  // A panel of their own keeps the face radios apart from the mode radios.
  facePanel_ = Placed(new QWidget(this), "FacePanel", Scaled(442, 352, 140, 46));
  faceUp_ = Placed(new QRadioButton(QStringLiteral("Face &up"), facePanel_), "FaceUpRadBtn",
                   Scaled(0, 2, 140, 20));
  faceDown_ = Placed(new QRadioButton(QStringLiteral("Fa&ce down"), facePanel_), "FaceDnRadBtn",
                     Scaled(0, 24, 140, 20));
  // Wiring one radio is enough: the two exclude each other, so choosing face down toggles face up
  // off and arrives here as well.
  connect(faceUp_, &QRadioButton::toggled, this, changed(faceUp_));
}

bool TEnvelopeForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == preview_ && event->type() == QEvent::MouseButtonRelease) ShowPreview();
  // The event is passed on after the preview, so the box still gets its own handling of the
  // release.
  return TFormEx::eventFilter(watched, event);
}

void TEnvelopeForm::ShowValues() {
  const TEnvelopeOptions& options = EnvelopeSettings();
  // The flag is cleared at the end, not put back to its former value, so this must not be called
  // from within Refresh.
  refreshing_ = true;
  width_->SetMeasure(options.width);
  height_->SetMeasure(options.height);
  for (std::size_t i = 0; i < kEnvelopePlaces.size(); ++i) {
    places_[i]->SetValue(options.*kEnvelopePlaces[i].value);
  }
  refreshing_ = false;
}

void TEnvelopeForm::SetChosen(TAddressList chosen) {
  chosen_ = std::move(chosen);
  Refresh();
}

void TEnvelopeForm::Changed(QObject* sender) {
  // Calls that come from Refresh or ShowValues setting a control stop here. Any other sender leads
  // at least to a Refresh, even one without a branch below, such as a mode button.
  if (refreshing_) return;
  TEnvelopeOptions& options = EnvelopeSettings();
  TEnvelopeFlags flags = EnvelopeFlagsOf(options);
  if (sender == omit_) flags.omitReturn = omit_->isChecked();
  if (sender == faceUp_) flags.faceUp = faceUp_->isChecked();
  SetEnvelopeFlags(options, flags);
  // The upper bound leaves out the "custom" entry at index kEnvelopeRows, which has no paper row;
  // picking it keeps the current size.
  if (sender == size_ && size_->currentIndex() >= 0 && size_->currentIndex() < kEnvelopeRows) {
    std::tie(options.width, options.height) =
        EnvelopeSizeOfRow(kFirstEnvelopeRow + size_->currentIndex());
  }
  // Text that is not a valid measure leaves the setting at its last good value; Validate deals
  // with it when the user presses a button.
  if (sender == width_ && width_->IsValid()) options.width = width_->GetMeasure();
  if (sender == height_ && height_->IsValid()) options.height = height_->GetMeasure();
  for (std::size_t i = 0; i < kEnvelopePlaces.size(); ++i) {
    if (sender == places_[i] && places_[i]->IsValid()) options.*kEnvelopePlaces[i].value = places_[i]->Value();
  }
  // A size chosen from the list shows in the edits; a typed one stays as typed.
  if (sender == size_) ShowValues();
  Refresh();
}

void TEnvelopeForm::Refresh() {
  // The setChecked calls below fire toggled; without this flag they would re-enter through Changed
  // while half of the controls still show the old state.
  refreshing_ = true;
  const TEnvelopeOptions& options = EnvelopeSettings();
  const TEnvelopeFlags flags = EnvelopeFlagsOf(options);
  const TMode mode = Mode();
  const bool single = mode == TMode::kSingle, multiple = mode == TMode::kMultiple;
  // Printing the envelopes selected in the document needs neither addresses nor options, so those
  // controls are hidden in that mode.
  const bool full = mode != TMode::kPrintSelected;
  for (QWidget* widget : {static_cast<QWidget*>(deliveryLabel_), static_cast<QWidget*>(deliveryMemo_),
                          static_cast<QWidget*>(chooseOne_)}) {
    widget->setVisible(single);
  }
  for (QWidget* widget : {static_cast<QWidget*>(deliveryLabel2_), static_cast<QWidget*>(mailList_),
                          static_cast<QWidget*>(chooseMany_), static_cast<QWidget*>(deliveryLabel3_)}) {
    widget->setVisible(multiple);
  }
  // The read-only field shows the number of chosen addresses, not the addresses themselves.
  mailList_->setText(
      QString::fromStdString(FormatUiText(kTxtAddressesSelected, static_cast<int>(chosen_.size()))));
  for (QWidget* widget :
       {static_cast<QWidget*>(options_), static_cast<QWidget*>(feedPanel_),
        static_cast<QWidget*>(previewPanel_), static_cast<QWidget*>(returnLabel_),
        static_cast<QWidget*>(returnMemo_), static_cast<QWidget*>(omit_),
        static_cast<QWidget*>(chooseReturn_), static_cast<QWidget*>(facePanel_),
        static_cast<QWidget*>(add_)}) {
    widget->setVisible(full);
  }

  omit_->setChecked(flags.omitReturn);
  returnMemo_->setReadOnly(flags.omitReturn);
  // The base colour is taken from the form's palette each time, not from the memo's, so the memo
  // regains its normal colour when the box is cleared.
  QPalette memoColors = returnMemo_->palette();
  memoColors.setColor(QPalette::Base, palette().color(flags.omitReturn ? QPalette::Button
                                                                       : QPalette::Base));
  returnMemo_->setPalette(memoColors);

  const int row = MatchPaperSize(options.width, options.height);
  const bool custom = row < 0;
  // The extra entry exists only while the size matches no paper row. It sits behind the 22
  // envelope rows at index 22, and goes as soon as a known size is set.
  if (custom && size_->count() == kEnvelopeRows) size_->addItem(QStringLiteral("custom"));
  if (!custom && size_->count() > kEnvelopeRows) size_->removeItem(kEnvelopeRows);
  size_->setCurrentIndex(custom ? kEnvelopeRows : row - kFirstEnvelopeRow);

  // An edit whose text is being typed keeps it.
  if (width_->IsValid() && width_->GetMeasure() != options.width) width_->SetMeasure(options.width);
  if (height_->IsValid() && height_->GetMeasure() != options.height) {
    height_->SetMeasure(options.height);
  }
  for (std::size_t i = 0; i < kEnvelopePlaces.size(); ++i) {
    const std::int32_t value = options.*kEnvelopePlaces[i].value;
    if (places_[i]->IsValid() && places_[i]->Value() != value) places_[i]->SetValue(value);
    const std::int32_t side = kEnvelopePlaces[i].ofWidth ? options.width : options.height;
    // The share is turned into a length for the label: a width of 12000 at 2500 gives 12000 * 2500
    // / 10000 = 3000. The product is formed in 64 bits and the division drops the remainder.
    const std::string length =
        FormatMeasure(static_cast<std::int32_t>(std::int64_t{side} * value / 10000));
    placeLengths_[i]->setText(
        QString::fromUtf8(kEnvelopePlaces[i].ofWidth ? "of width (%1)" : "of height (%1)")
            .arg(QString::fromStdString(length)));
  }

  for (TEnvelopeFeedBox* box : feed_) {
    // `feedMethod` indexes the six boxes directly, so it must be between 0 and 5.
    box->chosen = box == feed_[static_cast<std::size_t>(flags.feedMethod)];
    box->faceUp = flags.faceUp;
    box->update();
  }
  faceUp_->setChecked(flags.faceUp);
  faceDown_->setChecked(!flags.faceUp);

  TPageParams page{};
  page.pageWidth = options.width;
  page.pageHeight = options.height;
  page.landscape = 1;
  // The small picture gets just the page size and the shares; ShowPreview is what builds and
  // renders a real envelope.
  preview_->preview.page = page;
  preview_->preview.envelope = {flags.omitReturn, options.returnLeft, options.returnTop,
                                options.deliveryLeft, options.deliveryTop};
  preview_->update();

  const int height = full ? 402 : 96;
  // Refresh runs on each edit, so the window is resized and centred only when the mode or the size
  // differs; otherwise a window the user had moved would jump back while typing.
  if (fullHeight_ != full || size() != QSize(ScaleByUIFont(592), ScaleByUIFont(height))) {
    fullHeight_ = full;
    setFixedSize(ScaleByUIFont(592), ScaleByUIFont(height));
    // During construction the form is not visible yet, and the constructor centres it at its end.
    if (isVisible()) CenterWindow(*this);
  }
  refreshing_ = false;
}

void TEnvelopeForm::StoreReturnAddress() { EnvelopeSettings().returnAddress = EnvelopeMemoValue(*returnMemo_); }

std::vector<std::u16string> TEnvelopeForm::DeliveryAddresses() const {
  // A single addressee always yields exactly one entry, possibly empty, so front() is valid for
  // that mode. The other modes give the chosen list, which may have no entries.
  if (Mode() == TMode::kSingle) return {EnvelopeMemoValue(*deliveryMemo_)};
  std::vector<std::u16string> addresses;
  for (const TEnvAddress& entry : chosen_) addresses.push_back(entry.address);
  return addresses;
}

bool TEnvelopeForm::Validate() {
  const TMode mode = Mode();
  // Only a memo with no text at all is refused; one with nothing but spaces passes.
  if (mode == TMode::kSingle && deliveryMemo_->toPlainText().isEmpty()) {
    InformUser(UiText(kTxtValueCannotBeBlank));
    deliveryMemo_->setFocus();
    return false;
  }
  if (mode == TMode::kMultiple && chosen_.empty()) {
    InformUser(UiText(kTxtNoAddressesCurrentlySelectedSelect));
    mailList_->setFocus();
    return false;
  }
  if (!EnvelopeFlagsOf(EnvelopeSettings()).omitReturn && returnMemo_->toPlainText().isEmpty()) {
    InformUser(kReturnAddressMissing);
    returnMemo_->setFocus();
    return false;
  }
  // The numeric edits come last, after the checks that move the focus to an empty field.
  return ValidateEdits();
}

void TEnvelopeForm::PressAdd() {
  // The envelope functions receive the return address through the settings, so the memo must be
  // stored before they run. It stays stored even if validation then fails.
  StoreReturnAddress();
  if (!Validate()) return;
  TDoc* target = document_;
  if (!target) {
    // With no document open, the command makes one, and it is then found as the active document.
    ExecuteCommand(kCmdNewEnvelopeDocument);
    target = ActiveDocument();
    Check(target != nullptr, "no document after New");
  }
  const std::vector<std::u16string> addresses = DeliveryAddresses();
  AddEnvelopesToDocument(*target, addresses, EnvelopeSettings());
  // accept hides the dialog but the form lives on, so the mode can still be read and the offer
  // appears after the dialog has gone.
  accept();
  if (Mode() == TMode::kSingle) OfferToSaveNewAddress(addresses.front());
}

void TEnvelopeForm::PressPrint() {
  StoreReturnAddress();
  const TMode mode = Mode();
  // Selected envelopes are printed as they stand in the document, so the address fields are not
  // checked for them.
  if (mode != TMode::kPrintSelected && !Validate()) return;
  const std::optional<TPrintChoice> choice = asks_.printChoice();
  // Giving up the print choice closes this dialog as well, with nothing printed.
  if (!choice) {
    accept();
    return;
  }
  const TEnvelopeFlags flags = EnvelopeFlagsOf(EnvelopeSettings());
  const TEnvelopeFeed feed{flags.feedMethod, flags.faceUp};
  bool printed = false;
  if (mode == TMode::kPrintSelected) {
    // `document_` cannot be null here, because the constructor enables this mode only when there
    // is a document.
    printed = PrintEnvelopes(*document_, SelectedEnvelopePages(*document_), *choice, feed);
  } else {
    // The envelopes go into a temporary document that must live until PrintEnvelopes returns; the
    // user's document is not touched.
    const std::unique_ptr<TDoc> envelopes = MakeEnvelopeDocument(DeliveryAddresses(), EnvelopeSettings());
    std::vector<std::int32_t> pages(static_cast<std::size_t>(PageCount(*envelopes)));
    // Page numbers count from 0, so three envelopes on three pages give 0, 1, 2.
    for (std::size_t i = 0; i < pages.size(); ++i) pages[i] = static_cast<std::int32_t>(i);
    printed = PrintEnvelopes(*envelopes, pages, *choice, feed);
  }
  accept();
  if (printed && mode == TMode::kSingle) OfferToSaveNewAddress(EnvelopeMemoValue(*deliveryMemo_));
}

void TEnvelopeForm::ChooseDelivery(bool multi) {
  if (!AddressBooksAvailable()) return;
  TAddressList picked;
  // A cancelled or empty choice leaves the earlier addresses alone; a new choice of several
  // replaces them and is not added to them.
  if (!asks_.chooseAddresses(picked, multi) || picked.empty()) return;
  if (multi) {
    SetChosen(std::move(picked));
  } else {
    deliveryMemo_->setPlainText(EnvelopeMemoText(picked.front().address));
  }
}

void TEnvelopeForm::ChooseReturn() {
  if (!AddressBooksAvailable()) return;
  TAddressList picked;
  if (!asks_.chooseAddresses(picked, false) || picked.empty()) return;
  // The memo's handler applies the length limit to this text too; the settings take it when
  // StoreReturnAddress next runs.
  returnMemo_->setPlainText(EnvelopeMemoText(picked.front().address));
}

void TEnvelopeForm::EditFont(bool returnAddress) {
  TEnvelopeOptions& options = EnvelopeSettings();
  // The fonts are edited in a temporary document built from the stored styles. The dialog changes
  // the style inside it, and the whole document is then written back to the settings as RTF text,
  // so both styles are kept though only one was edited.
  const std::unique_ptr<TDoc> fonts = LoadEnvelopeStyles(options);
  const int style =
      fonts->Styles.IndexOfId(returnAddress ? kStyleEnvelopeReturn : kStyleEnvelopeAddress);
  if (style < 0 || !ExecFontFormatDialog(fonts->Styles[style].charFormat, 1, kEnvelopesHelpTopic)) {
    return;
  }
  // Compact RTF would leave the styles out; the setting is the user's.
  std::int32_t& saveFlags = GetConfigMan().Options().loadSave.flags;
  // The user's flags are changed only for the duration of the write and put back right after it.
  const std::int32_t kept = saveFlags;
  saveFlags &= ~static_cast<std::int32_t>(kLoadSaveCompactRtf);
  const std::string rtf = WriteRangeToMemory(*fonts, MainTextRange(*fonts), kFormatRTF);
  saveFlags = kept;
  // Raw line breaks carry no meaning in RTF, so CR LF pairs can be dropped to get a single line:
  // "ab\r\ncd" becomes "abcd". A lone CR or LF is kept.
  std::string oneLine;
  for (std::size_t i = 0; i < rtf.size(); ++i) {
    if (rtf[i] == '\r' && i + 1 < rtf.size() && rtf[i + 1] == '\n') {
      ++i;
      continue;
    }
    oneLine += rtf[i];
  }
  options.addressStyles = std::move(oneLine);
}

void TEnvelopeForm::ShowPreview() {
  std::vector<std::u16string> addresses = DeliveryAddresses();
  // With nothing chosen yet, one blank address stands in, so that front() is valid and the preview
  // still shows the layout.
  if (addresses.empty()) addresses.emplace_back();
  StoreReturnAddress();
  const std::unique_ptr<TDoc> envelope =
      MakeEnvelopeDocument({addresses.front()}, EnvelopeSettings());
  ShowPicturePreview(RenderPage(*envelope, 0, 100), {}, false);
}

// ---- Saving a new address ----

void OfferToSaveNewAddress(const std::u16string& address) {
  if (address.empty() || AddressInBooks(address)) return;
  std::u16string shown = address;
  for (std::size_t at = 0; (at = shown.find(u"\r\n", at)) != std::u16string::npos;) {
    // The LF of each pair is erased for the message, so "A\r\nB" is shown as "A\rB"; `address`
    // itself keeps its pairs for saving.
    shown.erase(at + 1, 1);
    ++at;
  }
  if (UserInterface().OptionalMessage(
          kMessageAddAddressToBook, FormatUiText(kTxtAddEnvelopeAddressToBook, Utf16ToUtf8(shown)),
          TMsgKind::kConfirmation, kBtnYes | kBtnNo) != kResultYes) {
    return;
  }
  if (!AddressBooksAvailable()) return;
  // The first line is proposed as the name: "Room 5\r\nHill Road" gives "Room 5". With no line
  // break, find returns npos and the whole address is used, cut to the length limit.
  std::u16string name = CutAddressText(address.substr(0, address.find(u'\r')), kMaxAddressNameLength);
  std::u16string text = address;
  // The form comes back with the user's own input after a failed save; only a successful save or a
  // cancelled form ends the loop.
  for (;;) {
    TEditAddrForm form(name, text, true, QApplication::activeWindow());
    if (form.exec() != kModalOK) return;
    name = form.Name();
    text = form.Address();
    const std::u16string book = form.BookPath();
    // The book is read anew on each try, so an entry whose save failed is not added twice.
    TAddressList entries = LoadAddressBook(Utf16ToUtf8(book));
    entries.push_back({name, text});
    NormalizeAddressList(entries);
    const auto error = SaveAddressBook(Utf16ToUtf8(book), entries);
    if (!error) return;
    ReportFileError(book, TFileErrorKind::kWriteFile, error->errorCode);
  }
}

void ExecEnvelopesDialog() {
  // The active document, which may be null, is taken once here. The result of exec is not needed,
  // since the buttons do their work inside the form.
  TEnvelopeForm form(ActiveDocument(), QApplication::activeWindow());
  form.exec();
}

// Fills the hook through which the dialog is opened; the lambda captures nothing, so it may be
// kept for as long as the program runs.
void InstallEnvelopesDialog() { ToolWindows().envelopes = [] { ExecEnvelopesDialog(); }; }

}  // namespace qm
