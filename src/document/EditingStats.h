// Editing time and keystrokes of a document, and the per-file statistics
// kept for it: seconds spent, keystrokes and the day last saved.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace qm {

struct TEditingStats {
  double editingTimeMs = 0;
  std::int32_t keystrokeCount = 0;
  std::int64_t lastKeyTickMs = 0;  // of the steady clock; 0 before the first key
};

// Milliseconds of a steady 64-bit clock, never 0: it does not wrap into
// negative time however long the program runs.
std::int64_t EditingClockMs();

// Adds the time since the last key: the first key and any pause over 30
// seconds count as one second.
void AddEditingTime(TEditingStats& stats, std::int64_t nowMs);

struct TFileEditingRecord {
  std::int32_t editingSeconds = 0;
  std::int32_t keystrokes = 0;
  std::int32_t dayNumber = 0;  // days since 30 December 1899
};

// The records live in the settings' "WritingData" list, so they outlast the
// session. Stores the document's figures for its file name (a new entry
// when the name is new) with the given day number, which keeps counting
// across year ends.
void RecordEditingStats(const std::u16string& fileName, const TEditingStats& stats,
                        std::int32_t dayNumber);
// The recorded figures of a file, or none.
std::optional<TFileEditingRecord> FindEditingStats(const std::u16string& fileName);
void ForgetEditingStats(const std::u16string& fileName);
void ForgetAllEditingStats();
bool AnyEditingStatsRecorded();

}  // namespace qm
