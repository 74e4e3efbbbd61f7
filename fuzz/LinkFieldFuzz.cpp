// Feeds arbitrary text as a HYPERLINK field code: the code is parsed and its
// address classified, and an address that would open without asking must be
// a web or mail address the opener gets with its scheme.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/ShellHelpers.h"
#include "document/FieldCodes.h"

namespace {

bool HasAllowedScheme(std::u16string_view url) {
  const std::size_t colon = url.find(u':');
  if (colon == std::u16string_view::npos) return false;
  std::u16string scheme;
  for (char16_t c : url.substr(0, colon)) {
    scheme += (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c;
  }
  return scheme == u"http" || scheme == u"https" || scheme == u"ftp" || scheme == u"mailto";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::u16string code;
  for (std::size_t i = 0; i + 1 < size; i += 2) {
    code += static_cast<char16_t>(data[i] | (data[i + 1] << 8));
  }
  const qm::THyperlinkParts parts = qm::ParseHyperlinkField(u"HYPERLINK " + code);
  for (const std::u16string& address : {parts.address, code}) {
    const qm::TLinkTarget target = qm::ClassifyLink(address, u"/home/user/docs");
    if (target.action == qm::TLinkAction::kOpenAtOnce && !HasAllowedScheme(target.resolved)) {
      __builtin_trap();
    }
    if (target.action == qm::TLinkAction::kNothing && !target.resolved.empty()) __builtin_trap();
  }
  return 0;
}
