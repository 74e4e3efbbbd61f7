// The handler of the Word reader's text events: the ranges the format keeps
// outside the text (bookmarks, note references and texts, header and footer
// stories, text-box stories) opened and closed at their characters, the
// fields marked inside the text, the special characters, the cell, row and
// section marks, and drop caps.
#include "formats/word/WordTextEvents.h"

#include <algorithm>
#include <vector>

#include "core/text/AsciiText.h"
#include "core/AttrAccess.h"
#include "core/text/CharClasses.h"
#include "core/Fonts.h"
#include "document/ContentStream.h"
#include "document/Document.h"
#include "document/FieldCodes.h"
#include "document/Fields.h"
#include "document/Paragraph.h"
#include "document/Sections.h"
#include "document/StateFlags.h"
#include "formats/word/WordReaderImpl.h"
#include "formats/word/WordReaderParts.h"
#include "platform/base/Limits.h"

namespace qm::doc {
namespace {

// The characters below are matched against the CP text by HandleSpecialChar; codes not listed here
// fall through to the run's symbol or to the general special characters.
constexpr char16_t kPicture = 1;
constexpr char16_t kNoteMark = 2;
constexpr char16_t kDrawnObject = 8;
constexpr char16_t kFieldBegin = 19;
constexpr char16_t kFieldSeparator = 20;
constexpr char16_t kFieldEnd = 21;
// Stands for "no further event". The index drops CPs at or above it, so a real event can't be
// mistaken for it.
constexpr std::int32_t kNoEvent = 0x1FFFFFFF;
constexpr std::uint8_t kNoFieldType = 255;
constexpr std::uint8_t kFieldTypeShape = 95;
constexpr int kHeaderSlotsPerSection = 6;
// Bytes of data per text box. A table of n boxes holds n + 1 CPs of 4 bytes and n entries, so a
// 56-byte table gives (56 - 4) / 26 = 2 boxes.
constexpr std::size_t kTextBoxEntrySize = 22;

// The event tables in the order their events are handled at one CP.
enum TEventTable : int {
  kBookmarkStarts,
  kBookmarkEnds,
  kFootnoteRefs,
  kFootnoteTexts,
  kEndnoteRefs,
  kEndnoteTexts,
  kHeaderStories,
  kTextBoxes,
  kHeaderTextBoxes,
  kEventTableCount
};

// The events of one table: (CP, entry) sorted by CP, then entry, so that
// every event is found by a search instead of a scan of the whole table.
class TEventIndex {
 public:
  using TEvent = std::pair<std::int32_t, std::int32_t>;

  // Pairs compare by CP and then by entry, which gives both searches their order and lets
  // HandleEvents take the last entry at a CP with back().
  void Assign(std::vector<TEvent> events) {
    std::sort(events.begin(), events.end());
    events_ = std::move(events);
  }
  std::int32_t FirstFrom(std::int32_t cp) const {
    // INT32_MIN as the entry puts the search before every entry of this CP, so an event exactly at
    // `cp` is found too.
    const auto found = std::lower_bound(events_.begin(), events_.end(), TEvent{cp, INT32_MIN});
    return found == events_.end() ? kNoEvent : found->first;
  }
  // The events with a CP from `low` to `high`.
  std::span<const TEvent> Between(std::int32_t low, std::int32_t high) const {
    // Both ends are included: INT32_MIN and INT32_MAX stand below and above the entries stored for
    // a CP. The span points into events_ and holds only until the next Assign.
    const auto first = std::lower_bound(events_.begin(), events_.end(), TEvent{low, INT32_MIN});
    const auto last = std::upper_bound(first, events_.end(), TEvent{high, INT32_MAX});
    return {first, last};
  }

 private:
  std::vector<TEvent> events_;
};

// One field begin met in the text and not yet ended.
struct TOpenDocField {
  TField* field = nullptr;  // made at its separator (or at its end without one)
  std::int32_t startCp = 0;
  std::u16string instruction;
  bool inCode = true;
  // Kept apart from `field`: a separator met inside an outer field's code sets this but builds no
  // field, and FieldEnd must then not build one as if the separator were absent.
  bool separated = false;
};

// The paragraph's last item is the end mark of a note text.
bool EndsNoteText(const TPar& paragraph) {
  // The walker only moves forward, so the whole content is read and the latest item kept. An empty
  // paragraph gives false.
  TStreamItem last;
  bool any = false;
  TContentWalker walker(paragraph.content);
  for (TStreamItem item; walker.Next(item);) {
    last = item;
    any = true;
  }
  if (!any || !last.isTag || last.code != kTagFieldEnd) return false;
  const TField* field = ObjectFromRef<TField>(last.value);
  return field && field->kind == kFieldNoteText;
}

// A bookmark moves through these states in one direction only, so a second start or end event for
// it does nothing.
enum TBookmarkState : std::uint8_t { kBookmarkWaiting, kBookmarkStarted, kBookmarkDone };

class TWordTextEvents final : public IWordTextEvents {
 public:
  // The handler keeps references to the reader, its document and its context, so the reader has to
  // outlive it.
  explicit TWordTextEvents(TWordReader& reader)
      : r_(reader),
        doc_(reader.Document()),
        ctx_(reader.Context()),
        sections_(reader),
        shapes_(reader) {}

  void ReadTables() override;
  bool ReadsStory(int story) const override { return story != kWordAnnotations; }
  void BeginStory(int story) override;
  void EndStory(int story) override;
  // Once NormalizeHeaderTable has dropped the note separators, the front CP is where the first
  // real header begins, and the text before it is passed over. A negative CP counts as 0.
  std::int32_t SkippedAtStoryStart(int story) const override {
    return story == kWordHeaders && !headerCps_.empty() ? std::max(headerCps_.front(), 0) : 0;
  }
  void ProcessEvents(std::int32_t cp) override;
  void EndRun(int) override {}
  void HandleSpecialChar(char16_t character) override;
  bool InFieldCode() const override;
  void AddToFieldCode(char16_t character) override;
  bool InTableOfContentsResult() const override;
  void CellMark(bool rowEnd) override;
  void EndCell();
  std::unique_ptr<TTableRow> RowJoiningMergedCells(const TWordRowProps& props);
  void SectionMark(std::size_t section) override;
  bool TakeDropCap() override;
  void Finish() override;

 private:
  // ---- Tables and their events ----
  void ReadBookmarkTables();
  void IndexEvents();
  void IndexHeaderEvents();
  std::int32_t Base(int table) const;
  bool TableActive(int table) const;
  std::int32_t FindNextEvent(std::int32_t cp) const;
  void HandleEvents(std::int32_t low, std::int32_t high);
  void NormalizeHeaderTable();

  // ---- Ranges ----
  void StartBookmark(std::size_t index);
  void EndBookmark(std::size_t index);
  void AddNoteReference(int kind);
  void StartNoteText(int kind, std::size_t index);
  void EndNoteText(int kind, std::size_t index);
  void HeaderBoundary(std::int32_t pendingSlot);
  void TakeTextBox(int list, std::size_t index);
  void InsertTextBox(std::int32_t index);
  void TakeAllButCurrent(TTextBoxPars& into);

  // ---- Fields ----
  std::uint8_t FieldTypeAt(std::int32_t cp) const;
  bool EnclosingInCode() const;
  TField* BuildField(const TOpenDocField& open, std::uint8_t type);
  void FieldBegin();
  void FieldSeparator();
  void FieldEnd();
  void SymbolWithoutSeparator(const TOpenDocField& open);
  void SymbolOfRun();
  bool TopIsShapeField() const;

  // ---- Paragraphs ----
  TPar* ParagraphBeforeCurrent() const;
  void AppendEndMark(TPar& paragraph, TField& field);
  void RemoveParagraphBeforeCurrent();
  void DropFieldsOf(const TPar& paragraph);

  TWordReader& r_;
  TDoc& doc_;
  TDocOpeningContext& ctx_;
  TWordSectionReader sections_;
  TWordShapeReader shapes_;

  std::array<TEventIndex, kEventTableCount> events_;
  // Added to each table's CPs when they are indexed, to turn story-relative CPs into document CPs.
  std::array<std::int32_t, kEventTableCount> bases_{};
  // The CP of the nearest event not yet handled, -1 when it must be searched for again, or
  // kNoEvent when none is left.
  std::int32_t nextEvent_ = -1;

  std::vector<TField*> bookmarks_;
  std::vector<TBookmarkState> bookmarkStates_;
  std::vector<std::int32_t> bookmarkOfEnd_;  // by PlcfBkl entry: the last bookmark ending there

  std::array<std::vector<std::uint8_t>, 2> noteRefTables_;
  std::array<std::size_t, 2> noteTextCount_{};
  // The position in the list pairs a reference with its text, so a deleted one must keep its
  // place.
  std::array<std::vector<TField*>, 2> noteRefs_;  // nullptr for a deleted reference
  std::array<std::vector<TField*>, 2> noteTexts_;
  // A reference whose start mark is written but whose end mark is not. ProcessEvents closes it
  // when the walk reaches pendingRefEnd_.
  TField* pendingRef_ = nullptr;
  std::int32_t pendingRefEnd_ = 0;

  std::vector<std::int32_t> headerCps_;  // story-relative, separators removed
  TField* openHeader_ = nullptr;
  // The index of the paragraph that holds the open header's start mark, used to count the
  // paragraphs the header has gained.
  std::int32_t headerBegan_ = 0;

  // List 0 holds the boxes of the main text and list 1 those of the headers, each by box number.
  // InsertTextBox empties a box when a shape takes it.
  std::array<std::vector<TTextBoxPars>, 2> textBoxes_;
  // Paragraphs after the last box are kept until Finish, which still has to remove the fields
  // marked in them.
  std::vector<TTextBoxPars> unusedPars_;

  std::vector<TOpenDocField> fields_;
  // The begins beyond the depth limit that are still unended. While it is above zero, separators
  // are ignored and each end only counts it down.
  int fieldsTooDeep_ = 0;
  std::vector<std::pair<std::int32_t, std::uint8_t>> fieldTypes_;  // story CP of a begin, type

  // The paragraph count when the story began, from which EndStory works out the story's length.
  std::int32_t parsBefore_ = 0;
  int cellEnds_ = 0;
  std::vector<TPar*> cellEndPars_;  // the paragraphs ending the row's cells so far
  // The last paragraph given a drop cap. It guards against adding a second one and keeps the
  // paragraph from being removed when merged cells are joined.
  const TPar* dropCapPar_ = nullptr;
};

// ---- Tables -----------------------------------------------------------------------------------

void TWordTextEvents::ReadTables() {
  // The bookmarks and note reference tables must be read before IndexEvents, which takes its entry
  // counts from them.
  ReadBookmarkTables();
  noteRefTables_[kFootnote] = r_.ReadTable(TFibField::kPlcffndRef);
  noteRefTables_[kEndnote] = r_.ReadTable(TFibField::kPlcfendRef);
  IndexEvents();
  sections_.ReadTable();
  shapes_.ReadTables();
  ReadDocumentInfo(r_);
}

void TWordTextEvents::ReadBookmarkTables() {
  const std::vector<std::uint8_t> names = r_.ReadTable(TFibField::kSttbfBkmk);
  const std::vector<std::uint8_t> starts = r_.ReadTable(TFibField::kPlcfBkf);
  const std::vector<std::uint8_t> ends = r_.ReadTable(TFibField::kPlcfBkl);
  // One bookmark needs two end CPs, 8 bytes; anything shorter holds none.
  if (ends.size() <= 7) return;
  // The end table has one CP more than there are bookmarks: 12 bytes are 3 CPs and so 2 bookmarks.
  const std::size_t count = ends.size() / 4 - 1;
  // The limit is checked before anything is sized by the count, so a damaged table can't ask for
  // huge lists.
  if (count > limits::kMaxWordBookmarks) throw EFormatFailure(TFormatFailure::kDamaged, "bookmarks");
  const std::vector<std::u16string> strings = ParseSttb(names, r_.IsWord97(), 1252, count);
  const TPlc startPlc(starts, 4);
  bookmarks_.reserve(count);
  bookmarkStates_.assign(count, kBookmarkWaiting);
  bookmarkOfEnd_.assign(count + 1, -1);
  for (std::size_t i = 0; i < count; ++i) {
    // A bookmark whose name is absent from the string table gets an empty name, so the indexes of
    // bookmarks_ stay those of the start table.
    TField& bookmark =
        ctx_.AddDocumentField(NewBookmarkField(i < strings.size() ? strings[i] : u""));
    bookmarks_.push_back(&bookmark);
    // Without a start entry the bookmark gets no start event, stays waiting, and is removed in
    // Finish.
    if (i >= startPlc.Count()) continue;
    // The start entry's data begins with the number of its end entry. If bookmark 0 names entry 2,
    // bookmarkOfEnd_[2] becomes 0, and the event of end entry 2 closes bookmark 0. Numbers outside
    // the table are ignored.
    const std::uint32_t end = ReadU16(startPlc.Data(i), 0);
    if (end < bookmarkOfEnd_.size()) bookmarkOfEnd_[end] = static_cast<std::int32_t>(i);
  }
}

std::int32_t TWordTextEvents::Base(int table) const {
  return bases_[static_cast<std::size_t>(table)];
}

void TWordTextEvents::IndexEvents() {
  // In the order of TEventTable. Bookmarks and note references are counted from the start of the
  // document, the other tables from the start of their own story.
  bases_ = {0,
            0,
            0,
            r_.StoryStart(kWordFootnotes),
            0,
            r_.StoryStart(kWordEndnotes),
            r_.StoryStart(kWordHeaders),
            r_.StoryStart(kWordTextBoxes),
            r_.StoryStart(kWordHeaderTextBoxes)};
  // Indexes up to `count` CPs of a table, starting at its CP number `first`. The event's entry
  // number is j, not the CP's place in the block, and it doesn't shift when an earlier CP is
  // dropped.
  auto cpsOf = [&](int table, std::span<const std::uint8_t> block, std::size_t count,
                   std::size_t first) {
    std::vector<TEventIndex::TEvent> list;
    // A count larger than the block really holds is cut to the CPs present.
    const std::size_t available = block.size() / 4;
    for (std::size_t j = 0; j < count && j + first < available; ++j) {
      // Added in 64 bits, since a damaged CP plus the story's base could overflow 32 bits. A
      // result outside the usable range is dropped and not treated as an error.
      const std::int64_t cp = std::int64_t{ReadS32(block, 4 * (j + first))} + Base(table);
      if (cp < 0 || cp >= kNoEvent) continue;
      list.emplace_back(static_cast<std::int32_t>(cp), static_cast<std::int32_t>(j));
    }
    events_[static_cast<std::size_t>(table)].Assign(std::move(list));
  };
  const std::vector<std::uint8_t> starts = r_.ReadTable(TFibField::kPlcfBkf);
  const std::vector<std::uint8_t> ends = r_.ReadTable(TFibField::kPlcfBkl);
  cpsOf(kBookmarkStarts, starts, std::min(bookmarks_.size(), TPlc(starts, 4).Count()), 0);
  cpsOf(kBookmarkEnds, ends, ends.size() / 4, 0);
  const std::vector<std::uint8_t> footnoteTexts = r_.ReadTable(TFibField::kPlcffndTxt);
  const std::vector<std::uint8_t> endnoteTexts = r_.ReadTable(TFibField::kPlcfendTxt);
  // These count CPs, not notes: the last two CPs begin no note. Five CPs mean three notes, which
  // is why users of the count subtract 2.
  noteTextCount_ = {footnoteTexts.size() / 4, endnoteTexts.size() / 4};
  // The references with an FRD each; the last CP of the table ends it and
  // may lie in another story.
  for (const int kind : {kFootnote, kEndnote}) {
    // Limited to the references that also have a text, so that reference i and text i can be
    // paired by number.
    const std::size_t references =
        std::min(TPlc(noteRefTables_[kind], 2).Count(),
                 noteTextCount_[kind] >= 2 ? noteTextCount_[kind] - 2 : 0);
    cpsOf(kind == kFootnote ? kFootnoteRefs : kEndnoteRefs, noteRefTables_[kind], references, 0);
  }
  // All CPs are indexed, since the one after the last note is what ends that note.
  cpsOf(kFootnoteTexts, footnoteTexts, noteTextCount_[kFootnote], 0);
  cpsOf(kEndnoteTexts, endnoteTexts, noteTextCount_[kEndnote], 0);
  // A text box ends at the CP after its own.
  for (const auto& [table, field] : {std::pair{kTextBoxes, TFibField::kPlcftxbxTxt},
                                     std::pair{kHeaderTextBoxes, TFibField::kPlcfHdrtxbxTxt}}) {
    const std::vector<std::uint8_t> block = r_.ReadTable(field);
    const std::size_t count = block.size() >= 4 ? (block.size() - 4) / (4 + kTextBoxEntrySize) : 0;
    // Starting at CP 1 makes the event of box j fire where box j + 1 begins, when the whole text
    // of box j has been read and can be taken.
    cpsOf(table, block, count, 1);
  }
  const std::vector<std::uint8_t> headers = r_.ReadTable(TFibField::kPlcfHdd);
  // The header CPs are only read here. They are indexed at the end of the main text, because the
  // Word 6 layout needs the section properties, which ReadTables loads after this call.
  headerCps_.clear();
  for (std::size_t j = 0; j < headers.size() / 4; ++j)
    headerCps_.push_back(ReadS32(headers, 4 * j));
}

void TWordTextEvents::IndexHeaderEvents() {
  // The entry number is the slot: divided by six it gives the section, and the remainder gives
  // which of that section's headers or footers it is.
  std::vector<TEventIndex::TEvent> list;
  for (std::size_t j = 0; j < headerCps_.size(); ++j) {
    const std::int64_t cp = std::int64_t{headerCps_[j]} + Base(kHeaderStories);
    if (cp >= 0 && cp < kNoEvent)
      list.emplace_back(static_cast<std::int32_t>(cp), static_cast<std::int32_t>(j));
  }
  events_[kHeaderStories].Assign(std::move(list));
}

void TWordTextEvents::NormalizeHeaderTable() {
  std::vector<std::int32_t>& cps = headerCps_;
  if (!r_.IsWord97()) {
    // Word 6 lists only the stories that exist: every group gets its six.
    std::vector<std::uint32_t> masks = {ReadU8(r_.Dop(), 1) & 0xE0};
    for (std::size_t i = 0; i < sections_.Count(); ++i)
      masks.push_back(
          static_cast<std::uint32_t>(sections_.PropsOfDescriptor(i).values[kSectHeaderBits]));
    std::size_t at = 0;
    for (const std::uint32_t mask : masks) {
      // An absent story gets a copy of the CP at its place, which makes it zero characters long.
      // With CPs 0, 10, 25 and only slot 1 present, slot 0 gets an extra 0 and slot 2 an extra 10,
      // giving 0, 0, 10, 10, 25, so slot 1 still spans 0 to 10.
      for (int slot = 0; slot < kHeaderSlotsPerSection && at < cps.size(); ++slot) {
        if (!(mask & (1u << slot)))
          cps.insert(cps.begin() + static_cast<std::ptrdiff_t>(at), cps[at]);
        ++at;
      }
    }
  }
  // Entries 0 and 3 clear bits 0 and 1 of NoteSeparators when they are exactly two characters
  // long, for example from CP 0 to 2. This must be read before the first six entries go; after
  // that, entry 0 is the first slot of the first section.
  if (cps.size() >= static_cast<std::size_t>(kHeaderSlotsPerSection)) {
    if (cps[1] - cps[0] == 2) doc_.NoteSeparators &= static_cast<std::uint8_t>(~1u);
    if (cps[4] - cps[3] == 2) doc_.NoteSeparators &= static_cast<std::uint8_t>(~2u);
    // The note separators are no headers or footers.
    cps.erase(cps.begin(), cps.begin() + kHeaderSlotsPerSection);
  }
  // Indexed last, since the entry numbers become slots and would be wrong before the padding and
  // the erase.
  IndexHeaderEvents();
}

// Header and text-box events count only while their own story is read. Note-text events stay
// active everywhere, and HandleEvents leaves them out in other stories.
bool TWordTextEvents::TableActive(int table) const {
  switch (table) {
    case kHeaderStories:
      return r_.CurrentStory() == kWordHeaders;
    case kTextBoxes:
      return r_.CurrentStory() == kWordTextBoxes;
    case kHeaderTextBoxes:
      return r_.CurrentStory() == kWordHeaderTextBoxes;
    default:
      return true;
  }
}

// Takes the smallest CP at or after `cp` over the active tables. Each table needs one binary
// search, so this is cheap enough to repeat after every handled event.
std::int32_t TWordTextEvents::FindNextEvent(std::int32_t cp) const {
  std::int32_t next = kNoEvent;
  for (int table = 0; table < kEventTableCount; ++table) {
    if (TableActive(table))
      next = std::min(next, events_[static_cast<std::size_t>(table)].FirstFrom(cp));
  }
  return next;
}

// ---- The walk ---------------------------------------------------------------------------------

void TWordTextEvents::BeginStory(int story) {
  // The active tables depend on the story, so an event found for the story before can't be kept.
  nextEvent_ = -1;
  fields_.clear();
  fieldsTooDeep_ = 0;
  pendingRef_ = nullptr;
  cellEnds_ = 0;
  cellEndPars_.clear();
  parsBefore_ = doc_.ParCount();
  // Indexed by the story number, so the order has to follow the story constants.
  static constexpr TFibField kFieldTables[] = {TFibField::kPlcfFldMom,    TFibField::kPlcfFldFtn,
                                               TFibField::kPlcfFldHdr,    TFibField::kPlcfFldMom,
                                               TFibField::kPlcfFldEdn,    TFibField::kPlcfFldTxbx,
                                               TFibField::kPlcffldHdrTxbx};
  const std::vector<std::uint8_t> table = r_.ReadTable(kFieldTables[story]);
  const TPlc plc(table, 2);
  fieldTypes_.clear();
  for (std::size_t i = 0; i < plc.Count(); ++i) {
    const std::span<const std::uint8_t> fld = plc.Data(i);
    // Only the low five bits hold the mark's character: 0x93 & 0x1F is 19, a field begin.
    // Separators and ends carry no type and are left out.
    if ((ReadU8(fld, 0) & 0x1F) == kFieldBegin)
      fieldTypes_.emplace_back(plc.Cp(i), static_cast<std::uint8_t>(ReadU8(fld, 1)));
  }
  // FieldTypeAt searches by CP and needs the order. Being stable, the sort lets the first of two
  // entries at one CP win.
  std::stable_sort(fieldTypes_.begin(), fieldTypes_.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
}

void TWordTextEvents::EndStory(int story) {
  // Text still held by the reader must reach its paragraph first, or the marks appended below
  // would stand before it.
  r_.FlushText();
  // Counted when called and not when defined, so paragraphs removed or added in the cases below
  // are taken into account.
  const auto added = [&] { return doc_.ParCount() - parsBefore_; };
  switch (story) {
    case kWordMain:
      // A bookmark of the main text ends with it at the latest: an end CP beyond lies in
      // another story.
      for (std::size_t i = 0; i < bookmarks_.size(); ++i) {
        if (bookmarkStates_[i] == kBookmarkStarted) EndBookmark(i);
      }
      // SectionMark fills a section when its mark is met. The last section has no such mark, so
      // its format is filled here.
      FillSectionFormat(*doc_.Sections.back(), sections_.PropsAt(-1), *doc_.Sections.front());
      if (r_.StoryLength(kWordHeaders) > 0) NormalizeHeaderTable();
      break;
    case kWordFootnotes:
    case kWordEndnotes: {
      // An empty paragraph after the last note's text belongs to no note.
      TPar* before = ParagraphBeforeCurrent();
      // The paragraph goes only if the current one is empty too, it holds no more than its own
      // mark, it doesn't carry a note's end, and it was made in this story.
      if (ctx_.currentPar->length == 0 && before && before->length <= 1 && !EndsNoteText(*before) &&
          doc_.ParCount() - 2 >= parsBefore_) {
        RemoveParagraphBeforeCurrent();
      }
      doc_.StoryLen[story == kWordFootnotes ? kStoryFootnotes : kStoryEndnotes] = added();
      break;
    }
    case kWordHeaders:
      // Closes the last open header and opens no other.
      HeaderBoundary(-1);
      doc_.StoryLen[kStoryHeadersFooters] = added();
      break;
    case kWordTextBoxes:
    case kWordHeaderTextBoxes: {
      // What follows the last text box is the story's guard.
      TTextBoxPars rest;
      TakeAllButCurrent(rest);
      unusedPars_.push_back(std::move(rest));
      break;
    }
    default:
      break;
  }
  // A field left without its end doesn't go on into the next story.
  fields_.clear();
}

void TWordTextEvents::ProcessEvents(std::int32_t cp) {
  // An open note reference is closed before any event at this CP, so its end mark comes ahead of
  // whatever starts here.
  if (pendingRef_ && cp >= pendingRefEnd_) {
    r_.AppendTag(kTagFieldEnd, pendingRef_->Ref());
    ctx_.openFields.Remove(pendingRef_);
    pendingRef_ = nullptr;
  }
  // Searching only when needed makes the usual call, with no event due, a single comparison.
  if (nextEvent_ < 0) nextEvent_ = FindNextEvent(cp);
  if (cp < nextEvent_) return;
  // The range covers characters the walk has jumped over. With the next event at 40 and the walk
  // at 43, the events of 40 to 43 are all handled and the next search begins at 44.
  HandleEvents(nextEvent_, cp);
  nextEvent_ = FindNextEvent(cp + 1);
}

void TWordTextEvents::HandleEvents(std::int32_t low, std::int32_t high) {
  const int story = r_.CurrentStory();
  // Bookmarks that end here close before those that start here, and an empty one closes last.
  const auto endBookmarks = [&] {
    for (const auto& [cp, j] : events_[kBookmarkEnds].Between(low, high)) {
      const std::int32_t bookmark = bookmarkOfEnd_[static_cast<std::size_t>(j)];
      // An end CP that no bookmark names is skipped.
      if (bookmark >= 0) EndBookmark(static_cast<std::size_t>(bookmark));
    }
  };
  endBookmarks();
  for (const auto& [cp, j] : events_[kBookmarkStarts].Between(low, high))
    StartBookmark(static_cast<std::size_t>(j));
  // Take A from 10 to 20, B from 20 to 30 and C from 20 to 20. At 20 the first pass ends A and
  // leaves C, which has not started; then B and C start, and this pass ends C.
  endBookmarks();
  for (const int kind : {kFootnote, kEndnote}) {
    if (events_[kind == kFootnote ? kFootnoteRefs : kEndnoteRefs].Between(low, high).empty())
      continue;
    // AddNoteReference takes the next reference in order and not the event's entry. Nothing else
    // is handled for this range, apart from the bookmarks above.
    AddNoteReference(kind);
    return;
  }
  for (const int kind : {kFootnote, kEndnote}) {
    if (story != (kind == kFootnote ? kWordFootnotes : kWordEndnotes)) continue;
    const std::size_t notes = noteTextCount_[kind] >= 2 ? noteTextCount_[kind] - 2 : 0;
    for (const auto& [cp, j] :
         events_[kind == kFootnote ? kFootnoteTexts : kEndnoteTexts].Between(low, high)) {
      const auto index = static_cast<std::size_t>(j);
      // CP j ends note j - 1 and begins note j, and the end comes first so that the two ranges
      // don't overlap.
      if (index > 0) EndNoteText(kind, index - 1);
      // The last two CPs of the table begin no note.
      if (index < notes) StartNoteText(kind, index);
    }
  }
  if (story == kWordHeaders) {
    const auto slots = events_[kHeaderStories].Between(low, high);
    // Of several slots starting here, the last takes the story.
    if (!slots.empty()) HeaderBoundary(slots.back().second);
  }
  const int boxes = story == kWordTextBoxes         ? kTextBoxes
                    : story == kWordHeaderTextBoxes ? kHeaderTextBoxes
                                                   : -1;
  if (boxes >= 0) {
    for (const auto& [cp, j] : events_[static_cast<std::size_t>(boxes)].Between(low, high))
      TakeTextBox(boxes == kTextBoxes ? 0 : 1, static_cast<std::size_t>(j));
  }
}

// ---- Bookmarks --------------------------------------------------------------------------------

void TWordTextEvents::StartBookmark(std::size_t index) {
  if (index >= bookmarks_.size() || bookmarkStates_[index] != kBookmarkWaiting) return;
  // Bookmarks are not kept in headers and footers.
  if (r_.CurrentStory() == kWordHeaders) return;
  TField& bookmark = *bookmarks_[index];
  // The start position is taken from the paragraph's length, which is right only once the held
  // text is in it.
  r_.FlushText();
  // One at the very end of the main text, after its last mark, closes the last paragraph: the
  // paragraph begun there holds the next story's text.
  TPar* target = ctx_.currentPar;
  std::int32_t at = doc_.ParCount() - 1;
  // True once the walk stands at or past the first CP after the main text.
  const bool atMainEnd = r_.CurrentStory() == kWordMain &&
                         r_.CurrentCp() >= r_.StoryStart(kWordMain) + r_.StoryLength(kWordMain);
  if (atMainEnd && target->length == 0 && ParagraphBeforeCurrent()) {
    target = ParagraphBeforeCurrent();
    --at;
  }
  bookmark.start = MakePos(at, target->length);
  target->AppendTag(kTagFieldStart, bookmark.Ref());
  target->flags &= static_cast<std::uint16_t>(~kParFormatsResolved);
  ctx_.openFields.Push(&bookmark);
  bookmarkStates_[index] = kBookmarkStarted;
}

void TWordTextEvents::EndBookmark(std::size_t index) {
  // Both passes in HandleEvents and the end of the main text may ask to end the same bookmark;
  // only the first request after its start counts.
  if (bookmarkStates_[index] != kBookmarkStarted) return;
  TField& bookmark = *bookmarks_[index];
  bookmarkStates_[index] = kBookmarkDone;
  r_.FlushText();
  TPar* target = ctx_.currentPar;
  // An end at the start of a paragraph goes to the paragraph before, so the range doesn't reach
  // into a new one. If the bookmark starts this paragraph it stays here, or its end would stand
  // before its start.
  if (target->length == 0 && !ctx_.FieldStartsParagraph(bookmark)) {
    if (TPar* before = ParagraphBeforeCurrent()) target = before;
  }
  target->AppendTag(kTagFieldEnd, bookmark.Ref());
  target->flags &= static_cast<std::uint16_t>(~kParFormatsResolved);
  ctx_.openFields.Remove(&bookmark);
}

// ---- Notes ------------------------------------------------------------------------------------

void TWordTextEvents::AddNoteReference(int kind) {
  // References stand in the main text only: one inside a note could hold
  // its own note.
  if (doc_.Flag(kFlagBodyOnly) || r_.CurrentStory() != kWordMain) return;
  std::vector<TField*>& references = noteRefs_[static_cast<std::size_t>(kind)];
  if (r_.RunChars()[kCharDeleted] == 1) {
    // The empty place keeps later references in step with their texts; StartNoteText then makes a
    // text with no link.
    references.push_back(nullptr);
    return;
  }
  const TPlc plc(noteRefTables_[static_cast<std::size_t>(kind)], 2);
  auto made = NewFieldOfKind(kFieldNoteReference);
  made->noteKind = static_cast<std::uint8_t>(kind);
  // The descriptor is found by the number of references already listed. A nonzero value marks a
  // note numbered automatically.
  if (ReadU16(plc.Data(references.size()), 0) != 0) made->flags |= kFieldAutoNumbered;
  TField& reference = ctx_.AddDocumentField(std::move(made));
  references.push_back(&reference);
  r_.AppendTag(kTagFieldStart, reference.Ref());
  ctx_.openFields.Push(&reference);
  pendingRef_ = &reference;
  // The reference covers one character, so it ends at the next CP unless a field end moves that
  // on.
  pendingRefEnd_ = r_.CurrentCp() + 1;
}

void TWordTextEvents::StartNoteText(int kind, std::size_t index) {
  std::vector<TField*>& references = noteRefs_[static_cast<std::size_t>(kind)];
  // Texts find their references by number, so the main text must have been read before the note
  // stories.
  if (index >= references.size())
    throw EFormatFailure(TFormatFailure::kDamaged, "a note text without its reference");
  auto made = NewFieldOfKind(kFieldNoteText);
  made->noteKind = static_cast<std::uint8_t>(kind);
  TField& text = ctx_.AddDocumentField(std::move(made));
  // Each side points to the other. A deleted reference leaves the text unlinked but still in the
  // document.
  if (TField* reference = references[index]) {
    text.linked = reference;
    reference->linked = &text;
  }
  std::vector<TField*>& texts = noteTexts_[static_cast<std::size_t>(kind)];
  // Grows only, with nullptr in any gap, so a note number is always the index.
  texts.resize(std::max(texts.size(), index + 1), nullptr);
  texts[index] = &text;
  r_.AppendTag(kTagFieldStart, text.Ref());
  ctx_.openFields.Push(&text);
}

void TWordTextEvents::EndNoteText(int kind, std::size_t index) {
  const std::vector<TField*>& texts = noteTexts_[static_cast<std::size_t>(kind)];
  // Skips notes that never began and those already closed, such as the one the table's very last
  // CP would end.
  if (index >= texts.size() || !texts[index] || !ctx_.openFields.Contains(texts[index])) return;
  // The note ends after its last mark, so a note that lost it gets one;
  // its end would otherwise fall into the paragraph before the note.
  r_.CloseParagraphLeftOpen();
  // Once the note's last mark is read, the current paragraph is a new one, so the end mark goes to
  // the one before it.
  TPar* target = ParagraphBeforeCurrent();
  AppendEndMark(target ? *target : *ctx_.currentPar, *texts[index]);
}

// ---- Headers and footers ----------------------------------------------------------------------

void TWordTextEvents::HeaderBoundary(std::int32_t pendingSlot) {
  r_.FlushText();
  if (openHeader_) {
    // With the start in paragraph 4 and paragraph 6 now current, two were added, 4 and 5. If 5 is
    // just a mark it is removed as the guard, and the end goes to 4.
    const std::int32_t added = doc_.ParCount() - 1 - headerBegan_;
    // Each header story ends with a guard paragraph of its own.
    TPar* guard = ParagraphBeforeCurrent();
    // At least two are required, so that a header consisting of one empty paragraph keeps it.
    if (added >= 2 && guard && guard->length <= 1) RemoveParagraphBeforeCurrent();
    TPar* last = ParagraphBeforeCurrent();
    AppendEndMark(last ? *last : *ctx_.currentPar, *openHeader_);
    openHeader_ = nullptr;
  }
  if (pendingSlot < 0) return;
  // Slot 14 is section 14 / 6 = 2 with remainder 2. A slot past the last section, such as the
  // table's closing CP, opens nothing.
  const auto section = static_cast<std::size_t>(pendingSlot / kHeaderSlotsPerSection);
  if (section >= doc_.Sections.size()) return;
  TField& header = ctx_.AddDocumentField(NewFieldOfKind(kFieldHeaderFooter));
  doc_.Sections[section]->SetHeaderFooter(pendingSlot % kHeaderSlotsPerSection, &header);
  r_.AppendTag(kTagFieldStart, header.Ref());
  ctx_.openFields.Push(&header);
  openHeader_ = &header;
  headerBegan_ = doc_.ParCount() - 1;
}

// ---- Text boxes -------------------------------------------------------------------------------

void TWordTextEvents::TakeTextBox(int list, std::size_t index) {
  r_.FlushText();
  std::vector<TTextBoxPars>& boxes = textBoxes_[static_cast<std::size_t>(list)];
  boxes.resize(std::max(boxes.size(), index + 1));
  TakeAllButCurrent(boxes[index]);
}

void TWordTextEvents::TakeAllButCurrent(TTextBoxPars& into) {
  auto& pars = doc_.Pars;
  // The current paragraph always stays in the document, since the reader goes on writing to it.
  if (pars.size() < 2) return;
  into.insert(into.end(), std::make_move_iterator(pars.begin()),
              std::make_move_iterator(pars.end() - 1));
  pars.erase(pars.begin(), pars.end() - 1);
  // With the others gone, the current paragraph is now the first.
  ctx_.currentPar->cachedIndex = 0;
}

void TWordTextEvents::InsertTextBox(std::int32_t index) {
  std::vector<TTextBoxPars>& boxes = textBoxes_[r_.CurrentStory() == kWordHeaders ? 1 : 0];
  if (index < 0 || static_cast<std::size_t>(index) >= boxes.size()) return;
  // The box is moved out and its slot cleared, so a second shape with the same number gets nothing
  // and Finish doesn't remove the fields of text that was shown.
  TTextBoxPars pars = std::move(boxes[static_cast<std::size_t>(index)]);
  boxes[static_cast<std::size_t>(index)].clear();
  if (pars.empty()) return;
  r_.FlushText();
  TPar& current = *ctx_.currentPar;
  // The box's paragraphs take the table level of the place they are put in, and not the one they
  // had in their own story.
  const std::int32_t inTable = GetAttr(current.format, kParTableLevel);
  for (auto& paragraph : pars) SetAttr(paragraph->format, kParTableLevel, inTable);
  // The default character format is written out first, so the formatting in force in the anchor
  // paragraph doesn't run on into the box's text.
  for (int slot = kCharSlotCount - 1; slot >= 0; --slot) {
    if (ctx_.defaultCharFormat[slot] != kUndefined)
      current.AppendTag(slot, ctx_.defaultCharFormat[slot]);
  }
  TPar& first = *pars.front();
  // The first box paragraph is merged into the current one, content and format. The rest follow as
  // paragraphs of their own, so a box of three adds two.
  current.content.insert(current.content.end(), first.content.begin(), first.content.end());
  current.length += first.length;
  current.format = first.format;
  current.flags &= static_cast<std::uint16_t>(~kParFormatsResolved);
  for (std::size_t i = 1; i < pars.size(); ++i) {
    // The count before the push is the index the paragraph is about to get.
    pars[i]->cachedIndex = doc_.ParCount();
    doc_.Pars.push_back(std::move(pars[i]));
  }
  // The last box paragraph becomes the current one and is ended at once, so the text after the
  // shape begins in a new paragraph.
  ctx_.currentPar = doc_.Pars.back().get();
  r_.EndParagraph(false);
  r_.RefreshAfterParagraph();
}

// ---- Fields -----------------------------------------------------------------------------------

std::uint8_t TWordTextEvents::FieldTypeAt(std::int32_t cp) const {
  // The field table counts from the start of the story, while the walk uses document CPs.
  const std::int32_t relative = cp - r_.StoryStart(r_.CurrentStory());
  const auto found =
      std::lower_bound(fieldTypes_.begin(), fieldTypes_.end(), relative,
                       [](const auto& entry, std::int32_t key) { return entry.first < key; });
  return found != fieldTypes_.end() && found->first == relative ? found->second : kNoFieldType;
}

bool TWordTextEvents::InFieldCode() const {
  return std::any_of(fields_.begin(), fields_.end(),
                     [](const TOpenDocField& open) { return open.inCode; });
}

// Leaves out the innermost field, which may itself be in its code; only the fields around it
// decide whether it is built.
bool TWordTextEvents::EnclosingInCode() const {
  return fields_.size() > 1 && std::any_of(fields_.begin(), fields_.end() - 1,
                                           [](const TOpenDocField& open) { return open.inCode; });
}

void TWordTextEvents::AddToFieldCode(char16_t character) {
  // A field's result inside another field's code is part of that code.
  for (auto open = fields_.rbegin(); open != fields_.rend(); ++open) {
    if (!open->inCode) continue;
    open->instruction.push_back(character);
    return;
  }
}

bool TWordTextEvents::InTableOfContentsResult() const {
  // `field` is set at the separator, so a contents field still in its code doesn't count.
  return std::any_of(fields_.begin(), fields_.end(), [](const TOpenDocField& open) {
    return open.field && open.field->fieldType == kFieldTypeTOC;
  });
}

bool TWordTextEvents::TopIsShapeField() const {
  return !fields_.empty() && fields_.back().field &&
         fields_.back().field->fieldType == kFieldTypeShape;
}

TField* TWordTextEvents::BuildField(const TOpenDocField& open, std::uint8_t type) {
  // Flushed first, so that the field starts after the text that precedes it. The result can be
  // null, and callers check for that.
  r_.FlushText();
  return ctx_.AddFieldFromCode(open.instruction, type, r_.CurrentStory() == kWordHeaders);
}

void TWordTextEvents::FieldBegin() {
  // Fields nested deeper than the reader keeps records for stay plain text.
  if (fieldsTooDeep_ > 0 || fields_.size() >= static_cast<std::size_t>(limits::kMaxWordFieldDepth)) {
    // Counted so that the ends of these fields are matched to them and don't close a field that
    // has a record.
    ++fieldsTooDeep_;
    return;
  }
  TOpenDocField open;
  open.startCp = r_.CurrentCp();
  fields_.push_back(std::move(open));
}

void TWordTextEvents::FieldSeparator() {
  if (fieldsTooDeep_ > 0 || fields_.empty()) return;
  TOpenDocField& top = fields_.back();
  top.inCode = false;
  top.separated = true;
  // A field inside another's code isn't built; what it shows becomes part of that code.
  if (EnclosingInCode()) return;
  top.field = BuildField(top, FieldTypeAt(top.startCp));
}

void TWordTextEvents::FieldEnd() {
  // The innermost fields end first, so the begins without records are used up before any recorded
  // field is closed.
  if (fieldsTooDeep_ > 0) {
    --fieldsTooDeep_;
    return;
  }
  if (fields_.empty()) return;
  TOpenDocField& top = fields_.back();
  // A symbol field without a result would show nothing, so its character is made from the code.
  // This applies only to an outermost field.
  if (fields_.size() == 1 && top.inCode && FieldTypeAt(top.startCp) == kFieldTypeSymbol)
    SymbolWithoutSeparator(top);
  top.inCode = false;
  if (!EnclosingInCode()) {
    // A field without a separator is built here. One already built, by the separator or from a
    // symbol code, is left as it is.
    if (!top.separated && !top.field) top.field = BuildField(top, kNoFieldType);
    if (TField* field = top.field) {
      r_.FlushText();
      TPar& current = *ctx_.currentPar;
      const bool startedHere = field->start.paragraph == doc_.ParCount() - 1;
      // Empty means that nothing was added since the start mark: same paragraph, and the offset
      // still equal to the length.
      const bool empty = startedHere && field->start.offset == current.length;
      // An empty result keeps a blank to show the field by, but an index entry shows nothing
      // and a check box draws its box from the field itself.
      if (empty && field->fieldType != kFieldTypeXE && field->fieldType != kFieldTypeFormCheckBox)
        r_.AppendChar(u' ');
      r_.FlushText();
      // An end met at the start of a paragraph belongs to the paragraph before, unless the
      // field began in this one.
      TPar* before = ParagraphBeforeCurrent();
      const bool here =
          current.length > 0 || startedHere || !before || field->fieldType == kFieldTypeXE;
      AppendEndMark(here ? current : *before, *field);
    }
  }
  // Removed last, because `top` and EnclosingInCode both rely on the record still being there.
  fields_.pop_back();
  // A reference still waiting for its end mark is kept open past this field's end character.
  if (pendingRef_) pendingRefEnd_ = r_.CurrentCp() + 1;
}

void TWordTextEvents::SymbolWithoutSeparator(const TOpenDocField& open) {
  TField* field = BuildField(open, kFieldTypeSymbol);
  // Recording the field keeps FieldEnd from building it a second time.
  fields_.back().field = field;
  if (!field) return;
  std::u16string fontName;
  // Word writes a blank before the field's keyword.
  const std::int32_t code = ParseSymbolField(TrimBlanks(open.instruction), fontName);
  // A font named in the code is used; without one the character takes the font wanted for the run.
  const TFontRef font =
      fontName.empty() ? r_.WantedFormat()[kCharFont] : FindOrAddFont(fontName, 1).ref;
  r_.AppendTag(kCharFont, font);
  // Control codes and codes that don't fit in one UTF-16 unit are shown as a question mark.
  r_.AppendChar(static_cast<char16_t>(code > 0xFFFF || code < 32 ? u'?' : code));
  // Puts the run's font back for the text that follows the symbol.
  r_.AppendTag(kCharFont, r_.WantedFormat()[kCharFont]);
}

void TWordTextEvents::SymbolOfRun() {
  const auto symbol = static_cast<std::uint32_t>(r_.RunChars()[kCharSymbol]);
  // The upper 16 bits are the character and the lower 16 the font's index: 0xF0B70003 is character
  // 0xF0B7 in font 3.
  const auto code = static_cast<char16_t>(symbol >> 16);
  if (code < 32) return;
  const std::uint32_t index = symbol & 0xFFFF;
  // An index past the font table falls back to the font wanted for the run.
  const TRegFont* font =
      RegFontByRef(index < r_.FontCount() ? r_.FontOfIndex(index) : r_.WantedFormat()[kCharFont]);
  auto made = NewFieldOfType(kFieldTypeSymbol);
  made->text =
      BuildSymbolField(code, font ? std::u16string_view(font->name) : std::u16string_view());
  TField& field = ctx_.AddDocumentField(std::move(made));
  r_.FlushText();
  // The field is not made through AddFieldFromCode, so its start is set by hand, after the flush
  // and before its start mark is written.
  field.start = MakePos(doc_.ParCount() - 1, ctx_.currentPar->length);
  r_.AppendTag(kTagFieldStart, field.Ref());
  r_.AppendChar(code);
  r_.AppendTag(kTagFieldEnd, field.Ref());
}

void TWordTextEvents::HandleSpecialChar(char16_t character) {
  const bool fieldMark =
      character == kFieldBegin || character == kFieldSeparator || character == kFieldEnd;
  // Inside a field's code the special characters are part of the code.
  if (InFieldCode() && !fieldMark) return;
  switch (character) {
    case kPicture:
      shapes_.InsertInlinePicture(TopIsShapeField());
      return;
    case kNoteMark:
      r_.AppendSpecial(kSpecialNoteRefMark);
      return;
    case kDrawnObject:
      shapes_.InsertFloatingShape(TopIsShapeField(),
                                  [this](std::int32_t index) { InsertTextBox(index); });
      return;
    case kFieldBegin:
      FieldBegin();
      return;
    case kFieldSeparator:
      FieldSeparator();
      return;
    case kFieldEnd:
      FieldEnd();
      return;
    default:
      break;
  }
  // A run that carries a symbol shows that symbol in place of the character in the text.
  const std::int32_t symbol = r_.RunChars()[kCharSymbol];
  if (symbol != 0 && symbol != kUndefined) {
    SymbolOfRun();
    return;
  }
  if (const int kind = SpecialCharKind(character); kind != 0 && r_.IsWord97())
    r_.AppendSpecial(kind);
}

// ---- Tables, sections and drop caps -----------------------------------------------------------

void TWordTextEvents::EndCell() {
  // Kept before EndParagraph, which makes another paragraph the current one.
  cellEndPars_.push_back(ctx_.currentPar);
  r_.AppendTag(kTagCellEnd, 0);
  ++cellEnds_;
  r_.EndParagraph(false);
}

// A paragraph holding nothing but formatting and the mark that ended its
// cell, with no shape anchored to it.
bool OnlyEndsACell(const TPar& paragraph) {
  if (paragraph.length != 1 || !paragraph.anchoredShapes.empty()) return false;
  TContentWalker walker(paragraph.content);
  for (TStreamItem item; walker.Next(item);) {
    // Any plain character means the cell has content.
    if (!item.isTag) return false;
    if (!IsAttrCode(item.code) && item.code != kTagCellEnd) return false;
  }
  return true;
}

// The cells of a horizontal merge after its first are joined to it. The
// marks that ended them become paragraph marks inside the joined cell, and
// an empty one goes, so that the text of the group is not pushed below the
// row's height. Paragraphs go only while no field or bookmark is open:
// those hold paragraph numbers.
std::unique_ptr<TTableRow> TWordTextEvents::RowJoiningMergedCells(const TWordRowProps& props) {
  // Works on a copy, so the reader's wanted row properties stay as they were read.
  TWordRowProps joined = props;
  const std::vector<int> folded = JoinMergedCells(joined);
  for (auto cell = folded.rbegin(); cell != folded.rend(); ++cell) {
    // The row may define more cells than there were marks; those have no paragraph to change.
    if (*cell >= static_cast<int>(cellEndPars_.size())) continue;
    TPar& paragraph = *cellEndPars_[static_cast<std::size_t>(*cell)];
    TByteBuffer& content = paragraph.content;
    // Only a paragraph whose very last item is the cell-end tag is changed. If something was added
    // after the mark, it stays as it is.
    if (content.size() < kFormatChangeSize) continue;
    const std::size_t last = content.size() - kFormatChangeSize;
    if (!IsTagAt(content.data(), content.size(), last) ||
        ReadFormatChange(content.data() + last).code != kTagCellEnd)
      continue;
    // The count must match the joined row, since CellMark compares it with the row's cell count.
    --cellEnds_;
    if (OnlyEndsACell(paragraph) && &paragraph != dropCapPar_ && ctx_.openFields.Empty() &&
        fields_.empty()) {
      const std::int32_t index = paragraph.Index();
      doc_.Pars.erase(doc_.Pars.begin() + index);
      // Every paragraph after the removed one moves up by one, so their stored indexes are set
      // again.
      for (std::int32_t i = index; i < doc_.ParCount(); ++i) doc_.Par(i).cachedIndex = i;
      continue;
    }
    content.resize(last);
    // The removed mark counted as one character of the paragraph.
    --paragraph.length;
    paragraph.AppendTag(kTagSpecialChar, kSpecialParMark);
  }
  return BuildTableRow(joined);
}

void TWordTextEvents::CellMark(bool rowEnd) {
  TPar& paragraph = *ctx_.currentPar;
  if (!rowEnd) {
    // A row holds at most 63 cells: later cell marks end paragraphs.
    if (cellEnds_ < kMaxCellsPerRow) {
      EndCell();
    } else {
      r_.EndParagraph(true);
    }
    r_.RefreshAfterParagraph();
    return;
  }
  const TWordRowProps* props = r_.WantedPar().row.Get();
  std::unique_ptr<TTableRow> row = props ? RowJoiningMergedCells(*props) : nullptr;
  cellEndPars_.clear();
  // Reached when the paragraph has no row properties or when no row could be built from them.
  if (!row) {
    // A row end without a row definition ends its paragraph as text.
    SetAttr(paragraph.format, kParTableLevel, 0);
    r_.EndParagraph(true);
    r_.RefreshAfterParagraph();
    cellEnds_ = 0;
    return;
  }
  if (ctx_.tableRows.size() >= static_cast<std::size_t>(limits::kMaxReadTableRows))
    throw EFormatFailure(TFormatFailure::kTooLarge, "too many table rows");
  // If fewer cells ended than the row defines, empty ones are added until the counts match. Two
  // marks in a row of four cells add two.
  TRowFormat& format = row->format;
  while (cellEnds_ < format.cellCount) EndCell();
  cellEndPars_.clear();
  // The opposite case: when more cells ended than the row defines, the row's format is extended to
  // hold them.
  TDocOpeningContext::ExtendRowCells(format, cellEnds_);
  TPar& end = *ctx_.currentPar;
  // The row-end paragraph shows no text, but marks of bookmarks or fields that fall in it must not
  // be lost.
  KeepOnlyFieldMarks(end);
  SetAttr(end.format, kParTableLevel, 1);
  // The row's reference is taken before the row is moved into the context's list.
  end.AppendTag(kTagRowEnd, row->Ref());
  doc_.SetFlag(kFlagHoldsTables, true);
  ctx_.tableRows.push_back(std::move(row));
  cellEnds_ = 0;
  r_.EndParagraph(false);
  r_.RefreshAfterParagraph();
}

void TWordTextEvents::SectionMark(std::size_t) {
  if (doc_.Sections.size() >= static_cast<std::size_t>(limits::kMaxReadSections))
    throw EFormatFailure(TFormatFailure::kTooLarge, "too many sections");
  const std::int32_t cp = r_.CurrentCp();
  TSection& ending = *doc_.Sections.back();
  r_.AppendTag(kTagSectionBreak, ending.Ref());
  // The kind of break is read from the properties at the next CP, those of the section that begins
  // there, and stored in the section that ends here.
  if (const std::optional<std::int32_t> kind =
          BreakKindOfBkc(sections_.PropsAt(cp + 1).values[kSectBreakKind]))
    ending.format.breakType = *kind;
  FillSectionFormat(ending, sections_.PropsAt(cp), *doc_.Sections.front());
  auto next = std::make_unique<TSection>(&doc_);
  // The new section starts as a copy of the one before. Its own values are filled in at its mark
  // or, for the last one, at the end of the main text.
  next->Assign(ending);
  doc_.Sections.push_back(std::move(next));
  doc_.SetFlag(kFlagSectionBoundsDirty, true);
  r_.EndParagraph(false);
  r_.RefreshAfterParagraph();
}

bool TWordTextEvents::TakeDropCap() {
  const TParRecord& record = r_.WantedPar();
  if (record.dropCap == kUndefined || r_.CurrentStory() != kWordMain) return false;
  // The low three bits are the kind and the next five the lines: 25 is 3 * 8 + 1, kind 1 over
  // three lines. Other kinds give no drop cap.
  const std::int32_t kind = record.dropCap & 7;
  if (kind != 1 && kind != 2) return false;
  TPar& paragraph = *ctx_.currentPar;
  // Empty paragraphs, paragraphs in tables and a paragraph that already has a drop cap are
  // refused.
  if (paragraph.length == 0 || GetAttr(paragraph.format, kParTableLevel) > 0 ||
      doc_.Flag(kFlagBodyOnly) || doc_.Flag(kFlagSingleSection) || dropCapPar_ == &paragraph) {
    return false;
  }
  auto field = NewFieldOfKind(kFieldDropCap);
  TDropCap& dropCap = *field->dropCap;
  dropCap.position = static_cast<std::int8_t>(kind);
  dropCap.lines = static_cast<std::int8_t>((record.dropCap >> 3) & 0x1F);
  if (record.dropCapDistance != kUndefined)
    dropCap.distance = static_cast<std::int16_t>(std::clamp(record.dropCapDistance, -32768, 32767));
  // Only a negative spacing that is not a multiple is taken over into the drop cap.
  const std::int32_t spacing = GetAttr(paragraph.format, kParLineSpacing);
  if (GetAttr(paragraph.format, kParLineSpacingMultiple) == 0 && spacing != kUndefined &&
      spacing < 0)
    dropCap.lineSpacing = spacing;
  TField& added = ctx_.AddDocumentField(std::move(field));
  // The start goes in front of all content and the end after it, so the field spans the whole
  // paragraph.
  InsertFormatChange(paragraph.content, 0, kTagFieldStart, added.Ref());
  paragraph.AppendTag(kTagFieldEnd, added.Ref());
  paragraph.flags &= static_cast<std::uint16_t>(~kParFormatsResolved);
  dropCapPar_ = &paragraph;
  return true;
}

// ---- Paragraphs -------------------------------------------------------------------------------

TPar* TWordTextEvents::ParagraphBeforeCurrent() const {
  // Null when the current paragraph is the only one, so callers need a fallback.
  return doc_.ParCount() >= 2 ? &doc_.Par(doc_.ParCount() - 2) : nullptr;
}

void TWordTextEvents::AppendEndMark(TPar& paragraph, TField& field) {
  paragraph.AppendTag(kTagFieldEnd, field.Ref());
  paragraph.flags &= static_cast<std::uint16_t>(~kParFormatsResolved);
  ctx_.openFields.Remove(&field);
}

void TWordTextEvents::RemoveParagraphBeforeCurrent() {
  // The document must hold at least two paragraphs; both callers check this through
  // ParagraphBeforeCurrent.
  const std::int32_t at = doc_.ParCount() - 2;
  TPar& removed = doc_.Par(at);
  // Marks of ranges that end or start in it move to the paragraph before.
  if (at > 0) {
    TPar& keeper = doc_.Par(at - 1);
    TContentWalker walker(removed.content);
    for (TStreamItem item; walker.Next(item);) {
      if (item.isTag && IsFieldMarkCode(item.code)) keeper.AppendTag(item.code, item.value);
    }
  } else {
    // With no paragraph before it to take the marks, the fields themselves are removed.
    DropFieldsOf(removed);
  }
  doc_.Pars.erase(doc_.Pars.begin() + at);
  ctx_.currentPar->cachedIndex = doc_.ParCount() - 1;
  // Open fields that start after the removed paragraph keep a paragraph number, which has to move
  // down by one.
  for (TOpenDocField& open : fields_) {
    if (open.field && open.field->start.paragraph > at) --open.field->start.paragraph;
  }
}

void TWordTextEvents::DropFieldsOf(const TPar& paragraph) {
  TContentWalker walker(paragraph.content);
  for (TStreamItem item; walker.Next(item);) {
    if (item.isTag && IsFieldMarkCode(item.code))
      ctx_.RemoveDocumentField(ObjectFromRef<TField>(item.value));
  }
}

// Runs after all stories are read, since until then a shape could still take a box or a bookmark
// could still start.
void TWordTextEvents::Finish() {
  // Ranges whose marks stand in text that no shape showed go with it.
  for (const auto& list : textBoxes_) {
    for (const TTextBoxPars& box : list) {
      for (const auto& paragraph : box) DropFieldsOf(*paragraph);
    }
  }
  for (const TTextBoxPars& pars : unusedPars_) {
    for (const auto& paragraph : pars) DropFieldsOf(*paragraph);
  }
  for (std::size_t i = 0; i < bookmarks_.size(); ++i) {
    // A bookmark that never started has no marks in the text, so only its field has to go.
    if (bookmarkStates_[i] == kBookmarkWaiting) ctx_.RemoveDocumentField(bookmarks_[i]);
  }
}

}  // namespace

std::unique_ptr<IWordTextEvents> MakeWordTextEvents(TWordReader& reader) {
  return std::make_unique<TWordTextEvents>(reader);
}

}  // namespace qm::doc
