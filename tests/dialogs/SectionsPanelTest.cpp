// The Sections panel on the active three-section document: it lists the
// sections and tells the commands which one is highlighted, a section link
// highlights another, Expand All opens every group, and a read-only
// document refuses a change with its message.
#include "dialogs/SectionsPanel.h"

#include <QListWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "document/DocumentDump.h"
#include "document/StateFlags.h"
#include "editing/SectionsReport.h"
#include "formats/rtf/RtfWriterTestSupport.h"
#include "support/ScriptedCommandContext.h"
#include "support/ScriptedUserInterface.h"
#include "support/TestServices.h"
#include "ui/commands/ObjectCommands.h"
#include "ui/controls/HyperBox.h"
#include "ui/windows/DocumentWindow.h"

namespace qm {
namespace {

// Drives a panel over a document parsed from a short RTF string, calling its public entry points
// and then reading back its list, its text, the command state and the document. The constructor
// swaps in the window factory and installs the commands, then opens the document and makes it
// active, and only after that does the panel read it. The scripted user interface keeps what was
// asked, so a test can check the message.
class SectionsPanelTest : public testing::TWithTestServices, public ::testing::Test {
 protected:
  SectionsPanelTest() : savedFactory_(SetWindowFactory(MakeDocFormFactory(nullptr))) {
    InstallObjectCommands();
    opened_ = testing::OpenRtf(
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 DejaVu Sans;}}\\f0\\fs22 One\\sect\\sectd\\sbkpage "
        "Two\\sect\\sectd\\sbkpage Three\\par}");
    context_->active = opened_.document.get();
    context_->documents = {opened_.document.get()};
    // Nothing hands the panel its document directly, so the scripted context must already name it
    // as active before UpdateFromDoc runs.
    panel_ = std::make_unique<TSectionsPanel>(nullptr);
    panel_->resize(240, 500);
    panel_->UpdateFromDoc();
  }
  // Members are destroyed only after this body, so the panel and then the document are released by
  // hand while the constructor's window factory is still installed.
  ~SectionsPanelTest() override {
    panel_.reset();
    opened_.document.reset();
    SetWindowFactory(std::move(savedFactory_));
  }

  TDoc& Doc() { return *opened_.document; }
  std::u16string Shown() { return panel_->Properties().Text(); }

  testing::TScriptedCommandContextScope context_;
  testing::TScriptedUserInterfaceScope ui;
  testing::TOpened opened_;
  std::unique_ptr<TSectionsPanel> panel_;

 private:
  std::unique_ptr<IWindowFactory> savedFactory_;
};

TEST_F(SectionsPanelTest, ListsSectionsAndTellsWhichIsHighlighted) {
  ASSERT_TRUE(opened_.ok);
  EXPECT_EQ(panel_->List().count(), 3);
  EXPECT_EQ(panel_->List().item(2)->text(), QStringLiteral("Section 3"));
  // Section numbers are added to the link's base and count from 0, so + 1 is the second section:
  // place 1 and row 1 of 0 to 2, neither first nor last.
  panel_->ClickLink(kSectionsLinkSection + 1);
  EXPECT_EQ(HighlightedSectionPlace(Doc()), 1);
  TPanelsState state;
  panel_->AddState(state);
  EXPECT_TRUE(state.sectionHighlighted);
  EXPECT_EQ(state.highlightedSection, 1);
  EXPECT_FALSE(state.highlightedSectionIsFirst);
  EXPECT_FALSE(state.highlightedSectionIsLast);
  EXPECT_EQ(panel_->List().currentRow(), 1);
}

TEST_F(SectionsPanelTest, ExpandAllOpensEveryGroupAndCollapseAllClosesThem) {
  panel_->ExpandAll(true);
  EXPECT_NE(Shown().find(u"Paper format:"), std::u16string::npos);
  EXPECT_NE(Shown().find(u"Footnote location:"), std::u16string::npos);
  panel_->ExpandAll(false);
  EXPECT_EQ(Shown().find(u"Paper format:"), std::u16string::npos);
}

TEST_F(SectionsPanelTest, AReadOnlyDocumentRefusesWithItsMessage) {
  panel_->ClickLink(kSectionsLinkSection);
  // The flag goes on after the section is highlighted, so only the mirror link meets a read-only
  // document.
  Doc().SetFlag(kFlagOpenedReadOnly, true);
  const std::string before = DumpDocument(Doc());
  panel_->ClickLink(kSectionsLinkMirror);
  EXPECT_EQ(DumpDocument(Doc()), before);
  // This must be an ASSERT, because the next line indexes the first entry.
  ASSERT_EQ(ui->asked.size(), 1u);
  EXPECT_NE(ui->asked[0].text.find("read-only"), std::string::npos) << ui->asked[0].text;
}

}  // namespace
}  // namespace qm
