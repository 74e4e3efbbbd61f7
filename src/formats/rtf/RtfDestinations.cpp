// The RTF reader's destinations: font, colour and style tables, lists and
// old-style numbering, fields, bookmarks and index entries, headers,
// footers and notes, pictures, shapes and text boxes, the information group,
// Unicode alternatives and the program's own destinations.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>

#include "core/text/CharClasses.h"
#include "core/text/CodePages.h"
#include "core/Errors.h"
#include "core/Files.h"
#include "core/Twips.h"
#include "document/AutoLists.h"
#include "document/ContentStream.h"
#include "document/Document.h"
#include "document/FieldCodes.h"
#include "document/Fields.h"
#include "document/NumberFormats.h"
#include "document/Paragraph.h"
#include "document/Sections.h"
#include "document/Shapes.h"
#include "formats/PictureBytes.h"
#include "formats/PlaceholderPictures.h"
#include "formats/rtf/RtfReaderImpl.h"
#include "formats/ZlibData.h"
#include "platform/base/Limits.h"

namespace qm {
namespace {

// The longest name or level text kept, in UTF-16 units. ReadStyleName cuts style names to it and
// ReadLevelText cuts number texts.
constexpr std::size_t kMaxNameLength = 255;
// Where a list level keeps a picture bullet that waits for its picture:
// the flag byte and the four bytes of the picture index in its spare bytes.
constexpr std::size_t kPendingBulletFlag = 0;
// The index takes bytes 1 to 4 of the spare bytes, copied with memcpy in the machine's byte order
// because the place is not aligned. Code that picks it up has to copy it out the same way.
constexpr std::size_t kPendingBulletIndex = 1;

// Format names of "autosavedorigfmt", by format code.
constexpr std::string_view kFormatNames[] = {"RTF", "DOC", "DOCX", "ODT", "COD", "WRI", "TXT"};

// ---- Dates ------------------------------------------------------------------------------

// Days since 30 December 1899 with the time of day as the fraction; 0 when
// the date is not a date.
double DateValue(const std::array<std::int32_t, 6>& parts) {
  // The order of the six parts is fixed by this binding: year, month, day, hour, minute, second.
  // ReadDate zeroes them first, so a part the file leaves out arrives here as 0.
  const auto [year, month, day, hour, minute, second] = parts;
  return DateTimeValue(year, month, day, hour, minute, second);
}

// The present moment on the same scale as DateValue. 25569 is the number of days from 30 December
// 1899 to 1 January 1970, where the system clock starts, so 43200 seconds after that start gives
// 25569.5, noon. The clock counts in UTC, not local time.
double Now() {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
  return 25569.0 + static_cast<double>(seconds) / 86400.0;
}

// ---- Small parsers ------------------------------------------------------------------------

bool ParseDecimal(std::string_view text, std::int32_t& value) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  // Parses a whole string as one signed number, with blanks allowed around it. On failure the
  // output value is left untouched, so a caller may preset it and must look at the result before
  // using it.
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // Ten digits are enough for a 32-bit value and cannot overflow the 64-bit sum below. Leading
  // zeros count too, so eleven characters are refused even when the number itself is small.
  if (text.empty() || text.size() > 10) return false;
  std::int64_t number = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    number = number * 10 + (c - '0');
  }
  if (negative) number = -number;
  // The range is tested after the sign is applied, so that -2147483648 is accepted while
  // 2147483648 is refused.
  if (number < INT32_MIN || number > INT32_MAX) return false;
  value = static_cast<std::int32_t>(number);
  return true;
}

// Every "(x,y)" pair of the text; pairs that do not parse are skipped.
std::vector<std::pair<std::int32_t, std::int32_t>> ParsePolygon(std::string_view text) {
  std::vector<std::pair<std::int32_t, std::int32_t>> points;
  std::size_t at = 0;
  while ((at = text.find('(', at)) != std::string_view::npos) {
    const std::size_t close = text.find(')', at);
    // An opening bracket without a closing one ends the search; the points found before it are
    // still returned.
    if (close == std::string_view::npos) break;
    const std::string_view inside = text.substr(at + 1, close - at - 1);
    // The text is split at the first comma. "(5)" has none and is skipped; in "(1,2,3)" the second
    // part is "2,3", which is no number, so that one is skipped too.
    const std::size_t comma = inside.find(',');
    std::int32_t x = 0, y = 0;
    if (comma != std::string_view::npos && ParseDecimal(inside.substr(0, comma), x) &&
        ParseDecimal(inside.substr(comma + 1), y)) {
      points.emplace_back(x, y);
    }
    // The search goes on behind the closing bracket, so a "(" inside a pair that failed is not
    // tried again.
    at = close + 1;
  }
  return points;
}

std::u16string TrimmedName(std::u16string name) {
  // Cuts control characters up to the carriage return, spaces and semicolons from the end, but
  // only spaces from the start. " Arial ;" becomes "Arial". Font names, style names and index
  // entries pass through here, and callers treat an empty result as no name.
  while (!name.empty() && (name.back() <= 0x0D || name.back() == u' ' || name.back() == u';'))
    name.pop_back();
  const std::size_t first = name.find_first_not_of(u' ');
  return first == std::u16string::npos ? std::u16string() : name.substr(first);
}

// Only A to Z are folded, without regard to the locale; other characters have to match exactly.
// FinishStyleEntry uses it to recognise the style "Normal" however it is capitalised.
bool SameAsciiIgnoringCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char16_t c) {
      return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
    };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The offset of the last character item (text unit or object) of content the
// reader built, walking back over tags (whose trailing word is 1; the reader
// never writes the text unit 1).
std::size_t LastCharOffset(const TByteBuffer& content) {
  std::size_t end = content.size();
  while (end >= 2) {
    // Text units are stored low byte first, so the bytes 1, 0 are the closing word of a tag. The
    // size test keeps the subtraction below from running past the start of the content.
    const bool tagEnd = content[end - 2] == 1 && content[end - 1] == 0 && end >= kFormatChangeSize;
    if (!tagEnd) return end - 2;
    const std::size_t tag = end - kFormatChangeSize;
    // An object's tag counts as a character, so its own offset is the answer. A plain formatting
    // tag is stepped over.
    if (IsObjectCode(content[tag + 2])) return tag;
    end = tag;
  }
  // With no character at all the size is returned, which makes an insertion at this offset an
  // append.
  return content.size();
}

// The offset of the tag with the code and value, searched from the end.
std::size_t FindTagFromEnd(const TByteBuffer& content, int code, std::int32_t value) {
  // First looks through the run of tags at the very end, which is cheap and usually enough for a
  // mark written a moment ago. It stops at the first item that is not a tag, so a miss here does
  // not yet mean the tag is absent.
  std::size_t end = content.size();
  while (end >= kFormatChangeSize && content[end - 2] == 1 && content[end - 1] == 0) {
    const std::size_t tag = end - kFormatChangeSize;
    const TFormatChange change = ReadFormatChange(content.data() + tag);
    if (change.code == code && change.value == value) return tag;
    end = tag;
  }
  // Past the trailing tags: walk the whole stream.
  TContentWalker walker(content);
  // The walk goes forward and overwrites its result at each match, so the last one wins, as in the
  // search from the end. The content's size stands for "not found", and callers must test for it
  // before erasing.
  std::size_t found = content.size();
  for (TStreamItem item; walker.Next(item);) {
    if (item.isTag && item.code == code && item.value == value) found = item.offset;
  }
  return found;
}

// The offset must be the start of a tag, because a whole tag's length is removed. Offsets behind
// it that a caller still holds become stale.
void EraseTag(TByteBuffer& content, std::size_t offset) {
  content.erase(content.begin() + static_cast<std::ptrdiff_t>(offset),
                content.begin() + static_cast<std::ptrdiff_t>(offset + kFormatChangeSize));
}

// Holds a document flag on or off for the length of a block. The destructor undoes it, so the flag
// also goes back when reading the story throws. Flags are a stack, so scopes have to end in the
// reverse order of their start.
class TDocFlagScope {
 public:
  TDocFlagScope(TDoc& document, int flag, bool value) : document_(document) {
    if (value) {
      document_.PushFlag(flag);
    } else {
      document_.PushFlagOff(flag);
    }
  }
  ~TDocFlagScope() { document_.PopFlag(); }
  // A copy would pop the flag a second time and take off one that belongs to an outer scope.
  TDocFlagScope(const TDocFlagScope&) = delete;
  TDocFlagScope& operator=(const TDocFlagScope&) = delete;

 private:
  TDoc& document_;
};

}  // namespace

// ---- Dispatch ------------------------------------------------------------------------------

void TRtfReader::EnterDestination() {
  // Expects the read position on the group's "{" and leaves it behind the destination's word. For
  // "{\*\pn\pnstart1}" it passes the brace, the "\*" and "\pn", and the next thing read is
  // "\pnstart1".
  ++Pos();
  if (At() == '\\' && At(1) == '*') Pos() += 2;
  if (AtControlWord()) ReadWord();
}

void TRtfReader::ReadRTFDestination(int keyword) {
  // Destinations call each other through this method, for example a field result that holds a
  // picture inside a shape. The guard lives until the call returns, so it covers everything nested
  // in the destination.
  TDepthGuard guard(*this);
  // The five readers are asked in turn until one knows the keyword. A reader that refuses must
  // return before EnterDestination, with the read position still on the "{", because the skip
  // below starts from that brace.
  const bool read = ReadTableDestination(keyword) || ReadStoryDestination(keyword) ||
                    ReadFieldDestination(keyword) || ReadObjectDestination(keyword) ||
                    ReadInfoDestination(keyword);
  if (!read) SkipRtfGroup();
}

// The font, colour, style and list tables and the old-style numbering.
bool TRtfReader::ReadTableDestination(int keyword) {
  switch (keyword) {
    case RtfKw("fonttbl"):
      EnterDestination();
      ReadFontTable();
      return true;
    case RtfKw("colortbl"):
      EnterDestination();
      ReadColorTable();
      return true;
    case RtfKw("stylesheet"):
      EnterDestination();
      ReadStylesheet();
      return true;
    case RtfKw("listtable"):
      EnterDestination();
      ReadListTable();
      return true;
    case RtfKw("list"):
      // Beyond the limit the whole list group is refused and skipped, so its levels do not end up
      // in the list read before it.
      if (ctx_.listDefsRead.size() >= static_cast<std::size_t>(limits::kMaxReadListDefinitions))
        return false;
      EnterDestination();
      ReadList();
      return true;
    case RtfKw("listlevel"):
      // A level needs somewhere to go: either an override being read or a list started by
      // ReadList. Without this test ReadListLevel would use a null list.
      if (!(flags_ & kInListOverride) && !listRead_) return false;
      EnterDestination();
      ReadListLevel();
      return true;
    case RtfKw("leveltext"):
      EnterDestination();
      ReadLevelText();
      return true;
    case RtfKw("listoverride"):
      EnterDestination();
      ReadListOverride();
      return true;
    case RtfKw("lfolevel"):
      EnterDestination();
      ReadLfoLevel();
      return true;
    case RtfKw("listpicture"):
      EnterDestination();
      ReadListPicture();
      return true;
    case RtfKw("pn"):
      EnterDestination();
      ReadOldNumbering();
      return true;
    // The text before and after an old-style number is kept as raw bytes here. ReadOldNumbering
    // joins the two and decodes them once the whole group is read.
    case RtfKw("pntxta"):
      EnterDestination();
      ReadDestinationText(nullptr, &textAfter_);
      return true;
    case RtfKw("pntxtb"):
      EnterDestination();
      ReadDestinationText(nullptr, &textBefore_);
      return true;
    default:
      return false;
  }
}

// Headers and footers, notes and the note separators.
bool TRtfReader::ReadStoryDestination(int keyword) {
  const bool skip = (flags_ & kSkipText) != 0;
  switch (keyword) {
    case RtfKw("header"):
    case RtfKw("headerr"):
    case RtfKw("headerl"):
    case RtfKw("headerf"):
    case RtfKw("footer"):
    case RtfKw("footerr"):
    case RtfKw("footerl"):
    case RtfKw("footerf"): {
      // A header cannot stand inside another header, a note, or text that is being inserted into a
      // story or a table cell. In those cases its group is skipped.
      if (InsertingIntoStoryOrCell() || (flags_ & (kInNote | kInHeaderFooter))) return false;
      // The plain and the right-hand keyword share the default slot, the left-hand one takes the
      // even pages and the "f" one the first page. "footerl", for example, gives kEvenFooter. Of
      // several headers for one slot, each is handed to the section in the order read.
      static constexpr std::pair<int, int> kSlots[] = {
          {RtfKw("header"), kDefaultHeader}, {RtfKw("headerr"), kDefaultHeader},
          {RtfKw("headerl"), kEvenHeader},   {RtfKw("headerf"), kFirstHeader},
          {RtfKw("footer"), kDefaultFooter}, {RtfKw("footerr"), kDefaultFooter},
          {RtfKw("footerl"), kEvenFooter},   {RtfKw("footerf"), kFirstFooter}};
      int slot = kDefaultHeader;
      for (const auto& [index, value] : kSlots) {
        if (index == keyword) slot = value;
      }
      EnterDestination();
      ReadHeaderFooter(slot);
      return true;
    }
    case RtfKw("footnote"):
      // Notes do not nest and do not stand in headers, and a load into another story has no place
      // for their text. Refusing here leaves the whole note, its paragraphs included, out of the
      // document.
      if ((ctx_.options.loadTarget & kLoadIntoOtherStory) ||
          (flags_ & (kInNote | kInHeaderFooter)) || skip)
        return false;
      EnterDestination();
      ReadFootnote();
      return true;
    case RtfKw("ftnsep"):
      EnterDestination();
      ReadNoteSeparator(false);
      return true;
    case RtfKw("aftnsep"):
      EnterDestination();
      ReadNoteSeparator(true);
      return true;
    default:
      return false;
  }
}

// Fields, bookmarks and index entries.
bool TRtfReader::ReadFieldDestination(int keyword) {
  const bool skip = (flags_ & kSkipText) != 0;
  const bool inFieldInst = (flags_ & kInFieldInst) != 0;
  switch (keyword) {
    case RtfKw("field"):
      // A field inside another field's instruction is not built as a field of its own, and in
      // skipped text nothing is. The group is then passed over as a whole.
      if (skip || inFieldInst) return false;
      EnterDestination();
      ReadField();
      return true;
    case RtfKw("fldinst"):
      EnterDestination();
      ReadFieldInstruction();
      return true;
    case RtfKw("fldrslt"):
      // The result is ordinary text and goes straight into the current paragraph. ReadField
      // compares the paragraph before and after to find out whether anything came of it.
      EnterDestination();
      ReadAsContent(true);
      return true;
    case RtfKw("bkmkstart"):
      EnterDestination();
      ReadBookmarkStart();
      return true;
    case RtfKw("bkmkend"):
      EnterDestination();
      ReadBookmarkEnd();
      return true;
    case RtfKw("xe"):
      if (skip || inFieldInst || (flags_ & kInHeaderFooter)) return false;
      EnterDestination();
      ReadIndexEntry();
      return true;
    default:
      return false;
  }
}

// Pictures, shapes, embedded objects, Unicode alternatives and the
// groups whose content is read as it stands.
bool TRtfReader::ReadObjectDestination(int keyword) {
  const bool skip = (flags_ & kSkipText) != 0;
  const bool inFieldInst = (flags_ & kInFieldInst) != 0;
  switch (keyword) {
    case RtfKw("pict"): {
      // With a SHAPE field open last, a picture that stands outside a shape group is skipped. The
      // field's picture is taken from the shape itself, so the same drawing does not come in
      // twice.
      const TField* last = ctx_.openFields.Last();
      if (last && last->kind == kFieldField && last->fieldType == kFieldTypeShape &&
          !(flags_ & kInShape))
        return false;
      EnterDestination();
      ReadPicture();
      return true;
    }
    case RtfKw("shp"):
      EnterDestination();
      ReadShape();
      return true;
    case RtfKw("sn"):
      // The property's name is kept as raw bytes until the "sv" group that follows asks for it, so
      // the name has to be read before the value.
      EnterDestination();
      ReadDestinationText(nullptr, &shapePropName_);
      return true;
    case RtfKw("sv"):
      // No EnterDestination here: ReadShapeProperty first decides whether it knows the property,
      // and skipping an unknown one needs the read position on the brace.
      ReadShapeProperty();
      return true;
    case RtfKw("shptxt"):
      // Text is read only for a shape that has already been given the text box type, so the type
      // property has to come before the text in the file. Other shapes lose their text here.
      if (!shape_ || shape_->props.Get(kPropShapeType, kUndefined) != kShapeTypeTextBox)
        return false;
      EnterDestination();
      ReadTextBox();
      return true;
    case RtfKw("object"):
      if (skip || inFieldInst) return false;
      EnterDestination();
      ReadAsContent(true);
      return true;
    // These groups are mere wrappers. Their body is read like ordinary content, and the
    // destinations inside, such as "sn" and "sv" within "sp", find their own way back to
    // ReadRTFDestination.
    case RtfKw("info"):
    case RtfKw("listoverridetable"):
    case RtfKw("picprop"):
    case RtfKw("result"):
    case RtfKw("shpinst"):
    case RtfKw("shppict"):
    case RtfKw("sp"):
      EnterDestination();
      ReadAsContent(false);
      return true;
    case RtfKw("upr"):
      EnterDestination();
      ReadUnicodePair();
      return true;
    case RtfKw("ud"):
      EnterDestination();
      ReadUnicodeAlternative();
      return true;
    case RtfKw("jpegdata"):
    case RtfKw("svgdata"):
      // The kind is set before the bytes are read, and AttachPictureData later goes by it. If a
      // picture carries both groups the last one counts, since ReadHexDestination empties the
      // buffer each time.
      pictureKind2_ = keyword == RtfKw("jpegdata") ? kGraphicJpeg : kGraphicSvg;
      EnterDestination();
      ReadHexDestination();
      return true;
    default:
      return false;
  }
}

// The document information and the autosave record.
bool TRtfReader::ReadInfoDestination(int keyword) {
  // The text cases below differ only in the string they fill, and the dates in the number. Each
  // group replaces what the property held before, so the last one in the file wins.
  TDocProps& props = doc_.Props;
  switch (keyword) {
    case RtfKw("title"):
      EnterDestination();
      ReadInfoText(props.Title);
      return true;
    case RtfKw("subject"):
      EnterDestination();
      ReadInfoText(props.Subject);
      return true;
    case RtfKw("author"):
      EnterDestination();
      ReadInfoText(props.Author);
      return true;
    case RtfKw("manager"):
      EnterDestination();
      ReadInfoText(props.Manager);
      return true;
    case RtfKw("company"):
      EnterDestination();
      ReadInfoText(props.Company);
      return true;
    case RtfKw("category"):
      EnterDestination();
      ReadInfoText(props.Category);
      return true;
    case RtfKw("keywords"):
      EnterDestination();
      ReadInfoText(props.Keywords);
      return true;
    case RtfKw("doccomm"):
      EnterDestination();
      ReadInfoText(props.Comments);
      return true;
    case RtfKw("operator"):
      EnterDestination();
      ReadInfoText(props.LastAuthor);
      return true;
    case RtfKw("creatim"):
      EnterDestination();
      ReadDate(props.Created);
      return true;
    case RtfKw("revtim"):
      EnterDestination();
      ReadDate(props.Revised);
      return true;
    case RtfKw("printim"):
      EnterDestination();
      ReadDate(props.Printed);
      return true;
    case RtfKw("autosavedorigfmt"):
      EnterDestination();
      ReadAutoSaveFormat();
      return true;
    case RtfKw("autosavedorigname"):
      EnterDestination();
      // The name goes into the document's own file name rather than into the properties.
      ReadInfoText(doc_.FileName);
      return true;

    default:
      return false;
  }
}

// For destinations whose body is ordinary RTF. The caller has already passed the destination's
// word, so the group reader begins with what follows it and does not dispatch the same destination
// again.
void TRtfReader::ReadAsContent(bool push) {
  // The byte before the read position stands for the group's "{".
  --Pos();
  ReadRtfGroup(push);
}

// True inside a note and also when the load itself goes into a note. ReadShape and
// ReadShapeProperty ask this to keep floating shapes out of note text.
bool TRtfReader::RtfNotesSuppressed() const {
  return (flags_ & kInNote) || (ctx_.options.loadTarget & kLoadIntoNote);
}

// Sets aside the table row and cell under construction, so that a header, note or text box inside
// a table cell can build tables of its own. Pair each call with RestoreStory on the same record
// once the story is read.
void TRtfReader::SaveStory(TStorySave& save) {
  save.rowDef = std::move(rowDef_);
  // The row definition must exist while the story is read, so the one moved away is replaced at
  // once by a blank row without shading and with automatic border colours.
  rowDef_ = std::make_unique<TTableRow>();
  rowDef_->format.shading = kNoShading;
  for (TBorder& border : rowDef_->format.tableBorders) border.color = kAutoColor;
  save.cellDef = cellDef_;
  TDocOpeningContext::ResetCellRecord(cellDef_);
  save.cellEnds = cellEnds_;
  cellEnds_ = 0;
  // A border target other than the paragraph would refer to the row or cell record that has just
  // been swapped, so it is dropped. The next border words have to name their target again.
  if (borderTarget_ != TBorderTarget::kParagraph) borderTarget_ = TBorderTarget::kUnset;
}

// The row definition is moved back, not copied, so a saved record can be restored once. The row
// the story left unfinished is released here.
void TRtfReader::RestoreStory(TStorySave& save) {
  rowDef_ = std::move(save.rowDef);
  cellDef_ = save.cellDef;
  cellEnds_ = save.cellEnds;
  if (borderTarget_ != TBorderTarget::kParagraph) borderTarget_ = TBorderTarget::kUnset;
}

// ---- Font and colour tables ------------------------------------------------------------------

void TRtfReader::ReadFontTable() {
  // Font entries switch this code page through their charset so that their names decode properly.
  // It is put back at the end, or the last font's charset would decode the text of later
  // destinations.
  const std::int32_t savedCodePage = destCodePage_;
  while (true) {
    Refill();
    if (Ended()) break;
    const std::uint8_t byte = At();
    if (byte == '}') {
      ++Pos();
      break;
    }
    if (byte <= 0x20) {
      ++Pos();
      continue;
    }
    TFontInfo entry;
    if (byte == '{') {
      if (IsRtfIgnorableGroup(Buf() + Pos())) {
        SkipRtfGroup();
        continue;
      }
      ++Pos();
      // An entry comes either in braces, as in "{\f0 Arial;}", or bare, as in "\f0 Arial;". The
      // flag tells the entry reader whether the next "}" belongs to the entry or closes the table.
      ReadFontEntry(entry, true);
    } else {
      ReadFontEntry(entry, false);
    }
    entry.name = TrimmedName(std::move(entry.name));
    // An entry without a name is of no use and is dropped. Past the limit entries are still read,
    // so that the read position moves on, but they are not kept.
    if (!entry.name.empty() &&
        fonts_.size() < static_cast<std::size_t>(limits::kMaxRtfFontTableEntries)) {
      fonts_.push_back(std::move(entry));
    }
  }
  if (!fonts_.empty()) {
    for (TFontInfo& font : fonts_) {
      // A zero means that the entry has no font of the document yet. One is looked up by name and
      // charset or added, with the default charset for entries that gave none.
      if (font.font == 0) {
        font.font =
            FindOrAddFont(font.name, font.charset == kUndefined ? kDefaultCharset : font.charset)
                .ref;
      }
    }
    // The default is the first font in file order, so it must be copied before the sort moves the
    // entries.
    defaultFont_ = fonts_.front();
    // The sort is stable, so entries that share a number keep the order they had in the file.
    std::stable_sort(fonts_.begin(), fonts_.end(),
                     [](const TFontInfo& a, const TFontInfo& b) { return a.number < b.number; });
    // The default font is put in force in the reader's state and also written into the current
    // paragraph. With one but not the other, text read next would not match the format the reader
    // believes is active.
    charFormat_[kCharFont] = defaultFont_.font;
    ctx_.currentPar->AppendTag(kCharFont, defaultFont_.font);
    charset_ = defaultFont_.charset;
  }
  destCodePage_ = savedCodePage;
}

void TRtfReader::ReadFontEntry(TFontInfo& entry, bool ownGroup) {
  std::u16string& name = entry.name;
  // Counts the plain groups opened inside the entry. Their text still belongs to the name, as in
  // "{\f0 {Arial};}", while font number and charset are taken at depth 0 only.
  int depth = 0;
  bool ended = false;  // a ";" ended the entry: the rest of its group is passed over
  while (true) {
    Refill();
    if (Ended()) return;
    const std::uint8_t byte = At();
    if (byte == '}') {
      if (depth > 0) {
        --depth;
        ++Pos();
        continue;
      }
      // A bare entry leaves the "}" where it is, because it closes the font table and
      // ReadFontTable has to see it.
      if (ownGroup) ++Pos();
      return;
    }
    if (byte == '{') {
      // Starred groups such as an alternative font name are passed over, otherwise their text
      // would be joined to the name.
      if (ended || IsRtfIgnorableGroup(Buf() + Pos())) {
        SkipRtfGroup();
      } else {
        ++depth;
        ++Pos();
      }
      continue;
    }
    if (byte == '\\') {
      if (AtControlWord()) {
        const TWord word = ReadWord();
        if (ended) continue;
        if (word.index == RtfKw("u")) {
          name.push_back(ReadRtfUnicodeChar(word.param));
        } else if (depth == 0 && word.index == RtfKw("f")) {
          entry.number = word.param;
        } else if (depth == 0 && word.index == RtfKw("fcharset")) {
          entry.charset = word.param == 77 ? 0 : word.param;
          if (entry.charset != kSymbolCharset) {
            // The name bytes that follow are decoded in the charset's code page, so the charset
            // has to stand before the name. A charset without a code page, and the symbol charset,
            // leave the one in force.
            if (const int codePage = CodePageOfCharset(entry.charset)) destCodePage_ = codePage;
          }
        }
        continue;
      }
      const std::uint8_t next = At(1);
      if (next == '\'') {
        std::string bytes;
        // The whole run of escaped bytes is gathered before decoding, since one character may take
        // two of them. In code page 932 the bytes 82 and A0 are one character and would decode
        // wrongly one at a time.
        while (ctx_.Available() >= 4 && At() == '\\' && At(1) == '\'' &&
               HexDigitValue(At(2)) != 255 && HexDigitValue(At(3)) != 255) {
          bytes.push_back(static_cast<char>(HexDigitValue(At(2)) << 4 | HexDigitValue(At(3))));
          Pos() += 4;
        }
        // A "\'" without two hex digits yields no byte. It is stepped over here, or the loop would
        // meet it again without end.
        if (bytes.empty()) Pos() += 2;
        if (!ended) AppendDecoded(bytes, destCodePage_, name);
        continue;
      }
      Pos() += 2;
      if (!ended && (next == '\\' || next == '{' || next == '}')) name.push_back(next);
      continue;
    }
    if (byte == ';' && depth == 0) {
      ++Pos();
      if (!ownGroup) return;
      // In an entry with its own braces the name ends at the ";", but the rest up to the "}" still
      // has to be consumed. From here on words, text and groups have no effect.
      ended = true;
      continue;
    }
    if (byte < 0x20 || ended) {
      ++Pos();
      continue;
    }
    const std::uint8_t* bytes = Buf() + Pos();
    const std::size_t available = ctx_.Available();
    std::size_t count = 0;
    // A semicolon is taken as text inside an inner group, because only one at depth 0 ends the
    // entry. The branches above have dealt with the other special bytes, so at least one byte is
    // counted and the loop moves on.
    while (count < available && bytes[count] >= 0x20 && bytes[count] != '\\' &&
           bytes[count] != '{' && bytes[count] != '}' && (bytes[count] != ';' || depth > 0)) {
      ++count;
    }
    AppendDecoded(std::string_view(reinterpret_cast<const char*>(bytes), count), destCodePage_,
                  name);
    Pos() += count;
  }
}

void TRtfReader::ReadColorTable() {
  std::int32_t red = 0, green = 0, blue = 0;
  bool given = false;
  while (true) {
    Refill();
    if (Ended()) break;
    const std::uint8_t byte = At();
    if (byte == '}') {
      ++Pos();
      break;
    }
    if (byte == '{') {
      SkipRtfGroup();
      continue;
    }
    if (byte == '\\') {
      if (!AtControlWord()) {
        Pos() += 2;
        continue;
      }
      const TWord word = ReadWord();
      if (word.index == RtfKw("red")) {
        // The mask keeps a component within its byte, so that an excessive value cannot spill into
        // its neighbour when the colour is packed. 256 becomes 0.
        red = word.param & 0xFF;
        given = true;
      } else if (word.index == RtfKw("green")) {
        green = word.param & 0xFF;
        given = true;
      } else if (word.index == RtfKw("blue")) {
        blue = word.param & 0xFF;
        given = true;
      }
      continue;
    }
    ++Pos();
    if (byte == ';') {
      // Red is the lowest byte: red 255, green 128 and blue 0 give 33023. An entry without any
      // component is the automatic colour, which is what the usual lone ";" at the start of a
      // table makes of index 0. Components not closed by a ";" add no colour.
      colors_.push_back(given ? red | green << 8 | blue << 16 : kAutoColor);
      red = green = blue = 0;
      given = false;
    }
  }
}

// ---- Stylesheet ------------------------------------------------------------------------------

void TRtfReader::ReadStylesheet() {
  flags_ |= kInStylesheet;
  ctx_.stylesFlag = false;
  TPar& paragraph = *ctx_.currentPar;
  // Style words and names may leave tags or text in the current paragraph. Its size and length are
  // noted so that all of this can be cut off again at the end.
  const std::size_t savedSize = paragraph.content.size();
  const std::int32_t savedLength = paragraph.length;
  // A style made from the style manager's first one is added ahead of the entries.
  // FinishStyleEntry fills the document's style 0 from an entry called "Normal", so there has to
  // be one.
  if (doc_.Styles.Count() < limits::kMaxStyles)
    doc_.Styles.AddNewStyle(&StyleManager().Styles()[0]);
  pendingBasedOn_.clear();
  while (true) {
    Refill();
    if (Ended()) break;
    const std::uint8_t byte = At();
    if (byte == '}') {
      ++Pos();
      break;
    }
    if (byte == '{') {
      ReadStyleEntry();
    } else {
      ++Pos();
    }
  }
  // Links are resolved after the last entry, because a style may name a next or base style that
  // stands later in the table.
  ctx_.LinkNextStyles();
  for (const auto& [index, number] : pendingBasedOn_) {
    TStyle& style = doc_.Styles[index];
    // The file refers to base styles by number, the document by index. A missing number, or 222,
    // means no base and becomes -1. The chains are checked afterwards, when the indexes are in
    // place.
    style.basedOn = number == kNone || number == 222
                        ? -1
                        : TDocOpeningContext::StyleIndexOfId(doc_.Styles, number);
  }
  pendingBasedOn_.clear();
  ctx_.FixStyleChains();
  styleMapCount_ = -1;
  TPar& current = *ctx_.currentPar;
  // The cut is made only if the same paragraph is still current and has not become shorter.
  // Resizing a shorter content would fill it up with zero bytes.
  if (&current == &paragraph && current.content.size() >= savedSize) {
    current.content.resize(savedSize);
    current.length = savedLength;
  }
  flags_ &= ~kInStylesheet;
}

void TRtfReader::ReadStyleEntry() {
  ++Pos();
  if (At() == '\\' && At(1) == '*') Pos() += 2;
  std::unique_ptr<TStyle> style = doc_.Styles.NewStyle();
  // Publishes the style so that old-style numbering inside the entry is written to the style's
  // paragraph format and not to the current paragraph. The pointer is only valid while the entry
  // is read.
  styleRead_ = style.get();
  // Tabs and borders gather in shared state and are written out in FinishStyleEntry. They are
  // reset here, or a style would inherit those left by whatever was read before.
  ctx_.tabs.clear();
  ctx_.pendingTabAlignment = ctx_.pendingTabLeader = 0;
  InitBorderSet(ctx_.borderSet);
  flags_ &= ~kBordersChanged;
  bordersTouched_ = 0;
  TStyleEntry entry;
  while (true) {
    Refill();
    if (Ended()) break;
    const std::uint8_t byte = At();
    if (byte == '}') {
      ++Pos();
      break;
    }
    if (byte == '\r' || byte == '\n' || byte == ' ') {
      ++Pos();
      continue;
    }
    if (byte == '{') {
      const bool ignorable = IsRtfIgnorableGroup(Buf() + Pos());
      const int keyword = ignorable ? StarredWordIndex() : IsRtfDestination();
      // A brace with no backslash behind it holds the name itself. The name is the last part of an
      // entry and reading it takes the closing brace along, which is why the loop is left after
      // ReadStyleName.
      if (!ignorable && At(1) != '\\') {
        ReadStyleName(*style);
        break;
      }
      if (keyword == RtfKw("keycode")) {
        // These three steps do the work of EnterDestination, with the star already known. The
        // readers are called directly because a hot key and style overrides need the style being
        // built.
        ++Pos();
        if (ignorable) Pos() += 2;
        ReadWord();
        ReadHotKey(*style);
      } else if (keyword == RtfKw("pn")) {
        ++Pos();
        if (ignorable) Pos() += 2;
        ReadWord();
        ReadOldNumbering();
      } else if (keyword == RtfKw("stloverrides")) {
        ++Pos();
        if (ignorable) Pos() += 2;
        ReadWord();
        ReadStyleOverrides(*style);
      } else {
        SkipRtfGroup();
      }
      continue;
    }
    if (byte == '\\' && AtControlWord()) {
      TRtfWord peeked;
      // The word is scanned without moving the read position. If it is a Unicode character it is
      // already the first letter of the name, and ReadStyleName must find it still there.
      ScanRtfControlWord(Buf() + Pos() + 1, peeked);
      if (FindRtfKeyword(peeked) == RtfKw("u")) {
        ReadStyleName(*style);
        break;
      }
      const TWord word = ReadWord();
      switch (word.index) {
        case RtfKw("s"):
          // The paragraph style word is dispatched as well as recorded, so the format carries its
          // style. For a character style just the number is noted.
          DispatchRtfWord(word, style->charFormat, style->parFormat);
          entry.numbered = true;
          entry.number = word.param;
          break;
        case RtfKw("cs"):
          entry.characterStyle = true;
          entry.numbered = true;
          entry.number = word.param;
          break;
        case RtfKw("ds"):
          entry.discard = true;
          break;
        case RtfKw("sbasedon"):
          entry.basedOn = word.param;
          break;
        case RtfKw("snext"):
          entry.next = word.param;
          break;
        default:
          // All other words are formatting. They are applied to the new style's own formats
          // instead of those of the text.
          DispatchRtfWord(word, style->charFormat, style->parFormat);
          break;
      }
      continue;
    }
    if (byte == '\\') {
      const std::uint8_t next = At(1);
      // An escaped byte, backslash or brace is text, so the name starts here.
      if (next == '\'' || next == '\\' || next == '{' || next == '}') {
        ReadStyleName(*style);
        break;
      }
      Pos() += 2;
      continue;
    }
    if (byte < 0x20) {
      ++Pos();
      continue;
    }
    ReadStyleName(*style);
    break;
  }
  FinishStyleEntry(std::move(style), entry);
  // By now the style has been moved into a list or destroyed with the call above, so the pointer
  // must not outlive it.
  styleRead_ = nullptr;
}

void TRtfReader::ReadStyleName(TStyle& style) {
  std::u16string name;
  ReadDestinationText(&name, nullptr);
  name = TrimmedName(std::move(name));
  if (name.size() > kMaxNameLength) name.resize(kMaxNameLength);
  style.name = name;
  style.displayName = std::move(name);
}

void TRtfReader::ReadStyleOverrides(TStyle& style) {
  ctx_.stylesFlag = true;
  // The overrides replace the formatting read so far: both formats are cleared and then filled
  // from this group alone. The paragraph's style reference has to survive the clearing, so it is
  // saved and set again.
  const std::int32_t index = GetAttr(style.parFormat, kParStyle);
  ClearCharFormat(style.charFormat);
  ClearParFormat(style.parFormat);
  SetAttr(style.parFormat, kParStyle, index);
  while (true) {
    Refill();
    if (Ended()) return;
    const std::uint8_t byte = At();
    if (byte == '}') {
      ++Pos();
      return;
    }
    if (byte == '{') {
      SkipRtfGroup();
    } else if (byte == '\\' && AtControlWord()) {
      DispatchRtfWord(ReadWord(), style.charFormat, style.parFormat);
    } else if (byte == '\\') {
      Pos() += 2;
    } else {
      ++Pos();
    }
  }
}

// Reads a key assignment into one number, with the modifiers above bit 16 and the key below. Shift
// is 1, Alt 2 and Ctrl 4, so Ctrl+Shift with the byte "n" (110) gives 5 * 65536 + 110 = 327790.
void TRtfReader::ReadHotKey(TStyle& style) {
  style.hotKey = 0;
  std::int32_t modifiers = 0;
  std::int32_t key = 0;
  while (true) {
    Refill();
    if (Ended()) break;
    const std::uint8_t byte = At();
    if (byte == '}') {
      ++Pos();
      break;
    }
    if (byte == '{') {
      SkipRtfGroup();
      continue;
    }
    if (byte == '\\' && AtControlWord()) {
      const TWord word = ReadWord();
      if (word.index == RtfKw("shift")) modifiers |= 1;
      if (word.index == RtfKw("ctrl")) modifiers |= 4;
      if (word.index == RtfKw("alt")) modifiers |= 2;
      // Function keys start at 112: F1 gives 111 + 1, and F24, the highest allowed, gives 135.
      if (word.index == RtfKw("fn")) key = 111 + std::clamp(word.param, 1, 24);
      continue;
    }
    if (byte == '\\') {
      Pos() += 2;
      continue;
    }
    ++Pos();
    // A plain character is the key itself, as the byte that stands in the file. If several keys
    // are given the last one counts.
    if (byte > 0x20) key = byte;
  }
  // Modifiers without a key are no assignment, so the result is 0.
  style.hotKey = key == 0 ? 0 : modifiers << 16 | key;
}

void TRtfReader::FinishStyleEntry(std::unique_ptr<TStyle> style, const TStyleEntry& entry) {
  // Has to come before the style is copied or added, because tabs and borders still wait in the
  // shared state and would otherwise be missing from the copy.
  FlushTabsAndBorders(style->parFormat);
  // An entry named "Normal" does not add a style but overwrites style 0, which keeps its
  // identifier and has no base. The name is tested first, so it decides even for an entry marked
  // as a character style.
  if (SameAsciiIgnoringCase(style->name, u"Normal") && doc_.Styles.Count() > 0) {
    TStyle& first = doc_.Styles[0];
    const std::int32_t identifier = first.identifier;
    first.Assign(*style);
    first.identifier = identifier;
    first.fileNumber = entry.numbered ? entry.number : 0;
    SetAttr(first.parFormat, kParStyle, 0);
    first.basedOn = -1;
    first.nextStyle = entry.next;
    return;
  }
  if (entry.characterStyle) {
    if (ctx_.charStyles.Count() >= limits::kMaxStyles) return;
    // Character styles go into a list of their own and are copied there. Their base and next style
    // are not carried over.
    std::unique_ptr<TStyle> copy = ctx_.charStyles.NewStyle(style.get());
    copy->characterStyle = 1;
    copy->fileNumber = entry.number;
    ctx_.charStyles.Add(std::move(copy));
    return;
  }
  // A paragraph style needs a number for the text to refer to it. Entries without one, entries
  // marked for discarding and those past the limit end here and are destroyed.
  if (entry.discard || !entry.numbered || doc_.Styles.Count() >= limits::kMaxStyles) return;
  style->fileNumber = entry.number;
  TStyle& added = doc_.Styles.Add(std::move(style));
  // This is still the file's number. ReadStylesheet has it turned into a link once the whole table
  // is read, and the base style waits in the pending list for the same reason.
  added.nextStyle = entry.next;
  pendingBasedOn_.emplace_back(added.Index(), entry.basedOn);
}

// ---- Lists ---------------------------------------------------------------------------------

void TRtfReader::ReadListTable() {
  TPar* const saved = ctx_.currentPar;
  // Content read within the list table goes into a scratch paragraph, so that stray text and
  // format tags do not reach the document.
  std::unique_ptr<TPar> scratch = doc_.NewPar();
  ctx_.currentPar = scratch.get();
  try {
    ReadAsContent(true);
  } catch (...) {
    // The scratch paragraph is destroyed when the exception leaves, so the current paragraph must
    // not go on pointing at it.
    ctx_.currentPar = saved;
    throw;
  }
  // Reading goes on in the document's last paragraph, which also holds if the table's content
  // added paragraphs.
  ctx_.currentPar = doc_.Pars.back().get();
  ctx_.listTableRead = true;
}

void TRtfReader::ReadList() {
  ctx_.listDefsRead.push_back(NewAutoList());
  // The list is owned through a pointer in the vector, so this address stays valid when later
  // lists make the vector grow.
  listRead_ = ctx_.listDefsRead.back().get();
  levelsRead_ = 0;
  ReadAsContent(true);
}

void TRtfReader::ReadListLevel() {
  const bool inOverride = (flags_ & kInListOverride) != 0;
  // The level is first gathered in a record whose fields start as "not given": kUndefined for
  // numbers, 255 for the small options. Afterwards just the given ones are carried over, to an
  // override's level or to the list's level.
  TOverrideLevel record;
  record.charFormat = AllUndefinedCharFormat();
  record.parFormat = AllUndefinedParFormat();
  TOverrideLevel* const savedLevel = levelRecord_;
  // ReadLevelText is reached through the dispatcher and has no parameter for the level, so it
  // finds the record through this member. The earlier value is put back at the end.
  levelRecord_ = &record;
  const bool savedReading = readingListLevel_;
  readingListLevel_ = true;
  // Tab stops of the level gather in the same table as those of the text. The outer ones are moved
  // aside so that the two do not mix.
  TTabTable savedTabs = std::move(ctx_.tabs);
  ctx_.tabs.clear();
  while (true) {
    Refill();
    if (Ended()) break;
    const std::uint8_t byte = At();
    if (byte == '}') {
      ++Pos();
      break;
    }
    if (byte == '{') {
      const int destination = IsRtfDestination();
      if (destination == RtfKw("leveltext") || destination == RtfKw("levelnumbers")) {
        ReadRTFDestination(destination);
      } else {
        SkipRtfGroup();
      }
      continue;
    }
    if (byte != '\\') {
      ++Pos();
      continue;
    }
    if (!AtControlWord()) {
      Pos() += 2;
      continue;
    }
    const TWord word = ReadWord();
    switch (word.index) {
      case RtfKw("levelstartat"):
        record.startValue = word.param;
        break;
      case RtfKw("levelnfc"):
        record.numberingStyle = word.param;
        break;
      case RtfKw("leveljc"):
        // Alignment and follow character have three choices each, so values outside 0 to 2 are
        // pulled to the nearest end.
        record.alignment = std::clamp(word.param, 0, 2);
        break;
      case RtfKw("levelfollow"):
        record.followChar = std::clamp(word.param, 0, 2);
        break;
      case RtfKw("levellegal"):
        record.legal = word.ParamOr1() != 0 ? 1 : 0;
        break;
      case RtfKw("levelnorestart"):
        record.noRestart = word.ParamOr1() != 0 ? 1 : 0;
        break;
      case RtfKw("levelpicture"):
        record.pictureIndex = word.param;
        break;
      default:
        // Formatting words pass only if they are allowed in a list level; others are dropped
        // without effect on the record or the text.
        if (IsRtfListLevelWord(word.index))
          DispatchRtfWord(word, record.charFormat, record.parFormat);
        break;
    }
  }
  // The level's tabs must be written to its format before the outer table comes back, or the level
  // would receive the tabs of the surrounding text.
  FlushTabsAndBorders(record.parFormat);
  ctx_.tabs = std::move(savedTabs);
  readingListLevel_ = savedReading;
  levelRecord_ = savedLevel;

  if (inOverride) {
    // The place in the override is chosen by a counter that ReadLfoLevel advances after each level
    // group. Levels therefore match by their order in the file.
    TOverrideLevel& level = override_.levels[static_cast<std::size_t>(override_.levelIndex)];
    if (record.startValue != kUndefined) level.startValue = record.startValue;
    if (record.numberingStyle != kUndefined) level.numberingStyle = record.numberingStyle;
    if (record.alignment != 255) level.alignment = record.alignment;
    if (record.followChar != 255) level.followChar = record.followChar;
    if (record.noRestart != 255) level.noRestart = record.noRestart;
    if (record.textGiven) {
      level.textGiven = true;
      level.levelText = record.levelText;
    }
    MergeCharFormat(level.charFormat, record.charFormat);
    OverrideParFormat(level.parFormat, record.parFormat);
    return;
  }
  // Levels fill the list in file order. Any beyond the last place are merged into the last level
  // instead of running past the end.
  TListLevel& level = listRead_->Level(std::min(levelsRead_, kListLevelCount - 1));
  if (record.startValue != kUndefined) level.startValue = record.startValue;
  if (record.numberingStyle != kUndefined) level.numberingStyle = record.numberingStyle;
  if (record.alignment != 255) level.numberAlignment = static_cast<std::uint8_t>(record.alignment);
  if (record.followChar != 255) level.followChar = static_cast<std::uint8_t>(record.followChar);
  if (record.noRestart != 255) level.noRestart = static_cast<std::uint8_t>(record.noRestart);
  if (record.legal != 255) level.legal = static_cast<std::uint8_t>(record.legal);
  if (record.textGiven) level.levelText = record.levelText;
  MergeCharFormat(level.charFormat, record.charFormat);
  OverrideParFormat(level.parFormat, record.parFormat);
  KeepSymbolFontCodes(level);
  if (record.pictureIndex != kUndefined) {
    // If the bullet pictures are already read, the index is resolved at once, and one out of range
    // leaves the level without a picture. Otherwise the index is parked in the level's spare bytes
    // until the pictures are known.
    if (!listPictures_.empty()) {
      if (record.pictureIndex >= 0 &&
          static_cast<std::size_t>(record.pictureIndex) < listPictures_.size()) {
        level.pictureBullet = listPictures_[static_cast<std::size_t>(record.pictureIndex)];
      }
    } else {
      level.extra[kPendingBulletFlag] = 1;
      std::memcpy(&level.extra[kPendingBulletIndex], &record.pictureIndex,
                  sizeof record.pictureIndex);
    }
  }
  levelsRead_ = std::min(levelsRead_ + 1, kListLevelCount);
}

void TRtfReader::ReadLevelText() {
  std::u16string text;
  ReadDestinationText(&text, nullptr);
  // The text has been consumed by now, so outside a level it is simply dropped and reading goes on
  // behind the group.
  if (!levelRecord_) return;
  // The closing ";" goes first and then the leading unit, which holds the length. The units 2, 0,
  // "." and ";" thus become 0 and ".", where 0 is the placeholder for the first level's number.
  if (!text.empty() && text.back() == u';') text.pop_back();
  if (!text.empty()) text.erase(0, 1);
  if (text.size() > kMaxNameLength) text.resize(kMaxNameLength);
  levelRecord_->levelText = std::move(text);
  // Noted apart from the text itself, so that an empty level text still replaces the one of the
  // list definition.
  levelRecord_->textGiven = true;
}

void TRtfReader::ReadListOverride() {
  override_ = TListOverride{};
  for (TOverrideLevel& level : override_.levels) {
    level.charFormat = AllUndefinedCharFormat();
    level.parFormat = AllUndefinedParFormat();
  }
  // Both flags are saved and the start flag is cleared, so that after the group it tells whether
  // this very override gave a start value. It must be read before the saved flags are put back.
  const std::uint16_t savedFlags = flags_ & (kInListOverride | kOverrideStartAt);
  flags_ = static_cast<std::uint16_t>((flags_ | kInListOverride) & ~kOverrideStartAt);
  ReadAsContent(true);
  const bool startGiven = (flags_ & kOverrideStartAt) != 0;
  flags_ =
      static_cast<std::uint16_t>((flags_ & ~(kInListOverride | kOverrideStartAt)) | savedFlags);

  const TAutoList* definition = nullptr;
  for (std::size_t i = ctx_.listDefsRead.size(); i-- > 1;) {
    if (ctx_.listDefsRead[i]->fileListId == override_.listId) {
      definition = ctx_.listDefsRead[i].get();
      break;
    }
  }
  if (!definition) return;
  // An override without its own start value can share a list that is already in the document, and
  // then merely adds its number to it. One that restarts the count needs a separate list, which is
  // built below.
  if (!startGiven && ctx_.AddListOverride(override_.listId, override_.number)) return;
  if (doc_.ListDefs.size() >= static_cast<std::size_t>(limits::kMaxReadListDefinitions)) return;
  // The new list starts as a copy of the definition, and the override's given fields are laid over
  // it level by level. What the override leaves open keeps the definition's value.
  std::unique_ptr<TAutoList> list = NewAutoListFrom(*definition);
  list->fileListId = override_.listId;
  list->overrideNumbers = {override_.number};
  for (int i = 0; i < list->UsedLevelCount(); ++i) {
    const TOverrideLevel& given = override_.levels[static_cast<std::size_t>(i)];
    TListLevel& level = list->Level(i);
    if (given.startValue != kUndefined) level.startValue = given.startValue;
    if (given.numberingStyle != kUndefined) level.numberingStyle = given.numberingStyle;
    if (given.alignment != 255) level.numberAlignment = static_cast<std::uint8_t>(given.alignment);
    if (given.followChar != 255) level.followChar = static_cast<std::uint8_t>(given.followChar);
    if (given.noRestart != 255) level.noRestart = static_cast<std::uint8_t>(given.noRestart);
    if (given.textGiven) level.levelText = given.levelText;
    MergeCharFormat(level.charFormat, given.charFormat);
    OverrideParFormat(level.parFormat, given.parFormat);
    KeepSymbolFontCodes(level);
  }
  ctx_.AddDocumentList(std::move(list));
}

void TRtfReader::ReadLfoLevel() {
  ReadAsContent(true);
  // Moves on after the group so that the next one describes the next level. It stops at the last
  // level, which surplus groups then share.
  override_.levelIndex = std::min(override_.levelIndex + 1, kListLevelCount - 1);
}

void TRtfReader::ReadListPicture() {
  // The flag makes ReadPicture put its pictures into listPictures_ instead of the text. List
  // levels refer to them by their position there.
  const std::uint16_t saved = flags_ & kInListPicture;
  flags_ |= kInListPicture;
  ReadAsContent(true);
  flags_ = static_cast<std::uint16_t>((flags_ & ~kInListPicture) | saved);
}

void TRtfReader::ReadOldNumbering() {
  TListLevel level;
  level.startValue = 0;
  level.numberingStyle = 0;
  // Inside a style entry the numbering belongs to the style, otherwise to the current paragraph.
  // List level and list reference are both written to this format.
  TParFormat& target =
      (flags_ & kInStylesheet) && styleRead_ ? styleRead_->parFormat : ctx_.currentPar->format;
  // The dispatcher fills these two members when it meets the text groups, so leftovers from an
  // earlier numbering have to go first.
  textBefore_.clear();
  textAfter_.clear();
  while (true) {
    Refill();
    if (Ended()) break;
    const std::uint8_t byte = At();
    if (byte == '}') {
      ++Pos();
      break;
    }
    if (byte == '{') {
      const bool ignorable = IsRtfIgnorableGroup(Buf() + Pos());
      const int keyword = ignorable ? StarredWordIndex() : IsRtfDestination();
      if (keyword == RtfKw("pntxta") || keyword == RtfKw("pntxtb")) {
        ReadRTFDestination(keyword);
      } else {
        SkipRtfGroup();
      }
      continue;
    }
    if (byte != '\\') {
      ++Pos();
      continue;
    }
    if (!AtControlWord()) {
      Pos() += 2;
      continue;
    }
    const TWord word = ReadWord();
    switch (word.index) {
      case RtfKw("pnf"): {
        const std::size_t at = RtfFontIndex(word.param);
        // A font number the table does not have falls back to the default font.
        level.charFormat[kCharFont] =
            at < fonts_.size() ? fonts_[at].font : DefaultFontEntry().font;
        break;
      }
      case RtfKw("pnlvl"):
        // The file counts levels from 1 and the format from 0, so 3 becomes 2, and 0 stays at 0.
        // The subtraction is done in 64 bits because the smallest 32-bit value would overflow.
        SetAttr(target, kParListLevel,
                static_cast<std::int32_t>(
                    std::clamp<std::int64_t>(word.param - std::int64_t{1}, 0, 8)));
        break;
      case RtfKw("pnlvlblt"):
        level.numberingStyle = kNumberingFirstBullet;
        SetAttr(target, kParListLevel, 0);
        break;
      case RtfKw("pnstart"):
        level.startValue = word.param;
        break;
      default:
        break;
    }
  }
  const std::int32_t listLevel = GetAttr(target, kParListLevel);
  // Without text around the number, or without a level, no list is made. The level may also come
  // from what the format held before this group.
  if ((textBefore_.empty() && textAfter_.empty()) || listLevel == kUndefined || listLevel < 0)
    return;
  if (doc_.ListDefs.size() >= static_cast<std::size_t>(limits::kMaxReadListDefinitions)) return;
  SetAttr(level.parFormat, kParFirstIndent, GetAttr(ctx_.currentPar->format, kParFirstIndent));
  SetAttr(level.parFormat, kParLeftIndent, GetAttr(ctx_.currentPar->format, kParLeftIndent));
  level.textBefore = textBefore_;
  level.textAfter = textAfter_;
  // The raw bytes are joined and decoded in one go. "(" before and ")" after give the level text
  // "()".
  level.levelText = DecodeCodePage(textBefore_ + textAfter_, destCodePage_);
  std::unique_ptr<TAutoList> list = NewAutoList();
  list->flags = kListSingleLevel;
  // A single-level list numbers every paragraph with its level 0.
  list->Level(0) = level;
  // The same level is also stored at the paragraph's own level, so a lookup by either finds it.
  // For level 0 both are the same place.
  list->Level(std::min(listLevel, kListLevelCount - 1)) = level;
  SetAttr(target, kParList, ctx_.AddDocumentList(std::move(list)).Ref());
}

// ---- Fields ----------------------------------------------------------------------------------

void TRtfReader::ReadField() {
  // Fields nest: an inner field in the result would overwrite the member. It is saved and cleared
  // here, so that after the group it holds this field or null if the instruction made none.
  TField* const savedField = currentField_;
  currentField_ = nullptr;
  const std::uint16_t savedToc = flags_ & kInTocResult;
  const std::int32_t parsBefore = doc_.ParCount();
  const std::int32_t lengthBefore = ctx_.currentPar->length;
  TPar* const parBefore = ctx_.currentPar;
  // A shape anchored in the result takes no room in the text, yet the
  // result is not empty.
  const std::size_t shapesBefore = doc_.Shapes.size();
  ReadAsContent(true);
  if (TField* field = currentField_) {
    const bool unchanged = doc_.ParCount() == parsBefore && ctx_.currentPar == parBefore &&
                           ctx_.currentPar->length == lengthBefore &&
                           doc_.Shapes.size() == shapesBefore;
    FinishField(field, unchanged, parBefore);
  }
  // The instruction of a table of contents sets this flag for the length of its result. It goes
  // back to the outer field's state here.
  flags_ = static_cast<std::uint16_t>((flags_ & ~kInTocResult) | savedToc);
  currentField_ = savedField;
}

void TRtfReader::ReadFieldInstruction() {
  // The flag makes the dispatcher refuse fields, index entries and objects while the code is read.
  // The old value is kept because an instruction can lie within another one.
  const std::uint16_t saved = flags_ & kInFieldInst;
  flags_ |= kInFieldInst;
  std::u16string instruction;
  ReadDestinationText(&instruction, nullptr);
  flags_ = static_cast<std::uint16_t>((flags_ & ~kInFieldInst) | saved);
  if (flags_ & kInFieldInst) return;  // an instruction nested in another is not a field of its own
  TField* field = ctx_.AddFieldFromCode(instruction, 255, (flags_ & kInHeaderFooter) != 0);
  // Without a field the result is still read, but as plain text that belongs to no field.
  if (!field) return;
  currentField_ = field;
  if (field->fieldType == kFieldTypeTOC) flags_ |= kInTocResult;
}

void TRtfReader::FinishField(TField* field, bool emptyResult, const TPar* startPar) {
  TPar& paragraph = *ctx_.currentPar;
  bool keep = true;
  if (emptyResult) {
    switch (field->fieldType) {
      case kFieldTypeXE:
        break;
      case kFieldTypeFormCheckBox:
        break;
      case kFieldTypeSymbol: {
        std::u16string fontName;
        // Codes below 32 are raised to a space, so that no control character gets into the
        // content. This also covers an instruction whose code comes out as 0.
        const std::int32_t code = std::max(ParseSymbolField(field->text, fontName), 32);
        const TFontRef font = fontName.empty() ? charFormat_[kCharFont]
                                               : FindOrAddFont(fontName, kDefaultCharset).ref;
        paragraph.AppendTag(kCharFont, font);
        if (code > 0xFFFF && code <= 0x10FFFF) {
          // Characters beyond 0xFFFF take two units. For 0x1F600 the rest is 0xF600, which gives
          // 0xD83D and 0xDE00. Codes above 0x10FFFF are not characters and become "?" below.
          const char16_t pair[] = {static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10)),
                                   static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF))};
          ctx_.AppendText(std::u16string_view(pair, 2));
        } else if (!ctx_.AppendSpecialChar(static_cast<char16_t>(code > 0xFFFF ? u'?' : code))) {
          ctx_.AppendChar(static_cast<char16_t>(code > 0xFFFF ? u'?' : code));
        }
        // The symbol's font applies to this one character, so the font in force is set again right
        // behind it.
        paragraph.AppendTag(kCharFont, charFormat_[kCharFont]);
        break;
      }
      case kFieldTypeIncludePicture: {
        auto shape = std::make_unique<TShape>();
        shape->props.Set(kPropShapeType, kShapeTypePictureFrame);
        // The picture itself is not in the result, so a blank frame one inch square holds its
        // place.
        shape->graphic.AttachData(kGraphicPng, BlankPicturePng(), doc_.PictureBacking());
        shape->props.naturalWidth = shape->props.naturalHeight = kTwipsPerInch;
        AddInlineShape(std::move(shape));
        break;
      }
      case kFieldTypePrivate:
        keep = false;
        break;
      case kFieldTypeHyperlink: {
        // Kept only around a picture that stands just before it: the picture
        // moves inside the field.
        keep = false;
        // Looks back over the tags at the end of the paragraph. The field's start mark is among
        // them, so a shape found behind or before it stands directly next to the field.
        std::size_t end = paragraph.content.size();
        while (end >= kFormatChangeSize && paragraph.content[end - 2] == 1 &&
               paragraph.content[end - 1] == 0) {
          const std::size_t tag = end - kFormatChangeSize;
          const TFormatChange change = ReadFormatChange(paragraph.content.data() + tag);
          if (change.code == kTagShape) {
            // Taking the shape's tag out and adding it again at the end puts it behind the field's
            // start mark, and the end mark written later closes around it.
            EraseTag(paragraph.content, tag);
            AddFormatChange(paragraph.content, kTagShape, change.value);
            keep = true;
            break;
          }
          if (IsObjectCode(change.code)) break;
          if (change.code == kTagFieldEnd) {
            // The end of an earlier hyperlink stops the search, because a picture before it
            // belongs to that link.
            const TField* ended = ObjectFromRef<TField>(change.value);
            if (ended && ended->kind == kFieldField && ended->fieldType == kFieldTypeHyperlink)
              break;
          }
          end = tag;
        }
        break;
      }
      default:
        // Types without a case of their own show a question mark as their result.
        ctx_.AppendChar(u'?');
        break;
    }
  }
  ctx_.openFields.Remove(field);
  if (!keep) {
    // The start mark refers to the field, so it is taken out of the paragraph before the field is
    // removed from the document. No end mark has been written at this point.
    const std::size_t at = FindTagFromEnd(paragraph.content, kTagFieldStart, field->Ref());
    if (at < paragraph.content.size()) EraseTag(paragraph.content, at);
    ctx_.RemoveDocumentField(field);
    return;
  }
  // A result that ended its paragraph leaves the end mark in the paragraph
  // before; a field whose result is only an anchored shape ends where it starts.
  TPar* target = &paragraph;
  if (paragraph.length == 0 && doc_.ParCount() > 1 && field->fieldType != kFieldTypeXE &&
      &paragraph != startPar) {
    // For a result "text" followed by a paragraph end, the current paragraph is the new empty one.
    // The end mark then goes to the one before, so the field does not reach into the next
    // paragraph.
    target = doc_.Pars[doc_.Pars.size() - 2].get();
  }
  target->AppendTag(kTagFieldEnd, field->Ref());
}

// ---- Bookmarks and index entries -----------------------------------------------------------

void TRtfReader::ReadBookmarkStart() {
  std::u16string name;
  ReadDestinationText(&name, nullptr);
  // The first bookmark of a name wins and later ones are ignored, as are nameless ones and those
  // in headers and footers. The name text is already consumed, so reading goes on normally.
  if (name.empty() || ctx_.bookmarkNames.contains(name) || (flags_ & kInHeaderFooter) ||
      (ctx_.options.loadTarget & kLoadIntoHeaderFooter)) {
    return;
  }
  TField& bookmark = ctx_.AddDocumentField(NewBookmarkField(name));
  // Counted as open until its end is read. ReadBookmarkEnd accepts only bookmarks that are still
  // in this list.
  ctx_.openFields.Push(&bookmark);
  bookmark.start = MakePos(doc_.ParCount() - 1, ctx_.currentPar->length);
  ctx_.currentPar->AppendTag(kTagFieldStart, bookmark.Ref());
  ctx_.bookmarkNames.insert(name);
  // The name is moved away here, so this has to stay behind the other uses of it.
  bookmarks_[std::move(name)] = &bookmark;
  bookmarkStartPar_[&bookmark] = ctx_.currentPar;
}

void TRtfReader::ReadBookmarkEnd() {
  std::u16string name;
  ReadDestinationText(&name, nullptr);
  if (flags_ & kSkipText) return;
  const auto found = bookmarks_.find(name);
  // An end without a start, or a second end for the same name, is ignored. Otherwise the content
  // would hold end marks that match no start.
  if (found == bookmarks_.end() || !ctx_.openFields.Contains(found->second)) return;
  TField& bookmark = *found->second;
  TPar* target = ctx_.currentPar;
  // In an empty paragraph a bookmark that started in it started at its
  // beginning (FieldStartsParagraph, without walking the paragraph's tags).
  const bool startsHere = bookmarkStartPar_[&bookmark] == target;
  // An end at the start of an empty paragraph is moved to the end of the paragraph before, so the
  // bookmark does not take in the empty one. If it also started here it must end here, or its end
  // would precede its start.
  if (target->length == 0 && doc_.ParCount() > 1 && !startsHere) {
    target = doc_.Pars[doc_.Pars.size() - 2].get();
  }
  target->AppendTag(kTagFieldEnd, bookmark.Ref());
  ctx_.openFields.Remove(&bookmark);
}

// Turns the entry's group into an XE field code. The entry "Apple" in bold with the
// cross-reference "See Fruit" becomes XE "Apple" \t "See Fruit" \b.
void TRtfReader::ReadIndexEntry() {
  std::u16string entryText, reading, rangeBookmark, crossReference;
  std::u16string* target = &entryText;
  bool bold = false, italic = false;
  int depth = 0;  // groups inside the entry that are no destinations hold its text
  while (true) {
    Refill();
    if (Ended()) break;
    const std::uint8_t byte = At();
    if (byte == '}') {
      ++Pos();
      // The count is tested before it drops, so the brace met at depth 0 is the entry's own and
      // ends the loop.
      if (depth-- == 0) break;
      continue;
    }
    if (byte == '{') {
      const bool ignorable = IsRtfIgnorableGroup(Buf() + Pos());
      const int keyword = ignorable ? StarredWordIndex() : IsRtfDestination();
      if (keyword == RtfKw("rxe") || keyword == RtfKw("txe")) {
        ++Pos();
        if (ignorable) Pos() += 2;
        ReadWord();
        ReadDestinationText(keyword == RtfKw("rxe") ? &rangeBookmark : &crossReference, nullptr);
      } else if (ignorable || keyword >= 0 || depth >= limits::kMaxRtfGroupDepth) {
        // Starred groups and other destinations hold no entry text. Plain groups beyond the depth
        // limit are passed over too.
        SkipRtfGroup();
      } else {
        ++depth;
        ++Pos();
      }
      continue;
    }
    if (byte == '\\') {
      if (AtControlWord()) {
        const TWord word = ReadWord();
        if (word.index == RtfKw("bxe")) bold = true;
        if (word.index == RtfKw("ixe")) italic = true;
        // From this word on, the text goes to the reading and no longer to the entry, so the order
        // within the group matters.
        if (word.index == RtfKw("yxe")) target = &reading;
        if (word.index == RtfKw("u")) target->push_back(ReadRtfUnicodeChar(word.param));
        continue;
      }
      const std::uint8_t next = At(1);
      if (next == '\'' && HexDigitValue(At(2)) != 255 && HexDigitValue(At(3)) != 255) {
        std::string bytes;
        while (ctx_.Available() >= 4 && At() == '\\' && At(1) == '\'' &&
               HexDigitValue(At(2)) != 255 && HexDigitValue(At(3)) != 255) {
          bytes.push_back(static_cast<char>(HexDigitValue(At(2)) << 4 | HexDigitValue(At(3))));
          Pos() += 4;
        }
        AppendDecoded(bytes, RtfTextCodePage(), *target);
        continue;
      }
      Pos() += 2;
      // The escaped colon is added as a plain one. Other symbols are dropped.
      if (next == ':' || next == '\\' || next == '{' || next == '}') target->push_back(next);
      continue;
    }
    if (byte < 0x20) {
      ++Pos();
      continue;
    }
    // At least one byte is taken even if the count comes out as 0, or the loop would stand still.
    const std::size_t count =
        std::max<std::size_t>(CountRtfTextBytes(Buf() + Pos(), ctx_.Available()), 1);
    AppendDecoded(std::string_view(reinterpret_cast<const char*>(Buf() + Pos()), count),
                  RtfTextCodePage(), *target);
    Pos() += count;
  }
  entryText = TrimmedName(std::move(entryText));
  // An entry without text makes no field, whatever switches it has.
  if (entryText.empty()) return;
  auto quoted = [](const std::u16string& text) { return u"\"" + QuoteFieldArg(text) + u"\""; };
  std::u16string code = u"XE " + quoted(entryText);
  if (!rangeBookmark.empty()) code += u" \\r " + quoted(rangeBookmark);
  if (!crossReference.empty()) code += u" \\t " + quoted(crossReference);
  if (!reading.empty()) code += u" \\y " + quoted(reading);
  if (bold) code += u" \\b";
  if (italic) code += u" \\i";
  auto field = NewFieldOfType(kFieldTypeXE);
  field->text = std::move(code);
  TField& added = ctx_.AddDocumentField(std::move(field));
  // Start and end mark stand side by side: the field has no result and takes no room in the text.
  ctx_.currentPar->AppendTag(kTagFieldStart, added.Ref());
  ctx_.currentPar->AppendTag(kTagFieldEnd, added.Ref());
}

// ---- Headers, footers and notes ----------------------------------------------------------------

void TRtfReader::ReadHeaderFooter(int slot) {
  // Tables are kept in a header even if the surrounding text, such as a text box, does not keep
  // them.
  TDocFlagScope tablesKept(doc_, kFlagTablesNotKept, false);
  const std::uint16_t savedFlags = flags_ & kInHeaderFooter;
  flags_ |= kInHeaderFooter;
  PushRtfGroupState();
  TStorySave story;
  SaveStory(story);

  std::vector<std::unique_ptr<TPar>> pars;
  pars.push_back(NewStoryParagraph());
  auto field = NewFieldOfKind(kFieldHeaderFooter);
  // The start mark can be written before the document owns the field, since it holds just the
  // reference. The field is handed over after its text has been read.
  pars.back()->AppendTag(kTagFieldStart, field->Ref());
  {
    TParListScope scope(ctx_, pars);
    // While the scope lives, doc_.Pars holds the story's paragraphs. The current paragraph still
    // points into the outer text and has to be set to the story's first one.
    ctx_.currentPar = doc_.Pars.back().get();
    CheckParagraphBudget();
    ReadAsContent(false);
    auto& read = doc_.Pars;
    // A final paragraph end leaves an empty paragraph behind, which is removed. It stays if the
    // paragraph before it is in a table, since a table needs text after it, or if it holds field
    // marks.
    if (read.size() > 1 && read.back()->length == 0 &&
        GetAttr(read[read.size() - 2]->format, kParTableLevel) <= 0) {
      // The story's field marks must not be lost with the paragraph.
      TContentWalker walker(read.back()->content);
      bool holdsMarks = false;
      for (TStreamItem item; walker.Next(item);)
        holdsMarks |= item.isTag && IsFieldMarkCode(item.code);
      if (!holdsMarks) read.pop_back();
    }
    TPar& last = *read.back();
    // The story must end outside a table and with a paragraph mark, and the field's end mark comes
    // behind that mark.
    SetAttr(last.format, kParTableLevel, 0);
    if (last.LastChar() != kSpecialParMark) last.AppendTag(kTagSpecialChar, kSpecialParMark);
    last.AppendTag(kTagFieldEnd, field->Ref());
  }
  TField& added = ctx_.AddDocumentField(std::move(field));
  section_->SetHeaderFooter(slot, &added);
  // The stories are kept in separate lists: 0 for footnotes, 1 for endnotes and 2 for headers and
  // footers.
  auto& story3 = ctx_.storyPars[2];
  for (auto& paragraph : pars) story3.push_back(std::move(paragraph));

  RestoreStory(story);
  PopRtfGroupState();
  flags_ = static_cast<std::uint16_t>((flags_ & ~kInHeaderFooter) | savedFlags);
}

void TRtfReader::ReadFootnote() {
  TDocFlagScope tablesKept(doc_, kFlagTablesNotKept, false);
  const std::uint16_t savedFlags = flags_ & (kInNote | kNoteIsEndnote);
  flags_ |= kInNote;
  PushRtfGroupState();
  TStorySave story;
  SaveStory(story);

  TPar& referencePar = *ctx_.currentPar;
  // At the start of an empty paragraph there is no character the note could hang on, so a
  // reference mark is added. Otherwise the character before the note is its reference.
  if (referencePar.length == 0) referencePar.AppendTag(kTagSpecialChar, kSpecialNoteRefMark);
  auto reference = NewFieldOfKind(kFieldNoteReference);
  if (referencePar.LastChar() == kSpecialNoteRefMark) reference->flags |= kFieldAutoNumbered;
  TField& ref = ctx_.AddDocumentField(std::move(reference));
  // The start mark goes in before the last character and the end mark behind it, so the field
  // encloses exactly the reference character. Because the content changes in the middle, the flag
  // for resolved formats is cleared afterwards.
  InsertFormatChange(referencePar.content, LastCharOffset(referencePar.content), kTagFieldStart,
                     ref.Ref());
  referencePar.AppendTag(kTagFieldEnd, ref.Ref());
  referencePar.flags &= static_cast<std::uint16_t>(~kParFormatsResolved);

  std::vector<std::unique_ptr<TPar>> pars;
  pars.push_back(NewStoryParagraph());
  TField& text = ctx_.AddDocumentField(NewFieldOfKind(kFieldNoteText));
  // Reference and text point at each other, so either one leads to its partner.
  text.linked = &ref;
  ref.linked = &text;
  pars.back()->AppendTag(kTagFieldStart, text.Ref());
  {
    TParListScope scope(ctx_, pars);
    ctx_.currentPar = doc_.Pars.back().get();
    CheckParagraphBudget();
    ReadAsContent(false);
    TPar& last = *doc_.Pars.back();
    SetAttr(last.format, kParTableLevel, 0);
    if (last.LastChar() != kSpecialParMark) last.AppendTag(kTagSpecialChar, kSpecialParMark);
    last.AppendTag(kTagFieldEnd, text.Ref());
  }
  // The word that makes a note an endnote stands inside the note, so the kind is known only now.
  // The flag must be read before the saved flags are put back below.
  const bool endnote = (flags_ & kNoteIsEndnote) != 0;
  text.noteKind = endnote ? kEndnote : kFootnote;
  ref.noteKind = text.noteKind;
  auto& notes = ctx_.storyPars[endnote ? 1 : 0];
  for (auto& paragraph : pars) notes.push_back(std::move(paragraph));

  RestoreStory(story);
  PopRtfGroupState();
  flags_ = static_cast<std::uint16_t>((flags_ & ~(kInNote | kNoteIsEndnote)) | savedFlags);
}

std::unique_ptr<TPar> TRtfReader::NewStoryParagraph() {
  auto paragraph = doc_.NewPar();
  // Starts from the document defaults and not from the paragraph around it, so indents or table
  // levels of the main text do not leak into the story.
  paragraph->format = ctx_.defaultParFormat;
  SetAttr(paragraph->format, kParWidowControl, ctx_.settings.widowControl ? 1 : 0);
  // The story's text starts in the character format in force.
  for (int slot = kCharSlotCount - 1; slot >= 0; --slot) {
    if (charFormat_[slot] != ctx_.defaultCharFormat[slot])
      paragraph->AppendTag(slot, charFormat_[slot]);
  }
  return paragraph;
}

// The separator's text is not kept. What counts is whether a separator mark occurs in the group at
// any depth.
void TRtfReader::ReadNoteSeparator(bool endnote) {
  bool markGiven = false;
  int depth = 0;
  while (true) {
    Refill();
    if (Ended()) break;
    const std::uint8_t byte = At();
    if (byte == '\\' && AtControlWord()) {
      const TWord word = ReadWord();
      markGiven |= word.index == RtfKw("chftnsep") || word.index == RtfKw("chftnsepc");
      continue;
    }
    if (byte == '\\') {
      // Both bytes of an escape are passed, so an escaped brace does not upset the depth count.
      Pos() += 2;
      continue;
    }
    ++Pos();
    if (byte == '{') ++depth;
    if (byte == '}' && depth-- == 0) break;
  }
  // Bit 1 stands for the footnote separator and bit 2 for the endnote one. A group without the
  // mark switches its bit off: with 3 before, an empty endnote separator leaves 1.
  if (!markGiven) doc_.NoteSeparators &= static_cast<std::uint8_t>(endnote ? ~2u : ~1u);
}

// ---- Pictures ---------------------------------------------------------------------------------

void TRtfReader::ReadPicture() {
  // Within a shape the picture fills that shape. Elsewhere it gets a frame of its own, which is
  // later placed in the line or among the list pictures.
  const bool ownShape = !(flags_ & kInShape) || !shape_;
  std::unique_ptr<TShape> made;
  TShape* shape = shape_.get();
  if (ownShape) {
    made = std::make_unique<TShape>();
    made->props.Set(kPropShapeType, kShapeTypePictureFrame);
    shape = made.get();
  }
  // The buffers are members shared by all pictures, so they start empty here and are emptied again
  // below to keep one picture's bytes out of the next.
  pictureData_.clear();
  pictureData2_.clear();
  pictureKind2_ = kGraphicNone;
  const std::uint16_t savedPicture = flags_ & kInPicture;
  flags_ |= kInPicture;
  TShape* const savedTarget = propTarget_;
  // Properties in a "picprop" group go to the shape this points at, so it is set before the group
  // is read and put back after it.
  propTarget_ = shape;
  if (++picturesMade_ > limits::kMaxReadPictures) throw ERtfTooLarge("too many pictures");
  TPictureHeader header;
  ReadPictureGroup(*shape, header);
  flags_ = static_cast<std::uint16_t>((flags_ & ~kInPicture) | savedPicture);
  propTarget_ = savedTarget;

  // The bytes whose header may give the picture's size.
  const std::vector<std::uint8_t>* headerData = nullptr;
  const bool attached = AttachPictureData(*shape, header, headerData);
  if (attached) SetNaturalPictureSize(*shape, header, headerData);
  pictureData_.clear();
  pictureData2_.clear();
  if (!ownShape) return;  // the shape keeps the picture, or has none
  if (!attached || (flags_ & kSkipText)) return;
  if (flags_ & kInListPicture) {
    // The list holds a plain pointer while the document owns the shape. It stays valid because
    // moving the owner does not move the shape.
    listPictures_.push_back(made.get());
    doc_.Shapes.push_back(std::move(made));
    return;
  }
  AddInlineShape(std::move(made));
}

void TRtfReader::ReadPictureGroup(TShape& shape, TPictureHeader& header) {
  while (true) {
    Refill();
    if (Ended()) break;
    const std::uint8_t byte = At();
    if (byte == '}') {
      ++Pos();
      break;
    }
    if (byte == '{') {
      if (IsRtfIgnorableGroup(Buf() + Pos())) {
        const int keyword = StarredWordIndex();
        if (keyword == RtfKw("jpegdata") || keyword == RtfKw("svgdata") ||
            keyword == RtfKw("picprop")) {
          ReadRTFDestination(keyword);
          continue;
        }
      }
      SkipRtfGroup();
      continue;
    }
    if (byte == '\\') {
      if (!AtControlWord()) {
        Pos() += 2;
        continue;
      }
      ApplyPictureWord(ReadWord(), shape, header);
      continue;
    }
    if (HexDigitValue(byte) != 255) {
      // The first hex digit starts the data, and the hex reader consumes the closing brace with
      // it. Words that describe the picture therefore have to come before the digits.
      ReadRtfHexData(pictureData_);
      break;
    }
    ++Pos();
  }
}

void TRtfReader::ApplyPictureWord(const TWord& word, TShape& shape, TPictureHeader& header) {
  auto setKind = [&](std::uint8_t value) {
    // The first format word decides; later ones do not change the kind.
    if (header.kind == kGraphicNone) header.kind = value;
  };
  switch (word.index) {
    case RtfKw("picw"):
      header.pictureWidth = word.param;
      break;
    case RtfKw("pich"):
      header.pictureHeight = word.param;
      break;
    case RtfKw("picwgoal"):
      header.goalWidth = word.param;
      break;
    case RtfKw("pichgoal"):
      header.goalHeight = word.param;
      break;
    case RtfKw("picscalex"):
      shape.props.scaleX = std::clamp(word.param, 1, 1000);
      break;
    case RtfKw("picscaley"):
      shape.props.scaleY = std::clamp(word.param, 1, 1000);
      break;
    case RtfKw("zoomtofitpage"):
      shape.props.fitToBox = 1;
      break;
    case RtfKw("emfblip"):
      setKind(kGraphicMetafile);
      break;
    case RtfKw("wmetafile"):
      // Must be tested before the kind is set in the line below, or the test would fail for the
      // very word that made it a metafile.
      if (header.kind == kGraphicNone) {
        header.windowsMetafile = true;
        header.mapMode = word.param;
      }
      setKind(kGraphicMetafile);
      break;
    case RtfKw("pngblip"):
      setKind(kGraphicPng);
      break;
    case RtfKw("jpegblip"):
      setKind(kGraphicJpeg);
      break;
    case RtfKw("bin"):
      ReadBinaryData(word);
      break;
    default:
      break;
  }
}

bool TRtfReader::AttachPictureData(TShape& shape, const TPictureHeader& header,
                                   const std::vector<std::uint8_t>*& headerData) {
  headerData = nullptr;
  // A horizontal line is recognised by its properties and drawn by the program, so picture data in
  // the file is not needed for it.
  if (shape.IsHorizontalLine()) {
    MakeHorizontalRulePicture(shape, doc_.PictureBacking());
    return true;
  }
  TDocGraphic& graphic = shape.graphic;
  const TPictureBacking backing = doc_.PictureBacking();
  // The extra JPEG data is preferred to the main picture data. The caller receives a pointer to
  // the buffer used, which is valid until ReadPicture empties it.
  if (pictureKind2_ == kGraphicJpeg && !pictureData2_.empty()) {
    KeepReadPicture(graphic, kGraphicJpeg, pictureData2_, backing);
    headerData = &pictureData2_;
    return true;
  }
  if (pictureKind2_ == kGraphicSvg && !pictureData2_.empty()) {
    std::vector<std::uint8_t> svg;
    // SVG data is zlib-compressed, and the cap bounds how much memory a small input may unfold to.
    // No header bytes are reported for it, so its size comes from the picture words.
    if (InflateZlibCapped(pictureData2_, limits::kMaxInflatedSvgBytes, svg)) {
      KeepReadPicture(graphic, kGraphicSvg, svg, backing);
      return true;
    }
  } else if (header.kind != kGraphicNone && !pictureData_.empty()) {
    KeepReadPicture(graphic, header.kind, pictureData_, backing);
    headerData = &pictureData_;
    graphic.isWindowsMetafile = header.windowsMetafile ? 1 : 0;
    graphic.metafileMapMode = header.mapMode;
    graphic.metafileExtX = header.pictureWidth;
    graphic.metafileExtY = header.pictureHeight;
    return true;
  }
  graphic = TDocGraphic{};
  return false;
}

void TRtfReader::SetNaturalPictureSize(TShape& shape, const TPictureHeader& header,
                                       const std::vector<std::uint8_t>* headerData) {
  TShapeProps& props = shape.props;
  // The goal size is used only when both sides are positive. If the shape has a size after this,
  // the scale given in the file stays in force.
  if (header.goalWidth > 0 && header.goalHeight > 0) {
    props.naturalWidth = header.goalWidth;
    props.naturalHeight = header.goalHeight;
  }
  if (props.naturalWidth > 0 && props.naturalHeight > 0) return;
  // Without a goal size the file's scale has nothing to refer to, so the picture is shown at full
  // size.
  props.scaleX = props.scaleY = 100;
  std::int32_t width = 0, height = 0;
  if (headerData && PictureHeaderSize(shape.graphic.Kind(), *headerData, width, height)) {
    props.naturalWidth = width * kTwipsPerPixel;
    props.naturalHeight = height * kTwipsPerPixel;
  } else if (shape.graphic.Kind() == kGraphicMetafile) {
    // Metafile sizes are in hundredths of a millimetre.
    props.naturalWidth = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(header.pictureWidth, 0, 1'000'000) * kTwipsPerInch / 2540);
    // An inch is 2540 units, so a height of 1270 gives half an inch, 720 twips. The clamp keeps
    // the result within 32 bits, at most 566929.
    props.naturalHeight = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(header.pictureHeight, 0, 1'000'000) * kTwipsPerInch / 2540);
  } else {
    // As a last resort the picture words are taken as pixels. The upper limit keeps the
    // multiplication from overflowing.
    props.naturalWidth = std::clamp(header.pictureWidth, 0, 100000) * kTwipsPerPixel;
    props.naturalHeight = std::clamp(header.pictureHeight, 0, 100000) * kTwipsPerPixel;
  }
}

// Copies the given number of raw bytes. They may contain braces and backslashes, so they are
// counted and not parsed.
void TRtfReader::ReadBinaryData(const TWord& word) {
  if (!word.hasParam || word.param <= 0) return;
  const std::int64_t length = word.param;
  if (length > limits::kMaxRtfBinBytes) throw ERtfInput("binary picture data too long");
  std::int64_t remaining = length;
  while (remaining > 0) {
    std::size_t available = ctx_.Available();
    // The data may be longer than the buffer. With 10000 bytes wanted and 4096 at hand, 4096 are
    // taken, the next block is read and 5904 remain.
    if (available == 0) {
      if (ctx_.endOfSource) throw ERtfInput("binary picture data beyond the end of the file");
      ctx_.ReadNextBlock();
      continue;
    }
    const auto take = static_cast<std::size_t>(
        std::min<std::int64_t>(remaining, static_cast<std::int64_t>(available)));
    pictureData_.insert(pictureData_.end(), Buf() + Pos(), Buf() + Pos() + take);
    Pos() += take;
    remaining -= static_cast<std::int64_t>(take);
  }
}

std::size_t TRtfReader::ReadRtfHexData(std::vector<std::uint8_t>& data) {
  const std::size_t before = data.size();
  int pending = -1;  // a first digit whose partner follows a line break
  while (true) {
    Refill();
    if (Ended()) break;
    if (pending < 0) {
      const std::size_t pairs = ctx_.Available() / 2;
      const std::size_t at = data.size();
      // Room is made for as many bytes as the buffer could yield, then cut back to the number
      // decoded. This quick path takes whole pairs up to the first pair that is not hex.
      data.resize(at + pairs);
      const std::uint8_t* text = Buf() + Pos();
      const int decoded = HexToBytes(text, data.data() + at, static_cast<int>(pairs));
      data.resize(at + static_cast<std::size_t>(decoded));
      Pos() += 2 * static_cast<std::size_t>(decoded);
      if (decoded > 0) continue;
    }
    // The slow path takes one byte where the quick one got stuck: a line break, a lone digit at
    // the end of the buffer or the closing brace. "4", a line break and "8" still give 0x48.
    const std::uint8_t byte = At();
    ++Pos();
    if (byte == '}') break;
    const std::uint8_t digit = HexDigitValue(byte);
    if (digit == 255) continue;  // blanks and line breaks between the digits
    if (pending < 0) {
      pending = digit;
    } else {
      data.push_back(static_cast<std::uint8_t>(pending << 4 | digit));
      pending = -1;
    }
  }
  // A last digit without a partner is dropped.
  return data.size() - before;
}

void TRtfReader::ReadHexDestination() {
  pictureData2_.clear();
  ReadRtfHexData(pictureData2_);
}

void TRtfReader::AddInlineShape(std::unique_ptr<TShape> shape) {
  if (flags_ & kSkipText) return;
  shape->props.wrapType = kWrapInline;
  // The reference is taken before the owner is moved into the document's list; the shape itself
  // stays at its address.
  TShape& added = *shape;
  doc_.Shapes.push_back(std::move(shape));
  ctx_.currentPar->AppendTag(kTagShape, added.Ref());
}

// ---- Shapes ----------------------------------------------------------------------------------

// A shape in the result of a SHAPE field stands in the line when its writer
// marks it so ("fPseudoInline"), when it has no rectangle, or when its
// rectangle starts at its character and ends on the baseline, which is how
// a shape anchored as a character is written. Any other stands where its
// rectangle says, as a shape anchored to its character.
bool TRtfReader::StandsInLine(const TShapeProps& props, bool markedInLine) {
  const auto& rect = props.floatRect;
  if (markedInLine || rect[0] == kUndefined || rect[3] == kUndefined) return true;
  // A rectangle from 0 to 2880 across and from -1440 to 0 down stands in the line. With a left
  // edge of 500 it does not.
  return rect[0] == 0 && rect[3] <= 0;
}

void TRtfReader::ReadShape() {
  if (RtfNotesSuppressed()) {
    ReadAsContent(true);
    return;
  }
  // Shapes can nest, so the outer shape, its flag and the property target are set aside and put
  // back after the group.
  std::unique_ptr<TShape> outer = std::move(shape_);
  const std::uint16_t savedShape = flags_ & kInShape;
  const bool outerInLine = shapeInLine_;
  flags_ |= kInShape;
  shape_ = std::make_unique<TShape>();
  // A new shape has no type until the file gives one, so the test below can tell a picture frame
  // from a shape whose type was never stated.
  shape_->props.Remove(kPropShapeType);
  shapeInLine_ = false;
  TShape* const savedTarget = propTarget_;
  propTarget_ = shape_.get();
  ReadAsContent(true);
  propTarget_ = savedTarget;
  std::unique_ptr<TShape> shape = std::move(shape_);
  const bool markedInLine = shapeInLine_;
  shape_ = std::move(outer);
  shapeInLine_ = outerInLine;
  flags_ = static_cast<std::uint16_t>((flags_ & ~kInShape) | savedShape);

  // What stays is a picture frame that really received a picture. Other shapes are destroyed here,
  // though a text box has already put its text into the document.
  const bool keep = shape->props.Get(kPropShapeType, kUndefined) == kShapeTypePictureFrame &&
                    shape->graphic.Kind() != kGraphicNone && !(flags_ & kSkipText);
  if (!keep) return;
  const TField* last = ctx_.openFields.Last();
  if (last && last->kind == kFieldField && last->fieldType == kFieldTypeShape &&
      StandsInLine(shape->props, markedInLine)) {
    AddInlineShape(std::move(shape));
    return;
  }
  TShapeProps& props = shape->props;
  if (props.wrapType <= 0) props.wrapType = kWrapSquare;
  if (flags_ & kInHeaderFooter) shape->layer = 3;
  TShape& added = *shape;
  doc_.Shapes.push_back(std::move(shape));
  // A floating shape is tied to the text by an anchor field. The field and the shape point at each
  // other, and its two marks stand side by side at the current place.
  auto anchor = NewFieldOfKind(kFieldShapeAnchor);
  anchor->shape = &added;
  TField& field = ctx_.AddDocumentField(std::move(anchor));
  added.anchor = &field;
  ctx_.currentPar->AppendTag(kTagFieldStart, field.Ref());
  ctx_.currentPar->AppendTag(kTagFieldEnd, field.Ref());
}

void TRtfReader::ReadShapeProperty() {
  const int code = ShapePropCodeByName(shapePropName_);
  bool understood = (flags_ & (kInShape | kInPicture)) || RtfNotesSuppressed();
  // In a note, outside headers and footers, the picture is the one property still read; size,
  // position and the rest are ignored.
  if (RtfNotesSuppressed() && !(flags_ & kInHeaderFooter) && code != kPropPicture)
    understood = false;
  // The one property read beyond the known ones: whether the shape stands in the line.
  const bool inLineMark = understood && code < 0 && shape_ && shapePropName_ == "fPseudoInline";
  if (!understood || (code < 0 && !inLineMark)) {
    SkipRtfGroup();
    return;
  }
  ++Pos();
  if (At() == '\\' && At(1) == '*') Pos() += 2;
  if (AtControlWord()) ReadWord();
  if (inLineMark) {
    std::string value;
    ReadDestinationText(nullptr, &value);
    std::int32_t number = 0;
    // A value that is no number counts as not in line.
    shapeInLine_ = ParseDecimal(value, number) && number != 0;
    return;
  }
  if (code == kPropPicture) {
    // The value is a picture group and not text. Read as content it comes to ReadPicture, which
    // puts the picture into the shape being read.
    ReadAsContent(true);
    return;
  }
  if (code == kPropDescription) {
    std::u16string description;
    ReadDestinationText(&description, nullptr);
    if (propTarget_) propTarget_->props.description = std::move(description);
    return;
  }
  std::string value;
  // The value is read even when no shape is waiting for it, so that the group is consumed.
  ReadDestinationText(nullptr, &value);
  if (!propTarget_) return;
  if (code == kPropWrapPolygon) {
    for (const auto& point : ParsePolygon(value)) propTarget_->props.wrapPolygon.push_back(point);
    return;
  }
  std::int32_t number = 0;
  // A value that is no whole number in the 32-bit range leaves the property as it was.
  if (ParseDecimal(value, number)) propTarget_->props.Set(code, number);
}

void TRtfReader::ReadTextBox() {
  TDocFlagScope tablesNotKept(doc_, kFlagTablesNotKept, true);
  PushRtfGroupState();
  TStorySave story;
  SaveStory(story);
  const std::size_t before = doc_.Pars.size();
  // Taken before the text is read, since the current paragraph changes with it. The paragraphs a
  // text box adds join the surrounding text and so must have the table level of that place.
  const std::int32_t inTable = GetAttr(ctx_.currentPar->format, kParTableLevel);
  ReadAsContent(false);
  // Only paragraphs added by the text box are changed. The one the text began in is below the
  // starting index.
  for (std::size_t i = before; i < doc_.Pars.size(); ++i) {
    SetAttr(doc_.Pars[i]->format, kParTableLevel, inTable);
  }
  RestoreStory(story);
  PopRtfGroupState();
}

// ---- Unicode alternatives, information and the program's own destinations -----------------

void TRtfReader::ReadUnicodePair() {
  auto passBlanks = [this] {
    while (true) {
      Refill();
      if (Ended() || At() > 0x20) return;
      ++Pos();
    }
  };
  passBlanks();
  // The first group is the plain version of the same text. It is passed over so that the content
  // is not read twice.
  if (!Ended() && At() == '{') SkipRtfGroup();
  passBlanks();
  if (!Ended() && At() == '{') {
    const int keyword = IsRtfDestination();
    if (keyword == RtfKw("ud")) {
      ReadRTFDestination(keyword);
    } else {
      SkipRtfGroup();
    }
  }
  // The rest of the group, up to and with its "}".
  while (true) {
    Refill();
    if (Ended()) return;
    const std::uint8_t byte = At();
    if (byte == '}') {
      ++Pos();
      return;
    }
    if (byte == '{') {
      SkipRtfGroup();
    } else if (byte == '\\') {
      // An escape is passed as a pair, so that an escaped brace is not mistaken for the end of the
      // group.
      Pos() += 2;
    } else {
      ++Pos();
    }
  }
}

void TRtfReader::ReadUnicodeAlternative() {
  PushRtfGroupState();
  while (true) {
    Refill();
    if (Ended()) break;
    const std::uint8_t byte = At();
    if (byte == '}') {
      ++Pos();
      break;
    }
    if (byte == '{') {
      const bool ignorable = IsRtfIgnorableGroup(Buf() + Pos());
      const int keyword = ignorable ? StarredWordIndex() : IsRtfDestination();
      if (keyword >= 0) {
        // The alternative holds a complete destination, which is read just as if it stood here
        // without the pair around it.
        ReadRTFDestination(keyword);
      } else {
        SkipRtfGroup();
      }
      continue;
    }
    if (byte == '\\' && AtControlWord()) {
      const TWord word = ReadWord();
      DispatchRtfWord(word, charFormat_, ctx_.currentPar->format);
      continue;
    }
    // Text directly in the group is passed over, and a backslash takes the byte behind it along.
    Pos() += byte == '\\' ? 2 : 1;
  }
  PopRtfGroupState();
}

void TRtfReader::ReadInfoText(std::u16string& target) { ReadDestinationText(&target, nullptr); }

void TRtfReader::ReadDate(double& target) {
  // Cleared first, so that parts of the date read before do not fill gaps in this one.
  date_ = {};
  ReadAsContent(false);
  const double value = DateValue(date_);
  // A missing or impossible date gives a value below 1 and is replaced by the present time, so the
  // property holds a usable date.
  target = value < 1 ? Now() : value;
}

void TRtfReader::ReadAutoSaveFormat() {
  std::string name;
  ReadDestinationText(nullptr, &name);
  while (!name.empty() && (name.back() == ' ' || name.back() == ';')) name.pop_back();
  // The position in the name table is the format code, so "DOCX;" is trimmed to "DOCX" and gives
  // 2. Case has to match, and an unknown name leaves the format as it was.
  for (std::size_t code = 0; code < std::size(kFormatNames); ++code) {
    if (name == kFormatNames[code]) ctx_.formatToAdopt = static_cast<std::int32_t>(code);
  }
}

}  // namespace qm
