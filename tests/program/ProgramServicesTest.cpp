// The program's one installing routine: a required service left out stops
// the start with an internal error naming it and installs nothing; a full
// set wires the engine so that a document made with a window gets the
// factory's window and edits through the dispatcher, and the screen part
// reaches the engine, its window wiring once at start and once more after
// the settings load; a fresh program state starts unwired.
#include "program/ProgramServices.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Errors.h"
#include "core/ProgramState.h"
#include "core/text/Unicode.h"
#include "document/ContentStream.h"
#include "document/Document.h"
#include "document/Paragraph.h"
#include "editing/CommandDispatcher.h"
#include "formats/FormatServices.h"
#include "support/FakeClipboard.h"
#include "layout/ViewGeometry.h"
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
  // The table names every service the routine requires.
  std::vector<std::string_view> named;
  for (const TCase& c : cases) named.emplace_back(c.service);
  EXPECT_EQ(named, MissingRequiredServices(TProgramServices{}));
  int fullMade = 0;
  EXPECT_TRUE(MissingRequiredServices(FullSet(fullMade)).empty());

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
    WindowOf(shown);
    EXPECT_EQ(windowsMade, 0) << c.service;
  }
}

TEST(ProgramServicesTest, AFullSetWiresTheEngine) {
  int windowsMade = 0;
  InstallProgramServices(FullSet(windowsMade));
  TDoc document(true);
  EXPECT_NE(WindowOf(document), nullptr);
  EXPECT_EQ(windowsMade, 1);
  document.Par(0).AppendTag(kTagSpecialChar, kSpecialParMark);
  std::u16string typed = u"typed";
  PerformCommand(document, dcTypeText, &typed, 0);
  const TParText text = document.Par(0).GetText();
  EXPECT_EQ(Utf16ToUtf8(text.View()).substr(0, 5), "typed");
  EXPECT_EQ(document.UndoList.size(), 1u);
  SetWindowFactory(nullptr);
}

// What the routine installs lives in the program state: a fresh state starts
// unwired, and the state it stood in for keeps its wiring.
TEST(ProgramServicesTest, AFreshProgramStateStartsUnwired) {
  int windowsMade = 0;
  TProgramServices services = FullSet(windowsMade);
  IUserInterface* given = services.userInterface.get();
  InstallProgramServices(std::move(services));
  {
    TFreshProgramState fresh;
    EXPECT_NE(&UserInterface(), given);
    EXPECT_FALSE(FormatServices().settings);
    TDoc document(true);
    WindowOf(document);
    EXPECT_EQ(windowsMade, 0);
  }
  EXPECT_EQ(&UserInterface(), given);
  EXPECT_TRUE(FormatServices().settings);
  TDoc document(true);
  WindowOf(document);
  EXPECT_EQ(windowsMade, 1);
  SetWindowFactory(nullptr);
}

class TCountingWindowWiring final : public IWindowWiring {
 public:
  TCountingWindowWiring(int& installed, int& settingsApplied)
      : installed_(installed), settingsApplied_(settingsApplied) {}
  void Install() override { ++installed_; }
  void ApplyLoadedSettings() override { ++settingsApplied_; }

 private:
  int& installed_;
  int& settingsApplied_;
};

TEST(ProgramServicesTest, TheScreenPartReachesTheEngine) {
  int windowsMade = 0, installed = 0, settingsApplied = 0;
  TProgramServices services = FullSet(windowsMade);
  auto clipboard = std::make_unique<testing::TFakeClipboard>();
  IClipboard* given = clipboard.get();
  services.screen.clipboard = std::move(clipboard);
  services.screen.windows = std::make_unique<TCountingWindowWiring>(installed, settingsApplied);
  InstallProgramServices(std::move(services));
  EXPECT_EQ(&Clipboard(), given);
  EXPECT_EQ(installed, 1);
  EXPECT_EQ(settingsApplied, 0);
  ApplyLoadedSettings();
  EXPECT_EQ(settingsApplied, 1);

  // A set without a screen leaves the program's own clipboard and no
  // window wiring to call.
  InstallProgramServices(FullSet(windowsMade));
  EXPECT_NE(&Clipboard(), given);
  ApplyLoadedSettings();
  EXPECT_EQ(installed, 1);
  EXPECT_EQ(settingsApplied, 1);
  SetWindowFactory(nullptr);
}

}  // namespace
}  // namespace qm
