// xqvconv: a developer tool that opens a document through the program's own
// open routine and writes it through the program's own writers, in the
// format of the output file's extension; on request it lays the document out
// into pages and prints the page count, renders the pages as PNG files
// through the painting the window uses, lists where its lines' baselines
// stand, shows its statistics message, and times each stage. Encrypted
// documents (".cod") are opened and written with a password given by option
// or environment, never echoed.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "canvas/Canvas.h"
#include "core/pictures/Bitmap.h"
#include "core/Encrypt.h"
#include "core/FontManager.h"
#include "core/text/Unicode.h"
#include "core/UserInterface.h"
#include "document/ContentStream.h"
#include "document/Document.h"
#include "document/Paragraph.h"
#include "document/TableRows.h"
#include "formats/Dispatch.h"
#include "formats/EncryptedDocument.h"
#include "formats/html/HtmlPictureFetch.h"
#include "formats/html/HtmlReader.h"
#include "formats/Open.h"
#include "layout/BidiOrder.h"
#include "layout/DocumentPainting.h"
#include "layout/LineGeometry.h"
#include "layout/LinePainting.h"
#include "layout/Pagination.h"
#include "layout/Statistics.h"
#include "layout/TableLayout.h"
#include "layout/ViewGeometry.h"
#include "output/epub/EpubWriter.h"
#include "output/pdf/PdfExport.h"
#include "platform/base/FileIO.h"
#include "platform/base/Limits.h"
#include "platform/base/Process.h"
#ifdef XQVCONV_DRAWS_PAGES
#include "output/PageImages.h"
#include "platform/gui/QtCanvas.h"
#endif
#include "program/ConsoleUserInterface.h"
#include "program/ProgramServices.h"

namespace {

using namespace qm;

constexpr const char* kUsage =
    "usage: xqvconv [--paginate] [--time] [--format] [--encoding=N] [--line-breaks=N]\n"
    "               [--png DIR] [--zoom Z] [--baselines] [--pictures] [--boxes] [--statistics]\n"
    "               INPUT [OUTPUT]\n"
    "  Opens INPUT (format detected) and writes OUTPUT in the format of its extension.\n"
    "  INPUT.html is read as pasted HTML; OUTPUT.html is a web page with NAME_files.\n"
    "  --paginate      lay the document out and print its page count\n"
    "  --time          print the time each stage took, then \"peak memory: N kB\"\n"
    "                  and \"shared libraries: N\" (those loaded at the end)\n"
    "  --format        print the format detection finds for INPUT\n"
    "  --encoding=N    plain text: 0 UTF-8, 1 UTF-8 with BOM, 2/3 UTF-16 LE/BE,\n"
    "                  4..11 Windows-1250..1257 (default: the input's own, else 0)\n"
    "  --line-breaks=N plain text: 0 CR LF, 1 CR, 2 LF, 3 LF CR (default: the input's\n"
    "                  own, else 2)\n"
    "  --png DIR       render every page as DIR/page-NNNN.png (no display needed)\n"
    "  --zoom Z        the zoom of --png and --baselines in per cent, 10..500 (100)\n"
    "  --baselines     print \"baseline PAGE Y X TEXT\" for every line of every page:\n"
    "                  where its text's baseline and left end (its list label's\n"
    "                  when it shows one) stand, in points from the page's\n"
    "                  top-left corner, as painted at the zoom\n"
    "  --pictures      print \"picture PAGE LEFT TOP RIGHT BOTTOM\" for every picture\n"
    "                  painted: its rectangle in pixels from the page's top-left\n"
    "                  corner at the zoom\n"
    "  --boxes         print the tree of layout boxes of every page (twips)\n"
    "  --words         print \"word PAGE X Y TEXT\" for every word painted: its left\n"
    "                  end and baseline in points from the page's top-left corner\n"
    "  --password=TEXT the password of an encrypted input or output (.cod); the\n"
    "                  environment variable XQVCONV_PASSWORD gives it as well\n"
    "  --statistics    print the document's statistics message (title, then its lines)\n"
    "  OUTPUT.pdf takes: --pdf-title=T --pdf-author=T --pdf-subject=T --pdf-keywords=T\n"
    "                  (document information), --pdf-password=TEXT (Latin-1, encrypts;\n"
    "                  also XQVCONV_PDF_PASSWORD), --pdf-a (PDF/A-3B metadata),\n"
    "                  --no-outline (no bookmarks of the headings)\n"
    "  OUTPUT.epub takes: --epub-size-limit (content files under 250,000 bytes),\n"
    "                  --epub-identifier=T (else a new one each time), --epub-embed-fonts\n"
    "                  (the installed font files of the families used); the title and\n"
    "                  author are the document's own\n"
    "exit codes:\n"
    "  0 done                    6 INPUT is damaged\n"
    "  1 usage                   7 INPUT is of a kind or version not supported\n"
    "  2 INPUT cannot be read    8 INPUT is larger than the readers accept\n"
    "  3 OUTPUT cannot be written 9 INPUT is encrypted and cannot be opened\n"
    "  4 no writer for OUTPUT   10 internal error\n"
    "  5 a bad password\n";

constexpr const char* kPasswordVariable = "XQVCONV_PASSWORD";
constexpr std::string_view kPasswordOption = "--password=";
constexpr const char* kPdfPasswordVariable = "XQVCONV_PDF_PASSWORD";
constexpr std::string_view kPdfPasswordOption = "--pdf-password=";

enum TExit : int {
  kExitOk = 0,
  kExitUsage = 1,
  kExitOpen = 2,  // the input cannot be opened or read
  kExitWrite = 3,
  kExitFormat = 4,
  kExitPassword = 5,
  kExitDamaged = 6,
  kExitUnsupported = 7,
  kExitTooLarge = 8,
  kExitEncrypted = 9,
  kExitInternal = 10,
};

struct TArguments {
  bool paginate = false;
  bool time = false;
  bool printFormat = false;
  int encoding = -1;
  int lineBreaks = -1;
  std::string pngFolder;
  int zoom = 100;
  bool baselines = false;
  bool pictures = false;
  bool words = false;
  bool boxes = false;
  bool statistics = false;
  std::string input;
  std::string output;
  // Latin-1 bytes; empty when none was given or it was not Latin-1.
  TSecretBytes password;
  bool passwordGiven = false;
  TPdfOptions pdf;
  TEbookOptions epub;
  std::u16string epubIdentifier;
};

// Takes the password out of its source and overwrites the source, so that
// no readable copy of it stays in the process.
void TakePassword(char* text, TArguments& arguments) {
  const std::size_t length = std::strlen(text);
  arguments.password = Latin1Password(std::string_view(text, length));
  arguments.passwordGiven = true;
  WipeMemory(text, length);
}

bool ParseSmallNumber(std::string_view text, int maximum, int& value) {
  if (text.empty() || text.size() > 2) return false;
  value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return value <= maximum;
}

bool ParseZoom(std::string_view text, int& zoom) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), zoom);
  return error == std::errc() && end == text.data() + text.size() && zoom >= 10 && zoom <= 500;
}

// The PDF export's options; the password is wiped from its source.
bool ParsePdfOption(char* argument, TPdfOptions& pdf) {
  const std::string_view text = argument;
  const auto value = [&](std::string_view name, std::u16string& target) {
    if (!text.starts_with(name)) return false;
    target = Utf8ToUtf16(text.substr(name.size()));
    return true;
  };
  if (text.starts_with(kPdfPasswordOption)) {
    char* password = argument + kPdfPasswordOption.size();
    const std::size_t length = std::strlen(password);
    pdf.password = Latin1Password(std::string_view(password, length));
    WipeMemory(password, length);
    return !pdf.password.empty();
  }
  if (text == "--pdf-a") return pdf.pdfA = true;
  if (text == "--no-outline") return !(pdf.outline = false);
  return value("--pdf-title=", pdf.title) || value("--pdf-author=", pdf.author) ||
         value("--pdf-subject=", pdf.subject) || value("--pdf-keywords=", pdf.keywords);
}

bool ParseArguments(int argc, char** argv, TArguments& arguments) {
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--paginate") {
      arguments.paginate = true;
    } else if (argument == "--time") {
      arguments.time = true;
    } else if (argument == "--format") {
      arguments.printFormat = true;
    } else if (argument.starts_with("--encoding=")) {
      if (!ParseSmallNumber(argument.substr(11), 11, arguments.encoding)) return false;
    } else if (argument.starts_with("--line-breaks=")) {
      if (!ParseSmallNumber(argument.substr(14), 3, arguments.lineBreaks)) return false;
    } else if (argument == "--png" || argument == "--zoom") {
      if (++i >= argc || argv[i][0] == '\0') return false;
      if (argument == "--png") {
        arguments.pngFolder = argv[i];
      } else if (!ParseZoom(argv[i], arguments.zoom)) {
        return false;
      }
    } else if (argument == "--baselines") {
      arguments.baselines = true;
    } else if (argument == "--pictures") {
      arguments.pictures = true;
    } else if (argument == "--words") {
      arguments.words = true;
    } else if (argument == "--boxes") {
      arguments.boxes = true;
    } else if (argument == "--statistics") {
      arguments.statistics = true;
    } else if (argument.starts_with(kPasswordOption)) {
      TakePassword(argv[i] + kPasswordOption.size(), arguments);
    } else if (argument == "--epub-size-limit") {
      arguments.epub.limitSize = true;
    } else if (argument == "--epub-embed-fonts") {
      arguments.epub.embedFonts = true;
    } else if (argument.starts_with("--epub-identifier=")) {
      arguments.epubIdentifier = Utf8ToUtf16(argument.substr(18));
    } else if (argument.starts_with("--pdf-") || argument == "--no-outline") {
      if (!ParsePdfOption(argv[i], arguments.pdf)) return false;
    } else if (argument.starts_with("--")) {
      return false;
    } else {
      files.emplace_back(argument);
    }
  }
  if (!arguments.passwordGiven) {
    if (char* value = std::getenv(kPasswordVariable)) {
      TakePassword(value, arguments);
      ::unsetenv(kPasswordVariable);
    }
  }
  if (char* value = std::getenv(kPdfPasswordVariable); value && arguments.pdf.password.empty()) {
    const std::size_t length = std::strlen(value);
    arguments.pdf.password = Latin1Password(std::string_view(value, length));
    WipeMemory(value, length);
    ::unsetenv(kPdfPasswordVariable);
  }
  if (files.empty() || files.size() > 2) return false;
  arguments.input = files[0];
  if (files.size() == 2) arguments.output = files[1];
  return !arguments.output.empty() || arguments.paginate || arguments.printFormat ||
         !arguments.pngFolder.empty() || arguments.baselines || arguments.pictures ||
         arguments.words || arguments.boxes || arguments.statistics;
}

bool IsWebPageName(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos) return false;
  std::string extension = name.substr(dot);
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension == ".html" || extension == ".htm";
}

bool HasExtension(const std::string& name, std::string_view wanted) {
  if (name.size() < wanted.size()) return false;
  std::string extension = name.substr(name.size() - wanted.size());
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension == wanted;
}

bool IsPdfFileName(const std::string& name) { return HasExtension(name, ".pdf"); }

class TStopwatch {
 public:
  explicit TStopwatch(bool enabled) : enabled_(enabled) {}
  void Lap(const char* stage) {
    const auto now = std::chrono::steady_clock::now();
    if (enabled_) {
      const double ms = std::chrono::duration<double, std::milli>(now - last_).count();
      std::printf("time %s: %.1f ms\n", stage, ms);
    }
    last_ = now;
  }

 private:
  bool enabled_;
  std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
};

// Why the input was not opened, and the exit code that says so.
struct TRefusal {
  const char* text;
  TExit exit;
};

TRefusal RefusalOf(const TDocOpeningOptions& opening, bool encryptedInput) {
  switch (opening.readResult.failure) {
    case TFormatFailure::kDamaged:
      return {"the file is damaged", kExitDamaged};
    case TFormatFailure::kUnsupportedVersion:
    case TFormatFailure::kUnsupportedFormat:
      return {"the file is of a kind or version this program does not read", kExitUnsupported};
    case TFormatFailure::kTooLarge:
      return {"the document is larger than the readers accept", kExitTooLarge};
    case TFormatFailure::kEncrypted:
      return {"the document is encrypted in a way this program cannot read", kExitEncrypted};
    case TFormatFailure::kInputOutput:
      return {"the file cannot be opened or read", kExitOpen};
    case TFormatFailure::kInternal:
      return {"internal error", kExitInternal};
    case TFormatFailure::kCancelled:
    case TFormatFailure::kDone:
      break;
  }
  // The one question a console run cancels is the password of an encrypted document.
  if (encryptedInput)
    return {"the encrypted document needs its password (none or a wrong one was given)",
            kExitEncrypted};
  if (opening.failure == TOpenFailure::kFormatRefused)
    return {"the file is not in the format named", kExitUnsupported};
  return {"the opening was cancelled", kExitInternal};
}

// Pixels at the zoom as points, two decimals whatever the locale.
std::string Points(std::int32_t pixels, const TDoc& document) {
  const double points = pixels * 72.0 * 100.0 / (document.DpiY * std::max(ViewOf(document).Zoom, 1));
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, points, std::chars_format::fixed, 2);
  return {text, result.ptr};
}

// Where the line's painting begins: its list label, painted left of the
// text, opens a line that shows one (zoomed pixels from the box's left).
std::int32_t LeftEnd(const TLine& line) { return ZoomedX(line, 0) - ListLabelPixels(line); }

// The line's text on one output line: non-breaking hyphens as hyphens,
// optional hyphens left out, other controls and objects as blanks.
std::string LineText(const TLine& line) {
  const TParText text = line.paragraph->GetText();
  std::u16string shown;
  for (const char16_t c : text.View().substr(static_cast<std::size_t>(line.firstChar),
                                             static_cast<std::size_t>(line.charCount))) {
    if (c == kSpecialOptionalHyphen) continue;
    if (c == kSpecialNoBreakHyphen) {
      shown += u'-';
    } else {
      shown += c < u' ' ? u' ' : c;
    }
  }
  return Utf16ToUtf8(shown);
}

struct TBaselineEntry {
  std::int32_t y, x;
  std::string text;
};

// The header rows that a continued table part of the page repeats at its
// top, where painting shows them.
void AddRepeatedHeaderLines(TBox& box, std::vector<TBaselineEntry>& entries) {
  for (TBox* child : box.Children) {
    if (child->Kind != kTableBox) {
      AddRepeatedHeaderLines(*child, entries);
      continue;
    }
    auto& part = static_cast<TTableBox&>(*child);
    if (part.HeaderRows <= 0 || part.Has(kBoxTableStart)) continue;
    const TTableBox* first = FirstTablePart(part);
    if (!first || first == &part) continue;
    const TBoxPoint from = first->ViewOrigin();
    const TBoxPoint to = part.ClientToPage({part.ViewMargins.left - first->ViewMargins.left, 0});
    for (const TBox* cell : first->Children) {
      const auto* header = cell->Kind == kCellBox ? static_cast<const TCellBox*>(cell) : nullptr;
      if (!header || header->Has(kBoxRowEnd | kBoxMerged) || !header->CellRow ||
          header->CellRow->rowNumber >= part.HeaderRows)
        continue;
      for (const TLine* line : header->CollectLines(0xFF)) {
        const TBoxRect rect = LineViewRect(*line);
        entries.push_back({to.y + rect.top - from.y + BaselineOffset(*line),
                           to.x + rect.left - from.x + LeftEnd(*line), LineText(*line)});
      }
    }
  }
}

// Every line of every page (all stories), top to bottom.
void PrintBaselines(TDoc& document, std::int32_t zoom) {
  ViewOf(document).Zoom = zoom;
  for (std::int32_t index = 0; index < PageCount(document); ++index) {
    TPage& page = *Pages(document)[static_cast<std::size_t>(index)];
    page.UpdateViewRects();
  }
  for (std::int32_t index = 0; index < PageCount(document); ++index) {
    TPage& page = *Pages(document)[static_cast<std::size_t>(index)];
    using TEntry = TBaselineEntry;
    std::vector<TEntry> entries;
    for (const TLine* line : page.CollectLines(0xFF)) {
      if (!line->box) continue;
      const TBoxRect rect = LineViewRect(*line);
      entries.push_back({rect.top - page.ViewRect.top + BaselineOffset(*line),
                         rect.left - page.ViewRect.left + LeftEnd(*line), LineText(*line)});
    }
    if (page.Has(kBoxRepeatedHeader)) AddRepeatedHeaderLines(page, entries);
    std::stable_sort(entries.begin(), entries.end(),
                     [](const TEntry& a, const TEntry& b) { return a.y < b.y; });
    for (const TEntry& entry : entries) {
      std::printf("baseline %d %s %s %s\n", index + 1, Points(entry.y, document).c_str(),
                  Points(entry.x, document).c_str(), entry.text.c_str());
    }
  }
}

// A canvas that draws nothing; the recorders below note what is painted.
class TNullCanvas : public ICanvas {
 public:
  TNullCanvas(std::int32_t width, std::int32_t height)
      : extent_{0, 0, width, height}, clip_(extent_) {}
  TBoxRect Extent() const override { return extent_; }
  TBoxRect ClipRect() const override { return clip_; }
  void SetClipRect(const TBoxRect& rect) override { clip_ = IntersectRects(rect, extent_); }
  void FillRect(const TBoxRect&, TColor) override {}
  void InvertRect(const TBoxRect&) override {}
  void DrawGlyphs(const TGlyphRun&) override {}
  void DrawPolyline(std::span<const TBoxPoint>, TColor, std::int32_t, TPenStyle) override {}
  void DrawBitmap(const TBoxRect&, const TBitmap&) override {}
  void CopyFrom(ICanvas&, const TBoxRect&) override {}
  const TPixelRows* Pixels() override { return nullptr; }

 private:
  TBoxRect extent_;
  TBoxRect clip_;
};

// Notes where bitmaps go.
class TPictureRecorder final : public TNullCanvas {
 public:
  using TNullCanvas::TNullCanvas;
  void DrawBitmap(const TBoxRect& rect, const TBitmap&) override { pictures.push_back(rect); }

  std::vector<TBoxRect> pictures;
};

// Notes the words of the glyph runs: where each word's first glyph and its
// baseline stand.
class TWordRecorder final : public TNullCanvas {
 public:
  using TNullCanvas::TNullCanvas;
  void DrawGlyphs(const TGlyphRun& run) override {
    for (std::size_t i = 0; i < run.chars.size() && i < run.x.size(); ++i) {
      const bool blank = run.chars[i] == U' ' || run.chars[i] == 0xA0;
      if (blank) {
        open_ = false;
        continue;
      }
      // A word goes on across runs (a change of style inside it, raised or
      // lowered text against it, as readers of the page join them), but not
      // into a run that starts apart from where the last glyph ended (after
      // a tab, as a list label's, or in the next cell of a table row) nor
      // into the next line.
      const std::int32_t em = run.font ? run.font->Scaled().EmPixels() : 0;
      const bool apart = i == 0 && run.x[0] - lastEnd_ > em / 5;
      const bool otherLine = !words.empty() && std::abs(words.back().y - run.baseline) >= em / 2;
      lastEnd_ = run.x[i];
      if (run.font && i < run.glyphs.size()) {
        const platform::TScaledFont& scaled = run.font->Scaled();
        lastEnd_ += scaled.Horizontal(scaled.Face().GlyphAdvance(run.glyphs[i]));
      }
      if (!open_ || apart || words.empty() || otherLine) {
        words.push_back({run.baseline, run.x[i], {}});
      }
      open_ = true;
      // What the glyph shows: a Symbol code drawn by a Unicode face is the
      // character it stands for.
      const char32_t shown = run.font ? run.font->Scaled().Face().ShownCharacter(run.chars[i])
                                      : run.chars[i];
      words.back().text += Utf16ToUtf8(CodePointToUtf16(shown));
    }
  }

  std::vector<TBaselineEntry> words;

 private:
  static std::u16string CodePointToUtf16(char32_t c) {
    if (c < 0x10000) return std::u16string(1, static_cast<char16_t>(c));
    c -= 0x10000;
    return {static_cast<char16_t>(0xD800 + (c >> 10)), static_cast<char16_t>(0xDC00 + (c & 0x3FF))};
  }
  bool open_ = false;
  std::int32_t lastEnd_ = 0;
};

// A word painted left to right as it reads: right-to-left text is painted
// in visual order, and putting it back in that order again reads it.
std::string ReadingOrder(const std::string& painted) {
  const std::u16string text = Utf8ToUtf16(painted);
  if (!StartsRightToLeft(text)) return painted;
  std::vector<std::int32_t> bounds(text.size() + 1);
  for (std::size_t i = 0; i < bounds.size(); ++i) bounds[i] = static_cast<std::int32_t>(i);
  const TVisualLine visual = VisualOrder(text, bounds, true);
  if (visual.Empty()) return painted;
  std::u16string read(text.size(), u' ');
  for (std::size_t i = 0; i < text.size(); ++i)
    read[static_cast<std::size_t>(visual.left[i])] = text[i];
  return Utf16ToUtf8(read);
}

// Every word painted on every page, as the page is painted at the zoom.
void PrintWords(TDoc& document, std::int32_t zoom) {
  ViewOf(document).Zoom = zoom;
  for (std::int32_t index = 0; index < PageCount(document); ++index) {
    TPage& page = *Pages(document)[static_cast<std::size_t>(index)];
    page.UpdateViewRects();
    TWordRecorder recorder(std::max(page.ViewRect.Width(), 1), std::max(page.ViewRect.Height(), 1));
    PaintPageDirect(document, index, recorder, 0, 0);
    for (const TBaselineEntry& word : recorder.words) {
      std::printf("word %d %s %s %s\n", index + 1, Points(word.x, document).c_str(),
                  Points(word.y, document).c_str(), ReadingOrder(word.text).c_str());
    }
  }
}

// Every picture painted on every page, as the page is painted at the zoom.
void PrintPictures(TDoc& document, std::int32_t zoom) {
  ViewOf(document).Zoom = zoom;
  for (std::int32_t index = 0; index < PageCount(document); ++index) {
    TPage& page = *Pages(document)[static_cast<std::size_t>(index)];
    page.UpdateViewRects();
    TPictureRecorder recorder(std::max(page.ViewRect.Width(), 1),
                              std::max(page.ViewRect.Height(), 1));
    PaintPageDirect(document, index, recorder, 0, 0);
    for (const TBoxRect& rect : recorder.pictures) {
      std::printf("picture %d %d %d %d %d\n", index + 1, rect.left, rect.top, rect.right,
                  rect.bottom);
    }
  }
}

// Lays the whole document out, then writes the pages as PNG files and
// lists the baselines and pictures, as asked.
int RenderPages(TDoc& document, const TArguments& arguments) {
  FontManager();
  CompletePagination(document);
#ifdef XQVCONV_DRAWS_PAGES
  if (!arguments.pngFolder.empty()) {
    platform::EnsureGuiApplication();
    const QStringList written =
        RenderPagesToPng(document, QString::fromUtf8(arguments.pngFolder.c_str()), arguments.zoom);
    if (written.size() != PageCount(document)) {
      std::fprintf(stderr, "xqvconv: cannot write the pages into %s\n",
                   arguments.pngFolder.c_str());
      return kExitWrite;
    }
  }
#endif
  if (arguments.baselines) PrintBaselines(document, arguments.zoom);
  if (arguments.pictures) PrintPictures(document, arguments.zoom);
  if (arguments.words) PrintWords(document, arguments.zoom);
  if (arguments.boxes) {
    for (const TPage* page : Pages(document)) std::fputs(DumpBoxTree(*page).c_str(), stdout);
  }
  return kExitOk;
}

// The statistics message as the program shows it, a line for each CR.
void PrintStatistics(TDoc& document) {
  FontManager();
  const TStatisticsMessage message = StatisticsMessage(document);
  std::string text = message.text;
  std::replace(text.begin(), text.end(), '\r', '\n');
  std::printf("%s\n%s\n", message.title.c_str(), text.c_str());
}

// The program's services with the console user interface: messages go to
// the standard error, and encrypted documents open with the password given
// or not at all (the open routine reports a wrong password).
void InstallServices(const TArguments& arguments) {
  TProgramServices services;
  services.userInterface =
      std::make_unique<TConsoleUserInterface>("xqvconv", arguments.password.Clone());
  services.windowFactory = MakeNoWindowFactory();
  // A conversion loads no settings: opening and saving keep their own defaults.
  services.followUserOptions = false;
  // A page read here takes the pictures beside it; a converter goes to no server.
  services.htmlPictures.downloads = false;
  InstallProgramServices(std::move(services));
}

// The exit code of an export to the output file, its failure on stderr.
int Exported(const TFormatResult& exported, const TArguments& arguments, TStopwatch& watch) {
  if (!exported) {
    std::fprintf(stderr, "xqvconv: cannot write %s: %s\n", arguments.output.c_str(),
                 exported.detail.c_str());
    return kExitWrite;
  }
  watch.Lap("write");
  return kExitOk;
}

int Run(const TArguments& arguments) {
  TStopwatch watch(arguments.time);
  if (arguments.passwordGiven && arguments.password.empty()) {
    std::fputs("xqvconv: the password must be Latin-1 text and not empty\n", stderr);
    return kExitPassword;
  }
  InstallServices(arguments);
  if (arguments.printFormat) {
    const std::int32_t detected = DetectFileFormat(Utf8ToUtf16(arguments.input));
    if (detected >= 0) std::printf("format: %s\n", std::string(FormatShortName(detected)).c_str());
    const bool more = !arguments.output.empty() || arguments.paginate ||
                      !arguments.pngFolder.empty() || arguments.baselines || arguments.pictures ||
                      arguments.words || arguments.boxes || arguments.statistics;
    if (!more) return detected >= 0 ? kExitOk : kExitOpen;
  }
  TDoc document(false);
  TDocOpeningOptions opening;
  opening.sourceKind = kSourceFile;
  opening.format = kDetectFormat;
  opening.fileName = Utf8ToUtf16(arguments.input);
  opening.mode = kOpenComplete | kOpenCopyWithoutAsking;
  // An HTML page is read as if it had been pasted.
  std::string pastedPage;
  if (IsWebPageName(arguments.input)) {
    std::string page;
    if (platform::ReadWholeFile(arguments.input, limits::kMaxClipboardBytes, page)) {
      std::fprintf(stderr, "xqvconv: cannot open %s\n", arguments.input.c_str());
      return kExitOpen;
    }
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(arguments.input, error);
    pastedPage = FrameBareHtml(page, error ? "" : FileUrlOfPath(absolute.string()));
    opening.sourceKind = kSourceMemory;
    opening.format = kFormatHTML;
    opening.block = reinterpret_cast<const std::uint8_t*>(pastedPage.data());
    opening.blockSize = static_cast<std::uint32_t>(pastedPage.size());
  }
  if (!LoadFromFile(document, opening)) {
    const bool encrypted = DetectFileFormat(opening.fileName) == kFormatCOD;
    const TRefusal refusal = RefusalOf(opening, encrypted);
    const std::string& detail = opening.readResult.detail;
    std::fprintf(stderr, "xqvconv: cannot open %s: %s%s%s\n", arguments.input.c_str(), refusal.text,
                 detail.empty() ? "" : ": ", detail.c_str());
    return refusal.exit;
  }
  watch.Lap("open");

  if (arguments.paginate) {
    FontManager();
    CompletePagination(document);
    std::printf("pages: %d\n", PageCount(document));
    watch.Lap("paginate");
  }

  if (!arguments.pngFolder.empty() || arguments.baselines || arguments.pictures ||
      arguments.words || arguments.boxes) {
    const int rendered = RenderPages(document, arguments);
    if (rendered != kExitOk) return rendered;
    watch.Lap("render");
  }

  if (arguments.statistics) {
    PrintStatistics(document);
    watch.Lap("statistics");
  }

  if (arguments.output.empty()) return kExitOk;
  const std::u16string output = Utf8ToUtf16(arguments.output);
  if (IsPdfFileName(arguments.output)) {
    FontManager();
    return Exported(ExportToPdf(document, arguments.output, arguments.pdf), arguments, watch);
  }
  if (HasExtension(arguments.output, ".epub")) {
    TEbookMetadata metadata;
    metadata.title = document.Props.Title;
    if (metadata.title.empty()) {
      metadata.title = Utf8ToUtf16(std::filesystem::path(arguments.input).stem().string());
    }
    metadata.author = document.Props.Author;
    metadata.subject = document.Props.Subject;
    metadata.identifier = arguments.epubIdentifier;
    return Exported(RunEbookExport(document, arguments.output, metadata, arguments.epub), arguments,
                    watch);
  }
  // A web page: NAME.html with its pictures in NAME_files beside it.
  const bool webPage = IsWebPageName(arguments.output);
  const std::int32_t format = webPage ? kFormatHTML : FormatOfExtension(output);
  if (!webPage && (format < 0 || !CanWriteFormat(format))) {
    std::fprintf(stderr, "xqvconv: cannot write %s: no writer for this extension in this build\n",
                 arguments.output.c_str());
    return kExitFormat;
  }
  if (format == kFormatCOD) {
    if (!arguments.password.empty())
      document.Password = ProtectPassword(arguments.password.bytes());
    if (document.Password.empty()) {
      std::fprintf(stderr, "xqvconv: cannot write %s: an encrypted document needs a password\n",
                   arguments.output.c_str());
      return kExitPassword;
    }
  }
  // A web page writes its tabs as wide as the layout makes them.
  if (webPage && !arguments.paginate) {
    FontManager();
    CompletePagination(document);
  }
  TDocSavingOptions saving;
  saving.target = kTargetFile;
  saving.format = format;
  saving.flags = webPage ? kSaveCopy | kSaveHtml : kSaveCopy;
  saving.fileName = output;
  saving.range = WholeDocumentRange(document);
  const bool fromText = opening.format >= kFormatTXT;
  saving.encoding =
      arguments.encoding >= 0 ? arguments.encoding : (fromText ? document.TextEncoding : 0);
  saving.lineBreaks = static_cast<std::uint8_t>(
      arguments.lineBreaks >= 0 ? arguments.lineBreaks : (fromText ? document.TextSaveOption : 2));
  if (WriteDocument(document, saving) != kWriteDone) {
    std::fprintf(stderr, "xqvconv: cannot write %s\n", arguments.output.c_str());
    return kExitWrite;
  }
  watch.Lap("write");
  return kExitOk;
}

}  // namespace

// The largest resident size this process had, as the kernel keeps it for
// this program's own memory; wait4() of a forked parent would also count the
// pages of whoever started it.
void PrintPeakMemory() {
  std::FILE* status = std::fopen("/proc/self/status", "r");
  if (!status) return;
  char line[256];
  while (std::fgets(line, sizeof line, status)) {
    long kilobytes = 0;
    if (std::sscanf(line, "VmHWM: %ld kB", &kilobytes) == 1) {
      std::printf("peak memory: %ld kB\n", kilobytes);
      break;
    }
  }
  std::fclose(status);
}

// How many shared libraries the process has mapped (this tool's own file
// aside): what loading it cost, as a figure for the benchmarks.
void PrintSharedLibraryCount() {
  std::FILE* maps = std::fopen("/proc/self/maps", "r");
  if (!maps) return;
  std::vector<std::string> seen;
  char line[4096];
  while (std::fgets(line, sizeof line, maps)) {
    const char* path = std::strchr(line, '/');
    if (!path) continue;
    std::string file(path, std::strcspn(path, "\n"));
    const std::size_t slash = file.rfind('/');
    if (file.find(".so", slash) == std::string::npos) continue;
    if (std::find(seen.begin(), seen.end(), file) == seen.end()) seen.push_back(std::move(file));
  }
  std::fclose(maps);
  std::printf("shared libraries: %zu\n", seen.size());
}

#ifndef XQVCONV_DRAWS_PAGES
// Page pictures are drawn through the toolkit's painting, which this tool
// does not load (it would cost every other run its libraries): a run that
// asks for them becomes the tool's twin built with it, found beside it.
int RunPageDrawingTwin(char** argv) {
  const std::string self = platform::OwnExecutablePath();
  const std::string twin =
      self.substr(0, self.rfind('/') + 1) + XQVCONV_PAGE_DRAWING_TWIN;
  ::execv(twin.c_str(), argv);
  std::fprintf(stderr, "xqvconv: cannot draw pages: %s: %s\n", twin.c_str(), std::strerror(errno));
  return kExitInternal;
}
#endif

int main(int argc, char** argv) {
  TArguments arguments;
  if (!ParseArguments(argc, argv, arguments)) {
    std::fputs(kUsage, stderr);
    return kExitUsage;
  }
#ifndef XQVCONV_DRAWS_PAGES
  if (!arguments.pngFolder.empty()) return RunPageDrawingTwin(argv);
#endif
  int exit = kExitInternal;
  try {
    exit = Run(arguments);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "xqvconv: internal error: %s\n", error.what());
  }
  if (arguments.time) {
    PrintPeakMemory();
    PrintSharedLibraryCount();
  }
  return exit;
}
