/*
 * Registers the program with an XDG desktop by writing two generated files, or deletes them again.
 * One table of extensions feeds both generators: the desktop entry lists the MIME types of every
 * row, while the MIME package describes just the rows that carry a type of the program's own.
 * RegisterFileTypes places both files below the data home, writes or unlinks them and then runs
 * update-mime-database, which has to come last because it works from the package folder as it then
 * stands.
 */
#include "core/FileTypes.h"

#include <unistd.h>

#include <array>
#include <filesystem>

#include "core/ShellHelpers.h"
#include "core/text/Unicode.h"
#include "platform/base/FileIO.h"
#include "platform/base/Process.h"
#include "platform/base/Shell.h"

namespace qm {
namespace {

// One row per extension. A row with ownMimeType set ends up in both generated files, one without
// it just in the desktop entry.
struct TRegisteredDocumentType {
  std::string_view description;
  std::string_view ownMimeType;  // empty: the extensions' types are the desktop's
  std::string_view extension;
  std::array<std::string_view, 2> mimeTypes;  // what the desktop calls the extension
};

// The extensions in the order they are offered, each with the type the
// program opens it as.
constexpr std::array<TRegisteredDocumentType, 7> kRegisteredDocumentTypes = {{
    {"Quilmere Document Project", kDocumentProjectMimeType, "qdpr", {kDocumentProjectMimeType}},
    {"Quilmere Encrypted Document",
     kEncryptedDocumentMimeType,
     "cod",
     {kEncryptedDocumentMimeType}},
    {"Quilmere Document", {}, "doc", {"application/msword"}},
    {"Quilmere Document",
     {},
     "docx",
     {"application/vnd.openxmlformats-officedocument.wordprocessingml.document"}},
    {"Quilmere Document", {}, "rtf", {"application/rtf", "text/rtf"}},
    {"Quilmere Document", {}, "txt", {"text/plain"}},
    {"Quilmere Document", {}, "wri", {"application/x-mswrite"}},
}};

constexpr int kMimeUpdateWaitMilliseconds = 30'000;

std::string FileTypesDataHome() {
  return Utf16ToUtf8(GetShellFolder(TShellFolder::kCommonAppData));
}

}  // namespace

std::string FileTypesDesktopEntry(std::string_view programPath) {
  std::string mimeTypes;
  for (const TRegisteredDocumentType& type : kRegisteredDocumentTypes) {
    for (const std::string_view mimeType : type.mimeTypes) {
      // Rows with one type leave the second slot empty; skipping it keeps a stray ";" out of the
      // list. The rtf row adds "application/rtf;text/rtf;".
      if (!mimeType.empty()) mimeTypes += std::string(mimeType) + ";";
    }
  }
  // Quoting makes the path one argument of the command line; the escaping below then covers the
  // whole value for the entry file. %F is appended after the quoting so that it remains a field
  // code the desktop replaces with the files.
  const std::string program = platform::QuoteExecArgument(programPath);
  // Listed with the documents' types, the program is offered for them; it
  // stays out of the menus, where the installed launcher already is.
  std::string text =
      "[Desktop Entry]\n"
      "Type=Application\n"
      "Name=Quilmere Word Processor\n"
      "GenericName=Word Processor\n"
      "Comment=Quilmere Document\n"
      "Icon=x-office-document\n";
  text += "Exec=" + platform::EscapeDesktopEntryValue(program + " %F") + "\n";
  text += "MimeType=" + mimeTypes + "\n";
  text +=
      "Categories=Office;WordProcessor;\n"
      "NoDisplay=true\n"
      "Actions=print;\n"
      "\n"
      "[Desktop Action print]\n"
      "Name=Print\n";
  // This Exec line belongs to the print action because it follows that group's header, so it has
  // to stay last.
  return text + "Exec=" + platform::EscapeDesktopEntryValue(program + " -p %F") + "\n";
}

std::string FileTypesMimePackage() {
  std::string text =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n";
  for (const TRegisteredDocumentType& type : kRegisteredDocumentTypes) {
    if (type.ownMimeType.empty()) continue;
    text += "  <mime-type type=\"" + std::string(type.ownMimeType) + "\">\n";
    text += "    <comment>" + std::string(type.description) + "</comment>\n";
    text += "    <generic-icon name=\"x-office-document\"/>\n";
    text += "    <glob pattern=\"*." + std::string(type.extension) + "\"/>\n";
    text += "  </mime-type>\n";
  }
  return text + "</mime-info>\n";
}

void RegisterFileTypes(bool remove) {
  const std::string dataHome = FileTypesDataHome();
  if (dataHome.empty()) return;
  const std::string entry = dataHome + "/" + std::string(kFileTypesDesktopEntry);
  const std::string package = dataHome + "/" + std::string(kFileTypesMimePackage);
  // Passing an error_code selects the overloads that do not throw, so a folder that cannot be made
  // does not stop the later steps.
  std::error_code ignored;
  if (remove) {
    ::unlink(entry.c_str());
    ::unlink(package.c_str());
  } else {
    std::filesystem::create_directories(std::filesystem::path(entry).parent_path(), ignored);
    std::filesystem::create_directories(std::filesystem::path(package).parent_path(), ignored);
    const std::string program = platform::OwnExecutablePath();
    (void)platform::WriteFileAtomically(entry, FileTypesDesktopEntry(program));
    (void)platform::WriteFileAtomically(package, FileTypesMimePackage());
  }
  // Without any package the database has nothing to be brought up to date from.
  if (std::filesystem::is_directory(dataHome + "/mime/packages", ignored))
    ProgramLauncher().Run({"update-mime-database", dataHome + "/mime"},
                          kMimeUpdateWaitMilliseconds);
}

}  // namespace qm
