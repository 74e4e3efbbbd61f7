/*
 * Lets the user edit one style through a form that writes each change straight into a copy of it.
 * Changed and the Edit methods alter `style_`, then Fill reloads the controls and the description,
 * so the copy and not the controls holds the state. Lists made on the way and hot keys taken from
 * other owners gather in the visit. CheckInput tests name and key before the form may close with
 * OK; ExecEditStyleDialog then assigns the copy to the list, or on another result puts the
 * document's lists back and trims what the visit gained.
 */
#include "dialogs/EditStyleDialog.h"

#include <QComboBox>
#include <QFont>

#include <algorithm>
#include <utility>
#include <vector>

#include "core/AttrAccess.h"
#include "core/Errors.h"
#include "core/Styles.h"
#include "core/UserInterface.h"
#include "core/text/Unicode.h"
#include "dialogs/BordersDialog.h"
#include "dialogs/EditStyleChecks.h"
#include "dialogs/FontDialog.h"
#include "dialogs/ParagraphDialog.h"
#include "dialogs/StyleListWork.h"
#include "dialogs/TabsDialog.h"
#include "document/AutoLists.h"
#include "document/Document.h"
#include "document/ListNumbering.h"
#include "document/ObjectRefs.h"
#include "editing/StyleListFormat.h"
#include "program/OptionHooks.h"
#include "ui/controls/HotKeyBox.h"
#include "ui/windows/ScreenUnits.h"

namespace qm {

namespace {

constexpr std::uint32_t kEditStyleHelpTopic = 13000;
constexpr std::int32_t kStyleFontHelpTopic = 14000;
constexpr std::uint32_t kStyleParagraphHelpTopic = 15000;

QString EditStyleText(const std::u16string& text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

bool IsListLevel(std::int32_t value) { return value >= 0 && value < kListLevelCount; }

// The level the List dialog opens on: the style's own, a heading's, its
// outline level, else the first.
std::int32_t EditStyleListLevel(const TStyle& style) {
  const std::int32_t own = GetAttr(style.parFormat, kParListLevel);
  if (IsListLevel(own)) return own;
  // Heading identifiers count from 1 and levels from 0, so identifier 3 opens on level 2.
  if (HasOutlineLevel(style)) return style.identifier - 1;
  const std::int32_t outline = GetAttr(style.parFormat, kParOutlineLevel);
  return IsListLevel(outline) ? outline : 0;
}

void SelectEntryOf(QComboBox& box, int index) {
  // findData gives -1 when no entry carries the index; the first entry is then selected, which in
  // the base box is (None).
  box.setCurrentIndex(std::max(0, box.findData(index)));
}

}  // namespace

TEditStyleForm::TEditStyleForm(TStyleListVisit& visit, TStyle& style, int ownIndex, bool isNew,
                               QWidget* parent)
    : TStdDlgForm(parent),
      visit_(visit),
      style_(style),
      ownIndex_(ownIndex),
      openingKey_(static_cast<THotKey>(style.hotKey)),
      name_(new QLineEdit(this)),
      basedOn_(new QComboBox(this)),
      next_(new QComboBox(this)),
      hotKey_(new THotKeyBox(this)),
      description_(new QLabel(this)) {
  setWindowTitle(isNew ? QStringLiteral("New Style") : QStringLiteral("Edit Style"));
  SetHelpTopic(kEditStyleHelpTopic);
  name_->setObjectName("NameEdt");
  basedOn_->setObjectName("BasedOnCmbBx");
  next_->setObjectName("NextCmbBx");
  hotKey_->setObjectName("HotKey");
  description_->setObjectName("Desc2Lbl");

  const TStyleList& list = visit_.Styles();
  const int margin = ScaleByUIFont(9);
  const int width = ScaleByUIFont(324);
  const int labelWidth = ScaleByUIFont(130);
  const int rowHeight = ScaleByUIFont(22);
  const int fieldWidth = width - 2 * margin - labelWidth;
  int y = margin;
  const auto row = [&](const char* text, QWidget* control) {
    auto* label = new QLabel(QString::fromUtf8(text), this);
    label->setBuddy(control);
    label->setGeometry(margin, y, labelWidth, rowHeight);
    control->setGeometry(margin + labelWidth, y, fieldWidth, rowHeight);
    y += rowHeight + ScaleByUIFont(6);
  };
  row("&Name:", name_);
  row("&Based on style:", basedOn_);
  row("Ne&xt paragraph style:", next_);
  row("&Hot key:", hotKey_);

  // The base may be any style but the style itself and its descendants.
  std::vector<int> excluded = list.GetDerived(ownIndex_, true);
  // Basing a style on itself or on one derived from it would close a loop in the chain of bases.
  excluded.push_back(ownIndex_);
  basedOn_->addItem(QStringLiteral("(None)"), -1);
  for (const TStyleRow& entry : StyleRows(list, false)) {
    const int index = entry.index;
    // The style's own row takes its caption from the copy, since the list still holds the unedited
    // style.
    next_->addItem(
        EditStyleText(index == ownIndex_ ? StyleCaption(style_) : StyleCaption(list[index])),
        index);
    if (std::find(excluded.begin(), excluded.end(), index) == excluded.end())
      basedOn_->addItem(EditStyleText(StyleCaption(list[index])), index);
  }
  basedOn_->setEnabled(ownIndex_ != 0);
  name_->setEnabled(style_.identifier < 0);
  name_->setMaxLength(kMaxStyleNameLength + 1);

  auto* format = new QLabel(QStringLiteral("Format"), this);
  QFont bold = format->font();
  bold.setBold(true);
  format->setFont(bold);
  format->setGeometry(margin, y, width - 2 * margin, rowHeight);
  y += rowHeight;
  const int buttonWidth = (width - 2 * margin - 2 * ScaleByUIFont(6)) / 3;
  const int buttonHeight = ScaleByUIFont(24);
  const struct {
    const char* caption;
    void (TEditStyleForm::*edit)();
  } buttons[] = {
      {"&Font...", &TEditStyleForm::EditFont},
      {"&Paragraph...", &TEditStyleForm::EditParagraph},
      {"&Tabs...", &TEditStyleForm::EditTabs},
      {"&List...", &TEditStyleForm::EditList},
      {"B&orders &&\nShading...", &TEditStyleForm::EditBorders},
  };
  const char* names[] = {"FntBtn", "ParBtn", "TabBtn", "ListBtn", "BorderBtn"};
  for (int k = 0; k < 5; ++k) {
    auto* button = new QPushButton(QString::fromUtf8(buttons[k].caption), this);
    button->setObjectName(names[k]);
    const int column = k % 3;
    const int line = k / 3;
    const bool twoLines = k == 4;
    button->setGeometry(margin + column * (buttonWidth + ScaleByUIFont(6)),
                        y + line * (buttonHeight + ScaleByUIFont(6)), buttonWidth,
                        twoLines ? buttonHeight + ScaleByUIFont(12) : buttonHeight);
    // The member pointer is copied because the `buttons` table is gone by the time a click
    // arrives.
    const auto edit = buttons[k].edit;
    connect(button, &QPushButton::clicked, this, [this, edit] { (this->*edit)(); });
    if (k == 3) listBtn_ = button;
  }
  y += 2 * (buttonHeight + ScaleByUIFont(6)) + ScaleByUIFont(12);
  auto* heading = new QLabel(QStringLiteral("Description"), this);
  heading->setFont(bold);
  heading->setGeometry(margin, y, width - 2 * margin, rowHeight);
  y += rowHeight;
  description_->setWordWrap(true);
  description_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  description_->setGeometry(margin, y, ScaleByUIFont(306), ScaleByUIFont(138));
  y += ScaleByUIFont(138);
  const TDlgButtons& dialogButtons = Buttons();
  setFixedSize(width, y + dialogButtons.buttonHeight + 2 * dialogButtons.bottomMargin);

  // textEdited and activated come from the user alone, so the setText and setCurrentIndex calls in
  // Fill do not lead back here.
  connect(name_, &QLineEdit::textEdited, this, [this] { Changed(name_); });
  connect(basedOn_, &QComboBox::activated, this, [this] { Changed(basedOn_); });
  connect(next_, &QComboBox::activated, this, [this] { Changed(next_); });
  hotKey_->onChange = [this] { Changed(hotKey_); };
  Fill();
  (name_->isEnabled() ? static_cast<QWidget*>(name_) : basedOn_)->setFocus();
}

void TEditStyleForm::Fill() {
  // While this is false Changed ignores whatever the controls report, so loading them cannot write
  // back into the style.
  live_ = false;
  name_->setText(EditStyleText(StyleCaption(style_)));
  SelectEntryOf(*basedOn_, style_.basedOn);
  // A negative next style is shown as the style itself, without storing that in the copy.
  SelectEntryOf(*next_, style_.nextStyle < 0 ? ownIndex_ : style_.nextStyle);
  hotKey_->SetKey(static_cast<THotKey>(style_.hotKey));
  description_->setText(QString::fromStdString(style_.Describe(true, OptionsStyleDescription())));
  live_ = true;
}

void TEditStyleForm::Changed(QObject* sender) {
  if (!live_) return;
  if (sender == name_) {
    const std::u16string text = name_->text().toStdU16String();
    style_.name = text;
    style_.displayName = text;
    // Fill does not rebuild the entries, so the style's own row in the next style box is renamed
    // here as the user types.
    const int own = next_->findData(ownIndex_);
    if (own >= 0) next_->setItemText(own, name_->text());
  } else if (sender == basedOn_) {
    style_.basedOn = basedOn_->currentData().toInt();
  } else if (sender == next_) {
    style_.nextStyle = next_->currentData().toInt();
  } else if (sender == hotKey_) {
    style_.hotKey = static_cast<std::int32_t>(hotKey_->Key());
  }
  // setText in Fill moves the cursor to the end; without putting it back, typing in the middle of
  // a name would jump there after each letter.
  const int cursor = name_->cursorPosition();
  Fill();
  name_->setCursorPosition(cursor);
}

void TEditStyleForm::EditFont() {
  if (!ExecFontFormatDialog(style_.charFormat, 1, kStyleFontHelpTopic)) return;
  // The language is cleared after each accepted font edit, whatever the dialog left in that slot.
  style_.charFormat[kCharLanguage] = kUndefined;
  Fill();
}

void TEditStyleForm::EditParagraph() {
  // The dialog must not show the style as a paragraph attribute.
  SetAttr(style_.parFormat, kParStyle, kUndefined);
  const std::uint8_t flags = HasOutlineLevel(style_)
                                 ? kParDialogUndefinedAllowed | kParDialogFixedOutline
                                 : kParDialogUndefinedAllowed;
  // The result is not tested: the style attribute cleared above must be put back after Cancel as
  // well as after OK.
  ExecParFormatDialog(style_.parFormat, flags, kStyleParagraphHelpTopic);
  SetAttr(style_.parFormat, kParStyle, ownIndex_);
  Fill();
}

void TEditStyleForm::EditTabs() {
  std::int32_t defaultWidth = 0;
  std::int32_t table = GetAttr(style_.parFormat, kParTabTable);
  if (!IsDefined(table)) table = 0;
  if (!ExecTabsDialog(defaultWidth, table, kUndefined)) return;
  // The attribute is cleared first, so that a table of 0 leaves it undefined instead of storing 0.
  // `defaultWidth` only satisfies the dialog's signature and is dropped.
  SetAttr(style_.parFormat, kParTabTable, kUndefined);
  if (table != 0) SetAttr(style_.parFormat, kParTabTable, table);
  Fill();
}

void TEditStyleForm::EditList() {
  TDoc& document = visit_.Document();
  TListFormatRequest request;
  request.document = &document;
  request.caption = "List";
  request.flags = kListDialogGallery | kListDialogNoList;
  request.previewStyle = ownIndex_;
  const std::int32_t ref = GetAttr(style_.parFormat, kParList);
  // Both an undefined reference and 0 open the dialog with no list selected.
  request.list = IsDefined(ref) && ref > 0 ? ObjectFromRef<TAutoList>(ref) : nullptr;
  request.level = EditStyleListLevel(style_);
  if (!UserInterface().ShowListFormatDialog(request)) return;
  TAutoList* chosen = request.list;
  if (request.created) {
    // The raw pointer is taken before the move; the visit then owns the list and keeps the pointer
    // valid for the reference stored below.
    chosen = request.created.get();
    visit_.NewLists().push_back(std::move(request.created));
  } else if (chosen && std::none_of(document.ListDefs.begin(), document.ListDefs.end(),
                                    [&](const auto& own) { return own.get() == chosen; })) {
    // A list that is not among the document's own, compared by address, is copied, and the visit
    // owns the copy; the style refers to that copy and not to the list picked.
    auto copy = NewAutoListFrom(*chosen);
    chosen = copy.get();
    visit_.NewLists().push_back(std::move(copy));
  }
  if (chosen) {
    SetAttr(style_.parFormat, kParList, static_cast<std::int32_t>(chosen->Ref()));
    SetAttr(style_.parFormat, kParListLevel,
            std::clamp<std::int32_t>(request.level, 0, kListLevelCount - 1));
  } else {
    // Choosing no list is stored as an explicit 0, not as undefined, while the level goes back to
    // undefined.
    SetAttr(style_.parFormat, kParList, 0);
    SetAttr(style_.parFormat, kParListLevel, kUndefined);
  }
  Fill();
}

void TEditStyleForm::EditBorders() {
  std::int32_t borders = GetAttr(style_.parFormat, kParBorderSet);
  std::int32_t shading = GetAttr(style_.parFormat, kParShading);
  if (!ExecBorderDialog(borders, shading, 1)) return;
  SetAttr(style_.parFormat, kParBorderSet, borders);
  SetAttr(style_.parFormat, kParShading, shading);
  Fill();
}

void TEditStyleForm::RevertHotKey() {
  // The key goes back to the one the style had when the form opened, not to the last one typed, in
  // both the box and the copy.
  hotKey_->SetKey(openingKey_);
  hotKey_->setFocus();
  style_.hotKey = static_cast<std::int32_t>(openingKey_);
  Fill();
}

void TEditStyleForm::CheckInput(QObject* sender) {
  TStdDlgForm::CheckInput(sender);
  if (ModalResult() != kModalOK) return;
  // OK is withdrawn until both checks pass, so each early return leaves the form without a result.
  SetModalResult(kModalNone);
  const TStyleList& list = visit_.Styles();
  const std::u16string name = name_->text().toStdU16String();
  // The name comes first because the key check may add a pending release, which would be premature
  // while the name is still refused.
  if (!CheckStyleName(list, ownIndex_, name)) {
    name_->setFocus();
    return;
  }
  const THotKey key = hotKey_->Key();
  if (!CheckStyleHotKey(list, ownIndex_, StyleCaption(style_), key, visit_.PendingKeys())) {
    RevertHotKey();
    return;
  }
  style_.hotKey = static_cast<std::int32_t>(key);
  // With the name field disabled, `name` and `displayName` keep their own values; the field shows
  // only the caption, which need not equal both.
  if (name_->isEnabled()) {
    style_.name = name;
    style_.displayName = name;
  }
  SetModalResult(kModalOK);
}

bool ExecEditStyleDialog(TStyleListVisit& visit, int index, bool isNew) {
  TStyleList& list = visit.Styles();
  Check(index >= 0 && index < list.Count(), "no such style to edit");
  // The copy stays outside the list, so the list's style is untouched until Assign.
  std::unique_ptr<TStyle> copy = list.NewStyle(&list[index]);
  // The List dialog may edit the document's lists in place and make new ones.
  std::vector<std::unique_ptr<TAutoList>> savedLists = CopyAutoLists(visit.Document());
  // Whatever lies past these two sizes was added by this dialog. If there were 2 new lists before
  // and 3 after, resize(2) destroys just the last one and keeps those of earlier edits.
  const std::size_t newLists = visit.NewLists().size();
  const std::size_t pendingKeys = visit.PendingKeys().size();
  TEditStyleForm form(visit, *copy, index, isNew);
  if (form.exec() != kModalOK) {
    RestoreAutoLists(visit.Document(), std::move(savedLists));
    visit.NewLists().resize(newLists);
    visit.PendingKeys().resize(pendingKeys);
    return false;
  }
  list[index].Assign(*copy);
  return true;
}

}  // namespace qm
