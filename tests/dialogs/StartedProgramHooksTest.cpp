// What the started program's hooks do for typing, deleting, lists and long
// work, with the services installed as the windowed program installs them:
// typed text takes the keyboard's language, a story deleted whole leaves a
// paragraph of its style's format, demoting an item of a single-level list
// takes its further levels from the List Gallery, and the statistics of a
// document step the user interface's progress display.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/AttrAccess.h"
#include "core/Languages.h"
#include "core/Styles.h"
#include "dialogs/WindowedParts.h"
#include "editing/EditingTestSupport.h"
#include "editing/FormattingWorkers.h"
#include "editing/InsertDelete.h"
#include "editing/Typing.h"
#include "layout/LineBreaking.h"
#include "layout/SelectionServices.h"
#include "layout/Statistics.h"
#include "layout/ViewGeometry.h"
#include "program/ProgramServices.h"
#include "support/ScriptedUserInterface.h"
#include "ui/windows/ScreenServices.h"

namespace qm {
namespace {

constexpr std::int32_t kGerman = 0x0407;
constexpr std::int32_t kEnglish = 0x0409;
constexpr std::int32_t kRussian = 0x0419;
constexpr std::int32_t kFrench = 0x040C;
constexpr std::int32_t kItalian = 0x0410;

class StartedProgramHooksTest : public test::EditingFixture {
 protected:
  void SetUp() override {
    EditingFixture::SetUp();
    doc.Styles.AddDefaultStyles();
    // A style of its own, indented 720.
    TStyle& quote = doc.Styles.AddNewStyle();
    quote.name = quote.displayName = u"Quote";
    quote.basedOn = 0;
    SetAttr(quote.parFormat, kParLeftIndent, 720);
  }

  // The services as the windowed program's start installs them; the
  // documents keep their headless windows.
  void StartAsTheProgram() {
    TProgramServices services;
    auto script = std::make_unique<testing::TScriptedUserInterface>();
    ui = script.get();
    services.userInterface = std::move(script);
    AddScreenServices(services);
    services.windowFactory = SetWindowFactory(nullptr);
    InstallProgramServices(std::move(services));
    InstallWindowedParts();
    SetLineBreaker(&breaker);
  }

  // The keyboard types German: the only configured layout.
  static void GermanKeyboard() { LayoutManager().LoadNames({{"de", ""}}); }

  testing::TScriptedUserInterface* ui = nullptr;
};

TEST_F(StartedProgramHooksTest, TypedTextTakesTheKeyboardsLanguageUnlessTheDocumentSaysOtherwise) {
  P(u"text");
  StartAsTheProgram();
  GermanKeyboard();
  EXPECT_EQ(TypingServices().keyboardLanguage.Call(), kGerman);

  struct TCase {
    const char* what;
    std::int32_t typing;  // the typing format's language
    int flag;             // a state flag raised, or -1
    std::int32_t fixed;   // the document's fixed typing language
    std::int32_t expected;
  };
  const TCase cases[] = {
      {"no language of its own", kUndefined, -1, 0, kGerman},
      {"caret just placed", kEnglish, kFlagUnchangedSinceCaretPlaced, 0, kGerman},
      {"a language outside the Western code page", kRussian, -1, 0, kGerman},
      {"a language chosen for typing", kEnglish, kFlagUseChosenLanguage, 0, kItalian},
      {"the caller's language kept", kEnglish, kFlagKeepCallerLanguage, 0, kEnglish},
      {"a fixed language", kEnglish, kFlagUnchangedSinceCaretPlaced, kFrench, kFrench},
  };
  for (const TCase& c : cases) {
    test::Select(doc, {test::R(0, 4, 0, 4)});
    ViewOf(doc).TypingFormat[kCharLanguage] = c.typing;
    doc.SetFlag(kFlagUnchangedSinceCaretPlaced, false);
    if (c.flag >= 0) doc.SetFlag(c.flag, true);
    doc.ChosenTypingLanguage = kItalian;
    doc.FixedTypingLanguage = c.fixed;
    EXPECT_EQ(SelectionServices().inputLanguage.Call(doc), c.expected) << c.what;
    if (c.flag >= 0) doc.SetFlag(c.flag, false);
  }

  // Switched to a US keyboard, English is typed into German text.
  test::Select(doc, {test::R(0, 4, 0, 4)});
  doc.FixedTypingLanguage = 0;
  ViewOf(doc).TypingFormat[kCharLanguage] = kGerman;
  doc.SetFlag(kFlagUnchangedSinceCaretPlaced, false);
  EXPECT_EQ(SelectionServices().inputLanguage.Call(doc), kGerman);
  LayoutManager().LoadNames({{"us", ""}});
  EXPECT_EQ(SelectionServices().inputLanguage.Call(doc), kEnglish) << "the keyboard was switched";

  // A character typed right after the caret was placed is German, though
  // the text around it is English.
  GermanKeyboard();
  test::Select(doc, {test::R(0, 4, 0, 4)});
  ViewOf(doc).TypingFormat[kCharLanguage] = kEnglish;
  doc.SetFlag(kFlagUnchangedSinceCaretPlaced, true);
  Run([&] { TypeText(doc, u"s", 0); });
  EXPECT_EQ(test::PlainText(doc, 0), "texts");
  EXPECT_EQ(CharFormatAt(doc.Par(0), 4)[kCharLanguage], kGerman);
}

TEST_F(StartedProgramHooksTest, AStoryDeletedWholeLeavesAParagraphOfItsStylesFormat) {
  StartAsTheProgram();
  // An undefined indent is none.
  const auto indent = [](const TParFormat& format) {
    const std::int32_t left = GetAttr(format, kParLeftIndent);
    return left == kUndefined ? 0 : left;
  };
  struct TCase {
    const char* what;
    std::int32_t style;
  };
  const std::int32_t quote = doc.Styles.Count() - 1;
  for (const TCase& c : {TCase{"Normal", 0}, TCase{"a style of its own", quote}}) {
    StartOver();
    P(u"first");
    P(u"second");
    for (std::int32_t p = 0; p < 2; ++p) {
      SetFormat(doc.Par(p), kParStyle, c.style);
      SetFormat(doc.Par(p), kParLeftIndent, 2000);
    }
    TParFormat styleFormat;
    ResolveStyle(doc, c.style, nullptr, &styleFormat);
    ASSERT_NE(indent(styleFormat), 2000) << c.what;

    test::Select(doc, {test::R(0, 0, 1, doc.Par(1).length)});
    Run([&] {
      doc.PushFlag(kFlagDeletingWholeStory);
      DeleteRange(doc, &doc.Selection, TDocPos{}, TDocPos{}, kDeleteKeepFinalMark);
      doc.PopFlag();
    });
    ASSERT_EQ(doc.StoryLen[kStoryMain], 1) << c.what;
    EXPECT_EQ(test::PlainText(doc, 0), "") << c.what;
    EXPECT_EQ(GetAttr(doc.Par(0).format, kParStyle), c.style) << c.what;
    EXPECT_EQ(indent(doc.Par(0).format), indent(styleFormat)) << c.what;
  }
}

TEST_F(StartedProgramHooksTest, DemotingAnItemOfASingleLevelListTakesAGalleryList) {
  TAutoList& list = test::PutInSingleLevelList(doc, P(u"item"));
  StartAsTheProgram();
  test::Select(doc, {test::R(0, 0, 0, 1)});

  Run([&] { StepParAttribute(doc, nullptr, nullptr, kStepDemote, 0); });
  EXPECT_FALSE(list.IsSingleLevel());
  EXPECT_EQ(GetAttr(doc.Par(0).format, kParListLevel), 1);
  EXPECT_FALSE(list.IsBulletLevel(1)) << "a numbered list stays numbered";
}

TEST_F(StartedProgramHooksTest, TheStatisticsOfADocumentStepTheProgressDisplay) {
  for (int i = 0; i < 5; ++i) P(u"some words here");
  StartAsTheProgram();
  std::vector<std::string> seen;
  ui->progressStart = [&](const std::string& caption, std::int64_t maximum) {
    seen.push_back("start " + caption + " " + std::to_string(maximum));
  };
  ui->progressStep = [&](std::int64_t position) { seen.push_back(std::to_string(position)); };
  ui->progressEnd = [&](bool succeeded) { seen.push_back(succeeded ? "end" : "failed"); };
  doc.SetFlag(kFlagQuickWordCount, true);

  EXPECT_EQ(CollectStatistics(doc, true).words, 15);
  const std::vector<std::string> expected = {"start Preparing statistics... 5", "0", "1", "2", "3",
                                             "4", "end"};
  EXPECT_EQ(seen, expected);
}

}  // namespace
}  // namespace qm
