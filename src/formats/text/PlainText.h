// Plain text in twelve encodings, both ways: the reader that finds the
// encoding (byte-order mark, UTF-8 check, letter statistics), lets the user
// confirm it and turns lines into paragraphs; the writer that turns a range
// into text in an encoding with a line-break style; and the record and
// preview that the "File Conversion" dialog shows for either.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "formats/FormatResult.h"
#include "formats/FormatServices.h"

namespace qm {

class TDocOpeningContext;
class TSaveContext;
struct TRegFont;

// What the "File Conversion" dialog edits.
struct TTextConvInfo {
  std::uint8_t mode = 0;         // 0 opening a text file, 1 saving one
  std::uint8_t lineBreaks = 0;   // mode 1: TLineBreakStyle
  std::string_view bytes;        // mode 0: the text as read
  std::u16string_view text;      // mode 1: the document's text
  std::int32_t encoding = 0;     // TTextEncoding
  std::int32_t previewFont = 0;  // registered-font reference of the preview
};

// ShowTextConvDialog: the dialog through the installed hook; without one the
// record's encoding stands and the result is true.
bool ShowTextConvDialog(TTextConvInfo& info);
// The UTF-8 name the dialog lists for an encoding ("Windows-1250 (Central
// European)").
std::string EncodingName(std::int32_t encoding);
// The dialog's preview: in mode 0 the bytes decoded in the encoding, in mode 1
// the text as the encoding keeps it; every CR, LF, CR LF or LF CR one CR LF,
// at most the first 64000 characters.
std::u16string TextConvPreview(const TTextConvInfo& info);

// The Unicode character that a bullet of a symbol font shows (Symbol's
// 0xB7, also at U+F0B7, is "\u2022"); any other character as it is.
char16_t SymbolBulletUnicode(const TRegFont* font, char16_t c);

// ---- Encodings ----------------------------------------------------------------------------

// Text in one of the twelve encodings decoded. Malformed UTF-8 and unpaired
// surrogates become U+FFFD, so the result never holds a lone surrogate.
std::u16string DecodeText(std::string_view bytes, std::int32_t encoding);
// Text encoded without byte-order mark; in a code page a character it lacks
// becomes "?".
std::string EncodeText(std::u16string_view text, std::int32_t encoding);

// Every byte sequence is well formed (a lead byte with its continuation
// bytes); with `mayBeCut` a sequence cut off by the end of the bytes counts
// as well formed.
bool IsValidUtf8Buffer(std::string_view bytes, bool mayBeCut = false);
// The letter statistics of a code page (encoding 4..11) over the bytes.
int EncodingScore(std::int32_t encoding, std::string_view bytes);
// The encoding of the letter statistics: the highest score, the default
// encoding or Windows-1252 on a tie with them.
std::int32_t EncodingByLetterStatistics(std::string_view bytes, std::int32_t defaultEncoding);

// ---- Reading and writing --------------------------------------------------------------------

// Reads the source as plain text into the context's document.
TFormatResult ReadPlainText(TDocOpeningContext& context);
// Forgets the file name and encoding last confirmed in the dialog.
void ForgetTextEncodingChoice();

// Writes the context's range as plain text.
TFormatResult WritePlainText(TSaveContext& context);
void WritePlainTextPar(std::int32_t paragraph, std::int32_t startOffset, std::int32_t endOffset,
                       TSaveContext& context);

}  // namespace qm
