// Clip thumbnails: how pictures are fitted into the square, the hint of a
// picture clip, and a document clip that cannot be shown staying uncached.
#include "ui/windows/ClipThumbnails.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <filesystem>

#include "core/text/Unicode.h"
#include "support/ScriptedUserInterface.h"
#include "support/TempFiles.h"
#include "ui/commands/ClipLibraryTree.h"

namespace qm {
namespace {

namespace fs = std::filesystem;
using testing::TScriptedUserInterfaceScope;
using testing::TTempFolder;
using testing::WriteFileBytes;

// The narrow path string is taken as UTF-8 and converted to the UTF-16 that the folder tree and
// the cache expect.
std::u16string Wide(const fs::path& path) { return Utf8ToUtf16(path.string()); }

// Creates the parent folders first because QImage::save does not. The solid red leaves no white
// pixel, so InkSize measures the full drawn picture. A failed ASSERT_TRUE leaves only this helper;
// the calling test runs on.
void WritePicture(const fs::path& path, int width, int height) {
  fs::create_directories(path.parent_path());
  QImage picture(width, height, QImage::Format_RGB32);
  picture.fill(Qt::red);
  ASSERT_TRUE(picture.save(QString::fromStdString(path.string()), "PNG"));
}

// The size of the box holding every pixel that is not white.
QSize InkSize(const QImage& image) {
  // The bounds start inverted, so the first inked pixel sets all four. If none is found, right
  // stays -1 and the result is 0 x 0, which the tests use as the sign of a blank image.
  int left = image.width(), top = image.height(), right = -1, bottom = -1;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (image.pixelColor(x, y) == QColor(Qt::white)) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  // Both edges are inclusive, hence the + 1: ink in columns 5 to 34 is 30 wide.
  return right < 0 ? QSize(0, 0) : QSize(right - left + 1, bottom - top + 1);
}

// The limit depends on the folder: 30 for Symbols, 40 for Images. For 31 x 20, 30 / 31 is cut to
// 96 %, giving 29.76 and 19.2, drawn as 30 x 19. For 10 x 400 the scale is 10 %, and the resulting
// width of 1 is raised to 2.
TEST(ClipThumbnails, PicturesKeepTheirSizeWithinTheLimitAndShrinkBeyondIt) {
  TTempFolder library;
  struct TCase {
    const char* file;
    int width, height;
    QSize drawn;
  } const cases[] = {
      {"Symbols/fits.png", 30, 20, {30, 20}},
      {"Symbols/wide.png", 31, 20, {30, 19}},  // scaled to 96 %
      {"Images/fits.png", 40, 12, {40, 12}},
      {"Images/tall.png", 10, 400, {2, 40}},  // never thinner than 2
  };
  // All pictures must be on disk before Load reads the library, or FindByPath would not find their
  // folders.
  for (const TCase& c : cases) WritePicture(library / c.file, c.width, c.height);
  TClipLibFolder root;
  root.Load(Wide(library.Path()));
  TInlinePreviewCache cache;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.file);
    const fs::path file = library / c.file;
    const TClipLibFolder* folder = root.FindByPath(Wide(file.parent_path()));
    ASSERT_NE(folder, nullptr);
    const QImage& thumbnail = cache.GetThumbnail(Wide(file), folder);
    // The thumbnail itself is 40 x 40 in each case, even for Symbols; only the drawn part varies.
    EXPECT_EQ(thumbnail.size(), QSize(40, 40));
    EXPECT_EQ(InkSize(thumbnail), c.drawn);
    EXPECT_TRUE(cache.Cached(Wide(file)));
  }
}

TEST(ClipThumbnails, HintNamesThePictureAndItsSize) {
  TTempFolder library;
  WritePicture(library / "Images/arrow.png", 64, 32);
  WriteFileBytes(library / "note.rtf", "{\\rtf1 Abc\\par}");
  TInlinePreviewCache cache;
  const std::u16string picture = Wide(library / "Images/arrow.png");
  // Asking for a hint does not make the thumbnail; GetThumbnail has to come first.
  EXPECT_EQ(cache.GetHint(picture), u"");  // not made yet
  cache.GetThumbnail(picture, nullptr);
  // The size is that of the file, 64 x 32, not of the shrunken thumbnail.
  EXPECT_EQ(cache.GetHint(picture), u"arrow.png\rSize: 64x32 pixels");
  const std::u16string document = Wide(library / "note.rtf");
  const QImage& letter = cache.GetThumbnail(document, nullptr);
  EXPECT_TRUE(cache.Cached(document));
  EXPECT_NE(InkSize(letter), QSize(0, 0));
  // A document clip gets no hint even when its thumbnail is cached.
  EXPECT_EQ(cache.GetHint(document), u"");
}

TEST(ClipThumbnails, AClipThatCannotBeShownIsBlankAndTriedAgain) {
  TTempFolder library;
  // The first paragraph is empty, and that alone makes the thumbnail blank: the text in the second
  // does not help.
  WriteFileBytes(library / "empty.rtf", "{\\rtf1 \\par Second\\par}");
  WriteFileBytes(library / "broken.png", "not a picture");
  WriteFileBytes(library / "damaged.docx", "PK\x03\x04 not a zip");
  TScriptedUserInterfaceScope ui;
  TInlinePreviewCache cache;
  for (const char* name : {"empty.rtf", "broken.png", "damaged.docx"}) {
    SCOPED_TRACE(name);
    const std::u16string path = Wide(library / name);
    EXPECT_EQ(InkSize(cache.GetThumbnail(path, nullptr)), QSize(0, 0));
    // Staying uncached is what lets a later request read the file again.
    EXPECT_FALSE(cache.Cached(path));
  }
  EXPECT_TRUE(ui->asked.empty());  // painting never raises a message
  // Rewritten with content, the same file now gets its thumbnail.
  WriteFileBytes(library / "empty.rtf", "{\\rtf1 X\\par}");
  // The same cache is asked with no Purge() in between, so a blank kept from the loop would show
  // up here.
  EXPECT_NE(InkSize(cache.GetThumbnail(Wide(library / "empty.rtf"), nullptr)), QSize(0, 0));
}

TEST(ClipThumbnails, PurgeDropsOnlyChangedFiles) {
  TTempFolder library;
  WritePicture(library / "a.png", 8, 8);
  WritePicture(library / "b.png", 8, 8);
  TInlinePreviewCache cache;
  cache.GetThumbnail(Wide(library / "a.png"), nullptr);
  cache.GetThumbnail(Wide(library / "b.png"), nullptr);
  // Moving the time back, not forward, shows that a file counts as changed when its time merely
  // differs. The picture's content stays the same, so the time alone makes Purge() drop it.
  fs::last_write_time(library / "b.png", fs::last_write_time(library / "b.png") - std::chrono::hours(1));
  cache.Purge();
  EXPECT_TRUE(cache.Cached(Wide(library / "a.png")));
  EXPECT_FALSE(cache.Cached(Wide(library / "b.png")));
}

}  // namespace
}  // namespace qm
