// Listing, reading and extracting the members of a mapped ZIP archive.
#include "core/ZipReader.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <algorithm>

#include "core/ShellHelpers.h"
#include "core/Unicode.h"
#include "platform/base/FileIO.h"
#include "platform/base/Limits.h"

namespace qm {
namespace {

// Lists the files inside a ZIP archive, from disk or memory, finds them by name regardless of
// case, and reads or extracts them one at a time. Open and OpenMemory clear the old list and set
// the source before List fills and sorts members_ with CompareNoCase. Find's binary search depends
// on that same order, so sorting and searching have to share one comparison. ReadMember hands the
// bytes to the caller; ExtractEntry writes them to disk and adds them to a running total.
int CompareNoCase(std::u16string_view a, std::u16string_view b) {
  UErrorCode status = U_ZERO_ERROR;
  return u_strCaseCompare(a.data(), static_cast<std::int32_t>(a.size()), b.data(),
                          static_cast<std::int32_t>(b.size()), U_FOLD_CASE_DEFAULT, &status);
}

// "a/b/c.txt" gives "a/b". Both "c.txt" and "/c.txt" give an empty string, which ExtractEntry
// takes as no folder to create.
std::u16string ParentOf(std::u16string_view path) {
  const std::size_t slash = path.rfind(u'/');
  return slash == std::u16string_view::npos ? std::u16string()
                                            : std::u16string(path.substr(0, slash));
}

}  // namespace

TUnpackedZip::TUnpackedZip(std::u16string namePrefix) : prefix_(std::move(namePrefix)) {}

bool TUnpackedZip::Open(const std::u16string& path) {
  members_.clear();
  // A true result means the open failed; the list is already empty by then.
  if (file_.Open(Utf16ToUtf8(path))) return false;
  source_ = TZipSource::FromMemory(file_.Bytes());
  List();
  return true;
}

void TUnpackedZip::OpenMemory(std::string_view bytes) {
  members_.clear();
  file_.Close();
  source_ = TZipSource::FromMemory(bytes);
  List();
}

void TUnpackedZip::List() {
  complete_ = true;
  refusedNames_ = 0;
  std::uint32_t signature = 0;
  // Bytes that do not begin with a local header leave an empty list that still counts as complete.
  if (!source_.Read(0, &signature, 4) || signature != kZipLocalHeaderSignature) return;
  std::optional<TZipDirectory> directory = ReadZipDirectory(source_);
  if (!directory) {
    complete_ = false;
    return;
  }
  complete_ = directory->complete;
  for (TZipEntry& entry : directory->entries) {
    // One such entry ends the listing: those before it stay, those after it are not looked at.
    if ((entry.flags & kZipFlagEncrypted) != 0 ||
        (entry.method != kZipMethodStored && entry.method != kZipMethodDeflated)) {
      complete_ = false;
      break;
    }
    const std::u16string name = DecodeZipEntryName(entry);
    if (name.ends_with(u'/') || name.ends_with(u'\\')) continue;  // a folder entry
    const std::u16string path = SafeZipMemberPath(name);
    if (path.empty()) {
      ++refusedNames_;
      continue;
    }
    // The prefix is added after the path check, so only the archive's own name is judged.
    members_.push_back({prefix_ + path, std::move(entry), false});
  }
  // Names that differ only in case keep their directory order, and Find returns the first of them.
  std::stable_sort(members_.begin(), members_.end(), [](const TMember& a, const TMember& b) {
    return CompareNoCase(a.name, b.name) < 0;
  });
}

const TUnpackedZip::TMember* TUnpackedZip::Find(std::u16string_view listName) const {
  const auto found = std::lower_bound(members_.begin(), members_.end(), listName,
                                      [](const TMember& member, std::u16string_view name) {
                                        return CompareNoCase(member.name, name) < 0;
                                      });
  // The search stops at the first name not below the wanted one, which may be a different name.
  if (found == members_.end() || CompareNoCase(found->name, listName) != 0) return nullptr;
  return &*found;
}

TUnpackedZip::TMember* TUnpackedZip::FindMutable(std::u16string_view listName) {
  return const_cast<TMember*>(Find(listName));
}

TZipReadResult TUnpackedZip::ReadMember(std::u16string_view listName, std::size_t maxBytes,
                                        std::string& data) const {
  data.clear();
  const TMember* member = Find(listName);
  if (member == nullptr) return TZipReadResult::kNotFound;
  return ReadZipEntry(source_, member->entry, maxBytes, data);
}

TZipReadResult TUnpackedZip::ExtractEntry(std::u16string_view listName,
                                          const std::optional<std::u16string>& target) {
  TMember* member = FindMutable(listName);
  if (member == nullptr) return TZipReadResult::kNotFound;
  // Only extraction to the member's own name is remembered; an explicit target is written on every
  // call.
  if (!target && member->extracted) return TZipReadResult::kOk;
  const std::u16string& path = target ? *target : member->name;
  // The size the directory declares is tested before anything is unpacked.
  if (extractedBytes_ + member->entry.size > limits::kMaxZipExtractedBytes)
    return TZipReadResult::kTooLarge;
  std::string data;
  const TZipReadResult result =
      ReadZipEntry(source_, member->entry, limits::kMaxZipMemberBytes, data);
  if (result != TZipReadResult::kOk) return result;
  const std::u16string folder = ParentOf(path);
  if (!folder.empty() && !ForceFolders(folder)) return TZipReadResult::kCannotWrite;
  if (platform::WriteFileAtomically(Utf16ToUtf8(path), data)) return TZipReadResult::kCannotWrite;
  extractedBytes_ += data.size();
  if (!target) member->extracted = true;
  return TZipReadResult::kOk;
}

}  // namespace qm
