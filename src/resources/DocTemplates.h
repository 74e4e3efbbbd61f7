// The built-in document templates: RTF text the program writes into the
// templates folder when a template file is missing, and falls back on when
// a template cannot be read.
#pragma once

#include <string_view>

namespace qm {

// The template of that resource name ("NORMAL", "PLAIN", the Index dialog's
// sample "INDEXPREVIEW" and the envelope address fonts "ENVADDRFNT"); empty
// for others.
std::string_view DocTemplateResource(std::string_view name);

}  // namespace qm
