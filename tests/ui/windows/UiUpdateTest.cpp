// The user-interface update of the main window: its steps run in their
// places with the active document as the command target, never inside
// another update or while updates are suspended, and a step cannot join a
// place that does not exist.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Errors.h"
#include "document/Document.h"
#include "ui/commands/CommandContext.h"
#include "ui/commands/CommandManager.h"
#include "ui/windows/MainWindow.h"

namespace qm {
namespace {

class TOneDocumentContext final : public ICommandContext {
 public:
  explicit TOneDocumentContext(TDoc& document) : document_(document) {}
  TDoc* ActiveDocument() override { return &document_; }

 private:
  TDoc& document_;
};

TEST(UiUpdateTest, StepsRunInTheirPlacesWithTheActiveDocumentAsTarget) {
  TDoc document(true);
  document.InitNewDocument();
  auto saved = SetCommandContext(std::make_unique<TOneDocumentContext>(document));
  TMainWindow window{TMainWindowServices{}};
  std::vector<std::string> ran;
  int nestedRuns = 0;
  window.JoinUpdateStep("status bar", [&] {
    ran.push_back(CommandTargetDoc() == &document ? "status bar on the target" : "status bar");
  });
  window.JoinUpdateStep("menu bar", [&] {
    ran.push_back("menu bar");
    const int before = window.UpdateCount();
    window.UpdateUINow();
    nestedRuns += window.UpdateCount() - before;
  });
  window.UpdateUINow();
  EXPECT_EQ(ran, std::vector<std::string>({"menu bar", "status bar on the target"}));
  EXPECT_EQ(nestedRuns, 0);

  {
    const TMainWindow::TUpdateSuspension suspended(window);
    window.UpdateUINow();
  }
  EXPECT_EQ(ran.size(), 2u);
  EXPECT_THROW(window.JoinUpdateStep("no such place", [] {}), EInternalError);
  SetCommandContext(std::move(saved));
}

}  // namespace
}  // namespace qm
