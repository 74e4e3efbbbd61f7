// The program's document types on the desktop: a desktop entry that offers
// the program for opening and printing them, and a MIME package that names
// the program's own file types. Neither changes which program a type opens
// with by default.
#pragma once

#include <string>
#include <string_view>

namespace qm {

// The files written, below the XDG data home.
inline constexpr std::string_view kFileTypesDesktopEntry =
    "applications/quilmere-documents.desktop";
inline constexpr std::string_view kFileTypesMimePackage = "mime/packages/quilmere-documents.xml";
// Our own types' MIME names.
inline constexpr std::string_view kEncryptedDocumentMimeType =
    "application/x-quilmere-encrypted-document";
inline constexpr std::string_view kDocumentProjectMimeType =
    "application/x-quilmere-document-project";

// The two files' contents for the program at `programPath`.
std::string FileTypesDesktopEntry(std::string_view programPath);
std::string FileTypesMimePackage();

// Writes the two files for the running program, or removes them (removing
// what is not there is no fault), then has the MIME database of the data
// home brought up to date. Failures are not reported.
void RegisterFileTypes(bool remove);

}  // namespace qm
