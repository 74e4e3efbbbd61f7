/*
 * Lets the user set footnote and endnote options, insert a note with them, and turn notes of one
 * kind into the other. RunNotesDialog copies the present options into a record, the form edits its
 * own copy, and the document gets the options, and for Insert the note, only after the form has
 * closed. Within the form the record leads: a control's change goes through Changed into the
 * record, and Refresh then sets the controls from it, with filling_ blocking changes that come
 * from the filling itself. Convert is the exception, as it changes the document while the notes
 * dialog is still open.
 */
#include "dialogs/NotesDialog.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>

#include "core/settings/ConfigMan.h"
#include "dialogs/PageNumbersDialog.h"
#include "dialogs/PageSettingsDialog.h"
#include "dialogs/ParagraphControls.h"
#include "document/Document.h"
#include "document/FieldPlaces.h"
#include "document/Fields.h"
#include "document/NumberFormats.h"
#include "document/Operations.h"
#include "editing/CommandDispatcher.h"
#include "editing/NoteCommands.h"
#include "layout/SelectionQueries.h"
#include "ui/commands/CharacterFormatCommands.h"
#include "ui/commands/ObjectCommands.h"
#include "ui/commands/SelectionFacts.h"
#include "ui/commands/SymbolPicker.h"
#include "ui/dialogs/ValueEdit.h"
#include "ui/windows/ScreenUnits.h"

namespace qm {

namespace {

constexpr std::uint32_t kNotesHelpTopic = 37600;
constexpr std::int32_t kNoteReferenceFontHelpTopic = 14000;
constexpr std::uint32_t kFontFlagUndefinedAllowed = 1;
// One bit for each scope, at the position of its enum value. The mask is a byte, so a scope
// numbered 8 or higher would be lost from it.
constexpr std::uint8_t kNotesDefaultScopes =
    (1u << kScopeWholeDocument) | (1u << kScopeThisSection) | (1u << kScopeSelectedSections);
constexpr std::int32_t kMaxNoteStart = 16383;


// A radio button whose double click stands for a button of the dialog.
class TNoteKindButton final : public QRadioButton {
 public:
  using QRadioButton::QRadioButton;
  // May be left empty; the handler tests it before the call.
  std::function<void()> onDoubleClick;

 protected:
  void mouseDoubleClickEvent(QMouseEvent* event) override {
    // The first click of the pair has already checked the button and emitted clicked, so the
    // callback finds this kind chosen.
    QRadioButton::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton && onDoubleClick) onDoubleClick();
  }
};

// The note texts' places are read from the document as it is now.
std::vector<TField*> NotesOfStory(TDoc& document, int story) {
  RefreshObjectPlaces(document);
  return CollectNotes(document, story);
}

bool HasNotes(TDoc& document, int story) { return !NotesOfStory(document, story).empty(); }

}  // namespace

// ---- TFootnoteForm ----

TFootnoteForm::TFootnoteForm(TDoc& document, const TNotesRecord& record, TNoteDialogMode mode,
                             QWidget* parent)
    : TStdDlgForm(parent), document_(document), record_(record) {
  setWindowTitle(QStringLiteral("Footnote & Endnote"));
  SetHelpTopic(kNotesHelpTopic);
  // Changed returns at once while this is set, so values put in during construction are not taken
  // for the user's and written into record_.
  filling_ = true;
  Buttons().buttonSet = TDlgButtons::kSetOK | TDlgButtons::kSetApply | TDlgButtons::kSetCancel;
  Buttons().Rebuild();
  insertBtn_ = Buttons().Button(TDlgButtonKind::kOK);
  applyBtn_ = Buttons().Button(TDlgButtonKind::kApply);
  cancelBtn_ = Buttons().Button(TDlgButtonKind::kCancel);
  insertBtn_->setText(QStringLiteral("&Insert"));
  applyBtn_->setText(QStringLiteral("&Apply"));

  TDialogPlacer at(*this);
  auto* foot = new TNoteKindButton(QStringLiteral("&Footnotes:"), this);
  auto* end = new TNoteKindButton(QStringLiteral("&Endnotes:"), this);
  footBtn_ = foot;
  endBtn_ = end;
  footBtn_->setObjectName(QStringLiteral("FootRadBtn"));
  endBtn_->setObjectName(QStringLiteral("EndRadBtn"));
  footBtn_->setGeometry(ScaleByUIFont(12), ScaleByUIFont(12), ScaleByUIFont(110), ScaleByUIFont(22));
  endBtn_->setGeometry(ScaleByUIFont(12), ScaleByUIFont(42), ScaleByUIFont(110), ScaleByUIFont(22));
  for (TNoteKindButton* button : {foot, end}) {
    // A double click means Insert, but the button may be hidden in the options-only forms or
    // disabled outside the main text, and then nothing must happen.
    button->onDoubleClick = [this] {
      if (insertBtn_->isVisible() && insertBtn_->isEnabled()) Buttons().Press(*Buttons().Button(TDlgButtonKind::kOK));
    };
  }
  footLocation_ = at.Combo("FootLocatCmbBx", "", 0, 14, 130, 170);
  footLocation_->addItem(QStringLiteral("Bottom of page"), kNotesBottomOfPage);
  footLocation_->addItem(QStringLiteral("Below text"), kNotesBeneathText);
  endLocation_ = at.Combo("EndLocatCmbBx", "", 0, 44, 130, 170);
  endLocation_->addItem(QStringLiteral("End of section"), kNotesEndOfSection);
  endLocation_->addItem(QStringLiteral("End of document"), kNotesEndOfDocument);
  numberFormat_ = at.Combo("NumFmtCmbBx", "Number for&mat:", 12, 84, 130, 170);
  // The item shows a sample of the numbers and carries the style as its data. Changed and Refresh
  // go by the data, so the order of the styles does not matter to them.
  for (std::int32_t style : kNoteNumberStyles) numberFormat_->addItem(
        NumberSequenceText([style](std::int32_t n) { return FormatNumber(n, style); }), style);

  int y = 116;
  auto* markLabel = new QLabel(QStringLiteral("&Custom mark:"), this);
  markLabel->setObjectName(QStringLiteral("CustomMarkLbl"));
  markLabel->move(ScaleByUIFont(12), ScaleByUIFont(y));
  markLabel->adjustSize();
  customMark_ = new QLineEdit(this);
  customMark_->setObjectName(QStringLiteral("CustomMarkEdt"));
  customMark_->setGeometry(ScaleByUIFont(130), ScaleByUIFont(y - 3), ScaleByUIFont(80), ScaleByUIFont(22));
  markLabel->setBuddy(customMark_);
  symbolBtn_ = new QPushButton(QStringLiteral("&Symbol..."), this);
  symbolBtn_->setObjectName(QStringLiteral("SymbBtn"));
  symbolBtn_->setAutoDefault(false);
  symbolBtn_->setGeometry(ScaleByUIFont(250), ScaleByUIFont(y - 4), ScaleByUIFont(58), ScaleByUIFont(24));
  const bool sectionMode = mode == TNoteDialogMode::kSection;
  // The section form is options-only too, so whatever is hidden for optionsOnly is hidden there as
  // well.
  const bool optionsOnly = mode != TNoteDialogMode::kFull;
  const bool markShown = !optionsOnly;
  for (QWidget* control : {static_cast<QWidget*>(markLabel), static_cast<QWidget*>(customMark_),
                           static_cast<QWidget*>(symbolBtn_)}) {
    control->setVisible(markShown);
  }
  // The rows below move up when the mark is hidden: "Start at" lies at 148 in the full dialog and
  // at 116 in the others.
  if (markShown) y += 32;

  startAt_ = at.Number<TUpDownEdit>("StartAtUpDnEdt", "S&tart at:", 12, y, 130);
  startAt_->SetSepDigits(0);
  startAt_->increment = 1;
  startAt_->minimum = 1;
  startAt_->maximum = kMaxNoteStart;
  auto* fontBtn = new QPushButton(QStringLiteral("F&ont..."), this);
  fontBtn->setObjectName(QStringLiteral("FntBtn"));
  fontBtn->setAutoDefault(false);
  fontBtn->setGeometry(ScaleByUIFont(250), ScaleByUIFont(y - 4), ScaleByUIFont(58), ScaleByUIFont(24));
  fontBtn->setEnabled(CharacterDialogs().fontFormat.Present());
  y += 32;
  numbering_ = at.Combo("NumberingCmbBx", "&Numbering:", 12, y, 130, 170);
  y += 32;
  applyBx_ = at.Combo("ApplyCmbBx", "Appl&y changes to:", 12, y, 130, 170);
  FillScopeBox(*applyBx_, &document, sectionMode ? TPageScopeLimit::kThisSection : TPageScopeLimit::kAny,
               kNotesDefaultScopes);
  if (sectionMode) {
    // The box is hidden but stays filled, because Scope() still reads its current data.
    applyBx_->hide();
    // The placer hands back only the combo, so its caption is found as the label that has the
    // combo for a buddy.
    for (QLabel* label : findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly)) {
      if (label->buddy() == applyBx_) label->hide();
    }
    // Only the caption changes: CheckInput compares the button itself, so this OK still gives
    // kNoteApply.
    applyBtn_->setText(QStringLiteral("OK"));
  } else {
    y += 36;
  }
  convertBtn_ = new QPushButton(QStringLiteral("Con&vert..."), this);
  convertBtn_->setObjectName(QStringLiteral("ConvertBtn"));
  convertBtn_->setAutoDefault(false);
  convertBtn_->setGeometry(ScaleByUIFont(12), ScaleByUIFont(y), ScaleByUIFont(82), ScaleByUIFont(24));
  convertBtn_->setEnabled(HasNotes(document, kStoryFootnotes) || HasNotes(document, kStoryEndnotes));
  convertBtn_->setVisible(!optionsOnly);
  // Takes back the step made for the Convert row, which this form does not show.
  if (optionsOnly && !sectionMode) y -= 36;

  // Outside the main text no note can be inserted from this dialog, but the options can still be
  // changed and applied.
  if (SelectionStory(document) != kStoryMain) {
    customMark_->setEnabled(false);
    symbolBtn_->setEnabled(false);
    markLabel->setEnabled(false);
    insertBtn_->setEnabled(false);
  }
  // The old state is kept in the condition so that an installed symbol dialog does not enable the
  // button again after the test above disabled it.
  symbolBtn_->setEnabled(symbolBtn_->isEnabled() && SymbolDialogInstalled());
  if (optionsOnly) {
    insertBtn_->hide();
    applyBtn_->setDefault(true);
    convertBtn_->hide();
  } else {
    insertBtn_->setDefault(true);
  }

  connect(footBtn_, &QRadioButton::clicked, this, [this] { Changed(footBtn_); });
  connect(endBtn_, &QRadioButton::clicked, this, [this] { Changed(endBtn_); });
  for (QComboBox* box : {footLocation_, endLocation_, numberFormat_, numbering_}) {
    // activated comes from the user's choice only, so setCurrentIndex in Refresh does not lead
    // back into Changed.
    connect(box, &QComboBox::activated, this, [this, box] { Changed(box); });
  }
  startAt_->onValChange = [this] { Changed(startAt_); };
  // textEdited is emitted for typing but not for setText, so the symbol that ChooseSymbol puts in
  // keeps its font.
  connect(customMark_, &QLineEdit::textEdited, this, [this] {
    // A typed mark is in the dialog's font: it is no symbol any more.
    customMark_->setFont(font());
    record_.customMarkFont.clear();
  });
  connect(symbolBtn_, &QPushButton::clicked, this, [this] { ChooseSymbol(); });
  connect(fontBtn, &QPushButton::clicked, this, [this] {
    // The kind is looked up at the click, so the button follows the radio buttons. The reference
    // points into record_, which makes the font part of the options applied later.
    TFontFormat& format = record_.kind == kNoteDialogEndnote ? record_.options.endnoteRefFormat
                                                             : record_.options.footnoteRefFormat;
    CharacterDialogs().fontFormat.Call(format, kFontFlagUndefinedAllowed,
                                       kNoteReferenceFontHelpTopic);
  });
  connect(convertBtn_, &QPushButton::clicked, this, [this] {
    // After a conversion, leaving the dialog no longer means that nothing happened, so Cancel
    // turns into Close.
    if (ExecConvertNotesDialog(document_)) cancelBtn_->setText(QStringLiteral("Close"));
  });
  // With y traced through the rows the heights are 248 + 64 = 312 for the full form, 180 + 64 =
  // 244 for options only and 180 + 32 = 212 for a section.
  setFixedSize(ScaleByUIFont(316), ScaleByUIFont(y + (sectionMode ? 32 : 64)));
  filling_ = false;
  Refresh(nullptr);
  (record_.kind == kNoteDialogEndnote ? endBtn_ : footBtn_)->setFocus();
}

int TFootnoteForm::Scope() const { return applyBx_->currentData().toInt(); }

void TFootnoteForm::ChooseSymbol() {
  TGeneralOptions& general = GetConfigMan().Options().general;
  // Works on a copy, so a picker closed without a choice leaves the stored font as it was.
  std::u16string fontName = general.noteMarkFont;
  const char16_t chosen = ShowSymbolDialog(fontName, static_cast<char16_t>(general.noteMarkSymbol),
                                           {}, TSymbolPickMode::kCharacterAndFont);
  if (chosen == 0) return;
  // The pick is stored in the program's options at once and stays there even if the notes dialog
  // is then cancelled. The record gets only the font, as CheckInput reads the character from the
  // edit.
  general.noteMarkFont = fontName;
  general.noteMarkSymbol = chosen;
  record_.customMarkFont = fontName;
  QFont markFont = font();
  markFont.setFamily(QString::fromStdU16String(fontName));
  customMark_->setFont(markFont);
  customMark_->setText(QString(QChar(chosen)));
}

void TFootnoteForm::Changed(QObject* cause) {
  if (filling_) return;
  // The kind is set before the other causes are handled, because Chosen() depends on it.
  if (cause == footBtn_) record_.kind = kNoteDialogFootnote;
  if (cause == endBtn_) record_.kind = kNoteDialogEndnote;
  if (cause == footLocation_) record_.options.footnotes.position = footLocation_->currentData().toInt();
  if (cause == endLocation_) record_.options.endnotes.position = endLocation_->currentData().toInt();
  if (cause == numberFormat_) record_.Chosen().numberingStyle = numberFormat_->currentData().toInt();
  if (cause == numbering_) {
    record_.Chosen().restart = static_cast<std::int8_t>(numbering_->currentData().toInt());
  }
  if (cause == startAt_) {
    // A half-typed number is not taken over: the record keeps the last valid one and the controls
    // are left alone.
    if (!startAt_->IsValid()) return;
    record_.Chosen().startNumber = startAt_->Value();
  }
  Refresh(cause);
}

void TFootnoteForm::Refresh(QObject* cause) {
  filling_ = true;
  const bool endnotes = record_.kind == kNoteDialogEndnote;
  footBtn_->setChecked(!endnotes);
  endBtn_->setChecked(endnotes);
  // findData gives -1 for a value the box does not offer, which leaves the box without a current
  // item.
  footLocation_->setCurrentIndex(footLocation_->findData(record_.options.footnotes.position));
  endLocation_->setCurrentIndex(endLocation_->findData(record_.options.endnotes.position));
  footLocation_->setEnabled(!endnotes);
  endLocation_->setEnabled(endnotes);
  const TNoteOptions& chosen = record_.Chosen();
  numberFormat_->setCurrentIndex(numberFormat_->findData(chosen.numberingStyle));
  // While the user types the start number it must not be written back, or the text would change
  // under the caret.
  if (cause != startAt_) {
    const auto style = static_cast<std::uint8_t>(chosen.numberingStyle);
    // The edit is emptied before its style changes, so no text in the old numbering is left to be
    // read in the new one. An unchanged style skips this.
    if (style != shownStyle_) {
      startAt_->clear();
      startAt_->SetNumberingStyle(chosen.numberingStyle);
      shownStyle_ = style;
    }
    startAt_->SetValue(chosen.startNumber);
  }
  // Rebuilt each time because restarting on each page is offered for footnotes only. When this box
  // is itself the cause, Changed has already read the choice before its items go.
  numbering_->clear();
  numbering_->addItem(QStringLiteral("Continuous"), kNotesContinuous);
  numbering_->addItem(QStringLiteral("Restart each section"), kNotesRestartEachSection);
  if (!endnotes) numbering_->addItem(QStringLiteral("Restart each page"), kNotesRestartEachPage);
  numbering_->setCurrentIndex(numbering_->findData(chosen.restart));
  filling_ = false;
}

void TFootnoteForm::CheckInput(QObject* sender) {
  TStdDlgForm::CheckInput(sender);
  // The base class has settled the modal result by now; anything but OK counts as cancelled,
  // whichever control sent it.
  if (ModalResult() != kModalOK) {
    result_ = kNoteCancelled;
    return;
  }
  if (!startAt_->Validate()) {
    // Withdraws the OK so that the dialog stays open until the start number is valid.
    SetModalResult(kModalNone);
    return;
  }
  result_ = sender == applyBtn_ ? kNoteApply : kNoteInsert;
  record_.customMark = customMark_->text().toStdU16String();
  // A font without a mark has no meaning, so the two are empty together.
  if (record_.customMark.empty()) record_.customMarkFont.clear();
}

// ---- Convert Notes ----

TConvertNotesForm::TConvertNotesForm(TDoc& document, QWidget* parent) : TStdDlgForm(parent) {
  setWindowTitle(QStringLiteral("Convert Notes"));
  const bool footnotes = HasNotes(document, kStoryFootnotes);
  const bool endnotes = HasNotes(document, kStoryEndnotes);
  const char* captions[] = {"Convert all &footnotes to endnotes", "Convert all &endnotes to footnotes",
                            "&Swap footnotes and endnotes"};
  const char* names[] = {"F2ERadBtn", "E2FRadBtn", "SwapRadBtn"};
  // The position in these arrays is the number Choice() returns: 0 for footnotes, 1 for endnotes,
  // 2 for both. Swapping needs notes of both kinds.
  const bool enabled[] = {footnotes, endnotes, footnotes && endnotes};
  for (int k = 0; k < 3; ++k) {
    auto* button = new TNoteKindButton(QString::fromUtf8(captions[k]), this);
    button->setObjectName(QString::fromUtf8(names[k]));
    button->setGeometry(ScaleByUIFont(12), ScaleByUIFont(12 + 28 * k), ScaleByUIFont(280),
                        ScaleByUIFont(22));
    button->setEnabled(enabled[k]);
    button->onDoubleClick = [this] { RunCheckInput(this); };
    choices_[k] = button;
  }
  // Checks the first conversion that is possible. In a document without notes nothing is checked
  // and Choice() gives -1.
  if (footnotes) {
    choices_[0]->setChecked(true);
  } else if (endnotes) {
    choices_[1]->setChecked(true);
  }
  setFixedSize(ScaleByUIFont(300), ScaleByUIFont(140));
}

int TConvertNotesForm::Choice() const {
  for (int k = 0; k < 3; ++k) {
    if (choices_[k]->isChecked()) return k;
  }
  return -1;
}

std::vector<TField*> NotesToConvert(TDoc& document, int choice) {
  std::vector<TField*> notes;
  if (choice == 0 || choice == 2) notes = NotesOfStory(document, kStoryFootnotes);
  // Choice 2 passes both tests, so 3 footnotes and 2 endnotes give a list of 5 with the footnotes
  // first.
  if (choice == 1 || choice == 2) {
    const std::vector<TField*> endnotes = NotesOfStory(document, kStoryEndnotes);
    notes.insert(notes.end(), endnotes.begin(), endnotes.end());
  }
  return notes;
}

bool ExecConvertNotesDialog(TDoc& document) {
  TConvertNotesForm form(document);
  if (form.exec() != kModalOK || form.Choice() < 0) return false;
  std::vector<TField*> notes = NotesToConvert(document, form.Choice());
  if (notes.empty()) return false;
  // The command gets the notes but not the choice, so what each one becomes has to follow from the
  // note itself.
  PerformCommand(document, dcConvertNotes, &notes);
  return true;
}

// ---- The commands ----

void RunNotesDialog(TDoc& document, bool optionsOnly) {
  // The bounds are brought up to date before a paragraph is looked up in them.
  document.UpdateSectionBounds();
  const TSection& section = document.SectionOfPar(FirstSelectedParagraph(document));
  TGeneralOptions& general = GetConfigMan().Options().general;
  TNotesRecord record;
  // The options are copied before the form opens, and the section reference is not used
  // afterwards, since Convert may change the document meanwhile.
  record.options.footnotes = section.footnoteOptions;
  record.options.endnotes = section.endnoteOptions;
  // The formats of the reference marks come from the document, while the options above come from
  // the section.
  record.options.footnoteRefFormat = document.FootnoteRefFormat;
  record.options.endnoteRefFormat = document.EndnoteRefFormat;
  record.kind = general.noteKindEndnote ? kNoteDialogEndnote : kNoteDialogFootnote;
  TFootnoteForm form(document, record,
                     optionsOnly ? TNoteDialogMode::kOptionsOnly : TNoteDialogMode::kFull);
  form.exec();
  if (form.Result() == kNoteCancelled) return;
  const TNotesRecord& chosen = form.Record();
  // The kind is remembered for the next time on Apply as well as on Insert.
  general.noteKindEndnote = chosen.kind == kNoteDialogEndnote;
  TSectionFormatting formatting;
  formatting.what = kApplyNoteOptions;
  formatting.notes = chosen.options;
  // Comparing the last operation's id before and after tells whether applying the options recorded
  // anything.
  const std::uint32_t before = document.LastOperationId();
  ApplySectionFormat(document, form.Scope(), nullptr, formatting);
  const bool applied = document.LastOperationId() != before;
  if (form.Result() != kNoteInsert) return;
  TInsertNoteOptions options;
  options.endnote = chosen.kind == kNoteDialogEndnote;
  options.mark = chosen.customMark;
  options.markFont = chosen.customMarkFont;
  const std::uint32_t beforeNote = document.LastOperationId();
  PerformCommand(document, dcInsertNote, &options);
  // Options and note undo together.
  if (applied && document.LastOperationId() != beforeNote && document.UndoIndex >= 0) {
    // The flag goes on the newest entry, the note. Both steps must have recorded an operation:
    // with ids 7, 8 and 9 the two are linked, but if the options changed nothing the flag would
    // tie the note to an older, unrelated step.
    document.UndoList[static_cast<std::size_t>(document.UndoIndex)]->Flags |= kOpFlagLinked;
  }
}

void InstallNotesDialog() {
  // Takes the present set of hooks and replaces one, so dialogs installed earlier stay in place.
  TObjectDialogs dialogs = ObjectDialogs();
  dialogs.notes = RunNotesDialog;
  SetObjectDialogs(std::move(dialogs));
}

}  // namespace qm
