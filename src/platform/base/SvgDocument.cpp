// SVG documents over librsvg: parsing from a memory stream without a base
// file, the root's size attributes, and drawing through a cairo surface
// over the caller's rows.
#include "platform/base/SvgDocument.h"

#include <cairo.h>
#include <librsvg/rsvg.h>

namespace qm::platform {
namespace {

RsvgHandle* HandleOf(void* handle) { return static_cast<RsvgHandle*>(handle); }

// A length's number; percentages are stored as fractions (1.0 is 100 %).
double Number(const RsvgLength& length) {
  return length.unit == RSVG_UNIT_PERCENT ? length.length * 100.0 : length.length;
}

}  // namespace

std::unique_ptr<TSvgDocument> TSvgDocument::Parse(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return nullptr;
  GInputStream* stream =
      g_memory_input_stream_new_from_data(bytes.data(), static_cast<gssize>(bytes.size()), nullptr);
  GError* error = nullptr;
  // No base file: references to other files or addresses cannot be resolved.
  RsvgHandle* handle =
      rsvg_handle_new_from_stream_sync(stream, nullptr, RSVG_HANDLE_FLAGS_NONE, nullptr, &error);
  g_object_unref(stream);
  if (error) g_error_free(error);
  if (!handle) return nullptr;
  std::unique_ptr<TSvgDocument> document(new TSvgDocument(handle));
  gboolean hasWidth = FALSE, hasHeight = FALSE, hasViewBox = FALSE;
  RsvgLength width{}, height{};
  RsvgRectangle viewBox{};
  rsvg_handle_get_intrinsic_dimensions(handle, &hasWidth, &width, &hasHeight, &height, &hasViewBox,
                                       &viewBox);
  if (hasWidth) document->width_ = Number(width);
  if (hasHeight) document->height_ = Number(height);
  return document;
}

TSvgDocument::TSvgDocument(void* handle) : handle_(handle) {}

TSvgDocument::~TSvgDocument() { g_object_unref(HandleOf(handle_)); }

bool TSvgDocument::Render(std::int32_t naturalWidth, std::int32_t naturalHeight, std::int32_t width,
                          std::int32_t height, std::uint8_t* rows, std::size_t stride) const {
  if (naturalWidth <= 0 || naturalHeight <= 0 || width <= 0 || height <= 0) return false;
  cairo_surface_t* surface = cairo_image_surface_create_for_data(rows, CAIRO_FORMAT_ARGB32, width,
                                                                 height, static_cast<int>(stride));
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 1.0, 1.0, 1.0);
  cairo_paint(cr);
  cairo_scale(cr, static_cast<double>(width) / naturalWidth,
              static_cast<double>(height) / naturalHeight);
  const RsvgRectangle viewport{0.0, 0.0, static_cast<double>(naturalWidth),
                               static_cast<double>(naturalHeight)};
  GError* error = nullptr;
  const bool drawn = rsvg_handle_render_document(HandleOf(handle_), cr, &viewport, &error);
  if (error) g_error_free(error);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  cairo_surface_destroy(surface);
  return drawn;
}

}  // namespace qm::platform
