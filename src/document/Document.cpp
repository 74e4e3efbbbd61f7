#include "document/Document.h"

#include "core/Errors.h"
#include "document/Paragraph.h"

namespace qm {
namespace {

std::int32_t NextSerialNumber() {
  static std::int32_t last = 0;
  return ++last;
}

}  // namespace

TDoc::TDoc() : serialNumber_(NextSerialNumber()) {}

TDoc::~TDoc() = default;

TPar& TDoc::Par(std::int32_t index) const {
  Check(index >= 0 && index < ParCount(), "paragraph index out of range");
  return *Pars[static_cast<std::size_t>(index)];
}

TPar& TDoc::AppendPar() {
  Pars.push_back(std::make_unique<TPar>(this));
  Pars.back()->cachedIndex = ParCount() - 1;
  return *Pars.back();
}

}  // namespace qm
