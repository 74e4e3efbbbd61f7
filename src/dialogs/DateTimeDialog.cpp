/*
 * Lets the user pick a date or time format for a language, and edit a single format string in a
 * second form. The main form edits its own copy of the program's formats. A change of language,
 * case, default or format text ends in Fill, which rebuilds the samples and then updates the
 * buttons. Only CheckInput, on OK, writes the copy and the insert options back, so cancelling
 * drops the edits. The Exec functions run the forms modally and hand results out through their
 * reference parameters, on OK only.
 */
#include "dialogs/DateTimeDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolTip>

#include <algorithm>

#include "core/Files.h"
#include "core/Languages.h"
#include "core/TextLocalization.h"
#include "core/UserInterface.h"
#include "core/settings/ConfigMan.h"
#include "core/text/LocaleDateTime.h"
#include "document/Document.h"
#include "document/FieldCodes.h"
#include "resources/UiTexts.h"
#include "ui/commands/DateTimeInsertCommands.h"
#include "ui/commands/ReferenceDialogs.h"
#include "ui/windows/ScreenUnits.h"
#include "ui/windows/SharedGlyphs.h"

namespace qm {

namespace {

constexpr std::uint32_t kDateTimeHelpTopic = 8000;
constexpr int kSystemFormatCount = 2;  // the system's short and long date come first
// Each item carries its format index, because the formats, defaults and overrides are looked up by
// that index and not by the row.
constexpr int kFormatIndexRole = Qt::UserRole;
constexpr int kMarkRole = Qt::UserRole + 1;  // "D", "T" or nothing
constexpr int kMaxFormatLength = 100;

// Painting and HintAt both measure with these two widths, so the tips stay over what is drawn.
// Unscaled, the mark takes x 0 to 13, the glyph 14 to 33, and the sample starts at 34.
int MarkColumnWidth() { return ScaleByUIFont(14); }
int GlyphColumnWidth() { return ScaleByUIFont(20); }

// The default marks, the system-format glyph, then the sample.
class TFormatItemDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // The base class paints the sample in a rectangle narrowed from the left, which leaves both
  // columns free for the mark and the glyph drawn afterwards.
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    QStyleOptionViewItem shifted = option;
    const int columns = MarkColumnWidth() + GlyphColumnWidth();
    shifted.rect.setLeft(option.rect.left() + columns);
    QStyledItemDelegate::paint(painter, shifted, index);
    const QRect mark(option.rect.left(), option.rect.top(), MarkColumnWidth(), option.rect.height());
    painter->drawText(mark, Qt::AlignCenter, index.data(kMarkRole).toString());
    if (index.data(kFormatIndexRole).toInt() < kSystemFormatCount) {
      const QImage glyph = GetGlyphBitmap(1, 0xFFFFFF);
      // Fits the glyph into its column without distortion and centres it vertically: a 16x16 glyph
      // in a column 20 wide and a row 24 high becomes 20x20, placed 2 below the top.
      const QSize size = glyph.size().scaled(QSize(GlyphColumnWidth(), option.rect.height()),
                                             Qt::KeepAspectRatio);
      const QRect place(option.rect.left() + MarkColumnWidth(),
                        option.rect.top() + (option.rect.height() - size.height()) / 2,
                        size.width(), size.height());
      painter->drawImage(place, glyph);
    }
  }
};

// The parent given here owns the button and deletes it, so callers keep only a plain pointer.
QPushButton* MakeButton(QWidget* parent, const char* caption, const char* name) {
  auto* button = new QPushButton(QString::fromUtf8(caption), parent);
  button->setObjectName(QString::fromUtf8(name));
  return button;
}

// A time format gets the time legend alone; a date format gets the date legend, a blank line and
// then the time legend.
std::u16string LegendText(bool timeFormat) {
  std::string text = timeFormat ? UiText(kTxtTimeFormatLegend)
                                : UiText(kTxtDateFormatLegend) + "\n\n" + UiText(kTxtTimeFormatLegend);
  std::u16string result;
  for (const char16_t c : QString::fromStdString(text).toStdU16String()) {
    // Turns each line feed into a carriage return and line feed pair, so "a\nb" becomes "a\r\nb".
    if (c == u'\n') result += u'\r';
    result += c;
  }
  return result;
}

}  // namespace

// Takes the copy of the formats and the current moment once, so that all samples show the same
// instant until SetMoment changes it.
TDateTimeForm::TDateTimeForm(std::int32_t language, QWidget* parent)
    : TStdDlgForm(parent), working_(GetConfigMan().DateTimeFormats()), moment_(CurrentDateTime()) {
  setWindowTitle(QStringLiteral("Date & Time"));
  SetHelpTopic(kDateTimeHelpTopic);
  const int margin = ScaleByUIFont(10);
  const int row = ScaleByUIFont(20);
  const int listWidth = ScaleByUIFont(250);
  const int listHeight = ScaleByUIFont(250);
  const int right = margin + listWidth + margin;
  const int rightWidth = ScaleByUIFont(150);
  const int button = ScaleByUIFont(24);

  auto* formatsLabel = new QLabel(QStringLiteral("Available &formats:"), this);
  formatsLabel->setGeometry(margin, margin, listWidth, row);
  formats_ = new QListWidget(this);
  formats_->setObjectName(QStringLiteral("FmtLstBx"));
  formats_->setItemDelegate(new TFormatItemDelegate(formats_));
  formats_->setGeometry(margin, margin + row, listWidth, listHeight);
  // Tip events of a scrolling list arrive at its viewport, not at the list widget, so the filter
  // has to sit there.
  formats_->viewport()->installEventFilter(this);
  formatsLabel->setBuddy(formats_);
  int y = margin + row;
  defaultDate_ = MakeButton(this, "Default &Date", "DefDateFmtBtn");
  defaultTime_ = MakeButton(this, "Default &Time", "DefTimeFmtBtn");
  edit_ = MakeButton(this, "&Edit...", "EditBtn");
  restore_ = MakeButton(this, "&Restore...", "RestoreBtn");
  for (QPushButton* pressed : {defaultDate_, defaultTime_, edit_, restore_}) {
    pressed->setGeometry(right, y, rightWidth, button);
    y += button + margin / 2;
  }
  y += margin;
  auto* languageLabel = new QLabel(QStringLiteral("&Language:"), this);
  languageLabel->setGeometry(right, y, rightWidth, row);
  languages_ = new QComboBox(this);
  languages_->setObjectName(QStringLiteral("LangCmbBx"));
  languages_->setGeometry(right, y + row, rightWidth, button);
  languageLabel->setBuddy(languages_);
  y += row + button + margin;
  auto* caseLabel = new QLabel(QStringLiteral("F&ormatting:"), this);
  caseLabel->setGeometry(right, y, rightWidth, row);
  cases_ = new QListWidget(this);
  cases_->setObjectName(QStringLiteral("CaseLstBx"));
  // The row number itself is used as the text case, both in Fill and in the stored options, so the
  // order of these items must match the values that ApplyTextCase takes.
  for (const char* item : {"Original case", "Uppercase", "Lowercase", "First capital", "Title case"})
    cases_->addItem(QString::fromUtf8(item));
  // The height is chosen so that this list ends level with the formats list. Unscaled, y is 210
  // here, so the list starts at 230 and is 50 high, ending at 280, as the formats list does with
  // 30 + 250.
  cases_->setGeometry(right, y + row, rightWidth, margin + row + listHeight - y - row);
  caseLabel->setBuddy(cases_);
  update_ = new QCheckBox(QStringLiteral("&Update automatically"), this);
  update_->setObjectName(QStringLiteral("AutoUpdateChkBx"));
  update_->setGeometry(margin, margin + row + listHeight + margin / 2, listWidth, row);
  setFixedSize(right + rightWidth + margin, margin + 2 * row + listHeight + margin +
                                                Buttons().buttonHeight + Buttons().bottomMargin);

  // The language of the document, else the program's default, else the first.
  const std::vector<TLanguageEntry> entries = LangManager().FillList(false, language);
  for (const TLanguageEntry& entry : entries)
    languages_->addItem(QString::fromStdU16String(entry.name), entry.language);
  int at = languages_->findData(language);
  if (at < 0) at = languages_->findData(static_cast<int>(platform::UserDefaultLanguage()));
  languages_->setCurrentIndex(std::max(0, at));
  const TDateTimeInsertOptions& options = DateTimeInsertOptions();
  cases_->setCurrentRow(options.textCase);
  update_->setChecked(options.updateAutomatically);
  // Fill reads the language and the case row, so both are set before it. The signals are connected
  // only further down, so that setting up the controls does not trigger refills.
  Fill();
  // Looks for the format last chosen in this language by its index, as stored by CheckInput.
  for (int i = 0; i < formats_->count(); ++i) {
    if (formats_->item(i)->data(kFormatIndexRole).toInt() == Entry().current) formats_->setCurrentRow(i);
  }
  if (formats_->currentRow() < 0) formats_->setCurrentRow(0);

  connect(formats_, &QListWidget::currentRowChanged, this, [this] { UpdateButtons(); });
  // The result is set before the check runs, because CheckInput stores the choice only when the
  // result is already OK.
  connect(formats_, &QListWidget::itemDoubleClicked, this, [this] {
    SetModalResult(kModalOK);
    RunCheckInput(this);
  });
  connect(languages_, &QComboBox::currentIndexChanged, this, [this] { Fill(); });
  connect(cases_, &QListWidget::currentRowChanged, this, [this] { Fill(); });
  // Only the working copy changes here. Fill then moves the "D" mark to the selected row and
  // disables the button, since that row is now the default.
  connect(defaultDate_, &QPushButton::clicked, this, [this] {
    Entry().defaultDate = FormatIndex();
    Fill();
  });
  connect(defaultTime_, &QPushButton::clicked, this, [this] {
    Entry().defaultTime = FormatIndex();
    Fill();
  });
  connect(edit_, &QPushButton::clicked, this, [this] { EditFormat(); });
  connect(restore_, &QPushButton::clicked, this, [this] { Restore(); });
  formats_->setFocus();
}

void TDateTimeForm::SetMoment(double moment) {
  moment_ = moment;
  Fill();
}

std::int32_t TDateTimeForm::Language() const { return languages_->currentData().toInt(); }

// The reference belongs to the language selected at the time of the call, so fetch it again after
// the language changes or its entry is forgotten.
TLangDateTimeFormatInfo& TDateTimeForm::Entry() {
  return working_.ForLanguage(static_cast<platform::LangId>(Language()));
}

int TDateTimeForm::FormatIndex() const {
  const QListWidgetItem* item = formats_->currentItem();
  return item ? item->data(kFormatIndexRole).toInt() : -1;
}

// Date formats come first in the index order and time formats start at dateCount: with a dateCount
// of 12, index 11 is a date and 12 a time. Without a selection the index is -1 and the answer is
// false, so callers that care must test the index as well.
bool TDateTimeForm::SelectedIsTime() const {
  const auto language = static_cast<platform::LangId>(Language());
  return FormatIndex() >= BuiltinDateTimeFormats(language).dateCount;
}

// Updates the existing items in place and adds or deletes only the difference, so the user's row
// survives a change of language, case or default.
void TDateTimeForm::Fill() {
  TLangDateTimeFormatInfo& entry = Entry();
  const auto language = static_cast<platform::LangId>(Language());
  const auto textCase = static_cast<std::uint8_t>(std::max(0, cases_->currentRow()));
  const std::vector<TDateTimeFormatLine> lines =
      entry.GetFormatList(kListDates | kListTimes, false, moment_);
  const int selected = formats_->currentRow();
  // Without the blocker, deleting items and setting the row would run UpdateButtons on a
  // half-filled list. It is called once at the end instead.
  const QSignalBlocker blocker(formats_);
  while (formats_->count() > static_cast<int>(lines.size())) delete formats_->takeItem(formats_->count() - 1);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // The format is first written out in the chosen language, and the case is then applied to the
    // finished text, so the letters of the format itself are not altered.
    const std::u16string sample =
        ApplyTextCase(FormatDateTimeLocale(lines[i].format, language, moment_), textCase);
    // With 10 items and 12 lines, two items are added here; with 12 items and 10 lines, the loop
    // above has already removed the last two. takeItem gives up ownership, which is why the items
    // are deleted there.
    if (static_cast<int>(i) >= formats_->count()) formats_->addItem(QString());
    QListWidgetItem* item = formats_->item(static_cast<int>(i));
    item->setText(QString::fromStdU16String(sample));
    item->setData(kFormatIndexRole, lines[i].index);
    item->setData(kMarkRole, lines[i].index == entry.defaultDate   ? QStringLiteral("D")
                             : lines[i].index == entry.defaultTime ? QStringLiteral("T")
                                                                   : QString());
  }
  // Keeps the same row where it still exists, else takes the last one: row 12 in a list that
  // shrank to 10 items becomes row 9. No selection (-1) becomes row 0.
  formats_->setCurrentRow(std::clamp(selected, 0, formats_->count() - 1));
  UpdateButtons();
}

// A default button is enabled only for a format of its own kind that is not the default yet.
// Editing starts at index 2, because 0 and 1 are the system's formats, and Restore needs a
// modified entry.
void TDateTimeForm::UpdateButtons() {
  TLangDateTimeFormatInfo& entry = Entry();
  const int index = FormatIndex();
  const bool time = SelectedIsTime();
  defaultDate_->setEnabled(index >= 0 && !time && index != entry.defaultDate);
  defaultTime_->setEnabled(index >= 0 && time && index != entry.defaultTime);
  edit_->setEnabled(index >= kSystemFormatCount);
  restore_->setEnabled(entry.IsModified());
}

// The column under x decides the tip. Unscaled, x 5 on a "D" row explains the default date, x 20
// on index 0 explains the system's short date, and x 40 over the sample gives an empty string.
std::string TDateTimeForm::HintAt(int row, int x) const {
  const QListWidgetItem* item = formats_->item(row);
  if (!item) return {};
  const int index = item->data(kFormatIndexRole).toInt();
  const QString mark = item->data(kMarkRole).toString();
  if (x < MarkColumnWidth()) {
    if (mark == QStringLiteral("D")) return UiText(kTxtDefaultDateFormatSelectedLanguage);
    if (mark == QStringLiteral("T")) return UiText(kTxtDefaultTimeFormatSelectedLanguage);
  } else if (x < MarkColumnWidth() + GlyphColumnWidth()) {
    if (index == 0) return UiText(kTxtShortDateFormatWindowsRegional);
    if (index == 1) return UiText(kTxtLongDateFormatWindowsRegional);
  }
  return {};
}

bool TDateTimeForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == formats_->viewport() && event->type() == QEvent::ToolTip) {
    const auto* help = static_cast<QHelpEvent*>(event);
    const QModelIndex index = formats_->indexAt(help->pos());
    const std::string hint = index.isValid() ? HintAt(index.row(), help->pos().x()) : std::string();
    if (hint.empty()) {
      // Removes a tip left from another column or row when the pointer rests where there is
      // nothing to explain.
      QToolTip::hideText();
    } else {
      QToolTip::showText(help->globalPos(), QString::fromStdString(hint), formats_);
    }
    // Reports the event as handled even without a hint, so the list does not go on to its own tip
    // handling.
    return true;
  }
  return TStdDlgForm::eventFilter(watched, event);
}

void TDateTimeForm::EditFormat() {
  const int index = FormatIndex();
  // Stops both the system formats and the -1 of an empty selection, so the index is valid for the
  // vector below.
  if (index < kSystemFormatCount) return;
  TLangDateTimeFormatInfo& entry = Entry();
  std::u16string format = entry.Format(index);
  if (!ExecEditDateFormatDialog(format, SelectedIsTime(), static_cast<platform::Lcid>(Language())))
    return;
  // The overrides reach only as far as the highest index edited so far: editing index 5 with 3
  // entries grows the vector to 6 before the assignment.
  if (entry.overrides.size() <= static_cast<std::size_t>(index))
    entry.overrides.resize(static_cast<std::size_t>(index) + 1);
  entry.overrides[static_cast<std::size_t>(index)] = format;
  Fill();
}

// Acts on the whole selected language and not just the selected format, hence the question first.
// The program's formats stay as they are until OK.
void TDateTimeForm::Restore() {
  if (UserInterface().MessageBox(UiText(kTxtWantRestoreOriginalDateTime), TMsgKind::kConfirmation,
                                 kBtnYes | kBtnNo) != kResultYes)
    return;
  working_.Forget(static_cast<platform::LangId>(Language()));
  Fill();
}

// The base class runs first because it may change the modal result, which is then tested.
void TDateTimeForm::CheckInput(QObject* sender) {
  TStdDlgForm::CheckInput(sender);
  if (ModalResult() != kModalOK) return;
  // With no format selected there is nothing to store, so the OK is withdrawn.
  if (FormatIndex() < 0) {
    SetModalResult(kModalNone);
    return;
  }
  // The chosen index lives in the working copy, so it must be set before that copy is assigned to
  // the program's formats, or the choice would be lost.
  Entry().current = FormatIndex();
  GetConfigMan().DateTimeFormats() = working_;
  TDateTimeInsertOptions& options = DateTimeInsertOptions();
  options.textCase = static_cast<std::uint8_t>(std::max(0, cases_->currentRow()));
  options.updateAutomatically = update_->isChecked();
}

TEditDateFmtForm::TEditDateFmtForm(const std::u16string& format, bool timeFormat,
                                   platform::Lcid locale, QWidget* parent)
    : TStdDlgForm(parent) {
  setWindowTitle(QStringLiteral("Edit Date/Time Format"));
  const int margin = ScaleByUIFont(10);
  const int row = ScaleByUIFont(20);
  const int width = ScaleByUIFont(360);
  const int inner = width - 2 * margin;
  const int edit = ScaleByUIFont(22);
  auto* formatLabel = new QLabel(QStringLiteral("&Format:"), this);
  formatLabel->setGeometry(margin, margin, inner, row);
  format_ = new QLineEdit(this);
  format_->setObjectName(QStringLiteral("FormatEdt"));
  // Limits typing, and also cuts a longer format passed in, since setText obeys the same limit.
  format_->setMaxLength(kMaxFormatLength);
  format_->setGeometry(margin, margin + row, inner, edit);
  formatLabel->setBuddy(format_);
  int y = margin + row + edit + margin;
  auto* previewLabel = new QLabel(QStringLiteral("Preview:"), this);
  previewLabel->setGeometry(margin, y, inner, row);
  preview_ = new QLineEdit(this);
  preview_->setObjectName(QStringLiteral("PreviewEdt"));
  preview_->setReadOnly(true);
  preview_->setGeometry(margin, y + row, inner, edit);
  y += row + edit + margin;
  auto* legendLabel =
      new QLabel(QStringLiteral("Use the following &elements to construct a date/time format:"), this);
  legendLabel->setGeometry(margin, y, inner, row);
  legend_ = new QTextEdit(this);
  legend_->setObjectName(QStringLiteral("LegendMemo"));
  legend_->setReadOnly(true);
  legend_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  legend_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  const int elementColumn = ScaleByUIFont(40);
  legend_->setTabStopDistance(elementColumn);
  legend_->setPlainText(QString::fromStdU16String(LegendText(timeFormat)));
  {
    // A description too long for one line goes on under itself, not under
    // its element.
    QTextBlockFormat hanging;
    // The margin moves all lines in by one element column and the negative indent takes the first
    // line back. Unscaled, the element starts at 0, its description at the tab stop at 40, and
    // wrapped lines at 40 too.
    hanging.setLeftMargin(elementColumn);
    hanging.setTextIndent(-elementColumn);
    QTextCursor all(legend_->document());
    all.select(QTextCursor::Document);
    all.mergeBlockFormat(hanging);
  }
  legend_->setGeometry(margin, y + row, inner, ScaleByUIFont(180));
  legendLabel->setBuddy(legend_);
  y += row + ScaleByUIFont(180) + margin;
  setFixedSize(width, y + Buttons().buttonHeight + Buttons().bottomMargin);
  const double moment = CurrentDateTime();
  // Connected before the format is set below, so that the opening text already fills the preview.
  // The moment is captured once, so the preview changes only with the format and not with the
  // clock.
  connect(format_, &QLineEdit::textChanged, this, [this, locale, moment](const QString& text) {
    preview_->setText(text.isEmpty() ? QString()
                                     : QString::fromStdU16String(FormatDateTimeLocale(
                                           text.toStdU16String(), locale, moment)));
  });
  format_->setText(QString::fromStdU16String(format));
  format_->setFocus();
}

std::u16string TEditDateFmtForm::Format() const { return format_->text().toStdU16String(); }

// Only emptiness is tested; an empty format brings a warning, withdraws the OK and returns the
// focus to the edit. The preview is the user's only check on the elements.
void TEditDateFmtForm::CheckInput(QObject* sender) {
  TStdDlgForm::CheckInput(sender);
  if (ModalResult() != kModalOK || !format_->text().isEmpty()) return;
  UserInterface().MessageBox(UiText(kTxtValueCannotBeBlank), TMsgKind::kWarning, kBtnOK);
  SetModalResult(kModalNone);
  format_->setFocus();
}

// The caller's string is written only on OK, so a cancelled edit leaves it unchanged. The
// timeFormat flag only selects the legend.
bool ExecEditDateFormatDialog(std::u16string& format, bool timeFormat, platform::Lcid locale) {
  TEditDateFmtForm form(format, timeFormat, locale);
  if (form.exec() != kModalOK) return false;
  format = form.Format();
  return true;
}

// Inserts nothing itself: the caller receives the language, while CheckInput has already stored
// the format as that language's current one.
bool ExecDateTimeDialog(TDoc& document, std::int32_t& language) {
  TDateTimeForm form(document.DefaultLanguage);
  if (form.exec() != kModalOK) return false;
  language = form.Language();
  return true;
}

// Takes the present set, replaces one entry and puts the set back, so that reference dialogs
// installed earlier are kept.
void InstallDateTimeDialog() {
  TReferenceDialogs dialogs = ReferenceDialogs();
  dialogs.dateTime = ExecDateTimeDialog;
  SetReferenceDialogs(std::move(dialogs));
}

}  // namespace qm
