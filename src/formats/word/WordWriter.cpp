// The Word 97-2003 writer's streams and stories: the file information block,
// the character stream of every story, the formatting-run pages and their
// bin tables, and the tables of sections, header stories, notes, bookmarks
// and fields.
#include "formats/word/WordWriter.h"

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <stdexcept>
#include <string>

#include "core/text/CodePages.h"
#include "core/Formats.h"
#include "core/text/Unicode.h"
#include "document/AutoLists.h"
#include "document/ContentStream.h"
#include "document/Document.h"
#include "document/FieldPlaces.h"
#include "document/Fields.h"
#include "document/ObjectRefs.h"
#include "document/Paragraph.h"
#include "document/Sections.h"
#include "document/Shapes.h"
#include "document/StateFlags.h"
#include "document/TableRows.h"
#include "formats/Dispatch.h"
#include "formats/word/WordStructures.h"
#include "formats/word/WordWriterImpl.h"
#include "formats/FormatServices.h"
#include "formats/Open.h"
#include "formats/OutputBuffer.h"
#include "formats/rtf/RtfWriter.h"
#include "platform/base/CompoundFile.h"

namespace qm {
namespace docwrite {
namespace {

// Text begins three 512-byte pages into the stream, at byte 1536. Write fills the space before it
// with zeros and WriteFib copies the finished block over the start of them, so the block must fit
// in these 1536 bytes.
constexpr std::uint32_t kFcMin = 0x600;
using doc::kFibSize;
constexpr std::size_t kPageSize = 512;
// Pair n takes eight bytes from 154 + 8 * n, the position of the table and then its length. The
// piece table, pair 33, is thus found at byte 418.
constexpr std::size_t kFibPairsAt = 154;
constexpr std::size_t kMinWordDocumentSize = 4096;

// Positions of the FIB fields the writer fills.
enum TFibOffset : std::size_t {
  kFibFlags = 10,
  kFibFcMac = 28,
  kFibCbMac = 64,
  kFibCcpText = 76,
  kFibCcpFtn = 80,
  kFibCcpHdd = 84,
  kFibCcpEdn = 96,
  kFibCpnBteChp = 116,
  kFibCpnBtePap = 128,
  kFibCpnBteLvc = 140,
};

// FC/LCB pairs of the FIB by their number.
enum TFibPair : int {
  kPairStshf = 1,
  kPairFtnRef = 2,
  kPairFtnTxt = 3,
  kPairSed = 6,
  kPairHdd = 11,
  kPairBteChpx = 12,
  kPairBtePapx = 13,
  kPairFfn = 15,
  kPairFldMom = 16,
  kPairFldHdr = 17,
  kPairFldFtn = 18,
  kPairBkmk = 21,
  kPairBkf = 22,
  kPairBkl = 23,
  kPairEdnRef = 46,
  kPairEdnTxt = 47,
  kPairFldEdn = 48,
  kPairBteLvc = 86,
};

// Bit 0x0200 tells readers that the tables are in the stream "1Table", the name Write gives it, so
// the two must change together.
constexpr std::uint16_t kFlagsTableStreamAndExtChar = 0x1200;
constexpr std::uint16_t kFlagHasPictures = 0x0008;

// The characters besides ASCII and U+00A0..U+00FF that 8-bit text carries.
constexpr char16_t kEightBitExtras[] = {0x0081, 0x008D, 0x008F, 0x0090, 0x009D, 0x0152,
                                        0x0153, 0x0160, 0x0161, 0x0178, 0x017D, 0x017E,
                                        0x0192, 0x02C6, 0x02DC, 0x2013};

// One character that fails this test turns the whole document to 16-bit text through NeedsUnicode.
// That includes some that Windows-1252 does have but the list does not, such as the euro sign
// U+20AC.
bool FitsEightBits(char16_t unit) {
  if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) return true;
  return std::find(std::begin(kEightBitExtras), std::end(kEightBitExtras), unit) !=
         std::end(kEightBitExtras);
}

// Added as the last properties of a run, this makes a reader take characters such as 0x13 or 0x02
// as field and note marks instead of text.
std::string CFSpec() {
  TGrpprl out;
  out.Sprm8(doc::TSprm::kCFSpec, 1);
  return out.bytes;
}

// Only the paragraph that holds the row end tag gives a row; the paragraphs of ordinary cells give
// null, and so does text outside tables.
const TTableRow* RowOfParagraph(const TPar& paragraph) {
  TContentWalker walker(paragraph.content);
  for (TStreamItem item; walker.Next(item);) {
    if (item.isTag && item.code == kTagRowEnd) return ObjectFromRef<TTableRow>(item.value);
  }
  return nullptr;
}

// The story in which the linked note lies decides before the kind stored in the reference. Without
// a link, any stored kind other than kEndnote counts as a footnote.
int NoteKindOf(const TDoc& document, const TField& reference) {
  if (reference.linked)
    return document.StoryOfPar(reference.linked->start.paragraph) == kStoryEndnotes ? kEndnote
                                                                                    : kFootnote;
  return reference.noteKind == kEndnote ? kEndnote : kFootnote;
}

// A reserved bookmark's name: the prefix and the numbers joined by "_".
std::u16string NumberedName(std::u16string_view prefix,
                            std::initializer_list<std::int32_t> numbers) {
  // The numbers 3 and 12 give the prefix followed by "3_12"; a negative number keeps its minus
  // sign.
  std::string digits;
  for (const std::int32_t number : numbers)
    digits += (digits.empty() ? "" : "_") + std::to_string(number);
  return std::u16string(prefix) + Utf8ToUtf16(digits);
}

// The FIB's slot of a story's field table.
int FieldPairOfStory(int story) {
  switch (story) {
    case kStoryFootnotes:
      return kPairFldFtn;
    case kStoryEndnotes:
      return kPairFldEdn;
    case kStoryHeadersFooters:
      return kPairFldHdr;
    default:
      return kPairFldMom;
  }
}

}  // namespace

// Overwrites bytes in place with the low byte first and never grows the buffer, so both positions
// must exist already.
void TBytes::Put16At(std::size_t at, std::uint32_t value) {
  bytes[at] = static_cast<char>(value);
  bytes[at + 1] = static_cast<char>(value >> 8);
}

void TBytes::Put32At(std::size_t at, std::uint32_t value) {
  Put16At(at, value);
  Put16At(at + 2, value >> 16);
}

TWordWriter::TWordWriter(TSaveContext& context)
    : ctx_(context), doc_(context.Doc), options_(context.Options) {
  // Decoding every byte value once gives the table from bytes to characters, and reading it
  // backwards gives the one PutChar uses.
  const std::u16string decoded = [] {
    std::string all(256, '\0');
    for (int i = 0; i < 256; ++i) all[static_cast<std::size_t>(i)] = static_cast<char>(i);
    return DecodeWindows1252(all);
  }();
  for (std::size_t i = 0; i < 256 && i < decoded.size(); ++i) {
    from1252_[i] = decoded[i];
    // If two bytes decoded to the same character, emplace would keep the lower byte.
    if (FitsEightBits(decoded[i])) to1252_.emplace(decoded[i], static_cast<std::uint8_t>(i));
  }
}

// The text goes first because the pages, sections and tables after it are made of the positions it
// collects. Everything that appends to a stream must come before the streams are moved into the
// list for the compound file.
void TWordWriter::Write() {
  Prepare();
  fib_.assign(kFibSize, '\0');
  word_.Zeros(kFcMin);
  WriteStyleSheet();
  WriteText();
  WritePages();
  WriteSections();
  WriteTextTables();
  WriteLists();
  WritePieceTable();
  WriteFontTable();
  WriteDop();
  WriteAssociatedStrings();
  // Last of the parts, because it stores the final size of the main stream and copies out fib_, in
  // which each EndTable call has left the place of its table.
  WriteFib();

  std::vector<std::pair<std::string, std::string>> streams;
  streams.emplace_back("WordDocument", std::move(word_.bytes));
  streams.emplace_back("1Table", std::move(table_.bytes));
  if (dataUsed_) streams.emplace_back("Data", std::move(data_.bytes));
  for (auto& stream : PropertySetStreams()) streams.push_back(std::move(stream));
  const std::optional<std::string> file = platform::BuildCompoundFile(streams);
  if (!file) throw EFormatFailure(TFormatFailure::kInputOutput, "the compound file was not built");
  WriteBytes(file->data(), file->size(), ctx_);
}

// ---- Preparation ------------------------------------------------------------------------------

void TWordWriter::Prepare() {
  // The order matters here: NeedsUnicode reads fonts_ and the document's field list, so the fonts
  // are numbered and the list refreshed before it runs.
  RefreshFieldList(doc_);
  NumberFonts();
  NumberStyles();
  NumberLists();
  LocateObjects();
  unicode_ = NeedsUnicode();
}

// There is one answer for the whole document, as WritePieceTable describes all stories as a single
// piece of one character width.
bool TWordWriter::NeedsUnicode() const {
  // Eight-bit text is read back in the code page of its font's character
  // set, and a font keeps the set it was first registered with, maybe by
  // another document: a font of a set other than Western takes Unicode.
  for (const auto& [name, charset] : fonts_) {
    // A character set with no known code page, given as 0, does not force Unicode by itself.
    const int codePage = CodePageOfCharset(charset);
    if (codePage != 0 && codePage != 1252) return true;
  }
  for (const auto& paragraph : doc_.Pars) {
    TContentWalker walker(paragraph->content);
    for (TStreamItem item; walker.Next(item);) {
      if (!item.isTag && !FitsEightBits(item.unit)) return true;
    }
  }
  for (const auto& field : doc_.Fields) {
    if (!field || (field->kind != kFieldField && field->kind != kFieldBookmark)) continue;
    for (const char16_t unit : field->text) {
      if (unit >= 0x100) return true;
    }
  }
  return false;
}

// Note texts, headers and footers are later found by looking up their field in this map; a field
// that is missing from it has no text to write.
void TWordWriter::LocateObjects() { places_ = MarkPlacesOfObjects(doc_); }

// ---- Characters and runs ------------------------------------------------------------------------

std::uint32_t TWordWriter::Fc() const { return static_cast<std::uint32_t>(word_.Size()); }

// The character position goes up by one for each UTF-16 unit whatever its width in bytes, so a
// surrogate pair takes two positions. Byte positions come from Fc instead, and the two must not be
// mixed.
void TWordWriter::PutChar(char16_t unit) {
  if (unicode_) {
    word_.U16(unit);
  } else {
    const auto found = to1252_.find(unit);
    word_.U8(found != to1252_.end() ? found->second : '?');
  }
  ++cp_;
}

// Ends the run at the current byte with the properties in force until now, so it has to be called
// before running_, charBase_ or noteReference_ changes. With no character since the last call it
// does nothing, and the extra properties are dropped as well.
void TWordWriter::CloseCharRun(std::string_view extra) {
  if (Fc() == charRunStart_) return;
  TGrpprl list;
  if (noteReference_ >= 0) {
    list.Sprm16(doc::TSprm::kCIstd,
                noteReference_ == kEndnote ? kIstdEndnoteReference : kIstdFootnoteReference);
  }
  TFontFormat format = running_;
  // The running character style is taken out before the comparison; the only style index added
  // here is that of a note reference.
  format[kCharStyle] = kUndefined;
  // Inside a note reference the reference style lies under the run.
  TFontFormat base = charBase_;
  if (noteReference_ >= 0)
    MergeCharFormat(base,
                    noteReference_ == kEndnote ? doc_.EndnoteRefFormat : doc_.FootnoteRefFormat);
  RemoveEqualCharAttrs(format, base);
  BuildCharProps(format, list);
  // Properties apply in their order in the list, so the extra ones come last and win over those of
  // the run.
  list.Append(extra);
  // A run stores just its end. Its start is the end of the run before it, which is why runs have
  // to be added in text order and without gaps.
  charRuns_.push_back({Fc(), std::move(list.bytes)});
  charRunStart_ = Fc();
}

// The mark gets a run of its own, so that the extra properties touch neither the text before it
// nor the text after it.
void TWordWriter::WriteSpecialMark(char16_t unit, std::string_view extra) {
  CloseCharRun();
  PutChar(unit);
  CloseCharRun(extra);
}

// The paragraph's run takes in the mark itself and uses lastParProps_ as it stands now, so callers
// set the properties before they end the paragraph.
void TWordWriter::EndParagraph(char16_t mark) {
  CloseCharRun();
  PutChar(mark);
  CloseCharRun();
  parRuns_.push_back({Fc(), lastParProps_});
  parRunStart_ = Fc();
}

void TWordWriter::WriteEmptyParagraph() {
  SetDefaultCharFormatWithFont(running_);
  charBase_ = styleChars_.empty() ? defaultChars_ : styleChars_[0];
  charBase_[kCharLanguage] = kUndefined;
  TGrpprl list;
  // Paragraph properties start with a two-byte style index; here it is style 0 and no property
  // follows.
  list.U16(0);
  lastParProps_ = list.bytes;
  EndParagraph(u'\r');
}

// ---- Stories ----------------------------------------------------------------------------------

void TWordWriter::WriteText() {
  // PackFkpPages and the piece table both take kFcMin as the first byte of the text, so the text
  // has to start exactly there: steps that run earlier must not append to word_.
  charRunStart_ = parRunStart_ = Fc();
  PrepareReservedMarks();
  const TDocRange& range = options_.range;
  WriteStoryRange(range.start.paragraph, range.start.offset, range.end.paragraph, range.end.offset,
                  kStoryMain);
  // Any marks this adds still belong to the main text, so it runs before the length is taken.
  FinishRange(range);
  storyLength_[0] = cp_;
  // The main story's last paragraph properties serve the marks that follow
  // the later stories.
  const std::string mainLast = lastParProps_;
  // References are collected while the main text is written, so their notes can only follow it.
  // The order of the stories is fixed: main text, footnotes, headers, endnotes.
  if (!noteRefs_[0].empty()) WriteNoteStory(kFootnote);
  storyLength_[1] = cp_ - storyLength_[0];
  if (HeaderStoryNeeded()) WriteHeaderStory();
  // Each length is what cp_ gained during its story. If cp_ is 100 after the main text, 130 after
  // the footnotes and 150 here, the lengths are 100, 30 and 20.
  storyLength_[2] = cp_ - storyLength_[0] - storyLength_[1];
  if (!noteRefs_[1].empty()) WriteNoteStory(kEndnote);
  storyLength_[3] = cp_ - storyLength_[0] - storyLength_[1] - storyLength_[2];
  if (storyLength_[1] + storyLength_[2] + storyLength_[3] > 0) {
    // When a later story has text, one more paragraph mark closes the whole stream. It is counted
    // in cp_ but in none of the four lengths.
    lastParProps_ = mainLast;
    EndParagraph(u'\r');
  }
  CloseCharRun();
  fcMac_ = Fc();
}

void TWordWriter::WriteStoryRange(std::int32_t first, std::int32_t firstOffset, std::int32_t last,
                                 std::int32_t lastOffset, int story) {
  last = std::min(last, doc_.ParCount() - 1);
  story_ = story;
  for (std::int32_t p = first; p <= last; ++p) {
    // Only the first and last paragraphs are cut. For paragraphs 4 to 6 with offsets 3 and 8,
    // paragraph 4 is written from 3 on, 5 whole, and 6 up to 8; an end of -1 stands for the
    // paragraph's full length.
    const std::int32_t start = p == first ? firstOffset : 0;
    const std::int32_t end = p == last ? lastOffset : -1;
    WriteParagraph(p, start, end, p == last);
    if (story == kStoryMain) {
      ++ctx_.ParsWritten;
      StepSaveProgress(ctx_);
    }
  }
}

// Walks the content once, with pos counting characters and tags that take a place in the text,
// while attribute and field marks take none. It leaves at least one paragraph mark behind, even
// for a paragraph the range cuts short.
void TWordWriter::WriteParagraph(std::int32_t index, std::int32_t start, std::int32_t end,
                                bool lastOfRange) {
  const TPar& paragraph = doc_.Par(index);
  const std::int32_t length = paragraph.length;
  if (end < 0 || end > length) end = length;
  start = std::clamp(start, 0, length);
  const bool lastOfMain = story_ == kStoryMain && index == doc_.StoryEnd(kStoryMain);

  // A missing style, or one outside the numbered styles, falls back to style 0, so the index into
  // styleChars_ stays in range.
  std::int32_t style = GetAttr(paragraph.format, kParStyle);
  if (!IsDefined(style) || style < 0 || style >= static_cast<std::int32_t>(styleChars_.size()))
    style = 0;
  charBase_ = styleChars_[static_cast<std::size_t>(style)];
  // With the language taken out of the base, a run's language is not compared with that of its
  // style.
  charBase_[kCharLanguage] = kUndefined;
  // Each paragraph starts again from the default format, and the attribute tags in its content
  // build up from there.
  SetDefaultCharFormatWithFont(running_);
  const TTableRow* row = ctx_.TablesAsTables ? RowOfParagraph(paragraph) : nullptr;
  const TCellSpan cells = row ? WrittenCells(index) : TCellSpan{};
  // A paragraph entered past its start, or outside the main text, is written without its drop cap.
  const TField* dropCap = start == 0 && story_ == kStoryMain ? DropCapOpening(paragraph) : nullptr;
  lastParProps_ = dropCap ? DropCapParProps(paragraph, *dropCap)
                          : ParagraphRunProps(paragraph.format, row, cells);
  paragraphEnded_ = false;

  std::vector<const TField*> deferred;
  // Field ends that stood after the last paragraph's mark are written at the start of this one.
  // The list is swapped out first, because the walk below may put new ends into deferredEnds_.
  deferred.swap(deferredEnds_);
  for (const TField* field : deferred) RangeEnd(*field);
  if (start == 0 && story_ == kStoryMain && CollapsedHeading(paragraph))
    AddReservedBookmark(NextCollapsedName());

  bool wroteAfterEnd = false;
  std::int32_t pos = 0;
  TContentWalker walker(paragraph.content);
  for (TStreamItem item; walker.Next(item);) {
    if (item.isTag && IsAttrCode(item.code)) {
      // Attributes before the start of the range are followed too, since they still hold for the
      // first character that is written.
      if (running_[item.code] != item.value) {
        CloseCharRun();
        running_[item.code] = item.value;
      }
      continue;
    }
    if (item.isTag && IsFieldMarkCode(item.code)) {
      const TField* field = ObjectFromRef<TField>(item.value);
      if (dropCap && field == dropCap && item.code == kTagFieldEnd && pos < end) {
        // The letters so far become the drop cap's paragraph; the rest of
        // the paragraph follows as the next one.
        EndParagraph(u'\r');
        TParFormat rest = paragraph.format;
        // The break must not come between the large letters and the text beside them, so the
        // second part loses it.
        if (GetAttr(rest, kParPageBreakBefore) == 1) SetAttr(rest, kParPageBreakBefore, 0);
        lastParProps_ = ParagraphRunProps(rest, row, cells);
        dropCap = nullptr;
        continue;
      }
      // Marks before the start are passed over, so a range that opened there is never put on open_
      // and RangeEnd later ignores its end.
      if (!field || pos < start || (options_.flags & kSaveNoRangeObjects)) continue;
      if (item.code == kTagFieldStart) {
        // A bookmark after the main text's last mark starts where the text ends.
        const bool atTextEnd = lastOfMain && paragraphEnded_ && end == length &&
                               field->kind == kFieldBookmark;
        if (pos < end || atTextEnd) RangeStart(*field);
      } else if (paragraphEnded_ && !lastOfRange) {
        deferredEnds_.push_back(field);
      } else {
        // Comparing positions tells whether the end put a character into the text. A field's end
        // mark does and then needs one more paragraph mark; a bookmark's end does not.
        const std::uint32_t before = cp_;
        RangeEnd(*field);
        if (paragraphEnded_ && cp_ != before) wroteAfterEnd = true;
      }
      continue;
    }
    // This stands before the test for the end, so that marks due exactly where the range stops are
    // still written.
    if (index == reservedPar_ && pos == reservedOffset_ && story_ == kStoryMain)
      WriteReservedMarks();
    if (pos >= end) break;
    // With start 2 and end 4, the items at 0 and 1 are skipped, those at 2 and 3 are written and
    // the next one leaves the loop. Field marks standing before that next item have been handled
    // by then.
    if (pos++ < start) continue;
    if (!item.isTag) {
      PutChar(item.unit);
      continue;
    }
    switch (item.code) {
      case kTagSpecialChar:
        switch (item.value) {
          case kSpecialColumnBreak:
            PutChar(0x0E);
            break;
          case kSpecialLineBreak:
            PutChar(0x0B);
            break;
          case kSpecialPageBreak:
            PutChar(0x0C);
            break;
          case kSpecialTab:
            PutChar(0x09);
            break;
          case kSpecialNoBreakSpace:
            PutChar(0xA0);
            break;
          case kSpecialNoBreakHyphen:
            PutChar(0x1E);
            break;
          case kSpecialOptionalHyphen:
            PutChar(0x1F);
            break;
          case kSpecialNoteRefMark:
            WriteSpecialMark(0x02, CFSpec());
            break;
          default:
            if (item.value >= kSpecialParMark && item.value <= 5) {
              EndParagraph(u'\r');
              paragraphEnded_ = true;
            }
            break;
        }
        break;
      case kTagSectionBreak:
        // WriteSections adds the end of the last section itself, so the final break is written as
        // a plain paragraph mark and not recorded.
        if (lastOfMain) {
          EndParagraph(u'\r');
        } else {
          EndParagraph(0x0C);
          // The position is taken after the mark, so the mark belongs to the section it ends.
          if (story_ == kStoryMain)
            sectionEnds_.emplace_back(cp_, ObjectFromRef<TSection>(item.value));
        }
        paragraphEnded_ = true;
        break;
      case kTagCellEnd:
      case kTagRowEnd:
        // Cells and rows end with the same character; the paragraph properties, built with the row
        // for a row end, tell them apart.
        EndParagraph(0x07);
        paragraphEnded_ = true;
        break;
      case kTagShape:
        if (const TShape* shape = ObjectFromRef<TShape>(item.value)) WriteInlinePicture(*shape);
        break;
      default:
        break;
    }
  }
  if (lastOfRange) {
    // RangeEnd takes the field off open_, which ends this loop. The range opened last is closed
    // first, so nested fields stay properly nested.
    while (!open_.empty()) {
      const std::uint32_t before = cp_;
      RangeEnd(*open_.back());
      if (paragraphEnded_ && cp_ != before) wroteAfterEnd = true;
    }
  }
  // A paragraph cut short by the end of the range, or whose field ends
  // follow its mark, still ends with a mark of its own.
  if (!paragraphEnded_ || wroteAfterEnd) EndParagraph(u'\r');
}

// Collects the start of each note, then the start and the end of the closing paragraph. Two notes
// of 10 and 5 characters give 0, 10, 15 and 16.
void TWordWriter::WriteNoteStory(int noteKind) {
  const int which = noteKind == kEndnote ? 1 : 0;
  storyStartCp_ = cp_;
  for (const TNoteRef& reference : noteRefs_[static_cast<std::size_t>(which)]) {
    noteTexts_[static_cast<std::size_t>(which)].push_back(StoryCp());
    const TField* note = reference.reference->linked;
    const auto place = note ? places_.find(note) : places_.end();
    if (place == places_.end()) {
      // A reference without a note text still gets a paragraph, so that the texts keep the number
      // and order of the references.
      WriteEmptyParagraph();
      continue;
    }
    // The note's own story is passed on because AddFieldEntry chooses its table by it.
    WriteStoryRange(place->second.start.paragraph, 0, place->second.end.paragraph, -1,
                    doc_.StoryOfPar(place->second.start.paragraph));
  }
  noteTexts_[static_cast<std::size_t>(which)].push_back(StoryCp());
  // The story ends with a paragraph of no note, so that the last note ends
  // inside its own story.
  WriteEmptyParagraph();
  noteTexts_[static_cast<std::size_t>(which)].push_back(StoryCp());
}

std::vector<const TSection*> TWordWriter::SectionsInOrder() const {
  std::vector<const TSection*> sections;
  for (const auto& section : doc_.Sections) sections.push_back(section.get());
  // A stable sort keeps the document's order for sections with the same first paragraph.
  std::stable_sort(sections.begin(), sections.end(),
                   [](const TSection* a, const TSection* b) { return a->firstPar < b->firstPar; });
  return sections;
}

bool TWordWriter::HeaderStoryNeeded() const {
  if (doc_.EditedHeaderFooter && doc_.Flag(kFlagSelectionCopy)) return false;
  // Hidden note separators are recorded in this story, so it is needed for them even when no
  // section has a header or footer.
  if ((doc_.NoteSeparators & 3) != 3) return true;
  for (const TSection* section : SectionsInOrder()) {
    for (const TField* field : section->headersFooters) {
      if (field && places_.count(field)) return true;
    }
  }
  return false;
}

// Slots are known only by their place in headerCps_: six for the note separators, then six for
// each section in the range. With the leading 0 and the closing position, one section gives 14
// entries.
void TWordWriter::WriteHeaderStory() {
  headerStoryWritten_ = true;
  storyStartCp_ = cp_;
  story_ = kStoryHeadersFooters;
  headerCps_.push_back(0);
  for (int i = 0; i < 6; ++i) {
    // A shown separator leaves a slot of no length, and a hidden one gets two empty paragraphs.
    // The first three slots follow bit 1 and the last three follow bit 2.
    const bool shown = (doc_.NoteSeparators & (i < 3 ? 1 : 2)) != 0;
    if (!shown) {
      WriteEmptyParagraph();
      WriteEmptyParagraph();
    }
    headerCps_.push_back(StoryCp());
  }
  const TDocRange& range = options_.range;
  static constexpr int kSlotOrder[] = {kEvenHeader,    kDefaultHeader, kEvenFooter,
                                       kDefaultFooter, kFirstHeader,   kFirstFooter};
  for (const TSection* section : SectionsInOrder()) {
    // Only sections that overlap the saved range take slots.
    if (section->lastPar < range.start.paragraph || section->firstPar > range.end.paragraph)
      continue;
    for (const int slot : kSlotOrder) {
      const TField* field = section->headersFooters[static_cast<std::size_t>(slot)];
      const auto place = field ? places_.find(field) : places_.end();
      if (place != places_.end()) {
        // An empty header or footer is kept too: it hides the one the slot
        // would otherwise take from the section before.
        const TDocRange& text = place->second;
        WriteStoryRange(text.start.paragraph, 0, text.end.paragraph, -1, kStoryHeadersFooters);
        EndParagraph(u'\r');
      }
      // The position is added for an empty slot as well; leaving it out would shift every header
      // and footer after it to the wrong slot.
      headerCps_.push_back(StoryCp());
    }
  }
  EndParagraph(u'\r');
  headerCps_.push_back(StoryCp());
}

// ---- The program's own state ------------------------------------------------------------------

void TWordWriter::PrepareReservedMarks() {
  for (const TAutoList* list : lists_) {
    for (int level = 0; level < list->UsedLevelCount(); ++level) {
      const TShape* picture = list->Level(level).pictureBullet;
      if (!picture) continue;
      // Levels that share a picture share its place.
      const auto shared = std::find(pictureBullets_.begin(), pictureBullets_.end(), picture);
      // For a picture not seen before, the search ends at the end of the list, so this is already
      // the index it gets when it is added on the next line.
      pictureBulletIndex_[{list, level}] = static_cast<int>(shared - pictureBullets_.begin());
      if (shared == pictureBullets_.end()) pictureBullets_.push_back(picture);
    }
  }
  const TDocPos caret = MainTextCaret(doc_);
  // A caret at the very start of the text needs no bookmark.
  if (SaveRecordsCaret(doc_, options_) && (caret.paragraph != 0 || caret.offset != 0)) {
    std::u16string name = NumberedName(kCursorPosPrefix, {caret.paragraph, caret.offset});
    if (!BookmarkExists(doc_, name)) stateBookmarks_.push_back(std::move(name));
  }
  if (SaveRecordsWritingTarget(doc_, options_)) {
    std::u16string name =
        NumberedName(kWritingTargetPrefix,
                     {doc_.WritingTargetKind, doc_.WritingTarget, doc_.WritingTargetRelativeTo});
    if (!BookmarkExists(doc_, name)) stateBookmarks_.push_back(std::move(name));
  }
  collapsedSaved_ = CurrentFormatSettings().collapsibleHeadings == 0;
  // Before the last paragraph's mark, or where the range ends inside it.
  const TDocRange& range = options_.range;
  reservedPar_ = std::min(range.end.paragraph, doc_.ParCount() - 1);
  // For an empty range the marks are placed before its first paragraph, which the walk does not
  // reach.
  if (reservedPar_ < range.start.paragraph) return;
  const std::int32_t length = doc_.Par(reservedPar_).length;
  // In a paragraph of length 10, an end offset of 12 gives 9, just before the mark. The outer
  // limits keep the offset at 0 when the paragraph has no length at all.
  reservedOffset_ = std::clamp(std::min(range.end.offset, length - 1), 0, std::max(length - 1, 0));
}

void TWordWriter::AddReservedBookmark(std::u16string name) {
  // The bookmark has no length: its start and its end are the same position, and endIndex is the
  // place its end takes in bookmarkEnds_ on the next line.
  bookmarks_.push_back({std::move(name), cp_, static_cast<int>(bookmarkEnds_.size())});
  bookmarkEnds_.push_back(cp_);
}

void TWordWriter::WriteReservedMarks() {
  if (reservedWritten_) return;
  reservedWritten_ = true;
  if (!pictureBullets_.empty()) {
    const std::size_t opened = bookmarks_.size();
    // One bookmark spans all the pictures, which follow in the order pictureBulletIndex_ numbers
    // them. Its endIndex stays -1 until they have been written.
    bookmarks_.push_back({std::u16string(kPictureBulletsBookmark), cp_, -1});
    for (const TShape* picture : pictureBullets_) WriteInlinePicture(*picture, true);
    bookmarks_[opened].endIndex = static_cast<int>(bookmarkEnds_.size());
    bookmarkEnds_.push_back(cp_);
  }
  for (const std::u16string& name : stateBookmarks_) AddReservedBookmark(name);
}

// Headings inside tables do not count. The paragraph's own outline level goes before that of its
// style, and only levels 0 to 8 make a heading.
bool TWordWriter::CollapsedHeading(const TPar& paragraph) const {
  if (!collapsedSaved_ || GetAttr(paragraph.format, kParCollapsed) != 1) return false;
  const std::int32_t table = GetAttr(paragraph.format, kParTableLevel);
  if (IsDefined(table) && table > 0) return false;
  std::int32_t level = GetAttr(paragraph.format, kParOutlineLevel);
  if (!IsDefined(level)) {
    const std::int32_t style = GetAttr(paragraph.format, kParStyle);
    if (IsDefined(style) && style >= 0 && static_cast<std::size_t>(style) < stylePars_.size())
      level = GetAttr(stylePars_[static_cast<std::size_t>(style)], kParOutlineLevel);
  }
  return IsDefined(level) && level >= 0 && level < 9;
}

std::u16string TWordWriter::NextCollapsedName() {
  std::u16string name;
  // The counter goes on from call to call, so names already given are not tried again; names the
  // document uses for its own bookmarks are skipped.
  do {
    name = NumberedName(kCollapsedPrefix, {collapsedCounter_++});
  } while (BookmarkExists(doc_, name));
  return name;
}

// ---- Drop caps --------------------------------------------------------------------------------

const TField* TWordWriter::DropCapOpening(const TPar& paragraph) const {
  TContentWalker walker(paragraph.content);
  // The search stops at the first character, so a drop cap that begins further on in the paragraph
  // is not found.
  for (TStreamItem item; walker.Next(item) && !item.IsCharacter();) {
    if (!item.isTag || item.code != kTagFieldStart) continue;
    const TField* field = ObjectFromRef<TField>(item.value);
    if (field && field->kind == kFieldDropCap && field->dropCap) return field;
  }
  return nullptr;
}

std::string TWordWriter::DropCapParProps(const TPar& paragraph, const TField& dropCap) {
  const TDropCap& settings = *dropCap.dropCap;
  TGrpprl list;
  list.Append(
      ParagraphRunProps(DropCapParFormat(paragraph.format, settings, defaultPars_), nullptr));
  list.Sprm8(doc::TSprm::kPPc, settings.position == 2 ? 160 : 32);
  // The position takes the low three bits and the number of lines starts at bit 3: position 1 with
  // 3 lines gives 1 + 24 = 25.
  list.Sprm16(doc::TSprm::kPDcs, static_cast<std::uint32_t>(settings.position & 7) |
                                     static_cast<std::uint32_t>(settings.lines) << 3);
  if (settings.distance > 0)
    list.Sprm16(doc::TSprm::kPDxaFromText, static_cast<std::uint32_t>(settings.distance));
  return list.bytes;
}

// ---- The end of the range ---------------------------------------------------------------------

void TWordWriter::FinishRange(const TDocRange& range) {
  const std::int32_t last = std::min(range.end.paragraph, doc_.ParCount() - 1);
  if (last < range.start.paragraph) return;
  const TPar& paragraph = doc_.Par(last);
  const bool toEnd = range.end.offset >= paragraph.length;
  const bool endsCell = toEnd && paragraph.LastChar() == kTextCellEnd;
  if (endsCell && ctx_.TablesAsTables && !(options_.flags & kSaveNoMarkAfterRow) &&
      IsTablePar(doc_, last)) {
    // The row left open is closed by its row end, which carries the cells
    // written; a paragraph outside the table follows it.
    const std::int32_t rowEnd = RowLastPar(doc_, last);
    WriteParagraph(rowEnd, 0, 1, false);
    const TPar& final = doc_.Par(doc_.StoryEnd(kStoryMain));
    TParFormat format = final.format;
    // The format comes from the last paragraph of the main text, and without its table level the
    // new paragraph stands outside the table.
    ClearAttr(format, kParTableLevel);
    lastParProps_ = ParagraphRunProps(format, nullptr);
    EndParagraph(u'\r');
  } else if ((options_.flags & kSaveSelection) && toEnd) {
    EndParagraph(u'\r');
  }
}

// ---- Marked ranges ----------------------------------------------------------------------------

void TWordWriter::AddFieldEntry(std::uint8_t first, std::uint8_t second) {
  // Positions and entries grow together, so that entry n describes the character at position n. A
  // story number outside 0 to 3 goes to the nearest table.
  TFieldTable& table = fields_[static_cast<std::size_t>(std::clamp(story_, 0, 3))];
  table.cps.push_back(StoryCp());
  table.entries.push_back({first, second});
}

void TWordWriter::RangeStart(const TField& field) {
  switch (field.kind) {
    // A field is laid out as 0x13, the instruction between spaces, 0x14, the result from the
    // document's own text, and 0x15. An index entry has neither the middle mark nor entries in the
    // field table, and its marks and instruction are hidden.
    case kFieldField: {
      open_.push_back(&field);
      const bool indexEntry = field.fieldType == kFieldTypeXE;
      TGrpprl vanish;
      if (indexEntry) vanish.Sprm8(doc::TSprm::kCFFldVanish, 1);
      // Added before the mark is written, because the entry needs the position of the mark itself,
      // not the one after it.
      if (!indexEntry) AddFieldEntry(0x13, field.fieldType);
      WriteSpecialMark(0x13, CFSpec() + vanish.bytes);
      for (const char16_t unit : u" " + field.text + u" ") PutChar(unit);
      CloseCharRun(vanish.bytes);
      if (!indexEntry) {
        AddFieldEntry(0x94, 0xFF);
        WriteSpecialMark(0x14, CFSpec());
      }
      break;
    }
    case kFieldBookmark: {
      // As it is not put on open_, the end of such a bookmark is ignored as well.
      if (field.flags & kFieldHiddenBookmark) return;
      open_.push_back(&field);
      // An index is kept and not a pointer, since bookmarks_ goes on growing while this one is
      // open.
      openBookmarks_[&field] = bookmarks_.size();
      bookmarks_.push_back({field.text.substr(0, kMaxBookmarkNameLength), cp_, -1});
      break;
    }
    case kFieldNoteReference: {
      // Only references in the main text get notes; in other stories the range is passed over, and
      // the text inside it is written as usual.
      if (story_ != kStoryMain) return;
      open_.push_back(&field);
      const int kind = NoteKindOf(doc_, field);
      noteRefs_[kind == kEndnote ? 1 : 0].push_back({cp_, &field});
      // The text so far has to be closed before the note style comes into force, or it would be
      // written as part of the reference.
      CloseCharRun();
      noteReference_ = kind;
      break;
    }
    case kFieldShapeAnchor:
      if (field.shape) WriteShapeAnchor(*field.shape);
      break;
    case kFieldNoteMark: {
      open_.push_back(&field);
      CloseCharRun();
      noteReference_ =
          doc_.StoryOfPar(field.start.paragraph) == kStoryEndnotes ? kEndnote : kFootnote;
      break;
    }
    default:
      break;
  }
}

void TWordWriter::RangeEnd(const TField& field) {
  const auto opened = std::find(open_.begin(), open_.end(), &field);
  // The end of a range whose start lies before the saved range.
  if (opened == open_.end()) return;
  open_.erase(opened);
  switch (field.kind) {
    case kFieldField: {
      const bool indexEntry = field.fieldType == kFieldTypeXE;
      TGrpprl vanish;
      if (indexEntry) {
        vanish.Sprm8(doc::TSprm::kCFFldVanish, 1);
      } else {
        AddFieldEntry(0x95, 0x80);
      }
      WriteSpecialMark(0x15, CFSpec() + vanish.bytes);
      break;
    }
    case kFieldBookmark: {
      const auto found = openBookmarks_.find(&field);
      if (found == openBookmarks_.end()) return;
      bookmarks_[found->second].endIndex = static_cast<int>(bookmarkEnds_.size());
      // Ends are added as the text reaches them, not in the order of the starts, so each bookmark
      // finds its own through endIndex.
      bookmarkEnds_.push_back(cp_);
      openBookmarks_.erase(found);
      break;
    }
    case kFieldNoteReference:
    case kFieldNoteMark:
      CloseCharRun();
      noteReference_ = -1;
      break;
    default:
      break;
  }
}

// ---- Pages and tables -------------------------------------------------------------------------

TFkpPages PackFkpPages(const std::vector<TFormatRun>& runs, std::uint32_t fcFirst, bool paragraph) {
  // Packs runs into 512-byte pages. Positions and entries grow from the front, property lists from
  // the back, and the last byte holds the number of runs. Runs must be in text order, starting at
  // fcFirst.
  TFkpPages result;
  // A paragraph's entry is its offset byte and twelve more bytes, which stay zero; a character
  // run's entry is the offset byte alone.
  const std::size_t entrySize = paragraph ? 13 : 1;
  struct TPage {
    std::vector<std::uint32_t> fcs;
    std::vector<std::uint8_t> offsets;
    std::string bytes = std::string(kPageSize, '\0');
    std::size_t propsEnd = kPageSize - 1;  // properties grow downward below this
  };
  TPage page;
  auto close = [&] {
    if (page.offsets.empty()) return;
    std::string& bytes = page.bytes;
    auto put32 = [&](std::size_t at, std::uint32_t value) {
      for (int i = 0; i < 4; ++i)
        bytes[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i));
    };
    const std::size_t count = page.offsets.size();
    // There is one position more than there are runs, the start of the first run and the end of
    // each, so the entries begin at (count + 1) * 4.
    for (std::size_t i = 0; i < page.fcs.size(); ++i) put32(i * 4, page.fcs[i]);
    for (std::size_t i = 0; i < count; ++i)
      bytes[(count + 1) * 4 + i * entrySize] = static_cast<char>(page.offsets[i]);
    bytes[kPageSize - 1] = static_cast<char>(count);
    result.pages.push_back(bytes);
    result.firstFc.push_back(page.fcs.front());
    result.lastFc.push_back(page.fcs.back());
    // The next page starts at the byte where this one ends, so the pages cover the text without a
    // gap.
    const std::uint32_t next = page.fcs.back();
    page = TPage{};
    page.fcs.push_back(next);
  };
  page.fcs.push_back(fcFirst);
  for (const TFormatRun& run : runs) {
    // The stored form: a count byte (a 0 byte and a count of words for
    // paragraphs) and the list.
    std::string stored;
    if (paragraph) {
      std::string list = run.grpprl;
      // The length is stored in words, so a list of odd size gets a zero byte at its end.
      if (list.size() % 2) list.push_back('\0');
      stored.push_back('\0');
      stored.push_back(static_cast<char>(list.size() / 2));
      stored += list;
    } else if (!run.grpprl.empty()) {
      stored.push_back(static_cast<char>(run.grpprl.size()));
      stored += run.grpprl;
    }
    // The first try may find the page full and close it; the second then runs on a new page.
    for (int attempt = 0; attempt < 2; ++attempt) {
      const std::size_t count = page.offsets.size();
      // The room the header takes once this run is added: 2 * 4 + 1 = 9 bytes for the first
      // character run of a page, 2 * 4 + 13 = 21 for the first paragraph.
      const std::size_t headerEnd = (count + 2) * 4 + (count + 1) * entrySize;
      std::uint8_t offset = 0;
      // A character run without properties stores nothing and keeps offset 0, which stands for no
      // list.
      bool shared = stored.empty();
      const std::size_t room = page.propsEnd > headerEnd ? page.propsEnd - headerEnd : 0;
      if (!shared && count > 0 && room > (paragraph ? 16u : 4u)) {
        // Runs with equal properties share one copy within a page. The stored form begins with its
        // length, so a longer list that merely starts the same way does not match.
        for (std::size_t i = count; i-- > 0;) {
          const std::size_t at = static_cast<std::size_t>(page.offsets[i]) * 2;
          if (at != 0 && page.bytes.compare(at, stored.size(), stored) == 0) {
            offset = page.offsets[i];
            shared = true;
            break;
          }
        }
      }
      std::size_t newTop = page.propsEnd;
      if (!shared) {
        // Offsets are stored halved to fit a byte, so a list must begin at an even position. Ten
        // bytes below 511 would start at 501, are moved down to 500, and get the offset 250.
        newTop =
            stored.size() > page.propsEnd ? 0 : (page.propsEnd - stored.size()) & ~std::size_t{1};
        if (newTop < headerEnd || newTop == 0) {
          // If even an empty page has no room for the list, another new page would not help
          // either.
          if (count == 0)
            throw EFormatFailure(TFormatFailure::kInternal, "a run does not fit a page");
          close();
          continue;
        }
        page.bytes.replace(newTop, stored.size(), stored);
        offset = static_cast<std::uint8_t>(newTop / 2);
      }
      if (shared || newTop >= headerEnd) {
        if (!shared) page.propsEnd = newTop;
        page.offsets.push_back(offset);
        page.fcs.push_back(run.fcEnd);
        break;
      }
    }
  }
  close();
  return result;
}

std::size_t TWordWriter::BeginTable(int) { return table_.Size(); }

// Everything added to table_ since start counts as this table, so one table has to be finished
// before the next is begun.
void TWordWriter::EndTable(int fibPair, std::size_t start) {
  const std::size_t at = kFibPairsAt + static_cast<std::size_t>(fibPair) * 8;
  SetFib32(at, static_cast<std::uint32_t>(start));
  SetFib32(at + 4, static_cast<std::uint32_t>(table_.Size() - start));
}

void TWordWriter::SetFib32(std::size_t offset, std::uint32_t value) {
  for (int i = 0; i < 4; ++i)
    fib_[offset + static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i));
}

void TWordWriter::SetFib16(std::size_t offset, std::uint32_t value) {
  fib_[offset] = static_cast<char>(value);
  fib_[offset + 1] = static_cast<char>(value >> 8);
}

void TWordWriter::WriteBinTable(const TFkpPages& pages, std::uint32_t firstPage, int fibPair) {
  const std::size_t start = BeginTable(fibPair);
  // The first start and then the end of every page give one position more than there are pages;
  // the page numbers follow in the same order.
  if (!pages.pages.empty()) table_.U32(pages.firstFc.front());
  for (const std::uint32_t fc : pages.lastFc) table_.U32(fc);
  for (std::size_t i = 0; i < pages.pages.size(); ++i)
    table_.U32(firstPage + static_cast<std::uint32_t>(i));
  EndTable(fibPair, start);
}

void TWordWriter::WritePages() {
  WriteDrawingData();
  if (headerStoryWritten_) {
    const std::size_t start = BeginTable(kPairHdd);
    for (const std::uint32_t cp : headerCps_) table_.U32(cp);
    EndTable(kPairHdd, start);
  }
  const TFkpPages chars = PackFkpPages(charRuns_, kFcMin, false);
  const TFkpPages pars = PackFkpPages(parRuns_, kFcMin, true);
  // The bin tables name pages by number, position divided by 512, so the first page must begin on
  // a multiple of 512 and nothing may come between the pages.
  word_.PadTo(kPageSize);
  const auto charPage = static_cast<std::uint32_t>(word_.Size() / kPageSize);
  for (const std::string& page : chars.pages) word_.Append(page);
  const auto parPage = static_cast<std::uint32_t>(word_.Size() / kPageSize);
  for (const std::string& page : pars.pages) word_.Append(page);
  const auto cachePage = static_cast<std::uint32_t>(word_.Size() / kPageSize);
  // One further page, built by hand, spans the whole text from kFcMin to fcMac_ and gets a table
  // of its own with a single entry.
  std::string cache(kPageSize, '\0');
  TBytes head;
  head.U32(kFcMin);
  head.U32(fcMac_);
  head.U8(0xFE);
  cache.replace(0, head.Size(), head.bytes);
  cache[508] = 0x02;
  cache[509] = cache[510] = cache[511] = 0x01;
  word_.Append(cache);
  WriteBinTable(chars, charPage, kPairBteChpx);
  WriteBinTable(pars, parPage, kPairBtePapx);
  const std::size_t start = BeginTable(kPairBteLvc);
  table_.U32(kFcMin);
  table_.U32(fcMac_);
  table_.U32(cachePage);
  EndTable(kPairBteLvc, start);
  SetFib16(kFibCpnBteChp, static_cast<std::uint32_t>(chars.pages.size()));
  SetFib16(kFibCpnBtePap, static_cast<std::uint32_t>(pars.pages.size()));
  SetFib16(kFibCpnBteLvc, 1);
}

void TWordWriter::WriteSections() {
  const TDocRange& range = options_.range;
  std::vector<std::pair<std::uint32_t, const TSection*>> ends = sectionEnds_;
  // The last section has no break recorded in the text; it ends at cp_, behind all the stories.
  ends.emplace_back(cp_,
                    &doc_.SectionOfPar(std::min(range.end.paragraph, doc_.StoryEnd(kStoryMain))));
  std::vector<std::uint32_t> sepxAt;
  const TSection* previous = nullptr;
  for (const auto& [cp, section] : ends) {
    TGrpprl list;
    if (section) BuildSectionProps(*section, previous, list);
    previous = section;
    // Each property list goes into the main stream behind its two-byte size, and the section table
    // refers to it by this position.
    sepxAt.push_back(Fc());
    word_.U16(static_cast<std::uint32_t>(list.Size()));
    word_.Append(list.bytes);
  }
  const std::size_t start = BeginTable(kPairSed);
  table_.U32(0);
  for (const auto& end : ends) table_.U32(end.first);
  // Each section's entry takes 2 + 4 + 2 + 4 = 12 bytes, and only the position of its properties
  // is filled in.
  for (const std::uint32_t fc : sepxAt) {
    table_.U16(0);
    table_.U32(fc);
    table_.U16(0);
    table_.U32(0);
  }
  EndTable(kPairSed, start);
  WriteShapeTables();
}

void TWordWriter::WriteTextTables() {
  const std::uint32_t all = storyLength_[0] + storyLength_[1] + storyLength_[2] + storyLength_[3];
  static constexpr std::array<std::pair<int, int>, 2> kNotePairs = {
      {{kPairFtnRef, kPairFtnTxt}, {kPairEdnRef, kPairEdnTxt}}};
  for (std::size_t which = 0; which < 2; ++which) {
    // A kind without references gets no table, and its pairs in fib_ stay zero.
    if (noteRefs_[which].empty()) continue;
    std::size_t start = BeginTable(kNotePairs[which].first);
    for (const TNoteRef& reference : noteRefs_[which]) table_.U32(reference.cp);
    table_.U32(storyLength_[0] + storyLength_[1] + storyLength_[2] + 1);
    for (const TNoteRef& reference : noteRefs_[which])
      table_.U16((reference.reference->flags & kFieldAutoNumbered) ? 1 : 0);
    EndTable(kNotePairs[which].first, start);
    start = BeginTable(kNotePairs[which].second);
    for (const std::uint32_t cp : noteTexts_[which]) table_.U32(cp);
    EndTable(kNotePairs[which].second, start);
  }
  // Bookmarks whose end was never reached end where the text ends.
  for (TBookmark& bookmark : bookmarks_) {
    if (bookmark.endIndex >= 0) continue;
    bookmark.endIndex = static_cast<int>(bookmarkEnds_.size());
    bookmarkEnds_.push_back(storyLength_[0]);
  }
  if (!bookmarks_.empty()) {
    std::size_t start = BeginTable(kPairBkmk);
    // The value 0xFFFF announces 16-bit characters; the number of names and a size of 0 for extra
    // data follow. Each name then has its length in characters before it.
    table_.U16(0xFFFF);
    table_.U16(static_cast<std::uint32_t>(bookmarks_.size()));
    table_.U16(0);
    for (const TBookmark& bookmark : bookmarks_) {
      table_.U16(static_cast<std::uint32_t>(bookmark.name.size()));
      table_.Utf16(bookmark.name);
    }
    EndTable(kPairBkmk, start);
    start = BeginTable(kPairBkf);
    // Starts, end indexes and names all follow the order of bookmarks_, so the three tables must
    // be written from the same unchanged list.
    for (const TBookmark& bookmark : bookmarks_) table_.U32(bookmark.start);
    table_.U32(all);
    for (const TBookmark& bookmark : bookmarks_)
      table_.U32(static_cast<std::uint32_t>(bookmark.endIndex));
    EndTable(kPairBkf, start);
    start = BeginTable(kPairBkl);
    for (const std::uint32_t cp : bookmarkEnds_) table_.U32(cp);
    table_.U32(all);
    EndTable(kPairBkl, start);
  }
  static constexpr int kFieldStories[] = {kStoryMain, kStoryHeadersFooters, kStoryFootnotes,
                                          kStoryEndnotes};
  for (const int story : kFieldStories) {
    const TFieldTable& table = fields_[static_cast<std::size_t>(story)];
    if (table.cps.empty()) continue;
    // Field tables are indexed by story number but lengths by the order of writing, so the index
    // has to be translated.
    const std::uint32_t length = storyLength_[story == kStoryMain             ? 0
                                              : story == kStoryFootnotes      ? 1
                                              : story == kStoryHeadersFooters ? 2
                                                                              : 3];
    const int pair = FieldPairOfStory(story);
    const std::size_t start = BeginTable(pair);
    for (const std::uint32_t cp : table.cps) table_.U32(cp);
    table_.U32(length);
    for (const auto& entry : table.entries) {
      table_.U8(entry[0]);
      table_.U8(entry[1]);
    }
    EndTable(pair, start);
  }
}

void TWordWriter::WritePieceTable() {
  const std::size_t start = table_.Size();
  table_.U8(0x02);
  // The 16 bytes are the two positions 0 and cp_ and one descriptor of 2 + 4 + 2 bytes.
  table_.U32(16);
  table_.U32(0);
  table_.U32(cp_);
  table_.U16(0);
  // For 8-bit text the format wants the byte position doubled and bit 30 set, so 0x600 becomes
  // 0x40000C00.
  table_.U32(unicode_ ? kFcMin : (kFcMin * 2) | 0x40000000u);
  table_.U16(0);
  EndTable(33, start);
}

void TWordWriter::WriteFib() {
  SetFib16(0, 0xA5EC);
  SetFib16(2, 0x00C1);
  SetFib16(6, 0x0409);
  SetFib16(kFibFlags, kFlagsTableStreamAndExtChar | (hasPictures_ ? kFlagHasPictures : 0));
  SetFib16(12, 0x00BF);
  SetFib32(24, kFcMin);
  SetFib32(kFibFcMac, fcMac_);
  SetFib16(32, 14);
  SetFib16(62, 22);
  // Text tools refuse a main stream small enough to sit in the compound
  // file's small-block store.
  if (word_.Size() < kMinWordDocumentSize) word_.Zeros(kMinWordDocumentSize - word_.Size());
  // The size is taken after the padding above, so that it agrees with the stream that is saved.
  SetFib32(kFibCbMac, static_cast<std::uint32_t>(word_.Size()));
  SetFib32(kFibCcpText, storyLength_[0]);
  SetFib32(kFibCcpFtn, storyLength_[1]);
  SetFib32(kFibCcpHdd, storyLength_[2]);
  SetFib32(kFibCcpEdn, storyLength_[3]);
  SetFib16(152, 0x00A4);
  SetFib16(1466, 2);
  SetFib16(1468, 0x010C);
  // Replaces as many bytes as it writes, so none of the positions already stored move.
  word_.bytes.replace(0, kFibSize, fib_);
}

}  // namespace docwrite

TFormatResult WriteWordDocument(TSaveContext& context) {
  try {
    docwrite::TWordWriter writer(context);
    writer.Write();
  } catch (const std::exception&) {
    // CurrentFailure is called inside the handler, while the exception is still the current one;
    // no exception derived from std::exception leaves this function.
    return CurrentFailure();
  }
  return TFormatResult::Done();
}

void InstallWordWriter() { SetFormatWriter(kFormatWord, WriteWordDocument); }

}  // namespace qm
