// Listing, reading and extracting the members of a mapped ZIP archive.
#include "core/containers/ZipReader.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <algorithm>

#include "core/ShellHelpers.h"
#include "core/text/Unicode.h"
#include "platform/base/FileIO.h"
#include "platform/base/Limits.h"

namespace qm {
namespace {

// Sorting in List and searching in Find must both use this order; with two different ones the
// binary search would miss members.
int CompareNoCase(std::u16string_view a, std::u16string_view b) {
  UErrorCode status = U_ZERO_ERROR;
  return u_strCaseCompare(a.data(), static_cast<std::int32_t>(a.size()), b.data(),
                          static_cast<std::int32_t>(b.size()), U_FOLD_CASE_DEFAULT, &status);
}

// "out/a/b.txt" gives "out/a". A path without a slash gives an empty string, which ExtractEntry
// takes as no folder to create.
std::u16string ParentOf(std::u16string_view path) {
  const std::size_t slash = path.rfind(u'/');
  return slash == std::u16string_view::npos ? std::u16string()
                                            : std::u16string(path.substr(0, slash));
}

}  // namespace

TUnpackedZip::TUnpackedZip(std::u16string namePrefix) : prefix_(std::move(namePrefix)) {}

TFormatResult TUnpackedZip::Open(const std::u16string& path) {
  // Clearing first means that a failed open lists nothing. It also ends the life of every TMember
  // pointer handed out before.
  members_.clear();
  if (file_.Open(Utf16ToUtf8(path)))
    return TFormatResult::Failed(TFormatFailure::kInputOutput, "the package file cannot be read");
  source_ = TZipSource::FromMemory(file_.Bytes());
  return List();
}

TFormatResult TUnpackedZip::OpenMemory(std::string_view bytes) {
  members_.clear();
  file_.Close();
  source_ = TZipSource::FromMemory(bytes);
  return List();
}

TFormatResult TUnpackedZip::List() {
  refusedNames_ = 0;
  std::uint32_t signature = 0;
  // This is stricter than ReadZipDirectory, which would also accept an archive with other bytes in
  // front of its first member.
  if (!source_.Read(0, &signature, 4) || signature != kZipLocalHeaderSignature) {
    return TFormatResult::Failed(TFormatFailure::kDamaged,
                                 "the file does not begin as a ZIP archive does", 0);
  }
  TReadResult<std::vector<TZipEntry>> directory = ReadZipDirectory(source_);
  if (!directory) return directory.Failure();
  for (TZipEntry& entry : *directory) {
    const std::u16string name = DecodeZipEntryName(entry);
    // Folder entries are dropped before the path check, so that "../" is skipped as a folder and
    // does not count as a refused name.
    if (name.ends_with(u'/') || name.ends_with(u'\\')) continue;  // a folder entry
    const std::u16string path = SafeZipMemberPath(name);
    if (path.empty()) {
      ++refusedNames_;
      continue;
    }
    members_.push_back({prefix_ + path, std::move(entry), false});
  }
  // The sort is stable, so names that differ only in case keep the directory's order, and Find
  // returns the one the directory lists first.
  std::stable_sort(members_.begin(), members_.end(), [](const TMember& a, const TMember& b) {
    return CompareNoCase(a.name, b.name) < 0;
  });
  return TFormatResult::Done();
}

const TUnpackedZip::TMember* TUnpackedZip::Find(std::u16string_view listName) const {
  const auto found = std::lower_bound(members_.begin(), members_.end(), listName,
                                      [](const TMember& member, std::u16string_view name) {
                                        return CompareNoCase(member.name, name) < 0;
                                      });
  if (found == members_.end() || CompareNoCase(found->name, listName) != 0) return nullptr;
  return &*found;
}

TReadResult<std::string> TUnpackedZip::ReadMember(const TMember& member,
                                                  std::size_t maxBytes) const {
  return ReadZipEntry(source_, member.entry, maxBytes);
}

TFormatResult TUnpackedZip::ExtractEntry(const TMember& member,
                                         const std::optional<std::u16string>& target) {
  // The member must be an element of `members_`, not a copy, since its address gives the index.
  // The index in turn gives write access to the entry whose `extracted` flag is set below.
  if (&member < members_.data() || &member >= members_.data() + members_.size())
    throw EInternalError("a member of another archive extracted");
  TMember& listed = members_[static_cast<std::size_t>(&member - members_.data())];
  if (!target && listed.extracted) return TFormatResult::Done();
  const std::u16string& path = target ? *target : listed.name;
  // The listed size is tested before anything is inflated. ReadZipEntry succeeds only when the
  // data has exactly that size, so what is added to the total afterwards matches what was tested
  // here.
  if (extractedBytes_ + listed.entry.size > limits::kMaxZipExtractedBytes) {
    return TFormatResult::Failed(TFormatFailure::kTooLarge,
                                 "the archive's members together are larger than the reader "
                                 "accepts");
  }
  const TReadResult<std::string> data =
      ReadZipEntry(source_, listed.entry, limits::kMaxZipMemberBytes);
  if (!data) return data.Failure();
  const std::u16string folder = ParentOf(path);
  // The two calls report in opposite ways: ForceFolders returns true on success,
  // WriteFileAtomically a value that is true on failure.
  if ((!folder.empty() && !ForceFolders(folder)) ||
      platform::WriteFileAtomically(Utf16ToUtf8(path), *data)) {
    return TFormatResult::Failed(TFormatFailure::kInputOutput,
                                 "\"" + Utf16ToUtf8(path) + "\" cannot be written");
  }
  // Only written members count toward the total. Opening another archive does not reset it, so the
  // cap holds for the life of the reader.
  extractedBytes_ += data->size();
  // Extraction to an explicit target leaves the flag alone, so the member can still be written to
  // its own name later.
  if (!target) listed.extracted = true;
  return TFormatResult::Done();
}

}  // namespace qm
