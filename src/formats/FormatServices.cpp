// The hooks of opening and saving, and the encoding the system's locale implies.
#include "formats/FormatServices.h"

#include <utility>

#include "platform/base/Locale.h"

namespace qm {
namespace {

TFormatServices& Services() {
  static TFormatServices services;
  return services;
}

// The primary languages whose texts Windows keeps in one of the code pages
// 1250..1257, with that code page's encoding.
struct TLanguageCodePage {
  platform::LangId primaryLanguage;
  std::int32_t encoding;
};
constexpr TLanguageCodePage kLanguageCodePages[] = {
    {0x05, 4},  {0x0E, 4},  {0x15, 4},  {0x18, 4},  {0x1A, 4}, {0x1B, 4},  {0x1C, 4},
    {0x24, 4},  {0x02, 5},  {0x19, 5},  {0x22, 5},  {0x23, 5}, {0x2F, 5},  {0x3F, 5},
    {0x08, 7},  {0x1F, 8},  {0x2C, 8},  {0x43, 8},  {0x0D, 9}, {0x01, 10}, {0x20, 10},
    {0x29, 10}, {0x25, 11}, {0x26, 11}, {0x27, 11},
};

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
  const platform::LangId primary = platform::PrimaryLanguage(platform::UserDefaultLanguage());
  for (const TLanguageCodePage& entry : kLanguageCodePages) {
    if (entry.primaryLanguage == primary) return entry.encoding;
  }
  return kEncoding1252;
}

}  // namespace qm
