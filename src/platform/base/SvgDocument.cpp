// SVG documents over librsvg: parsing from a memory stream without a base
// file, the root's size attributes, and drawing through a cairo surface
// over the caller's rows.
#include "platform/base/SvgDocument.h"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include "platform/base/SharedLibrary.h"

namespace qm::platform {
namespace {

// librsvg's functions, and those of cairo and GLib it is used through,
// which the library brings along.
#define QM_RSVG_FUNCTIONS(F)              \
  F(cairo_create)                         \
  F(cairo_destroy)                        \
  F(cairo_image_surface_create_for_data)  \
  F(cairo_paint)                          \
  F(cairo_scale)                          \
  F(cairo_set_source_rgb)                 \
  F(cairo_surface_destroy)                \
  F(cairo_surface_flush)                  \
  F(g_error_free)                         \
  F(g_memory_input_stream_new_from_data)  \
  F(g_object_unref)                       \
  F(rsvg_handle_get_intrinsic_dimensions) \
  F(rsvg_handle_new_from_stream_sync)     \
  F(rsvg_handle_render_document)

// Loaded by the first SVG picture of the process.
QM_LIBRARY_API(TRsvg, Rsvg, "librsvg-2.so.2", QM_RSVG_FUNCTIONS)

RsvgHandle* HandleOf(void* handle) { return static_cast<RsvgHandle*>(handle); }

// A length's number; percentages are stored as fractions (1.0 is 100 %).
double Number(const RsvgLength& length) {
  return length.unit == RSVG_UNIT_PERCENT ? length.length * 100.0 : length.length;
}

}  // namespace

std::unique_ptr<TSvgDocument> TSvgDocument::Parse(std::span<const std::uint8_t> bytes) {
  if (bytes.empty() || !Rsvg()) return nullptr;
  GInputStream* stream = Rsvg()->g_memory_input_stream_new_from_data(
      bytes.data(), static_cast<gssize>(bytes.size()), nullptr);
  GError* error = nullptr;
  // No base file: references to other files or addresses cannot be resolved.
  RsvgHandle* handle = Rsvg()->rsvg_handle_new_from_stream_sync(
      stream, nullptr, RSVG_HANDLE_FLAGS_NONE, nullptr, &error);
  Rsvg()->g_object_unref(stream);
  if (error) Rsvg()->g_error_free(error);
  if (!handle) return nullptr;
  std::unique_ptr<TSvgDocument> document(new TSvgDocument(handle));
  gboolean hasWidth = FALSE, hasHeight = FALSE, hasViewBox = FALSE;
  RsvgLength width{}, height{};
  RsvgRectangle viewBox{};
  Rsvg()->rsvg_handle_get_intrinsic_dimensions(handle, &hasWidth, &width, &hasHeight, &height,
                                               &hasViewBox, &viewBox);
  if (hasWidth) document->width_ = Number(width);
  if (hasHeight) document->height_ = Number(height);
  return document;
}

TSvgDocument::TSvgDocument(void* handle) : handle_(handle) {}

TSvgDocument::~TSvgDocument() { Rsvg()->g_object_unref(HandleOf(handle_)); }

bool TSvgDocument::Render(std::int32_t naturalWidth, std::int32_t naturalHeight, std::int32_t width,
                          std::int32_t height, std::uint8_t* rows, std::size_t stride) const {
  if (naturalWidth <= 0 || naturalHeight <= 0 || width <= 0 || height <= 0) return false;
  cairo_surface_t* surface = Rsvg()->cairo_image_surface_create_for_data(
      rows, CAIRO_FORMAT_ARGB32, width, height, static_cast<int>(stride));
  cairo_t* cr = Rsvg()->cairo_create(surface);
  Rsvg()->cairo_set_source_rgb(cr, 1.0, 1.0, 1.0);
  Rsvg()->cairo_paint(cr);
  Rsvg()->cairo_scale(cr, static_cast<double>(width) / naturalWidth,
                      static_cast<double>(height) / naturalHeight);
  const RsvgRectangle viewport{0.0, 0.0, static_cast<double>(naturalWidth),
                               static_cast<double>(naturalHeight)};
  GError* error = nullptr;
  const bool drawn = Rsvg()->rsvg_handle_render_document(HandleOf(handle_), cr, &viewport, &error);
  if (error) Rsvg()->g_error_free(error);
  Rsvg()->cairo_destroy(cr);
  Rsvg()->cairo_surface_flush(surface);
  Rsvg()->cairo_surface_destroy(surface);
  return drawn;
}

}  // namespace qm::platform
