// LibreOffice reads the Format Palette as the settings keep it: the stored
// RTF, written to a file, becomes a DOCX whose styles carry the entries'
// names, also those holding "||", quotes, braces or characters beyond ASCII.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/Styles.h"
#include "core/settings/ConfigMan.h"
#include "core/text/Unicode.h"
#include "support/ExternalTools.h"
#include "support/FreshProgramState.h"
#include "support/TempFiles.h"
#include "support/TestServices.h"
#include "ui/commands/FormatPalette.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

// A name as a DOCX attribute value holds it.
std::string XmlAttribute(const std::u16string& name) {
  std::string escaped;
  // The name is walked as UTF-8 bytes. The bytes of characters beyond ASCII are all 0x80 or
  // higher, so they can't match a case below and pass unchanged, while say "hi" becomes say
  // &quot;hi&quot;.
  for (const char c : Utf16ToUtf8(name)) {
    switch (c) {
      case '"':
        escaped += "&quot;";
        break;
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

class FormatPalettePeers : public testing::TWithTestServices, public ::testing::Test {
 protected:
  void SetUp() override { SKIP_WITHOUT_LIBREOFFICE_AND_UNZIP(); }
};

TEST_F(FormatPalettePeers, LibreOfficeReadsTheStoredEntriesWithTheirNames) {
  TFormatPalette palette;
  const std::vector<std::u16string> names = {u"A||B", u"say \"hi\" {now}", u"Ünïcödé € ß",
                                             u"日本語"};
  // The names go to entries 2 to 5, and the built-in entries after them keep theirs.
  for (std::size_t i = 0; i < names.size(); ++i)
    palette.Entry(static_cast<int>(i) + 2).name = names[i];
  // The added entry gets no name here; the palette itself must call it "Format 1", which is looked
  // for below.
  palette.AddEntry(nullptr);
  TGeneralOptions options;
  palette.SaveToSettings(options);
  ASSERT_FALSE(options.formatPalette.empty());

  testing::TTempFolder work;
  const fs::path rtf = work.Path() / "palette.rtf";
  // The temporary stream closes at the end of this statement, so the whole file is on disk before
  // LibreOffice opens it.
  std::ofstream(rtf, std::ios::binary) << options.formatPalette;
  // A profile inside the work folder keeps the conversion apart from the user's own LibreOffice.
  // Its output is discarded, so a failed conversion shows up as empty styles below.
  testing::CommandOutput(
      "soffice -env:UserInstallation=file://" + (work.Path() / "profile").string() +
      " --headless --convert-to docx --outdir " + testing::ShellQuoted(work.Path()) + " " +
      testing::ShellQuoted(rtf) + " >/dev/null 2>&1");
  const std::string styles =
      testing::CommandOutput("unzip -p " + testing::ShellQuoted(work.Path() / "palette.docx") +
                             " word/styles.xml")
          .value_or("");
  ASSERT_FALSE(styles.empty()) << "LibreOffice made no DOCX of the stored palette";
  std::vector<std::u16string> expected = names;
  expected.insert(expected.end(), {u"Underline", u"Engraved", u"Format 1"});
  for (const std::u16string& name : expected) {
    // The whole element is searched for, quotes included, so a longer name that merely contains
    // this one doesn't count.
    EXPECT_NE(styles.find("<w:name w:val=\"" + XmlAttribute(name) + "\"/>"), std::string::npos)
        << Utf16ToUtf8(name);
  }
}

}  // namespace
}  // namespace qm
