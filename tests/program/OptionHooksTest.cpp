// The engine's hooks read the live options: the measurement unit that ruler
// positions snap to, the language's default date format, style names, and
// the text encoding, save options and undo by words that AddOptionHooks
// installs.
#include "program/OptionHooks.h"

#include <gtest/gtest.h>

#include "core/AttrAccess.h"
#include "core/settings/ConfigMan.h"
#include "program/ProgramServices.h"

namespace qm {
namespace {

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
  TProgramServices services;
  AddOptionHooks(services);
  EXPECT_EQ(services.documents.newTextEncoding(), (std::pair<std::int32_t, std::uint8_t>(3, 2)));
  EXPECT_EQ(services.formats.settings().loadSaveFlags, 0x1234u);
  // "Group undo" is bit 1 of the Edit flags.
  options.editing.flags = 2;
  EXPECT_TRUE(services.undo.groupUndo());
  options.editing.flags = ~2;
  EXPECT_FALSE(services.undo.groupUndo());
  options = saved;
  GetConfigMan().DateTimeFormats().Clear();
}

}  // namespace
}  // namespace qm
