// The Options dialog: every check box changes its one bit of the settings
// file and nothing else; the lists and numbers their values; Cancel leaves
// the file as it was and puts the previews back; the numeric boxes refuse
// what is out of range with their message; switching spellchecking as you
// type off asks about Veded Orar; and the eight pages' pictures.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>

#include "core/ColorModes.h"
#include "core/settings/ConfigMan.h"
#include "core/settings/Settings.h"
#include "core/settings/SettingsFile.h"
#include "core/text/Unicode.h"
#include "dialogs/DialogDriving.h"
#include "dialogs/DialogPictures.h"
#include "dialogs/OptionsDialog.h"
#include "platform/base/FileIO.h"
#include "support/FreshProgramState.h"
#include "support/ScriptedUserInterface.h"
#include "support/TempFiles.h"
#include "support/TempHome.h"
#include "core/settings/SysData.h"
#include "core/Environment.h"
#include "ui/UiTestSupport.h"

namespace qm::test {
namespace {

using dialogtest::Child;
using dialogtest::Choose;
using dialogtest::Press;
using TIni = std::map<std::string, std::string>;  // "Section/Key" -> value

// Reads an INI file into one flat map, with the last [section] seen put before each key.
// ReadWholeFile answers something true on failure, hence the EXPECT_FALSE. Only the first = of a
// line separates, so a value may contain more of them. Lines that are neither a section nor hold
// an = are skipped, and of a repeated key the last value stays.
TIni ReadIni(const std::filesystem::path& path) {
  std::string bytes;
  EXPECT_FALSE(platform::ReadWholeFile(path.string(), 1u << 24, bytes));
  TIni values;
  std::istringstream lines(bytes);
  std::string line, section;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > 1 && line.front() == '[') {
      section = line.substr(1, line.size() - 2);
    } else if (const auto equals = line.find('='); equals != std::string::npos) {
      values[section + "/" + line.substr(0, equals)] = line.substr(equals + 1);
    }
  }
  return values;
}

// The keys whose values differ, with both values ("" where absent).
std::map<std::string, std::pair<std::string, std::string>> Changes(const TIni& before,
                                                                   const TIni& after) {
  // The first pass finds changed and vanished keys, the second those that are new. A vanished key
  // counts only if its value was not empty, while a new one counts in any case.
  std::map<std::string, std::pair<std::string, std::string>> changes;
  for (const auto& [key, value] : before) {
    const auto found = after.find(key);
    const std::string now = found == after.end() ? "" : found->second;
    if (now != value) changes[key] = {value, now};
  }
  for (const auto& [key, value] : after)
    if (!before.contains(key)) changes[key] = {"", value};
  return changes;
}

// Looks up what an absent key means. The cast through 32 unsigned bits keeps a default with the
// top bit set from becoming a negative 64-bit number, so -1 comes out as 4294967295. An unknown
// key fails the test and yields 0.
std::int64_t DefaultOf(const std::string& sectionKey) {
  for (const TKeyInfo& info : TConfigMan::KeyTables())
    if (std::string(info.section) + "/" + std::string(info.key) == sectionKey)
      return static_cast<std::uint32_t>(info.defaultValue);
  ADD_FAILURE() << "no key " << sectionKey;
  return 0;
}

// Empty text, which Changes uses for an absent key, stands for the default. Both sources pass
// through the same cast, so -1 and 4294967295 in a file count as the same value.
std::int64_t ValueOf(const std::string& sectionKey, const std::string& text) {
  return text.empty() ? DefaultOf(sectionKey) : static_cast<std::uint32_t>(std::stoll(text));
}

// Names the key under which each word of bits is saved. A word without a case gives an empty
// string, which matches no key from ReadIni, since those hold at least the slash; the check box
// test then fails for it.
std::string KeyOf(TOptionWord word) {
  switch (word) {
    case TOptionWord::kGeneral: return "General/Flags";
    case TOptionWord::kDefaultOn: return "General/FlagsDOn";
    case TOptionWord::kDefaultOff: return "General/FlagsDOff";
    case TOptionWord::kView: return "View/Flags";
    case TOptionWord::kEdit: return "Edit/Flags";
    case TOptionWord::kLoadSave: return "LoadSave/Flags";
    case TOptionWord::kSpellcheck: return "General/SCFlags";
    case TOptionWord::kFullScreenShown: return "View/FS_GUI";
  }
  return {};
}

class OptionsDialogTest : public qm::testing::TWithFreshProgramState, public ::testing::Test {
 protected:
  // The settings of a fresh installation.
  OptionsDialogTest() {
    // Loading from empty settings leaves the options at their defaults, so the tests do not depend
    // on the user's own file.
    SetCurrentSettings(TIniFile::FromBytes(""));
    GetConfigMan().Load();
    GetConfigMan().SetProgramApplier([this] { ++applied_; });
  }

  // Writes the settings, runs the dialog with `steps` (which press OK or
  // Cancel), and answers the settings file's changes.
  std::map<std::string, std::pair<std::string, std::string>> Run(
      int page, const std::function<void(TOptionsForm6&)>& steps, bool* okOut = nullptr) {
    // Both files are written straight from the live settings, before and after the dialog, so
    // their differences are what the run changed. The live settings are not put back: cases in a
    // loop build on each other unless the test resets them.
    const std::filesystem::path before = folder_.Path() / "before.ini";
    const std::filesystem::path after = folder_.Path() / "after.ini";
    EXPECT_TRUE(WriteSettingsFile(Utf8ToUtf16(before.string())));
    TOptionsDialogServices services;
    // The services stand in for the program around the dialog: one running instance, a counter in
    // place of closing, and no saving, so that after.ini comes from the call further down.
    services.countRunningInstances = [] { return 1; };
    services.closeProgram = [this] { ++closed_; };
    services.saveSettings = [] {};
    // Runs the steps in place of a modal loop. They must end with OK or Cancel, because the form's
    // ModalResult is what tells the dialog how it was left.
    services.run = [&steps](TOptionsForm6& form) {
      steps(form);
      return form.ModalResult();
    };
    const bool ok = ExecOptionsDialog(page, services);
    if (okOut) *okOut = ok;
    EXPECT_TRUE(WriteSettingsFile(Utf8ToUtf16(after.string())));
    return Changes(ReadIni(before), ReadIni(after));
  }

  testing::TTempFolder folder_;
  testing::TScriptedUserInterfaceScope ui_;
  int closed_ = 0;
  int applied_ = 0;
};

TEST_F(OptionsDialogTest, EachCheckBoxChangesExactlyItsBit) {
  TGlobalDynamicOptions fresh;
  // AssignOptions copies from its first argument to its second: here the live options into fresh,
  // and in the loop fresh back over them, which undoes the bit flipped by the row before.
  AssignOptions(GetConfigMan().Options(), fresh);
  fresh.editing.flags &= ~(1 << 12);  // Veded Orar off: spellchecking goes without a question
  for (const TOptionCheckBox& row : OptionCheckBoxes()) {
    SCOPED_TRACE(row.name);
    AssignOptions(fresh, GetConfigMan().Options());
    const auto changes = Run(row.page, [&row](TOptionsForm6& form) {
      form.ShowPage(row.page);
      Child<QCheckBox>(form, row.name).click();
      Press(form, TDlgButtonKind::kOK);
    });
    ASSERT_EQ(changes.size(), 1u);
    const auto& [key, values] = *changes.begin();
    EXPECT_EQ(key, KeyOf(row.word));
    // Exclusive or leaves just the bits that differ. For bit 5 the result must be 32, whether the
    // click sets or clears it, and a second changed bit would spoil the equality.
    EXPECT_EQ(ValueOf(key, values.first) ^ ValueOf(key, values.second), std::int64_t{1} << row.bit);
  }
  EXPECT_EQ(applied_, static_cast<int>(OptionCheckBoxes().size())) << "OK applies the settings";
  EXPECT_EQ(closed_, 0);
}

TEST_F(OptionsDialogTest, ListsNumbersAndTextsChangeTheirValues) {
  const struct {
    const char* name;
    int page;
    std::function<void(TOptionsForm6&)> set;
    std::map<std::string, std::string> expected;  // key -> new value
  } cases[] = {
      {"histories", kOptionsGeneral,
       [](TOptionsForm6& f) {
         auto& edit = Child<QLineEdit>(f, "HistEdt");
         // setText does not emit textEdited, which Qt reserves for the user's typing, so it is
         // emitted by hand.
         edit.setText(QStringLiteral("5"));
         Q_EMIT edit.textEdited(edit.text());
       },
       {{"General/Histories", "5"}}},
      {"measurement", kOptionsGeneral, [](TOptionsForm6& f) { Choose(f, "MeasSysCmbBx", 4); },
       {{"General/Measurements", "4"}}},
      {"field shading", kOptionsView, [](TOptionsForm6& f) { Choose(f, "FieldShadingCmbBx", 0); },
       {{"View/FldShading", "0"}}},
      {"collapsible headings", kOptionsEdit, [](TOptionsForm6& f) { Choose(f, "ColHCmbBx", 2); },
       {{"Edit/ColH", "2"}}},
      {"accelerators", kOptionsAccessibility,
       [](TOptionsForm6& f) { Choose(f, "AccelCmbBx", 2); }, {{"General/KAccels", "2"}}},
      {"cursor place", kOptionsAccessibility,
       [](TOptionsForm6& f) { Child<QRadioButton>(f, "PrefCPTBtn").click(); },
       {{"Edit/PrefCurPos", "0"}}},
      {"safeguard off", kOptionsLoadSave,
       [](TOptionsForm6& f) { Child<QCheckBox>(f, "SafeguardChkBx").click(); },
       {{"LoadSave/AutoSave", "0"}}},
      {"last view mode for plain text keeps the mode", kOptionsView,
       [](TOptionsForm6& f) {
         // Two keys change in this case. Clearing bit 5 of 0x7FFFFFFF takes 32 from 2147483647, so
         // the file must hold 2147483615.
         Choose(f, "DefViewModeCmbBx1", 1);
         Choose(f, "DefViewModeCmbBx2", 2);  // Print Layout
       },
       {{"General/FlagsDOn", std::to_string(0x7FFFFFFF & ~(1 << 5))}, {"NewDocParams/ViewModeTXT", "0"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto changes = Run(c.page, [&c](TOptionsForm6& form) {
      form.ShowPage(c.page);
      c.set(form);
      Press(form, TDlgButtonKind::kOK);
    });
    // Only the new values are compared, but as a whole map, so a key that changed unexpectedly
    // fails the case as well.
    std::map<std::string, std::string> got;
    for (const auto& [key, values] : changes) got[key] = values.second;
    EXPECT_EQ(got, c.expected);
  }
}

TEST_F(OptionsDialogTest, CancelLeavesTheFileAndPutsThePreviewsBack) {
  const TColorModeSettings colours = ColorModeSettings();
  const std::int32_t underline = GetConfigMan().Options().general.misspeltUnderline;
  const std::int32_t rendering = GetConfigMan().Options().general.textRendering;
  bool ok = true;
  const auto changes = Run(
      kOptionsGeneral,
      [](TOptionsForm6& form) {
        // Leaves out the spellcheck boxes, since one of them brings up the Veded Orar question and
        // no answer is scripted here.
        for (const TOptionCheckBox& row : OptionCheckBoxes())
          if (row.word != TOptionWord::kSpellcheck) Child<QCheckBox>(form, row.name).click();
        Choose(form, "ColModeCmbBx", 1);
        Choose(form, "ColSchemeCmbBx", 3);
        Child<QSlider>(form, "SCULBTrackBar").setValue(4);
        Choose(form, "RenderCmbBx", 1);
        Press(form, TDlgButtonKind::kCancel);
      },
      &ok);
  EXPECT_FALSE(ok);
  EXPECT_TRUE(changes.empty());
  EXPECT_EQ(ColorModeSettings().activeIndex, colours.activeIndex);
  EXPECT_TRUE(ColorModeSettings().modes == colours.modes);
  EXPECT_EQ(GetConfigMan().Options().general.misspeltUnderline, underline);
  EXPECT_EQ(GetConfigMan().Options().general.textRendering, rendering);
}

TEST_F(OptionsDialogTest, NumbersOutOfRangeKeepTheDialogOpen) {
  const struct {
    const char* box;
    int page;
    const char* text;
    const char* message;
  } cases[] = {
      {"HistEdt", kOptionsGeneral, "31", "The number must be between 0 and 30."},
      {"SafeguardEdt", kOptionsLoadSave, "121", "The number must be between 0 and 120."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.box);
    int stayed = -1;
    Run(c.page, [&](TOptionsForm6& form) {
      form.ShowPage(c.page);
      auto& edit = Child<QLineEdit>(form, c.box);
      edit.setText(QString::fromUtf8(c.text));
      Q_EMIT edit.textEdited(edit.text());
      // A refused OK leaves ModalResult at kModalNone. It is noted before Cancel, which is needed
      // to end the run, overwrites it.
      Press(form, TDlgButtonKind::kOK);
      stayed = form.ModalResult();
      Press(form, TDlgButtonKind::kCancel);
    });
    EXPECT_EQ(stayed, kModalNone);
    ASSERT_FALSE(ui_->asked.empty());
    EXPECT_EQ(ui_->asked.back().text, c.message);
    ui_->asked.clear();
  }
}

// The order of the cases matters. No leaves spellchecking on, so the next case's click can switch
// it off; after Yes it is off, and a click would turn it on instead. Yes moves the flag from bit
// 12 to bit 13, from 4096 to 8192.
TEST_F(OptionsDialogTest, SpellcheckingOffAsksAboutVededOrar) {
  constexpr std::int32_t kVededOrar = 1 << 12, kVededOrarBack = 1 << 13;
  const struct {
    const char* name;
    TMsgResult answer;
    bool spellingOn;
    std::int32_t vededOrarBits;
  } cases[] = {
      {"No keeps both", kResultNo, true, kVededOrar},
      {"Yes ends Veded Orar, to come back", kResultYes, false, kVededOrarBack},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GetConfigMan().Options().editing.flags |= kVededOrar;
    GetConfigMan().Options().editing.flags &= ~kVededOrarBack;
    ui_->answers = {c.answer};
    Run(kOptionsSpellcheck, [](TOptionsForm6& form) {
      Child<QCheckBox>(form, "SplChkAsYouTypeChkBx").click();
      Press(form, TDlgButtonKind::kOK);
    });
    ASSERT_EQ(ui_->asked.size(), 1u);
    EXPECT_NE(ui_->asked[0].text.find("Disabling Spellcheck-As-You-Type will also disable"),
              std::string::npos);
    EXPECT_EQ((GetConfigMan().Options().general.spellcheckFlags & (1 << 7)) != 0, c.spellingOn);
    EXPECT_EQ(GetConfigMan().Options().editing.flags & (kVededOrar | kVededOrarBack),
              c.vededOrarBits);
    ui_->asked.clear();
  }
}

TEST_F(OptionsDialogTest, AllClipboardFormatsOffStoreAllOn) {
  // An empty set of changes proves the point because the run starts from the defaults, which have
  // all formats on: had the empty choice been stored, the files would differ.
  const auto changes = Run(kOptionsEdit, [](TOptionsForm6& form) {
    auto& list = Child<TCheckListBox>(form, "ClipFmtLstBx");
    for (int n = 0; n < 4; ++n) list.SetChecked(n, kUnchecked);
    Press(form, TDlgButtonKind::kOK);
  });
  EXPECT_TRUE(changes.empty());
}

TEST_F(OptionsDialogTest, SavedSettingsFileHoldsTheWorkingCopy) {
  const std::filesystem::path saved = folder_.Path() / "saved.ini";
  // The file is saved while the dialog is open and Cancel follows, so the click can reach
  // saved.ini only from the form's own copy of the options. Mask 2 below is bit 1, which the click
  // has cleared.
  const auto changes = Run(kOptionsEdit, [&saved](TOptionsForm6& form) {
    Child<QCheckBox>(form, "GrpUndoChkBx").click();
    EXPECT_TRUE(form.SaveSettingsTo(Utf8ToUtf16(saved.string())));
    Press(form, TDlgButtonKind::kCancel);
  });
  EXPECT_TRUE(changes.empty()) << "the live settings stay as they were";
  const TIni file = ReadIni(saved);
  ASSERT_TRUE(file.contains("Edit/Flags"));
  EXPECT_EQ(std::stoll(file.at("Edit/Flags")) & 2, 0);
}

TEST_F(OptionsDialogTest, ALargerInterfaceRestartsOnlyWhenTheUserAgrees) {
  // Set up first so that what the program records goes to a temporary home and not to the user's.
  testing::TTempHome home;
  const std::filesystem::path items = home.Path() / ".local/state/Quilmere/xqv.dat";
  const struct {
    const char* name;
    TMsgResult answer;
    int closed;
    std::string zoom;
  } cases[] = {
      {"declined: nothing recorded", kResultCancel, 0, ""},
      {"agreed: the zoom recorded, the program ends", kResultOK, 1, "125"},
  };
  // The declined case comes first because both share one home: it must find no zoom recorded, and
  // the agreed one leaves 125 behind.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    closed_ = 0;
    ui_->answers = {c.answer};
    Run(kOptionsAccessibility, [](TOptionsForm6& form) {
      Choose(form, "GUIZoomCmbBx", 5);  // 125 %
      Press(form, TDlgButtonKind::kOK);
    });
    ASSERT_EQ(ui_->asked.size(), 1u);
    EXPECT_EQ(ui_->asked[0].text,
              "Quilmere needs to be restarted in order for the configuration changes to take effect.");
    EXPECT_EQ(closed_, c.closed);
    TSysData data(Utf8ToUtf16(items.string()));
    data.Load();
    EXPECT_EQ(data.GetItem(kSysItemUiZoom), c.zoom);
    ui_->asked.clear();
  }
  // Agreeing has asked for a relaunch, which must not outlast the test.
  ForgetRelaunch();
}

TEST_F(OptionsDialogTest, ALanguageNeedsItsPackAndARestart) {
  testing::TTempHome home;
  const std::filesystem::path pack(Utf16ToUtf8(LangPackPath("de")));
  std::filesystem::create_directories(pack.parent_path());
  testing::WriteFileBytes(pack, "pack");
  const struct {
    const char* name;
    const char* language;
    std::string shownBeforeOK;
  } cases[] = {
      {"a pack at hand is taken at once", "Deutsch", "de"},
      {"no pack and no site: nothing to offer", "Français", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string shown;
    Run(kOptionsAccessibility, [&](TOptionsForm6& form) {
      auto& box = Child<QComboBox>(form, "UILangBox");
      Choose(box, box.findText(QString::fromUtf8(c.language)));
      // Read before OK is pressed, because a language with its pack at hand takes effect as soon
      // as it is chosen.
      shown = GetConfigMan().Options().general.interfaceLanguage;
      Press(form, TDlgButtonKind::kOK);
    });
    EXPECT_EQ(shown, c.shownBeforeOK);
    // A change asks for the restart; declined, the language in use stays.
    EXPECT_EQ(ui_->asked.size(), c.shownBeforeOK.empty() ? 0u : 1u);
    // Empty in both cases: the first gives up the language it had taken, the second never took
    // one.
    EXPECT_EQ(GetConfigMan().Options().general.interfaceLanguage, "");
    EXPECT_EQ(closed_, 0);
    ui_->asked.clear();
  }
}

class OptionsDialogPicturesTest : public TDialogPicturesTest {};

// One form goes through the pages in turn, each compared under its own name, from OptionsPage0
// upwards. The form is given a working copy of the options, as the dialog tests above do not need
// to do for themselves.
TEST_F(OptionsDialogPicturesTest, EveryPage) {
  TGlobalDynamicOptions working;
  AssignOptions(GetConfigMan().Options(), working);
  TOptionsForm6 form(working, kOptionsGeneral);
  for (int page = 0; page < kOptionsPageCount; ++page) {
    form.ShowPage(page);
    Compare(form, QStringLiteral("OptionsPage%1").arg(page));
  }
}

}  // namespace
}  // namespace qm::test
