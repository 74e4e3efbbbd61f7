// The writing target of a document: an amount of text to add, counted in
// characters or words from the moment it is set, whose progress the status
// bar shows.
#pragma once

#include <cstdint>

namespace qm {

class TDoc;

inline constexpr std::int32_t kMinWritingTarget = 10;
inline constexpr std::int32_t kMaxWritingTarget = 1000000;
// The base count of a target that has been reached.
inline constexpr std::int32_t kWritingTargetReached = 0x7FFFFFFF;
inline constexpr std::int32_t kSoundWritingTarget = 15000;

enum TWritingTargetUnit : std::int32_t {
  kTargetCharsNoSpaces = 0,
  kTargetCharsWithSpaces = 1,
  kTargetWords = 2,
};

// Sets the document's target (the program's defaults follow it), or clears
// it when `on` is false. A new target or a new unit counts the whole
// document, whatever is selected, for the base; a new amount keeps it.
void SetWritingTarget(TDoc& document, bool on, std::int32_t amount, std::int32_t unit);

// After a finished count: a target whose amount has been added is marked
// reached and its sound plays. True when it was reached just now.
bool NoteWritingTargetProgress(TDoc& document);

}  // namespace qm
