/*
 * Routes a command number to the hyperlink, table of contents, field menu and index handlers. The
 * index tools are asked first; a number whose tool is absent then raises an error, and one outside
 * the mark ranges is turned down. Only after that are the marks of the selection collected into
 * the document's lists, before the handlers are tried in turn until one accepts.
 */
#include "ui/commands/MarkCommands.h"

#include "document/Document.h"
#include "editing/CommandDispatcher.h"
#include "ui/commands/FieldMenuCommands.h"
#include "ui/commands/HyperlinkCommands.h"
#include "ui/commands/IndexCommands.h"
#include "ui/commands/ListStyleCommands.h"
#include "ui/commands/MarkSelection.h"
#include "ui/commands/TocCommands.h"

namespace qm {

namespace {

// The commands whose dialog, window or panel this version lacks: the
// enabled test keeps them from running.
const char* MissingToolOfCommand(std::int32_t command) {
  if ((command >= 3640 && command <= 3649) || (command >= 3669 && command <= 3679) ||
      command == 3682) {
    return "the find and replace window and the find panel";
  }
  switch (command) {
    case 4540:
    case 4541:
      return "the hyperlink dialog";
    case 4600:
    case 4601:
      return "the Table Of Contents dialog";
    case 4930:
      return "the field dialog";
    case 5295:
    case 5330:
      return "the Index dialog";
    case 5300:
    case 5301:
      return "the Mark Index Entry dialog";
    case 5305:
    case 5310:
    case 5320:
      return "the index panel";
    default:
      return nullptr;
  }
}

bool IsMarkCommand(std::int32_t command) {
  return (command >= 4545 && command <= 4565) || (command >= 4620 && command <= 4655) ||
         (command >= 4900 && command <= 4925) || command == 5303 ||
         (command >= 5315 && command <= 5316) || (command >= 5331 && command <= 5335);
}

}  // namespace

bool RunMarkCommand(TDoc& doc, std::int32_t command) {
  if (RunIndexToolCommand(doc, command)) return true;
  // CommandToolMissing does not return. The test follows RunIndexToolCommand, so a number accepted
  // there never reaches it.
  if (const char* tool = MissingToolOfCommand(command)) CommandToolMissing(command, tool);
  // Leaving here for foreign numbers keeps the document's mark lists as they were.
  if (!IsMarkCommand(command)) return false;
  CollectMarksOfSelection(doc);
  return RunHyperlinkCommand(doc, command) || RunTocCommand(doc, command) ||
         RunFieldMenuCommand(doc, command) || RunIndexCommand(doc, command);
}

void InstallMarkCommands() {
  // Starts from the services already installed and replaces one, so that the others survive the
  // call.
  TDispatcherServices services = DispatcherServices();
  // The table of contents a removal acts on is the first of the selection.
  services.currentTableOfContents = [](TDoc& doc) -> TField* {
    return doc.MarkedTocFields.empty() ? nullptr : doc.MarkedTocFields.front();
  };
  SetDispatcherServices(std::move(services));
}

}  // namespace qm
