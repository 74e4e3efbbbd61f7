// The find panel on the side boards.
#include "dialogs/FindPanel.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QResizeEvent>
#include <QTimer>

#include <algorithm>
#include <chrono>

#include "core/ProgramState.h"
#include "core/TextLocalization.h"
#include "core/settings/ConfigMan.h"
#include "core/text/Unicode.h"
#include "document/StateFlags.h"
#include "language/FindPanelSearch.h"
#include "language/SearchCommands.h"
#include "ui/commands/FindCommands.h"
#include "layout/CaretAndScroll.h"
#include "layout/SelectionQueries.h"
#include "layout/SelectionServices.h"
#include "layout/SelectionState.h"
#include "layout/StoryRanges.h"
#include "layout/ViewGeometry.h"
#include "resources/UiTexts.h"
#include "ui/commands/CommandContext.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/ControlBoardState.h"
#include "ui/commands/SelectionFacts.h"
#include "ui/controls/HyperBox.h"
#include "ui/windows/ControlBoard.h"
#include "ui/windows/DocumentWindow.h"

namespace qm {

Q_LOGGING_CATEGORY(lcFindPanel, "quilmere.window", QtInfoMsg)

namespace {

constexpr int kFindMargin = 6;
// Typing in the panel rebuilds the list only after this pause.
constexpr std::int64_t kRebuildPause = 1000;
constexpr auto kSliceTime = std::chrono::milliseconds(100);
constexpr std::int32_t kFindHeaderFooterCommand = 7200;
// Edit option: the find panel stands in for the Find/Replace window.
constexpr std::uint32_t kEditFindPanelInsteadOfDialog = 1u << 21;

std::int64_t SteadyMilliseconds() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void InvalidateAllResults() {
  for (TDoc* document : CommandContext().OpenDocuments()) document->FindPanel.Invalidate();
}

void FocusDocumentWindow(TDoc& document) {
  TDocForm* form = DocFormOf(document);
  if (!form) return;
  form->activateWindow();
  form->setFocus();
}

TDoc* OpenDocument(std::int32_t index) {
  const std::vector<TDoc*> open = CommandContext().OpenDocuments();
  if (index < 0 || index >= static_cast<std::int32_t>(open.size())) return nullptr;
  return open[static_cast<std::size_t>(index)];
}

// Selects the match as a search would have found it.
void SelectMatch(TDoc& document, std::int32_t match) {
  const TFindPanelMatches& found = document.FindPanel;
  if (match < 0 || match >= found.Count()) return;
  const TDocRange range = found.matches.Range(match);
  const TDocRange whole = found.wholeMatches[static_cast<std::size_t>(match)];
  if (CommandContext().ActiveDocument() != &document) {
    if (IDocWindow* window = WindowOf(document)) window->BringToFront();
  }
  if (EditingHeaderFooter(document)) ExecuteCommand(kFindHeaderFooterCommand);
  SelectRange(document, range, 0);
  document.Search.selectionBySearch = true;
  document.Search.lastMatch = whole;
  ScrollToSelection(document);
}

}  // namespace


TFindPanel::TFindPanel(QWidget* host)
    : TSidePanel(host),
      scopeBox_(new QComboBox(this)),
      findLabel_(new QLabel(QStringLiteral("Find what:"), this)),
      findBox_(new QComboBox(this)),
      resultsLabel_(new QLabel(this)),
      results_(new THyperBox(this)),
      selectAll_(new QPushButton(QStringLiteral("Select All"), this)),
      replaceAll_(new QPushButton(QStringLiteral("Replace All"), this)),
      clock_(SteadyMilliseconds) {
  if (host) setGeometry(host->rect());
  findBox_->setEditable(true);
  findBox_->setInsertPolicy(QComboBox::NoInsert);
  findBox_->setObjectName(QStringLiteral("findWhat"));
  QFont bold = resultsLabel_->font();
  bold.setBold(true);
  resultsLabel_->setFont(bold);
  resultsLabel_->setText(QString::fromStdString(UiText(kTxtResultsLabel)));
  connect(scopeBox_, &QComboBox::activated, this, [this](int index) {
    if (filling_) return;
    scope_ = index == scopeBox_->count() - 1 ? kFindScopeAll : index;
    Changed();
  });
  connect(findBox_, &QComboBox::editTextChanged, this, [this](const QString& text) {
    if (!filling_) FindWhatEdited(text);
  });
  connect(selectAll_, &QPushButton::clicked, this, [this] { SelectAll(); });
  connect(replaceAll_, &QPushButton::clicked, this, [this] { ReplaceAll(); });
  results_->onLinkClick = [this](const THyperBoxHLink& link, QPoint, bool) {
    ClickLink(link.id, link.subId);
  };
  results_->onLinkHint = [](std::u16string& hint, std::int32_t id, std::int32_t) {
    if (id >= kFindLinkReplace) {
      hint = u"Replace";
    } else if (id >= kFindLinkMatch) {
      hint = Utf8ToUtf16(UiText(kTxtClickSelectItemDocument));
    }
  };
  findBox_->setEditText(QString::fromStdU16String(ProgramFindReplace().findWhat));
  ApplyColors();
  UpdateFromDoc();
}

TFindPanel::~TFindPanel() = default;

void TFindPanel::ApplyColors() {
  results_->ApplyDefaultLook();
  results_->update();
}

void TFindPanel::resizeEvent(QResizeEvent* event) {
  sized_ = event->oldSize() != event->size();
  LayOut();
  UpdateFromDoc();
  sized_ = false;
}

// Scope, Find what, the results label and list, and the two buttons at the
// bottom, half the width each.
void TFindPanel::LayOut() {
  const int width = std::max(0, this->width() - 2 * kFindMargin);
  int top = kFindMargin;
  const int boxHeight = scopeBox_->sizeHint().height();
  scopeBox_->setGeometry(kFindMargin, top, width, boxHeight);
  top += boxHeight + kFindMargin;
  const int labelHeight = findLabel_->sizeHint().height();
  findLabel_->setGeometry(kFindMargin, top, width, labelHeight);
  top += labelHeight + 2;
  findBox_->setGeometry(kFindMargin, top, width, findBox_->sizeHint().height());
  top += findBox_->sizeHint().height() + kFindMargin;
  resultsLabel_->setGeometry(kFindMargin, top, width, labelHeight);
  top += labelHeight + 2;
  const int buttonHeight = selectAll_->sizeHint().height();
  const int bottom = height() - kFindMargin - buttonHeight;
  const int half = (width - kFindMargin) / 2;
  selectAll_->setGeometry(kFindMargin, bottom, half, buttonHeight);
  replaceAll_->setGeometry(kFindMargin * 2 + half, bottom, width - half - kFindMargin, buttonHeight);
  const int border = results_->BorderWidth();
  const int lineHeight = std::max(
      1, results_->LineHeight() > 0 ? results_->LineHeight() : fontMetrics().height());
  const int lines = std::max(1, (bottom - kFindMargin - top - 2 * border) / lineHeight);
  results_->setGeometry(kFindMargin, top, width, lines * lineHeight + 2 * border);
  results_->Layout(0, &topLine_);
}

std::vector<TDoc*> TFindPanel::SearchDocs() const {
  if (scope_ == kFindScopeAll) return CommandContext().OpenDocuments();
  TDoc* active = CommandContext().ActiveDocument();
  if (!active) return {};
  return {active};
}

bool TFindPanel::Validate(std::u16string& problem) {
  TFindReplace& search = ProgramFindReplace();
  if (search.findWhat.empty()) {
    problem = Utf8ToUtf16(UiText(kTxtSpecifyTextFind));
    return false;
  }
  if (search.ValidateFindWhat(true)) return true;
  problem = Utf8ToUtf16(UiText(kTxtFindWhatPatternInvalid));
  const std::string& error = search.FindPatternTree().error;
  if (!error.empty()) problem += u"\r\r" + Utf8ToUtf16(error);
  return false;
}

void TFindPanel::Changed() {
  lastChange_ = clock_();
  shownText_.clear();
  CommandContext().RequestUiUpdate();
  // The list waits for the typing to pause; a timer brings it back then.
  QTimer::singleShot(static_cast<int>(kRebuildPause) + 20, this, [this] { RefreshWhenDue(); });
}

void TFindPanel::FindWhatEdited(const QString& text) {
  std::u16string findWhat = text.toStdU16String();
  // A tab cannot be typed into the pattern as itself.
  for (std::size_t at = findWhat.find(u'\t'); at != std::u16string::npos;
       at = findWhat.find(u'\t', at + 2)) {
    findWhat.replace(at, 1, u"^t");
  }
  ProgramFindReplace().findWhat = std::move(findWhat);
  InvalidateAllResults();
  Changed();
}

void TFindPanel::UpdateFromDoc() {
  if (lcFindPanel().isDebugEnabled() && isVisible()) {
    const QPoint at = findBox_->mapTo(window(), findBox_->rect().center());
    qCDebug(lcFindPanel).noquote() << "find panel find box at"
                                   << QStringLiteral("%1,%2").arg(at.x()).arg(at.y());
  }
  filling_ = true;
  const int scopeIndex = scope_ == kFindScopeAll ? 1 : 0;
  if (scopeBox_->count() != 2) {
    scopeBox_->clear();
    scopeBox_->addItem(QString::fromStdString(UiText(kTxtSearchCurrentDocument)));
    scopeBox_->addItem(QString::fromStdString(UiText(kTxtSearchAllDocuments)));
  }
  scopeBox_->setCurrentIndex(scopeIndex);
  const QString findWhat = QString::fromStdU16String(ProgramFindReplace().findWhat);
  if (findBox_->currentText() != findWhat) {
    findBox_->setEditText(findWhat);
    InvalidateAllResults();
  }
  filling_ = false;

  std::u16string problem;
  const bool valid = Validate(problem);
  const bool waiting = !sized_ && clock_() - lastChange_ < kRebuildPause;
  TFindPanelListing listing;
  if (!valid) {
    listing.label = Utf8ToUtf16(UiText(kTxtResultsLabel));
    listing.text = problem;
  } else {
    listing = BuildFindPanelListing(SearchDocs(), CommandContext().OpenDocuments(), scope_,
                                    ProgramFindReplace().moreShown, clock_());
  }
  if (waiting) {
    listing.selectAllEnabled = false;
    listing.replaceAllEnabled = false;
  }
  resultsLabel_->setText(QString::fromStdU16String(listing.label));
  selectAll_->setEnabled(listing.selectAllEnabled);
  replaceAll_->setEnabled(listing.replaceAllEnabled);
  const bool rebuild = !valid || (listing.complete && !waiting);
  if (rebuild && listing.text != shownText_) {
    shownText_ = listing.text;
    results_->SetText(listing.text);
    results_->Layout(0, &topLine_);
    results_->update();
    LogShown();
  }
}

bool TFindPanel::CollectStep() {
  std::u16string problem;
  if (!isVisible() || !Validate(problem)) return false;
  TFindReplace& search = ProgramFindReplace();
  for (TDoc* document : SearchDocs()) {
    if (document->FindPanel.Complete()) continue;
    CollectPanelMatchesStep(*document, search.FindPatternTree(), search.options,
                            std::chrono::steady_clock::now() + kSliceTime,
                            search.findFormatChecked ? &search.findFormat : nullptr);
    return true;
  }
  return false;
}

void TFindPanel::RefreshWhenDue() {
  if (!isVisible()) return;
  const std::vector<TDoc*> docs = SearchDocs();
  const bool searching = std::any_of(docs.begin(), docs.end(),
                                     [](const TDoc* d) { return !d->FindPanel.Complete(); });
  const std::u16string& before = shownText_;
  if (searching || before.empty() || clock_() - lastChange_ >= kRebuildPause) UpdateFromDoc();
}

void TFindPanel::ClickLink(std::int32_t id, std::int32_t subId) {
  if (clock_() - lastChange_ < kRebuildPause) return;
  if (id == kFindLinkDocument) {
    if (TDoc* document = OpenDocument(subId)) {
      document->FindPanel.collapsed = !document->FindPanel.collapsed;
      UpdateFromDoc();
    }
    return;
  }
  const bool replace = id >= kFindLinkReplace;
  TDoc* document = OpenDocument(id - (replace ? kFindLinkReplace : kFindLinkMatch));
  if (!document || !document->FindPanel.Complete()) return;
  TFindReplace& search = ProgramFindReplace();
  search.AddToHistory(search.findHistory, search.findWhat);
  SelectMatch(*document, subId);
  qCDebug(lcFindPanel).noquote() << "find panel selected match" << subId << "of document" << id % 1000;
  if (replace) {
    search.UpdateSearchScope(*document);
    search.Replace(*document, true);
  }
  FocusDocumentWindow(*document);
  CommandContext().RequestUiUpdate();
}

void TFindPanel::SelectAll() {
  const std::vector<TDoc*> docs = SearchDocs();
  for (auto it = docs.rbegin(); it != docs.rend(); ++it) {
    TDoc& document = **it;
    const TFindPanelMatches& found = document.FindPanel;
    if (EditingHeaderFooter(document)) ExecuteCommand(kFindHeaderFooterCommand);
    if (found.Count() == 0 || found.Count() > kMaxPanelMatches) {
      Deselect(document);
      continue;
    }
    document.Selection.Assign(found.matches);
    document.Selection.Normalize();
    document.Caret = document.Selection.Range(0).start;
    SelectionChanged(document);
    document.Search.selectionBySearch = true;
    Repaint(document);
  }
  TFindReplace& search = ProgramFindReplace();
  search.AddToHistory(search.findHistory, search.findWhat);
  CommandContext().RequestUiUpdate();
}

void TFindPanel::ReplaceAll() {
  TFindReplace& search = ProgramFindReplace();
  const std::vector<TDoc*> docs = SearchDocs();
  for (auto it = docs.rbegin(); it != docs.rend(); ++it) {
    TDoc& document = **it;
    if (document.FindPanel.Count() == 0) continue;
    if (IDocWindow* window = WindowOf(document)) window->BringToFront();
    if (EditingHeaderFooter(document)) ExecuteCommand(kFindHeaderFooterCommand);
    const TDocPos start = SearchRange(document).start;
    SelectRange(document, {start, start}, 0);
    search.options.backward = false;
    search.UpdateSearchScope(document);
    std::int32_t count = 0;
    if (!search.SelectOrReplaceAll(document, true, true, count)) break;
  }
  CommandContext().RequestUiUpdate();
}

// What the program tests read: the label, and where each visible link is.
void TFindPanel::LogShown() {
  if (!lcFindPanel().isDebugEnabled()) return;
  qCDebug(lcFindPanel).noquote() << "find panel results:" << resultsLabel_->text();
  const int lineHeight = std::max(1, results_->LineHeight());
  for (int y = results_->TopMargin() + lineHeight / 2; y < results_->height(); y += lineHeight) {
    for (int x = 0; x < results_->width(); x += 3) {
      const THyperBoxHLink* link = results_->LinkAtPoint(QPoint(x, y));
      if (!link) continue;
      const QPoint at = results_->mapTo(window(), QPoint(x + 4, y));
      qCDebug(lcFindPanel).noquote()
          << "find panel link" << link->id << link->subId << "at"
          << QStringLiteral("%1,%2").arg(at.x()).arg(at.y());
      break;
    }
  }
}

TFindPanel* FindPanel() { return dynamic_cast<TFindPanel*>(ExistingBoardPanel(kPanelFindReplace)); }

bool FindPanelIdleStep() {
  TFindPanel* panel = FindPanel();
  return panel && panel->CollectStep();
}

void FindPanelIdleRefresh() {
  if (TFindPanel* panel = FindPanel()) panel->RefreshWhenDue();
}

bool ShowFindPanelInstead() {
  const auto flags = static_cast<std::uint32_t>(GetConfigMan().Options().editing.flags);
  if (!(flags & kEditFindPanelInsteadOfDialog) || !HasBoardPanelMaker(kPanelFindReplace))
    return false;
  BringBoardPanelForward(kPanelFindReplace);
  if (TFindPanel* panel = FindPanel()) {
    panel->FindBox().setFocus();
    panel->FindBox().lineEdit()->selectAll();
  }
  return true;
}

void InstallFindPanel() {
  SetBoardPanelMaker(kPanelFindReplace,
                     [](QWidget* host) -> TSidePanel* { return new TFindPanel(host); });
  TFindTools tools = FindTools();
  tools.showInPanel = [](int) { return ShowFindPanelInstead(); };
  SetFindTools(std::move(tools));
  // A selection the user makes is no longer the search's match.
  TSelectionServices services = SelectionServices();
  services.clearFindMarks = [](TDoc& document) {
    document.Search.selectionBySearch = false;
    document.Search.lastMatch = {};
  };
  SetSelectionServices(std::move(services));
}

}  // namespace qm
