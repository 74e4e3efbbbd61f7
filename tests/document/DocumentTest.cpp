/*
 * Exercises a TDoc directly, with no window: its state after construction and after
 * InitNewDocument, how paragraph numbers map to stories and sections, how flags and edit brackets
 * nest, and the titles and file names it proposes. Tests that need content assemble paragraphs,
 * sections and note fields by hand, then ask the document where a paragraph belongs. Document
 * services, the edit bracket and the new-document counter live outside any single TDoc, so a test
 * that uses them sets them itself and has to leave brackets balanced and services empty.
 */
#include "document/Document.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "core/Errors.h"
#include "core/text/Unicode.h"
#include "document/ContentStream.h"
#include "document/DocumentServices.h"
#include "document/Fields.h"
#include "document/Paragraph.h"
#include "document/Sections.h"
#include "support/ScriptedUserInterface.h"

namespace qm {
namespace {

// Installs document services for one test and restores the empty set.
class TServicesScope {
 public:
  explicit TServicesScope(TDocumentServices services) { SetDocumentServices(std::move(services)); }
  // Installs an empty set rather than the one that was there before, so nested scopes would not
  // bring back the outer one.
  ~TServicesScope() { SetDocumentServices({}); }
};

void AppendEndMark(TPar& par) { par.AppendTag(kTagSpecialChar, kSpecialParMark); }

TEST(Document, NewDocument) {
  TDoc doc;
  EXPECT_EQ(doc.StoryLen, (std::array<std::int32_t, 4>{1, 0, 0, 0}));
  ASSERT_EQ(doc.Sections.size(), 1u);
  EXPECT_EQ(doc.UndoIndex, -1);
  EXPECT_EQ(doc.SavedUndoIndex, -1);
  EXPECT_FALSE(doc.Modified);
  EXPECT_EQ(doc.SavedView.zoom, 100);
  EXPECT_EQ(doc.ViewMode, 0);
  EXPECT_FALSE(doc.ForEditing());
  EXPECT_EQ(doc.Par(0).length, 0);
  EXPECT_EQ(doc.FootnoteRefFormat[kCharVerticalPosition], 1);

  doc.InitNewDocument();
  EXPECT_TRUE(doc.Flag(kFlagNeverSaved));
  EXPECT_GT(doc.Props.Created, 0);
  EXPECT_EQ(doc.Props.Revised, doc.Props.Created);
  for (int heldWhileSetUp : {kFlagPaintingSuspended, kFlagViewLayoutFrozen, kFlagNoRepaintOnZoom,
                             kFlagWindowNotReady, kFlagNoScrollToCaret}) {
    EXPECT_FALSE(doc.Flag(heldWhileSetUp)) << heldWhileSetUp;
  }
  EXPECT_TRUE(doc.Flag(kFlagViewRefreshOn));
  EXPECT_TRUE(doc.IsModifiedOrNew());
  const TPar& par = doc.Par(0);
  EXPECT_EQ(par.length, 1);
  EXPECT_EQ(par.LastChar(), kSpecialParMark);
  EXPECT_GT(doc.Styles.Count(), 0);
  TSection& section = doc.SectionOfPar(0);
  EXPECT_EQ(section.firstPar, 0);
  EXPECT_EQ(section.lastPar, 0);

  TDoc other;
  EXPECT_NE(other.Serial, doc.Serial);
}

TEST(Document, NewDocumentsTakeTheirTextEncodingFromTheOptions) {
  EXPECT_EQ(TDoc().TextEncoding, 1);  // no options: UTF-8 with a byte-order mark
  TDocumentServices hooks;
  std::int32_t configured = 5;
  hooks.newTextEncoding = [&] { return std::pair<std::int32_t, std::uint8_t>{configured, 2}; };
  TServicesScope services(std::move(hooks));
  TDoc doc;
  EXPECT_EQ(doc.TextEncoding, 5);
  EXPECT_EQ(doc.TextSaveOption, 2);
  // The hook reads this variable at each call, so the change reaches the next new document. A
  // negative encoding falls back to 1, as with no hook.
  configured = -1;
  EXPECT_EQ(TDoc().TextEncoding, 1);
}

TEST(Document, ASafeCopyGoesWithItsDocument) {
  char pattern[] = "/tmp/quilmere-safecopy-XXXXXX";
  const int fd = mkstemp(pattern);
  ASSERT_GE(fd, 0);
  close(fd);
  {
    // The inner block ends the document before the check, so its destruction is what has to delete
    // the file.
    TDoc doc;
    doc.SafeCopyName = Utf8ToUtf16(pattern);
    doc.SetFlag(kFlagSafeCopyExists, true);
  }
  EXPECT_FALSE(std::filesystem::exists(pattern));
}

TEST(Document, MadeForEditingWaitsForTheWindowOfItsView) {
  TDoc edited(true);
  EXPECT_TRUE(edited.ForEditing());
  EXPECT_TRUE(edited.Flag(kFlagWindowNotReady));
}

// Main text of two paragraphs, no footnotes, one endnote paragraph, two
// header/footer paragraphs.
void MakeStories(TDoc& doc) {
  AppendEndMark(doc.Par(0));
  AppendEndMark(doc.AppendPar());
  for (int i = 0; i < 3; ++i) {
    doc.Pars.push_back(doc.NewPar());
    AppendEndMark(*doc.Pars.back());
  }
  // Counts run in the order main text, footnotes, endnotes, headers and footers, and Pars keeps
  // the same order: paragraphs 0 and 1, none, 2, then 3 and 4. They add up to the five entries of
  // Pars.
  doc.StoryLen = {2, 0, 1, 2};
}

TEST(Document, Stories) {
  TDoc doc;
  MakeStories(doc);
  const struct {
    std::int32_t paragraph;
    int story;
  } cases[] = {{0, kStoryMain},           {1, kStoryMain},           {2, kStoryEndnotes},
               {3, kStoryHeadersFooters}, {4, kStoryHeadersFooters}, {5, kStoryNone}};
  for (const auto& c : cases) EXPECT_EQ(doc.StoryOfPar(c.paragraph), c.story) << c.paragraph;
  // A story starts at the sum of the lengths before it: two main paragraphs put the footnotes at
  // 2, and 2 + 0 + 1 puts the headers and footers at 3.
  EXPECT_EQ(doc.StoryStart(kStoryFootnotes), 2);
  EXPECT_EQ(doc.StoryEnd(kStoryFootnotes), 1);  // empty: one before its start
  EXPECT_EQ(doc.StoryEnd(kStoryHeadersFooters), 4);
  // Notes count as secondary, headers and footers do not, although both lie outside the main text.
  EXPECT_TRUE(doc.InSecondaryStory(2));
  EXPECT_FALSE(doc.InSecondaryStory(3));
  EXPECT_THROW(doc.Par(5), EInternalError);
}

TEST(Document, SectionsOfParagraphs) {
  TDoc doc;
  MakeStories(doc);
  // Paragraph 0 ends a section of its own.
  doc.Sections.insert(doc.Sections.begin(), std::make_unique<TSection>(&doc));
  TSection* first = doc.Sections.front().get();
  TSection* last = doc.Sections.back().get();
  TPar& par0 = doc.Par(0);
  // MakeStories already put an end mark here. The length is kept apart from the content, so both
  // are reset before the paragraph is refilled.
  par0.content.clear();
  par0.length = 0;
  par0.AppendText(u"a");
  par0.AppendTag(kTagSectionBreak, first->Ref());
  // The paragraph was refilled by hand, so the stored section bounds are stale. The flag makes the
  // next lookup work them out again, giving lastPar 0 and firstPar 1.
  doc.SetFlag(kFlagSectionBoundsDirty, true);

  EXPECT_EQ(&doc.SectionOfPar(0), first);
  EXPECT_EQ(&doc.SectionOfPar(1), last);
  EXPECT_EQ(first->lastPar, 0);
  EXPECT_EQ(last->firstPar, 1);
  EXPECT_EQ(&doc.SectionOfPar(3), last);  // a header paragraph: the last section

  // A note's text belongs to its reference's section in page layout, to the
  // last section in the draft views.
  auto reference = NewFieldOfKind(kFieldNoteReference);
  auto note = NewFieldOfKind(kFieldNoteText);
  reference->linked = note.get();
  note->linked = reference.get();
  reference->start = MakePos(0, 0);
  TPar& notePar = doc.Par(2);
  notePar.content.clear();
  notePar.length = 0;
  // SectionOfPar has to get from this paragraph to a section through the note: the start tag leads
  // to the note field, its link to the reference, and the reference sits in paragraph 0, which the
  // first section holds.
  notePar.AppendTag(kTagFieldStart, note->Ref());
  notePar.AppendText(u"n");
  AppendEndMark(notePar);
  doc.Sections.front()->endnoteOptions.position = kNotesEndOfSection;
  EXPECT_EQ(&doc.SectionOfPar(2), first);
  doc.ViewMode = 1;
  EXPECT_EQ(&doc.SectionOfPar(2), last);

  TDocRange both;
  MakeRange(both, 0, 0, 1, 0);
  EXPECT_EQ(doc.SectionsOfFragment(nullptr, both), (std::vector<TSection*>{first, last}));
}

// Page 0 laid out with the given section.
class TOnePageLayout final : public TLayoutState {
 public:
  explicit TOnePageLayout(TSection* section) : section_(section) {}
  std::int32_t PageOfLine(const TLine&) const override { return 0; }
  bool PageCarriesNotes(std::int32_t) const override { return false; }
  TSection* PageSection(std::int32_t page) const override { return page == 0 ? section_ : nullptr; }
  std::int32_t PageCount() const override { return 1; }

 private:
  TSection* section_;
};

TEST(Document, AnEditedHeaderBelongsToTheSectionOfItsPage) {
  TDoc doc;
  MakeStories(doc);
  doc.Sections.insert(doc.Sections.begin(), std::make_unique<TSection>(&doc));
  TSection* first = doc.Sections.front().get();
  doc.LayoutState = std::make_unique<TOnePageLayout>(first);
  auto header = NewFieldOfKind(kFieldHeaderFooter);
  // The header being edited covers paragraph 3 alone; paragraph 4 is also a header paragraph but
  // falls outside it.
  header->start = MakePos(3, 0);
  header->end = MakePos(3, 1);
  doc.EditedHeaderFooter = header.get();
  doc.EditedPage = 0;
  EXPECT_EQ(&doc.SectionOfPar(3), first);
  EXPECT_EQ(&doc.SectionOfPar(4), doc.Sections.back().get());  // outside the edited header
  doc.EditedPage = 1;                                          // a page that is not laid out
  EXPECT_EQ(&doc.SectionOfPar(3), doc.Sections.back().get());
}

TEST(Document, FlagStackRestoresInBalance) {
  TDoc doc;
  doc.SetFlag(kFlagNoScrollToCaret, false);
  // Each push saves the old value and sets a new one: off is saved, then on, then off. Popping
  // three restores them backwards, off, on, off, so the flag ends as it began.
  doc.PushFlag(kFlagNoScrollToCaret);
  doc.PushFlagOff(kFlagNoScrollToCaret);
  doc.PushFlag(kFlagNoScrollToCaret);
  EXPECT_TRUE(doc.Flag(kFlagNoScrollToCaret));
  doc.PopFlags(3);
  EXPECT_FALSE(doc.Flag(kFlagNoScrollToCaret));
  EXPECT_EQ(doc.FlagStackDepth(), 0);

  doc.SetFlag(kFlagUndoing, true);
  // PushFlagOr combines the given value with the current one, so false leaves a set flag set where
  // PushFlagOff would clear it.
  doc.PushFlagOr(kFlagUndoing, false);
  EXPECT_TRUE(doc.Flag(kFlagUndoing));
  // The pair makes two entries, so with the one from PushFlagOr three pops are due.
  doc.PushFlagPair(kFlagScrollSuppressed, kFlagNoRelayoutMarks);
  EXPECT_TRUE(doc.Flag(kFlagScrollSuppressed) && doc.Flag(kFlagNoRelayoutMarks));
  doc.PopFlags(3);
  EXPECT_FALSE(doc.Flag(kFlagScrollSuppressed));
  // Everything has been popped, so one more pop is an error, as is a flag number one past the
  // last.
  EXPECT_THROW(doc.PopFlag(), EInternalError);
  EXPECT_THROW(doc.Flag(kStateFlagCount), EInternalError);
}

TEST(Document, EditBracketNests) {
  TDoc doc;
  doc.BeginEdit();
  doc.BeginEdit();
  EXPECT_EQ(EditedDocument(), &doc);
  EXPECT_EQ(EditBracketDepth(), 2);
  doc.EndEdit();
  doc.EndEdit();
  EXPECT_EQ(EditedDocument(), nullptr);
  EXPECT_THROW(doc.EndEdit(), EInternalError);
}

TEST(Document, ReadOnlyDocuments) {
  TDoc doc;
  doc.SetFlag(kFlagOpenedReadOnly, true);
  // Records the message instead of showing it, so it must be in place before the warning is
  // raised.
  testing::TScriptedUserInterfaceScope ui;
  EXPECT_TRUE(doc.WarnIfReadOnly());
  ASSERT_EQ(ui->asked.size(), 1u);
  EXPECT_EQ(ui->asked[0].text,
            "This command is currently unavailable because the active document was opened as "
            "read-only.");

  TDocumentServices allowEditing;
  allowEditing.allowEditingReadOnly = [] { return true; };
  TServicesScope services(std::move(allowEditing));
  EXPECT_FALSE(doc.IsReadOnly());
}

TEST(Document, BlankOutInvalidChars) {
  const struct {
    const char16_t* text;
    bool keepReserved;
    const char16_t* result;
  } cases[] = {
      {u"  a:b\tc  ", false, u"a b c"},
      {u"a:b\tc", true, u"a:b c"},
      {u"<*?>", false, u""},
      {u"\x01x\x1F", true, u"x"},
  };
  // Each bad character turns into a space and the ends are then trimmed, so a text of nothing but
  // bad characters comes out empty. keepReserved spares characters such as the colon, but not
  // control characters such as the tab.
  for (const auto& c : cases) {
    EXPECT_EQ(BlankOutInvalidChars(c.text, c.keepReserved), c.result);
  }
}

TEST(Document, SuggestTitleFromTheFirstSentence) {
  TDoc doc;
  AppendEndMark(doc.Par(0));  // empty: skipped
  TPar& text = doc.AppendPar();
  text.AppendText(u"Notes on: the plan. More text");
  AppendEndMark(text);
  EXPECT_EQ(doc.SuggestTitle(u"Doc01", true), u"Notes on: the plan");
  // The colon becomes a space beside the one already there, hence the two spaces. Only the base
  // name changes; folder and extension stay.
  EXPECT_EQ(doc.SuggestTitle(u"/home/u/Doc01.rtf", false), u"/home/u/Notes on  the plan.rtf");

  TDoc empty;
  AppendEndMark(empty.Par(0));
  EXPECT_EQ(empty.SuggestTitle(u"/x/Doc01.rtf", false), u"/x/Doc01.rtf");
}

TEST(Document, DefaultFileNamesSkipOpenDocumentsAndExistingFiles) {
  char pattern[] = "/tmp/quilmere-docnames-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string folder = std::string(pattern) + "/";
  std::ofstream(folder + "Doc02.rtf") << "{\\rtf1}";
  TDocumentServices hooks;
  hooks.isDocumentOpen = [&](const std::u16string& path) { return path.ends_with(u"Doc01.rtf"); };
  hooks.documentsFolder = [&] { return Utf8ToUtf16(folder); };
  TServicesScope services(std::move(hooks));
  TDoc doc;
  SetNewDocumentCounter(1);
  // From 1, Doc01 counts as open and Doc02 exists on disk, so Doc03 is the first free name, and
  // the counter moves past it to 4.
  EXPECT_EQ(doc.MakeDefaultFileName(), Utf8ToUtf16(folder + "Doc03.rtf"));
  EXPECT_EQ(NewDocumentCounter(), 4);

  SetNewDocumentCounter(99);
  EXPECT_EQ(doc.MakeDefaultFileName(), Utf8ToUtf16(folder + "Doc99.rtf"));
  EXPECT_EQ(NewDocumentCounter(), 1);
  std::filesystem::remove_all(pattern);
}

}  // namespace
}  // namespace qm
