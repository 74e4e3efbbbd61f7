// A menu refreshed as it opens: the items take the rules' states, and the
// accelerator letters are given again each time for a popup menu but once
// for the main menu.
#include <gtest/gtest.h>

#include "ui/RuleWorld.h"
#include "ui/windows/CommandMenus.h"

namespace qm::test {
namespace {

QString WithoutHotKey(const QAction* action) { return action->text().section('\t', 0, 0); }

TEST(MenuRulesPopupTest, OpeningRefreshesItemsAndLetters) {
  for (const TMenuKind kind : {TMenuKind::kContext, TMenuKind::kMain}) {
    TRuleWorld w;
    TPar& par = w.P(u"");
    par.content.clear();
    par.AppendTag(kCharBold, 1);
    par.AppendText(u"bold");
    par.AppendTag(kTagSpecialChar, kSpecialParMark);
    w.Sel(0, 0, 0, 4);

    QMenu menu;
    auto* bold = new TCommandAction(12120, "&Bold", &menu);
    auto* copy = new TCommandAction(3340, "&Copy", &menu);
    auto* close = new TCommandAction(160, "&Close", &menu);
    auto* anchor = new TCommandAction(1300, "", &menu);
    auto* undo = new TCommandAction(3840, "Undo", &menu);
    menu.addActions({bold, copy, close, anchor, undo});
    MenuPopup(menu, kind);
    EXPECT_TRUE(bold->isChecked());
    EXPECT_FALSE(anchor->isVisible());
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_EQ(WithoutHotKey(undo), "&Undo");
    EXPECT_EQ(WithoutHotKey(close), "C&lose");

    // Plain text: the mark goes; a popup gets its letters again, the main
    // menu keeps what it was given on its first opening.
    par.content.clear();
    par.AppendText(u"bold");
    par.AppendTag(kTagSpecialChar, kSpecialParMark);
    par.flags &= static_cast<std::uint16_t>(~kParFormatsResolved);
    close->setText("&Close");
    MenuPopup(menu, kind);
    EXPECT_FALSE(bold->isChecked());
    EXPECT_EQ(WithoutHotKey(close), kind == TMenuKind::kMain ? "&Close" : "C&lose");
  }
}

}  // namespace
}  // namespace qm::test
