// The open dialogs the insert commands run: each starts where it should with
// the filter of all its types chosen, gives back the chosen files in order
// with the format of the chosen filter, and nothing when cancelled.
#include "ui/windows/InsertFileDialogs.h"

#include <QFileDialog>
#include <QLineEdit>

#include <functional>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "core/text/Unicode.h"
#include "support/TempFiles.h"
#include "support/TestServices.h"
#include "ui/UiTestSupport.h"
#include "ui/commands/InsertCommands.h"
#include "ui/dialogs/FileDialogs.h"

namespace qm {
namespace {

// The dialogs preview what is selected, which lays documents out.
class InsertFileDialogsTest : public ::testing::Test, protected testing::TWithTestServices {
 protected:
  // The insert dialogs are program-wide, so those in place are kept in saved_ before the install
  // replaces them, and the destructor puts them back. The memory is cleared at both ends so that a
  // folder remembered by one test cannot decide where another's dialog starts.
  InsertFileDialogsTest() : saved_(InsertDialogs()) {
    FileDialogMemory() = {};
    InstallInsertFileDialogs();
  }
  ~InsertFileDialogsTest() override {
    SetInsertDialogs(saved_);
    FileDialogMemory() = {};
  }

  std::u16string Path(const char* name) const {
    return Utf8ToUtf16((folder_.Path() / name).string());
  }

  testing::TTempFolder folder_;

 private:
  TInsertDialogs saved_;
};

TEST_F(InsertFileDialogsTest, DialogsStartAtTheirFolderWithAllTypesChosen) {
  for (const char* name : {"a.png", "b.jpg", "c.rtf", "d.txt", "e.gif"}) {
    testing::WriteFileBytes(folder_ / name, "x");
  }
  // Slot 1 serves the two openDocuments cases, which pass no folder; the picture cases pass theirs
  // in the call.
  FileDialogMemory().folders[1] = Utf8ToUtf16(folder_.Path().string());
  const struct {
    const char* name;
    std::function<std::optional<TChosenFiles>()> run;
    const char* filter;
    const char* typed;  // null: cancel
    std::vector<std::u16string> files;
    // Differs from the number passed to openPictures: asking for 5 opens on the GIF filter and
    // gives back 4. Not compared for the cancelled case.
    std::int32_t format;
  } cases[] = {
      {"pictures from the folder given",
       [this] { return *InsertDialogs().openPictures.Call(Utf8ToUtf16(folder_.Path().string()), 0); },
       "All Picture Types",
       "\"b.jpg\" \"a.png\"",
       {Path("b.jpg"), Path("a.png")},
       7},
      {"a picture with the filter asked for",
       [this] { return *InsertDialogs().openPictures.Call(Utf8ToUtf16(folder_.Path().string()), 5); },
       "GIF images",
       "\"e.gif\"",
       {Path("e.gif")},
       4},
      {"documents from the remembered folder",
       [] { return *InsertDialogs().openDocuments.Call(); },
       "All Document Types",
       "\"d.txt\" \"c.rtf\"",
       {Path("d.txt"), Path("c.rtf")},
       7},
      {"a cancelled dialog",
       [] { return *InsertDialogs().openDocuments.Call(); },
       "All Document Types",
       nullptr,
       {},
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Set up before c.run(), since the modal dialog holds that call until the lambda accepts or
    // rejects it.
    uitest::TOnModal act([&](QWidget& modal) {
      auto& dialog = dynamic_cast<QFileDialog&>(modal);
      EXPECT_EQ(dialog.directory().absolutePath().toStdString(), folder_.Path().string());
      EXPECT_TRUE(dialog.selectedNameFilter().startsWith(c.filter))
          << dialog.selectedNameFilter().toStdString();
      if (!c.typed) return static_cast<QDialog&>(dialog).reject();
      // Qt's own, non-native file dialog gives its name field this object name. Several names are
      // typed in quotes, and b.jpg must stay before a.png in the result.
      modal.findChild<QLineEdit*>("fileNameEdit")->setText(c.typed);
      // QFileDialog makes accept() protected, so it is called through QDialog; being virtual, it
      // still runs the file dialog's version.
      static_cast<QDialog&>(dialog).accept();
    });
    const std::optional<TChosenFiles> chosen = c.run();
    // Without this, a dialog that never opened would leave the lambda's checks unrun and
    // unnoticed.
    ASSERT_TRUE(act.Ran());
    ASSERT_EQ(chosen.has_value(), c.typed != nullptr);
    if (!chosen) continue;
    EXPECT_EQ(chosen->files, c.files);
    EXPECT_EQ(chosen->format, c.format);
  }
}

}  // namespace
}  // namespace qm
