// What the program keeps beside an open document about its files: the write
// lock held on the document's own file and on its safe copy (so that other
// programs, and a second instance, see them in use), and the marks of how
// the document came to be open (restored from a safe copy, opened as a copy
// of a file in use, read-only by the user's request).
#pragma once

#include <string>
#include <vector>

#include "document/DocExtras.h"
#include "formats/html/HtmlWriter.h"

namespace qm {

class TDoc;

// An fcntl write lock on a whole file, held through a descriptor of our own.
// A file replaced by an atomic save is a new file: take the lock again.
class TFileLock {
 public:
  TFileLock() = default;
  ~TFileLock() { Release(); }
  TFileLock(const TFileLock&) = delete;
  TFileLock& operator=(const TFileLock&) = delete;

  // Locks the file (releasing any earlier lock); false when the file cannot
  // be opened for writing or another holder has it locked.
  bool Take(const std::u16string& path);
  void Release();
  bool Held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// True when another open file (of this or another process) holds a lock on
// the file, so that it is being kept by a document somewhere.
bool IsFileInUse(const std::u16string& path);
// True when the path names an existing item (symbolic links followed).
bool FileExists(const std::u16string& path);

struct TDocFileState final : TDocAttachment {
  TFileLock own;
  TFileLock safeCopy;
  bool restored = false;      // restored from a safe copy, not yet saved
  bool openedAsCopy = false;  // the file was in use when it was opened
  bool userReadOnly = false;  // read-only by the user's request
  bool propertiesOffered = false;  // saving has offered the properties once
  // The title, keywords and author its web pages carry; an empty title:
  // none chosen yet, the document's properties stand in.
  TWebPageInfo webPage;
};

// The state of the document, made on first use; it goes with the document.
TDocFileState& FileStateOf(const TDoc& document);
// Drops the state (and its locks) before the document goes.
void ForgetFileState(const TDoc& document);

// The documents whose file Close and Delete may take, sorted by path: a
// saved document with an existing file that is neither read-only, nor a
// copy of a file in use, nor restored from a safe copy, nor the Daderu Vavi.
std::vector<TDoc*> DeletableDocuments(const std::vector<TDoc*>& documents);

// Locks the document's own file again (after a save replaced it).
void RelockDocumentFile(TDoc& document);
// Closes and deletes the document's safe copy, if it has one.
void DeleteSafeCopy(TDoc& document);

}  // namespace qm
