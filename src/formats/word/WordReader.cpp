// The Word binary reader: its entry, the streams of the compound file, the
// FIB and document properties, the piece table, and the walk over the text
// of the stories with their special characters and paragraph ends.
#include "formats/word/WordReader.h"

#include <algorithm>
#include <new>

#include "core/text/CharClasses.h"
#include "core/text/CodePages.h"
#include "core/Files.h"
#include "core/Formats.h"
#include "core/TextLocalization.h"
#include "core/text/Unicode.h"
#include "core/UserInterface.h"
#include "document/ContentStream.h"
#include "document/Document.h"
#include "document/Paragraph.h"
#include "document/Sections.h"
#include "document/StateFlags.h"
#include "formats/word/WordReaderImpl.h"
#include "formats/word/WordTextEvents.h"
#include "formats/Open.h"
#include "platform/base/Limits.h"

namespace qm {
namespace doc {
namespace {

// The stories in the order they are read: text boxes first, so that the
// main text finds them when it meets their anchors.
constexpr int kStoryOrder[] = {kWordTextBoxes, kWordHeaderTextBoxes, kWordMain,
                               kWordFootnotes, kWordEndnotes,        kWordHeaders};

// A stream that holds nothing: the data stream of a file without one.
class TEmptyStream final : public platform::ICompoundStream {
 public:
  // A size of zero makes ReadStreamBlock refuse any block with a length, so a reference into the
  // missing stream is reported as damage.
  std::int64_t Size() const override { return 0; }
  bool ReadAt(std::int64_t, void*, std::size_t size) override { return size == 0; }
};

}  // namespace

// Both code pages start from the system encoding. codePage_ is the one text is decoded with, while
// ansiCodePage_ is the fallback ReadTextRun uses for a lone lead byte.
TWordReader::TWordReader(TDocOpeningContext& context) : ctx_(context), doc_(context.document) {
  chpx_.kind = TFkpKind::kChpx;
  papx_.kind = TFkpKind::kPapx;
  ansiCodePage_ = CodePageOfEncoding(SystemTextEncoding());
  codePage_ = ansiCodePage_;
}

TWordReader::~TWordReader() = default;

// The stories lie one after another in one range of character positions, so a story starts at the
// sum of the lengths before it: with lengths 100 and 20, story 2 starts at 120. The sum is kept in
// 64 bits and capped, so it cannot wrap.
std::int32_t TWordReader::StoryStart(int story) const {
  std::int64_t start = 0;
  for (int s = 0; s < story; ++s) start += storyLengths_[static_cast<std::size_t>(s)];
  return static_cast<std::int32_t>(std::min<std::int64_t>(start, INT32_MAX));
}

// An index past the end of the font table gives font 0 and is no error.
TFontRef TWordReader::FontOfIndex(std::uint32_t index) const {
  return index < fonts_.size() ? fonts_[index] : 0;
}

// ---- Streams and blocks -------------------------------------------------------------------

std::vector<std::uint8_t> TWordReader::ReadStreamBlock(platform::ICompoundStream& stream,
                                                      std::uint64_t offset, std::uint64_t length,
                                                      const char* what) {
  const auto size = static_cast<std::uint64_t>(std::max<std::int64_t>(stream.Size(), 0));
  // The length is compared with what is left after the offset, because offset + length could wrap.
  // With a size of 100, offset 90 and length 20, 20 is more than the 10 left and the block is
  // refused before memory is taken for it.
  if (offset > size || length > size - offset) {
    throw EFormatFailure(TFormatFailure::kDamaged, std::string(what) + " lies beyond its stream");
  }
  std::vector<std::uint8_t> block(static_cast<std::size_t>(length));
  if (!stream.ReadAt(static_cast<std::int64_t>(offset), block.data(), block.size())) {
    throw EFormatFailure(TFormatFailure::kInputOutput, std::string(what) + " cannot be read");
  }
  return block;
}

std::vector<std::uint8_t> TWordReader::ReadTableBlock(std::uint32_t fc, std::int32_t lcb,
                                                     const char* what) {
  // A length of zero or less means the table is absent and gives an empty block, so callers must
  // cope with one.
  if (lcb <= 0) return {};
  // The limit is checked before the block is allocated, so a false length in the file cannot ask
  // for a huge buffer.
  if (static_cast<std::uint64_t>(lcb) > limits::kMaxWordTableBytes) {
    throw EFormatFailure(TFormatFailure::kDamaged, std::string(what) + " is too large");
  }
  return ReadStreamBlock(*table_, fc, static_cast<std::uint64_t>(lcb), what);
}

std::vector<std::uint8_t> TWordReader::ReadTable(TFibField field) {
  if (!fib_->OffsetOf(field)) return {};
  const TFcLcb pair = fib_->Pair(field);
  return ReadTableBlock(pair.fc, pair.lcb, "a table of the file information block");
}

void TWordReader::OpenStreams() {
  // A storage already opened by the caller goes first. It is moved out of the context, so the
  // reader owns it from here on.
  if (ctx_.wordStorage) {
    storage_ = std::move(ctx_.wordStorage);
  } else if (ctx_.options.sourceKind == kSourceMemory) {
    storage_ = platform::OpenCompoundMemory(
        std::span<const std::uint8_t>(ctx_.options.block, ctx_.options.blockSize));
  } else {
    storage_ = platform::OpenCompoundFile(Utf16ToUtf8(ctx_.pathOpened));
  }
  if (!storage_) throw EFormatFailure(TFormatFailure::kDamaged, "compound file");
  main_ = storage_->OpenStream("WordDocument");
  if (!main_) throw EFormatFailure(TFormatFailure::kDamaged, "the WordDocument stream");
  // FIB bytes already held by the context are used as they are. Otherwise at most kFibSize bytes
  // are read, fewer when the stream is shorter.
  std::vector<std::uint8_t> fibBytes(ctx_.wordFib.begin(), ctx_.wordFib.end());
  if (fibBytes.empty()) {
    const auto size = static_cast<std::uint64_t>(std::max<std::int64_t>(main_->Size(), 0));
    fibBytes = ReadStreamBlock(*main_, 0, std::min<std::uint64_t>(size, kFibSize), "FIB");
  }
  fib_ = std::make_unique<TFib>(fibBytes);
  if (fibBytes.size() < 0x20) throw EFormatFailure(TFormatFailure::kDamaged, "FIB");
  word97_ = fib_->IsWord97();
  const std::uint32_t flags = fib_->Flags();
  if (flags & kFibEncrypted) throw EFormatFailure(TFormatFailure::kEncrypted, "FIB");
  complex_ = (flags & kFibComplex) != 0;
  // Before Word 97 the tables and the data lie in the main stream itself, so both pointers borrow
  // main_ and own nothing. They are valid only as long as main_ is.
  if (!word97_) {
    table_ = data_ = main_.get();
    return;
  }
  // A Word 97 file may hold two table streams, and the flag tells which one belongs to this FIB.
  tableOwned_ = storage_->OpenStream((flags & kFibWhichTable) ? "1Table" : "0Table");
  if (!tableOwned_) throw EFormatFailure(TFormatFailure::kDamaged, "the table stream");
  table_ = tableOwned_.get();
  dataOwned_ = storage_->OpenStream("Data");
  if (!dataOwned_) dataOwned_ = std::make_unique<TEmptyStream>();
  data_ = dataOwned_.get();
}

// ---- Document properties ------------------------------------------------------------------

void TWordReader::ReadDop() {
  const TFcLcb pair = fib_->Pair(TFibField::kDop);
  // The block is zero-filled at full size first, so a missing or short DOP simply reads as 0 in
  // the fields it does not reach.
  dop_.assign(kDopSize, 0);
  if (pair.lcb > 0) {
    const std::vector<std::uint8_t> block =
        ReadTableBlock(pair.fc, std::min<std::int32_t>(pair.lcb, kDopSize), "DOP");
    std::copy(block.begin(), block.end(), dop_.begin());
  }
  const std::span<const std::uint8_t> dop = dop_;
  TSection& section = *doc_.Sections.front();
  section.pageSetup.facingPages = static_cast<std::int8_t>(dop[0] & 1);
  section.pageSetup.mirrorMargins = static_cast<std::int8_t>((dop[6] >> 5) & 1);
  TNoteOptions& footnotes = section.footnoteOptions;
  TNoteOptions& endnotes = section.endnoteOptions;
  footnotes.position = (dop[0] >> 5) & 3;
  footnotes.restart = static_cast<std::int8_t>(ReadU16(dop, 2) & 3);
  // One 16-bit word holds the restart rule in its low two bits and the start number in the other
  // 14. The value 13 gives restart 1 and start 3; a stored start of 0 is raised to 1.
  footnotes.startNumber = std::clamp<std::int32_t>(ReadU16(dop, 2) >> 2, 1, 16383);
  endnotes.restart = static_cast<std::int8_t>(ReadU16(dop, 52) & 3);
  endnotes.startNumber = std::clamp<std::int32_t>(ReadU16(dop, 52) >> 2, 1, 16383);
  endnotes.position = ReadU16(dop, 54) & 3;
  if (word97_) {
    footnotes.numberingStyle = ReadS16(dop, 492);
    endnotes.numberingStyle = ReadS16(dop, 494);
    doc_.Props.CharsWithSpaces = ReadS32(dop, 426);
  } else {
    // The older format packs the styles into the word that also holds the endnote position: bits 2
    // to 5 for footnotes, bits 6 to 9 for endnotes. 0x44 gives style 1 for both and position 0.
    footnotes.numberingStyle = static_cast<std::int32_t>((ReadU16(dop, 54) >> 2) & 0xF);
    endnotes.numberingStyle = static_cast<std::int32_t>((ReadU16(dop, 54) >> 6) & 0xF);
  }
  doc_.Hyphenation.HyphenateCaps = (dop[5] & 0x08) != 0;
  doc_.Hyphenation.AutoHyphenate = (dop[5] & 0x10) != 0;
  // A width of zero or less is ignored, and the document keeps the default it already has.
  if (const std::int32_t tab = ReadS16(dop, 10); tab > 0) doc_.DefaultTabWidth = tab;
  doc_.Hyphenation.HyphenationZone = std::max(ReadS16(dop, 14), 0);
  doc_.Hyphenation.MaxConsecutiveHyphens = std::max(ReadS16(dop, 16), 0);
  if (const std::uint32_t language = ReadU16(dop, 18); language != 0)
    doc_.DefaultLanguage = static_cast<std::int32_t>(language);
  doc_.Props.Created = DttmToDateTime(ReadU32(dop, 20));
  doc_.Props.Revised = DttmToDateTime(ReadU32(dop, 24));
  doc_.Props.Printed = DttmToDateTime(ReadU32(dop, 28));
  doc_.Props.Words = ReadS32(dop, 38);
  doc_.Props.Chars = ReadS32(dop, 42);
  doc_.Props.Pages = ReadS16(dop, 46);
  const std::uint32_t view = ReadU16(dop, 82);
  // The zoom takes nine bits from bit 3 up: 0x0320 gives 100. Values outside 10 to 500, among them
  // the 0 of an empty DOP, become 100.
  const auto zoom = static_cast<std::int32_t>((view >> 3) & 0x1FF);
  doc_.SavedView.zoom = zoom < 10 || zoom > 500 ? 100 : zoom;
  // The file and the document number the fit modes differently: 1 becomes 3, 2 becomes 1 and 3
  // becomes 2. The two-bit mask keeps the index inside the table.
  static constexpr std::uint8_t kZoomFit[] = {0, 3, 1, 2};
  doc_.SavedView.zoomFit = kZoomFit[(view >> 12) & 3];
}

// ---- Piece table and sections -------------------------------------------------------------

void TWordReader::ReadPieceTable() {
  // Character positions are signed 32-bit numbers, so the sum is taken in 64 bits and a larger
  // total is refused. Later sums of story lengths rely on this check.
  std::int64_t total = 0;
  for (int story = 0; story < kWordStoryCount; ++story) total += storyLengths_[story];
  if (total > INT32_MAX) throw EFormatFailure(TFormatFailure::kDamaged, "story lengths");
  if (!word97_ && !complex_) {
    // One piece holding the main text, the notes and the headers.
    TPiece piece;
    piece.cpEnd = static_cast<std::int32_t>(std::min<std::int64_t>(
        std::int64_t{storyLengths_[kWordMain]} + storyLengths_[kWordFootnotes] +
            storyLengths_[kWordHeaders] + storyLengths_[kWordEndnotes],
        INT32_MAX));
    // Without a piece table the FIB alone tells where the text begins, and one flag sets the
    // character width for the whole text.
    piece.fc = static_cast<std::uint32_t>(fib_->S32(TFibField::kFcMin));
    piece.unicode = (fib_->Flags() & kFibExtChar) != 0;
    pieces_.pieces = {piece};
    return;
  }
  clx_ = ReadTable(TFibField::kClx);
  std::optional<TPieceTable> table =
      ParsePieceTable(clx_, word97_ || (fib_->Flags() & kFibExtChar) != 0);
  if (!table) throw EFormatFailure(TFormatFailure::kDamaged, "piece table");
  pieces_ = std::move(*table);
}

void TWordReader::ReadSectionEnds() {
  const std::vector<std::uint8_t> block = ReadTable(TFibField::kPlcfsed);
  const TPlc plc(block, 12);
  sectionEnds_.clear();
  // Entry 0 is the start of the first section, so the ends begin at entry 1: positions 0, 50 and
  // 120 give the ends 50 and 120.
  for (std::size_t i = 1; i <= plc.Count(); ++i) sectionEnds_.push_back(plc.Cp(i));
  // IsSectionEnd uses a binary search, which needs the ends in rising order.
  std::sort(sectionEnds_.begin(), sectionEnds_.end());
}

bool TWordReader::IsSectionEnd(std::int32_t cp, std::size_t& section) const {
  // An end is the position just after the section's last character, hence cp + 1. With ends 50 and
  // 120, position 119 gives section 1, while position 60 finds 120 instead of 61 and returns false
  // with section left unchanged.
  const auto found = std::lower_bound(sectionEnds_.begin(), sectionEnds_.end(), cp + 1);
  if (found == sectionEnds_.end() || *found != cp + 1) return false;
  section = static_cast<std::size_t>(found - sectionEnds_.begin());
  return true;
}

// The flag changes while reading: ReadStories pushes it on for text boxes and off for notes and
// headers, so the answer depends on the story being read.
bool TWordReader::TablesKept() const {
  return !doc_.Flag(kFlagTablesNotKept) && !(ctx_.options.loadTarget & kLoadWithoutTables);
}

// When this holds, PlaceChar makes no new section: a section end only ends the paragraph, and page
// and column breaks become line breaks.
bool TWordReader::SingleSection() const {
  return doc_.Flag(kFlagBodyOnly) || doc_.Flag(kFlagSingleSection) ||
         (ctx_.options.loadTarget & (kLoadIntoOtherStory | kLoadIntoTableCell)) != 0;
}

// ---- Reading ------------------------------------------------------------------------------

void TWordReader::Read() {
  // This comes first because all the steps after it need fib_ or the streams. The story lengths
  // must in turn be known before ReadPieceTable and ReadStories, which take them from
  // storyLengths_.
  OpenStreams();
  events_ = MakeWordTextEvents(*this);
  // The order must match the story numbers, since the index is the story and StoryStart adds up
  // the lengths in this order.
  static constexpr TFibField kLengths[] = {
      TFibField::kCcpText, TFibField::kCcpFtn,  TFibField::kCcpHdd,    TFibField::kCcpAtn,
      TFibField::kCcpEdn,  TFibField::kCcpTxbx, TFibField::kCcpHdrTxbx};
  for (int story = 0; story < kWordStoryCount; ++story) {
    const std::int32_t length = fib_->S32(kLengths[story]);
    if (length < 0) throw EFormatFailure(TFormatFailure::kDamaged, "story lengths");
    storyLengths_[static_cast<std::size_t>(story)] = length;
  }
  ReadDop();
  events_->ReadTables();
  ReadFontTable();
  if (word97_) ReadListTables();
  ReadStyleSheet();
  ReadBinTables();
  ReadPieceTable();
  // The sum cannot overflow, because ReadPieceTable has already refused a total above INT32_MAX
  // and negative lengths were refused above.
  progressTotal_ = storyLengths_[kWordMain] + storyLengths_[kWordFootnotes] +
                   storyLengths_[kWordHeaders] + storyLengths_[kWordEndnotes];
  ReadStories();
}

void TWordReader::ReadStories() {
  runningFormat_ = ctx_.defaultCharFormat;
  ClearParRecord(wantedPar_);
  ClearCharRecord(wantedChars_);
  ReadSectionEnds();
  const bool bodyOnly = doc_.Flag(kFlagBodyOnly);
  for (const int story : kStoryOrder) {
    // The main text is read even when empty: it gets a paragraph all the same.
    const bool empty = storyLengths_[static_cast<std::size_t>(story)] == 0;
    if (!events_->ReadsStory(story) || (empty && story != kWordMain)) continue;
    // Text boxes are still read when only the body is wanted; notes and headers are left out.
    if (bodyOnly && story != kWordMain && story != kWordTextBoxes && story != kWordHeaderTextBoxes)
      continue;
    if (story == kWordMain) {
      ReadStory(story);
      continue;
    }
    const bool textBox = story == kWordTextBoxes || story == kWordHeaderTextBoxes;
    // Each push must be matched by one pop, also when ReadStory throws. Otherwise the setting of
    // this story would stay in force for the next one or for the document.
    textBox ? doc_.PushFlag(kFlagTablesNotKept) : doc_.PushFlagOff(kFlagTablesNotKept);
    try {
      ReadStory(story);
    } catch (...) {
      doc_.PopFlag();
      throw;
    }
    doc_.PopFlag();
  }
  DropTrailingSectionBreak();
  events_->Finish();
}

void TWordReader::ReadStory(int story) {
  story_ = story;
  events_->BeginStory(story);
  const std::int32_t parsBefore = doc_.ParCount();
  // Pieces know nothing of stories, so each story goes through all of them and ReadTextRun takes
  // only the part that overlaps.
  for (const TPiece& piece : pieces_.pieces) ReadTextRun(piece, story);
  CloseParagraphLeftOpen();
  if (story == kWordMain) {
    // A main text that made no paragraph (an empty piece table) gets an
    // empty one, as every document has: the layout and the caret need it.
    if (doc_.ParCount() == parsBefore) {
      EndParagraph(true);
      RefreshAfterParagraph();
    }
    // The last paragraph is the open one that text would go on in, so it is not counted.
    doc_.StoryLen[kStoryMain] = std::max(doc_.ParCount() - 1, 0);
  }
  events_->EndStory(story);
}

void TWordReader::CloseParagraphLeftOpen() {
  FlushText();
  // An empty paragraph is left open, and the next story writes into it instead of getting a new
  // one.
  if (ctx_.currentPar->length == 0) return;
  EndParagraph(true);
  RefreshAfterParagraph();
}

void TWordReader::DropTrailingSectionBreak() {
  FlushText();
  // This applies only when an empty paragraph follows the last break and a section can be given
  // up.
  if (ctx_.currentPar->length != 0 || doc_.ParCount() < 2 || doc_.Sections.size() < 2) return;
  TPar& before = doc_.Par(doc_.ParCount() - 2);
  if (!before.EndingSection()) return;
  // The section break, the paragraph's last object, becomes a paragraph mark.
  std::size_t at = before.content.size();
  TContentWalker walker(before.content);
  for (TStreamItem item; walker.Next(item);) {
    if (item.IsCharacter()) at = item.offset;
  }
  if (at == before.content.size()) return;
  before.content.erase(
      before.content.begin() + static_cast<std::ptrdiff_t>(at),
      before.content.begin() + static_cast<std::ptrdiff_t>(at + kFormatChangeSize));
  // The erased break no longer counts in the length, which is put right before the paragraph mark
  // is appended.
  --before.length;
  before.AppendTag(kTagSpecialChar, kSpecialParMark);
  // This destroys the empty last paragraph, so currentPar must be moved to the one before it at
  // once.
  doc_.Pars.pop_back();
  ctx_.currentPar = &before;
  doc_.Sections.pop_back();
  doc_.StoryLen[kStoryMain] = std::min(doc_.StoryLen[kStoryMain], doc_.ParCount());
}

void TWordReader::ReadTextRun(const TPiece& piece, int story) {
  std::int64_t storyStart = StoryStart(story);
  std::int64_t storyEnd = storyStart + storyLengths_[static_cast<std::size_t>(story)];
  // The guard paragraph mark that ends these stories is no text of theirs.
  if (story == kWordFootnotes || story == kWordHeaders || story == kWordEndnotes) --storyEnd;
  // The piece is cut down to the story: a piece from 0 to 500 and a story from 100 to 300 leave
  // 100 to 300. No overlap means nothing to do.
  std::int64_t start = std::max<std::int64_t>(piece.cpStart, storyStart);
  if (start == storyStart) start += events_->SkippedAtStoryStart(story);
  const std::int64_t end = std::min<std::int64_t>(piece.cpEnd, storyEnd);
  if (start >= end) return;
  const std::uint64_t charSize = piece.unicode ? 2 : 1;
  // The offset counts from the piece's own start. With fc 2048, a piece start of 100 and a run
  // start of 110, two-byte text begins at 2048 + 20 = 2068.
  const std::uint64_t offset =
      std::uint64_t{piece.fc} + static_cast<std::uint64_t>(start - piece.cpStart) * charSize;
  const std::uint64_t length = static_cast<std::uint64_t>(end - start) * charSize;
  // The property lookups take 32-bit offsets, so the whole run has to end within that range before
  // the casts below.
  if (offset > UINT32_MAX || length > UINT32_MAX - offset) {
    throw EFormatFailure(TFormatFailure::kDamaged, "a piece of text lies beyond its stream");
  }

  modifier_ = doc::PieceModifier(pieces_, piece.prm, word97_, singleModifier_);
  cp_ = static_cast<std::int32_t>(start);
  const auto firstOffset = static_cast<std::uint32_t>(offset);
  LookupParProps(firstOffset);
  LookupCharProps(firstOffset);
  BuildRunFormats(kParKind | kCharKind | kPictureKind);
  textBuffer_ = ReadStreamBlock(*main_, offset, length, "text");
  StoreParFormat();
  EmitCharFormat();

  const std::size_t count = textBuffer_.size() / charSize;
  for (std::size_t i = 0; i < count; ++i) {
    const auto fc = static_cast<std::uint32_t>(offset + i * charSize);
    cp_ = static_cast<std::int32_t>(start + static_cast<std::int64_t>(i));
    if (LookupCharProps(fc)) {
      BuildRunFormats(kCharKind);
      EmitCharFormat();
    }
    // Events are handled before the character at their position is placed, and also for deleted
    // characters that are then skipped.
    events_->ProcessEvents(cp_);
    char16_t character;
    std::size_t consumed = 1;
    if (piece.unicode) {
      const auto unit =
          static_cast<std::uint16_t>(textBuffer_[2 * i] | textBuffer_[2 * i + 1] << 8);
      if (word97_) {
        character = unit;
      } else if (unit >= 0x3000) {
        // Word 6 and 95 keep extended text in 16-bit units of the code page,
        // not UTF-16: from 0x3000 a double-byte character, lead byte high;
        // below, the low byte alone is the character and the high one is
        // no part of it.
        const char pair[] = {static_cast<char>(unit >> 8), static_cast<char>(unit & 0xFF)};
        const std::u16string decoded = DecodeCodePage(std::string_view(pair, 2), codePage_);
        character = decoded.empty() ? u'\uFFFD' : decoded[0];
      } else {
        const auto byte = static_cast<std::uint8_t>(unit & 0xFF);
        // A lead byte of a double-byte code page is no character alone: a
        // run in a font of that script that holds one is read as the
        // system's single-byte text (curly quotes typed in such a font).
        if (byte >= 0x80 && IsDoubleByteCodePage(codePage_) && IsLeadByte(codePage_, byte)) {
          const char single = static_cast<char>(byte);
          const std::u16string decoded =
              DecodeCodePage(std::string_view(&single, 1), ansiCodePage_);
          character = decoded.empty() ? u'\uFFFD' : decoded[0];
        } else {
          character = DecodeByte(byte);
        }
      }
    } else {
      const std::uint8_t byte = textBuffer_[i];
      // A single byte stays undecoded for now, because HandleSpecialChar below expects the raw
      // value. Field code and plain text decode it in their own branches.
      character = byte;
      // A lead byte at the very end of the run has no partner to pair with and is treated as a
      // single byte.
      if (byte >= 0x80 && IsDoubleByteCodePage(codePage_) && IsLeadByte(codePage_, byte) &&
          i + 1 < count) {
        const char pair[] = {static_cast<char>(byte), static_cast<char>(textBuffer_[i + 1])};
        const std::u16string decoded = DecodeCodePage(std::string_view(pair, 2), codePage_);
        character = decoded.empty() ? u'\uFFFD' : decoded[0];
        consumed = 2;
      }
    }
    std::size_t section = 0;
    const bool deleted = wantedChars_[kCharDeleted] == 1;
    // Deleted text is left out, but a deleted mark that ends a section still goes through, so that
    // the section is closed.
    if (deleted && !(character == 12 && IsSectionEnd(cp_, section))) {
      // The loop adds one itself, so only the second byte of a pair has to be skipped here.
      i += consumed - 1;
      continue;
    }
    if (wantedChars_[kCharSpecial] == 1) {
      // Text gathered so far must reach the paragraph first, or the special character would land
      // ahead of it.
      FlushText();
      events_->HandleSpecialChar(character);
    } else if (events_->InFieldCode()) {
      if (character >= 32) {
        const bool decode = !piece.unicode && consumed == 1 && character >= 0x80;
        events_->AddToFieldCode(decode ? DecodeByte(static_cast<std::uint8_t>(character))
                                       : character);
      }
    } else {
      if (!piece.unicode && consumed == 1 && character >= 0x80)
        character = DecodeByte(static_cast<std::uint8_t>(character));
      // RefreshAfterParagraph looks up the next paragraph's properties here, so both fields must
      // be set before PlaceChar. A pair at offset 2070 in one-byte text gives 2072. At the end of
      // the run nextInRun_ is false, and the next run does its own lookup.
      nextOffset_ = static_cast<std::uint32_t>(fc + consumed * charSize);
      nextInRun_ = i + consumed < count;
      PlaceChar(character);
    }
    i += consumed - 1;
  }
  // The position moves to the end of the run, so that events lying exactly there are handled
  // before the run is closed.
  cp_ = static_cast<std::int32_t>(end);
  FlushText();
  events_->ProcessEvents(cp_);
  events_->EndRun(story);
}

void TWordReader::PlaceChar(char16_t character) {
  // Everything from the field begin up to a separator (20) or an end (21) is dropped, paragraph
  // marks included.
  if (skippingFieldCode_) {
    // A field begin without the special property hides its code.
    if (character == 20 || character == 21) skippingFieldCode_ = false;
    return;
  }
  TPar& paragraph = *ctx_.currentPar;
  const bool inTable = GetAttr(paragraph.format, kParTableLevel) > 0;
  const bool plainBreaks = SingleSection() || inTable;
  switch (character) {
    case 7:
      if (!TablesKept()) {
        // With tables not kept, each cell becomes a paragraph, and the row end adds none: a row of
        // two cells gives two paragraphs.
        if (wantedPar_.rowEnd != 1) EndParagraph(true);
      } else if (inTable) {
        FlushText();
        events_->CellMark(wantedPar_.rowEnd == 1);
        return;
      } else {
        SetAttr(paragraph.format, kParTableLevel, 0);
        EndParagraph(true);
      }
      RefreshAfterParagraph();
      return;
    case 9:
      AppendSpecial(kSpecialTab);
      return;
    case 11:
      AppendSpecial(kSpecialLineBreak);
      return;
    case 12: {
      std::size_t section = 0;
      // The same character stands for a page break and a section end; only its position in the
      // section table tells them apart.
      if (!IsSectionEnd(cp_, section)) {
        AppendSpecial(plainBreaks ? kSpecialLineBreak : kSpecialPageBreak);
      } else if (plainBreaks) {
        EndParagraph(true);
        RefreshAfterParagraph();
      } else {
        FlushText();
        events_->SectionMark(section);
      }
      return;
    }
    case 13:
      EndParagraph(true);
      RefreshAfterParagraph();
      return;
    case 14:
      AppendSpecial(plainBreaks ? kSpecialLineBreak : kSpecialColumnBreak);
      return;
    case 19:
      skippingFieldCode_ = true;
      return;
    case 30:
      AppendSpecial(kSpecialNoBreakHyphen);
      return;
    case 31:
      AppendSpecial(kSpecialOptionalHyphen);
      return;
    // 150 and 151 are the dashes of the Windows Western code page but control codes in Unicode, so
    // they are turned into the real dashes.
    case 150:
      AppendChar(u'\u2013');
      return;
    case 151:
      AppendChar(u'\u2014');
      return;
    case 160:
      AppendSpecial(kSpecialNoBreakSpace);
      return;
    default:
      break;
  }
  // Control characters without a case above are dropped.
  if (character < 32) return;
  if (const int kind = SpecialCharKind(character); kind != 0) {
    AppendSpecial(kind);
    return;
  }
  AppendChar(character);
}

// ---- Building the paragraphs --------------------------------------------------------------

char16_t TWordReader::DecodeByte(std::uint8_t byte) const {
  if (byte < 0x80) return byte;
  // The upper 128 characters are decoded once per code page and kept, so the table is rebuilt only
  // when codePage_ has changed since the last call.
  if (decodedPage_ != codePage_) {
    decodedPage_ = codePage_;
    std::string high(128, '\0');
    for (int i = 0; i < 128; ++i) high[static_cast<std::size_t>(i)] = static_cast<char>(0x80 + i);
    std::u16string decoded;
    if (IsDoubleByteCodePage(codePage_)) {
      // Each byte is decoded alone, because in one string a lead byte would swallow the byte after
      // it and shift the rest of the table. A byte that does not give exactly one unit becomes
      // U+FFFD.
      for (int i = 0; i < 128; ++i) {
        decoded.clear();
        AppendDecoded(high.substr(static_cast<std::size_t>(i), 1), codePage_, decoded);
        highBytes_[static_cast<std::size_t>(i)] = decoded.size() == 1 ? decoded[0] : u'\uFFFD';
      }
    } else {
      AppendDecoded(high, codePage_, decoded);
      for (int i = 0; i < 128; ++i) {
        highBytes_[static_cast<std::size_t>(i)] = static_cast<std::size_t>(i) < decoded.size()
                                                      ? decoded[static_cast<std::size_t>(i)]
                                                      : u'\uFFFD';
      }
    }
  }
  return highBytes_[byte - 0x80u];
}

void TWordReader::AppendChar(char16_t character) {
  // Characters gather here until FlushText. Whatever else is written to the paragraph must flush
  // first, or the order of text and tags would change.
  if (character != 0) pendingText_.push_back(character);
}

void TWordReader::FlushText() {
  if (pendingText_.empty()) return;
  // The text goes to whichever paragraph is current, so it must be flushed before currentPar
  // changes.
  ctx_.currentPar->AppendText(pendingText_);
  pendingText_.clear();
}

void TWordReader::AppendSpecial(std::int32_t kind) {
  FlushText();
  ctx_.AppendSpecial(kind);
}

void TWordReader::AppendTag(int code, std::int32_t value) {
  FlushText();
  ctx_.currentPar->AppendTag(code, value);
}

void TWordReader::EndParagraph(bool withMark) {
  FlushText();
  // When the drop cap is taken, no mark is appended and no new paragraph is made here.
  if (events_->TakeDropCap()) return;
  if (withMark) ctx_.AppendSpecial(kSpecialParMark);
  // The count runs over all stories together, so the limit holds for the whole document.
  if (++paragraphsMade_ > limits::kMaxReadParagraphs)
    throw EFormatFailure(TFormatFailure::kTooLarge, "too many paragraphs");
  auto paragraph = doc_.NewPar();
  // The count before the paragraph is added equals its index: after three paragraphs the new one
  // gets 3.
  paragraph->cachedIndex = doc_.ParCount();
  doc_.Pars.push_back(std::move(paragraph));
  ctx_.currentPar = doc_.Pars.back().get();
  ReportProgress();
}

void TWordReader::RefreshAfterParagraph() {
  // The new paragraph takes its formats from the character after the mark. When the run has ended,
  // the current formats are kept until the next run looks up its own.
  if (nextInRun_ && LookupParProps(nextOffset_)) {
    LookupCharProps(nextOffset_);
    BuildRunFormats(kParKind | kCharKind);
  }
  StoreParFormat();
  TPar& paragraph = *ctx_.currentPar;
  const bool empty = paragraph.length == 0;
  for (int slot = kCharSlotCount - 1; slot >= 0; --slot) {
    const std::int32_t value = wantedFormat_[slot];
    // Undefined values are never written. An empty paragraph also skips those equal to the
    // default, while one that already has content gets them all, since other values may be in
    // force there.
    if (value == kUndefined || (empty && value == ctx_.defaultCharFormat[slot])) continue;
    AppendTag(slot, value);
  }
  // The tags just written put this format in force, so it is recorded as the running one.
  runningFormat_ = wantedFormat_;
}

void TWordReader::ReportProgress() {
  if (!ctx_.showsProgress || progressTotal_ <= 0) return;
  // Stories outside the total can have positions beyond it, hence the clamp. Position 250 of 1000
  // in a source of 50000 reports 12500.
  const std::int64_t done = std::clamp<std::int64_t>(cp_, 0, progressTotal_);
  UserInterface().ProgressStep(done * ctx_.sourceSize / progressTotal_);
}

}  // namespace doc

TFormatResult ReadWordDocument(TDocOpeningContext& context) {
  TFormatResult result;
  try {
    doc::TWordReader reader(context);
    reader.Read();
  } catch (const EFormatFailure&) {
    result = CurrentFailure();
  } catch (const std::bad_alloc&) {
    result = CurrentFailure();
  }
  // This runs after a caught failure as well as after success, so fields left open by a broken-off
  // read are closed too.
  context.CloseOpenFields();
  return result;
}

void InstallWordReader() { SetFormatReader(kFormatWord, ReadWordDocument); }

}  // namespace qm
