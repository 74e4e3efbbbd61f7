/*
 * Reads and writes paragraph attributes that sit at mixed widths in a packed record, and builds
 * the byte records that carry formatting through content buffers. The attribute calls find width
 * and offset by index in one table, and GetAttr and SetAttr translate between kUndefined and the
 * marker of each narrow width. AddFormatChange and InsertFormatChange share one encoder, which
 * ReadFormatChange reverses; AddFormatDiff appends one change per differing slot. Nothing is kept
 * between calls: all data lives in the caller's formats and buffers.
 */
#include "core/AttrAccess.h"

#include <cstring>

namespace qm {
namespace {

// The record has no padding, so a wide attribute may start at an odd byte: attribute 18 takes 4
// bytes at offset 27. That is why values are moved with memcpy and not through a typed pointer.
struct AttrSlot {
  std::uint8_t width;
  std::uint8_t offset;
};

// Width and byte offset of each paragraph attribute in the packed record.
constexpr AttrSlot kParAttrSlots[kParAttrCount] = {
    {2, 0},  {2, 2},  {2, 4},  {2, 6},  {2, 8},  {1, 10}, {1, 11}, {1, 12},
    {1, 13}, {1, 14}, {1, 15}, {2, 16}, {2, 18}, {1, 20}, {1, 21}, {2, 22},
    {1, 24}, {2, 25}, {4, 27}, {1, 31}, {1, 32}, {1, 33}, {2, 34}, {4, 36},
};

const AttrSlot& SlotOf(int index) { return kParAttrSlots[index]; }

void AppendWord(TByteBuffer& buffer, std::uint16_t word) {
  buffer.push_back(static_cast<std::uint8_t>(word & 0xFF));
  buffer.push_back(static_cast<std::uint8_t>(word >> 8));
}

// Writes exactly kFormatChangeSize bytes, value low byte first: code 5 with value -2 gives 0 0 5
// FE FF FF FF 1 0.
void EncodeFormatChange(std::uint8_t* out, int code, std::int32_t value) {
  const auto bits = static_cast<std::uint32_t>(value);
  out[0] = 0;
  out[1] = 0;
  out[2] = static_cast<std::uint8_t>(code);
  for (int k = 0; k < 4; ++k) out[3 + k] = static_cast<std::uint8_t>(bits >> (8 * k));
  out[7] = 1;
  out[8] = 0;
}

}  // namespace

int ParAttrWidth(int index) { return SlotOf(index).width; }

std::int32_t GetAttr(const TParFormat& format, int index) {
  const AttrSlot& slot = SlotOf(index);
  const std::uint8_t* at = format.bytes.data() + slot.offset;
  switch (slot.width) {
    case 1: {
      const auto value = static_cast<std::int8_t>(at[0]);
      return value == kUndefined8 ? kUndefined : value;
    }
    case 2: {
      std::int16_t value;
      std::memcpy(&value, at, 2);
      return value == kUndefined16 ? kUndefined : value;
    }
    // No translation at this width: kUndefined is stored as itself.
    default: {
      std::int32_t value;
      std::memcpy(&value, at, 4);
      return value;
    }
  }
}

bool IsAttrUndefined(const TParFormat& format, int index) {
  return GetAttr(format, index) == kUndefined;
}

void SetAttr(TParFormat& format, int index, std::int32_t value) {
  const AttrSlot& slot = SlotOf(index);
  std::uint8_t* at = format.bytes.data() + slot.offset;
  switch (slot.width) {
    case 1: {
      // Truncation keeps the low byte: 300 (0x12C) is stored as 0x2C and reads back as 44.
      const auto narrow = value == kUndefined ? kUndefined8 : static_cast<std::int8_t>(value);
      std::memcpy(at, &narrow, 1);
      break;
    }
    case 2: {
      const auto narrow = value == kUndefined ? kUndefined16 : static_cast<std::int16_t>(value);
      std::memcpy(at, &narrow, 2);
      break;
    }
    default:
      std::memcpy(at, &value, 4);
  }
}

// Copies raw bytes, so an undefined attribute arrives as undefined.
void CopyAttr(TParFormat& destination, int index, const TParFormat& source) {
  const AttrSlot& slot = SlotOf(index);
  std::memcpy(destination.bytes.data() + slot.offset, source.bytes.data() + slot.offset,
              slot.width);
}

void ClearAttr(TParFormat& format, int index) { SetAttr(format, index, kUndefined); }

void AddFormatChange(TByteBuffer& buffer, int code, std::int32_t value) {
  const std::size_t at = buffer.size();
  buffer.resize(at + kFormatChangeSize);
  EncodeFormatChange(buffer.data() + at, code, value);
}

// The position must not exceed the buffer's size; the bytes from there on move up by nine.
void InsertFormatChange(TByteBuffer& buffer, std::size_t position, int code, std::int32_t value) {
  std::uint8_t change[kFormatChangeSize];
  EncodeFormatChange(change, code, value);
  buffer.insert(buffer.begin() + static_cast<std::ptrdiff_t>(position), change,
                change + kFormatChangeSize);
}

// Only the code and value are read; the marker words are not checked, so `data` must point at a
// change's first byte.
TFormatChange ReadFormatChange(const std::uint8_t* data) {
  std::uint32_t bits = 0;
  for (int k = 0; k < 4; ++k) bits |= static_cast<std::uint32_t>(data[3 + k]) << (8 * k);
  return {data[2], static_cast<std::int32_t>(bits)};
}

void AddFormatDiff(TByteBuffer& buffer, const TFontFormat& newFormat,
                   const TFontFormat* oldFormat) {
  for (int slot = 0; slot < kCharSlotCount; ++slot) {
    const std::int32_t value = newFormat[slot];
    // An undefined new slot adds nothing, even where the old format defines it, so a diff cannot
    // clear a slot.
    if (value == kUndefined) continue;
    if (oldFormat && (*oldFormat)[slot] == value) continue;
    AddFormatChange(buffer, slot, value);
  }
}

void AddParFormatRecord(TByteBuffer& buffer, const TParFormat& format) {
  AppendWord(buffer, 29);
  AppendWord(buffer, 30);
  buffer.insert(buffer.end(), format.bytes.begin(), format.bytes.end());
}

}  // namespace qm
