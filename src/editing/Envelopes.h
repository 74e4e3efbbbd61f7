// The envelope as a section of its own at the caret: page the size of the
// envelope in landscape without margins, headers and footers emptied so the
// letter's do not print on it, and the return address and address placed by
// their distances from the envelope's edges. Also counts the envelope pages
// at the end of a document for printing them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "document/Document.h"

namespace qm {

class TStyleList;
struct TEnvelopeOptions;

inline constexpr std::int32_t kStyleEnvelopeAddress = 36;
inline constexpr std::int32_t kStyleEnvelopeReturn = 37;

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

// The envelope settings' "Flags": byte 0 omits the return address, byte 1
// is the feed method 0..5, byte 2 feeds the envelope face up.
struct TEnvelopeFlags {
  bool omitReturn = false;
  std::int32_t feedMethod = 5;
  bool faceUp = false;
};
TEnvelopeFlags EnvelopeFlagsOf(const TEnvelopeOptions& options);
void SetEnvelopeFlags(TEnvelopeOptions& options, const TEnvelopeFlags& flags);

// The envelope size of a row of the paper table, longer side first (width).
std::pair<std::int32_t, std::int32_t> EnvelopeSizeOfRow(int row);

// The document whose styles 36 and 37 carry the address fonts: the
// settings' "AddrFont" RTF, else the built-in "ENVADDRFNT". Stored text that
// does not load or lacks either style is cleared, so that the built-in
// styles are not written back as the user's.
std::unique_ptr<TDoc> LoadEnvelopeStyles(TEnvelopeOptions& options);

// The envelope command's request for one address with the settings' size,
// places and return address (unless omitted).
TEnvelopeRequest EnvelopeRequestFor(const TEnvelopeOptions& options, const std::u16string& address,
                                    const TStyleList* styles);

// One envelope section per address at the caret; every one after the first
// is undone with the one before, so one Undo takes all of them back.
// `forPrinting`: the envelopes fill a hidden document from its start.
void InsertEnvelopes(TDoc& document, const std::vector<std::u16string>& addresses,
                     const TEnvelopeOptions& options, const TStyleList* styles, bool forPrinting);

// The paragraph is an envelope address or return address.
bool IsEnvelopeParagraph(const TDoc& document, std::int32_t paragraph);

}  // namespace qm
