// What the installing routine wires from the user's options: a word selected
// with the keys starts the search for its other occurrences unless the Edit
// options turn the marks off, and the favourite fonts the settings name are
// the ones the font boxes list first and typing tries for a missing
// character.
#include "program/ProgramServices.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/FontManager.h"
#include "core/Fonts.h"
#include "core/settings/ConfigMan.h"
#include "core/ShellHelpers.h"
#include "document/FieldCodes.h"
#include "document/Fields.h"
#include "document/StateFlags.h"
#include "editing/Clipboard.h"
#include "editing/ClipboardManager.h"
#include "editing/CopyAndPaste.h"
#include "formats/html/HtmlReader.h"
#include "editing/EditingTestSupport.h"
#include "editing/FontFallback.h"
#include "language/OccurrenceSearch.h"
#include "layout/CaretMovement.h"
#include "platform/base/Shell.h"
#include "support/FakeClipboard.h"
#include "support/ScriptedUserInterface.h"
#include "support/TempHome.h"
#include "support/TestServices.h"

namespace qm {
namespace {

using std::chrono_literals::operator""s;

class InstalledHooksTest : public test::EditingFixture {
 protected:
  // The services again, now reading the user's options as the program's do.
  void FollowUserOptions() {
    testing::InstallTestServices(true);
    SetLineBreaker(&breaker);
  }
};

TEST_F(InstalledHooksTest, AWordSelectedWithTheKeysHasItsOccurrencesFound) {
  P(u"Red apple, red pear");
  P(u"RED and reddish");
  FollowUserOptions();
  struct TCase {
    std::uint32_t editFlags;
    const char* word;
    int matches;
  };
  // Bit 16 of the Edit flags turns the marks off.
  for (const TCase& c : {TCase{0, "red", 3}, TCase{0x10000, "", 0}}) {
    GetConfigMan().Options().editing.flags = static_cast<std::int32_t>(c.editFlags);
    MoveCaretAndSelect(doc, MakePos(0, 11), kMoveCollapse, 0);
    MoveCaretAndSelect(doc, MakePos(0, 14), kMoveExtend, 0);
    EXPECT_EQ(Utf16ToUtf8(doc.Occurrences.word), c.word) << c.editFlags;
    int slices = 0;
    while (ContinueOccurrenceSearch(doc, 10s) && ++slices < 100) {
    }
    const TCompoundFragment& matches = doc.Occurrences.matches;
    EXPECT_EQ(IsFragmentEmpty(&matches) ? 0 : matches.Count(), c.matches) << c.editFlags;
  }
}

TEST_F(InstalledHooksTest, TheFavouriteFontsComeFirstAndAreTriedForMissingCharacters) {
  FollowUserOptions();
  TGeneralOptions& general = GetConfigMan().Options().general;
  // Unknown names are skipped; a name given twice counts once.
  general.favouriteFonts = "Times New Roman\r\nNo Such Font Here\r\nArial\r\nTimes New Roman";
  ApplyLoadedSettings();
  TFontManager& fonts = FontManager();
  const std::vector<TFontRef> expected = {fonts.TimesNewRoman().ref, fonts.Arial().ref};
  EXPECT_EQ(FontFallbackServices().recentFonts(), expected);
  const std::vector<TRegFont*> listed = fonts.GetFontNames();
  ASSERT_GE(listed.size(), 2u);
  EXPECT_EQ(listed[0], &fonts.TimesNewRoman());
  EXPECT_EQ(listed[1], &fonts.Arial());

  // "Use My Favorite Fonts only" (bit 28 of the General flags).
  general.flags |= 1 << 28;
  ApplyLoadedSettings();
  EXPECT_EQ(fonts.GetFontNames().size(), 2u);
}

// Records what the desktop's opener would have started, answering as told.
class TRecordingLauncher final : public platform::IProgramLauncher {
 public:
  std::vector<std::string> opened;
  platform::TProgramRun answer{true, true, 0};

  platform::TProgramRun Run(const std::vector<std::string>& argv, int) override {
    opened.push_back(argv.back());
    return answer;
  }
};

// Each option reaches what it chooses: "Never move files to the Recycle
// Bin", "Allow editing read-only documents" and "Open hyperlinks to
// supported documents in Quilmere" (a confirmed link to a document or a
// picture opens in the program, anything else with the desktop's opener).
TEST_F(InstalledHooksTest, TheOptionsChooseHowFilesAreDeletedEditedAndOpened) {
  testing::TTempHome home;
  const std::filesystem::path trash = home / ".local/share/Trash";
  std::vector<std::u16string> openedInProgram;
  auto launcher = std::make_unique<TRecordingLauncher>();
  TRecordingLauncher& opener = *launcher;
  std::unique_ptr<platform::IProgramLauncher> previous = SetProgramLauncher(std::move(launcher));
  struct TCase {
    std::uint32_t generalOff;  // "FlagsDOff"
    std::uint32_t loadSave;    // the "LoadSave" flags
    bool trashed;
    bool readOnly;
    std::vector<std::string> inProgram;  // of letter.rtf, photo.png, notes.xyz
  };
  const TCase cases[] = {
      {0, 0, true, true, {}},
      {1u << 15, 0, false, true, {}},
      {1u << 18, 0, true, false, {}},
      {0, 0x100, true, true, {"letter.rtf", "photo.png"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.generalOff << " " << c.loadSave);
    TProgramServices services;
    services.userInterface = std::make_unique<testing::TScriptedUserInterface>();
    services.windowFactory = SetWindowFactory(nullptr);
    services.shell.openInProgram = [&](const std::u16string& file) {
      openedInProgram.push_back(file);
    };
    InstallProgramServices(std::move(services));
    SetLineBreaker(&breaker);
    GetConfigMan().Options().general.flagsDefaultOff = static_cast<std::int32_t>(c.generalOff);
    GetConfigMan().Options().loadSave.flags = static_cast<std::int32_t>(c.loadSave);

    for (const char* name : {"letter.rtf", "photo.png", "notes.xyz"}) std::ofstream(home / name) << "x";
    const std::filesystem::path file = home / "old.txt";
    std::ofstream(file) << "old";
    std::filesystem::remove_all(trash);  // its info files would rename the next one
    EXPECT_TRUE(RecycleFile(Utf8ToUtf16(file.string())));
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(std::filesystem::exists(trash / "files/old.txt"), c.trashed);

    doc.SetFlag(kFlagOpenedReadOnly, true);
    EXPECT_EQ(doc.IsReadOnly(), c.readOnly);

    openedInProgram.clear();
    opener.opened.clear();
    testing::TScriptedUserInterfaceScope ui;
    std::vector<std::string> inProgram;
    std::vector<std::string> byOpener;
    for (const char* name : {"letter.rtf", "photo.png", "notes.xyz"}) {
      ui->answers.push_back(kResultYes);
      OpenHyperlink(Utf8ToUtf16((home / name).string()));
      const bool here = !openedInProgram.empty();
      (here ? inProgram : byOpener).push_back(name);
      EXPECT_EQ(opener.opened.size() + openedInProgram.size(), 1u) << name;
      openedInProgram.clear();
      opener.opened.clear();
    }
    EXPECT_EQ(inProgram, c.inProgram);
  }
  SetProgramLauncher(std::move(previous));
}

// The desktop gets an address the browser could not open, as text.
TEST_F(InstalledHooksTest, AnAddressTheBrowserCannotOpenIsLeftOnTheClipboard) {
  testing::TFakeClipboardScope clipboard;
  FollowUserOptions();
  auto launcher = std::make_unique<TRecordingLauncher>();
  launcher->answer = {true, true, 4};
  std::unique_ptr<platform::IProgramLauncher> previous = SetProgramLauncher(std::move(launcher));
  testing::TScriptedUserInterfaceScope ui;
  OpenHyperlink(u"http://example.com/a b");
  SetProgramLauncher(std::move(previous));
  EXPECT_EQ(clipboard->Data(kClipUnicodeText), "http://example.com/a b");
  ASSERT_EQ(ui->asked.size(), 1u);
  EXPECT_NE(ui->asked[0].text.find("placed this URL onto the clipboard"), std::string::npos);
}

// Links of pasted HTML are relative to the page it was copied from, when
// the clipboard block's header names it; a bare page keeps them as written,
// whatever its text says.
TEST_F(InstalledHooksTest, PastedHtmlLinksResolveAgainstThePageOfTheCopy) {
  testing::TFakeClipboardScope clipboard;
  FollowUserOptions();
  P(u"end");
  const std::string page = "<p><a href=\"next/page.html\">on</a></p>";
  struct TCase {
    std::string block;
    std::string address;
  };
  const TCase cases[] = {
      {FrameBareHtml(page, "http://example.com/docs/index.html"),
       "http://example.com/docs/next/page.html"},
      {page, "next/page.html"},
      {"<p>SourceURL:http://example.org/</p>" + page, "next/page.html"},
  };
  // Each paste adds its link to those of the pastes before.
  std::vector<std::string> expected;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.block);
    clipboard->SetData({{std::string(kClipHtml), c.block}});
    test::Select(doc, {test::R(0, 0, 0, 0)});
    Paste(doc, TPasteRequest{});
    EXPECT_TRUE(ClipboardManager().PasteSourceAddress().empty());
    expected.push_back(c.address);
    std::vector<std::string> links;
    for (const auto& field : doc.Fields) {
      if (field->fieldType == kFieldTypeHyperlink)
        links.push_back(Utf16ToUtf8(ParseHyperlinkField(field->text).address));
    }
    EXPECT_EQ(links, expected);
    EXPECT_EQ(test::PlainText(doc, 0).find("Version"), std::string::npos) << test::PlainText(doc, 0);
  }
}

}  // namespace
}  // namespace qm
