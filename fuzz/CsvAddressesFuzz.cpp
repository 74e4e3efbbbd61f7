// Feeds arbitrary bytes to the CSV address import: any file either is
// refused or gives a table whose every row builds an address in the offered
// layout and after moving its last column to the first line.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "output/addresses/CsvAddresses.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto table = qm::ReadCsvTable(bytes);
  if (!table) return 0;
  qm::TCsvChoice choice{table->columns, qm::LayoutForColumnCount(table->columns.size())};
  qm::ImportCsvAddresses(*table, choice);
  qm::MoveCsvColumn(choice, choice.columns.size() - 1, 0, 1);
  if (choice.layout.front() != '0') __builtin_trap();
  for (const qm::TEnvAddress& entry : qm::ImportCsvAddresses(*table, choice)) {
    if (entry.name.empty()) __builtin_trap();
  }
  return 0;
}
