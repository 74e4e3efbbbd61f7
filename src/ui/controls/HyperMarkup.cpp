/*
 * Builds markup by setting decimal numbers and text between single code units. The link builders
 * copy their text unchanged, so plain outside text has to pass through MarkupSafeText before it is
 * handed to them.
 */
#include "ui/controls/HyperMarkup.h"

#include "core/text/Unicode.h"

namespace qm {

namespace {

std::u16string DecimalOf(std::int64_t value) { return Utf8ToUtf16(std::to_string(value)); }

}  // namespace

std::u16string MarkupSafeText(std::u16string_view text) {
  std::u16string safe(text);
  for (char16_t& c : safe) {
    // Zero is outside the range and stays. Each code is replaced one for one, so the length and
    // all indices into the text still hold.
    if (c >= 1 && c <= hb::kLastCode) c = u' ';
  }
  return safe;
}

// Built by concatenation rather than through a format string, so that a "%"
// in the text stays text.
std::u16string MakeLinkMarkup(std::int32_t id, std::u16string_view text) {
  std::u16string markup;
  markup += hb::kLink;
  markup += hb::kIdOpen;
  markup += DecimalOf(id);
  markup += hb::kIdClose;
  markup += text;
  markup += hb::kLink;
  return markup;
}

std::u16string MakeLinkMarkupPair(std::int32_t id, std::int32_t subId, std::u16string_view text) {
  std::u16string markup;
  markup += hb::kLink;
  markup += hb::kIdOpen;
  markup += DecimalOf(id);
  // Ids 7 and 12 become "7:12" between codes 2 and 3.
  markup += u':';
  markup += DecimalOf(subId);
  markup += hb::kIdClose;
  markup += text;
  markup += hb::kLink;
  return markup;
}

std::u16string MarkupNumber(char16_t code, std::int64_t value) {
  std::u16string markup;
  markup += code;
  markup += DecimalOf(value);
  markup += code;
  return markup;
}

}  // namespace qm
