// Program entry. The application shell (windows, documents, the message
// loop) is not built yet. Until it is, the program runs the start-up steps
// that exist (environment and command line, character classes, the settings
// file, the language pack), says what it found and that there is no window
// yet, and ends with the matching clean-up.
#include <sysexits.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "core/CharClasses.h"
#include "core/CommandLine.h"
#include "core/Environment.h"
#include "core/Errors.h"
#include "core/Files.h"
#include "core/LangPackArchive.h"
#include "core/Settings.h"
#include "core/ShellHelpers.h"
#include "core/TextLocalization.h"
#include "core/Unicode.h"
#include "document/DocWindow.h"
#include "program/ConsoleUserInterface.h"
#include "program/ProgramServices.h"

namespace {

using namespace qm;

// The settings file this start reads: none with "-dls", the file named by
// "-sfn", else "Quilmere.ini" in the user data folder.
std::u16string SettingsFileOfThisStart() {
  if (CommandLine().Has(kSwitchDontLoadSettings)) return {};
  std::u16string named = GetSwitchValue(kSwitchSettingsFile, "");
  if (!named.empty()) return named;
  return DataFilePath(u"Quilmere.ini");
}

void OpenSettingsStore(const std::u16string& fileName) {
  if (fileName.empty() || !std::filesystem::is_regular_file(Utf16ToUtf8(fileName))) return;
  SetCurrentSettings(std::make_unique<TIniFile>(fileName, false));
}

void LoadInterfaceLanguage() {
  TSettingsStorage& settings = CurrentSettings();
  settings.OpenSection("General");
  TLangPackOptions options;
  options.interfaceLanguage = settings.ReadString("UI_Lang", "");
  if (CommandLine().Has(kSwitchInterfaceLanguage)) {
    options.uilpSwitch = Utf16ToUtf8(GetSwitchValue(kSwitchInterfaceLanguage, ""));
  }
  options.langFolder = std::filesystem::path(Utf16ToUtf8(DataFilePath(u"Lang")));
  options.downloadPack = DownloadLangPack;
  options.openArchive = OpenZipLangPack;
  options.makeTempFolder = []() -> std::optional<std::filesystem::path> {
    const std::u16string folder = MakeTempFolder();
    if (folder.empty()) return std::nullopt;
    return std::filesystem::path(Utf16ToUtf8(folder));
  };
  options.deleteFolderTree = [](const std::filesystem::path& folder) {
    DeleteFolderTree(Utf8ToUtf16(folder.string()), false);
  };
  LoadLangPack(options);
  ClearSwitch(kSwitchInterfaceLanguage);
}

void Report(const std::u16string& settingsFile) {
  const std::string language = CurrentInterfaceLanguage();
  std::printf("%s\n", UiText(kTxtProgramName).c_str());
  std::printf("  program folder:     %s%s\n", Utf16ToUtf8(ProgramFolder()).c_str(),
              IsPortable() ? " (portable)" : "");
  std::printf("  user data folder:   %s\n", Utf16ToUtf8(GetProgramFolder(kUserDataFolder)).c_str());
  const std::string settingsPath = Utf16ToUtf8(settingsFile);
  std::printf("  settings file:      %s%s\n",
              settingsFile.empty() ? "none (-dls)" : settingsPath.c_str(),
              settingsFile.empty() || std::filesystem::is_regular_file(settingsPath)
                  ? ""
                  : " (not there: defaults)");
  std::printf("  interface language: %s\n", language.empty() ? "English" : language.c_str());
  std::printf("  documents named:    %zu\n", CommandLine().files.size());
  std::puts(
      "The start-up steps above are built and tested (make test); the application\n"
      "window is not built yet, so there is nothing to show and the program ends.");
}

// The program's services. Until the windowed user interface and document
// windows exist, messages go to the standard error and documents get
// windows of no size.
void InstallServices() {
  TProgramServices services;
  services.userInterface = std::make_unique<TConsoleUserInterface>("quilmere");
  services.windowFactory = MakeNoWindowFactory();
  InstallProgramServices(std::move(services));
}

}  // namespace

int main(int argc, char** argv) {
  try {
    InstallServices();
  } catch (const EInternalError& error) {
    std::fprintf(stderr, "quilmere: internal error: %s\n", error.what());
    return EX_SOFTWARE;
  }
  InitEnvironment(argc, argv, {});
  InitCharClasses();
  const std::u16string settingsFile = SettingsFileOfThisStart();
  OpenSettingsStore(settingsFile);
  LoadInterfaceLanguage();
  Report(settingsFile);
  UnloadLangPack();
  SetCurrentSettings(nullptr);
  return 0;
}
