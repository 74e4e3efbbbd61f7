// The PDF writer's text forms, font tables, pictures and file structure:
// strings that read back as written, widths and ToUnicode maps poppler
// accepts, JPEG colour spaces, encryption and the cross-reference stream.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <regex>

#include "output/pdf/PdfCanvas.h"
#include "output/pdf/PdfDocument.h"
#include "output/pdf/PdfExport.h"
#include "output/pdf/PdfFonts.h"
#include "output/pdf/PdfStrings.h"

namespace qm {
namespace {

// Text goes out one byte a character where that reads back the same; otherwise it becomes
// big-endian UTF-16 behind the mark FE FF. The no-break space case is 2 bytes of mark and 3
// characters of 2 bytes, 8 in all. Literals holding zero bytes need their length spelled out, or
// the string would end at the first zero.
TEST(PdfTextStrings, UseUtf16WhereOneByteWouldReadDifferently) {
  struct TCase {
    std::u16string text;
    std::string bytes;
  };
  const TCase cases[] = {
      {u"Plain", "Plain"},
      {u"caf\u00E9", "caf\xE9"},
      // PDFDocEncoding differs from Latin-1 here: a no-break space would read as "€".
      {u"a\u00A0b", std::string("\xFE\xFF\0a\0\xA0\0b", 8)},
      {u"soft\u00ADhy", std::string("\xFE\xFF\0s\0o\0f\0t\0\xAD\0h\0y", 16)},
      {u"\u0019", std::string("\xFE\xFF\0\x19", 4)},
      {u"\u20AC", "\xFE\xFF\x20\xAC"},
      // Would read as the byte-order mark.
      {u"\u00FE\u00FFx", std::string("\xFE\xFF\0\xFE\0\xFF\0x", 8)},
      {u"", ""},
  };
  for (const TCase& c : cases) EXPECT_EQ(PdfTextString(c.text), c.bytes);
}

// The clock fields are local time already, so 07:08:09 stays the same in each case and the offset
// in minutes changes nothing but the suffix: -330 is five and a half hours behind, written -05'30'
// for PDF and -05:30 for XMP.
TEST(PdfDates, WriteTheZoneInBothForms) {
  struct TCase {
    std::int32_t offset;
    const char* pdf;
    const char* xmp;
  };
  const TCase cases[] = {
      {0, "D:20260305070809Z", "2026-03-05T07:08:09Z"},
      {60, "D:20260305070809+01'00'", "2026-03-05T07:08:09+01:00"},
      {-330, "D:20260305070809-05'30'", "2026-03-05T07:08:09-05:30"},
      {345, "D:20260305070809+05'45'", "2026-03-05T07:08:09+05:45"},
  };
  for (const TCase& c : cases) {
    TPdfMoment moment;
    // The tm fields count years from 1900 and months from 0, so 126 and 2 are March 2026.
    moment.local.tm_year = 126;
    moment.local.tm_mon = 2;
    moment.local.tm_mday = 5;
    moment.local.tm_hour = 7;
    moment.local.tm_min = 8;
    moment.local.tm_sec = 9;
    moment.utcOffsetMinutes = c.offset;
    EXPECT_EQ(PdfDate(moment), c.pdf);
    EXPECT_EQ(XmpDate(moment), c.xmp);
  }
}

// Two forms mix in a width array: "first last width" for neighbouring glyphs of one width, and
// "first [widths]" for neighbours that differ. Glyphs 10 and 11 share 500 and give "10 11 500".
// Glyph 3 stands alone because 4 is absent, and 5 is closed off before the equal pair 6 and 7.
// Glyphs 20 to 22 all differ and share one bracket.
TEST(PdfFontTables, WidthArraysJoinRunsOfEqualWidths) {
  struct TCase {
    std::vector<TPdfGlyphUse> glyphs;
    const char* array;
  };
  const TCase cases[] = {
      {{{10, 500, U"a"}, {11, 500, U"b"}, {12, 600, U"c"}}, "[ 10 11 500 12 [600]]"},
      {{{3, 250, U" "}, {5, 300, U"x"}, {6, 310, U"y"}, {7, 310, U"z"}},
       "[ 3 [250] 5 [300] 6 7 310]"},
      {{{20, 400, U"a"}, {21, 410, U"b"}, {22, 420, U"c"}}, "[ 20 [400 410 420]]"},
      {{}, "[]"},
  };
  for (const TCase& c : cases) EXPECT_EQ(PdfWidthArray(c.glyphs), c.array);
}

// Glyphs 0 to 152 go in and glyph 0 gets no entry, which leaves 152: a block of 100 and one of 52
// that starts at glyph 101, hex 65. Glyph 151 (hex 97) lies beyond the basic plane and maps to a
// surrogate pair; glyph 152 maps to three characters.
TEST(PdfFontTables, ToUnicodeComesInBlocksOfAHundredWithSurrogatePairs) {
  std::vector<TPdfGlyphUse> glyphs{{0, 1000, U"?"}};
  for (std::uint32_t glyph = 1; glyph <= 150; ++glyph) glyphs.push_back({glyph, 500, U"a"});
  glyphs.push_back({151, 500, U"\U0001F600"});
  glyphs.push_back({152, 500, U"ffi"});
  const std::string map = PdfToUnicodeMap(glyphs);
  EXPECT_NE(map.find("100 beginbfchar\n<0001> <0061>\n"), std::string::npos);
  EXPECT_NE(map.find("52 beginbfchar\n<0065> <0061>\n"), std::string::npos);
  EXPECT_NE(map.find("<0097> <D83DDE00>\n"), std::string::npos);
  EXPECT_NE(map.find("<0098> <006600660069>\n"), std::string::npos);
  // The first <0000> in the map must be the start of the code range. Equal positions prove that,
  // where a plain search for <0000> would always stumble over the range itself.
  EXPECT_EQ(map.find("<0000>"), map.find("<0000> <FFFF>"));  // glyph 0 maps nothing
}

// A JPEG file reduced to its markers: an optional Adobe APP14 segment and
// the frame header with the size and component count.
std::vector<std::uint8_t> JpegHeader(int components, bool adobe) {
  std::vector<std::uint8_t> bytes = {0xFF, 0xD8};
  if (adobe) {
    // The segment length, 14, counts its own two bytes and the twelve after them but not the two
    // marker bytes.
    const std::uint8_t app14[] = {0xFF, 0xEE, 0x00, 0x0E, 'A', 'd', 'o', 'b',
                                  'e',  0,    100,  0,    0,   0,   0,   2};
    bytes.insert(bytes.end(), std::begin(app14), std::end(app14));
  }
  // The length is 8 for any component count because the per-component entries are left out. Height
  // comes before width: 0x20 is 32 and 0x40 is 64, the sizes the image test looks for.
  const std::uint8_t sof[] = {0xFF, 0xC0, 0x00, 0x08, 8,
                              0x00, 0x20, 0x00, 0x40, static_cast<std::uint8_t>(components)};
  bytes.insert(bytes.end(), std::begin(sof), std::end(sof));
  bytes.insert(bytes.end(), {0xFF, 0xD9});
  return bytes;
}

TEST(PdfImages, JpegsKeepTheirColourSpaceAndAreStoredOnce) {
  struct TCase {
    int components;
    bool adobe;
    const char* space;
    bool inverted;
  };
  const TCase cases[] = {
      {1, false, "/DeviceGray", false},
      {3, false, "/DeviceRGB", false},
      {4, false, "/DeviceCMYK", false},
      {4, true, "/DeviceCMYK", true},
  };
  for (const TCase& c : cases) {
    TPdfDocument pdf{TSecretBytes()};
    TPdfImages images(pdf);
    const std::vector<std::uint8_t> jpeg = JpegHeader(c.components, c.adobe);
    const std::uint32_t image = images.FromJpeg(jpeg);
    ASSERT_NE(image, 0u);
    // The same bytes given again must return the first object's number rather than store a second
    // copy.
    EXPECT_EQ(images.FromJpeg(jpeg), image);
    const std::string& text = pdf.Object(image).text;
    EXPECT_NE(text.find("/ColorSpace" + std::string(c.space)), std::string::npos) << text;
    EXPECT_EQ(text.find("/Decode[1 0 1 0 1 0 1 0]") != std::string::npos, c.inverted) << text;
    EXPECT_NE(text.find("/Width 64/Height 32"), std::string::npos) << text;
  }
  // Damaged files are drawn from their decoded bitmap instead.
  TPdfDocument pdf{TSecretBytes()};
  TPdfImages images(pdf);
  std::vector<std::uint8_t> truncated = JpegHeader(3, false);
  // Eight bytes end the file inside the frame header, after the first byte of the height, so no
  // size can be read. Object number 0 is how FromJpeg refuses.
  truncated.resize(8);
  EXPECT_EQ(images.FromJpeg(truncated), 0u);
  EXPECT_EQ(images.FromJpeg(JpegHeader(2, false)), 0u);
}

// The file's cross-reference stream decoded: (type, field 2, field 3) for objects 1..N.
std::vector<std::array<std::uint64_t, 3>> CrossReference(const std::string& file,
                                                         std::array<int, 3>& widths) {
  // The last startxref counts, hence the search from the end; the number after its ten characters
  // is the offset of the cross-reference object.
  const std::size_t start = std::stoul(file.substr(file.rfind("startxref\n") + 10));
  const std::string dictionary = file.substr(start, file.find(">>stream\n", start) - start);
  std::smatch match;
  EXPECT_TRUE(std::regex_search(dictionary, match, std::regex(R"(/W\[(\d) (\d) (\d)\])")));
  for (int k = 0; k < 3; ++k) widths[k] = std::stoi(match[k + 1]);
  // This search overwrites the match, so the three widths have to be taken out before it.
  std::regex_search(dictionary, match, std::regex(R"(/Length (\d+))"));
  const std::size_t data = file.find(">>stream\n", start) + 9;
  // zlib's uncompress needs the room up front and reports the real size back through its argument.
  // A table of more than 64 KiB would not fit and would fail the check.
  std::string entries(1 << 16, '\0');
  uLongf size = entries.size();
  EXPECT_EQ(uncompress(reinterpret_cast<Bytef*>(entries.data()), &size,
                       reinterpret_cast<const Bytef*>(file.data() + data), std::stoul(match[1])),
            Z_OK);
  entries.resize(size);
  std::vector<std::array<std::uint64_t, 3>> rows;
  const int rowSize = widths[0] + widths[1] + widths[2];
  for (std::size_t at = 0; at + rowSize <= entries.size(); at += rowSize) {
    std::array<std::uint64_t, 3> row{};
    std::size_t byte = at;
    // Fields are big-endian and as wide as /W says. The bytes 01 11 70, for example, build up to
    // 0x011170, which is 70000.
    for (int k = 0; k < 3; ++k) {
      for (int i = 0; i < widths[k]; ++i)
        row[k] = row[k] << 8 | static_cast<unsigned char>(entries[byte++]);
    }
    rows.push_back(row);
  }
  return rows;
}

TEST(PdfWriter, CrossReferenceStreamPointsAtEveryObject) {
  TPdfDocument pdf{TSecretBytes()};
  TPdfObject& catalog = pdf.NewObject(true);
  TPdfObject& info = pdf.NewObject(true);
  catalog.Add("/Type/Catalog");
  info.AddString("Title", "(unbalanced\\");
  TPdfObject& big = pdf.NewObject(false);
  // Left raw, the stream really takes 70000 bytes in the file; compressed, a run of one letter
  // would shrink to almost nothing and the offsets would still fit two bytes.
  big.uncompressed = true;
  big.stream = std::string(70000, 'x');  // offsets beyond 64 KiB need three bytes
  TPdfObject& after = pdf.NewObject(false);
  after.Add("/After true");
  const std::string file = pdf.Serialize(catalog.Number(), info.Number());

  std::array<int, 3> widths{};
  const auto rows = CrossReference(file, widths);
  EXPECT_EQ(widths[1], 3);
  ASSERT_EQ(rows.size(), pdf.ObjectCount());  // the cross-reference stream itself last
  for (std::uint32_t number = 1; number <= rows.size(); ++number) {
    const auto& row = rows[number - 1];
    // Type 1 holds a byte offset, where the object's own "N 0 obj" must stand; the 6 added to the
    // digits is the length of " 0 obj". Type 2 marks an object packed inside an object stream,
    // which has no offset of its own.
    if (row[0] == 1) {
      EXPECT_EQ(file.compare(row[1], std::to_string(number).size() + 6,
                             std::to_string(number) + " 0 obj"),
                0)
          << number;
    } else {
      EXPECT_EQ(row[0], 2u);
      EXPECT_TRUE(pdf.Object(number).InObjectStream());
    }
  }
  EXPECT_EQ(rows[big.Number() - 1][0], 1u);
  EXPECT_EQ(rows[catalog.Number() - 1][0], 2u);
  EXPECT_TRUE(file.ends_with("%%EOF"));
}

// Failure comes back as a text no stream here contains, so the comparison fails with a readable
// message. The 1 MiB of room is ample: the longest stream is under 6 KB.
std::string Inflate(std::string_view data) {
  std::string out(1 << 20, '\0');
  uLongf size = out.size();
  if (uncompress(reinterpret_cast<Bytef*>(out.data()), &size,
                 reinterpret_cast<const Bytef*>(data.data()), data.size()) != Z_OK) {
    return "<not inflated>";
  }
  out.resize(size);
  return out;
}

// Streams are compressed on other threads, some while later objects are
// still being made: each must still end up in its own object.
TEST(PdfWriter, CompressedStreamsInflateToTheirOwnObjectsBytes) {
  TPdfDocument pdf{TSecretBytes()};
  TPdfObject& catalog = pdf.NewObject(true);
  std::vector<std::pair<std::uint32_t, std::string>> written;
  for (int i = 0; i < 60; ++i) {
    TPdfObject& object = pdf.NewObject(false);
    object.stream = "BT /F1 1 Tf (" + std::to_string(i) + ") Tj ET\n" +
                    std::string(static_cast<std::size_t>(i) * 97, static_cast<char>('a' + i % 26));
    // The expected bytes are copied before the object is handed over for compression, so they do
    // not depend on what happens to its stream afterwards. Number, letter and length vary with i,
    // so a swapped stream shows.
    written.emplace_back(object.Number(), *object.stream);
    if (i % 3 != 0) pdf.CompressSoon(object);  // the rest when the file is made
  }
  const std::string file = pdf.Serialize(catalog.Number(), catalog.Number());
  for (const auto& [number, bytes] : written) {
    const std::string head = std::to_string(number) + " 0 obj\n<</Filter/FlateDecode/Length ";
    const std::size_t at = file.find(head);
    ASSERT_NE(at, std::string::npos) << number;
    const std::size_t length = std::stoul(file.substr(at + head.size()));
    const std::size_t data = file.find(">>stream\n", at) + 9;
    EXPECT_EQ(Inflate(std::string_view(file).substr(data, length)), bytes) << number;
  }
}

TEST(PdfWriter, EncryptsPlainObjectsAndGivesEveryFileItsOwnId) {
  TSecretBytes password("Opal-Secret-9", 13);
  // Both documents share one password, so a differing id and U entry must come from the file and
  // not from the password.
  TPdfDocument first(password), second(password);
  EXPECT_NE(first.FileId(), second.FileId());
  EXPECT_NE(first.Security()->U(), second.Security()->U());

  TPdfObject& catalog = first.NewObject(false);
  TPdfObject& info = first.NewObject(true);
  info.AddString("Title", "Secret title");
  TPdfObject& stream = first.NewObject(false);
  stream.uncompressed = true;
  stream.stream = "0123456789";
  const std::string file = first.Serialize(catalog.Number(), info.Number());
  // Vector, then the ten bytes padded to one block.
  EXPECT_NE(file.find(std::to_string(stream.Number()) + " 0 obj\n<</Length 32>>"),
            std::string::npos);
  EXPECT_EQ(file.find("0123456789"), std::string::npos);
  EXPECT_EQ(file.find("Secret title"), std::string::npos);
  EXPECT_EQ(file.find("Opal-Secret-9"), std::string::npos);
  // The encryption dictionary itself has to stay readable, as a reader needs it before it can
  // derive the key.
  EXPECT_NE(file.find("/Filter/Standard/Length 128/O<"), std::string::npos);
  EXPECT_NE(file.find("/P -1060/R 4/StmF/StdCF/StrF/StdCF/U<"), std::string::npos);
}

TEST(PdfMetadata, InformationAndXmpCarryTheOptions) {
  TPdfOptions options;
  options.title = u"Caf\u00E9 \u03A9";
  options.author = u"A & B";
  options.pdfA = true;
  TPdfMoment moment;
  // Month and time are left at their defaults, which the expected dates show as January and
  // midnight UTC.
  moment.local.tm_year = 126;
  moment.local.tm_mday = 1;
  const std::string info = PdfInfoEntries(options, moment);
  EXPECT_EQ(info.find("/Title("), 0u);
  EXPECT_NE(info.find("/Author(A & B)"), std::string::npos);
  EXPECT_EQ(info.find("/Subject"), std::string::npos);
  EXPECT_NE(info.find("/CreationDate(D:20260101000000Z)"), std::string::npos);
  const std::string xmp = PdfXmpPacket(options, moment);
  EXPECT_NE(xmp.find("<rdf:li xml:lang=\"x-default\">Caf\xC3\xA9 \xCE\xA9</rdf:li>"),
            std::string::npos);
  // The same author is written raw in the information string but escaped here, because XMP is XML.
  EXPECT_NE(xmp.find("A &amp; B"), std::string::npos);
  EXPECT_NE(xmp.find("<pdfaid:part>3</pdfaid:part>"), std::string::npos);
  EXPECT_NE(xmp.find("<xmp:CreateDate>2026-01-01T00:00:00Z</xmp:CreateDate>"), std::string::npos);
  EXPECT_TRUE(xmp.ends_with("<?xpacket end=\"w\"?>"));
}

TEST(PdfMetadata, OnlyAWholeRgbProfileServesAsOutputIntent) {
  const auto profile = [](std::size_t size, std::string_view space, std::string_view signature) {
    std::string bytes(size, '\0');
    // An ICC profile opens with its own size, big-endian: 3024 becomes 00 00 0B D0. The colour
    // space stands at byte 16 and the signature at byte 36.
    for (int i = 0; i < 4; ++i)
      bytes[static_cast<std::size_t>(i)] = static_cast<char>(size >> (24 - 8 * i));
    bytes.replace(16, 4, space);
    bytes.replace(36, 4, signature);
    return bytes;
  };
  EXPECT_TRUE(IsRgbColorProfile(profile(3024, "RGB ", "acsp")));
  EXPECT_FALSE(IsRgbColorProfile(profile(3024, "CMYK", "acsp")));
  EXPECT_FALSE(IsRgbColorProfile(profile(3024, "RGB ", "xxxx")));
  // The header still claims 3024 bytes while 3000 are there. The next case is the reverse, four
  // bytes more than claimed: the two sizes must agree exactly.
  EXPECT_FALSE(IsRgbColorProfile(profile(3024, "RGB ", "acsp").substr(0, 3000)));  // cut short
  EXPECT_FALSE(IsRgbColorProfile(profile(3024, "RGB ", "acsp") + "tail"));
  EXPECT_FALSE(IsRgbColorProfile(std::string(64, '\0')));
}

}  // namespace
}  // namespace qm
