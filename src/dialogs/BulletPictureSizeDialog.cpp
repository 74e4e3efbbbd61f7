/*
 * Asks for the size of a level's picture bullet and stores it as that level's character size. The
 * constructor fills the controls from the level, and each change then repaints the preview through
 * Changed. The list given is the live one: PaintPreview lends it the chosen size for one drawing
 * and puts the old one back, so only ExecBulletPictureSizeDialog, after OK, leaves a new size
 * behind. ChosenSize turns the controls into the stored form for both.
 */
#include "dialogs/BulletPictureSizeDialog.h"

#include <QLabel>
#include <QPainter>
#include <QRadioButton>

#include <algorithm>

#include "core/Colors.h"
#include "core/FormatTypes.h"
#include "core/Twips.h"
#include "dialogs/ListFormatDialogBoxes.h"
#include "dialogs/ListPreview.h"
#include "document/AutoLists.h"
#include "document/Shapes.h"
#include "ui/dialogs/ValueEdit.h"
#include "ui/windows/ScreenUnits.h"

namespace qm {

namespace {

// These limits bound both the search in NaturalBulletPointSize and what the size box accepts.
constexpr std::int32_t kMinBulletPoints = 2;
constexpr std::int32_t kMaxBulletPoints = 2000;
// The picture bullet stands at this share of its font's pixel height.
constexpr std::int32_t kBulletHeightPercent = 85;

}  // namespace

// Tries whole point sizes upwards and returns the first that fits. Both divisions drop their
// fractions, so the search runs the same integer steps instead of solving for the size. At 96 dpi
// a picture of 240 twips is 16 pixels high: 14 points give a font of 18 pixels and a bullet of 15,
// too small; 15 points give 20 and 17, so 15 is returned.
std::int32_t NaturalBulletPointSize(const TShape& picture, std::int32_t dpi) {
  const TShapeProps& props = picture.props;
  // The scale is a percentage; zero or a negative one counts as 100.
  const auto heightTwips = static_cast<std::int32_t>(
      MulDiv(props.naturalHeight, props.scaleY > 0 ? props.scaleY : 100, 100));
  const std::int32_t pictureHeight = TwipsToPixels(heightTwips, dpi);
  for (std::int32_t points = kMinBulletPoints; points <= kMaxBulletPoints; ++points) {
    const std::int64_t fontHeight = std::int64_t{points} * 2 * dpi / 144;
    if (fontHeight * kBulletHeightPercent / 100 >= pictureHeight) return points;
  }
  // Twenty twips make a point. This result may lie above kMaxBulletPoints.
  return heightTwips / 20;
}

TBulPicSizeForm::TBulPicSizeForm(TAutoList& list, int level, TDoc& document,
                                 const TGenerateListPreviewOptions* options, int previewFlags,
                                 QWidget* parent)
    : TStdDlgForm(parent),
      list_(list),
      level_(level),
      document_(document),
      options_(options),
      previewFlags_(previewFlags),
      variable_(new QRadioButton(
          QStringLiteral("&Variable size (relative to font size of\ncorresponding paragraph end "
                         "mark)"),
          this)),
      fixed_(new QRadioButton(QStringLiteral("&Fixed size:"), this)),
      size_(new TUpDownEdit(this)),
      preview_(new TListPreviewBox(this)) {
  setWindowTitle(QStringLiteral("Bullet Picture Size"));
  variable_->setObjectName(QStringLiteral("VarBtn"));
  fixed_->setObjectName(QStringLiteral("FixedBtn"));
  size_->setObjectName(QStringLiteral("SizeEdt"));
  preview_->setObjectName(QStringLiteral("PaintBox"));
  const int margin = ScaleByUIFont(10);
  // Wide enough for the longer line of the variable size's caption.
  const int captionWidth = variable_->sizeHint().width() + 2 * margin;
  const int clientWidth = std::max(ScaleByUIFont(214), captionWidth);
  variable_->setGeometry(margin, margin, clientWidth - 2 * margin, ScaleByUIFont(40));
  int y = variable_->geometry().bottom() + ScaleByUIFont(6);
  fixed_->setGeometry(margin, y, ScaleByUIFont(90), ScaleByUIFont(22));
  size_->setGeometry(margin + ScaleByUIFont(92), y, ScaleByUIFont(80), ScaleByUIFont(22));
  y += ScaleByUIFont(32);
  auto* caption = new QLabel(QStringLiteral("Preview:"), this);
  caption->setGeometry(margin, y, ScaleByUIFont(120), ScaleByUIFont(18));
  y += ScaleByUIFont(20);
  preview_->setGeometry((clientWidth - ScaleByUIFont(195)) / 2, y, ScaleByUIFont(195),
                        ScaleByUIFont(105));
  const TDlgButtons& buttons = Buttons();
  setFixedSize(std::max(clientWidth, 2 * buttons.buttonWidth + buttons.spacing +
                                         2 * buttons.rightMargin),
               std::max(ScaleByUIFont(279), preview_->geometry().bottom() + margin +
                                                buttons.buttonHeight + buttons.bottomMargin));

  size_->minimum = kMinBulletPoints;
  size_->maximum = kMaxBulletPoints;
  size_->increment = 1;
  size_->SetSepDigits(0);
  size_->SetTailString(" pt");
  const TListLevel& shown = list_.Level(level_);
  const std::int32_t size = shown.charFormat[kCharSize];
  // An undefined size means the bullet follows its paragraph. The box is filled even so, with the
  // natural size or 12 without a picture, so that a switch to fixed starts from a sensible number.
  if (size == kUndefined) {
    variable_->setChecked(true);
    size_->SetValue(shown.pictureBullet ? NaturalBulletPointSize(*shown.pictureBullet, kScreenDpi)
                                        : 12);
  } else {
    fixed_->setChecked(true);
    // The level holds half-points, the box whole points: 24 shows as 12.
    size_->SetValue(size / 2);
  }
  size_->setEnabled(fixed_->isChecked());
  preview_->paint = [this](QPainter& painter, const QRect& inside) {
    PaintPreview(painter, inside);
  };
  // The two radio buttons exclude each other, so this one's toggled signal reports a switch in
  // either direction.
  connect(variable_, &QRadioButton::toggled, this, [this] { Changed(); });
  // A fixed size is typed next.
  connect(fixed_, &QRadioButton::clicked, this, [this] {
    // Qt sends toggled before clicked, so Changed has already enabled the box; a disabled one
    // would refuse the focus.
    size_->setFocus();
    size_->selectAll();
  });
  size_->onValChange = [this] { Changed(); };
}

std::int32_t TBulPicSizeForm::ChosenSize() const {
  return fixed_->isChecked() ? size_->Value() * 2 : kUndefined;
}

void TBulPicSizeForm::Changed() {
  size_->setEnabled(fixed_->isChecked());
  preview_->update();
}

void TBulPicSizeForm::PaintPreview(QPainter& painter, const QRect& inside) {
  std::int32_t& size = list_.Level(level_).charFormat[kCharSize];
  const std::int32_t kept = size;
  // While the typed number is not valid, the preview keeps to the level's stored size.
  size = fixed_->isChecked() && !size_->IsValid() ? kept : ChosenSize();
  TListPreviewRequest request;
  request.list = &list_;
  request.currentLevel = level_;
  request.document = &document_;
  request.background = PanelColourOf(*this);
  request.flags = previewFlags_;
  request.levelsShown = 1;
  request.options = options_;
  DrawListPreview(request, painter, inside);
  // Without this the list would keep the previewed size even after Cancel.
  size = kept;
}

void TBulPicSizeForm::CheckInput(QObject* sender) {
  TStdDlgForm::CheckInput(sender);
  // A bad number withdraws the OK. With the variable size chosen the box is not checked, as its
  // value goes unused.
  if (ModalResult() == kModalOK && fixed_->isChecked() && !size_->Validate())
    SetModalResult(kModalNone);
}

bool ExecBulletPictureSizeDialog(TAutoList& list, int level, TDoc& document,
                                 const TGenerateListPreviewOptions* options, int previewFlags,
                                 QWidget* parent) {
  TBulPicSizeForm form(list, level, document, options, previewFlags, parent);
  if (form.exec() != kModalOK) return false;
  list.Level(level).charFormat[kCharSize] = form.ChosenSize();
  return true;
}

}  // namespace qm
