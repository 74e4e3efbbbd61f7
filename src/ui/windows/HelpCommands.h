// The Help commands: the help contents and topics, the web pages of the
// program, the update check and the About window.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/OptionalService.h"
#include "ui/commands/CommandContext.h"

namespace qm {

// The help shows its contents for this topic.
inline constexpr std::int32_t kHelpContentsTopic = 0;

// What the shell provides; a command whose service is empty is disabled.
struct THelpServices {
  // Looks for a newer version now.
  TOptionalService<void()> checkForUpdates;
  // Shows the About window modally.
  TOptionalService<void()> showAbout;
};
const THelpServices& HelpServices();
void SetHelpServices(THelpServices services);

// The web pages the commands open: the technical-support page and the pages
// of 101120 on, by command number. An empty address opens nothing.
inline constexpr std::int32_t kFirstWebPageCommand = 101120;
inline constexpr std::size_t kWebPageCount = 81;
struct TWebAddresses {
  std::u16string support;
  std::array<std::u16string, kWebPageCount> pages{};
};
TWebAddresses& WebAddresses();

// Opens the help page of the topic; kHelpContentsTopic opens the start page.
void ShowHelpOf(std::int32_t topic);
void ExecuteHelpCommand(std::int32_t command);
void InstallHelpCommands();
bool HelpToolInstalled(TProgramTool tool);

}  // namespace qm
