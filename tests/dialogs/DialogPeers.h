// What the peer tests share: a document formatted only through the
// formatting dialogs opened by their commands, saved as DOCX and as RTF,
// the RTF turned into DOCX by LibreOffice, and each DOCX read back by a
// python-docx script.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/ProgramState.h"
#include "dialogs/BordersDialog.h"
#include "dialogs/DialogDriving.h"
#include "dialogs/FontDialog.h"
#include "dialogs/ParagraphDialog.h"
#include "formats/rtf/RtfWriterTestSupport.h"
#include "support/ExternalTools.h"
#include "support/TempFiles.h"
#include "support/TestServices.h"
#include "ui/RuleWorld.h"
#include "ui/UiTestSupport.h"
#include "ui/commands/CharacterFormatCommands.h"
#include "ui/commands/FormattingDialogs.h"
#include "ui/commands/ParagraphFormatCommands.h"

namespace qm::dialogtest {

class TPeerDialogWorld : public test::TRuleWorld {
 public:
  TPeerDialogWorld() {
    InstallParagraphCommands();
    InstallCharacterCommands();
    InstallParagraphDialogs();
    InstallBordersDialogs();
    InstallFontDialogs();
  }
  ~TPeerDialogWorld() override {
    SetParagraphDialogs({});
    SetCharacterDialogs({});
  }
  // The command's dialog, changed by `act`, must change the document.
  void Visit(std::int32_t command, const std::function<void(QWidget&)>& act) {
    const std::string before = Dump();
    uitest::TOnModal onModal(act);
    ExecuteCommand(command);
    ASSERT_TRUE(onModal.Ran()) << command;
    ASSERT_NE(Dump(), before) << command << " changed nothing";
  }
};

inline void PeerOK(QWidget& form) { Press(form, TDlgButtonKind::kOK); }

// The test services register the fonts, which the Font dialog checks at OK.
class TDialogPeersTest : public testing::TWithTestServices, public ::testing::Test {
 protected:
  void SetUp() override {
    SKIP_WITHOUT_LIBREOFFICE_AND_UNZIP();
    if (!testing::CommandOutput("/usr/bin/python3 -c 'import docx' 2>/dev/null"))
      SKIP_WITHOUT_TOOL() << "python3-docx is not installed; scripts/install-deps installs it";
  }

  // Our DOCX and LibreOffice's DOCX of our RTF, in this order.
  std::array<std::filesystem::path, 2> SaveBoth(TDoc& doc) {
    const std::filesystem::path ours = work.Path() / "ours.docx";
    const std::filesystem::path rtf = work.Path() / "ours.rtf";
    EXPECT_FALSE(testing::WriteToFile(doc, ours, kFormatDOCX, 0).empty());
    EXPECT_FALSE(testing::WriteToFile(doc, rtf, kFormatRTF, 0).empty());
    testing::CommandOutput(
        "soffice -env:UserInstallation=file://" + (work.Path() / "profile").string() +
        " --headless --convert-to docx --outdir " + testing::ShellQuoted(work.Path() / "lo") + " " +
        testing::ShellQuoted(rtf) + " >/dev/null 2>&1");
    return {ours, work.Path() / "lo" / "ours.docx"};
  }

  // What `script` prints for the DOCX (its errors included).
  std::string Listing(const char* script, const std::filesystem::path& docx) {
    const std::filesystem::path file = work.Path() / "listing.py";
    testing::WriteFileBytes(file, script);
    return testing::CommandOutput("/usr/bin/python3 " + testing::ShellQuoted(file) + " " +
                                  testing::ShellQuoted(docx) + " 2>&1")
        .value_or("");
  }

  // Each expected line is a whole line of the listing.
  static void ExpectLines(const std::string& listing, const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
      EXPECT_NE(("\n" + listing).find("\n" + line + "\n"), std::string::npos) << line << "\nin\n"
                                                                              << listing;
    }
  }

  testing::TTempFolder work;
};

}  // namespace qm::dialogtest
