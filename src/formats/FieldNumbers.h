// What the web and book writers need to link fields to each other: the
// numbers that name fields in written anchors (each field's place in the
// document's field list, so that a link and its target agree), and the
// reference a note's mark links back to.
#pragma once

#include <cstdint>
#include <map>

namespace qm {

class TDoc;
class TField;

// The note reference whose note text holds the note mark (the number at
// the start of a note's text); null when none does.
const TField* NoteReferenceOfMark(const TDoc& document, const TField& mark);

class TFieldNumbers {
 public:
  explicit TFieldNumbers(const TDoc& document) : doc_(document) {}
  // -1 for a field that is not the document's.
  std::int64_t Of(const TField& field);

 private:
  const TDoc& doc_;
  std::map<const TField*, std::int64_t> numbers_;
};

}  // namespace qm
