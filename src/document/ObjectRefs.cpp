#include "document/ObjectRefs.h"

#include <vector>

#include "core/Errors.h"

namespace qm {
namespace {

// A reference is the slot index in the low 24 bits and the slot's generation
// in the 7 bits above, so that it stays positive.
constexpr int kIndexBits = 24;
constexpr std::uint32_t kIndexMask = (1u << kIndexBits) - 1;
constexpr std::uint32_t kGenerationMask = 0x7F;

struct Slot {
  TRefTarget* object = nullptr;
  TObjectKind kind = TObjectKind::kField;
  std::uint8_t generation = 0;
};

struct Table {
  std::vector<Slot> slots = std::vector<Slot>(1);  // slot 0 is never used
  std::vector<std::uint32_t> freeSlots;
  int live = 0;
};

// Never destroyed: documents held by the program state outlive the
// function statics, and each of their objects leaves the table as it goes.
Table& TheTable() {
  static Table* const table = new Table;
  return *table;
}

TObjectRef MakeRef(std::uint32_t index, std::uint8_t generation) {
  return static_cast<TObjectRef>((std::uint32_t{generation} << kIndexBits) | index);
}

TObjectRef Register(TRefTarget* object, TObjectKind kind) {
  Table& table = TheTable();
  std::uint32_t index;
  if (!table.freeSlots.empty()) {
    index = table.freeSlots.back();
    table.freeSlots.pop_back();
  } else {
    index = static_cast<std::uint32_t>(table.slots.size());
    Check(index <= kIndexMask, "too many live model objects");
    table.slots.emplace_back();
  }
  Slot& slot = table.slots[index];
  slot.object = object;
  slot.kind = kind;
  ++table.live;
  return MakeRef(index, slot.generation);
}

Slot* SlotOf(TObjectRef ref) {
  Table& table = TheTable();
  const auto bits = static_cast<std::uint32_t>(ref);
  const std::uint32_t index = bits & kIndexMask;
  if (ref <= 0 || index >= table.slots.size()) return nullptr;
  Slot& slot = table.slots[index];
  if (!slot.object || slot.generation != ((bits >> kIndexBits) & kGenerationMask)) return nullptr;
  return &slot;
}

}  // namespace

TRefTarget::TRefTarget(TObjectKind kind) : ref_(Register(this, kind)) {}

TRefTarget::TRefTarget(const TRefTarget& other)
    : ref_(Register(this, SlotOf(other.ref_)->kind)) {}

TRefTarget::~TRefTarget() {
  Slot* slot = SlotOf(ref_);
  if (!slot) return;
  slot->object = nullptr;
  slot->generation = static_cast<std::uint8_t>((slot->generation + 1) & kGenerationMask);
  Table& table = TheTable();
  table.freeSlots.push_back(static_cast<std::uint32_t>(ref_) & kIndexMask);
  --table.live;
}

void* ResolveObjectRef(TObjectRef ref, TObjectKind kind) {
  const Slot* slot = SlotOf(ref);
  if (!slot || slot->kind != kind) return nullptr;
  return slot->object;
}

int LiveObjectRefCount() { return TheTable().live; }

}  // namespace qm
