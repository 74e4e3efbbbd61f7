/*
 * Checks which clipboard format is pasted, how clips enter and leave the history, and how settings
 * and shutdown act on both. Each test puts formats on a fake clipboard, which the manager under
 * test reads. Captured clips go newest first into the history, their data into files below a
 * temporary folder. That folder must be set before the manager writes anything, so the fixture
 * does it in its setup. Shutdown then has to remove those files and empty the clipboard.
 */
#include "editing/ClipboardManager.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/settings/ConfigMan.h"
#include "core/Files.h"
#include "core/text/Unicode.h"
#include "editing/CopyAndPaste.h"
#include "support/FakeClipboard.h"
#include "support/TempFiles.h"

namespace qm {
namespace {

using testing::TFakeClipboardScope;

const std::string kText(kClipUnicodeText);
const std::string kRtf(kClipRtf);
const std::string kHtml(kClipHtml);
const std::string kPng(kClipPng);
const std::string kFiles(kClipFileList);

class ClipboardManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Clip files go below the temporary folder, so it points to one of the test's own; TearDown
    // sets it back to empty.
    qm::SetTempFolder(Utf8ToUtf16(temp_.Path().string()));
    // With the default settings no history is kept, so the tests that capture clips need a length
    // first.
    manager_.Options.historyLength = 10;
  }
  void TearDown() override { qm::SetTempFolder(u""); }

  void Put(std::vector<TClipFormat> formats) { clipboard_->SetData(std::move(formats)); }
  void PutText(const std::string& text) { Put({{kText, text}}); }
  std::vector<std::string> Captions() const {
    std::vector<std::string> captions;
    for (const auto& item : manager_.History()) captions.push_back(Utf16ToUtf8(item->Caption));
    return captions;
  }

  testing::TTempFolder temp_;
  TFakeClipboardScope clipboard_;
  TClipboardManager manager_;
};

// Pictures and files win over text whatever their order; RTF over HTML.
TEST_F(ClipboardManagerTest, PasteKindAndBestFormatFollowWhatIsOffered) {
  // What is offered, in order, and the kind and format the manager should choose. An empty best
  // format goes with the kind that means nothing can be pasted.
  struct TCase {
    std::vector<std::string> formats;
    int kind;
    std::string best;
  };
  // The first row offers HTML before RTF and still expects RTF, so the order offered does not
  // decide. A JPEG on offer is answered with the PNG format as the best one.
  const std::vector<TCase> cases = {
      {{kHtml, kRtf, kText}, kPasteKindRtf, kRtf},
      {{std::string(kClipRtfAlternative)}, kPasteKindRtf, std::string(kClipRtfAlternative)},
      {{kHtml, kText}, kPasteKindHtml, kHtml},
      {{kPng, kText}, kPasteKindPicture, kPng},
      {{kText, "image/jpeg"}, kPasteKindPicture, kPng},
      {{kFiles, kText}, kPasteKindFiles, kFiles},
      {{"text/plain", kText}, kPasteKindText, kText},
      {{"text/plain"}, kPasteKindText, "text/plain"},
      {{"application/x-other"}, kPasteKindNothing, ""},
      {{}, kPasteKindNothing, ""},
  };
  for (const TCase& test : cases) {
    std::vector<TClipFormat> formats;
    // Every format gets some data, so that the choice depends on the formats alone.
    for (const std::string& format : test.formats) formats.push_back({format, "x"});
    Put(formats);
    EXPECT_EQ(manager_.PasteKind(), test.kind) << ::testing::PrintToString(test.formats);
    EXPECT_EQ(manager_.BestFormat(), test.best) << ::testing::PrintToString(test.formats);
  }
}

TEST_F(ClipboardManagerTest, AFormatWithoutDataFallsBackToOneThatHasSome) {
  Put({{kRtf, ""}, {kText, "words"}});
  // The format is passed in as the wish and comes back as the one used: RTF is empty, so it
  // becomes plain text. When no offered format has data the result is nullopt.
  std::string format = kRtf;
  EXPECT_EQ(manager_.GetDataWithFallback(format), "words");
  EXPECT_EQ(format, kText);
  Put({{kRtf, ""}});
  EXPECT_EQ(manager_.GetDataWithFallback(format), std::nullopt);
}

TEST_F(ClipboardManagerTest, TheSameTextTwiceIsOneHistoryItemButFilesAreAlwaysNew) {
  const auto capture = [&] {
    // Captures as a program would: the clip is added only if the snapshot differs from the last
    // one.
    if (manager_.SnapshotChanged()) manager_.AddToHistory();
  };
  PutText("same words");
  capture();
  PutText("same words");
  capture();
  EXPECT_EQ(manager_.History().size(), 1u);
  PutText("other words");
  capture();
  EXPECT_EQ(Captions(), (std::vector<std::string>{"\"other words\"", "\"same words\""}));

  Put({{kFiles, "file:///tmp/a\r\n"}});
  // File lists count as changed each time, even when asked twice for the same content; the second
  // call is not a repeat by mistake.
  EXPECT_TRUE(manager_.SnapshotChanged());
  EXPECT_TRUE(manager_.SnapshotChanged());
}

TEST_F(ClipboardManagerTest, CaptionsTakeTheFirstLineAndMarkOnlyTextsLongerThan75) {
  const std::string t75(75, 'a');
  struct TCase {
    std::string text;
    std::string caption;
  };
  const std::vector<TCase> cases = {
      {t75, "\"" + t75 + "\""},
      {t75 + "b", "\"" + t75 + "...\""},
      {"  \tfirst line  \r\nsecond", "\"first line\""},
      {"one\ntwo", "\"one\""},
      {std::string("cut\0here", 8), "\"cut\""},
  };
  for (const TCase& test : cases) {
    EXPECT_EQ(Utf16ToUtf8(TextClipCaption(Utf8ToUtf16(test.text))), test.caption) << test.text;
  }
  PutText("   \r\n\t ");
  manager_.AddToHistory();
  PutText(" ");
  manager_.AddToHistory();
  Put({{kPng, "\x89PNG"}});
  manager_.AddToHistory();
  // Clips without visible text are named by a running number, and a picture adds its kind. The
  // list is newest first, so Clip 3 leads.
  EXPECT_EQ(Captions(), (std::vector<std::string>{"Clip 3 (picture)", "Clip 2", "Clip 1"}));
}

TEST_F(ClipboardManagerTest, TheHistoryKeepsItsLengthInPrivateFilesWipedWithTheItems) {
  manager_.Options.historyLength = 0;
  PutText("nothing kept");
  manager_.AddToHistory();
  EXPECT_TRUE(manager_.History().empty());

  manager_.Options.historyLength = 2;
  for (const char* text : {"one", "two", "three"}) {
    PutText(text);
    manager_.AddToHistory();
  }
  ASSERT_EQ(Captions(), (std::vector<std::string>{"\"three\"", "\"two\""}));
  const std::string file = Utf16ToUtf8(manager_.History().front()->FileName);
  // lstat looks at the file itself and does not follow a link; mode 0600 lets the owner alone read
  // and write it.
  struct stat facts {};
  ASSERT_EQ(::lstat(file.c_str(), &facts), 0);
  EXPECT_EQ(facts.st_mode & 0777, 0600u);
  EXPECT_EQ(manager_.History().front()->LoadData(), "three");

  // Trimming to zero must delete the data files too, not just the list entries.
  manager_.TrimHistory(0);
  EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(ClipboardManagerTest, AHistoryItemIsPastedInsteadOfTheClipboardAndMovesToTheFront) {
  for (const char* text : {"old", "new"}) {
    PutText(text);
    manager_.AddToHistory();
  }
  std::string seen;
  // Index 1 is the second newest clip, "old". The item in paste is set only while the callback
  // runs and is null afterwards; then the clip moves to the front.
  manager_.PasteFromHistory(1, [&] { seen = *manager_.HistoryItemInPaste()->LoadData(); });
  EXPECT_EQ(seen, "old");
  EXPECT_EQ(manager_.HistoryItemInPaste(), nullptr);
  EXPECT_EQ(Captions(), (std::vector<std::string>{"\"old\"", "\"new\""}));
}

TEST_F(ClipboardManagerTest, LocaleAndSourceAddressAreReadFromTheirFormats) {
  Put({{std::string(kClipLocale), std::string("\x07\x00\x00\x00", 4)},
       {kHtml, "Version:0.9\r\nSourceURL: https://example.org/a?b=1 \r\n<html>"}});
  EXPECT_EQ(manager_.ClipboardLocale(), 0x407);
  // The address ends before the blank that precedes the line end.
  EXPECT_EQ(HtmlSourceAddress(*manager_.GetData(kHtml)), "https://example.org/a?b=1");
  Put({{std::string(kClipLocale), "\x0c"}});
  EXPECT_EQ(manager_.ClipboardLocale(), 0);
}

// The clip folder sits in the private temporary folder, and the exit that
// empties our clipboard removes it as a tree without following a link
// planted inside it.
// The settings name the formats in their check list's order (RTF, HTML,
// text, bitmap) and keep the history and smart spacing in the Edit flags
// and the fitting of pictures in the general flags;
// the hooks the program installed stay.
TEST_F(ClipboardManagerTest, TheSettingsGiveTheFormatsTheHistoryAndSmartSpacing) {
  struct TCase {
    std::int32_t clipFormats;
    std::int32_t editFlags;
    std::uint32_t formatsOff;
    std::int32_t historyLength;
    bool smart;
    std::int32_t flagsDefaultOn;
    bool fitPictures;
  };
  constexpr std::int32_t kDefaultEditFlags = 0x2095BF;
  // clipFormats has one bit per entry switched off: 1 is RTF, 2 is HTML, and 12 is 4 + 8, text and
  // bitmap. Bit 0x800 of the edit flags turns the history on, and without it the length 7 below
  // reads as 0. Clearing 0x20 stops smart spacing, and clearing 0x10000 in the general flags stops
  // fitting pictures.
  const TCase cases[] = {
      {0, kDefaultEditFlags, 0, 0, true, 0x7FFFFFFF, true},  // the defaults: no history
      {1, kDefaultEditFlags | 0x800, kCopyRtfOff, 7, true, 0x7FFFFFFF, true},
      {2, kDefaultEditFlags & ~0x20, kCopyHtmlOff, 0, false, 0x7FFFFFFF, true},
      {12, kDefaultEditFlags, kCopyTextOff | kCopyPictureOff, 0, true, ~0x10000, false},
  };
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.clipFormats);
    TGlobalDynamicOptions settings;
    settings.editing.clipboardFormats = test.clipFormats;
    settings.editing.flags = test.editFlags;
    settings.general.historyLength = 7;
    settings.general.flagsDefaultOff = 1 << 12;
    settings.general.flagsDefaultOn = test.flagsDefaultOn;
    bool hookKept = false;
    // The assignment inside the return both records the call and answers true. Reading the
    // settings must leave this hook in place, which is shown by calling it afterwards.
    manager_.Options.openDroppedFiles = [&](const std::vector<std::u16string>&) {
      return hookKept = true;
    };
    ReadClipboardOptions(settings, manager_.Options);
    EXPECT_EQ(manager_.Options.formatsOff, test.formatsOff);
    EXPECT_EQ(manager_.Options.historyLength, test.historyLength);
    EXPECT_EQ(manager_.Options.smartCutAndPaste, test.smart);
    EXPECT_EQ(manager_.Options.fitPictures, test.fitPictures);
    EXPECT_TRUE(manager_.Options.clearOnExit);
    ASSERT_TRUE(manager_.Options.openDroppedFiles);
    manager_.Options.openDroppedFiles({});
    EXPECT_TRUE(hookKept);
  }
}

TEST_F(ClipboardManagerTest, ShutdownRemovesTheClipFolderWithoutFollowingLinks) {
  const std::filesystem::path folder = Utf16ToUtf8(manager_.ClipFolder());
  EXPECT_EQ(folder.parent_path(), temp_.Path());
  testing::TTempFolder outside;
  testing::WriteFileBytes(outside / "keep.txt", "precious");
  std::filesystem::create_directories(folder);
  // The link leads to a folder outside the clip folder. Removing the tree must delete the link
  // itself and leave keep.txt behind it untouched.
  std::filesystem::create_directory_symlink(outside.Path(), folder / "link");
  manager_.Options.clearOnExit = true;
  // Putting our own text on the clipboard first gives Shutdown something to empty.
  manager_.SetText(u"ours");
  manager_.Shutdown();
  EXPECT_TRUE(clipboard_->Formats().empty());
  EXPECT_FALSE(std::filesystem::exists(folder));
  EXPECT_EQ(testing::ReadFileBytes(outside / "keep.txt"), "precious");
}

}  // namespace
}  // namespace qm
