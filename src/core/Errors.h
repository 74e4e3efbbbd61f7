// The three ways an operation ends early: a message to the user (from the UI
// text table) and the operation abandoned; the silent abort; and our own
// mistakes, which are exceptions that reach the top.
#pragma once

#include <stdexcept>
#include <string>

namespace qm {

// Ends an operation without a message (the user cancelled, or the message has
// already been shown).
struct EAbort : std::exception {
  const char* what() const noexcept override { return "operation aborted"; }
};

// A broken invariant of the program itself (an index out of range, an
// unbalanced push and pop). Never used for bad input.
class EInternalError : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

inline void Check(bool condition, const char* what) {
  if (!condition) throw EInternalError(what);
}

}  // namespace qm
