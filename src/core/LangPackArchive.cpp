// Language packs read from ZIP archives and downloaded from the web site.
#include "core/LangPackArchive.h"

#include <algorithm>

#include "core/HttpDownload.h"
#include "core/text/Unicode.h"
#include "core/containers/ZipReader.h"

namespace qm {
namespace {

// Pack members are named with backslashes ("Dialogs\_Font.txt"); the archive
// lists them with "/" under the extraction folder.
class TZipLangPack final : public ILangPackFiles {
 public:
  // The folder is copied into prefix_ before it is moved into zip_. Members are initialised in the
  // order they are declared, so prefix_ has to stay declared ahead of zip_.
  explicit TZipLangPack(std::u16string folder) : prefix_(folder), zip_(std::move(folder)) {}

  bool Open(const std::filesystem::path& archive) {
    // An archive without members counts as a failure, so OpenZipLangPack returns null for it.
    return zip_.Open(Utf8ToUtf16(archive.string())).Ok() && zip_.Count() > 0;
  }

  std::optional<std::filesystem::path> FilePath(std::string_view name) override {
    std::u16string member = Utf8ToUtf16(name);
    std::replace(member.begin(), member.end(), u'\\', u'/');
    const std::u16string path = SafeZipMemberPath(member);
    // An empty result means the name was not accepted as a member path, and the pack reports the
    // file as absent.
    if (path.empty()) return std::nullopt;
    const TUnpackedZip::TMember* found = zip_.Find(prefix_ + path);
    if (found == nullptr) return std::nullopt;
    // Members are unpacked one by one when asked for; opening the pack does not call for any of
    // them.
    if (!zip_.ExtractEntry(*found).Ok()) return std::nullopt;
    return std::filesystem::path(Utf16ToUtf8(found->name));
  }

  std::vector<std::string> MemberNames() override {
    std::vector<std::string> names;
    for (const TUnpackedZip::TMember& member : zip_.Members()) {
      // Undoes what FilePath does: under "/tmp/p/" the first 7 characters go, and
      // "Dialogs/_Font.txt" becomes "Dialogs\_Font.txt", a name FilePath takes.
      std::string name = Utf16ToUtf8(std::u16string_view(member.name).substr(prefix_.size()));
      std::replace(name.begin(), name.end(), '/', '\\');
      names.push_back(std::move(name));
    }
    return names;
  }

 private:
  std::u16string prefix_;
  TUnpackedZip zip_;
};

}  // namespace

std::unique_ptr<ILangPackFiles> OpenZipLangPack(const std::filesystem::path& archive,
                                                const std::filesystem::path& extractionFolder) {
  std::u16string folder = Utf8ToUtf16(extractionFolder.string());
  // The prefix is joined to member names directly, so without the slash "/tmp/p" would give
  // "/tmp/pDialogs".
  if (!folder.empty() && folder.back() != u'/') folder.push_back(u'/');
  auto pack = std::make_unique<TZipLangPack>(std::move(folder));
  if (!pack->Open(archive)) return nullptr;
  return pack;
}

// The code "de" asks for "lang/de.zip". Prompts are not switched off, so a failure can put a
// question to the user before false comes back.
bool DownloadLangPack(const std::string& code, const std::filesystem::path& target) {
  return DownloadFile(std::nullopt, kProgramWebHost, Utf8ToUtf16("lang/" + code + ".zip"),
                      Utf8ToUtf16(target.string()), nullptr, kDownloadPassed);
}

}  // namespace qm
