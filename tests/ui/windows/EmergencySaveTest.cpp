// A document damaged inside an edit, whose emergency copy cannot be written
// beside it: the save dialog offers the user's documents folder, the copy
// lands where the user chose, and giving up there is asked once more.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>

#include "core/ShellHelpers.h"
#include "support/OpenSaveFixture.h"
#include "ui/windows/DocumentFiles.h"
#include "ui/windows/MainWindow.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

class EmergencySaveTest : public testing::TOpenSaveTest {
 protected:
  EmergencySaveTest() {
    SetStartingUp(false);
    TSaveServices saves;
    saves.chooseSaveName = [this](TDoc&, TSaveDialogRequest& request) {
      proposed_.push_back(request.fileName);
      if (choice_.empty()) return false;
      request.fileName = choice_;
      return true;
    };
    SetSaveServices(std::move(saves));
  }
  ~EmergencySaveTest() override { SetStartingUp(true); }

  std::u16string choice_;
  std::vector<std::u16string> proposed_;
};

TEST_F(EmergencySaveTest, TheCopyGoesToTheSecondPlaceOrTheUserIsAskedOnceMore) {
  // The folder beside the document is a regular file: no write gets through,
  // not even as root.
  const fs::path blocker = folder_ / "blocker";
  testing::WriteFileBytes(blocker, "not a folder");
  const fs::path second = folder_ / "second" / "rescued.rtf";
  fs::create_directories(second.parent_path());
  struct Case {
    const char* what;
    bool chooses;
    std::deque<TMsgResult> answers;  // will be closed, save?, cannot write, [once more?]
    int questions;
  } cases[] = {
      {"saved in the second place", true, {kResultOK, kResultYes, kResultOK}, 1},
      {"dialog cancelled, then No", false, {kResultOK, kResultYes, kResultOK, kResultNo}, 2},
  };
  for (const Case& c : cases) {
    fs::remove(second);
    proposed_.clear();
    choice_ = c.chooses ? Utf8ToUtf16(second.string()) : u"";
    TDoc& document = [&]() -> TDoc& {
      EXPECT_TRUE(DocDispatcher().OpenFile(Rtf("report.rtf", "Precious words")));
      return *DocDispatcher().ActiveDocument();
    }();
    const std::u16string path = Utf8ToUtf16((blocker / "sub" / "report.rtf").string());
    document.FileName = path;
    document.Modified = true;

    testing::TScriptedUserInterfaceScope scope;
    scope->answers = c.answers;
    TMainWindowServices services;
    AddDamagedDocumentServices(services);
    int closed = 0;
    services.closeDocument = [&](TDoc& closing) {
      ++closed;
      DocDispatcher().DocClosed(closing);
    };
    TMainWindow window(std::move(services));
    document.BeginEdit();
    window.AppException("Index out of range");

    EXPECT_EQ(closed, 1) << c.what;
    ASSERT_EQ(proposed_.size(), 1u) << c.what;
    const fs::path documents = Utf16ToUtf8(GetShellFolder(TShellFolder::kDocuments));
    EXPECT_EQ(fs::path(Utf16ToUtf8(proposed_[0])), documents / "Emergency saving report.rtf")
        << c.what;
    const std::string asked = "Document \"" + Utf16ToUtf8(path) +
                              "\" was modified. Quilmere could try to save it under a different "
                              "name. Would you like to save this document under a different name?";
    EXPECT_EQ(std::count_if(scope->asked.begin(), scope->asked.end(),
                            [&](const auto& a) { return a.text == asked; }),
              c.questions)
        << c.what;
    if (c.chooses) {
      EXPECT_NE(testing::ReadFileBytes(second).find("Precious words"), std::string::npos) << c.what;
    } else {
      EXPECT_FALSE(fs::exists(second)) << c.what;
    }
  }
}

}  // namespace
}  // namespace qm
