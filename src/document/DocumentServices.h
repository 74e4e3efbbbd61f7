// What the document model needs of the application around it (the shell,
// the options, the open-document list), as hooks the program's start
// installs. Every hook is optional: its comment says what happens when it
// is left empty, and its caller writes that fallback where it calls.
// Whoever must follow a document's changes (the menus and bars refreshed
// after a command) watches it (document/DocWatcher.h). The window of its
// view comes from the window factory (document/DocWindow.h), its messages
// from the user-interface service.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "core/OptionalService.h"

namespace qm {

class TDoc;
class IDocWindow;

struct TDocumentServices {
  // True when a document with this file is open in the program. Empty: none is.
  TOptionalService<bool(const std::u16string& path)> isDocumentOpen;
  // The active document of the program. Empty: none.
  TOptionalService<TDoc*()> activeDocument;
  // The user's documents folder (with a trailing "/"). Empty: the current folder.
  TOptionalService<std::u16string()> documentsFolder;
  // The templates folder (with a trailing "/"). Empty: no document is a template.
  TOptionalService<std::u16string()> templatesFolder;
  // The option "Allow editing read-only documents". Empty: off.
  TOptionalService<bool()> allowEditingReadOnly;
  // The author name of the general options. Empty: no name.
  TOptionalService<std::u16string()> authorName;
  // The encoding of new plain-text documents and the save option kept with
  // it, from the load and save options. Empty (or a negative encoding): UTF-8
  // with a byte-order mark and option 0.
  TOptionalService<std::pair<std::int32_t, std::uint8_t>()> newTextEncoding;
};

const TDocumentServices& DocumentServices();
void SetDocumentServices(TDocumentServices services);

}  // namespace qm
