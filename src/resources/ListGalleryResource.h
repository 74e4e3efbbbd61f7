// The built-in List Gallery: an RTF document holding only a font table and
// the list table of the twenty ready-made list formats.
#pragma once

#include <string_view>

namespace qm {

// The RTF text; its lists, in order: eight simple bulleted, seven simple
// numbered and five outline lists.
std::string_view BuiltInListGalleryRtf();

}  // namespace qm
