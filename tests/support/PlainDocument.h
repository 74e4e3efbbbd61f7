// A long plain document made from a fixed seed, for the pagination tests
// and benchmarks: paragraphs of words in 12-point Liberation Serif on the
// default page (Letter, one-inch margins), without hyphenation. The same
// seed gives the same text on every machine.
#pragma once

#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>

#include "core/Fonts.h"
#include "core/Formats.h"
#include "document/ContentStream.h"
#include "document/Document.h"
#include "document/Paragraph.h"

namespace qm::testing {

// About 400 pages.
inline constexpr int kPlainDocumentParagraphs = 3860;

// Fills an empty document (its one empty paragraph included).
inline void FillPlainDocument(TDoc& document, int paragraphs = kPlainDocumentParagraphs) {
  static constexpr std::u16string_view kWords[] = {
      u"the",    u"pages",   u"of",    u"a",      u"long",   u"document", u"break",
      u"where",  u"lines",   u"end",   u"and",    u"every",  u"word",     u"is",
      u"placed", u"exactly", u"again", u"layout", u"serif",  u"margin",   u"inch",
      u"letter", u"quickly", u"it",    u"when",   u"typing", u"changes",  u"nothing"};
  std::uint32_t seed = 20240611;
  const auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) & 0x7FFF;
  };
  document.Hyphenation.AutoHyphenate = false;
  const TFontRef serif = FindOrAddFont(u"Liberation Serif").ref;
  for (int p = 0; p < paragraphs; ++p) {
    TPar& par = p == 0 ? document.Par(0) : document.AppendPar();
    par.AppendTag(kCharFont, serif);
    par.AppendTag(kCharSize, 24);
    const int words = 15 + static_cast<int>(next() % 110);
    for (int w = 0; w < words; ++w) {
      par.AppendText(kWords[next() % std::size(kWords)]);
      par.AppendText(w + 1 < words ? u" " : u".");
    }
    par.AppendTag(kTagSpecialChar, kSpecialParMark);
  }
}

}  // namespace qm::testing
