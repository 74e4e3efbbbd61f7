// The windowed side of opening, saving and closing documents: the save
// dialog, the password dialogs, the document windows in the frame and the
// options that the dispatcher, the saves and the backups read, installed
// together at start; the periodic safe copies; files dropped on a window.
#pragma once

#include <QMimeData>
#include <QObject>

#include <string>
#include <vector>

namespace qm {

class TDoc;
struct TSaveDialogRequest;
struct TMainWindowServices;

// The save dialog over the writable formats; false when cancelled.
bool ChooseSaveName(TDoc& document, TSaveDialogRequest& request);

// Puts the file on top of the recent-documents list.
void AddRecentDocument(const std::u16string& path);
// A picture file opened as a document: a new document of the default format
// holding the picture; false, with no document left, when it cannot be read.
bool OpenPictureAsDocument(const std::u16string& path);

// Fills the dispatcher's, the saves' and the document windows' hooks and
// the document services' folders.
void InstallDocumentFileServices();

// The emergency copy of a damaged document: written in the format its name
// asks for, and, when the first place fails, another place chosen in the
// save dialog, which starts in the user's documents folder.
void AddDamagedDocumentServices(TMainWindowServices& services);

// Some open document has changes its safe copy lacks.
bool DocumentsNeedSafeCopies();
// Writes the safe copies that are due ("AutoSave" minutes after the last
// pass) while the user pauses.
void WriteDueSafeCopies(bool pausing);

// The local files of a drop, in their order, with symbolic links resolved.
std::vector<std::u16string> DroppedFiles(const QMimeData& data);

// Opens the files through the dispatcher, stopping at the first the limit
// refuses; true when one opened.
bool OpenDroppedFileList(const std::vector<std::u16string>& files);
// The same once control is back in the event loop: a paste or a drop that
// reads a file list runs inside a command on its document, which opening a
// file may close (an untouched new document gives way to it). True when
// there is a file to open and room for it.
bool OpenDroppedFilesLater(const std::vector<std::u16string>& files);

// Opens the files dropped on the watched widget through the dispatcher,
// stopping at the first the limit refuses.
class TFileDropTarget final : public QObject {
 public:
  explicit TFileDropTarget(QWidget& watched);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace qm
