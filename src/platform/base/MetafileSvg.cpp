#include "platform/base/MetafileSvg.h"

#include <emf2svg.h>
#include <libwmf/api.h>
#include <libwmf/svg.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/base/Limits.h"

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
    if (type == kSetWindowOrgEx && size >= 16) origin = {EmfLong(bytes, at + 8), EmfLong(bytes, at + 12)};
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
  const double w = std::strtod(svg.c_str() + width + 8, nullptr);
  const double h = std::strtod(svg.c_str() + height + 9, nullptr);
  const std::string box = " viewBox=\"" + std::to_string(origin.x) + " " + std::to_string(origin.y) +
                          " " + std::to_string(w) + " " + std::to_string(h) + "\"";
  svg.insert(root + 8, box);
}

struct TMallocFree {
  void operator()(char* text) const { std::free(text); }
};

struct TWmfApiDestroy {
  void operator()(wmfAPI* api) const { wmf_api_destroy(api); }
};

}  // namespace

std::optional<std::string> EnhancedMetafileToSvg(std::span<const std::uint8_t> bytes) {
  if (!IsEnhancedMetafile(bytes) || bytes.size() > limits::kMaxMetafileBytes) return std::nullopt;
  // The converter takes a writable buffer; it gets a copy.
  std::vector<char> contents(bytes.begin(), bytes.end());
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
  const int converted = emf2svg(contents.data(), contents.size(), &out, &length, &options);
  const std::unique_ptr<char, TMallocFree> owned(out);
  if (!converted || !out || length == 0 || length > limits::kMaxMetafileSvgBytes) {
    return std::nullopt;
  }
  std::string svg(out, length);
  MoveSvgOrigin(svg, EmfWindowOrigin(bytes));
  return svg;
}

std::optional<std::string> WindowsMetafileToSvg(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 18 || bytes.size() > limits::kMaxMetafileBytes) return std::nullopt;
  wmfAPI_Options apiOptions{};
  apiOptions.function = wmf_svg_function;
  wmfAPI* rawApi = nullptr;
  // Quiet: a damaged record is skipped, nothing is printed.
  const unsigned long flags =
      WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;
  if (wmf_api_create(&rawApi, flags, &apiOptions) != wmf_E_None) {
    if (rawApi) wmf_api_destroy(rawApi);
    return std::nullopt;
  }
  const std::unique_ptr<wmfAPI, TWmfApiDestroy> api(rawApi);
  std::vector<unsigned char> contents(bytes.begin(), bytes.end());
  if (wmf_mem_open(api.get(), contents.data(), static_cast<long>(contents.size())) != wmf_E_None) {
    return std::nullopt;
  }
  wmfD_Rect box{};
  if (wmf_scan(api.get(), 0, &box) != wmf_E_None) return std::nullopt;
  wmf_svg_t* device = WMF_SVG_GetData(api.get());
  device->out = wmf_stream_create(api.get(), nullptr);
  if (!device->out) return std::nullopt;
  device->bbox = box;
  unsigned int width = 0;
  unsigned int height = 0;
  if (wmf_display_size(api.get(), &width, &height, 96, 96) != wmf_E_None || width == 0 ||
      height == 0) {
    return std::nullopt;
  }
  device->width = width;
  device->height = height;
  device->flags |= WMF_SVG_INLINE_IMAGES;
  const wmf_error_t played = wmf_play(api.get(), 0, &box);
  char* out = nullptr;
  unsigned long length = 0;
  wmf_stream_destroy(api.get(), device->out, &out, &length);
  device->out = nullptr;
  // The text belongs to the library's allocations, which go with the API.
  if (played != wmf_E_None || !out || length == 0 || length > limits::kMaxMetafileSvgBytes) {
    return std::nullopt;
  }
  return std::string(out, length);
}

std::optional<std::string> MetafileToSvg(std::span<const std::uint8_t> bytes) {
  return IsEnhancedMetafile(bytes) ? EnhancedMetafileToSvg(bytes)
                                   : WindowsMetafileToSvg(bytes);
}

}  // namespace qm::platform
