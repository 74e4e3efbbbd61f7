// Table rows: construction from another row.
#include "document/TableRows.h"

namespace qm {

std::unique_ptr<TTableRow> NewTableRowFrom(const TTableRow& source) {
  auto row = std::make_unique<TTableRow>();
  row->format = source.format;
  return row;
}

}  // namespace qm
