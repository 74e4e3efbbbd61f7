// The DOCX reader's entry point: one reading, its failures caught.
#include "formats/docx/DocxReader.h"

#include <new>
#include <stdexcept>

#include "core/Errors.h"
#include "document/Document.h"
#include "formats/docx/DocxReaderImpl.h"
#include "formats/Open.h"

namespace qm {

TFormatResult ReadDOCX(TDocOpeningContext& context) {
  return ReadCatchingFailures([&context] { TDocxReader(context).Read(); });
}

void InstallDocxReader() { SetFormatReader(kFormatDOCX, ReadDOCX); }

}  // namespace qm
