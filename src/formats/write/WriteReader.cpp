// The Windows Write reader: the file read whole, its font table, the runs of
// its character and paragraph property pages, and the text walk that turns
// them into paragraphs, formatting tags and inline pictures.
#include "formats/write/WriteReader.h"

#include <algorithm>
#include <array>
#include <memory>
#include <new>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/ByteOrder.h"
#include "core/text/CodePages.h"
#include "core/Fonts.h"
#include "core/ProgramState.h"
#include "core/TabStops.h"
#include "document/ContentStream.h"
#include "document/Document.h"
#include "document/Paragraph.h"
#include "document/Shapes.h"
#include "formats/Open.h"
#include "formats/OpeningContext.h"
#include "formats/PictureBytes.h"
#include "platform/base/Limits.h"

namespace qm {
namespace {

// Offsets in the file are counted in pages of this size: page n starts at byte n * 128. The header
// fills page 0, so this is also the offset of the first text byte.
constexpr std::int64_t kPage = 128;
constexpr std::size_t kCharBlockSize = 6;
// 22 bytes of fixed fields and then 14 tab entries of 4 bytes: 22 + 14 * 4 = 78. ParFormatOf
// indexes up to the last entry, so a shorter block would be read past its end.
constexpr std::size_t kParBlockSize = 78;
constexpr std::uint16_t kDefaultBlock = 0xFFFF;
constexpr int kMaxWriteTabs = 14;
constexpr std::size_t kMaxFontNameChars = 33;
constexpr std::int64_t kPictureHeaderSize = 40;
// Bitmaps and OLE objects of the program are not read.
constexpr std::uint16_t kBitmapPicture = 0xE3;
constexpr std::uint16_t kObjectPicture = 0xE4;

// Abandons the whole read by throwing. The offset names the field at fault, and -1 stands for no
// particular place.
[[noreturn]] void Damaged(const std::string& what, std::int64_t offset = -1) {
  throw EFormatFailure(TFormatFailure::kDamaged, what, offset);
}

// One run of a property page: the text up to `limit` takes the block.
struct TWriteRun {
  // A file offset, exclusive. The run starts where the one before it ended, or at byte 128 for the
  // first.
  std::int64_t limit = 0;
  bool programDefault = false;  // block offset 0xFFFF
  // Kept without its count byte and filled up to full size from the default block, so the fixed
  // indexes of CharFormatOf and ParFormatOf are in range however short the stored block was.
  std::vector<std::uint8_t> block;
};

// Reads one file, once. The steps of Read depend on each other in order: the header gives the page
// numbers, the font table must exist before text takes its fonts, and ReadText needs both run
// lists complete.
class TWriteReader {
 public:
  explicit TWriteReader(TDocOpeningContext& context) : ctx_(context), doc_(context.document) {
    SetDefaultCharFormatWithFont(modelDefault_);
  }

  void Read() {
    LoadFile();
    ReadHeader();
    ReadFontTable();
    // The character pages start at the first page boundary at or after the end of the text. A text
    // ending at byte 300 gives (300 + 127) / 128 = 3, which is byte 384.
    const std::int64_t charFirstPage = (textEnd_ + kPage - 1) / kPage;
    charRuns_ = ReadRuns(charFirstPage, parFirstPage_, kCharBlockSize, CharDefaultBlock());
    parRuns_ = ReadRuns(parFirstPage_, parEndPage_, kParBlockSize, ParDefaultBlock());
    // Text the paragraph pages leave uncovered reads as one default paragraph.
    if (parRuns_.empty() || parRuns_.back().limit < textEnd_) {
      TWriteRun rest;
      rest.limit = textEnd_;
      rest.programDefault = true;
      rest.block = ParDefaultBlock();
      parRuns_.push_back(std::move(rest));
    }
    ReadText();
  }

 private:
  // These values stand in for the bytes a stored block leaves out. Byte 2, the 24, is the size
  // CharFormatOf takes when fewer than three bytes are stored.
  static std::vector<std::uint8_t> CharDefaultBlock() { return {1, 0, 24, 0, 0, 0}; }
  static std::vector<std::uint8_t> ParDefaultBlock() {
    std::vector<std::uint8_t> block(kParBlockSize, 0);
    block[0] = 61;
    block[2] = 30;
    // Bytes 10 and 11 are one little-endian value, the line spacing of 240 that ParFormatOf reads.
    // A block that stores ten bytes or fewer keeps it.
    block[10] = 240 & 0xFF;
    block[11] = 240 >> 8;
    return block;
  }

  void LoadFile() {
    const std::int64_t size = ctx_.sourceSize;
    // ReadHeader reads fixed offsets up to byte 97 without testing them, which this check makes
    // possible.
    if (size < kPage) Damaged("the file is shorter than its header");
    // Tested before the buffer is sized, so the size of the file bounds the allocation.
    if (size > limits::kMaxWriteFileBytes)
      throw EFormatFailure(TFormatFailure::kTooLarge, "the file is larger than the reader accepts");
    bytes_.resize(static_cast<std::size_t>(size));
    if (!ctx_.ReadSourceAt(0, bytes_.data(), bytes_.size()))
      throw EFormatFailure(TFormatFailure::kInputOutput, "the file cannot be read");
  }

  std::int64_t FileSize() const { return static_cast<std::int64_t>(bytes_.size()); }
  // Does not test the offset: the caller must know that two bytes are there.
  std::uint16_t U16(std::int64_t at) const {
    return Le16(bytes_.data() + static_cast<std::size_t>(at));
  }

  void ReadHeader() {
    textEnd_ = Le32(bytes_.data() + 14);
    parFirstPage_ = U16(18);
    const std::int64_t fontPage = U16(28);
    const std::int64_t pageCount = U16(96);
    // Rounded down, so an incomplete page at the end does not count: 1000 bytes are 7 pages.
    const std::int64_t filePages = FileSize() / kPage;
    // A text end of exactly 128 is allowed and means an empty text.
    if (textEnd_ < kPage || textEnd_ > FileSize()) Damaged("the text ends outside the file", 14);
    // The paragraph pages must start after the text and have at least one whole page in the file.
    // With the text ending at 300, page 2 (byte 256) is refused and page 3 (byte 384) accepted.
    if (parFirstPage_ * kPage < textEnd_ || parFirstPage_ >= filePages)
      Damaged("the paragraph pages lie outside the file", 18);
    // A file cut at a page boundary passes the tests above; what it lost
    // (its font table, property pages) is read as defaults, and the user is told.
    if (pageCount > filePages) {
      ctx_.options.partialRead = TFormatResult::Failed(
          TFormatFailure::kDamaged,
          "the file ends before the " + std::to_string(pageCount) + " pages its header gives", 96);
    }
    // A font page that fails a test becomes -1 rather than an error. ReadFontTable then does
    // nothing, and ReadText decodes with code page 437.
    fontPage_ =
        fontPage > parFirstPage_ && fontPage < pageCount && fontPage < filePages ? fontPage : -1;
    // Without a font page the paragraph pages run to the header's page count, but cover at least
    // one page and stay in the file. First page 3 of 8 with a count of 0 gives an end of 4; a
    // count of 20 gives 8.
    parEndPage_ =
        fontPage_ > 0 ? fontPage_ : std::min(std::max(pageCount, parFirstPage_ + 1), filePages);
  }

  void ReadFontTable() {
    if (fontPage_ < 0) return;
    std::int64_t at = fontPage_ * kPage + 2;
    const std::int64_t end = FileSize();
    // The font number of a character block has nine bits, so entries beyond 512 could not be
    // referred to.
    while (at + 2 <= end && fonts_.size() < 0x200) {
      const std::uint16_t length = U16(at);
      if (length == 0) break;
      if (length == 0xFFFF) {
        // This length marks the rest of the page as unused: from byte 1000 the walk goes on at
        // 1024. The new position is beyond the old one, so the loop ends.
        at = (at / kPage + 1) * kPage;
        continue;
      }
      // The length does not count its own two bytes. An entry that claims to go past the file is
      // cut at the end.
      const std::int64_t entryEnd = std::min(at + 2 + length, end);
      std::string name;
      // The name starts after the length word and one further byte, and stops at a zero byte, at
      // 33 characters or at the end of the entry.
      for (std::int64_t p = at + 3; p < entryEnd && bytes_[static_cast<std::size_t>(p)] != 0 &&
                                    name.size() < kMaxFontNameChars;
           ++p) {
        name.push_back(static_cast<char>(bytes_[static_cast<std::size_t>(p)]));
      }
      AddFont(name);
      at += 2 + length;
    }
  }

  // Both lists grow by one entry for each font, even for an empty name, because a font number in
  // the text is the position in the table.
  void AddFont(const std::string& name) {
    const std::u16string wide = DecodeCodePage(name, kCodePageWestern);
    const std::pair<std::u16string_view, int> suffixes[] = {
        {u" CE", 1250}, {u" Cyr", 1251}, {u" Greek", 1253}, {u" Tur", 1254}, {u" Baltic", 1257}};
    int codePage = kCodePageWestern;
    // The ending of the name gives the character set: "Arial Cyr" is read as 1251, a name without
    // such an ending as Western. The ending stays part of the name that is looked up.
    for (const auto& [suffix, page] : suffixes) {
      if (wide.ends_with(suffix)) codePage = page;
    }
    fonts_.push_back(wide.empty() ? 0 : FindOrAddFont(wide).ref);
    codePages_.push_back(codePage);
  }

  // The runs of the property pages from `firstPage` up to `endPage`, up to
  // the end of the text; each must end beyond the one before it.
  std::vector<TWriteRun> ReadRuns(std::int64_t firstPage, std::int64_t endPage, std::size_t blockSize,
                                const std::vector<std::uint8_t>& defaultBlock) const {
    std::vector<TWriteRun> runs;
    // The text starts at byte 128, so the first run must end beyond it.
    std::int64_t previous = kPage;
    for (std::int64_t page = firstPage; page < endPage && previous < textEnd_; ++page) {
      const std::int64_t base = page * kPage;
      if (base + kPage > FileSize()) Damaged("a property page lies outside the file", base);
      const int count = bytes_[static_cast<std::size_t>(base + 127)];
      // Between the four leading bytes and the count byte at 127 there are 123 bytes for entries
      // of six: 20 runs take 120 and fit, 21 would take 126.
      if (count * 6 > 127 - 4) Damaged("a property page holds too many runs", base + 127);
      for (int i = 0; i < count && previous < textEnd_; ++i) {
        const std::int64_t at = base + 4 + 6 * i;
        TWriteRun run;
        run.limit = Le32(bytes_.data() + at);
        if (run.limit <= previous) Damaged("a property run does not move forward", at);
        // A last run may reach past the text. Cutting it here also stops both loops, since
        // `previous` then equals the end of the text.
        run.limit = std::min(run.limit, textEnd_);
        const std::uint16_t offset = U16(at + 4);
        run.block = defaultBlock;
        if (offset == kDefaultBlock) {
          run.programDefault = true;
        } else {
          // The count byte may claim more than the block holds or the page
          // has left: only what lies inside both is taken.
          const std::int64_t blockAt = base + 4 + offset;
          if (blockAt >= base + 127) Damaged("a property block lies outside its page", at + 4);
          const std::size_t claimed = bytes_[static_cast<std::size_t>(blockAt)];
          // An offset of 100 puts the count byte at 104 and leaves 127 - 105 = 22 bytes, so a
          // block claiming 60 gets 22 and keeps its defaults after them.
          const std::size_t room = static_cast<std::size_t>(base + 127 - (blockAt + 1));
          const std::size_t taken = std::min({claimed, blockSize, room});
          std::copy_n(bytes_.begin() + blockAt + 1, taken, run.block.begin());
        }
        previous = run.limit;
        runs.push_back(std::move(run));
      }
    }
    return runs;
  }

  TFontFormat CharFormatOf(const TWriteRun& run, int& codePage) const {
    codePage = kCodePageWestern;
    TFontFormat format = modelDefault_;
    if (run.programDefault) return format;
    const std::vector<std::uint8_t>& b = run.block;
    // The low six bits of the font number sit above the bold and italic bits of byte 1, the high
    // three in byte 4. With byte 1 at 0x0D and byte 4 at 1 this is 64 + 3 = 67, in bold.
    const std::size_t font = (b[4] & 7u) * 64u + (b[1] >> 2);
    // A number beyond the table keeps the default font and the Western code page.
    if (font < fonts_.size()) {
      if (fonts_[font] != 0) format[kCharFont] = fonts_[font];
      codePage = codePages_[font];
    }
    if (b[2] != 0) format[kCharSize] = b[2];
    format[kCharBold] = b[1] & 1;
    format[kCharItalic] = (b[1] >> 1) & 1;
    format[kCharUnderline] = b[3] & 1;
    // The byte is signed: 12 gives position 1, while 0xF4 is -12 and gives 2.
    const auto position = static_cast<std::int8_t>(b[5]);
    format[kCharVerticalPosition] = position > 0 ? 1 : position < 0 ? 2 : 0;
    return format;
  }

  TParFormat ParFormatOf(const TWriteRun& run) const {
    TParFormat format;
    SetDefaultParFormat(format);
    SetAttr(format, kParStyle, 0);
    if (run.programDefault) return format;
    const std::vector<std::uint8_t>& b = run.block;
    // Signed, because indents may be negative: the bytes D4 FE are 0xFED4, which is -300.
    auto s16 = [&b](std::size_t at) { return static_cast<std::int16_t>(b[at] | (b[at + 1] << 8)); };
    SetAttr(format, kParAlignment, b[1] & 3);
    SetAttr(format, kParRightIndent, s16(4));
    SetAttr(format, kParLeftIndent, s16(6));
    SetAttr(format, kParFirstIndent, s16(8));
    if (s16(10) > 0) SetAttr(format, kParLineSpacing, s16(10));
    TTabTable tabs;
    for (int i = 0; i < kMaxWriteTabs; ++i) {
      const std::size_t at = 22 + 4 * static_cast<std::size_t>(i);
      const std::int32_t position = b[at] | (b[at + 1] << 8);
      // The entries are filled from the front, so the first zero position ends the list.
      if (position == 0) break;
      TabListAddStop(tabs, position, (b[at + 2] & 7) != 0 ? kTabDecimal : kTabLeft, kLeaderNone);
    }
    TabListSort(tabs);
    if (!tabs.empty()) SetAttr(format, kParTabTable, SharedTabManager().Share(tabs));
    return format;
  }

  // A block that stores fewer than 17 bytes has zero here from the default block and counts as
  // ordinary text.
  static bool IsHeaderOrFooter(const TWriteRun& run) {
    return !run.programDefault && (run.block[16] & 0x06) != 0;
  }
  static bool IsPicture(const TWriteRun& run) {
    return !run.programDefault && (run.block[16] & 0x10) != 0;
  }

  // Tags for every slot of the format that differs from what the paragraph
  // shows at this point.
  void EmitFormat(const TFontFormat& format) {
    // emitted_ mirrors the tags already in the current paragraph. Text collected under the old
    // format must be flushed before this runs, or it would land after the new tags.
    for (int slot = kCharSlotCount - 1; slot >= 0; --slot) {
      if (format[slot] == emitted_[slot]) continue;
      ctx_.currentPar->AppendTag(slot, format[slot]);
      emitted_[slot] = format[slot];
    }
  }

  void NewParagraph() {
    ctx_.AppendCountedParagraph();
    // A new paragraph starts from the default format, so each difference has to be tagged again
    // even when the run goes on.
    emitted_ = modelDefault_;
  }

  void ReadPicture(std::int64_t start, std::int64_t end) {
    if (end - start < kPictureHeaderSize) return;
    const std::uint16_t mapMode = U16(start);
    if (mapMode == kBitmapPicture || mapMode == kObjectPicture) return;
    const std::int64_t size = Le32(bytes_.data() + start + 32);
    // The data follows the 40-byte header: a picture paragraph of 1000 bytes holds at most 960.
    if (size <= 0 || size > end - start - kPictureHeaderSize)
      Damaged("a picture is larger than its paragraph", start + 32);
    const auto* data = bytes_.data() + start + kPictureHeaderSize;
    auto shape = std::make_unique<TShape>();
    TDocGraphic& graphic = shape->graphic;
    KeepReadPicture(graphic, kGraphicMetafile,
                    std::span<const std::uint8_t>(data, static_cast<std::size_t>(size)),
                    doc_.PictureBacking());
    graphic.isWindowsMetafile = 1;
    graphic.metafileMapMode = mapMode & 0x0F;
    graphic.metafileExtX = static_cast<std::int16_t>(U16(start + 2));
    graphic.metafileExtY = static_cast<std::int16_t>(U16(start + 4));
    TShapeProps& props = shape->props;
    props.naturalWidth = U16(start + 10);
    props.naturalHeight = U16(start + 12);
    // Tenths of a percent become whole percent: 500 gives 50. Zero means unscaled, 5 is raised to
    // 1 and 65535 cut to 1000.
    auto scale = [](std::uint16_t tenths) {
      return tenths == 0 ? 100 : std::clamp<std::int32_t>(tenths / 10, 1, 1000);
    };
    props.scaleX = scale(U16(start + 36));
    props.scaleY = scale(U16(start + 38));
    props.wrapType = kWrapInline;
    // The picture goes above the shapes present so far; the first one in an empty document gets
    // order 0.
    std::int32_t top = -1;
    for (const auto& other : doc_.Shapes) top = std::max(top, other->props.zOrder);
    props.zOrder = top + 1;
    doc_.Shapes.push_back(std::move(shape));
    ctx_.currentPar->AppendTag(kTagShape, doc_.Shapes.back()->Ref());
  }

  // Text is read in the code page of its run's font; a file without a
  // font table was written with the DOS character set (its line-drawing
  // characters included), which the fonts of the program that wrote it used.
  void ReadText() {
    std::size_t charRun = 0;
    std::int64_t fc = kPage;
    int codePage = kCodePageWestern;
    TFontFormat format = modelDefault_;
    // Matches no run number, so the first byte of text loads its format.
    std::size_t formatOfRun = SIZE_MAX;
    emitted_ = modelDefault_;
    TParFormat parFormat;
    SetDefaultParFormat(parFormat);
    SetAttr(parFormat, kParStyle, 0);
    std::string pending;  // bytes of one run not yet decoded
    // Uses codePage as it is at the call, so it has to run before CharFormatOf sets the code page
    // of the next run.
    auto flush = [&] {
      if (pending.empty()) return;
      ctx_.AppendText(fontPage_ < 0 ? DecodeCodePage437(pending)
                                    : DecodeCodePage(pending, codePage));
      pending.clear();
    };
    for (const TWriteRun& parRun : parRuns_) {
      const std::int64_t start = fc;
      const std::int64_t end = parRun.limit;
      // Moved on before the skips below, so that a header, footer or picture still gives the next
      // paragraph its right start.
      fc = end;
      if (IsHeaderOrFooter(parRun)) continue;
      if (IsPicture(parRun)) {
        ReadPicture(start, end);
        continue;
      }
      parFormat = ParFormatOf(parRun);
      for (std::int64_t at = start; at < end; ++at) {
        while (charRun < charRuns_.size() && charRuns_[charRun].limit <= at) ++charRun;
        if (charRun != formatOfRun) {
          flush();
          formatOfRun = charRun;
          format = charRun < charRuns_.size() ? CharFormatOf(charRuns_[charRun], codePage)
                                              : modelDefault_;
          // Text beyond the last character run takes the default format, and must not keep the
          // code page of the run before it.
          if (charRun >= charRuns_.size()) codePage = kCodePageWestern;
        }
        EmitFormat(format);
        const std::uint8_t byte = bytes_[static_cast<std::size_t>(at)];
        switch (byte) {
          case 9:
            flush();
            ctx_.AppendSpecial(kSpecialTab);
            break;
          case 11:
            flush();
            ctx_.AppendSpecial(kSpecialLineBreak);
            break;
          case 12:
            flush();
            ctx_.AppendSpecial(kSpecialPageBreak);
            break;
          case 13:
            // The order matters: waiting text first, then the mark, then the format, all on the
            // old paragraph, before NewParagraph changes currentPar.
            flush();
            ctx_.AppendSpecial(kSpecialParMark);
            ctx_.currentPar->format = parFormat;
            NewParagraph();
            break;
          default:
            // Other control bytes are dropped, among them the line feed that follows a carriage
            // return.
            if (byte >= 32) pending.push_back(static_cast<char>(byte));
            break;
        }
      }
      // A run need not end with a paragraph mark, and a picture that follows would otherwise come
      // before this text.
      flush();
    }
    // The paragraph left open after the last mark takes the format of the last text paragraph.
    ctx_.currentPar->format = parFormat;
  }

  TDocOpeningContext& ctx_;
  TDoc& doc_;
  std::vector<std::uint8_t> bytes_;
  std::int64_t textEnd_ = 0;
  std::int64_t parFirstPage_ = 0;
  std::int64_t parEndPage_ = 0;
  std::int64_t fontPage_ = -1;
  std::vector<std::int32_t> fonts_;
  std::vector<int> codePages_;
  std::vector<TWriteRun> charRuns_;
  std::vector<TWriteRun> parRuns_;
  TFontFormat modelDefault_{};
  TFontFormat emitted_{};
};

}  // namespace

TFormatResult ReadWRI(TDocOpeningContext& context) {
  // A preview without content needs nothing from the file, so it is not even loaded.
  if (context.options.mode & kOpenPreviewNoContent) return {};
  return ReadCatchingFailures([&context] { TWriteReader(context).Read(); });
}

void InstallWriteReader() { SetFormatReader(kFormatWRI, ReadWRI); }

}  // namespace qm
