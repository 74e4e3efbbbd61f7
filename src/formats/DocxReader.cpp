// The DOCX reader's entry point: one reading, its failures caught.
#include "formats/DocxReader.h"

#include <new>
#include <stdexcept>

#include "core/Errors.h"
#include "document/Document.h"
#include "formats/DocxReaderImpl.h"
#include "formats/Open.h"

namespace qm {

// Runs one TDocxReader over the opening context and turns its exceptions into a result.
// CurrentFailure is called inside each handler, while the exception is still current. Exceptions
// of other types pass through to the caller.
TFormatResult ReadDOCX(TDocOpeningContext& context) {
  TFormatResult result;
  try {
    TDocxReader reader(context);
    reader.Read();
  } catch (const EFormatFailure&) {
    result = CurrentFailure();
  } catch (const std::bad_alloc&) {
    result = CurrentFailure();
  } catch (const std::length_error&) {
    result = CurrentFailure();
  }
  return result;
}

void InstallDocxReader() { SetFormatReader(kFormatDOCX, ReadDOCX); }

}  // namespace qm
