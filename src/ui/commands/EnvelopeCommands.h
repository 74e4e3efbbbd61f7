// What the Envelopes command decides apart from its dialog: whether a
// delivery address is already in an address book, whether the active
// document's envelope pages can be printed (and which), and adding the
// envelopes to a document.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qm {

class TDoc;
struct TEnvelopeOptions;

// Some entry of some address book has this address, letter case aside.
bool AddressInBooks(const std::u16string& address);

// Envelope pages of the document can be printed: the caret lies in the main
// text, and the selection holds an envelope paragraph, or nothing is
// selected, the document ends with envelope pages and its last paragraph
// is an envelope paragraph (the caret then moves to the end of the text).
bool OffersEnvelopePrinting(TDoc& document);

// The pages (0-based) that printing the selected envelopes prints: with one
// selected range, from the page of its first paragraph's first line to the
// page of its last paragraph's last line; otherwise the caret's page.
std::vector<std::int32_t> SelectedEnvelopePages(TDoc& document);

// Selects the envelope pages the document ends with, from the first line
// of the first of them to the end of the main text; false when it ends
// with none.
bool SelectAttachedEnvelopes(TDoc& document);
// Clears the selection and puts the caret at the end of the main text.
void MoveCaretToMainTextEnd(TDoc& document);

// A hidden document holding one envelope per address, laid out for
// printing or a preview.
std::unique_ptr<TDoc> MakeEnvelopeDocument(const std::vector<std::u16string>& addresses,
                                           TEnvelopeOptions& options);

// Adds one envelope per address at the end of the document's main text
// (leaving header and footer editing first), as one undo step.
void AddEnvelopesToDocument(TDoc& document, const std::vector<std::u16string>& addresses,
                            TEnvelopeOptions& options);

}  // namespace qm
