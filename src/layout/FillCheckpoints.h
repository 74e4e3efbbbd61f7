// The keyed checkpoints of one LayoutRange call (and of one table part):
// a private stack of page checkpoints, each with its key and the result
// flags at the time, that is rolled back or committed by key.
#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

#include "core/Errors.h"
#include "layout/Boxes.h"

namespace qm {

enum TCheckpointKey : int { kKeyParagraph = 0, kKeyTable = 1, kKeyRow = 2, kKeyChain = 3 };

// Entries still on the stack when it goes are committed.
class TKeyedCheckpoints {
 public:
  TKeyedCheckpoints(TPage& page, std::uint8_t& result) : page_(page), result_(result) {}
  TKeyedCheckpoints(const TKeyedCheckpoints&) = delete;
  TKeyedCheckpoints& operator=(const TKeyedCheckpoints&) = delete;
  ~TKeyedCheckpoints() {
    while (!entries_.empty()) {
      page_.DropCheckpointEntry(entries_.back().checkpoint);
      entries_.pop_back();
    }
  }

  void Push(int key) {
    page_.SaveCheckpoint();
    entries_.push_back({page_.TopCheckpoint(), key, result_});
  }

  bool Has(int key) const {
    return std::any_of(entries_.begin(), entries_.end(),
                       [key](const TEntry& e) { return e.key == key; });
  }

  void RollBack(int key) {
    if (!Has(key)) return;
    for (;;) {
      const TEntry entry = entries_.back();
      entries_.pop_back();
      Check(page_.TopCheckpoint() == entry.checkpoint,
            "keyed checkpoints out of step with the page");
      page_.RestoreCheckpoint();
      page_.DropCheckpoint();
      if (entry.key == key) {
        result_ = entry.result;
        return;
      }
    }
  }

  void Commit(int key) {
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
      if (it->key != key) continue;
      page_.DropCheckpointEntry(it->checkpoint);
      entries_.erase(std::next(it).base());
      return;
    }
  }

 private:
  struct TEntry {
    TCheckpoint* checkpoint;
    int key;
    std::uint8_t result;
  };
  TPage& page_;
  std::uint8_t& result_;
  std::vector<TEntry> entries_;
};

}  // namespace qm
