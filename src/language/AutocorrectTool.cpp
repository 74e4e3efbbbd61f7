/*
 * Runs the AutoCorrect rules over text already written and lets the user judge the changes.
 * AutoCorrectRange lists the paragraphs, sets up the surroundings and hands the paragraphs one by
 * one to CorrectParagraph, which walks from word to word and performs the one-word command for one
 * rule at a time. The command edits the document first; Decide then reads LastAutocorrectChange,
 * uses a stored answer or asks, and undoes the edit if it is refused. Decide must therefore run
 * before the next rule overwrites that record. TRun carries the count, the cancel state and the
 * undo linking across paragraphs.
 */
#include "language/AutocorrectTool.h"

#include <algorithm>
#include <vector>

#include "core/text/CharClasses.h"
#include "core/TextLocalization.h"
#include "core/text/Unicode.h"
#include "core/UserInterface.h"
#include "document/Document.h"
#include "document/Operations.h"
#include "document/Paragraph.h"
#include "editing/CommandDispatcher.h"
#include "language/AutocorrectOptions.h"
#include "language/AutocorrectRules.h"
#include "language/LanguageIds.h"
#include "layout/CaretAndScroll.h"
#include "layout/SelectionFormats.h"
#include "layout/SelectionState.h"
#include "layout/StoryRanges.h"
#include "layout/ViewGeometry.h"
#include "layout/WordsAndSentences.h"
#include "resources/UiTexts.h"

namespace qm {

namespace {

// The tool's question for each rule but 0, 4 and the language rules.
constexpr const char* kRuleQuestions[kAcRuleCount] = {
    "",
    "Correct two initial capitals",
    "Correct accidental use of Caps Lock key",
    "Capitalize first letter of sentence",
    "",
    "Remove spare spaces or tabs",
    "Add missing spaces",
    "Replace ordinary space\rwith nonbreaking space",
    "Format ordinals with superscript",
    "Format fraction with super/subscript (\u00BD)",
    "Format hyperlink",
    "Replace manual bulleting or numbering with automatic",
    "",
    "",
    "",
    "",
    "Replace hyphens with horizontal line"};

// Indexed by quote style, in the same order as the styles of QuoteOfStyle.
constexpr const char* kQuoteStyleNames[4] = {"\u201Ccurly\u201D", "\u00ABFrench\u00BB",
                                             "\u201EGerman\u201C", "\u00BBGerman guillemets\u00AB"};

// What AskAutocorrectChange returns. kAcceptAll and kRejectAll settle one rule, or one replaced
// text for the replace list; kAutocorrectAll settles every rule still undecided.
enum TAnswer : int {
  kAccept = 1,
  kAcceptAll = 2,
  kAutocorrectAll = 3,
  kReject = 4,
  kRejectAll = 5,
  kCancel = 6,
};


// The paragraph's length counts its closing mark, so "Hello" has length 6 and gives 5 here, which
// is also the last offset a rule may look back from.
std::int32_t TextLength(TDoc& doc, std::int32_t paragraph) { return doc.Par(paragraph).length - 1; }

// Offsets outside the text, and the closing mark, count as no word character, so loops that step
// forward on this test stop at the paragraph's end by themselves.
bool IsWordCharAt(TDoc& doc, std::int32_t paragraph, std::int32_t offset) {
  const TParText text = doc.Par(paragraph).GetText();
  return offset >= 0 && offset < text.Length() - 1 && IsNonWordChar(text[offset]) == kWordChar;
}

// One instance lasts for the whole run, so a cancel or "autocorrect all" in one paragraph also
// holds for those after it.
struct TRun {
  TDoc& doc;
  int changes = 0;
  bool acceptAll = false;
  bool cancelled = false;
  bool linkNext = false;  // an earlier change of the run was kept
};

// Keeps or takes back the change that command 26 just made; returns false
// when it was taken back.
bool Decide(TRun& run, int rule) {
  auto& answers = AutocorrectAnswers();
  const TAutocorrectChange& change = LastAutocorrectChange();
  TAutocorrectLangOptions& options = GetAutocorrectManager().LangOptions(change.language);
  std::uint8_t& answer = answers[static_cast<std::size_t>(rule)];
  bool accept = false;
  // After "autocorrect all" nothing is asked. A replacement goes through unless its text was
  // marked as rejected; another rule needs kAcAlwaysAccept, so rules refused for good earlier in
  // the run stay refused.
  if (run.acceptAll) {
    accept = rule == kAcRuleReplace ? options.DecisionFor(change.replaced) != kAcAlwaysReject
                                    : answer == kAcAlwaysAccept;
  } else {
    int decided = answer;
    // The answer for the whole rule comes first; only while that is undecided does the decision
    // stored for this replaced text count.
    if (rule == kAcRuleReplace && decided == kAcAsk) decided = options.DecisionFor(change.replaced);
    if (decided == kAcAlwaysAccept) {
      accept = true;
    } else if (decided == kAcAlwaysReject) {
      accept = false;
    } else {
      const int result = UserInterface().AskAutocorrectChange(AutocorrectQuestion(), change.word);
      auto remember = [&](std::uint8_t value) {
        if (rule == kAcRuleReplace) {
          // The replace list is remembered by replaced text, in the options of the change's
          // language, so refusing one entry leaves the others open.
          options.decisions.emplace_back(change.replaced, value);
        } else {
          answer = value;
        }
      };
      switch (result) {
        case kAccept:
          accept = true;
          break;
        case kAcceptAll:
          remember(kAcAlwaysAccept);
          accept = true;
          break;
        case kAutocorrectAll:
          for (std::uint8_t& each : answers) {
            // Only undecided rules are switched over; an earlier "reject all" for a rule survives.
            if (each == kAcAsk) each = kAcAlwaysAccept;
          }
          run.acceptAll = true;
          accept = true;
          break;
        case kRejectAll:
          remember(kAcAlwaysReject);
          break;
        case kReject:
          break;
        // Cancel, or a result not listed above, leaves accept false, so the change in question is
        // undone while those kept before it stay.
        default:
          run.cancelled = true;
          break;
      }
    }
  }
  if (accept) {
    ++run.changes;
    // The first kept change is left unmarked and each later one is linked, so the kept changes
    // form one chain in the undo list.
    if (run.linkNext && run.doc.UndoIndex >= 0) {
      run.doc.UndoList[static_cast<std::size_t>(run.doc.UndoIndex)]->Flags |= kOpFlagLinked;
    }
    run.linkNext = true;
    return true;
  }
  // The refused change is on top of the undo list, so one Undo removes it; clearing the redo tail
  // keeps Redo from bringing it back.
  run.doc.Undo();
  run.doc.ClearRedoTail();
  return false;
}

// The rules of one place of the first pass.
std::uint32_t FirstPassRules(TDoc& doc, std::int32_t paragraph, std::int32_t offset) {
  // There is no character two places back yet, so only the replace list is tried.
  if (offset < 2) return 1u << kAcRuleReplace;
  // Two back is the last letter before the separator: in "word " the place is 5 and character 3 is
  // "d". The mask holds rules 0 to 3, 8 to 10 and 12 to 15, just those the second pass leaves out.
  if (IsWordCharAt(doc, paragraph, offset - 2)) return 0xF70F;
  std::uint32_t rules = 1u << kAcRuleReplace;
  // At the paragraph's end no separator need follow, so two back may be the slash of "1/2" (place
  // 3, character 1) and not a letter; fractions are still tried there.
  if (offset == TextLength(doc, paragraph)) rules |= 1u << kAcRuleFractions;
  const TParSpan address = WordAtEx(doc, MakePos(paragraph, offset - 1));
  // Counts only an address that reaches exactly up to this place.
  if (address.count > 0 && address.pos.offset + address.count == offset) {
    rules |= 1u << kAcRuleHyperlinks;
  }
  return rules;
}

// Walks the paragraph twice. The second pass takes rules 4 to 7, 11 and 16 (quotes, spacing,
// lists, lines), so they see the text as the first pass left it. Lengths are read afresh at each
// step because accepted changes alter them.
void CorrectParagraph(TRun& run, std::int32_t paragraph) {
  TDoc& doc = run.doc;
  for (int pass = 0; pass < 2 && !run.cancelled; ++pass) {
    // The rules look at the text before a place just after a word and its
    // separator, as typing does; the first place follows the first word.
    std::int32_t offset = 0;
    while (IsWordCharAt(doc, paragraph, offset)) ++offset;
    // An empty paragraph gives min(1, 0) = 0, so it is still visited once.
    offset = std::min(offset + 1, TextLength(doc, paragraph));
    // A rule may remove paragraphs, so the count is checked before the paragraph's length is read.
    while (!run.cancelled && paragraph < doc.ParCount() && offset <= TextLength(doc, paragraph)) {
      const std::uint32_t rules =
          pass == 0 ? FirstPassRules(doc, paragraph, offset) : 0x108F0u;
      for (int rule = 0; rule < kAcRuleCount && !run.cancelled; ++rule) {
        // The table rule is skipped even though the first-pass mask contains its bit.
        if (!(rules & (1u << rule)) || rule == kAcRuleTables) continue;
        const std::uint32_t before = doc.LastOperationId();
        TDocPos at = MakePos(paragraph, offset);
        {
          // Asking scrolls to each change itself; accepting all does not.
          const TFlagScope noScroll(doc, kFlagNoScrollToCaret,
                                    doc.Flag(kFlagNoScrollToCaret) || run.acceptAll);
          const TFlagScope keepLanguage(doc, kFlagKeepCallerLanguage, true);
          PerformCommand(doc, dcAutoCorrectWord, &at, rule);
        }
        // An unchanged operation number means the rule did nothing; deciding then would judge an
        // old record and could undo an earlier change.
        if (doc.LastOperationId() == before) continue;
        // A copy, so that the fields read after Decide still belong to this change.
        const TAutocorrectChange change = LastAutocorrectChange();
        if (Decide(run, rule)) {
          // The command moves the position along with its edit; if it ended up in another
          // paragraph, the old offset is kept.
          offset = at.paragraph == paragraph ? at.offset : offset;
          if (rule == kAcRuleMissingSpaces && change.spaceAdded) ++offset;
        } else if (rule == kAcRuleSpareSpaces) {
          // Refused spaces are stepped over, so that places inside the same run do not raise the
          // question again.
          offset = std::max(offset, change.spacesEnd);
        }
        SetCaret(doc, MakePos(paragraph, std::min(offset, TextLength(doc, paragraph))), 0);
      }
      // On to the next place: past a word (or an address) and the character
      // after it, else one character; the paragraph's end is the last place.
      const std::int32_t length = TextLength(doc, paragraph);
      std::int32_t next = offset + 1;
      if (IsWordCharAt(doc, paragraph, offset)) {
        const TParSpan link = LinkAt(doc, MakePos(paragraph, offset));
        std::int32_t end = offset;
        while (IsWordCharAt(doc, paragraph, end)) ++end;
        // An address can run on past the end of its first word; it is passed as a whole.
        if (link.count > 0 && link.pos.offset + link.count > end) end = link.pos.offset + link.count;
        next = end + 1;
      }
      // In "Hello world" the places are 6 and 11: from 6 the word ends at 11 and next would be 12,
      // beyond the length, so it is drawn back to 11. From 11 it stays 12 and the loop ends.
      if (next > length && offset < length) next = length;
      offset = next;
    }
  }
}

// Not null exactly while a run is under way; TToolSurroundings sets and clears it, and
// AutoCorrectRange refuses to start while it is set.
const TDoc*& ToolDocument() {
  static const TDoc* document = nullptr;
  return document;
}

void ShowSpecialSymbols(TDoc& document, bool shown) {
  if (AutocorrectServices().showSpecialSymbols.Call(document, shown)) return;
  ViewOptions().specialSymbols = shown;
  Repaint(document);
}

// What stands around a run of the tool: the other windows disabled, special
// symbols shown (the spaces and tabs the rules change become visible), the
// spelling scan held; all put back by End, or at the latest when it goes.
class TToolSurroundings {
 public:
  // Whether symbols were hidden is noted before they are shown, so End does not hide symbols the
  // user already had on.
  explicit TToolSurroundings(TDoc& document)
      : document_(document), symbolsSwitched_(!ViewOptions().specialSymbols) {
    ToolDocument() = &document;
    AutocorrectServices().enableOtherWindows.Call(false);
    if (symbolsSwitched_) ShowSpecialSymbols(document, true);
    document.PushFlag(kFlagSpellScanSuspended);
  }
  ~TToolSurroundings() { End(false); }
  TToolSurroundings(const TToolSurroundings&) = delete;
  TToolSurroundings& operator=(const TToolSurroundings&) = delete;

  // With changes kept, the spelling scan starts again over them.
  void End(bool changed) const {
    // The destructor calls End again after the explicit call; this makes the second one do
    // nothing, so the flag is popped only once. The member is mutable because AutoCorrectRange
    // holds the object as const.
    if (ended_) return;
    ended_ = true;
    if (symbolsSwitched_) ShowSpecialSymbols(document_, false);
    document_.PopFlag();
    AutocorrectServices().enableOtherWindows.Call(true);
    ToolDocument() = nullptr;
    SetCaret(document_, document_.Caret, 0);
    UndoServices().updateUINow.Call();
    if (changed) {
      UndoServices().restartSpellScan.Call(document_);
    }
  }

 private:
  TDoc& document_;
  bool symbolsSwitched_;
  mutable bool ended_ = false;
};

// The paragraphs to correct, in order.
std::vector<std::int32_t> ParagraphsToCorrect(TDoc& doc) {
  // Neighbouring ranges may share a paragraph: 2 to 4 and then 4 to 6 give 2, 3, 4, 5, 6, with 4
  // taken once.
  std::vector<std::int32_t> pars;
  auto add = [&pars](std::int32_t first, std::int32_t last) {
    for (std::int32_t p = first; p <= last; ++p) {
      if (pars.empty() || pars.back() != p) pars.push_back(p);
    }
  };
  // A selection counts by whole paragraphs, even where it covers only part of one.
  if (HasSelection(doc)) {
    TCompoundFragment fragment;
    fragment.Assign(doc.Selection);
    ExcludeCollapsed(doc, fragment);
    for (const TDocRange& range : fragment.Ranges()) add(range.start.paragraph, range.end.paragraph);
    return pars;
  }
  // From the caret's paragraph to the end, then from the start round to it.
  const TDocRange story = SearchRange(doc);
  const std::int32_t caret = doc.Caret.paragraph;
  // With a story of paragraphs 0 to 9 and the caret in 4, the order is 4 to 9, then 0 to 3. The
  // caret's paragraph is taken whole in the first part, so the second stops just before it.
  std::vector<TDocRange> parts{{MakePos(caret, 0), story.end}};
  if (caret > story.start.paragraph) {
    parts.push_back({story.start, MakePos(caret - 1, TextLength(doc, caret - 1))});
  }
  for (const TDocRange& part : parts) {
    TCompoundFragment fragment;
    fragment.Insert(0, part);
    ExcludeCollapsed(doc, fragment);
    for (const TDocRange& range : fragment.Ranges()) add(range.start.paragraph, range.end.paragraph);
  }
  return pars;
}

}  // namespace

// Rules 12 to 14 mean something different in each language; a language without a rule at that
// number gives an empty caption.
std::string LanguageRuleCaption(std::int32_t language, int rule) {
  if (language == kPrimaryFrench) {
    return UiText(rule == kAcRuleLanguage1   ? kTxtRuleFrenchLigatures
                  : rule == kAcRuleLanguage2 ? kTxtRuleFrenchThousands
                                             : kTxtRuleFrenchUnaccentedCaps);
  }
  if (language == kPrimarySpanish && rule != kAcRuleLanguage3) {
    return UiText(rule == kAcRuleLanguage1 ? kTxtRuleSpanishOrdinals : kTxtRuleSpanishInvertedMarks);
  }
  return {};
}

std::string AutocorrectQuestion() {
  const TAutocorrectChange& change = LastAutocorrectChange();
  if (change.rule == kAcRuleReplace) {
    std::u16string applied = change.applied;
    // A no-break space would look like an ordinary one in the question, so the displayed copy
    // shows a degree sign instead; the document is not touched.
    std::replace(applied.begin(), applied.end(), u'\u00A0', u'\u00B0');
    return FormatUiText(kTxtAutoCorrectReplaceWith, Utf16ToUtf8(change.replaced),
                        Utf16ToUtf8(applied));
  }
  if (change.rule == kAcRuleQuotes) {
    // A single quote is shown as the mark itself; a double quote is described by the name of its
    // style.
    if (change.quote == u'\'') {
      return FormatUiText(kTxtReplaceStraightCurly,
                          Utf16ToUtf8(std::u16string(1, change.quoteReplacement)));
    }
    int style = 0;
    for (int s = 0; s < 4; ++s) {
      // Either mark of a pair identifies the style, so « is found at style 1; with no match, style
      // 0 stands.
      if (QuoteOfStyle(s, 0) == change.quoteReplacement ||
          QuoteOfStyle(s, 1) == change.quoteReplacement) {
        style = s;
        break;
      }
    }
    return std::string("Replace \"straight\" quote\rwith ") + kQuoteStyleNames[style] + " quote";
  }
  if (change.rule >= kAcRuleLanguage1 && change.rule <= kAcRuleLanguage3) {
    return LanguageRuleCaption(change.language, change.rule);
  }
  // The record starts with rule -1, which must not reach the array below.
  if (change.rule < 0 || change.rule >= kAcRuleCount) return {};
  return kRuleQuestions[change.rule];
}

const TDoc* AutocorrectToolDocument() { return ToolDocument(); }

// Returns the number of changes kept, which may be 0, or -1 when a run is already under way or the
// user cancelled. Changes kept before a cancel stay in the document.
int AutoCorrectRange(TDoc& document) {
  if (ToolDocument()) return -1;
  // Taken before anything moves, since the list depends on the selection and the caret.
  const std::vector<std::int32_t> pars = ParagraphsToCorrect(document);
  if (!pars.empty()) SetCaret(document, MakePos(pars.front(), 0), 0);
  const TToolSurroundings surroundings(document);
  IUserInterface& ui = UserInterface();
  ui.ProgressStart(FormatUiText(kTxtPerformingOperation, UiText(kTxtOperationKindAutoCorrect)),
                   static_cast<std::int64_t>(pars.size()));
  TRun run{document};
  // Paragraph numbers shift when a rule adds or removes paragraphs.
  std::int32_t shift = 0;
  for (std::size_t i = 0; i < pars.size() && !run.cancelled; ++i) {
    const std::int32_t before = document.ParCount();
    const std::int32_t paragraph = pars[i] + shift;
    if (paragraph < 0 || paragraph >= document.ParCount()) break;
    CorrectParagraph(run, paragraph);
    shift += document.ParCount() - before;
    ui.ProgressStep(static_cast<std::int64_t>(i + 1));
  }
  ui.ProgressEnd(!run.cancelled);
  // Sets every rule back to kAcAsk, so these answers last for one run only.
  AutocorrectAnswers() = {};
  // Ends the surroundings before the closing message, so the other windows are enabled again by
  // then. The count is passed on after a cancel too, so kept changes are still spell-checked.
  surroundings.End(run.changes > 0);
  if (run.cancelled) return -1;
  ui.MessageBox(FormatUiText(kTxtAutoCorrectCompleteChangeMade, run.changes),
                TMsgKind::kInformation, kBtnOK);
  return run.changes;
}

}  // namespace qm
