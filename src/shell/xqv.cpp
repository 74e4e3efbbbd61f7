// Program entry. The application shell (windows, documents, the message
// loop) is not built yet. Until it is, the program runs the start-up steps
// that exist (environment and command line, the item file and a requested
// move of the user data folder, character classes, the settings file and
// every option, the language pack), says what it found and that there is no
// window yet, and ends as the program does: the settings are written back
// with a backup copy of the previous file.
#include <sysexits.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "core/CharClasses.h"
#include "core/CommandLine.h"
#include "core/ConfigMan.h"
#include "core/Environment.h"
#include "core/Errors.h"
#include "core/Files.h"
#include "core/LangPackArchive.h"
#include "core/Settings.h"
#include "core/SettingsFile.h"
#include "core/ShellHelpers.h"
#include "core/TextLocalization.h"
#include "core/Unicode.h"
#include "document/DocWindow.h"
#include "platform/gui/QtScreens.h"
#include "program/ConsoleUserInterface.h"
#include "program/ProgramServices.h"

namespace {

using namespace qm;

void LoadInterfaceLanguage() {
  TLangPackOptions options;
  options.interfaceLanguage = GetConfigMan().Options().general.interfaceLanguage;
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

void Report() {
  const std::u16string settingsFile =
      CommandLine().Has(kSwitchDontLoadSettings) ? std::u16string() : SettingsFilePath();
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
  AddOptionHooks(services);
  InstallProgramServices(std::move(services));
  GetConfigMan().SetServices({.screen = platform::QtScreenInfo, .localeIsMetric = {}});
}

}  // namespace

int main(int argc, char** argv) {
  try {
    InstallServices();
  } catch (const EInternalError& error) {
    std::fprintf(stderr, "quilmere: internal error: %s\n", error.what());
    return EX_SOFTWARE;
  }
  InitEnvironment(argc, argv, {.loadSysData = LoadSysData, .systemMetrics = {}});
  InitCharClasses();
  // Until the single-instance channel exists, this instance counts itself only.
  if (!IsPortable()) ChangeUserFolder({});
  OpenSettings();
  LoadInterfaceLanguage();
  GetConfigMan().Load();
  ApplyLoadedSettings();
  Report();
  const bool saved = SaveSettingsToFile(true);
  UnloadLangPack();
  SetCurrentSettings(nullptr);
  return saved ? 0 : EX_CANTCREAT;
}
