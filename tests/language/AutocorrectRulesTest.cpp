// AutoCorrect as the user types: characters go in through the typing
// command, each followed by the AutoCorrect command as the typed-character
// road runs it; every correction is one Undo that leaves what was typed.
#include "language/AutocorrectRules.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>

#include "core/AttrAccess.h"
#include "core/Formats.h"
#include "document/Fields.h"
#include "document/Shapes.h"
#include "editing/EditingTestSupport.h"
#include "document/Lines.h"
#include "document/Operations.h"
#include "document/StateFlags.h"
#include "language/AutocorrectHooks.h"
#include "language/AutocorrectOptions.h"
#include "language/AutocorrectTool.h"
#include "language/DocumentSpelling.h"
#include "language/SpellAtCaret.h"
#include "language/SpellTestSupport.h"
#include "layout/Overlays.h"
#include "layout/CaretAndScroll.h"
#include "layout/SelectionFormats.h"
#include "layout/ViewGeometry.h"
#include "layout/SelectionServices.h"
#include "layout/SelectionState.h"
#include "support/ScriptedUserInterface.h"

namespace qm {
namespace {

using test::PlainText;

class AutocorrectTyping : public test::EditingFixture {
 protected:
  void SetUp() override {
    EditingFixture::SetUp();
    InstallAutocorrectWorkers();
    savedSwitches = GetAutocorrectManager().Switches().flags;
  }
  void TearDown() override {
    GetAutocorrectManager().Switches().flags = savedSwitches;
    SetAutocorrectServices({});
    AutocorrectAnswers() = {};
    EditingFixture::TearDown();
  }

  // An empty paragraph of the language with the caret in it.
  void Start(std::int32_t language, std::u16string_view text = {}) {
    TPar& par = firstUsed ? doc.AppendPar() : *doc.Pars.front();
    firstUsed = true;
    par.AppendTag(kCharLanguage, language);
    par.AppendText(text);
    par.AppendTag(kTagSpecialChar, kSpecialParMark);
    doc.FixedTypingLanguage = language;
    const std::int32_t last = doc.ParCount() - 1;
    SetCaret(doc, MakePos(last, static_cast<std::int32_t>(text.size())), 0);
  }

  // Types each character as the keyboard does: the character, then
  // AutoCorrect; "\r" ends the paragraph.
  void Type(std::u16string_view text) {
    for (char16_t c : text) {
      std::u16string one(1, c);
      PerformCommand(doc, dcTypeText, &one, 0);
      AutocorrectAfterTyped(doc, c);
    }
  }

  // A new document for the next case of a table.
  void Reset() {
    doc.UndoList.clear();
    doc.UndoIndex = -1;
    StartOver();
    doc.Fields.clear();
    doc.TableRows.clear();
  }

  std::string Text(std::int32_t paragraph = 0) { return PlainText(doc, paragraph); }
  TFontFormat FormatOfChar(std::int32_t paragraph, std::int32_t index) {
    return CharFormatAt(doc, MakePos(paragraph, index + 1));
  }

  std::uint16_t savedSwitches = 0;
};

// The corrections of each rule as typed, in several languages; one Undo
// after the last character takes back the correction it made and leaves
// the text as typed (earlier corrections stay).
TEST_F(AutocorrectTyping, EachCorrectionAsTypedIsOneUndo) {
  struct TCase {
    std::int32_t language;
    std::u16string before;  // in the paragraph already
    std::u16string typed;
    std::string corrected;
    std::string undone;  // after one Undo; empty: nothing was corrected
  };
  const TCase cases[] = {
      // the replace list: case carried over, separators kept, whole words only
      {0x409, u"x ", u"teh ", "x the ", "x teh "},
      {0x409, u"x ", u"Teh ", "x The ", "x Teh "},
      {0x409, u"x ", u"TEH ", "x THE ", "x TEH "},
      {0x409, u"x ", u"(c)", "x ©", "x (c)"},
      {0x409, u"x ", u"a --", "x a –", "x a --"},
      {0x409, u"x ", u"dont ", "x don’t ", "x dont "},
      {0x409, u"x ", u"hi ", "x hi ", ""},
      // two initial capitals; exceptions stay
      {0x409, u"x ", u"THis ", "x This ", "x THis "},
      {0x409, u"x ", u"CDs ", "x CDs ", ""},
      // sentence starts, but not of an address
      {0x409, u"", u"teh ", "The ", "teh "},
      {0x409, u"", u"see. now ", "See. Now ", "See. now "},
      {0x409, u"", u"www.a.com ", "www.a.com ", ""},
      // quotes by style: English, German, French with its spaces
      {0x409, u"", u"\"hi\"", "“Hi”", "“hi\""},
      {0x409, u"x ", u"'99 ", "x ’99 ", "x ‘99 "},
      {0x407, u"", u"\"Ja\"", "„Ja“", "„Ja\""},
      {0x40C, u"x ", u"\"oui\"", "x «\voui\v»", "x «\voui\""},  // \v: a no-break space
      // Spanish ordinals and inverted marks
      {0x40A, u"x ", u"1o ", "x 1º ", "x 1o "},
      {0x40A, u"x ", u"hola ?", "x hola ¿", "x hola ?"},
      // French ligatures and thousands
      {0x40C, u"x ", u"coeur ", "x cœur ", "x coeur "},
      {0x40C, u"x ", u"123456 ", "x 123\v456 ", "x 123456 "},
  };
  TAutocorrectLangOptions& french = GetAutocorrectManager().LangOptions(0x40C);
  const std::uint32_t frenchFlags = french.languageFlags;
  french.languageFlags |= kAcFrenchThousands;
  for (const TCase& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.before + c.typed));
    Reset();
    Start(c.language, c.before);
    Type(c.typed);
    EXPECT_EQ(Text(), c.corrected);
    if (c.undone.empty()) continue;
    doc.Undo();
    EXPECT_EQ(Text(), c.undone);
  }
  french.languageFlags = frenchFlags;
}

TEST_F(AutocorrectTyping, SwitchedOffRulesAndTheMainSwitchChangeNothing) {
  Start(0x409);
  GetAutocorrectManager().Switches().flags &= ~kAcReplaceText;
  Type(u"teh ");
  EXPECT_EQ(Text(), "Teh ");  // the sentence start still applies
  GetAutocorrectManager().Switches().flags &= ~kAcAsYouType;
  Type(u"THis. now ");
  EXPECT_EQ(Text(), "Teh THis. now ");
}

TEST_F(AutocorrectTyping, ReplacementMarkupFormatsTheReplacedText) {
  TAutocorrectLangOptions& english = GetAutocorrectManager().LangOptions(0x409);
  english.SetReplacement(u"cpx", u"[sup]©[/sup]x");
  english.SetReplacement(u"brk", u"[[a]");
  english.SetReplacement(u"big", u"[size=0]big[b]BIG");
  Start(0x409, u"a ");
  Type(u"cpx brk big ");
  english.RemoveReplacement(static_cast<std::size_t>(english.FindReplacement(u"cpx")));
  english.RemoveReplacement(static_cast<std::size_t>(english.FindReplacement(u"brk")));
  english.RemoveReplacement(static_cast<std::size_t>(english.FindReplacement(u"big")));
  EXPECT_EQ(Text(), "a ©x [a] bigBIG ");
  EXPECT_EQ(FormatOfChar(0, 2)[kCharVerticalPosition], 1);
  EXPECT_EQ(FormatOfChar(0, 3)[kCharVerticalPosition], 0);
  const TFontFormat big = FormatOfChar(0, 9);
  EXPECT_EQ(FormatOfChar(0, 11)[kCharSize], big[kCharSize]);  // size 0 is ignored
  EXPECT_EQ(FormatOfChar(0, 12)[kCharBold], 1);
}

TEST_F(AutocorrectTyping, OrdinalsAndFractionsAreRaised) {
  Start(0x409);
  Type(u"x 21st 1/2 1/10 ");
  EXPECT_EQ(Text(), "X 21st 1/2 1/10 ");
  EXPECT_EQ(FormatOfChar(0, 3)[kCharVerticalPosition], 0);
  EXPECT_EQ(FormatOfChar(0, 4)[kCharVerticalPosition], 1);
  EXPECT_EQ(FormatOfChar(0, 5)[kCharVerticalPosition], 1);
  EXPECT_EQ(FormatOfChar(0, 7)[kCharVerticalPosition], 1);
  EXPECT_EQ(FormatOfChar(0, 8)[kCharVerticalOffset], 1);
  EXPECT_EQ(FormatOfChar(0, 9)[kCharVerticalPosition], 2);
  for (int i = 11; i < 15; ++i) EXPECT_EQ(FormatOfChar(0, i)[kCharVerticalPosition], 0) << i;
}

TEST_F(AutocorrectTyping, AddressesBecomeLinksWithASchemeWhereNeeded) {
  struct TCase {
    std::u16string typed;
    std::string target;
  };
  const TCase cases[] = {{u"see www.example.com ", "http://www.example.com"},
                         {u"see ftp.example.com ", "ftp.example.com"},
                         {u"see me@example.com ", "mailto:me@example.com"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.typed));
    Reset();
    Start(0x409);
    Type(c.typed);
    TField* link = nullptr;
    for (const auto& field : doc.Fields) {
      if (field->fieldType == kFieldTypeHyperlink) link = field.get();
    }
    ASSERT_NE(link, nullptr);
    EXPECT_NE(Utf16ToUtf8(link->text).find(c.target), std::string::npos) << Utf16ToUtf8(link->text);
  }
}

TEST_F(AutocorrectTyping, CapsLockIsUndoneOnlyWhileItIsOn) {
  bool on = false;
  int switchedOff = 0;
  TAutocorrectServices services;
  services.capsLockOn = [&on] { return std::optional<bool>(on); };
  services.switchCapsLockOff = [&switchedOff] { ++switchedOff; };
  SetAutocorrectServices(services);
  Start(0x409, u"a ");
  Type(u"wORLD ");
  EXPECT_EQ(Text(), "a wORLD ");
  on = true;
  Type(u"hELLO ");
  EXPECT_EQ(Text(), "a wORLD Hello ");
  EXPECT_EQ(switchedOff, 1);
}

TEST_F(AutocorrectTyping, AWordTheSpellcheckerKnowsKeepsItsCapitals) {
  TAutocorrectServices services;
  services.isCorrectlySpelt = [](std::u16string_view word, std::int32_t) {
    return word == u"MSc";
  };
  SetAutocorrectServices(services);
  Start(0x409, u"a ");
  Type(u"MSc THe ");
  EXPECT_EQ(Text(), "a MSc The ");
}

TEST_F(AutocorrectTyping, ADrawnRowBecomesATableAndDashesALine) {
  Start(0x409);
  Type(u"+\t\t+\t+\r");
  ASSERT_TRUE(IsTablePar(doc, 0));
  ASSERT_EQ(doc.TableRows.size(), 1u);
  EXPECT_EQ(doc.TableRows[0]->format.CellCount(), 2);
  EXPECT_EQ(doc.Caret.paragraph, 0);
  doc.Undo();
  EXPECT_FALSE(IsTablePar(doc, 0));
  EXPECT_EQ(Text(0), "+\t\t+\t+");

  for (const char16_t* dashes : {u"---\r", u"\u2014\u2014\r", u"--\r"}) {
    SCOPED_TRACE(Utf16ToUtf8(dashes));
    Reset();
    Start(0x409);
    Type(dashes);
    const bool line = doc.Par(0).flags & kParHasHorizontalLine;
    EXPECT_EQ(line, std::u16string_view(dashes) != u"--\r");
  }
}

// A drawn row of three cells takes the cell properties of the default
// table's first row (told apart here by their shading) with its own edges,
// and its paragraphs lose the indent the drawing had.
TEST_F(AutocorrectTyping, ADrawnTableTakesTheDefaultTablesCells) {
  struct TCase {
    int modelCells;  // 0: no default table
    std::vector<std::uint32_t> shading;
  };
  constexpr auto kAuto = static_cast<std::uint32_t>(kAutoColor);
  for (const TCase& c : {TCase{0, {kAuto, kAuto, kAuto}}, TCase{1, {10, 10, 10}},
                         TCase{2, {10, 11, 11}}, TCase{4, {10, 11, 13}}}) {
    SCOPED_TRACE(c.modelCells);
    Reset();
    TAutocorrectServices services;
    services.defaultTableFormat = [&c] {
      std::vector<TRowFormat> rows;
      if (c.modelCells == 0) return rows;
      TRowFormat row;
      row.cellCount = c.modelCells;
      for (int i = 0; i < c.modelCells; ++i) {
        row.Cells()[static_cast<std::size_t>(i)].shading = static_cast<std::uint32_t>(10 + i);
        row.Cells()[static_cast<std::size_t>(i)].rightEdge = 5000 + i;
      }
      rows.push_back(row);
      return rows;
    };
    SetAutocorrectServices(services);
    Start(0x409);
    SetAttr(doc.Par(0).format, kParLeftIndent, 720);
    Type(u"+\t+\t+\t+\r");
    ASSERT_EQ(doc.TableRows.size(), 1u);
    const TRowFormat& row = doc.TableRows[0]->format;
    ASSERT_EQ(row.CellCount(), 3);
    std::int32_t edge = 720;
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(row.Cells()[i].shading, c.shading[i]) << i;
      EXPECT_GT(row.Cells()[i].rightEdge, edge) << i;  // the drawing's, not the model's
      EXPECT_LT(row.Cells()[i].rightEdge, 5000) << i;
      edge = row.Cells()[i].rightEdge;
    }
    for (std::int32_t p = 0; p <= 3; ++p) {
      EXPECT_EQ(GetAttr(doc.Par(p).format, kParLeftIndent), 0) << p;
    }
    doc.Undo();
    EXPECT_EQ(GetAttr(doc.Par(0).format, kParLeftIndent), 720);
    EXPECT_EQ(Text(0), "+\t+\t+\t+");
  }
}

// The line drawn from dashes looks as the settings' line properties say;
// text there that is not a list of properties is left out.
TEST_F(AutocorrectTyping, TheDashedLineTakesTheUsersLineProperties) {
  struct TCase {
    std::string properties;
    std::int32_t fill;  // -1: none set
  };
  for (const TCase& c : {TCase{"{\\sp{\\sn fillColor}{\\sv 255}}{\\sp{\\sn alignHR}{\\sv 2}}", 255},
                         TCase{"", -1},
                         TCase{"}}}{\\pict{\\*\\picprop{\\sp{\\sn fillColor}{\\sv 7}}}}{", -1}}) {
    SCOPED_TRACE(c.properties);
    Reset();
    doc.Shapes.clear();
    TAutocorrectServices services;
    services.horizontalLineProperties = [&c] { return c.properties; };
    SetAutocorrectServices(services);
    Start(0x409);
    Type(u"---\r");
    ASSERT_EQ(doc.Shapes.size(), 1u);
    const TShape& line = *doc.Shapes.front();
    EXPECT_TRUE(line.IsHorizontalLine());
    EXPECT_EQ(line.props.Get(kPropFillColor, -1), c.fill);
  }
}

TEST_F(AutocorrectTyping, ABulletStartsAListThroughTheGallery) {
  int asked = -1;
  TAutocorrectServices services;
  services.startAutoList = [&asked](TDoc&, std::int32_t paragraph) {
    asked = paragraph;
    return false;
  };
  SetAutocorrectServices(services);
  Start(0x409);
  Type(u"* item\r");
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(Text(0), "* Item");
  // Switched off in the options, typing a number does not ask for a list.
  GetAutocorrectManager().Switches().flags &= ~kAcAutoLists;
  asked = -1;
  Reset();
  Start(0x409);
  Type(u"1. item\r");
  EXPECT_EQ(asked, -1);
  GetAutocorrectManager().Switches().flags |= kAcAutoLists;
  // Without the gallery the typed bullet stays as text, as when it declines.
  SetAutocorrectServices({});
  Reset();
  Start(0x409);
  Type(u"* item\r");
  EXPECT_EQ(Text(0), "* Item");
}

// Command 26 runs one rule at a word, as the AutoCorrect tool does; the
// spacing rules run only there.
TEST_F(AutocorrectTyping, OneRuleAtAWord) {
  struct TCase {
    std::int32_t language;
    std::u16string text;
    std::int32_t offset;
    int rule;
    std::string corrected;  // "\v": a no-break space
  };
  const TCase cases[] = {
      {0x409, u"one   two", 4, kAcRuleSpareSpaces, "one two"},
      {0x409, u"end.  Next", 5, kAcRuleSpareSpaces, "end.  Next"},
      {0x409, u"end  ", 5, kAcRuleSpareSpaces, "end"},
      {0x409, u"one,two", 4, kAcRuleMissingSpaces, "one, two"},
      {0x409, u"3,5", 2, kAcRuleMissingSpaces, "3,5"},
      {0x409, u"teh cat", 3, kAcRuleReplace, "the cat"},
      {0x409, u"say \"hi\" now", 5, kAcRuleQuotes, "say “hi\" now"},
      {0x40C, u"Oui !", 4, kAcRuleNoBreakSpace, "Oui\v!"},
      {0x409, u"Oui !", 4, kAcRuleNoBreakSpace, "Oui !"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.text));
    Reset();
    Start(c.language, c.text);
    TDocPos at = MakePos(0, c.offset);
    PerformCommand(doc, dcAutoCorrectWord, &at, c.rule);
    EXPECT_EQ(Text(), c.corrected);
  }
}

// A correction that moves the text under the typing animation stops it,
// also when its first frame is still to come; one of the same length, or
// none, leaves it running.
TEST_F(AutocorrectTyping, ACorrectionStopsTheTypingAnimation) {
  struct TCase {
    const char16_t* typed;
    const char* text;
    bool stops;
  };
  for (const TCase& c : {TCase{u"adress", "a address ", true}, TCase{u"teh", "a the ", false},
                         TCase{u"the", "a the ", false}}) {
    const std::u16string_view typed = c.typed;
    SCOPED_TRACE(Utf16ToUtf8(typed));
    Reset();
    Start(0x409, u"a ");
    for (const char16_t ch : typed) {
      std::u16string one(1, ch);
      PerformCommand(doc, dcTypeText, &one, 0);
    }
    std::u16string space(u" ");
    PerformCommand(doc, dcTypeText, &space, 0);
    ViewOf(doc).TypingAnimation.State = 2;
    AutocorrectAfterTyped(doc, u' ');
    EXPECT_EQ(Text(), c.text);
    EXPECT_EQ(ViewOf(doc).TypingAnimation.State, c.stops ? 0 : 2);
  }
}

// ---- The AutoCorrect tool ----

class AutocorrectTool : public AutocorrectTyping {
 protected:
  void TearDown() override {
    GetAutocorrectManager().LangOptions(0x409).decisions.clear();
    AutocorrectTyping::TearDown();
  }
  std::string LastMessage() { return ui->asked.empty() ? "" : ui->asked.back().text; }
  testing::TScriptedUserInterfaceScope ui;
};

TEST_F(AutocorrectTool, AcceptedChangesAreOneUndoAndARejectedOneLeavesNoTrace) {
  struct TCase {
    std::vector<int> answers;
    std::string corrected;
    int changes;
  };
  const TCase cases[] = {
      {{1, 1, 1}, "The the and the with This", 3},
      {{1, 4, 1}, "The the and hte with This", 2},
      {{4, 4, 4}, "The teh and hte with THis", 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.corrected);
    Reset();
    ui->asked.clear();
    ui->autocorrectQuestions.clear();
    Start(0x409, u"The teh and hte with THis");
    ui->autocorrectAnswers.assign(c.answers.begin(), c.answers.end());
    EXPECT_EQ(AutoCorrectRange(doc), c.changes);
    EXPECT_EQ(Text(), c.corrected);
    ASSERT_EQ(ui->autocorrectQuestions.size(), 3u);
    EXPECT_EQ(ui->autocorrectQuestions[0], "Replace\r\"teh\" with\r\"the\"");
    EXPECT_EQ(ui->autocorrectQuestions[2], "Correct two initial capitals");
    EXPECT_EQ(LastMessage(),
              "AutoCorrect complete.\r" + std::to_string(c.changes) + " change(s) made.");
    // One operation per kept change, linked: nothing of the rejected ones.
    EXPECT_EQ(doc.UndoList.size(), static_cast<std::size_t>(c.changes));
    if (c.changes) {
      doc.Undo();
      EXPECT_EQ(Text(), "The teh and hte with THis");
      EXPECT_EQ(doc.UndoIndex, -1);
    }
  }
}

TEST_F(AutocorrectTool, AllAnswersCoverLaterChangesAndCancelStops) {
  // Reject All on a replacement skips it for the run and for later typing;
  // Accept All on a rule accepts its later changes unasked.
  Start(0x409, u"The teh teh THis THat");
  ui->autocorrectAnswers = {5, 2};
  EXPECT_EQ(AutoCorrectRange(doc), 2);
  EXPECT_EQ(Text(), "The teh teh This That");
  EXPECT_EQ(ui->autocorrectQuestions.size(), 2u);
  SetCaret(doc, MakePos(0, doc.Par(0).length - 1), 0);
  Type(u" teh ");
  EXPECT_EQ(Text(), "The teh teh This That teh ");

  Reset();
  ui->asked.clear();
  Start(0x409, u"The hte and hte");
  ui->autocorrectAnswers = {6};
  EXPECT_EQ(AutoCorrectRange(doc), -1);
  EXPECT_EQ(Text(), "The hte and hte");
  EXPECT_TRUE(ui->asked.empty());  // no completion message
  EXPECT_EQ(doc.UndoIndex, -1);
}

TEST_F(AutocorrectTool, WithoutSelectionItRunsFromTheCaretsParagraphRound) {
  Start(0x409, u"One teh");
  Start(0x409, u"Two hte");
  Start(0x409, u"Three adress");
  SetCaret(doc, MakePos(1, 2), 0);
  ui->autocorrectAnswers = {1, 1, 1};
  EXPECT_EQ(AutoCorrectRange(doc), 3);
  ASSERT_EQ(ui->autocorrectQuestions.size(), 3u);
  EXPECT_NE(ui->autocorrectQuestions[0].find("hte"), std::string::npos);
  EXPECT_NE(ui->autocorrectQuestions[1].find("adress"), std::string::npos);
  EXPECT_NE(ui->autocorrectQuestions[2].find("teh"), std::string::npos);

  Reset();
  ui->asked.clear();
  Start(0x409, u"Nothing to do here.");
  EXPECT_EQ(AutoCorrectRange(doc), 0);
  EXPECT_EQ(LastMessage(), "AutoCorrect complete.\r0 change(s) made.");
}

// Around the run: the other windows off, special symbols on (unless they
// were), the spelling scan held and restarted once changes were kept; a
// second run cannot start inside the first.
TEST_F(AutocorrectTool, TheRunHoldsTheProgramAroundIt) {
  const TUndoServices savedUndo = UndoServices();
  struct TCase {
    int answer;
    bool symbolsShown;
    std::vector<std::string> events;
  };
  const TCase cases[] = {
      {1, false, {"windows off", "inner run -1", "symbols on", "symbols off", "windows on", "restart"}},
      {4, false, {"windows off", "inner run -1", "symbols on", "symbols off", "windows on"}},
      {1, true, {"windows off", "inner run -1", "windows on", "restart"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.answer);
    Reset();
    Start(0x409, u"The teh");
    std::vector<std::string> events;
    TAutocorrectServices services = AutocorrectServices();
    services.enableOtherWindows = [&](bool enabled) {
      events.push_back(enabled ? "windows on" : "windows off");
      if (!enabled) events.push_back("inner run " + std::to_string(AutoCorrectRange(doc)));
    };
    services.showSpecialSymbols = [&](TDoc&, bool shown) {
      events.push_back(shown ? "symbols on" : "symbols off");
    };
    SetAutocorrectServices(services);
    TUndoServices undo = savedUndo;
    undo.restartSpellScan = [&](TDoc& document) {
      // Held during the run: only the restart after it gets through.
      if (!document.Flag(kFlagSpellScanSuspended)) events.push_back("restart");
    };
    SetUndoServices(undo);
    ViewOptions().specialSymbols = c.symbolsShown;
    ui->autocorrectAnswers = {c.answer};
    AutoCorrectRange(doc);
    EXPECT_EQ(events, c.events);
    EXPECT_FALSE(doc.Flag(kFlagSpellScanSuspended));
    EXPECT_EQ(AutocorrectToolDocument(), nullptr);
  }
  ViewOptions().specialSymbols = false;
  SetUndoServices(savedUndo);
}

// ---- Spelling at the caret ----

// Only whole words are known, so every prefix of a word being typed is
// misspelt: none of them may be marked.
bool KnownWord(std::u16string_view word, std::int32_t) {
  return word == u"a" || word == u"wrong" || word == u"right";
}

TEST_F(AutocorrectTyping, AMisspeltWordIsMarkedOnceTheCaretLeavesIt) {
  TSpellAtCaretServices services;
  services.isCorrectlySpelt = KnownWord;
  SetSpellAtCaretServices(services);
  Start(0x409, u"a ");
  auto typeChecked = [this](std::u16string_view text) {
    for (char16_t c : text) {
      std::u16string one(1, c);
      PerformCommand(doc, dcTypeText, &one, 0);
      SpellingAfterCaretChange(doc);
    }
  };
  TLine line;
  line.paragraph = &doc.Par(0);
  auto marked = [&] {
    line.charCount = doc.Par(0).length;
    return MisspellingsFromMarks(doc, line);
  };
  typeChecked(u"wron");
  EXPECT_TRUE(CaretSpelling().pending);
  EXPECT_TRUE(marked().empty());  // still being typed
  typeChecked(u"gg,");
  EXPECT_TRUE(marked().empty());  // punctuation does not leave the word
  typeChecked(u" ");
  const std::vector<TDocRange> ranges = marked();
  ASSERT_EQ(ranges.size(), 1u);
  EXPECT_EQ(ranges[0].start.offset, 2);
  EXPECT_EQ(ranges[0].end.offset, 8);
  typeChecked(u"right ");
  EXPECT_FALSE(CaretSpelling().pending);
  SetSpellAtCaretServices({});
  CaretSpelling() = {};
}

// An edit drops the marks of the paragraph; leaving the next misspelt word
// marks the other misspelt words of its line again, without the scan.
TEST_F(AutocorrectTyping, LeavingAMisspeltWordMarksItsWholeLineAgain) {
  TSpellAtCaretServices services;
  services.isCorrectlySpelt = KnownWord;
  SetSpellAtCaretServices(services);
  Start(0x409, u"zz a right xq ");
  doc.Par(0).ResetSpellCheck();
  for (char16_t c : std::u16string_view(u"wrongg ")) {
    std::u16string one(1, c);
    PerformCommand(doc, dcTypeText, &one, 0);
    SpellingAfterCaretChange(doc);
  }
  TLine line;
  line.paragraph = &doc.Par(0);
  line.charCount = doc.Par(0).length;
  std::vector<std::pair<std::int32_t, std::int32_t>> words;
  for (const TDocRange& r : MisspellingsFromMarks(doc, line)) {
    words.emplace_back(r.start.offset, r.end.offset);
  }
  std::sort(words.begin(), words.end());
  EXPECT_EQ(words, (std::vector<std::pair<std::int32_t, std::int32_t>>{{0, 2}, {11, 13}, {14, 20}}));
  EXPECT_TRUE(doc.Par(0).SpellCheckCovers(0, 20));
  SetSpellAtCaretServices({});
  CaretSpelling() = {};
}

// With the program's hooks, the caret moved away from the word (or a
// selection made) marks it and restarts the document's scan.
TEST_F(AutocorrectTyping, MovingTheCaretAwayMarksThePendingWord) {
  const TSpellServices savedSpelling = SpellServices();
  const TSelectionServices savedSelection = SelectionServices();
  const TUndoServices savedUndo = UndoServices();
  TSpellServices spelling = SpellServices();
  spelling.openDocuments = [this] { return std::vector<TDoc*>{&doc}; };
  SetSpellServices(spelling);
  InstallDocumentSpelling();
  TSpellAtCaretServices caret = SpellAtCaretServices();
  caret.isCorrectlySpelt = KnownWord;
  SetSpellAtCaretServices(caret);
  struct TCase {
    const char* name;
    TDocPos moveTo;
    bool select;
    bool marked;
  };
  for (const TCase& c : {TCase{"to the start", MakePos(0, 0), false, true},
                         TCase{"within the word", MakePos(0, 4), false, false},
                         TCase{"selecting in it", MakePos(0, 4), true, true}}) {
    SCOPED_TRACE(c.name);
    Reset();
    Start(0x409, u"a ");
    for (char16_t ch : std::u16string_view(u"wrongg")) {
      std::u16string one(1, ch);
      PerformCommand(doc, dcTypeText, &one, 0);
      SpellingAfterCaretChange(doc);
    }
    ASSERT_TRUE(CaretSpelling().pending);
    DocSpelling(doc) = {};
    if (c.select) SelectRange(doc, {MakePos(0, 3), c.moveTo}, 0);
    SetCaret(doc, c.moveTo, 0);
    TMisspellingList marks;
    doc.Par(0).GetMisspellings(marks);
    EXPECT_EQ(marks.count, c.marked ? 1 : 0);
    EXPECT_EQ(CaretSpelling().pending, !c.marked);
    EXPECT_EQ(DocSpelling(doc).state, c.marked ? kScanning : kScanNotStarted);
    ForgetDocSpelling(doc);
  }
  SetSpellAtCaretServices({});
  CaretSpelling() = {};
  SetSpellServices(savedSpelling);
  SetSelectionServices(savedSelection);
  SetUndoServices(savedUndo);
}

// The spellchecker takes AutoCorrect's lists through the hooks: a replace
// entry is a suggestion for its misspelling, and the language's quotes and
// ligatures reach it.
TEST(AutocorrectSpellHooks, TheSpellcheckerSuggestsTheReplaceList) {
  testing::TSpellFolder folder;
  TSpellServices services = SpellServices();
  AddAutocorrectSpellHooks(services);
  SetSpellServices(services);
  TAutocorrectLangOptions& english = GetAutocorrectManager().LangOptions(0x409);
  english.SetReplacement(u"qzxw", u"kangaroo");
  TSuggestions suggestions;
  const TSpellResult result =
      folder.Spellchecker(1033).CheckWord(u"qzxw", false, &suggestions, 1033);
  english.RemoveReplacement(static_cast<std::size_t>(english.FindReplacement(u"qzxw")));
  EXPECT_EQ(result, kSpellMisspelt);
  ASSERT_FALSE(suggestions.empty());
  EXPECT_EQ(suggestions.front(), u"kangaroo");
  const auto quotes = SpellServices().replacedQuotes(0x407);
  ASSERT_TRUE(quotes.has_value());
  EXPECT_EQ(quotes->first, u'\u201E');
  EXPECT_EQ(SpellServices().expandLigatures(u"cœur", 0x40C), u"coeur");
}

}  // namespace
}  // namespace qm
