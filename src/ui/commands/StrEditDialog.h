// The one-line text editor the commands ask new names through (bookmarks,
// clips). The window installs it; a command that needs it and finds none is
// disabled with the editor named as the reason.
#pragma once

#include <functional>
#include <string>

namespace qm {

using TStrEditCheck = std::function<bool(const std::u16string&)>;
// Caption, the value (in: proposed, out: typed), the most characters it
// takes (0: no limit) and the check OK must pass. True on OK.
using TStrEditDialog = std::function<bool(const std::string& caption, std::u16string& value,
                                          int maxLength, const TStrEditCheck& check)>;
void SetStrEditDialog(TStrEditDialog dialog);
bool StrEditDialogInstalled();
// Asks through the installed editor; throws when none is installed.
bool ExecStrEditDialog(const std::string& caption, std::u16string& value, int maxLength,
                       const TStrEditCheck& check);

}  // namespace qm
