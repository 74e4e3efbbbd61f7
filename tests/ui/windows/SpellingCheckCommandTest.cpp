// The Spelling command (800) and Show next misspelling (845) over a
// scripted Spelling dialog and Hunspell's US English dictionary.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "core/Errors.h"
#include "core/text/Unicode.h"
#include "document/ContentStream.h"
#include "document/Document.h"
#include "document/Paragraph.h"
#include "language/DocumentCheck.h"
#include "language/DocumentSpelling.h"
#include "language/SpellTestSupport.h"
#include "language/SpellcheckFolder.h"
#include "layout/SelectionState.h"
#include "support/ScriptedUserInterface.h"
#include "support/TestServices.h"
#include "ui/commands/CommandEnabling.h"
#include "ui/windows/ToolsCommands.h"

namespace qm {
namespace {

// Runs the two spelling commands on a one-paragraph document that holds the misspelt word "thta",
// with scripted answers in place of a user at the dialog. SetUp builds the chain the commands
// depend on: a spellchecker folder with its settings, the manager that loads it, the document, and
// the services that hand the document out. One test goes through the dialog and checks the
// corrected text; the other leaves a request behind and plays the idle steps that carry it out.
class SpellingCheckCommandTest : public testing::TWithTestServices, public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists("/usr/share/hunspell/en_US.dic"))
      GTEST_SKIP() << "needs hunspell-en-us";
    folder_ = std::make_unique<testing::TSpellFolder>(false, u"/usr/share/hunspell/");
    testing::WriteFileBytes(folder_->File("Hunspell.asc"),
                            SpellcheckerSettingsText(1033, true, {u"en_US.dic"}));
    auto manager = std::make_unique<TSpellcheckManager>(folder_->Folder());
    manager->LoadSpellcheckers();
    SetSpellcheckManager(std::move(manager));
    document_ = std::make_unique<TDoc>(true);
    TPar& par = document_->Par(0);
    // The same language number as in the settings text, which ties this paragraph to the
    // dictionary listed there.
    par.AppendTag(kCharLanguage, 1033);
    par.AppendText(u"He said thta it");
    par.AppendTag(kTagSpecialChar, kSpecialParMark);
    document_->InitNewDocument();
    TSpellServices services = SpellServices();
    services.openDocuments = [this] { return std::vector<TDoc*>{document_.get()}; };
    services.activeDocument = [this] { return document_.get(); };
    SetSpellServices(std::move(services));
    InstallDocumentSpelling();
  }
  void TearDown() override {
    ToolWindows().spelling = nullptr;
    // googletest calls TearDown after a skipped SetUp too, when there is no document yet. The
    // spelling data is dropped while its document still exists, and the folder goes after the
    // manager built on it.
    if (document_) ForgetDocSpelling(*document_);
    document_.reset();
    SetSpellcheckManager(nullptr);
    folder_.reset();
  }

  testing::TScriptedUserInterfaceScope ui_;
  std::unique_ptr<testing::TSpellFolder> folder_;
  std::unique_ptr<TDoc> document_;
};

TEST_F(SpellingCheckCommandTest, SpellingRunsTheDialogCheckOnceItsFormIsInstalled) {
  TDoc& doc = *document_;
  // Without the dialog's form the command runs nothing.
  EXPECT_THROW(ExecuteToolsCommand(800, &doc), EInternalError);
  ToolWindows().spelling = RunSpellingCheck;
  ui_->spellingAnswers = {{IUserInterface::kSpellingReplace, u"that"}};
  ExecuteToolsCommand(800, &doc);
  ASSERT_EQ(ui_->spellingRequests.size(), 1u);
  EXPECT_EQ(ui_->spellingRequests[0].word, u"thta");
  // The first 15 characters are the sentence itself; the cut leaves out whatever the paragraph's
  // text holds behind it.
  EXPECT_EQ(Utf16ToUtf8(std::u16string(doc.Par(0).GetText().View())).substr(0, 15),
            "He said that it");
}

TEST_F(SpellingCheckCommandTest, NextMisspellingIsCarriedOutAtTheNextIdleMoment) {
  TDoc& doc = *document_;
  ExecuteToolsCommand(845, &doc);
  // Taking the request also clears it, so the second call finds none.
  ASSERT_TRUE(TakePendingSpellcheckRequest());
  EXPECT_FALSE(TakePendingSpellcheckRequest());
  // The idle step: the scan starts, goes on, and the caret reaches the word.
  for (int turn = 0; turn < 1000 && !RunPendingSpellcheck(); ++turn) RunSpellScanStep(doc);
  // "He said " takes offsets 0 to 7 and "thta" 8 to 11, so 12 is just behind the misspelt word.
  EXPECT_EQ(doc.Caret.offset, 12);
}

}  // namespace
}  // namespace qm
