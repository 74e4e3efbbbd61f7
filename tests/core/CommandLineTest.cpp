// Tests of the command line (both switch forms, quoting, switch values, the
// printer argument, files made absolute, the rebuilt command line) and of the
// start-up environment (portable decision, metric scaling, restart question).
#include "core/CommandLine.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "core/Environment.h"
#include "core/text/Unicode.h"
#include "support/ScriptedUserInterface.h"
#include "support/TempFiles.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

// Relative file names in the cases are resolved against this folder, so the results do not depend
// on where the test runs.
constexpr std::u16string_view kCurrentFolder = u"/home/u/docs";

// A switch's enumerator is its bit position, not a mask. The twelve switches together fill the low
// twelve bits, 0xFFF.
std::uint32_t Bits(std::initializer_list<TSwitch> switches) {
  std::uint32_t bits = 0;
  for (TSwitch which : switches) bits |= 1u << which;
  return bits;
}

// One command line and everything parsing must yield from it. A field left empty is a check too: a
// word must not turn up in a second place, such as a settings file among the files.
struct TParseCase {
  std::u16string_view commandLine;
  std::vector<std::u16string> files;
  std::uint32_t switches;
  std::u16string_view settingsFile;
  std::u16string_view interfaceLanguage;
  std::u16string_view printerName;
  TCommandLineMode mode;
};

TEST(CommandLineTest, ParsesTheTableOfCases) {
  using enum TCommandLineMode;
  // The printer rule goes by position, with the program name as word 0. In "q a.rtf -pt Printer"
  // the printer is word 3 and the mode is printing; with two files in front it is word 4, so it
  // becomes a third file and the mode is opening. In "q -pt -n Printer" word 3 ends up as neither
  // a file nor a printer.
  const TParseCase cases[] = {
      {u"q", {}, 0, u"", u"", u"", kNoFiles},
      // Every switch, in both forms and any letter case.
      {u"q -p -pt -npd -n -r -m -dls -dss -fs -ui -sfn -uilp", {}, 0xFFF, u"", u"", u"", kNoFiles},
      {u"q /P /PT /NPD /N /R /M /DLS /DSS /FS /UI /SFN /UILP", {}, 0xFFF, u"", u"", u"", kNoFiles},
      {u"q -Sfn a.ini", {}, Bits({kSwitchSettingsFile}), u"a.ini", u"", u"", kNoFiles},
      {u"q /sfn a.ini", {}, Bits({kSwitchSettingsFile}), u"a.ini", u"", u"", kNoFiles},
      {u"q --sfn a.ini", {u"/home/u/docs/a.ini"}, 0, u"", u"", u"", kOpenFiles},
      {u"q -xyz", {}, 0, u"", u"", u"", kNoFiles},
      // Values: the next plain word, taken as given; a switch cancels the wait.
      {u"q -uilp fr x.rtf",
       {u"/home/u/docs/x.rtf"},
       Bits({kSwitchInterfaceLanguage}),
       u"",
       u"fr",
       u"",
       kOpenFiles},
      {u"q -sfn -m x.ini",
       {u"/home/u/docs/x.ini"},
       Bits({kSwitchSettingsFile, kSwitchMaximized}),
       u"",
       u"",
       u"",
       kOpenFiles},
      {u"q -sfn", {}, Bits({kSwitchSettingsFile}), u"", u"", u"", kNoFiles},
      {u"q -sfn \"\" s.ini", {}, Bits({kSwitchSettingsFile}), u"s.ini", u"", u"", kNoFiles},
      {u"q -sfn \"my settings.ini\"",
       {},
       Bits({kSwitchSettingsFile}),
       u"my settings.ini",
       u"",
       u"",
       kNoFiles},
      // Quoting groups blanks; the quotes are not part of the word.
      {u"q \"my letter.rtf\"  other.rtf",
       {u"/home/u/docs/my letter.rtf", u"/home/u/docs/other.rtf"},
       0,
       u"",
       u"",
       u"",
       kOpenFiles},
      {u"q \"unterminated name.rtf",
       {u"/home/u/docs/unterminated name.rtf"},
       0,
       u"",
       u"",
       u"",
       kOpenFiles},
      // The printer of "pt" is word 3, after a file.
      {u"q -pt a.rtf \"Office Printer\"",
       {u"/home/u/docs/a.rtf"},
       Bits({kSwitchPrintTo}),
       u"",
       u"",
       u"Office Printer",
       kPrintFiles},
      {u"q a.rtf -pt Printer",
       {u"/home/u/docs/a.rtf"},
       Bits({kSwitchPrintTo}),
       u"",
       u"",
       u"Printer",
       kPrintFiles},
      {u"q a.rtf b.rtf -pt Printer",
       {u"/home/u/docs/a.rtf", u"/home/u/docs/b.rtf", u"/home/u/docs/Printer"},
       Bits({kSwitchPrintTo}),
       u"",
       u"",
       u"",
       kOpenFiles},
      {u"q -pt -n Printer",
       {},
       Bits({kSwitchPrintTo, kSwitchNoNewDocument}),
       u"",
       u"",
       u"",
       kNoFiles},
      {u"q -p a.rtf", {u"/home/u/docs/a.rtf"}, Bits({kSwitchPrint}), u"", u"", u"", kPrintFiles},
      // Absolute paths stay files unless they are exactly a switch name.
      {u"q /home/x.rtf /tmp/../srv/y.rtf /pp",
       {u"/home/x.rtf", u"/srv/y.rtf", u"/pp"},
       0,
       u"",
       u"",
       u"",
       kOpenFiles},
  };
  for (const TParseCase& c : cases) {
    // Names the command line in a failure message, since the loop runs all cases through the same
    // checks.
    SCOPED_TRACE(Utf16ToUtf8(c.commandLine));
    const TCommandLine parsed = ParseCommandLineText(c.commandLine, kCurrentFolder);
    EXPECT_EQ(parsed.files, c.files);
    EXPECT_EQ(parsed.switches, c.switches);
    EXPECT_EQ(parsed.settingsFile, c.settingsFile);
    EXPECT_EQ(parsed.interfaceLanguage, c.interfaceLanguage);
    EXPECT_EQ(parsed.printerName, c.printerName);
    EXPECT_EQ(parsed.mode, c.mode);
  }
}

// These words are already split, so a blank inside one does not divide it and no quotes are
// needed. The settings file stays relative as given, while rel/z.rtf is made absolute.
TEST(CommandLineTest, ArgumentWordsFollowTheSameRules) {
  const std::vector<std::u16string> argv = {u"/usr/bin/q",    u"-SFN", u"my settings.ini",
                                            u"/home/x y.rtf", u"/m",   u"rel/z.rtf"};
  const TCommandLine parsed = ParseCommandLineWords(argv, kCurrentFolder);
  EXPECT_EQ(parsed.settingsFile, u"my settings.ini");
  EXPECT_EQ(parsed.switches, Bits({kSwitchSettingsFile, kSwitchMaximized}));
  EXPECT_EQ(parsed.files,
            (std::vector<std::u16string>{u"/home/x y.rtf", u"/home/u/docs/rel/z.rtf"}));
  EXPECT_TRUE(parsed.programPath.empty()) << "word 0 is never a file or the program path";
}

// A tab is an ordinary character here, and a closing quote ends its word even without a blank
// after it: "c d"e gives two words. An empty pair of quotes counts as a word.
TEST(CommandLineTest, SplitsWordsOnBlanksOnly) {
  EXPECT_EQ(SplitCommandLine(u"  a\tb  \"c d\"e \"\" f"),
            (std::vector<std::u16string>{u"a\tb", u"c d", u"e", u"", u"f"}));
}

// Files are written first, then the switches, with the settings file straight after its switch so
// that parsing takes it as the value. The printer name is left out.
TEST(CommandLineTest, BuildsACommandLineThatReproducesTheStart) {
  TCommandLine start;
  start.files = {u"/home/u/a", u"/home/u/b"};
  start.switches = Bits({kSwitchFullScreen, kSwitchSettingsFile});
  start.settingsFile = u"x.ini";
  start.printerName = u"never included";
  EXPECT_EQ(BuildCommandLine(start), u"\"/home/u/a\" \"/home/u/b\" -fs -sfn \"x.ini\"");

  std::vector<std::u16string> words = {u"q"};
  for (const std::u16string& argument : BuildCommandArguments(start)) words.push_back(argument);
  // Another current folder shows that the rebuilt files are absolute and no longer depend on where
  // the program is started.
  const TCommandLine again = ParseCommandLineWords(words, u"/elsewhere");
  EXPECT_EQ(again.files, start.files);
  EXPECT_EQ(again.switches, start.switches);
  EXPECT_EQ(again.settingsFile, start.settingsFile);
}

// The command line is one object for the whole process. These tests replace it, so a copy is taken
// first and put back afterwards.
class ProcessCommandLineTest : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = CommandLine(); }
  void TearDown() override { SetCommandLine(saved_); }
  TCommandLine saved_;
};

TEST_F(ProcessCommandLineTest, SwitchValuesAndDefaults) {
  SetCommandLine(ParseCommandLineText(u"q -uilp", kCurrentFolder));
  // A switch that was given without a value yields an empty text, not the default. The default
  // applies only when the switch is absent, as for the settings file here and for the language
  // once its switch is cleared.
  EXPECT_EQ(GetSwitchValue(kSwitchInterfaceLanguage, "de"), u"");
  EXPECT_EQ(GetSwitchValue(kSwitchSettingsFile, "Quilmere.ini"), u"Quilmere.ini");
  ClearSwitch(kSwitchInterfaceLanguage);
  EXPECT_EQ(GetSwitchValue(kSwitchInterfaceLanguage, "de"), u"de");
}

// The program path comes from the running test program, not from word 0, so this test depends on
// the executable being named core_tests.
TEST_F(ProcessCommandLineTest, MainArgumentsGiveProgramPathAndFiles) {
  const char* argv[] = {"ignored", "-n", "/tmp/x.rtf"};
  ParseCommandLine(3, argv);
  EXPECT_TRUE(CommandLine().programPath.ends_with(u"/core_tests"));
  EXPECT_TRUE(CommandLine().Has(kSwitchNoNewDocument));
  EXPECT_EQ(CommandLine().files, std::vector<std::u16string>{u"/tmp/x.rtf"});
}

// ---- Start-up environment ----

TEST(SystemFolderTest, RecognisesInstalledLocations) {
  struct Case {
    std::u16string_view folder;
    bool system;
  };
  const Case cases[] = {
      {u"/usr/bin/", true},           {u"/usr/local/lib/quilmere/", true},
      {u"/opt/quilmere/", true},      {u"/opt", true},
      {u"/optical/quilmere/", false}, {u"/home/u/usr/", false},
      {u"/home/u/Apps/q/", false},    {u"/media/u/STICK/", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsInSystemFolder(c.folder), c.system) << Utf16ToUtf8(c.folder);
}

class PortableDecisionTest : public ::testing::Test {
 protected:
  // A failed assertion in SetUp keeps the test body from running, so no file is created relative
  // to the root of the file system.
  void SetUp() override { ASSERT_FALSE(root_.empty()); }
  // Folders are passed with a closing slash, the same form that ProgramFolder returns.
  std::u16string Folder() const { return Utf8ToUtf16(root_ + "/"); }
  testing::TTempFolder temp_{"qm-env-"};
  // Members are initialised in the order of declaration, so the temporary folder must stay
  // declared above the path read from it.
  std::string root_ = temp_.Path().string();
};

TEST_F(PortableDecisionTest, SettingsFileBesideTheProgramMakesItPortable) {
  EXPECT_FALSE(DecidePortable(false, Folder()));
  EXPECT_TRUE(DecidePortable(true, Folder())) << "a removable drive always runs portable";

  fs::create_directory(root_ + "/Quilmere.ini");
  EXPECT_FALSE(DecidePortable(false, Folder())) << "a folder of that name is no settings file";
  // The folder has to go before a file of the same name can be created. The temporary stream below
  // is closed at the end of its statement, so the file is complete when the next check looks for
  // it.
  fs::remove(root_ + "/Quilmere.ini");
  std::ofstream(root_ + "/Quilmere.ini") << "[General]\n";
  EXPECT_TRUE(DecidePortable(false, Folder()));
  EXPECT_FALSE(DecidePortable(false, u"/usr/lib/quilmere/"));
}

TEST_F(PortableDecisionTest, ProgramPathGivesFolderAndDrive) {
  std::ofstream(root_ + "/Quilmere.ini") << "";
  // Setting the path provides the folder, the drive and the portable state together, so the
  // settings file is created beforehand.
  SetProgramPath(Utf8ToUtf16(root_ + "/quilmere"));
  EXPECT_EQ(ProgramFolder(), Folder());
  EXPECT_FALSE(ProgramDrive().empty());
  // The drive is a leading part of the folder's path.
  EXPECT_TRUE(Folder().starts_with(ProgramDrive()));
  EXPECT_TRUE(IsPortable());
  // Clears the process-wide path so that later tests do not run as a portable program.
  SetProgramPath(u"");
  EXPECT_FALSE(IsPortable());
}

TEST(InterfaceMetricsTest, ScalesByZoomWithCaps) {
  EXPECT_EQ(ScaleByZoom(17, 100), 17);
  EXPECT_EQ(ScaleByZoom(17, 150), 26);  // 25.5 rounds away from zero
  EXPECT_EQ(ScaleByZoom(-17, 150), -26);
  // The third argument caps the zoom, not the result: 150 is cut to 120, giving 20 * 1.2 = 24. A
  // zoom of 110 lies below the cap and gives 22.
  EXPECT_EQ(ScaleByZoom(20, 150, 120), 24);
  EXPECT_EQ(ScaleByZoom(20, 110, 120), 22);

  // Each metric has its own rule, so one zoom gives different factors. At 150 the scroll bar goes
  // from 17 to 25.5, rounded to 26, while the menu height stops at 20 * 1.25 = 25. The message
  // font also keeps its unscaled height beside the scaled one.
  TInterfaceMetrics system;
  system.verticalScrollBarWidth = 17;
  system.messageFontHeight = -12;
  system.menuFontHeight = -12;
  system.menuHeight = 20;
  system.caretWidth = 0;
  const TInterfaceMetrics at150 = ScaleInterfaceMetrics(system, 150);
  EXPECT_EQ(at150.verticalScrollBarWidth, 26);
  EXPECT_EQ(at150.messageFontHeight, -18);
  EXPECT_EQ(at150.messageFontHeightUnscaled, -12);
  EXPECT_EQ(at150.menuFontHeight, -14);  // capped at 120 %: -14.4
  EXPECT_EQ(at150.menuHeight, 25);       // capped at 125 %
  EXPECT_EQ(at150.caretWidth, 3);        // the default 2, scaled
  // At 110 no cap applies: the menu font is -13.2, rounded to -13, and the menu height 22.
  const TInterfaceMetrics at110 = ScaleInterfaceMetrics(system, 110);
  EXPECT_EQ(at110.menuFontHeight, -13);
  EXPECT_EQ(at110.menuHeight, 22);
}

// Gives each test a known command line and no recorded relaunch, and leaves the process the same
// way. The program path is set by hand because parsing a text does not take it from word 0.
class RestartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = CommandLine();
    TCommandLine start = ParseCommandLineText(u"q -m a.rtf", u"/home/u");
    start.programPath = u"/opt/quilmere/quilmere";
    SetCommandLine(start);
    ForgetRelaunch();
  }
  void TearDown() override {
    ForgetRelaunch();
    SetCommandLine(saved_);
  }
  TCommandLine saved_;
};

TEST_F(RestartTest, CancelArrangesNothing) {
  testing::TScriptedUserInterfaceScope ui;
  // Answers are used in the order in which the questions come; here Cancel meets the first one, so
  // the count of other instances is not asked about.
  ui->answers = {kResultCancel};
  EXPECT_FALSE(NotifyRestartNeeded(false, [] { return 1; }));
  EXPECT_FALSE(RelaunchRecorded());
  ASSERT_EQ(ui->asked.size(), 1u);
  EXPECT_EQ(
      ui->asked[0].text,
      "Quilmere needs to be restarted in order for the configuration changes to take effect.");
  EXPECT_EQ(ui->asked[0].buttons, kBtnOK | kBtnCancel);
}

TEST_F(RestartTest, WaitsUntilOtherInstancesAreClosed) {
  testing::TScriptedUserInterfaceScope ui;
  ui->answers = {kResultOK, kResultOK, kResultOK};
  int running = 3;
  // The counter returns 3, 2 and then 1. The first OK answers the restart question, the next two
  // answer the request to close other instances at counts 3 and 2, and a count of 1, this program
  // alone, ends the wait.
  EXPECT_TRUE(NotifyRestartNeeded(false, [&running] { return running--; }));
  ASSERT_EQ(ui->asked.size(), 3u);
  EXPECT_EQ(ui->asked[1].text, "Please close other running instances of Quilmere.");
  EXPECT_TRUE(RelaunchRecorded());
  // The recorded arguments are rebuilt from the fixture's "q -m a.rtf": the file, now absolute,
  // comes first and the switch after it.
  EXPECT_EQ(RecordedRelaunchArguments(), (std::vector<std::u16string>{u"/home/u/a.rtf", u"-m"}));
}

TEST_F(RestartTest, ClosingWindowSkipsTheFirstQuestionAndCancelStops) {
  testing::TScriptedUserInterfaceScope ui;
  // Passing true leaves out the restart question, so the first text shown is the one about other
  // instances. No answer is scripted, and the call gives up after a single question although the
  // count stays at 2.
  EXPECT_FALSE(NotifyRestartNeeded(true, [] { return 2; }));
  ASSERT_EQ(ui->asked.size(), 1u);
  EXPECT_EQ(ui->asked[0].text, "Please close other running instances of Quilmere.");
  EXPECT_FALSE(RelaunchRecorded());
}

TEST_F(RestartTest, RecordedProgramStartsOnce) {
  if (!fs::exists("/bin/true")) GTEST_SKIP() << "/bin/true is needed as the recorded program";
  // Works on a copy, since the program path must be replaced in the process-wide command line
  // before the launch reads it.
  TCommandLine start = CommandLine();
  start.programPath = u"/bin/true";
  SetCommandLine(start);
  RememberRelaunch({u"-dls", u"-sfn", u"Quilmere.ini"});
  EXPECT_TRUE(LaunchRecordedProgram());
  EXPECT_FALSE(LaunchRecordedProgram()) << "the record is used once";

  // A program that cannot be started must be reported as a failure, even with a fresh record in
  // place.
  start.programPath = u"/nonexistent/quilmere";
  SetCommandLine(start);
  RememberRelaunch();
  EXPECT_FALSE(LaunchRecordedProgram());
}

}  // namespace
}  // namespace qm
