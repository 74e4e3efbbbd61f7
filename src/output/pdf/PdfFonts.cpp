/*
 * Gathers the glyphs drawn with each font face and writes them out as embedded fonts once drawing
 * is over. While text is drawn, FontFor finds or makes the font of a face, reserving its object
 * number at once so that pages can refer to it, and Use records every glyph with the character it
 * stands for. WriteAll then has each font build its subset, widths and ToUnicode map from those
 * records. It has to come after the last Use, because a glyph recorded later would be in none of
 * them.
 */
#include "output/pdf/PdfFonts.h"

#include <algorithm>
#include <cstdio>

#include "core/Encrypt.h"
#include "output/pdf/PdfDocument.h"
#include "platform/fonts/FontSubset.h"

namespace qm {
namespace {

// ToUnicode blocks: the CMap syntax allows at most 100 entries in one.
constexpr std::size_t kCMapBlock = 100;

// Reads a big-endian 16-bit value, or 0 where the table ends too soon, so an absent table reads as
// zeros. The result is signed: callers cast counts, lengths and offsets back to unsigned.
std::int16_t Be16(const std::vector<std::uint8_t>& table, std::size_t at) {
  if (at + 2 > table.size()) return 0;
  return static_cast<std::int16_t>((table[at] << 8) | table[at + 1]);
}

// Keeps the low 16 bits only; Utf16Hex splits larger characters before they get here.
std::string Hex4(std::uint32_t value) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "%04X", value & 0xFFFF);
  return buffer;
}

std::string Utf16Hex(const std::u32string& chars) {
  std::string out;
  for (char32_t c : chars) {
    if (c > 0xFFFF) {
      // A surrogate pair: U+1F600 leaves v = F600, whose upper bits give D83D and lower ten bits
      // DE00.
      const char32_t v = c - 0x10000;
      out += Hex4(0xD800 + (v >> 10)) + Hex4(0xDC00 + (v & 0x3FF));
    } else {
      out += Hex4(c);
    }
  }
  return out;
}

// Takes the name from the face's name table (name ID 6), else from the family name, else "Font",
// so the result is never empty. When several records qualify, the last one wins.
std::string PostScriptName(const platform::IFontFace& face) {
  const std::vector<std::uint8_t> name = face.FontData(platform::MakeTableTag("name"));
  const std::size_t count = static_cast<std::uint16_t>(Be16(name, 2));
  const std::size_t strings = static_cast<std::uint16_t>(Be16(name, 4));
  std::string found;
  for (std::size_t k = 0; k < count; ++k) {
    // A 6-byte header precedes records of 12 bytes each. Records past the table's end read as name
    // ID 0 and are passed over below.
    const std::size_t record = 6 + 12 * k;
    const int platform = Be16(name, record), nameId = Be16(name, record + 6);
    const std::size_t length = static_cast<std::uint16_t>(Be16(name, record + 8));
    const std::size_t offset = strings + static_cast<std::uint16_t>(Be16(name, record + 10));
    // A string reaching past the table is skipped, which keeps the reads below in bounds.
    if (nameId != 6 || offset + length > name.size()) continue;
    std::string text;
    const bool wide = platform == 0 || platform == 3;
    // Platforms 0 and 3 store UTF-16 big-endian, so only the second byte of each pair is read; the
    // others store one byte a character.
    for (std::size_t i = wide ? 1 : 0; i < length; i += wide ? 2 : 1) {
      const char c = static_cast<char>(name[offset + i]);
      // A name object may not hold delimiters or blanks.
      if (c > 0x20 && c < 0x7F && std::string_view("()<>[]{}/%#").find(c) == std::string::npos) {
        text += c;
      }
    }
    if (!text.empty()) found = text;
  }
  if (!found.empty()) return found;
  for (char c : face.FamilyName()) {
    if (c > 0x20 && c < 0x7F && c != '/' && c != '#') found += c;
  }
  return found.empty() ? "Font" : found;
}

// Six capital letters, the prefix that marks a subset font's name. Tag() cuts the base name after
// six characters, so the length here must match.
std::string RandomTag() {
  std::uint8_t bytes[6];
  FillWithRandomBytes(bytes, sizeof bytes);
  std::string tag;
  for (std::uint8_t byte : bytes) tag += static_cast<char>('A' + byte % 26);
  return tag;
}

}  // namespace

// Needs the glyphs in ascending order without duplicates. Glyphs 3, 4 and 5 of width 500 followed
// by 6 of width 600 give "[ 3 5 500 6 [600]]".
std::string PdfWidthArray(const std::vector<TPdfGlyphUse>& glyphs) {
  std::string out = "[";
  for (std::size_t h = 0; h < glyphs.size();) {
    std::size_t run = h + 1;  // one past the consecutive glyphs from h
    while (run < glyphs.size() && glyphs[run].glyph == glyphs[run - 1].glyph + 1) ++run;
    // The run length is tested first, so the glyph after h is read only when there is one.
    if (run - h >= 2 && glyphs[h].width == glyphs[h + 1].width) {
      std::size_t same = h + 1;
      while (same + 1 < run && glyphs[same + 1].width == glyphs[h].width) ++same;
      out += ' ' + std::to_string(glyphs[h].glyph) + ' ' + std::to_string(glyphs[same].glyph) +
             ' ' + std::to_string(glyphs[h].width);
      h = same + 1;
      continue;
    }
    // A list stops where an equal pair would start a shorter range form.
    std::size_t end = h + 1;
    while (end < run && !(end + 1 < run && glyphs[end].width == glyphs[end + 1].width)) ++end;
    // Glyphs 10 to 13 with widths 300, 400, 500, 500 give "10 [300 400]" here, and the next turn
    // of the loop writes "12 13 500".
    out += ' ' + std::to_string(glyphs[h].glyph) + " [";
    for (std::size_t i = h; i < end; ++i) {
      if (i > h) out += ' ';
      out += std::to_string(glyphs[i].width);
    }
    out += ']';
    h = end;
  }
  return out + "]";
}

std::string PdfToUnicodeMap(const std::vector<TPdfGlyphUse>& glyphs) {
  std::vector<const TPdfGlyphUse*> mapped;
  for (const TPdfGlyphUse& use : glyphs) {
    // A glyph recorded without a character has no text to map. The pointers lead into the caller's
    // vector, which outlives them.
    if (use.glyph != 0 && !use.chars.empty()) mapped.push_back(&use);
  }
  std::string out =
      "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n/CIDSystemInfo\n"
      "<< /Registry (Adobe)\n/Ordering (UCS)\n/Supplement 0\n>> def\n"
      "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n1 begincodespacerange\n"
      "<0000> <FFFF>\nendcodespacerange\n";
  // 250 mapped glyphs make blocks of 100, 100 and 50; with none mapped no block is written.
  for (std::size_t start = 0; start < mapped.size(); start += kCMapBlock) {
    const std::size_t end = std::min(mapped.size(), start + kCMapBlock);
    out += std::to_string(end - start) + " beginbfchar\n";
    for (std::size_t i = start; i < end; ++i) {
      out += '<' + Hex4(mapped[i]->glyph) + "> <" + Utf16Hex(mapped[i]->chars) + ">\n";
    }
    out += "endbfchar\n";
  }
  return out + "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend";
}

TPdfFont::TPdfFont(std::shared_ptr<platform::IFontFace> face, platform::TFaceSource file,
                   std::uint32_t object, std::string tag)
    : face_(std::move(face)), file_(std::move(file)), object_(object) {
  // Reads face_ because the parameter has already been moved from.
  baseName_ = tag + "+" + PostScriptName(*face_);
}

// Rounds to the nearest thousandth: an advance of 1366 at 2048 units per em gives 667, where plain
// division would give 666. The floor of 1 keeps a face reporting no units from dividing by zero.
std::int32_t TPdfFont::GlyphWidth(std::uint32_t glyph) const {
  const std::int32_t unitsPerEm = std::max(1, face_->Metrics().unitsPerEm);
  const std::int64_t advance = face_->GlyphAdvance(glyph);
  return static_cast<std::int32_t>((advance * 1000 + unitsPerEm / 2) / unitsPerEm);
}

// The glyph is entered before any test, so it reaches the subset and the widths even when the
// answer is false.
bool TPdfFont::Use(std::uint32_t glyph, char32_t character) {
  auto [at, added] = used_.try_emplace(glyph);
  // Character 0 means drawn without text of its own. The entry stays empty, and a later call can
  // still give it a character.
  if (character == 0) return true;
  // The missing glyph stands for every character the face lacks; the map
  // leaves it out.
  if (glyph == 0) return false;
  // A symbol font's characters live at U+F0xx: text copied out should read
  // as the codes the document holds.
  if (face_->Metrics().symbol && character < 0x100) character += 0xF000;
  // The first character keeps the glyph: if one glyph serves both Latin A and Greek Alpha,
  // whichever comes first is mapped and the other gets false.
  if (added || at->second.empty()) {
    at->second = character;
    return true;
  }
  return at->second.size() == 1 && at->second.front() == character;
}

void TPdfFont::Write(TPdfDocument& pdf) const {
  std::vector<TPdfGlyphUse> glyphs;
  std::vector<std::uint32_t> ids;
  // The map iterates by ascending glyph id, the order PdfWidthArray depends on.
  for (const auto& [glyph, chars] : used_) {
    glyphs.push_back({glyph, GlyphWidth(glyph), chars});
    ids.push_back(glyph);
  }
  const platform::TFontProgram program = platform::SubsetFontFile(file_, ids);
  const bool cff = program.outlines == platform::TFontProgram::TOutlines::kCff;

  // This reference and those below are used after further NewObject calls, so the document must
  // keep its objects at fixed addresses.
  TPdfObject& fontFile = pdf.NewObject(false);
  fontFile.stream = std::string(program.data.begin(), program.data.end());
  if (cff) {
    fontFile.Add("/Subtype/OpenType");
  } else {
    // A TrueType program in FontFile2 needs a Length1 entry, while the OpenType file is identified
    // by its Subtype.
    fontFile.length1 = true;
  }

  const platform::TFaceMetrics& metrics = face_->Metrics();
  const std::int32_t unitsPerEm = std::max(1, metrics.unitsPerEm);
  // Drops the fraction, unlike GlyphWidth: 1900 of 2048 units gives 927.
  const auto thousandths = [&](std::int64_t units) {
    return std::to_string(units * 1000 / unitsPerEm);
  };
  // From offset 36 the head table holds xMin, yMin, xMax and yMax, the order FontBBox wants.
  const std::vector<std::uint8_t> head = face_->FontData(platform::MakeTableTag("head"));
  const std::vector<std::uint8_t> post = face_->FontData(platform::MakeTableTag("post"));
  // The angle is 16.16 fixed point with a signed upper half and an unsigned fraction: FFF3 8000 is
  // -13 + 0.5 = -12.5 degrees.
  const double italicAngle = Be16(post, 4) + static_cast<std::uint16_t>(Be16(post, 6)) / 65536.0;

  TPdfObject& descriptor = pdf.NewObject(true);
  descriptor.Add("/Type/FontDescriptor/FontName/" + baseName_);
  descriptor.AddRef(cff ? "FontFile3" : "FontFile2", fontFile.Number());
  descriptor.AddInt("Flags", metrics.symbol ? 4 : 32);
  // The cell (the Windows ascent and descent), the typographic ascent as the
  // capital height, and a tenth of the average width as the stem.
  descriptor.Add("/Ascent " + thousandths(metrics.winAscent) + "/Descent " +
                 thousandths(-std::int64_t{metrics.winDescent}) + "/CapHeight " +
                 thousandths(metrics.typoAscender) + "/FontBBox[" + thousandths(Be16(head, 36)) +
                 ' ' + thousandths(Be16(head, 38)) + ' ' + thousandths(Be16(head, 40)) + ' ' +
                 thousandths(Be16(head, 42)) + "]");
  descriptor.Add("/StemV " + thousandths(metrics.avgCharWidth / 10));
  descriptor.Add("/ItalicAngle " + PdfNumber(italicAngle));

  TPdfObject& widths = pdf.NewObject(true);
  widths.raw = true;
  widths.text = PdfWidthArray(glyphs);

  TPdfObject& descendant = pdf.NewObject(true);
  descendant.Add("/Type/Font/Subtype/");
  descendant.Add(cff ? "CIDFontType0" : "CIDFontType2");
  descendant.Add("/BaseFont/" + baseName_ +
                 "/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)/Supplement 0>>");
  descendant.AddRef("FontDescriptor", descriptor.Number());
  // Applies only to ids outside W, which lists every recorded glyph.
  descendant.AddInt("DW", 1000);
  descendant.AddRef("W", widths.Number());
  // Character ids go straight to glyph ids, so the subset must keep the face's original numbering.
  if (!cff) descendant.Add("/CIDToGIDMap/Identity");

  TPdfObject& toUnicode = pdf.NewObject(false);
  toUnicode.stream = PdfToUnicodeMap(glyphs);

  // Fills in the object that FontFor reserved.
  TPdfObject& font = pdf.Object(object_);
  font.Add("/Type/Font/Subtype/Type0/BaseFont/" + baseName_ + "/Encoding/Identity-H");
  font.Add("/DescendantFonts[" + std::to_string(descendant.Number()) + " 0 R]");
  font.AddRef("ToUnicode", toUnicode.Number());
}

// The key is the file and face index, not the face object, so two faces opened from the same
// source share one font and one subset. The caller must be ready for a null result.
TPdfFont* TPdfFonts::FontFor(const std::shared_ptr<platform::IFontFace>& face) {
  if (!face) return nullptr;
  const std::optional<platform::TFaceSource> file = platform::FaceSourceOf(*face);
  if (!file) return nullptr;
  const auto key = std::make_pair(file->path, file->faceIndex);
  if (const auto found = byFile_.find(key); found != byFile_.end()) return found->second;
  std::string tag = RandomTag();
  // Draws again until no other font of this export has the tag, since two subsets with equal names
  // could be confused.
  for (bool taken = true; taken;) {
    taken = std::any_of(fonts_.begin(), fonts_.end(),
                        [&](const auto& font) { return font->Tag() == tag; });
    if (taken) tag = RandomTag();
  }
  fonts_.push_back(
      std::make_unique<TPdfFont>(face, *file, pdf_.NewObject(true).Number(), std::move(tag)));
  // fonts_ owns the font through a unique_ptr, so this pointer and those handed out stay good
  // while the vector grows.
  byFile_.emplace(key, fonts_.back().get());
  return fonts_.back().get();
}

void TPdfFonts::WriteAll() {
  for (const auto& font : fonts_) font->Write(pdf_);
}

}  // namespace qm
