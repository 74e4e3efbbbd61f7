// Editing time on a steady clock and the session's per-file statistics.
#include "document/EditingStats.h"

#include <chrono>
#include <cmath>
#include <map>

namespace qm {
namespace {

constexpr std::int64_t kLongPauseMs = 30000;
constexpr std::int64_t kPauseCountsMs = 1000;

std::map<std::u16string, TFileEditingRecord>& FileStats() {
  static std::map<std::u16string, TFileEditingRecord> stats;
  return stats;
}

}  // namespace

std::int64_t EditingClockMs() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return std::chrono::duration_cast<std::chrono::milliseconds>(now).count() + 1;
}

void AddEditingTime(TEditingStats& stats, std::int64_t nowMs) {
  std::int64_t elapsed = stats.lastKeyTickMs == 0 ? kPauseCountsMs : nowMs - stats.lastKeyTickMs;
  if (elapsed > kLongPauseMs || elapsed < 0) elapsed = kPauseCountsMs;
  stats.editingTimeMs += static_cast<double>(elapsed);
  stats.lastKeyTickMs = nowMs;
}

void RecordEditingStats(const std::u16string& fileName, const TEditingStats& stats,
                        std::int32_t dayNumber) {
  TFileEditingRecord& record = FileStats()[fileName];
  // Rounded to the nearest second, halves to even.
  record.editingSeconds = static_cast<std::int32_t>(std::nearbyint(stats.editingTimeMs * 0.001));
  record.keystrokes = stats.keystrokeCount;
  record.dayNumber = dayNumber;
}

const TFileEditingRecord* FindEditingStats(const std::u16string& fileName) {
  const auto it = FileStats().find(fileName);
  return it == FileStats().end() ? nullptr : &it->second;
}

}  // namespace qm
