/*
 * Lays the whole document out at a high zoom, paints each page onto a PDF canvas and assembles the
 * file around the results. ExportToPdf reserves the page objects first; painting then fills the
 * content streams, the shared fonts and images, and a collector of links and outline entries.
 * Annotations, outline and fonts are written after the last page, since they depend on what all
 * the pages gave. Metadata goes out as info entries and as an XMP packet, built from the same
 * texts and moment, before the document is serialized and written to disk.
 */
#include "output/pdf/PdfExport.h"

#include <map>

#include "core/Colors.h"
#include "core/TextLocalization.h"
#include "core/text/Unicode.h"
#include "core/UserInterface.h"
#include "core/containers/XmlTree.h"
#include "document/Document.h"
#include "formats/FormatServices.h"
#include "layout/Boxes.h"
#include "layout/DocumentPainting.h"
#include "layout/KeptTexts.h"
#include "layout/Pagination.h"
#include "layout/PdfLinks.h"
#include "layout/ViewGeometry.h"
#include "layout/ViewModes.h"
#include "layout/WholeDocumentView.h"
#include "output/pdf/PdfCanvas.h"
#include "output/pdf/PdfStrings.h"
#include "platform/base/FileIO.h"
#include "platform/base/Limits.h"
#include "platform/fonts/FontMatch.h"
#include "resources/UiTexts.h"

namespace qm {
namespace {

// Layout at this zoom places glyphs to a fifth of a pixel at 100 %.
constexpr std::int32_t kExportZoom = 500;

std::string ProducerText() { return UiText(kTxtProgramName) + " 5.0.0.15"; }

// Turns the flat list of entries, each with a level, into linked outline items. The position
// `next` is shared by the recursive calls, so an entry is used once and a writer can write the
// outline only once; link annotations borrow just Destination.
struct TOutlineWriter {
  TPdfDocument& pdf;
  const std::vector<TPdfOutlineEntry>& entries;
  const std::vector<std::uint32_t>& pageObjects;
  const std::vector<double>& pageHeights;  // points
  double resolution;
  std::size_t next = 0;

  std::string Destination(const TPdfDestination& destination) const {
    // A page number out of range falls back to the nearest page. There must be at least one page,
    // or the range would be empty.
    const auto page = static_cast<std::size_t>(std::clamp<std::int32_t>(
        destination.page, 0, static_cast<std::int32_t>(pageObjects.size()) - 1));
    // The y is turned to count from the page's bottom: at 480 pixels per inch, y 480 on a page 842
    // points high gives 842 - 72 = 770. Null and 0 keep the reader's horizontal position and zoom.
    return "[" + std::to_string(pageObjects[page]) + " 0 R/XYZ null " +
           PdfNumber(pageHeights[page] - destination.y * 72.0 / resolution) + " 0]";
  }

  // Writes the entries of the level under the parent; the number of items
  // written below it at every depth.
  std::int32_t WriteLevel(TPdfObject& parent, std::int32_t level) {
    // Levels 0, 1, 1, 0 give the first item a count of 2 and the outline's root a count of 4.
    std::int32_t count = 0;
    TPdfObject* first = nullptr;
    TPdfObject* last = nullptr;
    while (next < entries.size()) {
      const TPdfOutlineEntry& entry = entries[next];
      if (entry.level < level) break;
      // A deeper entry with no item before it becomes an item of this level, since there is
      // nothing to hang it under.
      if (entry.level > level && last) {
        count += WriteLevel(*last, entry.level);
        continue;
      }
      ++next;
      TPdfObject& item = pdf.NewObject(true);
      item.AddRef("Parent", parent.Number());
      item.AddString("Title", PdfTextString(entry.text));
      if (last) {
        item.AddRef("Prev", last->Number());
        last->AddRef("Next", item.Number());
      }
      item.Add("/Dest" + Destination(entry.destination));
      if (!first) first = &item;
      last = &item;
      ++count;
    }
    // An empty level leaves the parent without these entries. A positive count shows the items
    // expanded.
    if (first) {
      parent.AddRef("First", first->Number());
      parent.AddRef("Last", last->Number());
      parent.AddInt("Count", count);
    }
    return count;
  }
};

std::string LinkAnnotation(const TPdfLink& link, const TPdfCanvas& canvas,
                           const TOutlineWriter& destinations) {
  // The rectangle runs from lower left to upper right, so the bottom edge comes first once y
  // counts upwards.
  std::string text = "<</Type/Annot/Subtype/Link/Border[0 0 0]/F 4/Rect[" +
                     PdfNumber(canvas.ToPoints(link.rect.left)) + ' ' +
                     PdfNumber(canvas.ToPageY(link.rect.bottom)) + ' ' +
                     PdfNumber(canvas.ToPoints(link.rect.right)) + ' ' +
                     PdfNumber(canvas.ToPageY(link.rect.top)) + "]";
  if (link.kind == TPdfLink::TKind::kUri) {
    // A literal string suffices even with a password: ExportToPdf puts annotations into the object
    // stream, which is encrypted as a whole.
    text += "/A<</S/URI/URI" + PdfLiteralString(link.uri) + ">>";
  } else {
    text += "/Dest" + destinations.Destination(link.destination);
  }
  return text + ">>";
}

// The status bar's progress over the pages ("Saving document ..."), with a
// tenth more at the end for the fonts and the file; none when running
// silently. Ends as failed unless told otherwise.
class TExportProgress {
 public:
  TExportProgress(const std::string& path, std::int32_t pages)
      : shown_(!CurrentFormatSettings().silent) {
    if (!shown_) return;
    std::u16string name = Utf8ToUtf16(path);
    if (const auto& shorten = FormatServices().shortenForStatus) name = shorten(name);
    // The total is 110 % of the pages, rounded: 10 pages give 11, a single page gives 1.
    UserInterface().ProgressStart(FormatUiText(kTxtSavingDocument, Utf16ToUtf8(name)),
                                  (static_cast<std::int64_t>(pages) * 110 + 50) / 100);
  }
  // Runs on early returns and exceptions too, so the status bar is not left with an unfinished
  // progress.
  ~TExportProgress() {
    if (shown_) UserInterface().ProgressEnd(succeeded_);
  }
  TExportProgress(const TExportProgress&) = delete;
  TExportProgress& operator=(const TExportProgress&) = delete;

  void Step(std::int32_t page) {
    if (shown_) UserInterface().ProgressStep(page);
  }
  void Succeeded() { succeeded_ = true; }

 private:
  bool shown_;
  bool succeeded_ = false;
};

// Where Debian's colour-profile packages install an sRGB display profile,
// the smaller ICC version 2 one first.
constexpr const char* kSrgbProfilePaths[] = {
    "/usr/share/color/icc/sRGB.icc",
    "/usr/share/color/icc/colord/sRGB.icc",
};

// The caller must make sure that four bytes exist at the position. The unsigned cast keeps bytes
// above 127 from being sign-extended over the others: 00 00 0C 48 gives 3144.
std::uint32_t BigEndian32(std::string_view bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<std::uint8_t>(bytes[at + i]);
  return value;
}

}  // namespace

bool IsRgbColorProfile(std::string_view bytes) {
  constexpr std::size_t kHeaderBytes = 128;
  if (bytes.size() < kHeaderBytes) return false;
  // An ICC header starts with the profile's own size, so a cut-off file fails here. The colour
  // space stands at byte 16 and the format's signature at 36.
  return BigEndian32(bytes, 0) == bytes.size() && bytes.substr(16, 4) == "RGB " &&
         bytes.substr(36, 4) == "acsp";
}

std::string SystemSrgbProfile() {
  for (const char* path : kSrgbProfilePaths) {
    std::string bytes;
    // A file that cannot be read or is no RGB profile gives way to the next path; an empty result
    // means that none fitted.
    if (!platform::ReadWholeFile(path, limits::kMaxColorProfileBytes, bytes) &&
        IsRgbColorProfile(bytes)) {
      return bytes;
    }
  }
  return {};
}

std::string PdfInfoEntries(const TPdfOptions& options, const TPdfMoment& moment) {
  std::string entries;
  const auto add = [&](const char* key, const std::string& bytes) {
    // An empty value leaves its key out. The strings are literal, so the entries belong in an
    // object of the object stream, where a password covers them.
    if (!bytes.empty()) entries += std::string("/") + key + PdfLiteralString(bytes);
  };
  add("Title", PdfTextString(options.title));
  add("Author", PdfTextString(options.author));
  add("Subject", PdfTextString(options.subject));
  add("Keywords", PdfTextString(options.keywords));
  add("Creator", ProducerText());
  add("Producer", ProducerText());
  add("CreationDate", PdfDate(moment));
  return entries;
}

std::string PdfXmpPacket(const TPdfOptions& options, const TPdfMoment& moment) {
  TXmlDocument xml;
  TXML& root = xml.NewRoot("x:xmpmeta");
  root.AddAttr("xmlns:x", "adobe:ns:meta/").AddAttr("x:xmptk", "3.1-701");
  TXML& rdf = root.AddChild("rdf:RDF");
  rdf.AddAttr("xmlns:rdf", "http://www.w3.org/1999/02/22-rdf-syntax-ns#");
  const auto description = [&](const char* prefix, const char* uri) -> TXML& {
    TXML& element = rdf.AddChild("rdf:Description");
    element.AddAttr("rdf:about", "").AddAttr(std::string("xmlns:") + prefix, uri);
    return element;
  };
  const std::u16string producer = Utf8ToUtf16(ProducerText());
  TXML& pdf = description("pdf", "http://ns.adobe.com/pdf/1.3/");
  pdf.AddTextChild("pdf:Producer", producer);
  if (!options.keywords.empty()) pdf.AddTextChild("pdf:Keywords", options.keywords);
  if (!options.title.empty() || !options.author.empty() || !options.subject.empty()) {
    TXML& dc = description("dc", "http://purl.org/dc/elements/1.1/");
    // Values sit in containers: the creator in an ordered list, title and description in language
    // alternatives, whose entry needs an xml:lang.
    const auto item = [&](const char* tag, const char* container, const std::u16string& text) {
      if (text.empty()) return;
      TXML& li = dc.AddChild(tag).AddChild(container).AddTextChild("rdf:li", text);
      if (std::string_view(container) == "rdf:Alt") li.AddAttr("xml:lang", "x-default");
    };
    item("dc:title", "rdf:Alt", options.title);
    item("dc:creator", "rdf:Seq", options.author);
    item("dc:description", "rdf:Alt", options.subject);
  }
  TXML& xmp = description("xmp", "http://ns.adobe.com/xap/1.0/");
  xmp.AddTextChild("xmp:CreatorTool", producer);
  xmp.AddTextChild("xmp:CreateDate", Utf8ToUtf16(XmpDate(moment)));
  // Claims PDF/A-3 at conformance level B, so the caller must also write an output intent when it
  // sets this.
  if (options.pdfA) {
    TXML& id = description("pdfaid", "http://www.aiim.org/pdfa/ns/id/");
    id.AddTextChild("pdfaid:part", u"3");
    id.AddTextChild("pdfaid:conformance", u"B");
  }
  return SaveXml(root, "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\r") +
         "<?xpacket end=\"w\"?>";
}

TFormatResult ExportToPdf(TDoc& document, const std::string& path, const TPdfOptions& options) {
  // Without a font file no text could be embedded: nothing is written.
  if (!platform::HaveOutlineFontFiles()) {
    const std::string warning =
        FormatUiText(kTxtNoFontFilesAvailable, platform::SystemFontFolder());
    UserInterface().MessageBox(warning, TMsgKind::kWarning, kBtnOK);
    return TFormatResult::Failed(TFormatFailure::kCancelled, warning);
  }
  // Declared before the view, which is given its address, so that it is destroyed after it.
  TPdfLinkCollector collector;
  const TWholeDocumentView exportView(document, kExportZoom, &collector);
  const TStandardPaletteScope palette;
  TExportProgress progress(path, PageCount(document));

  // With a DpiY of 96 this is 480 pixels per inch, and a pixel is 0.15 point.
  const double resolution = document.DpiY * kExportZoom / 100.0;
  const TPdfMoment moment = PdfNow();
  TPdfDocument pdf(options.password);
  const bool encrypted = pdf.Security() != nullptr;
  // With a password the catalog stays a plain object, readable without first decrypting the object
  // stream.
  TPdfObject& catalog = pdf.NewObject(!encrypted);
  TPdfObject& info = pdf.NewObject(true);
  TPdfObject& pageTree = pdf.NewObject(true);
  const std::int32_t pageCount = PageCount(document);
  std::vector<std::uint32_t> pageObjects;
  for (std::int32_t page = 0; page < pageCount; ++page) {
    // Reserved ahead, so the pages are numbered in a row and pageObjects gives a page's object by
    // its index.
    pageObjects.push_back(pdf.NewObject(true).Number());
  }
  TPdfFonts fonts(pdf);
  TPdfImages images(pdf);
  std::vector<double> pageHeights;
  // Kept after painting because link rectangles are converted later with their own page's scale
  // and height.
  std::vector<std::unique_ptr<TPdfCanvas>> canvases;
  std::map<std::string, std::uint32_t> sharedResources;

  std::string kids;
  // A paragraph running over many pages has its text read once, not per page.
  const TKeptTexts keptTexts;
  for (std::int32_t page = 0; page < pageCount; ++page) {
    TPage& box = *Pages(document)[static_cast<std::size_t>(page)];
    box.UpdateViewRects();
    const std::int32_t width = std::max(box.ViewRect.Width(), 1);
    const std::int32_t height = std::max(box.ViewRect.Height(), 1);
    const double heightPoints = height * 72.0 / resolution;
    pageHeights.push_back(heightPoints);
    auto canvas =
        std::make_unique<TPdfCanvas>(fonts, images, width, height, resolution, heightPoints);
    // Set before painting, so that what the collector gathers is filed under the right page.
    collector.page = page;
    PaintPageDirect(document, page, *canvas, 0, 0);
    progress.Step(page);

    TPdfObject& content = pdf.NewObject(false);
    content.stream = canvas->TakeContent();
    pdf.CompressSoon(content);
    const std::string resources = canvas->Resources();
    // Pages with the same resource text, and so the same fonts and images, refer to one dictionary
    // object.
    auto [shared, added] = sharedResources.try_emplace(resources, 0);
    if (added) {
      TPdfObject& object = pdf.NewObject(true);
      object.text = resources;
      shared->second = object.Number();
    }
    TPdfObject& pageObject = pdf.Object(pageObjects[static_cast<std::size_t>(page)]);
    pageObject.Add("/Type/Page");
    pageObject.AddRef("Parent", pageTree.Number());
    pageObject.Add("/MediaBox[0 0 " + PdfNumber(width * 72.0 / resolution) + ' ' +
                   PdfNumber(heightPoints) + "]");
    pageObject.AddRef("Contents", content.Number());
    pageObject.AddRef("Resources", shared->second);
    kids += (page ? " " : "") + std::to_string(pageObject.Number()) + " 0 R";
    canvases.push_back(std::move(canvas));
  }
  pageTree.Add("/Type/Pages");
  pageTree.AddInt("Count", pageCount);
  pageTree.Add("/Kids[" + kids + "]");

  // Built after all the pages: a destination may lie on a later page than its link and needs that
  // page's height.
  TOutlineWriter outline{pdf, collector.outline, pageObjects, pageHeights, resolution};
  for (std::size_t page = 0; page < collector.linksByPage.size() && page < canvases.size();
       ++page) {
    if (collector.linksByPage[page].empty()) continue;
    std::string annotations;
    for (const TPdfLink& link : collector.linksByPage[page]) {
      TPdfObject& annotation = pdf.NewObject(true);
      // LinkAnnotation returns the whole dictionary with its brackets, so it must not be wrapped
      // again.
      annotation.raw = true;
      annotation.text = LinkAnnotation(link, *canvases[page], outline);
      annotations +=
          (annotations.empty() ? "" : " ") + std::to_string(annotation.Number()) + " 0 R";
    }
    pdf.Object(pageObjects[page]).Add("/Annots[" + annotations + "]");
  }
  canvases.clear();
  fonts.WriteAll();

  catalog.Add("/Type/Catalog");
  catalog.AddRef("Pages", pageTree.Number());
  if (options.outline && !collector.outline.empty()) {
    TPdfObject& root = pdf.NewObject(true);
    root.Add("/Type/Outlines");
    outline.WriteLevel(root, 0);
    catalog.AddRef("Outlines", root.Number());
  }
  // PDF/A needs the colours' meaning: without a profile, no claim.
  TPdfOptions declared;
  // The packet gets its own options, so that pdfA can differ from what was asked for; the password
  // is not copied into them.
  declared.title = options.title;
  declared.subject = options.subject;
  declared.author = options.author;
  declared.keywords = options.keywords;
  std::string profile = options.pdfA ? SystemSrgbProfile() : std::string();
  declared.pdfA = !profile.empty();
  TPdfObject& metadata = pdf.NewObject(false);
  metadata.Add("/Type/Metadata/Subtype/XML");
  metadata.uncompressed = true;
  metadata.stream = PdfXmpPacket(declared, moment);
  catalog.AddRef("Metadata", metadata.Number());
  if (declared.pdfA) {
    TPdfObject& intent = pdf.NewObject(false);
    // Three components, matching the RGB space that SystemSrgbProfile has checked.
    intent.AddInt("N", 3);
    intent.stream = std::move(profile);
    catalog.Add(
        "/OutputIntents[<</Type/OutputIntent/S/GTS_PDFA1/OutputConditionIdentifier(sRGB)"
        "/DestOutputProfile " +
        std::to_string(intent.Number()) + " 0 R>>]");
  }
  // Uses the packet's moment, so that both creation dates agree.
  info.text = PdfInfoEntries(options, moment);

  const std::string file = pdf.Serialize(catalog.Number(), info.Number());
  if (const auto error = platform::WriteFileAtomically(path, file)) {
    // Returning here leaves Succeeded uncalled, so the progress ends as failed.
    return TFormatResult::Failed(TFormatFailure::kInputOutput, error->message);
  }
  progress.Succeeded();
  return TFormatResult::Done();
}

}  // namespace qm
