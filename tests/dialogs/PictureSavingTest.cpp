// Saving pictures: every file type of a PNG, a JPEG and a Windows metafile
// picture read back by our decoders, the names that follow a chosen one,
// and the command saving the selected pictures with the dialog asked once.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "core/pictures/Bmp.h"
#include "core/pictures/ColorReduction.h"
#include "core/pictures/Gif.h"
#include "core/pictures/Jpeg.h"
#include "core/pictures/PictureSaving.h"
#include "core/pictures/Png.h"
#include "core/text/Unicode.h"
#include "document/Shapes.h"
#include "editing/CommandDispatcher.h"
#include "program/SaveCommands.h"
#include "support/FreshProgramState.h"
#include "support/ScriptedUserInterface.h"
#include "ui/RuleWorld.h"
#include "ui/commands/SavePictures.h"

namespace qm::test {
namespace {

// 40 × 20 pixels in four colours, 600 × 300 twips.
TBitmap Stripes() {
  // The bytes depend on x alone, so each row is the same: columns 0 to 9 hold 255, 0, 30, columns
  // 10 to 19 hold 0, 200, 30, and the rest 0, 0, 255. At 24 bits a pixel is three bytes, hence the
  // step of 3 * x.
  TBitmap bitmap;
  EXPECT_TRUE(bitmap.Create(40, 20, 24));
  for (std::int32_t y = 0; y < 20; ++y) {
    for (std::int32_t x = 0; x < 40; ++x) {
      std::uint8_t* pixel = bitmap.Row(y) + 3 * x;
      pixel[0] = x < 10 ? 255 : 0;
      pixel[1] = x >= 10 && x < 20 ? 200 : 0;
      pixel[2] = x >= 20 ? 255 : 30;
    }
  }
  return bitmap;
}

// Builds a shape that holds the stripes encoded as the given kind. A kind other than PNG or JPEG
// falls through to the metafile. 600 twips over 40 pixels are 15 twips a pixel, and 300 over 20
// the same, so sizes in pixels and in twips agree at 96 dpi.
TShape StoredPicture(std::uint8_t kind) {
  TShape shape;
  shape.props.naturalWidth = 600;
  shape.props.naturalHeight = 300;
  TBitmap bitmap = Stripes();
  std::vector<std::uint8_t> bytes = kind == kGraphicPng    ? SavePng(bitmap)
                                    : kind == kGraphicJpeg ? SaveJpeg(bitmap)
                                                           : WmfOfBitmap(bitmap, 600, 300);
  EXPECT_TRUE(shape.graphic.AttachData(kind, bytes));
  // Set after the attach and from the same kind, so the flag and the stored bytes agree; the PNG
  // and JPEG shapes get 0.
  shape.graphic.isWindowsMetafile = kind == kGraphicMetafile ? 1 : 0;
  return shape;
}

// The pixel size our own decoders read from a saved bitmap file.
TPixelSize DecodedSize(std::int32_t type, const std::vector<std::uint8_t>& bytes) {
  // A type without a branch of its own is read as PNG, so a new bitmap type needs a branch here
  // before the size test can pass for it.
  TReadResult<TBitmap> read =
      type == kPicFileBmp    ? LoadBmp(bytes)
      : type == kPicFileJpeg ? LoadJpeg(bytes)
      : type == kPicFileGif  ? GifFirstFrame(bytes)
                             : LoadPng(bytes);
  // A failed read must not be dereferenced; the default size returned here then fails the 40 by 20
  // comparison in the calling test.
  if (!read) return {};
  return {read->Width(), read->Height()};
}

// With QUILMERE_SAVED_PICTURES_DIR set, the files are also written there,
// for other programs to open.
void KeepForOthers(std::uint8_t kind, std::int32_t type, const std::vector<std::uint8_t>& bytes) {
  const char* folder = std::getenv("QUILMERE_SAVED_PICTURES_DIR");
  // An unset variable, an empty one and an empty result all write nothing, so an ordinary run
  // leaves no files behind.
  if (!folder || !*folder || bytes.empty()) return;
  // Indexed by the kind itself, so the order of the names has to follow the values of the kGraphic
  // constants, and a further kind needs an entry here.
  const char* kinds[] = {"wmf", "png", "jpeg"};
  const std::filesystem::path file =
      std::filesystem::path(folder) /
      (std::string("from-") + kinds[kind] + Utf16ToUtf8(PictureFileExtension(type)));
  // The folder has to exist already. A stream that can't open its file drops the write without an
  // exception, so a wrong path doesn't fail the test.
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TEST(PictureSavingTest, EveryTypeOfEveryKindReadsBackAtItsSize) {
  for (const std::uint8_t kind : {kGraphicPng, kGraphicJpeg, kGraphicMetafile}) {
    const TShape picture = StoredPicture(kind);
    // A copy of the encoded bytes as attached, taken before any saving, for the byte for byte
    // comparison below.
    const std::vector<std::uint8_t> stored = *picture.graphic.Bytes();
    for (std::int32_t type = 0; type < kPicFileTypeCount; ++type) {
      SCOPED_TRACE(std::to_string(kind) + " as type " + std::to_string(type));
      const std::vector<std::uint8_t> bytes = PictureFileBytes(picture, type);
      KeepForOthers(kind, type, bytes);
      // When the chosen type is the picture's own format, the file must be the stored bytes, not a
      // decoded and encoded copy. For a JPEG a second encoding would lose quality. In the other
      // combinations only the size read back is checked.
      const bool keptAsItIs = (type == kPicFilePng && kind == kGraphicPng) ||
                              (type == kPicFileJpeg && kind == kGraphicJpeg) ||
                              (type == kPicFileWmf && kind == kGraphicMetafile);
      if (keptAsItIs) {
        EXPECT_EQ(bytes, stored);
      }
      switch (type) {
        case kPicFileSvg:
          EXPECT_TRUE(bytes.empty()) << "only an SVG picture is saved as SVG";
          break;
        case kPicFileEmf: {
          // ASSERT leaves the whole test here, so no frame is read from a result that is too
          // short, and the kinds and types still to come are not tried.
          ASSERT_GT(bytes.size(), 108u);
          const TPixelSize frame = MetafileFrameSize(bytes);
          // The frame comes back in pixels, not twips: 600 twips at 15 a pixel are 40, and 300 are
          // 20.
          EXPECT_EQ(frame.width, 40);
          EXPECT_EQ(frame.height, 20);
          break;
        }
        case kPicFileWmf: {
          const TPixelSize frame = MetafileFrameSize(bytes);
          EXPECT_EQ(frame.width, 40);
          EXPECT_EQ(frame.height, 20);
          break;
        }
        // Types without a case above are expected to be bitmap files that DecodedSize can read.
        default: {
          const TPixelSize size = DecodedSize(type, bytes);
          EXPECT_EQ(size.width, 40);
          EXPECT_EQ(size.height, 20);
        }
      }
    }
  }
}

// Each case starts at counter 2, learns a name and counts on once. Photo007 sets the counter to 7
// and keeps three digits, giving Photo008. Holiday asked for a single picture leaves the counter,
// so 2 becomes 3 and the name Img3. Holiday for several starts at 1, so the next is Holiday2; the
// empty name restarts at 1 as well but keeps Img.
TEST(PictureSavingTest, AChosenNameTeachesTheNextOnes) {
  const struct {
    const char* name;
    const char16_t* base;
    bool asked, single;
    std::u16string next;  // after one more increase
  } cases[] = {
      {"trailing digits count on", u"Photo007", true, true, u"Photo008.png"},
      {"a number alone", u"7", false, false, u"8.png"},
      {"no digits, one picture asked: the default", u"Holiday", true, true, u"Img3.png"},
      {"no digits, several: the name counts from 1", u"Holiday", true, false, u"Holiday2.png"},
      {"an empty name: the default", u"", true, false, u"Img2.png"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TPictureNaming naming;
    naming.counter = 2;
    LearnPictureName(naming, c.base, c.asked, c.single);
    // LearnPictureName leaves the counter on the picture just named, so the name after it needs
    // this increase first.
    ++naming.counter;
    EXPECT_EQ(PictureNameAt(naming), c.next);
  }
}

// PictureNaming() and the save services outlive a test, so both are put back around each one. The
// folder name carries the process id, which keeps test processes running at the same time out of
// each other's files.
class PictureSavingCommandTest : public qm::testing::TWithFreshProgramState,
                                public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() /
              ("quilmere-save-pictures-" + std::to_string(::getpid()));
    // Clears what an earlier run with the same process id may have left; a leftover Photo009.png
    // would shift the numbering the test expects.
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    PictureNaming() = TPictureNaming{};
  }
  void TearDown() override {
    std::filesystem::remove_all(folder_);
    // The installed service captures this, so it has to go before the fixture does.
    SetSaveServices({});
    PictureNaming() = TPictureNaming{};
  }
  // The save dialog answers with the name in the folder and the type.
  void Answer(const std::u16string& name, std::int32_t type) {
    TSaveServices services;
    services.chooseSaveName = [this, name, type](TDoc&, TSaveDialogRequest& request) {
      // The request is copied before the answer overwrites it, so asked_ keeps what the command
      // proposed rather than what was answered.
      asked_.push_back(request);
      request.fileName = folder_.u16string() + u"/" + name;
      request.format = type;
      return true;
    };
    SetSaveServices(services);
  }
  bool Saved(const char* name) const { return std::filesystem::exists(folder_ / name); }

  std::filesystem::path folder_;
  std::vector<TSaveDialogRequest> asked_;
};

TEST_F(PictureSavingCommandTest, TheFirstIsAskedForAndTheOthersNumberedOnSkippingNamesThatExist) {
  qm::testing::TScriptedUserInterfaceScope ui;
  TRuleWorld w;
  InstallEditingWorkers();
  w.P(u"a#b#c#d");
  TBitmap bitmap = Stripes();
  for (const auto& shape : w.doc.Shapes) {
    shape->props.naturalWidth = 600;
    shape->props.naturalHeight = 300;
    ASSERT_TRUE(shape->graphic.AttachData(kGraphicPng, SavePng(bitmap)));
  }
  w.Sel(0, 0, 0, 7);
  // Takes the second number in advance, so the numbering has to step over it.
  std::ofstream(folder_ / "Photo008.png") << "someone else's";
  Answer(u"Photo007.png", kPicFilePng);
  ASSERT_TRUE(RunSavePicturesCommand(w.doc, 3700));
  ASSERT_EQ(asked_.size(), 1u);
  EXPECT_EQ(asked_[0].fileName, u"Img1.png");
  EXPECT_EQ(asked_[0].format, kPicFilePng);
  EXPECT_EQ(asked_[0].pictureFilter.find("SVG"), std::string::npos) << "no SVG picture";
  // Three files come from one question: 007 is the answer, 008 is taken, so the other two get 009
  // and 010. A file 011 would mean one picture too many.
  EXPECT_TRUE(Saved("Photo007.png"));
  EXPECT_TRUE(Saved("Photo009.png"));
  EXPECT_TRUE(Saved("Photo010.png"));
  EXPECT_FALSE(Saved("Photo011.png"));

  // One picture, named Img7 as a bitmap: the next one asked for is Img8.
  w.Sel(0, 1, 0, 2);
  Answer(u"Img7.bmp", kPicFileBmp);
  RunSavePicturesCommand(w.doc, 3700);
  ASSERT_TRUE(Saved("Img7.bmp"));
  // The dialog answers Img7.bmp again; this run matters only for the name it proposes, kept in
  // asked_[2]. The index is 2 because the first command's request is still in the list.
  RunSavePicturesCommand(w.doc, 3700);
  ASSERT_EQ(asked_.size(), 3u);
  // The proposal now carries the folder and the bitmap type of the last answer, where the very
  // first one was the bare Img1.png.
  EXPECT_EQ(asked_[2].fileName, folder_.u16string() + u"/Img8.bmp");
  EXPECT_EQ(asked_[2].format, kPicFileBmp);
}

}  // namespace
}  // namespace qm::test
