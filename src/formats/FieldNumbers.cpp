// Field numbers for anchors.
#include "formats/FieldNumbers.h"

#include "document/Document.h"
#include "document/Fields.h"

namespace qm {

// A candidate matches when its linked field spans the paragraph where the mark starts. Offsets are
// not compared, and the first match in list order wins.
const TField* NoteReferenceOfMark(const TDoc& document, const TField& mark) {
  for (const auto& candidate : document.Fields) {
    if (candidate && candidate->kind == kFieldNoteReference && candidate->linked &&
        candidate->linked->start.paragraph <= mark.start.paragraph &&
        candidate->linked->end.paragraph >= mark.start.paragraph)
      return candidate.get();
  }
  return nullptr;
}

std::int64_t TFieldNumbers::Of(const TField& field) {
  // The numbers are fixed at the first lookup, so fields must not be added, removed or reordered
  // afterwards.
  if (numbers_.empty()) {
    for (std::size_t i = 0; i < doc_.Fields.size(); ++i)
      numbers_[doc_.Fields[i].get()] = static_cast<std::int64_t>(i);
  }
  const auto found = numbers_.find(&field);
  return found == numbers_.end() ? -1 : found->second;
}

}  // namespace qm
