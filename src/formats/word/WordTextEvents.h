// What the Word reader's walk over the text hands on: the events at
// character positions (bookmarks, notes, headers and footers, text boxes),
// the characters with the special property (fields, pictures, note marks,
// symbols), the cell, row and section marks, drop caps, and the SPRMs of
// tables and pictures. MakeWordTextEvents gives the handler the reader uses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "formats/word/WordSprms.h"

namespace qm::doc {

class TWordReader;
struct TParRecord;

class IWordTextEvents {
 public:
  virtual ~IWordTextEvents() = default;

  // Before the fonts, styles and text: the tables the events come from
  // (bookmarks, notes, headers, text boxes) and the document information.
  virtual void ReadTables() = 0;
  // Whether a story (TWordStory) is read at all.
  virtual bool ReadsStory(int story) const = 0;
  virtual void BeginStory(int story) = 0;
  virtual void EndStory(int story) = 0;
  // Characters at the start of a story that belong to no text of it (the
  // note separators before the first header).
  virtual std::int32_t SkippedAtStoryStart(int story) const = 0;
  // Before each character at the position, and once after each run.
  virtual void ProcessEvents(std::int32_t cp) = 0;
  // After each run of a story, once its last events are processed.
  virtual void EndRun(int story) = 0;
  // A character of a run with the special property.
  virtual void HandleSpecialChar(char16_t character) = 0;
  // True while the code part of a field is read: its characters are the
  // field's instruction.
  virtual bool InFieldCode() const = 0;
  virtual void AddToFieldCode(char16_t character) = 0;
  // The result of a table of contents is being read.
  virtual bool InTableOfContentsResult() const = 0;
  // Character 7 in a table paragraph while tables are kept: a cell end, or
  // the end of a row when the paragraph ends one.
  virtual void CellMark(bool rowEnd) = 0;
  // Character 12 at the end of the section of that descriptor index, where
  // sections are kept.
  virtual void SectionMark(std::size_t section) = 0;
  // The paragraph that ends is a drop cap: true when it was turned into one
  // and the text goes on in the same paragraph.
  virtual bool TakeDropCap() = 0;
  // After the last story, whether reading succeeded or not.
  virtual void Finish() = 0;
};

// The handler of this build: it skips field codes and keeps their results,
// ends paragraphs at section, cell and row marks, reads the main text alone
// and leaves pictures, notes, bookmarks, headers and footers out.
std::unique_ptr<IWordTextEvents> MakeWordTextEvents(TWordReader& reader);

}  // namespace qm::doc
