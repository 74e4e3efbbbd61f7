// Matching a compiled find pattern against searched text: a backtracking
// matcher that tries the pattern at one position, and the search that moves
// that position forwards or backwards until a match, a cancel, a deadline or
// the step budget stops it.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "document/Positions.h"
#include "language/SearchPattern.h"

namespace qm {

// What the matcher reads of the text it searches. A paragraph's text holds
// one search code per character position, its mark last.
class ISearchText {
 public:
  virtual ~ISearchText() = default;
  virtual std::int32_t ParCount() const = 0;
  virtual std::u16string_view Text(std::int32_t paragraph) = 0;
  // A match that began in `from` may run on into paragraph `to` (the same
  // story, within what may be searched).
  virtual bool Continues(std::int32_t from, std::int32_t to) = 0;
  virtual bool IsTablePar(std::int32_t /*paragraph*/) { return false; }
  // The position may hold a match (the search scope, ends included).
  virtual bool InScope(const TDocPos& /*position*/) { return true; }
  // The format conditions of the character at the position and of its
  // paragraph hold.
  virtual bool HasConditions() const { return false; }
  virtual bool CharCondition(std::int32_t /*paragraph*/, std::int32_t /*offset*/) { return true; }
  virtual bool ParCondition(std::int32_t /*paragraph*/) { return true; }
  // The note mark at the position belongs to a footnote (else an endnote).
  virtual bool IsFootnoteMark(std::int32_t /*paragraph*/, std::int32_t /*offset*/) { return true; }
};

// The options of one search that the matcher reads.
struct TSearchOptions {
  bool exact = false;
  bool wholeWords = false;
  bool backward = false;
  bool wildcards = false;
};

// Why a search ended without finding.
enum class TSearchStop : std::uint8_t {
  kRunning = 0,
  kCancelled,   // Esc
  kTooComplex,  // the step budget ran out
  kDeadline,
};

// How a search is run.
struct TFindRequest {
  TDocPos start;
  bool backward = false;
  // A backward match may not start at or after this position.
  TDocPos limit{0x7FFFFFFF, 0x7FFFFFFF, 0, 0};
  // The paragraphs the search moves through (the scope's first and last).
  std::int32_t firstPar = 0;
  std::int32_t lastPar = 0x7FFFFFFF;
  // Forward only: the search stops once this time has come.
  std::chrono::steady_clock::time_point deadline{};
  bool hasDeadline = false;
  // Called on every paragraph change with the paragraphs done so far.
  std::function<void(std::int32_t)> progress;
};

struct TFindResult {
  bool found = false;
  TDocRange range;  // the found text (context excluded)
  TDocRange whole;  // the whole match (context included)
  TDocPos stop;     // the end of the found range, or where the search stopped
  TSearchStop stopReason = TSearchStop::kRunning;
};

// The character comparison of searching: p a pattern code, c a text code.
// Without exact, letters compare without case and diacritics, and the
// spaces, dashes, apostrophes and quotation marks each compare as a family.
// Note marks (26, 27) are told apart by the caller.
bool CompareSearchChar(char16_t p, char16_t c, bool exact);

class TPatternMatcher {
 public:
  TPatternMatcher(const TFindPattern& pattern, ISearchText& text, const TSearchOptions& options);

  // Called about once a second during long work; true asks the search to
  // stop (Esc was pressed).
  std::function<bool()> keepResponsive;

  TFindResult FindFrom(const TFindRequest& request);
  // The groups' last matches of the last found occurrence, by group entry
  // (start equals end for a group that matched nothing).
  const std::vector<TDocRange>& Captures() const { return captures_; }
  // The matches of the root's members in the last found occurrence.
  const std::vector<TDocRange>& MemberRanges() const { return members_; }
  std::int64_t Steps() const { return runSteps_; }

 private:
  struct TCont;
  bool Attempt(const TDocPos& start);
  bool MatchSeq(const TToken& sequence, std::size_t k, TDocPos pos, bool isRoot, const TCont& cont);
  bool MatchRepeat(const TToken& member, TDocPos pos, bool context, bool leading,
                   const TCont& cont);
  bool RepeatRecursive(const TToken& member, std::int32_t count, std::int32_t maxCount, TDocPos pos,
                       bool context, const TCont& cont);
  bool MatchOnce(const TToken& member, TDocPos pos, bool context, const TCont& cont);
  bool MatchLeaf(const TToken& member, TDocPos& pos, bool context);
  bool MatchBackReference(const TToken& member, TDocPos& pos, bool context);
  bool CompareAt(const TToken& member, char16_t c, std::int32_t paragraph, std::int32_t offset);
  bool Normalise(TDocPos& pos);
  bool IsDelimiter(char16_t c) const;
  bool Step();
  bool StartCandidate(char16_t c) const;

  const TFindPattern& pattern_;
  ISearchText& text_;
  TSearchOptions options_;
  bool backward_ = false;
  TDocPos limit_{};
  std::int32_t attemptPar_ = 0;
  TDocPos matchStart_{};
  TDocPos matchEnd_{};
  TDocPos split1_{};
  TDocPos split2_{};
  std::vector<TDocRange> captures_;
  std::vector<TDocRange> members_;
  std::vector<TDocPos> chain_;
  std::int64_t attemptSteps_ = 0;
  std::int64_t runSteps_ = 0;
  std::int32_t depth_ = 0;
  TSearchStop stop_ = TSearchStop::kRunning;
  std::chrono::steady_clock::time_point lastCheck_{};
  // The first member that takes a character, when it is a plain character:
  // attempts start only where its code (or a look-alike) stands.
  const TToken* startFilter_ = nullptr;
};

}  // namespace qm
