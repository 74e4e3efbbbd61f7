// The Quick Personalization wizard over recorded services: the page order,
// choices that act at once, the typing shown only in a document of its own,
// Cancel and the program's end giving every setting back, the spellchecker
// question, the font of the default template, and the nine pages' pictures.
#include "dialogs/PersonalizeWizard.h"

#include <QKeyEvent>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/ColorModes.h"
#include "core/Environment.h"
#include "core/Files.h"
#include "core/Fonts.h"
#include "core/settings/ConfigMan.h"
#include "core/settings/Settings.h"
#include "dialogs/DialogPictures.h"
#include "document/Document.h"
#include "document/Paragraph.h"
#include "support/TestServices.h"
#include "support/ScriptedUserInterface.h"
#include "support/TempHome.h"
#include "ui/commands/ToolbarSets.h"
#include "ui/commands/ViewCommands.h"

namespace qm {
namespace {

using testing::TScriptedUserInterfaceScope;

// A document of one paragraph in the font and size.
std::unique_ptr<TDoc> DocumentIn(std::u16string_view font, std::int32_t halfPoints) {
  auto document = std::make_unique<TDoc>(true);
  TPar& par = document->Par(0);
  // The tags come before the text because they set the look of the characters after them, and the
  // paragraph mark closes the paragraph. The font tag holds a reference into the font table, not a
  // name.
  par.AppendTag(kCharFont, FindOrAddFont(font).ref);
  par.AppendTag(kCharSize, halfPoints);
  par.AppendText(u"Template");
  par.AppendTag(kTagSpecialChar, kSpecialParMark);
  return document;
}

// The wizard reaches the program through the callbacks in services_. Here they mostly write down
// what was asked in the members below, which the tests then read. The callbacks capture the
// fixture, so a form must not outlive it; each test keeps its form as a local.
class PersonalizeWizardTest : public qm::testing::TWithTestServices, public ::testing::Test {
 protected:
  // Settings, path roots, theme probe and toolbar sets are shared by the whole program, so they
  // are set before a test builds a form, which may read them at once.
  void SetUp() override {
    SetStoredPathRoots(GetProgramFolder(kUserDataFolder), u"");
    // A fixed answer keeps the colour modes from depending on the theme of the machine that runs
    // the test.
    SetDarkThemeProbe([] { return std::optional<bool>(false); });
    SetCurrentSettings(TIniFile::FromBytes(""));
    GetConfigMan().Load();
    ResetToolbarSets(TToolbarScreen{});
    // Commands are noted but not carried out; a test that needs the effect of one has to bring it
    // about itself.
    services_.runCommand = [this](std::int32_t command) { commands_.push_back(command); };
    services_.rebuildToolbars = [this] { ++rebuilds_; };
    services_.updateUi = [] {};
    services_.applySettings = [] {};
    services_.openDocumentCount = [this] { return static_cast<int>(documents_.size()); };
    // Each new document becomes the active one, as in the program. The vector holds pointers, so
    // the address returned stays good while more documents are added.
    services_.newDocument = [this] {
      documents_.push_back(std::make_unique<TDoc>(true));
      documents_.back()->Par(0).AppendTag(kTagSpecialChar, kSpecialParMark);
      active_ = documents_.back().get();
      return active_;
    };
    // Closing only notes the address. The document lives on in documents_, so the addresses in
    // closed_ stay valid, but openDocumentCount does not go down either.
    services_.closeDocument = [this](TDoc& document) { closed_.push_back(&document); };
    services_.activeDocument = [this] { return active_; };
    services_.typeChar = [this](TDoc& document, char16_t character) {
      typed_.push_back({&document, character});
    };
    services_.installedSpellcheckers = [] { return std::vector<std::int32_t>{0x409, 0x407}; };
    services_.uninstallSpellchecker = [this](std::int32_t language) { removed_.push_back(language); };
    services_.downloadSpellcheckers = [this](const std::vector<std::int32_t>& languages) {
      downloads_ = languages;
    };
    services_.userLanguage = [] { return 0x409; };
    // Builds a new template at each call, with 22 half-points, which is 11 pt.
    services_.loadDefaultTemplate = [] { return DocumentIn(u"Liberation Sans", 22); };
    // Reads the font while the template is at hand and keeps no pointer to it.
    services_.saveDefaultTemplate = [this](TDoc& templateDoc) {
      savedTemplateFont_ = StartFontOf(templateDoc);
      return true;
    };
  }
  void TearDown() override {
    // A step that failed would have told the user.
    for (const auto& asked : ui_->asked)
      EXPECT_NE(asked.kind, TMsgKind::kError) << asked.text;
    // Takes back the program-wide state, so that the next test does not run with this one's
    // settings, folders or probe.
    SetCurrentSettings(nullptr);
    SetStoredPathRoots(u"", u"");
    SetDarkThemeProbe({});
  }

  // Gives the settings as the bytes that would be saved. Comparing two of these catches a change
  // in whatever Save writes, not just in the settings a test thinks of.
  static std::string SettingsFile() {
    TIniFile out(u"unused", true);
    GetConfigMan().Save(out);
    return out.FileBytes();
  }
  // Takes a page number, not a step, and moves only forward. The page must be the current one or
  // still ahead, as the loop has no other way to stop.
  static void GoTo(TPersonalizeForm2& form, int page) {
    while (form.CurrentPage() != page) form.GoNext();
  }

  struct TTyped {
    TDoc* document;
    char16_t character;
  };
  // Members are built before SetUp runs, so the temporary home is in place when SetUp asks for the
  // user data folder.
  testing::TTempHome home_;
  TScriptedUserInterfaceScope ui_;
  TPersonalizeServices services_;
  std::vector<std::int32_t> commands_;
  int rebuilds_ = 0;
  std::vector<std::unique_ptr<TDoc>> documents_;
  // Does not own its document; one test points it at a document that is not in documents_.
  TDoc* active_ = nullptr;
  std::vector<TDoc*> closed_;
  std::vector<TTyped> typed_;
  std::vector<std::int32_t> removed_;
  std::vector<std::int32_t> downloads_;
  // Filled only by saveDefaultTemplate, so an empty value means the template was not saved.
  std::optional<TStartFont> savedTemplateFont_;
};

TEST_F(PersonalizeWizardTest, NextAndBackFollowTheFontPageFirstAndBackupsLast) {
  TPersonalizeForm2 form(false, services_);
  std::vector<int> visited{form.CurrentPage()};
  EXPECT_FALSE(form.BackButton().isVisibleTo(&form)) << "no way back from the first page";
  // Steps count from 0, so the loop stops on the last page without pressing Finish there.
  while (form.Step() + 1 < kPersonalizePageCount) {
    form.GoNext();
    visited.push_back(form.CurrentPage());
    EXPECT_TRUE(form.PagePanel(form.CurrentPage()).isVisibleTo(&form));
    EXPECT_EQ(form.InfoButton().isVisibleTo(&form),
              PersonalizePage(form.CurrentPage()).helpTopic != 0);
  }
  // Page numbers are not steps: page 7 is step 0, pages 0 to 6 follow as steps 1 to 7, and page 8
  // is step 8.
  EXPECT_EQ(visited, (std::vector<int>{7, 0, 1, 2, 3, 4, 5, 6, 8}));
  EXPECT_EQ(form.NextButton().text(), "&Finish");
  form.GoBack();
  EXPECT_EQ(form.CurrentPage(), 6);
  EXPECT_EQ(form.NextButton().text(), "&Next >");
  // From page 6 the first call reaches page 8, and the second one is the Finish press that ends
  // the wizard.
  form.GoNext();
  form.GoNext();
  EXPECT_TRUE(form.Ended() && form.Finished());
}

TEST_F(PersonalizeWizardTest, EachChoiceActsAtOnce) {
  TPersonalizeForm2 form(false, services_);
  GoTo(form, 0);
  form.ClassicButton().click();
  EXPECT_EQ(commands_, std::vector<std::int32_t>{6079});
  GoTo(form, 1);
  form.SizeButton(2).click();
  form.CompactButton().click();
  EXPECT_EQ(ActiveToolbarSettings().buttonSize, 2);
  EXPECT_TRUE(ActiveToolbarSettings().compactButtonSpacing);
  EXPECT_TRUE(ActiveToolbarSettings().changed);
  // One rebuild for the size and one for the compact spacing, so neither waits for the wizard's
  // end.
  EXPECT_EQ(rebuilds_, 2);
  GoTo(form, 5);
  form.ColorModeBox().setCurrentIndex(1);
  EXPECT_EQ(ColorModeSettings().activeIndex, 1);
  EXPECT_EQ(CurrentColorMode(), ColorModeSettings().modes[1]);
  // One ruler on greys the box; a click turns the other one on.
  GetConfigMan().SetViewSwitches({.horizontalRuler = true, .verticalRuler = false});
  // The page is entered after the switches are set, so that its box can take them up.
  GoTo(form, 6);
  EXPECT_EQ(form.RulersBox().checkState(), Qt::PartiallyChecked);
  // The 6079 from the first page is still in the list.
  commands_.clear();
  form.RulersBox().click();
  EXPECT_EQ(commands_, std::vector<std::int32_t>{6065});
  GoTo(form, 8);
  // Whichever way the box starts, the click has to flip bit 4 of the flags and the Customize
  // button along with it.
  const bool backups = form.BackupBox().isChecked();
  EXPECT_EQ(form.BackupCustomizeButton().isEnabled(), backups);
  form.BackupBox().click();
  EXPECT_EQ((GetConfigMan().Options().loadSave.flags & (1 << 4)) != 0, !backups);
  EXPECT_EQ(form.BackupCustomizeButton().isEnabled(), !backups);
  form.End(false);
}

TEST_F(PersonalizeWizardTest, TheSentenceIsTypedIntoTheWizardsOwnDocumentOnly) {
  TPersonalizeForm2 form(false, services_);
  ASSERT_EQ(form.CurrentPage(), 7);
  ASSERT_FALSE(form.OpenedDocuments().empty());
  EXPECT_EQ(form.OpenedDocuments().size(), 10u) << "enough documents to fill the Document Bar";
  TDoc* own = form.OpenedDocuments().back();
  // The time is handed to DemoTick, so no test waits for a clock. Steps of 800 are long enough for
  // one character a tick: 20 ticks, 20 characters.
  std::int64_t now = 1'000'000;
  for (int tick = 0; tick < 20; ++tick) form.DemoTick(now += 800);
  ASSERT_EQ(typed_.size(), 20u);
  for (const TTyped& typed : typed_) EXPECT_EQ(typed.document, own);
  EXPECT_EQ(typed_[0].character, u'L');
  EXPECT_EQ(typed_[6].character, u'i');
  // The user's own document in front: nothing is typed into it.
  auto users = std::make_unique<TDoc>(true);
  // Time goes on as before, so the front document is the one thing that can hold the typing back.
  active_ = users.get();
  for (int tick = 0; tick < 5; ++tick) form.DemoTick(now += 800);
  EXPECT_EQ(typed_.size(), 20u);
  form.End(false);
  EXPECT_EQ(closed_.size(), 10u) << "the demonstration documents are closed";
}

TEST_F(PersonalizeWizardTest, CancelAfterClassicLargeAndDarkLeavesTheSettingsAsBefore) {
  // Taken before the wizard is built, since building it already opens documents and may touch
  // settings.
  const std::string before = SettingsFile();
  const auto barsBefore = ToolbarSets();
  const int modeBefore = ColorModeSettings().activeIndex;
  auto& ui = ui_;
  // Used up in order: the first AskCancel gets No, the second Yes.
  ui->answers = {kResultNo, kResultYes};
  TPersonalizeForm2 form(true, services_);
  GoTo(form, 0);
  SetToolbarStyle(kClassicToolbarsSet);  // what command 6079 does
  // The option is changed along with the live toolbars, so Cancel has both to give back.
  GetConfigMan().Options().view.toolbars[1] = kClassicToolbarsSet;
  GoTo(form, 1);
  form.SizeButton(2).click();
  GoTo(form, 5);
  form.ColorModeBox().setCurrentIndex(1);
  // Without this, a choice that had no effect would make the comparison after Cancel pass for
  // nothing.
  ASSERT_EQ(ColorModeSettings().activeIndex, 1);
  EXPECT_FALSE(form.AskCancel()) << "No stays in the wizard";
  EXPECT_TRUE(form.AskCancel());
  ASSERT_EQ(ui->asked.size(), 2u);
  EXPECT_EQ(ui->asked[0].text,
            "Are you sure that you want to cancel the personalization of Quilmere? In this case, "
            "the default settings of Quilmere will be used.");
  EXPECT_TRUE(form.Ended());
  EXPECT_FALSE(form.Finished());
  EXPECT_EQ(ToolbarSets(), barsBefore);
  EXPECT_EQ(ColorModeSettings().activeIndex, modeBefore);
  EXPECT_EQ(SettingsFile(), before);
  EXPECT_EQ(closed_.size(), 10u);
  EXPECT_FALSE(PersonalizeWizardOpen());
}

TEST_F(PersonalizeWizardTest, TheProgramClosingEndsTheWizardWithoutAskingAsOnCancel) {
  const std::string before = SettingsFile();
  auto& ui = ui_;
  TPersonalizeForm2 form(true, services_);
  GoTo(form, 1);
  form.SizeButton(2).click();
  form.show();
  // In Qt a close() from code sends a close event that is not spontaneous, unlike one from the
  // window system, so the form can tell the two apart.
  form.close();  // not the user's: as the end of the session closes it
  EXPECT_TRUE(ui->asked.empty());
  EXPECT_TRUE(form.Ended());
  EXPECT_TRUE(form.ClosedByProgram());
  EXPECT_EQ(SettingsFile(), before);
  // The user's Esc asks first.
  TPersonalizeForm2 second(false, services_);
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  // sendEvent returns after the key is handled, so the question is already on record in the next
  // line.
  QCoreApplication::sendEvent(&second, &escape);
  EXPECT_EQ(ui->asked.size(), 1u);
  EXPECT_FALSE(second.Ended()) << "Esc answers No";
  second.End(false);
}

TEST_F(PersonalizeWizardTest, UncheckingAnInstalledSpellcheckerAsksBeforeRemovingIt) {
  struct TRow {
    TMsgResult answer;
    std::vector<std::int32_t> removed;
  };
  // Both answers run in one fixture, so the removals and questions are cleared for each row. The
  // downloads need no clearing, because the callback replaces the whole list.
  for (const TRow& row : {TRow{kResultNo, {}}, TRow{kResultYes, {0x407}}}) {
    removed_.clear();
    auto& ui = ui_;
    ui->asked.clear();
    ui->answers = {row.answer};
    TPersonalizeForm2 form(false, services_);
    QListWidget& list = form.SpellList();
    std::vector<std::string> checked;
    for (int n = 0; n < list.count(); ++n) {
      if (list.item(n)->checkState() == Qt::Checked)
        checked.push_back(list.item(n)->text().toStdString());
    }
    EXPECT_EQ(checked, (std::vector<std::string>{"English (United States)", "German (Germany)"}));
    // The list starts on the user's language, 0x409.
    EXPECT_EQ(list.currentItem()->text(), "English (United States)");
    for (int n = 0; n < list.count(); ++n) {
      if (list.item(n)->text() == "German (Germany)") list.item(n)->setCheckState(Qt::Unchecked);
      if (list.item(n)->text() == "French (France)") list.item(n)->setCheckState(Qt::Checked);
    }
    GoTo(form, 8);
    // On the last page this is Finish. It asks nothing yet; FinishSpellcheckers below puts the
    // question and acts on the answer.
    form.GoNext();
    EXPECT_TRUE(ui->asked.empty()) << "asked once the wizard is gone";
    form.FinishSpellcheckers();
    ASSERT_EQ(ui->asked.size(), 1u);
    EXPECT_EQ(ui->asked[0].text,
              "Are you sure that you want to remove the following spellchecker(s) from Quilmere "
              "completely:\nGerman (Germany)");
    EXPECT_EQ(removed_, row.removed);
    // French is fetched after either answer: the question concerns the removal only.
    EXPECT_EQ(downloads_, std::vector<std::int32_t>{0x40C});
  }
}

TEST_F(PersonalizeWizardTest, FinishWritesTheChosenFontIntoTheDefaultTemplate) {
  TPersonalizeForm2 form(false, services_);
  EXPECT_EQ(form.FontBox().currentText(), "Liberation Sans");
  EXPECT_EQ(form.FontSizeBox().currentText(), "11 pt");
  form.FontBox().setCurrentIndex(form.FontBox().findText("Liberation Serif"));
  form.FontSizeBox().setCurrentIndex(form.FontSizeBox().findText("12 pt"));
  EXPECT_EQ(StartFontOf(*form.OpenedDocuments().back()).name, u"Liberation Serif")
      << "the demonstration document shows the choice at once";
  GoTo(form, 8);
  form.GoNext();
  ASSERT_TRUE(savedTemplateFont_.has_value());
  EXPECT_EQ(savedTemplateFont_->name, u"Liberation Serif");
  // The box shows points and the template stores half-points, so 12 pt is 24.
  EXPECT_EQ(savedTemplateFont_->halfPoints, 24);
  // Cancel leaves the template alone.
  savedTemplateFont_.reset();
  TPersonalizeForm2 cancelled(false, services_);
  cancelled.FontSizeBox().setCurrentIndex(0);
  cancelled.End(false);
  EXPECT_FALSE(savedTemplateFont_.has_value());
}

class PersonalizeWizardPicturesTest : public PersonalizeWizardTest {};

TEST_F(PersonalizeWizardPicturesTest, TheNinePages) {
  // Replaces the callback before the form is built, so the pictured list has one installed
  // language.
  services_.installedSpellcheckers = [] { return std::vector<std::int32_t>{0x409}; };
  TPersonalizeForm2 form(false, services_);
  for (int step = 0; step < kPersonalizePageCount; ++step) {
    if (step > 0) form.GoNext();
    // The picture is named after the page number, not the step, so the first one taken is
    // personalize-page-7.
    dialogtest::ExpectDialogPicture(form, QString("personalize-page-%1").arg(form.CurrentPage()));
  }
  form.End(false);
}

}  // namespace
}  // namespace qm
