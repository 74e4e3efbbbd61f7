// Pictures of real documents: a metafile read from a corpus document keeps
// its bytes and stands in as a placeholder of its size, since this build has
// no metafile player; a package member named by many pictures is stored
// once and saved for each of them, and pictures beyond the room of the
// backing file refuse the document with their cause.
#include <gtest/gtest.h>

#include <set>

#include "core/pictures/ColorReduction.h"
#include "core/pictures/Png.h"
#include "document/Shapes.h"
#include "formats/docx/DocxWriterTestSupport.h"
#include "formats/OpenSaveTestSupport.h"

namespace qm {
namespace {

TEST(PicturesTest, AnEnhancedMetafileIsDrawnAtItsSize) {
  const std::filesystem::path file =
      testing::SharedDir() / "corpus/rtf-lo/image_with_textbox_caption.rtf";
  if (!std::filesystem::exists(file)) GTEST_SKIP() << "no " << file;
  testing::TOpened opened = testing::OpenFile(file);
  ASSERT_TRUE(opened.ok);
  const TShape* metafile = nullptr;
  for (const auto& shape : opened.document->Shapes) {
    if (shape->graphic.Kind() == kGraphicMetafile) metafile = shape.get();
  }
  ASSERT_NE(metafile, nullptr);
  const std::vector<std::uint8_t> bytes = metafile->graphic.Bytes().value();
  ASSERT_GE(bytes.size(), 44u);
  EXPECT_EQ(std::string(bytes.begin() + 40, bytes.begin() + 44), " EMF");
  const TPixelSize size = metafile->NaturalPixelSize();
  const TReadResult<TBitmap> read = LoadPng(metafile->graphic.MakePngCopy(size));
  ASSERT_TRUE(read);
  const TBitmap& drawn = *read;
  EXPECT_EQ(drawn.Width(), size.width);
  EXPECT_EQ(drawn.Height(), size.height);
  // Not the stand-in's grey frame: white at the edge, the drawing's lines
  // through the middle.
  EXPECT_EQ(drawn.PixelRgb(0, size.height / 2), 0xFFFFFFu);
  EXPECT_NE(drawn.PixelRgb(size.width / 2, size.height / 2), 0xFFFFFFu);
}

// A 2 x 2 PNG made large by a private chunk, as pictures with big metadata
// are: larger than the pictures held in memory, so it needs the backing file.
std::string LargePng(std::uint8_t shade) {
  TBitmap bitmap;
  EXPECT_TRUE(bitmap.Create(2, 2, 24));
  std::fill_n(bitmap.Row(0), 6, shade);
  std::vector<std::uint8_t> png = SavePng(bitmap);
  std::string bytes(png.begin(), png.end() - 12);  // all but IEND
  const std::uint32_t length = 400 * 1024;
  for (int shift = 24; shift >= 0; shift -= 8) bytes += static_cast<char>(length >> shift);
  bytes += "prVt" + std::string(length, static_cast<char>(shade)) + "CRC!";
  bytes.append(png.end() - 12, png.end());
  return bytes;
}

// A package whose pictures name the members, one picture per name.
std::string DocxOfPictures(const std::vector<std::string>& names) {
  testing::TDocxParts parts;
  std::set<std::string> members;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string id = "rIdPicture" + std::to_string(i);
    parts.relationships +=
        "<Relationship Id=\"" + id +
        "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image\" "
        "Target=\"media/" + names[i] + ".png\"/>";
    parts.body += "<w:p><w:r><w:drawing><wp:inline><wp:extent cx=\"914400\" cy=\"914400\"/>"
                  "<a:graphic><a:graphicData><pic:pic><pic:blipFill><a:blip r:embed=\"" + id +
                  "\"/></pic:blipFill></pic:pic></a:graphicData></a:graphic></wp:inline>"
                  "</w:drawing></w:r></w:p>";
    if (members.insert(names[i]).second)
      parts.members.emplace_back("word/media/" + names[i] + ".png",
                                 LargePng(static_cast<std::uint8_t>(names[i][0])));
  }
  return MakeDocx(parts);
}

std::vector<const TShape*> Pictures(const TDoc& document) {
  std::vector<const TShape*> pictures;
  for (const auto& shape : document.Shapes) {
    if (shape->graphic.Kind() != kGraphicNone) pictures.push_back(shape.get());
  }
  return pictures;
}

class PictureStoreTest : public ::testing::Test {
 protected:
  void TearDown() override { SetPictureSpillCap(-1); }
};

TEST_F(PictureStoreTest, AMemberNamedManyTimesIsStoredOnceAndSavedForEachPicture) {
  const std::string large = LargePng('a');
  const std::int64_t before = SpilledPictureBytes();
  testing::TOpened opened = testing::OpenDocx(DocxOfPictures(std::vector<std::string>(7, "a")));
  ASSERT_TRUE(opened.ok);
  const std::vector<const TShape*> pictures = Pictures(*opened.document);
  ASSERT_EQ(pictures.size(), 7u);
  EXPECT_EQ(SpilledPictureBytes() - before, static_cast<std::int64_t>(large.size()));
  for (const TShape* picture : pictures) {
    EXPECT_TRUE(picture->graphic.SharesStoreWith(pictures[0]->graphic));
    EXPECT_EQ(picture->props.naturalWidth, 30) << "each picture has its own size: 2 pixels";
  }
  ASSERT_NE(pictures[6]->graphic.Graphic(), nullptr);
  EXPECT_EQ(pictures[6]->graphic.Graphic()->PixelRgb(1, 0), RgbOf('a', 'a', 'a'));

  // Saved, every picture is there, naming one member; read back, the same.
  const std::string saved = testing::DocxInMemory(*opened.document);
  std::size_t media = 0;
  for (const auto& [name, bytes] : testing::PackageMembers(saved)) {
    if (!name.starts_with("word/media/")) continue;
    ++media;
    EXPECT_EQ(bytes, large) << name;
  }
  EXPECT_EQ(media, 1u);
  testing::TOpened reread = testing::OpenDocx(saved);
  ASSERT_TRUE(reread.ok);
  const std::vector<const TShape*> again = Pictures(*reread.document);
  ASSERT_EQ(again.size(), 7u);
  for (const TShape* picture : again) {
    EXPECT_TRUE(picture->graphic.SharesStoreWith(pictures[0]->graphic))
        << "the same bytes in another document share the stored picture too";
  }
}

// An RTF document of one picture for each shade, each a LargePng.
std::string RtfOfPictures(const std::vector<std::string>& shades) {
  std::string rtf = "{\\rtf1\\ansi ";
  for (const std::string& shade : shades) {
    rtf += "{\\pict\\pngblip\\picw2\\pich2 ";
    static const char kDigits[] = "0123456789abcdef";
    for (const char byte : LargePng(static_cast<std::uint8_t>(shade[0]))) {
      rtf += kDigits[static_cast<std::uint8_t>(byte) >> 4];
      rtf += kDigits[static_cast<std::uint8_t>(byte) & 15];
    }
    rtf += "}\\par ";
  }
  return rtf + "}";
}

// The backing file is shared by all open documents and capped: a document
// whose pictures would pass the cap is refused as too large, with the cause,
// rather than opened without pictures that a save would then lose.
TEST_F(PictureStoreTest, PicturesBeyondTheRoomLeftRefuseTheDocumentWithTheCause) {
  const auto size = static_cast<std::int64_t>(LargePng('b').size());
  SetPictureSpillCap(SpilledPictureBytes() + size);  // room for one picture
  const struct {
    const char* name;
    std::vector<std::string> pictures;
    bool rtf;
    bool opens;
  } cases[] = {
      {"DOCX, one member named five times", {"b", "b", "b", "b", "b"}, false, true},
      {"DOCX, two members", {"b", "c"}, false, false},
      {"RTF, one picture twice", {"b", "b"}, true, true},
      {"RTF, two pictures", {"b", "c"}, true, false},
  };
  for (const auto& c : cases) {
    testing::TOpened opened = c.rtf ? testing::OpenBytes(RtfOfPictures(c.pictures), kFormatRTF,
                                                         kOpenComplete)
                                    : testing::OpenDocx(DocxOfPictures(c.pictures));
    EXPECT_EQ(opened.ok, c.opens) << c.name;
    if (c.opens) {
      EXPECT_EQ(Pictures(*opened.document).size(), c.pictures.size()) << c.name;
      continue;
    }
    EXPECT_EQ(opened.options.readResult.failure, TFormatFailure::kTooLarge) << c.name;
    EXPECT_EQ(opened.options.readResult.detail,
              "the pictures of the open documents would take more than 1024 MB")
        << c.name;
  }
}

// The reproducer of the fault: twenty pictures naming one member of 40 MiB
// once took 800 MiB of the backing file.
TEST_F(PictureStoreTest, TwentyPicturesOfOneLargeMemberTakeItsRoomOnce) {
  const std::filesystem::path file =
      testing::SharedDir() / "reliability-cases/docx_picture_x20.docx";
  if (!std::filesystem::exists(file)) GTEST_SKIP() << "no " << file;
  InstallDocxReader();
  const std::int64_t before = SpilledPictureBytes();
  testing::TOpened opened = testing::OpenFile(file);
  ASSERT_TRUE(opened.ok);
  EXPECT_EQ(Pictures(*opened.document).size(), 20u);
  EXPECT_LE(SpilledPictureBytes() - before, 41 * 1024 * 1024);
}

}  // namespace
}  // namespace qm
