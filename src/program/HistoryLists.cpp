/*
 * Cuts the program's file, folder and clipboard histories to size, either on request or when the
 * user comes back to the program with automatic removal on. Options are read from the
 * configuration manager on each call, so a changed setting counts from the next trim.
 */
#include "program/HistoryLists.h"

#include <cstdint>

#include "core/FileList.h"
#include "core/settings/ConfigMan.h"
#include "editing/ClipboardManager.h"

namespace qm {
namespace {

// Bit 8 of the General default-off flags; bit 11 of the Edit flags.
constexpr std::uint32_t kDOffRemoveObsoleteHistory = 1u << 8;
constexpr std::uint32_t kEditClipboardHistory = 1u << 11;

}  // namespace

bool RemoveObsoleteHistoryEntries() {
  const auto flags = static_cast<std::uint32_t>(GetConfigMan().Options().general.flagsDefaultOff);
  return (flags & kDOffRemoveObsoleteHistory) != 0;
}

void TrimHistoryLists() {
  TConfigMan& config = GetConfigMan();
  for (TFileList* list :
       {&config.RecentDocuments(), &config.ClosedDocuments(), &config.DocumentFolders(),
        &config.InsertedDocuments(), &config.PictureFolders(), &config.InsertedPictures()}) {
    list->Trim(-1);
  }
  const TGlobalDynamicOptions& options = config.Options();
  const bool keepClipboard =
      (static_cast<std::uint32_t>(options.editing.flags) & kEditClipboardHistory) != 0;
  // With bit 11 clear the length passed is 0; with it set and a history length of 10, it is 10.
  ClipboardManager().TrimHistory(keepClipboard ? options.general.historyLength : 0);
}

void ProgramActivated() {
  if (RemoveObsoleteHistoryEntries()) TrimHistoryLists();
}

}  // namespace qm
