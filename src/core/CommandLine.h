// The program's command line: document files and the twelve switches, parsed
// once at start-up, and a command line that reproduces them.
//
// A switch is a word beginning with "-" or "/" followed by its name, in any
// letter case. As "/" also begins every absolute path, a word beginning with
// "/" is a switch only when the rest is exactly one of the twelve names;
// otherwise it is a file. A word beginning with "-" and no known name is
// ignored.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

// Switch numbers: the bit of each in the switch set.
enum TSwitch : int {
  kSwitchPrint = 0,              // "p": print the files instead of opening them
  kSwitchPrintTo = 1,            // "pt": print to the printer named by argument 3
  kSwitchNoPrintDialog = 2,      // "npd"
  kSwitchNoNewDocument = 3,      // "n"
  kSwitchRestored = 4,           // "r"
  kSwitchMaximized = 5,          // "m"
  kSwitchDontLoadSettings = 6,   // "dls"
  kSwitchDontSaveSettings = 7,   // "dss"
  kSwitchFullScreen = 8,         // "fs"
  kSwitchUninstall = 9,          // "ui"
  kSwitchSettingsFile = 10,      // "sfn", takes a value
  kSwitchInterfaceLanguage = 11  // "uilp", takes a value
};

inline constexpr std::array<std::string_view, 12> kSwitchNames = {
    "p", "pt", "npd", "n", "r", "m", "dls", "dss", "fs", "ui", "sfn", "uilp"};

enum class TCommandLineMode : int { kNoFiles = 0, kOpenFiles = 1, kPrintFiles = 2 };

struct TCommandLine {
  std::u16string programPath;
  std::vector<std::u16string> files;
  std::uint32_t switches = 0;
  std::u16string settingsFile;       // value of "sfn"
  std::u16string interfaceLanguage;  // value of "uilp"
  std::u16string printerName;
  TCommandLineMode mode = TCommandLineMode::kNoFiles;

  bool Has(TSwitch which) const { return (switches >> which & 1u) != 0; }
};

// Splits a whole command line into words: blanks (only the blank character)
// separate them; a word beginning with a double quote runs to the next double
// quote, which is dropped, and may hold blanks.
std::vector<std::u16string> SplitCommandLine(std::u16string_view commandLine);

// Parses words as the program receives them, word 0 being the program itself
// (which is not taken from them). Files are made absolute against
// `currentFolder` and cleaned (CanonicalPathIn).
TCommandLine ParseCommandLineWords(const std::vector<std::u16string>& words,
                                   std::u16string_view currentFolder);
// The same for a whole command-line text, program first.
TCommandLine ParseCommandLineText(std::u16string_view commandLine,
                                  std::u16string_view currentFolder);

// Fills the process's command line from main's arguments, with the program's
// own path from the system. Start-up fills it before other threads exist;
// afterwards it is only read (and "uilp" cleared once), so it has no lock.
void ParseCommandLine(int argc, const char* const* argv);
const TCommandLine& CommandLine();
// Replaces the process's command line (tests, and start-up code).
void SetCommandLine(TCommandLine commandLine);
// Clears a switch once it has been acted on (the language-pack loader does
// this with "uilp").
void ClearSwitch(TSwitch which);

// The value of switch 10 or 11 when that switch was given (empty when given
// without a value), else `defaultValue`.
std::u16string GetSwitchValue(TSwitch which, std::string_view defaultValue);

// The files, then "-name" for each given switch in bit order, each "sfn" and
// "uilp" followed by its value when it has one. The printer name is left out.
std::vector<std::u16string> BuildCommandArguments(const TCommandLine& commandLine);
std::vector<std::u16string> BuildCommandArguments();
// The same as one text: files and values in double quotes, words separated
// by one blank.
std::u16string BuildCommandLine(const TCommandLine& commandLine);
std::u16string BuildCommandLine();

}  // namespace qm
