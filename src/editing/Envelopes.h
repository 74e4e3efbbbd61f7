// The envelope as a section of its own at the caret: page the size of the
// envelope in landscape without margins, headers and footers emptied so the
// letter's do not print on it, and the return address and address placed by
// their distances from the envelope's edges. Also counts the envelope pages
// at the end of a document for printing them.
#pragma once

#include <cstdint>
#include <string>

#include "document/Document.h"

namespace qm {

class TStyleList;

// The envelope's size in twips and where the two addresses start, in
// 1/10000 of the envelope's width (left) or height (top).
struct TEnvelopeRequest {
  std::u16string address;
  std::u16string returnAddress;
  bool withReturnAddress = false;
  // Set: the envelope may take the document's only section when that one is
  // empty; clear: a one-section document always gets a new section.
  bool append = false;
  std::int32_t width = 0, height = 0;
  std::int32_t addressLeft = 0, addressTop = 0;
  std::int32_t returnLeft = 0, returnTop = 0;
  // The styles "Envelope Address" and "Envelope Return" come from here;
  // none: from the built-in styles.
  const TStyleList* styleSource = nullptr;
};

// The text an address block inserts: a trailing line end dropped from the
// address, exactly one kept at the end of a return address.
std::u16string EnvelopeBlockText(std::u16string text, bool address);

// Command 48.
void MakeEnvelope(TDoc& document, const TEnvelopeRequest& request);

// The pages at the end of the laid-out document (never the first) whose
// lines show an envelope address or return address.
std::int32_t EnvelopePageCount(TDoc& document);

void InstallEnvelopeWorker();

}  // namespace qm
