// What every reader of outside bytes reports (a document, a ZIP archive, a
// picture): done, or the kind of failure, its cause and where in the bytes
// it was found. The open and save routines turn the kind into the user's
// message; readers show none of their own. TReadResult<T> carries the value
// read or that failure, so callers pass a failure on with its cause instead
// of reading a flag, an empty list or a sentinel.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "core/Errors.h"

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

// The value read, or the failure that kept it from being read.
template <class T>
class [[nodiscard]] TReadResult {
 public:
  TReadResult(T value) : value_(std::move(value)) {}
  // A failure; passing a result that is done is our own mistake.
  TReadResult(TFormatResult failure) : failure_(std::move(failure)) {
    if (failure_.Ok()) throw EInternalError("a read result without value or failure");
  }
  static TReadResult Failed(TFormatFailure failure, std::string detail,
                            std::int64_t offset = -1) {
    return TFormatResult::Failed(failure, std::move(detail), offset);
  }

  bool Ok() const { return value_.has_value(); }
  explicit operator bool() const { return Ok(); }
  // What went wrong; done when the value is there.
  const TFormatResult& Failure() const { return failure_; }

  T& operator*() & { return *value_; }
  const T& operator*() const& { return *value_; }
  T&& operator*() && { return std::move(*value_); }
  T* operator->() { return &*value_; }
  const T* operator->() const { return &*value_; }

 private:
  std::optional<T> value_;
  TFormatResult failure_;
};

}  // namespace qm
