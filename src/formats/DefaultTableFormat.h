// The default table format: the row formats of the first table of
// "Default Table.rtf" in the user data folder, which new tables copy.
#pragma once

#include <string>
#include <vector>

#include "core/FormatTypes.h"
#include "document/TableRows.h"

namespace qm {

// The formats of one cell's first paragraph and first character.
struct TDefaultCellFormats {
  TParFormat paragraph{};
  TFontFormat characters{};
};

// The row formats of the first table of the document in the file, in
// order; empty when the file is missing, cannot be read or holds no table
// (nothing is reported: the callers then take the built-in row format).
// With `cells`, each cell's formats are appended to it row by row, and the
// cell record's first scratch slot holds the index of its entry.
std::vector<TRowFormat> LoadDefaultTableFormat(const std::u16string& fileName,
                                               std::vector<TDefaultCellFormats>* cells);
// The same for "Default Table.rtf" in the user data folder.
std::vector<TRowFormat> LoadDefaultTableFormat(std::vector<TDefaultCellFormats>* cells);

}  // namespace qm
