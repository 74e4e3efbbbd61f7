// LibreOffice reads the notes and bookmarks the commands leave in our RTF: a
// copy of a corpus document with a footnote and an endnote gets a new note
// of each kind (Insert Footnote, Insert Endnote and typing), its first
// footnote converted to an endnote, and a bookmark made through the New
// Bookmark command with a stand-in for the one-line editor; it is saved as
// RTF, LibreOffice makes a DOCX of it, and each note is looked for in the
// part of its kind and the bookmark in the document part.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/text/Unicode.h"
#include "document/Document.h"
#include "document/FieldPlaces.h"
#include "document/Fields.h"
#include "editing/CommandDispatcher.h"
#include "formats/Open.h"
#include "formats/rtf/RtfWriterTestSupport.h"
#include "layout/CaretAndScroll.h"
#include "layout/SelectionQueries.h"
#include "layout/SelectionState.h"
#include "layout/ViewGeometry.h"
#include "support/ExternalTools.h"
#include "support/ScriptedCommandContext.h"
#include "support/ScriptedUserInterface.h"
#include "support/TempFiles.h"
#include "support/TestServices.h"
#include "ui/commands/BookmarkNames.h"
#include "ui/commands/CommandEnabling.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/EditCommands.h"
#include "ui/input/HotKeys.h"
#include "ui/ShownDocument.h"
#include "ui/windows/DocumentWindow.h"

namespace qm {
namespace notes_peers {

namespace fs = std::filesystem;

// The text of one word of the paragraph: where it starts.
std::int32_t OffsetOfText(const TDoc& doc, std::int32_t paragraph, const std::u16string& text) {
  const std::size_t at = uitest::ParText(doc, paragraph).find(text);
  return at == std::u16string::npos ? -1 : static_cast<std::int32_t>(at);
}

// The note of the story whose text holds the words.
TField* NoteHolding(const TDoc& doc, int story, const std::u16string& words) {
  for (TField* note : CollectNotes(doc, story)) {
    for (std::int32_t p = note->start.paragraph; p <= note->end.paragraph; ++p) {
      if (OffsetOfText(doc, p, words) >= 0) return note;
    }
  }
  return nullptr;
}

class NotesPeers : public testing::TWithTestServices, public ::testing::Test {
 protected:
  NotesPeers() : savedFactory_(SetWindowFactory(MakeDocFormFactory(nullptr))) {
    InitHotKeyManager();
    InstallEditCommands();
  }
  ~NotesPeers() override {
    SetStrEditDialog({});
    document_.reset();
    SetWindowFactory(std::move(savedFactory_));
  }

  void SetUp() override {
    SKIP_WITHOUT_LIBREOFFICE_AND_UNZIP();
    if (!testing::HaveCommand("python3"))
      SKIP_WITHOUT_TOOL() << "python3 is not installed; scripts/install-deps installs it";
    source_ = testing::SharedDir() / "corpus" / "rtf-lo" / "notes.rtf";
    if (!fs::exists(source_)) GTEST_SKIP() << source_ << " is missing from the shared folder";
  }

  TDoc& OpenCopy() {
    const fs::path copy = work_.Path() / "notes.rtf";
    fs::copy_file(source_, copy);
    document_ = std::make_unique<TDoc>(true);
    TDocOpeningOptions options;
    options.fileName = Utf8ToUtf16(copy.string());
    options.format = kDetectFormat;
    options.mode = kOpenComplete;
    EXPECT_TRUE(LoadFromFile(*document_, options));
    ViewOf(*document_).AdoptSavedView();
    uitest::ShowAsActiveDocument(*document_, context_, 600, 400);
    return *document_;
  }

  void Place(TDocPos from, std::optional<TDocPos> to = {}) {
    TDoc& doc = *document_;
    LayOutToPos(doc, from, false);
    SetCaret(doc, from, kCaretCollapseSelection);
    if (to) Select(doc, from.paragraph, from.offset, 0, to->offset, to->paragraph);
  }

  // Runs the command, which must be enabled and change the document.
  void Run(std::int32_t command) {
    ASSERT_TRUE(IsCommandEnabled(command)) << command << ": " << DisabledReasonText();
    const std::size_t steps = document_->UndoList.size();
    ExecuteCommand(command);
    ASSERT_GT(document_->UndoList.size(), steps) << command << " changed nothing";
  }

  void Type(const std::u16string& text) {
    std::u16string typed = text;
    PerformCommand(*document_, dcTypeText, &typed, 0);
  }

  // One part of the DOCX LibreOffice makes of our RTF, read with python's
  // zipfile; nothing when the DOCX or the part is missing.
  std::optional<std::string> PeerPart(const std::string& part) {
    const fs::path rtf = work_.Path() / "noted.rtf";
    const fs::path docx = work_.Path() / "noted.docx";
    if (!fs::exists(docx)) {
      EXPECT_FALSE(testing::WriteToFile(*document_, rtf, kFormatRTF, 0).empty());
      testing::CommandOutput(
          "soffice -env:UserInstallation=file://" + (work_.Path() / "profile").string() +
          " --headless --convert-to docx --outdir " + testing::ShellQuoted(work_.Path()) + " " +
          testing::ShellQuoted(rtf) + " >/dev/null 2>&1");
    }
    return testing::CommandOutput(
        "python3 -c 'import sys, zipfile; "
        "sys.stdout.write(zipfile.ZipFile(sys.argv[1]).read(sys.argv[2]).decode())' " +
        testing::ShellQuoted(docx) + " " + part + " 2>/dev/null");
  }

  testing::TScriptedCommandContextScope context_;
  std::unique_ptr<TDoc> document_;

 private:
  std::unique_ptr<IWindowFactory> savedFactory_;
  testing::TTempFolder work_;
  fs::path source_;
};

TEST_F(NotesPeers, NewConvertedNotesAndABookmarkArriveInTheirDocx) {
  testing::TScriptedUserInterfaceScope ui;
  TDoc& doc = OpenCopy();
  ASSERT_EQ(uitest::ParText(doc, 0), u"A footnote");
  ASSERT_NE(NoteHolding(doc, kStoryFootnotes, u"My note."), nullptr);

  Place(MakePos(0, 10));
  Run(5051);
  Type(u"Peer footnote words");
  Place(MakePos(0, 1));
  Run(5052);
  Type(u"Peer endnote words");

  // Only the corpus footnote is converted: the selection holds its reference alone.
  const TField* corpusNote = NoteHolding(doc, kStoryFootnotes, u"My note.");
  ASSERT_TRUE(corpusNote && corpusNote->linked);
  Place(corpusNote->linked->start, corpusNote->linked->end);
  Run(5058);
  EXPECT_EQ(NoteHolding(doc, kStoryFootnotes, u"My note."), nullptr);
  ASSERT_NE(NoteHolding(doc, kStoryEndnotes, u"My note."), nullptr);
  EXPECT_NE(NoteHolding(doc, kStoryFootnotes, u"Peer footnote words"), nullptr);

  SetStrEditDialog([](const std::string&, std::u16string& value, int,
                      const std::function<bool(const std::u16string&)>& check) {
    value = u"peer_mark";
    return check(value);
  });
  const std::int32_t word = OffsetOfText(doc, 0, u"footnote");
  ASSERT_GE(word, 0);
  Place(MakePos(0, word), MakePos(0, word + 8));
  Run(4531);
  ASSERT_NE(FindBookmark(doc, u"peer_mark"), nullptr);
  EXPECT_TRUE(ui->asked.empty());

  const std::optional<std::string> footnotes = PeerPart("word/footnotes.xml");
  const std::optional<std::string> endnotes = PeerPart("word/endnotes.xml");
  const std::optional<std::string> body = PeerPart("word/document.xml");
  ASSERT_TRUE(body) << "LibreOffice made no DOCX of our RTF";
  ASSERT_TRUE(footnotes) << "the DOCX has no footnotes";
  ASSERT_TRUE(endnotes) << "the DOCX has no endnotes";
  EXPECT_NE(footnotes->find("Peer footnote words"), std::string::npos) << *footnotes;
  EXPECT_EQ(footnotes->find("My note."), std::string::npos) << *footnotes;
  for (const char* words :
       {"Peer endnote words", "My note.", "This is an endnote at the end of the document."}) {
    EXPECT_NE(endnotes->find(words), std::string::npos) << words << "\n" << *endnotes;
  }
  EXPECT_NE(body->find("<w:bookmarkStart w:id=\""), std::string::npos) << *body;
  EXPECT_NE(body->find("w:name=\"peer_mark\""), std::string::npos) << *body;
}

}  // namespace notes_peers
}  // namespace qm
