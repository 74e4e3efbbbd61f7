// A canonical, readable text of everything a document holds: its settings,
// paragraphs with their content and formats, sections, range objects,
// table rows, shapes with their pictures, list definitions and styles. Two
// documents with the same content give the same text, however their streams
// happen to be laid out (the formats are written per character, not as
// stored switches; a style shows its effective formats, whether it stores
// them whole or relative to its base); objects are named by their order of
// first appearance, so identity shows too. Tests compare dumps; it is also
// the first thing to print when debugging.
#pragma once

#include <cstdint>
#include <string>

namespace qm {

class TDoc;

struct TDumpOptions {
  // Leaves out what belongs to a file rather than to the content, and what
  // no file keeps: character-style references (slot 8 of character formats)
  // and list identifiers, which every save numbers afresh; shapes that
  // nothing in the document shows; the position values of shapes in line
  // with the text. A comparison across a save and a reading sets it.
  bool contentOnly = false;
};

std::string DumpDocument(const TDoc& document, const TDumpOptions& options = {});
// One paragraph as it appears in DumpDocument (objects numbered within the
// paragraph only).
std::string DumpParagraph(const TDoc& document, std::int32_t paragraph);

}  // namespace qm
