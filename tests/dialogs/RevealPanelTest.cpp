// The Reveal Formatting panel's links on a shown document: each change is
// one undo step with its name, a read-only document refuses, Ctrl+click
// locks a fragment, the comparison records and applies; and the panel as
// pictures for the scopes and the comparison states.
#include "dialogs/RevealPanel.h"

#include <QComboBox>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/AttrAccess.h"
#include "core/settings/ConfigMan.h"
#include "core/text/Unicode.h"
#include "dialogs/DialogDriving.h"
#include "dialogs/EditStyleDialog.h"
#include "dialogs/RevealLinks.h"
#include "document/DocumentDump.h"
#include "document/Operations.h"
#include "document/StateFlags.h"
#include "layout/CaretAndScroll.h"
#include "layout/SelectionFormats.h"
#include "layout/SelectionState.h"
#include "platform/gui/GuiPaintSupport.h"
#include "support/ScriptedCommandContext.h"
#include "support/ScriptedUserInterface.h"
#include "support/TestServices.h"
#include "ui/ShownDocument.h"
#include "ui/UiTestSupport.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/EditCommands.h"
#include "ui/commands/ObjectCommands.h"
#include "ui/controls/HyperBox.h"
#include "ui/input/HotKeys.h"
#include "ui/windows/DocumentWindow.h"

namespace qm {
namespace {

// The language id that the scripted language dialog answers with. The step test looks for this
// value in the text, so it has to differ from whatever language Show leaves there.
constexpr std::int32_t kRevealGerman = 0x0407;

// The services base stands first, so it is built before the members and torn down after them. The
// document, the scripted command context and the scripted questions therefore live entirely inside
// it.
class RevealLinksTest : public testing::TWithTestServices, public ::testing::Test {
 protected:
  // SetWindowFactory hands back the factory that was in place, and savedFactory_ keeps it for the
  // destructor. As savedFactory_ is declared last, the swap happens after the scripted context and
  // interface exist.
  RevealLinksTest() : savedFactory_(SetWindowFactory(MakeDocFormFactory(nullptr))) {
    InitHotKeyManager();
    InstallEditCommands();
    InstallObjectCommands();
    TRevealDialogs dialogs;
    // Stands in for the language dialog: it notes the caption it was asked with, picks German and
    // reports acceptance. The lambda holds this, so it must not stay installed after the fixture
    // is gone.
    dialogs.language = [this](std::int32_t& language, std::uint32_t, const std::string& caption,
                              std::int32_t) {
      askedCaption = caption;
      language = kRevealGerman;
      return true;
    };
    SetRevealDialogs(dialogs);
  }
  ~RevealLinksTest() override {
    // The order matters. The dialogs go first because their lambda points at this fixture. The
    // document is then dropped by hand, since as a member it would otherwise outlive this body and
    // be destroyed after the old factory is back.
    SetRevealDialogs({});
    document_.reset();
    SetWindowFactory(std::move(savedFactory_));
  }

  // Paragraphs of plain text with the [bracketed] parts in bold.
  TDoc& Show(const std::vector<std::u16string>& texts) {
    // A further call replaces the document, so a reference returned by an earlier call dangles. A
    // test with several rounds has to take the new reference in each one.
    document_ = std::make_unique<TDoc>(true);
    TDoc& doc = *document_;
    for (std::size_t i = 0; i < texts.size(); ++i) {
      // A new document already has paragraph 0, so the first text fills it and the later ones
      // append.
      TPar& par = i == 0 ? doc.Par(0) : doc.AppendPar();
      par.AppendTag(kCharSize, 24);
      for (const char16_t c : texts[i]) {
        // A bracket becomes a bold on or off tag and takes no place in the positions the tests
        // use: in "[ab]cd" the bold part is 0 to 2 and "cd" is 2 to 4.
        if (c == u'[' || c == u']') {
          par.AppendTag(kCharBold, c == u'[' ? 1 : 0);
        } else {
          par.AppendText(std::u16string(1, c));
        }
      }
      par.AppendTag(kTagSpecialChar, kSpecialParMark);
    }
    doc.InitNewDocument();
    // The paragraph style has the text's size: only the bold is direct
    // formatting.
    doc.Styles[0].charFormat[kCharSize] = 24;
    uitest::ShowAsActiveDocument(doc, context_, 500, 300);
    TDocPos caret = MakePos(0, 0);
    LayOutToPos(doc, caret, false);
    SetCaret(doc, caret, kCaretCollapseSelection);
    return doc;
  }

  TRevealReport Report(TDoc& doc, bool wholeScope = true, bool directOnly = true) {
    // Drops what the document keeps for the panel, so the report reflects changes that tests make
    // directly on paragraphs, styles or the selection.
    doc.Reveal.valid = false;
    return BuildRevealReport(doc, {wholeScope, directOnly, 0xFF}, ProgramRevealServices());
  }

  // Clicks the first link of the id in a fresh report (after the text).
  void Click(TDoc& doc, std::int32_t id, bool ctrl = false, bool wholeScope = true,
             bool directOnly = true, std::u16string_view after = {}) {
    // The report is built here and handed on to RunRevealLink, so the link's number refers to the
    // same report it was read from. Tests need not refresh anything before a click.
    const TRevealReport report = Report(doc, wholeScope, directOnly);
    bool seen = after.empty();
    for (const TRevealElement& e : report.elements) {
      // With a word given in after, links are passed over until a text element containing it has
      // gone by. With "bold", a font link standing ahead of that word is not taken; the next one
      // of the same id is.
      if (e.kind == TRevealElement::kText && e.text.find(after) != std::u16string::npos)
        seen = true;
      if (!seen || e.kind != TRevealElement::kLinkStart || e.id != id) continue;
      RunRevealLink(doc, report, {e.id, e.number, e.text, ctrl});
      return;
    }
    // A missing link fails the test but does not stop it, and prints the whole report to show what
    // was offered instead.
    ADD_FAILURE() << "no link " << id << " in\n" << RevealReportText(report);
  }

  static std::string LastStepName(const TDoc& doc) {
    // UndoIndex points at the last step done and is -1 when there is none, so it must be tested
    // before it is used as an index.
    return doc.UndoIndex < 0 ? "none" : OperationName(doc.UndoList[doc.UndoIndex]->Kind);
  }

  testing::TScriptedCommandContextScope context_;
  testing::TScriptedUserInterfaceScope ui;
  std::string askedCaption;
  std::unique_ptr<TDoc> document_;

 private:
  std::unique_ptr<IWindowFactory> savedFactory_;
};

// Each link is one step: the change it makes, its name in the undo menu,
// and one undo bringing the document back.
TEST_F(RevealLinksTest, EachLinkIsOneNamedUndoStep) {
  // The language row asks for a report of all formatting, because Show gives the text no direct
  // language. The two font rows start after "bold", the one direct attribute in these documents.
  const struct {
    std::int32_t id;
    bool directOnly;
    const char* stepName;
    std::u16string_view after;
  } rows[] = {
      {kRevealLinkFontRemove, true, "font format", u"bold"},
      {kRevealLinkFontInclude, true, "apply style", u"bold"},
      {kRevealLinkLanguage, false, "change language", u""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.id);
    TDoc& doc = Show({u"one [two] three", u"four [five]"});
    const std::string before = DumpDocument(doc);
    Click(doc, row.id, false, true, row.directOnly, row.after);
    // Index 0 means the click added exactly one step to a document that had none. It is an ASSERT
    // because the name check and the undo below make sense only then.
    ASSERT_EQ(doc.UndoIndex, 0) << "one step";
    EXPECT_EQ(LastStepName(doc), row.stepName);
    if (row.id == kRevealLinkFontRemove) {
      // Position 5 is the "w" of "two" and position 6 in the next paragraph is the "i" of "five".
      // One click reaches both because the report covers the whole document.
      EXPECT_EQ(CharFormatAt(doc, MakePos(0, 5))[kCharBold], 0) << "bold is taken off";
      EXPECT_EQ(CharFormatAt(doc, MakePos(1, 6))[kCharBold], 0);
      EXPECT_EQ(CharFormatAt(doc, MakePos(0, 5))[kCharSize], 24) << "the rest stays";
    } else if (row.id == kRevealLinkFontInclude) {
      EXPECT_EQ(doc.Styles[0].charFormat[kCharBold], 1) << "the style is bold now";
    } else {
      EXPECT_EQ(askedCaption, "Language");
      // Position 2 of the second paragraph is plain text away from the caret, so this shows that
      // the language went beyond the caret's paragraph.
      EXPECT_EQ(CharFormatAt(doc, MakePos(1, 2))[kCharLanguage], kRevealGerman);
    }
    // Command 3840 is the undo command. The dump has to match the one taken before the click,
    // which also catches a change left outside the step.
    ExecuteCommand(3840);
    EXPECT_EQ(DumpDocument(doc), before);
  }
}

TEST_F(RevealLinksTest, TheStyleLinkEditsTheStyleInTheEditStyleDialogInOneStep) {
  TDoc& doc = Show({u"one [two]"});
  // A style of the user's own, whose name the dialog lets change.
  doc.Styles[0].identifier = -1;
  // The name is set before the dump is taken, so the undo at the end has to bring "Own" back.
  doc.Styles[0].name = doc.Styles[0].displayName = u"Own";
  const std::string before = DumpDocument(doc);
  // The handler must exist before the click, since the modal dialog holds up the click until it is
  // closed. The cast to a reference throws if some other window turns up.
  uitest::TOnModal cancel([](QWidget& dialog) {
    dynamic_cast<TStdDlgForm&>(dialog).Buttons().Button(TDlgButtonKind::kCancel)->click();
  });
  // The caret style link is looked for in the report at the caret, hence false for the whole
  // scope.
  Click(doc, kRevealLinkCaretStyle, false, false);
  ASSERT_TRUE(cancel.Ran()) << "the link opens the Edit Style dialog";
  EXPECT_TRUE(doc.UndoList.empty()) << "Cancel leaves no step";

  uitest::TOnModal rename([](QWidget& dialog) {
    dialogtest::Type(dialog, "NameEdt", "Plain");
    dynamic_cast<TStdDlgForm&>(dialog).Buttons().Button(TDlgButtonKind::kOK)->click();
  });
  Click(doc, kRevealLinkCaretStyle, false, false);
  ASSERT_TRUE(rename.Ran());
  ASSERT_EQ(doc.UndoIndex, 0) << "one step";
  EXPECT_EQ(Utf16ToUtf8(doc.Styles[0].name), "Plain");
  ExecuteCommand(3840);
  EXPECT_EQ(DumpDocument(doc), before);
}

TEST_F(RevealLinksTest, ParagraphFormattingGoesIntoTheStyleOfEveryParagraph) {
  TDoc& doc = Show({u"alpha", u"beta"});
  // Set directly on the paragraph, so it makes no undo step and the click's step is the first.
  // Paragraph 0 stays without the alignment until the style brings it.
  SetAttr(doc.Par(1).format, kParAlignment, 1);
  Click(doc, kRevealLinkParInclude);
  ASSERT_EQ(doc.UndoIndex, 0);
  EXPECT_EQ(GetAttr(doc.Styles[0].parFormat, kParAlignment), 1);
  EXPECT_EQ(GetAttr(doc.Par(0).format, kParAlignment), 1) << "the other paragraph follows";
}

TEST_F(RevealLinksTest, AReadOnlyDocumentRefusesWithItsMessage) {
  TDoc& doc = Show({u"one [two]"});
  // The flag is set once the text is built and before the dump, so the comparison below sees
  // nothing but the effect of the click.
  doc.SetFlag(kFlagOpenedReadOnly, true);
  const std::string before = DumpDocument(doc);
  Click(doc, kRevealLinkFontRemove);
  EXPECT_EQ(DumpDocument(doc), before);
  EXPECT_EQ(doc.UndoIndex, -1);
  ASSERT_EQ(ui->asked.size(), 1u);
  EXPECT_NE(ui->asked[0].text.find("read-only"), std::string::npos) << ui->asked[0].text;
}

TEST_F(RevealLinksTest, CtrlClickLocksTheFragmentAndKeepsTheSelection) {
  TDoc& doc = Show({u"one [two] three"});
  SelectRange(doc, {MakePos(0, 0), MakePos(0, 3)}, 0);
  // A copy is needed because doc.Selection itself is what the clicks may change.
  TCompoundFragment selection;
  selection.Assign(doc.Selection);
  // Direct formatting is turned off here so that plain text has a fragment link too. The first one
  // stands for "one " and " three" around the bold word, hence two locked ranges.
  Click(doc, kRevealLinkFragment, true, true, false);
  EXPECT_EQ(doc.LockedRangeObjects.size(), 2u) << "both plain ranges";
  EXPECT_TRUE(doc.Selection.Equals(selection));
  Click(doc, kRevealLinkFragment, true, true, false);
  EXPECT_TRUE(doc.LockedRangeObjects.empty()) << "a second Ctrl+click unlocks";
  EXPECT_TRUE(doc.Selection.Equals(selection));
  Click(doc, kRevealLinkFragment, false, true, false);
  EXPECT_FALSE(doc.Selection.Equals(selection)) << "a plain click selects the fragment";
}

TEST_F(RevealLinksTest, ComparisonRecordsBothFragmentsAndAppliesOneInOneStep) {
  TDoc& doc = Show({u"[ab]cd"});
  ExecuteCommand(17005);
  // The state counts the progress: 1 is started, 2 has the first fragment recorded, 3 has both,
  // and 0 is no comparison.
  EXPECT_EQ(doc.Extras.comparison.state, 1);
  SelectRange(doc, {MakePos(0, 0), MakePos(0, 2)}, 0);
  Click(doc, kRevealLinkCompareRecord);
  EXPECT_EQ(doc.Extras.comparison.state, 2);
  EXPECT_FALSE(HasSelection(doc)) << "the caret goes to the recorded fragment";
  // The same range is offered again on purpose. It must be refused with a message and leave the
  // state at 2, so the first record survives and a different range can still follow.
  SelectRange(doc, {MakePos(0, 0), MakePos(0, 2)}, 0);
  Click(doc, kRevealLinkCompareRecord);
  ASSERT_EQ(ui->asked.size(), 1u);
  EXPECT_EQ(ui->asked[0].text, "Please make a selection different from the first recorded selection.");
  EXPECT_EQ(doc.Extras.comparison.state, 2);
  SelectRange(doc, {MakePos(0, 2), MakePos(0, 4)}, 0);
  Click(doc, kRevealLinkCompareRecord);
  EXPECT_EQ(doc.Extras.comparison.state, 3);

  const std::string before = DumpDocument(doc);
  Click(doc, kRevealLinkCompareApply);
  // Position 3 is the "d" of the plain fragment, which takes on the bold of the recorded "ab".
  EXPECT_EQ(CharFormatAt(doc, MakePos(0, 3))[kCharBold], 1);
  EXPECT_EQ(LastStepName(doc), "paste all formatting");
  ExecuteCommand(3840);
  EXPECT_EQ(DumpDocument(doc), before) << "one undo takes the whole paste back";
  Click(doc, kRevealLinkCompareEnd);
  EXPECT_EQ(doc.Extras.comparison.state, 0);
}

// Adds nothing but a suite name of its own, so the pictures can be run or left out apart from the
// link tests.
class RevealPanelPicturesTest : public RevealLinksTest {};

TEST_F(RevealPanelPicturesTest, ScopesAndComparisonStates) {
  TDoc& doc = Show({u"Plain and [bold] text", u"More [bold] here"});
  SetAttr(doc.Par(1).format, kParAlignment, 1);
  auto& general = GetConfigMan().Options().general;
  general.boardCategories[1] = 0xFF;
  TRevealPanel panel(nullptr);
  panel.resize(300, 520);
  const struct {
    const char* name;
    bool whole;
    bool direct;
    int comparison;
  } shots[] = {{"reveal-document-direct", true, true, 0},
               {"reveal-document-all", true, false, 0},
               {"reveal-caret-direct", false, true, 0},
               {"reveal-caret-all", false, false, 0},
               {"reveal-compare-1", true, true, 1},
               {"reveal-compare-2", true, true, 2},
               {"reveal-compare-3", true, true, 3}};
  // The ranges are written directly, without clicks: 10 to 14 is "bold" and 0 to 5 is "Plain". The
  // state set in the loop then decides what the panel shows of them.
  doc.Extras.comparison.first.SetRange(0, 10, 0, 14);
  doc.Extras.comparison.second.SetRange(0, 0, 0, 5);
  for (const auto& shot : shots) {
    // Both scope bits are cleared before the wanted ones are set, so a shot does not inherit them
    // from the one before. The other option bits stay as they are.
    std::uint32_t flags = static_cast<std::uint32_t>(general.flags) &
                          ~(kRevealWholeScopeFlag | kRevealDirectOnlyFlag);
    if (shot.whole) flags |= kRevealWholeScopeFlag;
    if (shot.direct) flags |= kRevealDirectOnlyFlag;
    general.flags = static_cast<std::int32_t>(flags);
    doc.Extras.comparison.state = static_cast<std::uint8_t>(shot.comparison);
    // Position 12 lies inside "bold", which gives the caret pictures a directly formatted fragment
    // to show.
    SetCaret(doc, MakePos(0, 12), kCaretCollapseSelection);
    // The options changed but the document did not, so the kept report has to be marked stale by
    // hand before the panel is updated.
    doc.Reveal.valid = false;
    panel.UpdateFromDoc();
    // Moves the pointer away from the panel, so that no link is drawn as pointed at.
    QCursor::setPos(-1000, -1000);
    panel.show();
    const QImage image = uitest::RenderedWidget(panel);
    const QString name = QString(shot.name) + uitest::ScaleSuffix();
    // A mismatch is noted and the loop goes on, so one run reports on the whole table. The picture
    // is saved for looking either way.
    EXPECT_TRUE(painttest::MatchesGoldenIn(painttest::GoldenFolderBeside(__FILE__), image,
                                           name.toUtf8().constData()));
    uitest::SaveForLooking(QPixmap::fromImage(image), name);
  }
  doc.Extras.comparison.state = 0;
}

}  // namespace
}  // namespace qm
