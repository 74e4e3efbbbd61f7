// Decoding text written in the Windows code pages into UTF-16.
#pragma once

#include <string>
#include <string_view>

namespace qm {

// Windows-1252 text as UTF-16. The five bytes the code page leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) keep their C1 control codes, so no byte is
// lost; every byte outside 0x80..0x9F is the code point of the same number.
std::u16string DecodeWindows1252(std::string_view bytes);

}  // namespace qm
