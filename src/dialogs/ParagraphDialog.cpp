// The "Paragraph Format" dialog and its command visit.
#include "dialogs/ParagraphDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>

#include <utility>

#include "core/AttrAccess.h"
#include "core/Errors.h"
#include "core/Formats.h"
#include "core/ProgramState.h"
#include "core/TextLocalization.h"
#include "core/UserInterface.h"
#include "dialogs/ParagraphControls.h"
#include "dialogs/TabsDialog.h"
#include "dialogs/TemplateDefaults.h"
#include "document/Document.h"
#include "editing/CommandDispatcher.h"
#include "editing/FormattingWorkers.h"
#include "formats/Dispatch.h"
#include "layout/SelectionFormats.h"
#include "layout/SelectionQueries.h"
#include "layout/StoryRanges.h"
#include "ui/commands/CommandRoutines.h"
#include "ui/commands/FindCommands.h"
#include "ui/commands/FormattingDialogs.h"
#include "ui/dialogs/ValueEdit.h"
#include "ui/windows/ScreenUnits.h"

namespace qm {
namespace {

// The one command ParagraphFormatVisit handles itself; any other must be taken by the find window.
constexpr std::int32_t kParCommandFormat = 9000;
constexpr std::uint32_t kHelpParagraphDialog = 10000;
constexpr std::uint32_t kHelpBrushParagraphDialog = 10100;
// The outline list holds "Body text" first, then levels 1 to 9.
constexpr std::int32_t kBodyTextLevel = 9;

// Kept in the program state, so it outlives the single form.
struct TParDialogState {
  // The page that OK last closed on, for the next opening.
  int rememberedPage = 0;
  // Empty until SetParagraphBordersEditor is called; a form built while it is empty disables its
  // borders menu item.
  std::function<bool(TParFormat&, bool)> bordersEditor;
};
TParDialogState& ParDialogState() { return ProgramState().Part<TParDialogState>(); }

// The check boxes of the second page and their attributes.
struct TParCheck {
  const char* name;
  const char* caption;
  int attribute;
};
constexpr TParCheck kParChecks[] = {
    {"KWNChkBx", "Keep with &next paragraph", kParKeepWithNext},
    {"IntactBx", "Keep lines &together", kParKeepTogether},
    {"BreakBx", "Page &break before", kParPageBreakBefore},
    {"WOBx", "&Widow/Orphan control", kParWidowControl},
    {"HyphBx", "Do not &hyphenate", kParNoHyphenation},
    {"NumBx", "&Suppress line numbers", kParSuppressLineNumbers},
};

// An undefined attribute shows as the third state, and any nonzero value as checked.
Qt::CheckState CheckStateOf(std::int32_t value) {
  if (value == kUndefined) return Qt::PartiallyChecked;
  return value != 0 ? Qt::Checked : Qt::Unchecked;
}

// The way back from CheckStateOf: the third state is stored as undefined again.
std::int32_t ValueOfCheckState(Qt::CheckState state) {
  if (state == Qt::PartiallyChecked) return kUndefined;
  return state == Qt::Checked ? 1 : 0;
}

// Shows the measure, or nothing for an undefined one (the box's Auto state).
void ShowMeasure(TValEdit& edit, std::int32_t twips) {
  if (twips == kUndefined) {
    edit.SetAuto(true);
    return;
  }
  // Range checking is off while the record's value goes in, so that the limits meant for typed
  // input do not interfere, and then returns to what it was.
  const bool checking = edit.rangeChecking;
  edit.rangeChecking = false;
  edit.SetMeasure(twips);
  edit.SetAuto(false);
  edit.rangeChecking = checking;
}

void ShowNumber(TValEdit& edit, std::optional<std::int32_t> value) {
  if (!value) {
    edit.SetAuto(true);
    return;
  }
  const bool checking = edit.rangeChecking;
  edit.rangeChecking = false;
  edit.SetValue(*value);
  edit.SetAuto(false);
  edit.rangeChecking = checking;
  // Only boxes with a parser know the automatic value. They show the word instead of -1.00, and
  // the text is set last so that SetValue cannot overwrite it.
  if (*value == kAutoSpaceHundredths && edit.Format().parseValue) {
    edit.setText(QString::fromStdString(UiText(kTxtAuto)));
  }
}

// The valid number of a box, none while its text is not one.
std::optional<std::int32_t> ValidValue(const TValEdit& edit) {
  // Changed leaves the record alone when this gives none, so half-typed text never reaches the
  // format.
  if (edit.IsAuto() || !edit.IsValid()) return std::nullopt;
  return edit.Value();
}

// Like ValidValue, but converted from the user's unit to twips.
std::optional<std::int32_t> ValidMeasure(const TValEdit& edit) {
  if (edit.IsAuto() || !edit.IsValid()) return std::nullopt;
  return edit.GetMeasure();
}

}  // namespace

void SetParagraphBordersEditor(std::function<bool(TParFormat&, bool)> editor) {
  ParDialogState().bordersEditor = std::move(editor);
}

// The build order matters. Both pages fill checks_ before BuildButtons goes through it, the fixed
// size is set before BuildButtons reads height(), and Fill comes last because it needs every
// control, including the Paste button.
TParFormatForm::TParFormatForm(const TParFormat& format, std::uint8_t flags, QWidget* parent)
    : TStdDlgForm(parent), record_(format), flags_(flags), pages_(new QTabWidget(this)) {
  setWindowTitle(QStringLiteral("Paragraph Format"));
  auto* indents = new QWidget;
  auto* breaks = new QWidget;
  BuildIndentsPage(*indents);
  BuildBreaksPage(*breaks);
  pages_->addTab(indents, QStringLiteral("  Indents && Intervals  "));
  pages_->addTab(breaks, QStringLiteral("  Line && Page Breaks  "));
  pages_->setGeometry(ScaleByUIFont(8), ScaleByUIFont(8), ScaleByUIFont(524), ScaleByUIFont(292));
  setFixedSize(ScaleByUIFont(540), ScaleByUIFont(340));
  BuildButtons();
  pages_->setCurrentIndex(ParDialogState().rememberedPage);
  Fill();
}

void TParFormatForm::BuildIndentsPage(QWidget& page) {
  TDialogPlacer at(page);
  alignBx_ = at.Combo("AlignBx", "&Alignment:", 12, 14, 88, 110);
  // The row number is the stored alignment value: Fill selects by it and Changed stores it back,
  // so the items cannot be reordered freely.
  alignBx_->addItems({"Left", "Centered", "Right", "Justified"});
  outlineBx_ = at.Combo("OutlineBx", "&Outline level:", 224, 14, 318, 100);
  outlineBx_->addItem(QStringLiteral("Body text"), kBodyTextLevel);
  // Levels are stored from zero: "Level 1" holds 0 and "Level 9" holds 8, while body text in the
  // first row holds 9. Rows and values therefore differ, and the item data is used instead of the
  // index.
  for (int level = 1; level <= 9; ++level) {
    outlineBx_->addItem(QStringLiteral("Level %1").arg(level), level - 1);
  }

  at.Group("Indentation", 4, 48, 504, 88);
  liEdt_ = at.Measure<TValEdit>("LIEdt", "&Left:", 12, 70, 88);
  riEdt_ = at.Measure<TValEdit>("RIEdt", "&Right:", 12, 102, 88);
  fiBx_ = at.Combo("FIBx", "&First line:", 224, 70, 302, 116);
  fiBx_->addItems({"(none)", "Indent", "Outdent"});
  fiEdt_ = at.Measure<TValEdit>("FIEdt", "a&t:", 224, 102, 302);
  for (TValEdit* edit : {liEdt_, riEdt_}) {
    // Limits are in the box's own hundredths of the user's unit, so the twips are converted. The
    // left maximum is only a start, as Fill recomputes it from the record.
    edit->minimum = UserUnitsOf(-kMaxIndentTwips);
    edit->maximum = UserUnitsOf(kMaxIndentTwips);
  }
  // The amount is never negative; the list beside it says whether it is an indent or an outdent.
  fiEdt_->minimum = 0;
  fiEdt_->maximum = UserUnitsOf(kMaxIndentTwips);

  at.Group("Spacing", 4, 146, 504, 112);
  sbEdt_ = at.Number<TUpDownEdit>("SBEdt", "&Before:", 12, 168, 88);
  saEdt_ = at.Number<TUpDownEdit>("SAEdt", "Aft&er:", 12, 200, 88);
  for (TUpDownEdit* edit : {sbEdt_, saEdt_}) {
    edit->SetTailString(" pt");
    // The automatic value is the minimum, so that it counts as valid and stepping down can reach
    // it.
    edit->minimum = kAutoSpaceHundredths;
    edit->maximum = kMaxSpaceHundredths;
    // Values are hundredths of a point, so 100 makes one step 1 pt.
    edit->increment = 100;
    edit->SetParseValue([](std::string_view text) -> std::optional<std::int32_t> {
      if (IsAutoText(text)) return kAutoSpaceHundredths;
      return std::nullopt;
    });
    // Stepping down to -1.00 pt reaches automatic spacing.
    edit->onAfterStep = [edit] {
      if (edit->Value() == kAutoSpaceHundredths) {
        edit->setText(QString::fromStdString(UiText(kTxtAuto)));
      }
    };
  }
  lspBx_ = at.Combo("LSpBx", "Line &spacing:", 224, 168, 318, 100);
  lspBx_->addItems({"Single", "1.5 lines", "Double", "At least", "Exactly", "Multiple"});
  // No caption of its own: the label of the line spacing list in the row above serves both.
  lspEdt_ = at.Number<TValEdit>("LSpEdt", nullptr, 224, 200, 318);
  contextBx_ = at.Check("ContextBx", "Don't add space between paragraphs of the same st&yle", 12,
                        230, kParNoSpaceSameStyle);

  // The activated signal comes only from a user's choice, not from setCurrentIndex in Fill.
  for (QComboBox* box : {alignBx_, outlineBx_, fiBx_, lspBx_}) {
    connect(box, &QComboBox::activated, this, [this, box] { Changed(box); });
  }
  for (TValEdit* edit : {liEdt_, riEdt_, fiEdt_, static_cast<TValEdit*>(sbEdt_),
                         static_cast<TValEdit*>(saEdt_), lspEdt_}) {
    edit->onValChange = [this, edit] { Changed(edit); };
  }
  // Although it sits on the first page, this box joins checks_ so that BuildButtons and Fill treat
  // it like those of the second.
  checks_.push_back(contextBx_);
  // Clearing is offered only where an attribute may be left undefined. The first-line list and its
  // amount share one attribute, so Clear on either empties both.
  if (flags_ & kParDialogUndefinedAllowed) {
    AttachClear(*alignBx_, kParAlignment);
    AttachClear(*outlineBx_, kParOutlineLevel);
    AttachClear(*liEdt_, kParLeftIndent);
    AttachClear(*riEdt_, kParRightIndent);
    AttachClear(*fiBx_, kParFirstIndent);
    AttachClear(*fiEdt_, kParFirstIndent);
    AttachClear(*sbEdt_, kParSpaceBefore);
    AttachClear(*saEdt_, kParSpaceAfter);
    AttachClear(*lspBx_, kParLineSpacingMultiple);
    AttachClear(*lspEdt_, kParLineSpacing);
  }
}

void TParFormatForm::BuildBreaksPage(QWidget& page) {
  TDialogPlacer at(page);
  int y = 16;
  for (const TParCheck& check : kParChecks) {
    checks_.push_back(at.Check(check.name, check.caption, 16, y, check.attribute));
    y += 28;
  }
}

void TParFormatForm::BuildButtons() {
  for (QCheckBox* box : checks_) {
    const int attribute = box->property("attribute").toInt();
    // The third state is offered when undefined is allowed or the attribute starts out mixed;
    // otherwise a click could only check or uncheck.
    box->setTristate((flags_ & kParDialogUndefinedAllowed) ||
                     record_.Attr(attribute) == kUndefined);
    // Fill's setCheckState does not emit clicked, so refreshing a box does not count as an edit.
    connect(box, &QCheckBox::clicked, this, [this, box] { Changed(box); });
  }

  TDlgButtons& buttons = Buttons();
  buttons.buttonSet = TDlgButtons::kSetOK | TDlgButtons::kSetCancel;
  // Sizes and margins are read only after this call, so that the buttons made below match OK and
  // Cancel.
  buttons.ScaleAndBuild();
  const int width = buttons.buttonWidth;
  const int top = height() - buttons.bottomMargin - buttons.buttonHeight;
  int left = ScaleByUIFont(8);
  // Each call moves `left` past the new button, so the order of the calls is the order on screen.
  const auto button = [&](const char* caption) {
    auto* made = new QPushButton(QString::fromUtf8(caption), this);
    made->setGeometry(left, top, width, buttons.buttonHeight);
    left += width + buttons.spacing;
    return made;
  };
  QPushButton* defaults = button("&Default...");
  defaults->setObjectName(QStringLiteral("DefaultBtn"));
  connect(defaults, &QPushButton::clicked, this, [this] { MakeDefault(); });
  QPushButton* more = button("More");
  moreMenu_ = new QMenu(more);
  QAction* tabs = moreMenu_->addAction(QStringLiteral("&Tabs..."));
  QAction* borders = moreMenu_->addAction(QStringLiteral("&Borders && Shading..."));
  // Tested once, while the form is built: an editor installed later does not enable the item of an
  // open form. Qt menus show tool tips only when told to.
  if (!ParDialogState().bordersEditor) {
    borders->setEnabled(false);
    borders->setToolTip(
        QStringLiteral("The borders and shading dialog is not part of this version"));
    moreMenu_->setToolTipsVisible(true);
  }
  connect(tabs, &QAction::triggered, this, [this] { EditTabs(); });
  connect(borders, &QAction::triggered, this, [this] { EditBorders(); });
  connect(more, &QPushButton::clicked, this,
          [this, more] { moreMenu_->popup(more->mapToGlobal(QPoint(0, more->height()))); });
  QPushButton* copy = button("Copy");
  connect(copy, &QPushButton::clicked, this, [this] {
    // Copy fills the format brush, the same place Paste reads from. The Fill that follows updates
    // the Paste button.
    FormatBrush().parFormat = record_.BrushCopy();
    RefreshFormatBrushStyle();
    Fill();
  });
  pasteBtn_ = button("Paste");
  connect(pasteBtn_, &QPushButton::clicked, this, [this] {
    record_.PasteFrom(FormatBrush().parFormat);
    Fill();
  });
}

// Replaces the control's own context menu with a single Clear item. Capturing the control by
// reference holds because it is a child of this form.
void TParFormatForm::AttachClear(QWidget& control, int attribute) {
  control.setContextMenuPolicy(Qt::CustomContextMenu);
  connect(&control, &QWidget::customContextMenuRequested, this,
          [this, &control, attribute](const QPoint& at) {
            QMenu menu;
            QAction* clear = menu.addAction(QStringLiteral("&Clear"));
            // A dismissed menu returns null, which also differs from `clear` and leaves the record
            // alone.
            if (menu.exec(control.mapToGlobal(at)) != clear) return;
            record_.Clear(attribute);
            Fill();
          });
}

// Rewrites the controls from the record, which is the only source of what they show. The box named
// by editing_ keeps its text, so the user's typing is not reformatted under the cursor; outside
// Changed it is null and all boxes are refreshed.
void TParFormatForm::Fill() {
  filling_ = true;
  const auto select = [](QComboBox& box, int index) { box.setCurrentIndex(index); };
  const std::int32_t alignment = record_.Attr(kParAlignment);
  // Index -1 leaves the list blank for a mixed attribute.
  select(*alignBx_, alignment == kUndefined ? -1 : alignment);
  const std::int32_t level = record_.Attr(kParOutlineLevel);
  select(*outlineBx_, level == kUndefined ? -1 : outlineBx_->findData(level));
  outlineBx_->setEnabled(!(flags_ & kParDialogFixedOutline));

  // The left box keeps the first line within range when an outdent is
  // added to what it shows.
  liEdt_->maximum = UserUnitsOf(record_.MaxShownLeftIndent());
  fiEdt_->maximum = UserUnitsOf(record_.MaxFirstLineAmount());
  if (editing_ != liEdt_) ShowMeasure(*liEdt_, record_.ShownLeftIndent());
  if (editing_ != riEdt_) ShowMeasure(*riEdt_, record_.Attr(kParRightIndent));
  select(*fiBx_, record_.FirstLineEntry());
  // With no amount to show, the box goes to its Auto state.
  if (editing_ != fiEdt_) {
    const auto amount = record_.FirstLineAmount();
    ShowMeasure(*fiEdt_, amount ? *amount : kUndefined);
  }
  if (editing_ != sbEdt_) ShowNumber(*sbEdt_, record_.SpaceShown(kParSpaceBefore));
  if (editing_ != saEdt_) ShowNumber(*saEdt_, record_.SpaceShown(kParSpaceAfter));

  const TLineSpacingView spacing = record_.LineSpacing();
  select(*lspBx_, spacing.entry);
  // The one box holds either points or a multiple, so limits and suffix are switched before the
  // number is shown. In hundredths, 5 is 0.05 pt, while 10 to 2000 means multiples of 0.10 to
  // 20.00.
  if (spacing.pointsMode) {
    lspEdt_->minimum = 5;
    lspEdt_->maximum = kMaxSpaceHundredths;
    lspEdt_->SetTailString(" pt");
  } else {
    lspEdt_->minimum = 10;
    lspEdt_->maximum = 2000;
    lspEdt_->SetTailString("");
  }
  if (editing_ != lspEdt_) ShowNumber(*lspEdt_, spacing.box);

  for (QCheckBox* box : checks_) {
    const std::int32_t value = record_.Attr(box->property("attribute").toInt());
    // Clear or Paste can make an attribute undefined after the form was built, so the third state
    // is enabled here too. It is not taken away again while the form is open.
    if (value == kUndefined) box->setTristate(true);
    box->setCheckState(CheckStateOf(value));
  }
  pasteBtn_->setEnabled(CopiedParFormatExists());
  filling_ = false;
}

// Every edit goes the same way: the sender's value is stored in the record, then Fill shows what
// follows from it in the other controls. Text that is not valid changes nothing in the record and
// stays in its box, as Fill skips the sender.
void TParFormatForm::Changed(QObject* sender) {
  // Ignores change calls that arise while Fill itself is writing to the boxes.
  if (filling_) return;
  editing_ = sender;
  if (sender == alignBx_) {
    record_.Set(kParAlignment, alignBx_->currentIndex());
  } else if (sender == outlineBx_) {
    record_.Set(kParOutlineLevel, outlineBx_->currentData().toInt());
  } else if (sender == liEdt_) {
    if (const auto twips = ValidMeasure(*liEdt_)) record_.SetShownLeftIndent(*twips);
  } else if (sender == riEdt_) {
    if (const auto twips = ValidMeasure(*riEdt_)) record_.Set(kParRightIndent, *twips);
  } else if (sender == fiBx_) {
    // With no valid amount in the box, the default first-line amount is used for the limit. The
    // lowered maximum lasts only until the Fill below, which sets it from the record again.
    if (!record_.ChooseFirstLine(fiBx_->currentIndex(), ValidMeasure(*fiEdt_))) {
      // The outdent would carry the left indent out of range.
      liEdt_->maximum =
          UserUnitsOf(kMaxIndentTwips - ValidMeasure(*fiEdt_).value_or(kDefaultFirstLineTwips));
      liEdt_->ShowInvalidValue();
    }
  } else if (sender == fiEdt_) {
    if (const auto twips = ValidMeasure(*fiEdt_)) record_.SetFirstLineAmount(*twips);
  } else if (sender == sbEdt_ || sender == saEdt_) {
    const auto* edit = static_cast<TValEdit*>(sender);
    if (const auto value = ValidValue(*edit)) {
      record_.SetSpace(sender == sbEdt_ ? kParSpaceBefore : kParSpaceAfter, *value);
    }
  } else if (sender == lspBx_) {
    record_.ChooseLineSpacing(lspBx_->currentIndex());
  } else if (sender == lspEdt_) {
    if (const auto value = ValidValue(*lspEdt_)) record_.SetLineSpacingBox(*value);
  } else if (auto* box = qobject_cast<QCheckBox*>(sender)) {
    // The check boxes are the remaining senders, and the property tells which attribute each one
    // edits.
    record_.Set(box->property("attribute").toInt(), ValueOfCheckState(box->checkState()));
  }
  Fill();
  editing_ = nullptr;
}

void TParFormatForm::MakeDefault() {
  // Invalid text is not in the record, so going on would save something other than what the boxes
  // show.
  if (!ValidateEdits()) return;
  // The template keeps its own styles and table nesting.
  TParFormat format = record_.Format();
  for (const int attribute : {kParStyle, kParTableLevel, kParCollapsed}) {
    ClearAttr(format, attribute);
  }
  ApplyToTemplate(UiText(kTxtWantCurrentParagraphSettingsBecome), [&format](TDoc& document) {
    // The format is applied to all of the template's text, not to a selection.
    const TDocRange whole = WholeDocumentRange(document);
    PerformCommand(document, dcFormatPars, nullptr, PointerArg(&whole), PointerArg(&format));
  });
}

void TParFormatForm::EditTabs() {
  std::int32_t noDefaultWidth = 0;
  // A format without a tab table passes 0. The default width is only a placeholder the call
  // requires, and its value is dropped afterwards.
  std::int32_t table = GetAttrOr(record_.Format(), kParTabTable, 0);
  if (!ExecTabsDialog(noDefaultWidth, table, kUndefined)) return;
  record_.Set(kParTabTable, table);
  Fill();
}

void TParFormatForm::EditBorders() {
  const auto& editor = ParDialogState().bordersEditor;
  if (!editor) return;
  // The editor works on a copy, and only borders and shading are taken back from it; anything else
  // it changes in the copy is lost.
  TParFormat format = record_.Format();
  if (!editor(format, flags_ & kParDialogUndefinedAllowed)) return;
  record_.Set(kParBorderSet, GetAttr(format, kParBorderSet));
  record_.Set(kParShading, GetAttr(format, kParShading));
  Fill();
}

void TParFormatForm::CheckInput(QObject* sender) {
  TStdDlgForm::CheckInput(sender);
  // The base class sets the result first. Only OK needs valid boxes, so Cancel works even with bad
  // text in one.
  if (ModalResult() != kModalOK) return;
  if (!ValidateEdits()) {
    // Clearing the result keeps the form open for the user to correct the box.
    SetModalResult(kModalNone);
    return;
  }
  // Reached only by an accepted OK, so Cancel does not change which page opens next time.
  ParDialogState().rememberedPage = pages_->currentIndex();
}

// The caller's format is written only on OK; after Cancel it still holds what was passed in.
bool ExecParFormatDialog(TParFormat& format, std::uint8_t flags, std::uint32_t helpTopic) {
  TParFormatForm form(format, flags);
  form.SetHelpTopic(helpTopic);
  if (form.exec() != kModalOK) return false;
  format = form.Format();
  return true;
}

// Three uses share this visit: the find window's formats, the format brush and the document. Only
// the last runs a command; the brush just stores the result.
void ParagraphFormatVisit(TDoc& document, std::int32_t command) {
  // The find window edits its own formats through this dialog.
  if (command != kParCommandFormat && FindTools().editFormat.Call(document, command)) return;
  Check(command == kParCommandFormat, "the paragraph dialog opened for the find window's format");
  if (IsFormatBrushCommand(command)) {
    // A copy is edited, so Cancel leaves the brush as it was.
    TParFormat brush = FormatBrush().parFormat;
    if (!ExecParFormatDialog(brush, kParDialogUndefinedAllowed | kParDialogFixedOutline,
                             kHelpBrushParagraphDialog)) {
      return;
    }
    FormatBrush().parFormat = brush;
    RefreshFormatBrushStyle();
    return;
  }
  const TPooledFragment paragraphs = SelectionOrCaretPar(document);
  // The starting format is kept beside the edited one, because the difference between them is what
  // gets applied.
  const TParFormat initial = ParFormatOfFragment(document, *paragraphs);
  TParFormat change = initial;
  // With headings in the selection the outline level is shown but cannot be changed.
  const std::uint8_t flags = SelectionHasHeadings(document) ? kParDialogFixedOutline : 0;
  if (!ExecParFormatDialog(change, flags, kHelpParagraphDialog)) return;
  // Sending only what the user changed keeps the rest of a mixed selection as it is. If just the
  // right indent went from 0 to 720, the command carries that attribute alone and the paragraphs
  // keep their different alignments.
  RemoveEqualParAttrs(change, initial);
  // OK without any change runs no command.
  if (IsParFormatEmpty(change)) return;
  PerformCommand(document, dcFormatPars, paragraphs.get(), 0, PointerArg(&change));
}

void InstallParagraphDialogs() {
  // Starts from the dialogs already installed and replaces two, so the other entries survive.
  TParagraphDialogs dialogs = ParagraphDialogs();
  dialogs.paragraphFormat = ParagraphFormatVisit;
  dialogs.tabs = TabsVisit;
  SetParagraphDialogs(std::move(dialogs));
}

}  // namespace qm
