// Exporting a document to PDF from whatever view the user left it in: the
// pages come out whole, with their headers, in page layout, with the status
// bar's progress over them, and the view is as it was afterwards.
#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "core/FontManager.h"
#include "core/text/Unicode.h"
#include "formats/Open.h"
#include "layout/LineBreaking.h"
#include "layout/Pagination.h"
#include "layout/ViewGeometry.h"
#include "output/pdf/PdfExport.h"
#include "support/HeadlessDocWindow.h"
#include "support/ScriptedUserInterface.h"
#include "support/TempFiles.h"

namespace qm {
namespace {

// The page dictionaries sit in the compressed object stream: every
// compressed stream of the file inflated and joined.
std::string InflatedStreams(const std::string& file) {
  std::string joined;
  const std::regex head(R"(/Filter/FlateDecode/Length (\d+)[^>]*>>stream\n)");
  for (auto it = std::sregex_iterator(file.begin(), file.end(), head); it != std::sregex_iterator();
       ++it) {
    const std::size_t at = static_cast<std::size_t>(it->position() + it->length());
    const std::size_t length = std::stoul((*it)[1]);
    std::string out(1 << 22, '\0');
    uLongf size = out.size();
    if (uncompress(reinterpret_cast<Bytef*>(out.data()), &size,
                   reinterpret_cast<const Bytef*>(file.data() + at), length) == Z_OK) {
      joined.append(out.data(), size);
    }
  }
  return joined;
}

std::size_t Occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

// A document of three pages whose header says "Zebra": no other text holds
// a "Z".
std::string HeaderedRtf() {
  std::string rtf =
      "{\\rtf1\\ansi{\\fonttbl{\\f0 Liberation Serif;}}\\f0\\fs24"
      "{\\header\\pard Zebra\\par}";
  for (int i = 0; i < 120; ++i) rtf += "\\pard the pages of a long document\\par\n";
  return rtf + "}";
}

// The glyph a ToUnicode map gives the character, as the content's hex.
std::string GlyphHexOf(const std::string& streams, const std::string& utf16Hex) {
  std::smatch found;
  const std::regex entry("<([0-9A-F]{4})> <" + utf16Hex + ">\n");
  return std::regex_search(streams, found, entry) ? found[1].str() : std::string();
}

// How many times the glyph is shown by the literal strings of the content's
// text objects (two bytes a glyph).
std::size_t GlyphShown(const std::string& streams, const std::string& glyphHex) {
  const auto glyph = static_cast<std::uint32_t>(std::stoul(glyphHex, nullptr, 16));
  std::size_t count = 0;
  for (std::size_t begin = streams.find("BT\n"); begin != std::string::npos;
       begin = streams.find("BT\n", begin + 1)) {
    const std::size_t end = streams.find("ET\n", begin);
    for (std::size_t at = begin; at < end; ++at) {
      if (streams[at] != '(') continue;
      std::string bytes;
      for (++at; at < end && streams[at] != ')'; ++at) {
        const bool escaped = streams[at] == '\\';
        if (escaped) ++at;
        bytes += escaped && streams[at] == 'r' ? '\r' : streams[at];
      }
      for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const std::uint32_t shown =
            static_cast<std::uint8_t>(bytes[i]) << 8 | static_cast<std::uint8_t>(bytes[i + 1]);
        count += shown == glyph;
      }
    }
  }
  return count;
}

// Whatever view the user left, with the white space between pages hidden
// (which takes the headers off the pages in page layout): every page comes
// out whole, with its header, in page layout, with the status bar's
// progress, and the view is as it was afterwards.
TEST(PdfExportView, ViewsWithHiddenWhiteSpaceExportWholePagesAndComeBack) {
  FontManager();
  InstallLineBreaker();
  const testing::TTempFolder temp;
  const std::string source = (temp / "headed.rtf").string();
  std::ofstream(source, std::ios::binary) << HeaderedRtf();
  const bool savedHide = ViewOptions().hideSpaceBetweenPages;
  const testing::THeadlessWindows windows;
  for (const std::int32_t mode : {0, 1}) {
    SCOPED_TRACE("view mode " + std::to_string(mode));
    TDoc doc(true);
    TDocOpeningOptions options;
    options.fileName = Utf8ToUtf16(source);
    options.mode = kOpenComplete;
    ASSERT_TRUE(LoadFromFile(doc, options));
    doc.ViewMode = mode;
    ViewOf(doc).Zoom = 150;
    ViewOptions().hideSpaceBetweenPages = true;
    CompletePagination(doc);
    UpdateViewLayout(doc);
    ViewOf(doc).ViewOrigin = {0, 1234};

    testing::TScriptedUserInterfaceScope ui;
    const auto& [caption, maximum, steps, ended] = ui->progressSeen;

    const std::string path = (temp / "view.pdf").string();
    const bool exported = ExportToPdf(doc, path, {}).Ok();
    const bool hiddenAgain = ViewOptions().hideSpaceBetweenPages;
    ViewOptions().hideSpaceBetweenPages = savedHide;
    ASSERT_TRUE(exported);
    EXPECT_TRUE(hiddenAgain);

    std::stringstream bytes;
    bytes << std::ifstream(path, std::ios::binary).rdbuf();
    const std::string objects = InflatedStreams(bytes.str());
    const std::size_t pages = Occurrences(objects, "/Type/Page/");
    ASSERT_EQ(pages, 3u);
    // Letter pages whole: neither the draft view's nor the cropped page.
    EXPECT_EQ(Occurrences(objects, "/MediaBox[0 0 612 792]"), pages);
    const std::string zebra = GlyphHexOf(objects, "005A");
    ASSERT_FALSE(zebra.empty()) << "no header on any page";
    EXPECT_EQ(GlyphShown(objects, zebra), pages) << "a header on every page";

    EXPECT_EQ(caption, "Saving document \"" + path + "\" ...");
    EXPECT_EQ(maximum, static_cast<std::int64_t>((pages * 110 + 50) / 100));
    std::vector<std::int64_t> everyPage(pages);
    for (std::size_t i = 0; i < pages; ++i) everyPage[i] = static_cast<std::int64_t>(i);
    EXPECT_EQ(steps, everyPage);
    EXPECT_EQ(ended, true);

    EXPECT_EQ(doc.ViewMode, mode);
    EXPECT_EQ(ViewOf(doc).Zoom, 150);
    EXPECT_EQ(ViewOf(doc).ViewOrigin, (TViewPoint{0, 1234}));
    EXPECT_EQ(ViewOf(doc).PdfExport, nullptr);
  }
}

}  // namespace
}  // namespace qm
