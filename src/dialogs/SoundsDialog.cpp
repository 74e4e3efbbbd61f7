/*
 * Shows and edits the program's sound settings: a scheme file, custom sounds per event, the events
 * switched off, the typewriter and the volume. Handlers write each choice straight into the
 * settings behind Live() and then call Refresh, which sets the controls from those settings again,
 * so the controls hold no state of their own. The constructor keeps a copy in opening_, and
 * CheckInput puts it back on Cancel. Previews go through Play, either at once or, after a volume
 * move, from a timer once the slider has rested. Row icons are worked out from the settings
 * whenever a row is painted.
 */
#include "dialogs/SoundsDialog.h"

#include <QApplication>
#include <QGroupBox>
#include <QLoggingCategory>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include <algorithm>
#include <array>
#include <utility>

#include "core/Colors.h"
#include "core/Errors.h"
#include "core/ShellHelpers.h"
#include "core/SoundEvents.h"
#include "core/TextLocalization.h"
#include "core/UserInterface.h"
#include "core/text/Unicode.h"
#include "platform/base/FileSystem.h"
#include "resources/UiTexts.h"
#include "ui/commands/LocalizedNames.h"
#include "ui/dialogs/FileDialogs.h"
#include "ui/windows/ScreenUnits.h"
#include "ui/windows/SharedGlyphs.h"
#include "ui/windows/ToolsCommands.h"
#include "dialogs/TypewriterChoice.h"

namespace qm {

namespace {

// With QtInfoMsg as the threshold, the debug line in showEvent stays silent until the logging
// rules turn this category's debug output on.
Q_LOGGING_CATEGORY(lcSoundsDialog, "quilmere.window", QtInfoMsg)

constexpr std::uint32_t kSoundsHelpTopic = 23000;
// Rows carry their event id here. Look rows up by this id and not by position, because FillEvents
// changes the order of the table.
constexpr int kEventRole = Qt::UserRole;
constexpr auto kVolumePreviewDelay = std::chrono::milliseconds(200);
constexpr int kVolumeTimerMs = 50;
constexpr char16_t kKeystrokeCharacter = u'A';

// The ids are what the settings store, as the owner of a custom sound and in the list of disabled
// events. If an id changes here, entries already stored under the old one no longer match a row.
constexpr std::array kEventNames = {
    TNameEntry{200, "Program start"},
    TNameEntry{220, "Program exit"},
    TNameEntry{400, "Drop of a toolbar menu"},
    TNameEntry{410, "Drop of a toolbar list box"},
    TNameEntry{900, "Notification"},
    TNameEntry{1000, "Warning message"},
    TNameEntry{1001, "Error message"},
    TNameEntry{1002, "Information dialog"},
    TNameEntry{1003, "Confirmation message"},
    TNameEntry{2000, "Creating a new document"},
    TNameEntry{2020, "Opening a document"},
    TNameEntry{2040, "Closing a document"},
    TNameEntry{2060, "Saving a document"},
    TNameEntry{2065, "Safeguard of a document"},
    TNameEntry{2070, "Found safeguarded documents"},
    TNameEntry{2075, "Restored safeguarded documents"},
    TNameEntry{2080, "Print document command"},
    TNameEntry{2100, "Toggling Preview mode"},
    TNameEntry{2120, "Send document by email"},
    TNameEntry{2160, "Word count command"},
    TNameEntry{2180, "Possible misspelling"},
    TNameEntry{2190, "Veded Orar suggestion"},
    TNameEntry{2200, "AutoCorrect"},
    TNameEntry{2300, "Deletion"},
    TNameEntry{2320, "Copy of a selection"},
    TNameEntry{2340, "Pasting from the clipboard"},
    TNameEntry{2360, "Cutting to the clipboard"},
    TNameEntry{2380, "Appending to Daderu Vavi"},
    TNameEntry{2385, "Cutting to Daderu Vavi"},
    TNameEntry{2400, "Clearing the Daderu Vavi"},
    TNameEntry{2420, "Pasting from Daderu Vavi"},
    TNameEntry{2460, "Inserting date / time"},
    TNameEntry{2500, "Found text"},
    TNameEntry{2520, "Toggling Insert/Overwrite mode"},
    TNameEntry{2540, "Undo last action"},
    TNameEntry{2560, "Redo last action"},
    TNameEntry{2660, "Calculate command"},
    TNameEntry{3020, "Toggling Full Screen mode"},
    TNameEntry{4000, "Left alignment command"},
    TNameEntry{4001, "Centered alignment command"},
    TNameEntry{4002, "Right alignment command"},
    TNameEntry{4003, "Justified alignment command"},
    TNameEntry{4100, "Adding bullets to a selection"},
    TNameEntry{4200, "Applying the bold attribute"},
    TNameEntry{4220, "Applying italics"},
    TNameEntry{4240, "Applying underline"},
    TNameEntry{4400, "Document window activation"},
    TNameEntry{8300, "Showing Help"},
    TNameEntry{9000, "Displaying the About dialog"},
    TNameEntry{10000, "Start of a dragging operation"},
    TNameEntry{10020, "Drop after a dragging operation"},
    TNameEntry{10040, "Easy Hand capture"},
    TNameEntry{10060, "Easy Hand release"},
    TNameEntry{10080, "Application of the Format Brush"},
    TNameEntry{10100, "Magnifying Glass - Shrink"},
    TNameEntry{10120, "Magnifying Glass - Enlarge"},
    TNameEntry{10140, "Clicking of a hyperlink"},
    TNameEntry{11000, "Ruler - clicking the tab switch"},
    TNameEntry{11020, "Ruler - resizing the margin"},
    TNameEntry{11040, "Ruler - moving the drag box"},
    TNameEntry{11060, "Ruler - placing a tab stop"},
    TNameEntry{11080, "Ruler - dragging a tab stop"},
    TNameEntry{12000, "Keystroke"},
    TNameEntry{12460, "Overtyping text"},
    TNameEntry{12470, "Caps & Num Lock warning"},
    TNameEntry{12500, "Margin bell"},
    TNameEntry{13000, "Mouse click"},
    TNameEntry{15000, "Writing target reached"},
};

QString SoundsQString(const std::u16string& text) { return QString::fromStdU16String(text); }

// Event rows: the state's icon at the left, vertically centred, then the name.
class TEventRowDelegate final : public QStyledItemDelegate {
 public:
  // The form is held by reference and asked for the icon at paint time, so a change of settings
  // needs a repaint but no change to the items.
  TEventRowDelegate(const TSoundSettingsForm2& form, int rowHeight, QObject* parent)
      : QStyledItemDelegate(parent), form_(form), rowHeight_(rowHeight) {}

  // Only the height is overridden. It must be the rowHeight the constructor used to size the list,
  // or the list would no longer end on a whole row.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return {QStyledItemDelegate::sizeHint(option, index).width(), rowHeight_};
  }

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    const bool selected = (option.state & QStyle::State_Selected) != 0;
    const QPalette::ColorGroup group =
        (option.state & QStyle::State_Active) ? QPalette::Active : QPalette::Inactive;
    const QColor background =
        option.palette.color(group, selected ? QPalette::Highlight : QPalette::Base);
    // The background is filled first because the icon is then made for this exact colour, which
    // differs between a selected and a plain row.
    painter->fillRect(option.rect, background);
    const int indent = ScaleByUIFont(2);
    const int glyphWidth = ScaleByUIFont(16);
    const int glyph = form_.GlyphOfEvent(index.data(kEventRole).toInt());
    // A negative glyph number means no icon. The text keeps its indent all the same, so names line
    // up whether or not a row has one.
    if (glyph >= 0) {
      const QImage image = GetGlyphBitmap(
          glyph, MakeRgb(static_cast<std::uint32_t>(background.red()),
                         static_cast<std::uint32_t>(background.green()),
                         static_cast<std::uint32_t>(background.blue())));
      const QSize size(glyphWidth, ScaleByUIFont(16));
      const QRect place(option.rect.left() + indent,
                        option.rect.top() + (option.rect.height() - size.height()) / 2, size.width(),
                        size.height());
      painter->drawImage(place, image);
    }
    painter->setPen(
        option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
    // The left edge counts the indent on both sides of the icon, the icon and a gap: at a scale of
    // 1 that is 2 * 2 + 16 + 4 = 24 pixels.
    const QRect text = option.rect.adjusted(2 * indent + glyphWidth + ScaleByUIFont(4), 0, 0, 0);
    painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter, index.data().toString());
  }

 private:
  const TSoundSettingsForm2& form_;
  int rowHeight_;
};

// The letter after & becomes the Alt shortcut and has to be unique in the dialog, which is why the
// scheme's Browse button uses B and the custom sound's uses O.
QPushButton* Button(const char* text, const char* name, QWidget* parent) {
  auto* button = new QPushButton(QString::fromUtf8(text), parent);
  button->setObjectName(QString::fromUtf8(name));
  return button;
}

// Read-only rather than disabled, so the text can still be selected and copied. Painting the base
// in the window colour shows that it can't be typed into.
QLineEdit* GreyField(const char* name, QWidget* parent) {
  auto* field = new QLineEdit(parent);
  field->setObjectName(QString::fromUtf8(name));
  field->setReadOnly(true);
  QPalette palette = field->palette();
  palette.setColor(QPalette::Base, palette.color(QPalette::Window));
  field->setPalette(palette);
  return field;
}

}  // namespace

// The span points at a constant array with static storage, so callers may keep it for as long as
// the program runs.
std::span<const TNameEntry> SoundEventNames() { return kEventNames; }

// The controls that live in the Events group start as null, because their parent doesn't exist
// until the body creates it. Nothing may call Refresh before all of them are made, since it uses
// them without testing for null.
TSoundSettingsForm2::TSoundSettingsForm2(TSoundManager& manager, QWidget* parent)
    : TStdDlgForm(parent),
      manager_(manager),
      opening_(manager.Settings()),
      canPlay_(manager.CanPlay()),
      scheme_(GreyField("SchemeEdt", this)),
      browse_(Button("&Browse...", "BrowseBtn", this)),
      remove_(Button("&Remove", "RmvBtn", this)),
      events_(nullptr),
      typewriter_(nullptr),
      custom_(nullptr),
      customBrowse_(nullptr),
      customClear_(nullptr),
      play_(nullptr),
      enabled_(nullptr),
      enableAll_(nullptr),
      disableAll_(nullptr),
      volumeLabel_(nullptr),
      volume_(nullptr) {
  setWindowTitle(QStringLiteral("Sounds"));
  SetHelpTopic(kSoundsHelpTopic);
  const auto s = [](int n) { return ScaleByUIFont(n); };
  auto* schemeLabel = new QLabel(QStringLiteral("Sound sche&me:"), this);
  // Alt+M on the label moves the focus to the Browse button, as the field beside it is read-only.
  schemeLabel->setBuddy(browse_);
  schemeLabel->setGeometry(s(10), s(12), s(90), s(21));
  scheme_->setGeometry(s(100), s(11), s(220), s(23));
  browse_->setGeometry(s(326), s(10), s(80), s(25));
  remove_->setGeometry(s(412), s(10), s(80), s(25));

  auto* group = new QGroupBox(QStringLiteral("Events"), this);
  events_ = new QListWidget(group);
  events_->setObjectName(QStringLiteral("EventLstBx"));
  // The box is a child of the viewport, so it lies on top of the rows and is clipped to the list's
  // visible area.
  typewriter_ = new QComboBox(events_->viewport());
  typewriter_->setObjectName(QStringLiteral("TWBox"));
  auto* customLabel = new QLabel(QStringLiteral("Custom sound:"), group);
  custom_ = GreyField("CustSndEdt", group);
  customBrowse_ = Button("Br&owse...", "CustSndBrowseBtn", group);
  customClear_ = Button("C&lear", "CustSndClearBtn", group);
  play_ = Button("&Play", "PlayBtn", group);
  enabled_ = new QCheckBox(QStringLiteral("&Enabled"), group);
  enabled_->setObjectName(QStringLiteral("EnableChkBx"));
  enableAll_ = Button("Enable &All", "EnableAllBtn", group);
  disableAll_ = Button("Di&sable All", "DisableAllBtn", group);
  volumeLabel_ = new QLabel(group);
  volumeLabel_->setObjectName(QStringLiteral("VolLbl"));
  volume_ = new QSlider(Qt::Horizontal, group);
  volume_->setObjectName(QStringLiteral("VolBar"));
  // Positions are tenths of full volume: 7 is shown as 70%. The lowest position is 1, so the
  // slider alone can't silence the sounds.
  volume_->setRange(1, 10);
  volume_->setPageStep(1);
  volume_->setTickPosition(QSlider::TicksBelow);

  const int right = s(318);
  const int rightWidth = s(156);
  customLabel->setGeometry(right, s(20), rightWidth, s(18));
  custom_->setGeometry(right, s(38), rightWidth, s(23));
  customBrowse_->setGeometry(right, s(66), s(76), s(25));
  customClear_->setGeometry(right + s(80), s(66), s(76), s(25));
  play_->setGeometry(right, s(100), rightWidth, s(25));
  enabled_->setGeometry(right, s(134), rightWidth, s(20));
  enableAll_->setGeometry(right, s(160), rightWidth, s(25));
  disableAll_->setGeometry(right, s(190), rightWidth, s(25));
  volumeLabel_->setGeometry(right, s(226), rightWidth, s(18));
  volume_->setGeometry(right, s(244), rightWidth, s(30));

  // Whole rows as tall as the typewriter box and its spacing, down to the
  // volume bar's bottom; the group grows with the list.
  const int rowHeight = typewriter_->sizeHint().height() + s(4);
  const int frame = 2 * events_->frameWidth();
  const int listTop = s(20);
  // Integer division drops the part of a row that doesn't fit. At a scale of 1, with a frame of 2
  // and rows 26 high, (273 - 20 - 2) / 26 gives 9 rows and a list 9 * 26 + 2 = 236 high. The max
  // keeps one row even when a large font leaves no room.
  const int rows = std::max(1, (volume_->geometry().bottom() - listTop - frame) / rowHeight);
  events_->setGeometry(s(10), listTop, s(298), rows * rowHeight + frame);
  // A view doesn't own its delegate, so the list is also passed as the parent that deletes it.
  events_->setItemDelegate(new TEventRowDelegate(*this, rowHeight, events_));
  // Lets the view measure one row for all of them, which holds because the delegate gives every
  // row the same height.
  events_->setUniformItemSizes(true);
  events_->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  const int groupBottom =
      std::max(events_->geometry().bottom(), volume_->geometry().bottom()) + s(10);
  group->setGeometry(s(8), s(44), s(484), groupBottom);

  // Filling the list selects its first row. No signal is connected yet, so this sets off no
  // refresh; the one at the end of the constructor covers it.
  FillEvents();
  const TDlgButtons& buttons = Buttons();
  const int formHeight = group->geometry().bottom() + s(40);
  setFixedSize(s(500), std::max(formHeight, group->geometry().bottom() + buttons.buttonHeight +
                                                2 * buttons.bottomMargin));
  Buttons().Rebuild();
  Buttons().Place();

  connect(browse_, &QPushButton::clicked, this, [this] { BrowseScheme(); });
  connect(remove_, &QPushButton::clicked, this, [this] {
    if (refreshing_) return;
    Live().schemeFile.clear();
    Refresh(true);
  });
  // A new selection changes the controls at the right but no event's icon, so the rows aren't
  // asked to repaint.
  connect(events_, &QListWidget::currentRowChanged, this, [this] {
    if (!refreshing_) Refresh(false);
  });
  connect(events_, &QListWidget::itemDoubleClicked, this, [this] { PlaySelected(); });
  connect(events_->verticalScrollBar(), &QScrollBar::valueChanged, this,
          [this] { PlaceTypewriterBox(); });
  // activated is sent only when the user picks an entry, so refilling the box in Refresh doesn't
  // count as a choice.
  connect(typewriter_, &QComboBox::activated, this, [this](int index) { TypewriterChosen(index); });
  connect(customBrowse_, &QPushButton::clicked, this, [this] { BrowseCustomSound(); });
  connect(customClear_, &QPushButton::clicked, this, [this] { ClearCustomSound(); });
  connect(play_, &QPushButton::clicked, this, [this] { PlaySelected(); });
  // clicked, unlike toggled, isn't sent by setChecked, so the check box can be set in Refresh
  // without ending up in EnableClicked.
  for (QAbstractButton* button :
       std::initializer_list<QAbstractButton*>{enabled_, enableAll_, disableAll_})
    connect(button, &QAbstractButton::clicked, this, [this, button] { EnableClicked(button); });
  connect(volume_, &QSlider::valueChanged, this, [this](int position) { VolumeMoved(position); });
  // The timer runs only while a volume preview is pending.
  volumeTimer_.setInterval(kVolumeTimerMs);
  connect(&volumeTimer_, &QTimer::timeout, this, [this] { VolumeTick(); });

  Refresh(true);
  PlaceTypewriterBox();
}

// Builds the rows from the localized names and brings the keystroke event to the top, where
// PlaceTypewriterBox expects it.
void TSoundSettingsForm2::FillEvents() {
  std::vector<TNamedItem> names = FillLocalizedNames(kEventNames, kNameListEvents);
  const auto keystroke = std::find_if(names.begin(), names.end(), [](const TNamedItem& item) {
    return item.id == kSoundEventDefaultKey;
  });
  // Rotating moves one item to the front and keeps the order of the rest: A, B, K, C becomes K, A,
  // B, C. A swap would send A to K's old place.
  if (keystroke != names.end()) std::rotate(names.begin(), keystroke, keystroke + 1);
  for (const TNamedItem& item : names) {
    auto* row = new QListWidgetItem(QString::fromStdString(item.name), events_);
    row->setData(kEventRole, item.id);
  }
  if (events_->count() > 0) events_->setCurrentRow(0);
}

// Has to run after every scroll, because the box is an ordinary child widget and not part of the
// row it belongs to.
void TSoundSettingsForm2::PlaceTypewriterBox() {
  // The typewriter box belongs to the keystroke row, the first, and shows
  // only while that row is in view at the top.
  const bool atTop = events_->verticalScrollBar()->value() == 0 && events_->count() > 0;
  typewriter_->setVisible(atTop);
  if (!atTop) return;
  const QRect row = events_->visualItemRect(events_->item(0));
  const int width = ScaleByUIFont(104);
  const int height = typewriter_->sizeHint().height();
  // Rows are made s(4) taller than the box, so centring leaves half of that above and below it:
  // (26 - 22) / 2 = 2 pixels for a box 22 high.
  typewriter_->setGeometry(events_->viewport()->width() - width - ScaleByUIFont(2),
                           row.top() + (row.height() - height) / 2, width, height);
}

// Returns 0 when no row is current; callers take 0 as "no event".
std::int32_t TSoundSettingsForm2::SelectedEvent() const {
  const QListWidgetItem* item = events_->currentItem();
  return item ? item->data(kEventRole).toInt() : 0;
}

// Changing the current row emits currentRowChanged, so a Refresh runs before this returns, unless
// one is already under way. An id that isn't in the list leaves the selection alone and gives
// false.
bool TSoundSettingsForm2::SelectEvent(std::int32_t event) {
  for (int row = 0; row < events_->count(); ++row) {
    if (events_->item(row)->data(kEventRole).toInt() != event) continue;
    events_->setCurrentRow(row);
    return true;
  }
  return false;
}

// The overrides are pairs of file and event, searched by event. An empty result means the event
// has no custom sound.
std::u16string TSoundSettingsForm2::CustomSoundOf(std::int32_t event) const {
  for (const auto& [file, owner] : Live().overrides)
    if (owner == event) return file;
  return {};
}

bool TSoundSettingsForm2::SchemeHas(std::int32_t event) const {
  const TSoundScheme* scheme = manager_.Scheme();
  return scheme && scheme->HasEvent(event);
}

// A custom sound wins over the scheme's, the same order in which Play looks for a sound. An event
// with both that is also disabled therefore gets kSoundGlyphCustomDisabled.
int TSoundSettingsForm2::GlyphOfEvent(std::int32_t event) const {
  if (!canPlay_) return kSoundGlyphNone;
  const bool disabled = Live().Disabled(event);
  if (!CustomSoundOf(event).empty()) return disabled ? kSoundGlyphCustomDisabled : kSoundGlyphCustom;
  if (SchemeHas(event)) return disabled ? kSoundGlyphSchemeDisabled : kSoundGlyphScheme;
  return disabled ? kSoundGlyphSilentDisabled : kSoundGlyphNone;
}

// Sets the controls from the settings and never the other way round. Pass true for repaintList
// when a change may alter the icons of the rows.
void TSoundSettingsForm2::Refresh(bool repaintList) {
  // Setting the slider below emits valueChanged. Without this flag VolumeMoved would take that for
  // a move by the user and start a preview.
  refreshing_ = true;
  // The scheme is read again when its file changed; reading it stops the
  // sounds, so a sound just started plays on through a plain refresh.
  if (!schemeLoaded_ || Live().schemeFile != loadedScheme_) {
    manager_.LoadScheme();
    loadedScheme_ = Live().schemeFile;
    schemeLoaded_ = true;
  }
  const std::u16string& schemeFile = Live().schemeFile;
  if (schemeFile.empty()) {
    scheme_->setText(QString::fromStdString(UiText(kTxtNoneInParens)));
  } else {
    // Both separators count, so "D:\sounds/bells.dat" is shown as "bells.dat", and a name without
    // a separator is shown whole.
    const std::size_t slash = schemeFile.find_last_of(u"/\\");
    scheme_->setText(
        SoundsQString(slash == std::u16string::npos ? schemeFile : schemeFile.substr(slash + 1)));
  }
  remove_->setEnabled(!schemeFile.empty());
  if (repaintList) events_->viewport()->update();
  FillTypewriterCombo(*typewriter_);
  // With one entry or none there is nothing to choose between.
  typewriter_->setEnabled(typewriter_->count() > 1);

  const std::int32_t event = SelectedEvent();
  const std::u16string custom = CustomSoundOf(event);
  custom_->setText(SoundsQString(custom));
  custom_->setEnabled(!custom.empty());
  customClear_->setEnabled(!custom.empty());
  // This button's state is also the test that PlaySelected and VolumeTick rely on, so it must stay
  // true exactly when the selected event has something to play.
  play_->setEnabled(canPlay_ && event != 0 && (!custom.empty() || SchemeHas(event)));
  enabled_->setChecked(!Live().Disabled(event));
  volumeLabel_->setText(QStringLiteral("Sound volume: %1%").arg(Live().volume * 10));
  volume_->setValue(Live().volume);
  refreshing_ = false;
}

// Plays the event's custom sound if it has one, otherwise the scheme's. With reports false a
// failure stays silent, as the volume preview needs: it starts from a timer and not from a request
// to play.
void TSoundSettingsForm2::Play(std::int32_t event, bool reports) {
  manager_.StopAllSounds();
  const auto warn = [reports](const std::string& text) {
    if (reports) UserInterface().MessageBox(text, TMsgKind::kWarning, kBtnOK);
  };
  if (const std::u16string file = CustomSoundOf(event); !file.empty()) {
    if (!platform::PathExists(Utf16ToUtf8(file))) {
      warn(FormatUiText(kTxtCannotOpenFile, Utf16ToUtf8(file)));
    } else if (!manager_.PlayWave(file, {}, event)) {
      warn(UiText(kTxtUnablePlaySound));
    }
    // A custom sound that fails doesn't fall back on the scheme, so the user hears, or is told
    // about, the file that was actually chosen.
    return;
  }
  // A disabled event is still previewed, and the keystroke as an ordinary
  // key, not the space bar.
  std::vector<std::int32_t> disabled = std::exchange(Live().disabledEvents, {});
  manager_.lastKeyCharacter = kKeystrokeCharacter;
  const bool played = manager_.PlayEvent(event);
  // The list goes back before any warning is shown, because a message box runs its own event loop
  // and the rows may repaint meanwhile, reading which events are disabled.
  Live().disabledEvents = std::move(disabled);
  if (!played) warn(UiText(kTxtUnablePlaySound));
}

// Double clicks and the typewriter box come here without going through the Play button, so its
// state is tested again.
void TSoundSettingsForm2::PlaySelected() {
  if (!play_->isEnabled()) return;
  Play(SelectedEvent(), true);
}

// Runs runFileDialog in place of the real dialog when it is set. True guarantees at least one
// file, which lets callers use files.front() without a test.
bool TSoundSettingsForm2::ChooseFile(TOpenDialog& dialog) {
  if (runFileDialog) return runFileDialog(dialog) && !dialog.files.empty();
  return dialog.Execute(this) && !dialog.files.empty();
}

void TSoundSettingsForm2::BrowseScheme() {
  TOpenDialog dialog;
  dialog.title = UiText(kTxtChooseSoundSchemeTitle);
  dialog.filter = UiText(kTxtFilterSoundSchemes);
  dialog.fileName = Live().schemeFile;
  dialog.initialDir = GetProgramFolder(kUserDataFolder);
  dialog.folderSlot = -1;
  if (!ChooseFile(dialog)) return;
  // Storing the name is enough: Refresh sees that it differs from loadedScheme_ and loads the
  // scheme. Choosing the same file again doesn't reload it.
  Live().schemeFile = dialog.files.front();
  Refresh(true);
}

void TSoundSettingsForm2::BrowseCustomSound() {
  const std::int32_t event = SelectedEvent();
  if (event == 0) return;
  TOpenDialog dialog;
  dialog.title = UiText(kTxtChooseSoundFileTitle);
  dialog.filter = UiText(kTxtFilterWav);
  dialog.fileName = CustomSoundOf(event);
  if (!ChooseFile(dialog)) return;
  // The old entry goes first, so an event has at most one custom sound. CustomSoundOf returns the
  // first match, and an older entry left in place would hide the new one.
  std::erase_if(Live().overrides, [event](const auto& entry) { return entry.second == event; });
  Live().overrides.emplace_back(dialog.files.front(), event);
  Refresh(true);
}

void TSoundSettingsForm2::ClearCustomSound() {
  const std::int32_t event = SelectedEvent();
  std::erase_if(Live().overrides, [event](const auto& entry) { return entry.second == event; });
  Refresh(true);
}

void TSoundSettingsForm2::TypewriterChosen(int index) {
  if (refreshing_ || index < 0) return;
  // If another row was current, this already refreshes the controls and refills the typewriter
  // box. The choice survives because index was passed by value.
  SelectEvent(kSoundEventDefaultKey);
  // Sets are numbered from 1 and combo entries from 0, so the third entry, index 2, is stored as
  // 3.
  Live().typewriterSet = index + 1;
  Refresh(false);
  PlaySelected();
}

void TSoundSettingsForm2::EnableClicked(QObject* sender) {
  if (refreshing_) return;
  std::vector<std::int32_t>& disabled = Live().disabledEvents;
  if (sender == enableAll_) {
    disabled.clear();
  } else if (sender == disableAll_) {
    // Starting from an empty list keeps events that were already disabled from being entered
    // twice.
    disabled.clear();
    for (int row = 0; row < events_->count(); ++row)
      disabled.push_back(events_->item(row)->data(kEventRole).toInt());
  } else {
    const std::int32_t event = SelectedEvent();
    if (event == 0) return;
    // The check box has already switched when clicked arrives, so its state here is the one the
    // user wants.
    if (enabled_->isChecked()) {
      std::erase(disabled, event);
    } else if (!Live().Disabled(event)) {
      disabled.push_back(event);
    }
  }
  Refresh(true);
}

// Each move notes the time anew and restarts the timer, so a preview waits until the slider rests
// instead of sounding at every step of a drag.
void TSoundSettingsForm2::VolumeMoved(int position) {
  if (refreshing_) return;
  Live().volume = position;
  volumeChanged_ = Now();
  volumeTimer_.start();
  Refresh(false);
}

// Uses the clock in now when one is set, otherwise TClock. Both the start and the check of the
// delay go through here, so the two times can be compared.
TSoundSettingsForm2::TClock::time_point TSoundSettingsForm2::Now() const {
  return now ? now() : TClock::now();
}

void TSoundSettingsForm2::VolumeTick() {
  // A default time point stands for "no preview pending".
  if (volumeChanged_ == TClock::time_point{}) {
    volumeTimer_.stop();
    return;
  }
  // The delay must be exceeded, not just reached. With exact ticks after a move at 0 ms, those at
  // 50, 100, 150 and 200 ms wait and the one at 250 ms plays.
  if (Now() - volumeChanged_ <= kVolumePreviewDelay) return;
  // Cleared before playing, so one rest of the slider gives one preview.
  volumeChanged_ = {};
  volumeTimer_.stop();
  if (!canPlay_) return;
  // The selected event is preferred. If it has nothing to play, the first row that the scheme has
  // a sound for is used, so the new volume can still be heard; if there is none, nothing plays.
  std::int32_t event = play_->isEnabled() ? SelectedEvent() : 0;
  for (int row = 0; event == 0 && row < events_->count(); ++row) {
    const std::int32_t candidate = events_->item(row)->data(kEventRole).toInt();
    if (SchemeHas(candidate)) event = candidate;
  }
  if (event != 0) Play(event, false);
}

// Logs the screen positions of the volume bar and the OK button, or "-" when there is no OK
// button. The positions are worked out only if the category's debug output is on.
void TSoundSettingsForm2::showEvent(QShowEvent* event) {
  TStdDlgForm::showEvent(event);
  const auto centre = [](const QWidget& widget) {
    const QPoint point = widget.mapToGlobal(widget.rect().center());
    return QStringLiteral("%1,%2").arg(point.x()).arg(point.y());
  };
  const TDlgButton* ok = Buttons().Button(TDlgButtonKind::kOK);
  qCDebug(lcSoundsDialog).noquote() << "sounds dialog: volume bar at" << centre(*volume_)
                                    << "OK at" << (ok ? centre(*ok) : QStringLiteral("-"));
}

// The base class runs first because the modal result is read right after it. Any result but Cancel
// needs no work here, as the choices are in the settings already.
void TSoundSettingsForm2::CheckInput(QObject* sender) {
  TStdDlgForm::CheckInput(sender);
  if (ModalResult() != kModalCancel) return;
  // A volume preview may still be pending; stopping the timer keeps it from playing after the
  // settings are put back.
  volumeTimer_.stop();
  manager_.StopAllSounds();
  Live() = opening_;
  // Comes after the settings are restored, so that the scheme loaded is the one that was in use
  // when the dialog opened.
  manager_.LoadScheme();
}

// Returns true only when the dialog is closed with OK. The standard scheme is seen to before the
// form is made, because the form's constructor copies the settings and loads the scheme.
bool ShowSoundsDialog() {
  TSoundManager* manager = SoundManager();
  Check(manager != nullptr, "the Sounds dialog without a sound manager");
  InstallStandardSoundScheme(false);
  TSoundSettingsForm2 form(*manager, QApplication::activeWindow());
  return form.exec() == kModalOK;
}

void InstallSoundsDialog() {
  // The command only opens the dialog; whether it ended with OK is dropped here.
  ToolWindows().soundSettings = [] { ShowSoundsDialog(); };
}

}  // namespace qm
