// What painting hands the PDF writer while a document is exported: the
// outline entries of headings and the link annotations of the fields on
// each line, collected per page, and the locale-independent number and
// string forms the writer puts them into a file with. Only web and mail
// addresses become links; a document cannot make its PDF launch a program
// or open a local file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "layout/Boxes.h"

namespace qm {

// A place in the exported document: a page and a y on it (device pixels at
// the export's zoom, from the page's top).
struct TPdfDestination {
  std::int32_t page = 0;
  std::int32_t y = 0;
  friend bool operator==(const TPdfDestination&, const TPdfDestination&) = default;
};

struct TPdfLink {
  enum class TKind : std::uint8_t { kUri, kGoTo };
  TKind kind = TKind::kUri;
  std::string uri;              // kUri: an address of an allowed scheme, ASCII
  TPdfDestination destination;  // kGoTo
  TBoxRect rect;                // on the current page, device pixels from its top left
};

struct TPdfOutlineEntry {
  std::u16string text;
  std::int32_t level = 0;
  TPdfDestination destination;
};

// The PDF writer's side of painting a page.
class IPdfExport {
 public:
  virtual ~IPdfExport() = default;
  // The index of the page being written.
  virtual std::int32_t CurrentPage() const = 0;
  // A heading line of the given outline level (0..8).
  virtual void AddOutlineEntry(std::u16string text, std::int32_t outlineLevel,
                               TPdfDestination destination) = 0;
  // A link annotation on the current page.
  virtual void AddLink(TPdfLink link) = 0;
};

// Collects outline entries (each at most one level deeper than the one
// before) and each page's links for the writer.
class TPdfLinkCollector final : public IPdfExport {
 public:
  std::int32_t page = 0;
  std::vector<TPdfOutlineEntry> outline;
  std::vector<std::vector<TPdfLink>> linksByPage;

  std::int32_t CurrentPage() const override { return page; }
  void AddOutlineEntry(std::u16string text, std::int32_t outlineLevel,
                       TPdfDestination destination) override;
  void AddLink(TPdfLink link) override;
};

// The URI a hyperlink address (with its location appended after "#") is
// exported as: only http, https, mailto and ftp addresses, any case, whose
// characters are printable ASCII once non-ASCII is percent-escaped; none
// for every other address (local files, programs, other schemes).
std::optional<std::string> PdfLinkUri(std::u16string_view address, std::u16string_view location);

// A number as C's "%g" writes it (six significant digits), always with "."
// whatever the program's locale.
std::string FormatPdfNumber(double value);
// "%g %g %g %g" of a rectangle in PDF units.
std::string FormatPdfRect(double left, double bottom, double right, double top);
// A PDF literal string of bytes: parentheses, backslashes and control
// bytes escaped.
std::string PdfLiteralString(std::string_view bytes);
// The annotation dictionary of a URI link, the rectangle in PDF units.
std::string PdfUriAnnotation(const std::string& uri, double left, double bottom, double right,
                             double top);

}  // namespace qm
