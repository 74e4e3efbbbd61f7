// The document side of searching: texts, stories, scope and conditions.
#include "language/DocumentSearchText.h"

#include "core/AttrAccess.h"
#include "core/Formats.h"
#include "document/FieldPlaces.h"
#include "document/Fields.h"
#include "document/Paragraph.h"
#include "document/StateFlags.h"
#include "document/TableRows.h"
#include "layout/HeadingFolding.h"
#include "layout/SelectionFormats.h"
#include "layout/StoryRanges.h"

namespace qm {

void ClearFindFormat(TFindFormat& format) {
  ClearCharFormat(format.font);
  ClearParFormat(format.par);
  format.style.clear();
}

bool IsFindFormatEmpty(const TFindFormat& format) {
  return IsCharFormatEmpty(format.font) && IsParFormatEmpty(format.par) && format.style.empty();
}

// Copies the wanted formats and notes which kinds of condition exist, so that the tests for each
// character and paragraph can return at once when there is none.
TDocSearchText::TDocSearchText(TDoc& document, const TFindFormat* condition) : document_(document) {
  searchEndPar_ = SearchRange(document).end.paragraph;
  // Collapsed text rules out the shortcut; the scope fragment then decides, even when the whole
  // document is searched.
  wholeDocumentScope_ =
      document.Search.scopeMode == kSearchWholeDocument && CollapsedRangeCount(document) == 0;
  if (condition != nullptr) {
    font_ = condition->font;
    par_ = condition->par;
    hasCharCondition_ = !IsCharFormatEmpty(font_);
    hasParCondition_ = !IsParFormatEmpty(par_);
    if (!condition->style.empty()) {
      hasStyle_ = true;
      // A style alone must also make ParCondition do its work, even with no other paragraph
      // attribute set.
      hasParCondition_ = true;
      style_ = document.Styles.IndexOfCaption(condition->style);
    }
  }
  Invalidate();
}

// Needed after any change to the text or the number of paragraphs, because Text serves kept copies
// and indexes them by paragraph.
void TDocSearchText::Invalidate() {
  texts_.assign(static_cast<std::size_t>(document_.ParCount()), std::u16string());
  textKept_.assign(static_cast<std::size_t>(document_.ParCount()), false);
  searchEndPar_ = SearchRange(document_).end.paragraph;
}

// The text is fetched on first use and kept. The view points into the kept copy and is valid until
// Invalidate.
std::u16string_view TDocSearchText::Text(std::int32_t paragraph) {
  const std::size_t index = static_cast<std::size_t>(paragraph);
  if (!textKept_[index]) {
    const TParText text = document_.Par(paragraph).GetText();
    texts_[index].assign(text.View());
    textKept_[index] = true;
  }
  return texts_[index];
}

// A match may run on into another paragraph only within the searched range and within the same
// story.
bool TDocSearchText::Continues(std::int32_t from, std::int32_t to) {
  return to <= searchEndPar_ && document_.StoryOfPar(from) == document_.StoryOfPar(to);
}

bool TDocSearchText::IsTablePar(std::int32_t paragraph) {
  return qm::IsTablePar(document_, paragraph);
}

bool TDocSearchText::InScope(const TDocPos& position) {
  return wholeDocumentScope_ || PosInFragmentInclusive(position, document_.Search.scope);
}

bool TDocSearchText::CharCondition(std::int32_t paragraph, std::int32_t offset) {
  if (!hasCharCondition_) return true;
  TFlagScope raw(document_, kFlagRawFormats);
  // The format of a character is read at the offset behind it: the character at 0 is asked for at
  // 1.
  const TFontFormat actual = CharFormatAtParOffset(document_, paragraph, offset + 1);
  for (int slot = kCharSlotCount - 1; slot >= 0; --slot) {
    const std::int32_t wanted = font_[slot];
    if (wanted == kUndefined) continue;
    // Any highlight colour satisfies this wish; only text without highlight fails.
    if (slot == kCharHighlight && wanted == kAnyHighlight) {
      if (actual[slot] == kNoHighlight) return false;
      continue;
    }
    if (actual[slot] != wanted) return false;
  }
  return true;
}

bool TDocSearchText::ParCondition(std::int32_t paragraph) {
  if (!hasParCondition_) return true;
  const TParFormat& format = document_.Par(paragraph).format;
  for (int attribute = kParAttrCount - 1; attribute >= 0; --attribute) {
    if (hasStyle_ && attribute == kParStyle) {
      // A negative index, for a style the document does not have, matches no paragraph.
      if (style_ < 0 || GetAttr(format, kParStyle) != style_) return false;
      continue;
    }
    if (IsAttrUndefined(par_, attribute)) continue;
    if (GetAttr(format, attribute) != GetAttr(par_, attribute)) return false;
  }
  return true;
}

// Inside the note stories the story decides. Elsewhere the kind comes from the note the reference
// is linked to, and a place without a linked reference counts as a footnote.
bool TDocSearchText::IsFootnoteMark(std::int32_t paragraph, std::int32_t offset) {
  const int story = document_.StoryOfPar(paragraph);
  if (story == kStoryFootnotes) return true;
  if (story == kStoryEndnotes) return false;
  const TField* reference =
      ObjectOfKindAt(document_, MakePos(paragraph, offset), kFieldNoteReference);
  if (reference == nullptr || reference->linked == nullptr) return true;
  return reference->linked->noteKind == kFootnote;
}

}  // namespace qm
