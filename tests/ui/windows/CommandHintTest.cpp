// Command hints: the built-in table's shape, the rich hint put together for
// the state of the program (context notes, the disabled reason, the help
// note, a language pack's hints, the size box's decimal separator), and one
// hint drawn in its tooltip body.
#include "ui/windows/CommandHintWindow.h"

#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "core/TextLocalization.h"
#include "core/settings/ConfigMan.h"
#include "document/Paragraph.h"
#include "editing/FormattingWorkers.h"
#include "platform/base/Locale.h"
#include "resources/CommandNames.h"
#include "support/TempFiles.h"
#include "ui/RuleWorld.h"
#include "ui/UiTestSupport.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/LocalizedNames.h"
#include "ui/input/HotKeys.h"
#include "ui/windows/RichViewer.h"

namespace qm::test {
namespace {

// The pages of the help, by help-context number: a hint may point only here.
constexpr std::int32_t kHelpPages[] = {
    2500,   2700,   3100,   4000,   4100,   6000,   6100,   7000,   8000,   8050,   8150,   8200,
    8210,   9000,   9100,   10000,  10100,  11000,  12000,  13000,  14000,  15000,  15010,  15100,
    16000,  17000,  19000,  20000,  20010,  20020,  20030,  20100,  20150,  20175,  20200,  21000,
    21900,  23000,  24000,  24001,  24002,  24003,  24004,  24005,  24006,  24007,  24550,  30000,
    31000,  32000,  35000,  36000,  36500,  37000,  37200,  37400,  37500,  37510,  37520,  37600,
    37610,  37615,  37620,  37625,  37630,  37650,  37651,  37655,  37700,  37800,  37900,  38000,
    207100, 212460, 212480, 212484, 212485, 215100, 217100, 217200, 218180, 218200, 218250, 219500,
    222100, 223000, 223100, 223150, 223200, 225500, 226100, 228050, 231000, 232000, 233000, 234000,
};

// Every hint belongs to a command with a caption, shows only the viewer's
// codes, points to a help page that exists, and only the size box's hint
// holds the decimal-separator mark.
TEST(CommandHintTableTest, EveryHintFitsItsCommandMarkupAndHelpPage) {
  const auto hints = CommandHintTable();
  ASSERT_EQ(hints.size(), 423u);
  const auto captions = CommandCaptionTable();
  for (std::size_t i = 0; i < hints.size(); ++i) {
    const TNameEntry& entry = hints[i];
    // Ids must rise strictly, which also rules out two hints for one command.
    if (i > 0) {
      EXPECT_LT(hints[i - 1].id, entry.id);
    }
    EXPECT_TRUE(std::any_of(captions.begin(), captions.end(), [&](const TNameEntry& caption) {
      return caption.id == entry.id;
    })) << entry.id;
    const TCommandHint hint = GetCommandManager().GetHint(entry.id);
    EXPECT_FALSE(hint.text.empty()) << entry.id;
    // Topic 0 means that the hint has no help page. The binary search relies on kHelpPages staying
    // in ascending order, so a new page has to be put in its sorted place.
    if (hint.helpTopic != 0) {
      EXPECT_TRUE(std::binary_search(std::begin(kHelpPages), std::end(kHelpPages), hint.helpTopic))
          << entry.id << " points to " << hint.helpTopic;
    }
    // Each caret starts a code of two characters, so the search goes on two places further. In
    // "^bBold^d" it stops at 0, goes on from 2, stops at 6 and ends. A caret as the last character
    // has no code letter, and the assertion stops the test before that letter is read.
    for (std::size_t at = hint.text.find('^'); at != std::string::npos;
         at = hint.text.find('^', at + 2)) {
      ASSERT_LT(at + 1, hint.text.size()) << entry.id;
      EXPECT_NE(std::string_view("dbiuARBGCDp").find(hint.text[at + 1]), std::string_view::npos)
          << entry.id;
    }
    // The comparison works both ways: a percent sign in another hint fails, and so does its
    // absence from 212200, where the decimal separator is put in.
    EXPECT_EQ(hint.text.find('%') != std::string::npos, entry.id == 212200) << entry.id;
    // GetHint hands the topic over separately, so a "#" still in the text would be shown to the
    // user.
    EXPECT_EQ(hint.text.find('#'), std::string::npos) << entry.id;
  }
}

using W = TRuleWorld;

// A paragraph "bold plain" whose first word is bold, all of it selected.
void MixedBoldSelected(W& w) {
  // The content is rebuilt by hand so that the bold tags stand exactly around the first word.
  // Clearing it means that the closing paragraph mark has to be appended here too. The selection
  // counts characters and not tags: 4 for "bold" and 6 for " plain" make the end position 10.
  TPar& par = w.P(u"");
  par.content.clear();
  par.AppendTag(kCharBold, 1);
  par.AppendText(u"bold");
  par.AppendTag(kCharBold, 0);
  par.AppendText(u" plain");
  par.AppendTag(kTagSpecialChar, kSpecialParMark);
  w.Sel(0, 0, 0, 10);
}

// Two paragraphs, the second centred, both selected.
void MixedAlignmentSelected(W& w) {
  w.Plain();
  // Only the second paragraph gets an alignment of its own, and the selection must reach into it,
  // or there would be nothing mixed to report.
  SetAttr(w.doc.Par(1).format, kParAlignment, 1);
  w.Sel(0, 0, 1, 3);
}

// The world's own document plays the Daderu Vavi, and the context is pointed at the same document.
// The rows that use this set the autosave interval themselves, since the wording of the note
// depends on it.
void DaderuVaviTarget(W& w) {
  w.Plain();
  w.DaderuVavi();
  w.context->daderuVavi = &w.doc;
  w.doc.Modified = true;
}

// These are fragments for a substring search, not always whole notes, and the same constants serve
// to prove that a note is present or absent.
constexpr const char* kSelectionNote = "Would be applied to the current selection.";
constexpr const char* kNoEffectNote = "this command has no immediate effect";
constexpr const char* kMixedBoldNote =
    "The selected text contains both bold and non-bold fragments.";
// The colour opened by "^D" stays open here. A row adds the reason and the closing "^A", so the
// search also proves that nothing stands between them.
constexpr const char* kUnavailable = "^p^p^DThis command is currently unavailable because ";

// Each row builds a world, asks for one hint and looks for texts in it and
// for texts that must be missing.
TEST(CommandHintTest, NotesFollowTheStateOfTheProgram) {
  // The build function prepares a fresh world before the hint is asked for. An empty list of
  // present or absent texts simply checks nothing on that side.
  struct TCase {
    const char* name;
    std::int32_t command;
    std::function<void(W&)> build;
    std::vector<std::string> present;
    std::vector<std::string> absent;
  } const cases[] = {
      {"bold over plain text",
       12120,
       [](W& w) { w.PlainSelected(); },
       {kSelectionNote},
       {kMixedBoldNote, kNoEffectNote}},
      {"bold over mixed text",
       12120,
       MixedBoldSelected,
       {std::string(kSelectionNote) + "^p^p" + kMixedBoldNote},
       {}},
      {"bold at the caret", 12120, [](W& w) { w.Plain(); }, {kNoEffectNote}, {kSelectionNote}},
      {"bold at the caret, formatting the word",
       12120,
       [](W& w) {
         // With this option on and no selection, the command acts on the word at the caret, so the
         // note about having no immediate effect must give way to the one about the current word.
         w.Plain();
         FormattingOptions().formatWithoutSelection = true;
       },
       {"Would be applied to the current word"},
       {kNoEffectNote}},
      {"alignment at the caret",
       9081,
       [](W& w) { w.Plain(); },
       {"Would be applied to the current paragraph."},
       {"different align"}},
      {"alignment over mixed paragraphs",
       9081,
       MixedAlignmentSelected,
       {"Would be applied to the selected paragraphs.^p^pThe selected text contains paragraphs "
        "with different align."},
       {}},
      {"highlight at the caret",
       704,
       [](W& w) { w.Plain(); },
       {"Click this command to start the Highlight mode"},
       {}},
      {"font colour over a selection",
       705,
       [](W& w) { w.PlainSelected(); },
       {"Click this command to apply the current font color to the selected text."},
       {}},
      {"format brush over a selection",
       702,
       [](W& w) { w.PlainSelected(); },
       {"load the format of the current document selection"},
       {}},
      {"saving the Daderu Vavi at close only",
       180,
       [](W& w) {
         // An interval of 0 minutes means no timed saving, so the note may speak only of the save
         // at close. The next row sets 10 and expects both the interval and the close to be named.
         DaderuVaviTarget(w);
         GetConfigMan().Options().loadSave.autoSaveMinutes = 0;
       },
       {"^p^pThe Daderu Vavi is automatically saved to file on Quilmere close.",
        "also automatically save the Daderu Vavi to file"},
       {"Devado Redu"}},
      {"saving the Daderu Vavi every ten minutes",
       220,
       [](W& w) {
         DaderuVaviTarget(w);
         GetConfigMan().Options().loadSave.autoSaveMinutes = 10;
       },
       {"saved to file every 10 minute(s) and on Quilmere close"},
       {}},
      {"saving an ordinary document",
       180,
       [](W& w) { w.doc.Modified = true; },
       {},
       {"Daderu Vavi"}},
      {"bold changes the Format Brush, which leaves bold out",
       12120,
       [](W& w) {
         // The brush is switched on first and bold is then set to kUndefined, the value for an
         // attribute the brush does not carry. The hint must then describe the change to the brush
         // and drop the notes about the document's text.
         w.Plain();
         w.FormatBrushOn();
         FormatBrush().charFormat[kCharBold] = kUndefined;
       },
       {"^p^pSince the Format Brush mode is on, this command changes the formatting borne by the "
        "Format Brush.^p^pThis formatting attribute is currently excluded from the Format Brush."},
       {kNoEffectNote, kMixedBoldNote}},
      {"highlight in the Format Brush mode, highlight left out",
       704,
       [](W& w) {
         // With highlight left out of the brush, the hint may only offer to include it. Finding
         // the offer to exclude it would mean that the state was read the wrong way round.
         w.Plain();
         w.FormatBrushOn();
         FormatBrush().charFormat[kCharHighlight] = kUndefined;
       },
       {"The Format Brush will not modify the corresponding formatting of document text.^pTo "
        "include highlight in the Format Brush"},
       {"To exclude highlight"}},
      {"disabled: the reason and no context note",
       12120,
       [](W& w) { w.NoDocument(); },
       {std::string(kUnavailable) + "there is no active document.^A"},
       {kSelectionNote, kNoEffectNote}},
      {"disabled while the toolbars are customised",
       12120,
       [](W& w) {
         // The same disabled command as in the row above, but while toolbars are being customised
         // the reason is left out and the caption still shows.
         w.NoDocument();
         w.context->customizingToolbars = true;
       },
       {"^bBold^d"},
       {kUnavailable, kNoEffectNote}},
  };
  // The interval belongs to the program's options and not to the world, so it is remembered here
  // and put back after each row.
  const std::int32_t autoSaveMinutes = GetConfigMan().Options().loadSave.autoSaveMinutes;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    W world;
    c.build(world);
    // The hint is put together from the live state, so it has to be asked for while the world of
    // this row still exists.
    const std::string hint = GetCommandManager().GetCommandHint(c.command).text;
    for (const std::string& text : c.present) {
      EXPECT_NE(hint.find(text), std::string::npos) << text << "\nin " << hint;
    }
    for (const std::string& text : c.absent) {
      EXPECT_EQ(hint.find(text), std::string::npos) << text << "\nin " << hint;
    }
    // Rows may change the formatting option, the mouse mode and the autosave interval. All three
    // are put back whichever row ran, or the next row would start from a changed program.
    FormattingOptions().formatWithoutSelection = false;
    SetMouseMode(kMouseModeNone);
    GetConfigMan().Options().loadSave.autoSaveMinutes = autoSaveMinutes;
  }
}

// The whole hint: caption and hot key, the hint without its topic, and the
// help note when there is a page.
TEST(CommandHintTest, WholeHintWithHotKeyAndHelpNote) {
  // The hot keys have to be set up before the hint is asked for, since "Ctrl+C" is part of the
  // expected text.
  InitHotKeyManager();
  W world;
  world.PlainSelected();
  const TCommandHint copy = GetCommandManager().GetCommandHint(3340);
  // The whole string is compared, which fixes the order: bold caption, hot key, blank line, hint.
  // As the topic is 0, no line about F1 may follow.
  EXPECT_EQ(copy.text, "^bCopy^d     ^b^CCtrl+C^d^p^pCopies the selection to the clipboard.");
  EXPECT_EQ(copy.helpTopic, 0);

  const TCommandHint font = GetCommandManager().GetCommandHint(12000);
  EXPECT_EQ(font.helpTopic, 9000);
  // A reverse search limited to position 0 tests whether the text starts with the caption.
  EXPECT_EQ(font.text.rfind("^bFont format^d", 0), 0u) << font.text;
  // The hint's last words and the context note are searched for as one string, so the note has to
  // follow directly after a blank line. The F1 note, checked next, comes after both.
  EXPECT_NE(font.text.find("of the selected text.^p^p" + std::string(kSelectionNote)),
            std::string::npos)
      << font.text;
  EXPECT_TRUE(font.text.ends_with("^p^pPress ^bF1^d for more details.")) << font.text;
  // The page number travels in helpTopic and must not be left behind in the text.
  EXPECT_EQ(font.text.find("#9000"), std::string::npos);
}

TEST(CommandHintTest, SizeBoxShowsTheUsersDecimalSeparator) {
  struct TCase {
    platform::Lcid locale;
    const char* size;
  } const cases[] = {{1031, "10,5"}, {1033, "10.5"}};
  for (const TCase& c : cases) {
    // The locale is set before the world and the hint are made, so the separator is chosen for the
    // row's user: 1031 has to give "10,5" and 1033 "10.5".
    platform::SetUserDefaultLocale(c.locale);
    W world;
    world.Plain();
    const std::string hint = GetCommandManager().GetCommandHint(212200).text;
    // The full stop after the size belongs to the sentence, so for 1033 the text searched for is
    // "such as 10.5.".
    EXPECT_NE(hint.find(std::string("such as ") + c.size + "."), std::string::npos) << hint;
  }
  // The locale holds for the whole process, so the tests that run later get 1033 again.
  platform::SetUserDefaultLocale(1033);
}

class CommandHintLangPackTest : public ::testing::Test {
 protected:
  // Loaded after the world is built, which starts from the built-in names.
  void Load() {
    // A line gives the command's id, a tilde and the text. The blanks around this tilde do not
    // reach the caption, which the test expects as "^bKopieren^d".
    qm::testing::WriteFileBytes(folder_ / "Lang" / "Test" / "Commands.txt", "3340 ~ Kopieren\n");
    qm::testing::WriteFileBytes(folder_ / "Lang" / "Test" / "CommandHints.txt",
                                "3340~Kopiert die ^bAuswahl^d.#202000\n"
                                "3420~Schneidet bis zu 100\n");
    TLangPackOptions options;
    options.langFolder = folder_ / "Lang";
    LoadLangPack(options);
    // The name lists are reset after the pack is loaded, and again after it is unloaded, so that
    // no list goes on showing names from the state before.
    ResetLocalizedNameLists();
  }
  // TearDown runs even after a failed assertion, so the German names cannot leak into other tests.
  void TearDown() override {
    UnloadLangPack();
    ResetLocalizedNameLists();
  }

  qm::testing::TTempFolder folder_{"qm-hints-"};
};

// A topic is taken only after "#": a hint that merely ends in a number keeps
// it and gets no help note.
TEST_F(CommandHintLangPackTest, TopicOnlyAfterTheHashMark) {
  InitHotKeyManager();
  W world;
  world.PlainSelected();
  Load();
  const TCommandHint copy = GetCommandManager().GetCommandHint(3340);
  // This topic is not among kHelpPages: a pack's number is taken as it stands, and any topic other
  // than 0 brings the F1 note.
  EXPECT_EQ(copy.helpTopic, 202000);
  EXPECT_EQ(copy.text,
            "^bKopieren^d     ^b^CCtrl+C^d^p^pKopiert die ^bAuswahl^d.^p^pPress ^bF1^d for more "
            "details.");

  const TCommandHint cut = GetCommandManager().GetCommandHint(3420);
  EXPECT_EQ(cut.helpTopic, 0);
  // Checking the end of the text proves two things at once: the number 100 was kept, and no help
  // note was added after it.
  EXPECT_TRUE(cut.text.ends_with("^p^pSchneidet bis zu 100")) << cut.text;
}

// Bold over a selection, drawn in its tooltip body: narrowed below the start
// width but kept above the minimum, every line shown.
TEST(CommandHintPicturesTest, BoldHintDrawn) {
  W world;
  MixedBoldSelected(world);
  TCommandHintWindow window;
  // The hint depends on the selection in the world, so the world has to outlive this call.
  window.ShowCommandHint(12120);
  window.show();
  const TRichViewer& viewer = window.Viewer();
  // The caption, the hint and the two notes, on the selection and on mixed bold, each begin a line
  // of their own, which makes at least four.
  EXPECT_GE(viewer.Lines().size(), 4u);
  EXPECT_LE(window.width(), 300);
  EXPECT_GE(window.width(), 104);
  EXPECT_EQ(window.height(), viewer.FullHeight());

  const QPixmap picture = window.grab();
  // The window's size is in logical units and the picture's in device pixels, so the scale factor
  // has to be applied for the check to hold on a scaled screen.
  EXPECT_EQ(picture.size(), window.size() * window.devicePixelRatio());
  const QImage image = picture.toImage();
  // The corner pixel stands for the background, and each pixel of another colour counts as ink.
  // The limit of 200 only tells a drawn hint from an empty one; it does not judge how the text
  // looks.
  const QRgb background = image.pixel(0, 0);
  int inked = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) inked += image.pixel(x, y) != background ? 1 : 0;
  }
  EXPECT_GT(inked, 200);
  // The picture is saved for a person to look at and is not compared with a golden one.
  uitest::SaveForLooking(picture, QString("command-hint-bold%1").arg(uitest::ScaleSuffix()));
}

}  // namespace
}  // namespace qm::test
