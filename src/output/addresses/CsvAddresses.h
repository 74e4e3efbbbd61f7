// Addresses imported from a CSV export of a mail program's contacts: the
// file's columns, the columns the user chose and the lines they go on (the
// layout, one digit 0..5 per chosen column), and the addresses built from the
// rows.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "output/addresses/AddressBook.h"

namespace qm {

inline constexpr int kCsvLayoutLines = 6;

struct TCsvTable {
  std::vector<std::u16string> columns;
  std::vector<std::vector<std::u16string>> rows;
};

// The table of a CSV file's bytes (UTF-8 with the byte-order mark or when
// valid, else Windows-1252). Fields split at "," and ";"; a field that opens
// with a double quote runs to its closing quote, keeping separators and line
// breaks, "" standing for a quote. Empty lines are dropped. Nothing when the
// file has no row under its header or fewer than two columns.
std::optional<TCsvTable> ReadCsvTable(std::string_view bytes);

struct TCsvChoice {
  std::vector<std::u16string> columns;  // in arrangement order
  std::string layout;                   // one digit per column, never decreasing
  bool operator==(const TCsvChoice&) const = default;
};

// The choice offered first: the remembered one (names as CR LF lines) when
// the file has all its columns, else the English or French contact export's
// address columns, else nothing.
TCsvChoice StartingCsvChoice(const TCsvTable& table, std::u16string_view rememberedNames,
                             std::string_view rememberedLayout);
// The layout after the user ticked or unticked columns: the first on line 0,
// two columns a line after it, the last one line below the one before.
std::string LayoutForColumnCount(std::size_t count);
// Moves chosen column `from` onto `line` at `position` (the number of that
// line's columns before it) and brings the first line back to line 0.
void MoveCsvColumn(TCsvChoice& choice, std::size_t from, int line, std::size_t position);

// One row's address text: each chosen column on its line, columns of a line
// apart by a blank, empty lines dropped, lines joined by CR LF.
std::u16string BuildCsvAddress(const TCsvTable& table, const TCsvChoice& choice,
                               std::size_t row);
// The rows imported: with more than three columns chosen, the rows where a
// column other than the first has a value or the first is empty (all rows
// when none is such).
std::vector<std::size_t> ImportedCsvRows(const TCsvTable& table, const TCsvChoice& choice);
// The addresses of the imported rows, each named after its first line or
// "Address %d" with its row number from 1.
TAddressList ImportCsvAddresses(const TCsvTable& table, const TCsvChoice& choice);

}  // namespace qm
