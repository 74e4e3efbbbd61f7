// Document pictures: small ones held in memory, the rest sharing one backing
// file whose space is reused and whose total is capped, the same bytes
// stored once, decoding under the budget shared by all
// documents (the least drawn goes, one per draw), damaged pictures that keep
// their bytes, and the queries writers and wrapping ask.
#include "document/DocGraphic.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "core/Files.h"
#include "core/pictures/Png.h"
#include "core/pictures/Svg.h"
#include "core/text/Unicode.h"
#include "document/Document.h"
#include "document/Shapes.h"
#include "support/TempFiles.h"

namespace qm {
namespace {

using TBytes = std::vector<std::uint8_t>;

// A PNG of the size whose pixels are white but for those `ink` says are black.
TBytes PngOf(std::int32_t width, std::int32_t height,
             const std::function<bool(std::int32_t, std::int32_t)>& ink = nullptr) {
  TBitmap bitmap;
  EXPECT_TRUE(bitmap.Create(width, height, 24));
  for (std::int32_t y = 0; y < height; ++y) {
    for (std::int32_t x = 0; x < width; ++x) {
      std::fill_n(bitmap.Row(y) + 3 * x, 3, ink && ink(x, y) ? 0 : 255);
    }
  }
  return SavePng(bitmap);
}

class DocGraphicTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetTempFolder(Utf8ToUtf16(folder.Path().string()));
    SetPictureBudget(0x10000000);
  }
  void TearDown() override {
    SetTempFolder(u"");
    SetPictureBudget(0x10000000);
    SetHeldPictureBudget(-1);
    SetPictureSpillCap(-1);
  }
  std::size_t FilesInTemp() const {
    return static_cast<std::size_t>(std::distance(
        std::filesystem::directory_iterator(folder.Path()), std::filesystem::directory_iterator()));
  }
  qm::testing::TTempFolder folder;
};

// The files this process holds open.
std::size_t OpenFiles() {
  return static_cast<std::size_t>(std::distance(
      std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator()));
}

TEST_F(DocGraphicTest, SmallPicturesAreHeldInMemoryUnderTheirBudget) {
  const TBytes png = PngOf(3, 2);
  const std::int64_t before = HeldPictureBytes();
  auto original = std::make_unique<TDocGraphic>();
  ASSERT_TRUE(original->AttachData(kGraphicPng, png));
  TDocGraphic clone = original->Clone();
  EXPECT_EQ(HeldPictureBytes() - before, static_cast<std::int64_t>(png.size()))
      << "the clone's bytes are the same: stored once";
  EXPECT_EQ(FilesInTemp(), 0u);
  original.reset();
  EXPECT_EQ(HeldPictureBytes() - before, static_cast<std::int64_t>(png.size()));
  EXPECT_EQ(clone.Bytes(), png) << "the clone's picture survives";

  // Beyond the budget new pictures go to the shared file; those held stay.
  SetHeldPictureBudget(HeldPictureBytes());
  const TBytes other = PngOf(3, 2, [](std::int32_t x, std::int32_t) { return x == 1; });
  TDocGraphic spilled;
  ASSERT_TRUE(spilled.AttachData(kGraphicPng, other));
  EXPECT_EQ(HeldPictureBytes() - before, static_cast<std::int64_t>(png.size()));
  EXPECT_EQ(spilled.Bytes(), other);
  EXPECT_EQ(spilled.BackingPath(), "") << "no file of its own";

  // Encrypted documents' pictures never reach the disk, whatever the budget.
  TDocGraphic inMemory;
  ASSERT_TRUE(inMemory.AttachData(kGraphicPng, png, TPictureBacking::kMemory));
  EXPECT_EQ(inMemory.Bytes(), png);
  EXPECT_EQ(inMemory.Clone().Bytes(), png);
  EXPECT_EQ(FilesInTemp(), 0u) << "the shared file has no name to find";
}

TEST_F(DocGraphicTest, PicturesBeyondTheBudgetShareOneFileThatReusesItsSpace) {
  SetHeldPictureBudget(0);
  const std::int64_t heldBefore = HeldPictureBytes();
  const std::size_t filesBefore = OpenFiles();
  // Pictures of many sizes, about half dropped and the gaps filled again in
  // a scrambled order: every picture keeps its own bytes.
  std::vector<std::unique_ptr<TDocGraphic>> pictures;
  std::vector<TBytes> expected;
  std::uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
  auto add = [&](std::size_t at) {
    TBytes bytes(1 + next() % 3000);
    for (std::uint8_t& byte : bytes) byte = static_cast<std::uint8_t>(next() >> 16);
    auto picture = std::make_unique<TDocGraphic>();
    ASSERT_TRUE(picture->AttachData(kGraphicJpeg, bytes));
    pictures[at] = std::move(picture);
    expected[at] = std::move(bytes);
  };
  pictures.resize(400);
  expected.resize(400);
  for (std::size_t i = 0; i < pictures.size(); ++i) add(i);
  for (int round = 0; round < 3; ++round) {
    for (std::size_t i = 0; i < pictures.size(); ++i) {
      if (next() % 2) pictures[i].reset();
    }
    for (std::size_t i = pictures.size(); i-- > 0;) {
      if (!pictures[i]) add(i);
    }
  }
  for (std::size_t i = 0; i < pictures.size(); ++i)
    ASSERT_EQ(pictures[i]->Bytes(), expected[i]) << "picture " << i;
  EXPECT_EQ(HeldPictureBytes(), heldBefore);
  EXPECT_LE(OpenFiles(), filesBefore + 1) << "one file for all";
  EXPECT_EQ(FilesInTemp(), 0u);
  pictures.clear();
  EXPECT_EQ(OpenFiles(), filesBefore) << "the file goes with its last picture";
}

// Bytes that need the backing file: larger than what is held in memory.
TBytes LargeBytes(std::uint8_t seed) {
  TBytes bytes(300 * 1024);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 31 + seed);
  return bytes;
}

TEST_F(DocGraphicTest, TheSameBytesAreStoredOnceAndTheBackingFileStaysUnderItsCap) {
  const TBytes big = LargeBytes(1);
  const auto size = static_cast<std::int64_t>(big.size());
  const std::int64_t before = SpilledPictureBytes();
  std::vector<TDocGraphic> pictures(20);
  for (TDocGraphic& picture : pictures) ASSERT_TRUE(picture.AttachData(kGraphicJpeg, big));
  EXPECT_EQ(SpilledPictureBytes() - before, size) << "twenty pictures, one stored";
  EXPECT_TRUE(pictures[19].SharesStoreWith(pictures[0]));
  TDocGraphic otherKind, encrypted;
  ASSERT_TRUE(otherKind.AttachData(kGraphicPng, big));
  ASSERT_TRUE(encrypted.AttachData(kGraphicJpeg, big, TPictureBacking::kMemory));
  EXPECT_FALSE(otherKind.SharesStoreWith(pictures[0]));
  EXPECT_FALSE(encrypted.SharesStoreWith(pictures[0])) << "never shares the disk's copy";
  otherKind.Reset();
  pictures.erase(pictures.begin(), pictures.begin() + 19);
  EXPECT_EQ(pictures[0].Bytes(), big) << "the last one keeps the stored bytes";

  // Room for one more picture of the size: the same bytes need none, other
  // bytes fill it, and beyond it a picture is refused, not held in memory.
  SetPictureSpillCap(SpilledPictureBytes() + size);
  const std::int64_t held = HeldPictureBytes();
  TDocGraphic same, second, third;
  EXPECT_TRUE(same.AttachData(kGraphicJpeg, big));
  EXPECT_TRUE(second.AttachData(kGraphicJpeg, LargeBytes(2)));
  EXPECT_FALSE(third.AttachData(kGraphicJpeg, LargeBytes(3)));
  EXPECT_EQ(third.Kind(), kGraphicNone);
  EXPECT_EQ(HeldPictureBytes(), held);
  second.Reset();
  EXPECT_TRUE(third.AttachData(kGraphicJpeg, LargeBytes(3))) << "room given back is room again";
  pictures.clear();
  same.Reset();
  third.Reset();
  EXPECT_EQ(SpilledPictureBytes(), before);
}

TEST_F(DocGraphicTest, DamagedPicturesKeepTheirBytesAndCostNothing) {
  const TBytes garbage{0x89, 'P', 'N', 'G', 1, 2, 3};
  TDocGraphic damaged;
  ASSERT_TRUE(damaged.AttachData(kGraphicPng, garbage));
  const std::int64_t before = LoadedPictureBytes();
  EXPECT_EQ(damaged.Graphic(), nullptr);
  EXPECT_TRUE(damaged.Damaged());
  EXPECT_EQ(LoadedPictureBytes(), before);
  EXPECT_EQ(damaged.Bytes(), garbage);

  // An SVG source that is no drawing still decodes: it shows its message.
  TDocGraphic notSvg;
  ASSERT_TRUE(notSvg.AttachData(kGraphicSvg, TBytes{'<', 'p', '/', '>'}));
  ASSERT_NE(notSvg.Svg(), nullptr);
  EXPECT_FALSE(notSvg.Svg()->Valid());
  EXPECT_FALSE(notSvg.Damaged());
}

TEST_F(DocGraphicTest, OverTheBudgetTheLeastDrawnGoesOnePerDraw) {
  // Pictures of 10 x 10 count 300 bytes each; three in two documents are over 700.
  TDoc first(false), second(false);
  std::int32_t inked = 0;
  for (TDoc* doc : {&first, &first, &second}) {
    doc->Shapes.push_back(std::make_unique<TShape>());
    const TBytes png = PngOf(10, 10, [&](std::int32_t x, std::int32_t) { return x == inked; });
    ASSERT_TRUE(doc->Shapes.back()->graphic.AttachData(kGraphicPng, png));
    ++inked;
  }
  const TDocGraphic& a = first.Shapes[0]->graphic;
  const TDocGraphic& b = first.Shapes[1]->graphic;
  const TDocGraphic& c = second.Shapes[0]->graphic;
  const std::int64_t base = LoadedPictureBytes();
  for (const TDocGraphic* picture : {&a, &b, &c}) ASSERT_NE(picture->Graphic(), nullptr);
  EXPECT_EQ(LoadedPictureBytes() - base, 900);
  SetPictureBudget(base + 700);

  a.NoteDrawn();  // B and C were drawn least; of the two, the one made last goes
  EXPECT_TRUE(c.Unloaded());
  EXPECT_FALSE(b.Unloaded());
  b.NoteDrawn();  // under the budget again: nothing goes
  EXPECT_FALSE(a.Unloaded() || b.Unloaded());
  ASSERT_NE(c.Graphic(), nullptr);
  c.NoteDrawn();  // drawn as often as the others, and not the one drawn last: itself
  EXPECT_TRUE(c.Unloaded());
  EXPECT_FALSE(a.Unloaded() || b.Unloaded());
  a.NoteDrawn();
  ASSERT_NE(c.Graphic(), nullptr);
  c.NoteDrawn();  // now drawn more often than B, the least drawn: B goes
  EXPECT_FALSE(c.Unloaded());
  EXPECT_TRUE(b.Unloaded());
  EXPECT_FALSE(a.Unloaded());
}

TEST_F(DocGraphicTest, WrapPolygonsFollowTheInk) {
  struct TCase {
    const char* name;
    TBytes png;
    bool wholeBox;
  };
  const TCase cases[] = {
      {"all white", PngOf(40, 30), true},
      {"one black pixel", PngOf(1, 1, [](std::int32_t, std::int32_t) { return true; }), true},
      {"a disc",
       PngOf(80, 60,
             [](std::int32_t x, std::int32_t y) {
               return (x - 40) * (x - 40) + (y - 30) * (y - 30) < 15 * 15;
             }),
       false},
  };
  const TWrapPolygon box{{21600, 0}, {21600, 21600}, {0, 21600}, {0, 0}};
  for (const TCase& c : cases) {
    TDocGraphic graphic;
    ASSERT_TRUE(graphic.AttachData(kGraphicPng, c.png));
    const TWrapPolygon polygon = graphic.TraceWrapPolygon({});
    if (c.wholeBox) {
      EXPECT_EQ(polygon, box) << c.name;
      continue;
    }
    ASSERT_GE(polygon.size(), 4u) << c.name;
    for (const auto& [x, y] : polygon) {
      // The disc spans x 25..55 of 80 and y 15..45 of 60, give or take the window.
      EXPECT_GE(x, 21600 * 20 / 80) << c.name;
      EXPECT_LE(x, 21600 * 60 / 80) << c.name;
      EXPECT_GE(y, 21600 * 10 / 60) << c.name;
      EXPECT_LE(y, 21600 * 50 / 60) << c.name;
    }
  }
}

TEST_F(DocGraphicTest, CopiesForWritersColoursAndTheFadedCopy) {
  TDocGraphic png;
  ASSERT_TRUE(
      png.AttachData(kGraphicPng, PngOf(4, 4, [](std::int32_t x, std::int32_t) { return x < 2; })));
  EXPECT_EQ(png.MakePngCopy({}), png.Bytes().value()) << "a PNG is its own copy";
  EXPECT_EQ(png.ColorCount({}), 2);
  const TBitmap* faded = png.FadedBitmap(8, 8);
  ASSERT_NE(faded, nullptr);
  EXPECT_EQ(faded->PixelRgb(0, 4), 0xB2B2B2u) << "black lightened by seven tenths";
  EXPECT_EQ(png.FadedBitmap(8, 8), faded) << "kept for its size";

  // A metafile has no player here: its copy is the stand-in at the natural size.
  TDocGraphic metafile;
  ASSERT_TRUE(metafile.AttachData(kGraphicMetafile, TBytes{1, 0, 0, 0, 2, 0, 0, 0}));
  const TReadResult<TBitmap> copy = LoadPng(metafile.MakePngCopy({30, 20}));
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->Width(), 30);
  EXPECT_EQ(copy->PixelRgb(0, 0), kPlaceholderFrameRgb);
  EXPECT_EQ(metafile.Graphic(), nullptr);
}

}  // namespace
}  // namespace qm
