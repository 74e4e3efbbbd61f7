// Reading a font's character map with FreeType.
#include "platform/fonts/FontCharacters.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <memory>

#include "platform/fonts/FontFaces.h"
#include "platform/fonts/FreeTypeFace.h"

namespace qm::platform {
namespace {

struct TFreeTypeLibraryCloser {
  void operator()(FT_Library library) const { FT_Done_FreeType(library); }
};
struct TFreeTypeFaceCloser {
  void operator()(FT_Face face) const { FT_Done_Face(face); }
};

std::vector<std::uint32_t> CodesOfFile(const TFaceSource& source) {
  std::vector<std::uint32_t> codes;
  FT_Library raw = nullptr;
  if (FT_Init_FreeType(&raw) != 0) return codes;
  // Declared before the face's owner, so it is destroyed after it. FT_Done_FreeType also frees the
  // faces opened from the library, so closing a face later would touch freed memory.
  std::unique_ptr<FT_LibraryRec_, TFreeTypeLibraryCloser> library(raw);
  FT_Face face = nullptr;
  if (FT_New_Face(raw, source.path.c_str(), source.faceIndex, &face) != 0) return codes;
  std::unique_ptr<FT_FaceRec_, TFreeTypeFaceCloser> owned(face);
  // FreeType picks the Unicode map when there is one; a font with only a
  // symbol map is walked through that.
  if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0 &&
      FT_Select_Charmap(face, FT_ENCODING_MS_SYMBOL) != 0) {
    return codes;
  }
  FT_UInt glyph = 0;
  // The walk ends on glyph 0, not on a code, because FreeType reports the end of the map by
  // setting the glyph index to 0.
  for (FT_ULong code = FT_Get_First_Char(face, &glyph); glyph != 0;
       code = FT_Get_Next_Char(face, code, &glyph)) {
    codes.push_back(static_cast<std::uint32_t>(code));
  }
  return codes;
}

}  // namespace

std::vector<std::uint32_t> FontCharacterCodes(std::string_view family) {
  const std::shared_ptr<IFontFace> face = FaceFor(family, false, false);
  // Asks GlyphSource because the face may only translate characters into another face, which is
  // the one that comes from a file.
  if (const std::optional<TFaceSource> source = FaceSourceOf(face->GlyphSource()))
    return CodesOfFile(*source);
  std::vector<std::uint32_t> codes;
  for (char32_t code = 0x20; code <= 0xFFFF; ++code)
    if (face->GlyphIndex(code) != 0) codes.push_back(code);
  return codes;
}

}  // namespace qm::platform
