// The Tools commands and the program's own command context: the mouse modes
// with the pointer they give, Veded Orar's list, spellchecking as you type
// and the Veded Orar questions, the start that switches to factory
// settings, the answers of the live context, and the tools whose windows
// this version lacks.
#include "ui/windows/ToolsCommands.h"

#include <QCursor>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/CommandLine.h"
#include "core/Environment.h"
#include "core/settings/ConfigMan.h"
#include "core/text/Unicode.h"
#include "language/SpellServices.h"
#include "language/SpellcheckManager.h"
#include "language/Spellchecker.h"
#include "layout/CaretAndScroll.h"
#include "layout/LineGeometry.h"
#include "layout/SelectionQueries.h"
#include "layout/ViewGeometry.h"
#include "support/ScriptedUserInterface.h"
#include "support/TempHome.h"
#include "support/TestServices.h"
#include "ui/RuleWorld.h"
#include "ui/commands/CommandContext.h"
#include "ui/commands/CommandEnabling.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/CommandRoutines.h"
#include "ui/input/DocPointers.h"
#include "ui/windows/DocumentWindow.h"
#include "ui/windows/FileCommands.h"

namespace qm {
namespace {

// Installs the program's own context for a scope.
class TLiveContext {
 public:
  TLiveContext() : saved_(SetCommandContext(MakeDispatcherCommandContext())) {}
  ~TLiveContext() { SetCommandContext(std::move(saved_)); }

 private:
  std::unique_ptr<ICommandContext> saved_;
};

// ---- Mouse modes ----

class ToolsMouseModeTest : public testing::TWithTestServices, public ::testing::Test {
 protected:
  ToolsMouseModeTest() : savedFactory_(SetWindowFactory(MakeDocFormFactory(nullptr))) {
    document_ = std::make_unique<TDoc>(true);
    TPar& par = document_->Par(0);
    par.AppendTag(kCharSize, 24);
    par.AppendText(u"Some words to point at");
    par.AppendTag(kTagSpecialChar, kSpecialParMark);
    document_->InitNewDocument();
    form_ = DocFormOf(*document_);
    form_->resize(600, 400);
    ShowDocumentWindow(*document_);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(form_));
  }
  ~ToolsMouseModeTest() override {
    document_.reset();
    SetWindowFactory(std::move(savedFactory_));
  }

  // The middle of the first line's third character, in window pixels.
  QPoint OverText() {
    TDoc& doc = *document_;
    TDocPos p = MakePos(0, 3);
    LayOutToPos(doc, p, false);
    TLine& line = *GetLine(doc, p.paragraph, p.lineHint);
    EnsureWidths(line);
    const TBoxPoint origin = LineBoxContentOrigin(line);
    const TBoxRect r = LineViewRect(line);
    return {origin.x + ZoomedX(line, 3 - line.firstChar) - ViewOf(doc).ViewOrigin.x + 2,
            (r.top + r.bottom) / 2 - ViewOf(doc).ViewOrigin.y};
  }

  std::unique_ptr<IWindowFactory> savedFactory_;
  std::unique_ptr<TDoc> document_;
  TDocForm* form_ = nullptr;
};

// Each mode command switches the mode, and the pointer resting over the
// text takes the mode's shape at once; a mode chosen again is left.
TEST_F(ToolsMouseModeTest, EachModeCommandSwitchesTheModeAndThePointerOverTheText) {
  TLiveContext live;
  const TCommandTargetScope target(document_.get());
  QCursor::setPos(form_->mapToGlobal(OverText()));
  ExecuteFileCommand(700);
  ASSERT_EQ(form_->Mouse().Pointer(), kPointerIBeam);
  const struct {
    std::int32_t command;
    TMouseMode mode;
    int pointer;
  } cases[] = {
      {701, kMouseModeEasyHand, kPointerHandOpen},
      {703, kMouseModeMagnifier, kPointerMagnifier},
      {706, kMouseModePickFormat, kPointerPipette},
      {702, kMouseModeFormatBrush, ToolIBeam(kMouseModeFormatBrush, false)},
      {702, kMouseModeNone, kPointerIBeam},
      {704, kMouseModeHighlight, ToolIBeam(kMouseModeHighlight, false)},
      {705, kMouseModeFontColor, ToolIBeam(kMouseModeFontColor, false)},
      {705, kMouseModeNone, kPointerIBeam},
      {703, kMouseModeMagnifier, kPointerMagnifier},
      {700, kMouseModeNone, kPointerIBeam},
  };
  for (const auto& c : cases) {
    ExecuteFileCommand(c.command);
    EXPECT_EQ(MouseMode(), c.mode) << c.command;
    EXPECT_EQ(form_->Mouse().Pointer(), c.pointer) << c.command;
  }
  // A pointer outside the window is left alone.
  ExecuteFileCommand(701);
  QCursor::setPos(form_->mapToGlobal(QPoint(-50, -50)));
  ExecuteFileCommand(700);
  EXPECT_EQ(MouseMode(), kMouseModeNone);
  EXPECT_EQ(form_->Mouse().Pointer(), kPointerHandOpen);
}

// ---- Veded Orar ----

// A document in American English whose spellchecker comes from a new
// spellcheck folder in a home of the test's own.
class ToolsSpellcheckerTest : public testing::TWithTestServices, public ::testing::Test {
 protected:
  TVededOrarWords& Words() {
    return GetSpellcheckManager().FindSpellchecker(1033, true, false)->vededOrarWords;
  }
  static std::string Listed(const TVededOrarWords& words) {
    std::string text;
    for (const TVededOrarEntry& entry : words.Entries()) {
      text +=
          (text.empty() ? "" : " ") + Utf16ToUtf8(entry.text) + ":" + std::to_string(entry.count);
    }
    return text;
  }

  testing::TTempHome home_;
};

TEST_F(ToolsSpellcheckerTest, AddedTextsCountOnceMoreOrJoinInTheirSpelling) {
  const std::u16string kLong(64, u'x');
  const struct {
    std::vector<std::pair<std::u16string, std::int32_t>> before;
    std::vector<std::u16string> selected;  // one paragraph each, each selected whole
    std::string after;
    const char* message;  // none when null
  } cases[] = {
      // The spelling with fewer capitals stays, and counts once more.
      {{{u"HELLO", 2}}, {u"Hello"}, "Hello:3", nullptr},
      {{{u"hello", 2}}, {u"HELLO"}, "hello:3", nullptr},
      // A new text: in lower case when the lexicon knows it so, in the
      // lexicon's spelling when only its case differs, else as selected.
      {{}, {u"Table"}, "table:0", nullptr},
      {{}, {u"lONDON"}, "London:0", nullptr},
      {{}, {u"Xqzvwk"}, "Xqzvwk:0", nullptr},
      {{}, {u"  quite a phrase"}, "quite a phrase:0", nullptr},
      {{}, {u"beta", u"alpha", u"beta"}, "alpha:0 beta:1", nullptr},
      {{}, {std::u16string(63, u'x')}, std::string(63, 'x') + ":0", nullptr},
      // One text too long refuses all of them.
      {{{u"alpha", 1}},
       {u"alpha", kLong},
       "alpha:1",
       "The string that you want to add to Veded Orar is overlong. The maximum allowed is 63 "
       "characters."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.after);
    test::TRuleWorld w;
    testing::TScriptedUserInterfaceScope ui;
    std::vector<TDocRange> ranges;
    for (const std::u16string& text : c.selected) {
      w.LanguageRuns({{1033, text}});
      const auto p = static_cast<std::int32_t>(ranges.size());
      ranges.push_back(test::R(p, 0, p, static_cast<std::int32_t>(text.size())));
    }
    test::Select(w.doc, ranges);
    TSpellchecker& spellchecker = *GetSpellcheckManager().FindSpellchecker(1033, true, false);
    spellchecker.vededOrarWords = {};
    for (const auto& [text, count] : c.before) spellchecker.vededOrarWords.Add(text, count);
    spellchecker.DiscardSettingsChanges();
    ExecuteFileCommand(864);
    EXPECT_EQ(Listed(Words()), c.after);
    EXPECT_EQ(spellchecker.SettingsModified(), c.message == nullptr);
    ASSERT_EQ(ui->asked.size(), c.message ? 1u : 0u);
    if (c.message) {
      EXPECT_EQ(ui->asked[0].text, c.message);
    }
  }
}

TEST_F(ToolsSpellcheckerTest, ALanguageWithoutSpellcheckerIsNamed) {
  const struct {
    std::int32_t language;
    const char* message;
  } cases[] = {
      // A language the machine has no Hunspell dictionary of.
      {1040,
       "Veded Orar is not available for the \"Italian (Italy)\" language because you do not "
       "have a spellchecker for this language. Please install a spellchecker for \"Italian "
       "(Italy)\" first."},
      {1024, "Veded Orar is not available for text fragments marked with the \"<none>\" language."},
  };
  for (const auto& c : cases) {
    test::TRuleWorld w;
    testing::TScriptedUserInterfaceScope ui;
    w.LanguageRuns({{c.language, u"Wort"}});
    w.Sel(0, 0, 0, 4);
    ExecuteFileCommand(864);
    ASSERT_EQ(ui->asked.size(), 1u);
    EXPECT_EQ(ui->asked[0].text, c.message);
  }
}

// The Veded Orar window edits the list; Cancel takes back the options the
// window changed, OK keeps them and marks the list for saving.
TEST_F(ToolsSpellcheckerTest, TheWindowKeepsItsOptionsOnlyOnOk) {
  for (const bool ok : {true, false}) {
    test::TRuleWorld w;
    w.LanguageRuns({{1033, u"word"}});
    w.Caret(0, 1);
    std::int32_t& flags = GetConfigMan().Options().editing.flags;
    flags |= 1 << 13;
    const std::int32_t before = flags;
    std::string title;
    ToolWindows().vededOrar = [&](TSpellchecker& spellchecker, const std::string& caption) {
      title = caption;
      spellchecker.vededOrarWords.Add(u"added", 0);
      flags ^= 1 << 12;
      return ok;
    };
    TSpellchecker& spellchecker = *GetSpellcheckManager().FindSpellchecker(1033, true, false);
    spellchecker.DiscardSettingsChanges();
    ExecuteFileCommand(863);
    EXPECT_EQ(title, "Veded Orar - English (United States)");
    EXPECT_EQ(flags, ok ? (before ^ 1 << 12) & ~(1 << 13) : before) << ok;
    EXPECT_EQ(spellchecker.SettingsModified(), ok);
    ToolWindows() = {};
  }
}

// The word at the caret is offered for the dictionary while it is misspelt:
// ignoring it withdraws the offer until the ignored words are forgotten,
// and adding it (to a dictionary made on the spot) withdraws it for good.
TEST_F(ToolsSpellcheckerTest, AMisspeltWordIsOfferedUntilIgnoredOrAdded) {
  test::TRuleWorld w;
  testing::TScriptedUserInterfaceScope ui;
  w.LanguageRuns({{1033, u"we recieve it"}});
  w.Caret(0, 5);
  TLiveContext live;
  const TCommandTargetScope target(&w.doc);
  GetSpellcheckManager();
  ui->answers = {kResultYes};
  const struct {
    std::int32_t command;  // run before asking; 0: none
    bool offered;
  } steps[] = {{0, true}, {813, false}, {814, true}, {816, false}};
  for (const auto& step : steps) {
    if (step.command) ExecuteFileCommand(step.command);
    EXPECT_EQ(IsCommandEnabled(816), step.offered) << step.command;
  }
  TSpellchecker& spellchecker = *GetSpellcheckManager().FindSpellchecker(1033, true, false);
  EXPECT_EQ(spellchecker.CheckWord(u"recieve", false, nullptr, 1033), kSpellCorrect);
  EXPECT_EQ(spellchecker.EditableLexicons().size(), 1u);
  ASSERT_EQ(ui->asked.size(), 1u);
  EXPECT_EQ(ui->asked[0].text,
            "No custom dictionary is currently available for this language (English (United "
            "States)). Would you like to create one?");
}

// ---- Spellchecking as you type ----

TEST(ToolsSpellingTest, SpellingAsYouTypeAsksBeforeVededOrarGoesAndComesBack) {
  constexpr std::int32_t kAsYouType = 1 << 7, kVededOrar = 1 << 12, kBack = 1 << 13;
  constexpr const char* kGoes =
      "Spellcheck-As-You-Type is required by the Quilmere Veded Orar feature (Tools | Veded "
      "Orar). Disabling Spellcheck-As-You-Type will also disable Veded Orar.\r\rDo you still "
      "want to disable Spellcheck-As-You-Type?";
  constexpr const char* kComesBack =
      "Spellcheck-As-You-Type is now enabled. Would you like to also enable the Quilmere Veded "
      "Orar feature (Tools | Veded Orar)?";
  const struct {
    std::int32_t spelling, editing;  // the flags before
    TMsgResult answer;
    std::int32_t spellingAfter, editingAfter;
    const char* asked;  // none when null
  } cases[] = {
      {kAsYouType, kVededOrar, kResultYes, 0, kBack, kGoes},
      {kAsYouType, kVededOrar, kResultNo, kAsYouType, kVededOrar, kGoes},
      {0, kBack, kResultYes, kAsYouType, kVededOrar, kComesBack},
      {0, kBack, kResultNo, kAsYouType, kBack, kComesBack},
      {0, 0, kResultYes, kAsYouType, 0, nullptr},
      {kAsYouType, 0, kResultYes, 0, 0, nullptr},
  };
  for (const auto& c : cases) {
    test::TRuleWorld w;
    testing::TScriptedUserInterfaceScope ui;
    ui->answers = {c.answer};
    TGlobalDynamicOptions& options = GetConfigMan().Options();
    options.general.spellcheckFlags = c.spelling;
    options.editing.flags = c.editing;
    ExecuteFileCommand(825);
    EXPECT_EQ(options.general.spellcheckFlags, c.spellingAfter);
    EXPECT_EQ(options.editing.flags, c.editingAfter);
    ASSERT_EQ(ui->asked.size(), c.asked ? 1u : 0u);
    if (c.asked) {
      EXPECT_EQ(ui->asked[0].text, c.asked);
    }
  }
}

// ---- Factory settings ----

// The new start gets the switches and the settings file as separate
// arguments: quotes and blanks in the name stay part of the name.
TEST(ToolsFactorySettingsTest, TheRestartArgumentsKeepTheSettingsNameWhole) {
  const std::u16string odd = u"/home/u/my \"odd\" -ui settings.ini";
  const struct {
    std::vector<std::u16string> words;  // this start's command line
    bool switchChosen;
    std::vector<std::u16string> relaunch;  // empty: none recorded
  } cases[] = {
      {{u"quilmere", u"-sfn", odd}, true, {u"-dls", u"-sfn", odd}},
      {{u"quilmere"}, true, {u"-dls", u"-sfn", u"Quilmere.ini"}},
      {{u"quilmere", u"-sfn", odd}, false, {}},
  };
  for (const auto& c : cases) {
    test::TRuleWorld w;
    TCommandLine line = ParseCommandLineWords(c.words, u"/home/u");
    line.programPath = u"/opt/quilmere/quilmere";
    SetCommandLine(line);
    ToolWindows().factorySettings = [&] { return c.switchChosen; };
    ExecuteFileCommand(647);
    EXPECT_EQ(RelaunchRecorded(), !c.relaunch.empty());
    EXPECT_EQ(RecordedRelaunchArguments(), c.relaunch);
    if (!c.relaunch.empty()) {
      std::vector<std::u16string> words = {line.programPath};
      words.insert(words.end(), c.relaunch.begin(), c.relaunch.end());
      const TCommandLine next = ParseCommandLineWords(words, u"/home/u");
      EXPECT_EQ(next.switches, 1u << kSwitchDontLoadSettings | 1u << kSwitchSettingsFile);
      EXPECT_EQ(next.settingsFile, c.relaunch.back());
    }
    ForgetRelaunch();
    ToolWindows() = {};
  }
}

// ---- The live context ----

TEST(ToolsLiveContextTest, TableListAndSpellingAnswersComeFromTheDocument) {
  using W = test::TRuleWorld;
  const struct {
    std::int32_t command;
    void (*build)(W&);
    const char* reason;  // null: enabled
  } cases[] = {
      {16110, [](W& w) { w.Sel(1, 0, 2, 1); }, nullptr},
      {16110, [](W& w) { w.Sel(1, 0, 1, 1); },
       "the current selection doesn't contain multiple cells"},
      {16156, [](W& w) { w.Sel(1, 0, 2, 1); }, nullptr},
      {16156, [](W& w) { w.Sel(0, 0, 2, 1); },
       "selected table columns cannot be distributed evenly"},
      {9371, [](W& w) { w.List(0, 0, true), w.Caret(0, 1); }, nullptr},
      {9370, [](W& w) { w.List(0, 0, true), w.Caret(0, 1); }, nullptr},
      {828, [](W&) { GetConfigMan().Options().general.spellcheckFlags = 1 << 7; }, nullptr},
      {828, [](W&) { GetConfigMan().Options().general.spellcheckFlags = 0; }, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    W w;
    w.Table();
    c.build(w);
    TLiveContext live;
    const TCommandTargetScope target(&w.doc);
    const bool enabled = IsCommandEnabled(c.command);
    EXPECT_EQ(enabled, c.reason == nullptr);
    if (!enabled && c.reason && *c.reason) {
      EXPECT_EQ(DisabledReasonText(), c.reason);
    }
  }
}

// A Tools command whose window this version lacks is disabled with a reason
// that names the window; installing the window offers the command.
TEST(ToolsLiveContextTest, ToolsWithoutTheirWindowAreDisabledWithItsName) {
  const struct {
    std::int32_t command;
    const char* missing;
  } cases[] = {
      {600, "word count window"},
      {620, "personalization wizard"},
      {640, "Options dialog"},
      {641, "sound settings window"},
      {642, "Hot Keys dialog"},
      {643, "document formats and templates dialog"},
      {644, "status bar customization"},
      {645, "Customize Toolbars window"},
      {647, "Factory Settings window"},
      {660, "installation window"},
      {800, "spelling dialog"},
      {817, "dictionary editor"},
      {819, "AutoCorrect options dialog"},
      {822, "spelling menu"},
      {831, "Options dialog"},
      {840, "spelling menu"},
      {860, "AutoCorrect options dialog"},
      {863, "Veded Orar window"},
      {870, "hyphenation dialog"},
      {890, "overused words window"},
      {1200, "envelopes window"},
  };
  test::TRuleWorld w;
  w.Plain();
  TLiveContext live;
  const TCommandTargetScope target(&w.doc);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    EXPECT_FALSE(IsCommandEnabled(c.command));
    EXPECT_NE(DisabledReasonText().find(c.missing), std::string::npos) << DisabledReasonText();
  }
  ToolWindows().factorySettings = [] { return false; };
  EXPECT_TRUE(IsCommandEnabled(647));
  ToolWindows() = {};
}

// The hyphenation dialog's options become the document's in one step, and
// automatic hyphenation toggles as a step of its own.
TEST(ToolsHyphenationTest, TheDialogsOptionsAndTheToggleAreOneStepEach) {
  test::TRuleWorld w;
  w.LanguageRuns({{1036, u"mot"}});
  w.Caret(0, 1);
  std::int32_t language = 0;
  ToolWindows().hyphenation = [&](THyphenationSettings& settings, std::int32_t asked) {
    language = asked;
    settings.HyphenationZone = 720;
    return THyphenationChoice::kKeepOptions;
  };
  ExecuteFileCommand(870);
  EXPECT_EQ(language, 1036);
  EXPECT_EQ(w.doc.Hyphenation.HyphenationZone, 720);
  const bool automatic = w.doc.Hyphenation.AutoHyphenate;
  ExecuteFileCommand(875);
  EXPECT_EQ(w.doc.Hyphenation.AutoHyphenate, !automatic);
  ASSERT_EQ(w.doc.UndoList.size(), 2u);
  w.doc.Undo(true);
  EXPECT_EQ(w.doc.Hyphenation.AutoHyphenate, automatic);
  w.doc.Undo(true);
  EXPECT_EQ(w.doc.Hyphenation.HyphenationZone, 360);
  ToolWindows() = {};
}

}  // namespace
}  // namespace qm
