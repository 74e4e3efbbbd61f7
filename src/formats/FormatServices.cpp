// The hooks of opening and saving, and the encoding the system's locale implies.
#include "formats/FormatServices.h"

#include <utility>

#include "core/ProgramState.h"
#include "core/text/CodePages.h"
#include "platform/base/Locale.h"

namespace qm {
namespace {

TFormatServices& Services() { return ProgramState().Part<TFormatServices>(); }

}  // namespace

const TFormatServices& FormatServices() { return Services(); }

void SetFormatServices(TFormatServices services) { Services() = std::move(services); }

TFormatSettings CurrentFormatSettings() {
  const auto& source = Services().settings;
  if (source) return source();
  TFormatSettings settings;
  settings.defaultTextEncoding = SystemTextEncoding();
  return settings;
}

std::int32_t SystemTextEncoding() {
  // Encodings 4..11 are the code pages 1250..1257.
  return AnsiCodePageOfLanguage(platform::UserDefaultLanguage()) - 1246;
}

}  // namespace qm
