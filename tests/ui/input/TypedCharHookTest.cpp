// The language aids hear of each typed character on a shown document
// window: letters, and also Enter and Tab, which run as commands and end a
// word as a space does; a no-break space typed by its key does not end one.
#include <QKeyEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "document/ContentStream.h"
#include "document/Document.h"
#include "document/Paragraph.h"
#include "layout/CaretAndScroll.h"
#include "support/FakeClipboard.h"
#include "support/ScriptedCommandContext.h"
#include "support/TestServices.h"
#include "ui/windows/DocumentWindow.h"
#include "ui/commands/EditCommands.h"
#include "ui/input/HotKeys.h"
#include "ui/ShownDocument.h"
#include "ui/input/TypedChars.h"

namespace qm {
namespace {

class TypedCharHookTest : public testing::TWithTestServices, public ::testing::Test {
 protected:
  TypedCharHookTest() : savedFactory_(SetWindowFactory(MakeDocFormFactory(nullptr))) {
    InitHotKeyManager();
    InstallEditCommands();
    savedClipboard_ = SetClipboard(std::make_unique<testing::TFakeClipboard>());
    savedServices_ = TypedCharServices();
    TTypedCharServices services = savedServices_;
    services.afterTyped = [this](TDoc&, char32_t character) { heard_.push_back(character); };
    SetTypedCharServices(std::move(services));
  }
  ~TypedCharHookTest() override {
    document_.reset();
    SetTypedCharServices(savedServices_);
    SetClipboard(std::move(savedClipboard_));
    SetWindowFactory(std::move(savedFactory_));
  }

  TDoc& Open() {
    document_ = std::make_unique<TDoc>(true);
    TDoc& doc = *document_;
    doc.Par(0).AppendTag(kCharSize, 24);
    doc.Par(0).AppendText(u"ab");
    doc.Par(0).AppendTag(kTagSpecialChar, kSpecialParMark);
    doc.InitNewDocument();
    form_ = uitest::ShowAsActiveDocument(doc, context_, 600, 400);
    TDocPos caret = MakePos(0, 2);
    LayOutToPos(doc, caret, false);
    SetCaret(doc, caret, kCaretCollapseSelection);
    return doc;
  }

  void Press(Qt::Key key, Qt::KeyboardModifiers modifiers, const char* text) {
    const QString typed = text ? QString::fromUtf8(text) : QString();
    QKeyEvent press(QEvent::KeyPress, key, modifiers, typed);
    QApplication::sendEvent(form_, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, typed);
    QApplication::sendEvent(form_, &release);
    // The modifier keys go up too, each event carrying the modifiers still
    // held after it: the application keeps the modifiers of the last press
    // it saw, and a later test must not find Ctrl held.
    for (const auto& [modifier, modifierKey] : {std::pair{Qt::ControlModifier, Qt::Key_Control},
                                                std::pair{Qt::ShiftModifier, Qt::Key_Shift}}) {
      if (!(modifiers & modifier)) continue;
      modifiers &= ~modifier;
      QTest::simulateEvent(form_, false, modifierKey, modifiers, QString(), false);
    }
  }

  testing::TScriptedCommandContextScope context_;
  std::unique_ptr<TDoc> document_;
  TDocForm* form_ = nullptr;
  std::vector<char32_t> heard_;

 private:
  std::unique_ptr<IWindowFactory> savedFactory_;
  std::unique_ptr<IClipboard> savedClipboard_;
  TTypedCharServices savedServices_;
};

TEST_F(TypedCharHookTest, EnterTabAndLettersReachTheLanguageAids) {
  struct TCase {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char* text;
    std::vector<char32_t> heard;
  };
  const Qt::KeyboardModifiers none = Qt::NoModifier;
  const TCase cases[] = {
      {"a letter", Qt::Key_X, none, "x", {U'x'}},
      {"Enter", Qt::Key_Return, none, "\r", {13}},
      {"Tab", Qt::Key_Tab, none, "\t", {9}},
      {"a no-break space", Qt::Key_Space, Qt::ControlModifier | Qt::ShiftModifier, nullptr, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TDoc& doc = Open();
    heard_.clear();
    const std::int32_t lengthBefore = doc.Par(0).length;
    Press(c.key, c.modifiers, c.text);
    EXPECT_EQ(heard_, c.heard);
    EXPECT_EQ(QGuiApplication::keyboardModifiers(), Qt::NoModifier);
    // The key did type something.
    EXPECT_TRUE(doc.ParCount() > 1 || doc.Par(0).length > lengthBefore);
  }
}

}  // namespace
}  // namespace qm
