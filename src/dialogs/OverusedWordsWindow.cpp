// The Overused Words window.
#include "dialogs/OverusedWordsWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QLoggingCategory>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>

#include "core/Errors.h"
#include "core/Languages.h"
#include "core/ProgramState.h"
#include "core/StringListFile.h"
#include "core/TextLocalization.h"
#include "core/UserInterface.h"
#include "core/settings/ConfigMan.h"
#include "core/text/Unicode.h"
#include "dialogs/StringListEditor.h"
#include "document/Document.h"
#include "document/Paragraph.h"
#include "editing/ClipboardManager.h"
#include "editing/HeaderFooterEditing.h"
#include "editing/WordFrequencies.h"
#include "language/SearchCommands.h"
#include "language/SpellcheckManager.h"
#include "language/SpellingText.h"
#include "language/WordForms.h"
#include "layout/CaretAndScroll.h"
#include "layout/SelectionFormats.h"
#include "layout/SelectionQueries.h"
#include "layout/SelectionState.h"
#include "layout/ViewGeometry.h"
#include "platform/base/Locale.h"
#include "resources/UiTexts.h"
#include "ui/commands/BrowseObjects.h"
#include "ui/commands/CommandContext.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/SelectionFacts.h"
#include "ui/windows/MainWindow.h"
#include "ui/windows/StatusBar.h"
#include "ui/windows/ToolsCommands.h"

namespace qm {

// Runs a tool window that searches the active document for repeated words, counts word use and
// finds overlong sentences. One form is created on first need and kept; each action asks for the
// active document afresh and turns what it finds into a selection through SelectRanges. Options
// and per-language word lists live in the config manager, so changes made here are written
// straight there. The frequency page keeps a cached list, stamped with the document, its undo and
// redo ids and the option bits, and UpdateFrequencies rebuilds it only when a stamp no longer
// matches. Collection can be stopped with Esc, after which the page stays in an aborted state
// until Resume.
Q_LOGGING_CATEGORY(lcOverusedWords, "quilmere.window", QtInfoMsg)

namespace {

constexpr std::int32_t kHeaderFooterCommand = 7200;
constexpr std::uint32_t kOverusedWordsHelpTopic = 20020;
// The count of a row of the frequency list.
constexpr int kCountRole = Qt::UserRole + 1;
// SplitForms cuts grouped item text at this separator. ShowItems cuts row text at the same three
// characters, written there as its own literal, so the two have to change together.
constexpr char16_t kFormSeparator[] = u" / ";
// The small buttons above the frequency list, in their order; "Sort by
// frequency" clears the bit the first one sets.
struct TOptionButton {
  const char* face;
  const char* hint;
  std::uint8_t bit;
  // True for a button that looks pressed while its bit is clear. This lets two buttons share the
  // sort bit and act as a pair of which exactly one is down.
  bool pressedWhenClear;
};
// optionButtons_ is filled in this order, and UpdateListButtons and OptionButton match buttons to
// entries by index. The click handlers keep references to these entries, which is sound because
// the array has static storage.
constexpr TOptionButton kOptionButtons[] = {
    {"A\u2193", "Sort in alphabetical order", kOverusedSortAlphabetically, false},
    {"9\u2193", "Sort by frequency", kOverusedSortAlphabetically, true},
    {"!\u2191", "Bring unwanted words to top", kOverusedUnwantedFirst, false},
    {"{ }", "Group inflected forms", kOverusedGroupForms, false},
    {"123", "Report numerals", kOverusedNumerals, false},
    {"\u201C \u201D", "Report phrases", kOverusedPhrases, false},
};
// The option bits whose change rebuilds the list.
constexpr std::uint8_t kRebuildFlags =
    kOverusedUnwantedFirst | kOverusedGroupForms | kOverusedNumerals | kOverusedPhrases;

// The window's state, held as a part of the program state. repetitionShownIn is only compared with
// the active document's address, not followed; a match is taken to mean that the selection's first
// range is the first word of a found pair.
struct TOverusedWordsWindow {
  TOverusedWordsForm* form = nullptr;
  // The document whose repetition the window selected last.
  const TDoc* repetitionShownIn = nullptr;
};

TOverusedWordsWindow& Window() { return ProgramState().Part<TOverusedWordsWindow>(); }

// Null when no document is active, so callers test it before doing anything else.
TDoc* CommandTarget() { return CommandContext().ActiveDocument(); }

// Once frequencies are built, their own language wins over the document default, so the word lists
// and word forms used with them match the language they were counted in.
std::int32_t LanguageOf(const TDoc& document) {
  return document.WordFrequencies.built ? document.WordFrequencies.language
                                        : document.DefaultLanguage;
}

// Narrowed to one byte, the width of the bits in kOptionButtons. The value is read afresh on each
// call, so a caller that changes the options has to call again to see the change.
std::uint8_t OptionFlags() {
  return static_cast<std::uint8_t>(GetConfigMan().Options().misc.overusedFlags);
}

// Without its inflection file English knows no irregular forms; the file
// comes with its spellchecker, so the language is listed as one whose
// spellchecker is missing (its download is then offered).
constexpr std::int32_t kEnglishUS = 0x409;

// Returns a reference to the config manager's own data, not a copy: edits made through it are the
// live word lists. Looking up English data also reports the missing spellchecker as a side effect,
// whichever action asked.
TOverusedWordsLangData& LanguageData(std::int32_t language) {
  TOverusedWordsLangData& data =
      GetConfigMan().GetOverusedWordsData(static_cast<std::uint32_t>(language));
  if (data.language == platform::kPrimaryEnglish && data.inflectionFileMissing)
    GetSpellcheckManager().NoteMissingLanguage(kEnglishUS);
  return data;
}

// Replaces the whole selection with `ranges`; an empty list leaves selection and caret as they
// were. The caret goes to the start of the first range, which StepOccurrence relies on to tell
// which occurrence it is standing on. Selection and caret are both set before SelectionChanged and
// the scrolling, so those see the final state.
void SelectRanges(TDoc& document, const std::vector<TDocRange>& ranges) {
  if (ranges.empty()) return;
  document.Selection.SetCount(0);
  for (const TDocRange& range : ranges) document.Selection.Insert(document.Selection.Count(), range);
  document.Caret = ranges.front().start;
  SelectionChanged(document);
  ScrollToSelection(document);
  Repaint(document);
  CommandContext().RequestUiUpdate();
}

// The forms a grouped item's text joins.
std::vector<std::u16string> SplitForms(std::u16string_view text) {
  // "go / goes / went" gives "go" (separator found at 2, next search from 5), "goes" (found at 9,
  // next from 12) and then "went", where no separator is left. Text without a separator comes back
  // as a single form, and empty text as one empty form.
  std::vector<std::u16string> forms;
  for (std::size_t from = 0;;) {
    const std::size_t at = text.find(kFormSeparator, from);
    // When nothing more is found, `at` is npos and the count is huge; substr cuts it to the end of
    // the text, so the last form needs no special case.
    forms.emplace_back(text.substr(from, at - from));
    if (at == std::u16string_view::npos) return forms;
    from = at + std::char_traits<char16_t>::length(kFormSeparator);
  }
}

// A row: the text at the left, cut with an ellipsis when it does not fit,
// the count in bold at the right; a hint shows a cut text whole.
class TFrequencyRowDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    QStyleOptionViewItem plain = option;
    initStyleOption(&plain, index);
    // The style draws the row with its text blanked, which gives the background, selection and
    // focus look. The text and count are then drawn over it, since the style alone would draw the
    // name across the count's space.
    plain.text.clear();
    QStyle* style = plain.widget ? plain.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &plain, painter, plain.widget);
    const Rows rows = Split(option, index);
    painter->save();
    const bool selected = (option.state & QStyle::State_Selected) != 0;
    const QVariant foreground = index.data(Qt::ForegroundRole);
    // A selected row uses the highlight text colour even when it is an unwanted word, so the red
    // set in ShowItems shows only on unselected rows.
    painter->setPen(selected ? option.palette.highlightedText().color()
                    : foreground.isValid() ? foreground.value<QBrush>().color()
                                           : option.palette.text().color());
    painter->setFont(option.font);
    painter->drawText(rows.text, Qt::AlignLeft | Qt::AlignVCenter, rows.shown);
    painter->setFont(rows.bold);
    painter->drawText(rows.count, Qt::AlignRight | Qt::AlignVCenter, rows.countText);
    painter->restore();
  }

  bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                 const QModelIndex& index) override {
    const Rows rows = Split(option, index);
    const QString text = index.data(Qt::DisplayRole).toString();
    // Split is the same calculation paint uses, so the hint appears exactly when the painted text
    // was shortened; otherwise the base class handles the event.
    if (event->type() != QEvent::ToolTip || rows.shown == text)
      return QStyledItemDelegate::helpEvent(event, view, option, index);
    const bool unwanted = index.data(Qt::ForegroundRole).isValid();
    // The hint is rich text, so the word is escaped first. The three values go in through one arg
    // call, which fills all places in a single pass; a word containing "%3" is therefore not
    // filled in again.
    QToolTip::showText(event->globalPos(),
                       QStringLiteral("<span style=\"color:%1\">%2 <b>%3</b></span>")
                           .arg(unwanted ? QStringLiteral("red") : QStringLiteral("black"),
                                text.toHtmlEscaped(), rows.countText),
                       view);
    return true;
  }

 private:
  struct Rows {
    QRect text;
    QRect count;
    QString shown;
    QString countText;
    QFont bold;
  };
  // Shares the row between text and count for both painting and hints. With a row 200 pixels wide
  // at x 0 and a count 20 wide, the inner area runs from 4 to 195, the count takes 175 to 195, and
  // the text gets 192 - 20 - 8 = 164 pixels, from 4 to 167. The count is measured in the bold font
  // because it is drawn in it.
  static Rows Split(const QStyleOptionViewItem& option, const QModelIndex& index) {
    Rows rows;
    rows.bold = option.font;
    rows.bold.setBold(true);
    rows.countText = QString::number(index.data(kCountRole).toInt());
    const QRect inner = option.rect.adjusted(4, 0, -4, 0);
    const int countWidth = QFontMetrics(rows.bold).horizontalAdvance(rows.countText);
    rows.count = QRect(inner.right() - countWidth, inner.top(), countWidth + 1, inner.height());
    // Held at zero so that a very narrow row gives an empty text area rather than a negative
    // width.
    rows.text = QRect(inner.left(), inner.top(), std::max(0, inner.width() - countWidth - 8),
                      inner.height());
    rows.shown = QFontMetrics(option.font).elidedText(index.data(Qt::DisplayRole).toString(),
                                                      Qt::ElideRight, rows.text.width());
    return rows;
  }
};

// An occurrence lies within one paragraph, so both ends use the same paragraph number.
TDocRange RangeOf(const TWordOccurrence& occurrence) {
  return {MakePos(occurrence.paragraph, occurrence.start), MakePos(occurrence.paragraph, occurrence.end)};
}

// Frequency collection owns the program: other windows take no input, and
// Esc (seen by the search responsiveness) ends it.
class TCollectionScope {
 public:
  // Tied to a scope so that the main window is enabled again and the search ended on every way
  // out, an exception included. The destructor undoes the two steps in reverse order.
  TCollectionScope() {
    if (TMainWindow* window = MainWindow()) window->setEnabled(false);
    SearchResponsiveness().BeginSearch();
  }
  ~TCollectionScope() {
    SearchResponsiveness().EndSearch();
    if (TMainWindow* window = MainWindow()) window->setEnabled(true);
  }
  TCollectionScope(const TCollectionScope&) = delete;
  TCollectionScope& operator=(const TCollectionScope&) = delete;
};

}  // namespace

TOverusedWordsForm::TOverusedWordsForm(QWidget* owner)
    : QWidget(owner, Qt::Tool),
      pages_(new QTabWidget(this)),
      distance_(new QSpinBox),
      inflected_(new QCheckBox(QStringLiteral("Report in&flected forms"))),
      homophones_(new QCheckBox(QStringLiteral("Report &homophones"))),
      ignore_(new QPushButton(QStringLiteral("Always &Ignore"))),
      listOrAborted_(new QStackedWidget),
      list_(new QListWidget),
      addUnwanted_(new QPushButton(QStringLiteral("+"))),
      removeUnwanted_(new QPushButton(QStringLiteral("\u2013"))),
      sentenceSize_(new QSpinBox) {
  setWindowTitle(QStringLiteral("Overused Words"));
  setObjectName(QStringLiteral("overusedWords"));
  // The tab order has to agree with kRepetitionsPage, kFrequenciesPage and kOverlongSentencesPage,
  // which are used as tab indexes when browsing and in UpdateFrequencies.
  pages_->addTab(MakeRepetitionsPage(), QStringLiteral(" Repetitions "));
  pages_->addTab(MakeFrequenciesPage(), QStringLiteral(" Frequencies "));
  pages_->addTab(MakeOverlongSentencesPage(), QStringLiteral("Overlong Sentences"));
  // Connected only after the tabs are in place: adding the first tab already changes the current
  // page, and the handler should not run while the form is being built.
  connect(pages_, &QTabWidget::currentChanged, this, [this] { UpdateFrequencies(false); });

  auto* close = new QPushButton(QStringLiteral("Close"));
  connect(close, &QPushButton::clicked, this, &QWidget::close);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(pages_);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch();
  bottom->addWidget(close);
  layout->addLayout(bottom);
  // Sets the first button states: with no list yet, the occurrence, add and remove buttons start
  // disabled, and the option buttons take their state from the saved flags.
  UpdateListButtons();
  resize(380, 400);
}

QWidget* TOverusedWordsForm::MakeRepetitionsPage() {
  const TGlobalDynamicOptions& options = GetConfigMan().Options();
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  auto* distanceRow = new QHBoxLayout;
  distanceRow->addWidget(new QLabel(QStringLiteral("Minimum distance (words):")));
  distance_->setRange(1, 500);
  // A saved value outside the box's range is pulled in: 0 shows as 1, and 900 as 500. Changing the
  // box or the check boxes below stores nothing by itself; FindRepetition writes them back when a
  // search starts.
  distance_->setValue(std::clamp(options.misc.overusedMinDistance, 1, 500));
  distanceRow->addWidget(distance_);
  distanceRow->addStretch();
  layout->addLayout(distanceRow);
  const auto optionRow = [&](QCheckBox* box, std::uint8_t bit, const QString& editor, TWordList list) {
    box->setChecked((OptionFlags() & bit) != 0);
    auto* row = new QHBoxLayout;
    row->addWidget(box);
    row->addStretch();
    auto* edit = new QPushButton(editor);
    // `list` is captured by value because the handler outlives this function's locals.
    connect(edit, &QPushButton::clicked, this, [this, list] { EditWordList(list); });
    row->addWidget(edit);
    layout->addLayout(row);
  };
  optionRow(inflected_, kOverusedInflected, QStringLiteral("&Custom..."), kCustomInflectedForms);
  optionRow(homophones_, kOverusedHomophones, QStringLiteral("C&ustom..."), kCustomHomophones);
  auto* buttons = new QHBoxLayout;
  auto* previous = new QPushButton(QStringLiteral("&Previous"));
  auto* next = new QPushButton(QStringLiteral("&Next"));
  auto* ignoreList = new QPushButton(QStringLiteral("Words to I&gnore..."));
  buttons->addWidget(previous);
  buttons->addWidget(next);
  buttons->addWidget(ignore_);
  layout->addLayout(buttons);
  auto* ignoreRow = new QHBoxLayout;
  ignoreRow->addStretch();
  ignoreRow->addWidget(ignoreList);
  layout->addLayout(ignoreRow);
  layout->addStretch();
  connect(previous, &QPushButton::clicked, this, [this] { FindRepetition(false); });
  connect(next, &QPushButton::clicked, this, [this] { FindRepetition(true); });
  connect(ignore_, &QPushButton::clicked, this, [this] { AlwaysIgnore(); });
  connect(ignoreList, &QPushButton::clicked, this, [this] { EditWordList(kWordsToIgnore); });
  // Enabled only while a found pair is shown; FindRepetition turns it on, and a failed search or
  // AlwaysIgnore turns it off.
  ignore_->setEnabled(false);
  return page;
}

QWidget* TOverusedWordsForm::MakeFrequenciesPage() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  auto* options = new QHBoxLayout;
  options->setSpacing(2);
  for (const TOptionButton& entry : kOptionButtons) {
    auto* button = new QToolButton;
    button->setText(QString::fromUtf8(entry.face));
    button->setToolTip(QString::fromUtf8(entry.hint));
    button->setCheckable(true);
    button->setAutoRaise(true);
    connect(button, &QToolButton::clicked, this, [this, &entry] {
      // The sort buttons choose an order; the others toggle their option.
      if (entry.bit == kOverusedSortAlphabetically)
        return SetListOption(entry.bit, !entry.pressedWhenClear);
      SetListOption(entry.bit, (OptionFlags() & entry.bit) == 0);
    });
    optionButtons_.push_back(button);
    options->addWidget(button);
  }
  options->addStretch();
  addUnwanted_->setToolTip(QStringLiteral("Add highlighted item to Unwanted Words & Phrases"));
  removeUnwanted_->setToolTip(
      QStringLiteral("Remove highlighted item from Unwanted Words & Phrases"));
  for (QPushButton* button : {addUnwanted_, removeUnwanted_}) {
    button->setFixedWidth(button->fontMetrics().height() * 2);
    options->addWidget(button);
  }
  connect(addUnwanted_, &QPushButton::clicked, this, [this] { ChangeUnwanted(true); });
  connect(removeUnwanted_, &QPushButton::clicked, this, [this] { ChangeUnwanted(false); });
  layout->addLayout(options);

  list_->setItemDelegate(new TFrequencyRowDelegate(list_));
  list_->setMouseTracking(true);
  list_->setContextMenuPolicy(Qt::CustomContextMenu);
  // The menu is a local that lives only while exec blocks. Its entry is disabled when there is
  // nothing to send, and SendToClipboard tests the same condition again.
  connect(list_, &QListWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    QMenu menu(list_);
    QAction* send = menu.addAction(QStringLiteral("Send to &Clipboard"));
    send->setEnabled(!aborted_ && !items_.empty());
    connect(send, &QAction::triggered, this, [this] { SendToClipboard(); });
    menu.exec(list_->viewport()->mapToGlobal(at));
  });
  connect(list_, &QListWidget::itemDoubleClicked, this, [this] { SelectAllOccurrences(); });
  // Also fires while the list is being cleared and refilled, when rows and items_ may differ in
  // number; the bounds check in CurrentItem covers that.
  connect(list_, &QListWidget::currentRowChanged, this, [this] { UpdateListButtons(); });
  // The list has to be page 0 of the stack and the aborted notice page 1, because ShowItems and
  // UpdateFrequencies switch between them by number.
  listOrAborted_->addWidget(list_);
  auto* aborted = new QWidget;
  auto* abortedLayout = new QVBoxLayout(aborted);
  abortedLayout->addStretch();
  auto* abortedText = new QLabel(QString::fromStdString(UiText(kTxtOperationAbortedUser)));
  abortedText->setAlignment(Qt::AlignCenter);
  abortedLayout->addWidget(abortedText);
  auto* resume = new QPushButton(QStringLiteral("Resume"));
  connect(resume, &QPushButton::clicked, this, [this] { Resume(); });
  abortedLayout->addWidget(resume, 0, Qt::AlignHCenter);
  abortedLayout->addStretch();
  listOrAborted_->addWidget(aborted);
  layout->addWidget(listOrAborted_);

  auto* occurrenceButtons = new QHBoxLayout;
  auto* previousOccurrence = new QPushButton(QStringLiteral("&Previous Occurence"));
  auto* nextOccurrence = new QPushButton(QStringLiteral("&Next Occurence"));
  auto* allOccurrences = new QPushButton(QStringLiteral("Select &All Occurences"));
  auto* unwanted = new QPushButton(QStringLiteral("&Unwanted Words && Phrases..."));
  occurrenceButtons->addWidget(previousOccurrence);
  occurrenceButtons->addWidget(nextOccurrence);
  layout->addLayout(occurrenceButtons);
  auto* lowerButtons = new QHBoxLayout;
  lowerButtons->addWidget(allOccurrences);
  lowerButtons->addWidget(unwanted);
  layout->addLayout(lowerButtons);
  connect(previousOccurrence, &QPushButton::clicked, this, [this] { StepOccurrence(false); });
  connect(nextOccurrence, &QPushButton::clicked, this, [this] { StepOccurrence(true); });
  connect(allOccurrences, &QPushButton::clicked, this, [this] { SelectAllOccurrences(); });
  connect(unwanted, &QPushButton::clicked, this, [this] { EditUnwantedWords(); });
  // The unwanted-words button has to stay last: UpdateListButtons treats the last entry as the one
  // that needs no current item.
  listButtons_ = {previousOccurrence, nextOccurrence, allOccurrences, unwanted};
  return page;
}

QWidget* TOverusedWordsForm::MakeOverlongSentencesPage() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  auto* sizeRow = new QHBoxLayout;
  sizeRow->addWidget(new QLabel(QStringLiteral("Minimum sentence length (words):")));
  sentenceSize_->setRange(2, 500);
  // Clamped like the repetition distance, here to 2 through 500, and likewise stored only when a
  // search starts.
  sentenceSize_->setValue(std::clamp(GetConfigMan().Options().misc.overusedSentenceSize, 2, 500));
  sizeRow->addWidget(sentenceSize_);
  sizeRow->addStretch();
  layout->addLayout(sizeRow);
  auto* buttons = new QHBoxLayout;
  auto* previous = new QPushButton(QStringLiteral("&Previous"));
  auto* next = new QPushButton(QStringLiteral("&Next"));
  buttons->addWidget(previous);
  buttons->addWidget(next);
  buttons->addStretch();
  layout->addLayout(buttons);
  layout->addStretch();
  connect(previous, &QPushButton::clicked, this, [this] { FindOverlongSentence(false); });
  connect(next, &QPushButton::clicked, this, [this] { FindOverlongSentence(true); });
  return page;
}

bool TOverusedWordsForm::event(QEvent* event) {
  // Coming back to the window is when edits made in the document meanwhile are picked up. If
  // nothing changed, UpdateFrequencies returns early and the list is left alone.
  if (event->type() == QEvent::WindowActivate) UpdateFrequencies(false);
  // The sentence length in the status bar belongs to this window's last search, so it goes when
  // the window loses focus or is hidden.
  if (event->type() == QEvent::WindowDeactivate || event->type() == QEvent::Hide)
    ShowStatusCaption({});
  if (event->type() == QEvent::Show && lcOverusedWords().isDebugEnabled()) {
    // Where the program tests click the pages' tabs.
    QTimer::singleShot(200, this, [this] {
      QTabBar* tabs = pages_->tabBar();
      for (int i = 0; i < tabs->count(); ++i) {
        const QPoint at = tabs->mapToGlobal(tabs->tabRect(i).center());
        qCDebug(lcOverusedWords).noquote() << "overused words tab" << i << "at"
                                           << QStringLiteral("%1,%2").arg(at.x()).arg(at.y());
      }
    });
  }
  return QWidget::event(event);
}

void TOverusedWordsForm::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    // Closing only hides the form, as it is not set to be deleted on close; its settings and list
    // are still there when it is shown again.
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}

void TOverusedWordsForm::FindRepetition(bool next) {
  TDoc* document = CommandTarget();
  if (!document) return;
  TGlobalDynamicOptions& options = GetConfigMan().Options();
  // The page's controls are written to the options before the search, so the values searched with
  // are also the ones saved.
  options.misc.overusedMinDistance = distance_->value();
  std::uint8_t flags = OptionFlags();
  flags = inflected_->isChecked() ? (flags | kOverusedInflected) : (flags & ~kOverusedInflected);
  flags = homophones_->isChecked() ? (flags | kOverusedHomophones) : (flags & ~kOverusedHomophones);
  options.misc.overusedFlags = flags;
  // Done before the caret is read below, so the search starts from wherever the caret stands after
  // the command has run.
  if (EditingHeaderFooter(*document)) ExecuteCommand(kHeaderFooterCommand);

  TOverusedWordsWindow& window = Window();
  TDocPos from = document->Caret;
  if (window.repetitionShownIn == document && HasSelection(*document)) {
    // From a shown pair: Previous before its first word, Next after it.
    from = next ? MakePos(document->Selection.Range(0).start.paragraph,
                          document->Selection.Range(0).start.offset + 1)
                : document->Selection.Range(0).start;
  }
  const std::int32_t language = LanguageOf(*document);
  // Bundles the word lists, the option bits and a test for inflected forms. The lambda holds the
  // language by value, so it depends on no local.
  const TWordTests tests{LanguageData(language), flags,
                         [language](std::u16string_view a, std::u16string_view b) {
                           return WordsAreForms(a, b, language);
                         }};
  // Qualified with qm:: because the member function of the same name would otherwise hide the free
  // one that does the search.
  const std::optional<TRepetition> found =
      qm::FindRepetition(*document, from, next, distance_->value(), tests);
  if (!found) {
    // Forgetting the pair makes the next search start at the caret instead of at the old
    // selection.
    window.repetitionShownIn = nullptr;
    ignore_->setEnabled(false);
    // While browsing by repetitions the message box is left out, so stepping past the last hit
    // does not stop the user with a dialog.
    if (!BrowsingObjects())
      UserInterface().MessageBox(UiText(kTxtNoWordRepetitions), TMsgKind::kInformation, kBtnOK);
    return;
  }
  SelectRanges(*document, {found->first, found->second});
  // Set together with the Always Ignore button; AlwaysIgnore checks both this and the two selected
  // ranges before it trusts the selection to be a pair.
  window.repetitionShownIn = document;
  ignore_->setEnabled(true);
  qCDebug(lcOverusedWords).noquote() << "overused words repetition:"
                                     << QString::fromStdU16String(found->firstText);
}

void TOverusedWordsForm::AlwaysIgnore() {
  TDoc* document = CommandTarget();
  // A pair means two selected ranges in the document of the last hit. If the user has since
  // switched documents or reduced the selection to one range, nothing is ignored.
  if (!document || Window().repetitionShownIn != document || document->Selection.Count() < 2) return;
  const auto text = [&](int index) {
    const TDocRange& range = document->Selection.Range(index);
    // Reads the word character by character from the range's first paragraph; the end offset is
    // exclusive. Both words go through NormalizeQuotes before being stored as a pair.
    std::u16string out;
    for (std::int32_t i = range.start.offset; i < range.end.offset; ++i)
      out += document->Par(range.start.paragraph).CharAt(i);
    return NormalizeQuotes(out);
  };
  AddIgnoredPair(LanguageData(LanguageOf(*document)), text(0), text(1));
  // The selection collapses to the start of the first word, so with the pair forgotten the next
  // search goes on from there.
  SelectRange(*document, {document->Selection.Range(0).start, document->Selection.Range(0).start}, 0);
  Window().repetitionShownIn = nullptr;
  ignore_->setEnabled(false);
}

void TOverusedWordsForm::FindOverlongSentence(bool next) {
  TDoc* document = CommandTarget();
  if (!document) return;
  GetConfigMan().Options().misc.overusedSentenceSize = sentenceSize_->value();
  // Cleared before searching, so a search that finds nothing does not leave the previous
  // sentence's word count on show.
  ShowStatusCaption({});
  // Takes no starting position, unlike the repetition search; the document itself is all that
  // tells it where to begin.
  const std::optional<TOverlongSentence> found =
      qm::FindOverlongSentence(*document, next, sentenceSize_->value());
  if (!found) {
    if (!BrowsingObjects())
      UserInterface().MessageBox(UiText(kTxtNoOverlongSentences), TMsgKind::kInformation, kBtnOK);
    return;
  }
  SelectRanges(*document, {found->range});
  const std::string caption = FormatUiText(kTxtWordsInSentence, found->words);
  ShowStatusCaption(caption);
  qCDebug(lcOverusedWords).noquote() << "overused words sentence:" << QString::fromStdString(caption)
                                     << "at" << found->range.start.paragraph << found->range.start.offset;
}

// Brings the list up to date, or does nothing if another page is open, no document is active, a
// collection is running or the last one was aborted. With `resortOnly` a current list is rebuilt
// from the counts already held, without counting again; a stale one is collected in full either
// way.
void TOverusedWordsForm::UpdateFrequencies(bool resortOnly) {
  TDoc* document = CommandTarget();
  if (pages_->currentIndex() != kFrequenciesPage || aborted_ || !document || busy_) return;
  const std::uint8_t flags = OptionFlags();
  // Three things must all hold: the list was made for this document, both the counts and the list
  // carry its present undo and redo ids, and the rebuild options are unchanged. An edit, an undo
  // or a redo thus makes it stale. The sort bit is masked out, so a change of order alone does
  // not.
  const bool current = builtFor_ == document && document->WordFrequencies.built &&
                       document->WordFrequencies.lastOperationId == document->LastOperationId() &&
                       document->WordFrequencies.nextRedoId == document->NextRedoId() &&
                       builtUndo_ == document->LastOperationId() &&
                       builtRedo_ == document->NextRedoId() &&
                       (builtFlags_ & kRebuildFlags) == (flags & kRebuildFlags);
  if (current && !resortOnly) return;
  bool collected = true;
  if (!current || !document->WordFrequencies.built) {
    // Esc is polled through KeepResponsive during collection, and events handled meanwhile can
    // lead back here, for instance by activating the window. The flag makes such a nested call
    // return at once.
    busy_ = true;
    TCollectionScope scope;
    TWordFrequencyOptions options;
    options.escPressed = [] { return SearchResponsiveness().KeepResponsive(); };
    // The unwanted words of the language are listed whatever their count.
    options.isCommonWord = [](std::int32_t wordLanguage, std::u16string_view word) {
      // The list is looked up by the language of the word being tested, which need not be the
      // document's default.
      const std::vector<std::u16string>& unwanted = LanguageData(wordLanguage).further;
      return std::any_of(unwanted.begin(), unwanted.end(),
                         [&](const std::u16string& entry) { return EqualNoCase(entry, word); });
    };
    collected = CollectWordFrequencies(*document, options);
    busy_ = false;
  }
  if (!collected) {
    // Blocks every later automatic update, so switching pages or windows does not restart a count
    // the user has just stopped. Only Resume clears it.
    aborted_ = true;
    builtFor_ = nullptr;
    // Items go before rows, so that the row-change signal from clearing the list finds no item to
    // act on.
    items_.clear();
    list_->clear();
    listOrAborted_->setCurrentIndex(1);
    UpdateListButtons();
    qCDebug(lcOverusedWords).noquote() << "overused words collection aborted";
    return;
  }
  ShowItems(*document);
  // Stamped only after a successful collection; an abort leaves builtFor_ null, which makes the
  // next attempt count again.
  builtFor_ = document;
  builtUndo_ = document->LastOperationId();
  builtRedo_ = document->NextRedoId();
  builtFlags_ = flags;
}

// Rebuilds items_ and the rows from counts already collected, keeping the user's place. Row n of
// the list is items_[n]; CurrentItem, StepOccurrence and SelectAllOccurrences depend on that. It
// leaves the stamps alone, so ChangeUnwanted can call it directly.
void TOverusedWordsForm::ShowItems(TDoc& document) {
  const std::uint8_t flags = OptionFlags();
  // Only the first form of the current row is kept, since grouping may have changed. If "go /
  // goes" was current and grouping is now off, "go" is looked for; when grouping comes back, the
  // row that contains "go" among its forms matches.
  const QString remembered =
      list_->currentItem() ? list_->currentItem()->text().section(QStringLiteral(" / "), 0, 0)
                           : QString();
  // Has to be measured before the list is cleared. It is negative when the current row was
  // scrolled off above the top, and the scroll position is then not restored.
  const int distanceFromTop = list_->currentRow() - list_->indexAt(QPoint(0, 0)).row();
  const std::int32_t language = LanguageOf(document);
  items_ = BuildFrequencyItems(document.WordFrequencies, LanguageData(language), flags,
                               [language](std::u16string_view word, std::vector<std::u16string>& forms) {
                                 AddWordForms(word, language, forms);
                               });
  list_->clear();
  int selectRow = 0;
  for (std::size_t i = 0; i < items_.size(); ++i) {
    const TFrequencyItem& item = items_[i];
    const QString text = QString::fromStdU16String(item.text);
    auto* row = new QListWidgetItem(text);
    row->setData(kCountRole, item.Count());
    if (item.unwanted) row->setForeground(Qt::red);
    list_->addItem(row);
    // There is no break, so if several rows contain the remembered form the last one is chosen;
    // with no match the first row is.
    if (!remembered.isEmpty() && text.split(QStringLiteral(" / ")).contains(remembered))
      selectRow = static_cast<int>(i);
  }
  if (list_->count() > 0) {
    list_->setCurrentRow(selectRow);
    // The item keeps its place from the top where the list allows.
    if (distanceFromTop >= 0)
      list_->scrollToItem(list_->item(std::max(0, selectRow - distanceFromTop)),
                          QAbstractItemView::PositionAtTop);
  }
  listOrAborted_->setCurrentIndex(0);
  UpdateListButtons();
  // Delayed so that the view has had time to lay out its rows before their screen positions are
  // logged.
  QTimer::singleShot(100, this, [this] { LogRows(); });
}

void TOverusedWordsForm::SetListOption(std::uint8_t bit, bool on) {
  TGlobalDynamicOptions& options = GetConfigMan().Options();
  const std::uint8_t flags = OptionFlags();
  options.misc.overusedFlags = on ? (flags | bit) : (flags & ~bit);
  // Called before the update because UpdateFrequencies may return early, for example with no
  // document, and would then leave the clicked button showing the wrong state.
  UpdateListButtons();
  // The order is the one option that needs no new count.
  UpdateFrequencies(bit == kOverusedSortAlphabetically);
}

// Points into items_, so it is good only until the next ShowItems. Null when nothing is selected,
// after an abort, or while rows and items are out of step.
const TFrequencyItem* TOverusedWordsForm::CurrentItem() const {
  const int row = list_->currentRow();
  if (aborted_ || row < 0 || row >= static_cast<int>(items_.size())) return nullptr;
  return &items_[static_cast<std::size_t>(row)];
}

void TOverusedWordsForm::ChangeUnwanted(bool add) {
  TDoc* document = CommandTarget();
  const TFrequencyItem* item = CurrentItem();
  if (!document || !item) return;
  std::vector<std::u16string>& unwanted = LanguageData(LanguageOf(*document)).further;
  // The forms are copied out first, because ShowItems at the end replaces the items that `item`
  // points into. A grouped row adds or removes each of its forms separately.
  const std::vector<std::u16string> forms = SplitForms(item->text);
  for (const std::u16string& form : forms) {
    const auto same = [&](const std::u16string& entry) { return EqualNoCase(entry, form); };
    // Compared without regard to case, so adding "Very" when "very" is listed changes nothing,
    // while removing takes out every spelling that differs only in case.
    if (add && std::none_of(unwanted.begin(), unwanted.end(), same)) unwanted.push_back(form);
    if (!add) std::erase_if(unwanted, same);
    // The word list is shared by the whole program, so the built counts of all open documents are
    // marked, not just those of the active one.
    for (TDoc* open : CommandContext().OpenDocuments())
      if (open->WordFrequencies.built) MarkUnwanted(open->WordFrequencies, form, add);
  }
  SortStringList(unwanted);
  // Called directly because neither the document nor the rebuild options have changed:
  // UpdateFrequencies would judge the list current and return without recolouring it.
  ShowItems(*document);
}

void TOverusedWordsForm::EditUnwantedWords() {
  TDoc* document = CommandTarget();
  if (!document) return;
  const std::int32_t language = LanguageOf(*document);
  std::vector<std::u16string>& unwanted = LanguageData(language).further;
  std::vector<std::u16string> edited = unwanted;
  TStringListEditorOptions options;
  options.caption = FormatUiText(kTxtUnwantedWordsTitle, GetLanguageName(language));
  options.label = UiText(kTxtUnwantedWordsPhrases);
  options.helpTopic = kOverusedWordsHelpTopic;
  // Editing is done on a copy, so Cancel leaves the live list untouched. An unchanged list also
  // stops here, which spares a new count.
  if (!ExecStringListEditor(edited, std::move(options)) || edited == unwanted) return;
  unwanted = std::move(edited);
  // The unwanted words decide, through isCommonWord, what collection lists, so counts made under
  // the old list are dropped in every open document and the visible page is counted anew.
  for (TDoc* open : CommandContext().OpenDocuments()) open->WordFrequencies.Invalidate();
  UpdateFrequencies(false);
}

void TOverusedWordsForm::EditWordList(TWordList which) {
  TDoc* document = CommandTarget();
  if (!document) return;
  // The language of the shown repetition, else the one at the caret.
  const TDocPos at = Window().repetitionShownIn == document && document->Selection.Count() > 0
                         ? document->Selection.Range(0).start
                         : document->Caret;
  // The language comes from the text itself at that position, not from LanguageOf, so in a
  // document of mixed languages the lists opened are those of the words being looked at.
  const std::int32_t language = CharPropAt(*document, at, kCharLanguage);
  TOverusedWordsLangData& groups = LanguageData(language);
  struct TListFace {
    TUiText title;
    const char* label;
    const char* note;
  };
  // Indexed directly by `which`, so the entries must stay in the order of the TWordList values.
  static const TListFace kFaces[] = {
      {kTxtInflectedFormsTitle, "&Inflected forms:",
       "Enter sets of two or more words.\nSeparate words with a comma.\n\nExamples:\n"
       "close,closing\nbad,worse,worst"},
      {kTxtHomophonesTitle, "&Homophones:",
       "Enter sets of two or more words.\nSeparate words with a comma.\n\nExamples:\nI,eye\n"
       "allusion,elusion,illusion"},
      {kTxtWordsToIgnoreTitle, "Word to &ignore:",
       "Enter word pairs.\nSeparate words with a comma.\n\nExample: problem,problematic"},
  };
  const TListFace& face = kFaces[which];
  // A reference into the live language data; assigning to it below changes the stored list itself.
  std::vector<std::u16string>& lines = which == kCustomInflectedForms ? groups.userGroups
                                       : which == kCustomHomophones   ? groups.userHomophones
                                                                      : groups.pairs;
  std::vector<std::u16string> edited = lines;
  TStringListEditorOptions options;
  options.caption = FormatUiText(face.title, GetLanguageName(language));
  options.label = face.label;
  options.note = face.note;
  options.helpTopic = kOverusedWordsHelpTopic;
  // Words to ignore are accepted only as pairs, while the other two lists take sets of two or more
  // words.
  options.accept = [pairOnly = which == kWordsToIgnore](const std::u16string& entry) {
    return IsWordGroupEntry(entry, pairOnly);
  };
  if (!ExecStringListEditor(edited, std::move(options))) return;
  TidyWordGroupLines(edited);
  lines = std::move(edited);
  // The index is derived from the lists, so it has to be rebuilt after each edit or lookups would
  // go on using the old entries.
  groups.BuildIndex();
}

void TOverusedWordsForm::SendToClipboard() {
  if (aborted_ || items_.empty()) return;
  TClipboardManager& clipboard = ClipboardManager();
  clipboard.Open();
  clipboard.SetText(FrequencyListText(items_));
  clipboard.Close();
  qCDebug(lcOverusedWords).noquote() << "overused words list sent to the clipboard";
}

void TOverusedWordsForm::Resume() {
  // Cleared first, as UpdateFrequencies does nothing while it is set. The count then starts from
  // the beginning, and ShowItems brings the list page back when it succeeds.
  aborted_ = false;
  UpdateFrequencies(false);
}

QToolButton& TOverusedWordsForm::OptionButton(std::uint8_t bit) {
  // Returns the first button with the bit, so for the sort bit that is the alphabetical one. An
  // unknown bit throws instead of returning some other button.
  for (std::size_t i = 0; i < optionButtons_.size(); ++i)
    if (kOptionButtons[i].bit == bit) return *optionButtons_[i];
  throw EInternalError("the frequency list has no button for that option");
}

void TOverusedWordsForm::UpdateListButtons() {
  const std::uint8_t flags = OptionFlags();
  for (std::size_t i = 0; i < optionButtons_.size(); ++i) {
    const TOptionButton& entry = kOptionButtons[i];
    // With the sort bit set, the alphabetical button gives true != false and is down, and the
    // frequency button gives true != true and is up. With the bit clear both results swap.
    optionButtons_[i]->setChecked(((flags & entry.bit) != 0) != entry.pressedWhenClear);
    optionButtons_[i]->setEnabled(!aborted_);
  }
  const TFrequencyItem* item = CurrentItem();
  for (std::size_t i = 0; i < listButtons_.size(); ++i) {
    // The occurrence buttons need an item; the unwanted list only a live page.
    listButtons_[i]->setEnabled(!aborted_ && (i + 1 == listButtons_.size() || item));
  }
  // Add and remove are never enabled together: the current item either is unwanted or is not, and
  // without an item both are off.
  addUnwanted_->setEnabled(item && !item->unwanted);
  removeUnwanted_->setEnabled(item && item->unwanted);
}

void TOverusedWordsForm::SelectAllOccurrences() {
  TDoc* document = CommandTarget();
  const int row = list_->currentRow();
  if (!document || row < 0 || row >= static_cast<int>(items_.size())) return;
  std::vector<TDocRange> ranges;
  for (const TWordOccurrence& occurrence : items_[static_cast<std::size_t>(row)].occurrences)
    ranges.push_back(RangeOf(occurrence));
  // The caret ends at the first occurrence, so Next Occurrence afterwards goes to the second.
  SelectRanges(*document, ranges);
  qCDebug(lcOverusedWords).noquote() << "overused words selected" << ranges.size()
                                     << "occurrences of row" << row;
}

// Moves from the caret to the nearest occurrence in the given direction and wraps at the ends; it
// relies on the occurrences being in document order. With occurrences at 0-4, 10-14 and 20-24 in
// one paragraph and the caret at 10, Next selects 20-24 and Previous 0-4. From 20, Next finds
// nothing further and goes to 0-4.
void TOverusedWordsForm::StepOccurrence(bool next) {
  TDoc* document = CommandTarget();
  const int row = list_->currentRow();
  if (!document || row < 0 || row >= static_cast<int>(items_.size())) return;
  const std::vector<TWordOccurrence>& occurrences = items_[static_cast<std::size_t>(row)].occurrences;
  if (occurrences.empty()) return;
  const TDocPos caret = document->Caret;
  const TWordOccurrence* chosen = nullptr;
  if (next) {
    for (const TWordOccurrence& o : occurrences)
      if (ComparePos(RangeOf(o).start, caret) > 0) {
        chosen = &o;
        break;
      }
    if (!chosen) chosen = &occurrences.front();
  } else {
    // Searched from the back, so the first occurrence that ends before the caret is also the
    // nearest one.
    for (auto it = occurrences.rbegin(); it != occurrences.rend(); ++it)
      if (ComparePos(RangeOf(*it).end, caret) < 0) {
        chosen = &*it;
        break;
      }
    if (!chosen) chosen = &occurrences.back();
  }
  SelectRanges(*document, {RangeOf(*chosen)});
}

// What the program tests read: each visible row and where it stands.
void TOverusedWordsForm::LogRows() {
  if (!lcOverusedWords().isDebugEnabled()) return;
  for (int row = 0; row < list_->count(); ++row) {
    const QRect rect = list_->visualItemRect(list_->item(row));
    // Rows scrolled out of view are left out, as their positions could not be clicked.
    if (!rect.isValid() || !list_->viewport()->rect().intersects(rect)) continue;
    const QPoint at = list_->viewport()->mapToGlobal(rect.center());
    qCDebug(lcOverusedWords).noquote()
        << "overused words row" << row << list_->item(row)->text()
        << list_->item(row)->data(kCountRole).toInt() << "at"
        << QStringLiteral("%1,%2").arg(at.x()).arg(at.y());
  }
}

// Creates the form on first use as a child of the main window, which owns it; the pointer is kept
// for later calls. The form is created hidden, so browsing can use it without showing it.
TOverusedWordsForm& EnsureOverusedWordsForm() {
  TOverusedWordsWindow& window = Window();
  if (!window.form) window.form = new TOverusedWordsForm(MainWindow());
  return *window.form;
}

void ShowOverusedWords() {
  TOverusedWordsForm& form = EnsureOverusedWordsForm();
  form.show();
  form.raise();
  form.activateWindow();
  // Activation may already have updated the list; the second call then finds it current and
  // returns. It is needed when the window was active before and no activation event comes.
  form.UpdateFrequencies(false);
}

void CloseOverusedWords() {
  TOverusedWordsForm* form = Window().form;
  // Does not create the form: it may be called when the window was never opened, and then there is
  // nothing to close.
  if (!form || !form->isVisible()) return;
  form->close();
  qCDebug(lcOverusedWords).noquote() << "overused words window closed";
}

// Registers the window's three ways in: the command that shows it, the closer and the browsing
// steps. The handlers look the form up when they run, so none is created here.
void InstallOverusedWordsWindow() {
  ToolWindows().overusedWords = [] { ShowOverusedWords(); };
  // Entering a header closes the window.
  AddNavigationWindowCloser(CloseOverusedWords);
  // Browsing by repetitions or overlong sentences steps with the window's
  // page, shown or not.
  SetBrowseByWindow([](TDoc&, int kind, bool next) {
    // The document passed in is not used; the searches ask for the active document themselves.
    TOverusedWordsForm& form = EnsureOverusedWordsForm();
    if (kind == kBrowseRepetition) {
      // The page is switched first so that the window, if open, shows the controls the search
      // reads its settings from.
      form.Pages().setCurrentIndex(TOverusedWordsForm::kRepetitionsPage);
      return form.FindRepetition(next);
    }
    if (kind == kBrowseOverlongSentence) {
      form.Pages().setCurrentIndex(TOverusedWordsForm::kOverlongSentencesPage);
      return form.FindOverlongSentence(next);
    }
    throw EInternalError("browsing by a window the Overused Words window is not");
  });
}

}  // namespace qm
