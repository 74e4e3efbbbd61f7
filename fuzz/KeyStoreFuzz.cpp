// Feeds arbitrary bytes to the key store's reader: whatever it loads must
// write out as text that loads back to the same store.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/base/KeyStore.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string once = qm::platform::TKeyStore::Parse(bytes).Serialize();
  if (qm::platform::TKeyStore::Parse(once).Serialize() != once) __builtin_trap();
  return 0;
}
