// The program's state: the managers and memories that live as long as the
// program runs (options, styles, fonts, languages, the choices the user made
// last), each made the first time it is reached and destroyed with the state.
// One state serves the process; a test makes a fresh one with
// TFreshProgramState so that nothing one test changed reaches the next.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "core/TabStops.h"

namespace qm {

class TProgramState {
 public:
  TProgramState() = default;
  // Destroys the parts in the reverse order of their making, as the function
  // statics they replace were.
  ~TProgramState();
  TProgramState(const TProgramState&) = delete;
  TProgramState& operator=(const TProgramState&) = delete;

  // The part of type T, made by its default constructor on first use.
  template <class T>
  T& Part() {
    return Part<T>([] { return std::make_unique<T>(); });
  }

  // The part of type T, made by make() on first use. make may reach other
  // parts; the making of parts is serialised across threads.
  template <class T, class Make>
  T& Part(Make&& make) {
    const std::size_t slot = SlotOf<T>();
    if (void* found = slots_[slot].load(std::memory_order_acquire)) return *static_cast<T*>(found);
    std::lock_guard lock(making_);
    if (void* found = slots_[slot].load(std::memory_order_acquire)) return *static_cast<T*>(found);
    std::unique_ptr<T> made = make();
    T* part = made.get();
    Keep(slot, made.release(), [](void* object) { delete static_cast<T*>(object); });
    return *part;
  }

  // The part of type T if it was made, else null.
  template <class T>
  T* Find() const {
    return static_cast<T*>(slots_[SlotOf<T>()].load(std::memory_order_acquire));
  }

  // Destroys the part of type T if it was made; the next use makes it afresh.
  template <class T>
  void Drop() {
    Drop(SlotOf<T>());
  }

 private:
  static constexpr std::size_t kMaxParts = 192;
  using TDestroy = void (*)(void*);
  struct TMade {
    std::size_t slot;
    void* object;
    TDestroy destroy;
  };

  // Each type of part has a slot of its own, numbered in the order the types
  // are first used in the process; the number is the same in every state.
  template <class T>
  static std::size_t SlotOf() {
    static const std::size_t slot = NewSlot();
    return slot;
  }
  static std::size_t NewSlot();

  void Keep(std::size_t slot, void* object, TDestroy destroy);
  void Drop(std::size_t slot);

  std::array<std::atomic<void*>, kMaxParts> slots_{};
  std::vector<TMade> made_;  // in the order of making
  std::recursive_mutex making_;
};

// The state of the running program: the fresh one a test made, else the
// process's own, made on first use and destroyed at exit.
TProgramState& ProgramState();

// Makes a fresh program state current for its lifetime and destroys it after,
// putting back the one that was current.
class TFreshProgramState {
 public:
  TFreshProgramState();
  ~TFreshProgramState();
  TFreshProgramState(const TFreshProgramState&) = delete;
  TFreshProgramState& operator=(const TFreshProgramState&) = delete;

  TProgramState& State() { return *state_; }

 private:
  std::unique_ptr<TProgramState> state_;
  TProgramState* previous_ = nullptr;
};

TTabManager& SharedTabManager();

}  // namespace qm
