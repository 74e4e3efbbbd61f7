// Index AutoMark reads a concordance document picked through the open
// dialog: the first two-column table lists the words and their entries, a
// word listed twice marks once, and a concordance without such a table is
// named in the message; the sort commands switch the option and make every
// open document sort its entry list again.
#include "ui/commands/IndexCommands.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "core/TextLocalization.h"
#include "core/settings/ConfigMan.h"
#include "core/text/Unicode.h"
#include "document/Fields.h"
#include "document/StateFlags.h"
#include "resources/UiTexts.h"
#include "support/ScriptedUserInterface.h"
#include "support/TempFiles.h"
#include "ui/RuleWorld.h"
#include "ui/commands/CommandEnabling.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/EditCommands.h"
#include "ui/commands/SelectionFacts.h"

namespace qm {
namespace {

using test::TRuleWorld;

// A concordance: a one-cell table first (not used), then the two-column
// table, whose third row repeats the first row's word with another entry.
constexpr const char* kConcordanceRtf =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\n"
    "\\pard intro\\par\n"
    "\\trowd\\cellx3000\\pard\\intbl single\\cell\\row\n"
    "\\pard between\\par\n"
    "\\trowd\\cellx2000\\cellx4000\\pard\\intbl alpha\\cell Alpha entry\\cell\\row\n"
    "\\trowd\\cellx2000\\cellx4000\\pard\\intbl  beta \\cell Beta\\cell\\row\n"
    "\\trowd\\cellx2000\\cellx4000\\pard\\intbl alpha\\cell Other\\cell\\row\n"
    "\\trowd\\cellx2000\\cellx4000\\pard\\intbl gamma\\cell \\cell\\row\n"
    "\\pard after\\par}\n";

class TIndexWorld : public TRuleWorld {
 public:
  TIndexWorld() {
    InstallEditingWorkers();
    InstallEditCommands();
    Text({u"alpha and beta", u"beta again, then alpha", u"gamma"});
    Caret(0, 0);
  }
  ~TIndexWorld() override { SetConcordanceChooser(nullptr); }

  // The open dialog picks the file.
  void Picks(const std::u16string& path) {
    SetConcordanceChooser([path]() -> std::optional<std::u16string> { return path; });
  }

  std::vector<std::string> EntryCodes() {
    std::vector<std::string> codes;
    for (const auto& field : doc.Fields) {
      if (field->kind == kFieldField && field->fieldType == kFieldTypeXE)
        codes.push_back(Utf16ToUtf8(field->text));
    }
    return codes;
  }

  testing::TTempFolder work;
};

std::u16string WriteConcordance(const testing::TTempFolder& work) {
  const std::filesystem::path path = work / "concordance.rtf";
  std::ofstream(path) << kConcordanceRtf;
  return Utf8ToUtf16(path.string());
}

TEST(IndexCommands, AutoMarkMarksEachConcordanceWordOncePerParagraph) {
  TIndexWorld w;
  testing::TScriptedUserInterfaceScope ui;
  w.Picks(WriteConcordance(w.work));
  ASSERT_TRUE(IsCommandEnabled(5303)) << DisabledReasonText();
  const std::string before = w.Dump();
  ExecuteCommand(5303);
  // alpha and beta in both paragraphs; gamma has no entry text.
  const std::vector<std::string> expected = {"XE \"Alpha entry\"", "XE \"Alpha entry\"",
                                             "XE \"Beta\"", "XE \"Beta\""};
  std::vector<std::string> codes = w.EntryCodes();
  std::sort(codes.begin(), codes.end());
  EXPECT_EQ(codes, expected);
  ASSERT_EQ(ui->asked.size(), 1u);
  EXPECT_EQ(ui->asked[0].text, "New entries added: 4");
  EXPECT_EQ(w.doc.UndoIndex, 0);
  ExecuteCommand(3840);
  EXPECT_EQ(w.Dump(), before);
}

// An open document of the file's name is the concordance; without a
// two-column table it is named in the message and stays open as it was.
TEST(IndexCommands, AutoMarkWithoutATwoColumnTableNamesTheConcordance) {
  TIndexWorld w;
  testing::TScriptedUserInterfaceScope ui;
  w.second.FileName = u"/somewhere/words.rtf";
  w.context->documents.push_back(&w.second);
  w.Picks(w.second.FileName);
  ExecuteCommand(5303);
  ASSERT_EQ(ui->asked.size(), 1u);
  EXPECT_EQ(ui->asked[0].text, "The \"words.rtf\" document doesn't contain a two-column table.");
  EXPECT_TRUE(w.EntryCodes().empty());
  EXPECT_EQ(w.doc.UndoIndex, -1);
  EXPECT_EQ(w.context->documents.back(), &w.second);
}

TEST(IndexCommands, SortingEntriesSwitchesTheOptionAndInvalidatesEveryList) {
  TIndexWorld w;
  w.Object(kFieldField, kFieldTypeXE)->text = u"XE \"b\"";
  w.P(u"[0]0entry");
  w.Caret(0, 0);
  w.context->documents.push_back(&w.second);
  for (const std::int32_t command : {5315, 5316}) {
    SCOPED_TRACE(command);
    for (TDoc* open : {&w.doc, &w.second}) open->SetFlag(kFlagIndexEntriesValid, true);
    ASSERT_TRUE(IsCommandEnabled(command)) << DisabledReasonText();
    ExecuteCommand(command);
    EXPECT_EQ(IndexEntriesSortedByName(), command == 5315);
    EXPECT_FALSE(w.doc.Flag(kFlagIndexEntriesValid));
    EXPECT_FALSE(w.second.Flag(kFlagIndexEntriesValid));
  }
}

}  // namespace
}  // namespace qm
