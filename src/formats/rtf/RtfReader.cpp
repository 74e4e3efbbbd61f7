// The RTF reader: groups and their state, control words of the body
// (character, paragraph, section, table and document properties, special
// characters) and the conversion of text bytes.
#include "formats/rtf/RtfReader.h"

#include <algorithm>
#include <limits>
#include <new>

#include "core/text/CodePages.h"
#include "core/Errors.h"
#include "core/ProgramState.h"
#include "core/TabStops.h"
#include "core/Twips.h"
#include "document/AutoLists.h"
#include "document/ContentStream.h"
#include "document/Document.h"
#include "document/Fields.h"
#include "document/Paragraph.h"
#include "document/Sections.h"
#include "document/Shapes.h"
#include "formats/rtf/RtfReaderImpl.h"
#include "formats/rtf/RtfWordActions.h"
#include "platform/base/Limits.h"

namespace qm {
namespace {

// Text in this charset takes the Western code page, and its characters are brought down from the
// 0xF000 range to plain byte values.
constexpr std::int32_t kSymbolCharsetNumber = 2;
// The number given to the built-in font entry. That entry is kept outside the font table, so a
// lookup reaches it by failing to find a number, not by finding this one.
constexpr std::int32_t kBuiltinFontNumber = 0x7FFFFFFF;

bool IsHexDigit(std::uint8_t byte) { return HexDigitValue(byte) != 255; }

// Takes 64-bit input so that a product can be formed before it is limited: a parameter of
// 1000000000 times 5 does not fit 32 bits, but arrives here whole and is cut to the upper bound.
// Both bounds must themselves fit 32 bits.
std::int32_t Clamp(std::int64_t value, std::int64_t low, std::int64_t high) {
  return static_cast<std::int32_t>(std::clamp(value, low, high));
}

// A paragraph attribute, kept within what its width holds (never its
// undefined marker).
void SetParAttr(TParFormat& format, int attr, std::int64_t value) {
  // Without the limits a large value would wrap when stored: 40000 in a two-byte attribute would
  // become -25536, while here it becomes 32767. The lower bounds stop one short of each type's
  // minimum (-127, not -128), because the minimum is the marker to be avoided.
  switch (ParAttrWidth(attr)) {
    case 1:
      SetAttr(format, attr, Clamp(value, -127, 127));
      break;
    case 2:
      SetAttr(format, attr, Clamp(value, -32767, 32767));
      break;
    default:
      SetAttr(format, attr, Clamp(value, -0x7FFFFFFF, 0x7FFFFFFF));
      break;
  }
}

}  // namespace

// The reader works directly on the caller's context and document, so both must outlive it. What it
// reads is left there for the caller to collect.
TRtfReader::TRtfReader(TDocOpeningContext& context) : ctx_(context), doc_(context.document) {}

TRtfReader::~TRtfReader() = default;

// ---- Reading ------------------------------------------------------------------------

TFormatResult TRtfReader::Read() {
  // Sets up the defaults, reads the source as one outermost group and turns failures into a
  // result. Callers test the result instead of catching; what was read before a failure stays in
  // the document.
  TFormatResult result;
  try {
    InitRtfKeywordIndex();
    // This format has 42 bytes ahead of the first group. The return value is not needed: if the
    // source is shorter, the test for the end of the source below leaves the document without
    // text.
    if (ctx_.options.format == kFormatCOD) SkipBytes(42);
    ctx_.listDefsRead.push_back(NewAutoList());
    section_ = doc_.Sections.back().get();
    // Endnotes start out suppressed in the first section; the word "endnhere" clears the mark.
    doc_.Sections.front()->pageSetup.suppressEndnotes = 1;
    charFormat_ = ctx_.defaultCharFormat;
    // The language that "plain" goes back to. It holds until "deflang" replaces it.
    docLanguage_ = ctx_.options.rtfTakesProgramLanguage ? DefaultCharFormat()[kCharLanguage] : 1033;
    // A row definition exists from the start, because the row and cell words write through rowDef_
    // without testing it and a file may use them before its first "trowd".
    rowDef_ = std::make_unique<TTableRow>();
    rowDef_->format.shading = kNoShading;
    for (TBorder& border : rowDef_->format.tableBorders) border.color = kAutoColor;
    TDocOpeningContext::ResetCellRecord(cellDef_);
    InitBorderSet(ctx_.borderSet);
    defaultFont_.number = kBuiltinFontNumber;
    // The font of the default character format is used if there is one; only a zero there leads to
    // looking up or adding Times New Roman. The name below is set in both cases.
    defaultFont_.font = charFormat_[kCharFont] != 0 ? charFormat_[kCharFont]
                                                    : FindOrAddFont(u"Times New Roman").ref;
    defaultFont_.name = u"Times New Roman";
    defaultFont_.charset = kDefaultCharset;

    Refill();
    // No state is pushed for the outermost group, as there is no surrounding text whose formatting
    // would have to come back after it.
    if (!Ended()) ReadRtfGroup(false);
    ctx_.CloseOpenFields();
    // SetPageParam stores page sizes and margins as the file gives them, so they go through a
    // range check here. It has to wait until the end, since later words can still change the first
    // section's setup.
    for (const auto& section : doc_.Sections) ClampPageSetup(section->pageSetup);
  } catch (const EAbort&) {
    // An abort, a format failure, memory that runs out and a string or vector grown past its limit
    // all end as a result. Exceptions of other types pass on to the caller.
    result = CurrentFailure(ctx_.SourcePosition());
  } catch (const EFormatFailure&) {
    result = CurrentFailure(ctx_.SourcePosition());
  } catch (const std::bad_alloc&) {
    result = CurrentFailure(ctx_.SourcePosition());
  } catch (const std::length_error&) {
    result = CurrentFailure(ctx_.SourcePosition());
  }
  // Releases the working data after success and failure alike. The row and cell words need
  // rowDef_, so a reader cannot dispatch them again without a new setup.
  rowDef_.reset();
  pictureData_.clear();
  pictureData2_.clear();
  fonts_.clear();
  colors_.clear();
  return result;
}

TFormatResult ReadRTF(TDocOpeningContext& context) {
  TRtfReader reader(context);
  return reader.Read();
}

// ---- Source ---------------------------------------------------------------------------

namespace {

bool ScannedWordIs(const TRtfWord& scanned, std::string_view word) {
  // The lengths are compared first, so the character comparison stays within the scanned letters
  // and a longer word such as "nestcells" does not match "nestcell".
  return static_cast<std::size_t>(scanned.letters) == word.size() &&
         std::equal(word.begin(), word.end(), scanned.text);
}

}  // namespace

// The document model holds one level of tables, so a table nested in a cell
// is read into that cell: each of its cells ends a paragraph, and the text
// the writer adds for readers without nested tables ("nonesttables", which
// repeats those ends) is skipped like the pictures for readers without
// shapes.
int TRtfReader::KeywordIndex(const TRtfWord& scanned) {
  // The keyword table is asked first, and the two substitutes apply only to words it does not
  // hold. If "nestcell" were added to the table, the mapping to "par" below would no longer be
  // reached. A negative result marks an unknown word, which dispatching ignores.
  const int index = FindRtfKeyword(scanned);
  if (index >= 0) return index;
  if (ScannedWordIs(scanned, "nestcell")) return RtfKw("par");
  if (ScannedWordIs(scanned, "nonesttables")) return RtfKw("nonshppict");
  return -1;
}

// Expects the position on the backslash and leaves it behind the word as the scanner measured it:
// one byte for the backslash plus scanned.end. It has no effect on formatting; the caller decides
// whether the word is dispatched.
TRtfReader::TWord TRtfReader::ReadWord() {
  TRtfWord scanned;
  ScanRtfControlWord(Buf() + Pos() + 1, scanned);
  TWord word;
  word.index = KeywordIndex(scanned);
  word.hasParam = RtfParamLength(scanned) > 0;
  word.param = RtfParamValue(scanned);
  // "itap" has no keyword index, so dispatching would drop it. Its value is taken here, while the
  // letters are still at hand. CellWord uses it to tell inner cells from outer ones, and Pard sets
  // it back to 1.
  if (word.index < 0 && ScannedWordIs(scanned, "itap")) paragraphNesting_ = word.param;
  Pos() += 1 + static_cast<std::size_t>(scanned.end);
  return word;
}

// Passes over bytes that may reach beyond the data in memory. With 10000 to skip and 4000
// available, it takes the 4000, reads the next block and goes on with 6000. A count of zero or
// less succeeds at once; false means the source ended first.
bool TRtfReader::SkipBytes(std::int64_t count) {
  while (count > 0) {
    const std::size_t available = ctx_.Available();
    if (available == 0) {
      if (ctx_.endOfSource) return false;
      ctx_.ReadNextBlock();
      continue;
    }
    const auto take = static_cast<std::size_t>(
        std::min<std::int64_t>(count, static_cast<std::int64_t>(available)));
    Pos() += take;
    count -= static_cast<std::int64_t>(take);
  }
  return true;
}

// ---- Groups ---------------------------------------------------------------------------

void TRtfReader::ReadRtfGroup(bool push) {
  // Starts with the position on the opening brace and reads through the matching closing one. A
  // destination is handed over whole, other nested groups recurse, and the rest becomes text or
  // dispatched words. With push set, the formatting from before the group returns at its end.
  TDepthGuard guard(*this);
  bool pushed = false;
  // Inside the style sheet the words describe the style being read, elsewhere the running text.
  // The current paragraph is looked up at each call, because a word such as "par" replaces it in
  // the middle of a group.
  auto dispatchCurrent = [this](const TWord& word) {
    if ((flags_ & kInStylesheet) && styleRead_) {
      DispatchRtfWord(word, styleRead_->charFormat, styleRead_->parFormat);
    } else {
      DispatchRtfWord(word, charFormat_, ctx_.currentPar->format);
    }
  };

  // The first word decides what the group is. A destination is passed on with its brace still
  // unread, since the destination tests count their offsets from the brace.
  if (At(1) == '\\' && RtfControlCharClass(Buf() + Pos() + 1) != 0) {
    const int destination = IsRtfDestination();
    if (destination >= 0) {
      ReadRTFDestination(destination);
      return;
    }
    if (push) {
      // The state has to be saved before the first word is dispatched. In "{\b text}" the bold
      // would otherwise be part of the saved state and would go on after the closing brace.
      PushRtfGroupState();
      pushed = true;
    }
    ++Pos();
    dispatchCurrent(ReadWord());
  } else if (IsRtfIgnorableGroup(Buf() + Pos())) {
    // The index may be -1 here, when the star is not followed by a word the reader knows.
    ReadRTFDestination(StarredWordIndex());
    return;
  } else {
    ++Pos();
    if (push) {
      PushRtfGroupState();
      pushed = true;
    }
  }

  // Each round handles one token and begins with a refill. Pointers taken from Buf() are used
  // within one round and not carried over to the next.
  while (true) {
    Refill();
    // A source that ends before the closing brace counts as closing the group, so the saved state
    // is still popped below.
    if (Ended()) break;
    const std::uint8_t byte = At();
    if (byte == '}') {
      ++Pos();
      break;
    }
    // Skipping holds back characters only. Words and nested groups are still processed, because
    // one of them, "deleted0" or "plain" for example, may be what ends the skipping.
    const bool skip = (flags_ & kSkipText) != 0;
    switch (byte) {
      case '{':
        if (IsRtfIgnorableGroup(Buf() + Pos())) {
          ReadRTFDestination(StarredWordIndex());
        } else {
          ReadRtfGroup(true);
        }
        break;
      case '\\': {
        const std::uint8_t next = At(1);
        if (RtfControlCharClass(Buf() + Pos()) != 0) {
          dispatchCurrent(ReadWord());
          break;
        }
        switch (next) {
          case '\r':
          case '\n':
            // A backslash before a line break means the same as "par". No test for skipped text is
            // needed here, as the handler of "par" makes it.
            Pos() += 2;
            dispatchCurrent(TWord{RtfKw("par"), 0, false});
            break;
          case '\'':
            AppendHexRun();
            break;
          case '-':
          case '_':
          case '~':
            Pos() += 2;
            if (!skip) {
              ctx_.AppendSpecial(next == '-'   ? kSpecialOptionalHyphen
                                 : next == '_' ? kSpecialNoBreakHyphen
                                               : kSpecialNoBreakSpace);
            }
            break;
          case '\\':
          case '{':
          case '}':
            Pos() += 2;
            if (!skip) ctx_.AppendChar(next);
            break;
          default:
            // Other control symbols have no meaning here, and both of their bytes are dropped.
            Pos() += 2;
            break;
        }
        break;
      }
      case '\t':
        ++Pos();
        if (!skip) ctx_.AppendSpecial(kSpecialTab);
        break;
      // This byte is taken as a no-break space before decoding, whatever the code page.
      // CountRtfTextBytes stops in front of it so that it arrives here.
      case 0xA0:
        ++Pos();
        if (!skip) ctx_.AppendSpecial(kSpecialNoBreakSpace);
        break;
      default:
        if (byte < 0x20) {
          // Control bytes, including the plain line breaks that writers use to wrap the file, are
          // not text.
          ++Pos();
        } else {
          AppendTextRun();
        }
        break;
    }
  }
  if (pushed) PopRtfGroupState();
}

// Tells whether the group at the position opens with a destination word, and consumes nothing. It
// returns the keyword index or -1. When the group does not begin with a control word, ignorable is
// left as the caller set it.
int TRtfReader::IsRtfDestination(bool* ignorable) {
  std::size_t wordAt = 0;
  if (At(1) == '\\' && RtfControlCharClass(Buf() + Pos() + 1) != 0) {
    // The offset of the word's first letter: 2 in "{\word", 4 in "{\*\word".
    wordAt = 2;
  } else if (At(1) == '\\' && At(2) == '*' && At(3) == '\\' &&
             RtfControlCharClass(Buf() + Pos() + 3) != 0) {
    wordAt = 4;
  } else {
    return -1;
  }
  if (ignorable) *ignorable = wordAt == 4;
  TRtfWord scanned;
  ScanRtfControlWord(Buf() + Pos() + wordAt, scanned);
  const int index = KeywordIndex(scanned);
  return IsRtfDestinationWord(index) ? index : -1;
}

// Reads the word of a "{\*\word" group from the brace: the second backslash is at offset 3 and the
// letters begin at 4. The result is -1 if no word follows the star or the word is unknown.
int TRtfReader::StarredWordIndex() {
  if (At(3) != '\\' || RtfControlCharClass(Buf() + Pos() + 3) == 0) return -1;
  TRtfWord scanned;
  ScanRtfControlWord(Buf() + Pos() + 4, scanned);
  return KeywordIndex(scanned);
}

// Passes over a group from its opening brace to the matching one. The first brace raises the depth
// to 1 and its partner brings it back to 0. Words are read but not dispatched, so they do not
// change the formatting.
void TRtfReader::SkipRtfGroup() {
  int depth = 0;
  while (true) {
    Refill();
    if (Ended()) return;
    const std::uint8_t byte = At();
    if (byte == '\\') {
      if (RtfControlCharClass(Buf() + Pos()) != 0) {
        const TWord word = ReadWord();
        // Binary data may hold braces; pass over it whole.
        if (word.index == RtfKw("bin") && word.param > 0) {
          if (!SkipBytes(word.param)) return;
        }
      } else {
        // A control symbol is passed as a pair, so the braces in "\{" and "\}" do not count
        // towards the depth.
        Pos() += 2;
      }
      continue;
    }
    ++Pos();
    if (byte == '{') {
      ++depth;
    } else if (byte == '}' && --depth <= 0) {
      return;
    }
  }
}

void TRtfReader::PushRtfGroupState() {
  // The limit is tested before anything changes, so a refused group leaves the stack as it was.
  if (depth_ >= limits::kMaxRtfGroupDepth) throw ERtfInput("RTF groups nested too deeply");
  // Tabs and borders are collected apart from the paragraph format until they are flushed. They
  // must go into the format before it is saved, or the pop would bring back a format without them.
  // In the style sheet and in list levels they do not belong to the current paragraph, so they are
  // left alone.
  if (!(flags_ & kInStylesheet) && !readingListLevel_) FlushTabsAndBorders(ctx_.currentPar->format);
  stack_.push_back(TGroupState{charFormat_, charset_, ctx_.currentPar->format, fallbackCount_,
                               (flags_ & kSkipText) != 0});
  ++depth_;
}

// Brings back the state of the matching push. The paragraph may have changed in between: the
// format goes to the one that is current now, and paragraphs that ended inside the group keep
// theirs.
void TRtfReader::PopRtfGroupState() {
  Check(!stack_.empty(), "RTF group state popped without a push");
  const TGroupState saved = stack_.back();
  stack_.pop_back();
  --depth_;
  for (int slot = kCharSlotCount - 1; slot >= 0; --slot) {
    if (saved.charFormat[slot] == charFormat_[slot]) continue;
    // Each changed slot needs a tag in the content as well as the new value, since the text that
    // follows takes its formatting from the tags. After "{\b x}" in text that is not bold, a tag
    // that sets bold back to 0 is added here.
    ctx_.currentPar->AppendTag(slot, saved.charFormat[slot]);
    charFormat_[slot] = saved.charFormat[slot];
  }
  charset_ = saved.charset;
  ctx_.currentPar->format = saved.parFormat;
  fallbackCount_ = saved.fallbackCount;
  // Of the flags only the skipping mark belongs to a group. The others, such as the Mac character
  // set, stay as the group left them.
  flags_ = static_cast<std::uint16_t>(saved.skip ? flags_ | kSkipText : flags_ & ~kSkipText);
}

// Collects the text of a value into wide or narrow instead of the document, up to the stop
// character or the group's closing brace, which is left unread for the caller. With neither target
// the text is dropped. The former targets are saved because a field inside a field instruction can
// lead to a nested call.
void TRtfReader::ReadRtfText(std::u16string* wide, std::string* narrow, char16_t stop) {
  const std::uint16_t savedDestText = flags_ & kInDestText;
  std::u16string* const savedWide = textWide_;
  std::string* const savedNarrow = textNarrow_;
  flags_ |= kInDestText;
  textWide_ = wide;
  textNarrow_ = narrow;
  if (wide) wide->clear();
  if (narrow) narrow->clear();
  // The stop character stays at the end of the value. With ';' as the stop, reading "Arial;" ends
  // there and the caller finds the semicolon in the text. A stop of 0 means to read to the closing
  // brace.
  auto endsWithStop = [&] {
    if (stop == 0) return false;
    if (wide) return !wide->empty() && wide->back() == stop;
    return narrow && !narrow->empty() && static_cast<unsigned char>(narrow->back()) == stop;
  };

  int nesting = 0;
  while (true) {
    Refill();
    if (Ended()) break;
    const std::uint8_t byte = At();
    if (byte == '\\') {
      if (RtfControlCharClass(Buf() + Pos()) != 0) {
        const TWord word = ReadWord();
        if (word.index == RtfKw("u")) {
          // The character is read even while text is skipped, because this call also passes over
          // its fallback, which would otherwise turn up as text of its own.
          const char16_t character = ReadRtfUnicodeChar(word.param);
          if (!(flags_ & kSkipText)) AppendToText(character);
        } else if (word.index == RtfKw("tab") && (flags_ & kInFieldInst)) {
          AppendToText(u'\t');
        } else if ((flags_ & kInStylesheet) && styleRead_) {
          DispatchRtfWord(word, styleRead_->charFormat, styleRead_->parFormat);
        } else {
          DispatchRtfWord(word, charFormat_, ctx_.currentPar->format);
        }
        continue;
      }
      const std::uint8_t next = At(1);
      if (next == '\'') {
        // A run of escapes converts as one piece: a double-byte character
        // may be split over two of them.
        std::string bytes;
        while (ctx_.Available() >= 4 && At() == '\\' && At(1) == '\'' && IsHexDigit(At(2)) &&
               IsHexDigit(At(3))) {
          bytes.push_back(static_cast<char>(HexDigitValue(At(2)) << 4 | HexDigitValue(At(3))));
          Pos() += 4;
        }
        if (bytes.empty()) {
          // Without two hex digits behind it, just the backslash and the quote are dropped; what
          // follows is read as ordinary text.
          Pos() += 2;
        } else if (!(flags_ & kSkipText)) {
          AppendBytesToText(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        }
      } else {
        Pos() += 2;
        if ((next == '\\' || next == '{' || next == '}') && !(flags_ & kSkipText))
          AppendToText(next);
      }
      if (endsWithStop()) break;
      continue;
    }
    if (byte == '{') {
      if (IsRtfIgnorableGroup(Buf() + Pos())) {
        SkipRtfGroup();
        continue;
      }
      // A field nested in a field instruction is read as a field, while other destinations there
      // are passed over. Outside an instruction a destination group is entered like a plain one.
      if (flags_ & kInFieldInst) {
        const int destination = IsRtfDestination();
        if (destination == RtfKw("field")) {
          ReadRTFDestination(destination);
          continue;
        }
        if (destination >= 0) {
          SkipRtfGroup();
          continue;
        }
      }
      ++Pos();
      // A plain group inside the value is followed in this loop, not by recursion. Its state is
      // pushed so that formatting and skipped text end with it, and nesting counts the pops still
      // owed.
      PushRtfGroupState();
      ++nesting;
      continue;
    }
    if (byte == '}') {
      // This brace closes the value itself. It stays unread, so callers can tell the end of the
      // group from a stop character.
      if (nesting == 0) break;
      ++Pos();
      PopRtfGroupState();
      --nesting;
      continue;
    }
    if (byte < 0x20) {
      ++Pos();
      continue;
    }
    // Controls, backslashes and braces were handled above, so a count of zero can only come from a
    // 0xA0 byte. It is taken as a single byte; without that the position would not move and the
    // loop would not end.
    std::size_t count = CountRtfTextBytes(Buf() + Pos(), ctx_.Available());
    if (count == 0) count = 1;  // 0xA0
    if (!(flags_ & kSkipText)) AppendBytesToText(Buf() + Pos(), count);
    Pos() += count;
    if (endsWithStop()) break;
  }
  // A value that ends inside nested groups leaves their state pushed.
  while (nesting-- > 0) PopRtfGroupState();
  textWide_ = savedWide;
  textNarrow_ = savedNarrow;
  // Just the destination bit goes back to its former value. Other flags that words inside the
  // value changed are kept.
  flags_ = static_cast<std::uint16_t>((flags_ & ~kInDestText) | savedDestText);
}

// Reads a value to the end of its group and takes the closing brace too, unless the source ended
// first.
void TRtfReader::ReadDestinationText(std::u16string* wide, std::string* narrow) {
  ReadRtfText(wide, narrow);
  Refill();
  if (!Ended() && At() == '}') ++Pos();
}

// ---- Text -------------------------------------------------------------------------------

int TRtfReader::RtfTextCodePage() const {
  // Values of destinations use their own code page and ignore the charset of the current font.
  // Body text follows the font's charset, then the code page of the document if the charset names
  // none. Whatever is not supported falls back to Western, so the result can be decoded with.
  if (flags_ & kInDestText) {
    return IsSupportedCodePage(destCodePage_) ? destCodePage_ : kCodePageWestern;
  }
  if (charset_ == kSymbolCharsetNumber) return kCodePageWestern;
  int codePage = CodePageOfCharset(charset_);
  if (codePage == 0) codePage = ansiCodePage_;
  return IsSupportedCodePage(codePage) ? codePage : kCodePageWestern;
}

// Measures the bytes that can be decoded as one piece, stopping where the reading loops have
// something else to do. The result is 0 if the first byte already is such a place.
std::size_t TRtfReader::CountRtfTextBytes(const std::uint8_t* bytes, std::size_t length) {
  std::size_t count = 0;
  while (count < length) {
    const std::uint8_t byte = bytes[count];
    if (byte < 0x20 || byte == '\\' || byte == '{' || byte == '}' || byte == 0xA0) break;
    ++count;
  }
  return count;
}

void TRtfReader::AppendTextRun() {
  std::uint8_t* bytes = Buf() + Pos();
  const std::size_t available = ctx_.Available();
  // At least one byte is taken, so the reading loop moves on in any case.
  std::size_t count = std::max<std::size_t>(CountRtfTextBytes(bytes, available), 1);
  if (flags_ & kSkipText) {
    Pos() += count;
    return;
  }
  const int codePage = RtfTextCodePage();
  if (IsDoubleByteCodePage(codePage) && !(flags_ & kMacCharset)) {
    // Walks character by character to see whether the last byte is a lead byte without its
    // partner. With five bytes "A, lead, trail, B, lead" the index goes 1, 3, 4, 6 and passes the
    // count, so four bytes are decoded and the last one is left for the next round. A single byte
    // is not held back, or nothing would be consumed.
    std::size_t i = 0;
    while (i < count) i += IsLeadByte(codePage, bytes[i]) ? 2 : 1;
    // A lead byte at the end of the data waits for its second byte.
    if (i > count && count == available && !ctx_.endOfSource && count > 1) --count;
  }
  AppendDecodedBytes(bytes, count);
  Pos() += count;
}

// Converts a row of \'hh escapes in one go, so that two-byte characters spread over two escapes
// stay together. Each escape takes four source bytes, hence the factor of 4 throughout.
void TRtfReader::AppendHexRun() {
  std::uint8_t* run = Buf() + Pos();
  const std::size_t available = ctx_.Available();
  std::size_t count = 0;
  while (4 * (count + 1) <= available && run[4 * count] == '\\' && run[4 * count + 1] == '\'' &&
         IsHexDigit(run[4 * count + 2]) && IsHexDigit(run[4 * count + 3])) {
    ++count;
  }
  // No complete escape here: the backslash and the quote are dropped, and the rest is read as
  // text.
  if (count == 0) {
    Pos() += 2;
    return;
  }
  if (flags_ & kSkipText) {
    Pos() += 4 * count;
    return;
  }
  const int codePage = RtfTextCodePage();
  const bool doubleByte = IsDoubleByteCodePage(codePage) && !(flags_ & kMacCharset);
  // This overwrites the start of the run in the source buffer, so from here on the position has to
  // move past the overwritten escapes. The bytes are copied below because the piece may lose or
  // gain a byte.
  DecodeRtfHexRun(run, static_cast<int>(4 * count));
  std::size_t consumed = 4 * count;
  std::string bytes(reinterpret_cast<const char*>(run), count);
  if (doubleByte) {
    std::size_t i = 0;
    while (i < count) i += IsLeadByte(codePage, run[i]) ? 2 : 1;
    if (i > count) {
      // The last byte leads a two-byte character whose second byte follows.
      // Decoding wrote the bytes over the first escapes only, so the last
      // escape is still there to be read again after a refill.
      const std::size_t after = 4 * count;
      const std::uint8_t next = after < available ? run[after] : 0;
      const std::uint8_t escaped = after + 1 < available ? run[after + 1] : 0;
      // The last escape can be given back only if there are at least two. With two, the decoded
      // bytes fill offsets 0 and 1 and the last escape at 4 to 7 is intact; with one, its own
      // backslash has been overwritten.
      if (after == available && !ctx_.endOfSource && count > 1) {
        bytes.pop_back();
        consumed -= 4;
      } else if (next >= 0x20 && next != '\\' && next != '{' && next != '}' && after < available) {
        // A second byte in the printable range may stand in the file as a plain character: \'83
        // followed by A is the pair 0x83 0x41. One more source byte is used up.
        bytes.push_back(static_cast<char>(next));
        consumed += 1;
      } else if (next == '\\' && (escaped == '\\' || escaped == '{' || escaped == '}')) {
        // A second byte that happens to equal a backslash or a brace is written escaped, so two
        // source bytes give one byte of the character.
        bytes.push_back(static_cast<char>(escaped));
        consumed += 2;
      }
    }
  }
  Pos() += consumed;
  AppendDecodedBytes(reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size());
}

void TRtfReader::AppendDecodedBytes(std::uint8_t* bytes, std::size_t count) {
  if (count == 0) return;
  // The translation works in place and may change the source buffer. Callers therefore pass bytes
  // that they step over and do not read again.
  if (flags_ & kMacCharset) TranslateHighBytes(bytes, count);
  scratch_.clear();
  AppendDecoded(std::string_view(reinterpret_cast<const char*>(bytes), count), RtfTextCodePage(),
                scratch_);
  const bool symbolFont = charset_ == kSymbolCharsetNumber;
  std::size_t runStart = 0;
  for (std::size_t i = 0; i < scratch_.size(); ++i) {
    char16_t& c = scratch_[i];
    // Symbol characters may come from the 0xF000 range: 0xF0B7 becomes 0xB7. This is done before
    // the test below, so 0xF0A0 turns into 0xA0 and is treated as a special character.
    if (symbolFont && c >= 0xF020) c = static_cast<char16_t>(c - 0xF000);
    if (c >= 0x20 && c != 0xA0) continue;
    // The text is split at control characters and no-break spaces, which the document holds as
    // special characters. For "ab", 0xA0, "cd" the calls are text "ab", the special character, and
    // text "cd" after the loop. Two special characters in a row give an empty piece between them.
    ctx_.AppendText(std::u16string_view(scratch_).substr(runStart, i - runStart));
    ctx_.AppendSpecialChar(c);
    runStart = i + 1;
  }
  ctx_.AppendText(std::u16string_view(scratch_).substr(runStart));
}

// Puts a character that was given by a word, such as "emdash" or "u", where plain text would go:
// into the value being read, or into the document, with controls and no-break spaces as special
// characters.
void TRtfReader::AppendBodyChar(char16_t character) {
  if (flags_ & kInDestText) {
    AppendToText(character);
    return;
  }
  if (flags_ & kSkipText) return;
  if (character < 0x20 || character == 0xA0) {
    ctx_.AppendSpecialChar(character);
    return;
  }
  ctx_.AppendChar(character);
}

void TRtfReader::AppendToText(char16_t character) {
  if (textWide_) {
    textWide_->push_back(character);
  } else if (textNarrow_) {
    // An 8-bit value keeps the code unit's low byte, as the file gave it.
    textNarrow_->push_back(static_cast<char>(character & 0xFF));
  }
}

// A wide value is decoded here, on a copy because the translation changes bytes and the source is
// const. A narrow value keeps the file's bytes undecoded, so whoever reads it has to know their
// code page.
void TRtfReader::AppendBytesToText(const std::uint8_t* bytes, std::size_t count) {
  if (textWide_) {
    std::string copy(reinterpret_cast<const char*>(bytes), count);
    if (flags_ & kMacCharset)
      TranslateHighBytes(reinterpret_cast<std::uint8_t*>(copy.data()), count);
    AppendDecoded(copy, RtfTextCodePage(), *textWide_);
  } else if (textNarrow_) {
    textNarrow_->append(reinterpret_cast<const char*>(bytes), count);
  }
}

// Turns the parameter of "u" into a character and passes over the fallback text for older readers.
// RTF writes the number as a signed 16-bit value, so -3913 is 65536 - 3913 = 61623, which is
// 0xF0B7. The "uc" value says how many fallback characters follow.
char16_t TRtfReader::ReadRtfUnicodeChar(std::int32_t param) {
  const auto character = static_cast<char16_t>(static_cast<std::uint16_t>(param));
  std::int32_t remaining = fallbackCount_;
  while (remaining > 0) {
    Refill();
    if (Ended()) break;
    const std::uint8_t byte = At();
    if (byte == '}') break;  // the group ends; its brace is no fallback
    if (byte == '{') {
      // A whole group or a control word in the fallback is passed over without being counted or
      // carried out.
      SkipRtfGroup();
      continue;
    }
    if (byte == '\\') {
      if (RtfControlCharClass(Buf() + Pos()) != 0) {
        ReadWord();
        continue;
      }
      const std::uint8_t next = At(1);
      if (next == '\'' && IsHexDigit(At(2)) && IsHexDigit(At(3))) {
        Pos() += 4;
        --remaining;
        continue;
      }
      Pos() += 2;
      // Other control symbols count as two characters, or as one if the backslash stands before a
      // control byte. The rest may fall below zero, which ends the loop just as zero does.
      remaining -= next >= 0x20 ? 2 : 1;
      continue;
    }
    ++Pos();
    // Line breaks in the source are not characters and do not use up the count.
    if (byte >= 0x20) --remaining;
  }
  return character;
}

// ---- Control words ------------------------------------------------------------------------

void TRtfReader::DispatchRtfWord(const TWord& word, TFontFormat& charFormat,
                                 TParFormat& parFormat) {
  if (word.index < 0) return;
  // The table is indexed by keyword index, so its entries must stand in the same order as the
  // keywords. Simple words are carried out from their entry alone; kOther sends a word to the
  // handlers below.
  const rtf::TWordAction& action = rtf::kWordActions[static_cast<std::size_t>(word.index)];
  switch (action.action) {
    case rtf::kOther:
      // Each handler returns true if the word is one of its own, and the chain stops there.
      // Character, paragraph and list words write to the formats passed in, which may belong to a
      // style; the others work on the reader's own state.
      if (!DispatchCharWord(word, charFormat) && !DispatchParWord(word, parFormat) &&
          !DispatchSpecialWord(word) && !DispatchTableWord(word) && !DispatchBorderWord(word) &&
          !DispatchSectionWord(word) && !DispatchDocumentWord(word) &&
          !DispatchListWord(word, parFormat)) {
        DispatchShapeWord(word);
      }
      break;
    case rtf::kCharValue:
      SetCharSlot(charFormat, action.target, action.value);
      break;
    case rtf::kCharToggle:
      // Without a parameter the word switches the property on; "b0" switches it off.
      SetCharSlot(charFormat, action.target, word.ParamOr1() != 0 ? 1 : 0);
      break;
    case rtf::kParValue:
      SetAttr(parFormat, action.target, action.value);
      break;
    case rtf::kParParam:
      SetParAttr(parFormat, action.target, word.param);
      break;
    case rtf::kTabAlignment:
      // The kind and the leader of a tab come before its position, so they wait here until "tx"
      // builds the stop.
      ctx_.pendingTabAlignment = static_cast<std::uint8_t>(action.value);
      break;
    case rtf::kTabLeader:
      ctx_.pendingTabLeader = static_cast<std::uint8_t>(action.value);
      break;
    case rtf::kBorderStyle:
      FillBorder(kBorderStyle, action.value);
      break;
    case rtf::kPageParam:
      SetPageParam(action.target, word.param);
      break;
    case rtf::kNoteOption:
      SetNoteOption(action.target, action.value);
      break;
    case rtf::kPageNumberFormat:
      section_->pageNumberFormat = static_cast<std::int8_t>(action.value);
      break;
    case rtf::kLineRestart:
      section_->pageSetup.lineNumberRestart = static_cast<std::int8_t>(action.value);
      break;
    case rtf::kSectionBreak:
      // The kind of break that starts this section ends the one before it.
      if (doc_.Sections.size() >= 2) {
        doc_.Sections[doc_.Sections.size() - 2]->format.breakType = action.value;
      }
      break;
  }
  Refill();
}

// Stores the value unchecked, as Read puts the page setup in range at the end. A field not listed
// here lands in the footer distance, so a new field needs a case of its own.
void TRtfReader::SetPageParam(int field, std::int32_t value) {
  TPageParams& page = section_->pageSetup;
  switch (field) {
    case rtf::kPageWidth:
      page.pageWidth = value;
      break;
    case rtf::kPageHeight:
      page.pageHeight = value;
      break;
    case rtf::kLeftMargin:
      page.leftMargin = value;
      break;
    case rtf::kRightMargin:
      page.rightMargin = value;
      break;
    case rtf::kTopMargin:
      page.topMargin = value;
      break;
    case rtf::kBottomMargin:
      page.bottomMargin = value;
      break;
    case rtf::kHeaderDistance:
      page.headerDistance = value;
      break;
    default:
      page.footerDistance = value;
      break;
  }
}

void TRtfReader::SetNoteOption(int field, std::int32_t value) {
  // The endnote fields follow the footnote fields in the same order. Subtracting the first endnote
  // field maps them onto the footnote cases below, so the constants must keep that arrangement.
  const bool endnote = field >= rtf::kEndnotePosition;
  TNoteOptions& options = endnote ? section_->endnoteOptions : section_->footnoteOptions;
  switch (endnote ? field - rtf::kEndnotePosition : field) {
    case rtf::kFootnotePosition:
      options.position = value;
      break;
    case rtf::kFootnoteNumbering:
      options.numberingStyle = value;
      break;
    default:
      options.restart = static_cast<std::int8_t>(value);
      break;
  }
}

bool TRtfReader::IsCurrentParFormat(const TParFormat& format) const {
  // Compares addresses, not contents: the question is whether a word acts on the current paragraph
  // itself or on the format of a style or list level.
  return &format == &ctx_.currentPar->format;
}

// Changes one character property and, if the format is that of the running text, adds a tag to the
// paragraph. A value that is already set adds nothing, which keeps repeated words from filling the
// content with tags.
void TRtfReader::SetCharSlot(TFontFormat& format, int slot, std::int32_t value, bool checkTocRule) {
  if (format[slot] == value) return;
  if (checkTocRule && (flags_ & kInTocResult) && IsCurrentFormat(format)) {
    // A table of contents keeps its entries' formatting in the style.
    if (charStyleMapCount_ != ctx_.charStyles.Count()) {
      charStyleByNumber_.clear();
      for (int i = 0; i < ctx_.charStyles.Count(); ++i) {
        charStyleByNumber_[ctx_.charStyles[i].fileNumber] = i;
      }
      charStyleMapCount_ = ctx_.charStyles.Count();
    }
    const auto found = charStyleByNumber_.find(format[kCharStyle]);
    if (found != charStyleByNumber_.end()) {
      const TStyle& style = ctx_.charStyles[found->second];
      // The entry's style already gives this value, so it is not repeated as direct formatting.
      if (style.name == u"Hyperlink" && style.charFormat[slot] == value) return;
    }
  }
  format[slot] = value;
  if (IsCurrentFormat(format)) ctx_.currentPar->AppendTag(slot, value);
}

// True means that the word belongs here, even if its value was out of range and ignored. Returning
// false for a refused value would send the word on to the other handlers.
bool TRtfReader::DispatchCharWord(const TWord& word, TFontFormat& format) {
  const std::int32_t param = word.param;
  switch (word.index) {
    case RtfKw("f"): {
      const std::size_t at = RtfFontIndex(param);
      const TFontInfo& font = at < fonts_.size() ? fonts_[at] : DefaultFontEntry();
      SetCharSlot(format, kCharFont, font.font);
      // The charset goes with the font and decides how the following bytes are decoded. A font set
      // in a style does not affect the running text.
      if (IsCurrentFormat(format)) charset_ = font.charset;
      return true;
    }
    case RtfKw("fs"):
      // Sizes are in half points, so 2 to 2000 stands for 1 to 1000 points. Other values leave the
      // size as it was.
      if (param >= 2 && param <= 2000) SetCharSlot(format, kCharSize, param);
      return true;
    case RtfKw("striked"):
      SetCharSlot(format, kCharDoubleStrike, param != 0 ? 1 : 0);
      return true;
    case RtfKw("ulc"):
      SetCharSlot(format, kCharUnderlineColor, RtfColor(param));
      return true;
    case RtfKw("cs"):
      SetCharSlot(format, kCharStyle, param, false);
      return true;
    case RtfKw("cf"):
      SetCharSlot(format, kCharColor, RtfColor(param));
      return true;
    case RtfKw("highlight"):
      SetCharSlot(format, kCharHighlight, RtfColor(param));
      return true;
    case RtfKw("chcbpat"):
      // The background colour counts only as long as no shading or pattern colour is set, and it
      // is stored as a highlight. "chshdng" and "chcfpat" therefore matter only if they come
      // first.
      if (charShading_ == 0 && charPatternColor_ == kAutoColor) {
        SetCharSlot(format, kCharHighlight, RtfColor(param));
      }
      return true;
    case RtfKw("charscalex"):
      if (param >= 1 && param <= 600) SetCharSlot(format, kCharScale, param);
      return true;
    case RtfKw("expnd"):
      // The parameter is in quarter points and a point has 20 twips, hence the factor of 5:
      // "expnd4" gives 20 twips. It is widened first so that the product cannot overflow.
      SetCharSlot(format, kCharSpacing, Clamp(std::int64_t{param} * 5, -kMaxTwips, kMaxTwips));
      return true;
    case RtfKw("expndtw"):
      SetCharSlot(format, kCharSpacing, Clamp(param, -kMaxTwips, kMaxTwips));
      return true;
    case RtfKw("up"):
      // The file counts in half points, the slot in whole ones: "up6" gives 3 and "up5" gives 2.
      // "dn" below uses the same slot with a negative sign.
      SetCharSlot(format, kCharVerticalOffset, param / 2);
      return true;
    case RtfKw("dn"):
      SetCharSlot(format, kCharVerticalOffset, -(param / 2));
      return true;
    case RtfKw("kerning"):
      if (param == 0 || (param >= 2 && param <= 2000)) SetCharSlot(format, kCharKerning, param);
      return true;
    case RtfKw("lang"):
      SetCharSlot(format, kCharLanguage, TDocOpeningContext::LanguageFromNumber(param), false);
      return true;
    case RtfKw("deflang"):
      docLanguage_ = TDocOpeningContext::LanguageFromNumber(param);
      // The slot is set directly and not through SetCharSlot, so the running text gets a language
      // tag even if the value is the same as before.
      format[kCharLanguage] = docLanguage_;
      if (IsCurrentFormat(format)) ctx_.currentPar->AppendTag(kCharLanguage, docLanguage_);
      return true;
    case RtfKw("plain"):
      ResetCharFormatPlain(format);
      return true;
    case RtfKw("chshdng"):
      charShading_ = param;
      return true;
    case RtfKw("chcfpat"):
      charPatternColor_ = RtfColor(param);
      return true;
    default:
      return false;
  }
}

void TRtfReader::ResetCharFormatPlain(TFontFormat& format) {
  const TFontInfo& font = DefaultFontEntry();
  SetCharSlot(format, kCharFont, font.font, false);
  // Resets the run of slots from the size up to, but not including, the language. A slot added
  // inside that range is reset without further work; one added outside needs its own line here.
  for (int slot = kCharSize; slot < kCharLanguage; ++slot) {
    SetCharSlot(format, slot, ctx_.defaultCharFormat[slot], false);
  }
  SetCharSlot(format, kCharLanguage, docLanguage_, false);
  if (IsCurrentFormat(format)) {
    charset_ = font.charset;
    // Deleted text is a character property: plain formatting ends it.
    flags_ &= ~kSkipText;
  }
  charShading_ = 0;
  charPatternColor_ = kAutoColor;
}

bool TRtfReader::DispatchParWord(const TWord& word, TParFormat& format) {
  const std::int32_t param = word.param;
  auto& tabs = ctx_.tabs;
  switch (word.index) {
    case RtfKw("sl"):
      // 240 twips is one line of 12 points, and both 0 and 1000 are read as that. The multiple is
      // cleared here, so "slmult" takes effect only after "sl".
      SetParAttr(format, kParLineSpacing, param == 0 || param == 1000 ? 240 : param);
      SetAttr(format, kParLineSpacingMultiple, 0);
      return true;
    case RtfKw("slmult"): {
      const std::int32_t spacing = GetAttr(format, kParLineSpacing);
      // Negative spacing is an exact height, which cannot be a multiple of the line: after
      // "sl-240", "slmult1" leaves the multiple at 0.
      const bool exact = spacing != kUndefined && spacing < 0;
      SetParAttr(format, kParLineSpacingMultiple, exact ? 0 : (param != 0 ? 1 : 0));
      return true;
    }
    case RtfKw("hyphpar"):
      // The attribute has the opposite sense of the word: "hyphpar0" sets it to 1.
      SetAttr(format, kParNoHyphenation, word.ParamOr1() != 0 ? 0 : 1);
      return true;
    case RtfKw("sbauto"):
    case RtfKw("saauto"): {
      const int attr = word.index == RtfKw("sbauto") ? kParSpaceBefore : kParSpaceAfter;
      if (param == 1) {
        SetAttr(format, attr, kAutoSpacing);
      } else if (GetAttr(format, attr) == kAutoSpacing) {
        // Automatic spacing shares its attribute with the plain distance. Switching it off clears
        // the attribute only if it holds the automatic marker, so a distance set by another word
        // survives.
        SetAttr(format, attr, 0);
      }
      return true;
    }
    case RtfKw("contextualspace"):
      SetAttr(format, kParNoSpaceSameStyle, word.ParamOr1() != 0 ? 1 : 0);
      return true;
    case RtfKw("noline"):
      SetAttr(format, kParSuppressLineNumbers, word.ParamOr1() != 0 ? 1 : 0);
      return true;
    case RtfKw("s"):
      // In the style sheet the file's own number is kept; in the body it is turned into an index
      // of the style list, with 0 for an unknown number.
      SetParAttr(format, kParStyle, (flags_ & kInStylesheet) ? param : StyleIndexOfNumber(param));
      return true;
    case RtfKw("outlinelevel"):
      SetAttr(format, kParOutlineLevel, param < 0 || param > 9 ? 9 : param);
      return true;
    case RtfKw("ilvl"):
      SetAttr(format, kParListLevel, std::clamp(param, 0, 8));
      return true;
    case RtfKw("intbl"):
      // A structural mark of the paragraph itself, not a style or list property.
      if (IsCurrentParFormat(format) && TablesKept()) {
        SetAttr(format, kParTableLevel, 1);
        doc_.SetFlag(kFlagHoldsTables, true);
      }
      return true;
    case RtfKw("cbpat"): {
      const std::int32_t color = RtfColor(param);
      if (color != kAutoColor && parShading_ == 0 && parPatternColor_ == kAutoColor) {
        SetAttr(format, kParShading, color);
      }
      return true;
    }
    case RtfKw("shading"):
      parShading_ = param;
      return true;
    case RtfKw("cfpat"):
      parPatternColor_ = RtfColor(param);
      return true;
    case RtfKw("pard"):
      Pard(format);
      return true;
    case RtfKw("tx"):
      // A list tab is not stored as a stop, but it still uses up the pending alignment and leader.
      // Both hold for one stop, so the next "tx" begins with the defaults.
      if (ctx_.pendingTabAlignment != kTabList) {
        TabListAddStop(tabs, Clamp(param, 0, kMaxTwips), ctx_.pendingTabAlignment,
                       ctx_.pendingTabLeader);
      }
      ctx_.pendingTabAlignment = 0;
      ctx_.pendingTabLeader = 0;
      return true;
    case RtfKw("tb"):
      TabListAddStop(tabs, Clamp(param, 0, kMaxTwips), kTabBar, kLeaderNone);
      return true;
    default:
      return false;
  }
}

// Goes back to the default paragraph format and forgets tabs, borders, shading and drop cap values
// collected so far. Tabs and borders not yet flushed are lost on purpose, since they belong to the
// format that is being dropped.
void TRtfReader::Pard(TParFormat& format) {
  ctx_.tabs.clear();
  ctx_.pendingTabAlignment = 0;
  ctx_.pendingTabLeader = 0;
  InitBorderSet(ctx_.borderSet);
  flags_ &= ~kBordersChanged;
  bordersTouched_ = 0;
  // In a paragraph that already has content, the page break before it is taken over into the new
  // format. In an empty paragraph it is reset like the rest.
  const bool keepPageBreak = ctx_.currentPar->length > 0;
  const std::int32_t pageBreak = GetAttr(format, kParPageBreakBefore);
  format = ctx_.defaultParFormat;
  if (keepPageBreak) SetAttr(format, kParPageBreakBefore, pageBreak);
  SetAttr(format, kParWidowControl, ctx_.settings.widowControl ? 1 : 0);
  parShading_ = 0;
  parPatternColor_ = kAutoColor;
  dropCapKind_ = dropCapLines_ = dropCapDistance_ = 0;
  paragraphNesting_ = 1;
}

void TRtfReader::FlushTabsAndBorders(TParFormat& format) {
  if (!ctx_.tabs.empty()) {
    TTabTable table;
    const std::int32_t shared = GetAttr(format, kParTabTable);
    TTabManager& manager = SharedTabManager();
    // Tables are shared between paragraphs, so the stops are merged into a copy, and the result is
    // shared anew. Only an index above 0 and within the count names an existing table; otherwise
    // the copy starts empty.
    if (shared > 0 && shared < manager.Count()) table = manager.Table(shared);
    for (const TPackedTab stop : ctx_.tabs) {
      // A stop at the same position is removed first, so the new one replaces it and the table
      // does not hold two.
      TabListRemove(table, TabPosition(stop));
      TabListAdd(table, stop);
    }
    TabListSort(table);
    SetParAttr(format, kParTabTable, manager.Share(table));
    ctx_.tabs.clear();
  }
  if (flags_ & kBordersChanged) {
    const std::int32_t shared = GetAttr(format, kParBorderSet);
    TBorderSet set;
    if (shared > 0 && shared < BorderSetCount()) {
      set = BorderSetByIndex(shared);
    } else {
      InitBorderSet(set);
    }
    for (int side = 0; side < 5; ++side) {
      // Bit n stands for side n. Sides that no word selected keep the borders the paragraph
      // already had; copying the whole set would clear them.
      if (bordersTouched_ & (1 << side)) {
        set.borders[static_cast<std::size_t>(side)] =
            ctx_.borderSet.borders[static_cast<std::size_t>(side)];
      }
    }
    SetParAttr(format, kParBorderSet, InternBorderSet(set));
    InitBorderSet(ctx_.borderSet);
    flags_ &= ~kBordersChanged;
    bordersTouched_ = 0;
    // The borders are stored now. Without this, a later width or colour word would change the
    // emptied working set instead of nothing.
    if (borderTarget_ == TBorderTarget::kParagraph) borderTarget_ = TBorderTarget::kUnset;
  }
}

bool TRtfReader::DispatchSpecialWord(const TWord& word) {
  const bool inFieldInst = (flags_ & kInFieldInst) != 0;
  // Inside a destination the character goes into the value if it has a text form; 0 means that it
  // has none and is dropped there.
  auto special = [&](std::int32_t kind, char16_t asText) {
    if (flags_ & kInDestText) {
      if (asText) AppendToText(asText);
      return;
    }
    if (!(flags_ & kSkipText)) ctx_.AppendSpecial(kind);
  };
  // Page and column breaks have no place in notes, headers, other stories and table cells, so a
  // line break stands in for them there.
  auto breakWord = [&](std::int32_t kind) {
    if (inFieldInst || (flags_ & kInDestText)) return;
    const bool asLine = (ctx_.options.loadTarget & (kLoadIntoOtherStory | kLoadIntoHeaderFooter |
                                                    kLoadIntoNote | kLoadIntoTableCell)) ||
                        GetAttr(ctx_.currentPar->format, kParTableLevel) > 0;
    special(asLine ? kSpecialLineBreak : kind, 0);
  };
  switch (word.index) {
    case RtfKw("tab"):
      special(kSpecialTab, u'\t');
      return true;
    case RtfKw("line"):
      special(kSpecialLineBreak, 0);
      return true;
    case RtfKw("page"):
      breakWord(kSpecialPageBreak);
      return true;
    case RtfKw("column"):
      breakWord(kSpecialColumnBreak);
      return true;
    case RtfKw("chftn"):
      special(kSpecialNoteRefMark, 0);
      return true;
    case RtfKw("bullet"):
      AppendBodyChar(0x2022);
      return true;
    case RtfKw("emdash"):
      AppendBodyChar(0x2014);
      return true;
    case RtfKw("endash"):
      AppendBodyChar(0x2013);
      return true;
    case RtfKw("lquote"):
      AppendBodyChar(0x2018);
      return true;
    case RtfKw("rquote"):
      AppendBodyChar(0x2019);
      return true;
    case RtfKw("ldblquote"):
      AppendBodyChar(0x201C);
      return true;
    case RtfKw("rdblquote"):
      AppendBodyChar(0x201D);
      return true;
    case RtfKw("u"): {
      // The character is read before any test, because the fallback behind it has to be passed
      // over even when the character itself is dropped.
      char16_t character = ReadRtfUnicodeChar(word.param);
      if (flags_ & (kSkipText | kInDestText)) {
        if (!(flags_ & kSkipText)) AppendToText(character);
        return true;
      }
      if (charset_ == kSymbolCharsetNumber && character > 0xF000) {
        character = static_cast<char16_t>(character - 0xF000);
      }
      AppendBodyChar(character);
      return true;
    }
    case RtfKw("par"):
      if (!inFieldInst && !(flags_ & (kSkipText | kInDestText))) EndParagraphWord();
      return true;
    case RtfKw("cell"):
      if (!inFieldInst && !(flags_ & (kSkipText | kInDestText))) CellWord();
      return true;
    case RtfKw("row"):
      if (!inFieldInst && !(flags_ & (kSkipText | kInDestText)) && TablesKept()) RowWord();
      return true;
    case RtfKw("sect"):
      // Unlike the ends of paragraphs, cells and rows, a section end counts within skipped text
      // too.
      if (!inFieldInst && !(flags_ & kInDestText)) SectWord();
      return true;
    default:
      return false;
  }
}

// ---- Paragraph, cell, row and section ends ----------------------------------------------

bool TRtfReader::TablesKept() const {
  // "intbl", "cellx", "cell" and "row" all ask this, so a table is dropped consistently: its cells
  // become plain paragraphs, and the row ends do nothing.
  return !doc_.Flag(kFlagTablesNotKept) && !(ctx_.options.loadTarget & kLoadWithoutTables);
}

bool TRtfReader::InsertingIntoStoryOrCell() const {
  return (ctx_.options.loadTarget & (kLoadIntoOtherStory | kLoadIntoTableCell)) != 0;
}

void TRtfReader::CheckParagraphBudget() {
  if (++paragraphsMade_ > limits::kMaxReadParagraphs) throw ERtfTooLarge("too many paragraphs");
}

// Starts the next paragraph with the format and character properties in force. The caller has
// already put the mark that ends the old one into its content.
void TRtfReader::NewParagraph() {
  // After a drop cap the text goes on in the same paragraph, so this one call makes no new
  // paragraph and just takes the mark back.
  if (flags_ & kDropCapJoined) {
    flags_ &= ~kDropCapJoined;
    return;
  }
  // Flushing first lets both the ended paragraph and the new one, which copies its format, have
  // the tabs and borders collected so far.
  FlushTabsAndBorders(ctx_.currentPar->format);
  CheckParagraphBudget();
  auto paragraph = doc_.NewPar();
  paragraph->format = ctx_.currentPar->format;
  // Character tags do not carry over from one paragraph to the next, so the new one begins with a
  // tag for each property that differs from the default.
  for (int slot = kCharSlotCount - 1; slot >= 0; --slot) {
    if (charFormat_[slot] != ctx_.defaultCharFormat[slot])
      paragraph->AppendTag(slot, charFormat_[slot]);
  }
  // The count before the paragraph is added is its index: with three paragraphs, 0 to 2, the new
  // one gets 3.
  paragraph->cachedIndex = doc_.ParCount();
  doc_.Pars.push_back(std::move(paragraph));
  ctx_.currentPar = doc_.Pars.back().get();
}

// RTF keeps a drop cap in a paragraph of its own, while the document holds it as a field at the
// start of the text. This wraps the content read so far in that field and marks the paragraph as
// continuing. If it returns false, nothing has changed and the paragraph ends normally.
bool TRtfReader::MakeDropCap() {
  TPar& paragraph = *ctx_.currentPar;
  if (paragraph.length == 0 || GetAttr(paragraph.format, kParTableLevel) > 0) return false;
  if (flags_ & (kInNote | kInHeaderFooter)) return false;
  // The last test keeps a paragraph from getting a second drop cap after the text behind the first
  // has been joined to it.
  if (InsertingIntoStoryOrCell() || dropCapPar_ == &paragraph) return false;
  auto field = NewFieldOfKind(kFieldDropCap);
  TDropCap& dropCap = *field->dropCap;
  dropCap.position = static_cast<std::int8_t>(dropCapKind_);
  dropCap.lines = static_cast<std::int8_t>(std::clamp(dropCapLines_, 0, 127));
  dropCap.distance = static_cast<std::int16_t>(std::clamp(dropCapDistance_, 0, 32767));
  const std::int32_t spacing = GetAttr(paragraph.format, kParLineSpacing);
  if (spacing != kUndefined && spacing < 0) dropCap.lineSpacing = spacing;
  TField& added = ctx_.AddDocumentField(std::move(field));
  // The start goes to position 0 and the end behind the last content, so the field encloses
  // exactly what the paragraph holds now. Both refer to the field as the document holds it, which
  // is why it is added first.
  InsertFormatChange(paragraph.content, 0, kTagFieldStart, added.Ref());
  paragraph.AppendTag(kTagFieldEnd, added.Ref());
  paragraph.flags &= static_cast<std::uint16_t>(~kParFormatsResolved);
  flags_ |= kDropCapJoined;
  dropCapPar_ = &paragraph;
  return true;
}

void TRtfReader::EndParagraphWord() {
  if (!((dropCapKind_ == 1 || dropCapKind_ == 2) && MakeDropCap())) {
    ctx_.AppendSpecial(kSpecialParMark);
  }
  NewParagraph();
}

void TRtfReader::CellWord() {
  // Some writers end the cells of tables nested deeper than two with "cell"
  // where "nestcell" belongs; in a paragraph of a nested table that ends an
  // inner cell, as "nestcell" does, or each would add a cell to the outer
  // row that no cell definition places.
  if (paragraphNesting_ > 1) {
    EndParagraphWord();
    return;
  }
  // Without tables, or once the row has as many cells as it can hold, the cell end becomes a
  // paragraph end. The text is kept, and cellEnds_ stays within the limit.
  if (!TablesKept() || cellEnds_ >= kMaxCellsPerRow) {
    ctx_.AppendSpecial(kSpecialParMark);
  } else {
    // A cell end makes its paragraph a table paragraph.
    SetAttr(ctx_.currentPar->format, kParTableLevel, 1);
    ctx_.currentPar->AppendTag(kTagCellEnd, 0);
    ++cellEnds_;
    doc_.SetFlag(kFlagHoldsTables, true);
  }
  NewParagraph();
}

void TRtfReader::RowWord() {
  TRowFormat& row = rowDef_->format;
  // A row needs a cell end for each cell it defines. With three "cellx" but two "cell" words, one
  // empty cell is added here.
  while (cellEnds_ < row.cellCount) {
    SetAttr(ctx_.currentPar->format, kParTableLevel, 1);
    ctx_.currentPar->AppendTag(kTagCellEnd, 0);
    ++cellEnds_;
    NewParagraph();
  }
  if (ctx_.tableRows.size() >= static_cast<std::size_t>(limits::kMaxReadTableRows))
    throw ERtfTooLarge("too many table rows");
  // The opposite case: with more cell ends than definitions, the row is given the number of ends
  // that were found.
  TDocOpeningContext::ExtendRowCells(row, cellEnds_);
  TPar& paragraph = *ctx_.currentPar;
  KeepOnlyFieldMarks(paragraph);
  SetAttr(paragraph.format, kParTableLevel, 1);
  // The tag refers to the row, which passes to tableRows just below; the reference must be taken
  // while rowDef_ still holds it.
  paragraph.AppendTag(kTagRowEnd, rowDef_->Ref());
  doc_.SetFlag(kFlagHoldsTables, true);
  ctx_.tableRows.push_back(std::move(rowDef_));
  // The next row starts as a copy of this one, because a file may give the definition once and let
  // the following rows rely on it. A "trowd" replaces the copy.
  rowDef_ = NewTableRowFrom(*ctx_.tableRows.back());
  cellEnds_ = 0;
  if (borderTarget_ == TBorderTarget::kRow) borderTarget_ = TBorderTarget::kUnset;
  NewParagraph();
}

void TRtfReader::SectWord() {
  // Sections divide the main text only. In tables, notes, headers and inserted stories the word
  // ends a paragraph instead.
  const bool breakHere = !InsertingIntoStoryOrCell() &&
                         GetAttr(ctx_.currentPar->format, kParTableLevel) <= 0 &&
                         !(flags_ & (kInNote | kInHeaderFooter));
  if (!breakHere) {
    ctx_.AppendSpecial(kSpecialParMark);
  } else {
    if (doc_.Sections.size() >= static_cast<std::size_t>(limits::kMaxReadSections)) {
      throw ERtfTooLarge("too many sections");
    }
    TSection& ending = *doc_.Sections.back();
    // The break tag names the section that ends here. The new section takes over its settings, and
    // "sectd" resets them if the file wants that.
    ctx_.currentPar->AppendTag(kTagSectionBreak, ending.Ref());
    auto next = std::make_unique<TSection>(&doc_);
    next->Assign(ending);
    doc_.Sections.push_back(std::move(next));
    section_ = doc_.Sections.back().get();
    column_ = 0;
    doc_.SetFlag(kFlagSectionBoundsDirty, true);
  }
  NewParagraph();
}

// ---- Tables ---------------------------------------------------------------------------------

bool TRtfReader::DispatchTableWord(const TWord& word) {
  return DispatchRowWord(word) || DispatchCellWord(word);
}

// The row definition's words.
bool TRtfReader::DispatchRowWord(const TWord& word) {
  const std::int32_t param = word.param;
  TRowFormat& row = rowDef_->format;
  switch (word.index) {
    case RtfKw("trowd"):
      // Unlike a row that follows without a definition, this one inherits nothing. The border
      // target is cleared as well, so that a border word without a new selection does not reach
      // the fresh row.
      rowDef_ = std::make_unique<TTableRow>();
      rowDef_->format.shading = kNoShading;
      rowDef_->format.patternColor = kNoPatternColor;
      rowDef_->format.shadingPercentage = kUndefined;
      for (TBorder& border : rowDef_->format.tableBorders) border.color = kAutoColor;
      if (borderTarget_ == TBorderTarget::kRow) borderTarget_ = TBorderTarget::kUnset;
      return true;
    case RtfKw("trleft"):
      row.leftEdge = Clamp(param, -kMaxTwips, kMaxTwips);
      return true;
    case RtfKw("trgaph"):
      // The gap sets the left and the right margin together. The single padding words use the same
      // fields, so the one that comes last counts.
      row.cellMargins[0] = row.cellMargins[2] = Clamp(param, 0, kMaxTwips);
      return true;
    case RtfKw("trpaddl"):
      row.cellMargins[0] = Clamp(param, 0, kMaxTwips);
      return true;
    case RtfKw("trpaddt"):
      row.cellMargins[1] = Clamp(param, 0, kMaxTwips);
      return true;
    case RtfKw("trpaddr"):
      row.cellMargins[2] = Clamp(param, 0, kMaxTwips);
      return true;
    case RtfKw("trpaddb"):
      row.cellMargins[3] = Clamp(param, 0, kMaxTwips);
      return true;
    case RtfKw("trrh"):
      // The sign is kept, as RTF uses a negative height for an exact one and a positive height for
      // a minimum.
      row.height = Clamp(param, -kMaxTwips, kMaxTwips);
      return true;
    case RtfKw("trql"):
      row.alignment = 0;
      return true;
    case RtfKw("trqc"):
      row.alignment = 1;
      return true;
    case RtfKw("trqr"):
      row.alignment = 2;
      return true;
    case RtfKw("trhdr"):
      row.headerRow = 1;
      return true;
    case RtfKw("trkeep"):
      row.cannotSplit = 1;
      return true;
    case RtfKw("trcbpat"):
      row.shading = static_cast<std::uint32_t>(RtfColor(param));
      return true;
    case RtfKw("trcfpat"):
      row.patternColor = static_cast<std::uint32_t>(RtfColor(param));
      return true;
    case RtfKw("trshdng"):
      // Shading is in hundredths of a percent, so 10000 is full. Other values leave the field as
      // it was.
      if (param >= 0 && param <= 10000) row.shadingPercentage = param;
      return true;
    case RtfKw("trftswidth"):
      row.readerValue = param;
      return true;
    case RtfKw("trwwidth"):
      // The unit comes in its own word beforehand. A width is kept only if that word gave 2 and is
      // stored as 0 otherwise, so the order of the two words matters.
      row.preferredWidth = row.readerValue == 2 ? param : 0;
      return true;
    default:
      return false;
  }
}

// The words of the cell being defined, and its right edge that adds it to the row.
bool TRtfReader::DispatchCellWord(const TWord& word) {
  const std::int32_t param = word.param;
  TRowFormat& row = rowDef_->format;
  switch (word.index) {
    case RtfKw("clcbpat"):
      cellDef_.shading = static_cast<std::uint32_t>(RtfColor(param));
      return true;
    case RtfKw("clcfpat"):
      cellDef_.patternColor = static_cast<std::uint32_t>(RtfColor(param));
      return true;
    case RtfKw("clshdng"):
      if (param >= 0 && param <= 10000)
        cellDef_.shadingPercentage = static_cast<std::int16_t>(param);
      return true;
    // Word writes a cell's left padding as "clpadt" and its top padding as
    // "clpadl", and every reader takes them so.
    case RtfKw("clpadt"):
      cellDef_.margins[0] = Clamp(param, 0, kMaxTwips);
      return true;
    case RtfKw("clpadl"):
      cellDef_.margins[1] = Clamp(param, 0, kMaxTwips);
      return true;
    case RtfKw("clpadr"):
      cellDef_.margins[2] = Clamp(param, 0, kMaxTwips);
      return true;
    case RtfKw("clpadb"):
      cellDef_.margins[3] = Clamp(param, 0, kMaxTwips);
      return true;
    case RtfKw("clvertalt"):
      cellDef_.verticalAlignment = 0;
      return true;
    case RtfKw("clvertalc"):
      cellDef_.verticalAlignment = 1;
      return true;
    case RtfKw("clvertalb"):
      cellDef_.verticalAlignment = 2;
      return true;
    case RtfKw("clvmgf"):
      // The first cell of a vertical merge carries both marks; the cells that continue it carry
      // only merged.
      cellDef_.mergeStart = cellDef_.merged = 1;
      return true;
    case RtfKw("clvmrg"):
      cellDef_.merged = 1;
      return true;
    case RtfKw("clrltvwdth"):
      cellDef_.relativeWidth = 1;
      return true;
    case RtfKw("cellx"):
      // In RTF a cell's properties come before its right edge, so "cellx" completes the cell. The
      // record is copied into the row and then reset, so the next cell does not inherit borders or
      // shading.
      if (TablesKept() && row.cellCount < kMaxCellsPerRow) {
        cellDef_.rightEdge = std::min(param, kMaxTwips);
        row.cells[static_cast<std::size_t>(row.cellCount++)] = cellDef_;
        TDocOpeningContext::ResetCellRecord(cellDef_);
      }
      if (borderTarget_ == TBorderTarget::kCell) borderTarget_ = TBorderTarget::kUnset;
      return true;

    default:
      return false;
  }
}

// ---- Borders -----------------------------------------------------------------------------

TBorder* TRtfReader::SelectedBorder() {
  // Gives the border that the last selection word chose, inside a record that is still being
  // built. The pointer is for immediate use, since "trowd" and "row" replace the row. Without a
  // selection it is null.
  const auto side = static_cast<std::size_t>(borderSide_);
  switch (borderTarget_) {
    case TBorderTarget::kParagraph:
      return &ctx_.borderSet.borders[side];
    case TBorderTarget::kCell:
      return &cellDef_.borders[side];
    case TBorderTarget::kRow:
      return &rowDef_->format.tableBorders[side];
    default:
      return nullptr;
  }
}

void TRtfReader::FillBorder(std::uint8_t field, std::int32_t value) {
  TBorder* border = SelectedBorder();
  // After a selection each field is set once and the first value wins: "brdrw15" followed by
  // "brdrw30" leaves 15. The next selection clears the used fields.
  if (!border || (borderFieldsUsed_ & field)) return;
  borderFieldsUsed_ |= field;
  switch (field) {
    case kBorderWidth:
      border->width = value;
      break;
    case kBorderStyle:
      border->style = value;
      break;
    case kBorderColor:
      border->color = value;
      break;
    default:
      border->spacing = value;
      break;
  }
}

bool TRtfReader::DispatchBorderWord(const TWord& word) {
  auto select = [&](TBorderTarget target, int side) {
    borderTarget_ = target;
    borderSide_ = side;
    borderFieldsUsed_ = 0;
    // Paragraph borders also note which side was touched, so that FlushTabsAndBorders later
    // replaces just those sides.
    if (target == TBorderTarget::kParagraph) {
      flags_ |= kBordersChanged;
      bordersTouched_ |= static_cast<std::uint8_t>(1 << side);
    }
  };
  switch (word.index) {
    case RtfKw("brdrl"):
      select(TBorderTarget::kParagraph, kBorderLeft);
      return true;
    case RtfKw("brdrt"):
      select(TBorderTarget::kParagraph, kBorderTop);
      return true;
    case RtfKw("brdrr"):
      select(TBorderTarget::kParagraph, kBorderRight);
      return true;
    case RtfKw("brdrb"):
      select(TBorderTarget::kParagraph, kBorderBottom);
      return true;
    case RtfKw("brdrbtw"):
      select(TBorderTarget::kParagraph, kBorderInside);
      return true;
    case RtfKw("clbrdrl"):
      select(TBorderTarget::kCell, 0);
      return true;
    case RtfKw("clbrdrt"):
      select(TBorderTarget::kCell, 1);
      return true;
    case RtfKw("clbrdrr"):
      select(TBorderTarget::kCell, 2);
      return true;
    case RtfKw("clbrdrb"):
      select(TBorderTarget::kCell, 3);
      return true;
    case RtfKw("trbrdrl"):
      select(TBorderTarget::kRow, kTableBorderLeft);
      return true;
    case RtfKw("trbrdrt"):
      select(TBorderTarget::kRow, kTableBorderTop);
      return true;
    case RtfKw("trbrdrr"):
      select(TBorderTarget::kRow, kTableBorderRight);
      return true;
    case RtfKw("trbrdrb"):
      select(TBorderTarget::kRow, kTableBorderBottom);
      return true;
    case RtfKw("trbrdrh"):
      select(TBorderTarget::kRow, kTableBorderInsideH);
      return true;
    case RtfKw("trbrdrv"):
      select(TBorderTarget::kRow, kTableBorderInsideV);
      return true;
    case RtfKw("brdrw"):
      FillBorder(kBorderWidth, word.param);
      return true;
    case RtfKw("brsp"):
      FillBorder(kBorderSpacing, word.param);
      return true;
    case RtfKw("brdrcf"):
      FillBorder(kBorderColor, RtfColor(word.param));
      return true;
    default:
      return false;
  }
}

// ---- Sections ----------------------------------------------------------------------------

bool TRtfReader::DispatchSectionWord(const TWord& word) {
  TSection& section = *section_;
  TPageParams& page = section.pageSetup;
  TSectFormat& format = section.format;
  const std::int32_t param = word.param;
  auto column = [&]() -> TColumn& {
    // column_ counts from 1, and 0 means that no column was chosen: both 0 and 1 give the first
    // column, 3 gives index 2. Setting a width or gap for one column makes the columns unequal.
    const std::int32_t index = std::clamp(column_, 1, kMaxColumns) - 1;
    format.equalColumns = 0;
    return format.columns[static_cast<std::size_t>(index)];
  };
  TNoteOptions& footnotes = section.footnoteOptions;
  TNoteOptions& endnotes = section.endnoteOptions;
  switch (word.index) {
    case RtfKw("sectd"): {
      // The first section holds the page settings of the whole document, so it is not reset.
      // Inside notes and headers the word has no section of its own to act on.
      if (doc_.Sections.size() <= 1 || (flags_ & (kInNote | kInHeaderFooter))) return true;
      const TNoteOptions savedFootnotes = footnotes;
      const TNoteOptions savedEndnotes = endnotes;
      const std::int8_t mirror = page.mirrorMargins;
      const std::int8_t facing = page.facingPages;
      // The note options and the two facing-page settings are carried across the reset, and the
      // page size and margins are then taken from the first section, where the document's own
      // values are.
      section.SetDefaults();
      footnotes = savedFootnotes;
      endnotes = savedEndnotes;
      page.mirrorMargins = mirror;
      page.facingPages = facing;
      const TPageParams& first = doc_.Sections.front()->pageSetup;
      page.pageWidth = first.pageWidth;
      page.pageHeight = first.pageHeight;
      page.leftMargin = first.leftMargin;
      page.rightMargin = first.rightMargin;
      page.topMargin = first.topMargin;
      page.bottomMargin = first.bottomMargin;
      return true;
    }
    case RtfKw("cols"):
      format.columnCount = std::clamp(param, 1, kMaxColumns);
      return true;
    case RtfKw("colno"):
      // Limited by the number of columns known so far, so "cols" has to come first: with a count
      // of 1, "colno2" selects column 1.
      column_ = std::clamp(param, 1, format.columnCount);
      return true;
    case RtfKw("colw"):
      column().width = Clamp(param, 0, kMaxTwips);
      return true;
    case RtfKw("colsr"):
      column().spaceAfter = Clamp(param, 0, kMaxTwips);
      return true;
    case RtfKw("colsx"):
      format.gap = Clamp(param, 0, kMaxTwips);
      return true;
    case RtfKw("linebetcol"):
      format.separatorLine = 1;
      return true;
    case RtfKw("titlepg"):
      page.titlePage = 1;
      return true;
    case RtfKw("endnhere"):
      page.suppressEndnotes = 0;
      return true;
    case RtfKw("landscape"):
    case RtfKw("lndscpsxn"):
      page.landscape = 1;
      return true;
    case RtfKw("facingp"):
      // Facing pages and mirrored margins apply to the document, so they go to the first section
      // even if the word comes in a later one.
      doc_.Sections.front()->pageSetup.facingPages = 1;
      return true;
    case RtfKw("margmirror"):
      doc_.Sections.front()->pageSetup.mirrorMargins = 1;
      return true;
    case RtfKw("pgncont"):
      section.pageNumberStart = kContinuePageNumbers;
      return true;
    case RtfKw("pgnrestart"):
      section.pageNumberStart = 1;
      return true;
    case RtfKw("pgnstarts"):
      section.pageNumberStart = param;
      return true;
    case RtfKw("linemod"):
      // Line number values out of range go back to a neutral one, 0 here and for the distance, 1
      // for the start, and are not cut to the nearest limit.
      page.lineNumberCountBy = param < 0 || param > 100 ? 0 : param;
      return true;
    case RtfKw("linex"):
      page.lineNumberDistance = param < 0 || param > kMaxTwips ? 0 : param;
      return true;
    case RtfKw("linestarts"):
      page.lineNumberStart = param < 1 || param > 0x7FFF ? 1 : param;
      return true;
    case RtfKw("ftnstart"):
    case RtfKw("sftnstart"):
      footnotes.startNumber = std::clamp(param, 1, 0x3FFF);
      return true;
    case RtfKw("aftnstart"):
    case RtfKw("saftnstart"):
      endnotes.startNumber = std::clamp(param, 1, 0x3FFF);
      return true;
    case RtfKw("sectfullsaved"):
      // Sections are held by pointer in the document, so the address stays valid as more are
      // added. The search keeps a repeated word from listing a section twice.
      if (std::find(ctx_.settings.fullySavedSections.begin(),
                    ctx_.settings.fullySavedSections.end(),
                    &section) == ctx_.settings.fullySavedSections.end()) {
        ctx_.settings.fullySavedSections.push_back(&section);
      }
      return true;
    default:
      return false;
  }
}

// ---- Document -------------------------------------------------------------------------------

bool TRtfReader::DispatchDocumentWord(const TWord& word) {
  return DispatchDocumentSettingWord(word) || DispatchInfoWord(word) ||
         DispatchProgramStateWord(word);
}

// The character set, the defaults, hyphenation, widow control and the view.
bool TRtfReader::DispatchDocumentSettingWord(const TWord& word) {
  const std::int32_t param = word.param;
  switch (word.index) {
    case RtfKw("ansicpg"):
      // Sets the code page for body text and for destination values together. The number is not
      // checked here; RtfTextCodePage falls back to Western if it is not supported.
      ansiCodePage_ = destCodePage_ = param;
      return true;
    case RtfKw("mac"):
      flags_ |= kMacCharset;
      return true;
    case RtfKw("uc"):
      // A negative count is taken as 0, so no fallback is skipped. The value belongs to the group
      // and returns to the former one when the group ends.
      fallbackCount_ = std::max(param, 0);
      return true;
    case RtfKw("deleted"):
      flags_ = static_cast<std::uint16_t>(word.ParamOr1() != 0 ? flags_ | kSkipText
                                                               : flags_ & ~kSkipText);
      return true;
    case RtfKw("deftab"):
      // 720 twips is half an inch and stands in for a distance of zero or less.
      doc_.DefaultTabWidth = param < 1 ? 720 : std::min(param, kMaxTwips);
      return true;
    case RtfKw("deflangcoding"):
      doc_.DefaultLanguage = param;
      return true;
    case RtfKw("hyphauto"):
      doc_.Hyphenation.AutoHyphenate = word.ParamOr1() != 0;
      return true;
    case RtfKw("hyphcaps"):
      doc_.Hyphenation.HyphenateCaps = word.ParamOr1() != 0;
      return true;
    case RtfKw("hyphconsec"):
      doc_.Hyphenation.MaxConsecutiveHyphens = std::max(param, 0);
      return true;
    case RtfKw("hyphhotz"):
      doc_.Hyphenation.HyphenationZone = Clamp(param, 0, kMaxTwips);
      return true;
    case RtfKw("widowctrl"):
      ctx_.settings.widowControl = true;
      // The first paragraph was made before this word could be read, so it is set directly. Later
      // ones get the setting through "pard".
      SetAttr(doc_.Pars.front()->format, kParWidowControl, 1);
      return true;
    case RtfKw("viewscale"):
      doc_.SavedView.zoom = std::clamp(param, 10, 500);
      return true;
    case RtfKw("viewzk"): {
      // The file and the document number the fit modes differently: 1 in the file is 3 here, 2 is
      // 1 and 3 is 2.
      static constexpr std::uint8_t kZoomFit[] = {0, 3, 1, 2};
      if (param >= 0 && param <= 3) doc_.SavedView.zoomFit = kZoomFit[param];
      return true;
    }
    case RtfKw("ftnalt"):
      flags_ |= kNoteIsEndnote;
      return true;
    default:
      return false;
  }
}

// The statistics and the parts of a date in the document information.
bool TRtfReader::DispatchInfoWord(const TWord& word) {
  const std::int32_t param = word.param;
  TDocProps& props = doc_.Props;
  switch (word.index) {
    case RtfKw("version"):
      props.Revision = param;
      return true;
    case RtfKw("nofpages"):
      props.Pages = param;
      return true;
    case RtfKw("nofwords"):
      props.Words = param;
      return true;
    case RtfKw("nofchars"):
      props.Chars = param;
      return true;
    case RtfKw("nofcharsws"):
      props.CharsWithSpaces = param;
      return true;
    case RtfKw("yr"):
      // The parts of a date arrive as separate words and are gathered here in the order year,
      // month, day, hour, minute, second, as the file gives them.
      date_[0] = param;
      return true;
    case RtfKw("mo"):
      date_[1] = param;
      return true;
    case RtfKw("dy"):
      date_[2] = param;
      return true;
    case RtfKw("hr"):
      date_[3] = param;
      return true;
    case RtfKw("min"):
      date_[4] = param;
      return true;
    case RtfKw("sec"):
      date_[5] = param;
      return true;
    default:
      return false;
  }
}

// The program's own words: its clip bank, the caret, the writing target,
// the table selection, collapsed headings and drop caps.
bool TRtfReader::DispatchProgramStateWord(const TWord& word) {
  const std::int32_t param = word.param;
  switch (word.index) {
    case RtfKw("clippybank"):
      doc_.SetFlag(kFlagIsClippyBank, true);
      return true;
    case RtfKw("dskparnr"):
      ctx_.caretPar = param;
      return true;
    case RtfKw("dskcharnr"):
      ctx_.caretOffset = param;
      return true;
    case RtfKw("wrttarg"):
      ctx_.settings.writingTarget = param;
      return true;
    case RtfKw("wrttargrelto"):
      ctx_.settings.writingTargetRelativeTo = param;
      return true;
    case RtfKw("wrttargtype"):
      ctx_.settings.writingTargetKind = param;
      return true;
    case RtfKw("tblseltype"):
      // A value that does not fit a byte is stored as -1.
      ctx_.settings.tableSelectionKind = param >= 0 && param <= 255 ? param : -1;
      return true;
    case RtfKw("collapsedh"):
      if (ctx_.options.collapsibleHeadings == 0 && !InsertingIntoStoryOrCell()) {
        SetAttr(ctx_.currentPar->format, kParCollapsed, 1);
        doc_.SetFlag(kFlagCollapsedRangesDirty, true);
      }
      return true;
    case RtfKw("dropcapt"):
      // The three drop cap values wait until the paragraph ends, where a kind of 1 or 2 makes the
      // field and the lines and distance are limited. "pard" clears them, so these words have to
      // come after it.
      dropCapKind_ = param;
      return true;
    case RtfKw("dropcapli"):
      dropCapLines_ = param;
      return true;
    case RtfKw("dxfrtext"):
      dropCapDistance_ = param;
      return true;

    default:
      return false;
  }
}

// ---- Lists and shapes -------------------------------------------------------------------------

bool TRtfReader::DispatchListWord(const TWord& word, TParFormat& format) {
  const std::int32_t param = word.param;
  switch (word.index) {
    case RtfKw("ls"):
      // The word has three meanings: the number of the override being defined, a number kept as it
      // is in a style, and in the body a reference to be turned into the list. An unknown number
      // in the body leaves the paragraph without a change.
      if (flags_ & kInListOverride) {
        override_.number = std::max(param, 1);
      } else if (flags_ & kInStylesheet) {
        SetAttr(format, kParList, param);
      } else if (const TAutoList* list = ctx_.ListOfOverride(param)) {
        SetAttr(format, kParList, list->Ref());
      }
      return true;
    case RtfKw("listid"):
      if (flags_ & kInListOverride) {
        override_.listId = param;
      } else if (listRead_) {
        listRead_->fileListId = param;
      }
      return true;
    case RtfKw("listsimple"):
      if (listRead_) {
        listRead_->flags =
            static_cast<std::uint8_t>(word.ParamOr1() != 0 ? listRead_->flags | kListSingleLevel
                                                           : listRead_->flags & ~kListSingleLevel);
      }
      return true;
    case RtfKw("listhybrid"):
      if (listRead_) listRead_->flags &= static_cast<std::uint8_t>(~kListSingleLevel);
      return true;
    case RtfKw("levelstartat"):
      if (flags_ & kInListOverride) {
        // The start value goes to the level that levelIndex points at, which must be a valid index
        // by then. Outside an override the word is accepted without effect.
        override_.levels[static_cast<std::size_t>(override_.levelIndex)].startValue = param;
      }
      return true;
    case RtfKw("listoverridestartat"):
      flags_ |= kOverrideStartAt;
      return true;
    default:
      return false;
  }
}

bool TRtfReader::DispatchShapeWord(const TWord& word) {
  // Handled ahead of the test for a shape, since it marks the document and needs no shape to be
  // open.
  if (word.index == RtfKw("shpsel")) {
    if (!RtfNotesSuppressed()) ctx_.settings.holdsSelectedShape = true;
    return true;
  }
  // Outside a shape these words have nothing to act on. The position words fill the rectangles in
  // the order left, top, right, bottom.
  if (!shape_) return false;
  TShapeProps& props = shape_->props;
  const std::int32_t param = word.param;
  switch (word.index) {
    case RtfKw("shpleft"):
      props.floatRect[0] = param;
      return true;
    case RtfKw("shptop"):
      props.floatRect[1] = param;
      return true;
    case RtfKw("shpright"):
      props.floatRect[2] = param;
      return true;
    case RtfKw("shpbottom"):
      props.floatRect[3] = param;
      return true;
    case RtfKw("shpleftpg"):
      shape_->pageRect[0] = param;
      return true;
    case RtfKw("shptoppg"):
      shape_->pageRect[1] = param;
      return true;
    case RtfKw("shprightpg"):
      shape_->pageRect[2] = param;
      return true;
    case RtfKw("shpbottompg"):
      shape_->pageRect[3] = param;
      return true;
    case RtfKw("shpwr"):
      props.wrapType = param;
      return true;
    case RtfKw("shpwrk"):
      props.wrapSide = std::clamp(param, 0, 3);
      return true;
    case RtfKw("shpz"):
      props.zOrder = param;
      return true;
    default:
      return false;
  }
}

// ---- Fonts, colours and styles ------------------------------------------------------------------

std::size_t TRtfReader::RtfFontIndex(std::int32_t number) const {
  // The binary search needs fonts_ sorted by number, so whatever fills the table must keep that
  // order. The result for an unknown number equals the size, which callers must test before using
  // it as an index.
  const auto found =
      std::lower_bound(fonts_.begin(), fonts_.end(), number,
                       [](const TFontInfo& font, std::int32_t n) { return font.number < n; });
  if (found != fonts_.end() && found->number == number) {
    return static_cast<std::size_t>(found - fonts_.begin());
  }
  return fonts_.size();  // the default entry
}

const TRtfReader::TFontInfo& TRtfReader::DefaultFontEntry() const { return defaultFont_; }

std::int32_t TRtfReader::RtfColor(std::int32_t index) const {
  // Negative and unknown numbers give the automatic colour, so colour words that come before the
  // colour table, or without one, do no harm.
  if (index < 0 || static_cast<std::size_t>(index) >= colors_.size()) return kAutoColor;
  return colors_[static_cast<std::size_t>(index)];
}

int TRtfReader::StyleIndexOfNumber(std::int32_t number) {
  // Works like the map for character styles in SetCharSlot: rebuilt when the count changes, with
  // the last style winning if a number occurs twice.
  if (styleMapCount_ != doc_.Styles.Count()) {
    styleByNumber_.clear();
    for (int i = 0; i < doc_.Styles.Count(); ++i) styleByNumber_[doc_.Styles[i].fileNumber] = i;
    styleMapCount_ = doc_.Styles.Count();
  }
  const auto found = styleByNumber_.find(number);
  return found == styleByNumber_.end() ? 0 : found->second;
}

// ---- Entry points -----------------------------------------------------------------------------

namespace {

// Runs a whole reading for both entry points: makes the document, opens the source, reads, and
// moves the results out of the context before it goes away. The document is returned even after a
// failure, so callers must look at ok.
TReadRtfResult ReadIntoNewDocument(TDocOpeningOptions& options) {
  TReadRtfResult result;
  result.document = std::make_unique<TDoc>(false);
  TDoc& document = *result.document;
  TDocOpeningContext context(document, options);
  if (options.sourceKind == kSourceMemory) {
    context.OpenSourceMemory();
  } else if (!context.OpenSourceFile()) {
    options.format = -1;
    return result;
  }
  context.BeginReading();
  result.ok = ReadRTF(context).Ok();
  // Done whether or not the reading succeeded, as are the steps below, so a partly read document
  // is still handed over complete with its stories, styles and rows.
  context.HandOverStories();
  if (document.Styles.Count() == 0) document.Styles.AddDefaultStyles();
  // The row-end tags in the paragraphs refer to these rows, so the rows have to travel with the
  // document.
  result.tableRows = std::move(context.tableRows);
  result.settings = context.settings;
  result.caretPar = context.caretPar;
  result.caretOffset = context.caretOffset;
  result.formatToAdopt = context.formatToAdopt;
  result.stylesFlag = context.stylesFlag;
  options.format = result.ok ? kFormatRTF : -1;
  return result;
}

}  // namespace

// Reads from memory. The bytes have to stay valid until the call returns, which is when the
// reading is finished.
TReadRtfResult ReadRtfDocument(std::string_view bytes, std::uint8_t loadTarget) {
  TDocOpeningOptions options;
  InitOpeningOptions(options, reinterpret_cast<const std::uint8_t*>(bytes.data()),
                     static_cast<std::uint32_t>(bytes.size()));
  options.loadTarget = loadTarget;
  return ReadIntoNewDocument(options);
}

TReadRtfResult ReadRtfFile(const std::u16string& path) {
  TDocOpeningOptions options;
  options.sourceKind = kSourceFile;
  options.format = kFormatRTF;
  options.fileName = path;
  return ReadIntoNewDocument(options);
}

}  // namespace qm
