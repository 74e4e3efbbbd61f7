/*
 * Tracks how much has been written since a target was set. Setting one stores the document's
 * present count as a base, and each progress check compares the running counts with that base plus
 * the amount. When the target is met the base becomes a marker value, which silences further
 * checks until a target is set again.
 */
#include "ui/windows/WritingTarget.h"

#include <algorithm>

#include "core/settings/ConfigMan.h"
#include "document/Document.h"
#include "document/StateFlags.h"
#include "layout/SelectionState.h"
#include "layout/Statistics.h"
#include "ui/commands/CommandContext.h"
#include "ui/windows/StatusFacts.h"

namespace qm {

namespace {

// Recounted from the last paragraph at idle time.
constexpr std::int32_t kRecountFromEnd = 0x7FFFFFFF;

std::int64_t CountOfUnit(const TDocStatistics& s, std::int32_t unit) {
  switch (unit) {
    case kTargetCharsNoSpaces:
      return s.charsWithoutSpaces;
    case kTargetCharsWithSpaces:
      return s.charsWithSpaces;
    default:
      return s.words;
  }
}

// The whole document's count of the unit, counted the way the status bar
// counts (without laying out), so that a fresh target starts at 0.
std::int32_t WholeDocumentCount(TDoc& document, std::int32_t unit) {
  // The selection is collapsed to its end while counting, so that it does not limit the count, and
  // is put back afterwards.
  const TCompoundFragment kept = document.Selection;
  const TDocPos caret = kept.LastRange().end;
  document.Selection.SetRange(caret.paragraph, caret.offset, caret.paragraph, caret.offset);
  const bool quick = document.Flag(kFlagQuickWordCount);
  document.SetFlag(kFlagQuickWordCount, true);
  const TDocStatistics s = CollectStatistics(document, true);
  document.SetFlag(kFlagQuickWordCount, quick);
  document.Selection = kept;
  // Capped one below the reached marker, so that a huge count is never taken for it.
  return static_cast<std::int32_t>(
      std::min<std::int64_t>(CountOfUnit(s, unit), kWritingTargetReached - 1));
}

}  // namespace

void SetWritingTarget(TDoc& document, bool on, std::int32_t amount, std::int32_t unit) {
  if (!on) {
    document.WritingTarget = 0;
    return;
  }
  amount = std::clamp(amount, kMinWritingTarget, kMaxWritingTarget);
  unit = std::clamp<std::int32_t>(unit, kTargetCharsNoSpaces, kTargetWords);
  // A reached target counts afresh as well: its base is no count any more.
  const bool recount = document.WritingTarget <= 0 || document.WritingTargetKind != unit ||
                       document.WritingTargetRelativeTo == kWritingTargetReached;
  // Changing only the amount keeps the base, so the progress made so far still counts.
  if (recount) document.WritingTargetRelativeTo = WholeDocumentCount(document, unit);
  document.WritingTarget = amount;
  document.WritingTargetKind = unit;
  TGeneralOptions& defaults = GetConfigMan().Options().general;
  defaults.writingTarget = amount;
  defaults.writingTargetType = unit;
  document.StatsScanPar = kRecountFromEnd;
}

bool NoteWritingTargetProgress(TDoc& document) {
  if (document.WritingTarget <= 0 || document.WritingTargetRelativeTo == kWritingTargetReached)
    return false;
  const TRunningCounts* counts = DocumentCountsOf(document);
  // Without running counts nothing is decided, and a later call can still report the target.
  if (counts == nullptr) return false;
  const std::int64_t count =
      document.WritingTargetKind == kTargetCharsNoSpaces     ? counts->charsNoSpaces
      : document.WritingTargetKind == kTargetCharsWithSpaces ? counts->charsWithSpaces
                                                             : counts->words;
  // With a base of 200 and a target of 500 this passes at a count of 700.
  if (count - document.WritingTargetRelativeTo < document.WritingTarget) return false;
  // Set before the sound, this makes later calls return false, so a target is announced once.
  document.WritingTargetRelativeTo = kWritingTargetReached;
  CommandContext().PlaySoundEvent(kSoundWritingTarget);
  return true;
}

}  // namespace qm
