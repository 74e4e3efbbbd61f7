// The content stream of a paragraph: UTF-16 text units interleaved with
// 9-byte tags (attribute switches, one-position objects, range-object marks).
// The walker reads it item by item; it stops at a truncated item instead of
// reading past the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "core/AttrAccess.h"

namespace qm {

// Tag codes 0..22 switch the character slot of that number.
enum TTagCode : std::uint8_t {
  kTagSpecialChar = 23,  // value: the special character code
  kTagSectionBreak = 24,  // value: the TSection that ends here
  kTagCellEnd = 25,
  kTagRowEnd = 26,    // value: the row's TTableRow
  kTagShape = 27,     // value: an inline TShape
  kTagFieldStart = 28,  // value: the TField; zero width
  kTagFieldEnd = 29,
};

// Values of a special-character tag.
enum TSpecialChar : std::int32_t {
  kSpecialParMark = 2,
  kSpecialColumnBreak = 6,
  kSpecialLineBreak = 7,
  kSpecialPageBreak = 8,
  kSpecialTab = 9,
  kSpecialNoBreakSpace = 11,
  kSpecialNoBreakHyphen = 12,
  kSpecialOptionalHyphen = 15,
  kSpecialNoteRefMark = 16,
};

// How one-position objects read in the plain text of a paragraph (a special
// character reads as its own code).
inline constexpr char16_t kTextSectionBreak = 3;
inline constexpr char16_t kTextCellEnd = 4;
inline constexpr char16_t kTextRowEnd = 5;
inline constexpr char16_t kTextPicture = 10;

constexpr bool IsAttrCode(int code) { return code >= 0 && code <= 22; }
constexpr bool IsObjectCode(int code) { return code >= kTagSpecialChar && code <= kTagShape; }
constexpr bool IsFieldMarkCode(int code) { return code == kTagFieldStart || code == kTagFieldEnd; }

struct TStreamItem {
  std::size_t offset = 0;  // byte offset of the item
  bool isTag = false;
  std::uint8_t code = 0;    // tags
  std::int32_t value = 0;   // tags; a special character's code alone
  char16_t unit = 0;        // text units
  // Special characters: the second byte of the stored value, where the line
  // breaker notes how it resolved a tab (alignment in the low half, leader
  // in the high half). Kept apart so that the code reads the same whether
  // the paragraph was laid out or not.
  std::uint8_t layoutNote = 0;

  std::size_t Size() const { return isTag ? kFormatChangeSize : 2; }
  std::size_t End() const { return offset + Size(); }
  bool IsCharacter() const { return !isTag || IsObjectCode(code); }
};

// The plain-text unit of a character item (text unit or object tag).
char16_t PlainTextUnit(const TStreamItem& item);

inline bool IsTagAt(const std::uint8_t* data, std::size_t size, std::size_t offset) {
  return offset + 1 < size && data[offset] == 0 && data[offset + 1] == 0;
}

class TContentWalker {
 public:
  TContentWalker(const TByteBuffer& content, std::size_t start = 0)
      : data_(content.data()), size_(content.size()), offset_(start) {}

  // Reads the item at the current offset and moves past it; false at the end
  // (or at a truncated item).
  bool Next(TStreamItem& item) {
    item.offset = offset_;
    if (IsTagAt(data_, size_, offset_)) {
      if (offset_ + kFormatChangeSize > size_) return false;
      const TFormatChange change = ReadFormatChange(data_ + offset_);
      item.isTag = true;
      item.code = change.code;
      item.value = change.value;
      item.layoutNote = 0;
      if (change.code == kTagSpecialChar) {
        item.layoutNote = static_cast<std::uint8_t>((change.value >> 8) & 0xFF);
        item.value = change.value & 0xFF;
      }
      offset_ += kFormatChangeSize;
      return true;
    }
    if (offset_ + 2 > size_) return false;
    item.isTag = false;
    std::memcpy(&item.unit, data_ + offset_, 2);
    offset_ += 2;
    return true;
  }

  std::size_t Offset() const { return offset_; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t offset_;
};

// Appends UTF-16 text units (none of them 0) to a content buffer.
void AppendTextUnits(TByteBuffer& content, std::u16string_view text);

}  // namespace qm
