// The work of the spelling timer: the background scan of the active
// document, and afterwards the check whether another installed language
// fits the document much better, offered once per document.
#pragma once

#include <cstdint>
#include <functional>

namespace qm {

class TDoc;

// What the timer work reads of the program: the idle clock (reset by
// input), a monotonic clock and the bytes the heap has handed out
// (platform::AllocatedHeapBytes). Tests give fakes.
struct TSpellTimerClock {
  std::function<std::uint64_t()> idleMs;
  std::function<void()> resetIdle;
  std::function<std::uint64_t()> nowMs;
  std::function<std::uint64_t()> allocatedBytes;
};

// Above this much heap the timer work rests, so that marking misspellings
// never pushes a program that is short of memory further: just under 90 %
// of the gigabyte at which the periodic work trims memory.
inline constexpr std::uint64_t kSpellingMemoryLimit = 966367638;

// Held while the options dialog is open and while a check of the spellcheck
// manager runs: the timer work waits.
void SetSpellingHeld(bool held);
bool SpellingHeld();

// True while the document leaves work for the timer: a scan under way or a
// language check wanted.
bool SpellTimerHasWork(const TDoc& document);

// One tick of the timer work over the active document: a scan step, or a
// step of the language check (which may ask the user). Nothing for a
// read-only document, with spelling as you type off, while held or while
// the heap holds kSpellingMemoryLimit bytes or more. The language check
// also waits while a spellchecker download is yet to be offered, so that
// its question never comes on top of that one.
void RunSpellTimerStep(TDoc& document, const TSpellTimerClock& clock);

}  // namespace qm
