// A save into a folder that cannot be written shows the program's error
// box with the system's reason and Retry and Cancel; Retry tries again,
// Cancel ends the save.
#include <sys/mount.h>
#include <unistd.h>

#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "core/text/Unicode.h"
#include "document/Document.h"
#include "document/Paragraph.h"
#include "formats/OpenSaveTestSupport.h"
#include "support/TempFiles.h"
#include "ui/dialogs/MessageDialog.h"
#include "ui/dialogs/QtUserInterface.h"
#include "ui/UiTestSupport.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

// A folder nobody may write into: its write bits taken away, or, for root
// whom those do not stop, a file system mounted read-only.
class TReadOnlyFolder {
 public:
  explicit TReadOnlyFolder(const fs::path& where) : where_(where) {
    fs::create_directories(where_);
    fs::permissions(where_, fs::perms::owner_read | fs::perms::owner_exec);
    if (::access(where_.c_str(), W_OK) != 0) return;
    mounted_ = ::mount("tmpfs", where_.c_str(), "tmpfs", MS_RDONLY, "size=16k") == 0;
  }
  ~TReadOnlyFolder() {
    if (mounted_) ::umount2(where_.c_str(), MNT_DETACH);
  }
  bool ReadOnly() const { return ::access(where_.c_str(), W_OK) != 0; }

 private:
  fs::path where_;
  bool mounted_ = false;
};

TEST(FileErrorTest, SavingIntoAReadOnlyFolderAsksRetryOrCancel) {
  testing::TTempFolder temp;
  TReadOnlyFolder folder(temp / "locked");
  if (!folder.ReadOnly()) GTEST_SKIP() << "no folder could be made read-only here";
  std::unique_ptr<IUserInterface> previous = SetUserInterface(std::make_unique<TQtUserInterface>());
  TDoc document(false);
  document.Par(0).AppendText(u"some words");
  const fs::path path = temp / "locked" / "document.txt";

  int boxes = 0;
  std::unique_ptr<uitest::TOnModal> act;
  std::function<void(QWidget&)> answer = [&](QWidget& modal) {
    auto& form = dynamic_cast<TMessageDlgForm&>(modal);
    ++boxes;
    EXPECT_EQ(modal.windowTitle(), "Error");
    const QString text = form.TextLabel()->text();
    EXPECT_TRUE(text.startsWith("Error writing file \"" + QString::fromStdString(path.string()) +
                                "\".\n\n"))
        << text.toStdString();
    EXPECT_TRUE(text.endsWith("Permission denied") || text.endsWith("Read-only file system"))
        << text.toStdString();
    for (int index = 0; index < kMessageButtonCount; ++index) {
      EXPECT_EQ(form.Button(index) != nullptr, index == 3 || index == 5) << "button " << index;
    }
    EXPECT_TRUE(form.Button(5)->isDefault()) << "Retry";
    if (boxes == 1) {
      act = std::make_unique<uitest::TOnModal>(answer);  // the box after Retry
      QTest::keyClick(&modal, Qt::Key_Return);
    } else {
      QTest::keyClick(&modal, Qt::Key_Escape);
    }
  };
  act = std::make_unique<uitest::TOnModal>(answer);
  EXPECT_EQ(testing::SaveText(document, path, kEncodingUtf8), kWriteFailed);
  EXPECT_EQ(boxes, 2);
  EXPECT_FALSE(fs::exists(path));
  SetUserInterface(std::move(previous));
}

}  // namespace
}  // namespace qm
