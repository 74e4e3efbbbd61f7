// The generated menus: recent documents, favourites and windows as the menu
// shows them, the clicks on their items, and the separators around them.
#include "ui/windows/GeneratedMenus.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "core/FileList.h"
#include "core/ShellHelpers.h"
#include "core/settings/ConfigMan.h"
#include "support/OpenSaveFixture.h"
#include "support/ScriptedCommandContext.h"
#include "support/TempHome.h"
#include "ui/windows/CommandMenus.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

// The menu as text: "-" a separator, "@" a hidden item, "(x)" a disabled
// item, "*x" a checked one, "x{...}" a submenu.
std::string Shown(const QMenu& menu) {
  // Visibility is tested before the caption is read, so a hidden item shows as "@" whatever its
  // text. The marks are added from the inside out: an item both disabled and checked would read
  // "*(x)". Ampersands stay as they are, so the expected strings include the mnemonics.
  std::string text;
  for (const QAction* action : menu.actions()) {
    if (!text.empty()) text += " | ";
    if (action->isSeparator()) {
      text += "-";
    } else if (!action->isVisible()) {
      text += "@";
    } else {
      std::string caption = action->text().toStdString();
      if (!action->isEnabled()) caption = "(" + caption + ")";
      if (action->isChecked()) caption = "*" + caption;
      text += caption;
      if (const QMenu* submenu = action->menu()) text += "{" + Shown(*submenu) + "}";
    }
  }
  return text;
}

// Searches depth first, an item before its own submenu, and gives the first match. The caption
// must equal the whole text, ampersands included; nullptr means that no item has it.
QAction* FindItem(const QMenu& menu, const QString& caption) {
  for (QAction* action : menu.actions()) {
    if (action->text() == caption) return action;
    if (const QMenu* submenu = action->menu()) {
      if (QAction* found = FindItem(*submenu, caption)) return found;
    }
  }
  return nullptr;
}

// The base class supplies folder_ and ui_. Members are destroyed in reverse order, so the scripted
// context goes before the temporary home it was made in.
class GeneratedMenusTest : public testing::TOpenSaveTest {
 protected:
  testing::TTempHome home_;
  testing::TScriptedCommandContextScope context_;
};

TEST_F(GeneratedMenusTest, RecentDocumentsShowSharedNamesWithTheirFolders) {
  // Two documents share the name report.rtf and a third has a name of its own: the first two must
  // show their whole path, the third just "other.rtf".
  const fs::path docs = folder_ / "docs";
  fs::create_directories(docs / "x");
  fs::create_directories(docs / "y");
  const std::u16string first = Rtf("x/report.rtf", "first");
  const std::u16string second = Rtf("y/report.rtf", "second");
  const std::u16string other = Rtf("other.rtf", "other");
  TFileList& recent = GetConfigMan().RecentDocuments();
  for (const std::u16string& path : {first, second, other}) recent.Add(path);
  RecentlyClosedDocuments().Add(u"/gone/closed.rtf");

  QMenu menu;
  menu.addAction(new TCommandAction(100, "&New", &menu));
  auto* closed = new TCommandAction(1302, "Recently &Closed", &menu);
  closed->setMenu(new QMenu(&menu));
  menu.addAction(closed);
  // The 1 is where the generated items go: after "&New" at index 0 and before "Recently Closed",
  // which moves down behind them and the hidden anchor.
  FillRecentDocumentsMenu(menu, 1);
  EXPECT_EQ(Shown(menu), "&New | - | " + Utf16ToUtf8(first) + " | " + Utf16ToUtf8(second) +
                             " | other.rtf | - | Remove Obsolete | Remove All | - | @ | "
                             "Recently &Closed{closed.rtf}");

  // Filling again replaces the items; a reopened document leaves the
  // recently closed list, and an empty list shows "(Empty)".
  RecentlyClosedDocuments().Clear();
  // The document is put in the closed list and then opened through its menu item, which has to
  // take it out again; that is why the refilled submenu ends up with its "(Empty)" entry.
  RecentlyClosedDocuments().Add(other);
  FindItem(menu, "other.rtf")->trigger();
  ASSERT_EQ(DocDispatcher().Documents().size(), 1u);
  EXPECT_EQ(context_->sounds, std::vector<std::int32_t>{2020});
  FillRecentDocumentsMenu(menu, 1);
  const std::string refilled = Shown(menu);
  // An anchor left behind by the first fill would make this count 2.
  EXPECT_EQ(std::count(refilled.begin(), refilled.end(), '@'), 1) << refilled;
  EXPECT_EQ(Shown(*closed->menu()), "((Empty))");
}

TEST_F(GeneratedMenusTest, FavouritesAreATreeOfFoldersThenDocuments) {
  const fs::path favorites = Utf16ToUtf8(DataFilePath(u"Favorites"));
  fs::create_directories(favorites / "Work");
  fs::create_directories(favorites / "empty folder");
  // ASSERT_TRUE leaves only the lambda, and needs it to return void; after a failed link the test
  // itself goes on.
  const auto link = [&](const fs::path& at, const std::u16string& target) {
    ASSERT_TRUE(CreateShellLink(Utf8ToUtf16(at.string()), target, target, u"", u"/"));
  };
  const std::u16string report = Rtf("report.rtf", "report");
  link(favorites / "Work" / ("report.rtf" + std::string(kShellLinkExtension.begin(),
                                                        kShellLinkExtension.end())),
       report);
  // The links are made before the documents, and missing.rtf gets no document at all, yet its item
  // must still be listed.
  for (const char* name : {"zeta & co.rtf", "Alpha.rtf", "missing.rtf"}) {
    const std::string file = name;
    link(favorites / (file + ".desktop"), Utf8ToUtf16((folder_ / "docs" / file).string()));
  }
  Rtf("zeta & co.rtf", "z");
  Rtf("Alpha.rtf", "a");

  QMenu menu;
  menu.addAction(new TCommandAction(1260, "&Add to Favorites", &menu));
  FillFavoritesMenu(menu, 1);
  // Folders come first, and case does not count in their order: by character code "Work" would
  // stand before "empty folder". The link's extension is dropped from the captions, and the "&" in
  // "zeta & co.rtf" is doubled so that Qt shows it instead of taking it for a mnemonic.
  EXPECT_EQ(Shown(menu),
            "&Add to Favorites | - | empty folder{((Empty))} | Work{report.rtf} | Alpha.rtf | "
            "missing.rtf | zeta && co.rtf | @");

  // The item sits inside the Work submenu, which FindItem reaches by recursion.
  FindItem(menu, "report.rtf")->trigger();
  ASSERT_EQ(DocDispatcher().Documents().size(), 1u);
  EXPECT_EQ(DocDispatcher().Documents().front()->FileName, report);

  // A favourite whose document is gone says which file it looked for.
  ui_->asked.clear();
  FindItem(menu, "missing.rtf")->trigger();
  // Still the one document opened before: the failed click adds none and asks exactly once.
  EXPECT_EQ(DocDispatcher().Documents().size(), 1u);
  ASSERT_EQ(ui_->asked.size(), 1u);
  EXPECT_NE(ui_->asked.front().text.find("missing.rtf"), std::string::npos)
      << ui_->asked.front().text;
}

TEST_F(GeneratedMenusTest, TenWindowsGiveNineItemsAndOther) {
  // This vector owns the documents; the context gets plain pointers to them.
  std::vector<std::unique_ptr<TDoc>> documents;
  for (int i = 1; i <= 10; ++i) {
    documents.push_back(std::make_unique<TDoc>());
    documents.back()->FileName = u"/d/doc" + Utf8ToUtf16(std::to_string(i)) + u".rtf";
    context_->documents.push_back(documents.back().get());
  }
  // Renamed after it was handed to the context, which works because the names are read when the
  // menu is filled.
  documents.front()->FileName = u"/d/A&B.rtf";
  // The tenth document is active but has no item of its own, so the check mark has to fall on
  // "O&ther...".
  context_->active = documents.back().get();

  QMenu menu;
  menu.addAction(new TCommandAction(90000, "&Cascade", &menu));
  FillWindowMenu(menu, 1);
  AssignAccelerators(menu);
  std::string expected = "&Cascade | - | &1 A&&B.rtf";
  for (int i = 2; i <= 9; ++i) expected += " | &" + std::to_string(i) + " doc" + std::to_string(i) + ".rtf";
  // The separator before the anchor closes the menu, so it goes.
  EXPECT_EQ(Shown(menu), expected + " | *O&ther... | @");

  // The second document has an item, so the mark moves there. Looking for "| O&ther..." with no
  // star after the bar shows that the old mark is gone.
  context_->active = documents[1].get();
  FillWindowMenu(menu, 1);
  EXPECT_NE(Shown(menu).find("*&2 doc2.rtf"), std::string::npos) << Shown(menu);
  EXPECT_NE(Shown(menu).find("| O&ther..."), std::string::npos) << Shown(menu);
}

// Builds a menu from words: "-" a separator, "@" a hidden anchor, anything
// else an item.
std::unique_ptr<QMenu> MenuOf(const std::string& words) {
  // Each action has the menu as its parent, so releasing the returned pointer frees them too.
  auto menu = std::make_unique<QMenu>();
  std::istringstream in(words);
  for (std::string word; in >> word;) {
    if (word == "-") {
      menu->addSeparator();
    } else if (word == "@") {
      auto* anchor = new TCommandAction(90301, QString(), menu.get());
      anchor->setVisible(false);
      menu->addAction(anchor);
    } else {
      menu->addAction(new TCommandAction(100, QString::fromStdString(word), menu.get()));
    }
  }
  return menu;
}

// A separator stays only between two visible items, and hidden anchors do not count as items. In
// "@ - a - @ - @ b" the first separator has just an anchor before it and goes; of the two between
// a and b the earlier one stays, giving "@ | a | - | @ | @ | b".
TEST(GeneratedMenusTidyTest, SeparatorsAroundAnchorsCollapse) {
  struct TCase {
    const char* before;
    const char* after;
  } const cases[] = {
      {"- a - - b -", "a | - | b"},
      {"a - @ - b", "a | - | @ | b"},
      {"- @ - a", "@ | a"},
      {"a - @ @", "a | @ | @"},
      {"@ - a - @ - @ b", "@ | a | - | @ | @ | b"},
      {"a - b", "a | - | b"},
  };
  for (const TCase& c : cases) {
    const std::unique_ptr<QMenu> menu = MenuOf(c.before);
    TidySeparators(*menu);
    EXPECT_EQ(Shown(*menu), c.after) << c.before;
  }
}

}  // namespace
}  // namespace qm
