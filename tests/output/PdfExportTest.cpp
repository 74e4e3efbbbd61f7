// Exporting a document to PDF from whatever view the user left it in: the
// pages come out whole, in page layout, with the status bar's progress over
// them, and the view is as it was afterwards.
#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "core/FontManager.h"
#include "layout/AfterOperation.h"
#include "layout/LineBreaking.h"
#include "layout/Pagination.h"
#include "layout/ViewGeometry.h"
#include "output/pdf/PdfExport.h"
#include "support/PlainDocument.h"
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

TEST(PdfExportView, DraftViewWithHiddenWhiteSpaceExportsWholePagesAndComesBack) {
  FontManager();
  InstallLineBreaker();
  InstallAfterOperationLayout();
  TDoc doc(false);
  testing::FillPlainDocument(doc, 30);
  doc.ViewMode = 1;
  doc.Zoom = 150;
  doc.ViewOrigin = {0, 1234};
  const bool savedHide = ViewOptions().hideSpaceBetweenPages;
  ViewOptions().hideSpaceBetweenPages = true;

  testing::TScriptedUserInterfaceScope ui;
  std::string caption;
  std::int64_t maximum = 0;
  std::vector<std::int64_t> steps;
  std::optional<bool> ended;
  ui->progressStart = [&](const std::string& text, std::int64_t end) {
    caption = text;
    maximum = end;
  };
  ui->progressStep = [&](std::int64_t position) { steps.push_back(position); };
  ui->progressEnd = [&](bool succeeded) { ended = succeeded; };

  const testing::TTempFolder temp;
  const std::string path = (temp / "draft.pdf").string();
  const bool exported = ExportToPdf(doc, path, {}).Ok();
  const bool hiddenAgain = ViewOptions().hideSpaceBetweenPages;
  ViewOptions().hideSpaceBetweenPages = savedHide;
  ASSERT_TRUE(exported);
  EXPECT_TRUE(hiddenAgain);

  std::stringstream bytes;
  bytes << std::ifstream(path, std::ios::binary).rdbuf();
  const std::string objects = InflatedStreams(bytes.str());
  const std::size_t pages = Occurrences(objects, "/Type/Page/");
  ASSERT_GE(pages, 3u);
  // Letter pages whole: neither the draft view's nor the cropped page.
  EXPECT_EQ(Occurrences(objects, "/MediaBox[0 0 612 792]"), pages);

  EXPECT_EQ(caption, "Saving document \"" + path + "\" ...");
  EXPECT_EQ(maximum, static_cast<std::int64_t>((pages * 110 + 50) / 100));
  std::vector<std::int64_t> everyPage(pages);
  for (std::size_t i = 0; i < pages; ++i) everyPage[i] = static_cast<std::int64_t>(i);
  EXPECT_EQ(steps, everyPage);
  EXPECT_EQ(ended, true);

  EXPECT_EQ(doc.ViewMode, 1);
  EXPECT_EQ(doc.Zoom, 150);
  EXPECT_EQ(doc.ViewOrigin, (TViewPoint{0, 1234}));
  EXPECT_EQ(ViewOf(doc).PdfExport, nullptr);
}

}  // namespace
}  // namespace qm
