// Messages for files that cannot be created, written or moved.
#include "core/FileErrorReport.h"

#include <array>
#include <string>
#include <system_error>

#include "core/TextLocalization.h"

namespace qm {
namespace {

struct TKindInfo {
  TUiText text;
  std::uint32_t buttons;
};

// Indexed by the value of TFileErrorKind, so the rows must keep the order of the enum: kWriteFile
// is 2 and takes the third row. A new kind needs its row at the matching place and a larger array
// size.
constexpr std::array<TKindInfo, 4> kKinds = {{
    {kTxtCannotCreateFile, kBtnRetry | kBtnCancel},
    {kTxtCannotCreateFolder, kBtnOK},
    {kTxtErrorWritingFile, kBtnRetry | kBtnCancel},
    {kTxtErrorMovingFile, kBtnOK},
}};

const TKindInfo& InfoOf(TFileErrorKind kind) { return kKinds[static_cast<std::size_t>(kind)]; }

}  // namespace

std::string FileErrorText(std::u16string_view name, TFileErrorKind kind, int errorNumber) {
  std::string text = FormatUiText(InfoOf(kind).text, name);
  // The number is looked up as a system error code, so callers pass the errno value of the failed
  // call.
  if (errorNumber != 0) text += "\r\r" + std::system_category().message(errorNumber);
  return text;
}

std::uint32_t FileErrorButtons(TFileErrorKind kind) { return InfoOf(kind).buttons; }

TMsgResult ReportFileError(std::u16string_view name, TFileErrorKind kind, int errorNumber) {
  return UserInterface().MessageBox(FileErrorText(name, kind, errorNumber), TMsgKind::kError,
                                    FileErrorButtons(kind));
}

}  // namespace qm
