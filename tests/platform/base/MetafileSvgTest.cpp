// Metafiles as SVG: an enhanced metafile whose records point outside
// themselves is refused before the converter reads it, a sound one still
// converts, and the SVG's numbers do not follow the program's numeric locale.
#include "platform/base/MetafileSvg.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <clocale>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "support/ExternalTools.h"
#include "support/TempFiles.h"

namespace qm::platform {
namespace {

void PutU32(std::vector<std::uint8_t>& bytes, std::uint32_t value) {
  for (int k = 0; k < 4; ++k) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * k)));
}

// A metafile of the header, the given records (a type and the fields after
// the size) and the end-of-file record. The header's description is at
// `offDescription`, `nDescription` characters long.
using TRecords = std::vector<std::pair<std::uint32_t, std::vector<std::uint32_t>>>;

std::vector<std::uint8_t> Emf(const TRecords& records, bool withEnd = true,
                              std::uint32_t nDescription = 0, std::uint32_t offDescription = 0) {
  std::vector<std::uint8_t> bytes;
  const auto record = [&](std::uint32_t type, const std::vector<std::uint32_t>& fields) {
    PutU32(bytes, type);
    PutU32(bytes, static_cast<std::uint32_t>(8 + 4 * fields.size()));
    for (const std::uint32_t field : fields) PutU32(bytes, field);
  };
  record(1, {0, 0, 100, 70, 0, 0, 2646, 1852, 0x464D4520, 0x10000, 0, 0, 1, nDescription,
             offDescription, 0, 1024, 768, 271, 203});
  for (const auto& [type, fields] : records) record(type, fields);
  if (withEnd) record(14, {0, 16, 20});
  for (int k = 0; k < 4; ++k) bytes[48 + k] = static_cast<std::uint8_t>(bytes.size() >> (8 * k));
  return bytes;
}

// "AB" at 10, 10 with an advance per character: the string at 76, the
// advances at 80; fields 9, 10 and 16 are the count and the two offsets.
std::vector<std::uint32_t> TextFields() {
  return {0, 0, 100, 70, 1, 0, 0, 10, 10, 2, 76, 0, 0, 0, 100, 70, 80, 0x00420041, 20, 20};
}

// A 2 x 2 picture of 24-bit pixels drawn at 0, 0: its header at 80, its rows
// (8 bytes each) at 120; field 10 is the header's offset, 19 the width.
std::vector<std::uint32_t> PictureFields() {
  return {0, 0, 2, 2, 0, 0, 0, 0, 2, 2, 80, 40, 120, 16, 0, 0xCC0020, 2, 2,
          40, 2, 2, 1 | (24 << 16), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
}

std::vector<std::uint32_t> With(std::vector<std::uint32_t> fields, std::size_t at,
                                std::uint32_t value) {
  fields[at] = value;
  return fields;
}

TEST(MetafileSvgTest, RecordsPointingOutsideThemselvesAreRefused) {
  constexpr std::uint32_t kTextOut = 84;
  constexpr std::uint32_t kPolyline = 4;
  constexpr std::uint32_t kPolyPolygon = 8;
  constexpr std::uint32_t kPicture = 81;
  const std::vector<std::uint32_t> polyline{0, 0, 100, 70, 2, 0, 0, 90, 60};
  const std::vector<std::uint32_t> polygons{0, 0, 100, 70, 1, 3, 3, 0, 0, 90, 0, 90, 60};
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    bool converts;
  };
  const Case cases[] = {
      {"a sound text", Emf({{kTextOut, TextFields()}}), true},
      {"a sound polyline", Emf({{kPolyline, polyline}}), true},
      {"a sound polygon", Emf({{kPolyPolygon, polygons}}), true},
      {"a sound picture", Emf({{kPicture, PictureFields()}}), true},
      // Read by the converter up to a zero past the file, but never drawn.
      {"a description past the file", Emf({{kTextOut, TextFields()}}, true, 0, 0x100), true},
      {"a character count past the record", Emf({{kTextOut, With(TextFields(), 9, 3)}}), false},
      {"a string offset past the record", Emf({{kTextOut, With(TextFields(), 10, 86)}}), false},
      {"a character count of a gigabyte", Emf({{kTextOut, With(TextFields(), 9, 1u << 30)}}),
       false},
      {"advances past the record", Emf({{kTextOut, With(TextFields(), 16, 84)}}), false},
      {"points past the record", Emf({{kPolyline, With(polyline, 4, 3)}}), false},
      {"polygons of more points than given", Emf({{kPolyPolygon, With(polygons, 6, 4)}}), false},
      {"pixel rows past the picture's bytes", Emf({{kPicture, With(PictureFields(), 19, 4)}}),
       false},
      {"a picture header past the record", Emf({{kPicture, With(PictureFields(), 10, 100)}}),
       false},
      {"a text record shorter than its fields", Emf({{kTextOut, {0, 0, 100, 70}}}), false},
      {"no end-of-file record", Emf({{kTextOut, TextFields()}}, false), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto svg = EnhancedMetafileToSvg(c.bytes);
    EXPECT_EQ(svg.has_value(), c.converts);
  }
  // A record size that is no multiple of four.
  std::vector<std::uint8_t> uneven = Emf({{kTextOut, TextFields()}});
  uneven[88 + 4] = 86;
  EXPECT_FALSE(EnhancedMetafileToSvg(uneven));
}

// A Windows metafile of one text "Hi" drawn with its point on the baseline.
std::vector<std::uint8_t> WmfWithBaselineText() {
  std::vector<std::uint16_t> words{1, 9, 0x0300, 0, 0, 0, 7, 0, 0};
  const auto record = [&](std::uint16_t function, const std::vector<std::uint16_t>& params) {
    const auto size = static_cast<std::uint32_t>(3 + params.size());
    words.push_back(static_cast<std::uint16_t>(size));
    words.push_back(static_cast<std::uint16_t>(size >> 16));
    words.push_back(function);
    words.insert(words.end(), params.begin(), params.end());
  };
  record(0x020B, {0, 0});                // window origin
  record(0x020C, {700, 1000});           // window extent
  record(0x012E, {24});                  // baseline alignment
  record(0x0521, {2, 0x6948, 500, 100});  // "Hi" at 100, 500
  record(0, {});
  words[3] = static_cast<std::uint16_t>(words.size());
  std::vector<std::uint8_t> bytes;
  for (const std::uint16_t word : words) {
    bytes.push_back(static_cast<std::uint8_t>(word));
    bytes.push_back(static_cast<std::uint8_t>(word >> 8));
  }
  return bytes;
}

// Makes LC_NUMERIC a locale with a decimal comma for its lifetime, built
// with localedef when the system has none; Ok() is false when neither works.
class TCommaLocale {
 public:
  TCommaLocale() : saved_(std::setlocale(LC_NUMERIC, nullptr)) {
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) return;
    if (folder_.Path().empty()) return;
    const std::string made = testing::ShellQuoted(folder_ / "de_DE.UTF-8");
    if (!testing::CommandOutput("localedef -i de_DE -f UTF-8 " + made + " >/dev/null 2>&1")) return;
    const char* previous = ::getenv("LOCPATH");
    savedLocPath_ = previous ? previous : "";
    hadLocPath_ = previous != nullptr;
    ::setenv("LOCPATH", folder_.Path().c_str(), 1);
    changedLocPath_ = true;
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  }
  ~TCommaLocale() {
    std::setlocale(LC_NUMERIC, saved_.c_str());
    if (!changedLocPath_) return;
    if (hadLocPath_) {
      ::setenv("LOCPATH", savedLocPath_.c_str(), 1);
    } else {
      ::unsetenv("LOCPATH");
    }
  }
  TCommaLocale(const TCommaLocale&) = delete;
  TCommaLocale& operator=(const TCommaLocale&) = delete;

  bool Ok() const { return std::localeconv()->decimal_point[0] == ','; }

 private:
  std::string saved_;
  testing::TTempFolder folder_;
  std::string savedLocPath_;
  bool hadLocPath_ = false;
  bool changedLocPath_ = false;
};

TEST(MetafileSvgTest, NumbersDoNotFollowTheNumericLocale) {
  // The window origin moves the SVG's view box; the baseline text is raised.
  const std::vector<std::uint8_t> emf = Emf({{10, {30, 20}}, {84, TextFields()}});
  const std::vector<std::uint8_t> wmf = WmfWithBaselineText();
  const auto emfInC = EnhancedMetafileToSvg(emf);
  const auto wmfInC = WindowsMetafileToSvg(wmf);
  ASSERT_TRUE(emfInC);
  ASSERT_TRUE(wmfInC);
  ASSERT_NE(emfInC->find("viewBox=\"30 20 100.000000 "), std::string::npos) << *emfInC;
  const TCommaLocale comma;
  if (!comma.Ok()) SKIP_WITHOUT_TOOL() << "no locale with a decimal comma could be made";
  EXPECT_EQ(EnhancedMetafileToSvg(emf), emfInC);
  EXPECT_EQ(WindowsMetafileToSvg(wmf), wmfInC);
}

}  // namespace
}  // namespace qm::platform
