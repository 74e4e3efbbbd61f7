// The user's caret settings as the settings file keeps them, and their
// passage into the caret drawing.
#pragma once

#include <cstdint>

#include "core/Colors.h"
#include "core/settings/ConfigMan.h"
#include "layout/CaretShapes.h"

namespace qm {

// The four stored bytes of "CaretFlags" are the flags, the two thicknesses
// (0 automatic, else 1..20 pixels) and the indicator size (1..9).
struct TCaretRecord {
  std::uint8_t flags = kCaretNavigationFlash;
  std::int32_t insertWidth = 0;
  TColor insertColor = 0;
  std::int32_t overwriteWidth = 5;
  TColor overwriteColor = 0x0000FF;
  std::int32_t indicatorSize = 1;
  TColor indicatorColor = 0x00FF00;
  friend bool operator==(const TCaretRecord&, const TCaretRecord&) = default;
};

inline constexpr std::int32_t kMaxCaretWidth = 20;
inline constexpr std::int32_t kMinIndicatorSize = 1;
inline constexpr std::int32_t kMaxIndicatorSize = 9;

TCaretRecord ReadCaretRecord(const TEditOptions& editing);
void WriteCaretRecord(const TCaretRecord& record, TEditOptions& editing);

// A caret drawn in white inverts the paper like the default one, so white
// is kept as the default colour 0.
TColor StoredCaretColor(TColor chosen);

// The drawing's options follow the record; the italic-caret switch stays.
void ApplyCaretRecord(const TCaretRecord& record, TCaretOptions& options);

}  // namespace qm
