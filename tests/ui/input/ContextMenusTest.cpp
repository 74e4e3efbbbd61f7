// The document window's context menus, off screen: right presses move the
// caret and choose the sections by what lies under them; the menu key opens
// the menu clear of the caret's line; flagged words get the spelling menu
// (over Hunspell's US English dictionary), whose suggestion replaces the
// word as one undo step, with the word's AutoCorrect entries, languages and
// user dictionaries. The spelling menus are compared with golden pictures
// (the Pictures suite runs again at scale 2).
#include "ui/input/ContextMenus.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QImage>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/Formats.h"
#include "core/Languages.h"
#include "core/settings/ConfigMan.h"
#include "core/text/Unicode.h"
#include "document/ContentStream.h"
#include "document/Document.h"
#include "document/Fields.h"
#include "document/Paragraph.h"
#include "language/AutocorrectOptions.h"
#include "language/DocumentSpelling.h"
#include "language/HunspellSpelling.h"
#include "language/SpellServices.h"
#include "language/SpellcheckManager.h"
#include "language/Spellchecker.h"
#include "layout/CaretAndScroll.h"
#include "layout/CaretMovement.h"
#include "layout/LineGeometry.h"
#include "layout/Pagination.h"
#include "layout/SelectionFormats.h"
#include "layout/SelectionServices.h"
#include "layout/SelectionState.h"
#include "layout/ViewGeometry.h"
#include "platform/gui/GuiPaintSupport.h"
#include "support/ScriptedCommandContext.h"
#include "support/ScriptedUserInterface.h"
#include "support/TempHome.h"
#include "support/TestServices.h"
#include "ui/ShownDocument.h"
#include "ui/UiTestSupport.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/CommandRoutines.h"
#include "ui/input/DocMouse.h"
#include "ui/windows/DocumentWindow.h"

namespace qm {
namespace {

// What the last context menu showed: its item captions (separators "-").
struct TShownMenu {
  int count = 0;
  std::vector<std::string> items;
  QPoint at;
  QRect exclusion;
};

std::vector<std::string> CaptionsOf(const QMenu& menu) {
  std::vector<std::string> out;
  for (const QAction* action : menu.actions())
    out.push_back(action->isSeparator() ? "-" : action->text().toStdString());
  return out;
}

// The item of that caption (its hot-key text aside); null when none.
QAction* MenuItemCaptioned(const QMenu& menu, const std::string& caption) {
  for (QAction* action : menu.actions()) {
    const std::string text = action->text().toStdString();
    if (text.substr(0, text.find('\t')) == caption) return action;
  }
  return nullptr;
}

// The captions of the item's submenu, a checked entry marked "[x] "; empty
// when the item has no submenu.
std::vector<std::string> SubmenuCaptions(const QMenu& menu, const std::string& caption) {
  std::vector<std::string> out;
  const QAction* item = MenuItemCaptioned(menu, caption);
  if (!item || !item->menu()) return out;
  for (const QAction* action : item->menu()->actions()) {
    const std::string text = action->isSeparator() ? "-" : action->text().toStdString();
    out.push_back(action->isChecked() ? "[x] " + text : text);
  }
  return out;
}

// A hyperlink around characters [from, to) of the first paragraph.
struct TLinkSpan {
  std::int32_t from = 0, to = 0;
};

class ContextMenusTest : public testing::TWithTestServices, public ::testing::Test {
 protected:
  ContextMenusTest() : savedFactory_(SetWindowFactory(MakeDocFormFactory(nullptr))) {}
  ~ContextMenusTest() override {
    ContextMenuShower() = nullptr;
    GetConfigMan().Options().general.spellcheckFlags = savedSpelling_;
    if (document_) ForgetDocSpelling(*document_);
    document_.reset();
    spelling_.reset();
    SetWindowFactory(std::move(savedFactory_));
  }

  void SetUp() override {
    // Spelling as you type, its marks shown: flagged words get their menu.
    GetConfigMan().Options().general.spellcheckFlags |= kSpellAsYouType | kSpellUnderline;
    ContextMenuShower() = [this](QMenu& menu, QPoint at, QRect exclusion) {
      ++shown_.count;
      shown_.items = CaptionsOf(menu);
      shown_.at = at;
      shown_.exclusion = exclusion;
      if (onShown_) onShown_(menu);
    };
    if (!testing::HaveHunspellDictionaries({testing::kHunspellEnglish})) return;
    spelling_ = std::make_unique<testing::THunspellSpelling>(
        std::initializer_list<testing::THunspellLanguage>{testing::kHunspellEnglish});
    TSpellServices services = SpellServices();
    services.openDocuments = [this] { return std::vector<TDoc*>{document_.get()}; };
    services.activeDocument = [this] { return document_.get(); };
    SetSpellServices(std::move(services));
    InstallDocumentSpelling();
  }

  bool HaveDictionary() const { return spelling_ != nullptr; }

  TDoc& Open(const std::vector<std::u16string>& paragraphs, std::int32_t language = 1033,
             TLinkSpan link = {}) {
    if (document_) ForgetDocSpelling(*document_);
    document_ = std::make_unique<TDoc>(true);
    TDoc& doc = *document_;
    for (std::size_t i = 0; i < paragraphs.size(); ++i) {
      TPar& par = i == 0 ? doc.Par(0) : doc.AppendPar();
      par.AppendTag(kCharSize, 24);
      par.AppendTag(kCharLanguage, language);
      par.AppendText(paragraphs[i]);
      par.AppendTag(kTagSpecialChar, kSpecialParMark);
    }
    if (link.to > link.from) {
      // The link, and an AUTHOR field inside it (one character in).
      const auto mark = [&doc](std::uint8_t type, std::u16string code, std::int32_t from,
                               std::int32_t to) {
        doc.Fields.push_back(NewFieldOfKind(kFieldField));
        TField& field = *doc.Fields.back();
        field.fieldType = type;
        field.text = std::move(code);
        field.start = MakePos(0, from);
        field.end = MakePos(0, to);
        TPar& par = doc.Par(0);
        InsertFormatChange(par.content, par.CharStreamOffset(to), kTagFieldEnd, field.Ref());
        InsertFormatChange(par.content, par.CharStreamOffset(from), kTagFieldStart, field.Ref());
      };
      mark(kFieldTypeHyperlink, u"HYPERLINK \"https://example.org\"", link.from, link.to);
      mark(kFieldTypeAuthor, u"AUTHOR", link.from + 1, link.to - 1);
    }
    doc.InitNewDocument();
    form_ = uitest::ShowFocusedDocForm(doc, 700, 400);
    return doc;
  }

  // The window point inside character `offset` of the paragraph.
  QPoint At(std::int32_t paragraph, std::int32_t offset) {
    TDoc& doc = *document_;
    TDocPos p = MakePos(paragraph, offset);
    LayOutToPos(doc, p, false);
    TLine& line = *GetLine(doc, p.paragraph, p.lineHint);
    EnsureWidths(line);
    const TBoxPoint origin = LineBoxContentOrigin(line);
    const TBoxRect r = LineViewRect(line);
    return {origin.x + ZoomedX(line, offset - line.firstChar) - ViewOf(doc).ViewOrigin.x + 2,
            (r.top + r.bottom) / 2 - ViewOf(doc).ViewOrigin.y};
  }

  void RightClick(QPoint p) {
    QTest::mousePress(form_, Qt::RightButton, {}, p);
    QTest::mouseRelease(form_, Qt::RightButton, {}, p);
  }

  // The US English spellchecker with a user dictionary of the file name
  // (in its folder) added.
  TSpellchecker& AddUserDictionary(const std::string& name) {
    TSpellchecker& english = spelling_->Spellchecker(1033);
    english.AddLexiconFile(Utf8ToUtf16(spelling_->Folder().File(name).string()), 2);
    return english;
  }

  // The recent languages, most recent first.
  static void SetLanguageHistory(std::initializer_list<std::int32_t> languages) {
    LangManager().ClearHistory();
    for (auto it = std::rbegin(languages); it != std::rend(languages); ++it)
      LangManager().AddToHistory(*it);
  }

  std::string ParText(std::int32_t paragraph) {
    std::u16string text(document_->Par(paragraph).GetText().View());
    if (!text.empty()) text.pop_back();  // the paragraph mark
    return Utf16ToUtf8(text);
  }

  testing::TScriptedUserInterfaceScope ui_;
  std::unique_ptr<testing::THunspellSpelling> spelling_;
  std::unique_ptr<TDoc> document_;
  TDocForm* form_ = nullptr;
  TShownMenu shown_;
  std::function<void(QMenu&)> onShown_;
  const std::int32_t savedSpelling_ = GetConfigMan().Options().general.spellcheckFlags;

 private:
  std::unique_ptr<IWindowFactory> savedFactory_;
};

std::uint32_t Bits(std::initializer_list<TMenuSection> sections) {
  std::uint32_t bits = 0;
  for (const TMenuSection s : sections) bits |= SectionBit(s);
  return bits;
}

TEST(ContextMenuLayoutTest, SectionsInOrderWithSeparatorsExceptBetweenAFieldAndItsLink) {
  struct TCase {
    std::uint32_t sections;
    std::vector<std::string_view> layout;
  };
  const TCase cases[] = {
      {Bits({kSectionClipboard, kSectionTextFormat}), {"CLIPBRD", "", "TXTFMT"}},
      {Bits({kSectionClipboard, kSectionTextFormat, kSectionField, kSectionHyperlink}),
       {"CLIPBRD", "", "TXTFMT", "", "FIELD", "HLINK"}},
      {Bits({kSectionClipboard, kSectionHyperlink, kSectionToc, kSectionTable}),
       {"CLIPBRD", "", "HLINK", "TOC", "", "TABLE"}},
      {Bits({kSectionClipboard, kSectionDropCap, kSectionPicture, kSectionBulletList}),
       {"CLIPBRD", "", "PIC", "", "BLIST", "", "DROPCAP"}},
  };
  for (const TCase& c : cases) EXPECT_EQ(SectionMenuLayout(c.sections), c.layout);
}

// A right press outside the selection moves the caret there; inside, the
// selection stays; both show the clipboard and the text sections.
TEST_F(ContextMenusTest, RightPressMovesTheCaretOutsideTheSelectionOnly) {
  GetConfigMan().Options().general.spellcheckFlags &= ~kSpellAsYouType;
  TDoc& doc = Open({u"alpha beta gamma", u"second line"});
  Select(doc, 0, 6, 0, 10, 0);
  RightClick(At(0, 7));
  EXPECT_EQ(shown_.count, 1);
  EXPECT_TRUE(HasSelection(doc)) << "inside the selection it stays";
  RightClick(At(1, 3));
  EXPECT_EQ(shown_.count, 2);
  EXPECT_FALSE(HasSelection(doc));
  EXPECT_EQ(doc.Caret.paragraph, 1);
  EXPECT_EQ(doc.Caret.offset, 3);
  // Cut, Copy, Paste ... then the text section after a separator.
  ASSERT_GE(shown_.items.size(), 6u);
  EXPECT_EQ(shown_.items[0].substr(0, 4), "Cu&t");
  const auto separator = std::find(shown_.items.begin(), shown_.items.end(), "-");
  ASSERT_NE(separator, shown_.items.end());
  QMenu& text = SectionMenu("TXTFMT");
  ASSERT_FALSE(text.actions().isEmpty());
  EXPECT_EQ(*(separator + 1), text.actions().front()->text().toStdString());
}

// A right press on a field inside a link: the field and link sections,
// together.
TEST_F(ContextMenusTest, AFieldInALinkGivesBothSectionsWithoutASeparatorBetween) {
  GetConfigMan().Options().general.spellcheckFlags &= ~kSpellAsYouType;
  TDoc& doc = Open({u"see the example page"}, 1033, {8, 15});
  RightClick(At(0, 10));
  ASSERT_EQ(shown_.count, 1);
  const std::vector<std::string> field = CaptionsOf(SectionMenu("FIELD"));
  const std::vector<std::string> link = CaptionsOf(SectionMenu("HLINK"));
  ASSERT_FALSE(field.empty());
  ASSERT_FALSE(link.empty());
  const auto at = std::search(shown_.items.begin(), shown_.items.end(), field.begin(), field.end());
  ASSERT_NE(at, shown_.items.end());
  EXPECT_EQ(doc.Caret.paragraph, 0);
  EXPECT_EQ(*(at + static_cast<std::ptrdiff_t>(field.size())), link.front().substr(0, link.front().find('\t')));
}

// A paragraph the caret cannot take (folded under a heading) under the
// press: the press is handled a second time and then goes on, instead of
// trying again for ever.
TEST_F(ContextMenusTest, APressWhereTheCaretCannotLandIsRepeatedOnceOnly) {
  GetConfigMan().Options().general.spellcheckFlags &= ~kSpellAsYouType;
  TDoc& doc = Open({u"heading", u"folded body", u"after"});
  TSelectionServices services = SelectionServices();
  const TSelectionServices saved = services;
  services.collapsedHeadingOf = [](TDoc&, std::int32_t paragraph) {
    return paragraph == 1 ? std::int32_t{0} : kNone;
  };
  SetSelectionServices(services);
  TDocHitInfo hit;
  hit.Pos = MakePos(1, 3);
  const TContextMenuChoice first = ChooseContextMenu(doc, hit, false, false);
  EXPECT_TRUE(first.repeat);
  const TContextMenuChoice second = ChooseContextMenu(doc, hit, false, true);
  EXPECT_FALSE(second.repeat);
  EXPECT_EQ(second.sections & SectionBit(kSectionTextFormat), SectionBit(kSectionTextFormat));
  // Through the window: one menu, the caret after the folded paragraph.
  RightClick(At(1, 3));
  SetSelectionServices(saved);
  EXPECT_EQ(shown_.count, 1);
  EXPECT_EQ(doc.Caret.paragraph, 2);
}

// The menu key opens the caret's menu below or above its line, never on it.
TEST_F(ContextMenusTest, TheMenuKeyOpensTheCaretsMenuClearOfItsLine) {
  GetConfigMan().Options().general.spellcheckFlags &= ~kSpellAsYouType;
  TDoc& doc = Open({u"alpha beta gamma", u"second line"});
  MoveCaretAndSelect(doc, MakePos(1, 4), kMoveCollapse, 0);
  QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(0, 0), form_->mapToGlobal(QPoint(0, 0)));
  QApplication::sendEvent(form_, &key);
  ASSERT_EQ(shown_.count, 1);
  EXPECT_EQ(doc.Caret.paragraph, 1);
  const QPoint line = form_->mapToGlobal(At(1, 4));
  EXPECT_TRUE(shown_.exclusion.contains(QPoint(shown_.exclusion.left() + 5, line.y())));
  EXPECT_EQ(shown_.exclusion.width(), form_->width());
}

// Under the Magnifying Glass the right button zooms out at the press, a
// right double click once more; no menu shows.
TEST_F(ContextMenusTest, TheMagnifyingGlassZoomsOutOnTheRightButton) {
  testing::TScriptedCommandContextScope context;
  context->active = &Open({u"alpha beta"});
  std::vector<TCommandValue> zooms;
  GetCommandManager().SetValuedHandler(TCommandRange::kValuedView,
                                       [&zooms](std::int32_t command, const TCommandValue& value) {
                                         if (command == kCmdZoomStepAt) zooms.push_back(value);
                                       });
  SetMouseMode(kMouseModeMagnifier);
  const QPoint point = At(0, 3);
  for (const QEvent::Type type :
       {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick}) {
    QMouseEvent event(type, point, form_->mapToGlobal(point), Qt::RightButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::RightButton, {});
    QApplication::sendEvent(form_, &event);
  }
  SetMouseMode(kMouseModeNone);
  ASSERT_EQ(zooms.size(), 2u) << "the press and the double click";
  for (const TCommandValue& zoom : zooms) {
    EXPECT_EQ(zoom.kind, 0) << "out";
    EXPECT_EQ(QPoint(zoom.x, zoom.y), point);
  }
  EXPECT_EQ(shown_.count, 0);
}

// Flagged words: the base menu by the kind of fault.
TEST_F(ContextMenusTest, FlaggedWordsShowTheirSpellingMenu) {
  if (!HaveDictionary()) GTEST_SKIP() << "needs hunspell-en-us";
  struct TCase {
    const char* name;
    std::u16string text;
    std::int32_t language;
    std::int32_t offset;
    std::string first;
  };
  const TCase cases[] = {
      {"suggestions", u"He said thta it", 1033, 9, "that"},
      {"none", u"He said qxzvwjk it", 1033, 10, "(no spelling suggestions)"},
      {"doubled", u"He said the the end", 1033, 13, "Delete Dou&bled Word"},
      {"no spellchecker", u"Er sagte dass", 1031, 10, "< no spellchecker for "},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    shown_ = {};
    Open({c.text}, c.language);
    RightClick(At(0, c.offset));
    ASSERT_EQ(shown_.count, 1);
    ASSERT_FALSE(shown_.items.empty());
    EXPECT_EQ(shown_.items[0].substr(0, c.first.size()), c.first);
    // Below the word's line, which it keeps clear of.
    const QPoint word = form_->mapToGlobal(At(0, c.offset));
    EXPECT_TRUE(shown_.exclusion.contains(QPoint(word.x(), word.y())));
    EXPECT_EQ(shown_.at.y(), shown_.exclusion.bottom() + 1);
  }
}

// A suggestion chosen replaces the word; Undo takes it back in one step.
TEST_F(ContextMenusTest, AChosenSuggestionIsOneUndoStep) {
  if (!HaveDictionary()) GTEST_SKIP() << "needs hunspell-en-us";
  TDoc& doc = Open({u"He said thta it"});
  onShown_ = [](QMenu& menu) { menu.actions().front()->trigger(); };
  RightClick(At(0, 9));
  ASSERT_EQ(shown_.count, 1);
  EXPECT_EQ(ParText(0), "He said that it");
  doc.Undo(true);
  EXPECT_EQ(ParText(0), "He said thta it");
}

TEST(SpellingMenuLanguagesTest, SixRecentLanguagesAndTheWordsOwn) {
  const struct {
    const char* name;
    std::vector<std::int32_t> history;
    std::int32_t word;
    std::vector<std::int32_t> offered;
  } cases[] = {
      {"the word's among them", {1031, 1033}, 1033, {1031, 1033}},
      {"the word's added", {1031}, 1033, {1031, 1033}},
      {"no history", {}, 1036, {1036}},
      {"eight recent", {1, 2, 3, 4, 5, 6, 7, 8}, 1033, {1, 2, 3, 4, 5, 6, 1033}},
      {"the word's seventh", {1, 2, 3, 4, 5, 6, 1033}, 1033, {1, 2, 3, 4, 5, 6, 1033}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LangManager().ClearHistory();
    for (auto it = c.history.rbegin(); it != c.history.rend(); ++it)
      LangManager().AddToHistory(*it);
    ASSERT_EQ(LangManager().History(), c.history);
    EXPECT_EQ(SpellingMenuLanguages(c.word), c.offered);
  }
  LangManager().ClearHistory();
}

// The word's own entries: its suggestions again as AutoCorrect entries, the
// recent languages with the word's checked, and the user dictionaries by
// name as submenus of adding and editing once there are two.
TEST_F(ContextMenusTest, TheSpellingMenuOffersTheWordsEntries) {
  if (!HaveDictionary()) GTEST_SKIP() << "needs hunspell-en-us";
  struct TCase {
    const char* name;
    std::vector<std::string> dictionaries;  // cumulative
    std::vector<std::string> named;         // the submenus' entries
    std::string edit;                       // the editing item's caption
  };
  const TCase cases[] = {
      {"no user dictionary", {}, {}, "&Edit Dictionary"},
      {"one", {"Mine.tlx"}, {}, "&Edit Dictionary..."},
      {"two", {"Mine.tlx", "A&B Words.tlx"}, {"Mine", "A&&B Words"}, "&Edit Dictionary"},
  };
  SetLanguageHistory({1031, 1036});
  const std::vector<std::string> languages = {GetLanguageName(1031), GetLanguageName(1036),
                                              "[x] " + GetLanguageName(1033), "-", "&More..."};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string& name : c.dictionaries) AddUserDictionary(name);
    std::vector<std::string> autocorrect, language, add, edit;
    bool editFound = false;
    onShown_ = [&](QMenu& menu) {
      autocorrect = SubmenuCaptions(menu, "Add to AutoCo&rrect");
      language = SubmenuCaptions(menu, "&Language");
      add = SubmenuCaptions(menu, "&Add to Dictionary");
      edit = SubmenuCaptions(menu, "&Edit Dictionary");
      editFound = MenuItemCaptioned(menu, c.edit) != nullptr;
    };
    shown_ = {};
    Open({u"He said thta it"});
    RightClick(At(0, 9));
    ASSERT_EQ(shown_.count, 1);
    std::vector<std::string> suggestions;
    for (const std::u16string& each : GetSpellcheckManager().caretWord.suggestions)
      suggestions.push_back(Utf16ToUtf8(each));
    ASSERT_FALSE(suggestions.empty());
    EXPECT_EQ(suggestions.front(), "that");
    EXPECT_TRUE(std::equal(suggestions.begin(), suggestions.end(), shown_.items.begin()));
    suggestions.insert(suggestions.end(), {"-", "&More..."});
    EXPECT_EQ(autocorrect, suggestions);
    EXPECT_EQ(language, languages);
    EXPECT_EQ(add, c.named);
    EXPECT_EQ(edit, c.named);
    EXPECT_TRUE(editFound) << c.edit;
  }
  LangManager().ClearHistory();
}

// Each entry acts on the word: an AutoCorrect suggestion replaces it as one
// undo step and AutoCorrect learns the pair; a language marks the word alone
// as one step, the caret staying; the second dictionary's entry teaches that
// dictionary the word, and a doubled word's the pair.
TEST_F(ContextMenusTest, TheWordsEntriesAct) {
  if (!HaveDictionary()) GTEST_SKIP() << "needs hunspell-en-us";
  testing::TTempHome home;
  testing::TScriptedCommandContextScope context;
  TSpellchecker& english = AddUserDictionary("First.tlx");
  AddUserDictionary("Second.tlx");
  SetLanguageHistory({1031});
  const auto choose = [this](const std::string& submenu, int entry) {
    onShown_ = [submenu, entry](QMenu& menu) {
      const QAction* item = MenuItemCaptioned(menu, submenu);
      ASSERT_TRUE(item && item->menu()) << submenu;
      item->menu()->actions().at(entry)->trigger();
    };
  };
  const auto open = [&](const std::u16string& text) -> TDoc& {
    TDoc& doc = Open({text});
    context->active = &doc;
    context->documents = {&doc};
    return doc;
  };

  {
    SCOPED_TRACE("AutoCorrect");
    TDoc& doc = open(u"He said thta it");
    choose("Add to AutoCo&rrect", 0);
    RightClick(At(0, 9));
    EXPECT_EQ(ParText(0), "He said that it");
    TAutocorrectLangOptions& autocorrect = GetAutocorrectManager().LangOptions(1033);
    const std::int64_t pair = autocorrect.FindReplacement(u"thta");
    ASSERT_GE(pair, 0);
    EXPECT_EQ(Utf16ToUtf8(autocorrect.GetPair(static_cast<std::size_t>(pair)).second), "that");
    autocorrect.RemoveReplacement(static_cast<std::size_t>(pair));
    doc.Undo(true);
    EXPECT_EQ(ParText(0), "He said thta it");
  }
  {
    SCOPED_TRACE("language");
    TDoc& doc = open(u"He said thta it");
    std::int32_t caretAtMenu = -1;
    onShown_ = [&doc, &caretAtMenu](QMenu& menu) {
      caretAtMenu = doc.Caret.offset;
      const QAction* item = MenuItemCaptioned(menu, "&Language");
      ASSERT_TRUE(item && item->menu());
      item->menu()->actions().front()->trigger();
    };
    RightClick(At(0, 9));
    std::string marks;
    for (std::int32_t i = 0; i + 1 < doc.Par(0).length; ++i)
      marks += CharFormatAt(doc, MakePos(0, i + 1))[kCharLanguage] == 1031 ? 'G' : 'E';
    EXPECT_EQ(marks, "EEEEEEEEGGGGEEE");
    EXPECT_FALSE(HasSelection(doc));
    EXPECT_EQ(doc.Caret.offset, caretAtMenu);
    doc.Undo(true);
    EXPECT_EQ(CharFormatAt(doc, MakePos(0, 10))[kCharLanguage], 1033);
  }
  const struct {
    const char* name;
    std::u16string text;
    std::int32_t offset;
    std::string item;
    std::string taught;
  } words[] = {
      {"misspelt", u"He said thta it", 9, "&Add to Dictionary", "thta"},
      {"doubled", u"He said the the end", 13, "&Add Double to Dictionary", "the the"},
  };
  for (const auto& w : words) {
    SCOPED_TRACE(w.name);
    open(w.text);
    choose(w.item, 1);
    RightClick(At(0, w.offset));
    const std::vector<std::u16string>& first = english.EditableLexicons()[0].lexicon->Words();
    const std::vector<std::u16string>& second = english.EditableLexicons()[1].lexicon->Words();
    EXPECT_EQ(std::count(second.begin(), second.end(), Utf8ToUtf16(w.taught)), 1);
    EXPECT_TRUE(first.empty());
  }
  LangManager().ClearHistory();
}

class ContextMenusPicturesTest : public ContextMenusTest {};

// The spelling menu of a misspelt word with two user dictionaries, and its
// AutoCorrect, language and dictionary submenus, against golden pictures;
// a plain text menu to look at.
TEST_F(ContextMenusPicturesTest, SpellingAndSectionMenus) {
  const auto picture = [](QMenu& menu, const char* name) {
    menu.adjustSize();
    const QImage image = menu.grab().toImage();
    const QString file = QString::fromUtf8(name) + uitest::ScaleSuffix();
    uitest::SaveForLooking(QPixmap::fromImage(image), file);
    return painttest::MatchesGoldenIn(painttest::GoldenFolderBeside(__FILE__), image,
                                      file.toUtf8().constData());
  };
  if (HaveDictionary()) {
    AddUserDictionary("My Dictionary 1.tlx");
    AddUserDictionary("Names & Places.tlx");
    SetLanguageHistory({1031, 1036});
    onShown_ = [&picture](QMenu& menu) {
      Q_EMIT menu.aboutToShow();
      EXPECT_TRUE(picture(menu, "spelling-menu"));
      for (const auto& [caption, name] :
           {std::pair{"Add to AutoCo&rrect", "spelling-menu-autocorrect"},
            std::pair{"&Language", "spelling-menu-languages"},
            std::pair{"&Add to Dictionary", "spelling-menu-dictionaries"}}) {
        const QAction* item = MenuItemCaptioned(menu, caption);
        ASSERT_TRUE(item && item->menu()) << caption;
        Q_EMIT item->menu()->aboutToShow();
        EXPECT_TRUE(picture(*item->menu(), name));
      }
    };
    // The document is the commands' target, so their items show as in use.
    testing::TScriptedCommandContextScope context;
    context->active = &Open({u"He said thta it"});
    context->documents = {context->active};
    context->spelling = {true, false, true};
    RightClick(At(0, 9));
    EXPECT_EQ(shown_.count, 1);
    LangManager().ClearHistory();
  }
  onShown_ = [](QMenu& menu) {
    menu.adjustSize();
    uitest::SaveForLooking(menu.grab(),
                           QStringLiteral("context-menu-text") + uitest::ScaleSuffix());
  };
  GetConfigMan().Options().general.spellcheckFlags &= ~kSpellAsYouType;
  Open({u"plain text"});
  RightClick(At(0, 3));
  EXPECT_GE(shown_.count, 1);
}

}  // namespace
}  // namespace qm
