// The spelling and language menu items on a shown document: a language item
// gives the selection (or, from the main window's menu, the word at the
// caret) its language in one step that Undo takes back, and leaves a
// read-only document alone; a suggestion item replaces the misspelt word and
// teaches AutoCorrect the replacement.
#include "ui/commands/MenuItemActions.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/Errors.h"
#include "core/Formats.h"
#include "core/Languages.h"
#include "core/text/Unicode.h"
#include "document/Document.h"
#include "document/DocumentDump.h"
#include "document/Operations.h"
#include "document/Paragraph.h"
#include "document/StateFlags.h"
#include "editing/CommandDispatcher.h"
#include "language/AutocorrectOptions.h"
#include "language/SpellcheckManager.h"
#include "layout/CaretAndScroll.h"
#include "layout/SelectionFormats.h"
#include "layout/SelectionState.h"
#include "layout/ViewGeometry.h"
#include "support/ScriptedCommandContext.h"
#include "support/ScriptedUserInterface.h"
#include "support/TempHome.h"
#include "support/TestServices.h"
#include "ui/ShownDocument.h"
#include "ui/commands/EditCommands.h"
#include "ui/windows/DocumentWindow.h"

namespace qm {
namespace {

constexpr std::int32_t kEnglish = 0x0409;
constexpr std::int32_t kGerman = 0x0407;

class MenuItemActionsTest : public testing::TWithTestServices, public ::testing::Test {
 protected:
  MenuItemActionsTest() : savedFactory_(SetWindowFactory(MakeDocFormFactory(nullptr))) {
    InstallEditCommands();
  }
  ~MenuItemActionsTest() override {
    document_.reset();
    SetWindowFactory(std::move(savedFactory_));
  }

  // One English paragraph, no history, the caret at `from` or `from` to `to`
  // selected.
  TDoc& Open(const std::u16string& text, std::int32_t from, std::optional<std::int32_t> to) {
    document_.reset();
    document_ = std::make_unique<TDoc>(true);
    TDoc& doc = *document_;
    TPar& par = doc.Par(0);
    par.AppendTag(kCharSize, 24);
    par.AppendTag(kCharLanguage, kEnglish);
    par.AppendText(text);
    par.AppendTag(kTagSpecialChar, kSpecialParMark);
    doc.InitNewDocument();
    uitest::ShowAsActiveDocument(doc, context_, 600, 400);
    TDocPos caret = MakePos(0, from);
    LayOutToPos(doc, caret, false);
    SetCaret(doc, caret, kCaretCollapseSelection);
    if (to) Select(doc, 0, from, 0, *to, 0);
    return doc;
  }

  // The language of each character of the first paragraph: E English, G
  // German, ? another.
  static std::string Languages(TDoc& doc) {
    std::string out;
    for (std::int32_t i = 0; i + 1 < doc.Par(0).length; ++i) {
      const std::int32_t language = CharFormatAt(doc, MakePos(0, i + 1))[kCharLanguage];
      out += language == kEnglish ? 'E' : language == kGerman ? 'G' : '?';
    }
    return out;
  }

  testing::TScriptedCommandContextScope context_;
  std::unique_ptr<TDoc> document_;

 private:
  std::unique_ptr<IWindowFactory> savedFactory_;
};

TEST_F(MenuItemActionsTest, ALanguageItemGivesItsLanguageInOneStep) {
  const struct {
    const char* name;
    std::int32_t from;
    std::optional<std::int32_t> to;
    bool mainMenu;
    std::string after;
  } cases[] = {
      {"a selection", 1, 6, false, "EGGGGGEE"},
      {"the main menu at a bare caret: the word", 5, std::nullopt, true, "EEEEGGGE"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LangManager().ClearHistory();
    TDoc& doc = Open(u"one two!", c.from, c.to);
    const std::string before = DumpDocument(doc);
    LanguageItemClick(-kGerman, c.mainMenu);
    EXPECT_EQ(Languages(doc), c.after);
    ASSERT_EQ(doc.UndoList.size(), 1u);
    EXPECT_EQ(OperationName(doc.UndoList[0]->Kind), "change language");
    EXPECT_FALSE(doc.LanguageAtWord);
    EXPECT_EQ(LangManager().History(), std::vector<std::int32_t>{kGerman});
    doc.Undo(true);
    EXPECT_EQ(DumpDocument(doc), before);
  }
}

TEST_F(MenuItemActionsTest, ALanguageItemOnlyWarnsInAReadOnlyDocument) {
  testing::TScriptedUserInterfaceScope ui;
  LangManager().ClearHistory();
  TDoc& doc = Open(u"one two", 0, 7);
  doc.SetFlag(kFlagOpenedReadOnly, true);
  LanguageItemClick(-kGerman, false);
  EXPECT_EQ(ui->asked.size(), 1u);
  EXPECT_EQ(Languages(doc), "EEEEEEE");
  EXPECT_TRUE(doc.UndoList.empty());
  EXPECT_TRUE(LangManager().History().empty());
}

// The spelling menu was built for "teh" with two suggestions: the item of
// the second replaces the word and AutoCorrect learns it; an item beyond
// the suggestions is our bug.
TEST_F(MenuItemActionsTest, ASuggestionItemReplacesTheWordAndTeachesAutoCorrect) {
  testing::TTempHome home;
  SetSpellcheckManager(std::make_unique<TSpellcheckManager>(u"/nonexistent/"));
  TDoc& doc = Open(u"teh cat", 1, std::nullopt);
  context_->active = &doc;
  TSpellcheckManager::TCaretWord& word = ExistingSpellcheckManager()->caretWord;
  word.range = {MakePos(0, 0), MakePos(0, 3)};
  word.length = 3;
  word.text = u"teh";
  word.language = kEnglish;
  word.suggestions = {u"the", u"ten"};
  EXPECT_THROW(AutoCorrectSuggestionItemClick(-3), EInternalError);
  AutoCorrectSuggestionItemClick(-2);
  std::u16string text;
  for (std::int32_t i = 0; i + 1 < doc.Par(0).length; ++i) text.push_back(doc.Par(0).CharAt(i));
  EXPECT_EQ(Utf16ToUtf8(text), "ten cat");
  TAutocorrectLangOptions& autocorrect = GetAutocorrectManager().LangOptions(kEnglish);
  const std::int64_t entry = autocorrect.FindReplacement(u"teh");
  ASSERT_GE(entry, 0);
  EXPECT_EQ(Utf16ToUtf8(autocorrect.GetPair(static_cast<std::size_t>(entry)).second), "ten");
  SetSpellcheckManager(nullptr);
}

}  // namespace
}  // namespace qm
