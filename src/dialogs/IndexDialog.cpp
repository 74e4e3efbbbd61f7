/*
 * Runs the dialog that inserts an index field or edits one, and turns its controls into the
 * field's instruction text. RunIndexDialogCommand picks the index to work on and the starting
 * instruction, ExecIndexDialog shows the form, and the new instruction goes back to the document
 * through dcIndex. Inside the form, the instruction is parsed once into the controls; after that
 * Input() gathers their state whenever an instruction is built. The same state yields three forms
 * of instruction: for the document, for the settings and for the preview, which is rebuilt from a
 * sample document as the options change.
 */
#include "dialogs/IndexDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

#include "core/TextLocalization.h"
#include "core/UserInterface.h"
#include "core/settings/ConfigMan.h"
#include "core/text/AsciiText.h"
#include "core/text/Unicode.h"
#include "dialogs/FieldPreview.h"
#include "dialogs/LanguageDialog.h"
#include "dialogs/MarkIndexEntryDialog.h"
#include "dialogs/ParagraphControls.h"
#include "document/Document.h"
#include "document/FieldPlaces.h"
#include "document/Fields.h"
#include "document/Sections.h"
#include "editing/CommandDispatcher.h"
#include "layout/CaretAndScroll.h"
#include "layout/SelectionState.h"
#include "layout/ViewGeometry.h"
#include "platform/base/Locale.h"
#include "resources/DocTemplates.h"
#include "ui/commands/MarkSelection.h"
#include "ui/commands/SelectionFacts.h"
#include "ui/dialogs/ValueEdit.h"
#include "ui/windows/ScreenUnits.h"

namespace qm {

namespace {

constexpr std::uint32_t kIndexHelpTopic = 37655;
// The command that inserts a new index; RunIndexDialogCommand treats any other number as a request
// to edit one.
constexpr std::int32_t kCmdNewIndex = 5295;
// In twips, 1440 to the inch, so 22 inches: tall enough to be scrolled in the preview box.
constexpr std::int32_t kIndexPreviewPageHeight = 31680;
constexpr std::int32_t kIndexPreviewMargin = 144;
constexpr int kIndexPreviewBorder = 4;


// The section bounds are updated first because the lookup by paragraph depends on them. The result
// is at least 1.
std::int32_t CaretSectionColumns(TDoc& document) {
  document.UpdateSectionBounds();
  return std::max(1, ColumnCountOf(document.SectionOfPar(document.Caret.paragraph).format));
}

// The document's first index, else none.
TField* FirstIndex(TDoc& document) {
  // The list is refreshed before the search, so that it reflects the document as it is now.
  RefreshFieldList(document);
  for (TField* field : document.FieldList) {
    if (field->kind == 0 && field->fieldType == kFieldTypeIndex) return field;
  }
  return nullptr;
}

}  // namespace

// Creates the controls, fills their lists, loads the parsed instruction and connects the signals
// last. Loading the values therefore does not rebuild the preview over and over; the single
// Changed() at the end draws it and sets which boxes are enabled.
TIndexForm::TIndexForm(TDoc& target, const std::u16string& instruction, bool columnsAllowed,
                       QWidget* parent)
    : TStdDlgForm(parent), target_(target), columnsAllowed_(columnsAllowed) {
  setWindowTitle(QStringLiteral("Index"));
  SetHelpTopic(kIndexHelpTopic);
  TDialogPlacer at(*this);
  at.Group("Type:", 12, 8, 200, 72);
  indented_ = new QRadioButton(QStringLiteral("&indented"), this);
  indented_->setObjectName(QStringLiteral("IndentedBtn"));
  indented_->move(ScaleByUIFont(24), ScaleByUIFont(28));
  indented_->adjustSize();
  runIn_ = new QRadioButton(QStringLiteral("&run-in"), this);
  runIn_->setObjectName(QStringLiteral("RunInBtn"));
  runIn_->move(ScaleByUIFont(24), ScaleByUIFont(52));
  runIn_->adjustSize();
  align_ = at.Check("AlignNumChkBx", "Right-&align page numbers", 12, 92, 0);
  leader_ = at.Combo("TabLeaderCmbBx", "&Tab leader:", 12, 122, 100, 112);
  // The position of an item is the leader number in TIndexOptions, so the order must not change.
  for (const char* item : {"(none)", "..........", "----------", "_____"}) {
    leader_->addItem(QString::fromUtf8(item));
  }
  columns_ = at.Number<TUpDownEdit>("ColUpDnEdt", "&Columns:", 12, 154, 100);
  columns_->SetSepDigits(0);
  columns_->increment = 1;
  columns_->minimum = 0;
  columns_->maximum = 4;
  // "Auto" is the column count 0, and 0 reads as "Auto".
  columns_->SetParseValue([](std::string_view text) -> std::optional<std::int32_t> {
    if (IsAutoText(text)) return 0;
    return std::nullopt;
  });
  // Puts the word back after the value is set or stepped to 0, when the box would show the digit.
  // An invalid text is left for the user to correct.
  const auto showAuto = [this] {
    if (columns_->IsValid() && columns_->Value() == 0) {
      columns_->setText(QString::fromStdString(UiText(kTxtAuto)));
    }
  };
  columns_->onAfterStep = showAuto;
  language_ = at.Combo("LangCmbBx", "&Language:", 12, 186, 100, 180);
  // A combo box does not take ownership of its delegate; the parent given here is what frees it.
  language_->setItemDelegate(new TLanguageItemDelegate(language_));
  language_->setMaxVisibleItems(16);
  headings_ = at.Check("HChkBx", "Index &headings", 12, 216, 0);
  identifier_ = at.Combo("IDCmbBx", "I&dentifier:", 12, 248, 100, 180);
  identifier_->setEditable(true);
  identifier_->setInsertPolicy(QComboBox::InsertAlphabetically);
  bookmark_ = at.Combo("BookmarkCmbBx", "&Bookmark:", 12, 280, 100, 180);
  bookmark_->setEditable(true);
  previewBox_ = new QScrollArea(this);
  previewBox_->setObjectName(QStringLiteral("PreviewBox"));
  previewBox_->setGeometry(ScaleByUIFont(300), ScaleByUIFont(28), ScaleByUIFont(260),
                           ScaleByUIFont(270));
  previewBox_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  previewBox_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  previewBox_->setBackgroundRole(QPalette::Base);
  // Created without a parent, as setWidget below hands it to the scroll area.
  preview_ = new QLabel;
  preview_->setObjectName(QStringLiteral("PreviewImg"));
  preview_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  previewBox_->setWidget(preview_);
  at.Label("Preview:", 300, 8, previewBox_);

  // The identifiers the document's entries use, its bookmarks.
  for (const std::u16string& identifier : IndexEntryIdentifiers(target)) {
    identifier_->addItem(QString::fromStdU16String(identifier));
  }
  for (const std::u16string& name : DocumentBookmarkNames(target)) bookmark_->addItem(QString::fromStdU16String(name));
  const TIndexOptions options = ParseIndexField(instruction);
  (options.runIn ? runIn_ : indented_)->setChecked(true);
  align_->setChecked(options.tabPageNumbers);
  // A leader number above 3 has no item and is shown as the last one.
  leader_->setCurrentIndex(std::min<int>(options.leader, 3));
  // Where columns are not allowed the box shows "Auto" and is disabled, whatever the instruction
  // says.
  columns_->SetValue(columnsAllowed ? options.columns : 0);
  showAuto();
  columns_->setEnabled(columnsAllowed);
  headings_->setChecked(options.letterHeadings);
  // Adding the first item to an empty combo box makes it current, so the texts of this box and the
  // next are set after the filling, even when they are empty.
  identifier_->setEditText(QString::fromStdU16String(options.entryType));
  bookmark_->setEditText(QString::fromStdU16String(options.bookmark));
  // An instruction without a language shows the user's default one.
  const std::int32_t shown =
      options.language != 0 ? options.language
                            : static_cast<std::int32_t>(platform::UserDefaultLanguage());
  AddLanguageItems(false, shown, [this](const QString& name, std::int32_t language, bool end) {
    language_->addItem(name, language);
    language_->setItemData(language_->count() - 1, end, kLangHistoryEndRole);
  });
  // findData gives -1 for a language not in the list, and the first item is then taken.
  language_->setCurrentIndex(std::max(0, language_->findData(shown)));

  for (QRadioButton* button : {indented_, runIn_}) {
    connect(button, &QRadioButton::clicked, this, [this] { Changed(); });
  }
  for (QCheckBox* box : {align_, headings_}) {
    connect(box, &QCheckBox::clicked, this, [this] { Changed(); });
  }
  for (QComboBox* box : {leader_, language_}) {
    connect(box, &QComboBox::currentIndexChanged, this, [this] { Changed(); });
  }
  columns_->onValChange = [this] { Changed(); };
  setFixedSize(ScaleByUIFont(572), ScaleByUIFont(346));
  Changed();
}

// Reads the controls afresh at each call, and the column count of the section from the target's
// caret. An invalid column text counts as 0, which is "Auto", and a leader box without a current
// item as 0, "(none)".
TIndexInstructionInput TIndexForm::Input() const {
  TIndexInstructionInput input;
  input.columnsAllowed = columnsAllowed_;
  input.sectionColumns = CaretSectionColumns(target_);
  TIndexOptions& o = input.options;
  o.runIn = runIn_->isChecked();
  o.tabPageNumbers = align_->isChecked();
  o.leader = static_cast<std::uint8_t>(std::max(0, leader_->currentIndex()));
  o.columns = columns_->IsValid() ? columns_->Value() : 0;
  o.letterHeadings = headings_->isChecked();
  o.language = language_->currentData().toInt();
  o.entryType = identifier_->currentText().toStdU16String();
  o.bookmark = bookmark_->currentText().toStdU16String();
  return input;
}

std::u16string TIndexForm::Instruction(TIndexInstructionForm form) const {
  return BuildIndexInstruction(Input(), form);
}

void TIndexForm::Changed() {
  const bool indented = indented_->isChecked();
  // Right-aligned page numbers are offered for the indented type alone, and a tab leader only
  // together with them. The disabled boxes keep their state for when the type is switched back.
  align_->setEnabled(indented);
  leader_->setEnabled(indented && align_->isChecked());
  // While the column text is invalid the last picture stays.
  if (columns_->IsValid()) RebuildPreview();
}

// The sample entries made into an index with the dialog's settings, alone
// on a long page as wide as the preview.
void TIndexForm::RebuildPreview() {
  const std::u16string code = Instruction(TIndexInstructionForm::kPreview);
  TPreviewPage page;
  page.widthPx = PreviewClientSize(*previewBox_).width();
  page.borderPx = kIndexPreviewBorder;
  page.heightTwips = kIndexPreviewPageHeight;
  page.left = page.right = page.bottom = kIndexPreviewMargin;
  const QImage picture =
      PaintFieldPreview(DocTemplateResource("INDEXPREVIEW"), page, [&code](TDoc& sample) {
        const std::int32_t last = sample.ParCount() - 1;
        // The caret goes to the last paragraph, so the sample's entries stand before the index
        // that is inserted there.
        SetCaret(sample, MakePos(last, 0), kCaretCollapseSelection);
        // The command takes a pointer to a string it may change, so it gets a copy and `code`
        // stays as built.
        std::u16string instruction = code;
        PerformCommand(sample, dcIndex, &instruction);
        // Only the index stays.
        TField* index = FirstIndex(sample);
        // If no index came about, or it starts in paragraph 0, there is nothing ahead of it to
        // delete.
        if (!index || index->start.paragraph == 0) return;
        Select(sample, 0, 0, 0, 0, index->start.paragraph);
        TDocPos none;
        PerformCommand(sample, dcDeleteRange, &sample.Selection, PointerArg(&none),
                       PointerArg(&none), 0);
      });
  preview_->setPixmap(QPixmap::fromImage(picture));
  // The scroll area does not resize its widget, so the label has to take the size of the new
  // picture for the scroll range to fit.
  preview_->adjustSize();
  previewBox_->verticalScrollBar()->setValue(0);
}

void TIndexForm::CheckInput(QObject* sender) {
  TStdDlgForm::CheckInput(sender);
  if (ModalResult() != kModalOK) return;
  // The columns are checked only where the user could edit them.
  if (columnsAllowed_ && !columns_->Validate()) {
    SetModalResult(kModalNone);
    return;
  }
  const std::u16string bookmark(TrimBlanks(bookmark_->currentText().toStdU16String()));
  // An empty bookmark is accepted. One the target lacks brings a warning, puts the focus in its
  // box and withdraws the OK.
  if (!bookmark.empty() && !BookmarkExists(target_, bookmark)) {
    UserInterface().MessageBox(FormatUiText(kTxtBookmarkCouldNotFoundDocument, Utf16ToUtf8(bookmark)),
                               TMsgKind::kWarning, kBtnOK);
    bookmark_->setFocus();
    SetModalResult(kModalNone);
  }
}

// On anything but OK `instruction` is left as it was and false is returned.
bool ExecIndexDialog(TDoc& target, std::u16string& instruction, bool columnsAllowed,
                     bool newIndex) {
  TIndexForm form(target, instruction, columnsAllowed);
  if (form.exec() != kModalOK) return false;
  instruction = form.Instruction(TIndexInstructionForm::kDocument);
  // Only a new index sets the default for the next one; editing an existing index leaves the
  // settings alone.
  if (newIndex) {
    GetConfigMan().Options().general.indexInstruction =
        form.Instruction(TIndexInstructionForm::kSettings);
  }
  return true;
}

void RunIndexDialogCommand(TDoc& document, std::int32_t command) {
  // Fills MarkedIndexFields, which is read just below, so it has to run first.
  CollectMarksOfSelection(document);
  const bool columnsAllowed = !SelectionCondition(document, kCondInTable);
  TField* existing =
      document.MarkedIndexFields.empty() ? nullptr : document.MarkedIndexFields.front();
  bool modify = command != kCmdNewIndex;
  // The question comes up only when the selection holds no index but the document has one. With an
  // index in the selection, a new-index command goes straight to the dialog and starts from the
  // settings.
  if (command == kCmdNewIndex && !existing) {
    if (TField* other = FirstIndex(document)) {
      // The index there is shown before the question about it.
      const TDocPos caret = document.Caret;
      const TCompoundFragment selection = document.Selection;
      SelectRange(document, other->Range(), 0);
      if (WindowOf(document)) ScrollToCaret(document, 0);
      const TMsgResult answer = UserInterface().MessageBox(
          UiText(kTxtDocumentAlreadyContainsIndexClick), TMsgKind::kConfirmation,
          kBtnYes | kBtnNo | kBtnCancel);
      if (answer == kResultCancel) return;
      // Yes turns the command into an edit of the index found. No puts the caret back and goes on
      // to a new index.
      if (answer == kResultYes) {
        existing = other;
        modify = true;
      } else {
        document.Selection = selection;
        SetCaret(document, caret, kCaretCollapseSelection);
      }
    }
  }
  // An edit command with no index in the selection falls back to the document's first one, and
  // does nothing if there is none.
  if (modify && !existing) existing = FirstIndex(document);
  if (modify && !existing) return;
  std::u16string instruction =
      modify ? existing->text : GetConfigMan().Options().general.indexInstruction;
  if (!ExecIndexDialog(document, instruction, columnsAllowed, !modify)) return;
  // dcIndex receives just the instruction and no field, so the caret is first moved to the start
  // of the index being edited.
  if (modify) SetCaret(document, existing->start, kCaretCollapseSelection);
  PerformCommand(document, dcIndex, &instruction);
}

}  // namespace qm
