// Dialog templates that a language pack translates: the text form of a
// template ("Dialogs\_<name>.txt") and the lookup that prefers the pack's
// template to the built-in one.
#pragma once

#include <optional>
#include <string_view>

#include "resources/DialogTemplates.h"

namespace qm {

// Reads a template file. Lines are trimmed; empty lines and lines that begin
// with ";" are skipped, and at least three lines must remain. Each line is
// split at the commas outside double quotes, each field trimmed; the first
// field must be quoted, and its quotes are dropped. The first line holds
// "caption", width, height (both nonzero); each further line a control:
// "text", x, y, width, height, style, extended style, id, class. Numbers are
// decimal or hexadecimal after "$"; -1 counts as not a number. Positions and
// sizes must fit 16 bits, ids 16 bits unsigned, and the class must be one of
// the predefined ones. Anything else rejects the whole file (nullopt).
std::optional<TDialogTemplate> ParseDialogTemplateText(std::string_view text);

// The template of the name: the active language pack's when it has a file
// for it that reads, else the built-in one; nullopt when neither exists.
std::optional<TDialogTemplate> LoadDialogTemplate(std::string_view name);

}  // namespace qm
