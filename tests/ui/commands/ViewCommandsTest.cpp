// The view commands: "Special symbols" switches its option back and forth,
// repaints the shown document and has its menu item checked accordingly;
// the header and footer walk from page to page; the view switches kept per
// kind of document.
#include "ui/commands/ViewCommands.h"

#include <gtest/gtest.h>

#include <QMenu>

#include <utility>
#include <vector>

#include <optional>

#include "core/ColorModes.h"
#include "core/settings/ConfigMan.h"
#include "document/Sections.h"
#include "editing/HeaderFooterEditing.h"
#include "layout/Boxes.h"
#include "layout/Pagination.h"
#include "layout/ViewGeometry.h"
#include "support/ScriptedUserInterface.h"
#include "ui/commands/CommandManager.h"
#include "ui/windows/CommandMenus.h"
#include "ui/commands/CommandNumbers.h"
#include "ui/RuleWorld.h"

namespace qm {
namespace {

TEST(ViewCommandsTest, SpecialSymbolsFlipsTheOptionRepaintsAndShowsChecked) {
  test::TRuleWorld w;
  w.Text({u"some text"});
  InstallViewCommands();
  const bool before = ViewOptions().specialSymbols;
  QMenu menu;
  auto* item = new TCommandAction(kCmdSpecialSymbols, "Special symbols", &menu);
  menu.addAction(item);
  HookMenuCommands(menu, true);
  ASSERT_TRUE(item->isCheckable());
  EXPECT_EQ(item->isChecked(), before);
  auto& window = qm::testing::HeadlessWindowOf(w.doc);
  for (const bool on : {!before, before}) {
    window.calls.clear();
    const int updates = w.context->uiUpdatesRun;
    item->trigger();
    EXPECT_EQ(ViewOptions().specialSymbols, on);
    EXPECT_EQ(GetCheckState(kCmdSpecialSymbols), on ? 1 : 0);
    EXPECT_EQ(window.Count("Invalidate"), 1);
    EXPECT_EQ(w.context->uiUpdatesRun, updates + 1);
    Q_EMIT menu.aboutToShow();
    EXPECT_EQ(item->isChecked(), on);
  }
}

}  // namespace
}  // namespace qm

namespace qm {
namespace {

class THeaderWalkWorld : public test::TRuleWorld {
 public:
  using EditingFixture::Header;
};

struct TWalkCase {
  const char* name;
  bool titlePage;
  std::vector<std::int32_t> forward;   // the edited page after each "Show next"
  std::vector<std::int32_t> backward;  // then after each "Show previous"
};

class HeaderFooterWalk : public ::testing::TestWithParam<TWalkCase> {};

// Two sections of three pages each, every section with its own header and
// first-page header.
TEST_P(HeaderFooterWalk, VisitsThePagesThatCarryAHeaderOfTheirOwn) {
  const TWalkCase& c = GetParam();
  THeaderWalkWorld w;
  w.Par(u"a|b|c");
  TSection& first = w.SectionEnd(u"end");
  w.Par(u"d|e|f");
  TSection& second = *w.doc.Sections.back();
  for (TSection* section : {&first, &second}) {
    w.Header(*section, kDefaultHeader, u"h");
    w.Header(*section, kFirstHeader, u"f");
    section->pageSetup.titlePage = c.titlePage ? 1 : 0;
  }
  InstallViewCommands();
  w.doc.Caret = MakePos(0, 0);
  ToggleHeaderFooter(w.doc, nullptr, 0, nullptr);
  ASSERT_EQ(w.doc.EditedPage, 0);
  ASSERT_EQ(PageCount(w.doc), 6);
  for (const auto& [command, pages] : {std::pair{7401, c.forward}, std::pair{7400, c.backward}}) {
    for (const std::int32_t page : pages) {
      GetCommandManager().Execute(command);
      EXPECT_EQ(w.doc.EditedPage, page) << command;
      const TPage& shown = *Pages(w.doc)[static_cast<std::size_t>(page)];
      EXPECT_EQ(w.doc.EditedHeaderFooter, shown.HeaderField) << command;
    }
  }
}

const TWalkCase kWalkCases[] = {
    {"WithoutSwitchesEachSectionsFirstPage", false, {3, 3}, {0, 0}},
    {"DifferentFirstPageAlsoTheSecondPage", true, {1, 3, 4, 4}, {3, 1, 0, 0}},
};
INSTANTIATE_TEST_SUITE_P(Cases, HeaderFooterWalk, ::testing::ValuesIn(kWalkCases),
                         [](const auto& param) { return std::string(param.param.name); });

// The scroll-bar style flips one part at a time and is kept for the kind
// of document shown: plain text keeps its own.
TEST(ViewSwitchesTest, ScrollBarsFlipTheirPartAndAreKeptPerKindOfDocument) {
  test::TRuleWorld w;
  w.Plain();
  InstallViewCommands();
  TConfigMan& config = GetConfigMan();
  config.ApplyDocViewSettings(TViewRecordKind::kPage);
  config.SetViewSwitches({false, false, 3, true});
  w.context->bars.pagesWiderThanWindow = true;  // else there is no horizontal bar to switch
  struct TStep {
    std::int32_t command;
    std::uint8_t style;
  };
  for (const TStep step : {TStep{6080, 2}, TStep{6081, 0}, TStep{6081, 2}, TStep{6080, 3},
                           TStep{6080, 2}, TStep{6080, 3}}) {
    GetCommandManager().Execute(step.command);
    EXPECT_EQ(config.ViewSwitches().scrollBars, step.style) << step.command;
    EXPECT_EQ(config.ViewSettingsFor(TViewRecordKind::kPage)[2], step.style);
    EXPECT_EQ(GetCheckState(step.command), (step.style & (step.command == 6080 ? 1 : 2)) ? 1 : 0);
  }
  // A plain-text document switches to its own record and changes only it.
  config.ViewSettingsFor(TViewRecordKind::kPlainText) = {1, 0, 1, 0};
  w.doc.Format = kFormatTXT;
  GetCommandManager().Execute(6060);
  EXPECT_EQ(config.ViewSwitches(), (TViewSwitches{false, false, 1, false}));
  EXPECT_EQ(config.ViewSettingsFor(TViewRecordKind::kPlainText)[0], 0);
  EXPECT_EQ(config.ViewSettingsFor(TViewRecordKind::kPage)[0], 0);
  EXPECT_EQ(config.ViewSettingsFor(TViewRecordKind::kPage)[2], 3);
  config.ApplyDocViewSettings(TViewRecordKind::kPage);
  EXPECT_EQ(config.ViewSwitches(), (TViewSwitches{false, false, 3, true}));
}

}  // namespace
}  // namespace qm

namespace qm {
namespace {

// The colour-mode commands choose the mode, follow the desktop's theme in
// the automatic one, and have the windows repainted each time.
TEST(ColorModeCommandsTest, ChooseTheModeAndRefreshTheWindows) {
  test::TRuleWorld w;
  w.Plain();
  InstallViewCommands();
  const TColorModeSettings saved = ColorModeSettings();
  int refreshes = 0;
  TColorModeHooks hooks;
  hooks.refreshWindows = [&refreshes] { ++refreshes; };
  SetColorModeHooks(hooks);
  std::optional<bool> dark;
  SetDarkThemeProbe([&dark] { return dark; });
  w.context->systemTheme = true;
  struct TModeCase {
    std::int32_t command;
    std::optional<bool> desktopDark;
    int wantIndex;
    bool wantFollow;
  };
  for (const TModeCase& c : {TModeCase{8141, false, 1, false}, TModeCase{8142, true, 2, false},
                             TModeCase{8139, true, 1, true}, TModeCase{8139, false, 0, true},
                             TModeCase{8140, true, 0, false}}) {
    dark = c.desktopDark;
    const int before = refreshes;
    GetCommandManager().Execute(c.command);
    const TColorModeSettings& modes = ColorModeSettings();
    EXPECT_EQ(modes.activeIndex, c.wantIndex) << c.command;
    EXPECT_EQ(modes.followSystem, c.wantFollow) << c.command;
    EXPECT_EQ(CurrentColorMode(), modes.modes[static_cast<std::size_t>(c.wantIndex)]);
    EXPECT_EQ(refreshes, before + 1) << c.command;
    for (const std::int32_t other : {8139, 8140, 8141, 8142})
      EXPECT_EQ(GetCheckState(other), other == c.command ? 1 : 0) << c.command << " " << other;
  }
  // A desktop that does not tell its theme leaves the automatic mode off.
  w.context->systemTheme = false;
  EXPECT_FALSE(IsCommandEnabled(8139));
  SetDarkThemeProbe(nullptr);
  SetColorModeHooks({});
  ColorModeSettings() = saved;
  ActivateColorMode(saved.modes[static_cast<std::size_t>(saved.activeIndex)]);
}

}  // namespace
}  // namespace qm

namespace qm {
namespace {

// "Same as previous" asks before the edited header gives way to the
// previous section's, and takes it back without asking.
TEST(SameAsPreviousCommandTest, AsksBeforeLinkingAndUnlinksWithoutAsking) {
  THeaderWalkWorld w;
  w.Par(u"a");
  TSection& first = w.SectionEnd(u"end");
  w.Par(u"b");
  TSection& second = *w.doc.Sections.back();
  w.Header(first, kDefaultHeader, u"one");
  w.Header(second, kDefaultHeader, u"two");
  InstallViewCommands();
  w.doc.Caret = MakePos(2, 0);
  ToggleHeaderFooter(w.doc, nullptr, 0, nullptr);
  ASSERT_EQ(w.doc.EditedPage, 1);
  testing::TScriptedUserInterfaceScope ui;
  struct TStep {
    std::optional<TMsgResult> answer;  // none: nothing is asked
    std::uint8_t checkAfter;
  };
  for (const TStep step : {TStep{kResultNo, 0}, TStep{kResultYes, 1}, TStep{std::nullopt, 0}}) {
    ui->asked.clear();
    if (step.answer) ui->answers.push_back(*step.answer);
    EXPECT_EQ(GetCheckState(7340), step.answer ? 0 : 1);
    GetCommandManager().Execute(7340);
    EXPECT_EQ(ui->asked.size(), step.answer ? 1u : 0u);
    if (!ui->asked.empty()) {
      EXPECT_EQ(ui->asked[0].text,
                "Do you want to remove this header/footer and use that of the previous section "
                "instead?");
    }
    EXPECT_EQ(GetCheckState(7340), step.checkAfter);
  }
}

}  // namespace
}  // namespace qm
