// Feeds arbitrary bytes to the address book reader: any file loads, and the
// book written back reads again as the same entries.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "output/addresses/AddressBook.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const qm::TAddressList entries = qm::ReadAddressBook(bytes);
  if (qm::ReadAddressBook(qm::AddressBookBytes(entries)) != entries) __builtin_trap();
  return 0;
}
