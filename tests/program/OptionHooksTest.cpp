// The engine's hooks read the live options: the measurement unit that ruler
// positions snap to, the language's default date format, style names, and
// the text encoding, save options, undo by words and template documents that
// the installing routine wires unless the set turns the user's options off.
#include "program/OptionHooks.h"

#include <gtest/gtest.h>

#include <memory>

#include "core/AttrAccess.h"
#include "core/ShellHelpers.h"
#include "core/settings/ConfigMan.h"
#include "document/DocumentServices.h"
#include "document/Operations.h"
#include "formats/FormatServices.h"
#include "program/ProgramServices.h"
#include "support/ScriptedUserInterface.h"

namespace qm {
namespace {

void InstallFollowingUserOptions(bool follow) {
  TProgramServices services;
  services.userInterface = std::make_unique<testing::TScriptedUserInterface>();
  services.windowFactory = MakeNoWindowFactory();
  services.followUserOptions = follow;
  InstallProgramServices(std::move(services));
}

TEST(OptionHooksTest, HooksReadTheLiveOptions) {
  TGlobalDynamicOptions& options = GetConfigMan().Options();
  const TGlobalDynamicOptions saved = options;
  options.general.measurementUnit = 0;
  const TOptionsSnapEnvironment snap;
  EXPECT_EQ(snap.MeasurementUnit(), 0);
  EXPECT_EQ(snap.TwipsToUserUnits(1440), 254);
  EXPECT_EQ(snap.UserUnitsToTwips(254), 1440);
  options.general.measurementUnit = 7;
  EXPECT_EQ(snap.MeasurementUnit(), 4);
  EXPECT_FALSE(snap.IsAltKeyDown());

  TLangDateTimeFormatInfo& german = GetConfigMan().DateTimeFormats().ForLanguage(1031);
  german.defaultDate = 3;
  german.overrides[3] = u"d. MMMM";
  EXPECT_EQ(OptionsDateTimeFormat()(1031, false), u"d. MMMM");
  EXPECT_EQ(OptionsCanonicalStyleName()(u"Titre 1"), u"Heading 1");

  options.general.measurementUnit = 2;
  TParFormat indent{};
  for (int index = 0; index < kParAttrCount; ++index) SetAttr(indent, index, kUndefined);
  SetAttr(indent, kParLeftIndent, 720);
  EXPECT_EQ(OptionsStyleDescription().describeFormat(nullptr, &indent, ", ", 0),
            "left indent: 36 pt");

  options.loadSave.textEncoding = 3;
  options.loadSave.textLineEnd = 2;
  options.loadSave.flags = 0x1234;
  InstallFollowingUserOptions(true);
  EXPECT_EQ(DocumentServices().newTextEncoding.Call(), (std::pair<std::int32_t, std::uint8_t>(3, 2)));
  EXPECT_EQ(CurrentFormatSettings().loadSaveFlags, 0x1234u);
  // "Group undo" is bit 1 of the Edit flags.
  options.editing.flags = 2;
  EXPECT_EQ(UndoServices().groupUndo.Call(), true);
  options.editing.flags = ~2;
  EXPECT_EQ(UndoServices().groupUndo.Call(), false);
  options = saved;
  GetConfigMan().DateTimeFormats().Clear();
}

// A converter or a test loads no settings: with the user's options turned
// off, every hook that would read them keeps its own default.
TEST(OptionHooksTest, TheSetDecidesWhetherTheUserOptionsAreRead) {
  for (const bool follow : {true, false}) {
    InstallFollowingUserOptions(follow);
    const bool installed[] = {
        DocumentServices().newTextEncoding.Present(),
        static_cast<bool>(FormatServices().settings),
        static_cast<bool>(FormatServices().loadTemplate),
        static_cast<bool>(FormatServices().addRecentFile),
        ShellServices().configuredUserFolder.Present(),
        ShellServices().recyclingTurnedOff.Present(),
        ShellServices().openLinkedFilesInProgram.Present(),
        DocumentServices().allowEditingReadOnly.Present(),
        UndoServices().groupUndo.Present(),
    };
    for (std::size_t hook = 0; hook < std::size(installed); ++hook)
      EXPECT_EQ(installed[hook], follow) << "hook " << hook << (follow ? " on" : " off");
  }
}

}  // namespace
}  // namespace qm
