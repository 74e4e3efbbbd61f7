// The Overused Words window.
#include "dialogs/OverusedWordsWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QLoggingCategory>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "core/ProgramState.h"
#include "core/TextLocalization.h"
#include "core/UserInterface.h"
#include "core/settings/ConfigMan.h"
#include "core/text/Unicode.h"
#include "editing/HeaderFooterEditing.h"
#include "editing/WordFrequencies.h"
#include "language/SearchCommands.h"
#include "language/SpellingText.h"
#include "language/WordForms.h"
#include "layout/CaretAndScroll.h"
#include "layout/SelectionQueries.h"
#include "layout/SelectionState.h"
#include "layout/ViewGeometry.h"
#include "resources/UiTexts.h"
#include "ui/commands/CommandContext.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/SelectionFacts.h"
#include "ui/windows/MainWindow.h"
#include "ui/windows/ToolsCommands.h"

namespace qm {

Q_LOGGING_CATEGORY(lcOverusedWords, "quilmere.window", QtInfoMsg)

namespace {

constexpr std::int32_t kHeaderFooterCommand = 7200;
// The option bits whose change rebuilds the list.
constexpr std::uint8_t kRebuildFlags =
    kOverusedUnwantedFirst | kOverusedGroupForms | kOverusedNumerals | kOverusedPhrases;

struct TOverusedWordsWindow {
  TOverusedWordsForm* form = nullptr;
  // The document whose repetition the window selected last.
  const TDoc* repetitionShownIn = nullptr;
};

TOverusedWordsWindow& Window() { return ProgramState().Part<TOverusedWordsWindow>(); }

TDoc* ActiveDocument() { return CommandContext().ActiveDocument(); }

std::int32_t LanguageOf(const TDoc& document) {
  return document.WordFrequencies.built ? document.WordFrequencies.language
                                        : document.DefaultLanguage;
}

std::uint8_t OptionFlags() {
  return static_cast<std::uint8_t>(GetConfigMan().Options().misc.overusedFlags);
}

TOverusedWordsLangData& LanguageData(std::int32_t language) {
  return GetConfigMan().GetOverusedWordsData(static_cast<std::uint32_t>(language));
}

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

TDocRange RangeOf(const TWordOccurrence& occurrence) {
  return {MakePos(occurrence.paragraph, occurrence.start), MakePos(occurrence.paragraph, occurrence.end)};
}

// Frequency collection owns the program: other windows take no input, and
// Esc (seen by the search responsiveness) ends it.
class TCollectionScope {
 public:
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
      ignore_(new QPushButton(QStringLiteral("Always &Ignore"))),
      list_(new QListWidget) {
  setWindowTitle(QStringLiteral("Overused Words"));
  setObjectName(QStringLiteral("overusedWords"));
  const TGlobalDynamicOptions& options = GetConfigMan().Options();

  auto* repetitions = new QWidget;
  auto* repetitionLayout = new QVBoxLayout(repetitions);
  auto* distanceRow = new QHBoxLayout;
  distanceRow->addWidget(new QLabel(QStringLiteral("Minimum distance (words):")));
  distance_->setRange(1, 500);
  distance_->setValue(std::clamp(options.misc.overusedMinDistance, 1, 500));
  distanceRow->addWidget(distance_);
  repetitionLayout->addLayout(distanceRow);
  inflected_->setChecked((OptionFlags() & kOverusedInflected) != 0);
  repetitionLayout->addWidget(inflected_);
  auto* repetitionButtons = new QHBoxLayout;
  auto* previous = new QPushButton(QStringLiteral("&Previous"));
  auto* next = new QPushButton(QStringLiteral("&Next"));
  repetitionButtons->addWidget(previous);
  repetitionButtons->addWidget(next);
  repetitionButtons->addWidget(ignore_);
  repetitionLayout->addLayout(repetitionButtons);
  repetitionLayout->addStretch();
  connect(previous, &QPushButton::clicked, this, [this] { FindRepetition(false); });
  connect(next, &QPushButton::clicked, this, [this] { FindRepetition(true); });
  connect(ignore_, &QPushButton::clicked, this, [this] { AlwaysIgnore(); });
  ignore_->setEnabled(false);

  auto* frequencies = new QWidget;
  auto* frequencyLayout = new QVBoxLayout(frequencies);
  frequencyLayout->addWidget(list_);
  auto* occurrenceButtons = new QHBoxLayout;
  auto* previousOccurrence = new QPushButton(QStringLiteral("&Previous Occurence"));
  auto* nextOccurrence = new QPushButton(QStringLiteral("&Next Occurence"));
  auto* allOccurrences = new QPushButton(QStringLiteral("Select &All Occurences"));
  occurrenceButtons->addWidget(previousOccurrence);
  occurrenceButtons->addWidget(nextOccurrence);
  frequencyLayout->addLayout(occurrenceButtons);
  frequencyLayout->addWidget(allOccurrences);
  connect(previousOccurrence, &QPushButton::clicked, this, [this] { StepOccurrence(false); });
  connect(nextOccurrence, &QPushButton::clicked, this, [this] { StepOccurrence(true); });
  connect(allOccurrences, &QPushButton::clicked, this, [this] { SelectAllOccurrences(); });
  connect(list_, &QListWidget::itemDoubleClicked, this, [this] {
    if (!aborted_) return SelectAllOccurrences();
    // The aborted list resumes on a double click.
    aborted_ = false;
    UpdateFrequencies(false);
  });

  pages_->addTab(repetitions, QStringLiteral(" Repetitions "));
  pages_->addTab(frequencies, QStringLiteral(" Frequencies "));
  connect(pages_, &QTabWidget::currentChanged, this, [this] { UpdateFrequencies(false); });

  auto* close = new QPushButton(QStringLiteral("Close"));
  connect(close, &QPushButton::clicked, this, &QWidget::close);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(pages_);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch();
  bottom->addWidget(close);
  layout->addLayout(bottom);
  resize(360, 380);
}

bool TOverusedWordsForm::event(QEvent* event) {
  if (event->type() == QEvent::WindowActivate) UpdateFrequencies(false);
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
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}

void TOverusedWordsForm::FindRepetition(bool next) {
  TDoc* document = ActiveDocument();
  if (!document) return;
  TGlobalDynamicOptions& options = GetConfigMan().Options();
  options.misc.overusedMinDistance = distance_->value();
  std::uint8_t flags = OptionFlags();
  flags = inflected_->isChecked() ? (flags | kOverusedInflected) : (flags & ~kOverusedInflected);
  options.misc.overusedFlags = flags;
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
  const TWordTests tests{LanguageData(language), flags,
                         [language](std::u16string_view a, std::u16string_view b) {
                           return WordsAreForms(a, b, language);
                         }};
  const std::optional<TRepetition> found =
      qm::FindRepetition(*document, from, next, distance_->value(), tests);
  if (!found) {
    window.repetitionShownIn = nullptr;
    ignore_->setEnabled(false);
    UserInterface().MessageBox(UiText(kTxtNoWordRepetitions), TMsgKind::kInformation, kBtnOK);
    return;
  }
  SelectRanges(*document, {found->first, found->second});
  window.repetitionShownIn = document;
  ignore_->setEnabled(true);
  qCDebug(lcOverusedWords).noquote() << "overused words repetition:"
                                     << QString::fromStdU16String(found->firstText);
}

void TOverusedWordsForm::AlwaysIgnore() {
  TDoc* document = ActiveDocument();
  if (!document || Window().repetitionShownIn != document || document->Selection.Count() < 2) return;
  const auto text = [&](int index) {
    const TDocRange& range = document->Selection.Range(index);
    std::u16string out;
    for (std::int32_t i = range.start.offset; i < range.end.offset; ++i)
      out += document->Par(range.start.paragraph).CharAt(i);
    return NormalizeQuotes(out);
  };
  AddIgnoredPair(LanguageData(LanguageOf(*document)), text(0), text(1));
  SelectRange(*document, {document->Selection.Range(0).start, document->Selection.Range(0).start}, 0);
  Window().repetitionShownIn = nullptr;
  ignore_->setEnabled(false);
}

void TOverusedWordsForm::UpdateFrequencies(bool resortOnly) {
  TDoc* document = ActiveDocument();
  if (pages_->currentIndex() != 1 || aborted_ || !document || busy_) return;
  const std::uint8_t flags = OptionFlags();
  const bool current = builtFor_ == document && document->WordFrequencies.built &&
                       document->WordFrequencies.lastOperationId == document->LastOperationId() &&
                       document->WordFrequencies.nextRedoId == document->NextRedoId() &&
                       builtUndo_ == document->LastOperationId() &&
                       builtRedo_ == document->NextRedoId() &&
                       (builtFlags_ & kRebuildFlags) == (flags & kRebuildFlags);
  if (current && !resortOnly) return;
  busy_ = true;
  const QString remembered = list_->currentItem() ? list_->currentItem()->text().section(
                                                        QStringLiteral(" / "), 0, 0)
                                                  : QString();
  const std::int32_t language = LanguageOf(*document);
  bool collected = true;
  {
    TCollectionScope scope;
    TWordFrequencyOptions options;
    options.escPressed = [] { return SearchResponsiveness().KeepResponsive(); };
    // The unwanted words of the language are listed whatever their count.
    options.isCommonWord = [](std::int32_t wordLanguage, std::u16string_view word) {
      const std::vector<std::u16string>& unwanted = LanguageData(wordLanguage).further;
      return std::any_of(unwanted.begin(), unwanted.end(),
                         [&](const std::u16string& entry) { return EqualNoCase(entry, word); });
    };
    collected = CollectWordFrequencies(*document, options);
  }
  busy_ = false;
  if (!collected) {
    aborted_ = true;
    builtFor_ = nullptr;
    list_->clear();
    list_->addItem(QString::fromStdString(UiText(kTxtOperationAbortedUser)));
    return;
  }
  items_ = BuildFrequencyItems(document->WordFrequencies, LanguageData(language), flags,
                               [language](std::u16string_view word, std::vector<std::u16string>& forms) {
                                 AddWordForms(word, language, forms);
                               });
  list_->clear();
  int selectRow = 0;
  for (std::size_t i = 0; i < items_.size(); ++i) {
    const TFrequencyItem& item = items_[i];
    const QString text = QString::fromStdU16String(item.text);
    auto* row = new QListWidgetItem(QStringLiteral("%1\t%2").arg(text).arg(item.Count()));
    if (item.unwanted) row->setForeground(Qt::red);
    list_->addItem(row);
    if (!remembered.isEmpty() && text.split(QStringLiteral(" / ")).contains(remembered))
      selectRow = static_cast<int>(i);
  }
  if (list_->count() > 0) list_->setCurrentRow(selectRow);
  builtFor_ = document;
  builtUndo_ = document->LastOperationId();
  builtRedo_ = document->NextRedoId();
  builtFlags_ = flags;
  QTimer::singleShot(100, this, [this] { LogRows(); });
}

void TOverusedWordsForm::SelectAllOccurrences() {
  TDoc* document = ActiveDocument();
  const int row = list_->currentRow();
  if (!document || row < 0 || row >= static_cast<int>(items_.size())) return;
  std::vector<TDocRange> ranges;
  for (const TWordOccurrence& occurrence : items_[static_cast<std::size_t>(row)].occurrences)
    ranges.push_back(RangeOf(occurrence));
  SelectRanges(*document, ranges);
  qCDebug(lcOverusedWords).noquote() << "overused words selected" << ranges.size()
                                     << "occurrences of row" << row;
}

void TOverusedWordsForm::StepOccurrence(bool next) {
  TDoc* document = ActiveDocument();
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
    if (!rect.isValid() || !list_->viewport()->rect().intersects(rect)) continue;
    const QPoint at = list_->viewport()->mapToGlobal(rect.center());
    qCDebug(lcOverusedWords).noquote()
        << "overused words row" << row << list_->item(row)->text().replace('\t', ' ') << "at"
        << QStringLiteral("%1,%2").arg(at.x()).arg(at.y());
  }
}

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
  form.UpdateFrequencies(false);
}

void CloseOverusedWords() {
  TOverusedWordsForm* form = Window().form;
  if (!form || !form->isVisible()) return;
  form->close();
  qCDebug(lcOverusedWords).noquote() << "overused words window closed";
}

void InstallOverusedWordsWindow() {
  ToolWindows().overusedWords = [] { ShowOverusedWords(); };
  // Entering a header closes the window.
  AddNavigationWindowCloser(CloseOverusedWords);
}

}  // namespace qm
