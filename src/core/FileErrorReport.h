// The one message for a file or folder that cannot be created, written or
// moved: what failed, the name, and the system's reason. Callers that create
// or write a file repeat the attempt while the answer is Retry.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/UserInterface.h"

namespace qm {

enum class TFileErrorKind : int {
  kCreateFile = 0,    // Retry, Cancel
  kCreateFolder = 1,  // OK
  kWriteFile = 2,     // Retry, Cancel
  kMoveFile = 3,      // OK
};

// The text of the message: the kind's sentence with the name, then the
// system's reason for the error number (none for 0) after a blank line.
std::string FileErrorText(std::u16string_view name, TFileErrorKind kind, int errorNumber);
std::uint32_t FileErrorButtons(TFileErrorKind kind);

// Shows the error through the user-interface service and returns the answer.
TMsgResult ReportFileError(std::u16string_view name, TFileErrorKind kind, int errorNumber = 0);

}  // namespace qm
