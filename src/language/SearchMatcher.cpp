// The backtracking matcher and the search over searched text. Repetitions
// of single-position nodes are walked in a loop, so a run of a million
// characters costs no stack; only groups and back references recurse, and
// every attempt and run is held to a step budget.
#include "language/SearchMatcher.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <memory>

#include "core/text/CharClasses.h"
#include "platform/base/Limits.h"

namespace qm {

namespace {

// Searches text paragraph by paragraph for a compiled pattern and reports the range found.
// FindFrom walks candidate positions, and Attempt resets the per-attempt state and enters MatchSeq
// at the first pattern member. From there, matching runs in continuation style: a member that
// matches calls the continuation with its end position, and a false answer makes it try another
// length. Captures, member ranges and the chain of positions are shared by the nested calls, so
// each level restores or overwrites what it touched. The stop reason is shared too: once it leaves
// kRunning, the nested matching calls fail and unwind until FindFrom returns.
bool IsAsciiLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

// Every code reduced to its base character (the first code of its
// canonical decomposition) and folded to one case, built once.
const std::array<char16_t, 65536>& BaseFoldTable() {
  // The table is allocated on the heap inside the initialiser, which keeps its 128 KB off the
  // stack, and the static makes the one-time build thread-safe.
  static const auto table = [] {
    auto built = std::make_unique<std::array<char16_t, 65536>>();
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    for (std::uint32_t c = 0; c < 65536; ++c) {
      UChar32 base = static_cast<UChar32>(c);
      // Surrogate codes are not characters by themselves, so they skip decomposition. If the
      // normaliser could not be obtained, the table still folds case but keeps accents.
      if (U_SUCCESS(status) && (c < 0xD800 || c > 0xDFFF)) {
        icu::UnicodeString decomposition;
        if (nfd->getDecomposition(base, decomposition) && decomposition.length() > 0) {
          // For example, U+00C9 decomposes to E plus an accent. Only the E is kept, and it then
          // folds to e, so it compares equal to a plain e.
          base = decomposition.char32At(0);
        }
      }
      const UChar32 folded = u_foldCase(base, U_FOLD_CASE_DEFAULT);
      (*built)[c] = folded <= 0xFFFF ? static_cast<char16_t>(folded) : static_cast<char16_t>(c);
    }
    return built;
  }();
  return *table;
}

char16_t BaseFold(char16_t c) { return BaseFoldTable()[c]; }

// Folds case only and keeps accents, unlike BaseFold: E equals e here, but e with an acute accent
// does not. Back references compare with this. A folding outside 16 bits leaves the code as it
// was.
char16_t CaseFold(char16_t c) {
  const UChar32 folded = u_foldCase(c, U_FOLD_CASE_DEFAULT);
  return folded <= 0xFFFF ? static_cast<char16_t>(folded) : c;
}

bool IsNoBreakSpaceFamily(char16_t c) {
  return c == kCodeNoBreakSpace || c == 0x00A0 || c == 0x202F || c == 0xFEFF;
}
bool IsWhiteFamily(char16_t c) {
  return c == kCodeNoBreakSpace || c == 0x0020 || c == 0x00A0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200B) || c == 0x202F || c == 0x205F || c == 0x3000 || c == 0xFEFF;
}
bool IsDashFamily(char16_t c) {
  return c == kCodeNoBreakHyphen || c == kCodeOptionalHyphen || c == 0x002D || c == 0x2010 ||
         c == 0x2011 || c == 0x2013 || c == 0x2014 || c == 0x2015;
}
bool IsApostropheFamily(char16_t c) {
  return c == 0x0027 || c == 0x0060 || c == 0x00B4 || c == 0x2018 || c == 0x2019;
}
bool IsQuoteFamily(char16_t c) {
  return c == 0x0022 || c == 0x0027 || c == 0x0060 || c == 0x00AB || c == 0x00BB || c == 0x2018 ||
         c == 0x2019 || c == 0x201C || c == 0x201D || c == 0x201E;
}

bool SamePos(const TDocPos& a, const TDocPos& b) {
  return a.paragraph == b.paragraph && a.offset == b.offset;
}
bool Before(const TDocPos& a, const TDocPos& b) { return ComparePos(a, b) < 0; }

}  // namespace

// Compares one pattern code with one text code. The arguments are not interchangeable: p may be a
// wildcard code or stand for a whole family, while c is plain text. The order of the tests
// matters, because the special codes must be handled before the general folding at the end.
bool CompareSearchChar(char16_t p, char16_t c, bool exact) {
  if (IsAsciiLetter(p) && IsAsciiLetter(c)) {
    if (exact) return p == c;
    // Clearing bit 0x20 removes the case of an ASCII letter: a is 0x61 and A is 0x41, and both
    // become 0x41.
    return (p & ~0x20) == (c & ~0x20);
  }
  // A no-break space in the pattern does not accept an ordinary space, while an ordinary space
  // further down accepts the whole white family, no-break spaces included. This test must
  // therefore come before the IsWhiteFamily one.
  if (IsNoBreakSpaceFamily(p)) return exact ? p == c : IsNoBreakSpaceFamily(c);
  switch (p) {
    case kCodeAnyChar:
      return true;
    case kCodeAnyDigit:
      return c >= u'0' && c <= u'9';
    case kCodeAnyLetter:
      return c >= 32 && IsCharAlpha(c);
    case kCodeAnyUpper:
      // Upper case means that the code has a different lower-case form, so digits and uncased
      // letters match neither this nor kCodeAnyLower.
      return c >= 32 && u_tolower(c) != static_cast<UChar32>(c);
    case kCodeAnyLower:
      return c >= 32 && u_toupper(c) != static_cast<UChar32>(c);
    case kCodeFootnoteMark:
    case kCodeEndnoteMark:
      // Both kinds of note share one code in the text, so this result is provisional. CompareAt
      // asks the text which kind of note it is.
      return c == kCodeNoteMark;
    default:
      break;
  }
  if (exact || p == c) return p == c;
  if (IsWhiteFamily(p)) return IsWhiteFamily(c);
  if (IsDashFamily(p)) return IsDashFamily(c);
  if (IsApostropheFamily(p) && IsApostropheFamily(c)) return true;
  // A double quote in the pattern accepts other double quotes and angle quotes, but not an
  // apostrophe, although the quote family lists apostrophes too.
  if (IsQuoteFamily(p)) return IsQuoteFamily(c) && !IsApostropheFamily(c);
  if (IsApostropheFamily(p)) return false;
  return BaseFold(p) == BaseFold(c);
}

// A continuation: what must match after the current node, called with the
// position where the node's match ended.
struct TPatternMatcher::TCont {
  bool (*call)(const void*, TDocPos);
  const void* context;
  bool operator()(TDocPos pos) const { return call(context, pos); }
  template <class F>
  static TCont Of(const F& function) {
    // Stores the address of the callable without copying or owning it. The callable must be a
    // local that outlives the call it is passed to. This holds here because continuations run
    // before the frame that declared them returns.
    return {[](const void* c, TDocPos pos) { return (*static_cast<const F*>(c))(pos); }, &function};
  }
};

// Sizes the per-group and per-member arrays once, so the matching code can index them directly. It
// also looks for a start filter: a first character so plain that most positions can be rejected
// without an attempt. The filter points into the pattern, which must outlive the matcher.
TPatternMatcher::TPatternMatcher(const TFindPattern& pattern, ISearchText& text,
                                 const TSearchOptions& options)
    : pattern_(pattern), text_(text), options_(options) {
  captures_.resize(pattern.root.Groups.size());
  members_.resize(pattern.root.Children.size());
  BaseFoldTable();
  for (const auto& member : pattern.root.Children) {
    // Boundaries take no text, so the character after them is still tested at the same position
    // and can serve as the filter.
    if (member->IsBoundary()) continue;
    // With a minimum count of 0 the match could begin with a later member, so an optional
    // character must not filter.
    if (member->Kind == TTokenKind::kChar && member->MinCount >= 1 && member->Code < 128 &&
        ((member->Code >= u'0' && member->Code <= u'9') || IsAsciiLetter(member->Code))) {
      startFilter_ = member.get();
    }
    break;
  }
}

// Must accept every position where the first character could match, since a rejected one is never
// attempted. It may accept too many. Codes from 128 up pass because an accented letter can fold to
// the plain one, and optional hyphens pass because MatchLeaf may skip them.
bool TPatternMatcher::StartCandidate(char16_t c) const {
  const char16_t code = startFilter_->Code;
  if (c == code || c >= 128 || c == kCodeOptionalHyphen) return true;
  const bool exact = options_.exact || startFilter_->Exact;
  return !exact && IsAsciiLetter(code) && (c | 0x20) == (code | 0x20) && IsAsciiLetter(c);
}

bool TPatternMatcher::IsDelimiter(char16_t c) const {
  return c < 32 || IsNonWordChar(c) != kWordChar;
}

// Counts one step; false once the search must stop.
bool TPatternMatcher::Step() {
  if (stop_ != TSearchStop::kRunning) return false;
  ++attemptSteps_;
  ++runSteps_;
  if (attemptSteps_ > limits::kMaxSearchSteps || runSteps_ > limits::kMaxSearchRunSteps) {
    stop_ = TSearchStop::kTooComplex;
    return false;
  }
  // The clock is read only every 4096 steps, and the callback runs at most about once a second, so
  // the check costs little in the inner loops.
  if ((runSteps_ & 4095) == 0 && keepResponsive) {
    const auto now = std::chrono::steady_clock::now();
    if (now - lastCheck_ >= std::chrono::milliseconds(1000)) {
      lastCheck_ = now;
      if (keepResponsive()) {
        stop_ = TSearchStop::kCancelled;
        return false;
      }
    }
  }
  return true;
}

// Moves a position at or past its paragraph's end to the next paragraph,
// when the match may continue there.
bool TPatternMatcher::Normalise(TDocPos& pos) {
  while (pos.offset >= static_cast<std::int32_t>(text_.Text(pos.paragraph).size())) {
    const std::int32_t next = pos.paragraph + 1;
    if (next >= text_.ParCount() || !text_.Continues(attemptPar_, next)) return false;
    pos = MakePos(next, 0);
  }
  return true;
}

bool TPatternMatcher::CompareAt(const TToken& member, char16_t c, std::int32_t paragraph,
                                std::int32_t offset) {
  if (member.Kind == TTokenKind::kChar) {
    const bool exact = options_.exact || member.Exact;
    if (!CompareSearchChar(member.Code, c, exact)) return false;
    if (member.Code == kCodeFootnoteMark || member.Code == kCodeEndnoteMark) {
      return text_.IsFootnoteMark(paragraph, offset) == (member.Code == kCodeFootnoteMark);
    }
    return true;
  }
  bool inSet = false;
  // Each range packs its low code in the lower 16 bits and its high code in the upper 16: a to f
  // is stored as 0x00660061.
  for (std::size_t r = member.Ranges.size(); r-- > 0 && !inSet;) {
    const char16_t low = static_cast<char16_t>(member.Ranges[r] & 0xFFFF);
    const char16_t high = static_cast<char16_t>(member.Ranges[r] >> 16);
    const bool exact = options_.exact || member.RangeExact[r];
    // A range starting below 32 may contain special codes, so it is not taken as a plain numeric
    // interval unless it is a single code. The branch below compares its codes one by one, even in
    // an exact search.
    if (c >= low && c <= high && (low >= 32 || low == high)) {
      inSet = true;
    } else if (!exact || low < 32) {
      // Comparing code by code applies the same folding as a single character, so a range a to f
      // also accepts C. Wider ranges would cost too much per character, so only the folded code is
      // tested against the bounds.
      if (high - low <= 512) {
        for (std::uint32_t code = low; code <= high && !inSet; ++code) {
          inSet = CompareSearchChar(static_cast<char16_t>(code), c, exact);
        }
      } else {
        const char16_t folded = BaseFold(c);
        inSet = folded >= low && folded <= high;
      }
    }
  }
  return member.Kind == TTokenKind::kExcludedSet ? !inSet : inSet;
}

// One match of a single-position node at pos; pos becomes its end.
bool TPatternMatcher::MatchLeaf(const TToken& member, TDocPos& pos, bool context) {
  if (!Step() || !Normalise(pos)) return false;
  const std::u16string_view text = text_.Text(pos.paragraph);
  std::int32_t o = pos.offset;
  const bool takesChar = member.Kind == TTokenKind::kChar || member.Kind == TTokenKind::kSet ||
                         member.Kind == TTokenKind::kExcludedSet;
  if (takesChar && pattern_.skipOptionalHyphens) {
    while (o + 1 < static_cast<std::int32_t>(text.size()) && text[o] == kCodeOptionalHyphen) ++o;
  }
  const char16_t c = text[static_cast<std::size_t>(o)];
  // Cell and row ends are never part of a match, but a word may end right in front of one, so the
  // word-end test is let through.
  if (member.Kind != TTokenKind::kWordEnd && (c == kCodeCellEnd || c == kCodeRowEnd)) return false;
  // A match does not run into a table from outside it.
  if (o == 0 && pos.paragraph > attemptPar_ && !text_.IsTablePar(pos.paragraph - 1) &&
      text_.IsTablePar(pos.paragraph)) {
    return false;
  }
  switch (member.Kind) {
    case TTokenKind::kWordStart:
      return (o == 0 || IsDelimiter(text[o - 1])) && !IsDelimiter(c);
    case TTokenKind::kWordEnd:
      // Looks at the code at the position as well as the one before it, so the code that ends the
      // word must be in the same paragraph.
      return o >= 1 && !IsDelimiter(text[o - 1]) && IsDelimiter(c);
    case TTokenKind::kParStart:
      return o == 0;
    default:
      break;
  }
  if (!context && text_.HasConditions() &&
      (!text_.ParCondition(pos.paragraph) || !text_.CharCondition(pos.paragraph, o))) {
    return false;
  }
  if (!CompareAt(member, c, pos.paragraph, o)) return false;
  const TDocPos end = MakePos(pos.paragraph, o + 1);
  // The end is checked before pos is updated, so a failed leaf does not move past the scope.
  if (!text_.InScope(end)) return false;
  pos = end;
  return true;
}

// The group's last match recurs at pos; pos becomes the copy's end.
bool TPatternMatcher::MatchBackReference(const TToken& member, TDocPos& pos, bool context) {
  if (!Step()) return false;
  const TToken* group = nullptr;
  // Starts as an empty range, so a reference whose index names no group matches without taking
  // text. The same happens for a group that has not matched yet, since Attempt resets captures to
  // empty ranges.
  TDocRange source{matchStart_, matchStart_};
  if (member.GroupIndex >= 0 &&
      static_cast<std::size_t>(member.GroupIndex) < pattern_.root.Groups.size()) {
    group = pattern_.root.Groups[static_cast<std::size_t>(member.GroupIndex)];
    source = captures_[static_cast<std::size_t>(member.GroupIndex)];
  }
  if (group != nullptr && !group->Children.empty()) {
    TToken boundary;
    boundary.Kind = group->Children.front()->Kind;
    // The boundary is tested on a copy of the position, as it only has to hold and must not move
    // pos. A group that begins at a word start thus needs its repetition to begin at one too.
    TDocPos at = pos;
    if (boundary.IsBoundary() && !MatchLeaf(boundary, at, true)) return false;
  }
  TDocPos from = source.start;
  TDocPos to = pos;
  std::int32_t guard = 0;
  while (true) {
    // Both ends normalised alike, so a source ending after its mark meets
    // the copy's start of the next paragraph.
    TDocPos sourceEnd = source.end;
    Normalise(sourceEnd);
    if (!Normalise(from) || SamePos(from, sourceEnd) || !Before(from, sourceEnd)) break;
    if (!Normalise(to) || ++guard > limits::kMaxSearchRecursion * 1000 || !Step()) return false;
    const char16_t a = text_.Text(from.paragraph)[static_cast<std::size_t>(from.offset)];
    const char16_t b = text_.Text(to.paragraph)[static_cast<std::size_t>(to.offset)];
    // Accents count here even when the search is not exact: the copy must repeat the captured text
    // and may differ only in case.
    if (options_.exact ? a != b : CaseFold(a) != CaseFold(b)) return false;
    if (!context && text_.HasConditions() &&
        (!text_.ParCondition(to.paragraph) || !text_.CharCondition(to.paragraph, to.offset))) {
      return false;
    }
    ++from.offset;
    ++to.offset;
  }
  if (group != nullptr && !group->Children.empty() &&
      group->Children.back()->Kind == TTokenKind::kWordEnd) {
    TToken wordEnd;
    wordEnd.Kind = TTokenKind::kWordEnd;
    TDocPos at = to;
    if (!MatchLeaf(wordEnd, at, true)) return false;
  }
  pos = to;
  return true;
}

// Matches a member exactly once and hands its end to cont. For a group, the capture is published
// before cont runs, so that later back references see it.
bool TPatternMatcher::MatchOnce(const TToken& member, TDocPos pos, bool context,
                                const TCont& cont) {
  if (member.Kind == TTokenKind::kBackReference) {
    return MatchBackReference(member, pos, context) && cont(pos);
  }
  if (member.Kind != TTokenKind::kSequence) return MatchLeaf(member, pos, context) && cont(pos);
  if (!Normalise(pos)) return false;
  const std::size_t index = static_cast<std::size_t>(member.GroupNumber);
  const TDocPos start = pos;
  const auto closed = [&](TDocPos end) {
    const TDocRange saved = captures_[index];
    captures_[index] = {start, end};
    if (cont(end)) return true;
    // The rest of the pattern failed with this capture, so the previous one returns before another
    // way through the group is tried.
    captures_[index] = saved;
    return false;
  };
  return MatchSeq(member, 0, pos, false, TCont::Of(closed));
}

// Repeats groups and back references, whose copies can each match in several ways, so a plain list
// of end positions would not do. For a greedy group ab with counts 1 to 2 on ababab, cont is tried
// at offset 4, then at 2, and never at 0.
bool TPatternMatcher::RepeatRecursive(const TToken& member, std::int32_t count,
                                      std::int32_t maxCount, TDocPos pos, bool context,
                                      const TCont& cont) {
  if (stop_ != TSearchStop::kRunning) return false;
  // Continuations run inside this call, so the depth counts nested repetitions still open. It is
  // reduced on each way out to stay balanced.
  if (++depth_ > limits::kMaxSearchRecursion) {
    --depth_;
    stop_ = TSearchStop::kTooComplex;
    return false;
  }
  const auto more = [&](TDocPos end) {
    // A repetition that took nothing would repeat for ever.
    if (SamePos(end, pos)) return cont(end);
    return RepeatRecursive(member, count + 1, maxCount, end, context, cont);
  };
  bool matched = false;
  if (member.Greedy) {
    matched = (count < maxCount && MatchOnce(member, pos, context, TCont::Of(more))) ||
              (count >= member.MinCount && cont(pos));
  } else {
    matched = (count >= member.MinCount && cont(pos)) ||
              (count < maxCount && MatchOnce(member, pos, context, TCont::Of(more)));
  }
  --depth_;
  return matched;
}

bool TPatternMatcher::MatchRepeat(const TToken& member, TDocPos pos, bool context, bool leading,
                                  const TCont& cont) {
  std::int32_t maxCount = member.MaxCount;
  // A pattern that begins with an open run of any characters takes at most
  // one of them where the attempt starts: "*abc" finds "xabc", not the
  // whole line before it.
  if (leading && member.Kind == TTokenKind::kChar && member.Code == kCodeAnyChar &&
      member.MaxCount == kUnboundedCount && !pattern_.formatOnly) {
    maxCount = 1;
  }
  if (member.Kind == TTokenKind::kSequence || member.Kind == TTokenKind::kBackReference) {
    return RepeatRecursive(member, 0, maxCount, pos, context, cont);
  }
  // The lazy form offers the shortest allowed run to the rest of the pattern first and takes one
  // more code only after that fails.
  if (!member.Greedy) {
    for (std::int32_t count = 0;; ++count) {
      if (count >= member.MinCount && cont(pos)) return true;
      if (count >= maxCount || stop_ != TSearchStop::kRunning) return false;
      const TDocPos before = pos;
      if (!MatchLeaf(member, pos, context)) return false;
      // A leaf that took nothing would take nothing again, so the rest gets one last try instead
      // of looping.
      if (SamePos(before, pos) && count + 1 >= member.MinCount) return cont(pos);
    }
  }
  // chain_ is one stack shared by nested repetitions. Entry base + c holds the end after c copies,
  // with the start itself at c = 0. Calls made through cont push above these entries and cut the
  // stack back before returning. Entries are addressed by index because such a push may move the
  // storage.
  const std::size_t base = chain_.size();
  chain_.push_back(pos);
  std::int32_t count = 0;
  while (count < maxCount) {
    TDocPos next = pos;
    if (!MatchLeaf(member, next, context)) break;
    const bool empty = SamePos(next, pos);
    pos = next;
    chain_.push_back(pos);
    ++count;
    if (empty) break;
  }
  bool matched = false;
  // Gives back one copy at a time. For a greedy run of a followed by ab on aaab, the run ends at 3
  // and the rest fails there, then the rest matches from 2.
  for (std::int32_t c = count; c >= member.MinCount && stop_ == TSearchStop::kRunning; --c) {
    if (cont(chain_[base + static_cast<std::size_t>(c)])) {
      matched = true;
      break;
    }
  }
  chain_.resize(base);
  return matched;
}

// Matches the members from index k on, each through MatchRepeat, with the remainder of the
// sequence as its continuation. The root sequence also records the range of each member, which
// FindFrom needs to cut the context off.
bool TPatternMatcher::MatchSeq(const TToken& sequence, std::size_t k, TDocPos pos, bool isRoot,
                               const TCont& cont) {
  if (stop_ != TSearchStop::kRunning) return false;
  const std::size_t count = sequence.Children.size();
  if (k == count) return cont(pos);
  const TToken& member = *sequence.Children[k];
  TDocPos start = pos;
  if (!Normalise(start)) {
    // The text ends here: what is left must be able to match nothing.
    for (std::size_t j = k; j < count; ++j) {
      if (sequence.Children[j]->MinCount > 0) return false;
      // Members that match nothing still get a range, so that FindFrom does not read one left over
      // from an earlier attempt.
      if (isRoot) members_[j] = {pos, pos};
    }
    return cont(pos);
  }
  // Backward, a member may not begin at or after the limit. A word end is exempt because it takes
  // no text and may lie exactly on the limit, as for a word that stops there.
  if (backward_ && member.Kind != TTokenKind::kWordEnd && !Before(start, limit_)) return false;
  if (isRoot && k == 0) matchStart_ = start;
  const TToken& root = pattern_.root;
  // Members before the first split and from the second split on must match but are not part of the
  // result. With three members and splits at 1 and 2, members 0 and 2 are context and member 1 is
  // what is found.
  const bool context =
      isRoot &&
      ((root.FirstSplit != kNoSplit && static_cast<std::int32_t>(k) < root.FirstSplit) ||
       (root.SecondSplit != kNoSplit && static_cast<std::int32_t>(k) >= root.SecondSplit));
  const auto next = [&](TDocPos end) {
    // Written again on every retry before going deeper, so after a success the array describes the
    // path that succeeded.
    if (isRoot) members_[k] = {start, end};
    return MatchSeq(sequence, k + 1, end, isRoot, cont);
  };
  return MatchRepeat(member, start, context, isRoot && k == 0, TCont::Of(next));
}

// Tries the pattern at one start position. Everything left by the previous attempt is reset first,
// except the stop reason and the run's step count, which belong to the whole run.
bool TPatternMatcher::Attempt(const TDocPos& start) {
  attemptSteps_ = 0;
  depth_ = 0;
  chain_.clear();
  attemptPar_ = start.paragraph;
  std::fill(captures_.begin(), captures_.end(), TDocRange{start, start});
  matchStart_ = start;
  const auto complete = [&](TDocPos end) {
    // The whole pattern must take something.
    if (SamePos(end, matchStart_)) return false;
    matchEnd_ = end;
    return true;
  };
  return MatchSeq(pattern_.root, 0, start, true, TCont::Of(complete));
}

// Walks start positions in the requested direction until one yields a non-empty range, the
// paragraphs run out or the stop reason changes. The range excludes context, while whole includes
// it.
TFindResult TPatternMatcher::FindFrom(const TFindRequest& request) {
  TFindResult result;
  stop_ = TSearchStop::kRunning;
  runSteps_ = 0;
  lastCheck_ = std::chrono::steady_clock::now();
  backward_ = request.backward;
  limit_ = request.limit;
  const TToken& root = pattern_.root;
  const std::int32_t members = static_cast<std::int32_t>(root.Children.size());
  TDocPos pos = request.start;
  const std::int32_t lastPar = std::min(request.lastPar, text_.ParCount() - 1);
  const std::int32_t firstPar = std::max(request.firstPar, 0);
  std::int32_t lastProgressPar = pos.paragraph;
  while (stop_ == TSearchStop::kRunning && pos.paragraph >= firstPar && pos.paragraph <= lastPar) {
    const std::u16string_view text = text_.Text(pos.paragraph);
    const std::int32_t length = static_cast<std::int32_t>(text.size());
    // Skips through the paragraph without starting attempts. If no candidate is left, the offset
    // reaches the length, no attempt is made and the walk goes on to the next paragraph.
    if (!backward_ && startFilter_ != nullptr) {
      while (pos.offset < length && !StartCandidate(text[static_cast<std::size_t>(pos.offset)])) {
        ++pos.offset;
      }
    }
    if (pos.offset >= 0 && pos.offset < length && Attempt(pos) && text_.InScope(matchStart_) &&
        text_.InScope(matchEnd_)) {
      TDocRange found{matchStart_, matchEnd_};
      if (root.FirstSplit != kNoSplit && root.FirstSplit > 0) {
        // A split behind the last member leaves nothing to find, so the start is set to the match
        // end and the empty range is rejected below.
        found.start = root.FirstSplit >= members
                          ? matchEnd_
                          : members_[static_cast<std::size_t>(root.FirstSplit)].start;
      }
      if (root.SecondSplit != kNoSplit && root.SecondSplit > 0) {
        found.end = members_[static_cast<std::size_t>(root.SecondSplit - 1)].end;
      }
      // MatchLeaf may have passed over optional hyphens, so those at either edge are trimmed from
      // the result, but not beyond the point where it becomes empty.
      if (pattern_.skipOptionalHyphens) {
        const std::u16string_view first = text_.Text(found.start.paragraph);
        while (Before(found.start, found.end) &&
               found.start.offset < static_cast<std::int32_t>(first.size()) &&
               first[static_cast<std::size_t>(found.start.offset)] == kCodeOptionalHyphen) {
          ++found.start.offset;
        }
        const std::u16string_view last = text_.Text(found.end.paragraph);
        while (found.end.offset > 0 && Before(found.start, found.end) &&
               last[static_cast<std::size_t>(found.end.offset - 1)] == kCodeOptionalHyphen) {
          --found.end.offset;
        }
        // Offset 0 of a paragraph and the end of the previous one are the same place in the text.
        // The latter form keeps the range from naming a paragraph of which it contains nothing.
        if (found.end.offset == 0 && found.end.paragraph > found.start.paragraph) {
          --found.end.paragraph;
          found.end.offset = static_cast<std::int32_t>(text_.Text(found.end.paragraph).size());
        }
      }
      // If the splits or the trimming left nothing, the walk continues with the next position as
      // though the attempt had failed.
      if (Before(found.start, found.end)) {
        result.found = true;
        result.range = found;
        result.whole = {matchStart_, matchEnd_};
        result.stop = found.end;
        return result;
      }
    }
    // Leaves before the position moves, so result.stop names the place where the search gave up.
    if (stop_ != TSearchStop::kRunning) break;
    if (!backward_) {
      if (pos.offset + 1 < length) {
        ++pos.offset;
      } else {
        pos = MakePos(pos.paragraph + 1, 0);
        if (request.progress) request.progress(pos.paragraph - request.firstPar);
        // The deadline is tested only between paragraphs on the forward walk. The position has
        // already moved, so result.stop is then the first place not yet tried.
        if (request.hasDeadline && std::chrono::steady_clock::now() >= request.deadline) {
          stop_ = TSearchStop::kDeadline;
        }
      }
    } else if (pos.offset > 0) {
      --pos.offset;
    } else {
      pos.paragraph -= 1;
      if (pos.paragraph < 0) break;
      // An empty paragraph gives offset -1, which the range check above rejects, and the next
      // round moves on to the paragraph before it.
      pos.offset = static_cast<std::int32_t>(text_.Text(pos.paragraph).size()) - 1;
      if (request.progress && lastProgressPar != pos.paragraph) {
        lastProgressPar = pos.paragraph;
        request.progress(request.start.paragraph - pos.paragraph);
      }
    }
  }
  result.stop = pos;
  // Still kRunning here when the paragraphs simply ran out, which tells an ordinary miss from a
  // run that was cut short.
  result.stopReason = stop_;
  return result;
}

}  // namespace qm
