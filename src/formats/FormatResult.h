// How the readers and writers of file formats end their work with a failure
// of a kind (core/ReadResult.h): an exception that their entry points turn
// into the result.
#pragma once

#include <cstdint>
#include <new>
#include <stdexcept>
#include <string>

#include "core/ReadResult.h"

namespace qm {

// Thrown by a reader or writer (and the source and sink under them) to end
// the work with a failure of a kind; the reader's or writer's entry point
// turns it into its result. `offset` -1 asks the entry point to fill in the
// position it has reached.
class EFormatFailure : public std::runtime_error {
 public:
  EFormatFailure(TFormatFailure failure, const std::string& detail, std::int64_t offset = -1)
      : std::runtime_error(detail), failure_(failure), offset_(offset) {}
  // Passes on the failure of a reader underneath (an archive, a picture).
  explicit EFormatFailure(const TFormatResult& result)
      : EFormatFailure(result.failure, result.detail, result.offset) {}
  TFormatFailure Failure() const { return failure_; }
  std::int64_t Offset() const { return offset_; }
  TFormatResult Result(std::int64_t reached = -1) const {
    return TFormatResult::Failed(failure_, what(), offset_ >= 0 ? offset_ : reached);
  }

 private:
  TFormatFailure failure_;
  std::int64_t offset_;
};

// Inside a catch block: the result for the exception being handled. A
// silent abort (EAbort) is a cancellation, EFormatFailure keeps its kind
// (its place, when it gives none, is `reached`), memory that ran out and
// any other standard exception are internal. EInternalError is thrown on:
// our own mistakes reach the top.
TFormatResult CurrentFailure(std::int64_t reached = -1);

// Runs a reader's work and gives its result: a format failure, memory that
// ran out or a length past the library's limit ends the reading with it.
template <class Read>
TFormatResult ReadCatchingFailures(Read&& read) {
  try {
    read();
  } catch (const EFormatFailure&) {
    return CurrentFailure();
  } catch (const std::bad_alloc&) {
    return CurrentFailure();
  } catch (const std::length_error&) {
    return CurrentFailure();
  }
  return {};
}

}  // namespace qm
