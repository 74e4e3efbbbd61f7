// The Zoom dialog, whose choices show on the document at once and whose
// Cancel gives the zoom back, and the Default Zoom dialog, whose value the
// next document opened takes.
#include "dialogs/ZoomDialogs.h"

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

#include "core/settings/ConfigMan.h"
#include "dialogs/DialogPictures.h"
#include "document/Document.h"
#include "layout/ViewGeometry.h"
#include "program/Templates.h"
#include "support/ScriptedCommandContext.h"
#include "support/ScriptedUserInterface.h"
#include "support/TestServices.h"
#include "ui/ShownDocument.h"
#include "ui/UiTestSupport.h"
#include "ui/commands/ViewCommands.h"
#include "ui/dialogs/DlgButtons.h"
#include "ui/dialogs/ValueEdit.h"
#include "ui/windows/ToolsCommands.h"

namespace qm {
namespace {

// The order matters: these are the button indexes, percentages first, then the fit kinds. A
// button's fit kind in the view is its index minus kPageWidth plus 1, so kTwoPages gives 6 - 3 + 1
// = 4. The loops below also count through both ranges.
enum : int { k200, k100, k75, kPageWidth, kTextWidth, kWholePages, kTwoPages };

class ZoomDialogTest : public testing::TWithTestServices, public ::testing::Test {
 protected:
  // The command context gets plain pointers to the document, which the fixture owns through doc_.
  ZoomDialogTest() {
    InstallViewCommands();
    context_->active = doc_.get();
    context_->documents = {doc_.get()};
    // 120 belongs to none of the percentage buttons, so a zoom given back can't be mistaken for
    // one that was chosen.
    ViewOf(*doc_).Zoom = 120;
    ViewOf(*doc_).ZoomFit = 0;
  }
  TDocView& View() { return ViewOf(*doc_); }

  testing::TScriptedCommandContextScope context_;
  std::unique_ptr<TDoc> doc_ = uitest::NewDocumentOfParagraphs({u"one", u"two"});
};

TEST_F(ZoomDialogTest, EveryChoiceZoomsTheDocumentAtOnce) {
  InstallViewCommands();
  struct TCase {
    int button;
    std::int32_t zoom;
    std::uint8_t kind;
  };
  // A fit kind keeps the percentage the document had.
  const TCase cases[] = {{k200, 200, 0},       {kPageWidth, 200, 1}, {k75, 75, 0},
                         {kTextWidth, 75, 2},   {k100, 100, 0},       {kWholePages, 100, 3},
                         {kTwoPages, 100, 4}};
  // One form serves all rows, so each click starts from the state the row before left behind;
  // reordering the rows changes what is tested.
  TZoomForm form(*doc_);
  for (const TCase& c : cases) {
    form.Button(c.button).click();
    EXPECT_EQ(View().ZoomFit, c.kind) << c.button;
    if (c.kind == 0) {
      EXPECT_EQ(View().Zoom, c.zoom) << c.button;
    }
    // The percentages and the fit kinds form one exclusive group: checking one button must clear
    // the other six.
    for (int other = 0; other < kZoomButtonCount; ++other)
      EXPECT_EQ(form.Button(other).isChecked(), other == c.button) << c.button << " " << other;
  }
  // The last row left the view on two pages, kind 4, so typing a percentage must also set the fit
  // kind back to 0, without OK being clicked.
  form.Edt().setText("150%");
  EXPECT_EQ(View().Zoom, 150);
  EXPECT_EQ(View().ZoomFit, 0);
  form.Edt().setText("5");  // out of range: ignored
  EXPECT_EQ(View().Zoom, 150);
}

TEST_F(ZoomDialogTest, DraftViewsOfferNoPageKinds) {
  struct TCase {
    std::uint8_t mode;
    std::array<bool, 4> fitEnabled;  // page width, text width, whole pages, two pages
  };
  const TCase cases[] = {
      {0, {true, true, true, true}}, {1, {false, true, false, false}}, {2, {false, false, false, false}}};
  for (const TCase& c : cases) {
    // Set before the form is built, and a new form is built for each mode.
    doc_->ViewMode = c.mode;
    TZoomForm form(*doc_);
    for (int percent = k200; percent <= k75; ++percent) EXPECT_TRUE(form.Button(percent).isEnabled());
    // Here the kinds count from 0, while ZoomFit counts them from 1: kind 1 is the kTextWidth
    // button, the one fit choice left in mode 1.
    for (int kind = 0; kind < 4; ++kind)
      EXPECT_EQ(form.Button(kPageWidth + kind).isEnabled(), c.fitEnabled[static_cast<std::size_t>(kind)])
          << int(c.mode) << " " << kind;
  }
}

TEST_F(ZoomDialogTest, CancelGivesTheDocumentItsZoomBack) {
  // Must come before command 6200 is executed below, which is expected to open the form.
  InstallZoomDialogs();
  for (const bool ok : {false, true}) {
    // Reset on each pass, because the previous one may have left another zoom behind.
    View().Zoom = 120;
    View().ZoomFit = 0;
    uitest::TOnModal act([&](QWidget& modal) {
      auto& form = dynamic_cast<TZoomForm&>(modal);
      form.Button(kTwoPages).click();
      // Checked while the dialog is still open: the choice is already on the document before
      // either button closes it.
      EXPECT_EQ(View().ZoomFit, 4);
      form.Buttons().Button(ok ? TDlgButtonKind::kOK : TDlgButtonKind::kCancel)->click();
    });
    ExecuteViewCommand(6200);
    ASSERT_TRUE(act.Ran());
    // Cancel returns the fit kind from 4 to 0, while OK leaves the 4 that the click had set.
    EXPECT_EQ(View().ZoomFit, ok ? 4 : 0) << ok;
    if (!ok) {
      EXPECT_EQ(View().Zoom, 120);
    }
  }
}

class DefaultZoomDialogTest : public testing::TWithFreshProgramState, public ::testing::Test {};

TEST_F(DefaultZoomDialogTest, TheBoxAndButtonsSetTheValue) {
  // A value of 0 means no default zoom: the box is clear and everything below it is disabled.
  TDefZoomForm form(0);
  EXPECT_FALSE(form.ChkBx().isChecked());
  EXPECT_FALSE(form.Edt().isEnabled());
  for (int button = 0; button < kZoomButtonCount; ++button) EXPECT_FALSE(form.Button(button).isEnabled());
  form.ChkBx().click();
  // Ticking the box has to produce a usable value from 0, and that value is 100 percent.
  EXPECT_EQ(form.Value(), 100);
  EXPECT_TRUE(form.Button(k100).isChecked());
  EXPECT_EQ(form.Edt().text().toStdString(), "100%");
  // Positive values are percentages and negative ones are fit kinds with the sign turned, so whole
  // pages, kind 3, is -3. The order goes from a fit kind to a percentage and back, so the edit
  // must both enter and leave its automatic state.
  const std::pair<int, std::int32_t> choices[] = {{kWholePages, -3}, {k75, 75},
                                                  {kTwoPages, -4},   {kPageWidth, -1}};
  for (const auto& [button, value] : choices) {
    form.Button(button).click();
    EXPECT_EQ(form.Value(), value) << button;
    EXPECT_EQ(form.Edt().IsAuto(), value < 0) << button;
  }
  // Clearing the box gives 0 even though page width, -1, was the last choice.
  form.ChkBx().click();
  EXPECT_EQ(form.Value(), 0);
}

TEST_F(DefaultZoomDialogTest, WholePagesReachTheNextDocumentOpened) {
  testing::InstallTestServices(true);
  ToolWindows().defaultZoom = ExecDefaultZoomDialog;
  // A reference to the option itself, so the value the dialog writes is the one in force when the
  // next document loads.
  std::int32_t& live = GetConfigMan().Options().view.defaultZoom;
  live = 0;
  uitest::TOnModal act([&](QWidget& modal) {
    auto& form = dynamic_cast<TDefZoomForm&>(modal);
    form.ChkBx().click();
    form.Button(kWholePages).click();
    form.Buttons().Button(TDlgButtonKind::kOK)->click();
  });
  EXPECT_EQ(ToolWindows().defaultZoom.Call(live), true);
  ASSERT_TRUE(act.Ran());
  EXPECT_EQ(live, -3);
  TDoc next(true);
  ASSERT_TRUE(LoadFromMemory(next, "{\\rtf1 text\\par}"));
  // The stored -3 arrives in the document as fit kind 3, with the sign removed.
  EXPECT_EQ(next.SavedView.zoomFit, 3);
}

class ZoomDialogsPicturesTest : public test::TDialogPicturesTest {};

TEST_F(ZoomDialogsPicturesTest, ZoomInDraftAndDefaultZoom) {
  auto doc = uitest::NewDocumentOfParagraphs({u"one"});
  // Draft mode has to be set before the form is built, so that the picture shows the page kinds
  // disabled.
  doc->ViewMode = 1;
  ViewOf(*doc).Zoom = 100;
  ViewOf(*doc).ZoomFit = 0;
  TZoomForm zoom(*doc);
  Compare(zoom, "zoom-draft");
  TDefZoomForm defaultZoom(-3);
  Compare(defaultZoom, "default-zoom");
}

}  // namespace
}  // namespace qm
