// The fonts of a PDF file: one composite font (Identity-H, glyph ids as
// character ids) per font file face that text was drawn with, holding a
// subset of the face's program, the widths of the glyphs used and a
// ToUnicode map from those glyphs back to the characters they showed.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/fonts/FontFace.h"
#include "platform/fonts/FreeTypeFace.h"

namespace qm {

class TPdfDocument;

// A glyph and the characters it shows (more than one for a ligature).
struct TPdfGlyphUse {
  std::uint32_t glyph = 0;
  std::int32_t width = 0;  // thousandths of the em
  std::u32string chars;
};

class TPdfFont {
 public:
  TPdfFont(std::shared_ptr<platform::IFontFace> face, platform::TFaceSource file,
           std::uint32_t object, std::string tag);

  const platform::TFaceSource& File() const { return file_; }
  std::uint32_t Object() const { return object_; }
  std::string Tag() const { return baseName_.substr(0, 6); }
  // The glyph's advance in thousandths of the em.
  std::int32_t GlyphWidth(std::uint32_t glyph) const;
  // Records that the glyph was drawn for the character. False when the
  // glyph already reads as another character (a mirrored bracket, one glyph
  // for two characters) or is the missing glyph: the ToUnicode map has one
  // text a glyph, so the drawing must carry this character's text itself.
  bool Use(std::uint32_t glyph, char32_t character);

  // Writes the descendant font, its descriptor, widths, ToUnicode map and
  // font program, and completes the font object.
  void Write(TPdfDocument& pdf) const;

 private:
  std::shared_ptr<platform::IFontFace> face_;
  platform::TFaceSource file_;
  std::uint32_t object_;
  std::string baseName_;  // tag, "+", PostScript name
  std::map<std::uint32_t, std::u32string> used_;
};

// The fonts of one export, one per face.
class TPdfFonts {
 public:
  explicit TPdfFonts(TPdfDocument& pdf) : pdf_(pdf) {}
  // The face's font; none for a face not read from a font file.
  TPdfFont* FontFor(const std::shared_ptr<platform::IFontFace>& face);
  void WriteAll();

 private:
  TPdfDocument& pdf_;
  std::vector<std::unique_ptr<TPdfFont>> fonts_;
  std::map<std::pair<std::string, int>, TPdfFont*> byFile_;
};

// The /W array of the glyphs (ascending): runs of consecutive glyphs with
// one width as "first last width", other runs as "first [w1 w2 ...]".
std::string PdfWidthArray(const std::vector<TPdfGlyphUse>& glyphs);
// The ToUnicode CMap: glyph ids to UTF-16 (pairs for characters beyond the
// basic plane), in blocks of at most 100 entries; glyph 0 is left out.
std::string PdfToUnicodeMap(const std::vector<TPdfGlyphUse>& glyphs);

}  // namespace qm
