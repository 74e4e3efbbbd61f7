// Writing Rich Text Format, the program's native format: the collection pass
// that gathers the colours, fonts and lists a write refers to, the writer of
// RTF documents and of encrypted documents (the same RTF inside the
// encrypted framing), and the binary-picture counter.
#pragma once

#include <cstdint>
#include <vector>

#include "core/Fonts.h"
#include "core/FormatTypes.h"
#include "formats/FormatResult.h"

namespace qm {

class TSaveContext;
struct TDropCap;

// One font of a write with the character sets (indices 0..8, bit per index)
// that text in it needs.
struct TWriteFont {
  TFontRef font = 0;
  std::uint16_t charsetMask = 0;
};

// What the collection pass finds besides the colour list, which goes to
// TSaveContext::Colours: the fonts used, the default character format's
// font first, then the others in the registry's order.
struct TWriteTables {
  std::vector<TWriteFont> fonts;
};

// The collection pass: the colour list (ascending, the automatic colour
// first), the fonts with the character sets their text needs, and the
// numbers of the lists that will be written (TAutoList::writtenMark and
// listNumber).
TWriteTables CollectWriteTables(TSaveContext& context);

// A hanging list paragraph (a list, a negative first-line indent and a
// positive left indent) whose tab stops lack one at the left indent gets a
// list tab there, as other programs expect: the format's tab table becomes
// the shared table with that stop added. True when it changed.
bool AddListTabAtLeftIndent(TParFormat& format);

// The paragraph format of a drop cap's letters when they are written as a
// paragraph of their own: the defaults with the drop cap's exact line
// spacing, the paragraph's style, left indent and page break before, kept
// with the paragraph that follows.
TParFormat DropCapParFormat(const TParFormat& own, const TDropCap& dropCap,
                            const TParFormat& defaults);

// Writes the context's range as an RTF document (format 0) or an encrypted
// document (format 4, whose context carries the cipher of
// EncryptedDocument.h). After a failure a file holds a partial document,
// which the atomic save never puts in place.
TFormatResult WriteRTF(TSaveContext& context);

// While the counter is above 0 picture data is written as raw binary data
// ("bin") instead of hexadecimal text.
int BinaryPictureCounter();
class TBinaryPicturesScope {
 public:
  TBinaryPicturesScope();
  ~TBinaryPicturesScope();
  TBinaryPicturesScope(const TBinaryPicturesScope&) = delete;
  TBinaryPicturesScope& operator=(const TBinaryPicturesScope&) = delete;
};

// The character-set index (0 symbol, 1..8 the code pages 1250..1257) of
// RTF text, and the "fcharset" number and code page of each.
inline constexpr int kRtfCharsetCount = 9;
inline constexpr int kRtfWesternSet = 3;
inline constexpr int kRtfSymbolSet = 0;
std::int32_t RtfCharsetNumber(int set);
int RtfCharsetCodePage(int set);

// The byte of a character in one of the code pages 1250..1257 (characters
// below 128 are themselves); -1 when the code page has no byte for it.
int EncodeInCodePage(char16_t character, int codePage);

}  // namespace qm
