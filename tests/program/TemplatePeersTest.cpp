// The built-in templates are RTF that LibreOffice reads: each converts to
// OpenDocument text.
#include <gtest/gtest.h>

#include <filesystem>

#include "resources/DocTemplates.h"
#include "support/ExternalTools.h"
#include "support/TempFiles.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

// Writes both templates into one temporary folder, converts them in a single soffice start and
// expects a non-empty .odt of the same name for each.
TEST(TemplatePeersTest, LibreOfficeReadsTheBuiltInTemplates) {
  if (!testing::HaveCommand("soffice"))
    SKIP_WITHOUT_TOOL() << "LibreOffice (soffice) is not installed; scripts/install-deps installs it";
  testing::TTempFolder folder("qm-templates-");
  for (const char* name : {"NORMAL", "PLAIN"}) {
    testing::WriteFileBytes(folder / (std::string(name) + ".rtf"), DocTemplateResource(name));
  }
  // The profile inside the temporary folder keeps this run apart from a LibreOffice already open
  // under the user's own profile.
  const std::string command =
      "soffice -env:UserInstallation=file://" + (folder / "profile").string() +
      " --headless --convert-to odt --outdir " + testing::ShellQuoted(folder.Path()) + " " +
      testing::ShellQuoted(folder / "NORMAL.rtf") + " " +
      testing::ShellQuoted(folder / "PLAIN.rtf") + " >/dev/null 2>&1";
  ASSERT_TRUE(testing::CommandOutput(command).has_value());
  for (const char* name : {"NORMAL", "PLAIN"}) {
    const fs::path converted = folder / (std::string(name) + ".odt");
    // A zero exit status does not prove that a file was written, so each output is looked for;
    // file_size would throw on a missing one.
    ASSERT_TRUE(fs::exists(converted)) << name;
    EXPECT_GT(fs::file_size(converted), 0u) << name;
  }
}

}  // namespace
}  // namespace qm
