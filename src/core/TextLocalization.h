// The current user-interface texts: the built-in English table, replaced by id
// from the active language pack, and the safe filling of their placeholders.
// Also the language pack itself: loading it, answering requests for its files
// and removing its extraction folder at exit.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "core/OptionalService.h"
#include "resources/UiTexts.h"

namespace qm {

// ---- Texts --------------------------------------------------------------

// The current text of a slot. Read it at the moment of use: a language pack
// replaces texts during start-up.
const std::string& UiText(TUiText slot);
// The built-in English text of a slot.
std::string_view BuiltinUiText(TUiText slot);
// The id a language pack names a slot by.
std::uint16_t UiTextId(TUiText slot);
// The slot of an id; nullopt for an id that is not in the table.
std::optional<TUiText> UiTextSlotOfId(std::int64_t id);

// ---- Placeholders -------------------------------------------------------

// One argument of a format: a text, an integer or a floating-point number.
class TFormatArg {
 public:
  TFormatArg(const char* text) : value_(std::string_view(text)) {}
  TFormatArg(std::string_view text) : value_(text) {}
  TFormatArg(const std::string& text) : value_(std::string_view(text)) {}
  // File names and document text arrive as UTF-16 and are shown as UTF-8.
  TFormatArg(std::u16string_view text);
  TFormatArg(const std::u16string& text) : TFormatArg(std::u16string_view(text)) {}
  TFormatArg(const char16_t* text) : TFormatArg(std::u16string_view(text)) {}

  template <typename T>
  requires(std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char> &&
           !std::is_same_v<T, char8_t> && !std::is_same_v<T, char16_t> &&
           !std::is_same_v<T, char32_t> && !std::is_same_v<T, wchar_t>) TFormatArg(T number)
      : bits_(sizeof(T) * 8) {
    if constexpr (std::is_signed_v<T>) {
      value_ = static_cast<std::int64_t>(number);
    } else {
      value_ = static_cast<std::uint64_t>(number);
    }
  }

  template <typename T>
  requires std::is_floating_point_v<T> TFormatArg(T number) : value_(static_cast<double>(number)) {}

  TFormatArg(bool) = delete;
  TFormatArg(char) = delete;

  std::optional<std::string_view> Text() const;
  const std::int64_t* Signed() const { return std::get_if<std::int64_t>(&value_); }
  const std::uint64_t* Unsigned() const { return std::get_if<std::uint64_t>(&value_); }
  const double* Floating() const { return std::get_if<double>(&value_); }
  // Width of the integer type the number came from (for %u and %x of negatives).
  int Bits() const { return bits_; }

 private:
  std::variant<std::string_view, std::string, std::int64_t, std::uint64_t, double> value_;
  int bits_ = 64;
};

// Fills a format: "%" [index ":"] ["-"] [width] ["." precision] type, with the
// types s (text), d (integer), u (unsigned), x (hexadecimal), g (number), and
// "%%". An indexed placeholder ("%1:s") takes that argument and the next plain
// one continues after it. Returns nullopt when the format does not fit the
// arguments: a placeholder without an argument, an argument of another type,
// a malformed placeholder. Arguments left over are allowed.
std::optional<std::string> TryFormatText(std::string_view format,
                                         std::span<const TFormatArg> arguments);

// The current text of a slot with its placeholders filled. A language pack's
// text that does not fit the arguments gives way to the built-in English text;
// a built-in text that does not fit is our bug and throws EInternalError.
std::string FormatUiTextArgs(TUiText slot, std::span<const TFormatArg> arguments);

template <typename... Args>
std::string FormatUiText(TUiText slot, const Args&... args) {
  const std::array<TFormatArg, sizeof...(Args)> arguments{TFormatArg(args)...};
  return FormatUiTextArgs(slot, arguments);
}

// ---- Replacing texts ----------------------------------------------------

// Replacement texts by slot.
using TUiTextReplacements = std::map<TUiText, std::string>;

// Reads the texts of a language pack's "General.txt" (UTF-8, byte-order mark
// allowed). Ids that are not in the table are read and dropped; a line that
// breaks the format ends the reading and keeps what came before it.
TUiTextReplacements ParseLangPackTexts(std::string_view content);
// Makes the given texts current.
void ApplyUiTextReplacements(const TUiTextReplacements& replacements);
// Makes every built-in English text current again.
void RestoreBuiltinUiTexts();

// ---- Name lists ---------------------------------------------------------

// A language pack's translations of one built-in name table, by id.
using TLangPackNames = std::map<std::int32_t, std::string>;

// Reads a name list ("Commands.txt", "CommandHints.txt", "Events.txt"; UTF-8,
// byte-order mark allowed): from the first ";" on a line is a comment; a line
// holding "~" names one id (decimal, or hexadecimal after "$") before it and
// its text after it, both trimmed; lines without "~" are ignored. An id that
// does not parse or an empty text discards the whole list (nullopt), so that
// every name then comes from the built-in table. An id named twice keeps its
// first text.
std::optional<TLangPackNames> ParseLangPackNameList(std::string_view content);

// ---- Language pack files ------------------------------------------------

// The files of a language pack. Member names use backslashes as the pack
// writes them ("Dialogs\_Font.txt") and match without regard to case.
class ILangPackFiles {
 public:
  virtual ~ILangPackFiles() = default;
  // The member's file on disk, made available on the first request; nullopt
  // when the pack has no such member or it cannot be made available.
  virtual std::optional<std::filesystem::path> FilePath(std::string_view name) = 0;
  // Every member's name, in no particular order.
  virtual std::vector<std::string> MemberNames() = 0;
};

// A pack whose files lie in a folder (the test folder of pack authors).
std::unique_ptr<ILangPackFiles> MakeFolderLangPack(std::filesystem::path folder);
// A pack held in memory (file name -> bytes), written into the extraction
// folder member by member as they are asked for. An archive reader can read a
// pack this way and hand it to the loader through TLangPackOptions::openArchive.
std::unique_ptr<ILangPackFiles> MakeMemoryLangPack(std::map<std::string, std::string> files,
                                                   std::filesystem::path extractionFolder);

struct TLangPackOptions {
  // The interface language ("UI_Lang" of section "General"); empty: English.
  std::string interfaceLanguage;
  // The value of the "uilp" command-line switch, when it was given.
  std::optional<std::string> uilpSwitch;
  // Fetch the pack again (the update check found a newer one).
  bool fetchAgain = false;
  // The folder that holds the packs ("Lang" in the user data folder).
  std::filesystem::path langFolder;
  // Downloads the pack of a language code into a file; true on success.
  // Empty: no pack is fetched.
  TOptionalService<bool(const std::string& code, const std::filesystem::path& target)> downloadPack;
  // Opens a pack archive with the extraction folder for its members; null
  // when it cannot be opened. Without it no archive can be used.
  TOptionalService<std::unique_ptr<ILangPackFiles>(const std::filesystem::path& archive,
                                                   const std::filesystem::path& extractionFolder)>
      openArchive;
  // Makes a new private temporary folder; nullopt on failure.
  TOptionalService<std::optional<std::filesystem::path>()> makeTempFolder;
  // Deletes a folder with all its content (at unload). Empty: it stays.
  TOptionalService<void(const std::filesystem::path&)> deleteFolderTree;
};

// Loads the language pack once during start-up, before any window, menu or
// command table is built, and replaces the texts it names. Any failure leaves
// the English texts. The caller clears its "uilp" switch and fetch flag after
// the call, so that they do not ask for another download.
void LoadLangPack(const TLangPackOptions& options);

// The path of a file of the active pack, made available on disk; nullopt when
// there is no such file. The name uses backslashes ("Menus\Main.txt").
std::optional<std::filesystem::path> GetLangPackFile(std::string_view name);

// The active pack's name list of that name ("Commands" reads "Commands.txt");
// empty when there is no pack, no such file, or the file is discarded.
TLangPackNames ReadLangPackNameList(std::string_view listName);

// Hands every button picture of the pack ("Buttons\<command>.png", in name
// order) to the toolbar image code with its command number. Members whose
// name is not a number are skipped.
void ApplyLangPackButtons(
    const std::function<void(std::int32_t command, const std::filesystem::path& picture)>&
        copyButton);

// At exit: deletes the extraction folder, closes the pack and makes the
// English texts current again.
void UnloadLangPack();

// The language code in effect ("fr"); empty for English, in test mode or when
// no pack could be opened. The Options dialog may change it for the next start.
const std::string& CurrentInterfaceLanguage();
void SetCurrentInterfaceLanguage(std::string code);
// The pack's "Version.txt" as a number; 0 when absent or not a number.
std::int32_t LangPackVersion();
bool IsFrenchInterface();
// True when the pack files are read from the test folder ("Lang/Test").
bool IsLangPackTestMode();

}  // namespace qm
