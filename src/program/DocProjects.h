// Document projects: a named list of documents that open and close together,
// kept in a small text file (".qdpr"), and the one current project.
//
// The file is text, one document per line, lines separated by CR LF with
// none after the last: "*" in front marks the active document, "!r" at the
// end a document the user made read-only, and the path stands in portable
// form ("%" for the user data folder); a bare file name lies in the
// project's own folder. The text is UTF-8 with the byte-order mark exactly
// when it holds a character beyond ASCII; a file without the mark is read
// as the settings file is. Any byte below 32 other than CR and LF means the
// file is no project.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

class TDoc;
class TDocDispatcher;
struct TLoadSaveOptions;

inline constexpr std::u16string_view kProjectExtension = u".qdpr";
// Only this many lines of a project file are opened.
inline constexpr std::size_t kMaxProjectLines = 100;

// True for the extension ".qdpr" in any letter case.
bool IsProjectFileName(std::u16string_view fileName);

// One document of a project.
struct TProjectEntry {
  std::u16string path;
  bool readOnly = false;  // read-only at the user's request
  bool active = false;    // the document to bring to the front
};

// The entries of a project file's bytes with their paths as stored (not
// expanded); none when a control byte shows the file is no project. Only
// the first kMaxProjectLines lines count; lines without a path are left out.
std::optional<std::vector<TProjectEntry>> ParseProjectText(std::string_view bytes);

// The file bytes of the entries, each path written in portable form.
std::string ProjectText(const std::vector<TProjectEntry>& entries);

// The path with its mount point replaced by the mount point of the project
// file: where the document lies when its folder tree was moved to another
// drive together with the project.
std::u16string RelocateToProjectDrive(std::u16string_view path, std::u16string_view projectFile);

// What resolving the paths asks of the file system; tests give their own.
struct TProjectFileSystem {
  std::function<bool(const std::u16string& path)> exists;
  // The mount point of a path ("/" or a folder without a trailing "/").
  std::function<std::u16string(std::u16string_view path)> driveOf;
};
TProjectFileSystem SystemProjectFileSystem();

// The stored paths made full: portable forms expanded, a bare file name put
// in the project's folder. When some file is missing but every one exists
// on the project file's drive, the project was moved there with its
// documents, and every path is relocated.
std::vector<TProjectEntry> ResolveProjectEntries(std::vector<TProjectEntry> entries,
                                                 std::u16string_view projectFile,
                                                 const TProjectFileSystem& files);

// Replaces the file with the bytes unless it holds them already (an
// unchanged project keeps its modification time). The old file stays whole
// when the write fails; the file-error box offers Retry. False when the
// user cancelled.
bool WriteProjectFile(const std::u16string& fileName, std::string_view bytes);

// The documents a project lists of those given, in order: not new ones, not
// the Daderu Vavi, not a restored safe copy whose file is gone.
std::vector<TProjectEntry> ProjectEntriesOf(const std::vector<TDoc*>& documents,
                                            const TDoc* active);

class TDocProject {
 public:
  explicit TDocProject(std::u16string fileName = {}) : path(std::move(fileName)) {}

  // Reads the whole file into `text`; the error boxes "Cannot open file"
  // and "Error reading file" name it on failure. On success the project
  // takes the file's name.
  bool Load(const std::u16string& fileName, std::string& text);
  // Writes the open documents into the file when its text changed.
  bool Save(const std::u16string& fileName) const;

  std::u16string path;
};

// The project open now; none most of the time.
TDocProject* CurrentProject();
void SetCurrentProject(std::unique_ptr<TDocProject> project);
// The project file's name without folder and extension.
std::u16string ProjectDisplayName(const TDocProject& project);

// Opens the project file: the open documents are asked to close (a refusal
// stops here, nothing closed), the current project is saved and replaced,
// the open documents close and the project's documents open. Nothing
// happens for the current project's own file or a file that is no project.
bool OpenProject(TDocDispatcher& dispatcher, const std::u16string& fileName);

// Reopening at the next start (load/save flag 0x40): the open project's
// file in portable form when a project is open with documents, else the
// documents a project would list (joined by ";", "!r" for read-only ones),
// and the active document unless it was never saved. With reopening off
// nothing of this run is kept.
inline constexpr std::int32_t kReloadDocumentsAtStartup = 0x40;
void StoreDocumentsToReload(const TDocDispatcher& dispatcher, TLoadSaveOptions& options);

}  // namespace qm
