// "Save as Web page": the document written as an HTML page with its pictures
// in a folder beside it, under a name the user chooses.
#pragma once

namespace qm {

class TDoc;

// Asks for the page's name (the document's name with ".htm" proposed, in
// the web pages' remembered folder) and writes the page; the document keeps
// its own name, format and saved state.
void SaveAsWebPageCommand(TDoc& document);

}  // namespace qm
