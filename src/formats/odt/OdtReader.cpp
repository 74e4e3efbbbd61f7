// The OpenDocument text reader's entry point: one reading, its failures
// caught; a package damaged after its body began keeps what was read.
#include "formats/odt/OdtReader.h"

#include <new>
#include <stdexcept>

#include "document/Document.h"
#include "document/Sections.h"
#include "formats/odt/OdtReaderImpl.h"
#include "formats/Open.h"

namespace qm {

TOdtReader::TOdtReader(TDocOpeningContext& context) : ctx_(context), doc_(context.document) {
  SetDefaultCharFormatWithFont(modelDefault_);
}

TOdtReader::~TOdtReader() = default;

void TOdtReader::Read() {
  OpenPackage();
  ReadSettings();
  ReadStyles();
  try {
    WalkBody();
  } catch (const EFormatFailure& failure) {
    // What was read stays; the open routine tells the user it is incomplete.
    incomplete_ = failure.Result();
  }
  ReadMeta();
  ctx_.CloseOpenFields();
  DropTrailingSection();
  LinkTocEntries();
  if (chapterFieldMet_) RetargetChapterFields();
  for (const auto& section : doc_.Sections) ClampPageSetup(section->pageSetup);
}

TFormatResult ReadODT(TDocOpeningContext& context) {
  return ReadCatchingFailures([&context] {
    TOdtReader reader(context);
    reader.Read();
    context.options.partialRead = reader.Incomplete();
  });
}

void InstallOdtReader() { SetFormatReader(kFormatODT, ReadODT); }

}  // namespace qm
