// Feeds arbitrary bytes to the data-plugin lister, two levels deep: every
// listed element must lie inside the file.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/containers/DataPlugin.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  qm::TDataPlugin plugin;
  if (!plugin.OpenMemory(bytes, qm::kSoundSchemeSignature)) return 0;
  for (const qm::TDPElement& element : plugin.Elements().Elements()) {
    if (element.dataStart < 4 || element.dataEnd > plugin.Size() ||
        element.dataStart > element.dataEnd) {
      __builtin_trap();
    }
    qm::TDPElementList inner;
    if (inner.List(plugin, element.dataStart, element.dataEnd)) (void)inner.ReadString("WAVE");
  }
  return 0;
}
