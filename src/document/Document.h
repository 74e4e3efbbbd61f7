// The document: its paragraphs (all stories one after another) and the
// document-wide state that paragraphs consult. Editing, undo, sections,
// styles and the view hang off this object as they are built.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace qm {

class TPar;

class TDoc {
 public:
  TDoc();
  ~TDoc();
  TDoc(const TDoc&) = delete;
  TDoc& operator=(const TDoc&) = delete;

  // A number unique to this document for the run of the program.
  std::int32_t SerialNumber() const { return serialNumber_; }

  // The paragraphs of all stories: main text, footnotes, endnotes, headers
  // and footers, one after another.
  std::vector<std::unique_ptr<TPar>> Pars;

  std::int32_t ParCount() const { return static_cast<std::int32_t>(Pars.size()); }
  // The paragraph at an index; an index outside the list is our bug.
  TPar& Par(std::int32_t index) const;
  // Appends a new empty paragraph and returns it.
  TPar& AppendPar();

  // Set by edits that change list membership; the list numbering clears it
  // when it renumbers. Until list numbering is installed, labels are read as
  // they stand.
  bool listsNeedRenumbering = false;
  std::function<void(TDoc&)> renumberLists;

 private:
  std::int32_t serialNumber_;
};

}  // namespace qm
