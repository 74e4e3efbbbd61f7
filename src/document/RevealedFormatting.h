// What the Reveal Formatting panel and the similar-formatting commands know
// of the formatting in a fragment: every value found, attribute by
// attribute, with the ranges where it occurs.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "core/FormatTypes.h"
#include "document/Positions.h"

namespace qm {

class TField;
class TShape;

// (kind, value) pairs in the order first found, each with the ranges that
// carry it. Paragraph pairs have a second key: the left indent goes with
// the paragraph's first-line indent, the line spacing with its kind.
class TRevealedFormatting {
 public:
  struct TPair {
    int kind = 0;
    std::int32_t value = 0;
    std::int32_t secondKey = 0;
    TCompoundFragment where;
    std::int32_t lastStyle = 0;  // the paragraph style of the last range
  };

  std::vector<TPair> pairs;

  const TPair* Find(int kind, std::int32_t value, std::int32_t secondKey = 0) const {
    for (const TPair& pair : pairs)
      if (pair.kind == kind && pair.value == value && pair.secondKey == secondKey) return &pair;
    return nullptr;
  }
};

enum TRevealRecord : int { kRevealChars = 0, kRevealPars = 1, kRevealSpecials = 2 };

// The kind a horizontal-line picture is recorded under among the special
// characters and objects.
inline constexpr int kRevealHorizontalLine = 1000;

struct TFormattingReveal {
  std::array<TRevealedFormatting, 3> records;
  // The fragment the records describe; `valid` is false until one is.
  TCompoundFragment fragment;
  bool valid = false;
  std::vector<TDocRange> tables;
  std::vector<TField*> objects;
  std::vector<TShape*> shapes;
  // Page and note references and in-document links whose bookmark is gone.
  std::vector<TField*> brokenReferences;
  // The values that cover the whole fragment; the rest stay undefined.
  TFontFormat commonChars{};
  TParFormat commonPars{};
};

}  // namespace qm
