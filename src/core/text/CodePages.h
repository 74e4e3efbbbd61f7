// Decoding text written in the Windows code pages (and the ones RTF names
// through its character sets) into UTF-16, exactly by each code page's own
// table: a byte the code page leaves undefined never turns into a look-alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qm {

inline constexpr int kCodePageWestern = 1252;

// The single-byte pages 874 and 1250..1258, the OEM pages 437, 850, 852 and
// 866, and the double-byte pages 932, 936, 949 and 950.
bool IsSupportedCodePage(int codePage);
bool IsDoubleByteCodePage(int codePage);
// A byte that starts a two-byte character in a double-byte code page.
bool IsLeadByte(int codePage, std::uint8_t byte);

// Appends the decoded bytes. An unsupported code page decodes as Windows-1252.
// In the single-byte pages an undefined byte from 0x80 to 0x9F keeps its C1
// control code and one from 0xA0 up becomes U+FFFD; in the double-byte pages
// an undefined sequence and a lead byte at the end become U+FFFD.
void AppendDecoded(std::string_view bytes, int codePage, std::u16string& text);
std::u16string DecodeCodePage(std::string_view bytes, int codePage);

// Windows-1252 text as UTF-16. The five bytes the code page leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) keep their C1 control codes, so no byte is
// lost; every byte outside 0x80..0x9F is the code point of the same number.
std::u16string DecodeWindows1252(std::string_view bytes);

// Code page 437, the original PC character set, in which ZIP archives store
// member names that do not carry the UTF-8 flag.
std::u16string DecodeCodePage437(std::string_view bytes);

// The code page of a Windows character set (the "fcharset" numbers of RTF):
// 0 ANSI 1252, 128 932, 129 949, 134 936, 136 950, 161 1253, 162 1254,
// 163 1258, 177 1255, 178 1256, 186 1257, 204 1251, 222 874, 238 1250;
// 0 for every other set (symbol, Mac, OEM, unknown).
int CodePageOfCharset(std::int32_t charset);

// The byte of a character in a single-byte page (874, 1250..1258 and the
// OEM pages): the
// character itself below 0x80; -1 when the page lacks it or is not one of
// these.
int EncodeSingleByteChar(char16_t character, int codePage);

// The ANSI code page Windows keeps a language's texts in, by its primary
// language: one of 1250..1257, else Windows-1252.
int AnsiCodePageOfLanguage(std::uint16_t language);
// The OEM code page of a language's PC keyboard, by its primary language:
// 852 for Central Europe, 866 for Cyrillic, 850 for Western Europe and
// Latin America, else 437.
int OemCodePageOfLanguage(std::uint16_t language);

// Maps every byte from 0x80 up from the Mac character set to the
// Windows-1252 byte of the same or a nearby character, in place.
void TranslateHighBytes(std::uint8_t* bytes, std::size_t count);
// The same mapping from `source` into `destination` (`count` bytes each).
void TranslateHighBytes(const std::uint8_t* source, std::uint8_t* destination, std::size_t count);

}  // namespace qm
