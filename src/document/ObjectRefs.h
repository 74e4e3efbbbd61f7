// 32-bit references to model objects. Paragraph content tags, format records
// and undo buffers store a section, field, table row, shape or list
// definition as a 32-bit value; this table turns such a value back into the
// object. A reference of a destroyed object resolves to nothing, never to a
// newer object that reused its slot (until the slot has been reused 127 times).
#pragma once

#include <cstdint>

namespace qm {

// 0 is "no object"; live references are positive.
using TObjectRef = std::int32_t;

enum class TObjectKind : std::uint8_t { kField, kSection, kTableRow, kShape, kAutoList };

// Base of every object that content or formats refer to by number. Copies
// get a reference of their own.
class TRefTarget {
 public:
  TObjectRef Ref() const { return ref_; }

 protected:
  explicit TRefTarget(TObjectKind kind);
  TRefTarget(const TRefTarget& other);
  TRefTarget& operator=(const TRefTarget&) { return *this; }
  ~TRefTarget();

 private:
  TObjectRef ref_;
};

// The live object of the kind behind the reference, or nullptr.
void* ResolveObjectRef(TObjectRef ref, TObjectKind kind);
int LiveObjectRefCount();

template <class T>
T* ObjectFromRef(TObjectRef ref) {
  return static_cast<T*>(static_cast<TRefTarget*>(ResolveObjectRef(ref, T::kRefKind)));
}

}  // namespace qm
