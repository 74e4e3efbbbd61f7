/*
 * Maps walked stream items to plain-text units, and appends text in the native byte order the
 * walker reads back.
 */
#include "document/ContentStream.h"

#include <string_view>

namespace qm {

char16_t PlainTextUnit(const TStreamItem& item) {
  if (!item.isTag) return item.unit;
  switch (item.code) {
    case kTagSpecialChar:
      return static_cast<char16_t>(item.value & 0xFF);
    case kTagSectionBreak:
      return kTextSectionBreak;
    case kTagCellEnd:
      return kTextCellEnd;
    case kTagRowEnd:
      return kTextRowEnd;
    case kTagShape:
      return kTextPicture;
    default:
      // Attribute switches and field marks occupy no text position; 0 is free to say so, as two
      // zero bytes start a tag.
      return 0;
  }
}

void AppendTextUnits(TByteBuffer& content, std::u16string_view text) {
  if (text.empty()) return;
  const std::size_t at = content.size();
  content.resize(at + text.size() * 2);
  std::memcpy(content.data() + at, text.data(), text.size() * 2);
}

}  // namespace qm
