// The find panel over a scripted document: typing waits a second before the
// list is rebuilt, a match link selects its match, a document with too many
// matches is not listed or selected, and the panel's pictures.
#include "dialogs/FindPanel.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/AttrAccess.h"
#include "core/settings/ConfigMan.h"
#include "core/text/Unicode.h"
#include "dialogs/DialogPictures.h"
#include "dialogs/FindReplaceDialog.h"
#include "document/StateFlags.h"
#include "editing/EditingTestSupport.h"
#include "editing/HeaderFooterEditing.h"
#include "formats/rtf/RtfWriterTestSupport.h"
#include "language/FindPanelSearch.h"
#include "language/SearchCommands.h"
#include "layout/HeadingFolding.h"
#include "layout/SelectionState.h"
#include "layout/ViewGeometry.h"
#include "program/DocDispatcher.h"
#include "support/ScriptedCommandContext.h"
#include "support/ScriptedUserInterface.h"
#include "support/TempFiles.h"
#include "support/TestServices.h"
#include "ui/controls/HyperBox.h"
#include "ui/commands/EditCommands.h"
#include "ui/commands/FindCommands.h"
#include "ui/commands/SavedSearches.h"
#include "ui/commands/ViewCommands.h"
#include "ui/controls/HyperMarkup.h"
#include "ui/windows/DocumentWindow.h"

namespace qm {
namespace {

// Writes a position as paragraph and offset, both counted from 0, so that a failed comparison
// prints something readable. The word after "The scanner " in the second paragraph starts at
// "1:12".
std::string At(const TDocPos& position) {
  return std::to_string(position.paragraph) + ":" + std::to_string(position.offset);
}

// The test services are a base class, so they are ready before the members and outlive them. Tests
// drive the panel through Open, Type and now_, then read Label and List. The panel's time is a
// plain number here, so a test about waiting a second does not wait.
class FindPanelTest : public testing::TWithTestServices, public ::testing::Test {
 protected:
  FindPanelTest() : savedFactory_(SetWindowFactory(MakeDocFormFactory(nullptr))) {}
  ~FindPanelTest() override {
    // The order matters: the panel goes while the document it shows still exists, and the document
    // goes while this fixture's window factory is still installed. The earlier factory is put back
    // last.
    panel_.reset();
    opened_.document.reset();
    SetWindowFactory(std::move(savedFactory_));
  }

  // The document alone open; made for editing it has a window (folding
  // headings needs one) and an undo history.
  TDoc& Open(const std::string& body, bool editing = false) {
    // The space that ends the head belongs to the last control word and is not text, so offsets in
    // the first paragraph count from the first letter of the body.
    opened_ = testing::OpenBytes(
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 DejaVu Sans;}}\\f0\\fs20 " + body + "}",
        kFormatRTF, kOpenComplete, editing);
    EXPECT_TRUE(opened_.ok);
    ShowPanel({opened_.document.get()});
    return *opened_.document;
  }
  // The panel over these open documents, the first active.
  void ShowPanel(const std::vector<TDoc*>& open) {
    // The list must not be empty, since front() of an empty vector is undefined. The pointers are
    // only borrowed. The context is filled in before the panel is built, so what the panel reads
    // while it is built and shown is already there.
    context_->active = open.front();
    context_->documents = open;
    panel_ = std::make_unique<TFindPanel>(nullptr);
    // The clock reads now_ at the moment of each call, so adding to now_ moves the panel's time.
    // Real time plays no part in when the list is due.
    panel_->SetClock([this] { return now_; });
    panel_->resize(260, 330);
    panel_->show();
  }
  // Types the text at the current time and lets the search finish.
  void Type(const char16_t* text) {
    // Changing the edit text is what starts the search. Time stands still during Type, so the
    // matches are complete afterwards but the list is not yet due: a test adds 1000 to now_ and
    // updates the panel to see them listed.
    panel_->FindBox().setEditText(QString::fromStdU16String(text));
    // CollectStep does one slice of the work and tells whether to call again, hence the empty
    // body.
    while (panel_->CollectStep()) {
    }
  }
  std::string Label() const { return panel_->ResultsLabel().text().toStdString(); }
  std::u16string List() const { return panel_->Results().Text(); }

  testing::TScriptedCommandContextScope context_;
  testing::TScriptedUserInterfaceScope ui;
  testing::TOpened opened_;
  // Held by pointer so that ShowPanel can replace the panel and a test can drop it before its own
  // local objects go.
  std::unique_ptr<TFindPanel> panel_;
  // In milliseconds. The starting value has no meaning of its own, as tests only add to it.
  std::int64_t now_ = 100000;

 private:
  std::unique_ptr<IWindowFactory> savedFactory_;
};

TEST_F(FindPanelTest, TypingWaitsASecondAndALinkSelectsItsMatch) {
  TDoc& doc = Open("We can read.\\par The scanner can wait.\\par");
  // Set before typing so that the search uses it. The "can" inside "scanner" is then passed over,
  // which leaves one match in each paragraph.
  ProgramFindReplace().options.wholeWords = true;
  Type(u"can");
  panel_->UpdateFromDoc();
  EXPECT_EQ(Label(), "Results (2):") << "the label follows the search at once";
  EXPECT_EQ(List(), u"Please specify text to find.") << "the list waits for the typing to pause";
  EXPECT_FALSE(panel_->SelectAllButton().isEnabled());

  // 999 is one millisecond short of the pause, so the list must stay as it was. The next single
  // millisecond makes 1000, which shows that the list is due at exactly one second and not after
  // it.
  now_ += 999;
  panel_->RefreshWhenDue();
  EXPECT_EQ(List(), u"Please specify text to find.");
  now_ += 1;
  panel_->RefreshWhenDue();
  const std::u16string list = List();
  EXPECT_NE(list.find(u"The scanner "), std::u16string::npos) << Utf16ToUtf8(list);
  EXPECT_TRUE(panel_->SelectAllButton().isEnabled());
  EXPECT_TRUE(panel_->ReplaceAllButton().isEnabled());

  // The second argument is the index of the match, counted from 0, so 1 is the "can" of the second
  // paragraph. It covers offsets 12 to 14, and the end position 15 lies just after it.
  panel_->ClickLink(kFindLinkMatch, 1);
  ASSERT_EQ(doc.Selection.Count(), 1);
  EXPECT_EQ(At(doc.Selection.Range(0).start), "1:12");
  EXPECT_EQ(At(doc.Selection.Range(0).end), "1:15");
  EXPECT_TRUE(doc.Search.selectionBySearch);

  panel_->SelectAll();
  EXPECT_EQ(doc.Selection.Count(), 2);
}

TEST_F(FindPanelTest, TooManyMatchesAreNeitherListedNorSelected) {
  std::string body;
  // Each "a " is a whole word of its own, so the single paragraph holds 40,000 matches. The label
  // still gives that number although the list refuses to show them.
  for (int i = 0; i < 40000; ++i) body += "a ";
  TDoc& doc = Open(body + "\\par");
  ProgramFindReplace().options.wholeWords = true;
  Type(u"a");
  // The second passes before the first update, so one call brings both the label and the list up
  // to date.
  now_ += 1000;
  panel_->UpdateFromDoc();
  EXPECT_EQ(Label(), "Results (40,000):");
  EXPECT_EQ(List(), u"Too many matches.\r");
  EXPECT_FALSE(panel_->SelectAllButton().isEnabled());
  // The button is disabled, so the method is called directly to show that it refuses on its own
  // account and does not rely on the button.
  panel_->SelectAll();
  EXPECT_FALSE(HasSelection(doc)) << "Select All leaves the selection empty";
}

TEST_F(FindPanelTest, AnInvalidPatternIsToldInTheList) {
  Open("Text\\par");
  ProgramFindReplace().options.wildcards = true;
  // With wildcards on, the brace opens a repeat count that is never closed, which makes the
  // pattern invalid.
  Type(u"a{2");
  now_ += 1000;
  panel_->UpdateFromDoc();
  EXPECT_EQ(Label(), "Results:");
  // A search backwards from position 0 can match only at the very start, so this asks whether the
  // list begins with the message. What follows it, such as the reason, is left open.
  EXPECT_EQ(List().rfind(u"The \"Find what\" pattern is invalid.", 0), 0u) << Utf16ToUtf8(List());
  // No time is added after this: emptying the box brings the prompt back without the one-second
  // wait.
  Type(u"");
  panel_->UpdateFromDoc();
  EXPECT_EQ(List(), u"Please specify text to find.");
}

// The captions of a menu's shown items, "-" for a separator.
std::vector<std::string> Shown(QMenu& menu) {
  // Menus that fill themselves when they open do so on this signal. Sending it by hand fills them
  // without a popup, which would need a user to close it.
  Q_EMIT menu.aboutToShow();
  std::vector<std::string> captions;
  for (QAction* action : menu.actions()) {
    if (action->isVisible()) captions.push_back(action->isSeparator() ? "-" : action->text().toStdString());
  }
  return captions;
}

// Does not send aboutToShow, so call Shown first on a menu that is filled when it opens. It throws
// when nothing is visible, because a reference cannot stand for "none".
QAction& FirstShown(QMenu& menu) {
  for (QAction* action : menu.actions()) {
    if (action->isVisible()) return *action;
  }
  throw std::runtime_error("an empty menu");
}

// The title is compared with its ampersands as stored: a single one marks the shortcut letter and
// a double one stands for a visible "&".
QMenu& Submenu(QMenu& menu, const QString& title) {
  for (QAction* action : menu.actions()) {
    if (action->menu() && action->text() == title) return *action->menu();
  }
  throw std::runtime_error("no submenu " + title.toStdString());
}

// A saved search with Replace with.
TSavedSearch Replacing(std::u16string name, std::u16string find, std::u16string replace) {
  TSavedSearch search;
  search.name = std::move(name);
  search.findText = std::move(find);
  search.replaceText = std::move(replace);
  // Marks the replacement as part of the search, so that applying it also opens Replace with. The
  // options keep their defaults unless the caller sets them.
  search.replace = true;
  return search;
}

TEST_F(FindPanelTest, TheOptionsMenuAppliesSavedSearchesAndRunsBatches) {
  TSavedSearch cats = Replacing(u"Cats & dogs", u"cat", u"dog");
  cats.options = kSavedWholeWords;
  const TSavedSearch wolves = Replacing(u"Wolves", u"dog", u"wolf");
  GetConfigMan().Options().general.savedSearches = SavedSearchesToRtf({cats, wolves});
  // A batch is its name followed by the names of saved searches, separated by "|", and runs them
  // in that order. "A cat, a catalogue." becomes "A dog, a catalogue." and then "A wolf, a
  // catalogue.". Whole words keeps the first search out of "catalogue".
  SetBatchLines({u"Pets|Cats & dogs|Wolves"});
  TDoc& doc = Open("A cat, a catalogue.\\par");
  QMenu& menu = panel_->OptionsMenu();
  QMenu& saved = Submenu(menu, QStringLiteral("&Saved Searches"));
  // The ampersand in the name is doubled in the caption, as a menu would otherwise take it for a
  // shortcut mark.
  EXPECT_EQ(Shown(saved), (std::vector<std::string>{"Cats && dogs", "Wolves", "-",
                                                    "&Save Current Search...",
                                                    "&Edit Saved Searches..."}));
  // Shown sends the opening signal a second time, so entries that were added without removing the
  // old ones would raise the count.
  EXPECT_EQ(Shown(saved).size(), 5u) << "opening again lists each search once";

  FirstShown(saved).trigger();
  TFindReplace& search = ProgramFindReplace();
  EXPECT_EQ(search.findWhat, u"cat");
  EXPECT_TRUE(search.options.wholeWords);
  EXPECT_TRUE(search.moreShown) << "saved with Replace with";
  EXPECT_EQ(panel_->FindBox().currentText(), QStringLiteral("cat"));
  EXPECT_EQ(panel_->ReplaceBox().currentText(), QStringLiteral("dog"));
  EXPECT_TRUE(panel_->ReplaceBox().isVisible());

  QMenu& batches = Submenu(menu, QStringLiteral("&Batch Find && Replace"));
  ASSERT_EQ(Shown(batches).front(), "Pets");
  FirstShown(batches).trigger();
  EXPECT_EQ(test::PlainText(doc, 0), "A wolf, a catalogue.");
  // One replacement from each of the two searches, added up over the batch.
  EXPECT_EQ(ui->asked.back().text, "Search complete. Replaced 2 occurrence(s).");
  EXPECT_EQ(search.findWhat, u"cat") << "the search before the batch comes back";
}

TEST_F(FindPanelTest, SavedSearchesBeyondTheScreenAreLeftToOther) {
  TSavedSearchList many;
  for (int k = 0; k < 300; ++k) {
    TSavedSearch search;
    // Numbers from 1000 to 1299 have four digits throughout, so the order of the names is also the
    // order of the numbers.
    search.name = Utf8ToUtf16("search " + std::to_string(1000 + k));
    search.findText = u"x";
    many.push_back(search);
  }
  GetConfigMan().Options().general.savedSearches = SavedSearchesToRtf(many);
  Open("Text\\par");
  const std::vector<std::string> shown =
      Shown(Submenu(panel_->OptionsMenu(), QStringLiteral("&Saved Searches")));
  // How many names fit depends on the screen, so only bounds are checked: more than a handful, but
  // fewer than the 300 saved.
  ASSERT_GT(shown.size(), 5u);
  EXPECT_LT(shown.size(), 300u);
  EXPECT_EQ(shown[0], "O&ther...");
  EXPECT_EQ(shown[1], "search 1000");
}

TEST_F(FindPanelTest, TheMenuCommandsChangeTheSharedSearch) {
  Open("Text\\par");
  InstallFindPanel();
  TFindReplace& search = ProgramFindReplace();
  search.findHistory = {u"old"};
  const struct {
    std::int32_t command;
    std::uint8_t bits;  // exact 1, whole words 2, wildcards 8
  } steps[] = {{3671, 1}, {3670, 3}, {3672, 11}, {3671, 10}};
  for (const auto& step : steps) {
    ASSERT_TRUE(RunFindCommand(step.command)) << step.command;
    // The mask 11 is 1 + 2 + 8, so other option bits cannot disturb the comparison.
    EXPECT_EQ(search.OptionBits() & 11, step.bits) << step.command;
  }
  // The stored bits still hold whole words at this point, since 10 includes 2. The check state
  // tells what is in effect, not what is stored.
  EXPECT_EQ(FindCheckState(3670), 0) << "whole words shows off while wildcards are on";
  EXPECT_EQ(FindCheckState(3672), 1);
  EXPECT_EQ(FindCheckState(3671), 0);

  ASSERT_TRUE(RunFindCommand(3669));
  EXPECT_TRUE(search.findHistory.empty());
  // The present setting is read first, so the test holds whichever way the setting starts.
  const bool instead = FindPanelInsteadOfDialog();
  ASSERT_TRUE(RunFindCommand(3675));
  EXPECT_NE(FindPanelInsteadOfDialog(), instead);
  EXPECT_EQ(FindCheckState(3675), instead ? 0 : 1);
}

TEST_F(FindPanelTest, TheWindowShowingLeavesThePanelUnavailable) {
  Open("Text\\par");
  Type(u"Text");
  now_ += 1000;
  panel_->UpdateFromDoc();
  EXPECT_EQ(Label(), "Results (1):");
  FindReplaceForm().ShowSearch();
  FindReplaceForm().show();
  panel_->UpdateFromDoc();
  EXPECT_EQ(List(), u"This tool is unavailable because the \"Find/Replace\" dialog is displaying.");
  EXPECT_EQ(Label(), "Results:");
  EXPECT_FALSE(panel_->FindBox().isEnabled());
  EXPECT_FALSE(panel_->SelectAllButton().isEnabled());
  FindReplaceForm().hide();
  // Nothing is typed again after the window hides, so the earlier search and its count must come
  // back by themselves.
  panel_->UpdateFromDoc();
  EXPECT_TRUE(panel_->FindBox().isEnabled());
  EXPECT_EQ(Label(), "Results (1):");
}

TEST_F(FindPanelTest, MoreShowsReplaceWithAndTheFormats) {
  Open("Text\\par");
  // Sets a known starting state, because the two ToggleMore calls below only flip it.
  ProgramFindReplace().moreShown = false;
  panel_->UpdateFromDoc();
  EXPECT_FALSE(panel_->ReplaceBox().isVisible());
  panel_->ToggleMore();
  EXPECT_TRUE(panel_->ReplaceBox().isVisible());
  EXPECT_TRUE(panel_->FindFormatBox().isVisible());
  panel_->ReplaceBox().setEditText(QStringLiteral("a\tb"));
  EXPECT_EQ(ProgramFindReplace().replaceWith, u"a^tb") << "a tab is typed as its code";
  panel_->FindFormatBox().click();
  EXPECT_TRUE(ProgramFindReplace().findFormatChecked);
  panel_->ToggleMore();
  EXPECT_FALSE(panel_->ReplaceBox().isVisible());
  EXPECT_FALSE(ProgramFindReplace().findFormatChecked) << "hidden formats search no more";
}

// Where the match link first shows in the list.
QPoint LinkPoint(THyperBox& list, std::int32_t id, std::int32_t subId) {
  // Tries every second pixel, row by row from the top left, and returns a point in the list's own
  // coordinates. Only points inside the widget are tried, and the exception is better than
  // returning a point that hits no link.
  for (int y = 0; y < list.height(); y += 2) {
    for (int x = 0; x < list.width(); x += 2) {
      const THyperBoxHLink* link = list.LinkAtPoint(QPoint(x, y));
      if (link && link->id == id && link->subId == subId) return {x, y};
    }
  }
  throw std::runtime_error("the link is not shown");
}

void MoveTo(QWidget& widget, QPoint at) {
  // A move with no button pressed, handed straight to the widget. sendEvent returns after the
  // event is handled and does not take it over, so an event on the stack will do and the real
  // pointer stays where it is.
  QMouseEvent move(QEvent::MouseMove, at, widget.mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QCoreApplication::sendEvent(&widget, &move);
}

TEST_F(FindPanelTest, AMatchUnderThePointerShowsInTheDocumentWithHoverPreviews) {
  TDoc& doc = Open("One cat.\\par Two cats.\\par");
  GetConfigMan().Options().view.flags |= kViewHoverPreviews;
  Type(u"cat");
  now_ += 1000;
  panel_->UpdateFromDoc();
  MoveTo(panel_->Results(), LinkPoint(panel_->Results(), kFindLinkMatch, 1));
  // A reference to the live state, so the check after the second move sees the new value without
  // fetching it again.
  const TFragmentShow& show = ViewOf(doc).FragmentShow;
  EXPECT_NE(show.state, 0) << "the second match shows";
  ASSERT_EQ(show.shown.Count(), 1);
  EXPECT_EQ(At(show.shown.Range(0).start), "1:4");
  // The caret is copied, so the comparison below would notice if ending the preview moved it.
  const TDocPos caret = doc.Caret;
  MoveTo(panel_->Results(), QPoint(panel_->Results().width() - 3, panel_->Results().height() - 3));
  EXPECT_EQ(show.state, 0) << "off the links the preview ends";
  EXPECT_EQ(At(doc.Caret), At(caret));

  // The clear button drops the search with its formats.
  ProgramFindReplace().findFormatChecked = true;
  // The list is checked right after the click, with no update and no added time, so the button
  // itself must refresh it.
  panel_->findChild<QToolButton*>(QStringLiteral("clearSearch"))->click();
  EXPECT_EQ(ProgramFindReplace().findWhat, u"");
  EXPECT_FALSE(ProgramFindReplace().findFormatChecked);
  EXPECT_EQ(List(), u"Please specify text to find.");
}

TEST_F(FindPanelTest, AMatchLinkHintsItsPageOrInTheDraftViewsItsLine) {
  struct TCase {
    const char* body;
    std::uint8_t viewMode;
    std::int32_t match;
    const char* place;
  };
  const TCase cases[] = {
      {"A.\\par B.\\par C cat.\\par", 0, 0, "Page 1"},
      {"A.\\par B.\\par C cat.\\par", 1, 0, "Line 3"},
      {"One cat.\\par\\pagebb Two cats.\\par", 0, 1, "Page 2"},
      // Counted over all pages: the first page's line, then this one.
      {"One cat.\\par\\pagebb Two cats.\\par", 1, 1, "Line 2"},
  };
  for (const TCase& c : cases) {
    TDoc& doc = Open(c.body);
    Type(u"cat");
    now_ += 1000;
    panel_->UpdateFromDoc();
    // The view is changed after the search has finished, so the hint has to be worked out from the
    // view in use when it is asked for.
    doc.ViewMode = c.viewMode;
    std::u16string hint;
    panel_->Results().onLinkHint(hint, kFindLinkMatch, c.match);
    EXPECT_EQ(Utf16ToUtf8(hint), std::string(c.place) + "\n\nClick to select item in the document")
        << c.body << " in view " << int{c.viewMode};
  }
  std::u16string hint;
  panel_->Results().onLinkHint(hint, kFindLinkReplace, 0);
  EXPECT_EQ(hint, u"Replace");
}

TEST_F(FindPanelTest, PartsFoldedAwayAreNotedAndTheirLinksSelectOrUnfoldThem) {
  TDoc& doc = Open("Intro cat.\\par Chapter\\par Hidden cat.\\par Part\\par Shown cat.\\par", true);
  // Paragraph 1 a folded heading over paragraph 2; paragraph 3 an open one.
  const std::int32_t levels[] = {9, 0, 9, 0, 9};
  // Level 0 makes a heading and 9 leaves body text. The heading in paragraph 3 has the same level
  // as the one in paragraph 1, so the fold ends there and hides paragraph 2 only.
  for (std::int32_t p = 0; p < 5; ++p) SetAttr(doc.Par(p).format, kParOutlineLevel, levels[p]);
  SetAttr(doc.Par(1).format, kParCollapsed, 1);
  // The attributes were set directly, not by a command, so the document has to be told that its
  // collapsed ranges are out of date.
  doc.SetFlag(kFlagCollapsedRangesDirty, true);
  Type(u"cat");
  now_ += 1000;
  panel_->UpdateFromDoc();
  EXPECT_EQ(Label(), "Results (2):") << "the folded paragraph is not searched";
  // A string of one character, so that adding text to it joins strings. The same mark before and
  // after "Note:" turns bold on and off.
  const std::u16string bold(1, hb::kBold);
  const std::u16string note =
      bold + u"Note:" + bold + u" The search has omitted the " +
      MakeLinkMarkupPair(kFindLinkCollapsedParts, 0, u"collapsed document parts (1)") + u"." +
      hb::kLineEnd + MakeLinkMarkupPair(kFindLinkExpandCollapsed, 0, u"Expand all collapsed parts") +
      u" to include them in the search." + hb::kLineEnd + hb::kLineEnd;
  // Only the beginning is compared, because the list of matches follows the note.
  EXPECT_EQ(List().substr(0, note.size()), note) << Utf16ToUtf8(List());
  std::u16string hint;
  panel_->Results().onLinkHint(hint, kFindLinkCollapsedParts, 0);
  EXPECT_EQ(hint, u"Click to select the collapsed parts");

  panel_->ClickLink(kFindLinkCollapsedParts, 0);
  ASSERT_TRUE(HasSelection(doc));
  EXPECT_EQ(At(doc.Selection.Range(0).start), "1:0") << "the heading that hides the part";
  // The selection itself starts at the heading in paragraph 1. The second selection state extends
  // it over what is folded away, up to paragraph 2.
  EXPECT_EQ(ViewOf(doc).SelectionWithCollapsed.Range(0).end.paragraph, 2)
      << "and with it the hidden paragraph";

  InstallEditCommands();
  // The scripted context keeps this as a plain field, so the test sets it to agree with the
  // document.
  context_->folds.collapsedExists = true;
  panel_->ClickLink(kFindLinkExpandCollapsed, 0);
  EXPECT_EQ(CollapsedRangeCount(doc), 0);
  ASSERT_TRUE(HasSelection(doc));
  EXPECT_EQ(At(doc.Selection.Range(0).start), "2:0") << "the unfolded paragraph itself";
  // Unfolding brings more text into the search, so the matches are collected again before time
  // moves on. The count rises from two to three.
  while (panel_->CollectStep()) {
  }
  now_ += 1000;
  panel_->UpdateFromDoc();
  EXPECT_EQ(Label(), "Results (3):") << "the unfolded paragraph is searched now";
  EXPECT_EQ(List().find(u"Note:"), std::u16string::npos);
}

TEST_F(FindPanelTest, ABatchLeavesHeaderEditingAndReplacesInTheText) {
  GetConfigMan().Options().general.savedSearches =
      SavedSearchesToRtf({Replacing(u"Cats", u"cat", u"dog")});
  TDoc& doc = Open("{\\header Header cat\\par}Body cat.\\par", true);
  InstallViewCommands();
  ToggleHeaderFooter(doc, nullptr, 0, nullptr);
  // Makes sure header editing really began. Without this, the check after the batch would pass
  // even if the batch had left nothing.
  ASSERT_NE(doc.EditedHeaderFooter, nullptr);
  panel_->RunBatch(u"Pets|Cats");
  EXPECT_EQ(doc.EditedHeaderFooter, nullptr);
  EXPECT_EQ(test::PlainText(doc, 0), "Body dog.");
  std::string headers;
  // The end of the story is itself a paragraph, hence "<=". The "|" after each one lets the check
  // below find a paragraph that ends in "Header cat".
  for (std::int32_t p = doc.StoryStart(kStoryHeadersFooters); p <= doc.StoryEnd(kStoryHeadersFooters); ++p)
    headers += test::PlainText(doc, p) + "|";
  EXPECT_NE(headers.find("Header cat|"), std::string::npos) << headers;
  EXPECT_EQ(ui->asked.back().text, "Search complete. Replaced 1 occurrence(s).");
}

TEST_F(FindPanelTest, SelectedDocumentsAreSearchedWhileTwoOrMoreAreSelected) {
  const testing::TTempFolder folder;
  // The dispatcher is shared by the program, so it is emptied before and after the test, even when
  // an ASSERT returns early. Declared after the folder, this object goes first, so the documents
  // are closed before their files are removed.
  struct TDispatcherReset {
    TDispatcherReset() { ResetDocDispatcher(); }
    ~TDispatcherReset() { ResetDocDispatcher(); }
  } reset;
  const std::pair<const char*, const char*> files[] = {
      {"a.rtf", "A cat."}, {"b.rtf", "A cat, no other."}, {"c.rtf", "Two cats, one cat."}};
  for (const auto& [name, text] : files) {
    testing::WriteFileBytes(folder / name, std::string("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 ") + text +
                                      "\\par}");
    ASSERT_TRUE(DocDispatcher().OpenFile(Utf8ToUtf16((folder / name).string()))) << name;
  }
  std::vector<TDoc*> open;
  for (const auto& document : DocDispatcher().Documents()) open.push_back(document.get());
  ASSERT_EQ(open.size(), 3u);
  ShowPanel(open);
  EXPECT_EQ(panel_->ScopeBox().count(), 2) << "no documents selected in the tab bar";

  // Given as c before a on purpose: the list must follow the order of the open documents, not the
  // order of selection.
  DocDispatcher().SelectedDocuments() = {open[2], open[0]};
  panel_->UpdateFromDoc();
  ASSERT_EQ(panel_->ScopeBox().itemText(1).toStdString(), "Search selected documents");
  // Qt sends activated for a user's choice and not when code sets the index, so the signal is sent
  // by hand.
  Q_EMIT panel_->ScopeBox().activated(1);
  Type(u"cat");
  now_ += 1000;
  panel_->UpdateFromDoc();
  // One match in a and two in c, where "cats" counts too as whole words is not set. The match in b
  // would have made four.
  EXPECT_EQ(Label(), "Results (3):");
  const std::u16string list = List();
  ASSERT_NE(list.find(u"a.rtf"), std::u16string::npos) << Utf16ToUtf8(list);
  EXPECT_LT(list.find(u"a.rtf"), list.find(u"c.rtf")) << "in the order of the open documents";
  EXPECT_EQ(list.find(u"b.rtf"), std::u16string::npos);
  EXPECT_FALSE(open[1]->FindPanel.valid) << "a document not selected is not searched";

  panel_->SelectAll();
  EXPECT_EQ(open[0]->Selection.Count(), 1);
  EXPECT_EQ(open[2]->Selection.Count(), 2);
  EXPECT_FALSE(HasSelection(*open[1]));
  // The link id carries the document's index among the open ones, 2 for c, and the second argument
  // is the match within it. In "Two cats, one cat." the matches start at 4 and 14.
  panel_->ClickLink(kFindLinkMatch + 2, 1);
  EXPECT_EQ(At(open[2]->Selection.Range(0).start), "0:14") << "the second match of c";

  // One document left selected: back to the current document.
  DocDispatcher().SelectedDocuments() = {open[2]};
  panel_->UpdateFromDoc();
  EXPECT_EQ(panel_->ScopeBox().count(), 2);
  EXPECT_EQ(panel_->ScopeBox().currentText().toStdString(), "Search current document");
  // The local reset object empties the dispatcher before the fixture's destructor runs, so the
  // panel is dropped here while the documents still exist.
  panel_.reset();
}

TEST_F(FindPanelTest, ACollectionCutShortResumesWhereItStoppedAndNewTextStartsAfresh) {
  TDoc& doc = Open("cat dog cat\\par dog cat\\par cat\\par");
  TFindReplace& search = ProgramFindReplace();
  // A slice with no time left stops after one match.
  const auto slice = [&] {
    EXPECT_TRUE(search.ValidateFindWhat(true));
    CollectPanelMatchesStep(doc, search.FindPatternTree(), search.options,
                            std::chrono::steady_clock::now());
  };
  // Lists the starts in stored order, so a match that is missing, repeated or out of place shows
  // in the string.
  const auto starts = [&] {
    std::string found;
    for (std::int32_t i = 0; i < doc.FindPanel.Count(); ++i)
      found += At(doc.FindPanel.matches.Range(i).start) + " ";
    return found;
  };
  // The text is set directly, because Type would run the collection to its end.
  panel_->FindBox().setEditText(QStringLiteral("cat"));
  slice();
  ASSERT_EQ(starts(), "0:0 ");
  panel_->hide();
  // False here means that nothing was done, not that the search is complete: the single match
  // stays and the collection goes on once the panel is shown.
  EXPECT_FALSE(panel_->CollectStep()) << "a hidden panel collects nothing";
  EXPECT_EQ(starts(), "0:0 ");
  panel_->show();
  while (panel_->CollectStep()) {
  }
  EXPECT_EQ(starts(), "0:0 0:8 1:4 2:0 ") << "each match once";

  panel_->FindBox().setEditText(QStringLiteral("dog"));
  // The first "dog" is at offset 4 of the first paragraph. The "cat" matches are gone, so the new
  // text does not add to the old results.
  slice();
  EXPECT_EQ(starts(), "0:4 ");
  panel_->FindBox().setEditText(QStringLiteral("cat"));
  while (panel_->CollectStep()) {
  }
  EXPECT_EQ(starts(), "0:0 0:8 1:4 2:0 ") << "nothing of the search given up";
  now_ += 1000;
  panel_->UpdateFromDoc();
  EXPECT_EQ(Label(), "Results (4):");
}

// A suite name of its own lets the picture test be run or left out separately while it uses the
// same fixture.
class FindPanelPicturesTest : public FindPanelTest {};

TEST_F(FindPanelPicturesTest, MatchesInContext) {
  Open("The first line says the word.\\par Another line with the word and more text after "
       "it to be cut.\\par The end.\\par");
  Type(u"the");
  // Past the pause, so that the picture shows the matches and not the prompt.
  now_ += 1000;
  panel_->UpdateFromDoc();
  dialogtest::ExpectDialogPicture(*panel_, QStringLiteral("find-panel"));
}

}  // namespace
}  // namespace qm
