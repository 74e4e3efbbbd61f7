// Helpers for the RTF reader's tests: reading a document from text, the
// plain text of its stories, the range objects and shapes it holds.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/text/Unicode.h"
#include "document/ContentStream.h"
#include "document/Document.h"
#include "document/Fields.h"
#include "document/Paragraph.h"
#include "formats/rtf/RtfReader.h"

namespace qm::testing {

// The plain text of a paragraph with its end mark (and every other object)
// left out, and tabs, line breaks and no-break spaces as text.
inline std::u16string ParText(const TPar& paragraph) {
  std::u16string text;
  const TParText plain = paragraph.GetText();
  for (const char16_t c : plain.View()) {
    switch (c) {
      case kSpecialTab:
        text += u'\t';
        break;
      case kSpecialLineBreak:
        text += u'\n';
        break;
      case kSpecialNoBreakSpace:
        text += u'\u00A0';
        break;
      case kSpecialNoBreakHyphen:
        text += u'-';
        break;
      default:
        if (c >= 0x20) text += c;
        break;
    }
  }
  return text;
}

inline std::string ParText8(const TPar& paragraph) { return Utf16ToUtf8(ParText(paragraph)); }

// The texts of a story's paragraphs, as UTF-8.
inline std::vector<std::string> StoryTexts(const TDoc& document, int story = kStoryMain) {
  std::vector<std::string> texts;
  for (std::int32_t p = document.StoryStart(story); p <= document.StoryEnd(story); ++p) {
    texts.push_back(ParText8(document.Par(p)));
  }
  return texts;
}

// The main text without empty paragraphs.
inline std::vector<std::string> MainTexts(const TDoc& document) {
  std::vector<std::string> texts;
  for (std::string& text : StoryTexts(document)) {
    if (!text.empty()) texts.push_back(std::move(text));
  }
  return texts;
}

inline std::vector<const TField*> FieldsOfKind(const TDoc& document, int kind) {
  std::vector<const TField*> fields;
  for (const auto& field : document.Fields) {
    if (field && field->kind == kind) fields.push_back(field.get());
  }
  return fields;
}

// The items of a paragraph's content stream.
inline std::vector<TStreamItem> Items(const TPar& paragraph) {
  std::vector<TStreamItem> items;
  TContentWalker walker(paragraph.content);
  for (TStreamItem item; walker.Next(item);) items.push_back(item);
  return items;
}

// The paragraph and character index of a field's mark, or (-1, -1).
inline std::pair<std::int32_t, std::int32_t> MarkPosition(const TDoc& document, const TField& field,
                                                          bool start) {
  const int code = start ? kTagFieldStart : kTagFieldEnd;
  for (std::int32_t p = 0; p < document.ParCount(); ++p) {
    std::int32_t index = 0;
    for (const TStreamItem& item : Items(document.Par(p))) {
      if (item.isTag && item.code == code && item.value == field.Ref()) return {p, index};
      if (item.IsCharacter()) ++index;
    }
  }
  return {-1, -1};
}

// The character slot in force at a character of a paragraph.
inline std::int32_t SlotAt(const TPar& paragraph, std::int32_t charIndex, int slot,
                           std::int32_t initial) {
  std::int32_t value = initial;
  std::int32_t index = 0;
  for (const TStreamItem& item : Items(paragraph)) {
    if (item.isTag && item.code == slot) value = item.value;
    if (item.IsCharacter() && index++ == charIndex) return value;
  }
  return value;
}

inline TReadRtfResult ReadRtf(std::string_view text, std::uint8_t loadTarget = 0) {
  return ReadRtfDocument(text, loadTarget);
}

}  // namespace qm::testing
