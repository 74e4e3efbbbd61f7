// The Daderu Vavi: a document that collects copied fragments. The global
// bank is kept in "Daderu Vavi.rtf" of the data folder; temporary banks
// gather a selection of several fragments into one piece of document.
#pragma once

#include <memory>
#include <string>

namespace qm {

class TDoc;

inline constexpr std::u16string_view kClippyBankName = u"Daderu Vavi";
inline constexpr std::u16string_view kClippyBankFile = u"Daderu Vavi.rtf";

class TClippyBank {
 public:
  // With a source document: a temporary bank for its selection.
  explicit TClippyBank(TDoc* source = nullptr);
  ~TClippyBank();
  TClippyBank(const TClippyBank&) = delete;
  TClippyBank& operator=(const TClippyBank&) = delete;

  TDoc& Document() { return *bank_; }
  // Only the final paragraph mark is left.
  bool IsEmpty() const;
  // Not empty, or the empty paragraph is a list item, or the document holds
  // bookmarks or shapes.
  bool HasContent() const;
  // Empties the bank as one undoable step of kind "delete text".
  void Reset();
  // Appends the source's selection (each fragment in a paragraph of its
  // own; a range that is only a row-end mark adds nothing) as one undoable
  // step of kind "paste" of the bank.
  void AddFromDoc(TDoc& source);
  // Pastes the bank's content over each selected fragment of the target (at
  // the caret when none is selected), as one undoable step of the target.
  void PasteInto(TDoc& target);
  // The same inside the operation the caller has open (the editing command
  // that pastes the global bank).
  void PasteContentInto(TDoc& target);

  // Takes a loaded document as the bank document.
  void Adopt(std::unique_ptr<TDoc> document);

  // Set when the bank's file could not be read: it is never saved over.
  bool LoadFailed = false;

 private:
  std::string ContentAsRtf();

  TDoc* source_;
  std::unique_ptr<TDoc> bank_;
};

// "Daderu Vavi.rtf" in the data folder.
std::u16string ClippyBankFileName();
// The global bank: loaded from its file when one exists (an unreadable file
// is reported and left alone), else new and empty.
std::unique_ptr<TClippyBank> LoadGlobalClippyBank();
// Saves the global bank when it was modified and its file was readable.
void SaveGlobalClippyBank(TClippyBank& bank);

}  // namespace qm
