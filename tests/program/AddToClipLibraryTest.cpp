// Add To Clip Library: the proposed names, the refusal of a folder outside
// the library, a text clip that reads back as the selection was, and a
// picture clip that is the picture's own bytes.
#include <filesystem>

#include "core/settings/ConfigMan.h"
#include "document/DocumentDump.h"
#include "layout/SelectionState.h"
#include "program/DocFiles.h"
#include "support/OpenSaveFixture.h"

namespace qm {
namespace {

namespace fs = std::filesystem;
using testing::ReadFileBytes;
using testing::TOpenSaveTest;
using testing::WriteFileBytes;

// Adds selections to a clip library in a temporary folder, with the save dialog replaced by a
// script. The fixture points the program's own options at that folder and installs a dialog
// function that records what it was offered and answers from choices_. A test opens a small RTF
// document, selects part of it, queues its answers and calls AddToClipLibrary. It then checks the
// result, the recorded proposals, the updated options and the files on disk.
constexpr std::string_view kTwoPixelPngHex =
    "89504e470d0a1a0a0000000d49484452000000020000000108020000007b40e8dd0000000d49444154789c63f8cf00"
    "04ff01070001ffe2239e590000000049454e44ae426082";

std::string BytesOfHex(std::string_view hex) {
  std::string bytes;
  // Two digits make one byte, so "89" becomes 0x89; an odd last digit would be dropped.
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  return bytes;
}

class AddToClipLibraryTest : public TOpenSaveTest {
 protected:
  AddToClipLibraryTest() : misc_(GetConfigMan().Options().misc), kept_(misc_) {
    misc_.clipLibraryFolder = Library();
    // The recent folders are relative to the library, and an empty one means the library itself.
    // They decide where the dialog starts: text clips directly in the library, pictures in its
    // Images folder.
    misc_.recentTextClipFolder.clear();
    misc_.recentPictureClipFolder = u"Images";
    TSaveServices services;
    services.chooseSaveName = [this](TDoc&, TSaveDialogRequest& request) {
      proposed_.push_back(request.fileName);
      filters_.push_back(request.pictureFilter);
      // With no answer left the dialog counts as cancelled, so a command that asks again after a
      // refusal still comes to an end.
      if (choices_.empty()) return false;
      request.fileName = choices_.front();
      choices_.erase(choices_.begin());
      return true;
    };
    SetSaveServices(std::move(services));
  }
  ~AddToClipLibraryTest() override { misc_ = kept_; }

  std::u16string Library() const { return Utf8ToUtf16((folder_ / "Clip Library").string()); }

  TDoc& OpenRtf(std::string_view name, std::string_view body) {
    const fs::path path = folder_ / "docs" / std::string(name);
    WriteFileBytes(path, "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 " + std::string(body) + "}");
    EXPECT_TRUE(DocDispatcher().OpenFile(Utf8ToUtf16(path.string())));
    return *DocDispatcher().ActiveDocument();
  }

  // A reference to the live options, so the code under test sees the changes. It must stay
  // declared before kept_, which is copied from it before the constructor changes anything and is
  // put back by the destructor.
  TMiscOptions& misc_;
  TMiscOptions kept_;
  std::vector<std::u16string> choices_;
  std::vector<std::u16string> proposed_;
  std::vector<std::string> filters_;
};

TEST_F(AddToClipLibraryTest, ProposesTheFirstSentenceOrTheFirstFreeClipNumber) {
  TDoc& document = OpenRtf("source.rtf", "Hello, {\\b there}! More words.\\par ...\\par");
  fs::create_directories(Utf16ToUtf8(Library()) + "/Texts");
  // Only the name matters: with "Clip 1.rtf" taken in Texts, the number moves on to 2 there, while
  // the library's own folder still offers 1.
  WriteFileBytes(Utf16ToUtf8(Library()) + "/Texts/Clip 1.rtf", "x");
  struct TCase {
    std::int32_t paragraph, start, end;
    std::u16string_view folder;
    std::u16string_view expected;
  } const cases[] = {
      {0, 0, 22, u"", u"Hello, there.rtf"},  // the "!" goes with the sentence's end
      {0, 7, 12, u"", u"there.rtf"},
      {1, 0, 3, u"", u"Clip 1.rtf"},  // no word character at all
      {1, 0, 3, u"Texts/", u"Clip 2.rtf"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.expected));
    Select(document, c.paragraph, c.start, 0, c.end, c.paragraph);
    const std::u16string folder = Library() + u"/" + std::u16string(c.folder);
    EXPECT_EQ(ProposedClipName(document, folder, u".rtf", true), c.expected);
  }
}

TEST_F(AddToClipLibraryTest, RefusesAFolderOutsideTheLibraryAndTheClipReopensEqual) {
  TDoc& document = OpenRtf("source.rtf", "Plain {\\b bold} {\\i italic.}\\par second\\par");
  const std::string before = DumpParagraph(document, 0);
  Select(document, 0, 0, 0, 0, 1);  // the whole paragraph, its mark included
  const std::u16string outside = Utf8ToUtf16((folder_ / "docs" / "clip.rtf").string());
  const std::u16string inside = Library() + u"/Images/../Mine.rtf";
  // One answer for each time the dialog opens: the first is refused with a message, the second
  // accepted. The ".." in it leads from Images back to the library itself, so the folder
  // remembered afterwards is empty.
  choices_ = {outside, inside};
  ASSERT_EQ(AddToClipLibrary(document), kTextClipAdded);

  ASSERT_EQ(ui_->asked.size(), 1u);
  EXPECT_EQ(ui_->asked[0].text, "Clips must be saved to the \"" + Utf16ToUtf8(Library()) +
                                    "\" folder, or any of its subfolders.");
  EXPECT_FALSE(fs::exists(Utf16ToUtf8(outside)));
  ASSERT_EQ(proposed_.size(), 2u);
  EXPECT_EQ(proposed_[0], Library() + u"/Plain bold italic.rtf");
  EXPECT_TRUE(fs::is_directory(Utf16ToUtf8(Library()) + "/Tables"));
  EXPECT_EQ(misc_.recentClip, inside);
  EXPECT_EQ(misc_.recentTextClipFolder, u"");

  ASSERT_TRUE(DocDispatcher().OpenFile(Library() + u"/Mine.rtf"));
  const TDoc& clip = *DocDispatcher().ActiveDocument();
  EXPECT_EQ(DumpParagraph(clip, 0), before);
  // The selection ended at offset 0 of the second paragraph, so it took the first paragraph's mark
  // but none of the next one's text.
  EXPECT_EQ(clip.Par(clip.StoryEnd(kStoryMain)).GetText().View().find(u"second"), std::u16string::npos);
}

TEST_F(AddToClipLibraryTest, APictureGoesInAsItsOwnBytesAndType) {
  TDoc& document = OpenRtf(
      "picture.rtf",
      "{\\pict\\pngblip\\picw2\\pich1 " + std::string(kTwoPixelPngHex) + "}\\par");
  Select(document, 0, 0, 0, 1, 0);
  // Takes the first number, so the proposal has to be "Clip 2.png".
  WriteFileBytes(Utf16ToUtf8(Library()) + "/Images/Clip 1.png", "taken");
  choices_ = {Library() + u"/Images/Clip 2.png"};
  ASSERT_EQ(AddToClipLibrary(document), kPictureClipAdded);
  ASSERT_EQ(proposed_.size(), 1u);
  EXPECT_EQ(proposed_[0], Library() + u"/Images/Clip 2.png");
  EXPECT_EQ(filters_[0], "PNG images (*.png)|*.png");
  // Byte for byte the data embedded in the RTF, so the picture was not decoded and encoded again.
  EXPECT_EQ(ReadFileBytes(Utf16ToUtf8(Library()) + "/Images/Clip 2.png"), BytesOfHex(kTwoPixelPngHex));
  EXPECT_EQ(misc_.recentPictureClipFolder, u"Images");
}

}  // namespace
}  // namespace qm
