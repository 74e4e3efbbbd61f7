// Counting typed words and phrases, and ranking the completions of the
// text before the caret.
#include "language/VededOrarCompletion.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "core/OverusedWords.h"
#include "core/ProgramState.h"
#include "core/FormatTypes.h"
#include "core/settings/ConfigMan.h"
#include "core/text/CharClasses.h"
#include "document/Document.h"
#include "document/Operations.h"
#include "document/Paragraph.h"
#include "editing/CommandDispatcher.h"
#include "language/LanguageIds.h"
#include "language/SpellServices.h"
#include "language/SpellcheckManager.h"
#include "language/Spellchecker.h"
#include "language/SpellingText.h"
#include "language/VededOrarCache.h"
#include "language/WordListResources.h"
#include "layout/SelectionFormats.h"
#include "layout/SelectionState.h"
#include "layout/WordsAndSentences.h"

namespace qm {
namespace {

// Learns from typed text by counting words and short phrases, and offers completions ranked by
// those counts. CollectVededOrarWords builds a request from the caret and has it ranked over one
// or two spellcheckers; the result waits in the shared VededOrarState until
// AcceptVededOrarCompletion puts one item into the document, learns it and clears the state. A
// ranking pass finds candidates by prefix, adjusts their endings, scores, sorts, groups and then
// trims them, and these steps depend on that order. The counts belong to the spellchecker, whose
// loader must have finished before they are read or changed.
constexpr std::int32_t kEditVededOrarOn = 1 << 12;
// With this bit set, LearnVededOrarWord takes nothing from a document that has a password.
constexpr std::int32_t kEditVededOrarSkipsEncrypted = 1 << 14;
constexpr std::size_t kMaxCompletions = 6;
constexpr std::size_t kMaxFrenchCompletions = 10;
// Checked only between rounds of paragraphs, so a round that has begun is finished even if it runs
// over.
constexpr std::int64_t kContextScanMs = 50;

// A character of a word for completion: letters and digits, and the
// apostrophe unless it separates (elided French and Italian words).
bool IsCompletionWordChar(char16_t c, bool apostropheSeparates) {
  // With "l'ami" the run is the whole text when the apostrophe belongs to words, and "ami" when it
  // separates.
  return IsWordChar(c) || (!apostropheSeparates && c == u'\'');
}

// Calls `word(start, end)` for each run of word characters of the text;
// stops when it returns false. False when it was stopped.
template <class TWordFn>
bool ForEachCompletionWord(std::u16string_view text, TWordFn&& word) {
  std::size_t at = 0;
  while (at < text.size()) {
    // Only IsWordChar decides here, without the apostrophe rule of IsCompletionWordChar, so the
    // request's apostropheSeparates has no effect on these runs.
    if (!IsWordChar(text[at])) {
      ++at;
      continue;
    }
    std::size_t end = at;
    while (end < text.size() && IsWordChar(text[end])) ++end;
    if (!word(at, end)) return false;
    at = end;
  }
  return true;
}

std::int64_t CompletionSteadyMs() {
  // The steady clock does not jump when the system time is set, so differences between two
  // readings can be trusted as durations.
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Asked together with IsAllUpper, so that a text counts as typed in capitals only if it has at
// least one, whatever IsAllUpper says of digits alone.
bool CompletionHasUpper(std::u16string_view text) {
  return std::any_of(text.begin(), text.end(), IsUpperChar);
}

// The start of the word run that ends at `end` (word characters only).
std::size_t WordStartBefore(std::u16string_view text, std::size_t end, bool apostropheSeparates) {
  while (end > 0 && IsCompletionWordChar(text[end - 1], apostropheSeparates)) --end;
  // Equals the given `end` when no word character stands before it.
  return end;
}

// The offsets in `text` where a word starts, after the first `from`.
std::vector<std::size_t> CompletionWordStarts(std::u16string_view text, std::size_t from,
                                    bool apostropheSeparates) {
  std::vector<std::size_t> starts;
  for (std::size_t i = from; i < text.size(); ++i) {
    const bool word = IsCompletionWordChar(text[i], apostropheSeparates);
    // Looks at the character before `from` too, so a `from` in the middle of a word does not count
    // as a start. "of the hou" from 0 gives 0, 3 and 7.
    const bool after = i > 0 && IsCompletionWordChar(text[i - 1], apostropheSeparates);
    if (word && !after) starts.push_back(i);
  }
  return starts;
}

// The typed text's candidates: counted words that begin with it and are at
// least as long, in the typed text's case.
std::vector<TVededOrarCandidate> PrefixCandidates(const TVededOrarWords& words,
                                                  std::u16string_view typed) {
  std::vector<TVededOrarCandidate> found;
  // Indexes into Entries(), with `last` not included.
  const auto [first, last] = words.PrefixRange(typed);
  const bool upper = IsAllUpper(typed) && CompletionHasUpper(typed);
  const bool capital = !typed.empty() && IsUpperChar(typed[0]);
  for (std::size_t i = first; i < last; ++i) {
    const TVededOrarEntry& entry = words.Entries()[i];
    if (entry.text.size() < typed.size()) continue;
    std::u16string text = entry.text;
    // Typed "HOU" turns a stored "house" into "HOUSE" and typed "Hou" turns it into "House". A
    // stored "eBook" is not all lower case, so typed "Ebo" leaves its spelling alone.
    if (upper) {
      text = ToUpper(text);
    } else if (capital && IsAllLower(text)) {
      text = Capitalized(text);
    }
    // The change of case can make two entries equal: after "Hou", stored "house" and "House" are
    // both "House". They become one candidate with the larger count, not the sum.
    const auto same = std::find_if(found.begin(), found.end(),
                                   [&](const auto& candidate) { return candidate.text == text; });
    if (same == found.end()) {
      // The score stays 0 until ScoreCandidates sets it.
      found.push_back({std::move(text), 0, entry.count});
    } else {
      same->count = std::max(same->count, entry.count);
    }
  }
  return found;
}

// The words of the text before the typed text, lowered, last first.
std::vector<std::u16string> CompletionPrecedingWords(std::u16string_view before, std::size_t count,
                                           bool apostropheSeparates) {
  std::vector<std::u16string> words;
  std::size_t end = before.size();
  // Ends early when the text runs out, so the result may hold fewer than `count` words. "of so
  // many " with a count of 2 gives "many", then "so".
  while (words.size() < count) {
    while (end > 0 && !IsCompletionWordChar(before[end - 1], apostropheSeparates)) --end;
    if (end == 0) break;
    const std::size_t start = WordStartBefore(before, end, apostropheSeparates);
    words.push_back(ToLower(before.substr(start, end - start)));
    end = start;
  }
  return words;
}

bool InHarbingers(TSpellchecker& spellchecker, const std::vector<std::string>& list,
                  const std::u16string& text) {
  // The word lists are compared in the spellchecker's code page, so the text is converted first.
  return !text.empty() && ContainsNoCase(list, spellchecker.ToCodePage(text));
}

bool CompletionAccepted(TSpellchecker& spellchecker, std::u16string_view word, std::int32_t language) {
  return spellchecker.CheckWord(word, true, nullptr, language) == kSpellCorrect;
}

// A plural after "many", a singular after "a": the typed number decides the
// candidates' ending.
void ApplyHarbingers(TSpellchecker& spellchecker, std::u16string_view before,
                     std::int32_t language, bool apostropheSeparates,
                     std::vector<TVededOrarCandidate>& candidates) {
  const std::vector<std::u16string> previous = CompletionPrecedingWords(before, 2, apostropheSeparates);
  if (previous.empty()) return;
  std::vector<std::u16string> keys{previous[0]};
  // The words come last first, so they are swapped back into reading order: before "a few " the
  // keys are "few" and "a few".
  if (previous.size() == 2) keys.push_back(previous[1] + u" " + previous[0]);
  const std::string primary = std::to_string(PrimaryLang(language));
  const auto& singular = LoadWordListResource("SNHARB_" + primary);
  const auto& plural = LoadWordListResource("PLHARB_" + primary);
  const auto any = [&](const std::vector<std::string>& list) {
    return std::any_of(keys.begin(), keys.end(),
                       [&](const std::u16string& key) { return InHarbingers(spellchecker, list, key); });
  };
  // The singular list wins when both lists match, since the plural branch also requires that this
  // is false.
  const bool isSingular = any(singular);
  const auto endsInS = [](const std::u16string& text) {
    return !text.empty() && (text.back() == u's' || text.back() == u'S');
  };
  if (!isSingular && any(plural)) {
    const bool english = PrimaryLang(language) == kPrimaryEnglish;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
      if (endsInS(candidates[i].text)) continue;
      const bool upper = IsAllUpper(candidates[i].text) && CompletionHasUpper(candidates[i].text);
      std::u16string form = candidates[i].text + (upper ? u"S" : u"s");
      // An ending is changed only when the spellchecker accepts the result, so a word without such
      // a plural stays as it is.
      if (!CompletionAccepted(spellchecker, form, language)) continue;
      const std::int32_t count = spellchecker.vededOrarWords.CountOf(form, -1);
      // English keeps the base and puts the plural right after it; other languages replace the
      // base. The ++i moves onto the inserted form, so the loop does not visit it again.
      if (english) {
        candidates.insert(candidates.begin() + static_cast<std::ptrdiff_t>(++i),
                          TVededOrarCandidate{std::move(form), 0, count});
      } else {
        candidates[i] = {std::move(form), 0, count};
      }
    }
  } else if (isSingular) {
    for (TVededOrarCandidate& candidate : candidates) {
      if (!endsInS(candidate.text)) continue;
      std::u16string form = candidate.text.substr(0, candidate.text.size() - 1);
      // "houses" becomes "house", but "bus" stays, because "bu" is refused.
      if (!CompletionAccepted(spellchecker, form, language)) continue;
      candidate.count = spellchecker.vededOrarWords.CountOf(form, -1);
      candidate.text = std::move(form);
    }
  }
  // A form that became another candidate's twin goes.
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    // Walks down from the end so that erasing an element does not shift those still to be
    // compared. The earlier twin stays, with its own count.
    for (std::size_t j = candidates.size(); j-- > i + 1;) {
      if (candidates[j].text == candidates[i].text)
        candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(j));
    }
  }
}

// Words of the paragraphs around the caret that equal a candidate make it
// more likely; a phrase candidate takes the credit from its first word.
void ScoreFromSurroundings(const TVededOrarRequest& request,
                           std::vector<TVededOrarCandidate>& candidates) {
  if (!request.paragraph) return;
  // The request may bring its own clock; without one the steady clock is used.
  const auto now = [&request] { return request.now ? request.now() : CompletionSteadyMs(); };
  const std::int64_t start = now();
  // When no candidate has a space, the walk over following words below is skipped.
  const bool phrases = std::any_of(candidates.begin(), candidates.end(), [](const auto& c) {
    return c.text.find(u' ') != std::u16string::npos;
  });
  // Index of the first candidate that equals the text without regard to case, or -1.
  const auto matching = [&](std::u16string_view text) -> std::ptrdiff_t {
    for (std::size_t i = 0; i < candidates.size(); ++i) {
      if (EqualNoCase(candidates[i].text, text)) return static_cast<std::ptrdiff_t>(i);
    }
    return -1;
  };
  const auto scan = [&](std::u16string_view text, bool caretParagraph) {
    // The word that ends at the caret is the typed text itself and must not vote for a candidate.
    // The raw length is compared with offsets in the normalized text, so NormalizeQuotes has to
    // keep the length. In other paragraphs npos matches no run.
    const std::size_t typedEnd = caretParagraph ? request.before.size() : std::u16string::npos;
    ForEachCompletionWord(text, [&](std::size_t at, std::size_t end) {
      if (end != typedEnd) {
        std::ptrdiff_t credited = matching(text.substr(at, end - at));
        if (credited >= 0) candidates[static_cast<std::size_t>(credited)].score += 3;
        // The words after it, each after exactly one space ('-' joining words).
        std::size_t phraseEnd = end;
        // Lengthens the text by one word per turn until something other than a single space
        // follows or the length limit is reached. With candidates "new" and "new house", the text
        // "new house" first gives "new" 3 points, then gives the phrase 1 and takes the 3 back.
        while (phrases && phraseEnd + 1 < text.size() && text[phraseEnd] == u' ' &&
               (IsWordChar(text[phraseEnd + 1]) || text[phraseEnd + 1] == u'-') &&
               phraseEnd - at < kMaxVededOrarTyped) {
          std::size_t next = phraseEnd + 1;
          while (next < text.size() && (IsWordChar(text[next]) || text[next] == u'-')) ++next;
          phraseEnd = next;
          const std::ptrdiff_t phrase = matching(text.substr(at, phraseEnd - at));
          // A stretch that is no candidate does not end the walk: "in front" may be missing while
          // "in front of" is there.
          if (phrase < 0) continue;
          candidates[static_cast<std::size_t>(phrase)].score += 1;
          if (credited >= 0) candidates[static_cast<std::size_t>(credited)].score -= 3;
          credited = phrase;
        }
      }
      return true;
    });
  };
  bool backwardsDone = false;
  bool forwardsDone = false;
  // Takes the paragraphs in the order 0, 1, -1, 2, -2 and so on, so when time runs out it is the
  // farthest ones that go unread. One side goes on alone after the other has ended.
  for (std::int32_t step = 0; !(backwardsDone && forwardsDone); ++step) {
    if (now() - start > kContextScanMs) break;
    if (!backwardsDone) {
      const std::optional<std::u16string> text = request.paragraph(-step);
      // Only a missing value ends a direction. An empty paragraph is a value, and the scan goes on
      // past it.
      if (text) {
        scan(NormalizeQuotes(*text), step == 0);
      } else {
        backwardsDone = true;
      }
    }
    if (!forwardsDone) {
      const std::optional<std::u16string> text = request.paragraph(step + 1);
      if (text) {
        scan(NormalizeQuotes(*text), false);
      } else {
        forwardsDone = true;
      }
    }
  }
}

void ScoreCandidates(TSpellchecker& spellchecker, const TVededOrarRequest& request,
                     std::u16string_view context, std::vector<TVededOrarCandidate>& candidates) {
  // The previous word with the separators after it, and the same with the
  // word and separators before that.
  const bool separates = request.apostropheSeparates;
  // With the context "one of the " the short start is 7 ("the ") and the long start is 4 ("of the
  // ").
  std::size_t shortStart = context.size();
  while (shortStart > 0 && !IsCompletionWordChar(context[shortStart - 1], separates)) --shortStart;
  shortStart = WordStartBefore(context, shortStart, separates);
  std::size_t longStart = shortStart;
  while (longStart > 0 && !IsCompletionWordChar(context[longStart - 1], separates)) --longStart;
  longStart = WordStartBefore(context, longStart, separates);
  const std::u16string_view shortContext = context.substr(shortStart);
  const std::u16string_view longContext = context.substr(longStart);
  bool anyContext = false;
  const TVededOrarWords& phrases = spellchecker.vededOrarPhrases;
  for (TVededOrarCandidate& candidate : candidates) {
    // Without a word before the typed text there is no phrase to look up, and the scores fall back
    // to the word counts below.
    if (shortContext.empty()) break;
    // Two words of context weigh three times as much as one. If "of the house" was counted once
    // and "the house" 3 times, "house" gets 60 + 60 = 120.
    candidate.score = phrases.CountOf(std::u16string(longContext) + candidate.text) * 60;
    // With a single word before the typed text both contexts are the same, and the phrase must not
    // be counted twice.
    if (shortContext.size() < longContext.size())
      candidate.score += phrases.CountOf(std::u16string(shortContext) + candidate.text) * 20;
    anyContext = anyContext || candidate.score > 0;
  }
  // As soon as one candidate has a phrase count, those without one stay at 0 before the
  // surroundings are scored. Word counts are used only when no candidate has any, so the two
  // scales are not mixed.
  if (!anyContext) {
    for (TVededOrarCandidate& candidate : candidates) candidate.score = candidate.count + 1;
  }
  ScoreFromSurroundings(request, candidates);
}

void SortCompletionCandidates(std::vector<TVededOrarCandidate>& candidates) {
  std::stable_sort(candidates.begin(), candidates.end(), [](const auto& a, const auto& b) {
    // Score, then word count, then the shorter text; candidates equal in all three keep their
    // order because the sort is stable.
    if (a.score != b.score) return a.score > b.score;
    if (a.count != b.count) return a.count > b.count;
    return a.text.size() < b.text.size();
  });
}

// Forms of one word stay together: each candidate that is a form of an
// earlier one, spelt in the same case class, moves up to follow it.
void GroupCompletionForms(TSpellchecker& spellchecker, const TVededOrarRequest& request,
                          std::vector<TVededOrarCandidate>& candidates) {
  // With two candidates the second already follows the first, so there is nothing to move.
  if (candidates.size() < 3 || !request.wordForms) return;
  for (std::size_t i = 0; i + 1 < candidates.size(); ++i) {
    const std::vector<std::u16string> forms = request.wordForms(candidates[i].text);
    if (forms.empty()) continue;
    const TCaseClass caseClass = CaseClassOf(spellchecker.GetLexiconSpelling(candidates[i].text));
    std::size_t next = i + 1;
    for (std::size_t j = i + 1; j < candidates.size(); ++j) {
      const bool form = std::any_of(forms.begin(), forms.end(), [&](const std::u16string& f) {
        return EqualNoCase(f, candidates[j].text);
      });
      if (!form || CaseClassOf(spellchecker.GetLexiconSpelling(candidates[j].text)) != caseClass)
        continue;
      // Moves candidate j to `next` and shifts those between by one place, keeping their order:
      // walk, talk, walks, talks becomes walk, walks, talk, talks.
      std::rotate(candidates.begin() + static_cast<std::ptrdiff_t>(next),
                  candidates.begin() + static_cast<std::ptrdiff_t>(j),
                  candidates.begin() + static_cast<std::ptrdiff_t>(j + 1));
      ++next;
    }
    // The loop's own ++i then lands on the first candidate after the group, so members of a group
    // do not start groups themselves.
    i = next - 1;
  }
}

// One ranking pass over one spellchecker's counts.
TVededOrarCompletions RankCompletionPass(TSpellchecker& spellchecker, const TVededOrarRequest& request,
                               std::size_t maximum) {
  TVededOrarCompletions result;
  const bool separates = request.apostropheSeparates;
  // Offsets into this text are returned and used as offsets into the request's text, which holds
  // only while NormalizeQuotes keeps the length.
  const std::u16string before = NormalizeQuotes(request.before);
  // Nothing is offered unless the caret comes right after a word character.
  if (before.empty() || !IsCompletionWordChar(before.back(), separates)) return result;
  // At most the last characters, from a word start: a word cut in two by
  // the limit is left out with the separators after it.
  std::size_t from = before.size() > kMaxVededOrarTyped ? before.size() - kMaxVededOrarTyped : 0;
  if (from > 0 && IsCompletionWordChar(before[from - 1], separates)) {
    while (from < before.size() && IsCompletionWordChar(before[from], separates)) ++from;
  }
  std::vector<TVededOrarCandidate> candidates;
  std::size_t typedStart = before.size();
  // Tries the longest typed text first, so several typed words win over the last one alone: for
  // "of the hou" it looks up "of the hou", then "the hou", then "hou", and stops at the first that
  // has candidates.
  for (const std::size_t start : CompletionWordStarts(before, from, separates)) {
    // Later starts are only shorter, so the search ends here; at least three characters must be
    // typed.
    if (before.size() - start <= 2) break;
    candidates = PrefixCandidates(spellchecker.vededOrarWords,
                                  std::u16string_view(before).substr(start));
    if (!candidates.empty()) {
      typedStart = start;
      break;
    }
  }
  if (candidates.empty()) return result;
  // Text directly after a period, such as the later part of a file name, gets no completions.
  if (typedStart > 0 && before[typedStart - 1] == u'.') return result;
  const std::u16string_view typed = std::u16string_view(before).substr(typedStart);
  const std::u16string_view context = std::u16string_view(before).substr(0, typedStart);
  // The callback is optional; without it no position counts as a sentence start.
  const bool sentenceStart = request.startsSentence && request.startsSentence(typedStart);

  // A phrase that the user went on differently, more often, is dropped
  // unless its capitals were typed.
  const TVededOrarWords& phrases = spellchecker.vededOrarPhrases;
  // Not a structured binding: the lambda below captures the bounds.
  const auto phraseRange = phrases.PrefixRange(typed);
  const std::size_t phraseFirst = phraseRange.first, phraseLast = phraseRange.second;
  std::erase_if(candidates, [&](const TVededOrarCandidate& candidate) {
    if (candidate.text.size() <= typed.size() || candidate.text.find(u' ') == std::u16string::npos)
      return false;
    const bool typedCapitals = !IsAllLower(candidate.text) && candidate.text.starts_with(typed);
    // Away from a sentence start the typed capitals show that this very phrase is meant. At a
    // sentence start the first capital proves nothing, so the counts decide.
    if (typedCapitals && !sentenceStart) return false;
    const std::u16string lowered = ToLower(candidate.text);
    for (std::size_t i = phraseFirst; i < phraseLast; ++i) {
      const TVededOrarEntry& phrase = phrases.Entries()[i];
      // For typed "in fr", the candidate "in front" with count 2 is dropped when "in fresh" has 5.
      // "in front of" does not speak against it, because it only continues the candidate.
      if (phrase.text.size() > typed.size() && !ToLower(phrase.text).starts_with(lowered) &&
          phrase.count > candidate.count)
        return true;
    }
    return false;
  });

  // Comes before the scoring, because it changes texts and counts that the phrase lookups and the
  // sort use.
  ApplyHarbingers(spellchecker, context, request.language, separates, candidates);
  if (candidates.size() >= 2) ScoreCandidates(spellchecker, request, context, candidates);
  // Sorting must precede the grouping, which gathers forms behind the best-ranked one, and the
  // trimming below, which reads neighbours as weaker.
  SortCompletionCandidates(candidates);
  GroupCompletionForms(spellchecker, request, candidates);

  // Too short a completion goes, with the weak ones that trail it.
  const std::size_t minimum = typed.size() + static_cast<std::size_t>(std::max(0, request.minExtraLength));
  for (std::size_t i = 0; i < candidates.size();) {
    if (candidates[i].text.size() >= minimum) {
      ++i;
      continue;
    }
    const std::int32_t score = candidates[i].score;
    std::size_t end = i + 1;
    // With a minimum of 5 and the scores "then" 40, "theory" 15 and "thesis" 30, "then" is too
    // short and takes "theory" along, since 15 * 2 is below 40. "thesis" stays, since 30 * 2 is
    // not. The run also stops at the next short candidate, which is then judged by its own score.
    while (end < candidates.size() && candidates[end].text.size() >= minimum &&
           candidates[end].score * 2 < score)
      ++end;
    candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(i),
                     candidates.begin() + static_cast<std::ptrdiff_t>(end));
  }

  // A phrase after its own first word goes when it would only repeat it.
  for (std::size_t i = candidates.size(); i-- > 0;) {
    // The loop runs from the end, so erasing entry i leaves the entries still to be visited in
    // place.
    const std::u16string& text = candidates[i].text;
    const std::size_t space = text.find(u' ');
    if (space == std::u16string::npos) continue;
    const std::u16string_view first = std::u16string_view(text).substr(0, space);
    const bool typedCapitals = !IsAllLower(text) && text.starts_with(typed);
    for (std::size_t j = 0; j < i; ++j) {
      if (!EqualNoCase(candidates[j].text, first)) continue;
      // With "house" ranked above "house of cards" after a typed "hou", the phrase goes. Away from
      // a sentence start it stays if its own capitals were typed or if the shorter candidate has
      // capitals.
      if (sentenceStart || (IsAllLower(candidates[j].text) && !typedCapitals)) {
        candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(i));
        // The loop must end here: `text` and `first` refer to the entry that was just erased.
        break;
      }
    }
  }
  // Cut last, so that candidates dropped above do not use up places in the list.
  if (candidates.size() > maximum) candidates.resize(maximum);
  result.items = std::move(candidates);
  result.prefixStart = typedStart;
  result.prefixLength = typed.size();
  return result;
}

// Every word of the text is one the spellchecker accepts.
bool AcceptsEveryWord(TSpellchecker& spellchecker, std::u16string_view text,
                      std::int32_t language) {
  // True for a text without any word, since nothing is refused.
  return ForEachCompletionWord(text, [&](std::size_t at, std::size_t end) {
    return CompletionAccepted(spellchecker, text.substr(at, end - at), language);
  });
}

std::size_t CompletionMaximumFor(std::int32_t language) {
  return PrimaryLang(language) == kPrimaryFrench ? kMaxFrenchCompletions : kMaxCompletions;
}

const TEditOptions& CompletionEditOptions() { return GetConfigMan().Options().editing; }

}  // namespace

TVededOrarCompletions RankVededOrarCompletions(TSpellchecker& spellchecker, TSpellchecker* second,
                                               const TVededOrarRequest& request) {
  // The loader fills the lists on its own thread, so it has to finish before the pass reads them.
  spellchecker.WaitForVededOrarLoader();
  const std::size_t maximum = CompletionMaximumFor(request.language);
  TVededOrarCompletions result = RankCompletionPass(spellchecker, request, maximum);
  const std::u16string before = NormalizeQuotes(request.before);
  const bool afterPeriod = !result.items.empty() && result.prefixStart > 0 &&
                           before[result.prefixStart - 1] == u'.';
  // Passing the same spellchecker twice would only merge its list with itself.
  if (second && second != &spellchecker && !afterPeriod) {
    second->WaitForVededOrarLoader();
    TVededOrarCompletions other = RankCompletionPass(*second, request, maximum);
    // With no results of its own the first pass takes over the other's typed range, so that the
    // comparison below holds and the other candidates can join.
    if (result.items.empty()) {
      result.prefixStart = other.prefixStart;
      result.prefixLength = other.prefixLength;
    }
    // The other variant's candidates join where they rank, when this
    // variant spells them right and they complete the same typed text.
    if (other.prefixStart == result.prefixStart) {
      for (TVededOrarCandidate& candidate : other.items) {
        const auto same = std::find_if(result.items.begin(), result.items.end(),
                                       [&](const auto& c) { return c.text == candidate.text; });
        if (same != result.items.end()) {
          // A word known to both keeps the better score, not the sum.
          same->score = std::max(same->score, candidate.score);
          continue;
        }
        // A form only the other variant accepts is left out, such as "colour" in American text.
        if (!AcceptsEveryWord(spellchecker, candidate.text, request.language)) continue;
        // Goes before the first lower score, so a candidate with an equal score stands behind
        // those already there.
        const auto lower = std::find_if(result.items.begin(), result.items.end(),
                                        [&](const auto& c) { return c.score < candidate.score; });
        result.items.insert(lower, std::move(candidate));
      }
      // Grouped again because an inserted candidate can part the forms of a word, and cut again
      // because the merge can exceed the maximum.
      GroupCompletionForms(spellchecker, request, result.items);
      if (result.items.size() > maximum) result.items.resize(maximum);
    }
  }
  const std::int32_t primary = PrimaryLang(request.language);
  // "l'ami" is first looked up as one word. When that finds nothing, French and Italian text gets
  // a second pass in which the apostrophe separates and "ami" is looked up.
  if (result.items.empty() && !request.apostropheSeparates &&
      (primary == kPrimaryFrench || primary == platform::kPrimaryItalian)) {
    TVededOrarRequest elided = request;
    elided.apostropheSeparates = true;
    return RankCompletionPass(spellchecker, elided, maximum);
  }
  return result;
}

void CountVededOrarWord(TSpellchecker& spellchecker, std::u16string_view word) {
  // Matches the ranking pass, which does not look up typed text of two characters or fewer.
  if (word.size() < 3) return;
  spellchecker.WaitForVededOrarLoader();
  // "This" at a sentence start is the word "this": its lower-case form is
  // counted when it is a word of its own, so that completions follow the
  // case of what is typed.
  std::u16string lowered = ToLower(word);
  // A word in irregular case keeps its spelling, and so does one whose lower-case form the
  // spellchecker refuses, such as most names.
  if (lowered != word && CaseClassOf(word) != kCaseIrregular &&
      CompletionAccepted(spellchecker, lowered, spellchecker.Language())) {
    // `word` now points into `lowered`, which therefore has to live until the count is made.
    word = lowered;
  }
  spellchecker.vededOrarWords.Count(word, 0);
  spellchecker.MarkSettingsModified();
}

void CountVededOrarPhrase(TSpellchecker& spellchecker, std::u16string_view phrase) {
  spellchecker.WaitForVededOrarLoader();
  spellchecker.vededOrarPhrases.Count(phrase, 1);
  spellchecker.MarkSettingsModified();
}

void LearnVededOrarText(TSpellchecker& spellchecker, std::u16string_view text,
                        std::size_t wordLength) {
  // The second test also protects the subtraction below from wrapping around.
  if (wordLength <= 2 || wordLength > text.size()) return;
  const std::u16string normal = NormalizeQuotes(text);
  std::size_t start = normal.size() - wordLength;
  // Counts the bare word before the loop moves `start` back.
  CountVededOrarWord(spellchecker, std::u16string_view(normal).substr(start));
  // The word with the word before it, then with the two before it; a word
  // that starts its paragraph counts as a phrase of its own.
  for (int extension = 0; extension < 2; ++extension) {
    // For "one of the" with a word length of 3, `start` goes from 7 to 4 and then to 0, counting
    // "of the" and "one of the". With fewer than two characters left there is no room for another
    // word and its separator, and the same phrase would be counted twice.
    if (extension == 1 && start < 2) break;
    while (start > 0 && !IsWordChar(normal[start - 1])) --start;
    while (start > 0 && IsWordChar(normal[start - 1])) --start;
    CountVededOrarPhrase(spellchecker, std::u16string_view(normal).substr(start));
  }
}

void LearnVededOrarWord(TDoc& document, const TDocRange& range, TSpellchecker& spellchecker) {
  if (!spellchecker.vededOrarCollectsWords) return;
  if ((CompletionEditOptions().flags & kEditVededOrarSkipsEncrypted) && !document.Password.empty()) return;
  const std::int32_t length = range.end.offset - range.start.offset;
  // A range over two paragraphs has offsets into different texts, so their difference would not be
  // a length.
  if (range.start.paragraph != range.end.paragraph || length <= 2) return;
  const TParText text = document.Par(range.end.paragraph).GetText();
  const std::u16string_view all = text.View();
  if (static_cast<std::size_t>(range.end.offset) > all.size()) return;
  // Passes the paragraph only up to the end of the range, because LearnVededOrarText expects the
  // word at the end and looks back from there for phrases.
  LearnVededOrarText(spellchecker, all.substr(0, static_cast<std::size_t>(range.end.offset)),
                     static_cast<std::size_t>(length));
}

// One state for the whole program: CollectVededOrarWords fills it and AcceptVededOrarCompletion
// uses it up, so it holds the list of one caret position at a time.
TVededOrarState& VededOrarState() { return ProgramState().Part<TVededOrarState>(); }

void CollectVededOrarWords(TDoc& document) {
  TVededOrarState& state = VededOrarState();
  // Cleared before the early returns, so a list from an earlier caret position does not survive
  // when nothing new is offered.
  state = {};
  if (!(CompletionEditOptions().flags & kEditVededOrarOn) || HasSelection(document)) return;
  const TDocPos caret = document.Caret;
  if (caret.offset <= 2) return;
  const TParText text = document.Par(caret.paragraph).GetText();
  const std::u16string_view all = text.View();
  const auto offset = static_cast<std::size_t>(caret.offset);
  if (offset > all.size() || !IsWordChar(all[offset - 1])) return;
  const std::int32_t language = CharFormatAtParOffset(document, caret.paragraph, caret.offset)[kCharLanguage];
  TSpellcheckManager& manager = GetSpellcheckManager();
  TSpellchecker* spellchecker = manager.FindSpellchecker(language, true, true);
  if (!spellchecker) return;
  spellchecker->WaitForVededOrarLoader();
  if (spellchecker->vededOrarWords.Empty()) return;
  // Inside a word only a start typed onto a word ("thihouse") completes: the
  // whole is misspelt, the part after the caret is a word of its own.
  if (offset < all.size() && IsWordChar(all[offset])) {
    std::size_t start = offset;
    while (start > 0 && IsWordChar(all[start - 1])) --start;
    std::size_t end = offset;
    while (end < all.size() && IsWordChar(all[end])) ++end;
    const std::u16string_view tail = all.substr(offset, end - offset);
    if (CompletionAccepted(*spellchecker, all.substr(start, end - start), language)) return;
    // A tail the spellchecker refuses still passes if the user's own counts contain it.
    if (!CompletionAccepted(*spellchecker, tail, language) &&
        !spellchecker->vededOrarWords.Find(tail))
      return;
  }
  TSpellchecker* second = nullptr;
  // American and British English lend each other candidates; for other languages there is no
  // second spellchecker.
  if (language == kLangEnglishUS || language == kLangEnglishUK) {
    second = manager.FindSpellchecker(language == kLangEnglishUS ? kLangEnglishUK : kLangEnglishUS,
                                      true, false);
    if (second) second->WaitForVededOrarLoader();
    // An empty list has nothing to add, so the second pass is skipped.
    if (second && second->vededOrarWords.Empty()) second = nullptr;
  }
  TVededOrarRequest request;
  // Starts at the paragraph's beginning, so the prefixStart that comes back is also an offset into
  // the paragraph.
  request.before = std::u16string(all.substr(0, offset));
  request.language = language;
  request.minExtraLength = CompletionEditOptions().suggestionAddedLength;
  request.wordForms = [language](std::u16string_view word) {
    std::vector<std::u16string> forms;
    int userForms = 0;
    int builtinForms = 0;
    FindOverusedWordForms(GetConfigMan().GetOverusedWordsData(static_cast<std::uint32_t>(language)),
                          word, userForms, builtinForms, forms);
    return forms;
  };
  // This callback and the next hold references to locals and to the request itself, so the request
  // must not be used after this function returns.
  request.startsSentence = [&document, &caret](std::size_t at) {
    return IsSentenceStart(document, MakePos(caret.paragraph, static_cast<std::int32_t>(at)));
  };
  request.paragraph = [&document, &caret,
                       &request](std::int32_t index) -> std::optional<std::u16string> {
    const std::int32_t p = caret.paragraph + index;
    if (p < 0 || p >= document.ParCount()) return std::nullopt;
    // The caret's own paragraph is given only up to the caret, so that the typed word ends exactly
    // where ScoreFromSurroundings expects it to.
    if (index == 0) return request.before;
    const TParText par = document.Par(p).GetText();
    return std::u16string(par.View());
  };
  state.completions = RankVededOrarCompletions(*spellchecker, second, request);
  // The state then has no spellchecker or document, and AcceptVededOrarCompletion refuses it.
  if (state.completions.items.empty()) return;
  // The first spellchecker is kept even when a candidate came from the second, so an accepted word
  // is learnt under the language at the caret.
  state.spellchecker = spellchecker;
  state.paragraph = caret.paragraph;
  state.document = &document;
}

bool AcceptVededOrarCompletion(TDoc& document, std::size_t index) {
  TVededOrarState& state = VededOrarState();
  // Nothing was collected, another document is meant or the index is out of range: the state is
  // left as it is.
  if (state.document != &document || !state.spellchecker ||
      index >= state.completions.items.size())
    return false;
  // The typed text must still end at the caret: a list left over from
  // before an edit or a move would replace text the user did not type.
  const TDocPos caret = document.Caret;
  if (HasSelection(document) || caret.paragraph != state.paragraph ||
      caret.offset < static_cast<std::int32_t>(state.completions.prefixStart)) {
    state = {};
    return false;
  }
  TSpellchecker& spellchecker = *state.spellchecker;
  std::u16string text = state.completions.items[index].text;
  // Learning counts the completed words again: what it adds back is only
  // the one use.
  spellchecker.WaitForVededOrarLoader();
  // Both lists are searched, because a word that starts a paragraph is also counted as a phrase of
  // its own.
  for (TVededOrarWords* list : {&spellchecker.vededOrarWords, &spellchecker.vededOrarPhrases}) {
    ForEachCompletionWord(text, [&](std::size_t at, std::size_t end) {
      if (TVededOrarEntry* entry = list->Find(std::u16string_view(text).substr(at, end - at)))
        entry->count = std::max(0, entry->count - 1);
      return true;
    });
  }
  spellchecker.MarkSettingsModified();
  TDocPos start = MakePos(state.paragraph, static_cast<std::int32_t>(state.completions.prefixStart));
  TDocPos end = caret;
  UpdateTypingFormat(document, start, false);
  // Replaces everything from the start of the typed text to the caret, so the completion's own
  // case takes the place of what was typed.
  PerformCommand(document, dcReplaceText, &start, PointerArg(&end), 0, PointerArg(&text));
  const TDocPos after = MakePos(state.paragraph, start.offset + static_cast<std::int32_t>(text.size()));
  // The range covers the whole completion, so an accepted phrase is handed to the word list as one
  // text, spaces included. It has to run after the replacement, since it reads the words back from
  // the document.
  LearnVededOrarWord(document, {start, after}, spellchecker);
  state = {};
  return true;
}

void LearnVededOrarAfterTyped(TDoc& document, char32_t character) {
  // Only a character that ends a word leads to learning. One above 0xFFFF takes two UTF-16 units,
  // so the word would not end one unit before the caret as assumed below.
  if (character > 0xFFFF || IsWordChar(static_cast<char16_t>(character))) return;
  if (!(CompletionEditOptions().flags & kEditVededOrarOn) || HasSelection(document)) return;
  const TDocPos caret = document.Caret;
  const TParText text = document.Par(caret.paragraph).GetText();
  const std::u16string_view all = text.View();
  if (caret.offset < 2 || static_cast<std::size_t>(caret.offset) > all.size()) return;
  // The character just typed stands before the caret: after "house " the caret is at 6, the word
  // ends at 5 and starts at 0.
  const auto end = static_cast<std::size_t>(caret.offset - 1);
  std::size_t start = end;
  while (start > 0 && IsWordChar(all[start - 1])) --start;
  if (end - start <= 2) return;
  const std::int32_t language =
      CharFormatAtParOffset(document, caret.paragraph, static_cast<std::int32_t>(start) + 1)[kCharLanguage];
  TSpellchecker* spellchecker = GetSpellcheckManager().FindSpellchecker(language, true, false);
  if (!spellchecker) return;
  std::u16string word(all.substr(start, end - start));
  // Misspelt words are not counted, so typing errors do not come back as completions.
  if (!CompletionAccepted(*spellchecker, word, language)) return;
  LearnVededOrarWord(document,
                     {MakePos(caret.paragraph, static_cast<std::int32_t>(start)),
                      MakePos(caret.paragraph, static_cast<std::int32_t>(end))},
                     *spellchecker);
}

void InstallVededOrar() {
  TSpellServices services = SpellServices();
  // A loader that is already set is kept, so a second call changes nothing; the other services are
  // written back as they were read.
  if (!services.loadVededOrarCache) services.loadVededOrarCache = LoadVededOrarCache;
  SetSpellServices(std::move(services));
}

}  // namespace qm
