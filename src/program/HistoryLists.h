// The history lists as a whole: the recent-file and folder lists and the
// clipboard history, cut back to the user's "Histories" length.
#pragma once

namespace qm {

// Whether "Automatically remove obsolete files and folders from histories"
// is on: trimming a list then drops the files and folders that are gone.
bool RemoveObsoleteHistoryEntries();

// Trims the recent documents, the closed documents, the document folders,
// the inserted documents, the picture folders and the inserted pictures to
// the "Histories" length; then the clipboard history, cut to that length
// while "Clipboard History" keeps it, else emptied.
void TrimHistoryLists();

// The user came back to the program: with obsolete entries removed
// automatically, the history lists are trimmed, so that what was deleted
// meanwhile leaves the menus and dialogs.
void ProgramActivated();

}  // namespace qm
