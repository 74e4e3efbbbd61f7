// The DOCX reader's entry point: one reading, its failures caught.
#include "formats/DocxReader.h"

#include <new>
#include <stdexcept>

#include "core/Errors.h"
#include "document/Document.h"
#include "formats/DocxReaderImpl.h"
#include "formats/Open.h"

namespace qm {

bool ReadDOCX(TDocOpeningContext& context) {
  try {
    TDocxReader reader(context);
    reader.Read();
    return true;
  } catch (const EDocxFailure&) {
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  return false;
}

void InstallDocxReader() {
  SetFormatReader(kFormatDOCX, [](TDocOpeningContext& context) { return ReadDOCX(context); });
}

}  // namespace qm
