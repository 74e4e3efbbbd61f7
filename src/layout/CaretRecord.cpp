/*
 * Turns the stored caret bytes and colours into a bounded record and back, and copies a record
 * into the options used for drawing. The limits are applied on reading: widths above 20 become 20,
 * the indicator size is held to 1..9 and colours are cut to 24 bits. Writing and applying take the
 * record's values as they stand.
 */
#include "layout/CaretRecord.h"

#include <algorithm>

namespace qm {

TCaretRecord ReadCaretRecord(const TEditOptions& editing) {
  const TOptionBytes& bytes = editing.caretFlags;
  TCaretRecord record;
  record.flags = bytes[0];
  record.insertWidth = std::min<std::int32_t>(bytes[1], kMaxCaretWidth);
  record.overwriteWidth = std::min<std::int32_t>(bytes[2], kMaxCaretWidth);
  record.indicatorSize = std::clamp<std::int32_t>(bytes[3], kMinIndicatorSize, kMaxIndicatorSize);
  record.insertColor = static_cast<TColor>(editing.caretColor) & 0xFFFFFF;
  record.overwriteColor = static_cast<TColor>(editing.overtypeCaretColor) & 0xFFFFFF;
  record.indicatorColor = static_cast<TColor>(editing.indicatorCaretColor) & 0xFFFFFF;
  return record;
}

void WriteCaretRecord(const TCaretRecord& record, TEditOptions& editing) {
  // The casts keep the low 8 bits, so a width outside 0..255 would come back as another number;
  // what ReadCaretRecord returns fits.
  editing.caretFlags = {record.flags, static_cast<std::uint8_t>(record.insertWidth),
                        static_cast<std::uint8_t>(record.overwriteWidth),
                        static_cast<std::uint8_t>(record.indicatorSize)};
  editing.caretColor = static_cast<std::int32_t>(record.insertColor);
  editing.overtypeCaretColor = static_cast<std::int32_t>(record.overwriteColor);
  editing.indicatorCaretColor = static_cast<std::int32_t>(record.indicatorColor);
}

TColor StoredCaretColor(TColor chosen) { return chosen == 0xFFFFFF ? 0 : chosen; }

void ApplyCaretRecord(const TCaretRecord& record, TCaretOptions& options) {
  options.flags = record.flags;
  options.insertWidth = record.insertWidth;
  options.insertColor = record.insertColor;
  options.overwriteWidth = record.overwriteWidth;
  options.overwriteColor = record.overwriteColor;
  options.indicatorSize = record.indicatorSize;
  options.indicatorColor = record.indicatorColor;
}

}  // namespace qm
