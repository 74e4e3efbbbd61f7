// The Tabs and Tab position dialogs and the Tabs command's visit.
#include "dialogs/TabsDialog.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include <utility>

#include "core/AttrAccess.h"
#include "core/ProgramState.h"
#include "core/TextLocalization.h"
#include "core/UserInterface.h"
#include "dialogs/ParagraphControls.h"
#include "document/Document.h"
#include "editing/CommandDispatcher.h"
#include "layout/SelectionFormats.h"
#include "layout/StoryRanges.h"
#include "ui/dialogs/ValueEdit.h"

namespace qm {
namespace {

constexpr std::uint32_t kHelpTabsDialog = 11000;
// Twips are 1/1440 inch, so the typed positions run from 15 twips (0.75 pt) to 31680 twips (22
// inches).
constexpr std::int32_t kMinTabTwips = 15;
constexpr std::int32_t kMaxTabTwips = 31680;

// The box keeps its range in the user's unit, so both limits are converted before they are set.
// The default width and the stop position share this range.
void SetTabRange(TValEdit& edit) {
  edit.minimum = UserUnitsOf(kMinTabTwips);
  edit.maximum = UserUnitsOf(kMaxTabTwips);
}

// The order matters: a caption's index, offset by the group's first id, becomes its button's id,
// and the name arrays below run parallel. Reordering one array alone would pair captions with the
// wrong alignment or leader.
constexpr const char* kAlignmentCaptions[] = {"&left", "&center", "&right", "d&ecimal", "&bar"};
constexpr const char* kLeaderCaptions[] = {"&1 none", "&2 ..........", "&3 ----------", "&4 _____"};
constexpr const char* kAlignmentNames[] = {"LeftAlignRadBtn", "CenterAlignRadBtn",
                                           "RightAlignRadBtn", "DecimalAlignRadBtn",
                                           "BarAlignRadBtn"};
constexpr const char* kLeaderNames[] = {"NoneLeaderRadBtn", "DotsLeaderRadBtn",
                                        "HyphenLeaderRadBtn", "UlineLeaderRadBtn"};

}  // namespace

TEditTabsForm::TEditTabsForm(std::int32_t defaultWidth, TTabTable stops, std::int32_t select,
                             QWidget* parent)
    : TStdDlgForm(parent),
      list_(std::move(stops)),
      stopList_(new QListWidget(this)),
      alignments_(new QButtonGroup(this)),
      leaders_(new QButtonGroup(this)) {
  setWindowTitle(QStringLiteral("Tabs"));
  SetHelpTopic(kHelpTabsDialog);
  TDialogPlacer at(*this);
  at.Label("&Tab positions:", 10, 10, stopList_);
  stopList_->setObjectName(QStringLiteral("TabStopLstBx"));
  stopList_->setGeometry(ScaleByUIFont(10), ScaleByUIFont(28), ScaleByUIFont(140),
                         ScaleByUIFont(150));
  // With a width of 0 the box is never created and defaultEdit_ stays null, which DefaultWidth()
  // and CheckInput() both test for.
  if (defaultWidth != 0) {
    defaultEdit_ = at.Measure<TUpDownEdit>("DefTabStopUpDnEdt", nullptr, 10, 210, 10);
    at.Label("Default tab &positions:", 10, 188, defaultEdit_);
    SetTabRange(*defaultEdit_);
    defaultEdit_->increment = 10;
    defaultEdit_->SetMeasure(defaultWidth);
  }

  // The nine buttons, each with its id in the one row of alignments, then
  // leaders.
  const auto radios = [this](QButtonGroup& group, const char* const* captions,
                             const char* const* names, int count, int x, int firstId) {
    // Row i sits at 30 + 22 * i before scaling, so the fifth alignment button lands at 118.
    // Alignments take the ids 0 to 4 and leaders start at kTabLeaderButtonBase, which lets one
    // click handler pass either kind to the list.
    for (int i = 0; i < count; ++i) {
      auto* radio = new QRadioButton(QString::fromUtf8(captions[i]), this);
      radio->setObjectName(QString::fromUtf8(names[i]));
      radio->move(ScaleByUIFont(x), ScaleByUIFont(30 + 22 * i));
      radio->adjustSize();
      group.addButton(radio, firstId + i);
    }
  };
  at.Group("Alignment", 164, 10, 120, 136);
  radios(*alignments_, kAlignmentCaptions, kAlignmentNames, 5, 174, 0);
  at.Group("Leader", 296, 10, 134, 114);
  radios(*leaders_, kLeaderCaptions, kLeaderNames, 4, 306, kTabLeaderButtonBase);
  const auto button = [this](const char* caption, const char* name, int x) {
    auto* made = new QPushButton(QString::fromUtf8(caption), this);
    made->setObjectName(QString::fromUtf8(name));
    made->setGeometry(ScaleByUIFont(x), ScaleByUIFont(156), ScaleByUIFont(80), ScaleByUIFont(22));
    return made;
  };
  QPushButton* add = button("&Add...", "AddTabStopBtn", 164);
  modifyBtn_ = button("&Modify...", "EditTabStopBtn", 256);
  deleteBtn_ = button("&Delete", "DelTabStopBtn", 348);
  connect(add, &QPushButton::clicked, this, [this] { AddStop(); });
  connect(modifyBtn_, &QPushButton::clicked, this, [this] { ModifyStop(); });
  connect(deleteBtn_, &QPushButton::clicked, this, [this] { DeleteStop(); });
  connect(stopList_, &QListWidget::itemDoubleClicked, this, [this] { ModifyStop(); });
  // Clearing and refilling the widget also changes its current row. filling_ keeps those changes
  // from overwriting the selection held in list_, and a negative row means that no item is
  // current.
  connect(stopList_, &QListWidget::currentRowChanged, this, [this](int row) {
    if (filling_ || row < 0) return;
    list_.Select(row);
    ShowSelected();
  });
  // idClicked comes from clicks and not from setChecked(), so ShowSelected() can set the buttons
  // without feeding back into list_.Click().
  for (QButtonGroup* group : {alignments_, leaders_}) {
    connect(group, &QButtonGroup::idClicked, this, [this](int id) {
      list_.Click(id);
      ShowSelected();
    });
  }

  setFixedSize(ScaleByUIFont(440), ScaleByUIFont(282));
  Buttons().buttonSet = TDlgButtons::kSetOK | TDlgButtons::kSetCancel;
  Buttons().ScaleAndBuild();
  Fill();
  // The first Fill() shows the list with its initial selection; a requested stop needs a second
  // one to move the highlight and the buttons to it.
  if (select != kUndefined) {
    list_.Select(select);
    Fill();
  }
}

std::int32_t TEditTabsForm::DefaultWidth() const {
  return defaultEdit_ ? defaultEdit_->GetMeasure() : 0;
}

// Rebuilds the widget from list_, which holds the real state. Rows follow the order of Stops(), so
// a row number is also a stop's index. The row handler is muted meanwhile, hence the explicit
// ShowSelected() at the end.
void TEditTabsForm::Fill() {
  filling_ = true;
  stopList_->clear();
  for (const TPackedTab stop : list_.Stops()) {
    stopList_->addItem(QString::fromStdString(MeasureText(TabPosition(stop))));
  }
  stopList_->setCurrentRow(list_.Selected());
  filling_ = false;
  ShowSelected();
}

void TEditTabsForm::ShowSelected() {
  const TTabButtonsView view = list_.Buttons();
  // Unchecking every button of a group needs it non-exclusive for a moment.
  const auto check = [](QButtonGroup& group, int id) {
    group.setExclusive(false);
    for (QAbstractButton* button : group.buttons()) button->setChecked(group.id(button) == id);
    group.setExclusive(true);
  };
  // No button has the id -1, so passing it leaves the whole group unchecked. A leader of 1 checks
  // the button kTabLeaderButtonBase + 1.
  check(*alignments_, view.enabled ? view.alignment : -1);
  check(*leaders_, view.leader < 0 ? -1 : kTabLeaderButtonBase + view.leader);
  for (QAbstractButton* button : alignments_->buttons()) button->setEnabled(view.enabled);
  for (QAbstractButton* button : leaders_->buttons()) button->setEnabled(view.leadersEnabled);
  modifyBtn_->setEnabled(view.enabled);
  deleteBtn_->setEnabled(view.enabled);
}

// A full list is refused before the position is asked for, so the user doesn't type one in vain.
void TEditTabsForm::AddStop() {
  if (list_.Full()) {
    UserInterface().MessageBox(UiText(kTxtTooManyTabStops), TMsgKind::kInformation, kBtnOK);
    return;
  }
  std::int32_t stop = kUndefined;
  if (!ExecEditTabStopDialog(stop)) return;
  // Only the position is taken from the result; the alignment and leader packed with it are
  // dropped.
  list_.Add(TabPosition(static_cast<TPackedTab>(stop)));
  Fill();
}

void TEditTabsForm::ModifyStop() {
  // A double click gets here without going through the Modify button, so its disabled state is not
  // enough to rule out a missing selection.
  if (list_.Selected() < 0) return;
  auto stop = static_cast<std::int32_t>(list_.Stops()[static_cast<std::size_t>(list_.Selected())]);
  if (!ExecEditTabStopDialog(stop)) return;
  // The dialog returns a left stop without leader, so only its position is handed on, not the
  // whole packed value.
  list_.Move(TabPosition(static_cast<TPackedTab>(stop)));
  Fill();
}

void TEditTabsForm::DeleteStop() {
  list_.Delete();
  Fill();
}

void TEditTabsForm::CheckInput(QObject* sender) {
  TStdDlgForm::CheckInput(sender);
  // The base class goes first, as the result is examined after it. Resetting it to kModalNone
  // withdraws the OK when the width fails validation; other results skip the check.
  if (ModalResult() == kModalOK && defaultEdit_ && !defaultEdit_->Validate()) {
    SetModalResult(kModalNone);
  }
}

TEditTabStopForm::TEditTabStopForm(std::int32_t position, QWidget* parent) : TStdDlgForm(parent) {
  setWindowTitle(QStringLiteral("Tab position"));
  TDialogPlacer at(*this);
  edit_ = at.Measure<TValEdit>("Edt", "&Tab position:", 10, 14, 100);
  SetTabRange(*edit_);
  // kUndefined is a marker, not a measure, so it must not reach SetMeasure().
  if (position == kUndefined) {
    edit_->SetAuto(true);
  } else {
    edit_->SetMeasure(position);
  }
  setFixedSize(ScaleByUIFont(260), ScaleByUIFont(84));
  Buttons().buttonSet = TDlgButtons::kSetOK | TDlgButtons::kSetCancel;
  Buttons().ScaleAndBuild();
  // With the text focused and selected, typing replaces the old position at once.
  edit_->setFocus();
  edit_->selectAll();
}

std::int32_t TEditTabStopForm::Position() const { return edit_->GetMeasure(); }

void TEditTabStopForm::CheckInput(QObject* sender) {
  TStdDlgForm::CheckInput(sender);
  if (ModalResult() == kModalOK && !edit_->Validate()) SetModalResult(kModalNone);
}

bool ExecTabsDialog(std::int32_t& defaultWidth, std::int32_t& tableIndex, std::int32_t select) {
  TTabManager& tabs = SharedTabManager();
  TTabTable stops;
  // Index 0 and indexes outside the shared tables start with an empty list: with a Count() of 3,
  // only 1 and 2 are looked up.
  if (tableIndex > 0 && tableIndex < tabs.Count()) stops = tabs.Table(tableIndex);
  TEditTabsForm form(defaultWidth, std::move(stops), select);
  if (form.exec() != kModalOK) return false;
  // Both references are written only after OK, so Cancel leaves the caller's values alone. A width
  // of 0 had no box and stays 0.
  if (defaultWidth != 0) defaultWidth = form.DefaultWidth();
  tableIndex = tabs.Share(form.List().Stops());
  return true;
}

bool ExecEditTabStopDialog(std::int32_t& stop) {
  TEditTabStopForm form(stop == kUndefined ? kUndefined
                                           : TabPosition(static_cast<TPackedTab>(stop)));
  if (form.exec() != kModalOK) return false;
  // Whatever alignment and leader the incoming stop had are replaced here, so a caller that wants
  // to keep them must use the position alone.
  stop = static_cast<std::int32_t>(PackTabStop(form.Position(), kTabLeft, kLeaderNone));
  return true;
}

void TabsVisit(TDoc& document, std::int32_t select) {
  const TPooledFragment paragraphs = SelectionOrCaretPar(document);
  const TParFormat current = ParFormatOfFragment(document, *paragraphs);
  std::int32_t width = document.DefaultTabWidth;
  // Paragraphs without a tab table attribute give 0, which opens the dialog with an empty list.
  std::int32_t table = GetAttrOr(current, kParTabTable, 0);
  if (!ExecTabsDialog(width, table, select)) return;
  // The table index itself travels in the pointer argument, widened through intptr_t; the
  // command's handler must cast it back and never dereference it.
  PerformEx(document, dcFormatTabs, reinterpret_cast<void*>(static_cast<std::intptr_t>(table)),
            width);
}

}  // namespace qm
