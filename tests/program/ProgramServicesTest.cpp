// The program's one installing routine: a required service left out stops
// the start with an internal error naming it and installs nothing; a full
// set wires the engine so that a document made with a window gets the
// factory's window and edits through the dispatcher.
#include "program/ProgramServices.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/Errors.h"
#include "core/Unicode.h"
#include "document/ContentStream.h"
#include "document/Document.h"
#include "document/Paragraph.h"
#include "editing/CommandDispatcher.h"
#include "support/HeadlessDocWindow.h"
#include "support/ScriptedUserInterface.h"

namespace qm {
namespace {

using testing::THeadlessDocWindow;
using testing::TScriptedUserInterface;

class TCountingWindowFactory final : public IWindowFactory {
 public:
  explicit TCountingWindowFactory(int& made) : made_(made) {}
  std::unique_ptr<IDocWindow> CreateWindow(TDoc&) override {
    ++made_;
    return std::make_unique<THeadlessDocWindow>();
  }

 private:
  int& made_;
};

TProgramServices FullSet(int& windowsMade) {
  TProgramServices services;
  services.userInterface = std::make_unique<TScriptedUserInterface>();
  services.windowFactory = std::make_unique<TCountingWindowFactory>(windowsMade);
  return services;
}

TEST(ProgramServicesTest, AMissingRequiredServiceStopsTheStartNamingIt) {
  struct TCase {
    const char* service;
    std::function<void(TProgramServices&)> leaveOut;
  };
  const std::vector<TCase> cases = {
      {"user interface", [](TProgramServices& s) { s.userInterface.reset(); }},
      {"window factory", [](TProgramServices& s) { s.windowFactory.reset(); }},
  };
  for (const TCase& c : cases) {
    int windowsMade = 0;
    TProgramServices services = FullSet(windowsMade);
    c.leaveOut(services);
    try {
      InstallProgramServices(std::move(services));
      ADD_FAILURE() << c.service << ": no error";
    } catch (const EInternalError& error) {
      EXPECT_NE(std::string(error.what()).find(std::string("\"") + c.service + "\""),
                std::string::npos)
          << error.what();
    }
    // Nothing of the incomplete set was installed.
    TDoc shown(true);
    EXPECT_EQ(windowsMade, 0) << c.service;
  }
}

TEST(ProgramServicesTest, AFullSetWiresTheEngine) {
  int windowsMade = 0;
  InstallProgramServices(FullSet(windowsMade));
  TDoc document(true);
  EXPECT_EQ(windowsMade, 1);
  document.Par(0).AppendTag(kTagSpecialChar, kSpecialParMark);
  std::u16string typed = u"typed";
  PerformCommand(document, dcTypeText, &typed, 0);
  const TParText text = document.Par(0).GetText();
  EXPECT_EQ(Utf16ToUtf8(text.View()).substr(0, 5), "typed");
  EXPECT_EQ(document.UndoList.size(), 1u);
  SetWindowFactory(nullptr);
}

}  // namespace
}  // namespace qm
