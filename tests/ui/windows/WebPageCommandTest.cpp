// "Save as Web page" from the command table: the page and its picture folder
// are written under the chosen name, and the document keeps its own name
// and state.
#include <QFileDialog>

#include <gtest/gtest.h>

#include <filesystem>

#include "program/DocFiles.h"
#include "support/OpenSaveFixture.h"
#include "ui/commands/CommandContext.h"
#include "ui/windows/FileCommands.h"
#include "ui/windows/WebPageCommand.h"
#include "ui/UiTestSupport.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

class WebPageCommandTest : public testing::TOpenSaveTest {
 protected:
  // The dialogs between the file dialog and the export stand aside: the
  // page is written as Save would, the PDF with the options given.
  WebPageCommandTest() : saved_(SetCommandContext(MakeDispatcherCommandContext())) {
    TExportDialogs dialogs;
    dialogs.saveAsWeb = [](TDoc& document, const std::u16string& path) {
      WriteWebPage(document, path);
    };
    dialogs.pdfOptions = [this](TDoc*, TPdfExportChoice& choice) {
      choice.options.title = pdfTitle_;
      return true;
    };
    SetExportDialogs(std::move(dialogs));
  }
  ~WebPageCommandTest() override {
    SetExportDialogs({});
    SetCommandContext(std::move(saved_));
  }

  std::unique_ptr<ICommandContext> saved_;
  std::u16string pdfTitle_ = u"Chosen title";
};

TEST_F(WebPageCommandTest, WritesThePageAndLeavesTheDocumentAsItWas) {
  const std::u16string name = Rtf("story.rtf", "once upon a time");
  ASSERT_TRUE(DocDispatcher().OpenFile(name));
  TDoc& document = *DocDispatcher().Documents().front();
  document.SetModified(true);
  const fs::path page = TempPath("web/story page.htm");
  fs::create_directories(page.parent_path());
  std::string proposed;
  {
    uitest::TOnModal choose([&](QWidget& modal) {
      auto& dialog = dynamic_cast<QFileDialog&>(modal);
      proposed = dialog.selectedFiles().value(0).toStdString();
      dialog.selectFile(QString::fromStdString(page.string()));
      static_cast<QDialog&>(dialog).accept();
    });
    ExecuteFileCommand(230);
  }
  EXPECT_EQ(fs::path(proposed).filename(), "story.htm");
  const std::string html = testing::ReadFileBytes(page);
  EXPECT_EQ(html.rfind("<!DOCTYPE html>", 0), 0u);
  EXPECT_NE(html.find("once upon a time"), std::string::npos);
  EXPECT_EQ(document.FileName, name);
  EXPECT_TRUE(document.Modified);
}

// "Save as PDF" proposes the document's name with ".pdf" and writes a
// complete PDF there, the document keeping its own name.
TEST_F(WebPageCommandTest, SaveAsPdfWritesThePdfBesideTheDocument) {
  const std::u16string name = Rtf("story.rtf", "once upon a time");
  ASSERT_TRUE(DocDispatcher().OpenFile(name));
  TDoc& document = *DocDispatcher().Documents().front();
  const fs::path pdf = TempPath("story out.pdf");
  std::string proposed;
  {
    uitest::TOnModal choose([&](QWidget& modal) {
      auto& dialog = dynamic_cast<QFileDialog&>(modal);
      proposed = dialog.selectedFiles().value(0).toStdString();
      dialog.selectFile(QString::fromStdString(pdf.string()));
      static_cast<QDialog&>(dialog).accept();
    });
    ExecuteFileCommand(232);
  }
  EXPECT_EQ(fs::path(proposed).filename(), "story.pdf");
  const std::string bytes = testing::ReadFileBytes(pdf);
  EXPECT_EQ(bytes.rfind("%PDF-", 0), 0u);
  EXPECT_NE(bytes.find("%%EOF"), std::string::npos);
  // The options chosen reach the file.
  EXPECT_NE(bytes.find("Chosen title"), std::string::npos);
  EXPECT_EQ(document.FileName, name);
}

}  // namespace
}  // namespace qm
