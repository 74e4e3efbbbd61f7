// A shown main window with three open documents in its document area, the
// live command context and the Window commands.
#pragma once

#include <gtest/gtest.h>

#include <QMdiSubWindow>
#include <QTest>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "document/DocWindow.h"
#include "support/OpenSaveFixture.h"
#include "ui/commands/CommandContext.h"
#include "ui/windows/DocumentWindow.h"
#include "ui/windows/FileCommands.h"
#include "ui/windows/MainWindow.h"
#include "ui/windows/WindowCommands.h"

namespace qm::testing {

// Puts a real main window around three opened files, so that tests deriving from it can act on
// live document windows. The constructor swaps in a command context and a window factory bound to
// this window's document area, then opens the files through the dispatcher. The destructor closes
// the documents and puts the former factory and context back while the window still exists.
class TDocumentAreaTest : public TOpenSaveTest {
 protected:
  // Each document holds `text` (RTF, one paragraph unless it has \par).
  explicit TDocumentAreaTest(std::string_view text = {}, QSize size = {900, 700})
      : window_(TMainWindowServices{}),
        savedContext_(SetCommandContext(MakeDispatcherCommandContext())) {
    SetStartingUp(false);
    window_.resize(size);
    window_.show();
    // Must precede the opening below: the factory decides where a document's window is made.
    savedFactory_ = SetWindowFactory(MakeDocFormFactory(window_.DocumentArea()));
    InstallWindowCommands();
    // With no `text`, each document holds its own file name, so "two.rtf" reads two.rtf and the
    // three can be told apart.
    for (const char* name : {"one.rtf", "two.rtf", "three.rtf"})
      EXPECT_TRUE(DocDispatcher().OpenFile(Rtf(name, text.empty() ? std::string_view(name) : text)));
    // Leaves the last document in the list in front.
    for (TDoc* document : Documents()) DocFormOf(*document)->BringToFront();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window_));
  }
  ~TDocumentAreaTest() override {
    ResetDocDispatcher();
    SetSideBySideServices({});
    SetWindowFactory(std::move(savedFactory_));
    SetCommandContext(std::move(savedContext_));
    SetStartingUp(true);
  }

  // A snapshot of borrowed pointers in the dispatcher's current order; closing a document leaves
  // its pointer dangling.
  std::vector<TDoc*> Documents() const {
    std::vector<TDoc*> documents;
    for (const auto& document : DocDispatcher().Documents()) documents.push_back(document.get());
    return documents;
  }
  // `place` counts from 0; at() throws when it is out of range.
  TDoc& Doc(std::size_t place) const { return *Documents().at(place); }
  QMdiSubWindow* WindowOfDocument(std::size_t place) const {
    return DocFormOf(Doc(place))->SubWindow();
  }
  QMdiSubWindow* Active() const { return window_.DocumentArea()->activeSubWindow(); }

  // Declared first, so it is built before the context is swapped and destroyed after the members
  // below.
  TMainWindow window_;
  std::unique_ptr<ICommandContext> savedContext_;
  std::unique_ptr<IWindowFactory> savedFactory_;
};

}  // namespace qm::testing
