// Menus built from definitions: a pack's text over the built-in one, the
// imported submenus, grids, the combined context menu, the search by command
// and where a context menu goes; pictures of the built menus.
#include "ui/windows/MenuBuilder.h"

#include <QMainWindow>
#include <QMenuBar>

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "core/TextLocalization.h"
#include "support/TempFiles.h"
#include "ui/UiTestSupport.h"
#include "ui/windows/CommandMenus.h"

namespace qm {
namespace {

// The items of a menu as one line: "caption=command", "|" for a separator,
// sub-items in braces, a grid's columns in brackets.
std::string MenuText(const QMenu& menu) {
  // A space goes before each item except the first, so a lone leading separator reads "|
  // &Font...=9000" and an empty menu gives an empty string.
  std::string text;
  for (QAction* action : menu.actions()) {
    if (!text.empty()) text += ' ';
    if (action->isSeparator()) {
      text += '|';
      continue;
    }
    if (const auto* grid = dynamic_cast<const TMenuGridAction*>(action)) {
      // A grid is a single action of its menu, so its cells are reached through Items() and
      // written by a recursive call. Six cells in three columns come out as "grid3[...]".
      text += "grid" + std::to_string(grid->ColumnStarts().size()) + '[' + MenuText(grid->Items()) + ']';
      continue;
    }
    // An action that is not a TCommandAction has no command and is written as -1, which tells it
    // apart from a definition's caption line without a number, written as 0.
    const auto* item = dynamic_cast<const TCommandAction*>(action);
    text += action->text().toStdString() + '=' + std::to_string(item ? item->Command() : -1);
    if (const QMenu* submenu = action->menu()) text += '{' + MenuText(*submenu) + '}';
  }
  return text;
}

// The pack is loaded through free functions and outlives the fixture object, so TearDown unloads
// it. Otherwise the next test would build its menus from this one's pack.
class MenuBuilderTest : public ::testing::Test {
 protected:
  void TearDown() override { UnloadLangPack(); }

  void WritePackMenu(const std::string& name, const std::string& text) {
    // The definition's name is the file name, so "COLORMODE" is read from
    // Lang/Test/Menus/COLORMODE.txt.
    testing::WriteFileBytes(folder_ / "Lang/Test/Menus" / (name + ".txt"), text);
  }
  void LoadPack() {
    TLangPackOptions options;
    // The option takes the folder that holds the packs, one level above the "Test" pack itself.
    options.langFolder = folder_ / "Lang";
    LoadLangPack(options);
  }

  testing::TTempFolder folder_;
};

// A definition with one bad line is rejected as a whole. In the second case "A~8139" is valid, yet
// the menu shows the complete built-in text and no "A".
TEST_F(MenuBuilderTest, APacksMenuWinsOverTheBuiltInOneUnlessItIsRejected) {
  const std::string builtIn = "&Auto=8139 &Light=8140 &Dark=8141 &Custom=8142 | C&ustomize...=8143";
  const std::string longCaption(254, 'x');
  struct TCase {
    const char* name;
    std::string packText;
    std::string shown;
  };
  const TCase cases[] = {
      {"the pack's text", "&Automatique~8139\n&Sombre~8141\n", "&Automatique=8139 &Sombre=8141"},
      {"an empty caption", "A~8139\n~8141\n", builtIn},
      {"a bad number", "A~81x39\n", builtIn},
      {"a caption of 254 bytes", longCaption + "~8139\n", builtIn},
  };
  for (const TCase& c : cases) {
    WritePackMenu("COLORMODE", c.packText);
    LoadPack();
    QMenu colors;
    // BuildMenu appends to what the menu already holds. This plain action has to stay in front and
    // reads "Before=-1".
    colors.addAction("Before");
    BuildMenu(colors, "COLORMODE");
    EXPECT_EQ(MenuText(colors), "Before=-1 " + c.shown) << c.name;
    // Unloading inside the loop makes the next case load the file it has just rewritten.
    UnloadLangPack();
  }
}

TEST_F(MenuBuilderTest, PasteOptionsAndCellAlignmentAreImported) {
  WritePackMenu("PASTEOPTIONS", "P1~3380\nP2~3381\nP3~3382\nP4~3383\nP5~3384\nP6~3400\n");
  WritePackMenu("CELLALIGN", "?~16120\n?~16123\n?~16121\n?~16124\n?~16122\n?~16125\n");
  // Leading blanks give the depth and "~" parts the caption from the command. Commands 3370 and
  // 16119 pull in the PASTEOPTIONS and CELLALIGN definitions: the caption "Whatever" gives way to
  // "Pa&ste Options", and the line listed under it is dropped. "&Copy" is an ordinary item and
  // stays as written.
  WritePackMenu("TESTMENU",
                "&Edit\n"
                " Whatever~3370\n"
                "  Listed Under It~9\n"
                " Cells~16119\n"
                " &Copy~3340\n");
  LoadPack();
  QMenu menu;
  BuildMenu(menu, "TESTMENU");
  EXPECT_EQ(MenuText(menu),
            "&Edit=0{Pa&ste Options=3370{P1=3380 P2=3381 P3=3382 P4=3383 P5=3384 P6=3400} "
            "Cell Alignment=16119{grid3[?=16120 ?=16123 ?=16121 ?=16124 ?=16122 ?=16125]} "
            "&Copy=3340}");
  const QAction* edit = menu.actions().front();
  const auto* grid = dynamic_cast<const TMenuGridAction*>(edit->menu()->actions()[1]->menu()->actions().front());
  ASSERT_NE(grid, nullptr);
  // Six cells fill three columns of two, so the columns start at cells 0, 2 and 4. Command 16124
  // is the fourth cell, the second one of the middle column.
  EXPECT_EQ(grid->ColumnStarts(), (std::vector<int>{0, 2, 4}));
  EXPECT_EQ(FindPopupItemByCommand(menu, 16124), grid->Items().actions()[3]) << "grids are searched";
}

// Inside PASTEOPTIONS the command 3370 would import the same definition without end. The inner
// item is therefore left without a submenu, its sub-item "Lost" is dropped, and the building goes
// on with "P" at the top level.
TEST_F(MenuBuilderTest, ADefinitionImportingItselfStops) {
  WritePackMenu("PASTEOPTIONS", "Again~3370\n Lost~1\nP~3380\n");
  LoadPack();
  QMenu menu;
  BuildMenu(menu, "PASTEOPTIONS");
  EXPECT_EQ(MenuText(menu), "Pa&ste Options=3370 P=3380");
}

TEST_F(MenuBuilderTest, BuildSubmenuFromPutsTheDefinitionFirst) {
  QMenu menu;
  auto* item = new TCommandAction(0, "Colours", &menu);
  auto* submenu = new QMenu(&menu);
  submenu->addAction(new TCommandAction(77, "Kept", submenu));
  item->setMenu(submenu);
  menu.addAction(item);
  // The submenu already has an item. The definition's items go before it, so "Kept" ends up last
  // instead of being replaced.
  BuildSubmenuFrom(*item, "COLORMODE");
  EXPECT_EQ(MenuText(menu),
            "Colours=0{&Auto=8139 &Light=8140 &Dark=8141 &Custom=8142 | C&ustomize...=8143 Kept=77}");
}

// Three popup menus, as a document's context menu is made of.
struct TPopupParts {
  QMenu first;
  QMenu third;
  int firstOpened = 0;
  // Counts triggers of the source action itself, so a click on a copy shows up here only if it is
  // passed on.
  int ownClicks = 0;
  TPopupParts() {
    first.addAction(new TCommandAction(3320, "Cu&t", &first));
    auto* own = new TCommandAction(3340, "&Copy", &first);
    own->hasOwnHandler = true;
    // The handlers capture this. That holds because the actions belong to a menu that is a member,
    // so they go away together with the struct.
    QObject::connect(own, &QAction::triggered, [this] { ++ownClicks; });
    own->setEnabled(false);
    first.addAction(own);
    QObject::connect(&first, &QMenu::aboutToShow, [this] { ++firstOpened; });
    third.addAction(new TCommandAction(9000, "&Font...", &third));
  }
};

// A null entry turns into a separator only where a part follows it. Nulls at the end add nothing,
// so a list of two nulls gives an empty menu, while a leading null does leave a separator at the
// top.
TEST(MenuBuilderPopupTest, ACombinedMenuJoinsItsPartsWithSeparatorsForNullEntries) {
  TPopupParts parts;
  struct TCase {
    std::vector<QMenu*> menus;
    std::string shown;
  };
  const TCase cases[] = {
      {{&parts.first, nullptr, &parts.third}, "Cu&t=3320 &Copy=3340 | &Font...=9000"},
      {{&parts.first, &parts.third, nullptr, nullptr}, "Cu&t=3320 &Copy=3340 &Font...=9000"},
      {{nullptr, &parts.third}, "| &Font...=9000"},
      {{nullptr, nullptr}, ""},
  };
  for (const TCase& c : cases) {
    const QMenu* combined = BuildCommandMenu(c.menus);
    EXPECT_EQ(MenuText(*combined), c.shown);
  }
  // The first part takes part in two of the four cases, and each build emits its aboutToShow once,
  // hence 2.
  EXPECT_EQ(parts.firstOpened, 2) << "each part runs its own opening refresh";

  QMenu* combined = BuildCommandMenu(std::array<QMenu*, 1>{&parts.first});
  QAction* copy = FindPopupItemByCommand(*combined, 3340);
  ASSERT_NE(copy, nullptr);
  EXPECT_FALSE(copy->isEnabled()) << "flags are copied";
  // Only the copy is enabled, the source stays disabled, and the click still has to arrive at the
  // source's handler.
  copy->setEnabled(true);
  copy->trigger();
  EXPECT_EQ(parts.ownClicks, 1) << "a click on the copy reaches the source's own handler";
}

// Command 7 is on two items and the later one wins. Command 5 is on both an item and its sub-item,
// and the sub-item wins. An unknown command gives null.
TEST(MenuBuilderPopupTest, FindPopupItemByCommandTakesTheLastMatchSubItemsFirst) {
  QMenu menu;
  auto* outer = new TCommandAction(5, "Outer", &menu);
  auto* submenu = new QMenu(&menu);
  auto* inner = new TCommandAction(5, "Inner", submenu);
  submenu->addAction(inner);
  outer->setMenu(submenu);
  auto* first = new TCommandAction(7, "First", &menu);
  auto* last = new TCommandAction(7, "Last", &menu);
  menu.addAction(first);
  menu.addAction(outer);
  menu.addAction(last);
  EXPECT_EQ(FindPopupItemByCommand(menu, 7), last);
  EXPECT_EQ(FindPopupItemByCommand(menu, 5), inner);
  EXPECT_EQ(FindPopupItemByCommand(menu, 6), nullptr);
}

// The menu is 200 by 300 on a screen of 1000 by 800. Below an exclusion from 90 to 110 it starts
// at 110. With one from 590 to 610 it would end at 910, so it goes above, to 590 - 300 = 290.
// Where neither fits it moves beside, to 50 + 300 = 350. Without an exclusion it flips at the
// edges: 900 - 200 = 700 and 700 - 300 = 400.
TEST(MenuBuilderPopupTest, AContextMenuKeepsClearOfTheExclusion) {
  const QRect screen(0, 0, 1000, 800);
  const QSize size(200, 300);
  struct TCase {
    const char* name;
    QPoint at;
    QRect exclusion;
    QPoint placed;
  };
  const TCase cases[] = {
      {"nothing in the way", {100, 100}, {}, {100, 100}},
      {"below the exclusion", {100, 100}, {50, 90, 300, 20}, {100, 110}},
      {"above it when below does not fit", {100, 600}, {50, 590, 300, 20}, {100, 290}},
      {"beside it when it is as tall as the screen", {100, 100}, {50, 0, 300, 800}, {350, 100}},
      {"opening leftwards at the right edge", {900, 100}, {}, {700, 100}},
      {"opening upwards at the bottom edge", {100, 700}, {}, {100, 400}},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(PlaceMenuClearOf(c.at, size, c.exclusion, screen), c.placed) << c.name;
  }
}

// The built menus, grabbed to be looked at (at scale 1 and 2).
TEST(MenuBuilderPicturesTest, BuiltInMenus) {
  const auto save = [](QWidget& widget, const std::string& name) {
    // These menus are never shown, so they are given their fitting size by hand before the grab.
    widget.adjustSize();
    uitest::SaveForLooking(widget.grab(), QString::fromStdString("menu-" + name) + uitest::ScaleSuffix());
  };
  for (const char* name : {"COLORMODE", "TABLE", "PIC", "CASE", "CELLALIGN"}) {
    // A name without a built-in definition is skipped and does not fail the test.
    if (!BuiltInMenuDefinition(name)) continue;
    QMenu menu;
    BuildMenu(menu, name);
    HookBuiltMenu(menu, false);
    EXPECT_FALSE(menu.actions().isEmpty()) << name;
    save(menu, name);
    for (QAction* action : menu.actions()) {
      if (QMenu* submenu = action->menu()) {
        // text() returns a copy, so taking the "&" out for the file name leaves the caption in the
        // menu untouched.
        save(*submenu, std::string(name) + "-" + action->text().remove('&').toStdString());
      }
    }
  }
  if (!BuiltInMenuDefinition("MAIN")) return;
  QMainWindow window;
  auto* bar = new QMenuBar(&window);
  BuildMenu(*bar, "MAIN");
  window.setMenuBar(bar);
  window.resize(900, 200);
  window.show();
  uitest::SaveForLooking(window.grab(), "menu-MAIN-bar" + uitest::ScaleSuffix());
  for (QAction* action : bar->actions()) {
    if (QMenu* menu = action->menu()) {
      save(*menu, "MAIN-" + action->text().remove('&').toStdString());
    }
  }
}

}  // namespace
}  // namespace qm
