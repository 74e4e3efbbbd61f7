// The Clip Library panel over a small library on disk: where the preview
// area goes (and when it does not fit), what the tree and list show after a
// refresh, how the selection becomes "RecentClip", the list's right click,
// and its pictures in list and thumbnail mode.
#include "ui/windows/ClipLibPanel.h"

#include <QCheckBox>
#include <QCursor>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/settings/ConfigMan.h"
#include "core/text/Unicode.h"
#include "platform/gui/GuiPaintSupport.h"
#include "support/TempFiles.h"
#include "support/TestServices.h"
#include "ui/UiTestSupport.h"
#include "ui/commands/ClipLibrary.h"
#include "ui/commands/ClipLibraryTree.h"
#include "ui/commands/ControlBoardState.h"
#include "ui/toolbars/ToolbarGlyphs.h"
#include "ui/windows/ScreenUnits.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

TEST(ClipPanelLayoutTest, ThePreviewAreaNeedsRoomAndAFolderWhoseClipsItCanShow) {
  SetUIFontHeight(kDesignFontHeight);
  TClipPanelMetrics base;
  base.width = 200;
  base.margin = 4;
  base.labelHeight = 16;
  base.gap = 4;
  base.treeRowHeight = 20;
  base.treeRows = 3;
  base.treeFrame = 2;
  base.treeHasNodes = true;
  base.folderHasClips = true;
  base.itemHeight = 18;
  // Tree: 3 rows + frame = 62; the rest of the height less the margin, the
  // two labels and the gap is what the list and the preview share.
  const int fixed = 4 + 2 * 16 + 4 + 62;
  const struct {
    const char* name;
    int height;
    bool folderHasClips;
    bool symbolsWithThumbnails;
    bool showPreview;
    bool treeHasNodes;
    bool previewArea;
    int listHeight;
  } cases[] = {
      {"exactly 190 free", fixed + 190, true, false, false, true, true, 190 - 26},
      {"one pixel short", fixed + 189, true, false, false, true, false, 189},
      {"preview on takes 117 + 5", fixed + 300, true, false, true, true, true, 300 - 122},
      {"empty folder", fixed + 300, false, false, true, true, false, 300},
      {"symbols as thumbnails", fixed + 300, true, true, true, true, false, 300},
      {"no tree yet", fixed + 300, false, false, false, false, true, 300 - 26},
  };
  for (const auto& c : cases) {
    TClipPanelMetrics m = base;
    m.height = c.height;
    m.folderHasClips = c.folderHasClips;
    m.symbolsWithThumbnails = c.symbolsWithThumbnails;
    m.showPreview = c.showPreview;
    m.treeHasNodes = c.treeHasNodes;
    const TClipPanelLayout layout = LayClipPanel(m);
    EXPECT_EQ(layout.previewArea, c.previewArea) << c.name;
    EXPECT_EQ(layout.list.height(), c.listHeight) << c.name;
    if (c.previewArea) {
      EXPECT_EQ(layout.previewPanel.top(), layout.list.bottom() + 1) << c.name;
      EXPECT_EQ(layout.previewPanel.height(), c.showPreview ? 117 : 21) << c.name;
    }
  }
  // The tree takes at most 26 % of the height, in whole rows.
  TClipPanelMetrics tall = base;
  tall.treeRows = 40;
  tall.height = 400;
  EXPECT_EQ(LayClipPanel(tall).tree.height(), 5 * 20 + 2);
}

void WriteClipPicture(const fs::path& file, QSize size, QColor colour) {
  fs::create_directories(file.parent_path());
  QImage picture(size, QImage::Format_RGB32);
  picture.fill(colour);
  // A dark corner, so that the thumbnails show where each picture starts.
  for (int y = 0; y < size.height() / 3; ++y)
    for (int x = 0; x < size.width() / 3; ++x) picture.setPixelColor(x, y, Qt::black);
  ASSERT_TRUE(picture.save(QString::fromStdString(file.string())));
}

std::u16string ClipPanelPath(const fs::path& path) { return Utf8ToUtf16(path.string()); }

// A library of pictures, symbols, two texts and an empty folder.
class ClipLibPanelTest : public testing::TWithTestServices, public ::testing::Test {
 protected:
  ClipLibPanelTest() {
    SetUIFontHeight(kDesignFontHeight);
    InitCommandBars(96);
    WriteClipPicture(library_ / "Images/blue.png", QSize(64, 32), Qt::blue);
    WriteClipPicture(library_ / "Images/red.png", QSize(30, 20), Qt::red);
    const QColor symbols[] = {Qt::darkGreen, Qt::darkCyan, Qt::darkMagenta, Qt::darkYellow,
                              Qt::gray, Qt::darkRed, Qt::green};
    int n = 0;
    for (const QColor& colour : symbols)
      WriteClipPicture(library_ / ("Symbols/s" + std::to_string(++n) + ".png"), QSize(20, 20), colour);
    testing::WriteFileBytes(library_ / "Texts/Greeting.rtf", "{\\rtf1\\ansi Hello}");
    testing::WriteFileBytes(library_ / "Texts/Letter with a long name.rtf", "{\\rtf1\\ansi Dear}");
    fs::create_directories(library_ / "Empty");
    TMiscOptions& misc = GetConfigMan().Options().misc;
    misc.clipLibraryFolder = ClipPanelPath(library_);
    misc.clipFlags = kClipFlagShowPreview;
    InstallClipLibPanel();
  }
  ~ClipLibPanelTest() override { ResetBoardPanels(); }

  // The panel made as a board makes it, shown at its size and refreshed.
  TClipLibPanel& Show(QSize size) {
    host_.resize(size);
    TSidePanel* made = EnsureBoardPanelIn(kPanelClipLibrary, &host_);
    panel_ = static_cast<TClipLibPanel*>(made);
    panel_->setGeometry(QRect(QPoint(0, 0), size));
    host_.show();
    panel_->show();
    panel_->Refresh();
    RunClipPreviewStep();
    return *panel_;
  }

  void SelectFolder(const std::string& name) {
    QTreeWidget& tree = panel_->Tree();
    const auto found = tree.findItems(QString::fromStdString(name), Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(found.size(), 1) << name;
    tree.setCurrentItem(found.front());
    RunClipPreviewStep();
  }

  std::u16string Clip(const std::string& relative) const {
    return ClipPanelPath(library_ / relative);
  }
  const std::u16string& Recent() const { return GetConfigMan().Options().misc.recentClip; }

  testing::TTempFolder folder_;
  // The root's name shows in the pictures: not the temporary folder's.
  fs::path library_ = folder_.Path() / "Clip Library";
  QWidget host_;
  TClipLibPanel* panel_ = nullptr;
};

TEST_F(ClipLibPanelTest, RefreshOpensTheRecentClipsFolderAndTheSelectionBecomesTheRecentClip) {
  GetConfigMan().Options().misc.recentClip = Clip("Texts/Letter with a long name.rtf");
  TClipLibPanel& panel = Show(QSize(220, 480));
  // The root starts expanded, its folders collapsed; the recent clip's
  // folder and the clip are selected.
  ASSERT_EQ(panel.Tree().topLevelItemCount(), 1);
  EXPECT_TRUE(panel.Tree().topLevelItem(0)->isExpanded());
  EXPECT_EQ(panel.SelectedFolder()->Name(), u"Texts");
  EXPECT_EQ(panel.List().count(), 2);
  EXPECT_EQ(panel.SelectedClip(), Clip("Texts/Letter with a long name.rtf"));
  EXPECT_TRUE(ClipLibraryPanel().selectedClip.Call() == Clip("Texts/Letter with a long name.rtf"));
  TPanelsState state;
  panel.AddState(state);
  EXPECT_TRUE(state.clipSelected);
  // Texts are no pictures: no "Thumbnails" box; the document's first page
  // is the preview.
  EXPECT_TRUE(panel.ThumbnailsBox().isHidden());
  EXPECT_TRUE(panel.PreviewPanel().isVisible());
  EXPECT_TRUE(panel.PreviewShown());

  // An empty folder: "(None)" in a disabled list, no preview area.
  SelectFolder("Empty");
  EXPECT_EQ(panel.List().count(), 1);
  EXPECT_EQ(panel.List().item(0)->text(), "(None)");
  EXPECT_FALSE(panel.List().isEnabled());
  EXPECT_TRUE(panel.ThumbnailsBox().isHidden());
  EXPECT_TRUE(panel.PreviewButton().isHidden());
  EXPECT_TRUE(panel.PreviewPanel().isHidden());
  EXPECT_TRUE(Recent().empty());
  state = {};
  panel.AddState(state);
  EXPECT_FALSE(state.clipSelected);

  // Another folder selects its first clip; a picture is previewed.
  SelectFolder("Images");
  EXPECT_EQ(Recent(), Clip("Images/blue.png"));
  EXPECT_TRUE(panel.ThumbnailsBox().isVisible());
  EXPECT_TRUE(panel.PreviewShown());

  // A file added on disk shows after the panel is told of it.
  WriteClipPicture(library_ / "Images/green.png", QSize(10, 10), Qt::green);
  ClipLibraryPanel().markForRefresh.Call();
  panel.Refresh();
  EXPECT_EQ(panel.List().count(), 3);
  EXPECT_EQ(Recent(), Clip("Images/blue.png"));
}

TEST_F(ClipLibPanelTest, ARightClickSelectsTheClipUnderThePointer) {
  GetConfigMan().Options().misc.recentClip = Clip("Texts/Greeting.rtf");
  TClipLibPanel& panel = Show(QSize(220, 480));
  QListWidget& list = panel.List();
  ASSERT_EQ(list.currentRow(), 0);
  const QPoint second = list.visualItemRect(list.item(1)).center();
  QTest::mouseClick(list.viewport(), Qt::RightButton, {}, second);
  EXPECT_EQ(list.currentRow(), 1);
  EXPECT_EQ(Recent(), Clip("Texts/Letter with a long name.rtf"));
  EXPECT_TRUE(ClipPreviewPending());
}

TEST_F(ClipLibPanelTest, ASmallPanelHasNoPreviewAreaAndSymbolsShowAsSmallCells) {
  GetConfigMan().Options().misc.recentClip = Clip("Symbols/s1.png");
  GetConfigMan().Options().misc.clipFlags |= kClipFlagThumbnails;
  TClipLibPanel& panel = Show(QSize(214, 480));
  // Room for exactly six cells of 35 (a row must end inside the last pixel).
  panel.resize(214 + 211 - panel.List().viewport()->width(), 480);
  EXPECT_TRUE(panel.ThumbnailMode());
  EXPECT_TRUE(panel.PreviewPanel().isHidden());
  const QSize cell = panel.List().gridSize();
  EXPECT_EQ(cell.height(), 34);
  EXPECT_EQ(cell.width(), 35);
  const int columns = 6;
  // The cells fill the rows: the next row starts after `columns` of them.
  QListWidget& list = panel.List();
  ASSERT_GT(list.count(), columns);
  EXPECT_EQ(list.visualItemRect(list.item(columns - 1)).top(), list.visualItemRect(list.item(0)).top());
  EXPECT_EQ(list.visualItemRect(list.item(columns)).top(), list.visualItemRect(list.item(0)).top() + 34);
  EXPECT_TRUE(panel.ThumbnailsBox().isChecked());

  // Texts in a panel too low for the preview: the list takes all the room.
  GetConfigMan().Options().misc.recentClip = Clip("Texts/Greeting.rtf");
  SelectFolder("Texts");
  panel.resize(214, 250);
  EXPECT_TRUE(panel.PreviewPanel().isHidden());
  EXPECT_EQ(panel.List().geometry().bottom(), 249);
}

TEST_F(ClipLibPanelTest, PicturesOfTheListAndTheThumbnails) {
  QCursor::setPos(900, 700);
  GetConfigMan().Options().misc.recentClip = Clip("Texts/Greeting.rtf");
  TClipLibPanel& panel = Show(QSize(214, 470));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&host_));
  const auto check = [&](const char* base) {
    const QString name = QString(base) + uitest::ScaleSuffix();
    const QImage picture = panel.grab().toImage();
    uitest::SaveForLooking(QPixmap::fromImage(picture), name);
    EXPECT_TRUE(painttest::MatchesGoldenIn(painttest::GoldenFolderBeside(__FILE__), picture,
                                           name.toUtf8().constData()));
  };
  check("clippanel-texts");
  GetConfigMan().Options().misc.clipFlags |= kClipFlagThumbnails;
  SelectFolder("Symbols");
  panel.resize(panel.width() + 211 - panel.List().viewport()->width(), panel.height());
  ASSERT_EQ(panel.List().gridSize(), QSize(35, 34));
  check("clippanel-symbols");
  SelectFolder("Images");
  check("clippanel-images");
}

}  // namespace
}  // namespace qm
