#include "layout/BidiOrder.h"

#include <unicode/ubidi.h>
#include <unicode/uchar.h>

#include <memory>
#include <string>

namespace qm {
namespace {

// Below the Hebrew block nothing is right to left, and no character there
// is an explicit embedding: most lines end the scan at once.
constexpr char16_t kFirstRightToLeft = 0x0590;
constexpr char16_t kObjectReplacement = 0xFFFC;

bool TurnsRightToLeft(char16_t c) {
  if (c < kFirstRightToLeft) return false;
  switch (u_charDirection(c)) {
    case U_RIGHT_TO_LEFT:
    case U_RIGHT_TO_LEFT_ARABIC:
    case U_ARABIC_NUMBER:
    case U_RIGHT_TO_LEFT_EMBEDDING:
    case U_RIGHT_TO_LEFT_OVERRIDE:
    case U_RIGHT_TO_LEFT_ISOLATE:
      return true;
    default:
      return false;
  }
}

// Supplementary right-to-left scripts come as surrogate pairs, which the
// scan above does not classify: a high surrogate sends the line to ICU.
bool MayTurnRightToLeft(std::u16string_view text) {
  for (const char16_t c : text) {
    if (TurnsRightToLeft(c) || (c >= 0xD800 && c <= 0xDBFF)) return true;
  }
  return false;
}

struct TBidiCloser {
  void operator()(UBiDi* bidi) const { ubidi_close(bidi); }
};

}  // namespace

bool StartsRightToLeft(std::u16string_view paragraph) {
  // A strong left-to-right letter before the Hebrew block settles it; most
  // paragraphs start with one, and the full scan below costs the paragraph.
  for (const char16_t c : paragraph) {
    if (c >= kFirstRightToLeft) break;
    if (u_charDirection(c) == U_LEFT_TO_RIGHT) return false;
  }
  if (!MayTurnRightToLeft(paragraph)) return false;
  return ubidi_getBaseDirection(paragraph.data(), static_cast<int32_t>(paragraph.size())) ==
         UBIDI_RTL;
}

TVisualLine VisualOrder(std::u16string_view text, std::span<const std::int32_t> bounds,
                        bool rightToLeftBase) {
  TVisualLine out;
  const auto length = static_cast<std::int32_t>(text.size());
  if (length == 0 || bounds.size() != text.size() + 1) return out;
  if (!rightToLeftBase && !MayTurnRightToLeft(text)) return out;

  // The stream's special characters are control codes, some of which ICU
  // takes for paragraph separators (a picture is 10): each stands for an
  // object, as U+FFFC does. Tabs keep their own class.
  std::u16string units(text);
  for (char16_t& c : units) {
    if (c < 0x20 && c != u'\t') c = kObjectReplacement;
  }
  UErrorCode status = U_ZERO_ERROR;
  const std::unique_ptr<UBiDi, TBidiCloser> bidi(ubidi_openSized(length, 0, &status));
  ubidi_setPara(bidi.get(), units.data(), length, rightToLeftBase ? 1 : 0, nullptr, &status);
  std::vector<std::int32_t> logicalAt(static_cast<std::size_t>(length));
  ubidi_getVisualMap(bidi.get(), logicalAt.data(), &status);
  if (U_FAILURE(status)) return out;

  out.left.resize(text.size());
  out.mirrored.resize(text.size());
  std::int32_t x = bounds.front();
  for (const std::int32_t k : logicalAt) {
    if (k < 0 || k >= length) continue;  // only inserted marks map outside
    const auto i = static_cast<std::size_t>(k);
    out.left[i] = x;
    x += bounds[i + 1] - bounds[i];
    out.mirrored[i] = (ubidi_getLevelAt(bidi.get(), k) & 1) != 0 && u_isMirrored(units[i]);
  }
  return out;
}

}  // namespace qm
