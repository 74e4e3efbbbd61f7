// The find panel on the side boards.
#include "dialogs/FindPanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMenu>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <chrono>

#include "core/Fonts.h"
#include "core/ProgramState.h"
#include "core/TextLocalization.h"
#include "core/settings/ConfigMan.h"
#include "core/text/Unicode.h"
#include "dialogs/FindReplaceDialog.h"
#include "dialogs/SavedSearchDialogs.h"
#include "document/StateFlags.h"
#include "language/FindPanelSearch.h"
#include "language/SearchCommands.h"
#include "ui/commands/FindCommands.h"
#include "layout/Boxes.h"
#include "layout/CaretAndScroll.h"
#include "layout/HeadingFolding.h"
#include "layout/Pagination.h"
#include "layout/SelectionQueries.h"
#include "layout/SelectionServices.h"
#include "layout/SelectionState.h"
#include "layout/StoryRanges.h"
#include "layout/ViewGeometry.h"
#include "editing/FragmentHighlight.h"
#include "ui/commands/ViewCommands.h"
#include "resources/UiTexts.h"
#include "ui/commands/CommandContext.h"
#include "ui/commands/CommandEnabling.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/DocumentBarCommands.h"
#include "ui/commands/SavedSearches.h"
#include "ui/commands/ControlBoardState.h"
#include "ui/commands/SelectionFacts.h"
#include "ui/controls/HyperBox.h"
#include "ui/windows/ControlBoard.h"
#include "ui/windows/CommandMenus.h"
#include "ui/windows/DocumentWindow.h"
#include "ui/windows/MenuBuilder.h"
#include "ui/windows/Notifications.h"

namespace qm {

// The category starts at Info, so the debug messages below, with the positions of controls and
// links, appear once it is switched to debug.
Q_LOGGING_CATEGORY(lcFindPanel, "quilmere.window", QtInfoMsg)

namespace {

constexpr int kPanelMargin = 6;
// Typing in the panel rebuilds the list only after this pause.
constexpr std::int64_t kRebuildPause = 1000;
// How long one idle step may go on collecting matches; a longer slice would hold up typing and
// painting for that time.
constexpr auto kSliceTime = std::chrono::milliseconds(100);
// Run in this code just while a header or footer is being edited, to return to the main text
// before something there is selected.
constexpr std::int32_t kEditHeaderFooterCommand = 7200;
constexpr std::int32_t kFindNextCommand = 3645;
constexpr std::int32_t kExpandAllHeadingsCommand = 5813;

// A steady clock does not jump when the system time is set, so the pause after typing can be
// measured as a difference.
std::int64_t SteadyMilliseconds() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// A tab cannot be typed into a pattern as itself.
std::u16string WithTabCodes(const QString& text) {
  std::u16string codes = text.toStdU16String();
  // Going on at at + 2 steps over the two characters just put in. "a", tab, "b" becomes a^tb.
  for (std::size_t at = codes.find(u'\t'); at != std::u16string::npos; at = codes.find(u'\t', at + 2))
    codes.replace(at, 1, u"^t");
  return codes;
}

// Matches are stored in the documents, and the scope can be switched later, so all open documents
// are invalidated, not just those searched now. Call this when the pattern, its options or its
// formats change; a new replacement text leaves the matches as they are.
void InvalidateAllResults() {
  for (TDoc* document : CommandContext().OpenDocuments()) document->FindPanel.Invalidate();
}

void FocusDocumentWindow(TDoc& document) {
  TDocForm* form = DocFormOf(document);
  if (!form) return;
  form->activateWindow();
  form->setFocus();
}

// Replaces the selection and puts the caret at the start of its first range. The fragment needs at
// least one range, because Range(0) is read without a check; both callers turn back earlier when
// they have none.
void SelectFragment(TDoc& document, const TCompoundFragment& fragment) {
  document.Selection.Assign(fragment);
  document.Selection.Normalize();
  document.Caret = document.Selection.Range(0).start;
  SelectionChanged(document);
  Repaint(document);
}

// Links in the results name a document by its place in the list of open documents. A number
// outside the list gives null, which callers take as nothing to do.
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
  // wholeMatches runs parallel to matches: the range is what gets selected, the whole match is
  // what the search remembers as its last one.
  const TDocRange whole = found.wholeMatches[static_cast<std::size_t>(match)];
  // Brought forward first, because the command below is given no document.
  if (CommandContext().ActiveDocument() != &document) {
    if (IDocWindow* window = WindowOf(document)) window->BringToFront();
  }
  if (EditingHeaderFooter(document)) ExecuteCommand(kEditHeaderFooterCommand);
  SelectRange(document, range, 0);
  // Set after the selection is made, since clearFindMarks, installed at the end of this file,
  // resets these same two values.
  document.Search.selectionBySearch = true;
  document.Search.lastMatch = whole;
  ScrollToSelection(document);
}

// Where the match lies: its page, or in the views without pages its line
// counted over all pages.
std::u16string MatchPlace(TDoc& document, TDocPos place) {
  // The page and line hints used below need the layout to have reached this position.
  LayOutToPos(document, place, false);
  const std::int32_t page = std::max(place.pageHint, 0);
  if (ShowsPages(document)) return Utf8ToUtf16(FormatUiText(kTxtNavigationPage, page + 1));
  const std::vector<TPage*>& pages = Pages(document);
  // Lines count from 1. With 40 lines on the first page and an ordinal of 2 on the second, the
  // result is 1 + 40 + 2 = 43. If the line is not found, the number stays at the first line of the
  // page.
  std::int32_t line = 1;
  for (std::int32_t k = 0; k < page && k < static_cast<std::int32_t>(pages.size()); ++k)
    line += pages[static_cast<std::size_t>(k)]->CountLines(kFlowStories);
  const TLine* shown = GetLine(document, place.paragraph, place.lineHint);
  if (shown && page < static_cast<std::int32_t>(pages.size()))
    line += pages[static_cast<std::size_t>(page)]->LineOrdinal(*shown);
  return Utf8ToUtf16(FormatUiText(kTxtLineHint, line));
}

std::u16string FindLinkHint(std::int32_t id, std::int32_t subId) {
  // The tests run from the highest range of ids down, so they rely on match ids lying below
  // replace ids and those below the collapsed-parts id. Within the match range the id carries the
  // document and subId the match: kFindLinkMatch + 2 with subId 5 is the sixth match of the third
  // open document.
  if (id == kFindLinkCollapsedParts) return Utf8ToUtf16(UiText(kTxtClickSelectCollapsedParts));
  if (id >= kFindLinkCollapsedParts) return {};
  if (id >= kFindLinkReplace) return u"Replace";
  if (id < kFindLinkMatch) return {};
  std::u16string hint = Utf8ToUtf16(UiText(kTxtClickSelectItemDocument));
  TDoc* document = OpenDocument(id - kFindLinkMatch);
  // Without a valid document or match the general hint is shown, just without the place.
  if (!document || subId < 0 || subId >= document->FindPanel.Count()) return hint;
  return MatchPlace(*document, document->FindPanel.matches.Range(subId).start) + u"\n\n" + hint;
}

// Selects what folded headings hid from the search; unfolded first when
// asked. A selection cannot hold hidden text itself: while still folded,
// the headings that hide the parts are selected, which carries the parts
// along for copying and deleting.
void SelectCollapsedParts(TDoc& document, bool expand) {
  // Read before anything is unfolded; afterwards these runs would no longer be collapsed and could
  // not be found.
  const std::vector<TDocRange> parts = CollapsedRuns(document);
  if (parts.empty()) return;
  if (CommandContext().ActiveDocument() != &document) BringToFront(document);
  {
    // Directs the commands at this document. The block ends the scope before the selection is
    // built.
    TCommandTargetScope target(&document);
    if (EditingHeaderFooter(document)) ExecuteCommand(kEditHeaderFooterCommand);
    if (expand) ExecuteCommand(kExpandAllHeadingsCommand);
  }
  TCompoundFragment selected;
  // Emptied first, so that the fragment holds just the ranges added below.
  selected.SetCount(0);
  for (const TDocRange& part : parts) {
    // After unfolding no heading hides the part and the part itself is selected. While folded, the
    // whole paragraph of the hiding heading takes its place.
    const std::int32_t heading = CollapsedHeadingOf(document, part.start.paragraph);
    selected.Insert(selected.Count(), heading == kNone ? part : ParRange(document, heading));
  }
  SelectFragment(document, selected);
  ScrollToSelection(document);
}

}  // namespace


// Child widgets get the panel as their parent, so Qt deletes them with it. The signals are
// connected before the boxes are filled, which is why filling_ has to tell the program's own
// changes from the user's. The closing UpdateFromDoc call brings in the scopes, histories, formats
// and results.
TFindPanel::TFindPanel(QWidget* host)
    : TSidePanel(host),
      scopeBox_(new QComboBox(this)),
      options_(new QToolButton(this)),
      findLabel_(new QLabel(QStringLiteral("Find what:"), this)),
      findBox_(new QComboBox(this)),
      findSymbol_(new QToolButton(this)),
      moreLess_(new QPushButton(this)),
      findFormat_(new QCheckBox(QStringLiteral("Format"), this)),
      findBar_(MakeFindFormatBar(this, false)),
      replaceLabel_(new QLabel(QStringLiteral("Replace with:"), this)),
      replaceBox_(new QComboBox(this)),
      replaceSymbol_(new QToolButton(this)),
      replaceFormat_(new QCheckBox(QStringLiteral("Format"), this)),
      replaceBar_(MakeFindFormatBar(this, true)),
      resultsLabel_(new QLabel(this)),
      clear_(new QToolButton(this)),
      results_(new THyperBox(this)),
      selectAll_(new QPushButton(QStringLiteral("Select All"), this)),
      replaceAll_(new QPushButton(QStringLiteral("Replace All"), this)),
      clock_(SteadyMilliseconds) {
  if (host) setGeometry(host->rect());
  // The window keeps the search's options and histories; made now, it
  // reads them from the settings before the panel shows them.
  FindReplaceForm();
  options_->setObjectName(QStringLiteral("findOptions"));
  options_->setToolTip(QStringLiteral("Search options"));
  options_->setText(QStringLiteral("\u2026"));
  for (QComboBox* box : {findBox_, replaceBox_}) {
    box->setEditable(true);
    // Enter must not add the text to the drop-down list by itself; the list mirrors the histories
    // of the shared search.
    box->setInsertPolicy(QComboBox::NoInsert);
  }
  // The box holds the focus and hands its keys to its line edit directly.
  for (QComboBox* box : {findBox_, replaceBox_}) box->installEventFilter(this);
  findBox_->setObjectName(QStringLiteral("findWhat"));
  replaceBox_->setObjectName(QStringLiteral("replaceWith"));
  findFormat_->setObjectName(QStringLiteral("findFormat"));
  replaceFormat_->setObjectName(QStringLiteral("replaceFormat"));
  moreLess_->setObjectName(QStringLiteral("moreLess"));
  clear_->setObjectName(QStringLiteral("clearSearch"));
  clear_->setToolTip(QStringLiteral("Cancel search"));
  clear_->setText(QStringLiteral("\u00d7"));
  clear_->setAutoRaise(true);
  for (QToolButton* symbol : {findSymbol_, replaceSymbol_}) {
    const bool replacement = symbol == replaceSymbol_;
    symbol->setText(QStringLiteral("^"));
    symbol->setToolTip(QString::fromStdString(UiText(kTxtHintAddSpecialSymbol)));
    connect(symbol, &QToolButton::clicked, this, [this, symbol, replacement] {
      QMenu* menu = BuildFindSymbolMenu(this, replacement ? *replaceBox_ : *findBox_, replacement);
      // A new menu is built on each click, so it has to delete itself on closing or the old ones
      // would pile up as children of the panel.
      menu->setAttribute(Qt::WA_DeleteOnClose);
      menu->popup(symbol->mapToGlobal(QPoint(0, symbol->height())));
    });
  }
  QFont bold = resultsLabel_->font();
  bold.setBold(true);
  resultsLabel_->setFont(bold);
  resultsLabel_->setText(QString::fromStdString(UiText(kTxtResultsLabel)));
  // This signal comes from a choice by the user, not from setCurrentIndex. The index is looked up
  // in scopes_, which must therefore match the rows of the box.
  connect(scopeBox_, &QComboBox::activated, this, [this](int index) {
    if (filling_ || index < 0 || index >= static_cast<int>(scopes_.size())) return;
    scope_ = scopes_[static_cast<std::size_t>(index)];
    Changed();
  });
  connect(options_, &QToolButton::clicked, this, [this] {
    OptionsMenu().popup(options_->mapToGlobal(QPoint(0, options_->height())));
  });
  // Sent for changes by the program too, so filling_ keeps a refresh from counting as typing,
  // which would discard the results and start the pause again.
  connect(findBox_, &QComboBox::editTextChanged, this, [this](const QString& text) {
    if (!filling_) FindWhatEdited(text);
  });
  connect(replaceBox_, &QComboBox::editTextChanged, this, [this](const QString& text) {
    if (!filling_) ReplaceWithEdited(text);
  });
  connect(moreLess_, &QPushButton::clicked, this, [this] { ToggleMore(); });
  for (QCheckBox* format : {findFormat_, replaceFormat_}) {
    // Clicked is not sent by setChecked, so FillBoxes can set the marks without coming through
    // here. Unchecking also drops the format itself, and both cases make the collected matches
    // stale.
    connect(format, &QCheckBox::clicked, this, [this, format](bool checked) {
      TFindReplace& search = ProgramFindReplace();
      const bool replacement = format == replaceFormat_;
      (replacement ? search.replaceFormatChecked : search.findFormatChecked) = checked;
      if (!checked) ClearFindFormat(replacement ? search.replaceFormat : search.findFormat);
      InvalidateAllResults();
      Changed();
    });
  }
  connect(clear_, &QToolButton::clicked, this, [this] { ClearSearch(); });
  // Enter searches forward even if the last search went backward. While Find Next is disabled it
  // does nothing.
  connect(findBox_->lineEdit(), &QLineEdit::returnPressed, this, [] {
    if (IsCommandEnabled(kFindNextCommand)) {
      ProgramFindReplace().options.backward = false;
      ExecuteCommand(kFindNextCommand);
    }
  });
  // Enter just records the text in the history; nothing is replaced.
  connect(replaceBox_->lineEdit(), &QLineEdit::returnPressed, this, [] {
    TFindReplace& search = ProgramFindReplace();
    search.AddToHistory(search.replaceHistory, search.replaceWith);
  });
  results_->onHotChange = [this] { Hovered(); };
  connect(selectAll_, &QPushButton::clicked, this, [this] { SelectAll(); });
  connect(replaceAll_, &QPushButton::clicked, this, [this] { ReplaceAll(); });
  results_->onLinkClick = [this](const THyperBoxHLink& link, QPoint, bool) {
    ClickLink(link.id, link.subId);
  };
  results_->onLinkHint = [](std::u16string& hint, std::int32_t id, std::int32_t subId) {
    hint = FindLinkHint(id, subId);
  };
  filling_ = true;
  findBox_->setEditText(QString::fromStdU16String(ProgramFindReplace().findWhat));
  filling_ = false;
  ApplyColors();
  UpdateFromDoc();
}

TFindPanel::~TFindPanel() = default;

void TFindPanel::ApplyColors() {
  results_->ApplyDefaultLook();
  results_->update();
}

bool TFindPanel::eventFilter(QObject* watched, QEvent* event) {
  const bool box = watched == findBox_ || watched == replaceBox_;
  const bool key = event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride;
  if (box && key && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
      static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier) {
    // Taken before any shortcut of the window can claim the key.
    event->accept();
    // One key stroke brings both kinds of event. Accepting the override lets the press arrive
    // here, and acting on the press alone moves the focus once.
    if (event->type() == QEvent::KeyPress) FocusActiveDocumentWindow();
    return true;
  }
  return TSidePanel::eventFilter(watched, event);
}

void TFindPanel::resizeEvent(QResizeEvent* event) {
  // While sized_ is set, UpdateFromDoc does not wait for the typing pause, so the list follows the
  // new size at once. It must be cleared again afterwards, or later edits would rebuild the list
  // without a pause.
  sized_ = event->oldSize() != event->size();
  LayOut();
  UpdateFromDoc();
  sized_ = false;
}

// The scope box with the options button at its right; Find what with its
// symbol and More/Less buttons; with More on the formats and Replace with
// below; the results label with the clear button; the list in whole lines;
// Select All and Replace All at the bottom, half the width each.
void TFindPanel::LayOut() {
  const int width = std::max(0, this->width() - 2 * kPanelMargin);
  const bool more = ProgramFindReplace().moreShown;
  int top = kPanelMargin;
  const int boxHeight = scopeBox_->sizeHint().height();
  // With a panel 300 wide and boxes 24 high, width is 288: the box gets 262 from x 6 and the
  // button starts at 270, two pixels after it.
  scopeBox_->setGeometry(kPanelMargin, top, std::max(0, width - boxHeight - 2), boxHeight);
  options_->setGeometry(kPanelMargin + width - boxHeight, top, boxHeight, boxHeight);
  top += boxHeight + kPanelMargin;
  const int labelHeight = findLabel_->sizeHint().height();
  // A text box with its symbol button (and the More/Less button) at its right.
  const auto boxRow = [&](QLabel* label, QComboBox* box, QToolButton* symbol, QPushButton* extra) {
    label->setGeometry(kPanelMargin, top, width, labelHeight);
    top += labelHeight + 2;
    const int height = box->sizeHint().height();
    // The right edge still free. Each button placed moves it left by its size and a gap, and the
    // box takes what remains, so its width needs no case for the extra button.
    int right = kPanelMargin + width;
    if (extra) {
      right -= height;
      extra->setGeometry(right, top, height, height);
      right -= 2;
    }
    right -= height;
    symbol->setGeometry(right, top, height, height);
    box->setGeometry(kPanelMargin, top, std::max(0, right - 2 - kPanelMargin), height);
    top += height + kPanelMargin;
  };
  const auto formatRow = [&](QCheckBox* format, QWidget* bar) {
    const int height = std::max(format->sizeHint().height(), bar->height());
    format->setGeometry(kPanelMargin, top, format->sizeHint().width(), height);
    bar->move(kPanelMargin + format->sizeHint().width() + kPanelMargin, top);
    top += height + kPanelMargin;
  };
  boxRow(findLabel_, findBox_, findSymbol_, moreLess_);
  // UpdateFromDoc compares this visibility with moreShown to notice that More was switched
  // elsewhere, so the two must be kept in step here.
  for (QWidget* lower : std::initializer_list<QWidget*>{findFormat_, findBar_, replaceLabel_, replaceBox_,
                                                        replaceSymbol_, replaceFormat_, replaceBar_})
    lower->setVisible(more);
  if (more) {
    formatRow(findFormat_, findBar_);
    boxRow(replaceLabel_, replaceBox_, replaceSymbol_, nullptr);
    formatRow(replaceFormat_, replaceBar_);
  }
  const int clearSize = labelHeight + 2;
  resultsLabel_->setGeometry(kPanelMargin, top, std::max(0, width - clearSize), labelHeight);
  clear_->setGeometry(kPanelMargin + width - clearSize, top - 1, clearSize, clearSize);
  top += labelHeight + 2;
  const int buttonHeight = selectAll_->sizeHint().height();
  const int bottom = height() - kPanelMargin - buttonHeight;
  // An odd pixel goes to Replace All: a width of 289 gives halves of 141 and 142 with the margin
  // of 6 between them.
  const int half = (width - kPanelMargin) / 2;
  selectAll_->setGeometry(kPanelMargin, bottom, half, buttonHeight);
  replaceAll_->setGeometry(kPanelMargin * 2 + half, bottom, width - half - kPanelMargin, buttonHeight);
  const int border = results_->BorderWidth();
  // The list may have no line height yet; the panel's font stands in for it, and the minimum of 1
  // keeps the division below from dividing by zero.
  const int lineHeight = std::max(
      1, results_->LineHeight() > 0 ? results_->LineHeight() : fontMetrics().height());
  // Rounded down so that no line is cut at the bottom. With bottom 500, top 200, border 1 and
  // lines of 18, 292 / 18 gives 16 lines and a height of 290.
  const int lines = std::max(1, (bottom - kPanelMargin - top - 2 * border) / lineHeight);
  results_->setGeometry(kPanelMargin, top, width, lines * lineHeight + 2 * border);
  results_->Layout(0, &topLine_);
}

// The documents that listing, collecting, Select All, Replace All and batches work on. The result
// can be empty, when no document is active or the scope is the selected ones and fewer than two
// are selected; callers then simply have nothing to loop over.
std::vector<TDoc*> TFindPanel::SearchDocs() const {
  if (scope_ == kFindScopeAll) return CommandContext().OpenDocuments();
  if (scope_ == kFindScopeSelected) {
    std::vector<TDoc*> selected = DocBarSelection();
    if (selected.size() < 2) selected.clear();
    return selected;
  }
  TDoc* active = CommandContext().ActiveDocument();
  if (!active) return {};
  return {active};
}

// Fills in the problem just when it returns false. The text is meant to be shown in place of the
// results, and for a bad pattern the parser's own message follows if it has one.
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

// Notes the time of the change and forgets the shown text, so the next list is set even if it
// reads the same as before. The old list stays on screen meanwhile.
void TFindPanel::Changed() {
  lastChange_ = clock_();
  shownText_.clear();
  CommandContext().RequestUiUpdate();
  // The list waits for the typing to pause; a timer brings it back then.
  QTimer::singleShot(static_cast<int>(kRebuildPause) + 20, this, [this] { RefreshWhenDue(); });
}

void TFindPanel::FindWhatEdited(const QString& text) {
  ProgramFindReplace().findWhat = WithTabCodes(text);
  InvalidateAllResults();
  Changed();
}

void TFindPanel::ReplaceWithEdited(const QString& text) {
  // Matches do not depend on the replacement, so they are kept and just the pause starts again.
  ProgramFindReplace().replaceWith = WithTabCodes(text);
  Changed();
}

void TFindPanel::ClearSearch() {
  TFindReplace& search = ProgramFindReplace();
  search.findFormatChecked = false;
  search.replaceFormatChecked = false;
  ClearFindFormat(search.findFormat);
  ClearFindFormat(search.replaceFormat);
  search.findWhat.clear();
  search.replaceWith.clear();
  // The window is brought up to date if it exists; it is not created for this.
  if (TFindReplaceForm* form = ExistingFindReplaceForm()) {
    form->ShowSearch();
    form->ArrangeControls(false);
  }
  InvalidateAllResults();
  Changed();
  UpdateFromDoc();
  findBox_->setFocus();
}

// While the pointer rests on a match, its document shows it (with hover
// previews on); elsewhere the preview ends.
void TFindPanel::Hovered() {
  const THyperBoxHLink* link = results_->HotLink();
  const bool previews = (static_cast<std::uint32_t>(GetConfigMan().Options().view.flags) &
                         kViewHoverPreviews) != 0;
  TDoc* document = nullptr;
  // Replace links lie above this range and get no preview.
  if (previews && link && link->id >= kFindLinkMatch && link->id < kFindLinkReplace)
    document = OpenDocument(link->id - kFindLinkMatch);
  // Matches still being collected are not previewed; the preview waits until the document's list
  // is complete.
  if (!document || !document->FindPanel.Complete() || link->subId < 0 ||
      link->subId >= document->FindPanel.Count()) {
    EndPreview();
    return;
  }
  // At most one document shows a preview, since previewed_ can remember just one to end later.
  if (previewed_ && previewed_ != document) EndPreview();
  const TDocRange range = document->FindPanel.matches.Range(link->subId);
  ShowFragment(*document, nullptr, &range, false);
  previewed_ = document;
}

// The document may have been closed since the preview began. The pointer is therefore compared
// with the open documents before it is used, and forgotten in either case.
void TFindPanel::EndPreview() {
  TDoc* document = previewed_;
  previewed_ = nullptr;
  const std::vector<TDoc*> open = CommandContext().OpenDocuments();
  if (!document || std::find(open.begin(), open.end(), document) == open.end()) return;
  if (ViewOf(*document).FragmentShow.state != 0) EndShowFragment(*document);
}

void TFindPanel::ToggleMore() {
  TFindReplace& search = ProgramFindReplace();
  search.moreShown = !search.moreShown;
  if (!search.moreShown) {
    // Hidden formats would go on narrowing the search unseen.
    search.findFormatChecked = false;
    search.replaceFormatChecked = false;
    ClearFindFormat(search.findFormat);
    ClearFindFormat(search.replaceFormat);
  }
  StoreFindReplaceSettings(search);
  InvalidateAllResults();
  LayOut();
  // Switching is no typing, so the list is refreshed in its new space without waiting for the
  // pause.
  sized_ = true;
  UpdateFromDoc();
  sized_ = false;
}

// The window and the panel work on the same search, so the panel gives way while the window is
// visible. Asking for the existing window avoids creating one.
bool TFindPanel::Unavailable() const {
  const TFindReplaceForm* form = ExistingFindReplaceForm();
  return form && form->isVisible();
}

void TFindPanel::EnableControls(bool enabled) {
  for (QWidget* control : std::initializer_list<QWidget*>{
           scopeBox_, options_, findBox_, findSymbol_, moreLess_, findFormat_, findBar_,
           replaceBox_, replaceSymbol_, replaceFormat_, replaceBar_, clear_, selectAll_,
           replaceAll_})
    control->setEnabled(enabled);
}

// The scope box, the boxes, their histories, the Format boxes and the hints
// of the format bars, from the search the window and the panel share.
void TFindPanel::FillBoxes() {
  // Setting texts below sends editTextChanged; this keeps those signals from being handled as
  // edits, so it must be cleared again before the function ends.
  filling_ = true;
  const bool selectedScope = DocBarSelection().size() >= 2;
  // Done before the list of scopes is made, so that the current scope is always among them and the
  // search at setCurrentIndex finds it.
  if (scope_ == kFindScopeSelected && !selectedScope) scope_ = kFindScopeCurrent;
  std::vector<int> scopes = {kFindScopeCurrent};
  if (selectedScope) scopes.push_back(kFindScopeSelected);
  scopes.push_back(kFindScopeAll);
  // Rebuilt just when the offered scopes differ, so an ordinary refresh leaves the box alone.
  if (scopes != scopes_) {
    scopes_ = scopes;
    scopeBox_->clear();
    for (const int scope : scopes_) {
      scopeBox_->addItem(QString::fromStdString(UiText(
          scope == kFindScopeCurrent    ? kTxtSearchCurrentDocument
          : scope == kFindScopeSelected ? kTxtSearchSelectedDocuments
                                        : kTxtSearchAllDocuments)));
    }
  }
  scopeBox_->setCurrentIndex(static_cast<int>(
      std::find(scopes_.begin(), scopes_.end(), scope_) - scopes_.begin()));

  TFindReplace& search = ProgramFindReplace();
  // Brings one box in line with its history and text, and tells whether the text differed. Items
  // are replaced just when they changed; clearing them loses the edited text, so it is set again.
  const auto fill = [](QComboBox& box, const std::vector<std::u16string>& history,
                       const std::u16string& text) {
    QStringList items;
    for (const std::u16string& entry : history) items.push_back(QString::fromStdU16String(entry));
    QStringList shown;
    for (int k = 0; k < box.count(); ++k) shown.push_back(box.itemText(k));
    const QString wanted = QString::fromStdU16String(text);
    const bool changed = box.currentText() != wanted;
    if (shown != items) {
      box.clear();
      box.addItems(items);
      box.setEditText(wanted);
    } else if (changed) {
      box.setEditText(wanted);
    }
    return changed;
  };
  // A difference means the search text was changed somewhere other than by plain typing, so old
  // matches no longer fit. A pasted tab also ends up here: it is stored as ^t, and the box then
  // shows ^t.
  if (fill(*findBox_, search.findHistory, search.findWhat)) InvalidateAllResults();
  fill(*replaceBox_, search.replaceHistory, search.replaceWith);
  findFormat_->setChecked(search.findFormatChecked);
  replaceFormat_->setChecked(search.replaceFormatChecked);
  ShowFindFormatBarHints(*findBar_, search, false);
  ShowFindFormatBarHints(*replaceBar_, search, true);
  moreLess_->setToolTip(search.moreShown ? QStringLiteral("Less") : QStringLiteral("More"));
  moreLess_->setIcon(MoreLessChevrons(search.moreShown, palette().color(QPalette::ButtonText)));
  filling_ = false;
}

// The panel's one refresh, called after resizing, from timers and idle time, and after commands.
// It first matches the controls to the shared search, then chooses what to show: a note that the
// window is open, what is wrong with the search text, or the results. Matches are collected in
// CollectStep; here their listing is put on screen once it is due.
void TFindPanel::UpdateFromDoc() {
  if (lcFindPanel().isDebugEnabled() && isVisible()) {
    const QPoint at = findBox_->mapTo(window(), findBox_->rect().center());
    qCDebug(lcFindPanel).noquote() << "find panel find box at"
                                   << QStringLiteral("%1,%2").arg(at.x()).arg(at.y());
    const QPoint menu = options_->mapTo(window(), options_->rect().center());
    qCDebug(lcFindPanel).noquote() << "find panel options at"
                                   << QStringLiteral("%1,%2").arg(menu.x()).arg(menu.y());
  }
  if (ProgramFindReplace().moreShown != replaceBox_->isVisibleTo(this)) LayOut();
  FillBoxes();

  TFindPanelListing listing;
  const bool unavailable = Unavailable();
  EnableControls(!unavailable);
  // The panel searches whole documents, whatever the window left.
  if (!unavailable) {
    for (TDoc* document : CommandContext().OpenDocuments()) document->Search.scopeMode = 0;
  }
  std::u16string problem;
  const bool valid = !unavailable && Validate(problem);
  // True during the pause after an edit, unless a caller set sized_ to have the list at once.
  const bool waiting = !sized_ && clock_() - lastChange_ < kRebuildPause;
  if (unavailable) {
    listing.label = Utf8ToUtf16(UiText(kTxtResultsLabel));
    listing.text = Utf8ToUtf16(UiText(kTxtToolUnavailableBecauseFindReplace));
  } else if (!valid) {
    listing.label = Utf8ToUtf16(UiText(kTxtResultsLabel));
    listing.text = problem;
  } else {
    listing = BuildFindPanelListing(SearchDocs(), CommandContext().OpenDocuments(), scope_,
                                    ProgramFindReplace().moreShown, clock_());
  }
  // The buttons would act on matches that do not yet agree with what is typed. This comes after
  // EnableControls, which had switched them on.
  if (waiting || unavailable) {
    listing.selectAllEnabled = false;
    listing.replaceAllEnabled = false;
  }
  clear_->setVisible(valid);
  resultsLabel_->setText(QString::fromStdU16String(listing.label));
  selectAll_->setEnabled(listing.selectAllEnabled);
  replaceAll_->setEnabled(listing.replaceAllEnabled);
  // A problem is shown right away, even while typing. Results wait for both the end of the pause
  // and a complete search; until then the earlier list remains.
  const bool rebuild = !valid || (listing.complete && !waiting);
  // Compared with what is shown, so frequent idle refreshes do not lay out the same list again.
  if (rebuild && listing.text != shownText_) {
    shownText_ = listing.text;
    results_->SetText(listing.text);
    results_->Layout(0, &topLine_);
    results_->update();
    LogShown();
  }
}

QMenu& TFindPanel::OptionsMenu() {
  // Built at the first use and kept; the lists inside are renewed each time their submenu opens.
  if (!menu_) {
    menu_ = new QMenu(this);
    menu_->setObjectName(QStringLiteral("findPanelMenu"));
    BuildMenu(*menu_, "FINDPANEL");
    HookBuiltMenu(*menu_, false);
    // After the items' own refresh: the lists take their placeholders' place.
    for (QAction* action : menu_->actions()) {
      QMenu* submenu = action->menu();
      if (!submenu) continue;
      connect(submenu, &QMenu::aboutToShow, this, [this, submenu] { FillGeneratedItems(*submenu); });
    }
  }
  return *menu_;
}

// The saved searches before the placeholder 3677, the batches before 3681,
// each item applying or running its own.
void TFindPanel::FillGeneratedItems(QMenu& submenu) {
  constexpr const char* kGenerated = "qmFindPanelList";
  // Marks the items added here, so the next opening can remove them and leave the menu's own
  // items. The loop runs over a copy of the action list, so deleting inside it is no problem.
  for (QAction* action : submenu.actions()) {
    if (action->property(kGenerated).toBool()) {
      submenu.removeAction(action);
      delete action;
    }
  }
  QAction* placeholder = nullptr;
  bool batches = false;
  for (QAction* action : submenu.actions()) {
    const auto* item = dynamic_cast<const TCommandAction*>(action);
    if (item && (item->Command() == 3677 || item->Command() == 3681)) {
      placeholder = action;
      batches = item->Command() == 3681;
    }
  }
  if (!placeholder) return;
  // Hidden but kept in the menu, because the next opening has to find it again to know the list's
  // kind and place.
  placeholder->setVisible(false);
  std::vector<std::pair<QString, std::u16string>> items;
  if (batches) {
    for (const std::u16string& line : BatchLines())
      items.emplace_back(QString::fromStdU16String(BatchName(line)), line);
  } else {
    for (const TSavedSearch& search : SavedSearches())
      items.emplace_back(QString::fromStdU16String(search.name), search.name);
  }
  // The names that fit in three quarters of the screen; the rest are
  // chosen through the saved-search dialog.
  bool other = false;
  if (!batches) {
    const QScreen* shown = screen();
    const int itemHeight = std::max(1, submenu.fontMetrics().height() + 6);
    // On a screen 1080 high with items of 24 this is 1080 * 3 / 4 / 24, or 33 items. Without a
    // screen a height of 600 is assumed, and at least one item fits.
    const auto fit = static_cast<std::size_t>(
        std::max(1, (shown ? shown->availableGeometry().height() : 600) * 3 / 4 / itemHeight));
    if (items.size() > fit) {
      items.resize(fit);
      other = true;
    }
  }
  if (lcFindPanel().isDebugEnabled()) {
    QStringList names;
    for (const auto& item : items) names.push_back(item.first);
    qCDebug(lcFindPanel).noquote() << "find panel lists" << (batches ? "batches:" : "saved searches:")
                                   << names.join(QLatin1Char('|'));
  }
  const QList<QAction*> actions = submenu.actions();
  // The action after the placeholder, or null if that is the last one, in which case insertAction
  // appends. Since everything goes in before this same action, the order of insertion is the order
  // shown: Other, the items, a separator.
  QAction* before = actions.value(actions.indexOf(placeholder) + 1);
  if (other) {
    auto* more = new QAction(QStringLiteral("O&ther..."), &submenu);
    more->setProperty(kGenerated, true);
    connect(more, &QAction::triggered, this, [this] {
      int index = -1;
      // The index counts just when the dialog returns true; otherwise it may still be -1.
      if (!EditSavedSearches(kChooseSavedSearchMode, index)) return;
      UseSavedSearch(SavedSearches()[static_cast<std::size_t>(index)].name);
    });
    submenu.insertAction(before, more);
  }
  for (const auto& [caption, value] : items) {
    QString text = caption;
    // A single & would mark a shortcut letter, so a name such as R&D is written R&&D. The
    // replacement works on a copy, leaving the caption as it was.
    auto* item = new QAction(text.replace(QLatin1Char('&'), QStringLiteral("&&")), &submenu);
    item->setProperty(kGenerated, true);
    // The item keeps its own copy of the name or line, as the list it came from ends with this
    // function.
    connect(item, &QAction::triggered, this, [this, batches, value = value] {
      if (batches) {
        RunBatch(value);
      } else {
        UseSavedSearch(value);
      }
    });
    submenu.insertAction(before, item);
  }
  if (!items.empty()) {
    auto* separator = new QAction(&submenu);
    separator->setSeparator(true);
    separator->setProperty(kGenerated, true);
    submenu.insertAction(before, separator);
  }
}

void TFindPanel::UseSavedSearch(const std::u16string& name) {
  // Looked up at the moment of use, so a name that is no longer saved does nothing.
  const TSavedSearch* saved = FindSavedSearch(name);
  if (!saved) return;
  ApplySavedSearch(ProgramFindReplace(), *saved);
  InvalidateAllResults();
  Changed();
  // Choosing a saved search is no typing: the refresh skips the pause that Changed has just
  // started.
  sized_ = true;
  UpdateFromDoc();
  sized_ = false;
  findBox_->setFocus();
  qCDebug(lcFindPanel).noquote() << "find panel applied saved search" << QString::fromStdU16String(name);
}

void TFindPanel::RunBatch(const std::u16string& line) {
  RunBatchOrShowIt(ProgramFindReplace(), line, SearchDocs());
  // Replacing may have changed the texts, so the collected matches cannot be relied on any more.
  InvalidateAllResults();
  Changed();
  findBox_->setFocus();
}

// Spends one time slice on the first document in scope that is not complete, then returns true.
// False means nothing was done: the panel is hidden, the search text is not valid or all documents
// are complete. Documents are thus finished one after another over many calls.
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
  // Refreshes while a search is running, while no list has been set since the last change, or once
  // the pause is over. Otherwise the panel is left alone.
  if (searching || before.empty() || clock_() - lastChange_ >= kRebuildPause) UpdateFromDoc();
}

void TFindPanel::ClickLink(std::int32_t id, std::int32_t subId) {
  // During the pause the list may still show matches of the previous text, so clicks are ignored.
  if (clock_() - lastChange_ < kRebuildPause) return;
  if (id == kFindLinkDocument) {
    // For this id and the two collapsed ones subId is the document. For match and replace links
    // the id carries the document and subId is the match.
    if (TDoc* document = OpenDocument(subId)) {
      document->FindPanel.collapsed = !document->FindPanel.collapsed;
      UpdateFromDoc();
    }
    return;
  }
  if (id == kFindLinkCollapsedParts || id == kFindLinkExpandCollapsed) {
    // Ended before the selection changes, so that the preview does not lie over it.
    EndPreview();
    if (TDoc* document = OpenDocument(subId)) {
      const bool expand = id == kFindLinkExpandCollapsed;
      SelectCollapsedParts(*document, expand);
      // The unfolded parts are searched too from now on.
      if (expand) document->FindPanel.Invalidate();
      FocusDocumentWindow(*document);
    }
    CommandContext().RequestUiUpdate();
    return;
  }
  const bool replace = id >= kFindLinkReplace;
  EndPreview();
  // kFindLinkReplace + 1, for example, is a replace link in the second open document.
  TDoc* document = OpenDocument(id - (replace ? kFindLinkReplace : kFindLinkMatch));
  if (!document || !document->FindPanel.Complete()) return;
  TFindReplace& search = ProgramFindReplace();
  // A text enters the history when a match is used, not while it is being typed.
  search.AddToHistory(search.findHistory, search.findWhat);
  SelectMatch(*document, subId);
  qCDebug(lcFindPanel).noquote() << "find panel selected match" << subId << "of document" << id % 1000;
  if (replace) {
    // The replacement works from the match selected just above, so the scope is updated after that
    // selection and before replacing.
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
    if (EditingHeaderFooter(document)) ExecuteCommand(kEditHeaderFooterCommand);
    // Documents without matches, or with more than the panel takes, lose their selection, so an
    // older one is not left looking like a result.
    if (found.Count() == 0 || found.Count() > kMaxPanelMatches) {
      Deselect(document);
      continue;
    }
    SelectFragment(document, found.matches);
    document.Search.selectionBySearch = true;
  }
  TFindReplace& search = ProgramFindReplace();
  search.AddToHistory(search.findHistory, search.findWhat);
  CommandContext().RequestUiUpdate();
}

void TFindPanel::ReplaceAll() {
  TFindReplace& search = ProgramFindReplace();
  const std::vector<TDoc*> docs = SearchDocs();
  // Goes backward so that the first document in scope is the last one brought to the front and
  // stays there.
  for (auto it = docs.rbegin(); it != docs.rend(); ++it) {
    TDoc& document = **it;
    if (document.FindPanel.Count() == 0) continue;
    if (IDocWindow* window = WindowOf(document)) window->BringToFront();
    if (EditingHeaderFooter(document)) ExecuteCommand(kEditHeaderFooterCommand);
    const TDocPos start = SearchRange(document).start;
    // An empty selection at the start of the search range, with the direction set to forward
    // below, lets the replacing begin at the top rather than at the caret.
    SelectRange(document, {start, start}, 0);
    search.options.backward = false;
    search.UpdateSearchScope(document);
    std::int32_t count = 0;
    // False ends the whole run: the documents still to come are left unchanged.
    if (!search.SelectOrReplaceAll(document, true, true, count)) break;
  }
  CommandContext().RequestUiUpdate();
}

// What the program tests read: the label, and where each visible link is.
void TFindPanel::LogShown() {
  if (!lcFindPanel().isDebugEnabled()) return;
  qCDebug(lcFindPanel).noquote() << "find panel results:" << resultsLabel_->text();
  const int lineHeight = std::max(1, results_->LineHeight());
  // Probes the middle of each line from the left in steps of 3 pixels and logs the first link met.
  // The logged point lies 4 pixels further right, in window coordinates.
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

// Null while the board has not made this panel, or if the panel found is of another class; callers
// have to check.
TFindPanel* FindPanel() { return dynamic_cast<TFindPanel*>(ExistingBoardPanel(kPanelFindReplace)); }

// The search's hook for idle time. True says that a slice was spent and more may remain, false
// that there was nothing to do.
bool FindPanelIdleStep() {
  TFindPanel* panel = FindPanel();
  return panel && panel->CollectStep();
}

void FindPanelIdleRefresh() {
  if (TFindPanel* panel = FindPanel()) panel->RefreshWhenDue();
}

// False means that nothing was done, because the panel is not preferred or has no maker, and the
// caller has to go another way. On success the text is selected, so typing replaces it.
bool ShowFindPanelInstead() {
  if (!FindPanelInsteadOfDialog() || !HasBoardPanelMaker(kPanelFindReplace)) return false;
  BringBoardPanelForward(kPanelFindReplace);
  if (TFindPanel* panel = FindPanel()) {
    panel->FindBox().setFocus();
    panel->FindBox().lineEdit()->selectAll();
  }
  return true;
}

// The commands of the panel's options menu; false for any other number.
bool RunFindPanelCommand(std::int32_t command) {
  TFindReplace& search = ProgramFindReplace();
  // The window shows the search again when it opens; the panel at once.
  const auto changed = [&search](bool resultsToo) {
    StoreFindReplaceSettings(search);
    if (TFindReplaceForm* form = ExistingFindReplaceForm()) {
      form->ShowSearch();
      form->ArrangeControls(false);
    }
    // Clearing the histories passes false here: the search itself is the same, so its matches
    // still hold.
    if (resultsToo) InvalidateAllResults();
    if (TFindPanel* panel = FindPanel()) panel->UpdateFromDoc();
    CommandContext().RequestUiUpdate();
  };
  switch (command) {
    case 3669:
      search.findHistory.clear();
      search.replaceHistory.clear();
      changed(false);
      return true;
    case 3670:
    case 3671:
    case 3672: {
      // One bit for each command, in the order 3670, 3671, 3672, and the exclusive or flips it.
      // With option bits 3, command 3671 gives 3 ^ 1 = 2.
      static constexpr std::uint8_t kBits[] = {2, 1, 8};
      search.SetOptionBits(static_cast<std::uint8_t>(search.OptionBits() ^ kBits[command - 3670]));
      changed(true);
      return true;
    }
    case 3675:
      SetFindPanelInsteadOfDialog(!FindPanelInsteadOfDialog());
      CommandContext().RequestUiUpdate();
      return true;
    case 3676:
      // ShowFindPanelInstead tests this setting, so it is off during the call; otherwise asking
      // for the dialog could lead back to the panel. It is switched on again right after. Without
      // a window so far, page 0 is opened.
      SetFindPanelInsteadOfDialog(false);
      FindTools().showDialog.Call(ExistingFindReplaceForm() ? ExistingFindReplaceForm()->ActivePage() : 0);
      SetFindPanelInsteadOfDialog(true);
      return true;
    case 3678:
      SaveCurrentSearchAs(search);
      CommandContext().RequestUiUpdate();
      return true;
    case 3679: {
      int index = -1;
      EditSavedSearches(kEditSavedSearchesMode, index);
      CommandContext().RequestUiUpdate();
      return true;
    }
    case 3682:
      EditBatchFindReplace(std::u16string(), 0);
      CommandContext().RequestUiUpdate();
      return true;
    default:
      return false;
  }
}

void FindTextInFont(std::u16string_view font) {
  TFindReplace& search = ProgramFindReplace();
  // Text and earlier formats are cleared first, so the font is the one condition left in the
  // search.
  search.findWhat.clear();
  ClearFindFormat(search.findFormat);
  search.findFormat.font[kCharFont] = FindOrAddFont(font).ref;
  search.findFormatChecked = true;
  StoreFindReplaceSettings(search);
  if (TFindReplaceForm* form = ExistingFindReplaceForm()) {
    form->ShowSearch();
    form->ArrangeControls(false);
  }
  InvalidateAllResults();
  BringBoardPanelForward(kPanelFindReplace);
  // Asked for after the board was brought forward, since that step may be what creates the panel.
  if (TFindPanel* panel = FindPanel()) panel->UpdateFromDoc();
  CommandContext().RequestUiUpdate();
}

// Hooks the panel into the program; the panel itself is made later, when the board calls the
// maker. Tools and selection services are read, changed in a few members and set back, so members
// installed by others are kept. Running this before those others set theirs could lose the
// changes.
void InstallFindPanel() {
  SetBoardPanelMaker(kPanelFindReplace,
                     [](QWidget* host) -> TSidePanel* { return new TFindPanel(host); });
  Notifications().Services().findFont = [](const std::string& font) {
    FindTextInFont(Utf8ToUtf16(font));
  };
  TFindTools tools = FindTools();
  tools.showInPanel = [](int) { return ShowFindPanelInstead(); };
  tools.panelCommand = RunFindPanelCommand;
  SetFindTools(std::move(tools));
  // A selection the user makes is no longer the search's match.
  TSelectionServices services = SelectionServices();
  // Resets the two marks that SelectMatch sets, so later commands do not take the user's own
  // selection for a match.
  services.clearFindMarks = [](TDoc& document) {
    document.Search.selectionBySearch = false;
    document.Search.lastMatch = {};
  };
  SetSelectionServices(std::move(services));
}

}  // namespace qm
