// The work of the spelling timer: the background scan of the active
// document, and afterwards the check whether another installed language
// fits the document much better, offered once per document.
#pragma once

#include <cstdint>
#include <functional>

namespace qm {

class TDoc;

// The clocks the timer work reads: the idle clock (reset by input) and a
// monotonic one. Tests give fakes.
struct TSpellTimerClock {
  std::function<std::uint64_t()> idleMs;
  std::function<void()> resetIdle;
  std::function<std::uint64_t()> nowMs;
};

// Held while the options dialog is open and while a check of the spellcheck
// manager runs: the timer work waits.
void SetSpellingHeld(bool held);
bool SpellingHeld();

// True while the document leaves work for the timer: a scan under way or a
// language check wanted.
bool SpellTimerHasWork(const TDoc& document);

// One tick of the timer work over the active document: a scan step, or a
// step of the language check (which may ask the user). Nothing for a
// read-only document, with spelling as you type off or while held.
void RunSpellTimerStep(TDoc& document, const TSpellTimerClock& clock);

}  // namespace qm
