// Conversions between UTF-8 (constants, messages, settings) and UTF-16
// (document text, file names, user input): the one place where they happen.
#pragma once

#include <string>
#include <string_view>

namespace qm {

// What stands for a character that cannot be decoded or encoded.
inline constexpr char16_t kReplacementCharacter = 0xFFFD;
// The bytes a UTF-8 text file may begin with.
inline constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// The byte order mark that may open UTF-8 text.
inline constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// Ill-formed input (a lone surrogate, a bad UTF-8 sequence) becomes U+FFFD;
// neither direction fails.
std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);

// The halves of a surrogate pair, as UTF-16 code units or as code points.
constexpr bool IsHighSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
constexpr bool IsLowSurrogate(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

}  // namespace qm
