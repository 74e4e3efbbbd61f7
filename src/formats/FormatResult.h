// What every reader and writer of a file format reports: done, or the kind
// of failure and where in the file it was found. The open and save routines
// turn the kind into the user's message; readers show none of their own.
#pragma once

#include <cstdint>
#include <new>
#include <stdexcept>
#include <string>

namespace qm {

enum class TFormatFailure : std::uint8_t {
  kDone,
  kDamaged,             // the bytes break the format's rules or the reader's limits
  kUnsupportedVersion,  // a version of the format this program does not read
  kUnsupportedFormat,   // a kind of file (a picture, a spreadsheet) that is no document we read
  kEncrypted,           // encrypted in a way this program cannot open
  kInputOutput,         // the file could not be read or written
  kInternal,            // our own mistake, or memory ran out
  kCancelled,           // the user cancelled (a password, a dialog): no message
  kTooLarge,            // more paragraphs, rows or pictures than the caps in Limits.h allow
};

struct [[nodiscard]] TFormatResult {
  TFormatFailure failure = TFormatFailure::kDone;
  // What was wrong, in English for the message's detail and for logs ("RTF
  // groups nested too deeply", "Word for Windows 2.0"); may be empty.
  std::string detail;
  // The byte of the file where it was found; -1 when not known.
  std::int64_t offset = -1;

  bool Ok() const { return failure == TFormatFailure::kDone; }
  explicit operator bool() const { return Ok(); }

  static TFormatResult Done() { return {}; }
  static TFormatResult Failed(TFormatFailure failure, std::string detail = {},
                              std::int64_t offset = -1) {
    return {failure, std::move(detail), offset};
  }
};

// Thrown by a reader or writer (and the source and sink under them) to end
// the work with a failure of a kind; the reader's or writer's entry point
// turns it into its result. `offset` -1 asks the entry point to fill in the
// position it has reached.
class EFormatFailure : public std::runtime_error {
 public:
  EFormatFailure(TFormatFailure failure, const std::string& detail, std::int64_t offset = -1)
      : std::runtime_error(detail), failure_(failure), offset_(offset) {}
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
