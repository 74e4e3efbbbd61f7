// The handler of the File-menu commands (the range from 100): new documents,
// opening, closing, saving, Save All, the backups folder, read-only and the
// end of the program, over the document dispatcher and the save routines;
// the Tools commands of the range are ToolsCommands'.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace qm {

class ICommandContext;

// Runs one command of the range; numbers it does not know do nothing.
void ExecuteFileCommand(std::int32_t command);
// Installs ExecuteFileCommand as the range's handler of the command manager.
void InstallFileCommands();
// The command context over the dispatcher: the active document and the
// open documents, the tools whose windows are installed, and the answers
// the enabled rules read of the target (spelling, cells, lists, pictures).
std::unique_ptr<ICommandContext> MakeDispatcherCommandContext();
// The Open Document dialog's filter: each document format, all of them, all files.
std::string OpenDocumentFilter();

}  // namespace qm
