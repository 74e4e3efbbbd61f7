// Temporary copies, archives and mail of documents.
#include "program/SendFiles.h"

#include <unistd.h>

#include "core/Files.h"
#include "core/ShellHelpers.h"
#include "core/TextLocalization.h"
#include "core/text/Unicode.h"
#include "core/UserInterface.h"
#include "core/containers/ZipWriter.h"
#include "document/Document.h"
#include "formats/Dispatch.h"
#include "platform/base/Process.h"
#include "program/DocFiles.h"
#include "program/SaveCommands.h"
#include "resources/UiTexts.h"

namespace qm {

// Turns open documents into files that another program can take, and packs them into an archive or
// hands files to the mail program. A document whose file on disk is current goes by its own path;
// for the others SaveCopyToFile writes a copy into a new temporary folder. A copy is listed before
// it is written, so DeleteTempCopies also reaches one whose save failed. ZipDocuments deletes its
// copies itself; another caller of PrepareFilesForSending has to do so, even after false.
bool PrepareFilesForSending(const std::vector<TDoc*>& documents, std::vector<TFileToSend>& files) {
  for (TDoc* document : documents) {
    const TDocFileState& state = FileStateOf(*document);
    const bool current = !document->Modified && !document->Flag(kFlagNeverSaved) &&
                         !state.openedAsCopy && !state.restored && FileExists(document->FileName);
    if (current) {
      files.push_back({document->FileName, false});
      continue;
    }
    // A folder of its own keeps the document's own file name for the copy.
    const std::u16string folder = MakeTempFolder();
    if (folder.empty()) return false;
    const std::u16string copy = folder + FileNamePart(document->FileName);
    files.push_back({copy, true});
    const std::uint8_t format = document->Format;
    // SaveCopyToFile writes in the document's own format, so plain text and unwritable formats
    // become RTF for this one call. The format is put back before the result is tested, so a
    // failed save leaves it unchanged too.
    if (format == kFormatTXT || !CanWriteFormat(format)) document->Format = kFormatRTF;
    const TSaveResult result = SaveCopyToFile(*document, copy);
    document->Format = format;
    if (result != kSaved) return false;
  }
  return true;
}

void DeleteTempCopies(const std::vector<TFileToSend>& files) {
  for (auto it = files.rbegin(); it != files.rend(); ++it) {
    if (it->temporaryCopy) ::unlink(Utf16ToUtf8(it->path).c_str());
  }
}

bool ZipDocuments(const std::vector<TDoc*>& documents, const std::u16string& archive) {
  TZipFile zip;
  if (!zip.Open(archive)) return false;
  std::vector<TFileToSend> files;
  bool ok = PrepareFilesForSending(documents, files);
  // The list started empty and gained one entry per document in order, so files[i] belongs to
  // documents[i]. After a failed preparation it may be shorter, but then ok is false and the loop
  // does not run.
  for (std::size_t i = 0; ok && i < files.size(); ++i)
    ok = zip.AddFile(files[i].path, FileNamePart(documents[i]->FileName));
  DeleteTempCopies(files);
  // The archive replaces its file only when finished: a failure leaves no
  // partial archive.
  return ok && zip.Finish();
}

std::u16string ZipNameOf(const std::vector<TDoc*>& documents) {
  if (documents.size() == 1) {
    const std::u16string name = FileNamePart(documents.front()->FileName);
    // Only the last dot counts: "report.v2.rtf" gives "report.v2.zip", and "notes" gives
    // "notes.zip".
    const std::size_t dot = name.rfind(u'.');
    return (dot == std::u16string::npos ? name : name.substr(0, dot)) + u".zip";
  }
  return Utf8ToUtf16(FormatUiText(kTxtZipNameFilesN, static_cast<int>(documents.size())));
}

bool MailFiles(const std::vector<std::u16string>& files) {
  std::vector<std::string> arguments;
  for (const std::u16string& file : files) {
    arguments.push_back("--attach");
    arguments.push_back(Utf16ToUtf8(file));
  }
  const pid_t child = platform::StartProgram("/usr/bin/xdg-email", arguments);
  // A positive process id means only that the program was started; its outcome is not awaited.
  if (child > 0) return true;
  UserInterface().MessageBox(UiText(kTxtErrorLaunchingMailClient), TMsgKind::kInformation, kBtnOK);
  return false;
}

}  // namespace qm
