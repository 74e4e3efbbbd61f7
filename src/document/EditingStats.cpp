// Editing time on a steady clock and the per-file statistics.
#include "document/EditingStats.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "core/ByteOrder.h"
#include "core/settings/ConfigMan.h"

namespace qm {
namespace {

// A gap of exactly 30000 ms is still added in full; from 30001 ms on, only kPauseCountsMs is
// added.
constexpr std::int64_t kLongPauseMs = 30000;
constexpr std::int64_t kPauseCountsMs = 1000;
// Three 4-byte little-endian numbers. The size, the order in Encode and the offsets 0, 4 and 8 in
// FindEditingStats must change together.
constexpr std::size_t kRecordSize = 12;

// Kept sorted by file name; a list read from the settings may come in
// another order.
TDocDataList& Records() {
  // A reference to the settings' own list, so what callers insert or erase here changes the
  // settings directly.
  TDocDataList& records = GetConfigMan().WritingData();
  const auto byName = [](const TDocDataEntry& a, const TDocDataEntry& b) { return a.path < b.path; };
  // Sorting would move entries under iterators already handed out. Once the first call has sorted
  // the list, later calls in the same operation find it in order and leave it alone.
  if (!std::is_sorted(records.begin(), records.end(), byName))
    std::sort(records.begin(), records.end(), byName);
  return records;
}

TDocDataList::iterator LowerBound(const std::u16string& fileName) {
  return std::lower_bound(
      Records().begin(), Records().end(), fileName,
      [](const TDocDataEntry& entry, const std::u16string& name) { return entry.path < name; });
}

TDocDataList::iterator Find(const std::u16string& fileName) {
  const auto it = LowerBound(fileName);
  // A missing name gives the end iterator, which callers must test before using the result.
  return it != Records().end() && it->path == fileName ? it : Records().end();
}

std::vector<std::uint8_t> Encode(const TFileEditingRecord& record) {
  std::vector<std::uint8_t> bytes;
  PutLe32(bytes, static_cast<std::uint32_t>(record.editingSeconds));
  PutLe32(bytes, static_cast<std::uint32_t>(record.keystrokes));
  PutLe32(bytes, static_cast<std::uint32_t>(record.dayNumber));
  return bytes;
}

}  // namespace

std::int64_t EditingClockMs() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  // The added millisecond keeps the result off 0, which AddEditingTime takes to mean that no key
  // has come yet.
  return std::chrono::duration_cast<std::chrono::milliseconds>(now).count() + 1;
}

void AddEditingTime(TEditingStats& stats, std::int64_t nowMs) {
  std::int64_t elapsed = stats.lastKeyTickMs == 0 ? kPauseCountsMs : nowMs - stats.lastKeyTickMs;
  // With the last key at 10000 and nowMs at 55000, the gap of 45000 becomes 1000. A clock value
  // earlier than the last key is treated the same way, so the total never shrinks.
  if (elapsed > kLongPauseMs || elapsed < 0) elapsed = kPauseCountsMs;
  stats.editingTimeMs += static_cast<double>(elapsed);
  stats.lastKeyTickMs = nowMs;
}

void RecordEditingStats(const std::u16string& fileName, const TEditingStats& stats,
                        std::int32_t dayNumber) {
  TFileEditingRecord record;
  // Rounded to the nearest second, halves to even.
  record.editingSeconds = static_cast<std::int32_t>(std::nearbyint(stats.editingTimeMs * 0.001));
  record.keystrokes = stats.keystrokeCount;
  record.dayNumber = dayNumber;
  auto it = LowerBound(fileName);
  // Inserting at the lower bound keeps the list sorted and each name single; a known name skips
  // this and has its data overwritten below.
  if (it == Records().end() || it->path != fileName) it = Records().insert(it, {fileName, {}});
  it->data = Encode(record);
}

std::optional<TFileEditingRecord> FindEditingStats(const std::u16string& fileName) {
  const auto it = Find(fileName);
  // Data shorter than a full record counts as no record, which keeps the three reads below inside
  // the buffer. Extra bytes at the end are ignored.
  if (it == Records().end() || it->data.size() < kRecordSize) return std::nullopt;
  const std::uint8_t* bytes = it->data.data();
  return TFileEditingRecord{static_cast<std::int32_t>(Le32(bytes)),
                            static_cast<std::int32_t>(Le32(bytes + 4)),
                            static_cast<std::int32_t>(Le32(bytes + 8))};
}

void ForgetEditingStats(const std::u16string& fileName) {
  const auto it = Find(fileName);
  if (it != Records().end()) Records().erase(it);
}

// The old entries move into the empty temporary and are destroyed with it at the end of the
// statement.
void ForgetAllEditingStats() { TDocDataList().swap(Records()); }

bool AnyEditingStatsRecorded() { return !Records().empty(); }

}  // namespace qm
