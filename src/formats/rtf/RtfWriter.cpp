// The RTF writer at document level: the collection pass, the emitters, the
// header, the font, colour, style and list tables, the information group,
// the document and section properties, headers, footers, notes and the body.
#include "formats/rtf/RtfWriter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <stdexcept>

#include "core/text/CodePages.h"
#include "core/Errors.h"
#include "core/Files.h"
#include "core/ProgramState.h"
#include "core/Styles.h"
#include "core/TabStops.h"
#include "core/TextLocalization.h"
#include "core/UserInterface.h"
#include "document/AutoLists.h"
#include "document/Document.h"
#include "document/Fields.h"
#include "document/NumberFormats.h"
#include "document/Paragraph.h"
#include "document/Sections.h"
#include "document/Shapes.h"
#include "document/TableRows.h"
#include "formats/DateValues.h"
#include "formats/Dispatch.h"
#include "formats/EncryptedDocument.h"
#include "formats/FormatServices.h"
#include "formats/rtf/RtfWriterImpl.h"
#include "resources/UiTexts.h"

namespace qm {
namespace {

constexpr std::string_view kGenerator = "Quilmere Word Processor 5.0.0.15;";
// Both tables are indexed by the same charset set number, so a change to one needs the same change
// in the other. Set 0 is the symbol set with no code page; set 1 pairs \fcharset238 with code page
// 1250, and set 3 pairs \fcharset0 with 1252.
constexpr std::int32_t kFcharsets[kRtfCharsetCount] = {2, 238, 204, 0, 161, 162, 177, 178, 186};
constexpr int kCodePages[kRtfCharsetCount] = {0, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257};
// Added to a list's one-based number to form \listid, while \ls carries the plain number: the
// third list has \listid65538 and \ls3. WriteList and WriteListTables must both use it, or
// overrides would point at no list.
constexpr std::int32_t kListIdBase = 65535;
constexpr std::int32_t kDefaultTabWidth = 720;
constexpr std::int32_t kDefaultColumnGap = 720;
constexpr std::int32_t kDefaultHeaderDistance = 720;
constexpr std::int32_t kDefaultHyphenationZone = 360;
constexpr std::size_t kFlushSize = 0x8000;
// Reserved in a memory target before writing: per paragraph, per picture, per shape.
constexpr std::size_t kReservePerParagraph = 256;
constexpr std::size_t kReservePerPicture = 64 * 1024;

// How many TBinaryPicturesScopes are open.
struct TBinaryPictureScopes {
  int open = 0;
};

int& BinaryCounter() { return ProgramState().Part<TBinaryPictureScopes>().open; }

// ---- The collection pass ----------------------------------------------------------------------

class TCollector {
 public:
  // Walks the document before any output, because the font and colour tables stand ahead of the
  // text that refers to them by number. The fonts are returned to the caller, but the colours go
  // into the save context and the list marks onto the lists themselves.
  TCollector(TSaveContext& context, TFontRef defaultFont)
      : context_(context), defaultFont_(defaultFont) {}

  TWriteTables Run() {
    TDoc& document = context_.Doc;
    // Entry 0 of the finished palette is treated as the automatic colour by WriteColorTable and
    // ColorIndex. This value therefore has to sort ahead of the document's real colours.
    colors_.push_back(kAutoColor);
    // Registers the default font even if no text uses it, since the table built below puts it
    // first and Reset refers to it.
    UseFont(defaultFont_);
    std::int32_t number = 0;
    // Every list is written, so that reading gives the same lists back.
    for (const auto& list : document.ListDefs) {
      // The mark is what WriteListTables and WriteList test before they write a list. Numbers
      // start at 1 because a paragraph's list value of 0 means that it is in no list.
      list->writtenMark = 1;
      list->listNumber = ++number;
    }
    // The style sheet writes each style whether or not a paragraph uses it, so the fonts and
    // colours of unused styles are needed in the tables too.
    for (int i = 0; i < document.Styles.Count(); ++i) {
      const TStyle& style = document.Styles[i];
      Chars(style.charFormat);
      Par(style.parFormat);
    }
    Chars(document.FootnoteRefFormat);
    Chars(document.EndnoteRefFormat);
    for (const auto& paragraph : document.Pars) Paragraph(*paragraph);
    for (const auto& list : document.ListDefs) {
      for (int k = 0; k < list->UsedLevelCount(); ++k) Chars(list->Level(k).charFormat);
    }
    // ColorIndex finds a colour by binary search, so the palette must stay sorted and free of
    // duplicates. Sorting comes first because unique drops only neighbouring equals.
    std::sort(colors_.begin(), colors_.end());
    colors_.erase(std::unique(colors_.begin(), colors_.end()), colors_.end());
    std::erase(colors_, kUndefined);
    // Moves the palette out of the collector, so Run is meant for a single call per collector.
    context_.Colours = std::move(colors_);

    TWriteTables tables;
    // The default font leads the table, so BuildFontNumbers gives its first entry the number 0.
    // The remaining fonts follow in name order.
    tables.fonts.push_back({defaultFont_, fonts_[defaultFont_]});
    std::vector<TWriteFont> others;
    for (const auto& [font, mask] : fonts_) {
      if (font != defaultFont_) others.push_back({font, mask});
    }
    // Folds ASCII letters alone, which makes the order independent of the locale. A font without a
    // record gets an empty name and sorts to the front of the others.
    auto name = [](TFontRef font) {
      const TRegFont* record = RegFontByRef(font);
      std::u16string folded = record ? record->name : std::u16string();
      for (char16_t& c : folded) {
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
      }
      return folded;
    };
    std::sort(others.begin(), others.end(), [&](const TWriteFont& a, const TWriteFont& b) {
      const std::u16string na = name(a.font), nb = name(b.font);
      // Equal folded names fall back to the font reference, so the same document gives the same
      // font numbers on each save.
      return na != nb ? na < nb : a.font < b.font;
    });
    tables.fonts.insert(tables.fonts.end(), others.begin(), others.end());
    return tables;
  }

 private:
  void Color(std::int32_t color) {
    if (color != kUndefined) colors_.push_back(color);
  }
  // Maps an undefined, non-positive or unregistered font to the default one and returns the font
  // really used. try_emplace leaves an existing mask alone; a new font starts with mask 0, which
  // is enough to get it a western entry, or a symbol entry for a symbol font.
  TFontRef UseFont(std::int32_t font) {
    const TFontRef used =
        font == kUndefined || font <= 0 || !RegFontByRef(font) ? defaultFont_ : font;
    fonts_.try_emplace(used, 0);
    return used;
  }
  void Chars(const TFontFormat& format) {
    if (format[kCharFont] != kUndefined) UseFont(format[kCharFont]);
    Color(format[kCharUnderlineColor]);
    Color(format[kCharColor]);
    Color(format[kCharHighlight]);
  }
  void Borders(const TBorder& border) {
    if (border.style != kNoBorder) Color(border.color);
  }
  void Par(const TParFormat& format) {
    const std::int32_t set = GetAttr(format, kParBorderSet);
    // Border set 0 stands for no borders, and an index past the shared table is ignored instead of
    // being looked up.
    if (set != kUndefined && set > 0 && set < BorderSetCount()) {
      for (const TBorder& border : BorderSetByIndex(set).borders) Borders(border);
    }
    const std::int32_t shading = GetAttr(format, kParShading);
    if (shading != kUndefined && shading >= 0) Color(shading);
  }
  // What the paragraph's characters are written in: a switch that no
  // character follows is never written, so it adds nothing.
  void Paragraph(const TPar& paragraph) {
    // Replays the attribute tags over the default character format, as the text has them, and
    // records what is in force when a character arrives. Row ends found on the way hand their row
    // to Row for its shading and border colours.
    Par(paragraph.format);
    TFontFormat running;
    SetDefaultCharFormatWithFont(running);
    TFontRef font = UseFont(running[kCharFont]);
    bool symbol = IsSymbol(font);
    bool changed = true;
    TContentWalker walker(paragraph.content);
    for (TStreamItem item; walker.Next(item);) {
      if (item.isTag && IsAttrCode(item.code)) {
        running[item.code] = item.value;
        // Collecting is put off until a character follows. If the content switches to font A, then
        // to font B, and then has a letter, only B is recorded for these switches.
        changed = true;
        continue;
      }
      if (item.isTag && item.code == kTagRowEnd) Row(ObjectFromRef<TTableRow>(item.value));
      if (!item.IsCharacter()) continue;
      if (changed) {
        font = UseFont(running[kCharFont]);
        symbol = IsSymbol(font);
        Color(running[kCharUnderlineColor]);
        Color(running[kCharColor]);
        Color(running[kCharHighlight]);
        changed = false;
      }
      // ASCII needs no charset bit, since it is written the same way in each entry of a font.
      // Objects that count as characters have no unit to test.
      if (item.isTag || item.unit < 0x80) continue;
      if (!symbol) {
        // The mask has one bit per charset set. A character assigned to set 2 turns on bit 2,
        // value 4, and BuildFontNumbers later makes an entry with \fcharset204 from it.
        fonts_[font] |= static_cast<std::uint16_t>(1u << AnsiCodePageOfChar(item.unit));
      } else if (item.unit > 0xF000) {
        // Kept in a western entry: in the symbol entry reading would lower it.
        fonts_[font] |= static_cast<std::uint16_t>(1u << kRtfWesternSet);
      }
    }
  }
  void Row(const TTableRow* row) {
    if (!row) return;
    const TRowFormat& format = row->format;
    Color(static_cast<std::int32_t>(format.shading));
    Color(static_cast<std::int32_t>(format.patternColor));
    for (const TBorder& border : format.tableBorders) {
      if (RtfWritesTableBorder(border)) Color(border.color);
    }
    // The count is held to the size of the cell array, so a row with a bad count reads no further
    // than its last possible cell.
    for (int c = 0; c < std::clamp(format.cellCount, 0, kMaxCellsPerRow); ++c) {
      const TCellFormat& cell = format.cells[static_cast<std::size_t>(c)];
      Color(static_cast<std::int32_t>(cell.shading));
      Color(static_cast<std::int32_t>(cell.patternColor));
      for (const TBorder& border : cell.borders) Borders(border);
    }
  }
  static bool IsSymbol(TFontRef font) {
    const TRegFont* record = RegFontByRef(font);
    return record && (record->symbol || record->charset == kSymbolCharset);
  }

  TSaveContext& context_;
  TFontRef defaultFont_;
  std::vector<std::int32_t> colors_;
  std::map<TFontRef, std::uint16_t> fonts_;
};

// Used by the collection pass and again by the writer's constructor. Both must arrive at the same
// font, because the writer falls back on the default font's entry when a font is missing from the
// table.
TFontRef WriterDefaultFont() {
  TFontFormat format;
  SetDefaultCharFormatWithFont(format);
  const TFontRef font = format[kCharFont];
  if (font > 0 && RegFontByRef(font)) return font;
  return FindOrAddFont(u"Times New Roman").ref;
}

bool IsAscii(std::u16string_view text) {
  return std::all_of(text.begin(), text.end(), [](char16_t c) { return c < 0x80; });
}

// Turns the code pages round by decoding each byte from 0x80 to 0xFF and storing the character it
// gives. The symbol set is passed over, having no code page, and ASCII is handled by the caller.
struct TEncodingTable {
  std::array<std::unordered_map<char16_t, std::uint8_t>, kRtfCharsetCount> bytes;
  TEncodingTable() {
    for (int set = 1; set < kRtfCharsetCount; ++set) {
      auto& map = bytes[static_cast<std::size_t>(set)];
      for (int byte = 0x80; byte <= 0xFF; ++byte) {
        const std::string one(1, static_cast<char>(byte));
        const std::u16string decoded = DecodeCodePage(one, kCodePages[set]);
        // Bytes that decode to several units or to the replacement character stand for no single
        // character. If two bytes give the same character, emplace keeps the lower one.
        if (decoded.size() != 1 || decoded[0] == 0xFFFD) continue;
        // A byte the code page leaves undefined keeps its C1 code: no character.
        if (decoded[0] >= 0x80 && decoded[0] < 0xA0 && decoded[0] == byte) continue;
        map.emplace(decoded[0], static_cast<std::uint8_t>(byte));
      }
    }
  }
};

// The numbering-style words of notes, by style: arabic, upper and lower
// roman, upper and lower letters, and the symbol sequence (style 9).
using TNoteNumberingWords = std::array<TRtfKw, 6>;
constexpr TNoteNumberingWords kFootnoteNumbering = {"ftnnar",  "ftnnruc", "ftnnrlc",
                                                    "ftnnauc", "ftnnalc", "ftnnchi"};
constexpr TNoteNumberingWords kEndnoteNumbering = {"aftnnar",  "aftnnruc", "aftnnrlc",
                                                   "aftnnauc", "aftnnalc", "aftnnchi"};
constexpr TNoteNumberingWords kSectionFootnoteNumbering = {"sftnnar",  "sftnnruc", "sftnnrlc",
                                                           "sftnnauc", "sftnnalc", "sftnnchi"};
constexpr TNoteNumberingWords kSectionEndnoteNumbering = {"saftnnar",  "saftnnruc", "saftnnrlc",
                                                          "saftnnauc", "saftnnalc", "saftnnchi"};

}  // namespace

// ---- Public helpers ------------------------------------------------------------------------

std::int32_t RtfCharsetNumber(int set) {
  return kFcharsets[std::clamp(set, 0, kRtfCharsetCount - 1)];
}

int RtfCharsetCodePage(int set) { return kCodePages[std::clamp(set, 0, kRtfCharsetCount - 1)]; }

// Returns the byte for a character, or -1 if the code page is not in the table or lacks the
// character. U+20AC in code page 1252 gives 0x80, that is 128; ASCII comes back unchanged. The
// table is built once, on the first call with a character above ASCII.
int EncodeInCodePage(char16_t character, int codePage) {
  if (character < 0x80) return character;
  static const TEncodingTable table;
  for (int set = 1; set < kRtfCharsetCount; ++set) {
    if (kCodePages[set] != codePage) continue;
    const auto& map = table.bytes[static_cast<std::size_t>(set)];
    const auto found = map.find(character);
    return found == map.end() ? -1 : found->second;
  }
  return -1;
}

int BinaryPictureCounter() { return BinaryCounter(); }

// The count belongs to the program state and not to one writer. TRtfWriter::Write reads it at its
// start, so a scope has to be open before writing begins to have an effect.
TBinaryPicturesScope::TBinaryPicturesScope() { ++BinaryCounter(); }
TBinaryPicturesScope::~TBinaryPicturesScope() { --BinaryCounter(); }

// Gives a list paragraph with a hanging indent a list tab at its left indent, and returns whether
// the format was changed. Left 720 with first line -360 gains a tab at 720; a first line of 0 or
// more, a left indent of 0 or less, or a tab already there leaves the format as it is.
bool AddListTabAtLeftIndent(TParFormat& format) {
  const std::int32_t list = GetAttr(format, kParList);
  const std::int32_t first = GetAttr(format, kParFirstIndent);
  const std::int32_t left = GetAttr(format, kParLeftIndent);
  if (list == kUndefined || list == 0 || first == kUndefined || first >= 0 || left == kUndefined ||
      left <= 0)
    return false;
  TTabManager& manager = SharedTabManager();
  const std::int32_t shared = GetAttr(format, kParTabTable);
  TTabTable table;
  // Tab tables are shared between formats, so the new stop goes into a local table that is then
  // handed to Share. Altering the shared one would move the tabs of other paragraphs as well.
  if (shared != kUndefined && shared > 0 && shared < manager.Count()) table = manager.Table(shared);
  if (TabListContains(table, left)) return false;
  TabListAdd(table, PackTabStop(left, kTabList, kLeaderNone));
  TabListSort(table);
  SetAttr(format, kParTabTable, manager.Share(table));
  return true;
}

TParFormat DropCapParFormat(const TParFormat& own, const TDropCap& dropCap,
                            const TParFormat& defaults) {
  // Starts from the defaults and takes over just the style, left indent and page break of the
  // paragraph, so its borders, tabs and spacing do not reach the drop cap.
  TParFormat format = defaults;
  SetAttr(format, kParStyle, GetAttr(own, kParStyle));
  // A negative line spacing with the multiple switched off is RTF's exact line height. The sign of
  // the stored value does not matter: 840 and -840 both give -840.
  SetAttr(format, kParLineSpacing, -std::abs(dropCap.lineSpacing));
  SetAttr(format, kParLineSpacingMultiple, 0);
  SetAttr(format, kParLeftIndent, GetAttr(own, kParLeftIndent));
  SetAttr(format, kParPageBreakBefore, GetAttr(own, kParPageBreakBefore));
  // Keeps the drop cap on the same page as the text that follows it.
  SetAttr(format, kParKeepWithNext, 1);
  ClearAttr(format, kParShading);
  return format;
}

// Changes the context as well as returning tables: it fills Colours and marks and numbers the
// lists. The style, colour and list output rely on these.
TWriteTables CollectWriteTables(TSaveContext& context) {
  return TCollector(context, WriterDefaultFont()).Run();
}

TFormatResult WriteRTF(TSaveContext& context) {
  // Binary pictures are asked for by nesting scopes; a writer that stops
  // half-way leaves the count as it found it.
  struct TCounterRestore {
    int counter = BinaryCounter();
    ~TCounterRestore() { BinaryCounter() = counter; }
  } restore;
  try {
    // Collecting has to come before the writer runs, since ColorIndex searches the palette that it
    // leaves in the context.
    TWriteTables tables = CollectWriteTables(context);
    TRtfWriter writer(context, std::move(tables));
    writer.Write();
  } catch (const std::exception&) {
    // A failure derived from std::exception is turned into a result here instead of reaching the
    // caller, including the one WriteEncryptionHeader throws when there is no cipher.
    return CurrentFailure();
  }
  return TFormatResult::Done();
}

// ---- The writer -------------------------------------------------------------------------

TRtfWriter::TRtfWriter(TSaveContext& context, TWriteTables tables)
    : ctx_(context), doc_(context.Doc), options_(context.Options), tables_(std::move(tables)) {
  defaultFont_ = WriterDefaultFont();
  defaultChars_ = DefaultCharFormat();
  // The font of the default format may not be registered, so it is replaced with the resolved one.
  // Reset declares this font in the output, and the two have to agree.
  defaultChars_[kCharFont] = defaultFont_;
  templatePar_ = WriterReferenceParFormat(false);
  cur_ = defaultChars_;
  curPar_ = templatePar_;
  stack_.reserve(2);
}

void TRtfWriter::Write() {
  const TFormatSettings settings = CurrentFormatSettings();
  const bool file = options_.target == kTargetFile;
  const bool encrypted = options_.format == kFormatCOD;
  const bool compactOption = file && (settings.loadSaveFlags & kLoadSaveCompactRtf) != 0;
  // Compact output writes bytes above ASCII raw instead of as \'xx, and ends a paragraph with a
  // backslash and carriage return instead of \par. The load and save option counts for files
  // alone, while encrypted documents and safety copies are compact in either case.
  compact_ = compactOption || encrypted || options_.purpose == kSaveSafeCopy;
  nativePictures_ = compact_ || BinaryCounter() > 0;
  collapsedSaved_ = settings.collapsibleHeadings == 0;
  rangeStartPar_ = options_.range.start.paragraph;
  rangeEndPar_ = options_.range.end.paragraph;

  // Font numbers and object places are worked out before the first word is written, because the
  // tables, sections, headers and notes look them up.
  BuildFontNumbers();
  LocateObjects();
  // The encryption header is written ahead of the RTF text, so it is the first thing in an
  // encrypted file.
  if (encrypted) WriteEncryptionHeader();

  if (!file) {
    // An estimate that spares the memory target repeated growth; the output does not depend on it.
    // Ten paragraphs and two shapes reserve 10 * 256 + 2 * 65536 = 133632 bytes.
    std::size_t reserve = 0;
    if (options_.flags & kSaveSelectedShapes) {
      reserve = kReservePerPicture * std::max<std::size_t>(doc_.SelectedShapes.size(), 1);
    } else {
      const std::int32_t paragraphs = std::max(rangeEndPar_ - rangeStartPar_ + 1, 1);
      reserve = kReservePerParagraph * static_cast<std::size_t>(paragraphs) +
                kReservePerPicture * doc_.Shapes.size();
    }
    options_.memory.reserve(options_.memory.size() + reserve);
  }

  RawText("{\\rtf1\\ansi\\uc0", true);
  if (options_.flags & kSaveSelectedShapes) {
    WriteSelectedShapes();
  } else {
    WordInt("deflang", DefaultCharFormat()[kCharLanguage]);
    if (doc_.DefaultLanguage != 0) WordInt("deflangcoding", doc_.DefaultLanguage);
    WriteFontTable();
    WriteColorTable();
    WriteStyleSheet();
    WriteListTables();
    if (!(options_.flags & kSaveNoDocumentGroups)) {
      WriteInfoGroup();
      WriteDocumentProperties();
    }
    WriteBody();
  }
  CloseGroup();
  FlushPending();
  // A memory target is finished once the pending text has been handed over; flushing the output
  // and the check value concern files.
  if (!file) return;
  FlushOutput(ctx_);
  if (encrypted) {
    auto* cipher = dynamic_cast<TDocumentCipher*>(ctx_.Cipher);
    // The text is flushed before the check value is asked for, and the value then becomes the last
    // bytes of the file. The cipher's type was already tested by WriteEncryptionHeader, which
    // throws if it does not fit.
    const TEncryptionManager::THash check = cipher->CheckValue();
    WriteBytes(check.data(), check.size(), ctx_);
    FlushOutput(ctx_);
  }
}

// ---- Output ---------------------------------------------------------------------------------

void TRtfWriter::FlushPending() {
  if (pending_.empty()) return;
  // The delimiter state belongs to the last word written and not to the buffer. If a chunk ends in
  // \tab, the first letter of the next chunk still needs its blank.
  const bool delimiter = delimiter_;
  WriteBytes(pending_.data(), pending_.size(), ctx_);
  pending_.clear();
  delimiter_ = delimiter;
}

void TRtfWriter::PutTextChar(char c) {
  // Every character after a control word gets the delimiting blank: a sign
  // would read as the start of the word's number ("\\tab-2"), and some
  // readers (pandoc) take any one character after a word as its delimiter.
  if (delimiter_) {
    Put(' ');
    delimiter_ = false;
  }
  Put(c);
  // Checked here too, so that one very long paragraph does not pile up in the buffer until the
  // check after it in WriteBody.
  if (pending_.size() >= kFlushSize) FlushPending();
}

// ---- Emitters -----------------------------------------------------------------------------

void TRtfWriter::Word(TRtfKw word) {
  Put('\\');
  Put(RtfKeywords[static_cast<std::size_t>(word.index)]);
  // The blank after a word is only noted as due. Text that follows adds it through PutTextChar,
  // while another word, a group or an escape ends the word by itself and needs none.
  delimiter_ = true;
  if (word.index == TRtfKw("pard").index || word.index == TRtfKw("plain").index)
    unicodeCountReset_ = true;
}

void TRtfWriter::GroupWord(TRtfKw word) {
  Put('{');
  Word(word);
}

void TRtfWriter::StarWord(TRtfKw word) {
  Put("{\\*");
  Word(word);
}

void TRtfWriter::Toggle(TRtfKw word, bool on) {
  if (on) {
    Word(word);
  } else {
    WordInt(word, 0);
  }
}

void TRtfWriter::WordInt(TRtfKw word, std::int64_t value) {
  Word(word);
  char digits[24];
  const int length = std::snprintf(digits, sizeof digits, "%lld", static_cast<long long>(value));
  // The digits go through Put, because PutTextChar would set a blank between the word and its
  // number. The delimiter stays due, as a digit in the text after it would otherwise lengthen the
  // number.
  Put(std::string_view(digits, static_cast<std::size_t>(length)));
}

void TRtfWriter::Unicode(char16_t unit) {
  // Some readers (pandoc) take "pard" and "plain" back to one fallback
  // character per Unicode word and would drop the character after it.
  if (unicodeCountReset_) {
    unicodeCountReset_ = false;
    WordInt("uc", 0);
  }
  WordInt("u", static_cast<std::int16_t>(unit));
}

void TRtfWriter::HexByte(std::uint8_t byte) {
  static constexpr char kDigits[] = "0123456789abcdef";
  Put("\\'");
  Put(kDigits[byte >> 4]);
  Put(kDigits[byte & 0x0F]);
  delimiter_ = false;
}

// Writes one ASCII character so that it reads back as text: a tab as a word or, within the list
// tables, as \'09; backslash and braces escaped; other control characters in hex.
void TRtfWriter::AsciiText(char byte) {
  if (byte == '\t') {
    if (listTableMode_) {
      HexByte(9);
    } else {
      Word("tab");
    }
  } else if (byte == '\\' || byte == '{' || byte == '}') {
    Put('\\');
    Put(byte);
    // An escape such as \{ is complete after its second character, so a blank after it would be
    // read as text.
    delimiter_ = false;
  } else if (static_cast<std::uint8_t>(byte) < 0x20) {
    HexByte(static_cast<std::uint8_t>(byte));
  } else {
    PutTextChar(byte);
  }
}

void TRtfWriter::Text(std::u16string_view text) {
  for (const char16_t c : text) {
    if (c > 127) {
      Unicode(c);
    } else {
      AsciiText(static_cast<char>(c));
    }
  }
}

// Takes bytes that are already in a code page, unlike Text, which takes UTF-16. The delimiter is
// handled by hand for raw bytes, since they go through Put.
void TRtfWriter::Text8(std::string_view text) {
  for (const char byte : text) {
    if (static_cast<std::uint8_t>(byte) < 0x80) {
      AsciiText(byte);
    } else if (!compact_) {
      HexByte(static_cast<std::uint8_t>(byte));
    } else {
      if (delimiter_) Put(' ');
      delimiter_ = false;
      Put(byte);
    }
  }
}

void TRtfWriter::IntGroup(TRtfKw word, std::int64_t value) {
  OpenGroup();
  WordInt(word, value);
  CloseGroup();
}

void TRtfWriter::DisplayedText(TRtfKw word, std::u16string_view text, bool unicode) {
  if (!unicode || IsAscii(text)) {
    GroupWord(word);
    Blank();
    Text(text);
    CloseGroup();
    return;
  }
  GroupWord("upr");
  GroupWord(word);
  std::string western;
  for (const char16_t c : text) {
    const int byte = EncodeInCodePage(c, kCodePageWestern);
    // A character the western code page lacks, such as a Greek omega, appears as a question mark
    // in the fallback. The Unicode half still has it.
    western.push_back(byte > 0 ? static_cast<char>(byte) : '?');
  }
  Text8(western);
  CloseGroup();
  StarWord("ud");
  GroupWord(word);
  Text(text);
  CloseGroup();
  CloseGroup();
  CloseGroup();
}

void TRtfWriter::StarText(TRtfKw word, std::u16string_view text) {
  if (text.empty()) return;
  StarWord(word);
  Blank();
  Text(text);
  CloseGroup();
}

// The caller states whether the text ends in a control word, as nothing here looks at it. A wrong
// false would let the next letter run into the word; a wrong true would put a blank into the file.
void TRtfWriter::RawText(std::string_view text, bool delimiter) {
  Put(text);
  delimiter_ = delimiter;
}

void TRtfWriter::Blank() {
  Put(' ');
  delimiter_ = false;
}

void TRtfWriter::OpenGroup() {
  Put('{');
  delimiter_ = false;
}

void TRtfWriter::CloseGroup() {
  Put('}');
  delimiter_ = false;
}

void TRtfWriter::ParagraphEnd() {
  if (compact_) {
    // RTF reads a backslash followed by a carriage return as \par, which takes two bytes and needs
    // no delimiter.
    RawText("\\\r", false);
  } else {
    Word("par");
  }
}

// ---- Lookups --------------------------------------------------------------------------------

void TRtfWriter::BuildFontNumbers() {
  // Gives each font one table entry per charset set it needs, numbered in a single run. A font
  // with bits 2 and 3 that comes first gets numbers 0 and 1, and the next font starts at 2.
  int number = 0;
  for (const TWriteFont& font : tables_.fonts) {
    TFontEntries entries;
    entries.bySet.fill(-1);
    entries.first = number;
    std::vector<int> sets;
    if (IsSymbolFont(font.font)) {
      sets.push_back(kRtfSymbolSet);
      // A symbol font leads with its symbol entry and gets a western one only if the collector
      // found characters in the private range above U+F000.
      if (font.charsetMask & (1u << kRtfWesternSet)) sets.push_back(kRtfWesternSet);
    } else {
      for (int set = 1; set < kRtfCharsetCount; ++set) {
        if (font.charsetMask & (1u << set)) sets.push_back(set);
      }
      if (sets.empty()) sets.push_back(kRtfWesternSet);
    }
    for (const int set : sets) {
      // The number must equal the position in fontEntries_, because FontNumber and WriteFontTable
      // use one as the index of the other. Both lines therefore belong together.
      entries.bySet[static_cast<std::size_t>(set)] = number++;
      fontEntries_.emplace_back(font.font, set);
    }
    fontNumbers_.emplace(font.font, entries);
  }
}

// Falls back in steps: an unknown font takes the default font's entries, and a missing set, or -1,
// takes the font's first entry. entrySet reports the set of the entry chosen, which may differ
// from the one asked for.
int TRtfWriter::FontNumber(TFontRef font, int set, int* entrySet) const {
  auto found = fontNumbers_.find(font);
  if (found == fontNumbers_.end()) found = fontNumbers_.find(defaultFont_);
  if (found == fontNumbers_.end()) {
    if (entrySet) *entrySet = kRtfWesternSet;
    return 0;
  }
  const TFontEntries& entries = found->second;
  int number =
      set >= 0 && set < kRtfCharsetCount ? entries.bySet[static_cast<std::size_t>(set)] : -1;
  if (number < 0) number = entries.first;
  if (entrySet) *entrySet = fontEntries_[static_cast<std::size_t>(number)].second;
  return number;
}

bool TRtfWriter::IsSymbolFont(TFontRef font) const {
  const TRegFont* record = RegFontByRef(font);
  return record && (record->symbol || record->charset == kSymbolCharset);
}

int TRtfWriter::ColorIndex(std::int32_t color) const {
  const auto& colors = ctx_.Colours;
  const auto found = std::lower_bound(colors.begin(), colors.end(), color);
  // A colour that was not collected comes out as 0, the automatic colour. A new place that writes
  // colours therefore needs a matching call in the collector.
  if (found == colors.end() || *found != color) return 0;
  return static_cast<int>(found - colors.begin());
}

// One pass over the content records where fields start and end and which paragraphs end a section;
// a second pass links table paragraphs to their row ends. The lookups that follow then need no
// search through the text.
void TRtfWriter::LocateObjects() {
  const std::int32_t count = doc_.ParCount();
  const std::int32_t mainEnd = std::min(doc_.StoryLen[kStoryMain], count);
  sectionOfPar_.assign(static_cast<std::size_t>(std::max(mainEnd, 0)), nullptr);
  rowEndOf_.assign(static_cast<std::size_t>(count), -1);
  std::vector<std::pair<std::int32_t, const TSection*>> ends;
  for (std::int32_t p = 0; p < count; ++p) {
    // Counts characters the way document offsets do: text units and objects take one place each,
    // while field marks and attribute tags take none. A field start after "ab" is thus at offset
    // 2.
    std::int32_t index = 0;
    TContentWalker walker(doc_.Par(p).content);
    for (TStreamItem item; walker.Next(item);) {
      if (!item.isTag) {
        ++index;
        continue;
      }
      if (IsFieldMarkCode(item.code)) {
        if (const TField* field = ObjectFromRef<TField>(item.value)) {
          TFieldPlace& place = places_[field];
          (item.code == kTagFieldStart ? place.start : place.end) = MakePos(p, index);
        }
        continue;
      }
      if (!IsObjectCode(item.code)) continue;
      ++index;
      if (item.code == kTagSectionBreak && p < mainEnd) {
        if (const TSection* section = ObjectFromRef<TSection>(item.value))
          ends.emplace_back(p, section);
      }
    }
  }
  // Main-text paragraphs up to a section break belong to the section it ends.
  std::int32_t first = 0;
  for (const auto& [last, section] : ends) {
    // With breaks in paragraphs 3 and 7 of a ten-paragraph text, 0 to 3 and 4 to 7 go to the
    // sections those breaks end, and 8 and 9 to the last section. If a paragraph holds two breaks,
    // it stays with the first.
    for (std::int32_t p = first; p <= last; ++p)
      sectionOfPar_[static_cast<std::size_t>(p)] = section;
    sectionLastPar_[section] = last;
    first = last + 1;
  }
  const TSection* lastSection = doc_.Sections.empty() ? nullptr : doc_.Sections.back().get();
  for (std::int32_t p = first; p < mainEnd; ++p)
    sectionOfPar_[static_cast<std::size_t>(p)] = lastSection;
  if (lastSection) sectionLastPar_[lastSection] = mainEnd - 1;

  // Table paragraphs and the row end that closes their row, story by story.
  for (int story = 0; story < kStoryCount; ++story) {
    std::int32_t rowEnd = -1;
    // Runs backwards because a row end stands in the last paragraph of its row. If paragraphs 5 to
    // 7 form a row, the mark is met in 7 and then carried to 6 and 5.
    for (std::int32_t p = std::min(doc_.StoryEnd(story), count - 1); p >= doc_.StoryStart(story);
         --p) {
      const TPar& paragraph = doc_.Par(p);
      const std::int32_t level = GetAttr(paragraph.format, kParTableLevel);
      if (level == kUndefined || level <= 0) {
        // A paragraph outside tables cuts the link, so a table above it does not take over the row
        // end of a table below.
        rowEnd = -1;
        continue;
      }
      TContentWalker walker(paragraph.content);
      for (TStreamItem item; walker.Next(item);) {
        if (item.isTag && item.code == kTagRowEnd) rowEnd = p;
      }
      rowEndOf_[static_cast<std::size_t>(p)] = rowEnd;
    }
  }
}

// Paragraphs outside the main text, such as notes and headers, get the last section. Null comes
// back only if the document has no sections.
const TSection* TRtfWriter::SectionOfPar(std::int32_t paragraph) const {
  if (paragraph >= 0 && static_cast<std::size_t>(paragraph) < sectionOfPar_.size())
    return sectionOfPar_[static_cast<std::size_t>(paragraph)];
  return doc_.Sections.empty() ? nullptr : doc_.Sections.back().get();
}

// Tells whether the range takes in the end of the section; its start is not tested. If the section
// ends in paragraph 7 of length 20, a range ending at offset 19 there does not hold it, while
// offset 20 or any later paragraph does.
bool TRtfWriter::SectionEndsInRange(const TSection& section) const {
  const auto found = sectionLastPar_.find(&section);
  if (found == sectionLastPar_.end()) return false;
  const std::int32_t last = found->second;
  const TDocRange& range = options_.range;
  if (range.end.paragraph > last) return true;
  return range.end.paragraph == last && range.end.offset >= doc_.Par(last).length;
}

int TRtfWriter::StyleCount() const { return doc_.Styles.Count(); }

bool TRtfWriter::SavesCaret() const { return SaveRecordsCaret(doc_, options_); }

// Writes nothing. Closing a group makes the reader return to its earlier formatting, and this
// brings the writer's record back in line with it, so it belongs right after CloseGroup.
void TRtfWriter::RestoreState(const TState& state) {
  cur_ = state.chars;
  curSet_ = state.set;
  curPar_ = state.par;
}

// ---- Header, tables -----------------------------------------------------------------------

void TRtfWriter::WriteEncryptionHeader() {
  auto* cipher = dynamic_cast<TDocumentCipher*>(ctx_.Cipher);
  if (!cipher) throw std::runtime_error("an encrypted document needs its cipher");
  TEncryptionProgress progress;
  const bool shows = !CurrentFormatSettings().silent;
  if (shows) {
    progress.start = [](std::int64_t maximum) {
      UserInterface().ProgressStart(UiText(kTxtInitializingEncryption), maximum);
    };
    progress.step = [](std::int64_t position) { UserInterface().ProgressStep(position); };
    progress.end = [] { UserInterface().ProgressEnd(true); };
  }
  // The progress callbacks are passed only when something may be shown. Afterwards the progress of
  // the save itself is displayed again, since the encryption step used the display for its own.
  const auto header = cipher->BeginDocument(shows ? &progress : nullptr);
  if (shows) ShowSaveProgress(ctx_);
  WriteBytes(header.data(), header.size(), ctx_);
}

void TRtfWriter::WriteSelectedShapes() {
  Word("shpsel");
  for (const TShape* shape : doc_.SelectedShapes) {
    // Inline shapes are left out of a shape selection. A shape whose anchor was not located is
    // written as if anchored in paragraph 0.
    if (!shape || shape->props.wrapType == kWrapInline) continue;
    const auto place = shape->anchor ? places_.find(shape->anchor) : places_.end();
    WriteShape(*shape, place != places_.end() ? place->second.start.paragraph : 0);
  }
  RawText("\\\r", false);
}

void TRtfWriter::WriteFontTable() {
  GroupWord("fonttbl");
  for (std::size_t number = 0; number < fontEntries_.size(); ++number) {
    // The loop index is the \f number that BuildFontNumbers gave out, so the entries must be
    // written in this order. One font may appear several times under the same name, with different
    // charsets.
    const auto& [font, set] = fontEntries_[number];
    OpenGroup();
    WordInt("f", static_cast<std::int64_t>(number));
    WordInt("fcharset", kFcharsets[set]);
    const TRegFont* record = RegFontByRef(font);
    Blank();
    Text(record ? std::u16string_view(record->name) : std::u16string_view(u"Times New Roman"));
    Put(';');
    CloseGroup();
  }
  CloseGroup();
}

void TRtfWriter::WriteColorTable() {
  GroupWord("colortbl");
  // The lone semicolon is entry 0, the automatic colour, which has no components. That is why the
  // loop starts at 1.
  Put(';');
  for (std::size_t i = 1; i < ctx_.Colours.size(); ++i) {
    const auto color = static_cast<std::uint32_t>(ctx_.Colours[i]);
    // Red is in the lowest byte and blue in the third: 0xFF8000 is written as
    // \red0\green128\blue255.
    WordInt("red", color & 0xFF);
    WordInt("green", (color >> 8) & 0xFF);
    WordInt("blue", (color >> 16) & 0xFF);
    Put(';');
    delimiter_ = false;
  }
  CloseGroup();
}

void TRtfWriter::WriteStyleSheet() {
  styleSheetMode_ = true;
  GroupWord("stylesheet");
  const int count = StyleCount();
  // The three character styles take the numbers after the paragraph styles: with 20 styles they
  // are 20, 21 and 22. The numbers are set even if the entries themselves are not written.
  defaultFontStyle_ = count;
  footnoteRefStyle_ = count + 1;
  endnoteRefStyle_ = count + 2;
  // The character styles first, as other programs write them: a reader that
  // lets the last starred entry's formatting leak into the text is not misled.
  if (!(options_.flags & kSaveNoDocumentGroups)) WriteNoteStyles();
  TStyleResolver resolver(doc_.Styles, kResolveKeepLanguage);
  for (int i = 0; i < count; ++i) WriteStyleEntry(i, resolver);
  CloseGroup();
  styleSheetMode_ = false;
}

void TRtfWriter::WriteStyleEntry(int index, TStyleResolver& resolver) {
  const TStyle& style = doc_.Styles[index];
  OpenGroup();
  // Style 0 carries no \s word, as an entry without one is read as style 0.
  if (index > 0) WordInt("s", index);
  if (style.hotKey != 0) {
    // The shortcut packs the key code into the low 16 bits and the modifiers into the next 8: 1
    // for shift, 2 for alt, 4 for ctrl. Modifiers of 5 write \shift\ctrl.
    const std::int32_t key = style.hotKey & 0xFFFF;
    const std::int32_t modifiers = (style.hotKey >> 16) & 0xFF;
    StarWord("keycode");
    Blank();
    if (modifiers & 1) Word("shift");
    if (modifiers & 4) Word("ctrl");
    if (modifiers & 2) Word("alt");
    Blank();
    if (key >= 0x70 && key <= 0x87) {
      // The codes 0x70 to 0x87 are the function keys, so 0x71 is written as \fn2. Other printable
      // ASCII codes are written as the character itself, and the rest leave the key out.
      WordInt("fn", key - 0x6F);
    } else if (key > 0x20 && key < 0x80) {
      Text(std::u16string(1, static_cast<char16_t>(key)));
    }
    CloseGroup();
  }
  if (style.basedOn >= 0 && style.basedOn < StyleCount()) WordInt("sbasedon", style.basedOn);
  // A missing or invalid next style becomes the style itself, so a paragraph after it keeps the
  // style.
  const int next = style.nextStyle >= 0 && style.nextStyle < StyleCount() ? style.nextStyle : index;
  WordInt("snext", next);

  // The resolved formats, for readers that do not know the overrides.
  TFontFormat chars;
  TParFormat pars;
  resolver.Resolve(style, &chars, &pars);
  const TFontFormat& defaultChars = DefaultCharFormat();
  const TParFormat& defaultPars = DefaultParFormat();
  for (int slot = 0; slot < kCharSlotCount; ++slot) {
    // Values equal to the defaults are cleared, because CharDefined and ParDiff against an empty
    // format write what is still defined. The entry thus lists just the differences.
    if (chars[slot] == defaultChars[slot]) chars[slot] = kUndefined;
  }
  for (int attr = 0; attr < kParAttrCount; ++attr) {
    if (GetAttr(pars, attr) == GetAttr(defaultPars, attr)) ClearAttr(pars, attr);
  }
  const std::int32_t outline = GetAttr(pars, kParOutlineLevel);
  if (HasOutlineLevel(style) || outline == 9) ClearAttr(pars, kParOutlineLevel);
  ClearAttr(pars, kParStyle);
  CharDefined(chars);
  ParDiff(pars, AllUndefinedParFormat());

  // The style's own formats: what differs from its base.
  TFontFormat baseChars;
  TParFormat basePars;
  // A style that names itself as its base is compared with the defaults, as is one with no valid
  // base. Compared with itself it would have nothing of its own left.
  if (style.basedOn >= 0 && style.basedOn < StyleCount() && style.basedOn != index) {
    resolver.Resolve(doc_.Styles[style.basedOn], &baseChars, &basePars);
  } else {
    baseChars = DefaultCharFormat();
    basePars = DefaultParFormat();
  }
  ClearAttr(basePars, kParStyle);
  // With list and level gone from the base, the style's own list settings survive the comparison
  // below, even where the base has the same ones.
  ClearAttr(basePars, kParList);
  ClearAttr(basePars, kParListLevel);
  TFontFormat own = style.charFormat;
  TParFormat ownPars = style.parFormat;
  RemoveEqualCharAttrs(own, baseChars);
  RemoveEqualParAttrs(ownPars, basePars);
  ClearAttr(ownPars, kParStyle);
  StarWord("stloverrides");
  CharDefined(own);
  ParDiff(ownPars, AllUndefinedParFormat());
  CloseGroup();
  Blank();
  std::u16string name = style.name;
  if (style.HasLowerCaseName()) {
    for (char16_t& c : name) {
      if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
    }
  }
  Text(name);
  Put(';');
  CloseGroup();
}

void TRtfWriter::WriteNoteStyles() {
  char text[64];
  std::snprintf(text, sizeof text, "{\\*\\cs%d\\additive Default Paragraph Font;}",
                defaultFontStyle_);
  RawText(text, false);
  const std::pair<int, const TFontFormat*> notes[] = {{footnoteRefStyle_, &doc_.FootnoteRefFormat},
                                                      {endnoteRefStyle_, &doc_.EndnoteRefFormat}};
  const std::u16string_view names[] = {u"Footnote Reference", u"Endnote Reference"};
  for (int i = 0; i < 2; ++i) {
    // The group is left open, so the format words and the name can follow. Both reference styles
    // are based on the default character style written just before.
    std::snprintf(text, sizeof text, "{\\*\\cs%d\\additive\\sbasedon%d", notes[i].first,
                  defaultFontStyle_);
    RawText(text, true);
    CharDefined(*notes[i].second);
    Blank();
    Text(names[i]);
    Put(';');
    CloseGroup();
  }
}

void TRtfWriter::WriteListTables() {
  if (doc_.ListDefs.empty()) return;
  listTableMode_ = true;
  StarWord("listtable");
  // Gathers each picture bullet once, in order of first use. WriteList repeats the same walk to
  // turn a bullet into its \levelpicture position, so the two loops must keep the same order and
  // conditions.
  std::vector<const TShape*> pictures;
  for (const auto& list : doc_.ListDefs) {
    if (list->writtenMark != 1) continue;
    for (int k = 0; k < list->UsedLevelCount(); ++k) {
      const TShape* bullet = list->Level(k).pictureBullet;
      if (bullet && std::find(pictures.begin(), pictures.end(), bullet) == pictures.end())
        pictures.push_back(bullet);
    }
  }
  if (!pictures.empty()) {
    const bool native = nativePictures_;
    // Bullet pictures are written with the native setting on, whatever the document uses. The
    // former value comes back afterwards for pictures in the text.
    nativePictures_ = true;
    StarWord("listpicture");
    for (const TShape* picture : pictures) {
      StarWord("shppict");
      WritePicture(*picture, true);
      CloseGroup();
    }
    CloseGroup();
    nativePictures_ = native;
  }
  for (const auto& list : doc_.ListDefs) {
    if (list->writtenMark == 1) WriteList(*list);
  }
  // The first brace closes the list table, and the rest opens the starred override group that the
  // next word names.
  RawText("}{\\*", false);
  Word("listoverridetable");
  for (const auto& list : doc_.ListDefs) {
    if (list->writtenMark != 1) continue;
    GroupWord("listoverride");
    WordInt("listid", kListIdBase + list->listNumber);
    // The override changes nothing in the list; it exists because paragraphs refer to \ls numbers
    // and not to list ids.
    WordInt("listoverridecount", 0);
    WordInt("ls", list->listNumber);
    CloseGroup();
  }
  CloseGroup();
  listTableMode_ = false;
}

void TRtfWriter::WriteList(const TAutoList& list) {
  GroupWord("list");
  if (list.IsSingleLevel()) Word("listsimple");
  // The picture bullets' positions in the list picture, in the order collected.
  std::vector<const TShape*> pictures;
  for (const auto& other : doc_.ListDefs) {
    if (other->writtenMark != 1) continue;
    for (int k = 0; k < other->UsedLevelCount(); ++k) {
      const TShape* bullet = other->Level(k).pictureBullet;
      if (bullet && std::find(pictures.begin(), pictures.end(), bullet) == pictures.end())
        pictures.push_back(bullet);
    }
  }
  for (int k = 0; k < list.UsedLevelCount(); ++k) {
    const TListLevel& level = list.Level(k);
    GroupWord("listlevel");
    WordInt("levelstartat", level.startValue);
    WordInt("levelnfc", level.numberingStyle);
    if (level.pictureBullet) {
      const auto at = std::find(pictures.begin(), pictures.end(), level.pictureBullet);
      // The result is a position from 0 among the distinct pictures, matching the order in which
      // WriteListTables wrote them.
      WordInt("levelpicture", at - pictures.begin());
    }
    WordInt("leveljc", level.numberAlignment);
    WriteListLevel(level);
    CloseGroup();
  }
  WordInt("listid", kListIdBase + list.listNumber);
  CloseGroup();
}

void TRtfWriter::WriteListLevel(const TListLevel& level) {
  const bool compact = compact_;
  compact_ = false;
  GroupWord("leveltext");
  Blank();
  // The text starts with its length in characters, limited to what one byte can hold. Units below
  // kListLevelCount stand for the number of that level: 0, dot, 1, dot is written as
  // \'04\'00.\'01. and a closing semicolon.
  HexByte(static_cast<std::uint8_t>(std::min<std::size_t>(level.levelText.size(), 255)));
  for (const char16_t c : level.levelText) {
    if (c < kListLevelCount) {
      HexByte(static_cast<std::uint8_t>(c));
    } else {
      Text(std::u16string_view(&c, 1));
    }
  }
  Put(';');
  CloseGroup();
  GroupWord("levelnumbers");
  Blank();
  for (const char position : ListLevelNumberPositions(level.levelText))
    HexByte(static_cast<std::uint8_t>(position));
  Put(';');
  CloseGroup();
  compact_ = compact;
  WordInt("levelfollow", level.followChar);
  if (level.noRestart) WordInt("levelnorestart", 1);
  if (level.legal) WordInt("levellegal", 1);
  // Every attribute the level defines, so that reading gives the level back.
  CharDefined(level.charFormat);
  ParDiff(level.parFormat, AllUndefinedParFormat());
}

// ---- Information group and document properties -----------------------------------------------

void TRtfWriter::WriteDate(TRtfKw word, double value) {
  // A value of 0 means that the date is not set, and the whole group is left out.
  if (value == 0) return;
  std::array<std::int32_t, 6> parts;
  DateParts(value, parts);
  GroupWord(word);
  WordInt("yr", parts[0]);
  WordInt("mo", parts[1]);
  WordInt("dy", parts[2]);
  WordInt("hr", parts[3]);
  WordInt("min", parts[4]);
  WordInt("sec", parts[5]);
  CloseGroup();
}

void TRtfWriter::WriteInfoGroup() {
  StarWord("generator");
  Blank();
  RawText(kGenerator, false);
  CloseGroup();
  GroupWord("info");
  const TDocProps& props = doc_.Props;
  const bool safeCopy = options_.purpose == kSaveSafeCopy;
  if (safeCopy) {
    StarText("autosavedorigname", options_.ownFileName);
    StarWord("autosavedorigfmt");
    Blank();
    Text8(FormatShortName(doc_.Format));
    CloseGroup();
  }
  // The last author falls back to the author, so a document that nobody else has edited still
  // names an operator.
  const std::u16string& operatorName = props.LastAuthor.empty() ? props.Author : props.LastAuthor;
  if (!operatorName.empty()) DisplayedText("operator", operatorName, true);
  WriteDate("creatim", props.Created);
  // A revision time equal to the creation time is left out, as it would add nothing.
  if (props.Revised != props.Created) WriteDate("revtim", props.Revised);
  WriteDate("printim", props.Printed);
  if (!props.Title.empty()) DisplayedText("title", props.Title, true);
  if (!props.Subject.empty()) DisplayedText("subject", props.Subject, true);
  if (!props.Author.empty()) DisplayedText("author", props.Author, true);
  // Plain destinations like the others: a reader that skips starred groups
  // it does not know would lose them.
  if (!props.Manager.empty()) DisplayedText("manager", props.Manager, true);
  if (!props.Company.empty()) DisplayedText("company", props.Company, true);
  if (!props.Category.empty()) DisplayedText("category", props.Category, true);
  if (!props.Keywords.empty()) DisplayedText("keywords", props.Keywords, true);
  if (!props.Comments.empty()) DisplayedText("doccomm", props.Comments, true);
  if (props.CharsWithSpaces > 0) IntGroup("nofcharsws", props.CharsWithSpaces);
  if (props.Chars > 0) IntGroup("nofchars", props.Chars);
  if (props.Words > 0) IntGroup("nofwords", props.Words);
  if (props.Pages > 0) IntGroup("nofpages", props.Pages);
  if (!doc_.Flag(kFlagSelectionCopy)) IntGroup("version", props.Revision);
  if (safeCopy && doc_.Flag(kFlagIsClippyBank)) Word("clippybank");
  if (SavesCaret()) {
    const TDocPos caret = MainTextCaret(doc_);
    // Zero is not written, so a missing word means paragraph 0 or offset 0.
    if (caret.paragraph > 0) WordInt("dskparnr", caret.paragraph);
    if (caret.offset > 0) WordInt("dskcharnr", caret.offset);
  }
  if (SaveRecordsWritingTarget(doc_, options_)) {
    WordInt("wrttargtype", doc_.WritingTargetKind);
    WordInt("wrttarg", doc_.WritingTarget);
    WordInt("wrttargrelto", doc_.WritingTargetRelativeTo);
  }
  // A selection written on its own says what it held of a table, which
  // decides how it is pasted into another table.
  if (options_.flags & kSaveSelection) WordInt("tblseltype", doc_.TableSelectionKind);
  CloseGroup();
}

void TRtfWriter::NoteNumbering(std::int32_t style, const std::array<TRtfKw, 6>& words) {
  // Styles 0 to 4 are positions in the table, and style 9 takes the sixth. Other styles write no
  // word, which leaves the reader with its default numbering.
  if (style >= 0 && style <= 4) Word(words[static_cast<std::size_t>(style)]);
  if (style == 9) Word(words[5]);
}

void TRtfWriter::WriteDocumentProperties() {
  if (doc_.SavedView.zoom != 100) WordInt("viewscale", doc_.SavedView.zoom);
  // Translates the saved zoom fit, 1 to 4, into \viewzk numbers: 1 becomes 2, 2 becomes 3, and
  // both 3 and 4 become 1. Position 0 is a filler that the range test below keeps out.
  static constexpr int kZoomFitWords[] = {0, 2, 3, 1, 1};
  if (doc_.SavedView.zoomFit >= 1 && doc_.SavedView.zoomFit <= 4) WordInt("viewzk", kZoomFitWords[doc_.SavedView.zoomFit]);
  if (doc_.DefaultTabWidth != kDefaultTabWidth) WordInt("deftab", doc_.DefaultTabWidth);
  Word("htmautsp");
  Word("useltbaln");
  Word("alntblind");
  // The document-wide note words come from the first section. WriteSectionProperties later repeats
  // the settings per section with the section forms of the words.
  const TSection& first = *doc_.Sections.front();
  const TNoteOptions& footnotes = first.footnoteOptions;
  if (footnotes.position == kNotesBottomOfPage) Word("ftnbj");
  if (footnotes.position == kNotesBeneathText) Word("ftntj");
  NoteNumbering(footnotes.numberingStyle, kFootnoteNumbering);
  if (footnotes.startNumber != 1) WordInt("ftnstart", footnotes.startNumber);
  if (footnotes.restart == kNotesRestartEachSection) Word("ftnrestart");
  if (footnotes.restart == kNotesRestartEachPage) Word("ftnrstpg");
  const THyphenationSettings& hyphenation = doc_.Hyphenation;
  if (hyphenation.AutoHyphenate) WordInt("hyphauto", 1);
  if (!hyphenation.HyphenateCaps) WordInt("hyphcaps", 0);
  if (hyphenation.HyphenationZone != kDefaultHyphenationZone)
    WordInt("hyphhotz", hyphenation.HyphenationZone);
  if (hyphenation.MaxConsecutiveHyphens != 0)
    WordInt("hyphconsec", hyphenation.MaxConsecutiveHyphens);
  const TNoteOptions& endnotes = first.endnoteOptions;
  if (endnotes.position == kNotesEndOfSection) Word("aendnotes");
  if (endnotes.position == kNotesEndOfDocument) Word("aenddoc");
  NoteNumbering(endnotes.numberingStyle, kEndnoteNumbering);
  if (endnotes.startNumber != 1) WordInt("aftnstart", endnotes.startNumber);
  if (endnotes.restart == kNotesRestartEachSection) Word("aftnrestart");
}

// ---- Body -----------------------------------------------------------------------------------

void TRtfWriter::Reset() {
  // Puts reader and writer into the same known state. The font and size are spelled out after
  // \plain, and the records below must name exactly what was written, since later formatting is
  // written as a difference from them.
  Word("pard");
  Word("plain");
  int set = kRtfWesternSet;
  const int number = FontNumber(defaultFont_, -1, &set);
  WordInt("f", number);
  WordInt("fs", defaultChars_[kCharSize]);
  curSet_ = set;
  cur_ = defaultChars_;
  curPar_ = templatePar_;
}

void TRtfWriter::WriteNoteSeparators() {
  const bool notes = ctx_.HasFootnotes || ctx_.HasEndnotes;
  // Nothing is written if the document has no notes and both separator bits are set. With notes,
  // or with a bit cleared, all four groups go out.
  if (!notes && (doc_.NoteSeparators & 3) == 3) return;
  struct TSeparator {
    TRtfKw word;
    TRtfKw mark;
    int flag;
  };
  const TSeparator separators[] = {{"ftnsep", "chftnsep", 1},
                                   {"ftnsepc", "chftnsepc", 1},
                                   {"aftnsep", "chftnsep", 2},
                                   {"aftnsepc", "chftnsepc", 2}};
  for (const TSeparator& separator : separators) {
    StarWord(separator.word);
    Word("pard");
    Word("plain");
    // Bit 1 covers the footnote separators and bit 2 the endnote ones. With the bit clear, the
    // group holds an empty paragraph, which says that there is no separator line.
    if (doc_.NoteSeparators & separator.flag) Word(separator.mark);
    ParagraphEnd();
    CloseGroup();
  }
}

void TRtfWriter::WriteBody() {
  const TDocRange& range = options_.range;
  const std::int32_t mainEnd = doc_.StoryLen[kStoryMain];
  const bool startsInMain = range.start.paragraph < mainEnd;
  if (!(options_.flags & kSaveNoDocumentGroups)) {
    firstSection_ = SectionOfPar(range.start.paragraph);
    // The section's properties go out only if the range reaches the section's end, so a piece cut
    // from its middle does not bring along its page set-up. Selection copies leave them out here
    // as well.
    if (startsInMain && firstSection_ && !doc_.Flag(kFlagSelectionCopy) &&
        SectionEndsInRange(*firstSection_)) {
      WriteSectionProperties(*firstSection_);
    }
    WordInt("fet", ctx_.HasEndnotes ? 1 : 0);
    WriteNoteSeparators();
  }
  // Set even when the document groups are skipped, because WriteSectionProperties compares later
  // sections with this one.
  if (!firstSection_) firstSection_ = SectionOfPar(range.start.paragraph);
  Reset();

  const std::int32_t first = range.start.paragraph;
  const std::int32_t last = std::min(range.end.paragraph, doc_.ParCount() - 1);
  for (std::int32_t p = first; p <= last; ++p) {
    // Only the outer paragraphs are cut, and an end of -1 means up to the paragraph's end. A range
    // from paragraph 3, offset 5, to paragraph 6, offset 2, gives 5 to the end, twice 0 to the
    // end, and 0 to 2.
    const std::int32_t start = p == first ? range.start.offset : 0;
    const std::int32_t end = p == last ? range.end.offset : -1;
    WriteParagraph(p, start, end);
    if (p != first && p != last) {
      ++ctx_.ParsWritten;
      StepSaveProgress(ctx_);
    }
    if (pending_.size() >= kFlushSize) FlushPending();
  }
  // Fields still open at the end of the range are closed from the innermost outwards, so that
  // their groups nest properly.
  for (auto object = open_.rbegin(); object != open_.rend();) {
    const TField* field = *object;
    ++object;
    CloseRangeObject(*field);
  }
  open_.clear();
  // If the range stops before the end of its last paragraph, the paragraph's own mark was not part
  // of it, so a file gets one here. A memory target is left without it.
  if (options_.target == kTargetFile && last >= 0 && range.end.offset < doc_.Par(last).length) {
    Word("par");
  }
}

// ---- Sections ---------------------------------------------------------------------------------

void TRtfWriter::WriteSectionProperties(const TSection& section) {
  const TPageParams& page = section.pageSetup;
  // The first section written uses the document-wide page words and is measured against the
  // default set-up. Later ones use the section words and are measured against the first: margins
  // of 1800 and then 1440 give \marglsxn1440, equal margins give nothing.
  const bool first = &section == firstSection_;
  TPageParams reference;
  if (first) {
    SetDefaultPageSetup(reference);
  } else {
    reference = firstSection_ ? firstSection_->pageSetup : section.pageSetup;
  }
  auto pageValue = [&](TRtfKw firstWord, TRtfKw laterWord, std::int32_t value,
                       std::int32_t referenceValue) {
    if (value == referenceValue) return;
    if (first) {
      WordInt(firstWord, value);
    } else {
      WordInt(laterWord, value);
    }
  };
  pageValue("paperw", "pgwsxn", page.pageWidth, reference.pageWidth);
  pageValue("paperh", "pghsxn", page.pageHeight, reference.pageHeight);
  pageValue("margl", "marglsxn", page.leftMargin, reference.leftMargin);
  pageValue("margr", "margrsxn", page.rightMargin, reference.rightMargin);
  pageValue("margt", "margtsxn", page.topMargin, reference.topMargin);
  pageValue("margb", "margbsxn", page.bottomMargin, reference.bottomMargin);
  if (first && page.mirrorMargins > 0) Word("margmirror");
  if (first && page.facingPages > 0) Word("facingp");
  if (page.landscape > 0) Word("lndscpsxn");
  if (page.headerDistance != kDefaultHeaderDistance) WordInt("headery", page.headerDistance);
  if (page.footerDistance != kDefaultHeaderDistance) WordInt("footery", page.footerDistance);
  if (page.titlePage > 0) Word("titlepg");
  if (page.suppressEndnotes <= 0) Word("endnhere");

  // Values outside the range are drawn to its ends, so a negative one writes decimal numbers and
  // one above 4 writes upper-case roman.
  const int pageFormat = std::clamp<int>(section.pageNumberFormat, 0, 4);
  switch (pageFormat) {
    case 0:
      Word("pgndec");
      break;
    case 1:
      Word("pgnlcltr");
      break;
    case 2:
      Word("pgnucltr");
      break;
    case 3:
      Word("pgnlcrm");
      break;
    default:
      Word("pgnucrm");
      break;
  }
  if (section.pageNumberStart == kContinuePageNumbers) {
    Word("pgncont");
  } else {
    Word("pgnrestart");
    WordInt("pgnstarts", section.pageNumberStart);
  }

  const TSectFormat& columns = section.format;
  if (columns.columnCount != 1) WordInt("cols", columns.columnCount);
  if (columns.gap != kDefaultColumnGap) WordInt("colsx", columns.gap);
  if (!columns.equalColumns) {
    // The loop is held to the size of the column array. Column numbers in the file start at 1, and
    // the last column's spacing is written only if it is not 0.
    const int count = std::clamp(columns.columnCount, 1, kMaxColumns);
    for (int c = 0; c < count; ++c) {
      const TColumn& column = columns.columns[static_cast<std::size_t>(c)];
      WordInt("colno", c + 1);
      WordInt("colw", column.width);
      if (c + 1 < count || column.spaceAfter != 0) WordInt("colsr", column.spaceAfter);
    }
  }
  if (columns.separatorLine) Word("linebetcol");

  WriteHeadersFooters(section);

  const TNoteOptions& footnotes = section.footnoteOptions;
  if (footnotes.position == kNotesBottomOfPage) Word("sftnbj");
  if (footnotes.position == kNotesBeneathText) Word("sftntj");
  WordInt("sftnstart", footnotes.startNumber);
  if (footnotes.restart == kNotesContinuous) {
    Word("sftnrstcont");
  } else if (footnotes.restart == kNotesRestartEachSection) {
    Word("sftnrestart");
  } else {
    Word("sftnrstpg");
  }
  NoteNumbering(footnotes.numberingStyle, kSectionFootnoteNumbering);
  const TNoteOptions& endnotes = section.endnoteOptions;
  WordInt("saftnstart", endnotes.startNumber);
  if (endnotes.restart == kNotesRestartEachSection) {
    Word("saftnrestart");
  } else {
    Word("saftnrstcont");
  }
  NoteNumbering(endnotes.numberingStyle, kSectionEndnoteNumbering);

  if (page.lineNumberCountBy > 0) {
    WordInt("linemod", page.lineNumberCountBy);
    if (page.lineNumberDistance != 0) WordInt("linex", page.lineNumberDistance);
    if (page.lineNumberStart > 1) WordInt("linestarts", page.lineNumberStart);
    // The section's own encoding: 0 each page, 1 each section, 2 continuous.
    if (page.lineNumberRestart == 0) Word("lineppage");
    if (page.lineNumberRestart == 1) Word("linerestart");
    if (page.lineNumberRestart == 2) Word("linecont");
  }
  if (SectionEndsInRange(section)) Word("sectfullsaved");
}

void TRtfWriter::WriteHeadersFooters(const TSection& section) {
  if (!SectionEndsInRange(section)) return;
  if (doc_.EditedHeaderFooter && doc_.Flag(kFlagSelectionCopy)) return;
  auto slot = [&](int index) { return section.headersFooters[static_cast<std::size_t>(index)]; };
  struct THeaderStory {
    const TField* field;
    TRtfKw word;
  };
  std::vector<THeaderStory> stories;
  // The word depends on whether there is a story for even pages. A default header alone is
  // \header; with an even one beside it, the two become \headerr and \headerl.
  auto add = [&](int rightSlot, int leftSlot, TRtfKw single, TRtfKw right, TRtfKw left) {
    const TField* rightField = slot(rightSlot);
    const TField* leftField = slot(leftSlot);
    if (rightField) stories.push_back({rightField, leftField ? right : single});
    if (leftField) stories.push_back({leftField, left});
  };
  add(kDefaultHeader, kEvenHeader, "header", "headerr", "headerl");
  if (const TField* firstPage = slot(kFirstHeader)) stories.push_back({firstPage, "headerf"});
  add(kDefaultFooter, kEvenFooter, "footer", "footerr", "footerl");
  if (const TField* firstPage = slot(kFirstFooter)) stories.push_back({firstPage, "footerf"});
  // In the order of their text, so that reading puts them back in that order.
  auto start = [&](const TField* field) {
    const auto place = places_.find(field);
    // A story that was not located sorts to the front with -1, and WriteHeaderFooter then skips
    // it. The sort is stable, so equal places keep the order in which they were added.
    return place == places_.end() ? std::int32_t{-1} : place->second.start.paragraph;
  };
  std::stable_sort(stories.begin(), stories.end(),
                   [&](const THeaderStory& a, const THeaderStory& b) {
                     return start(a.field) < start(b.field);
                   });
  for (const THeaderStory& story : stories) WriteHeaderFooter(story.word, *story.field);
}

void TRtfWriter::WriteHeaderFooter(TRtfKw word, const TField& field) {
  if (places_.find(&field) == places_.end()) return;
  // A header may be written between body text, so the formatting record is saved round its group.
  // Reset inside the group gives the story a start that does not depend on the text before it.
  const TState saved = SaveState();
  GroupWord(word);
  Reset();
  WriteStoryParagraphs(field, false);
  CloseGroup();
  RestoreState(saved);
}

void TRtfWriter::WriteStoryParagraphs(const TField& field, bool dropLastMark) {
  const auto place = places_.find(&field);
  if (place == places_.end()) return;
  const std::int32_t first = place->second.start.paragraph;
  // A field whose end was not found, or lies before its start, still has its first paragraph
  // written.
  const std::int32_t last = std::max(place->second.end.paragraph, first);
  // Stories are written while another paragraph may be in progress, and WriteParagraph changes
  // these members. They are put back at the end so that the outer paragraph can go on.
  const std::int32_t previousPar = currentPar_;
  const bool previousAfterMark = afterMark_;
  const std::size_t openBefore = open_.size();
  for (std::int32_t p = first; p <= last && p < doc_.ParCount(); ++p) {
    const std::int32_t length = doc_.Par(p).length;
    const bool endsInMark = doc_.Par(p).LastChar() == kSpecialParMark;
    const bool dropMark = p == last && dropLastMark && endsInMark;
    trailingGap_ = dropMark;
    // A note ends with its group, so its last paragraph mark would read back as an extra empty
    // paragraph. A paragraph of length 12 that ends in the mark is written up to offset 11.
    WriteParagraph(p, 0, dropMark ? length - 1 : -1);
    trailingGap_ = false;
  }
  // What opened inside the story closes inside it, so that its group stays whole.
  while (open_.size() > openBefore) {
    const TField* opened = open_.back();
    open_.pop_back();
    CloseRangeObject(*opened);
  }
  currentPar_ = previousPar;
  afterMark_ = previousAfterMark;
}

void TRtfWriter::WriteNote(const TField& noteText) {
  const TState saved = SaveState();
  const TField* savedPending = pendingNote_;
  // The pending note is put aside while the note's own text is written, so that the text inside
  // starts without one, and is restored for the surrounding paragraph.
  pendingNote_ = nullptr;
  GroupWord("footnote");
  // Endnotes use the same group as footnotes, and this word alone tells them apart.
  if (noteText.noteKind == kEndnote) Word("ftnalt");
  Reset();
  WriteStoryParagraphs(noteText, true);
  CloseGroup();
  RestoreState(saved);
  pendingNote_ = savedPending;
}

}  // namespace qm
