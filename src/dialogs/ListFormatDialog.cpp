/*
 * Runs the list-format dialog: record_ holds the list being worked on, the panels write into it
 * and the previews draw from it. Most edits pass through Change, which lowers filled_ while the
 * edit runs and then refills the controls with FillControls or merely repaints. The same flag
 * keeps handlers quiet while FillControls sets the controls. Gallery buttons and double clicks go
 * through RunGalleryCommand, and what they change in the gallery takes effect at once. The edited
 * list reaches the caller only through Answer, which ExecListFormatDialog calls after OK.
 */
#include "dialogs/ListFormatDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QScrollBar>
#include <QTabBar>
#include <QToolButton>

#include <algorithm>

#include "core/AttrAccess.h"
#include "core/Fonts.h"
#include "core/Styles.h"
#include "core/TextLocalization.h"
#include "core/UserInterface.h"
#include "core/settings/ConfigMan.h"
#include "core/text/NumberText.h"
#include "core/text/Unicode.h"
#include "dialogs/BulletPictureSizeDialog.h"
#include "dialogs/FontDialog.h"
#include "dialogs/LevelTextEdit.h"
#include "dialogs/ListFormatDialogBoxes.h"
#include "document/Document.h"
#include "document/ListNumbering.h"
#include "document/NumberFormats.h"
#include "document/ObjectRefs.h"
#include "document/Paragraph.h"
#include "editing/InsertDelete.h"
#include "editing/StyleListFormat.h"
#include "platform/gui/QtCanvas.h"
#include "formats/rtf/RtfReader.h"
#include "resources/ListGalleryResource.h"
#include "resources/UiTexts.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/InsertCommands.h"
#include "ui/commands/ListGallery.h"
#include "ui/commands/SymbolPicker.h"
#include "ui/dialogs/QtUserInterface.h"
#include "ui/dialogs/ValueEdit.h"
#include "ui/toolbars/ToolbarGlyphs.h"
#include "ui/windows/ScreenUnits.h"

namespace qm {

namespace {

constexpr std::uint32_t kListFormHelpTopic = 15010;
constexpr std::int32_t kLevelFontHelpTopic = 9000;
// Undefined attributes allowed, highlight box disabled.
constexpr std::uint32_t kLevelFontDialogFlags = 5;
// Picture bullets are looked for among GIF images first, the open-picture
// dialog's fifth filter.
constexpr std::int32_t kBulletPictureFilter = 5;
// The kind of a chosen bullet picture: found from its file.
constexpr std::int32_t kBulletPictureKind = -1;
// The informative message after a style was associated with a list.
constexpr int kAssociatedMessage = 29;
// The gallery's level templates in the built-in gallery.
constexpr std::int32_t kBulletTemplatesListId = 65552;
constexpr std::int32_t kNumberTemplatesListId = 65551;
// Cells that fit side by side: FillCells gives each a quarter of the list's inner width, and
// further cells are reached by scrolling sideways.
constexpr int kGalleryColumns = 4;
// The "Full preview" button's distance from a cut-off preview's bottom-right
// corner.
constexpr int kFullPreviewButtonInset = 32;
constexpr int kCellHeight = 170;

// The ids look up captions and glyphs and form the buttons' object names, such as "Cmd9500".
// kCmdAssociate and kCmdDissociate must stay consecutive, because BuildLowerHalf takes a button's
// row from its distance to kCmdAssociate.
enum TListDialogCommand : std::int32_t {
  kCmdAddToGallery = 9500,
  kCmdLoadEntry = 9501,
  kCmdNewEntry = 9502,
  kCmdEditEntry = 9503,
  kCmdDeleteEntry = 9504,
  kCmdMoveLeft = 9505,
  kCmdMoveRight = 9506,
  kCmdSetDefault = 9507,
  kCmdRestoreGallery = 9508,
  kCmdAssociate = 9520,
  kCmdDissociate = 9521,
};

// FillControls picks these by position, so the order is fixed: 0 for no list, 1 for a mixed
// selection, 2 for a style when no other style controls a list, 3 for a style when there are such
// lists to associate with.
const char* const kNoListTexts[] = {
    "The current specification is \"no list\".\n\n\nIf desired, you can define a list format "
    "manually.\nPlease, click the relevant tab above.\n\n\nYou can also load a preset list format "
    "from the Quilmere List Gallery below.",
    "The document selection contains multiple lists or a mix of lists\nand unlisted text.\n\n\nIf "
    "desired, you can define a list format manually.\nPlease, click the relevant tab above.\n\n\n"
    "You can also load a preset list format from the Quilmere List Gallery below.",
    "This style currently has no list-formatting properties.\n\nList-formatting properties can be "
    "specified for this style in two ways:\n\n\n1) Click the relevant tab above and specify the "
    "desired properties manually.\n\n\n2) Load a preset list format from the Quilmere List Gallery "
    "below.",
    "This style currently has no list-formatting properties.\nList-formatting properties can be "
    "specified for this style in three ways:\n\n1) Click the relevant tab above and specify the "
    "desired properties manually.\n\n2) Load a preset list format from the Quilmere List Gallery "
    "below.\n\n3) Choose a list format from the \"Style-controlled list formats\" available below "
    "and associate it with the current style. From now on, the list-formatting properties of the "
    "current style will automatically be used in combination with those of any other style(s) "
    "already associated with the chosen list format.",
};

// The length is passed along because a string view need not end in a zero.
QString ListFormQString(std::u16string_view text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// The value is matched against the items' data, not their position. A value that no item carries
// gives index -1, which leaves the box without a choice.
void SetComboObject(QComboBox& box, std::int32_t value) {
  const int index = box.findData(value);
  box.setCurrentIndex(index);
}

// Paints "Level n" on the level's colour, as the level-text editor shows
// that level's number.
class TLevelItemDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    painter->fillRect(option.rect, platform::ToQColor(LevelPlaceholderColour(index.row())));
    QStyleOptionViewItem shown = option;
    // The colour is already on the rectangle, so the base class gets a copy of the option without
    // a background brush and draws just the text over it. The text is fixed to black because the
    // level colours do not follow the user's palette.
    shown.backgroundBrush = Qt::NoBrush;
    shown.palette.setColor(QPalette::Text, Qt::black);
    QStyledItemDelegate::paint(painter, shown, index);
  }
};

// Only a single range whose two ends coincide, a bare caret, counts as empty; several ranges count
// as a selection even if each of them is a caret.
bool SelectionIsEmpty(const TDoc& document) {
  if (document.Selection.Count() != 1) return false;
  const TDocRange& range = document.Selection.Range(0);
  return range.start.paragraph == range.end.paragraph && range.start.offset == range.end.offset;
}

// Both end paragraphs count, however little of them is covered: a range from the middle of
// paragraph 3 to the start of paragraph 5 selects 3, 4 and 5, and a caret selects its own
// paragraph.
bool ParagraphSelected(const TDoc& document, std::int32_t paragraph) {
  return std::ranges::any_of(document.Selection.Ranges(), [&](const TDocRange& range) {
    return paragraph >= range.start.paragraph && paragraph <= range.end.paragraph;
  });
}

// Every paragraph of the list lies in the selection.
bool ListInsideSelection(TDoc& document, const TAutoList& list) {
  const auto ref = static_cast<std::int32_t>(list.Ref());
  for (std::int32_t p = 0; p < document.ParCount(); ++p) {
    if (GetAttr(document.Par(p).format, kParList) == ref && !ParagraphSelected(document, p))
      return false;
  }
  // Also the answer when no paragraph uses the list.
  return true;
}

// Draws each gallery cell through its form.
class TListCellDelegate final : public QStyledItemDelegate {
 public:
  TListCellDelegate(std::function<void(QPainter&, const QRect&, int, bool)> paint, QObject* parent)
      : QStyledItemDelegate(parent), paint_(std::move(paint)) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    // The row doubles as the index into the form's cellLists_ and cellMetrics_, so items must be
    // added in the order of those vectors.
    paint_(*painter, option.rect, index.row(), (option.state & QStyle::State_Selected) != 0);
  }

 private:
  std::function<void(QPainter&, const QRect&, int, bool)> paint_;
};

QToolButton* ListCommandButton(QWidget* parent, std::int32_t command) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QStringLiteral("Cmd%1").arg(command));
  const QString caption = QString::fromStdString(GetCommandManager().GetCaption(command));
  const QImage glyph = CommandGlyphBitmap(command);
  if (glyph.isNull()) {
    // Without a glyph the caption's first word names the button.
    button->setText(caption.section(QLatin1Char(' '), 0, 0));
  } else {
    button->setIcon(QPixmap::fromImage(glyph));
  }
  // The tooltip keeps the full caption even when the button shows one word of it. BuildLowerHalf
  // reads it back from here to label the add button and to fill in the style name.
  button->setToolTip(caption);
  return button;
}

// One of the dialog's previews as a list whose cut-off items open in full.
class TListFormPreviews final : public IListManager {
 public:
  using THit = std::function<std::optional<TListPreviewHit>(QPoint)>;
  using TPaint = std::function<void(QPainter&, const TListPreviewHit&)>;
  // The control is borrowed, while the two callbacks are owned. One tells whether the item under a
  // point was cut off, and the other draws that item in full.
  TListFormPreviews(QWidget& control, THit hit, TPaint paint)
      : control_(&control), hit_(std::move(hit)), paint_(std::move(paint)) {}
  QWidget* ListControl() override { return control_; }
  std::optional<TListPreviewHit> CutOffItemAt(QPoint at) override { return hit_(at); }
  void PaintItem(QPainter& painter, const TListPreviewHit& item) override { paint_(painter, item); }

 private:
  QWidget* control_;
  THit hit_;
  TPaint paint_;
};

std::string StyleDisplayName(const TStyle& style) {
  return Utf16ToUtf8(style.displayName.empty() ? style.name : style.displayName);
}

// Looks at the styles' own paragraph formats, not at the paragraphs. BuildApplyBox uses the answer
// to decide whether the whole list may be changed.
bool AnyStyleUsesList(const TDoc& document, const TAutoList& list) {
  const auto ref = static_cast<std::int32_t>(list.Ref());
  for (int i = 0; i < document.Styles.Count(); ++i) {
    if (GetAttr(document.Styles[i].parFormat, kParList) == ref) return true;
  }
  return false;
}

}  // namespace

// The request must carry a document, and the defaults must hold a list for each kind and both
// level templates, since they are dereferenced here. The order of the body matters: the style
// lists are gathered before BuildLowerHalf decides on a second tab, the controls exist before
// FillControls runs, and the cells exist before RegisterFullPreviews looks for them. A mixed
// request is passed on without its list, and a negative level becomes 0.
TListForm::TListForm(TListFormatRequest& request, const TListDialogDefaults& defaults,
                     QWidget* parent)
    : TStdDlgForm(parent),
      document_(*request.document),
      flags_(request.flags),
      openingLevel_(std::max(0, request.level)),
      record_(request.mixed ? nullptr : request.list, request.mixed, std::max(0, request.level),
              {defaults.kinds[0].get(), defaults.kinds[1].get(), defaults.kinds[2].get()},
              *defaults.bulletLevels, *defaults.numberLevels) {
  // With no list to change there is no list to change as a whole.
  if (!request.list || request.mixed) flags_ &= ~static_cast<std::uint32_t>(kListDialogAskScope);
  setWindowTitle(QString::fromStdString(request.caption));
  SetHelpTopic(kListFormHelpTopic);
  previewOptions_.list = request.mixed ? nullptr : request.list;
  // An index outside the style list means that no style is being edited: the preview options keep
  // their own style settings, and no style-controlled lists are gathered.
  if (request.previewStyle >= 0 && request.previewStyle < document_.Styles.Count()) {
    previewOptions_.styles = &document_.Styles;
    previewOptions_.styleIndex = request.previewStyle;
    styleName_ = StyleDisplayName(document_.Styles[request.previewStyle]);
    // The lists the other styles control, each once.
    for (int i = 0; i < document_.Styles.Count(); ++i) {
      if (i == request.previewStyle) continue;
      const std::int32_t ref = GetAttr(document_.Styles[i].parFormat, kParList);
      auto* list = ref > 0 ? ObjectFromRef<TAutoList>(ref) : nullptr;
      // Several styles may refer to one list, one for each of its levels for instance, so a list
      // already gathered is skipped.
      if (list && std::ranges::find(styleLists_, list) == styleLists_.end())
        styleLists_.push_back(list);
    }
    // When another style already uses the list, the edited style shares it. Answer then changes
    // that list in place instead of creating a new one.
    if (request.list && std::ranges::find(styleLists_, request.list) != styleLists_.end())
      associated_ = request.list;
  }

  const int margin = ScaleByUIFont(10);
  auto* previewLabel = new QLabel(QStringLiteral("Preview:"), this);
  previewLabel->setGeometry(margin, margin, ScaleByUIFont(120), ScaleByUIFont(18));
  preview_ = new TListPreviewBox(this);
  preview_->setObjectName(QStringLiteral("PreviewPntBx"));
  preview_->setGeometry(margin, margin + ScaleByUIFont(20), ScaleByUIFont(120),
                        ScaleByUIFont(170));
  // Each paint records in previewMetrics_ whether the drawing was cut off, which is what CutOffHit
  // later goes by.
  preview_->paint = [this](QPainter& painter, const QRect& inside) {
    PaintPreview(painter, inside, false, &previewMetrics_);
  };

  const int areaLeft = preview_->geometry().right() + margin;
  const int areaWidth = ScaleByUIFont(584) - areaLeft - margin;
  kindTabs_ = new QTabBar(this);
  kindTabs_->setObjectName(QStringLiteral("TabCtrl1"));
  kindTabs_->setDrawBase(true);
  kindTabs_->setExpanding(false);
  const int givenKind = record_.CurrentKind();
  const char* const kindCaptions[] = {"   Simple bulleted   ", "   Simple numbered   ",
                                      "      Outline      "};
  for (int kind = 0; kind < 3; ++kind) {
    // With the one-kind flag only the given list's tab is added. Without a list the kind is
    // negative and the three tabs remain, so that one can be chosen.
    if ((flags_ & kListDialogOneKind) && givenKind >= 0 && kind != givenKind) continue;
    const int tab = kindTabs_->addTab(QString::fromUtf8(kindCaptions[kind]));
    // The kind travels with the tab because the positions may differ: if only the outline tab is
    // added, it is tab 0 but carries kind 2.
    kindTabs_->setTabData(tab, kind);
  }
  kindTabs_->setGeometry(areaLeft, margin, areaWidth, kindTabs_->sizeHint().height());
  auto* area = new QWidget(this);
  area->setGeometry(areaLeft, kindTabs_->geometry().bottom() + 1, areaWidth, ScaleByUIFont(300));
  BuildLevelPanel(area);
  BuildBulletPanel(area);
  BuildNumberPanel(area);
  noListPanel_ = new QWidget(area);
  noListPanel_->setObjectName(QStringLiteral("NoListPanel"));
  noListPanel_->setGeometry(0, 0, areaWidth, area->height());
  noListText_ = new QLabel(noListPanel_);
  noListText_->setObjectName(QStringLiteral("NoListLbl"));
  noListText_->setWordWrap(true);
  noListText_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  noListText_->setGeometry(margin, margin, areaWidth - 2 * margin, area->height() - 2 * margin);

  BuildApplyBox();
  int bottom = area->geometry().bottom();
  if (flags_ & kListDialogGallery) {
    BuildLowerHalf(bottom + margin);
    bottom = cells_->geometry().bottom();
  }
  const TDlgButtons& buttons = Buttons();
  setFixedSize(ScaleByUIFont(584), bottom + margin + buttons.buttonHeight + buttons.bottomMargin);
  // The box can be placed only now, as its position is measured from the bottom of a form whose
  // height has just been settled.
  if (apply_) {
    apply_->move(margin + ScaleByUIFont(130), height() - buttons.bottomMargin -
                                                  buttons.buttonHeight);
    if (auto* label = findChild<QLabel*>(QStringLiteral("ApplyLbl")))
      label->move(margin, apply_->y());
  }

  // A click counts even on the tab already shown: without a list it starts
  // one of that kind.
  const auto chooseTab = [this](int tab) {
    // A click beside the tabs reports -1, and FillControls moves the current tab itself while
    // filled_ is down; neither is a choice of the user.
    if (!filled_ || tab < 0) return;
    Change([this, tab] { record_.ChooseKind(kindTabs_->tabData(tab).toInt()); }, true);
  };
  connect(kindTabs_, &QTabBar::tabBarClicked, this, chooseTab);
  // Switching tabs from the keyboard raises no click, so the change of tab has to be watched as
  // well.
  connect(kindTabs_, &QTabBar::currentChanged, this, chooseTab);
  FillControls();
  RegisterFullPreviews();
}

TListForm::~TListForm() = default;

QWidget& TListForm::PreviewBox() const { return *preview_; }

// Answers from the metrics of the last paint, so an area that has not been painted, or that
// fitted, gives no hit.
std::optional<TListPreviewHit> TListForm::CutOffHit(const QWidget& control, const QRect& area,
                                                    const TListPreviewMetrics& metrics,
                                                    int index) const {
  if (!metrics.truncated) return std::nullopt;
  // QRect's right() and bottom() name the last pixel inside, hence the + 1 to reach the edge. For
  // an area 100 pixels wide from x = 0 and an unscaled inset of 32, the button starts at 99 + 1 -
  // 32 = 68.
  const int inset = ScaleByUIFont(kFullPreviewButtonInset);
  return CutOffPreviewHit(control, area,
                          QPoint(area.right() + 1 - inset, area.bottom() + 1 - inset), metrics,
                          index);
}

// The registrations are given references to the managers, so both are held in members of the form.
// Must run after BuildLowerHalf, because without cells_ only the main preview is registered.
void TListForm::RegisterFullPreviews() {
  previewManager_ = std::make_unique<TListFormPreviews>(
      *preview_,
      [this](QPoint at) -> std::optional<TListPreviewHit> {
        const QRect inside = preview_->rect().adjusted(1, 1, -1, -1);
        if (!inside.contains(at)) return std::nullopt;
        return CutOffHit(*preview_, inside, previewMetrics_, 0);
      },
      [this](QPainter& painter, const TListPreviewHit& item) {
        // Drawn at the origin in the size of the popup's item. No metrics are passed, as the full
        // drawing would otherwise overwrite those of the small box and its cut-off mark would be
        // lost.
        PaintPreview(painter, QRect(QPoint(0, 0), item.item.size()), false, nullptr);
      });
  registrations_.push_back(std::make_unique<TListManagerRegistration>(*previewManager_));
  if (!cells_) return;
  cellsManager_ = std::make_unique<TListFormPreviews>(
      *cells_->viewport(),
      [this](QPoint at) -> std::optional<TListPreviewHit> {
        // A point outside the items gives row -1, which the next check turns away.
        const int cell = cells_->indexAt(at).row();
        if (cell < 0 || cell >= static_cast<int>(cellMetrics_.size())) return std::nullopt;
        // The same inset of 2 that PaintCell uses, so the hit area matches what was drawn.
        const QRect inside = cells_->visualItemRect(cells_->item(cell)).adjusted(2, 2, -2, -2);
        return CutOffHit(*cells_->viewport(), inside, cellMetrics_[static_cast<std::size_t>(cell)],
                         cell);
      },
      [this](QPainter& painter, const TListPreviewHit& item) {
        PaintCellPreview(painter, QRect(QPoint(0, 0), item.item.size()), item.index, nullptr);
      });
  registrations_.push_back(std::make_unique<TListManagerRegistration>(*cellsManager_));
}

// Builds the options anew for each paint, because the labels depend on the level, tab and
// association at that moment. A negative cell stands for the main preview; otherwise it is an
// index into cellLists_. hideLabels, which EditInNestedDialog sets, ends the work early.
TGenerateListPreviewOptions TListForm::PreviewOptions(int cell) const {
  TGenerateListPreviewOptions options = previewOptions_;
  options.styleLabels.clear();
  if (options.hideLabels) return options;
  // When no style is edited, the options name no style list and the document's own is used.
  const TStyleList& styles = options.styles ? *options.styles : document_.Styles;
  if (cell >= 0) {
    // Only the style-controlled lists have styles to name; gallery entries
    // belong to none.
    const bool styleTab = lowerTabs_ && lowerTabs_->tabData(lowerTabs_->currentIndex()).toInt() == 1;
    const TAutoList* list = CellList(cell);
    if (styleTab && list) {
      options.styleLabels = StyleLabelsOf(styles, *list);
    } else {
      options.hideLabels = true;
    }
    return options;
  }
  const TAutoList* current = record_.Current();
  // Without a list or an edited style there is nothing to name, so the labels stay empty.
  if (!current || options.styleIndex < 0 || options.styleIndex >= styles.Count()) return options;
  // The edited style at the level shown, with the styles that share the
  // list it is associated with.
  const std::u16string edited = StyleLabelName(styles[options.styleIndex]);
  // The edited style is labelled at the level shown in the dialog, which may differ from the level
  // it has in the document. A single-level list has just level 0.
  options.styleLabels.emplace_back(edited, current->IsSingleLevel() ? 0 : record_.CurrentLevel());
  if (associated_) {
    for (auto& label : StyleLabelsOf(styles, *associated_)) {
      // Already added above with its current level, so it is left out here to avoid a second
      // label.
      if (label.first != edited) options.styleLabels.push_back(std::move(label));
    }
  }
  return options;
}

void TListForm::BuildLevelPanel(QWidget* area) {
  levelPanel_ = new QWidget(area);
  levelPanel_->setGeometry(0, 0, ScaleByUIFont(100), area->height());
  auto* label = new QLabel(QStringLiteral("&Level:"), levelPanel_);
  label->setGeometry(ScaleByUIFont(8), ScaleByUIFont(8), ScaleByUIFont(80), ScaleByUIFont(18));
  levelList_ = new QListWidget(levelPanel_);
  levelList_->setObjectName(QStringLiteral("LvlLstBx"));
  label->setBuddy(levelList_);
  // The items read from 1, but the rows count from 0, and it is the row that goes to ChooseLevel.
  for (int i = 1; i <= kListLevelCount; ++i) levelList_->addItem(QString::number(i));
  levelList_->setGeometry(ScaleByUIFont(8), ScaleByUIFont(28), ScaleByUIFont(40),
                          ScaleByUIFont(170));
  auto* type = new QLabel(QStringLiteral("Level type:"), levelPanel_);
  type->setGeometry(ScaleByUIFont(8), ScaleByUIFont(206), ScaleByUIFont(90), ScaleByUIFont(18));
  bulletLevel_ = new QRadioButton(QStringLiteral("&bulleted"), levelPanel_);
  bulletLevel_->setObjectName(QStringLiteral("BulLvlRadBtn"));
  bulletLevel_->setGeometry(ScaleByUIFont(8), ScaleByUIFont(226), ScaleByUIFont(90),
                            ScaleByUIFont(20));
  numberLevel_ = new QRadioButton(QStringLiteral("&numbered"), levelPanel_);
  numberLevel_->setObjectName(QStringLiteral("NumLvlRadBtn"));
  numberLevel_->setGeometry(ScaleByUIFont(8), ScaleByUIFont(248), ScaleByUIFont(90),
                            ScaleByUIFont(20));
  // Also raised when FillControls selects the row; Change ignores that because filled_ is down.
  // The whole dialog is refilled, since another level may be of the other type and need the other
  // panel.
  connect(levelList_, &QListWidget::currentRowChanged, this, [this](int row) {
    if (row >= 0) Change([this, row] { record_.ChooseLevel(row); }, true);
  });
  // clicked comes from the user alone, not from setChecked, so showing a level's type in
  // FillControls does not set it again.
  connect(bulletLevel_, &QRadioButton::clicked, this,
          [this] { Change([this] { record_.SetLevelType(true); }, true); });
  connect(numberLevel_, &QRadioButton::clicked, this,
          [this] { Change([this] { record_.SetLevelType(false); }, true); });
}

namespace {

// A label and its control in a row of a level panel.
void ListFormRow(QWidget* panel, const char* caption, QWidget* control, int x, int y,
                 int labelWidth, int controlWidth) {
  auto* label = new QLabel(QString::fromUtf8(caption), panel);
  // The buddy makes the caption's & letter move the focus to the control.
  label->setBuddy(control);
  label->setGeometry(x, y, labelWidth, ScaleByUIFont(22));
  control->setGeometry(x + labelWidth, y, controlWidth, ScaleByUIFont(22));
}

// The item positions are the values stored in followChar: 0 for a tab, 1 for a space, 2 for
// nothing. Reordering the items would change the meaning of stored lists.
QComboBox* FollowBox(QWidget* panel, const char* name) {
  auto* box = new QComboBox(panel);
  box->setObjectName(QString::fromUtf8(name));
  for (const char* item : {"Tab", "Space", "Nothing"}) box->addItem(QString::fromUtf8(item));
  return box;
}

TUpDownEdit* IndentBox(QWidget* panel, const char* name) {
  auto* box = new TUpDownEdit(panel);
  box->setObjectName(QString::fromUtf8(name));
  box->ShowMeasureUnit();
  // A wide range comes first so that the measures set below are not cut to some narrower limit
  // before they are read back.
  box->minimum = -(1 << 30);
  box->maximum = 1 << 30;
  // The range is the twips' range in the user's unit.
  box->SetMeasure(kMaxListIndent);
  box->maximum = box->Value();
  box->SetMeasure(-kMaxListIndent);
  // The box is left holding its lowest value; the fill methods put the level's own indent in
  // later.
  box->minimum = box->Value();
  return box;
}

}  // namespace

// Lays the controls out from top to bottom with y as the running position, so a new row has to
// advance y for the rows after it. Both panels start 100 scaled units from the left, the width
// BuildLevelPanel gives its own panel, so that the levels of an outline fit beside them.
void TListForm::BuildBulletPanel(QWidget* area) {
  const int left = ScaleByUIFont(100);
  bulletPanel_ = new QWidget(area);
  bulletPanel_->setGeometry(left, 0, area->width() - left, area->height());
  auto* caption = new QLabel(QStringLiteral("Bullet:"), bulletPanel_);
  caption->setGeometry(ScaleByUIFont(8), ScaleByUIFont(8), ScaleByUIFont(80), ScaleByUIFont(18));
  bulletBox_ = new TListPreviewBox(bulletPanel_);
  bulletBox_->setObjectName(QStringLiteral("BulPntBx"));
  bulletBox_->setGeometry(ScaleByUIFont(8), ScaleByUIFont(28), ScaleByUIFont(69),
                          ScaleByUIFont(69));
  // This small box offers no full view, so no metrics are recorded for it.
  bulletBox_->paint = [this](QPainter& painter, const QRect& inside) {
    PaintPreview(painter, inside, true, nullptr);
  };
  const int buttonX = ScaleByUIFont(90);
  const int buttonWidth = ScaleByUIFont(140);
  int y = ScaleByUIFont(8);
  // Captures y by reference and moves it down by 28 after each button, so the order of the calls
  // below is the order on screen.
  const auto button = [&](const char* text, const char* name) {
    auto* made = new QPushButton(QString::fromUtf8(text), bulletPanel_);
    made->setObjectName(QString::fromUtf8(name));
    made->setGeometry(buttonX, y, buttonWidth, ScaleByUIFont(24));
    y += ScaleByUIFont(28);
    return made;
  };
  symbol_ = button("&Symbol...", "SymbolBtn");
  bulletFont_ = button("&Font Properties...", "BulFntBtn");
  picture_ = button("&Picture...", "PictureBtn");
  pictureSize_ = button("Picture Si&ze...", "BulPicSizeBtn");
  y += ScaleByUIFont(12);
  const int labelWidth = ScaleByUIFont(130);
  followBullet_ = FollowBox(bulletPanel_, "FollowBulCmbBx");
  ListFormRow(bulletPanel_, "Follo&w bullet with:", followBullet_, ScaleByUIFont(8), y, labelWidth,
              ScaleByUIFont(100));
  y += ScaleByUIFont(30);
  indentBullet_ = IndentBox(bulletPanel_, "IndentBulUpDnEdt");
  ListFormRow(bulletPanel_, "&Indent bullet at:", indentBullet_, ScaleByUIFont(8), y, labelWidth,
              ScaleByUIFont(90));
  y += ScaleByUIFont(30);
  indentText_ = IndentBox(bulletPanel_, "IndentTextUpDnEdt");
  ListFormRow(bulletPanel_, "Indent te&xt at:", indentText_, ScaleByUIFont(8), y, labelWidth,
              ScaleByUIFont(90));

  connect(symbol_, &QPushButton::clicked, this, [this] { ChooseBulletSymbol(); });
  connect(bulletFont_, &QPushButton::clicked, this, [this] { EditLevelFont(); });
  connect(picture_, &QPushButton::clicked, this, [this] { ChooseBulletPicture(); });
  connect(pictureSize_, &QPushButton::clicked, this, [this] { EditPictureSize(); });
  // activated reports choices made by the user, not setCurrentIndex, so filling the box does not
  // write to the record.
  connect(followBullet_, &QComboBox::activated, this, [this](int index) {
    Change([this, index] { record_.Edited().followChar = static_cast<std::uint8_t>(index); },
           false);
  });
  // Runs while the user types, so an incomplete value is passed over and the record keeps the last
  // valid one. Change is told not to refill, because that would rewrite the very box being typed
  // in.
  indentBullet_->onValChange = [this] {
    if (indentBullet_->IsValid())
      Change([this] { SetNumberPosition(record_.Edited(), indentBullet_->GetMeasure()); }, false);
  };
  indentText_->onValChange = [this] {
    if (indentText_->IsValid())
      Change([this] { SetTextIndent(record_.Edited(), indentText_->GetMeasure()); }, false);
  };
}

// Controls whose value decides how others look ask Change for a refill, such as the number style
// and the legal box. The rest only repaint, which keeps the caret and text of an edit as they are.
void TListForm::BuildNumberPanel(QWidget* area) {
  const int left = ScaleByUIFont(100);
  numberPanel_ = new QWidget(area);
  numberPanel_->setGeometry(left, 0, area->width() - left, area->height());
  const int x = ScaleByUIFont(8);
  const int labelWidth = ScaleByUIFont(110);
  int y = ScaleByUIFont(8);
  // The spelled-out samples follow the paragraph where the selection begins, so the selection must
  // have at least one range.
  const std::int32_t languagePar = document_.Selection.Range(0).start.paragraph;
  numberStyle_ = new QComboBox(numberPanel_);
  numberStyle_->setObjectName(QStringLiteral("NumStyleCmbBx"));
  // Each item carries its numbering style as data. SetComboObject finds the item by it, and the
  // handler reads it back, so the order of the items is free.
  numberStyle_->addItem(QStringLiteral("(None)"), kNumberingNone);
  numberStyle_->addItem(QStringLiteral("1, 2, 3, ..."), kNumberingDecimal);
  numberStyle_->addItem(QStringLiteral("I, II, III, ..."), kNumberingUpperRoman);
  numberStyle_->addItem(QStringLiteral("i, ii, iii, ..."), kNumberingLowerRoman);
  numberStyle_->addItem(QStringLiteral("A, B, C, ..."), kNumberingUpperLetter);
  numberStyle_->addItem(QStringLiteral("a, b, c, ..."), kNumberingLowerLetter);
  for (const std::int32_t style :
       {kNumberingOrdinal, kNumberingCardinalText, kNumberingOrdinalText}) {
    QStringList samples;
    // The samples are the numbers 1 to 3 in the style itself, produced by the same NumberToText
    // that takes the document and paragraph, instead of a fixed caption.
    for (int n = 1; n <= 3; ++n)
      samples << ListFormQString(NumberToText(document_, languagePar, n, style));
    numberStyle_->addItem(samples.join(QStringLiteral(", ")) + QStringLiteral(", ..."), style);
  }
  numberStyle_->addItem(QStringLiteral("01, 02, 03, ..."), kNumberingLeadingZero);
  ListFormRow(numberPanel_, "Number st&yle:", numberStyle_, x, y, labelWidth, ScaleByUIFont(136));
  numberFont_ = new QPushButton(QStringLiteral("&Font..."), numberPanel_);
  numberFont_->setObjectName(QStringLiteral("NumFntBtn"));
  numberFont_->setGeometry(x + labelWidth + ScaleByUIFont(142), y, ScaleByUIFont(66),
                           ScaleByUIFont(24));
  y += ScaleByUIFont(30);
  startAt_ = new TUpDownEdit(numberPanel_);
  startAt_->setObjectName(QStringLiteral("StartAtUpDnEdt"));
  startAt_->minimum = 0;
  startAt_->maximum = kMaxStartValue;
  startAt_->increment = 1;
  startAt_->SetSepDigits(0);
  ListFormRow(numberPanel_, "&Start at:", startAt_, x, y, labelWidth, ScaleByUIFont(80));
  y += ScaleByUIFont(30);
  levelText_ = new TLevelTextEdit(numberPanel_);
  levelText_->setObjectName(QStringLiteral("LevelTextEdit"));
  ListFormRow(numberPanel_, "&Text:", levelText_, x, y, labelWidth, ScaleByUIFont(150));
  // The editor asks the form how to draw a level placeholder, since the sample number depends on
  // the list in record_.
  levelText_->onPlaceholder = [this](char16_t c) { return PlaceholderLook(c); };
  levelText_->onChange = [this] { LevelTextChanged(); };
  y += ScaleByUIFont(30);
  insertLevelRow_ = new QWidget(numberPanel_);
  insertLevelRow_->setGeometry(0, y, numberPanel_->width(), ScaleByUIFont(36));
  insertLevel_ = new QComboBox(insertLevelRow_);
  insertLevel_->setObjectName(QStringLiteral("PrevLvlNumCmbBx"));
  insertLevel_->setItemDelegate(new TLevelItemDelegate(insertLevel_));
  auto* insertLabel = new QLabel(QStringLiteral("Insert\nlevel numb&er:"), insertLevelRow_);
  insertLabel->setObjectName(QStringLiteral("PrevLvlNumLbl"));
  insertLabel->setBuddy(insertLevel_);
  insertLabel->setGeometry(x, 0, labelWidth, ScaleByUIFont(36));
  insertLevel_->setGeometry(x + labelWidth, ScaleByUIFont(6), ScaleByUIFont(100),
                            ScaleByUIFont(22));
  setTabOrder(levelText_, insertLevel_);
  y += ScaleByUIFont(40);
  followNumber_ = FollowBox(numberPanel_, "FollowNumCmbBx");
  ListFormRow(numberPanel_, "Follo&w text with:", followNumber_, x, y, labelWidth,
              ScaleByUIFont(100));
  y += ScaleByUIFont(30);
  // The item position is stored as numberAlignment: 0 left, 1 centre, 2 right.
  numberAlign_ = new QComboBox(numberPanel_);
  numberAlign_->setObjectName(QStringLiteral("NumAlignCmbBx"));
  for (const char* item :
       {"Number left-aligned at:", "Number center-aligned at:", "Number right-aligned at:"})
    numberAlign_->addItem(QString::fromUtf8(item));
  numberAlign_->setGeometry(x, y, ScaleByUIFont(170), ScaleByUIFont(22));
  numberPosition_ = IndentBox(numberPanel_, "NumAlignUpDnEdt");
  numberPosition_->setGeometry(x + ScaleByUIFont(176), y, ScaleByUIFont(90), ScaleByUIFont(22));
  y += ScaleByUIFont(30);
  indentParText_ = IndentBox(numberPanel_, "IndentParTextUpDnEdt");
  ListFormRow(numberPanel_, "Indent paragraph te&xt at:", indentParText_, x, y,
              ScaleByUIFont(170), ScaleByUIFont(90));
  y += ScaleByUIFont(30);
  restart_ = new QCheckBox(QStringLiteral("&Restart after higher level"), numberPanel_);
  restart_->setObjectName(QStringLiteral("RestartChkBx"));
  restart_->setGeometry(x, y, ScaleByUIFont(200), ScaleByUIFont(20));
  legal_ = new QCheckBox(QStringLiteral("Le&gal style numbering"), numberPanel_);
  legal_->setObjectName(QStringLiteral("LegalNumChkBx"));
  legal_->setGeometry(x, y + ScaleByUIFont(24), ScaleByUIFont(200), ScaleByUIFont(20));

  // Refilled because a new style brings its own minimum start value and its own way of showing the
  // number in the start box.
  connect(numberStyle_, &QComboBox::activated, this, [this](int index) {
    const std::int32_t style = numberStyle_->itemData(index).toInt();
    Change([this, style] { record_.SetNumberStyle(style); }, true);
  });
  connect(numberFont_, &QPushButton::clicked, this, [this] { EditLevelFont(); });
  // While the text is not a valid start value the record keeps the last one; CheckInput stops OK
  // until it is put right.
  startAt_->onValChange = [this] {
    if (startAt_->IsValid())
      Change([this] { record_.SetStartValue(startAt_->Value()); }, false);
  };
  connect(insertLevel_, &QComboBox::activated, this,
          [this](int index) { InsertLevelNumber(index); });
  connect(followNumber_, &QComboBox::activated, this, [this](int index) {
    Change([this, index] { record_.Edited().followChar = static_cast<std::uint8_t>(index); },
           false);
  });
  connect(numberAlign_, &QComboBox::activated, this, [this](int index) {
    Change([this, index] { record_.Edited().numberAlignment = static_cast<std::uint8_t>(index); },
           false);
  });
  numberPosition_->onValChange = [this] {
    if (numberPosition_->IsValid())
      Change([this] { SetNumberPosition(record_.Edited(), numberPosition_->GetMeasure()); },
             false);
  };
  indentParText_->onValChange = [this] {
    if (indentParText_->IsValid())
      Change([this] { SetTextIndent(record_.Edited(), indentParText_->GetMeasure()); }, false);
  };
  connect(restart_, &QCheckBox::clicked, this, [this](bool on) {
    // The stored flag is the opposite of the caption: a checked box stores 0 in noRestart.
    Change([this, on] { record_.Edited().noRestart = on ? 0 : 1; }, false);
  });
  // Refilled because legal numbering in an outline locks the number style box.
  connect(legal_, &QCheckBox::clicked, this,
          [this](bool on) { Change([this, on] { record_.Edited().legal = on ? 1 : 0; }, true); });
}

// The positions 0 for paragraphs and 1 for the whole list become request.scope in Answer, so they
// must not be swapped. The constructor drops the flag when there is no single given list, so the
// list dereferenced below is present.
void TListForm::BuildApplyBox() {
  if (!(flags_ & kListDialogAskScope)) return;
  auto* label = new QLabel(QStringLiteral("&Apply changes to:"), this);
  label->setObjectName(QStringLiteral("ApplyLbl"));
  label->resize(ScaleByUIFont(128), ScaleByUIFont(22));
  apply_ = new QComboBox(this);
  apply_->setObjectName(QStringLiteral("ApplyCmbBx"));
  label->setBuddy(apply_);
  apply_->resize(ScaleByUIFont(150), ScaleByUIFont(22));
  const bool selected = !SelectionIsEmpty(document_);
  apply_->addItem(selected ? QStringLiteral("selected paragraphs")
                           : QStringLiteral("current paragraph"));
  apply_->addItem(QStringLiteral("whole list"));
  const TAutoList& given = *previewOptions_.list;
  // Changing the whole list would reach through to the styles that use it, so the choice is fixed
  // to the paragraphs.
  if (AnyStyleUsesList(document_, given)) {
    apply_->setCurrentIndex(0);
    apply_->setEnabled(false);
  } else if (ListInsideSelection(document_, given)) {
    // When the selection holds the entire list, both choices would cover the same paragraphs, so
    // the box is fixed to the whole list.
    apply_->setCurrentIndex(1);
    apply_->setEnabled(false);
  } else {
    // A selection suggests that just those paragraphs are meant; with a bare caret the whole list
    // is the first offer.
    apply_->setCurrentIndex(selected ? 0 : 1);
  }
}

// Runs only for a form with the gallery flag, so cells_, lowerTabs_ and the two button bars stay
// null without it, and code shared by both forms must test cells_ first. Needs preview_ for the
// add button's place, and styleLists_, styleName_ and associated_ for the second tab.
void TListForm::BuildLowerHalf(int top) {
  const int margin = ScaleByUIFont(10);
  auto* add = ListCommandButton(this, kCmdAddToGallery);
  add->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  // Replaces the shortened caption by the full one, as this button is wide enough for it.
  add->setText(add->toolTip());
  add->setGeometry(margin, preview_->geometry().bottom() + ScaleByUIFont(6), ScaleByUIFont(120),
                   ScaleByUIFont(26));
  commandButtons_[kCmdAddToGallery] = add;
  lowerTabs_ = new QTabBar(this);
  lowerTabs_->setObjectName(QStringLiteral("TabCtrl2"));
  lowerTabs_->setDrawBase(true);
  lowerTabs_->setExpanding(false);
  // The data tells the tabs apart: 0 is the gallery, 1 the style-controlled lists. The second
  // exists only if another style controls a list.
  lowerTabs_->setTabData(lowerTabs_->addTab(QStringLiteral("   List Gallery   ")), 0);
  if (!styleLists_.empty()) {
    lowerTabs_->setTabData(
        lowerTabs_->addTab(QStringLiteral("   Style-controlled list formats  ")), 1);
  }
  lowerTabs_->setGeometry(margin, top, width() - 2 * margin, lowerTabs_->sizeHint().height());
  const int barWidth = ScaleByUIFont(64);
  const int listWidth = ScaleByUIFont(584) - 2 * margin - barWidth - ScaleByUIFont(6);
  cells_ = new QListWidget(this);
  cells_->setObjectName(QStringLiteral("LstBx"));
  cells_->setFlow(QListView::LeftToRight);
  cells_->setWrapping(false);
  cells_->setUniformItemSizes(true);
  cells_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  cells_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  cells_->setHorizontalScrollMode(QAbstractItemView::ScrollPerItem);
  // The frame and the scroll bar are added to the height so that the cells keep their full height
  // between them.
  const int frame = 2 * cells_->frameWidth();
  const int scrollHeight = cells_->horizontalScrollBar()->sizeHint().height();
  cells_->setGeometry(margin, lowerTabs_->geometry().bottom() + 1, listWidth,
                      ScaleByUIFont(kCellHeight) + scrollHeight + frame);
  cells_->setItemDelegate(new TListCellDelegate(
      [this](QPainter& painter, const QRect& rect, int cell, bool selected) {
        PaintCell(painter, rect, cell, selected);
      },
      cells_));
  const int barX = cells_->geometry().right() + ScaleByUIFont(6);
  galleryBar_ = new QWidget(this);
  galleryBar_->setGeometry(barX, cells_->y(), barWidth, cells_->height());
  const std::int32_t galleryCommands[] = {kCmdLoadEntry,  kCmdNewEntry,      kCmdEditEntry,
                                          kCmdDeleteEntry, kCmdSetDefault,   kCmdMoveLeft,
                                          kCmdMoveRight,  kCmdRestoreGallery};
  // The eight buttons share the height of the cells: at 400 pixels each row is 50, and a button
  // takes 49 of them to leave a gap.
  const int rowHeight = cells_->height() / static_cast<int>(std::size(galleryCommands));
  int row = 0;
  for (const std::int32_t command : galleryCommands) {
    QToolButton* button = ListCommandButton(galleryBar_, command);
    button->setGeometry(0, row * rowHeight, barWidth, rowHeight - 1);
    button->setIconSize(QSize(rowHeight - 6, rowHeight - 6));
    ++row;
    commandButtons_[command] = button;
  }
  styleBar_ = new QWidget(this);
  // Lies exactly over the gallery bar; FillCells shows one of the two, depending on the tab.
  styleBar_->setGeometry(galleryBar_->geometry());
  for (const std::int32_t command : {kCmdAssociate, kCmdDissociate}) {
    QToolButton* button = ListCommandButton(styleBar_, command);
    QString caption = button->toolTip();
    // The commands' captions hold a place for the name of the edited style.
    caption.replace(QStringLiteral("%s"), QString::fromStdString(styleName_));
    button->setToolTip(caption);
    if (button->icon().isNull()) button->setText(caption.section(QLatin1Char(' '), 0, 0));
    button->setGeometry(0, (command - kCmdAssociate) * (rowHeight + 4), barWidth, rowHeight);
    commandButtons_[command] = button;
  }
  for (const auto& [command, button] : commandButtons_) {
    // The id is copied into the handler, since the loop's own variables are gone by the time of a
    // click.
    connect(button, &QToolButton::clicked, this, [this, c = command] { RunGalleryCommand(c); });
  }
  connect(cells_, &QListWidget::currentRowChanged, this, [this] { EnableGalleryCommands(); });
  connect(cells_, &QListWidget::itemDoubleClicked, this, [this] {
    // A double click does what the first button of the visible bar does. RunGalleryCommand checks
    // again whether the command is allowed for the cell.
    const bool styleTab = lowerTabs_->tabData(lowerTabs_->currentIndex()).toInt() == 1;
    RunGalleryCommand(styleTab ? kCmdAssociate : kCmdLoadEntry);
  });
  // associated_ is one of styleLists_ at this point, so the second tab exists. It is chosen before
  // the signal is connected because the constructor fills the controls later anyway.
  if (associated_) lowerTabs_->setCurrentIndex(1);
  connect(lowerTabs_, &QTabBar::currentChanged, this, [this] {
    if (filled_) FillControls();
  });
}

// Null has two meanings here: no such cell, or the "no list" cell. Callers that must tell them
// apart also look at noListCell_ and the row.
const TAutoList* TListForm::CellList(int cell) const {
  if (cell < 0 || cell >= static_cast<int>(cellLists_.size())) return nullptr;
  return cellLists_[static_cast<std::size_t>(cell)];
}

// Rebuilds the cells for the current tab and kind, keeping the selection if the same list is still
// among them. The commands are not updated here; FillControls calls EnableGalleryCommands
// afterwards.
void TListForm::FillCells() {
  const bool styleTab = lowerTabs_->tabData(lowerTabs_->currentIndex()).toInt() == 1;
  // Kept for comparison by address only, and not to be dereferenced: the command that led here may
  // have deleted the entry.
  const TAutoList* selected = CellList(cells_->currentRow());
  cellLists_.clear();
  noListCell_ = false;
  if (styleTab) {
    cellLists_ = styleLists_;
  } else {
    if (flags_ & kListDialogNoList) {
      // The null entry has to come first, because LoadCell and the commands recognise "no list" by
      // row 0.
      cellLists_.push_back(nullptr);
      noListCell_ = true;
    }
    const TListGallery& gallery = LoadListGallery();
    for (int kind = 0; kind < kListKindCount; ++kind) {
      // Once a list is being edited, only entries of its kind are offered. Without one the kind is
      // negative and the entries of each kind follow one another.
      if (record_.CurrentKind() >= 0 && kind != record_.CurrentKind()) continue;
      for (TAutoList* entry : gallery.kinds[static_cast<std::size_t>(kind)])
        cellLists_.push_back(entry);
    }
  }
  const QSize cell((cells_->width() - 2 * cells_->frameWidth()) / kGalleryColumns,
                   ScaleByUIFont(kCellHeight));
  // Clearing and adding items would raise currentRowChanged and update the commands from
  // half-built cells.
  const QSignalBlocker quiet(cells_);
  cells_->clear();
  // The measurements of the earlier cells no longer apply; each new cell records its own when
  // painted.
  cellMetrics_.assign(cellLists_.size(), TListPreviewMetrics{});
  int row = -1;
  for (std::size_t i = 0; i < cellLists_.size(); ++i) {
    auto* item = new QListWidgetItem(cells_);
    item->setSizeHint(cell);
    if (selected && cellLists_[i] == selected) row = static_cast<int>(i);
  }
  // The row is still -1 if the earlier list is gone, and then no cell is selected.
  cells_->setCurrentRow(row);
  galleryBar_->setVisible(!styleTab);
  styleBar_->setVisible(styleTab);
}

void TListForm::PaintCellPreview(QPainter& painter, const QRect& inside, int cell,
                                 TListPreviewMetrics* metrics) {
  const TAutoList* list = CellList(cell);
  const TListGallery& gallery = LoadListGallery();
  TListPreviewRequest request;
  request.list = list;
  request.currentLevel = record_.CurrentLevel();
  // A gallery entry is drawn with the gallery's own document, where it lives; the "no list" cell
  // and the style-controlled lists use the edited document.
  request.document = list && gallery.IndexInKind(*list) >= 0 ? &gallery.Document() : &document_;
  request.background = 0xFFFFFF;
  request.metrics = metrics;
  const TGenerateListPreviewOptions options = PreviewOptions(cell);
  request.options = &options;
  // The mark goes by identity, not by content, so an equal copy of the default entry does not get
  // it.
  if (list && gallery.Default(list->Kind()) == list) request.flags = kPreviewDefaultMark;
  DrawListPreview(request, painter, inside);
}

void TListForm::PaintCell(QPainter& painter, const QRect& rect, int cell, bool selected) {
  // Makes room for a cell beyond the recorded ones before its metrics are taken by reference.
  if (cell >= static_cast<int>(cellMetrics_.size()))
    cellMetrics_.resize(static_cast<std::size_t>(cell) + 1);
  const QRect inside = rect.adjusted(2, 2, -2, -2);
  PaintCellPreview(painter, inside, cell, &cellMetrics_[static_cast<std::size_t>(cell)]);
  painter.setPen(selected ? QPen(palette().color(QPalette::Highlight), 2)
                          : QPen(palette().color(QPalette::Mid), 1));
  // drawRect with a one-pixel pen reaches one pixel past the given width and height, so the plain
  // frame is made smaller by one. The two-pixel frame of a selected cell lies in the margin left
  // around the preview.
  painter.drawRect(selected ? rect.adjusted(1, 1, -1, -1) : inside.adjusted(0, 0, -1, -1));
}

// The one place that decides which commands are allowed: EnableGalleryCommands sets the buttons by
// it, and RunGalleryCommand asks again before acting. A form without the gallery allows none.
bool TListForm::GalleryCommandEnabled(std::int32_t command) const {
  if (!cells_) return false;
  const bool galleryTab = lowerTabs_->tabData(lowerTabs_->currentIndex()).toInt() == 0;
  const int row = cells_->currentRow();
  const bool noList = row >= 0 && noListCell_ && row == 0;
  const TAutoList* entry = noList ? nullptr : CellList(row);
  const TAutoList* current = record_.Current();
  const TListGallery& gallery = LoadListGallery();
  // Stays -1 on the other tab, without an entry, or for "no list", which by itself rules out
  // editing, deleting, moving and setting the default.
  const int index = entry && galleryTab ? gallery.IndexInKind(*entry) : -1;
  switch (command) {
    case kCmdAddToGallery:
      return galleryTab && current;
    case kCmdNewEntry:
      return galleryTab;
    case kCmdLoadEntry:
      // Loading is offered only where it would change something: "no list" needs a list to drop,
      // and an entry must differ from the current list.
      return galleryTab && row >= 0 &&
             ((noList && current) ||
              (entry && (!current || !SameAutoList(*entry, *current, 0))));
    case kCmdEditEntry:
    case kCmdDeleteEntry:
      return index >= 0;
    case kCmdMoveLeft:
      return index > 0;
    case kCmdMoveRight:
      // With three entries the indices run from 0 to 2: entry 1 may move right as 2 < 3, entry 2
      // may not as 3 < 3 fails.
      return index >= 0 &&
             index + 1 < static_cast<int>(gallery.kinds[static_cast<std::size_t>(entry->Kind())].size());
    case kCmdSetDefault:
      return index >= 0 && gallery.Default(entry->Kind()) != entry;
    case kCmdRestoreGallery:
      return galleryTab && ListGalleryCustomised();
    case kCmdAssociate:
      // Associating again with the list already shared would only throw away the edits, so that
      // list is excluded.
      return !galleryTab && entry && entry != associated_;
    case kCmdDissociate:
      return associated_ != nullptr;
    default:
      return false;
  }
}

// Runs when another cell is selected and at the end of each FillControls, since the answers depend
// on the cell as well as on the edited list.
void TListForm::EnableGalleryCommands() {
  for (const auto& [command, button] : commandButtons_)
    button->setEnabled(GalleryCommandEnabled(command));
  // Hidden, not just disabled, when there is nothing to add or the other tab is in front.
  commandButtons_[kCmdAddToGallery]->setVisible(
      lowerTabs_->tabData(lowerTabs_->currentIndex()).toInt() == 0 && record_.Current());
  // The tooltip names the kind of the selected entry, because each kind has a default of its own.
  if (const TAutoList* entry = CellList(cells_->currentRow());
      entry && LoadListGallery().IndexInKind(*entry) >= 0) {
    commandButtons_[kCmdSetDefault]->setToolTip(
        QStringLiteral("Set as default %1 list format")
            .arg(QString::fromStdString(ListKindName(entry->Kind()))));
  }
}

void TListForm::GalleryChanged() {
  // What the gallery lost or gained stays so whatever ends the dialog.
  if (QPushButton* cancel = Buttons().Button(TDlgButtonKind::kCancel))
    cancel->setText(QStringLiteral("Close"));
  FillControls();
}

// Checks the boxes of the panel in use before the list is added to the gallery. Disabled boxes
// pass, such as the start value of a level without numbers, and checking ends at the first box
// that fails. Without a list there is nothing to check.
bool TListForm::CurrentValuesValid() {
  if (!record_.Current()) return true;
  const auto boxes = record_.EditsBulletLevel()
                         ? std::vector<TValEdit*>{indentBullet_, indentText_}
                         : std::vector<TValEdit*>{startAt_, numberPosition_, indentParText_};
  return std::ranges::all_of(boxes,
                             [](TValEdit* box) { return !box->isEnabled() || box->Validate(); });
}

void TListForm::LoadCell(int cell) {
  if (noListCell_ && cell == 0) {
    // Dropping the list also ends the association; otherwise the shared list would still be
    // remembered for later.
    record_.ChooseNoList();
    associated_ = nullptr;
    FillControls();
    return;
  }
  const TAutoList* entry = CellList(cell);
  if (!entry) return;
  // The entry's picture bullets belong to the gallery's document, so each is copied into the
  // edited document by this callback.
  record_.Load(*entry, [this](const TShape& bullet) { return CopyShapeInto(document_, bullet); });
  // The cells stay as they are while a gallery entry is loaded.
  loading_ = associated_ == nullptr;
  FillControls();
  // Left up, it would keep later calls of FillControls from rebuilding the cells.
  loading_ = false;
}

// Opens a second TListForm on a copy of the format, within the gallery's document, so the entry
// itself stays unchanged until the caller replaces it. Returns null when the user cancels. The
// flags passed by RunGalleryCommand leave out the gallery, so the inner dialog has no lower half.
std::unique_ptr<TAutoList> TListForm::EditInNestedDialog(const TAutoList& format,
                                                         const char* caption,
                                                         std::uint32_t flags) {
  TListGallery& gallery = LoadListGallery();
  auto copy = NewAutoListFrom(format);
  TListFormatRequest nested;
  nested.document = &gallery.Document();
  nested.caption = caption;
  nested.flags = flags;
  nested.list = copy.get();
  nested.level = record_.CurrentLevel();
  const TListDialogDefaults defaults = ListDialogDefaults();
  TListForm form(nested, defaults, this);
  form.previewOptions_.hideLabels = true;
  // The labels were switched off after the constructor had set up the form, so the previews are
  // asked to draw again.
  form.Repaint();
  if (form.exec() != kModalOK) return nullptr;
  // Answer leaves the new list in nested.created, and its ownership passes to the caller.
  form.Answer(nested);
  return std::move(nested.created);
}

void TListForm::RunGalleryCommand(std::int32_t command) {
  // A double click on a cell arrives here without passing a button, so a disabled command has to
  // be stopped here too.
  if (!GalleryCommandEnabled(command)) return;
  const int row = cells_->currentRow();
  TAutoList* entry =
      noListCell_ && row == 0 ? nullptr : const_cast<TAutoList*>(CellList(row));
  switch (command) {
    case kCmdAddToGallery:
      // The values are checked first, so a list with an invalid entry in a box is not added.
      if (CurrentValuesValid() && AddToListGallery(*record_.Current())) GalleryChanged();
      return;
    case kCmdLoadEntry:
      LoadCell(row);
      return;
    case kCmdNewEntry: {
      const TListGallery& gallery = LoadListGallery();
      // Without a list or with mixed ones the kind is negative, and the new entry starts from the
      // bulleted default.
      const int kind = std::max(record_.CurrentKind(), static_cast<int>(kListKindBulleted));
      const TAutoList* base = gallery.Default(kind);
      if (!base) return;
      // With a list being edited, the new entry must be of its kind, as cells of other kinds are
      // not shown. Without one, the inner dialog gets each kind's tab.
      if (auto made = EditInNestedDialog(
              *base, "New List Format",
              record_.Current() ? static_cast<std::uint32_t>(kListDialogOneKind) : 0u)) {
        AddListGalleryEntry(*made);
        GalleryChanged();
      }
      return;
    }
    case kCmdEditEntry:
      if (auto made = EditInNestedDialog(*entry, "Edit List Format", kListDialogOneKind)) {
        ReplaceListGalleryEntry(*entry, *made);
        GalleryChanged();
      }
      return;
    case kCmdDeleteEntry:
      if (DeleteListGalleryEntry(*entry)) GalleryChanged();
      return;
    case kCmdMoveLeft:
    case kCmdMoveRight:
      if (MoveListGalleryEntry(*entry, command == kCmdMoveLeft ? -1 : 1)) GalleryChanged();
      return;
    case kCmdSetDefault:
      SetListGalleryDefault(*entry);
      GalleryChanged();
      return;
    case kCmdRestoreGallery:
      if (RestoreListGallery()) {
        // The selection is dropped before the refill, so FillCells does not look for an entry from
        // before the restore.
        cells_->setCurrentRow(-1);
        GalleryChanged();
      }
      return;
    case kCmdAssociate:
      // The values of the shared list replace those in record_, and the list itself is written
      // only by Answer. It comes from this document's styles, so no callback for copying bullets
      // is needed.
      associated_ = entry;
      record_.Load(*entry);
      FillControls();
      UserInterface().OptionalMessage(kAssociatedMessage,
                                      FormatUiText(kTxtStyleAssociatedWithList, styleName_),
                                      TMsgKind::kInformation, kBtnOK);
      return;
    case kCmdDissociate:
      // The values stay in record_, so with OK the style gets a new list with the same look and
      // the shared one is left alone.
      associated_ = nullptr;
      lowerTabs_->setCurrentIndex(0);
      FillControls();
      return;
    default:
      return;
  }
}

// Carries out one user edit on the record. While the action runs filled_ is down, so handlers
// raised by it return here at once instead of nesting. Pass refill when the edit may change which
// controls are shown, enabled or filled; pass false for edits made by typing, as a refill would
// reset the text and caret.
void TListForm::Change(const std::function<void()>& action, bool refill) {
  if (!filled_) return;
  filled_ = false;
  action();
  filled_ = true;
  if (refill) {
    FillControls();
  } else {
    Repaint();
  }
}

// Brings the whole dialog into line with record_: it chooses the panels, fills the visible one,
// then updates the cells, OK and the kind tab. filled_ goes down first and comes up just before
// the repaint, so handlers raised in between change nothing.
void TListForm::FillControls() {
  filled_ = false;
  const TAutoList* list = record_.Current();
  const bool outline = list && !list->IsSingleLevel();
  levelPanel_->setVisible(outline);
  noListPanel_->setVisible(!list);
  const bool bullet = list && record_.EditsBulletLevel();
  bulletPanel_->setVisible(bullet);
  numberPanel_->setVisible(list && !bullet);
  if (!list) {
    // While a style is edited its own texts win over the first two: with no style-controlled lists
    // it is text 2, otherwise text 3, which mentions associating.
    int text = record_.CurrentKind() == kMixedCurrentList ? 1 : 0;
    if (previewOptions_.styleIndex >= 0) text = styleLists_.empty() ? 2 : 3;
    noListText_->setText(QString::fromUtf8(kNoListTexts[text]));
  } else {
    if (outline) {
      levelList_->setCurrentRow(record_.CurrentLevel());
      bulletLevel_->setChecked(bullet);
      numberLevel_->setChecked(!bullet);
    }
    const TListLevel& level = record_.Edited();
    if (bullet) {
      FillBulletLevel(level);
    } else {
      FillNumberLevel(level);
    }
  }
  if (cells_) {
    if (!loading_) FillCells();
    EnableGalleryCommands();
  }
  // Without the gallery below, OK needs a list to hand back.
  if (QPushButton* ok = Buttons().Button(TDlgButtonKind::kOK))
    ok->setEnabled((flags_ & kListDialogGallery) || (flags_ & kListDialogOneKind) || list);
  for (int tab = 0; tab < kindTabs_->count(); ++tab) {
    // A lone tab is chosen whatever the kind. Otherwise the tab is matched by its data, and
    // without a list no tab matches, so the current one stays.
    if (kindTabs_->count() == 1 || kindTabs_->tabData(tab).toInt() == record_.CurrentKind()) {
      kindTabs_->setCurrentIndex(tab);
      break;
    }
  }
  filled_ = true;
  Repaint();
}

// Fills the number panel, and may also change the record: the start value is raised to the style's
// minimum first. Needs a current list, which FillControls makes sure of.
void TListForm::FillNumberLevel(const TListLevel& level) {
  const TAutoList& list = *record_.Current();
  const int index = record_.EditedIndex();
  const bool outline = !list.IsSingleLevel();
  SetComboObject(*numberStyle_, level.numberingStyle);
  // Legal numbering governs the style in an outline, so the box is locked until legal is cleared.
  numberStyle_->setEnabled(!(outline && level.legal));
  TListLevel& edited = record_.Edited();
  // The parameter and edited are the same level of the record, so the box below shows the raised
  // value. With a minimum of 1, a start value of 0 becomes 1.
  edited.startValue = std::max(edited.startValue, MinimumStartValue(level.numberingStyle));
  startAt_->minimum = MinimumStartValue(level.numberingStyle);
  // A level without numbers has no form in which to show its start value, so the disabled box
  // shows it as decimal.
  startAt_->SetNumberingStyle(level.numberingStyle == kNumberingNone ? kNumberingDecimal
                                                                     : level.numberingStyle);
  startAt_->SetValue(level.startValue);
  startAt_->setEnabled(level.numberingStyle != kNumberingNone);
  // In the level text a level's number is a character whose code is the level's index. The caret
  // is put before this level's own number, or at the start if the text does not contain it.
  const auto own = static_cast<char16_t>(index);
  const std::size_t caret = level.levelText.find(own);
  levelText_->SetText(level.levelText,
                      caret == std::u16string::npos ? 0 : static_cast<int>(caret));
  insertLevelRow_->setVisible(outline);
  insertLevel_->clear();
  // Only this level and those above it can be inserted: at index 2 the box offers levels 1, 2 and
  // 3.
  for (int n = 1; n <= index + 1; ++n)
    insertLevel_->addItem(QString::fromStdString(FormatUiText(kTxtLevelN, n)));
  // The box serves as a menu, so it rests without a choice.
  insertLevel_->setCurrentIndex(-1);
  followNumber_->setCurrentIndex(level.followChar);
  // The first level has no higher level after which it could restart.
  restart_->setVisible(outline && index > 0);
  restart_->setChecked(!level.noRestart);
  legal_->setVisible(outline);
  legal_->setChecked(level.legal != 0);
  numberAlign_->setCurrentIndex(level.numberAlignment);
  indentParText_->SetMeasure(TextIndent(level));
  numberPosition_->SetMeasure(NumberPosition(level));
}

// A bullet is either a picture or a character: the font button serves the one, the size button the
// other. The symbol and picture buttons also depend on whether their dialogs are installed.
void TListForm::FillBulletLevel(const TListLevel& level) {
  const bool picture = level.pictureBullet != nullptr;
  bulletFont_->setEnabled(!picture);
  pictureSize_->setEnabled(picture);
  symbol_->setEnabled(SymbolDialogInstalled());
  picture_->setEnabled(InsertDialogs().openPictures.Present());
  followBullet_->setCurrentIndex(level.followChar);
  indentText_->SetMeasure(TextIndent(level));
  indentBullet_->SetMeasure(NumberPosition(level));
}

void TListForm::Repaint() {
  preview_->update();
  bulletBox_->update();
  // The editor draws its placeholders from the record through PlaceholderLook, so it has to be
  // refreshed along with the previews.
  levelText_->Rescroll();
}

void TListForm::LevelTextChanged() {
  Change(
      [this] {
        record_.SetLevelText(levelText_->Text());
        // Setting the text can change the numbering style, so the style box and the start box are
        // brought into line by hand. A full refill would set the text again and move the caret
        // while the user types.
        const std::int32_t style = record_.Edited().numberingStyle;
        SetComboObject(*numberStyle_, style);
        startAt_->setEnabled(style != kNumberingNone);
      },
      false);
}

// Works without Change because the caret has to go from the editor to the record and back. It
// lowers and raises filled_ itself, so setting the text does not come back through
// LevelTextChanged.
void TListForm::InsertLevelNumber(int level) {
  if (!filled_ || level < 0) return;
  filled_ = false;
  // The position in the box is the index of the level to insert. The record returns where the
  // caret belongs after the insertion.
  const int caret = record_.InsertLevelNumber(level, levelText_->Items().Caret());
  const TListLevel& edited = record_.Edited();
  SetComboObject(*numberStyle_, edited.numberingStyle);
  startAt_->setEnabled(edited.numberingStyle != kNumberingNone);
  levelText_->Items().SetText(edited.levelText, caret);
  levelText_->Rescroll();
  insertLevel_->setCurrentIndex(-1);
  filled_ = true;
  Repaint();
  // The focus goes back to the text so the user can type on after the inserted number.
  levelText_->setFocus();
}

// Gives the editor a placeholder's colour and sample number. The number comes from the same
// ListLevelNumberText that supplies the font preview, matched by the placeholder character;
// without a list or a match the text stays as it was initialised.
TLevelPlaceholderLook TListForm::PlaceholderLook(char16_t placeholder) {
  TLevelPlaceholderLook look;
  look.colour = LevelPlaceholderColour(placeholder);
  const TAutoList* list = record_.Current();
  if (!list) return look;
  std::vector<TSampleNumber> numbers;
  ListLevelNumberText(document_, *list, record_.EditedIndex(), &numbers);
  const auto found = std::ranges::find_if(
      numbers, [&](const TSampleNumber& number) { return number.second == placeholder; });
  if (found != numbers.end()) look.text = found->first;
  return look;
}

void TListForm::ChooseBulletSymbol() {
  if (!record_.Current() || !SymbolDialogInstalled()) return;
  TListLevel& level = record_.Edited();
  // The level's font may be undefined or not registered; the dialog then opens with Arial.
  const std::int32_t fontRef = level.charFormat[kCharFont];
  const TRegFont* font = fontRef != kUndefined ? RegFontByRef(fontRef) : nullptr;
  std::u16string fontName = font ? font->name : std::u16string(u"Arial");
  // A level without text starts the dialog at the space character.
  const char16_t first = level.levelText.empty() ? u' ' : level.levelText.front();
  const char16_t chosen =
      ShowSymbolDialog(fontName, first, {}, TSymbolPickMode::kCharacterAndFont);
  // Zero means nothing was chosen, and the level is left as it was.
  if (chosen == 0) return;
  level.levelText = std::u16string(1, chosen);
  level.charFormat[kCharFont] = FindOrAddFont(fontName).ref;
  // The picture has to go, or the level would still count as a picture bullet in FillBulletLevel.
  level.pictureBullet = nullptr;
  FillControls();
}

void TListForm::ChooseBulletPicture() {
  if (!record_.Current() || !InsertDialogs().openPictures.Present()) return;
  // The hook's result is optional in itself and wraps an optional choice. An unanswered call and a
  // cancelled dialog are folded into the same empty value.
  const std::optional<TChosenFiles> chosen =
      InsertDialogs()
          .openPictures.Call(BulletPictureStartFolder(), kBulletPictureFilter)
          .value_or(std::nullopt);
  if (!chosen || chosen->files.empty()) return;
  // Stored before the picture is read, so the choice is remembered even if reading fails. Only the
  // first chosen file is used.
  GetConfigMan().Options().general.lastBulletPicture = chosen->files.front();
  // A picture that cannot be read leaves the bullet as it was.
  if (TShape* shape = InsertPictureFile(document_, chosen->files.front(), kBulletPictureKind, 0)) {
    record_.Edited().pictureBullet = shape;
    FillControls();
  }
}

void TListForm::EditLevelFont() {
  const TAutoList* list = record_.Current();
  if (!list) return;
  // The font dialog shows the level's own number text as its sample, so the text has to be set
  // before the dialog opens.
  SetFontPreviewText(ListLevelNumberText(document_, *list, record_.EditedIndex()));
  if (ExecFontFormatDialog(record_.Edited().charFormat, kLevelFontDialogFlags,
                           kLevelFontHelpTopic))
    FillControls();
}

void TListForm::EditPictureSize() {
  TAutoList* list = record_.Current();
  // Nothing to size without a picture, even if the button is somehow reached.
  if (!list || !record_.Edited().pictureBullet) return;
  if (ExecBulletPictureSizeDialog(*list, record_.EditedIndex(), document_, &previewOptions_,
                                  kPreviewBulletOnly, this))
    FillControls();
}

// Serves the main preview, its full view and the small bullet box. The list comes from record_
// each time, so a repaint is enough to show an edit.
void TListForm::PaintPreview(QPainter& painter, const QRect& inside, bool bulletOnly,
                             TListPreviewMetrics* metrics) {
  TListPreviewRequest request;
  request.list = record_.Current();
  request.mixed = record_.CurrentKind() == kMixedCurrentList;
  request.currentLevel = record_.CurrentLevel();
  request.document = &document_;
  request.background = PanelColourOf(*this);
  const TGenerateListPreviewOptions options = PreviewOptions();
  request.options = &options;
  if (bulletOnly) {
    // The bullet box stays blank without a list, while the main preview is still drawn to show
    // that there is none or that they are mixed.
    if (!request.list) return;
    request.flags = kPreviewBulletOnly;
    request.levelsShown = 1;
    // The bullet box shows the level whose properties are being edited, and nothing but that one
    // level.
    request.currentLevel = record_.EditedIndex();
  } else {
    request.metrics = metrics;
  }
  DrawListPreview(request, painter, inside);
}

void TListForm::CheckInput(QObject* sender) {
  TStdDlgForm::CheckInput(sender);
  // The base class settles the result first; only an OK with a list to hand back needs its values
  // checked.
  if (ModalResult() != kModalOK || !record_.Current()) return;
  const bool bullet = record_.EditsBulletLevel();
  const auto boxes = bullet ? std::vector<TValEdit*>{indentBullet_, indentText_}
                            : std::vector<TValEdit*>{startAt_, numberPosition_, indentParText_};
  for (TValEdit* box : boxes) {
    // The first box that fails takes the OK back and the dialog stays open. Disabled boxes are
    // passed over, as the user could not correct them.
    if (box->isEnabled() && !box->Validate()) {
      SetModalResult(kModalNone);
      return;
    }
  }
}

// Call after OK. There are three outcomes: no list, with list and created both empty; the shared
// list, changed in place and returned in list; or a new list, owned by the request through
// created, with list empty.
void TListForm::Answer(TListFormatRequest& request) {
  const int kind = record_.CurrentKind();
  request.scope = apply_ ? apply_->currentIndex() : 0;
  if (kind < 0) {
    request.list = nullptr;
    request.created.reset();
    request.level = 0;
    return;
  }
  // The level means something only in an outline; other kinds report 0.
  request.level = kind == kListKindOutline ? record_.CurrentLevel() : 0;
  if (associated_) {
    // The style keeps the list it shares with the other styles, edited.
    associated_->Assign(record_.Working(kind));
    request.list = associated_;
    request.created.reset();
    return;
  }
  request.created = NewAutoListFrom(record_.Working(kind));
  request.list = nullptr;
}

// ---- Running the dialog ----

TListDialogDefaults ListDialogDefaults() {
  // Copies are made of the gallery's defaults, so edits in the dialog do not reach the gallery.
  const TListGallery& gallery = LoadListGallery();
  TListDialogDefaults defaults;
  for (int kind = 0; kind < kListKindCount; ++kind) {
    const TAutoList* entry = gallery.Default(kind);
    const auto& entries = gallery.kinds[static_cast<std::size_t>(kind)];
    // A kind without a default falls back to its first entry, and a kind without entries to a
    // fresh list, so the constructor finds a list for each kind.
    if (!entry && !entries.empty()) entry = entries.front();
    defaults.kinds[static_cast<std::size_t>(kind)] = entry ? NewAutoListFrom(*entry) : NewAutoList();
  }
  // The level templates come from the built-in gallery afresh, whatever the
  // user did to the gallery.
  defaults.bulletLevels = NewAutoList();
  // Both templates exist before the reading starts, so if it fails they are fresh lists and not
  // null.
  defaults.numberLevels = NewAutoList();
  TReadRtfResult read = ReadRtfDocument(BuiltInListGalleryRtf());
  if (read.ok && read.document) {
    for (const auto& list : read.document->ListDefs) {
      if (list->fileListId == kBulletTemplatesListId) defaults.bulletLevels->Assign(*list);
      if (list->fileListId == kNumberTemplatesListId) defaults.numberLevels->Assign(*list);
    }
  }
  return defaults;
}

// The defaults are built before the form and outlive it. On cancel the request is returned
// untouched.
bool ExecListFormatDialog(TListFormatRequest& request) {
  const TListDialogDefaults defaults = ListDialogDefaults();
  TListForm form(request, defaults);
  if (form.exec() != kModalOK) return false;
  form.Answer(request);
  return true;
}

// Registers the dialog as a callback, which must be done before a list-format request can reach it
// that way.
void InstallListFormatDialog() { SetListFormatDialog(ExecListFormatDialog); }

}  // namespace qm
