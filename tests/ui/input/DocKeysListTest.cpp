// The keys at the start of a list paragraph, apart from the window tests:
// the editing options they read come from the settings, whose header does
// not mix with the view geometry's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/AttrAccess.h"
#include "core/settings/ConfigMan.h"
#include "core/Formats.h"
#include "document/AutoLists.h"
#include "document/ContentStream.h"
#include "document/Document.h"
#include "document/Paragraph.h"
#include "editing/CommandDispatcher.h"
#include "layout/CaretAndScroll.h"
#include "layout/SelectionState.h"
#include "platform/gui/KeyCodes.h"
#include "support/ScriptedCommandContext.h"
#include "support/TestServices.h"
#include "ui/input/DocKeys.h"
#include "ui/commands/EditCommands.h"
#include "ui/input/HotKeys.h"

namespace qm {
namespace {

class DocKeysListTest : public testing::TWithTestServices, public ::testing::Test {
 protected:
  DocKeysListTest() {
    InitHotKeyManager();
    InstallEditCommands();
  }
  testing::TScriptedCommandContextScope context_;
};

// At the start of a list paragraph Backspace removes the list format; with
// "Tab and Backspace change list levels" on, Backspace promotes and Tab
// demotes the item instead. Elsewhere in the paragraph the keys type.
TEST_F(DocKeysListTest, ListKeysAtAParagraphStart) {
  struct TCase {
    const char* name;
    bool levelKeys;
    std::int32_t offset;
    int key;
    std::vector<std::int32_t> commands;
    bool listRemoved;
    std::u16string text;
  };
  using namespace platform;
  const TCase cases[] = {
      {"Backspace removes the list format", false, 0, kVkBack, {}, true, u"item"},
      {"Backspace promotes", true, 0, kVkBack, {9340}, false, u"item"},
      {"Tab demotes", true, 0, kVkTab, {9341}, false, u"item"},
      {"Backspace inside the text deletes", true, 2, kVkBack, {}, false, u"iem"},
  };
  auto& flags = GetConfigMan().Options().editing.flags;
  const std::int32_t savedFlags = flags;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TDoc doc(true);
    doc.ListDefs.push_back(NewAutoList());
    TPar& par = doc.Par(0);
    par.AppendTag(kCharSize, 24);
    par.AppendText(u"item");
    par.AppendTag(kTagSpecialChar, kSpecialParMark);
    SetAttr(par.format, kParList, doc.ListDefs[0]->Ref());
    SetAttr(par.format, kParListLevel, 1);
    doc.InitNewDocument();
    context_->active = &doc;
    context_->documents = {&doc};
    flags = c.levelKeys ? (savedFlags | (1 << 10)) : (savedFlags & ~(1 << 10));
    TDocPos caret = MakePos(0, c.offset);
    LayOutToPos(doc, caret, false);
    SetCaret(doc, caret, kCaretCollapseSelection);
    std::vector<std::int32_t> commands;
    TDocKeyboard keys(doc, {.mouseBusy = {},
                            .cancelMouseOperation = {},
                            .restoreCaret = {},
                            .runCommand = [&commands](std::int32_t n) { commands.push_back(n); },
                            .tickMs = {},
                            .typingPopupKey = {},
                            .openFastNavigation = {}});
    EXPECT_TRUE(keys.KeyDown(c.key, 0));
    EXPECT_EQ(commands, c.commands);
    EXPECT_EQ(GetAttr(doc.Par(0).format, kParList) == 0, c.listRemoved);
    std::u16string text;
    for (std::int32_t i = 0; i + 1 < doc.Par(0).length; ++i) text.push_back(doc.Par(0).CharAt(i));
    EXPECT_EQ(text, c.text);
    context_->active = nullptr;
    context_->documents.clear();
  }
  flags = savedFlags;
}

}  // namespace
}  // namespace qm
