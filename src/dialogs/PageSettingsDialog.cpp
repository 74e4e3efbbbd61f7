/*
 * Edits the page setup of a document's sections in a modal dialog with three tabs, a preview and a
 * choice of the sections to apply it to. The working copy is record_, and edits_ and checks_ pair
 * the measure boxes and check boxes with the page field each one edits. Changed carries a
 * control's value into the record, and Refresh carries the record back to the controls and the
 * preview, with filling_ set so that the two do not feed each other. A field that differs between
 * sections holds an undefined value, shown as a blank or gray control. EditPageSettings merges the
 * sections' setups, runs the dialog and applies the result after OK.
 */
#include "dialogs/PageSettingsDialog.h"

#include <QComboBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include <algorithm>

#include "core/PaperSizes.h"
#include "core/ProgramState.h"
#include "dialogs/ColumnsDialog.h"
#include "dialogs/LineNumbersDialog.h"
#include "dialogs/NotesDialog.h"
#include "dialogs/PageNumbersDialog.h"
#include "dialogs/ParagraphControls.h"
#include "dialogs/TemplateDefaults.h"
#include "core/UserInterface.h"
#include "document/Document.h"
#include "editing/SectionWorkers.h"
#include "platform/gui/QtCanvas.h"
#include "ui/commands/ObjectCommands.h"
#include "ui/dialogs/ValueEdit.h"
#include "ui/windows/ScreenUnits.h"

namespace qm {

namespace {

constexpr std::uint32_t kPageSettingsHelpTopic = 4000;
constexpr std::int32_t kMaxPageMeasure = 31680;
// Applies to the page width and height only; margins and header distances may go down to 0.
constexpr std::int32_t kMinPageSide = 1440;
constexpr int kPrinterMarginsMessage = 18;
// Bit n allows the scope with value n. FillScopeBox hands the mask to GetScopeChoices.
constexpr std::uint8_t kPageDefaultScopes =
    (1u << kScopeWholeDocument) | (1u << kScopeThisSection) | (1u << kScopeSelectedSections);
constexpr const char* kPrinterMarginsText =
    "One or more margins are set outside the printable area of the default printer.\r\rIf you "
    "click \"Yes\", Quilmere will set minimal values for these margins, and return you to the "
    "\"Page Settings\" dialog.\r\rIf you click \"No\", the current margin values will be kept, "
    "and the \"Page Settings\" dialog will be closed.\r\rIf you click \"Cancel\", no change will "
    "be made to the current margin values and you will be returned to the \"Page Settings\" "
    "dialog.";
constexpr const char* kPageDefaultQuestion =
    "Do you want the current page settings to become the default page settings?";

// What every Page Settings dialog of the run shares: the copied page setup
// (empty while its width is 0) and the tab last closed with OK.
struct TPageSettingsShared {
  TPageParams clipboard{};
  int tab = 0;
};
TPageSettingsShared& PageSettingsShared() { return ProgramState().Part<TPageSettingsShared>(); }

QString PaperQString(const std::string& text) { return QString::fromStdString(text); }

// A letter "A" centred on a grey-framed page, upright or lying.
QPixmap OrientationPicture(bool landscape) {
  const int longSide = ScaleByUIFont(32);
  const int shortSide = ScaleByUIFont(26);
  const QSize size = landscape ? QSize(longSide, shortSide) : QSize(shortSide, longSide);
  QPixmap picture(size);
  picture.fill(Qt::white);
  QPainter painter(&picture);
  painter.setPen(QColor(0x80, 0x80, 0x80));
  // A one-pixel outline reaches one pixel past the rectangle's width and height, so the rectangle
  // is made smaller by one. For a 26 by 32 picture it is 25 by 31, and the right and bottom lines
  // fall on the last pixels instead of outside.
  painter.drawRect(QRect(QPoint(0, 0), size).adjusted(0, 0, -1, -1));
  QFont font(QStringLiteral("Times New Roman"));
  font.setPointSize(16);
  painter.setFont(font);
  painter.setPen(Qt::black);
  painter.drawText(QRect(QPoint(0, 0), size), Qt::AlignCenter, QStringLiteral("A"));
  return picture;
}

TUpDownEdit* PageMeasure(TDialogPlacer& at, const char* name, const char* caption, int x, int y,
                         int controlX, std::int32_t minimum) {
  auto* edit = at.Measure<TUpDownEdit>(name, caption, x, y, controlX);
  // The box counts in the user's units while the limits are given in the units of the page fields,
  // so both are converted here. The limits thus follow the unit the user has chosen.
  edit->minimum = UserUnitsOf(minimum);
  edit->maximum = UserUnitsOf(kMaxPageMeasure);
  return edit;
}

}  // namespace

// ---- TPagePreviewBox ----

TPagePreviewBox::TPagePreviewBox(QWidget* parent) : QWidget(parent) {
  const QColor face = palette().color(QPalette::Window);
  // The preview starts with the dialog's own face color behind the page. The mask drops the alpha
  // byte that rgb() carries in its top bits.
  preview.background = static_cast<TColor>(face.rgb() & 0xFFFFFF);
}

// Everything drawn comes from the public preview member. Whoever changes it must call update()
// afterwards, as Refresh does, or the old picture stays.
void TPagePreviewBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  platform::TQtCanvas canvas(painter, rect());
  const TBoxRect area{0, 0, width(), height()};
  canvas.FillRect(area, preview.background);
  DrawPagePreview(canvas, area, preview);
}

// Offers either one fixed scope, in a disabled box, or the scopes that the document allows at
// present. Without a document there is nothing to ask, so even an unlimited request gets the whole
// document as its only item.
void FillScopeBox(QComboBox& box, TDoc* document, TPageScopeLimit limit, std::uint8_t allowed) {
  box.clear();
  const auto add = [&box](int scope) {
    // The scope is stored as the item's data because a row number says nothing about it once some
    // scopes are left out. The caption is passed with its length, so it need not end in a zero.
    box.addItem(QString::fromUtf8(kScopeCaptions[static_cast<std::size_t>(scope)].data(),
                                  static_cast<qsizetype>(kScopeCaptions[static_cast<std::size_t>(scope)].size())),
                scope);
  };
  if (limit != TPageScopeLimit::kAny || !document) {
    add(limit == TPageScopeLimit::kThisSection ? kScopeThisSection : kScopeWholeDocument);
    box.setEnabled(false);
    return;
  }
  std::vector<int> choices;
  const int preselected = GetScopeChoices(*document, &choices, allowed);
  for (int scope : choices) add(scope);
  // findData gives -1 when the preselected scope is not among the items. The first row is taken
  // then, as -1 would leave the box with no choice.
  box.setCurrentIndex(std::max(0, box.findData(preselected)));
}

// ---- TPageFormatForm ----

TPageFormatForm::TPageFormatForm(TDoc* document, const TPageParams& page, TPageScopeLimit limit,
                                 QWidget* parent)
    : TStdDlgForm(parent),
      record_{page},
      document_(document),
      tabs_(new QTabWidget(this)),
      preview_(new TPagePreviewBox(this)),
      applyBx_(new QComboBox(this)) {
  setWindowTitle(QStringLiteral("Page Settings"));
  SetHelpTopic(kPageSettingsHelpTopic);
  filling_ = true;
  auto* margins = new QWidget;
  auto* format = new QWidget;
  auto* layout = new QWidget;
  // The pages come before the loops below, because building them is what fills edits_ and checks_.
  // A control added to either list later would get no change handler.
  BuildMarginsPage(*margins);
  BuildFormatPage(*format);
  BuildLayoutPage(*layout);
  tabs_->addTab(margins, QStringLiteral("Margins"));
  tabs_->addTab(format, QStringLiteral("Page Format"));
  tabs_->addTab(layout, QStringLiteral("Layout"));
  tabs_->setObjectName(QStringLiteral("PageControl"));
  for (auto& [edit, field] : edits_) {
    // A plain local copy of the pointer lets the handler capture the control itself, not a
    // reference into the list.
    TUpDownEdit* box = edit;
    box->increment = 10;
    box->onValChange = [this, box] { Changed(box); };
  }
  for (auto& [check, field] : checks_) {
    QCheckBox* box = check;
    // Refresh sets check states from code, which sends no clicked signal, so only the user's
    // clicks come here.
    connect(box, &QCheckBox::clicked, this, [this, box] { Changed(box); });
  }
  tabs_->setGeometry(ScaleByUIFont(8), ScaleByUIFont(8), ScaleByUIFont(300), ScaleByUIFont(260));

  TDialogPlacer at(*this);
  at.Group("Preview", 316, 8, 180, 214);
  preview_->setObjectName(QStringLiteral("PreviewImg"));
  preview_->setGeometry(ScaleByUIFont(324), ScaleByUIFont(28), ScaleByUIFont(164),
                        ScaleByUIFont(186));
  applyBx_->setObjectName(QStringLiteral("ApplyBx"));
  at.Label("&Apply to:", 316, 232, applyBx_);
  applyBx_->setGeometry(ScaleByUIFont(316), ScaleByUIFont(248), ScaleByUIFont(180),
                        ScaleByUIFont(22));
  FillScopeBox(*applyBx_, document, limit, kPageDefaultScopes);

  auto* defBtn = new QPushButton(QStringLiteral("&Default..."), this);
  auto* copyBtn = new QPushButton(QStringLiteral("Copy"), this);
  pasteBtn_ = new QPushButton(QStringLiteral("Paste"), this);
  defBtn->setObjectName(QStringLiteral("DefBtn"));
  copyBtn->setObjectName(QStringLiteral("CopyBtn"));
  pasteBtn_->setObjectName(QStringLiteral("PasteBtn"));
  int x = 8;
  for (QPushButton* button : {defBtn, copyBtn, pasteBtn_}) {
    button->setGeometry(ScaleByUIFont(x), ScaleByUIFont(278), ScaleByUIFont(74), ScaleByUIFont(22));
    button->setAutoDefault(false);
    x += 80;
  }
  // A setup is copied only when the boxes pass their checks. Refresh runs in either case: after a
  // copy it enables Paste, and after a failed check it shows the record's values again.
  connect(copyBtn, &QPushButton::clicked, this, [this] {
    if (ValidateEdits()) PageSettingsShared().clipboard = record_.page;
    Refresh(nullptr);
  });
  connect(pasteBtn_, &QPushButton::clicked, this, [this] {
    // Paste replaces the whole record, not just the fields of the visible tab. The new setup may
    // have other mixed check boxes than the old one, so the boxes that can turn gray are worked
    // out again before the refresh.
    record_.page = PageSettingsShared().clipboard;
    AllowGrayed();
    Refresh(nullptr);
  });
  connect(defBtn, &QPushButton::clicked, this, [this] {
    if (!ValidateEdits()) return;
    // The setup goes to the whole template document, whatever the "Apply to" box says. The handler
    // passed on holds its own copy of the page, apart from the record.
    const TPageParams chosen = record_.page;
    ApplyToTemplate(kPageDefaultQuestion, [chosen](TDoc& templateDoc) {
      TSectionFormatting formatting;
      formatting.what = kApplyPageSetup;
      formatting.pageSetup = chosen;
      ApplySectionFormat(templateDoc, kScopeWholeDocument, nullptr, formatting);
    });
  });

  setFixedSize(ScaleByUIFont(504), ScaleByUIFont(338));
  AllowGrayed();
  tabs_->setCurrentIndex(PageSettingsShared().tab);
  filling_ = false;
  // The controls get their first values here. Refresh sets and clears the flag itself, so the flag
  // need not still be set.
  Refresh(nullptr);
}

void TPageFormatForm::BuildMarginsPage(QWidget& page) {
  TDialogPlacer at(page);
  // Each box is stored with a pointer to the member it edits, so Changed, Refresh and CheckInput
  // can treat all measures in one loop. A new measure needs only another entry here.
  edits_.emplace_back(PageMeasure(at, "TMEdt", "&Top:", 12, 14, 100, 0), &TPageParams::topMargin);
  edits_.emplace_back(PageMeasure(at, "BMEdt", "&Bottom:", 12, 42, 100, 0),
                      &TPageParams::bottomMargin);
  // The left and right boxes are made without a caption and labelled separately, because Refresh
  // needs the labels to change their text for mirrored margins.
  auto* left = PageMeasure(at, "LMEdt", nullptr, 12, 70, 100, 0);
  leftLabel_ = at.Label("&Left:", 12, 70, left);
  edits_.emplace_back(left, &TPageParams::leftMargin);
  auto* right = PageMeasure(at, "RMEdt", nullptr, 12, 98, 100, 0);
  rightLabel_ = at.Label("&Right:", 12, 98, right);
  edits_.emplace_back(right, &TPageParams::rightMargin);
  checks_.emplace_back(at.Check("MirrorBx", "&Mirror margins", 12, 124, 0),
                       &TPageParams::mirrorMargins);
  at.Group("From edge", 4, 146, 284, 80);
  edits_.emplace_back(PageMeasure(at, "HMEdt", "&Header:", 12, 170, 100, 0),
                      &TPageParams::headerDistance);
  edits_.emplace_back(PageMeasure(at, "FMEdt", "&Footer:", 12, 198, 100, 0),
                      &TPageParams::footerDistance);
  // The labels change with mirroring: leave them room for the longer one.
  for (QLabel* label : {leftLabel_, rightLabel_}) label->setFixedWidth(ScaleByUIFont(80));
}

void TPageFormatForm::BuildFormatPage(QWidget& page) {
  TDialogPlacer at(page);
  sizeBx_ = at.Combo("SizeBx", "Paper &format:", 12, 16, 100, 180);
  // The standard sizes fill the rows below kCustomPaperRow, so a row number can go straight to
  // ChoosePaper. The custom row itself is added by Refresh while it is needed.
  for (int row = 0; row < kCustomPaperRow; ++row) sizeBx_->addItem(PaperQString(PaperSizeName(row, false)));
  edits_.emplace_back(PageMeasure(at, "WEdt", "&Width:", 12, 52, 100, kMinPageSide),
                      &TPageParams::pageWidth);
  edits_.emplace_back(PageMeasure(at, "HEdt", "&Height:", 12, 84, 100, kMinPageSide),
                      &TPageParams::pageHeight);
  at.Group("Page orientation", 4, 116, 284, 100);
  portBtn_ = new QRadioButton(QStringLiteral("&Portrait"), &page);
  landBtn_ = new QRadioButton(QStringLiteral("&Landscape"), &page);
  portBtn_->setObjectName(QStringLiteral("PortBtn"));
  landBtn_->setObjectName(QStringLiteral("LandBtn"));
  portBtn_->setGeometry(ScaleByUIFont(16), ScaleByUIFont(140), ScaleByUIFont(120), ScaleByUIFont(22));
  landBtn_->setGeometry(ScaleByUIFont(16), ScaleByUIFont(172), ScaleByUIFont(120), ScaleByUIFont(22));
  // Neither is checked while the orientation is mixed.
  portBtn_->setAutoExclusive(false);
  landBtn_->setAutoExclusive(false);
  portImg_ = new QLabel(&page);
  landImg_ = new QLabel(&page);
  portImg_->setObjectName(QStringLiteral("PImg"));
  landImg_->setObjectName(QStringLiteral("LImg"));
  portImg_->setPixmap(OrientationPicture(false));
  landImg_->setPixmap(OrientationPicture(true));
  portImg_->move(ScaleByUIFont(200), ScaleByUIFont(144));
  landImg_->move(ScaleByUIFont(196), ScaleByUIFont(148));
  portImg_->adjustSize();
  landImg_->adjustSize();
  // The paper box is not one of the measure boxes, so naming it as the cause holds none of them
  // back: width and height are shown anew from the record.
  connect(sizeBx_, &QComboBox::activated, this, [this](int row) {
    record_.ChoosePaper(row);
    Refresh(sizeBx_);
  });
  // With auto-exclusion off, Qt neither clears the other button nor keeps a checked one checked
  // when it is clicked again. Refresh puts both right from the record's orientation.
  connect(portBtn_, &QRadioButton::clicked, this, [this] {
    record_.ChooseOrientation(0);
    Refresh(portBtn_);
  });
  connect(landBtn_, &QRadioButton::clicked, this, [this] {
    record_.ChooseOrientation(1);
    Refresh(landBtn_);
  });
}

void TPageFormatForm::BuildLayoutPage(QWidget& page) {
  TDialogPlacer at(page);
  at.Group("Headers and footers", 4, 8, 284, 76);
  checks_.emplace_back(at.Check("OEBx", "Different &odd and even", 16, 30, 0),
                       &TPageParams::facingPages);
  checks_.emplace_back(at.Check("FPBx", "Different &first page", 16, 56, 0),
                       &TPageParams::titlePage);
  checks_.emplace_back(at.Check("SEBx", "&Suppress endnotes", 12, 100, 0),
                       &TPageParams::suppressEndnotes);
  auto* lineNumbers = new QPushButton(QStringLiteral("Line &Numbers..."), &page);
  lineNumbers->setObjectName(QStringLiteral("LineNumBtn"));
  lineNumbers->setAutoDefault(false);
  lineNumbers->setGeometry(ScaleByUIFont(12), ScaleByUIFont(136), ScaleByUIFont(120),
                           ScaleByUIFont(24));
  // The line numbering is taken from the record and goes back into it, not into the document.
  // Cancelling Page Settings therefore drops a change that was accepted in the inner dialog.
  connect(lineNumbers, &QPushButton::clicked, this, [this] {
    TLineNumbering numbering = LineNumberingOf(record_.page);
    if (ExecLineNumbersDialog(numbering)) SetLineNumbering(record_.page, numbering);
    Refresh(nullptr);
  });
}

void TPageFormatForm::AllowGrayed() {
  // A box gets its gray third state only if its field is mixed when the dialog opens or a setup is
  // pasted. This is left out of Refresh on purpose: a user who has clicked a mixed box to on can
  // still click back to gray, while a box that began as on or off can never become mixed.
  for (auto& [check, field] : checks_) check->setTristate(record_.page.*field == kUndefined8);
}

// Takes over the value of the control that changed and of no other. The remaining boxes may be
// blank because their field is mixed, and reading them would overwrite that. A measure that is not
// valid yet leaves the record as it was.
void TPageFormatForm::Changed(QObject* cause) {
  if (filling_) return;
  for (auto& [edit, field] : edits_) {
    if (edit == cause && edit->IsValid()) record_.page.*field = edit->GetMeasure();
  }
  for (auto& [check, field] : checks_) {
    if (check != cause) continue;
    const Qt::CheckState state = check->checkState();
    // Gray goes back to the undefined value, so the field counts as mixed again; otherwise on is 1
    // and off is 0.
    record_.page.*field = state == Qt::PartiallyChecked ? kUndefined8
                          : state == Qt::Checked        ? std::int8_t{1}
                                                        : std::int8_t{0};
  }
  Refresh(cause);
}

void TPageFormatForm::Refresh(QObject* cause) {
  filling_ = true;
  const TPageParams& page = record_.page;
  for (auto& [edit, field] : edits_) {
    // The box being typed in is left alone, since writing its value back would reformat the text
    // under the caret.
    if (edit == cause) continue;
    if (IsDefined(page.*field)) {
      edit->SetMeasure(page.*field);
    } else {
      // A mixed measure is shown in the box's auto state, so the undefined value never appears as
      // a number.
      edit->SetAuto(true);
    }
  }
  // Only a definite 1 counts as mirrored; with mixed sections the labels stay Left and Right.
  const bool mirrored = page.mirrorMargins == 1;
  leftLabel_->setText(mirrored ? QStringLiteral("I&nside:") : QStringLiteral("&Left:"));
  rightLabel_->setText(mirrored ? QStringLiteral("&Outside:") : QStringLiteral("&Right:"));
  for (auto& [check, field] : checks_) {
    const std::int8_t value = page.*field;
    check->setCheckState(value == kUndefined8 ? Qt::PartiallyChecked
                         : value != 0         ? Qt::Checked
                                              : Qt::Unchecked);
  }
  const int row = record_.PaperRow();
  // The standard sizes take rows 0 to kCustomPaperRow - 1, so a larger count means that the custom
  // row is present.
  const bool customShown = sizeBx_->count() > kCustomPaperRow;
  if (row == kCustomPaperRow) {
    // The row has to exist before it can be selected. It is removed again as soon as the size
    // matches a standard paper, so the user can never pick "custom" as a size of its own.
    if (!customShown) sizeBx_->addItem(QStringLiteral("custom"));
    sizeBx_->setCurrentIndex(kCustomPaperRow);
  } else {
    if (customShown) sizeBx_->removeItem(kCustomPaperRow);
    sizeBx_->setCurrentIndex(row);
  }
  // A mixed orientation is neither 0 nor 1, which leaves both buttons unchecked and both pictures
  // hidden.
  portBtn_->setChecked(page.landscape == 0);
  landBtn_->setChecked(page.landscape == 1);
  portImg_->setVisible(page.landscape == 0);
  landImg_->setVisible(page.landscape == 1);
  pasteBtn_->setEnabled(PageSettingsShared().clipboard.pageWidth != 0);
  preview_->preview.page = page;
  preview_->preview.flags = TPagePreviewFlag::kPreviewFrame;
  preview_->update();
  filling_ = false;
}

// Reads the scope stored with the item by FillScopeBox, not the row number.
int TPageFormatForm::Scope() const { return applyBx_->currentData().toInt(); }

// Tells whether OK may go on as far as the printer is concerned. Margins are accepted unasked when
// no printer limits are available or when none is outside them. Otherwise the user decides: Yes
// raises the margins but still returns false, so the new values can be seen before OK is pressed
// again, No keeps them and closes, and Cancel returns to the dialog.
bool TPageFormatForm::PrinterMarginsAccepted() {
  const std::optional<TPrinterMargins> least = GetPrinterMinMargins(record_.page);
  if (!least) return true;
  // Whether the document shows headers or footers is passed to both the test and the correction,
  // so the two judge by the same rule. Without a document there are taken to be none.
  const bool headers = document_ && PagesShowHeadersOrFooters(*document_);
  if (!record_.OutsidePrintable(*least, headers)) return true;
  // The boxes in question are on the Margins tab, so it is brought to the front before the
  // question is asked.
  tabs_->setCurrentIndex(0);
  switch (UserInterface().OptionalMessage(kPrinterMarginsMessage, kPrinterMarginsText,
                                          TMsgKind::kConfirmation,
                                          kBtnYes | kBtnNo | kBtnCancel)) {
    case kResultYes:
      record_.RaiseToPrintable(*least, headers);
      Refresh(nullptr);
      return false;
    case kResultNo:
      return true;
    default:
      return false;
  }
}

void TPageFormatForm::CheckInput(QObject* sender) {
  // The base class settles the result first, and the checks below run only if that is OK. The
  // boxes are checked before the printer margins, which are compared using the values in the
  // record.
  TStdDlgForm::CheckInput(sender);
  if (ModalResult() != kModalOK) return;
  for (auto& [edit, field] : edits_) {
    // A blank box keeps what differs between the sections.
    if (edit->text().trimmed().isEmpty()) continue;
    if (!edit->Validate()) {
      SetModalResult(kModalNone);
      return;
    }
  }
  if (!PrinterMarginsAccepted()) {
    SetModalResult(kModalNone);
    return;
  }
  // Reached only when every check has passed, so a cancelled or refused dialog does not change the
  // tab that the next one opens on.
  PageSettingsShared().tab = tabs_->currentIndex();
}

// The page and scope are written only after OK. The scope is purely a result: the value passed in
// does not preselect anything in the dialog.
bool ExecPageFormatDialog(TDoc* document, TPageParams& page, int& scope, TPageScopeLimit limit) {
  TPageFormatForm form(document, page, limit);
  if (form.exec() != kModalOK) return false;
  page = form.Page();
  scope = form.Scope();
  return true;
}

void EditPageSettings(TDoc& document) {
  TSectionFormatting formatting;
  formatting.what = kApplyPageSetup;
  // The sections' setups are merged into one, and the fields in which they differ are what the
  // dialog shows as blank or gray.
  formatting.pageSetup = MergedPageSetup(document);
  int scope = kScopeWholeDocument;
  if (!ExecPageFormatDialog(&document, formatting.pageSetup, scope)) return;
  ApplySectionFormat(document, scope, nullptr, formatting);
}

void InstallPageSettingsDialog() {
  // Only the page settings entry is replaced; the rest of the table is stored back as it was read.
  TObjectDialogs dialogs = ObjectDialogs();
  dialogs.pageSettings = EditPageSettings;
  SetObjectDialogs(std::move(dialogs));
}

// Installs the section dialogs in one call. The page settings and page number installers each read
// the table and replace only their own entries, so neither undoes the other.
void InstallSectionDialogs() {
  InstallPageSettingsDialog();
  InstallColumnsDialog();
  InstallNotesDialog();
  InstallPageNumbersDialogs();
}

}  // namespace qm
