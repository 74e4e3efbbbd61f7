// Language packs as ZIP archives: the archive reader behind the pack loader
// (TLangPackOptions::openArchive) and the download of a missing pack from
// the program's web site (TLangPackOptions::downloadPack).
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "core/TextLocalization.h"

namespace qm {

// The pack in the archive, its members extracted into the folder as they are
// asked for; null when the archive cannot be opened or holds no member.
std::unique_ptr<ILangPackFiles> OpenZipLangPack(const std::filesystem::path& archive,
                                                const std::filesystem::path& extractionFolder);

// Downloads "lang/<code>.zip" from the program's web site into the target;
// true when the whole pack arrived.
bool DownloadLangPack(const std::string& code, const std::filesystem::path& target);

}  // namespace qm
