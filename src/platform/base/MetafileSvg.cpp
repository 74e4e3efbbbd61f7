#include "platform/base/MetafileSvg.h"

#include <emf2svg.h>
#include <libwmf/api.h>
#include <libwmf/svg.h>

#include <locale.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/EmfRecordCheck.h"
#include "platform/base/Limits.h"
#include "platform/base/SharedLibrary.h"

namespace qm::platform {

namespace {

constexpr std::uint32_t kEnhancedMetafileSignature = 0x464D4520;  // " EMF"

bool IsEnhancedMetafile(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 44) return false;
  const std::uint32_t signature = bytes[40] | (bytes[41] << 8) | (bytes[42] << 16) |
                                  (static_cast<std::uint32_t>(bytes[43]) << 24);
  return signature == kEnhancedMetafileSignature;
}

std::int32_t EmfLong(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::int32_t>(bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) |
                                   (static_cast<std::uint32_t>(bytes[at + 3]) << 24));
}

// The numbers of the SVG text are read and written in the C locale's form
// whatever the program's numeric locale: Qt takes the locale from the
// environment on start, and a decimal comma would read "1.5" as 1.

// The number at `text` after any spaces; `text` moves past it. Nothing is
// read (and `text` stays) when no number starts there.
std::optional<double> ReadSvgNumber(const char*& text, const char* end) {
  const char* at = text;
  while (at < end && (*at == ' ' || *at == '\t' || *at == '\n' || *at == '\r')) ++at;
  double value = 0;
  const auto [next, error] = std::from_chars(at, end, value);
  if (error != std::errc{}) return std::nullopt;
  text = next;
  return value;
}

// A number with six decimals, as printf's "%f" gives in the C locale.
std::string SvgNumber(double value) {
  char text[64];
  const auto written = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6);
  return std::string(text, written.ptr);
}

// For its lifetime, makes this thread's numeric locale the C locale. The
// converters print their numbers with the C library's printf, which follows
// the numeric locale: under a locale with a decimal comma every coordinate
// of the SVG would be broken. The setting is the thread's own, so other
// threads keep the program's locale.
class TCNumericLocale {
 public:
  TCNumericLocale() {
    const locale_t base = duplocale(LC_GLOBAL_LOCALE);
    if (base == locale_t{}) return;
    numeric_ = newlocale(LC_NUMERIC_MASK, "C", base);
    if (numeric_ == locale_t{}) {
      freelocale(base);
      return;
    }
    previous_ = uselocale(numeric_);
  }
  ~TCNumericLocale() {
    if (numeric_ == locale_t{}) return;
    uselocale(previous_);
    freelocale(numeric_);
  }
  TCNumericLocale(const TCNumericLocale&) = delete;
  TCNumericLocale& operator=(const TCNumericLocale&) = delete;

 private:
  locale_t numeric_{};
  locale_t previous_{};
};

// The window origin set before the first drawing record. The converter
// draws logical coordinates as they stand, so a picture whose window does
// not start at 0, 0 would come out shifted; the SVG's view box moves back.
struct TEmfOrigin {
  std::int32_t x = 0;
  std::int32_t y = 0;
};
TEmfOrigin EmfWindowOrigin(std::span<const std::uint8_t> bytes) {
  constexpr std::uint32_t kSetWindowOrgEx = 10;
  constexpr std::uint32_t kFirstDrawingRecord = 42;  // the ellipse; lower ones set state
  constexpr std::uint32_t kEndOfFile = 14;
  TEmfOrigin origin;
  std::size_t at = 0;
  while (at + 8 <= bytes.size()) {
    const auto type = static_cast<std::uint32_t>(EmfLong(bytes, at));
    const auto size = static_cast<std::uint32_t>(EmfLong(bytes, at + 4));
    if (size < 8 || size % 4 != 0 || size > bytes.size() - at) break;
    if (type == kEndOfFile || (type >= kFirstDrawingRecord && type != 70)) break;
    if (type == kSetWindowOrgEx && size >= 16)
      origin = {EmfLong(bytes, at + 8), EmfLong(bytes, at + 12)};
    at += size;
  }
  return origin;
}

// Gives the root element a view box from the origin over its own size.
void MoveSvgOrigin(std::string& svg, TEmfOrigin origin) {
  if (origin.x == 0 && origin.y == 0) return;
  const std::size_t root = svg.find("<svg:svg ");
  const std::size_t width = svg.find(" width=\"", root);
  const std::size_t height = svg.find(" height=\"", root);
  const std::size_t close = svg.find('>', root);
  if (root == std::string::npos || width > close || height > close) return;
  const char* end = svg.data() + svg.size();
  const char* widthText = svg.data() + width + 8;
  const char* heightText = svg.data() + height + 9;
  const double w = ReadSvgNumber(widthText, end).value_or(0);
  const double h = ReadSvgNumber(heightText, end).value_or(0);
  const std::string box = " viewBox=\"" + std::to_string(origin.x) + " " +
                          std::to_string(origin.y) + " " + SvgNumber(w) + " " + SvgNumber(h) + "\"";
  svg.insert(root + 8, box);
}

std::uint16_t WmfWord(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

void PutWmfWord(std::string& out, std::uint32_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}

// The mean colour (0x00BBGGRR) of a pattern brush's 1-bit bitmap with its
// own colours; none for another kind of pattern.
std::optional<std::uint32_t> PatternMeanColor(std::span<const std::uint8_t> dib) {
  if (dib.size() < 48 || EmfLong(dib, 0) != 40) return std::nullopt;
  const std::int32_t width = EmfLong(dib, 4);
  const std::int32_t height = std::abs(EmfLong(dib, 8));
  if (WmfWord(dib, 14) != 1 || width <= 0 || width > 64 || height <= 0 || height > 64) {
    return std::nullopt;
  }
  const std::size_t stride = static_cast<std::size_t>((width + 31) / 32) * 4;
  const std::size_t bits = 48;
  if (dib.size() < bits + stride * static_cast<std::size_t>(height)) return std::nullopt;
  std::size_t set = 0;
  for (std::int32_t y = 0; y < height; ++y) {
    for (std::int32_t x = 0; x < width; ++x) {
      const std::uint8_t byte = dib[bits + static_cast<std::size_t>(y) * stride + x / 8];
      if (byte & (0x80 >> (x % 8))) ++set;
    }
  }
  const std::size_t total = static_cast<std::size_t>(width) * height;
  std::uint32_t color = 0;
  for (int channel = 0; channel < 3; ++channel) {
    // The colour table holds blue, green, red, 0 per entry.
    const std::uint32_t off = dib[40 + 2 - channel];
    const std::uint32_t on = dib[44 + 2 - channel];
    const std::uint32_t mean =
        static_cast<std::uint32_t>((off * (total - set) + on * set + total / 2) / total);
    color |= mean << (8 * channel);
  }
  return color;
}

// The Windows metafile with each 1-bit pattern brush of its own colours
// made a solid brush of the pattern's mean colour: the SVG device paints a
// pattern brush solid black, where the grey the pattern stands for is meant.
constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7;

// Where the standard header of a Windows metafile starts: after the
// placeable header when there is one.
std::size_t WmfHeaderStart(std::span<const std::uint8_t> bytes) {
  return static_cast<std::uint32_t>(EmfLong(bytes, 0)) == kPlaceableKey ? 22 : 0;
}

// libwmf sets aside the header's largest record before it reads any; no
// record is longer than the file, and a header that says one is would have
// it ask for gigabytes.
bool LargestRecordFits(std::span<const std::uint8_t> bytes) {
  const std::size_t start = WmfHeaderStart(bytes);
  if (bytes.size() < start + 18) return false;
  const auto largestWords = static_cast<std::uint32_t>(EmfLong(bytes, start + 12));
  return std::uint64_t{largestWords} * 2 <= bytes.size() - start;
}

std::vector<unsigned char> WithPatternBrushesAsSolid(std::span<const std::uint8_t> bytes) {
  constexpr std::uint16_t kDibCreatePatternBrush = 0x0142;
  constexpr std::uint16_t kCreateBrushIndirect = 0x02FC;
  std::vector<unsigned char> original(bytes.begin(), bytes.end());
  const std::size_t start = WmfHeaderStart(bytes);
  if (bytes.size() < start + 18) return original;
  const std::size_t headerWords = WmfWord(bytes, start + 2);
  if (headerWords != 9) return original;
  std::string records;
  std::uint32_t largest = 0;
  bool changed = false;
  std::size_t at = start + 18;
  while (at + 6 <= bytes.size()) {
    const auto words = static_cast<std::uint32_t>(EmfLong(bytes, at));
    const std::uint16_t function = WmfWord(bytes, at + 4);
    if (words < 3 || words > (bytes.size() - at) / 2) break;
    const std::span<const std::uint8_t> record = bytes.subspan(at, std::size_t{words} * 2);
    std::optional<std::uint32_t> solid;
    // A DIB pattern (style 3, or 5 with the bitmap packed in the record)
    // with the colours in the bitmap (usage 0).
    const std::uint16_t style = words >= 5 ? WmfWord(record, 6) : 0;
    if (function == kDibCreatePatternBrush && (style == 3 || style == 5) &&
        WmfWord(record, 8) == 0) {
      solid = PatternMeanColor(record.subspan(10));
    }
    if (solid) {
      changed = true;
      PutWmfWord(records, 7);
      PutWmfWord(records, 0);
      PutWmfWord(records, kCreateBrushIndirect);
      PutWmfWord(records, 0);  // solid
      PutWmfWord(records, *solid & 0xFFFF);
      PutWmfWord(records, *solid >> 16);
      PutWmfWord(records, 0);
      largest = std::max<std::uint32_t>(largest, 7);
    } else {
      records.append(reinterpret_cast<const char*>(record.data()), record.size());
      largest = std::max(largest, words);
    }
    at += record.size();
    if (function == 0) break;
  }
  if (!changed) return original;
  std::vector<unsigned char> rewritten(bytes.begin(),
                                       bytes.begin() + static_cast<std::ptrdiff_t>(start + 18));
  const std::uint32_t total = static_cast<std::uint32_t>((18 + records.size()) / 2);
  for (int k = 0; k < 4; ++k) {
    rewritten[start + 6 + k] = static_cast<unsigned char>(total >> (8 * k));
    rewritten[start + 12 + k] = static_cast<unsigned char>(largest >> (8 * k));
  }
  rewritten.insert(rewritten.end(), records.begin(), records.end());
  return rewritten;
}

// For each text record of a Windows metafile, in order, whether it was
// drawn with its point on the baseline (TA_BASELINE).
std::vector<bool> WmfTextsOnBaseline(std::span<const std::uint8_t> bytes) {
  constexpr std::uint16_t kSetTextAlign = 0x012E;
  constexpr std::uint16_t kTextOut = 0x0521;
  constexpr std::uint16_t kExtTextOut = 0x0A32;
  constexpr std::uint16_t kBaseline = 24;
  std::vector<bool> texts;
  std::uint16_t align = 0;
  std::size_t at = WmfHeaderStart(bytes) + 18;
  while (at + 8 <= bytes.size()) {
    const auto words = static_cast<std::uint32_t>(EmfLong(bytes, at));
    const std::uint16_t function = WmfWord(bytes, at + 4);
    if (words < 3 || words > (bytes.size() - at) / 2) break;
    if (function == kSetTextAlign) align = WmfWord(bytes, at + 6);
    if ((function == kTextOut || function == kExtTextOut) && words >= 4) {
      const std::size_t count = WmfWord(bytes, at + (function == kTextOut ? 6 : 10));
      if (count > 0) texts.push_back((align & kBaseline) == kBaseline);
    }
    if (function == 0) break;
    at += std::size_t{words} * 2;
  }
  return texts;
}

// The SVG device draws every text as if its point were the top of the
// line, one font height above the baseline; a text whose point is on the
// baseline comes out that much too low. Each such text is moved back up
// along its own vertical, the records and the texts matched in order (a
// mismatch leaves the drawing as it is).
void RaiseBaselineTexts(std::string& svg, const std::vector<bool>& onBaseline) {
  std::vector<std::size_t> starts;
  for (std::size_t at = svg.find("<text "); at != std::string::npos;
       at = svg.find("<text ", at + 1))
    starts.push_back(at);
  if (starts.size() != onBaseline.size()) return;
  for (std::size_t i = starts.size(); i-- > 0;) {
    if (!onBaseline[i]) continue;
    const std::size_t close = svg.find('>', starts[i]);
    const std::size_t size = svg.find("font-size:", starts[i]);
    const std::size_t matrix = svg.find("matrix(", starts[i]);
    if (close == std::string::npos || size > close || matrix > close) continue;
    const char* last = svg.data() + svg.size();
    const char* sizeText = svg.data() + size + 10;
    const double height = ReadSvgNumber(sizeText, last).value_or(0);
    const std::size_t end = svg.find(')', matrix);
    if (end == std::string::npos || end > close || height <= 0) continue;
    double m[6];
    const char* read = svg.data() + matrix + 7;
    int got = 0;
    for (; got < 6; ++got) {
      const std::optional<double> value = ReadSvgNumber(read, last);
      if (!value) break;
      m[got] = *value;
    }
    if (got != 6) continue;
    m[4] -= height * m[2];
    m[5] -= height * m[3];
    std::string text = "matrix(";
    for (int k = 0; k < 6; ++k) text += (k ? " " : "") + SvgNumber(m[k]);
    svg.replace(matrix, end + 1 - matrix, text + ")");
  }
}

// The metafile converters, each loaded by the first picture of its kind;
// libwmf with the functions of the lighter library it brings along.
#define QM_EMF2SVG_FUNCTIONS(F) F(emf2svg)
QM_LIBRARY_API(TEmf2Svg, Emf2Svg, "libemf2svg.so.1", QM_EMF2SVG_FUNCTIONS)

#define QM_WMF_FUNCTIONS(F) \
  F(wmf_api_create)         \
  F(wmf_api_destroy)        \
  F(wmf_display_size)       \
  F(wmf_mem_open)           \
  F(wmf_play)               \
  F(wmf_scan)               \
  F(wmf_stream_create)      \
  F(wmf_stream_destroy)     \
  F(wmf_svg_function)

QM_LIBRARY_API(TWmf, Wmf, "libwmf-0.2.so.7", QM_WMF_FUNCTIONS)

struct TMallocFree {
  void operator()(char* text) const { std::free(text); }
};

struct TWmfApiDestroy {
  void operator()(wmfAPI* api) const { Wmf()->wmf_api_destroy(api); }
};

}  // namespace

std::optional<std::string> EnhancedMetafileToSvg(std::span<const std::uint8_t> bytes) {
  if (!IsEnhancedMetafile(bytes) || bytes.size() > limits::kMaxMetafileBytes ||
      !EmfRecordsInBounds(bytes) || !Emf2Svg()) {
    return std::nullopt;
  }
  // The converter takes a writable buffer; it gets a copy.
  std::vector<std::uint8_t> contents(bytes.begin(), bytes.end());
  ClearEmfDescription(contents);
  char nameSpace[] = "svg";
  generatorOptions options{};
  options.nameSpace = nameSpace;
  options.verbose = false;
  options.emfplus = true;
  options.svgDelimiter = true;
  // Drawn in the metafile's own units; the SVG document is scaled to the
  // size the picture is drawn at.
  options.imgWidth = 0;
  options.imgHeight = 0;
  char* out = nullptr;
  std::size_t length = 0;
  const TCNumericLocale numbers;
  const int converted = Emf2Svg()->emf2svg(reinterpret_cast<char*>(contents.data()),
                                           contents.size(), &out, &length, &options);
  const std::unique_ptr<char, TMallocFree> owned(out);
  if (!converted || !out || length == 0 || length > limits::kMaxMetafileSvgBytes) {
    return std::nullopt;
  }
  std::string svg(out, length);
  MoveSvgOrigin(svg, EmfWindowOrigin(bytes));
  return svg;
}

std::optional<std::string> WindowsMetafileToSvg(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 18 || bytes.size() > limits::kMaxMetafileBytes || !Wmf()) return std::nullopt;
  const TCNumericLocale numbers;
  wmfAPI_Options apiOptions{};
  apiOptions.function = Wmf()->wmf_svg_function;
  wmfAPI* rawApi = nullptr;
  // Quiet: a damaged record is skipped, nothing is printed.
  const unsigned long flags =
      WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;
  if (Wmf()->wmf_api_create(&rawApi, flags, &apiOptions) != wmf_E_None) {
    if (rawApi) Wmf()->wmf_api_destroy(rawApi);
    return std::nullopt;
  }
  const std::unique_ptr<wmfAPI, TWmfApiDestroy> api(rawApi);
  std::vector<unsigned char> contents = WithPatternBrushesAsSolid(bytes);
  if (!LargestRecordFits(contents)) return std::nullopt;
  if (Wmf()->wmf_mem_open(api.get(), contents.data(), static_cast<long>(contents.size())) !=
      wmf_E_None) {
    return std::nullopt;
  }
  wmfD_Rect box{};
  if (Wmf()->wmf_scan(api.get(), 0, &box) != wmf_E_None) return std::nullopt;
  wmf_svg_t* device = WMF_SVG_GetData(api.get());
  device->out = Wmf()->wmf_stream_create(api.get(), nullptr);
  if (!device->out) return std::nullopt;
  device->bbox = box;
  unsigned int width = 0;
  unsigned int height = 0;
  if (Wmf()->wmf_display_size(api.get(), &width, &height, 96, 96) != wmf_E_None || width == 0 ||
      height == 0) {
    return std::nullopt;
  }
  device->width = width;
  device->height = height;
  device->flags |= WMF_SVG_INLINE_IMAGES;
  const wmf_error_t played = Wmf()->wmf_play(api.get(), 0, &box);
  char* out = nullptr;
  unsigned long length = 0;
  Wmf()->wmf_stream_destroy(api.get(), device->out, &out, &length);
  device->out = nullptr;
  // The text belongs to the library's allocations, which go with the API.
  if (played != wmf_E_None || !out || length == 0 || length > limits::kMaxMetafileSvgBytes) {
    return std::nullopt;
  }
  std::string svg(out, length);
  RaiseBaselineTexts(svg, WmfTextsOnBaseline(contents));
  return svg;
}

std::optional<std::string> MetafileToSvg(std::span<const std::uint8_t> bytes) {
  return IsEnhancedMetafile(bytes) ? EnhancedMetafileToSvg(bytes) : WindowsMetafileToSvg(bytes);
}

}  // namespace qm::platform
