// The result of a reader or writer that ended by an exception.
#include "formats/FormatResult.h"

#include <new>

#include "core/Errors.h"

namespace qm {

TFormatResult CurrentFailure(std::int64_t reached) {
  try {
    // Rethrows the exception in flight, so the handlers below can sort it by type. Outside a catch
    // block this would terminate the program. The specific handlers must precede std::exception,
    // from which EFormatFailure, bad_alloc and length_error all derive.
    throw;
  } catch (const EInternalError&) {
    throw;
  } catch (const EAbort&) {
    return TFormatResult::Failed(TFormatFailure::kCancelled);
  } catch (const EFormatFailure& failure) {
    return failure.Result(reached);
  } catch (const std::bad_alloc&) {
    return TFormatResult::Failed(TFormatFailure::kInternal, "out of memory", reached);
  } catch (const std::length_error&) {
    return TFormatResult::Failed(TFormatFailure::kInternal, "out of memory", reached);
  } catch (const std::exception& error) {
    return TFormatResult::Failed(TFormatFailure::kInternal, error.what(), reached);
  }
}

}  // namespace qm
