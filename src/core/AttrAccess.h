// Paragraph attributes by index as signed 32-bit values, and the 9-byte
// formatting change that carries attribute switches through content buffers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/FormatTypes.h"

namespace qm {

// A growable byte buffer: content buffers, formatting changes.
using TByteBuffer = std::vector<std::uint8_t>;

// 1- and 2-byte attributes are sign-extended; one holding its undefined
// marker reads as kUndefined. The index is not checked.
std::int32_t GetAttr(const TParFormat& format, int index);
// The attribute, or the fallback while it is undefined.
inline std::int32_t GetAttrOr(const TParFormat& format, int index, std::int32_t fallback) {
  const std::int32_t value = GetAttr(format, index);
  return value == kUndefined ? fallback : value;
}
bool IsAttrUndefined(const TParFormat& format, int index);
// kUndefined writes the marker; any other value is truncated to the width.
void SetAttr(TParFormat& format, int index, std::int32_t value);
void CopyAttr(TParFormat& destination, int index, const TParFormat& source);
void ClearAttr(TParFormat& format, int index);

// Width of a paragraph attribute in bytes (1, 2 or 4).
int ParAttrWidth(int index);

// A formatting change: the word 0, a code (character slot 0..22, or an
// object code 23..29 inside paragraph content), the 32-bit value, the word 1.
// The leading 0 marks its start inside UTF-16 text (which never holds 0);
// the trailing 1 lets a stream be walked backwards.
inline constexpr std::size_t kFormatChangeSize = 9;
// A paragraph-end record: the words 29 and 30, then the 40-byte format.
inline constexpr std::size_t kParEndRecordSize = 44;

struct TFormatChange {
  std::uint8_t code;
  std::int32_t value;
};

void AddFormatChange(TByteBuffer& buffer, int code, std::int32_t value);
void InsertFormatChange(TByteBuffer& buffer, std::size_t position, int code, std::int32_t value);
// Reads the change whose first byte is at `data` (kFormatChangeSize bytes).
TFormatChange ReadFormatChange(const std::uint8_t* data);
// Appends a change for every slot that `newFormat` defines and that differs
// from `oldFormat`; with no old format, for every defined slot.
void AddFormatDiff(TByteBuffer& buffer, const TFontFormat& newFormat, const TFontFormat* oldFormat);
void AddParFormatRecord(TByteBuffer& buffer, const TParFormat& format);

}  // namespace qm
