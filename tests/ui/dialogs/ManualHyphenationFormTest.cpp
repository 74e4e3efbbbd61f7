// The manual hyphenation dialog answered through the windowed user-interface
// service: the last allowed suggestion is preselected, a click chooses the
// nearest allowed gap, and each button gives its answer.
#include "ui/dialogs/ManualHyphenationForm.h"

#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "ui/dialogs/DlgButtons.h"
#include "ui/dialogs/QtUserInterface.h"
#include "ui/UiTestSupport.h"

namespace qm {
namespace {

const std::u16string kWord = u"hyphenation";

TEST(ManualHyphenationForm, TheLastAllowedSuggestionIsChosenAndClicksStayAllowed) {
  TManualHyphForm form(kWord, "English", {2, 6, 10});
  THyphenationBox& box = form.Box();
  EXPECT_EQ(box.Chosen(), 10);  // the last gap that leaves a character after it
  EXPECT_EQ(box.PointAt(-100), 1);
  EXPECT_EQ(box.PointAt(box.width() + 100), 10);
  box.Choose(4);
  EXPECT_EQ(box.Chosen(), 4);
  box.Choose(-1);
  EXPECT_EQ(box.Chosen(), -1);
  EXPECT_FALSE(form.Buttons().Button(TDlgButtonKind::kOK)->isEnabled());

  TManualHyphForm none(u"ab", "English", {});
  EXPECT_EQ(none.Box().Chosen(), -1);
}

TEST(ManualHyphenationForm, EachButtonGivesItsAnswer) {
  struct TCase {
    const char* name;
    std::function<void(TManualHyphForm&)> act;
    int expected;
  } cases[] = {
      {"hyphenate where clicked",
       [](TManualHyphForm& form) {
         THyphenationBox& box = form.Box();
         QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(box.width() - 1, box.height() / 2));
         if (const char* shot = std::getenv("QUILMERE_HYPHENATION_SHOT")) form.grab().save(shot);
         form.Buttons().Press(*form.Buttons().Button(TDlgButtonKind::kOK));
       },
       10},
      {"don't hyphenate",
       [](TManualHyphForm& form) {
         form.Buttons().Press(*form.Buttons().Button(TDlgButtonKind::kApply));
       },
       IUserInterface::kHyphenSkip},
      {"escape", [](TManualHyphForm& form) { QTest::keyClick(&form, Qt::Key_Escape); },
       IUserInterface::kHyphenCancel},
  };
  TQtUserInterface service;
  for (const TCase& c : cases) {
    uitest::TOnModal script([&](QWidget& modal) {
      auto& form = dynamic_cast<TManualHyphForm&>(modal);
      c.act(form);
      if (form.isVisible()) {
        ADD_FAILURE() << c.name << " left the dialog open";
        form.done(kModalCancel);
      }
    });
    EXPECT_EQ(service.AskHyphenation(kWord, 1033, 5, {2, 6}), c.expected) << c.name;
    EXPECT_TRUE(script.Ran()) << c.name;
  }
}

}  // namespace
}  // namespace qm
