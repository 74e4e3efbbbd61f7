// Sections: defaults, copying of settings and the queries on their bounds.
#include "document/Sections.h"

#include "core/Errors.h"

namespace qm {
namespace {

void CheckSlot(int slot) {
  Check(slot >= 0 && slot < kHeaderFooterSlots, "header or footer slot out of range");
}

}  // namespace

TSection::TSection(TDoc* owner) : TRefTarget(kRefKind), document(owner) {}

TField* TSection::HeaderFooter(int slot) const {
  CheckSlot(slot);
  return headersFooters[static_cast<std::size_t>(slot)];
}

void TSection::SetHeaderFooter(int slot, TField* field) {
  CheckSlot(slot);
  headersFooters[static_cast<std::size_t>(slot)] = field;
}

void TSection::SetDefaults() {
  format = TSectFormat{};
  SetDefaultPageSetup(pageSetup);
  pageNumberFormat = kNumberKindDecimal;
  pageNumberStart = kContinuePageNumbers;
  footnoteOptions = kDefaultFootnoteOptions;
  endnoteOptions = kDefaultEndnoteOptions;
}

void TSection::Assign(const TSection& source) {
  format = source.format;
  pageSetup = source.pageSetup;
  pageNumberFormat = source.pageNumberFormat;
  pageNumberStart = source.pageNumberStart;
  footnoteOptions = source.footnoteOptions;
  endnoteOptions = source.endnoteOptions;
}

TColumn TSection::ColumnExtent(int column, const TSectionHost& host) const {
  return GetColumnExtent(format, host.PageSetupOfPar(firstPar), column);
}

bool TSection::EndsBefore(const TDocRange& range, const TSectionHost& host) const {
  const std::int32_t last = host.IsSelectionCopy() ? lastPar - 1 : lastPar;
  if (range.end.paragraph > last) return true;
  return range.end.paragraph == last && range.end.offset == host.ParLength(last);
}

}  // namespace qm
