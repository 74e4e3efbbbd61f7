// The Help commands.
#include "ui/windows/HelpCommands.h"

#include <algorithm>
#include <utility>

#include "core/HelpManager.h"
#include "core/ShellHelpers.h"
#include "ui/commands/CommandManager.h"
#include "ui/dialogs/Forms.h"
#include "ui/input/HotKeys.h"

namespace qm {

namespace {

// The support command, 100090, lies inside the topic range 100060 to 101000, so code that sorts
// commands by these numbers has to test it before the range.
enum : std::int32_t {
  kCmdHelpContents = 100000,
  kCmdFirstHelpTopic = 100060,
  kCmdTechnicalSupport = 100090,
  kCmdLastHelpTopic = 101000,
  kCmdCheckForUpdates = 101210,
  kCmdAbout = 101220,
};

constexpr std::int32_t kSoundAbout = 9000;

// The one services record of the program, built on first use. SetHelpServices replaces its
// contents in place, so a reference handed out by HelpServices sees the new services too.
THelpServices& HelpServicesOfProgram() {
  static THelpServices services;
  return services;
}

// Goes through the hot-key services, the same route InstallHelpCommands fills with ShowHelpOf;
// while no handler is set there, the request is dropped silently.
void ShowHelpTopic(std::int32_t topic) {
  if (const auto& show = HotKeyServices().showHelpTopic) show(topic);
}

void OpenWebAddress(const std::u16string& address) {
  if (!address.empty()) OpenHyperlink(address);
}

}  // namespace

const THelpServices& HelpServices() { return HelpServicesOfProgram(); }

void SetHelpServices(THelpServices services) { HelpServicesOfProgram() = std::move(services); }

TWebAddresses& WebAddresses() {
  static TWebAddresses addresses;
  return addresses;
}

// Picks the action by command number, with the single support command tested ahead of the topic
// range that contains it. A number that matches no branch does nothing.
void ExecuteHelpCommand(std::int32_t command) {
  const THelpServices& services = HelpServicesOfProgram();
  const TWebAddresses& addresses = WebAddresses();
  if (command == kCmdHelpContents) {
    ShowHelpTopic(kHelpContentsTopic);
  } else if (command == kCmdTechnicalSupport) {
    OpenWebAddress(addresses.support);
  } else if (command >= kCmdFirstHelpTopic && command <= kCmdLastHelpTopic) {
    // A topic command's number is itself the topic number, so no table translates between them.
    ShowHelpTopic(command);
  } else if (command >= kFirstWebPageCommand &&
             command < kFirstWebPageCommand + static_cast<std::int32_t>(kWebPageCount)) {
    // The page index is the distance from the first web command: 101125 opens pages[5]. With 81
    // pages the last command accepted is 101200, which stays below the update check at 101210.
    OpenWebAddress(addresses.pages[static_cast<std::size_t>(command - kFirstWebPageCommand)]);
  } else if (command == kCmdCheckForUpdates) {
    services.checkForUpdates.Call();
  } else if (command == kCmdAbout) {
    CommandContext().PlaySoundEvent(kSoundAbout);
    services.showAbout.Call();
  }
}

void ShowHelpOf(std::int32_t topic) {
  if (topic == kHelpContentsTopic) {
    GetHelpManager().ShowContents();
  } else {
    GetHelpManager().ShowTopic(topic);
  }
}

void InstallHelpCommands() {
  GetCommandManager().SetHandler(TCommandRange::kHelp, ExecuteHelpCommand);
  // F1 in a dialog and in the main window, and the Help menu, open the
  // topic's page through the one help manager.
  SetHelpTopicHandler([](std::uint32_t topic) { ShowHelpOf(static_cast<std::int32_t>(topic)); });
  // Works on a copy of the current hot-key services and stores it back, so that only showHelpTopic
  // changes and the handlers others have set survive.
  THotKeyServices keys = HotKeyServices();
  keys.showHelpTopic = ShowHelpOf;
  SetHotKeyServices(std::move(keys));
}

// Tells whether a tool has something behind it: a handler, a service, or for the web addresses at
// least one non-empty address, be it the support page or one of the 81 pages. Tools that don't
// belong to the help give false.
bool HelpToolInstalled(TProgramTool tool) {
  const THelpServices& services = HelpServicesOfProgram();
  switch (tool) {
    case TProgramTool::kHelp:
      return static_cast<bool>(HotKeyServices().showHelpTopic);
    case TProgramTool::kWebAddresses: {
      const TWebAddresses& addresses = WebAddresses();
      return !addresses.support.empty() ||
             std::any_of(addresses.pages.begin(), addresses.pages.end(),
                         [](const std::u16string& page) { return !page.empty(); });
    }
    case TProgramTool::kUpdateCheck:
      return services.checkForUpdates.Present();
    case TProgramTool::kAboutWindow:
      return services.showAbout.Present();
    default:
      return false;
  }
}

}  // namespace qm
