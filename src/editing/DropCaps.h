// Drop caps: making, resizing and removing them undoably, sizing the capital
// by its glyphs against the paragraph's line pitch, keeping one through a
// replacement of its letters, and removing those an edit made invalid.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/FormatTypes.h"
#include "document/Fields.h"
#include "document/Positions.h"

namespace qm {

class TDoc;

// In a request, position and lines of kUndefined8 and a distance of
// kUndefined16 keep the present value.
struct TDropCapCommand {
  std::vector<TField*> objects;      // empty: the selected paragraphs, else the caret's
  std::optional<TDropCap> settings;  // none: remove the drop caps of the selection
  std::u16string fontName;           // empty: the paragraph's own font
};

// What sizing a capital needs of its fonts, in 1/16 pixel units.
struct TDropCapMetrics {
  std::int32_t lineHeight = 0;  // the text's line height
  std::int32_t internalLeading = 0;
  std::int32_t descent = 0;
};

// The ink of the capital's letters at a size (half-points) in 1/16 pixels:
// how far above and below the baseline the letters reach.
struct TCapInk {
  std::int32_t top = 0;
  std::int32_t below = 0;
};

struct TCapSize {
  std::int32_t halfPoints = kUndefined;  // undefined: not even the smallest fits
  std::int32_t verticalOffset = 0;       // points, lowering the capital
  std::int32_t lineSpacing = 0;          // twips, negative: exactly
};

// The largest size whose letters stay within `lines` lines of the pitch.
TCapSize FitCapital(const TDropCapMetrics& text, std::int32_t pitch, std::int32_t lines,
                    const std::function<TCapInk(std::int32_t halfPoints)>& inkAt);

void FormatDropCaps(TDoc& document, const TDropCapCommand& command);
// Removes one drop cap; its letters take the format that follows it.
void RemoveDropCap(TDoc& document, TField& dropCap);
// Removes the paragraph's drop caps that no longer qualify.
void RemoveDropCapsNoLongerValid(TDoc& document, std::int32_t paragraph);
// Around a replacement inside a drop cap: the drop cap is taken off and put
// back over the same number of letters with its format.
void SaveDropCapBeforeReplace(TDoc& document, const TDocPos& position);
void RestoreDropCapAfterReplace(TDoc& document);

void InstallDropCapWorkers();

}  // namespace qm
