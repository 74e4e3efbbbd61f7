/*
 * Lets the user pick a field entry and its options, and turns the choice into field codes.
 * ExecFieldDialog runs the form and, after OK, has BuildCodes make one new code for each code it
 * was given. The constructor fills the lists from the document, ReadCodes sets the controls from
 * the existing codes, and EntryChanged then shows the controls that the entry's flags in
 * kFieldEntries call for. Rows in the date, time and note lists are indexes into dateFormats_,
 * timeFormats_ and notes_, so lists and vectors must keep the same order. Building a note
 * reference may insert a bookmark into the document.
 */
#include "dialogs/FieldDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QRadioButton>
#include <QSignalBlocker>

#include <algorithm>

#include "core/Files.h"
#include "core/settings/ConfigMan.h"
#include "core/text/DateTimeFormats.h"
#include "core/text/LocaleDateTime.h"
#include "core/text/Unicode.h"
#include "document/Document.h"
#include "document/FieldCodes.h"
#include "document/FieldPlaces.h"
#include "document/Fields.h"
#include "document/Paragraph.h"
#include "editing/CommandDispatcher.h"
#include "layout/CaretAndScroll.h"
#include "layout/SelectionState.h"
#include "ui/commands/BookmarkNames.h"
#include "ui/commands/ReferenceDialogs.h"
#include "ui/windows/ScreenUnits.h"

namespace qm {

namespace {

constexpr std::uint32_t kFieldHelpTopic = 8050;
constexpr std::int32_t kFirstHeadingStyle = 1;

// The entry chosen at the last OK, for the next opening.
int& RememberedEntry() {
  // Lives as long as the program and starts at the first entry. BuildCodes writes it, so a
  // cancelled dialog leaves it alone.
  static int entry = 0;
  return entry;
}

QListWidget* MakeList(QWidget* parent, const char* name) {
  auto* list = new QListWidget(parent);
  list->setObjectName(QString::fromUtf8(name));
  return list;
}

// A row out of range leaves the current row as it is, whereas setCurrentRow(-1) would clear it.
void SelectRow(QListWidget& list, int row) {
  if (row >= 0 && row < list.count()) list.setCurrentRow(row);
}

std::u16string RowText(const QListWidget& list) {
  const QListWidgetItem* item = list.currentItem();
  return item ? item->text().toStdU16String() : std::u16string();
}

// The text a note list shows for the note of the reference.
std::u16string NoteText(TDoc& document, const TField& reference) {
  // Takes the note's text from its start to the first paragraph mark and drops control characters,
  // so "\tSee above\r" gives "See above". The start offset must lie within the paragraph, because
  // substr throws beyond the end. A reference without a linked note gives an empty text.
  const TField* note = reference.linked;
  if (!note) return {};
  const TPar& par = document.Par(note->start.paragraph);
  const TParText plain = par.GetText();
  std::u16string text;
  for (char16_t c : plain.View().substr(static_cast<std::size_t>(note->start.offset))) {
    if (c == u'\r') break;
    if (c >= u' ') text += c;
  }
  return NoteItemText(text, {}, 0);
}

}  // namespace

TFieldForm::TFieldForm(TDoc& document, std::uint8_t fieldType,
                       const std::vector<std::u16string>& codes, QWidget* parent)
    : TStdDlgForm(parent), document_(document), codes_(codes), givenType_(fieldType) {
  // There is at least one code from here on, so front() is valid in ReadCodes and BuildCodes
  // returns at least one code even when the caller passed none.
  if (codes_.empty()) codes_.emplace_back();
  setWindowTitle(QStringLiteral("Field"));
  SetHelpTopic(kFieldHelpTopic);
  const int margin = ScaleByUIFont(10);
  // Wide enough for the longest entry, "Document Filename (including path)".
  const int listWidth = ScaleByUIFont(250);
  const int listHeight = ScaleByUIFont(290);
  const int right = margin + listWidth + margin;
  const int rightWidth = ScaleByUIFont(230);
  const int row = ScaleByUIFont(20);

  auto* fieldsLabel = new QLabel(QStringLiteral("&Fields:"), this);
  fieldsLabel->setGeometry(margin, margin, listWidth, row);
  fields_ = MakeList(this, "FieldLstBx");
  fieldsLabel->setBuddy(fields_);
  fields_->setGeometry(margin, margin + row, listWidth, listHeight);
  for (const TFieldEntry& entry : kFieldEntries) fields_->addItem(QString::fromUtf8(entry.listText));

  description_ = new QLabel(this);
  description_->setObjectName(QStringLiteral("Desc2Lbl"));
  description_->setWordWrap(true);
  description_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  description_->setGeometry(right, margin, rightWidth, 3 * row);

  // With scaling that leaves the numbers as they are, the options start at 10 + 60 + 10 = 80, and
  // the case list fills 100 to 190. The lower area starts at 80 + 20 + 96 = 196 and is 290 + 10 +
  // 20 - 196 = 124 high, so it ends at 320, level with the bottom of the field list.
  const int optionsTop = margin + 3 * row + margin;
  formattingLabel_ = new QLabel(QStringLiteral("Formatting"), this);
  formattingLabel_->setGeometry(right, optionsTop, rightWidth, row);
  cases_ = MakeList(this, "CaseLstBx");
  for (const char* item : kCaseItems) cases_->addItem(QString::fromUtf8(item));
  cases_->setGeometry(right, optionsTop + row, rightWidth, ScaleByUIFont(90));
  cases_->setCurrentRow(0);

  const int lowerTop = optionsTop + row + ScaleByUIFont(96);
  const int lowerHeight = listHeight + margin + row - lowerTop;
  numbers_ = MakeList(this, "NumFmtLstBx");
  for (const char* item : kNumberItems) numbers_->addItem(QString::fromUtf8(item));
  dates_ = MakeList(this, "DateFmtLstBx");
  times_ = MakeList(this, "TimeFmtLstBx");
  styles_ = MakeList(this, "StyleLstBx");
  bookmarks_ = MakeList(this, "BookmarkLstBx");
  // These lists share one place, as EntryChanged shows the ones the entry needs. They stop two
  // rows short of the bottom to leave room for the hyperlink and relative position boxes.
  for (QListWidget* list : {numbers_, dates_, times_, bookmarks_})
    list->setGeometry(right, lowerTop, rightWidth, lowerHeight - 2 * row);
  // One row shorter than the others, because the search direction panel sits right below the
  // styles.
  styles_->setGeometry(right, lowerTop, rightWidth, lowerHeight - 3 * row);

  searchPanel_ = new QWidget(this);
  searchPanel_->setGeometry(right, lowerTop + lowerHeight - 3 * row, rightWidth, row);
  auto* searchLabel = new QLabel(QStringLiteral("Search the page from"), searchPanel_);
  searchLabel->setGeometry(0, 0, ScaleByUIFont(120), row);
  auto* fromTop = new QRadioButton(QStringLiteral("&top"), searchPanel_);
  fromTop->setGeometry(ScaleByUIFont(122), 0, ScaleByUIFont(50), row);
  fromTop->setChecked(true);
  fromBottom_ = new QRadioButton(QStringLiteral("&bottom"), searchPanel_);
  fromBottom_->setObjectName(QStringLiteral("BottomRadBtn"));
  fromBottom_->setGeometry(ScaleByUIFont(172), 0, ScaleByUIFont(60), row);

  hyperlink_ = new QCheckBox(QStringLiteral("Insert as &hyperlink"), this);
  hyperlink_->setObjectName(QStringLiteral("HyperlinkChkBx"));
  hyperlink_->setGeometry(right, lowerTop + lowerHeight - 2 * row, rightWidth, row);
  relative_ = new QCheckBox(QStringLiteral("Display &relative position"), this);
  relative_->setObjectName(QStringLiteral("RelPosChkBx"));
  relative_->setGeometry(right, lowerTop + lowerHeight - row, rightWidth, row);
  // The relative position box is greyed while a header or footer is being edited.
  relative_->setEnabled(document_.EditedHeaderFooter == nullptr);

  notePanel_ = new QWidget(this);
  // The note controls cover the formatting label, the case list and the lower lists, down to the
  // hyperlink box, which note references use as well.
  notePanel_->setGeometry(right, optionsTop, rightWidth, lowerTop + lowerHeight - 2 * row - optionsTop);
  auto* kindLabel = new QLabel(QStringLiteral("Reference &type:"), notePanel_);
  kindLabel->setGeometry(0, 0, ScaleByUIFont(90), row);
  noteKind_ = new QComboBox(notePanel_);
  noteKind_->setObjectName(QStringLiteral("NoteRefCmbBx"));
  noteKind_->addItems({QStringLiteral("footnote"), QStringLiteral("endnote")});
  noteKind_->setGeometry(ScaleByUIFont(92), 0, rightWidth - ScaleByUIFont(92), row + 2);
  kindLabel->setBuddy(noteKind_);
  whichNote_ = new QLabel(notePanel_);
  whichNote_->setGeometry(0, row + margin, rightWidth, row);
  const int noteListHeight = notePanel_->height() - 3 * row - margin;
  footnotes_ = MakeList(notePanel_, "FootnoteLstBx");
  endnotes_ = MakeList(notePanel_, "EndnoteLstBx");
  for (QListWidget* list : {footnotes_, endnotes_})
    list->setGeometry(0, 2 * row + margin, rightWidth, noteListHeight);
  formatted_ = new QCheckBox(QStringLiteral("Insert for&matted"), this);
  formatted_->setObjectName(QStringLiteral("FormattedChkBx"));
  // Same place as the relative position box. The two never show together: that one belongs to page
  // references, this one to note references.
  formatted_->setGeometry(right, lowerTop + lowerHeight - row, rightWidth, row);

  // The document's languages, styles, bookmarks and notes.
  const auto language = static_cast<platform::LangId>(document_.DefaultLanguage);
  const TLangDateTimeFormatInfo& formats = GetConfigMan().DateTimeFormats().ForLanguage(language);
  const double now = CurrentDateTime();
  // Only the formats are kept here. FillDates writes the rows, since the date they show depends on
  // the entry, and until then the "default" property holds the row to select: if the third line is
  // the language's default, the vector has 3 formats by then and the property becomes 2.
  for (const TDateTimeFormatLine& line : formats.GetFormatList(kListDates, false, now)) {
    dateFormats_.push_back(line.format);
    if (line.index == formats.defaultDate) dates_->setProperty("default", int(dateFormats_.size()) - 1);
  }
  // Time rows show the current time for each entry, so they are written once and the default row
  // can be selected at once.
  for (const TDateTimeFormatLine& line : formats.GetFormatList(kListTimes, false, now)) {
    timeFormats_.push_back(line.format);
    times_->addItem(QString::fromStdU16String(FormatDateTimeLocale(line.format, language, now)));
    if (line.index == formats.defaultTime) times_->setCurrentRow(times_->count() - 1);
  }
  const TStyleList& styleList = document_.Styles;
  for (int i = 0; i < styleList.Count(); ++i) {
    styles_->addItem(QString::fromStdU16String(styleList[i].displayName.empty()
                                                   ? styleList[i].name
                                                   : styleList[i].displayName));
    // A heading style is the first choice for a style reference. ReadCodes replaces it when the
    // existing codes name another style.
    if (styleList[i].identifier == kFirstHeadingStyle) styles_->setCurrentRow(i);
  }
  for (const TField* bookmark : Bookmarks(document_, BookmarksSortedByName()))
    bookmarks_->addItem(QString::fromStdU16String(bookmark->text));
  SelectRow(*bookmarks_, 0);
  FillNotes();

  const int height = margin + row + listHeight + margin + Buttons().buttonHeight +
                     Buttons().bottomMargin;
  setFixedSize(right + rightWidth + margin, height);

  // Connected only after the lists are filled, so that filling them does not run EntryChanged on a
  // form that is half set up. ReadCodes makes the first call.
  const auto changed = [this] { EntryChanged(); };
  connect(fields_, &QListWidget::currentRowChanged, this, changed);
  connect(noteKind_, &QComboBox::currentIndexChanged, this, changed);
  connect(footnotes_, &QListWidget::currentRowChanged, this, changed);
  connect(endnotes_, &QListWidget::currentRowChanged, this, changed);
  // itemClicked comes from the user's mouse and not from setCurrentRow, so rows set by the code do
  // not count as the user's choice of a number format.
  connect(numbers_, &QListWidget::itemClicked, this, [this] { numberClicked_ = true; });
  connect(fields_, &QListWidget::itemDoubleClicked, this, [this] { RunCheckInput(this); });

  ReadCodes();
  fields_->setFocus();
}

// Collects the references in the main text that have a linked note and sorts them by position, so
// the lists follow the order of the text. Each reference adds one entry to notes_[kind] and one
// row to the matching list, which keeps row and index equal. The entries point to fields the
// document owns, so those fields must outlive their use here.
void TFieldForm::FillNotes() {
  RefreshFieldList(document_);
  std::vector<TField*> references;
  for (const auto& field : document_.Fields) {
    if (field->kind == kFieldNoteReference && field->linked &&
        document_.StoryOfPar(field->start.paragraph) == kStoryMain)
      references.push_back(field.get());
  }
  std::ranges::sort(references, [](const TField* a, const TField* b) {
    return ComparePos(a->start, b->start) < 0;
  });
  for (TField* reference : references) {
    const int kind = reference->linked->noteKind == kFootnote ? 0 : 1;
    const TField* bookmark = ObjectOfKindAt(document_, reference->start, kFieldBookmark);
    // The bookmark name stays empty when the reference has no bookmark. BookmarkOfSelectedNote
    // makes one if that note is chosen.
    notes_[kind].push_back({reference, bookmark ? bookmark->text : std::u16string()});
    (kind == 0 ? footnotes_ : endnotes_)
        ->addItem(QString::fromStdU16String(NoteText(document_, *reference)));
  }
}

QListWidget& TFieldForm::NoteList() const {
  return noteKind_->currentIndex() == 0 ? *footnotes_ : *endnotes_;
}

// No current row counts as the first entry, so the result can index kFieldEntries without a check.
int TFieldForm::Entry() const { return std::max(0, fields_->currentRow()); }

// Sets the controls from the codes. A given type of 0 means there is no field to read: the form
// then opens at the entry remembered from the last OK and keeps the constructor's defaults. Apart
// from the name, which all codes must share, the options come from the first code.
void TFieldForm::ReadCodes() {
  const std::u16string& first = codes_.front();
  int entry = std::clamp(RememberedEntry(), 0, kFieldEntryCount - 1);
  if (givenType_ != 0) entry = EntryForField(givenType_, first, entry);
  {
    // EntryChanged must not run yet, as the other controls are still unset. It is called once at
    // the end.
    const QSignalBlocker blocker(fields_);
    fields_->setCurrentRow(entry);
  }
  const TFieldEntry& chosen = kFieldEntries[static_cast<std::size_t>(entry)];
  if (givenType_ != 0) {
    cases_->setCurrentRow(CaseItemOfCode(first));
    // "X" takes the place of a field name in front of the code, so a code of "\h" is parsed as "X
    // \h".
    const std::u16string full = u"X " + first;
    numberClicked_ = false;
    const std::uint8_t numberKind = FieldNumberFormatIndex(full, kDefaultNumberKind);
    // A decimal result alone does not tell whether the code names a format, because decimal is
    // also the default passed in. Only an explicit "Arabic" makes it a choice; without it
    // numberClicked_ stays false and EntryChanged selects the default numbering item where the
    // entry offers one.
    const bool named =
        numberKind != kNumberKindDecimal || full.find(u"Arabic") != std::u16string::npos;
    if (named) {
      numberClicked_ = true;
      // The row is handed over as a property, as EntryChanged may first have to add or remove an
      // item. It selects the row afterwards.
      numbers_->setProperty("chosen", int(numberKind));
    }
    // The code's picture is compared with each format in expanded form. A matching time row is
    // selected directly, but the date list has no rows yet, so its row goes into "default" for
    // FillDates. A picture that matches no format leaves the language's default.
    const std::u16string picture = FieldDateFormatArg(full);
    if (!picture.empty()) {
      for (std::size_t i = 0; i < dateFormats_.size(); ++i)
        if (ExpandDateTimeFormat(dateFormats_[i]) == picture) dates_->setProperty("default", int(i));
      for (std::size_t i = 0; i < timeFormats_.size(); ++i)
        if (ExpandDateTimeFormat(timeFormats_[i]) == picture) times_->setCurrentRow(int(i));
    }
    // A name is selected only when every field names the same one.
    const auto common = [this]() {
      const std::u16string name = FieldCodeArgument(codes_.front());
      for (const std::u16string& code : codes_)
        if (CompareBookmarkNames(FieldCodeArgument(code), name) != 0) return std::u16string();
      return name;
    };
    if (chosen.type == kFieldTypeStyleRef) {
      const std::u16string name = common();
      // MatchFixedString ignores letter case, so a code naming "heading 1" finds the row "Heading
      // 1".
      const QList<QListWidgetItem*> found =
          styles_->findItems(QString::fromStdU16String(name), Qt::MatchFixedString);
      if (name.empty() || found.isEmpty()) {
        // Clears the heading style selected by the constructor, so that a missing or mixed name is
        // not shown as that style.
        styles_->setCurrentRow(-1);
      } else {
        styles_->setCurrentItem(found.front());
      }
      fromBottom_->setChecked(first.find(u"\\l") != std::u16string::npos);
    } else if (chosen.type == kFieldTypePageRef) {
      const TRefSwitches switches = ParseRefSwitches(full);
      hyperlink_->setChecked(switches.hyperlink);
      relative_->setChecked(switches.position);
      const std::u16string name = common();
      const QList<QListWidgetItem*> found =
          bookmarks_->findItems(QString::fromStdU16String(name), Qt::MatchFixedString);
      if (name.empty() || found.isEmpty()) {
        bookmarks_->setCurrentRow(-1);
      } else {
        bookmarks_->setCurrentItem(found.front());
      }
    } else if (chosen.type == kFieldTypeNoteRef) {
      const TNoteRefSwitches switches = ParseNoteRefSwitches(full);
      hyperlink_->setChecked(switches.hyperlink);
      formatted_->setChecked(switches.format);
      const std::u16string name = common();
      // Looks for the named note among the footnotes, then the endnotes. Without a common name no
      // row is selected, which UpdateOk accepts when there are several codes.
      for (int kind = 0; kind < 2 && !name.empty(); ++kind) {
        for (std::size_t i = 0; i < notes_[kind].size(); ++i) {
          if (CompareBookmarkNames(notes_[kind][i].bookmark, name) != 0) continue;
          // Keeps the change of kind from running EntryChanged before the note's row is selected.
          const QSignalBlocker blocker(noteKind_);
          noteKind_->setCurrentIndex(kind);
          (kind == 0 ? footnotes_ : endnotes_)->setCurrentRow(static_cast<int>(i));
        }
      }
    }
  }
  // Called directly because the change of entry was blocked above and sent no signal.
  EntryChanged();
}

// Writes the date list anew with a sample date that suits the entry: the document's created,
// revised or printed date, or the current one for other entries and when the stored date is 0.
void TFieldForm::FillDates() {
  const TFieldEntry& entry = kFieldEntries[static_cast<std::size_t>(Entry())];
  const auto language = static_cast<platform::LangId>(document_.DefaultLanguage);
  double moment = CurrentDateTime();
  const double stored = entry.type == kFieldTypeCreateDate  ? document_.Props.Created
                        : entry.type == kFieldTypeSaveDate  ? document_.Props.Revised
                        : entry.type == kFieldTypePrintDate ? document_.Props.Printed
                                                            : 0;
  if (stored != 0) moment = stored;
  // The selected row survives the refill, as the formats keep their order. On the first call the
  // list is empty and has no current row, so the row comes from "default", or is 0 when that was
  // never set.
  int selected = dates_->currentRow();
  if (selected < 0) selected = dates_->property("default").toInt();
  const QSignalBlocker blocker(dates_);
  dates_->clear();
  for (const std::u16string& format : dateFormats_)
    dates_->addItem(QString::fromStdU16String(FormatDateTimeLocale(format, language, moment)));
  SelectRow(*dates_, selected);
  if (dates_->currentRow() < 0) SelectRow(*dates_, 0);
}

// Fits the form to the chosen entry: which controls show, where the number list sits, what the
// date samples read and whether OK is enabled. It also runs when the note kind or a note row
// changes, so running it again for the same entry must not lose the user's choices.
void TFieldForm::EntryChanged() {
  const TFieldEntry& entry = kFieldEntries[static_cast<std::size_t>(Entry())];
  description_->setText(QString::fromUtf8(entry.description) + QStringLiteral("."));
  const bool caseShown = !(entry.flags & kEntryNoCase);
  formattingLabel_->setVisible(caseShown);
  cases_->setVisible(caseShown);
  // The sixth number item belongs to page numbers and page references.
  const bool withDefault = OffersDefaultNumbering(entry.type);
  // The item's index equals the count while the item is missing, so this adds it once. With five
  // items the index is 5; afterwards the count is 6 and the test fails.
  if (withDefault && numbers_->count() == kDefaultNumberingIndex) {
    numbers_->addItem(QString::fromUtf8(kDefaultNumberingItem));
  } else if (!withDefault && numbers_->count() > kDefaultNumberingIndex) {
    // takeItem hands the item to the caller, so it has to be deleted here.
    delete numbers_->takeItem(kDefaultNumberingIndex);
  }
  const QVariant chosen = numbers_->property("chosen");
  // Used once and then removed, so a later change of entry does not bring back the row read from
  // the code.
  if (chosen.isValid()) {
    numbers_->setCurrentRow(chosen.toInt());
    numbers_->setProperty("chosen", QVariant());
  } else if (withDefault && !numberClicked_) {
    // Until a number format is clicked or read from a code, entries with the default item start on
    // it. After that the current row is left alone.
    numbers_->setCurrentRow(kDefaultNumberingIndex);
  }
  if (numbers_->currentRow() < 0) numbers_->setCurrentRow(0);
  // The bookmarks of a page reference take the lower place; its number
  // formats move up to where the case list, which it lacks, would be.
  numbers_->setGeometry((entry.flags & kEntryBookmark) ? cases_->geometry() : bookmarks_->geometry());
  numbers_->setVisible(entry.flags & kEntryNumberFormat);
  FillDates();
  dates_->setVisible(entry.flags & kEntryDateFormat);
  times_->setVisible(entry.flags & kEntryTimeFormat);
  if (times_->currentRow() < 0) SelectRow(*times_, 0);
  styles_->setVisible(entry.flags & kEntryStyle);
  searchPanel_->setVisible(entry.flags & kEntrySearchDirection);
  bookmarks_->setVisible(entry.flags & kEntryBookmark);
  const bool pageRef = entry.type == kFieldTypePageRef;
  const bool noteRef = entry.type == kFieldTypeNoteRef;
  hyperlink_->setVisible(pageRef || noteRef);
  relative_->setVisible(pageRef);
  notePanel_->setVisible(noteRef);
  formatted_->setVisible(noteRef);
  const bool footnote = noteKind_->currentIndex() == 0;
  whichNote_->setText(footnote ? QStringLiteral("Select foot&note:")
                               : QStringLiteral("Select end&note:"));
  // The label's shortcut key must lead to the note list that is showing, so the buddy changes with
  // the kind.
  whichNote_->setBuddy(&NoteList());
  footnotes_->setVisible(footnote);
  endnotes_->setVisible(!footnote);
  UpdateOk();
}

// A page reference needs at least one bookmark in the document, and a note reference needs a
// selected note. With several codes a note reference may go without one, since fields that point
// to different notes leave no row selected.
void TFieldForm::UpdateOk() {
  const TFieldEntry& entry = kFieldEntries[static_cast<std::size_t>(Entry())];
  bool enabled = true;
  if (entry.flags & kEntryBookmark) enabled = bookmarks_->count() > 0;
  if (entry.type == kFieldTypeNoteRef) enabled = NoteList().currentRow() >= 0 || codes_.size() > 1;
  if (TDlgButton* ok = Buttons().Button(TDlgButtonKind::kOK)) ok->setEnabled(enabled);
}

// A double-click on an entry comes here without pressing the OK button, so greying that button is
// not enough. The base class sets the result first; an OK is then taken back if the button is
// disabled, and the form stays open.
void TFieldForm::CheckInput(QObject* sender) {
  TStdDlgForm::CheckInput(sender);
  if (ModalResult() != kModalOK) return;
  const TDlgButton* ok = Buttons().Button(TDlgButtonKind::kOK);
  if (ok && !ok->isEnabled()) SetModalResult(kModalNone);
}

// Returns the bookmark that marks the chosen reference, inserting one when there is none, so it
// can change the document and should run only after OK. The new name takes the first free number:
// if _Ref1 and _Ref2 exist, it is _Ref3. Without a selected row the result is empty.
std::u16string TFieldForm::BookmarkOfSelectedNote() {
  const int kind = noteKind_->currentIndex() == 0 ? 0 : 1;
  const int row = NoteList().currentRow();
  if (row < 0 || row >= static_cast<int>(notes_[kind].size())) return {};
  TNoteItem& note = notes_[kind][static_cast<std::size_t>(row)];
  if (!note.bookmark.empty()) return note.bookmark;
  std::u16string name;
  for (int n = 1;; ++n) {
    name = u"_Ref" + Utf8ToUtf16(std::to_string(n));
    if (!BookmarkExists(document_, name)) break;
  }
  // The bookmark is a step of its own; the caret comes back afterwards.
  const TDocPos caret = document_.Caret;
  // The caret and selection must be read before SelectRange moves them to the reference. The saved
  // range is used only if there was a selection; otherwise the caret alone is put back.
  const bool selected = HasSelection(document_);
  const TDocRange selection = document_.Selection.Range(0);
  SelectRange(document_, note.reference->Range(), 0);
  PerformCommand(document_, dcInsertBookmark, &name);
  Deselect(document_);
  if (selected) {
    SelectRange(document_, selection, 0);
  } else {
    SetCaret(document_, caret, 0);
  }
  // Kept with the note, so a second call returns this name and does not insert another bookmark.
  note.bookmark = name;
  return name;
}

// Gathers the state of the controls and builds the new codes from it, one for each old code and in
// the same order. Each old code is passed along to BuildFieldCode. Call it after OK, because it
// remembers the entry and may insert a bookmark.
std::vector<std::u16string> TFieldForm::BuildCodes() {
  TFieldChoices choices;
  choices.entry = Entry();
  const TFieldEntry& entry = kFieldEntries[static_cast<std::size_t>(choices.entry)];
  choices.caseItem = std::max(0, cases_->currentRow());
  choices.numberItem = numbers_->currentRow();
  const bool time = entry.flags & kEntryTimeFormat;
  // The time and date rows fill the same choice, so the entry's time flag decides which list is
  // read. The row must be looked up in the vector of the same list.
  const int dateRow = (time ? times_ : dates_)->currentRow();
  const std::vector<std::u16string>& formats = time ? timeFormats_ : dateFormats_;
  if (dateRow >= 0 && dateRow < static_cast<int>(formats.size()))
    choices.dateTimeFormat = formats[static_cast<std::size_t>(dateRow)];
  choices.style = RowText(*styles_);
  choices.fromBottom = fromBottom_->isChecked();
  choices.bookmark = RowText(*bookmarks_);
  choices.hyperlink = hyperlink_->isChecked();
  choices.relativePosition = relative_->isChecked();
  choices.formatted = formatted_->isChecked();
  // Asked only for note references, since the call may insert a bookmark.
  if (entry.type == kFieldTypeNoteRef) choices.noteBookmark = BookmarkOfSelectedNote();
  std::vector<std::u16string> built;
  built.reserve(codes_.size());
  for (const std::u16string& code : codes_) built.push_back(BuildFieldCode(choices, code));
  RememberedEntry() = choices.entry;
  return built;
}

// On cancel it returns false and leaves both arguments untouched. On OK, codes holds one new code
// for each old one, or a single code if it was empty, and fieldType becomes the type of the chosen
// entry.
bool ExecFieldDialog(TDoc& document, std::uint8_t& fieldType, std::vector<std::u16string>& codes) {
  TFieldForm form(document, fieldType, codes);
  if (form.exec() != kModalOK) return false;
  codes = form.BuildCodes();
  fieldType = kFieldEntries[static_cast<std::size_t>(form.Entry())].type;
  return true;
}

void InstallFieldDialog() {
  // The current set is read first and only its field dialog replaced, so reference dialogs that
  // are already installed stay in place.
  TReferenceDialogs dialogs = ReferenceDialogs();
  dialogs.field = ExecFieldDialog;
  SetReferenceDialogs(std::move(dialogs));
}

}  // namespace qm
