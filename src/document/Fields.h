// Range objects: fields, bookmarks, notes, headers and footers, locked ranges,
// shape anchors and drop caps, each spanning the text between its start and
// end mark in paragraph content.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "document/ObjectRefs.h"
#include "document/Positions.h"

namespace qm {

class TShape;
class TSection;

enum TFieldKind : std::uint8_t {
  kFieldField = 0,
  kFieldBookmark = 1,
  kFieldNoteText = 2,
  kFieldNoteReference = 3,
  kFieldNoteMark = 4,  // the number shown at the start of a note's text
  kFieldHeaderFooter = 5,
  kFieldLockedRange = 6,
  kFieldShapeAnchor = 7,
  kFieldDropCap = 8,
};
inline constexpr int kFieldKindCount = 9;

// Field types are Word's field numbers; these are the ones the program knows.
enum TFieldType : std::uint8_t {
  kFieldTypeRef = 3,
  kFieldTypeXE = 4,  // XE
  kFieldTypeIndex = 8,
  kFieldTypeStyleRef = 10,
  kFieldTypeTOC = 13,
  kFieldTypeTitle = 15,
  kFieldTypeSubject = 16,
  kFieldTypeAuthor = 17,
  kFieldTypeKeywords = 18,
  kFieldTypeComments = 19,
  kFieldTypeLastSavedBy = 20,
  kFieldTypeCreateDate = 21,
  kFieldTypeSaveDate = 22,
  kFieldTypePrintDate = 23,
  kFieldTypeNumPages = 26,
  kFieldTypeNumWords = 27,
  kFieldTypeNumChars = 28,
  kFieldTypeFileName = 29,
  kFieldTypeDate = 31,
  kFieldTypeTime = 32,
  kFieldTypePage = 33,
  kFieldTypePageRef = 37,
  kFieldTypeSymbol = 57,
  kFieldTypeSection = 65,
  kFieldTypeSectionPages = 66,
  kFieldTypeIncludePicture = 67,
  kFieldTypeFileSize = 69,
  kFieldTypeNoteRef = 72,
  kFieldTypePrivate = 77,
  kFieldTypeHyperlink = 88,
  kFieldTypeListNum = 90,
  kFieldTypeShape = 95,
};

enum TNoteKind : std::uint8_t { kFootnote = 0, kEndnote = 1 };

enum TFieldFlags : std::uint8_t {
  kFieldAutoNumbered = 1,    // a note reference numbered automatically
  kFieldHiddenBookmark = 2,  // kept out of the bookmark lists
  kFieldTypingPlace = 4,     // marks one place of multi-place typing; never written to files
  kFieldFastNavMark = 8,     // a fast-navigation mark; never written to files
};

// The settings of a drop cap. Also stored whole as an 8-byte setting.
struct TDropCap {
  std::int8_t position = 0;  // 1 dropped into the text, 2 in the margin
  std::int8_t lines = 0;
  std::int16_t distance = 0;     // from the text, twips
  std::int32_t lineSpacing = 0;  // of the drop-cap paragraph, twips, exact
  friend bool operator==(const TDropCap&, const TDropCap&) = default;
};
static_assert(sizeof(TDropCap) == 8);

// A marked range. The document owns it; it lives while its marks are in some
// paragraph's content or an undo record holds it.
class TField : public TRefTarget {
 public:
  static constexpr TObjectKind kRefKind = TObjectKind::kField;

  explicit TField(TFieldKind fieldKind);
  TField(const TField&) = delete;
  TField& operator=(const TField&) = delete;
  ~TField();

  std::uint8_t kind;
  std::uint8_t fieldType = 0;         // kind 0 only
  std::uint8_t noteKind = kFootnote;  // note texts
  std::uint8_t flags = 0;
  TDocPos start;  // of the start mark
  TDocPos end;    // of the end mark
  // The innermost range objects open where the start and the end mark stand;
  // kept by the field list.
  TField* enclosingAtStart = nullptr;
  TField* enclosingAtEnd = nullptr;
  // Scratch words of the field-list and field-update walks.
  std::array<std::int32_t, 3> work{};
  // Kind 0: the field code; kind 1: the bookmark name.
  std::u16string text;
  TShape* shape = nullptr;            // kind 7: the anchored shape, not owned
  std::unique_ptr<TDropCap> dropCap;  // kind 8: always present
  // A note reference and its note text refer to each other; not owned.
  TField* linked = nullptr;
  std::int32_t number = 0;  // kind 3: the note's current number
  std::u16string markText;  // kinds 3 and 4: the note's mark as shown

  TDocRange Range() const { return {start, end}; }
};

// Every other member zero or empty; a drop cap gets a zeroed record. A kind
// outside 0..8 is our bug.
std::unique_ptr<TField> NewFieldOfKind(int kind);
std::unique_ptr<TField> NewFieldOfType(std::uint8_t fieldType);
std::unique_ptr<TField> NewBookmarkField(std::u16string_view name);
// A copy with a reference of its own: kind, type, note kind, flags, range,
// texts, number, shape (shared) and drop-cap record (duplicated). The links
// into the source's document (enclosing objects, linked note, scratch words)
// start empty; whoever places the copy sets them.
std::unique_ptr<TField> NewFieldFrom(const TField& source);
// Compares what NewFieldFrom copies (the drop-cap record by value, the shape
// by identity).
bool SameField(const TField& a, const TField& b);

// The display name of the field type, or else the field code's first word.
std::u16string FieldTypeName(const TField& field);

// PAGEREF and NOTEREF fields with the \h switch; nothing else.
bool RefFieldIsHyperlink(const TField& field);

// The lookups that resolving a reference needs of its document.
class TFieldLookup {
 public:
  virtual ~TFieldLookup() = default;
  // Brings the bookmark list up to date; the bookmark of that name or nil.
  virtual TField* FindBookmark(std::u16string_view name) = 0;
  // The innermost range object of the kind that holds the position, or nil.
  virtual TField* ObjectOfKindAt(const TDocPos& position, int kind) = 0;
};

// The note reference that a reference field's bookmark covers: the one at the
// bookmark's start, else the one on the bookmark's last character; or nil.
TField* ResolveRefTarget(const TField& refField, TFieldLookup& document);

// Stores the number and rebuilds the mark text in the numbering style of the
// section's note options (footnote or endnote by the linked note text). True
// when the mark text changed.
bool SetNoteRefNumber(TField& noteRef, const TSection& section, std::int32_t number);

}  // namespace qm
