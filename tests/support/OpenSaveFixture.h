// The fixture of the opening and saving tests: the program's services with a
// scripted user interface and headless windows, a private temporary folder
// (the safe copies' home), a templates and a documents folder, and small RTF
// files written on demand.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "core/Files.h"
#include "core/text/Unicode.h"
#include "document/Document.h"
#include "document/DocumentServices.h"
#include "document/Paragraph.h"
#include "program/DocDispatcher.h"
#include "program/SaveCommands.h"
#include "support/HeadlessDocWindow.h"
#include "support/ScriptedUserInterface.h"
#include "support/TempFiles.h"
#include "support/TestServices.h"

namespace qm::testing {

class TOpenSaveTest : public ::testing::Test, protected TWithTestServices {
 protected:
  TOpenSaveTest() {
    std::filesystem::create_directories(folder_ / "temp");
    std::filesystem::create_directories(folder_ / "docs");
    SetTempFolder(Utf8ToUtf16((folder_ / "temp").string()));
    TDocumentServices services = DocumentServices();
    services.templatesFolder = [this] {
      return Utf8ToUtf16((folder_ / "templates").string()) + u"/";
    };
    services.documentsFolder = [this] { return Utf8ToUtf16((folder_ / "docs").string()) + u"/"; };
    services.isDocumentOpen = [](const std::u16string& path) {
      return DocDispatcher().FindOpenDoc(path, false) != nullptr;
    };
    SetDocumentServices(std::move(services));
    ResetDocDispatcher();
  }
  ~TOpenSaveTest() override {
    ResetDocDispatcher();
    SetSaveServices({});
    SetTempFolder({});
  }

  // A document file holding one paragraph of text.
  std::u16string Rtf(std::string_view name, std::string_view text) {
    const std::filesystem::path path = folder_ / "docs" / std::string(name);
    WriteFileBytes(path,
                   "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 " + std::string(text) + "\\par}");
    return Utf8ToUtf16(path.string());
  }
  std::filesystem::path TempPath(std::string_view name) const {
    return folder_ / "temp" / std::string(name);
  }
  static std::string FirstLine(const TDoc& document) {
    std::u16string text(document.Par(0).GetText().View());
    while (!text.empty() && text.back() < u' ') text.pop_back();  // the paragraph mark
    return Utf16ToUtf8(text);
  }

  TTempFolder folder_;
  THeadlessWindows windows_;
  TScriptedUserInterfaceScope ui_;
};

}  // namespace qm::testing
