// The valued file commands.
#include "ui/windows/ValuedFileCommands.h"

#include <algorithm>

#include "core/ProgramState.h"
#include "core/ShellHelpers.h"
#include "core/TextLocalization.h"
#include "core/UserInterface.h"
#include "core/settings/Settings.h"
#include "core/text/Unicode.h"
#include "resources/UiTexts.h"
#include "ui/commands/CommandContext.h"

namespace qm {

namespace {

enum : std::int32_t {
  kCmdAddFavourite = 200600,
  kCmdOpenAddress = 202500,
};

std::u16string FolderOfFile(const std::u16string& file) {
  const std::size_t slash = file.rfind(u'/');
  return slash == std::u16string::npos ? std::u16string() : file.substr(0, slash);
}

std::u16string NameOfFile(const std::u16string& file) {
  const std::size_t slash = file.rfind(u'/');
  return slash == std::u16string::npos ? file : file.substr(slash + 1);
}

// The stored subfolder may come from a Windows settings file.
std::u16string PortableSubfolder(std::u16string subfolder) {
  std::replace(subfolder.begin(), subfolder.end(), u'\\', u'/');
  while (!subfolder.empty() && subfolder.front() == u'/') subfolder.erase(0, 1);
  while (!subfolder.empty() && subfolder.back() == u'/') subfolder.pop_back();
  return subfolder;
}

}  // namespace

std::u16string FavouritesFolder() { return DataFilePath(u"Favorites"); }

namespace {

struct TFavouritesState {
  bool changed = true;
};

}  // namespace

bool& FavouritesChangedMark() { return ProgramState().Part<TFavouritesState>().changed; }

// The link holds the file's portable form as its arguments, so that a
// favourite inside the user data folder follows the folder when it moves.
bool AddFavourite(const std::u16string& file, const std::u16string& subfolder) {
  const std::u16string relative = PortableSubfolder(subfolder);
  const std::u16string folder = FavouritesFolder() + (relative.empty() ? u"" : u"/" + relative);
  if (!ForceFolders(folder)) return false;
  const std::u16string link =
      folder + u"/" + NameOfFile(file) + std::u16string(kShellLinkExtension);
  // No comment: the link's name already is the file's name.
  if (!CreateShellLink(link, file, MakePortablePath(file), u"", FolderOfFile(file)))
    return false;
  FavouritesChangedMark() = true;
  return true;
}

void ExecuteValuedFileCommand(std::int32_t command, const TCommandValue& value) {
  switch (command) {
    case kCmdAddFavourite:
      if (value.text.empty()) break;
      if (!AddFavourite(value.text, value.folder)) {
        UserInterface().MessageBox(
            FormatUiText(kTxtCannotCreateFile, Utf16ToUtf8(FavouritesFolder())), TMsgKind::kError,
            kBtnOK);
      }
      break;
    case kCmdOpenAddress:
      if (!value.text.empty()) OpenHyperlink(value.text);
      break;
    default:
      break;
  }
  CommandContext().RequestUiUpdate();
}

void InstallValuedFileCommands() {
  GetCommandManager().SetValuedHandler(TCommandRange::kValuedFiles, ExecuteValuedFileCommand);
}

}  // namespace qm
