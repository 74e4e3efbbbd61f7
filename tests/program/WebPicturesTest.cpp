// Pictures linked at web addresses, as the program's installing routine
// wires them: an opened document's INCLUDEPICTURE fields and a pasted page's
// pictures are fetched from a loopback site only while the option allows,
// within their caps on size and time, and whatever fails keeps its stand-in
// and is told once for the whole opening or paste.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/Files.h"
#include "core/HttpDownload.h"
#include "core/pictures/Bitmap.h"
#include "core/pictures/Png.h"
#include "core/settings/ConfigMan.h"
#include "core/text/Unicode.h"
#include "document/Document.h"
#include "document/Fields.h"
#include "document/Shapes.h"
#include "formats/FormatServices.h"
#include "formats/OpenSaveTestSupport.h"
#include "formats/PlaceholderPictures.h"
#include "formats/html/HtmlReader.h"
#include "program/ProgramServices.h"
#include "support/FreshProgramState.h"
#include "support/LoopbackHttps.h"
#include "support/ScriptedUserInterface.h"
#include "support/TempFiles.h"

namespace qm {
namespace {

namespace fs = std::filesystem;
using testing::TLoopbackHttpsSite;
using testing::TScriptedUserInterface;

std::string PngBytes() {
  TBitmap bitmap;
  EXPECT_TRUE(bitmap.Create(3, 2, 24));
  const std::vector<std::uint8_t> png = SavePng(bitmap);
  return {png.begin(), png.end()};
}

constexpr std::int64_t kCapBytes = 64 * 1024;

class WebPicturesTest : public ::testing::Test, private testing::TWithFreshProgramState {
 protected:
  void SetUp() override {
    if (const std::string tool = TLoopbackHttpsSite::MissingTool(); !tool.empty())
      GTEST_SKIP() << "needs " << tool << " for the loopback site";
    ASSERT_TRUE(site_.Running()) << "the loopback site did not start";
    testing::WriteFileBytes(site_.Files() / "p.png", PngBytes());
    testing::WriteFileBytes(site_.Files() / "big.png", std::string(kCapBytes + 1, 'x'));
    fs::create_directories(temp_.Path() / "temp");
    SetTempFolder(Utf8ToUtf16((temp_.Path() / "temp").string()));

    TProgramServices services;
    auto ui = std::make_unique<TScriptedUserInterface>();
    ui_ = ui.get();
    services.userInterface = std::move(ui);
    services.windowFactory = MakeNoWindowFactory();
    services.formats.webPictureCaps = {.maxBytes = kCapBytes, .pictureSeconds = 1,
                                       .passSeconds = 30};
    // The option is read where the program reads it: the live options.
    services.followUserOptions = true;
    InstallProgramServices(std::move(services));
  }
  void TearDown() override { SetTempFolder({}); }

  void AllowDownloads(bool allow) {
    auto& flags = GetConfigMan().Options().loadSave.flags;
    flags = allow ? (flags | kLoadSaveDownloadImages) : (flags & ~kLoadSaveDownloadImages);
  }
  // A document whose fields link the pictures at these paths of the site.
  testing::TOpened OpenLinking(const std::vector<std::string>& paths) {
    std::string body;
    for (const std::string& path : paths) {
      body += "{\\field{\\*\\fldinst INCLUDEPICTURE \"" + site_.Address() + path +
              "\"}{\\fldrslt }} ";
    }
    const fs::path file = temp_.Path() / "linked.rtf";
    testing::WriteFileBytes(file, "{\\rtf1\\ansi " + body + "\\par}");
    return testing::OpenFile(file);
  }
  static int RealPictures(const TDoc& document) {
    int count = 0;
    for (const auto& shape : document.Shapes)
      count += shape && !IsBlankPicture(shape->graphic) ? 1 : 0;
    return count;
  }
  static int LinkedFields(const TDoc& document) {
    int count = 0;
    for (const auto& field : document.Fields)
      count += field && field->kind == kFieldField && field->fieldType == 67 ? 1 : 0;
    return count;
  }
  int AskedFor(const std::string& path) const {
    const std::string log = site_.Log();
    int count = 0;
    for (std::size_t at = log.find(path + "\n"); at != std::string::npos;
         at = log.find(path + "\n", at + 1))
      count += at == 0 || log[at - 1] == '\n' ? 1 : 0;
    return count;
  }

  TLoopbackHttpsSite site_;
  testing::TTempFolder temp_{"web-pictures"};
  TScriptedUserInterface* ui_ = nullptr;
};

TEST_F(WebPicturesTest, LinkedPicturesOfAnOpenedDocumentComeWithinTheirCaps) {
  struct TCase {
    const char* what;
    bool allowed;
    std::vector<std::string> paths;
    int pictures;      // real pictures in the document
    int fieldsKept;    // links left with their stand-ins
    int messages;      // told once, however many failed
    const char* told;  // in the message
    int pngAsked;      // requests for /p.png
  };
  const TCase cases[] = {
      {"fetched once for two links", true, {"/p.png", "/p.png"}, 2, 0, 0, "", 1},
      {"too large", true, {"/big.png"}, 0, 1, 1, "(1)", 0},
      {"a stalled server", true, {"/stall/p.png"}, 0, 1, 1, "(1)", 0},
      {"missing twice, told once", true, {"/gone.png", "/p.png", "/lost.png"}, 1, 2, 1, "(2)", 1},
      {"the option off: nothing asked", false, {"/p.png", "/gone.png"}, 0, 2, 0, "", 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    AllowDownloads(c.allowed);
    ui_->asked.clear();
    const int before = AskedFor("/p.png");
    const auto started = std::chrono::steady_clock::now();
    const testing::TOpened opened = OpenLinking(c.paths);
    ASSERT_TRUE(opened.ok);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    EXPECT_EQ(RealPictures(*opened.document), c.pictures);
    EXPECT_EQ(LinkedFields(*opened.document), c.fieldsKept);
    // A picture that came took its stand-in's place; one that did not keeps it.
    EXPECT_EQ(static_cast<int>(opened.document->Shapes.size()), c.pictures + c.fieldsKept);
    ASSERT_EQ(static_cast<int>(ui_->asked.size()), c.messages);
    EXPECT_TRUE(c.messages == 0 || ui_->asked[0].text.find(c.told) != std::string::npos);
    EXPECT_EQ(AskedFor("/p.png") - before, c.pngAsked);
  }
  EXPECT_TRUE(fs::is_empty(temp_.Path() / "temp")) << "downloads do not stay behind";
}

// A paste's pictures share one time: once it is spent, the pictures left
// are not asked for, and the paste is told once of all that failed; with the
// option off nothing is asked.
TEST_F(WebPicturesTest, APastedPageWaitsForItsPicturesNoLongerThanItsTime) {
  TFormatServices services = FormatServices();
  services.webPictureCaps.passSeconds = 1;
  SetFormatServices(std::move(services));
  AllowDownloads(true);
  const std::string page = FrameBareHtml("<p><img src=\"" + site_.Address() +
                                         "/stall/a.png\"><img src=\"/p.png\"></p>",
                                         site_.Address() + "/page.html");
  const auto started = std::chrono::steady_clock::now();
  const testing::TOpened pasted = testing::OpenBytes(page, kFormatHTML);
  ASSERT_TRUE(pasted.ok);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(4));
  EXPECT_EQ(RealPictures(*pasted.document), 0);
  EXPECT_EQ(AskedFor("/p.png"), 0);
  ASSERT_EQ(ui_->asked.size(), 1u);
  EXPECT_NE(ui_->asked[0].text.find("(2)"), std::string::npos) << ui_->asked[0].text;

  // With time enough the same page brings its picture.
  services = FormatServices();
  services.webPictureCaps.passSeconds = 30;
  SetFormatServices(std::move(services));
  ui_->asked.clear();
  const std::string fine = FrameBareHtml("<p><img src=\"p.png\"></p>",
                                         site_.Address() + "/page.html");
  const testing::TOpened again = testing::OpenBytes(fine, kFormatHTML);
  ASSERT_TRUE(again.ok);
  EXPECT_EQ(RealPictures(*again.document), 1);
  EXPECT_TRUE(ui_->asked.empty());

  // With the option off the page's picture is not even asked for.
  AllowDownloads(false);
  const testing::TOpened offline = testing::OpenBytes(fine, kFormatHTML);
  ASSERT_TRUE(offline.ok);
  EXPECT_EQ(RealPictures(*offline.document), 0);
  EXPECT_EQ(AskedFor("/p.png"), 1);
  EXPECT_TRUE(ui_->asked.empty());
}

// The download service speaks http and https only, whatever the document
// names; nothing else is even tried.
TEST(WebPictureAddresses, OnlyWebAddressesAreDownloaded) {
  testing::TTempFolder folder("web-addresses");
  const std::u16string target = Utf8ToUtf16((folder.Path() / "p").string());
  for (const char* address :
       {"file:///etc/passwd", "ftp://127.0.0.1/p.png", "gopher://127.0.0.1/", "http://",
        "https:///p.png", "http://127.0.0.1:9/p.png extra", "/etc/passwd", "javascript:x"}) {
    EXPECT_FALSE(DownloadAddressOnWorker(address, target, 1, kCapBytes)) << address;
  }
  EXPECT_TRUE(fs::is_empty(folder.Path()));
}

}  // namespace
}  // namespace qm
