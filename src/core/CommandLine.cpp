// Parsing the program's command line into files and switches, and building a
// command line that reproduces them.
#include "core/CommandLine.h"

#include <optional>

#include "core/Files.h"
#include "core/ProgramState.h"
#include "core/text/Unicode.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Process.h"

namespace qm {

namespace {

// The only character that separates words; a tab stays part of its word.
constexpr char16_t kBlank = u' ';
constexpr char16_t kQuote = u'"';
// The printer name of "pt" is expected in this word (program, "-pt", file,
// printer).
constexpr std::size_t kPrinterWordIndex = 3;

// The one stored command line that the functions without a TCommandLine parameter read and change.
TCommandLine& ProcessCommandLine() { return ProgramState().Part<TCommandLine>(); }

// Folds only the typed name, so an entry of kSwitchNames must be in lower case to be found.
char16_t LowerAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? c + (u'a' - u'A') : c; }

// The switch a name stands for, searched from the last entry to the first.
std::optional<TSwitch> SwitchOfName(std::u16string_view name) {
  // An entry's position in kSwitchNames is its TSwitch value and also its bit in switches, so the
  // table and the enumeration must keep the same order.
  for (int bit = static_cast<int>(kSwitchNames.size()) - 1; bit >= 0; --bit) {
    const std::string_view known = kSwitchNames[static_cast<std::size_t>(bit)];
    // The whole name has to match; abbreviations are not accepted.
    if (known.size() != name.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < name.size() && same; ++i)
      same = LowerAscii(name[i]) == static_cast<char16_t>(known[i]);
    if (same) return static_cast<TSwitch>(bit);
  }
  return std::nullopt;
}

enum class TWordKind { kSwitch, kOther };

// A leading dash makes a switch even of an unknown name, but a slash does so only before a known
// one, since an absolute path such as /home/a.txt starts with a slash too.
TWordKind KindOfWord(std::u16string_view word) {
  if (word.empty()) return TWordKind::kOther;
  if (word.front() == u'-') return TWordKind::kSwitch;
  if (word.front() == u'/' && SwitchOfName(word.substr(1))) return TWordKind::kSwitch;
  return TWordKind::kOther;
}

// A new switch with a value must be added here and in both forms of ValueOf, which answer
// interfaceLanguage for whatever is not kSwitchSettingsFile.
bool TakesValue(TSwitch which) {
  return which == kSwitchSettingsFile || which == kSwitchInterfaceLanguage;
}

std::u16string& ValueOf(TCommandLine& commandLine, TSwitch which) {
  return which == kSwitchSettingsFile ? commandLine.settingsFile : commandLine.interfaceLanguage;
}

const std::u16string& ValueOf(const TCommandLine& commandLine, TSwitch which) {
  return which == kSwitchSettingsFile ? commandLine.settingsFile : commandLine.interfaceLanguage;
}

std::u16string Quoted(std::u16string_view text) {
  std::u16string quoted(1, kQuote);
  quoted += text;
  quoted += kQuote;
  return quoted;
}

}  // namespace

// A quote counts only at the start of a word and cannot be escaped: "a b" in quotes is one word,
// while a quote in the middle of a word is kept as an ordinary character and does not protect
// blanks.
std::vector<std::u16string> SplitCommandLine(std::u16string_view commandLine) {
  std::vector<std::u16string> words;
  std::size_t i = 0;
  for (;;) {
    while (i < commandLine.size() && commandLine[i] == kBlank) ++i;
    if (i >= commandLine.size()) return words;
    if (commandLine[i] == kQuote) {
      const std::size_t start = i + 1;
      // Without a closing quote the word runs to the end of the text. An empty pair of quotes
      // gives an empty word, which still counts in the word positions.
      const std::size_t end = std::min(commandLine.find(kQuote, start), commandLine.size());
      words.emplace_back(commandLine.substr(start, end - start));
      // May lie one past the end when the closing quote is absent; the test at the top of the loop
      // allows for that.
      i = end + 1;
    } else {
      const std::size_t start = i;
      const std::size_t end = std::min(commandLine.find(kBlank, start), commandLine.size());
      words.emplace_back(commandLine.substr(start, end - start));
      i = end;
    }
  }
}

TCommandLine ParseCommandLineWords(const std::vector<std::u16string>& words,
                                   std::u16string_view currentFolder) {
  TCommandLine result;
  // The switch whose value the next plain word gives, if any.
  bool awaitingValue = false;
  TSwitch valueSwitch = kSwitchSettingsFile;
  // Word 0 is the program and is skipped.
  for (std::size_t index = 1; index < words.size(); ++index) {
    const std::u16string& word = words[index];
    if (KindOfWord(word) == TWordKind::kSwitch) {
      // Each switch word, even an unknown one, ends the wait for a value, so a switch is never
      // taken as the value of the one before it.
      awaitingValue = false;
      const std::optional<TSwitch> which = SwitchOfName(std::u16string_view(word).substr(1));
      if (!which) continue;
      result.switches |= 1u << *which;
      if (TakesValue(*which)) {
        awaitingValue = true;
        valueSwitch = *which;
      }
      continue;
    }
    // An empty word is passed over without ending the wait for a value.
    if (word.empty()) continue;
    if (awaitingValue) {
      ValueOf(result, valueSwitch) = word;
      awaitingValue = false;
    } else if (result.Has(kSwitchPrintTo) && index == kPrinterWordIndex) {
      // The index counts all words, switches included. In program, -pt, a.txt, P the last word is
      // the printer; if no file came before it, the word is dropped and not taken as a file.
      if (!result.files.empty()) result.printerName = word;
    } else {
      result.files.push_back(CanonicalPathIn(word, currentFolder));
    }
  }
  // Without a file the mode keeps its default even if a print switch was given. With files,
  // kSwitchPrintTo prints only when a printer name was found; otherwise the files are opened,
  // unless kSwitchPrint is set too.
  if (!result.files.empty()) {
    const bool print = !result.printerName.empty() || result.Has(kSwitchPrint);
    result.mode = print ? TCommandLineMode::kPrintFiles : TCommandLineMode::kOpenFiles;
  }
  return result;
}

TCommandLine ParseCommandLineText(std::u16string_view commandLine,
                                  std::u16string_view currentFolder) {
  return ParseCommandLineWords(SplitCommandLine(commandLine), currentFolder);
}

void ParseCommandLine(int argc, const char* const* argv) {
  std::vector<std::u16string> words;
  // A null argument becomes an empty word, so that the positions of the words after it do not
  // shift.
  for (int i = 0; i < argc; ++i) words.push_back(Utf8ToUtf16(argv[i] ? argv[i] : ""));
  TCommandLine commandLine = ParseCommandLineWords(words, Utf8ToUtf16(platform::CurrentFolder()));
  // Taken from the running executable, not from word 0, which the parser ignores.
  commandLine.programPath = ShellCanonicalPath(Utf8ToUtf16(platform::OwnExecutablePath()));
  SetCommandLine(std::move(commandLine));
}

const TCommandLine& CommandLine() { return ProcessCommandLine(); }

void SetCommandLine(TCommandLine commandLine) { ProcessCommandLine() = std::move(commandLine); }

// Clears the bit only. A stored value stays in its field, but GetSwitchValue and the builders test
// the bit first and no longer use it.
void ClearSwitch(TSwitch which) { ProcessCommandLine().switches &= ~(1u << which); }

// The default answers only for an absent switch; one given without its value yields an empty
// string.
std::u16string GetSwitchValue(TSwitch which, std::string_view defaultValue) {
  const TCommandLine& commandLine = ProcessCommandLine();
  if (!commandLine.Has(which)) return Utf8ToUtf16(defaultValue);
  return TakesValue(which) ? ValueOf(commandLine, which) : std::u16string();
}

// Files come first, because a file placed after a switch whose value is empty would be parsed as
// that value. The program word is not included, so the caller must put one in front before the
// list can be parsed again.
std::vector<std::u16string> BuildCommandArguments(const TCommandLine& commandLine) {
  std::vector<std::u16string> arguments = commandLine.files;
  for (std::size_t bit = 0; bit < kSwitchNames.size(); ++bit) {
    const auto which = static_cast<TSwitch>(bit);
    if (!commandLine.Has(which)) continue;
    arguments.push_back(u"-" + Utf8ToUtf16(kSwitchNames[bit]));
    if (!TakesValue(which)) continue;
    const std::u16string& value = ValueOf(commandLine, which);
    if (!value.empty()) arguments.push_back(value);
  }
  return arguments;
}

std::vector<std::u16string> BuildCommandArguments() {
  return BuildCommandArguments(ProcessCommandLine());
}

// Keeps the same order as BuildCommandArguments, but as one text. Files and values are put in
// quotes so that blanks inside them survive SplitCommandLine.
std::u16string BuildCommandLine(const TCommandLine& commandLine) {
  std::u16string text;
  auto append = [&text](std::u16string_view word) {
    if (!text.empty()) text += kBlank;
    text += word;
  };
  for (const std::u16string& file : commandLine.files) append(Quoted(file));
  for (std::size_t bit = 0; bit < kSwitchNames.size(); ++bit) {
    const auto which = static_cast<TSwitch>(bit);
    if (!commandLine.Has(which)) continue;
    append(u"-" + Utf8ToUtf16(kSwitchNames[bit]));
    if (!TakesValue(which)) continue;
    const std::u16string& value = ValueOf(commandLine, which);
    if (!value.empty()) append(Quoted(value));
  }
  return text;
}

std::u16string BuildCommandLine() { return BuildCommandLine(ProcessCommandLine()); }

}  // namespace qm
