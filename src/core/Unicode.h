// Conversions between UTF-8 (constants, messages, settings) and UTF-16
// (document text, file names, user input): the one place where they happen.
#pragma once

#include <string>
#include <string_view>

namespace qm {

// Ill-formed input (a lone surrogate, a bad UTF-8 sequence) becomes U+FFFD;
// neither direction fails.
std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);

}  // namespace qm
