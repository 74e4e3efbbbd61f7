// Gathering the status bar's facts and counting a document's words at idle time.
#include "ui/windows/StatusFacts.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <unordered_map>

#include "core/FormatTypes.h"
#include "core/Languages.h"
#include "core/Units.h"
#include "document/DocWatcher.h"
#include "document/Document.h"
#include "document/Paragraph.h"
#include "editing/BackgroundPagination.h"
#include "editing/Typing.h"
#include "language/DocumentSpelling.h"
#include "language/SpellServices.h"
#include "layout/CaretAndScroll.h"
#include "layout/Pagination.h"
#include "layout/SelectionServices.h"
#include "layout/SelectionState.h"
#include "layout/Statistics.h"
#include "layout/WordsAndSentences.h"
#include "layout/ViewGeometry.h"
#include "ui/commands/CommandContext.h"
#include "ui/commands/CommandEnabling.h"
#include "ui/commands/CommandManager.h"
#include "ui/windows/Notifications.h"

namespace qm {
namespace {

constexpr std::int32_t kStatsRestart = 0x7FFFFFFF;
constexpr std::int32_t kStatsDone = -1;

// The counts of each whole paragraph, kept while the paragraph's content is
// the same, so that a recount after typing counts the changed paragraph
// only. The document is watched: a change in place drops the paragraphs it
// names at once; any other change is caught by the content's fingerprint.
class TParCountCache final : public IDocWatcher {
 public:
  explicit TParCountCache(TDoc& document) : document_(&document) { document.AddWatcher(*this); }
  ~TParCountCache() override {
    if (document_) document_->RemoveWatcher(*this);
  }
  TParCountCache(const TParCountCache&) = delete;
  TParCountCache& operator=(const TParCountCache&) = delete;

  TDocStatistics Count(TDoc& document, std::int32_t paragraph) {
    const TPar* par = &document.Par(paragraph);
    const std::size_t fingerprint = Fingerprint(*par);
    const auto it = counts_.find(par);
    if (it != counts_.end() && it->second.length == par->length &&
        it->second.fingerprint == fingerprint)
      return it->second.counts;
    ++counted_;
    const TDocStatistics counts = CountParagraphPart(document, paragraph, 0, par->length);
    counts_[par] = {par->length, fingerprint, counts};
    return counts;
  }
  std::int64_t Counted() const { return counted_; }
  // Paragraphs no longer in the document leave the cache.
  void KeepOnly(const TDoc& document) {
    if (counts_.size() <= document.Pars.size()) return;
    std::unordered_map<const TPar*, TEntry> kept;
    for (const auto& par : document.Pars)
      if (const auto it = counts_.find(par.get()); it != counts_.end()) kept.insert(*it);
    counts_ = std::move(kept);
  }

  void OnRangeChanged(TDoc& document, std::int32_t first, std::int32_t last) override {
    Drop(document, first, last);
  }
  void OnTextReplaced(TDoc& document, const TDocRange& /*removed*/,
                      const TDocRange& inserted) override {
    Drop(document, inserted.start.paragraph, inserted.end.paragraph);
  }
  void OnClosing(TDoc& /*document*/) override {
    counts_.clear();
    document_ = nullptr;
  }

 private:
  static std::size_t Fingerprint(const TPar& par) {
    const auto* bytes = reinterpret_cast<const char*>(par.content.data());
    return std::hash<std::string_view>{}(std::string_view(bytes, par.content.size()));
  }
  void Drop(TDoc& document, std::int32_t first, std::int32_t last) {
    const auto count = static_cast<std::int32_t>(document.Pars.size());
    for (std::int32_t p = std::max(first, 0); p <= last && p < count; ++p)
      counts_.erase(&document.Par(p));
  }

  struct TEntry {
    std::int32_t length = 0;
    std::size_t fingerprint = 0;
    TDocStatistics counts;
  };
  TDoc* document_;
  std::unordered_map<const TPar*, TEntry> counts_;
  std::int64_t counted_ = 0;
};

struct TStatusCountState {
  std::unique_ptr<TParCountCache> paragraphs;
  TRunningCounts running;
  TRunningCounts finished;
  // The whole document's counts of the last finished count, whatever was
  // selected: the writing target's progress.
  TRunningCounts document;
  bool hasFinished = false;
  // The largest page count shown since pagination last completed: an edit
  // drops the pages after it, and the count must not jump back meanwhile.
  std::int32_t shownPageCount = 0;
};

std::unordered_map<std::uint32_t, TStatusCountState>& CountStates() {
  static std::unordered_map<std::uint32_t, TStatusCountState> states;
  return states;
}

void AddCounts(TRunningCounts& to, const TDocStatistics& s) {
  to.charsNoSpaces += s.charsWithoutSpaces;
  to.charsWithSpaces += s.charsWithSpaces;
  to.words += s.words;
}

// The last paragraph of the main text and the notes.
std::int32_t CountedParEnd(const TDoc& document) {
  return document.StoryStart(kStoryEndnotes) + document.StoryLen[kStoryEndnotes];
}

// The caret's line on its page, counted over the lines of the paragraphs
// before it that share the page.
std::int32_t LineOnPage(TDoc& document, const TDocPos& caret, std::int32_t page) {
  TDocLayout& layout = LayoutOf(document);
  std::int32_t line = 0;
  for (std::int32_t p = caret.paragraph; p >= 0; --p) {
    const TPar& par = document.Par(p);
    if (par.lines.empty()) break;
    bool before = false;
    for (auto it = par.lines.rbegin(); it != par.lines.rend(); ++it) {
      const TLine* each = *it;
      if (p == caret.paragraph && each->firstChar > caret.offset) continue;
      if (layout.PageOfLine(*each) != page) return line;
      ++line;
      before = true;
    }
    if (!before && p != caret.paragraph) break;
  }
  return line;
}

}  // namespace

TStatusBar::TState StatusStateOf(TDoc* document, std::uint32_t enabled) {
  TStatusBar::TState state;
  state.enabled = enabled;
  // The indicator stands while notifications are pending.
  const TNotificationCenter& notifications = Notifications();
  if (notifications.Pending().empty()) state.notApplicable = 1u << kPanelNotifications;
  state.notificationsUnseen = notifications.AnyUnseen();
  if (document == nullptr) return state;
  TDoc& doc = *document;
  TStatusFacts& facts = state.facts;
  THintFacts& hints = state.hints;
  facts.hasDocument = hints.hasDocument = true;
  state.viewMode = doc.ViewMode;
  facts.pageView = doc.ViewMode == 0;
  TDocPos caret = doc.Caret;
  LayOutToPos(doc, caret, false);
  const std::int32_t page = std::max(caret.pageHint, 0);
  const std::int32_t pages = PageCount(doc);
  facts.page = page + 1;
  const bool complete = doc.Flag(kFlagPaginationComplete);
  std::int32_t& shown = CountStates()[doc.Serial].shownPageCount;
  shown = complete ? pages : std::max(shown, pages);
  facts.pageCount = StatusPageCountText(std::max(shown, facts.page),
                                        !complete && pages >= kBackgroundPageLimit);
  facts.sectionCount = static_cast<std::int32_t>(doc.Sections.size());
  if (caret.paragraph < doc.StoryLen[kStoryMain])
    facts.section = doc.SectionOfPar(caret.paragraph).ordinal + 1;
  const TPar& par = doc.Par(caret.paragraph);
  const std::int32_t lineIndex = par.LineOfChar(caret.offset, 0, false);
  const TLine* line =
      lineIndex >= 0 && lineIndex < static_cast<std::int32_t>(par.lines.size()) ? par.lines[lineIndex]
                                                                                 : nullptr;
  facts.line = LineOnPage(doc, caret, page) + (line ? 0 : 1);
  facts.line = std::max(facts.line, 1);
  facts.column = caret.offset - (line ? line->firstChar : 0) + 1;
  facts.atText = FormatMeasure(line ? line->top : 0);
  facts.modified = hints.modified = doc.Modified;
  facts.overwrite = TypingState().overwrite;
  // Typing at the caret with no language known is in the document's.
  const std::int32_t typed = SelectionServices().inputLanguage.Call(doc).value_or(kUndefined);
  facts.language = GetLanguageName(IsDefined(typed) && typed > 0 ? typed : doc.DefaultLanguage);
  if (const TRunningCounts* counts = StatusCountsOf(doc)) {
    facts.charsNoSpaces = counts->charsNoSpaces;
    facts.charsWithSpaces = counts->charsWithSpaces;
    facts.words = counts->words;
  }
  if (doc.WritingTarget > 0) {
    facts.targetAmount = doc.WritingTarget;
    facts.targetInWords = doc.WritingTargetKind == 2;
    // A reached target no longer counts: its base count is the largest number.
    if (doc.WritingTargetRelativeTo == 0x7FFFFFFF) {
      facts.targetProgress = doc.WritingTarget;
    } else if (const TRunningCounts* counts = DocumentCountsOf(doc)) {
      const std::int64_t count = doc.WritingTargetKind == 0   ? counts->charsNoSpaces
                                 : doc.WritingTargetKind == 1 ? counts->charsWithSpaces
                                                              : counts->words;
      facts.targetProgress = static_cast<std::int32_t>(count - doc.WritingTargetRelativeTo);
    }
    hints.targetNegative = facts.targetProgress < 0;
  }
  facts.fileSize = doc.Props.FileSize;
  facts.editingTimeMs = doc.EditingStats.editingTimeMs;
  facts.typedChars = doc.EditingStats.keystrokeCount;
  facts.zoom = ViewOf(doc).Zoom;
  hints.hasSelection = HasSelection(doc);
  hints.selectedDocuments = CommandContext().DocumentBarSelectionCount();
  hints.headerFooterEdited = doc.EditedHeaderFooter != nullptr;
  hints.hasBookmarks = !doc.BookmarksByName.empty();
  hints.spellingState = DocSpelling(doc).state;
  const auto& spellingOptions = SpellServices().spellingOptions;
  hints.spellcheckAsYouType =
      ((spellingOptions ? spellingOptions() : kDefaultSpellOptions) & kSpellAsYouType) != 0;
  state.safeCopy = doc.Flag(kFlagSafeCopyExists);
  state.encrypted = !doc.Password.empty();
  hints.printPreview = ViewOf(doc).PrintPreview;
  hints.speedShown = WritingSpeed(facts.typedChars, facts.editingTimeMs).has_value();
  if (doc.IsReadOnly()) state.notApplicable |= 1u << kPanelSpelling;
  state.saveEnabled = IsCommandEnabled(kCmdStatusSave);
  return state;
}

const TRunningCounts* StatusCountsOf(const TDoc& document) {
  const auto& states = CountStates();
  const auto it = states.find(document.Serial);
  return it != states.end() && it->second.hasFinished ? &it->second.finished : nullptr;
}

const TRunningCounts* DocumentCountsOf(const TDoc& document) {
  const auto& states = CountStates();
  const auto it = states.find(document.Serial);
  return it != states.end() && it->second.hasFinished ? &it->second.document : nullptr;
}

void ForgetStatusCounts(const TDoc& document) { CountStates().erase(document.Serial); }

std::int64_t ParagraphsCountedForStatus(const TDoc& document) {
  const auto& states = CountStates();
  const auto it = states.find(document.Serial);
  return it != states.end() && it->second.paragraphs ? it->second.paragraphs->Counted() : 0;
}

bool CountStatisticsSlice(TDoc& document, std::chrono::milliseconds budget) {
  if (document.StatsScanPar == kStatsDone) return false;
  TStatusCountState& state = CountStates()[document.Serial];
  const std::int32_t end = CountedParEnd(document);
  if (document.StatsScanPar == kStatsRestart || document.StatsScanPar >= end) {
    state.running = {};
    document.StatsScanPar = end - 1;
  }
  if (!state.paragraphs) state.paragraphs = std::make_unique<TParCountCache>(document);
  const auto stop = std::chrono::steady_clock::now() + budget;
  const TParTextCacheScope cache;
  while (document.StatsScanPar >= 0) {
    const std::int32_t p = document.StatsScanPar--;
    AddCounts(state.running, state.paragraphs->Count(document, p));
    if (std::chrono::steady_clock::now() > stop) return false;
  }
  if (HasSelection(document)) {
    TRunningCounts selected;
    for (const TDocRange& r : document.Selection.Ranges()) {
      for (std::int32_t p = r.start.paragraph; p <= r.end.paragraph; ++p) {
        const std::int32_t from = p == r.start.paragraph ? r.start.offset : 0;
        const std::int32_t to = p == r.end.paragraph ? r.end.offset : document.Par(p).length;
        AddCounts(selected, CountParagraphPart(document, p, from, to));
      }
    }
    state.finished = selected;
  } else {
    state.finished = state.running;
  }
  state.document = state.running;
  state.hasFinished = true;
  state.paragraphs->KeepOnly(document);
  document.StatsScanPar = kStatsDone;
  return true;
}

}  // namespace qm
