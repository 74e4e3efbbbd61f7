/*
 * Fills a template window with printers, page options and stored settings, then turns its controls
 * into one print choice when OK passes the checks. The constructor makes sure of the controls
 * before Fill connects their signals, because later code dereferences them unchecked. While the
 * dialog is open the widgets hold most of the state; members keep what widgets cannot, such as the
 * chosen printer's setup, the two-sided codes and the box states from before a forced change.
 * PressOK asks and checks step by step, and a failed step leaves the dialog open. After the last
 * step it updates the options, stores the choice and closes the window.
 */
#include "dialogs/PrintDialog.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QEvent>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPixmap>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSignalBlocker>
#include <QTimer>

#include <algorithm>
#include <array>
#include <limits>
#include <stdexcept>

#include "core/DialogTemplateText.h"
#include "core/OptionalMessages.h"
#include "core/PaperSizes.h"
#include "core/TextLocalization.h"
#include "core/UserInterface.h"
#include "core/settings/ConfigMan.h"
#include "core/text/Unicode.h"
#include "dialogs/SystemPrinters.h"
#include "dialogs/TwoSidedDialogs.h"
#include "output/print/PageRanges.h"
#include "resources/UiTexts.h"
#include "ui/dialogs/FileDialogs.h"

namespace qm {

namespace {

constexpr std::uint32_t kPrintHelpTopic = 4100;
constexpr int kPaperQuestion = 5;
constexpr std::int32_t kMaxCopies = 9999;
// Stands for the "Max" row both in the choice and in the stored booklet size.
constexpr std::int32_t kNoBookletLimit = std::numeric_limits<std::int32_t>::max();
constexpr int kBookletSizeCount = 16;  // 4, 8, ... 64, then "Max"

// "Flags" of the "Print" settings.
constexpr std::int32_t kFlagCollate = 1, kFlagTwoSided = 2, kFlagCutLines = 4;

// The position here is the value handed on as the pages-per-sheet index, and kBookletPerSheet
// refers to it too, so reordering the names changes both. Positions 1, 2, 4 and 5 are 2, 4, 8 and
// 16 pages; booklets leave out 1 and 6 pages.
constexpr std::array<const char*, 6> kPerSheetNames = {"1 page",  "2 pages", "4 pages",
                                                       "6 pages", "8 pages", "16 pages"};
// Booklets are folded in two, so their sheets carry an even grid.
constexpr std::array<std::int32_t, 4> kBookletPerSheet = {1, 2, 4, 5};

bool BookletGrid(std::int32_t index) {
  return std::find(kBookletPerSheet.begin(), kBookletPerSheet.end(), index) !=
         kBookletPerSheet.end();
}

// Fills in the number for every "%d"; a text without that mark comes back unchanged.
QString WithNumber(const QString& text, std::int32_t number) {
  QString filled = text;
  return filled.replace("%d", QString::number(number));
}

// Two stacks of three numbered sheets: the collated order of copies.
QPixmap CollatePicture(QSize size) {
  // The pixmap is sized in device pixels but painted in logical ones: a 40 by 30 label at ratio 2
  // gets 80 by 60 pixels, while the drawing below still works in 40 by 30.
  const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
  QPixmap picture(size * ratio);
  picture.setDevicePixelRatio(ratio);
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  const qreal stackWidth = size.width() / 2.0;
  const qreal sheetWidth = stackWidth * 0.6, sheetHeight = size.height() * 0.7;
  for (int stack = 0; stack < 2; ++stack) {
    // Drawn from the back, so that the white front sheet covers the grey ones. The last offset
    // plus the sheet comes to 0.36 + 0.6 = 0.96 of the stack's width and 0.28 + 0.7 = 0.98 of the
    // height, which keeps the stack inside its half.
    for (int i = 2; i >= 0; --i) {
      const QRectF sheet(stack * stackWidth + i * stackWidth * 0.18, i * size.height() * 0.14,
                         sheetWidth, sheetHeight);
      painter.setPen(Qt::black);
      painter.setBrush(i == 0 ? QColor(Qt::white) : QColor(230, 230, 230));
      painter.drawRect(sheet);
    }
  }
  return picture;
}

// Tells when a control takes the focus.
class TFocusWatch final : public QObject {
 public:
  // Installing the filter is left to the caller; the parent deletes it.
  TFocusWatch(QObject* parent, std::function<void()> onFocus)
      : QObject(parent), onFocus_(std::move(onFocus)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The event is only observed: the base class's answer lets it go on to the control, which
    // still takes the focus.
    if (event->type() == QEvent::FocusIn) onFocus_();
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void()> onFocus_;
};

// False for a missing control as well as for one of another type, since qobject_cast passes null
// through.
template <class T>
bool Holds(const TTemplateDialog& dialog, std::int32_t id) {
  return qobject_cast<T*>(dialog.Control(id)) != nullptr;
}

// Covers the ids that this dialog reaches through Control<T>(), which dereferences the cast
// without a check. An id newly used that way has to be added here under the same widget type, or a
// template without it would crash the dialog instead of being replaced.
bool HasEveryControl(const TTemplateDialog& dialog) {
  for (const std::int32_t id : {kPrintPrinterList, kPrintWhich, kPrintBookletSize, kPrintPerSheet,
                                kPrintPaper}) {
    if (!Holds<QComboBox>(dialog, id)) return false;
  }
  for (const std::int32_t id : {kPrintProperties, kPrintTwoSidedOptions, kPrintOK, kPrintCancel}) {
    if (!Holds<QPushButton>(dialog, id)) return false;
  }
  for (const std::int32_t id : {kPrintToFile, kPrintReverse, kPrintTwoSided, kPrintBooklets,
                                kPrintCutLines, kPrintCollate}) {
    if (!Holds<QCheckBox>(dialog, id)) return false;
  }
  for (const std::int32_t id : {kPrintAllPages, kPrintCurrentPage, kPrintSelection, kPrintPages}) {
    if (!Holds<QRadioButton>(dialog, id)) return false;
  }
  for (const std::int32_t id : {kPrintStatus, kPrintType, kPrintWhere, kPrintComment,
                                kPrintCollatePicture, kPrintPerSheetLabel}) {
    if (!Holds<QLabel>(dialog, id)) return false;
  }
  return Holds<QLineEdit>(dialog, kPrintRangeEdit) && Holds<QLineEdit>(dialog, kPrintCopies);
}

// Shows Qt's page setup on a temporary QPrinter loaded from the setup, and copies paper and
// orientation back only on OK. An unknown printer or a cancelled dialog returns false with the
// setup untouched.
bool DefaultPrinterProperties(TPrinterSetup& setup) {
  const QPrinterInfo info = QPrinterInfo::printerInfo(QString::fromStdString(setup.printerName));
  if (info.isNull()) return false;
  QPrinter printer(info);
  // Read before the setup's own paper is applied, so this is the size the printer starts with. The
  // comparison after the dialog uses it to tell a chosen paper from one left alone.
  const QPageSize before = printer.pageLayout().pageSize();
  if (setup.paperWidthTw > 0) {
    printer.setPageSize(PageSizeOf(info, {"", "", setup.paperWidthTw, setup.paperHeightTw}));
  }
  printer.setPageOrientation(setup.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
  QPageSetupDialog dialog(&printer, QApplication::activeWindow());
  if (dialog.exec() != QDialog::Accepted) return false;
  const QPageLayout layout = printer.pageLayout();
  // The pages keep their own paper unless the user chose another one here.
  if (setup.paperWidthTw > 0 || !layout.pageSize().isEquivalentTo(before)) {
    // Paper is kept in twentieths of a point, rounded to the nearest: 595 by 842 points become
    // 11900 by 16840. The page size does not turn with the orientation, which is stored separately
    // below.
    const QSizeF points = layout.pageSize().size(QPageSize::Point);
    setup.paperWidthTw = static_cast<std::int32_t>(points.width() * 20 + 0.5);
    setup.paperHeightTw = static_cast<std::int32_t>(points.height() * 20 + 0.5);
  }
  setup.landscape = layout.orientation() == QPageLayout::Landscape;
  return true;
}

}  // namespace

std::optional<std::string> AskPrintFileName() {
  TSaveDialog dialog;
  dialog.title = "Print to File";
  dialog.filter = "PDF Files (*.pdf)|*.pdf";
  if (!dialog.Execute(QApplication::activeWindow())) return std::nullopt;
  return Utf16ToUtf8(dialog.fileName);
}

// The rows are added in the order of the returned vector, and ShowChosenPrinter uses the row
// number as an index into it. Sorting or filtering one without the other would show the wrong
// printer's details.
std::vector<TPrinterInfo> FillPrinterGroup(TTemplateDialog& dialog, std::string wanted) {
  auto& printerList = *qobject_cast<QComboBox*>(dialog.Control(kPrintPrinterList));
  std::vector<TPrinterInfo> printers = Printers().List();
  if (wanted.empty()) wanted = Printers().DefaultName();
  for (const TPrinterInfo& printer : printers) {
    printerList.addItem(QString::fromStdString(printer.name));
  }
  // A name that is not listed gives -1, which becomes the first row. In an empty list no row gets
  // selected.
  printerList.setCurrentIndex(std::max(printerList.findText(QString::fromStdString(wanted)), 0));
  auto& toFile = *qobject_cast<QCheckBox*>(dialog.Control(kPrintToFile));
  toFile.setChecked(printers.empty());
  toFile.setEnabled(!printers.empty());
  return printers;
}

TPrinterInfo ShowChosenPrinter(TTemplateDialog& dialog, const std::vector<TPrinterInfo>& printers) {
  const int index = qobject_cast<QComboBox*>(dialog.Control(kPrintPrinterList))->currentIndex();
  // Without a selected row a default TPrinterInfo is shown instead, which replaces the details
  // left in the labels.
  const TPrinterInfo shown =
      index >= 0 && index < static_cast<int>(printers.size()) ? printers[index] : TPrinterInfo{};
  const auto show = [&dialog](std::int32_t id, const std::string& text) {
    qobject_cast<QLabel*>(dialog.Control(id))->setText(QString::fromStdString(text));
  };
  show(kPrintStatus, shown.status);
  show(kPrintType, shown.type);
  show(kPrintWhere, shown.location);
  show(kPrintComment, shown.comment);
  return shown;
}

TPrintDialog::TPrintDialog(const TPrintDialogRequest& request, QWidget* parent)
    : request_(request) {
  const std::optional<TDialogTemplate> print = LoadDialogTemplate("PRINTDLG");
  if (!print) throw std::logic_error("the print dialog's template is missing");
  window_ = std::make_unique<TTemplateDialog>(*print, parent);
  // A language pack's template that lost a control the dialog works with
  // gives way to the built-in one.
  if (!HasEveryControl(*window_)) {
    // The swap has to come before Fill, whose connections and event filter attach to the controls
    // of the window in use.
    window_ = std::make_unique<TTemplateDialog>(*BuiltinDialogTemplate("PRINTDLG"), parent);
  }
  window_->SetHelpTopic(kPrintHelpTopic);
  asks_.duplexOptions = ExecTwoSidedOptionsWizard;
  asks_.outputFile = AskPrintFileName;
  asks_.printerProperties = DefaultPrinterProperties;
  // A working copy: codes changed in the dialog reach the settings only through Remember, so
  // Cancel drops them.
  duplexList_ = TPrinterDuplexList::FromSetting(GetConfigMan().Options().misc.duplexInfo);
  Fill();
  CenterWindow(*window_);
}

TPrintDialog::~TPrintDialog() = default;

void TPrintDialog::Fill() {
  const TMiscOptions& options = GetConfigMan().Options().misc;
  auto& printerList = Control<QComboBox>(kPrintPrinterList);
  printers_ = FillPrinterGroup(*window_, request_.preferredPrinter);
  auto& toFile = Control<QCheckBox>(kPrintToFile);
  // The printer was selected before any signal was connected, so the first display needs this
  // direct call.
  ShowPrinter();
  QObject::connect(&printerList, &QComboBox::currentIndexChanged, window_.get(),
                   [this] { ShowPrinter(); });
  QObject::connect(&toFile, &QCheckBox::toggled, window_.get(), [this] { ShowPrinter(); });
  QObject::connect(&Control<QPushButton>(kPrintProperties), &QPushButton::clicked, window_.get(),
                   [this] {
                     // The callback edits setup_ in place, so its result is not needed here; the
                     // default one changes nothing when cancelled.
                     setup_.printerName = PrinterName();
                     asks_.printerProperties(setup_);
                   });

  auto& all = Control<QRadioButton>(kPrintAllPages);
  all.setText(WithNumber(all.text(), request_.pageCount));
  all.setChecked(true);
  auto& current = Control<QRadioButton>(kPrintCurrentPage);
  // The current page counts from 0 and is shown from 1, so 4 reads as 5. A negative value means
  // there is none: a 12-page document then shows 13 on a greyed button.
  current.setText(WithNumber(current.text(), request_.currentPage >= 0
                                                 ? request_.currentPage + 1
                                                 : request_.pageCount + 1));
  current.setEnabled(request_.currentPage >= 0);
  Control<QRadioButton>(kPrintSelection).setEnabled(request_.hasSelection);
  auto& pages = Control<QRadioButton>(kPrintPages);
  auto& range = Control<QLineEdit>(kPrintRangeEdit);
  // Button and edit lead to each other: a click moves the focus to the edit, and focus in the edit
  // checks the button. This does not loop, because setChecked does not emit clicked. The captured
  // references are bound to the widgets, so they stay valid after Fill returns.
  QObject::connect(&pages, &QRadioButton::clicked, window_.get(), [&range] { range.setFocus(); });
  // Catches focus that arrives by keyboard as well; the edit owns the filter.
  range.installEventFilter(new TFocusWatch(&range, [&pages] { pages.setChecked(true); }));
  QObject::connect(&range, &QLineEdit::textEdited, window_.get(),
                   [&pages] { pages.setChecked(true); });

  auto& which = Control<QComboBox>(kPrintWhich);
  // PressOK casts the row number to TPrintWhich, so the order of these texts must follow that
  // enum.
  which.addItems({"All pages in range", "Odd pages only", "Even pages only"});
  which.setCurrentIndex(0);

  auto& twoSided = Control<QCheckBox>(kPrintTwoSided);
  twoSided.setChecked((options.printFlags & kFlagTwoSided) != 0);
  QObject::connect(&twoSided, &QCheckBox::toggled, window_.get(), [this] { UpdatePerSheetLabel(); });
  QObject::connect(&Control<QPushButton>(kPrintTwoSidedOptions), &QPushButton::clicked,
                   window_.get(), [this] { EditTwoSidedOptions(); });

  auto& sizes = Control<QComboBox>(kPrintBookletSize);
  for (int i = 0; i < kBookletSizeCount; ++i) sizes.addItem(QString::number(4 * (i + 1)));
  sizes.addItem("Max");
  // Turns the stored size into a row: 4 gives 0, 8 gives 1, 64 gives 15, and anything larger gives
  // the "Max" row. Sizes below 4 fall to row 0, and one between steps rounds down, so 10 gives (10
  // - 4) / 4 = 1, the row of 8.
  sizes.setCurrentIndex(options.bookletSize == kNoBookletLimit || options.bookletSize > 64
                            ? kBookletSizeCount
                            : std::max(options.bookletSize - 4, 0) / 4);
  auto& cutLines = Control<QCheckBox>(kPrintCutLines);
  cutLines.setChecked((options.printFlags & kFlagCutLines) != 0);
  cutLines.setEnabled(false);
  QObject::connect(&Control<QCheckBox>(kPrintBooklets), &QCheckBox::toggled, window_.get(),
                   [this] { BookletsChanged(); });

  Control<QLineEdit>(kPrintCopies).setText("1");
  auto& collate = Control<QCheckBox>(kPrintCollate);
  collate.setChecked((options.printFlags & kFlagCollate) != 0);
  collate.setEnabled(request_.pageCount > 1);
  auto& picture = Control<QLabel>(kPrintCollatePicture);
  picture.setPixmap(CollatePicture(picture.size()));

  // Starts at one page per sheet, in agreement with severalPerSheet_ being false; ApplyCollateRule
  // reacts to changes from that state.
  FillPerSheetList(false, 0);
  // Makes the label's "&h" shortcut move the focus to the list.
  Control<QLabel>(kPrintPerSheetLabel).setBuddy(&Control<QComboBox>(kPrintPerSheet));
  UpdatePerSheetLabel();
  QObject::connect(&Control<QComboBox>(kPrintPerSheet), &QComboBox::currentIndexChanged,
                   window_.get(), [this] { ApplyCollateRule(); });

  auto& paper = Control<QComboBox>(kPrintPaper);
  // This extra first row shifts the paper table by one: table row n stands at n + 1. PressOK
  // subtracts 1 again, so -1 means the document's own size.
  paper.addItem("Same as document page size");
  for (int row = 0; row < kCustomPaperRow; ++row) {
    paper.addItem(QString::fromStdString(PaperSizeName(row, false)));
  }
  paper.setCurrentIndex(0);

  QObject::connect(&Control<QPushButton>(kPrintOK), &QPushButton::clicked, window_.get(),
                   [this] { PressOK(); });
  QObject::connect(&Control<QPushButton>(kPrintCancel), &QPushButton::clicked, window_.get(),
                   [this] { window_->reject(); });
}

// Runs on a change of printer and of "Print to file". A setup belongs to one printer, so another
// name discards the paper and orientation picked under Properties; toggling the file box leaves
// the name alone and so keeps them.
void TPrintDialog::ShowPrinter() {
  const TPrinterInfo shown = ShowChosenPrinter(*window_, printers_);
  Control<QPushButton>(kPrintProperties).setEnabled(!ToFile() && !shown.name.empty());
  if (setup_.printerName != shown.name) {
    setup_ = TPrinterSetup{};
    setup_.printerName = shown.name;
  }
}

// Empty when no printer is listed.
std::string TPrintDialog::PrinterName() const {
  return Control<QComboBox>(kPrintPrinterList).currentText().toStdString();
}

bool TPrintDialog::ToFile() const { return Control<QCheckBox>(kPrintToFile).isChecked(); }

void TPrintDialog::UpdatePerSheetLabel() {
  Control<QLabel>(kPrintPerSheetLabel)
      .setText(Control<QCheckBox>(kPrintTwoSided).isChecked() ? "Pages per s&heet side:"
                                                              : "Pages per s&heet:");
}

// Rebuilds the list and selects the row whose data is `select`, or the first row if it is not
// offered. Each row carries its position in kPerSheetNames as data, because row numbers differ for
// booklets: there row 2 is "8 pages" with data 4.
void TPrintDialog::FillPerSheetList(bool booklets, std::int32_t select) {
  auto& list = Control<QComboBox>(kPrintPerSheet);
  // Clearing and refilling would report passing selections, and ApplyCollateRule would take them
  // for the user's changes. As the final selection is silent too, BookletsChanged applies the rule
  // itself afterwards.
  const QSignalBlocker quiet(list);
  list.clear();
  for (std::int32_t index = 0; index < static_cast<std::int32_t>(kPerSheetNames.size()); ++index) {
    if (booklets && !BookletGrid(index)) continue;
    list.addItem(kPerSheetNames[static_cast<std::size_t>(index)], index);
  }
  list.setCurrentIndex(std::max(list.findData(select), 0));
}

std::int32_t TPrintDialog::PerSheetIndex() const {
  return Control<QComboBox>(kPrintPerSheet).currentData().toInt();
}

// Booklets force two-sided printing and a foldable grid, and give both back when switched off.
// With "6 pages" (index 3) chosen, switching on selects index 1, "2 pages", and switching off
// returns to 3; a grid picked in between is dropped.
void TPrintDialog::BookletsChanged() {
  const bool on = Control<QCheckBox>(kPrintBooklets).isChecked();
  Control<QComboBox>(kPrintBookletSize).setEnabled(on);
  Control<QCheckBox>(kPrintCutLines).setEnabled(on);
  auto& twoSided = Control<QCheckBox>(kPrintTwoSided);
  if (on) {
    // Has to be read before the refill below, which replaces the selection it comes from.
    perSheetBeforeBooklets_ = PerSheetIndex();
    FillPerSheetList(true, BookletGrid(perSheetBeforeBooklets_) ? perSheetBeforeBooklets_ : 1);
    // Saved before the box is forced on, or the user's own state would be lost to this dialog and
    // to Remember.
    twoSidedBeforeBooklets_ = twoSided.isChecked();
    twoSided.setChecked(true);
  } else {
    FillPerSheetList(false, perSheetBeforeBooklets_);
    twoSided.setChecked(twoSidedBeforeBooklets_);
  }
  UpdatePerSheetLabel();
  twoSided.setEnabled(!on);
  ApplyCollateRule();
  Control<QCheckBox>(kPrintBooklets).setFocus();
}

// Several pages on a sheet are always collated: the box shows it and comes
// back with its own state at one page per sheet.
void TPrintDialog::ApplyCollateRule() {
  auto& collate = Control<QCheckBox>(kPrintCollate);
  const bool several = PerSheetIndex() > 0;
  // Acts only on crossing between one page and several. Going from 2 to 4 pages must not save
  // again, since the box then holds the forced tick and not the user's state.
  if (several && !severalPerSheet_) {
    collateBeforeSeveral_ = collate.isChecked();
    collate.setChecked(true);
    collate.setEnabled(false);
  } else if (!several && severalPerSheet_) {
    collate.setChecked(collateBeforeSeveral_);
    collate.setEnabled(request_.pageCount > 1);
  }
  severalPerSheet_ = several;
}

void TPrintDialog::EditTwoSidedOptions() {
  const std::string printer = PrinterName();
  if (printer.empty()) return;
  // A printer without an entry starts from a default code; the list changes only when the question
  // is answered with OK.
  TDuplexCode code = duplexList_.Find(printer).value_or(TDuplexCode{});
  if (asks_.duplexOptions(printer, code)) duplexList_.Set(printer, code);
}

// Gives the code to print with, asking for it the first time a printer is used two-sided. False
// only when that question is cancelled, which also stops PressOK. One-sided printing and files get
// the default code.
bool TPrintDialog::LookUpTwoSided(TDuplexCode& code) {
  code = {};
  // A file has no tray: its two sides are written as passes, nothing to ask.
  if (!Control<QCheckBox>(kPrintTwoSided).isChecked() || ToFile()) return true;
  const std::string printer = PrinterName();
  if (!duplexList_.Find(printer)) {
    UserInterface().MessageBox(FormatUiText(kTxtTwoSidedPrintingOptionsPrinter, printer),
                               TMsgKind::kInformation, kBtnOK);
    // Edited apart from `code` and stored only on OK, so a cancelled question leaves no entry and
    // is asked again next time.
    TDuplexCode asked;
    if (!asks_.duplexOptions(printer, asked)) return false;
    duplexList_.Set(printer, asked);
  }
  // Relies on the entry found above or just set.
  code = *duplexList_.Find(printer);
  return true;
}

// Ranges are inclusive and count from 0. No value means the typed text was invalid and the user
// has been told; an empty vector is a valid result, for a selection or a document without pages.
std::optional<std::vector<TPageRange>> TPrintDialog::ReadRanges() {
  if (Control<QRadioButton>(kPrintPages).isChecked()) {
    auto& edit = Control<QLineEdit>(kPrintRangeEdit);
    const QString text = edit.text();
    // Typed ranges may reach into the envelope pages: 12 pages and 1 envelope page give a limit of
    // 13, whereas "all" covers only 0 to 11. The view points into `text`, which must outlive the
    // call.
    auto ranges = ParsePageRanges(
        std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                            static_cast<std::size_t>(text.size())),
        request_.pageCount + request_.envelopePageCount);
    if (!ranges) {
      UserInterface().MessageBox(UiText(kTxtPageRangeInvalid), TMsgKind::kWarning, kBtnOK);
      edit.setFocus();
    }
    return ranges;
  }
  if (Control<QRadioButton>(kPrintCurrentPage).isChecked()) {
    return std::vector<TPageRange>{{request_.currentPage, request_.currentPage}};
  }
  if (Control<QRadioButton>(kPrintSelection).isChecked()) return std::vector<TPageRange>{};
  if (request_.pageCount < 1) return std::vector<TPageRange>{};
  return std::vector<TPageRange>{{0, request_.pageCount - 1}};
}

// Two-sided printing turns sheets by their size: on an unusual paper the
// user is asked which paper the tray really holds.
bool TPrintDialog::PaperConfirmed() {
  auto& paper = Control<QComboBox>(kPrintPaper);
  // Nothing to ask for one-sided printing, for a paper already picked in the list, or when the
  // page size is unknown.
  if (!Control<QCheckBox>(kPrintTwoSided).isChecked() || paper.currentIndex() != 0 ||
      request_.pageWidth <= 0 || request_.pageHeight <= 0) {
    return true;
  }
  const std::int32_t code = PaperSizeCode(request_.pageWidth, request_.pageHeight);
  if (code == 1 || code == 9) return true;
  const TMsgResult answer =
      UserInterface().OptionalMessage(kPaperQuestion, UiText(kTxtTwoSidedPageSizeProblem),
                                      TMsgKind::kInformation,
                                      OptionalMessageInfo(kPaperQuestion).buttons);
  // Only "No" holds the printing back. It opens the paper list, and once a paper is picked there
  // the next OK passes the test above without asking.
  if (answer != kResultNo) return true;
  paper.setFocus();
  paper.showPopup();
  return false;
}

// Text that is not a number, an empty field included, counts as one copy. A number outside 1 to
// 9999 brings a message and no value, with the field selected for retyping.
std::optional<std::int32_t> TPrintDialog::ReadCopies() {
  auto& edit = Control<QLineEdit>(kPrintCopies);
  bool number = false;
  // Eight characters always fit the integer. An overlong entry such as 99999999999 is cut to
  // 99999999 and refused as too large; uncut it would overflow, fail to convert and pass as one
  // copy.
  const std::int32_t copies = edit.text().left(8).toInt(&number);
  if (!number) return 1;
  if (copies >= 1 && copies <= kMaxCopies) return copies;
  UserInterface().MessageBox(FormatUiText(kTxtNumberMustBetween, "1", std::to_string(kMaxCopies)),
                             TMsgKind::kWarning, kBtnOK);
  edit.setFocus();
  edit.selectAll();
  return std::nullopt;
}

// The options and choice_ stay untouched until every step has passed. A two-sided code answered in
// the first step stays in duplexList_ even if a later one fails, so pressing OK again does not
// repeat that question.
void TPrintDialog::PressOK() {
  TPrintChoice choice;
  if (!LookUpTwoSided(choice.duplex)) return;
  std::optional<std::vector<TPageRange>> ranges = ReadRanges();
  if (!ranges || !PaperConfirmed()) return;
  const std::optional<std::int32_t> copies = ReadCopies();
  if (!copies) return;
  // The file name is asked for last, after the other entries have been accepted. Cancelling it or
  // giving an empty name returns to the open dialog. Printing to a file passes on only the name,
  // not the setup from Properties.
  if (ToFile()) {
    const std::optional<std::string> file = asks_.outputFile();
    if (!file || file->empty()) return;
    choice.printer.outputFile = *file;
  } else {
    setup_.printerName = PrinterName();
    choice.printer = setup_;
  }
  // Tells the empty ranges of a selection from those of a document without pages.
  choice.selectionOnly = Control<QRadioButton>(kPrintSelection).isChecked();
  choice.ranges = std::move(*ranges);
  choice.which = static_cast<TPrintWhich>(Control<QComboBox>(kPrintWhich).currentIndex());
  choice.reverse = Control<QCheckBox>(kPrintReverse).isChecked();
  choice.copies = *copies;
  choice.copiesTyped = *copies;
  choice.collate = Control<QCheckBox>(kPrintCollate).isChecked();
  choice.twoSided = Control<QCheckBox>(kPrintTwoSided).isChecked();
  choice.booklet = Control<QCheckBox>(kPrintBooklets).isChecked();
  // A greyed box keeps its tick, so this can be true without booklets; Remember stores it either
  // way.
  choice.cutLines = Control<QCheckBox>(kPrintCutLines).isChecked();
  const int size = Control<QComboBox>(kPrintBookletSize).currentIndex();
  // The reverse of the row computed in Fill: row 0 is 4, row 15 is 64, and the "Max" row is
  // kNoBookletLimit.
  choice.bookletSize = size >= 0 && size < kBookletSizeCount ? 4 * (size + 1) : kNoBookletLimit;
  choice.pagesPerSheetIndex = PerSheetIndex();
  choice.actualPaperIndex = Control<QComboBox>(kPrintPaper).currentIndex() - 1;
  // Comes before the move below, which empties the local choice.
  Remember(choice);
  choice_ = std::move(choice);
  window_->accept();
}

// What booklets and several pages per sheet force on is theirs: the next
// dialog opens with the boxes as the user left them.
void TPrintDialog::Remember(const TPrintChoice& choice) {
  TMiscOptions& options = GetConfigMan().Options().misc;
  // With booklets or several pages per sheet the box shows the forced tick, so the state saved
  // before it is stored instead.
  const bool twoSided = choice.booklet ? twoSidedBeforeBooklets_ : choice.twoSided;
  const bool collate = choice.pagesPerSheetIndex > 0 ? collateBeforeSeveral_ : choice.collate;
  // Replaces just these three bits and keeps any others. Collated, one-sided and with cut lines
  // gives 1 + 4 = 5.
  options.printFlags = (options.printFlags & ~(kFlagCollate | kFlagTwoSided | kFlagCutLines)) |
                       (collate ? kFlagCollate : 0) | (twoSided ? kFlagTwoSided : 0) |
                       (choice.cutLines ? kFlagCutLines : 0);
  options.duplexInfo = duplexList_.ToSetting();
  options.bookletSize = choice.bookletSize;
}

std::optional<TPrintChoice> TPrintDialog::Execute() {
  // The zero timer fires once exec runs its event loop, so PressOK works on the open window and
  // its accept ends exec. Called directly, it would accept before exec, which would then still
  // show the dialog. If a check fails, the dialog stays open for the user.
  if (request_.pressOkAtOnce) QTimer::singleShot(0, window_.get(), [this] { PressOK(); });
  window_->exec();
  // Set only by a successful PressOK, so a cancelled dialog returns no value.
  return choice_;
}

}  // namespace qm
