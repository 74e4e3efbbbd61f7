// Messages on the standard error and scripted answers for tools.
#include "program/ConsoleUserInterface.h"

#include <cstdio>

namespace qm {

TMsgResult TConsoleUserInterface::MessageBox(const std::string& text, TMsgKind,
                                             std::uint32_t buttons, std::uint32_t) {
  std::string line = text;
  for (char& c : line) {
    // A carriage return would send a terminal back to the start of the line, over the tool's name;
    // line feeds pass through unchanged.
    if (c == '\r') c = ' ';
  }
  std::fprintf(stderr, "%s: %s\n", toolName_.c_str(), line.c_str());
  return EscapeResult(buttons);
}

bool TConsoleUserInterface::PromptPassword(const std::u16string&, int attempt,
                                           TSecretBytes& password) {
  // Attempts count from 0, so a refused password ends the asking.
  if (attempt > 0 || password_.empty()) return false;
  password = password_.Clone();
  return true;
}

}  // namespace qm
