// A canonical, readable text of everything a document holds: its settings,
// paragraphs with their content and formats, sections, range objects,
// shapes, list definitions and styles. Two documents with the same content
// give the same text, however their streams happen to be laid out (the
// formats are written per character, not as stored switches); objects are
// named by their order of first appearance, so identity shows too. Tests
// compare dumps; it is also the first thing to print when debugging.
#pragma once

#include <cstdint>
#include <string>

namespace qm {

class TDoc;

std::string DumpDocument(const TDoc& document);
// One paragraph as it appears in DumpDocument (objects numbered within the
// paragraph only).
std::string DumpParagraph(const TDoc& document, std::int32_t paragraph);

}  // namespace qm
