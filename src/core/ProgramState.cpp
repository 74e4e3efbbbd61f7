#include "core/ProgramState.h"

#include <algorithm>

#include "core/Errors.h"

namespace qm {
namespace {

// A fresh state a test made current; null while the process's own serves.
std::atomic<TProgramState*> freshState{nullptr};

TProgramState& ProcessState() {
  static TProgramState state;
  return state;
}

}  // namespace

TProgramState::~TProgramState() {
  while (!made_.empty()) Drop(made_.back().slot);
}

std::size_t TProgramState::NewSlot() {
  // Numbers the kinds of part; no result depends on the order.
  static std::atomic<std::size_t> next{0};
  const std::size_t slot = next.fetch_add(1);
  Check(slot < kMaxParts, "more kinds of program state than TProgramState has slots");
  return slot;
}

void TProgramState::Keep(std::size_t slot, void* object, TDestroy destroy) {
  made_.push_back({slot, object, destroy});
  slots_[slot].store(object, std::memory_order_release);
}

void TProgramState::Drop(std::size_t slot) {
  std::lock_guard lock(making_);
  const auto found =
      std::find_if(made_.begin(), made_.end(), [slot](const TMade& made) { return made.slot == slot; });
  if (found == made_.end()) return;
  const TMade made = *found;
  made_.erase(found);
  // A part's destructor may still reach the part itself (a manager freeing
  // what it holds), so the slot empties only after it.
  made.destroy(made.object);
  slots_[slot].store(nullptr, std::memory_order_release);
}

TProgramState& ProgramState() {
  if (TProgramState* fresh = freshState.load(std::memory_order_acquire)) return *fresh;
  return ProcessState();
}

TFreshProgramState::TFreshProgramState()
    : state_(std::make_unique<TProgramState>()),
      previous_(freshState.exchange(state_.get(), std::memory_order_acq_rel)) {}

TFreshProgramState::~TFreshProgramState() {
  // The parts go while the state is still current: what their destructors
  // reach belongs to the same state.
  state_.reset();
  freshState.store(previous_, std::memory_order_release);
}

TTabManager& SharedTabManager() { return ProgramState().Part<TTabManager>(); }

}  // namespace qm
