// The numbers that name a document's fields in written anchors: each
// field's place in the document's field list, so that a link and its
// target agree however often they are asked.
#pragma once

#include <cstdint>
#include <map>

namespace qm {

class TDoc;
class TField;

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
