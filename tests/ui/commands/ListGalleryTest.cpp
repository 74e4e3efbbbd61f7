// The List Gallery: the built-in entries, picture entries from the bullets
// folder, the defaults, the stored gallery and its round trip, the fall back
// on bad stored text, and the gallery's own edits with their questions.
#include "ui/commands/ListGallery.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "core/AttrAccess.h"
#include "core/Fonts.h"
#include "core/settings/ConfigMan.h"
#include "document/Document.h"
#include "document/NumberFormats.h"
#include "document/Shapes.h"
#include "support/FreshProgramState.h"
#include "ui/commands/ClipLibraryTree.h"
#include "support/ScriptedUserInterface.h"

namespace qm::test {
namespace {

using qm::testing::TScriptedUserInterfaceScope;

// Looked up at each call rather than kept as a reference, because tests here set up further
// program states with settings of their own.
TGeneralOptions& General() { return GetConfigMan().Options().general; }

// Gives an empty name both when the level sets no font and when its reference finds no registered
// font, so an empty font in the expected rows means that the level names none.
std::u16string FontName(const TListLevel& level) {
  const std::int32_t ref = level.charFormat[kCharFont];
  const TRegFont* font = IsDefined(ref) ? RegFontByRef(ref) : nullptr;
  return font ? font->name : u"";
}

// The fresh program state is the first base, so it is in place before the constructor body writes
// to the options.
class ListGalleryTest : public qm::testing::TWithFreshProgramState, public ::testing::Test {
 protected:
  ListGalleryTest() {
    // An empty clip library unless a test fills its bullets folder.
    GetConfigMan().Options().misc.clipLibraryFolder = library_.path().toStdU16String();
  }

  // PNG pictures of these widths (16 pixels high) in the bullets folder.
  void AddBulletPictures(std::initializer_list<int> widths) {
    const QString folder = library_.path() + "/Images/Bullets";
    ASSERT_TRUE(QDir().mkpath(folder));
    // The running number goes into the file name, and the gallery is expected to list the pictures
    // in that order, so entries follow the order of the widths given.
    int n = 0;
    for (const int width : widths) {
      QImage picture(width, 16, QImage::Format_RGB32);
      // A new QImage holds uninitialised pixels; filling it makes the saved picture the same on
      // each run.
      picture.fill(QColor(0x30, 0x80, 0xC0));
      ASSERT_TRUE(picture.save(QString("%1/bullet%2.png").arg(folder).arg(++n)));
    }
  }

  QTemporaryDir library_;
};

// The built-in gallery, entry by entry where the kinds and fonts differ.
TEST_F(ListGalleryTest, TheBuiltInGallery) {
  TScriptedUserInterfaceScope ui;
  const TListGallery& gallery = LoadListGallery();
  // 20 is 8 bulleted, 7 numbered and 5 outline lists, stored in that order in one document; each
  // kind's vector points into it.
  EXPECT_EQ(gallery.Document().ListDefs.size(), 20u);
  EXPECT_EQ(gallery.kinds[kListKindBulleted].size(), 8u);
  EXPECT_EQ(gallery.kinds[kListKindNumbered].size(), 7u);
  EXPECT_EQ(gallery.kinds[kListKindOutline].size(), 5u);
  // A default is an index within its own kind, not a position in the document.
  EXPECT_EQ(gallery.defaults, (std::array<int, kListKindCount>{0, 0, 0}));
  EXPECT_FALSE(ListGalleryCustomised());
  EXPECT_TRUE(ui->asked.empty());

  struct TRow {
    // Entries count from 1 through the whole gallery, as 1 to 8 bulleted, 9 to 15 numbered and 16
    // to 20 outline; levels count from 0.
    int entry, level;
    // A character with the value 0 to 8 stands for the number of that level, so {0, '.', 1, '.'}
    // shows the first two levels' numbers. Texts with a 0 are built from a braced list because a
    // plain literal would end at it.
    std::u16string text;
    std::int32_t style;
    std::u16string font;
    // In twips, with first relative to left: -360 and 720 put the bullet or number at 360 and the
    // text at 720.
    std::int32_t first, left;
    std::uint8_t alignment, legal;
  };
  const std::int32_t bullet = kNumberingFirstBullet;
  const TRow rows[] = {
      {1, 0, u"\u00B7", bullet, u"Symbol", -360, 720, kNumberLeft, 0},
      {3, 0, u"\u00A7", bullet, u"Wingdings", -360, 720, kNumberLeft, 0},
      {8, 0, u"\u00FC", bullet, u"Wingdings", -360, 720, kNumberLeft, 0},
      {10, 0, {0, u')'}, kNumberingDecimal, u"", -360, 720, kNumberLeft, 0},
      {11, 0, {0, u'.'}, kNumberingUpperRoman, u"", -360, 720, kNumberRight, 0},
      {16, 3, {u'(', 3, u')'}, kNumberingDecimal, u"", -360, 1440, kNumberLeft, 0},
      {17, 2, {0, u'.', 1, u'.', 2, u'.'}, kNumberingDecimal, u"", -504, 1224, kNumberLeft, 0},
      {18, 4, u"\u00A8", bullet, u"Symbol", -360, 1800, kNumberLeft, 0},
      {19, 0, u"Article " + std::u16string{0, u'.'}, kNumberingUpperRoman, u"", 0, 0, kNumberLeft, 0},
      {19, 1, u"Section " + std::u16string{0, u'.', 1}, kNumberingLeadingZero, u"", 0, 0,
       kNumberLeft, 1},
      {19, 8, {8, u'.'}, kNumberingLowerRoman, u"", -144, 1584, kNumberLeft, 0},
      {20, 8, {u'(', 8, u')'}, kNumberingLowerRoman, u"", 0, 5760, kNumberLeft, 0},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(::testing::Message() << "entry " << row.entry << " level " << row.level);
    const TAutoList& list = *gallery.Document().ListDefs[static_cast<std::size_t>(row.entry - 1)];
    // Bulleted and numbered entries, the first 15, have one level; only outline entries have nine.
    EXPECT_EQ(list.IsSingleLevel(), row.entry <= 15);
    const TListLevel& level = list.Level(row.level);
    EXPECT_EQ(level.levelText, row.text);
    EXPECT_EQ(level.numberingStyle, row.style);
    EXPECT_EQ(FontName(level), row.font);
    EXPECT_EQ(GetAttr(level.parFormat, kParFirstIndent), row.first);
    EXPECT_EQ(GetAttr(level.parFormat, kParLeftIndent), row.left);
    EXPECT_EQ(level.numberAlignment, row.alignment);
    EXPECT_EQ(level.legal, row.legal);
  }
  // The level templates of the list format dialog: all numbers, all bullets.
  EXPECT_EQ(gallery.kinds[kListKindOutline][0]->fileListId, 65551);
  // This is entry 18, the outline list whose levels are bullets, as its row above shows.
  EXPECT_EQ(gallery.kinds[kListKindOutline][2]->fileListId, 65552);
}

// The bullets folder's pictures follow the eighth bullet; the hanging
// indent clears 105 % of the picture and stops at the dialog's limit.
TEST_F(ListGalleryTest, PicturesOfTheBulletsFolderJoinTheBuiltInGallery) {
  // At 15 twips a pixel these become 720, 240 and 45000 twips wide, one for each way the indent is
  // worked out.
  AddBulletPictures({48, 16, 3000});
  const TListGallery& gallery = LoadListGallery();
  ASSERT_EQ(gallery.kinds[kListKindBulleted].size(), 11u);
  const auto& lists = gallery.Document().ListDefs;
  for (std::size_t i = 0; i < 11; ++i)
    EXPECT_EQ(lists[i]->Level(0).pictureBullet != nullptr, i >= 8) << i;
  // Entries count from 0 here, so the pictures are 8 to 10. The left indent is 360 plus the hang:
  // 360 + 810 = 1170 for the first. The second needs 240 * 1.05 = 252, which the usual 360 covers;
  // the third would need 47250 and is held at the limit.
  struct TCase {
    std::size_t entry;
    std::int32_t width, first, left;
  };
  const TCase cases[] = {
      {8, 720, -810, 1170},  // 810 >= 756
      {9, 240, -360, 720},   // a quarter inch already clears it
      {10, 45000, -360 - 30960, kMaxListIndent},
  };
  for (const TCase& c : cases) {
    const TListLevel& level = lists[c.entry]->Level(0);
    EXPECT_EQ(level.pictureBullet->props.naturalWidth, c.width) << c.entry;
    EXPECT_EQ(GetAttr(level.parFormat, kParFirstIndent), c.first) << c.entry;
    EXPECT_EQ(GetAttr(level.parFormat, kParLeftIndent), c.left) << c.entry;
  }
  // Pictures found in the folder are part of the built-in gallery and do not count as a change by
  // the user.
  EXPECT_FALSE(ListGalleryCustomised());
}

// A picture bullet is chosen from the last one's folder while that file is
// there, else from the bullets folder once it holds pictures.
TEST_F(ListGalleryTest, PictureBulletsAreChosenWhereTheLastOneWas) {
  const std::u16string bullets = (library_.path() + "/Images/Bullets/").toStdU16String();
  EXPECT_EQ(BulletPictureStartFolder(), u"");
  AddBulletPictures({16});
  // The library was already asked about while it was empty, so it is read again before its new
  // pictures are expected.
  GetClipLibrary().Rescan();
  EXPECT_EQ(BulletPictureStartFolder(), bullets);

  QTemporaryDir elsewhere;
  const QString last = elsewhere.path() + "/dot.png";
  ASSERT_TRUE(QImage(8, 8, QImage::Format_RGB32).save(last));
  // A full file path is stored; the start folder is the part before the file name, here without
  // the closing slash that the bullets folder has.
  General().lastBulletPicture = last.toStdU16String();
  EXPECT_EQ(BulletPictureStartFolder(), elsewhere.path().toStdU16String());
  QFile::remove(last);
  EXPECT_EQ(BulletPictureStartFolder(), bullets);
  // Asking for the start folder also changes the settings: once the file is gone, the call above
  // forgets it.
  EXPECT_EQ(General().lastBulletPicture, u"");
}

// Indexes count from 0: 3 fits the 8 bulleted lists and 4 is the last of the 5 outline lists, so
// both stay; 12 is past the 7 numbered lists and becomes 0.
TEST_F(ListGalleryTest, DefaultsBeyondTheirKindBecomeTheFirst) {
  General().defaultBulletList = 3;
  General().defaultNumberList = 12;
  General().defaultOutlineList = 4;
  EXPECT_EQ(LoadListGallery().defaults, (std::array<int, kListKindCount>{3, 0, 4}));
}

// What is stored is not a gallery: the built-in one, without a word, and
// nothing is written back.
TEST_F(ListGalleryTest, BadStoredGalleriesGiveWayToTheBuiltInOne) {
  std::string hostile;
  {
    const char* shared = std::getenv("QUILMERE_SHARED_DIR");
    std::ifstream file(std::string(shared ? shared : "../shared") + "/corpus/hostile/Fuzzed.doc",
                       std::ios::binary);
    hostile.assign(std::istreambuf_iterator<char>(file), {});
  }
  std::string truncated;
  {
    // Adding an entry makes the gallery store itself. That happens in a program state of its own,
    // so the edit does not reach the loop below; just the first third of the text is kept.
    TFreshProgramState other;
    GetConfigMan().Options().misc.clipLibraryFolder = library_.path().toStdU16String();
    AddListGalleryEntry(*LoadListGallery().kinds[kListKindNumbered][0]);
    truncated = General().listGallery.substr(0, General().listGallery.size() / 3);
  }
  // Readable as RTF, but its table has a single decimal list and so nothing for the bulleted and
  // outline kinds.
  const std::string numbersOnly =
      "{\\rtf1{\\*\\listtable{\\list\\listsimple{\\listlevel\\levelnfc0{\\leveltext "
      "\\'02\\'00.;}{\\levelnumbers\\'01;}}\\listid1}}\\pard\\par}";
  for (const std::string& stored : {hostile, truncated, numbersOnly, std::string("garbage")}) {
    // Each text gets a new state, so a gallery loaded for the one before cannot answer for it. The
    // clip library folder has to be set again in the new options.
    TFreshProgramState fresh;
    TScriptedUserInterfaceScope ui;
    GetConfigMan().Options().misc.clipLibraryFolder = library_.path().toStdU16String();
    General().listGallery = stored;
    General().flags |= 0x200;
    EXPECT_EQ(LoadListGallery().Document().ListDefs.size(), 20u) << stored.substr(0, 40);
    EXPECT_FALSE(ListGalleryCustomised());
    EXPECT_TRUE(ui->asked.empty());
  }
}

// A gallery the user changed is stored, and the next start reads the same
// entries and defaults back.
TEST_F(ListGalleryTest, ACustomisedGallerySurvivesTheSettings) {
  // Puts a picture bullet among the entries, so the round trip has to carry a picture too.
  AddBulletPictures({32});
  TListGallery& gallery = LoadListGallery();
  // One edit of each sort: a copy added at the end of the outline lists, a numbered list moved up
  // by one, and another default chosen.
  TAutoList& added = AddListGalleryEntry(*gallery.kinds[kListKindOutline][3]);
  ASSERT_TRUE(MoveListGalleryEntry(*gallery.kinds[kListKindNumbered][2], -1));
  SetListGalleryDefault(*gallery.kinds[kListKindNumbered][4]);
  EXPECT_EQ(gallery.kinds[kListKindOutline].back(), &added);
  EXPECT_TRUE(ListGalleryCustomised());
  // A copy, because the options are about to be replaced by those of the next state.
  const TGeneralOptions stored = General();
  EXPECT_EQ(stored.listGallery.find('\n'), std::string::npos);

  // Plays the next program start. The first gallery must outlive this, as it is compared with the
  // new one below.
  TFreshProgramState next;
  GetConfigMan().Options().general = stored;
  const TListGallery& again = LoadListGallery();
  EXPECT_TRUE(ListGalleryCustomised());
  EXPECT_EQ(again.defaults, gallery.defaults);
  ASSERT_EQ(again.Document().ListDefs.size(), gallery.Document().ListDefs.size());
  for (std::size_t i = 0; i < again.Document().ListDefs.size(); ++i) {
    EXPECT_TRUE(SameAutoList(*again.Document().ListDefs[i], *gallery.Document().ListDefs[i], 0))
        << i;
  }
}

// Every edit keeps each kind's default on its entry; deleting a default and
// restoring the built-in gallery are guarded by the messages users see.
TEST_F(ListGalleryTest, EditsKeepTheDefaultsAndAskFirst) {
  TScriptedUserInterfaceScope ui;
  TListGallery& gallery = LoadListGallery();
  // With nothing customised there is nothing to restore, so the call gives false without a
  // question.
  EXPECT_FALSE(RestoreListGallery());
  EXPECT_TRUE(ui->asked.empty());

  SetListGalleryDefault(*gallery.kinds[kListKindNumbered][3]);
  // Held by pointer to show that the default follows its list while the index changes: deleting
  // entry 1 moves it from 3 to 2, and moving it up then makes it 1.
  const TAutoList* numberedDefault = gallery.Default(kListKindNumbered);
  ui->answers = {kResultYes};
  ASSERT_TRUE(DeleteListGalleryEntry(*gallery.kinds[kListKindNumbered][1]));
  EXPECT_EQ(ui->asked.back().text,
            "Are you sure that you want to delete the selected list from the List Gallery?");
  EXPECT_EQ(gallery.Default(kListKindNumbered), numberedDefault);
  EXPECT_EQ(gallery.defaults[kListKindNumbered], 2);
  EXPECT_EQ(gallery.kinds[kListKindNumbered].size(), 6u);

  ASSERT_TRUE(MoveListGalleryEntry(*gallery.kinds[kListKindNumbered][2], -1));
  EXPECT_EQ(gallery.defaults[kListKindNumbered], 1);
  // Six numbered lists are left, so 0 and 5 are the ends of the group and cannot move outwards.
  EXPECT_FALSE(MoveListGalleryEntry(*gallery.kinds[kListKindNumbered][0], -1));
  EXPECT_FALSE(MoveListGalleryEntry(*gallery.kinds[kListKindNumbered][5], 1));
  // Moving never crosses into another kind's group.
  EXPECT_EQ(gallery.Document().ListDefs[8]->Kind(), kListKindNumbered);

  // The outline default is still entry 0. Refusing it is a plain message, so no answer is
  // scripted.
  EXPECT_FALSE(DeleteListGalleryEntry(*gallery.kinds[kListKindOutline][0]));
  EXPECT_EQ(ui->asked.back().text,
            "The selected list cannot be deleted because it is the default outline list in the "
            "List Gallery.");
  EXPECT_EQ(ui->asked.back().kind, TMsgKind::kInformation);

  // An identical entry is added only when the user wants the duplicate.
  const std::size_t count = gallery.Document().ListDefs.size();
  ui->answers = {kResultNo};
  EXPECT_EQ(AddToListGallery(*gallery.kinds[kListKindBulleted][1]), nullptr);
  EXPECT_NE(ui->asked.back().text.find("Do you still want to add this list"), std::string::npos);
  EXPECT_EQ(gallery.Document().ListDefs.size(), count);
  TAutoList changed;
  changed.Assign(*gallery.kinds[kListKindBulleted][1]);
  // One differing value is enough to make the list no duplicate, so it is added without a
  // question.
  changed.Level(0).startValue = 7;
  ui->asked.clear();
  TAutoList* added = AddToListGallery(changed);
  ASSERT_NE(added, nullptr);
  EXPECT_TRUE(ui->asked.empty());
  EXPECT_EQ(gallery.kinds[kListKindBulleted].back(), added);
  // The eight bulleted lists fill 0 to 7, so the new one goes in at 8 and the numbered lists move
  // back by one.
  EXPECT_EQ(gallery.Document().ListDefs[8].get(), added);

  // One answer for each restore: the No must leave the same gallery object in place, the Yes
  // brings the built-in one back.
  ui->answers = {kResultNo, kResultYes};
  EXPECT_FALSE(RestoreListGallery());
  EXPECT_EQ(&LoadListGallery(), &gallery);
  EXPECT_TRUE(RestoreListGallery());
  EXPECT_EQ(ui->asked.back().text, "Are you sure that you want to restore the default List Gallery?");
  // Loaded anew rather than read through the earlier reference, since restoring may have replaced
  // that gallery.
  const TListGallery& restored = LoadListGallery();
  EXPECT_EQ(restored.Document().ListDefs.size(), 20u);
  EXPECT_EQ(restored.defaults, (std::array<int, kListKindCount>{0, 0, 0}));
  EXPECT_FALSE(ListGalleryCustomised());
}

}  // namespace
}  // namespace qm::test
