// Documents handed on as files: a temporary copy of each document whose
// file on disk is not its current state, the ZIP archive of several
// documents, and the hand-over to the desktop's mail program.
#pragma once

#include <string>
#include <vector>

namespace qm {

class TDoc;

struct TFileToSend {
  std::u16string path;
  bool temporaryCopy = false;  // made for the sending; deleted afterwards
};

// The file of each document, written to a temporary copy where the file is
// not the document's current state (modified, never saved, a copy of a file
// in use). False when a copy could not be written; the list then holds the
// copies made so far.
bool PrepareFilesForSending(const std::vector<TDoc*>& documents, std::vector<TFileToSend>& files);
void DeleteTempCopies(const std::vector<TFileToSend>& files);
// Writes the documents into a new archive, each under its own file name;
// nothing is left behind on failure.
bool ZipDocuments(const std::vector<TDoc*>& documents, const std::u16string& archive);
// "<name>.zip" for one document, "%d_files.zip" for several.
std::u16string ZipNameOf(const std::vector<TDoc*>& documents);
// Hands the files to the mail program (xdg-email) as attachments; false
// with "Error launching mail client." when it cannot be started.
bool MailFiles(const std::vector<std::u16string>& files);

}  // namespace qm
