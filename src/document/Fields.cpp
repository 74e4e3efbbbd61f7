// Range objects: factories, copying, comparison and the small queries.
#include "document/Fields.h"

#include <algorithm>

#include "core/Errors.h"
#include "core/TextLocalization.h"
#include "core/text/Unicode.h"
#include "document/FieldCodes.h"
#include "document/NumberFormats.h"
#include "document/Sections.h"
#include "resources/UiTexts.h"

namespace qm {
namespace {

// Creates, copies and compares range objects and answers small questions about them without
// touching the document's lists. The factories go through NewFieldOfKind, which checks the kind,
// and NewFieldFrom and SameField work on the same set of members. Display names come from a table,
// with the first word of the field code as fallback. The reference queries parse the code text of
// a field, and ResolveRefTarget reaches the document only through the TFieldLookup it is given.
struct TFieldTypeName {
  std::uint8_t type;
  TUiText text;  // kUiTextCount: the text table has no entry for it
  const char* english;
};

// The display names of the field types the program names itself. Names the
// UI text table lacks are kept here in English.
constexpr TFieldTypeName kFieldTypeNames[] = {
    {kFieldTypeStyleRef, kTxtFieldNameStyleRef, nullptr},
    {kFieldTypeTOC, kTxtFieldNameToc, nullptr},
    {kFieldTypeTitle, kTxtFieldNameTitle, nullptr},
    {kFieldTypeSubject, kTxtFieldNameSubject, nullptr},
    {kFieldTypeAuthor, kTxtFieldNameAuthor, nullptr},
    {kFieldTypeKeywords, kTxtFieldNameKeywords, nullptr},
    {kFieldTypeComments, kTxtFieldNameComments, nullptr},
    {kFieldTypeLastSavedBy, kTxtFieldNameLastSavedBy, nullptr},
    {kFieldTypeCreateDate, kUiTextCount, "Creation Date"},
    {kFieldTypeSaveDate, kUiTextCount, "Last Save Date"},
    {kFieldTypePrintDate, kUiTextCount, "Print Date"},
    {kFieldTypeNumPages, kUiTextCount, "Page Count"},
    {kFieldTypeNumWords, kUiTextCount, "Word Count"},
    {kFieldTypeNumChars, kUiTextCount, "Character Count"},
    {kFieldTypeFileName, kUiTextCount, "Document Filename"},
    {kFieldTypeDate, kUiTextCount, "Current Date"},
    {kFieldTypeTime, kUiTextCount, "Current Time"},
    {kFieldTypePage, kUiTextCount, "Current Page Number"},
    {kFieldTypePageRef, kUiTextCount, "Page Reference"},
    {kFieldTypeSymbol, kUiTextCount, "Symbol"},
    {kFieldTypeSection, kUiTextCount, "Number of Current Section"},
    {kFieldTypeSectionPages, kUiTextCount, "Section Page Count"},
    {kFieldTypeFileSize, kUiTextCount, "Document File Size"},
    {kFieldTypeNoteRef, kUiTextCount, "Note Reference"},
    {kFieldTypeHyperlink, kUiTextCount, "Hyperlink"},
    {kFieldTypeListNum, kUiTextCount, "List Element"},
};

// Null means that the type has no row in the table, and FieldTypeName then falls back on the field
// code.
const TFieldTypeName* DisplayNameOfType(std::uint8_t type) {
  for (const TFieldTypeName& entry : kFieldTypeNames) {
    if (entry.type == type) return &entry;
  }
  return nullptr;
}

std::u16string DisplayText(const TFieldTypeName& entry) {
  // kUiTextCount marks the rows that carry an English name; in the other rows that pointer is null
  // and must not be read.
  if (entry.text == kUiTextCount) return Utf8ToUtf16(entry.english);
  return Utf8ToUtf16(UiText(entry.text));
}

// The first word of a field code. Codes read from files often start with a
// space, which is not part of the name.
std::u16string FirstWordOfCode(std::u16string_view code) {
  const std::size_t begin = code.find_first_not_of(u' ');
  // A code that is empty or holds nothing but spaces has no first word.
  if (begin == std::u16string_view::npos) return {};
  const std::size_t space = code.find(u' ', begin);
  // For a code of two spaces, "SEQ" and a further word, begin is 2 and space is 5, which gives 3
  // characters. Without a later space, npos as the count takes the rest of the code.
  return std::u16string(
      code.substr(begin, space == std::u16string_view::npos ? space : space - begin));
}

}  // namespace

TField::TField(TFieldKind fieldKind) : TRefTarget(kRefKind), kind(fieldKind) {
  // An object built with the drop cap kind thus has its TDropCap from the start.
  if (kind == kFieldDropCap) dropCap = std::make_unique<TDropCap>();
}

TField::~TField() = default;

std::unique_ptr<TField> NewFieldOfKind(int kind) {
  // Checked while the kind is still a plain number, before the cast to TFieldKind.
  Check(kind >= 0 && kind < kFieldKindCount, "range object kind out of range");
  return std::make_unique<TField>(static_cast<TFieldKind>(kind));
}

std::unique_ptr<TField> NewFieldOfType(std::uint8_t fieldType) {
  auto field = NewFieldOfKind(kFieldField);
  field->fieldType = fieldType;
  return field;
}

std::unique_ptr<TField> NewBookmarkField(std::u16string_view name) {
  auto field = NewFieldOfKind(kFieldBookmark);
  field->text = name;
  return field;
}

// Copies the object's own data but not linked, the enclosing links or work, which stay as in a new
// object; a copied note reference has to be linked to its note by the caller. A member added here
// belongs in SameField as well.
std::unique_ptr<TField> NewFieldFrom(const TField& source) {
  auto field = NewFieldOfKind(source.kind);
  field->fieldType = source.fieldType;
  field->noteKind = source.noteKind;
  field->flags = source.flags;
  field->start = source.start;
  field->end = source.end;
  field->text = source.text;
  field->shape = source.shape;
  // Each object owns its TDropCap, so the copy gets one of its own. A source without one also
  // clears the one the constructor made.
  field->dropCap = source.dropCap ? std::make_unique<TDropCap>(*source.dropCap) : nullptr;
  field->number = source.number;
  field->markText = source.markText;
  return field;
}

bool SameField(const TField& a, const TField& b) {
  // Two drop caps are compared by content. Otherwise the pointers are equal only when both are
  // null, so one present and one absent count as different.
  const bool sameDropCap =
      a.dropCap && b.dropCap ? *a.dropCap == *b.dropCap : a.dropCap == b.dropCap;
  return a.kind == b.kind && a.fieldType == b.fieldType && a.noteKind == b.noteKind &&
         a.flags == b.flags && SameRange(a.Range(), b.Range()) && a.text == b.text &&
         a.shape == b.shape && sameDropCap && a.number == b.number && a.markText == b.markText;
}

std::u16string FieldTypeName(const TField& field) {
  if (const TFieldTypeName* entry = DisplayNameOfType(field.fieldType)) return DisplayText(*entry);
  return FirstWordOfCode(field.text);
}

bool RefFieldIsHyperlink(const TField& field) {
  if (field.fieldType == kFieldTypePageRef) return ParseRefSwitches(field.text).hyperlink;
  if (field.fieldType == kFieldTypeNoteRef) return ParseNoteRefSwitches(field.text).hyperlink;
  return false;
}

TField* ResolveRefTarget(const TField& refField, TFieldLookup& document) {
  // The argument of the field code is the bookmark's name; an unknown name leaves the field
  // without a target.
  const TField* bookmark = document.FindBookmark(ParseNoteRefSwitches(refField.text).argument);
  if (!bookmark) return nullptr;
  const TDocRange range = bookmark->Range();
  if (TField* atStart = document.ObjectOfKindAt(range.start, kFieldNoteReference)) return atStart;
  // An empty bookmark has no last character to try, and an end at offset 0 has none before it in
  // its paragraph.
  if (IsRangeEmpty(range) || range.end.offset <= 0) return nullptr;
  // The end lies behind the last character, so the position before it is asked for: a bookmark
  // from 4 to 9 is tried at 4 and then at 8. A reference strictly between the two is not looked
  // for.
  return document.ObjectOfKindAt(MakePos(range.end.paragraph, range.end.offset - 1),
                                 kFieldNoteReference);
}

bool SetNoteRefNumber(TField& noteRef, const TSection& section, std::int32_t number) {
  noteRef.number = number;
  // A reference without a linked note is numbered with the footnote options.
  const bool endnote = noteRef.linked && noteRef.linked->noteKind == kEndnote;
  const TNoteOptions& options = endnote ? section.endnoteOptions : section.footnoteOptions;
  std::u16string mark = FormatNumber(number, options.numberingStyle);
  // The result tells whether the visible mark changed. The number is stored even when the text
  // stays the same and false is returned.
  if (mark == noteRef.markText) return false;
  noteRef.markText = std::move(mark);
  return true;
}

}  // namespace qm
