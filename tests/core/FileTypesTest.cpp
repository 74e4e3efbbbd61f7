// Tests of the program's file types on the desktop, read back by the
// desktop's own tools: the entry and package validate, the MIME database
// knows our type afterwards, a default the user chose stays, and removing
// (twice) takes it all away again.
#include "core/FileTypes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/base/Process.h"
#include "support/ExternalTools.h"
#include "support/TempFiles.h"
#include "support/TempHome.h"

namespace qm {
namespace {

namespace fs = std::filesystem;
using testing::CommandOutput;
using testing::ReadFileBytes;
using testing::WriteFileBytes;

TEST(FileTypesTest, OfferedToTheDesktopWithoutTakingItsDefaults) {
  for (const char* tool :
       {"desktop-file-validate", "xmllint", "update-mime-database", "xdg-mime", "gio"}) {
    if (testing::HaveCommand(tool)) continue;
    if (testing::ToolsRequired()) FAIL() << tool << " is missing";
    GTEST_SKIP() << tool << " is missing";
  }
  testing::TTempHome home;
  const fs::path data = home / ".local/share";
  // xdg-mime asks the desktop's MIME database (through gio) for a file's type.
  const std::string xdgMime = "XDG_CURRENT_DESKTOP=GNOME xdg-mime query ";
  WriteFileBytes(
      data / "applications/other-editor.desktop",
      "[Desktop Entry]\nType=Application\nName=Other\nExec=true %f\nMimeType=text/rtf;\n");
  const std::string chosen = "[Default Applications]\ntext/rtf=other-editor.desktop\n";
  WriteFileBytes(home / ".config/mimeapps.list", chosen);
  const std::optional<std::string> before = CommandOutput(xdgMime + "default text/rtf");
  ASSERT_EQ(before, "other-editor.desktop\n");
  WriteFileBytes(home / "a.qdpr", "project\x01\x02");
  const std::string filetype = xdgMime + "filetype '" + (home / "a.qdpr").string() + "'";

  RegisterFileTypes(false);
  const fs::path entry = data / kFileTypesDesktopEntry;
  const fs::path package = data / kFileTypesMimePackage;
  EXPECT_EQ(CommandOutput("desktop-file-validate '" + entry.string() + "' 2>&1"), "");
  EXPECT_EQ(CommandOutput("xmllint --noout '" + package.string() + "' 2>&1"), "");
  const std::string text = ReadFileBytes(entry);
  EXPECT_NE(text.find("Exec=\"" + platform::OwnExecutablePath() + "\" -p %F\n"), std::string::npos)
      << text;
  EXPECT_EQ(text.find("-pt"), std::string::npos) << text;
  ASSERT_TRUE(CommandOutput("update-mime-database '" + (data / "mime").string() + "'"));
  EXPECT_EQ(CommandOutput(filetype), std::string(kDocumentProjectMimeType) + "\n");
  EXPECT_EQ(CommandOutput(xdgMime + "default text/rtf"), before);
  EXPECT_EQ(ReadFileBytes(home / ".config/mimeapps.list"), chosen);

  RegisterFileTypes(true);
  RegisterFileTypes(true);
  EXPECT_FALSE(fs::exists(entry));
  EXPECT_FALSE(fs::exists(package));
  EXPECT_NE(CommandOutput(filetype), std::string(kDocumentProjectMimeType) + "\n");
  EXPECT_EQ(CommandOutput(xdgMime + "default text/rtf"), before);
}

}  // namespace
}  // namespace qm
