// The settings store, its INI file form, the portable path forms and the
// process's current store.
#include "core/settings/Settings.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <limits>

#include "core/text/CodePages.h"
#include "core/Errors.h"
#include "core/text/NumberText.h"
#include "core/ProgramState.h"
#include "core/text/Unicode.h"
#include "platform/base/Limits.h"

namespace qm {
namespace {

// Keeps typed settings as text under sections and keys. The base store answers with the caller's
// defaults, and its helpers for bytes, wide text, paths and binary values are built on the virtual
// integer and string calls, so they work unchanged on a derived store. Reading an INI file goes
// from raw bytes to UTF-8, then to lines grouped by section and sorted by key, then to lookups in
// the section opened last. Writing appends to one buffer that reaches the disk only in Save. The
// path roots and the current store live in the program state, and the roots must be set before
// paths are converted.
constexpr std::string_view kLineBreak = "\r\n";

bool IsValidUtf8(std::string_view bytes) {
  // The conversion replaces every ill-formed sequence, so only valid text
  // survives the round trip unchanged.
  return Utf16ToUtf8(Utf8ToUtf16(bytes)) == bytes;
}

// Decimal text with an optional sign that fits 32 bits; nothing else converts.
std::optional<std::int32_t> ParseInteger(std::string_view text) {
  // from_chars accepts a minus sign but no plus sign, so the plus is taken off by hand.
  const bool plus = text.starts_with('+');
  if (plus) text.remove_prefix(1);
  // Without the second test "+-5" would lose its plus and read as -5.
  if (text.empty() || (plus && text[0] == '-')) return std::nullopt;
  std::int32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Text left over after the number, as in "12x", refuses the whole value. A number too large for
  // 32 bits is refused too, so ReadInteger answers it with the default and not with the nearer
  // bound.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Two digits make one byte, the high digit first: "1F" gives 1 << 4 | 15 = 31. Empty text gives an
// empty vector, not nullopt, so ReadBinary tests for it beforehand.
std::optional<std::vector<std::uint8_t>> DecodeHex(std::string_view text) {
  if (text.size() % 2 != 0) return std::nullopt;
  std::vector<std::uint8_t> bytes(text.size() / 2);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const int high = HexDigitValue(text[2 * i]);
    const int low = HexDigitValue(text[2 * i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes[i] = static_cast<std::uint8_t>(high << 4 | low);
  }
  return bytes;
}

// Bytes count from the lowest: 0x0305 gives 5 for k = 0 and 3 for k = 1. k must stay within 0 to
// 3, since a shift by 32 bits or more is undefined.
std::uint8_t ByteOf(std::int32_t value, int k) {
  return static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) >> (8 * k));
}

// Each such character becomes one blank, so the length stays the same. Section names, keys and
// values all pass through here, because a line break left in one of them would start a new line
// when the file is parsed.
std::string WithoutLineBreaks(std::string_view text) {
  std::string result(text);
  std::replace_if(
      result.begin(), result.end(), [](char c) { return c == '\r' || c == '\n' || c == '\0'; },
      ' ');
  return result;
}

// ---- Portable path roots ----

struct TStoredPathRoots {
  std::u16string userDataFolder;
  // Without a trailing "/"; the root folder itself is the empty text.
  std::optional<std::u16string> driveRoot;
  // Affects only MakePortablePath; stored "%%" paths are still expanded while it is set.
  bool driveFormSuppressed = false;
};

TStoredPathRoots& PathRoots() { return ProgramState().Part<TStoredPathRoots>(); }

// The character after the root must be a "/", or the path must end there: the root "/media/stick"
// takes "/media/stick/a" but not "/media/stick2/a". An empty root takes every path that begins
// with "/".
bool LiesOnDrive(std::u16string_view path, std::u16string_view root) {
  return path.starts_with(root) && (path.size() == root.size() || path[root.size()] == u'/');
}

struct TCurrentStore {
  std::unique_ptr<TSettingsStorage> store;
};

// The pointer may be null; CurrentSettings creates the null store on demand.
std::unique_ptr<TSettingsStorage>& CurrentStore() { return ProgramState().Part<TCurrentStore>().store; }

// Marks a missing key: no value read from a file can hold a NUL.
const std::string kMissingMarker(1, '\0');

}  // namespace

// A file with the byte-order mark is UTF-8 as it stands. Without it the file
// may come from an older system that wrote the ANSI code page: valid UTF-8 is
// taken as UTF-8, anything else as Windows-1252.
std::string FileTextAsUtf8(std::string_view bytes) {
  // Cut first, so that bytes after the NUL have no say in which encoding is chosen.
  bytes = bytes.substr(0, bytes.find('\0'));
  if (bytes.starts_with(kUtf8Bom)) return std::string(bytes.substr(kUtf8Bom.size()));
  if (IsValidUtf8(bytes)) return std::string(bytes);
  return Utf16ToUtf8(DecodeWindows1252(bytes));
}

std::string Utf8FileBytes(std::string_view text) {
  // The cast matters where char is signed: a byte such as 0xC3 would be negative there and pass
  // for ASCII.
  const bool ascii = std::all_of(text.begin(), text.end(),
                                 [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  std::string bytes = ascii ? std::string() : std::string(kUtf8Bom);
  bytes += text;
  return bytes;
}

// ---- The null store and the shared conventions ----

void TSettingsStorage::PushSectionPrefix(std::string_view text) {
  // The old length is all that a pop needs. From an empty prefix, pushing "A\" and then "B\"
  // stores the lengths 0 and 2 and gives "A\B\"; the next pop cuts back to 2 characters, "A\".
  prefixLengths_.push_back(prefix_.size());
  prefix_ += text;
}

// The section already open is not affected; the shorter prefix counts from the next OpenSection.
void TSettingsStorage::PopSectionPrefix() {
  Check(!prefixLengths_.empty(), "section prefix popped without a push");
  prefix_.resize(prefixLengths_.back());
  prefixLengths_.pop_back();
}

void TSettingsStorage::OpenSection(std::string_view) {}

bool TSettingsStorage::ReadBool(std::string_view, bool defaultValue) const { return defaultValue; }

// The default comes back as given, without being held to the bounds. TIniFile treats it the same
// way.
std::int32_t TSettingsStorage::ReadInteger(std::string_view, std::int32_t, std::int32_t,
                                           std::int32_t defaultValue) const {
  return defaultValue;
}

std::string TSettingsStorage::ReadString(std::string_view, std::string_view defaultValue) const {
  return std::string(defaultValue);
}

void TSettingsStorage::WriteBool(std::string_view, bool) {}
void TSettingsStorage::WriteInteger(std::string_view, std::int32_t) {}
void TSettingsStorage::WriteString(std::string_view, std::string_view) {}

std::int32_t TSettingsStorage::ReadIntegerDef(std::string_view name,
                                              std::int32_t defaultValue) const {
  // The bounds span the whole type, so no stored number is clamped.
  return ReadInteger(name, std::numeric_limits<std::int32_t>::min(),
                     std::numeric_limits<std::int32_t>::max(), defaultValue);
}

std::int32_t TSettingsStorage::ReadIntegerOr0(std::string_view name) const {
  return ReadIntegerDef(name, 0);
}

void TSettingsStorage::ReadBytes(std::string_view name, const TByteTargets& targets,
                                 std::int32_t minimum, std::int32_t maximum,
                                 std::int32_t defaultValue) const {
  const std::int32_t value = ReadIntegerDef(name, defaultValue);
  // Targets after the first null entry are left untouched.
  for (int k = 0; k < 4 && targets[k] != nullptr; ++k) {
    const std::uint8_t byte = ByteOf(value, k);
    // Each byte is judged by itself. With the value 0x0305, minimum 0, maximum 0x0A04 and default
    // 0x0201, byte 0 is 5, above 4, and becomes 1, while byte 1 is 3, within 0 to 10, and stays.
    const bool inRange = byte >= ByteOf(minimum, k) && byte <= ByteOf(maximum, k);
    *targets[k] = inRange ? byte : ByteOf(defaultValue, k);
  }
}

std::string TSettingsStorage::ReadRaw(std::string_view name) const { return ReadString(name, ""); }

std::u16string TSettingsStorage::ReadWideStringDef(std::string_view name,
                                                   std::u16string_view defaultValue) const {
  // The marker tells a missing key from one with an empty value, which must read as empty text and
  // not as the default. It relies on ReadString handing the default back unchanged.
  const std::string value = ReadString(name, kMissingMarker);
  if (value == kMissingMarker) return std::u16string(defaultValue);
  return Utf8ToUtf16(value);
}

std::u16string TSettingsStorage::ReadWideString(std::string_view name) const {
  return ReadWideStringDef(name, u"");
}

std::u16string TSettingsStorage::ReadPath(std::string_view name) const {
  return ExpandPortablePath(ReadWideString(name));
}

std::optional<std::vector<std::uint8_t>> TSettingsStorage::ReadBinary(std::string_view name) const {
  const std::string value = ReadRaw(name);
  if (value.empty()) return std::nullopt;
  return DecodeHex(value);
}

void TSettingsStorage::ReadBinaryInto(std::string_view name, std::span<std::uint8_t> destination,
                                      std::span<const std::uint8_t> defaultBytes) const {
  Check(defaultBytes.size() == destination.size(), "binary default of another size");
  const std::string value = ReadRaw(name);
  std::optional<std::vector<std::uint8_t>> decoded;
  // The length is tested before decoding, so the copy below fills the destination exactly. A value
  // that is too short, too long or not hexadecimal gives all the default bytes, never a mixture.
  if (value.size() == 2 * destination.size()) decoded = DecodeHex(value);
  const auto source = decoded ? std::span<const std::uint8_t>(*decoded) : defaultBytes;
  std::copy(source.begin(), source.end(), destination.begin());
}

void TSettingsStorage::WriteIntegerDef(std::string_view name, std::int32_t value,
                                       std::int32_t defaultValue) {
  // A key left out reads back as the default its reader passes, so reader and writer must use the
  // same one.
  if (value != defaultValue) WriteInteger(name, value);
}

void TSettingsStorage::WriteIntegerNonZero(std::string_view name, std::int32_t value) {
  WriteIntegerDef(name, value, 0);
}

void TSettingsStorage::WriteBytes(std::string_view name, const TByteSources& sources,
                                  std::int32_t defaultValue) {
  std::uint32_t packed = 0;
  // Packs in the order ReadBytes unpacks: the bytes 5 and 3 give 5 | 3 << 8 = 0x0305. Places from
  // the first null entry on stay zero, so the default must have zeros there too, or the key is
  // written every time.
  for (int k = 0; k < 4 && sources[k] != nullptr; ++k) {
    packed |= static_cast<std::uint32_t>(*sources[k]) << (8 * k);
  }
  WriteIntegerDef(name, static_cast<std::int32_t>(packed), defaultValue);
}

void TSettingsStorage::WriteWideString(std::string_view name, std::u16string_view text) {
  WriteString(name, Utf16ToUtf8(text));
}

void TSettingsStorage::WriteStringDef(std::string_view name, std::string_view value,
                                      std::string_view defaultValue) {
  if (value != defaultValue) WriteString(name, value);
}

void TSettingsStorage::WriteWideStringDef(std::string_view name, std::u16string_view text,
                                          std::u16string_view defaultValue) {
  if (text != defaultValue) WriteWideString(name, text);
}

void TSettingsStorage::WriteStringIfSet(std::string_view name, std::string_view value) {
  if (!value.empty()) WriteString(name, value);
}

void TSettingsStorage::WriteWideStringIfSet(std::string_view name, std::u16string_view text) {
  // A missing key reads as empty text through ReadWideString, so leaving it out loses nothing.
  if (!text.empty()) WriteWideString(name, text);
}

void TSettingsStorage::WritePath(std::string_view name, std::u16string_view path) {
  const std::u16string stored = MakePortablePath(path);
  // An empty path writes no key, and ReadPath then gives the empty path back.
  if (!stored.empty()) WriteWideString(name, stored);
}

void TSettingsStorage::WriteBinary(std::string_view name, std::span<const std::uint8_t> bytes) {
  WriteString(name, BytesToHexText(bytes.data(), bytes.size()));
}

// ---- The INI file ----

TIniFile::TIniFile(std::u16string fileName, bool writeMode)
    : fileName_(std::move(fileName)), writeMode_(writeMode) {
  // Write mode starts from nothing: keys of the existing file that are not written again are gone
  // after Save.
  if (writeMode_) return;
  std::string bytes;
  readError_ =
      platform::ReadWholeFile(Utf16ToUtf8(fileName_), limits::kMaxSettingsFileBytes, bytes);
  // A missing file is an ordinary case and must not show up in ReadError.
  if (readError_ && readError_->errorCode == ENOENT) readError_.reset();
  Parse(bytes);
}

std::unique_ptr<TIniFile> TIniFile::FromBytes(std::string_view fileBytes) {
  // The default constructor is private, so make_unique could not call it. It leaves writeMode_
  // false, which makes this a read-mode store.
  std::unique_ptr<TIniFile> file(new TIniFile());
  file->Parse(fileBytes);
  return file;
}

void TIniFile::Parse(std::string_view fileBytes) {
  const std::string utf8 = FileTextAsUtf8(fileBytes);
  const std::string_view text(utf8);
  // Points into sections_. Adding to a std::map does not move its elements, so the pointer stays
  // good while further headers are added.
  TIniFileGroup* group = nullptr;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find_first_of(kLineBreak, start);
    if (end == std::string_view::npos) end = text.size();
    AddLine(text.substr(start, end - start), group);
    start = end;
    if (start == text.size()) break;
    // CR LF and LF CR are one break each; CR CR and LF LF are two.
    const char first = text[start++];
    if (start < text.size() && (text[start] == '\r' || text[start] == '\n') &&
        text[start] != first) {
      ++start;
    }
  }
  // Sorting waits until all lines are in, because a repeated header can add keys to an earlier
  // section. ReadString's binary search depends on this order.
  for (auto& [name, section] : sections_) {
    std::stable_sort(section.entries.begin(), section.entries.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
  }
}

// Lines of up to two characters carry nothing; a header's last character is
// taken as its closing bracket without looking; a repeated header continues
// the section; key lines before the first header and lines without "=" are
// dropped. Blanks belong to the key and the value.
void TIniFile::AddLine(std::string_view line, TIniFileGroup*& group) {
  if (line.size() <= 2) return;
  if (line[0] == '[') {
    // Drops the first and the last character: "[Main]" gives "Main".
    const std::string_view name = line.substr(1, line.size() - 2);
    auto found = sections_.find(name);
    if (found == sections_.end())
      found = sections_.emplace(std::string(name), TIniFileGroup{}).first;
    group = &found->second;
    return;
  }
  const std::size_t equals = line.find('=');
  if (group == nullptr || equals == std::string_view::npos) return;
  // Only the first "=" divides the line, so "a=b=c" is the key "a" with the value "b=c".
  group->entries.emplace_back(line.substr(0, equals), line.substr(equals + 1));
}

void TIniFile::OpenSection(std::string_view name) {
  const std::string fullName = SectionPrefix() + std::string(name);
  if (!writeMode_) {
    const auto found = sections_.find(fullName);
    // An unknown section leaves a null pointer, and every read then gives its default until
    // another section is opened.
    currentSection_ = found == sections_.end() ? nullptr : &found->second;
    return;
  }
  // A section in which nothing was written leaves no trace.
  if (sectionIsEmpty_) {
    // Cuts off the unused header but keeps the blank line before it, which is why no new one is
    // added in this case.
    output_.resize(sectionStart_);
  } else if (output_.size() > 2) {
    // A blank line sets off this section from the one before; at the start of the file there is
    // none.
    output_ += kLineBreak;
  }
  // Taken before the header is added, so that cutting back to this point removes the header as
  // well.
  sectionStart_ = output_.size();
  output_ += '[';
  output_ += WithoutLineBreaks(fullName);
  output_ += ']';
  output_ += kLineBreak;
  sectionIsEmpty_ = true;
}

bool TIniFile::ReadBool(std::string_view name, bool defaultValue) const {
  // Goes through the clamping: "5" becomes 1 and reads as true, "-3" becomes 0 and reads as false,
  // and text that is no number gives the default.
  return ReadInteger(name, 0, 1, defaultValue ? 1 : 0) != 0;
}

std::int32_t TIniFile::ReadInteger(std::string_view name, std::int32_t minimum,
                                   std::int32_t maximum, std::int32_t defaultValue) const {
  const std::optional<std::int32_t> value = ParseInteger(ReadRaw(name));
  // Comparing with the default before the bounds lets a default outside the range survive: with
  // the range 0 to 10 and the default -1, a stored "-1" reads as -1, not as 0.
  if (!value || *value == defaultValue) return defaultValue;
  if (*value < minimum) return minimum;
  if (*value > maximum) return maximum;
  return *value;
}

std::string TIniFile::ReadString(std::string_view name, std::string_view defaultValue) const {
  if (currentSection_ == nullptr) return std::string(defaultValue);
  const auto& entries = currentSection_->entries;
  // Finds the first entry not below the name. Of equal keys that is the earliest in the file, as
  // the sort was stable.
  const auto found = std::lower_bound(
      entries.begin(), entries.end(), name,
      [](const auto& entry, std::string_view key) { return std::string_view(entry.first) < key; });
  if (found == entries.end() || found->first != name) return std::string(defaultValue);
  return found->second;
}

void TIniFile::WriteBool(std::string_view name, bool value) { WriteInteger(name, value ? 1 : 0); }

// Booleans and integers both end in WriteString, so the mode test and the empty-section flag are
// handled in one place.
void TIniFile::WriteInteger(std::string_view name, std::int32_t value) {
  WriteString(name, std::to_string(value));
}

void TIniFile::WriteString(std::string_view name, std::string_view value) {
  if (!writeMode_) return;
  output_ += WithoutLineBreaks(name);
  output_ += '=';
  // CRLFToBars has to come first; otherwise a CR LF pair would already be two blanks and the "||"
  // form would never appear.
  output_ += WithoutLineBreaks(CRLFToBars(value));
  output_ += kLineBreak;
  sectionIsEmpty_ = false;
}

std::string TIniFile::FileBytes() const {
  std::string_view text(output_);
  // The last section leaves no trace either when nothing was written in it.
  if (sectionIsEmpty_) text = text.substr(0, sectionStart_);
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.remove_suffix(1);
  // The byte-order mark is decided on the trimmed text, so the name of a dropped empty section
  // cannot cause one.
  return Utf8FileBytes(text);
}

std::optional<platform::TFileError> TIniFile::Save() const {
  Check(writeMode_, "settings file saved in read mode");
  return platform::WriteFileAtomically(Utf16ToUtf8(fileName_), FileBytes());
}

// ---- Portable paths ----

void SetStoredPathRoots(std::u16string userDataFolder, std::u16string removableDriveRoot) {
  TStoredPathRoots& roots = PathRoots();
  // The closing "/" keeps neighbours out: "/home/u/data/" is no prefix of "/home/u/data2/x".
  if (!userDataFolder.empty() && !userDataFolder.ends_with(u'/')) userDataFolder += u'/';
  roots.userDataFolder = std::move(userDataFolder);
  // No drive and a drive mounted at "/" must stay apart: the first leaves this empty, while the
  // second is stored as empty text after its "/" is removed.
  roots.driveRoot.reset();
  if (removableDriveRoot.empty()) return;
  while (removableDriveRoot.ends_with(u'/')) removableDriveRoot.pop_back();
  roots.driveRoot = std::move(removableDriveRoot);
}

void SetDrivePathFormSuppressed(bool suppressed) { PathRoots().driveFormSuppressed = suppressed; }

std::u16string MakePortablePath(std::u16string_view path) {
  const TStoredPathRoots& roots = PathRoots();
  if (path.empty()) return {};
  // Tested before the drive, since the user data folder may lie on it. With the folder
  // "/media/stick/qm/" and the drive "/media/stick", "/media/stick/qm/a.rtf" becomes "%a.rtf" and
  // "/media/stick/b.rtf" becomes "%%/b.rtf".
  if (!roots.userDataFolder.empty() && path.starts_with(roots.userDataFolder)) {
    return u"%" + std::u16string(path.substr(roots.userDataFolder.size()));
  }
  if (roots.driveRoot && !roots.driveFormSuppressed && LiesOnDrive(path, *roots.driveRoot)) {
    return u"%%" + std::u16string(path.substr(roots.driveRoot->size()));
  }
  return std::u16string(path);
}

std::u16string ExpandPortablePath(std::u16string_view stored) {
  const TStoredPathRoots& roots = PathRoots();
  // Must be tested before the single "%", which would match this form as well.
  if (stored.starts_with(u"%%"))
    return roots.driveRoot.value_or(u"") + std::u16string(stored.substr(2));
  if (stored.starts_with(u'%')) return roots.userDataFolder + std::u16string(stored.substr(1));
  return std::u16string(stored);
}

// ---- The current store ----

TSettingsStorage& CurrentSettings() {
  // The reference returned below holds only until the next SetCurrentSettings, which destroys the
  // store it refers to.
  std::unique_ptr<TSettingsStorage>& store = CurrentStore();
  if (!store) store = std::make_unique<TSettingsStorage>();
  return *store;
}

void SetCurrentSettings(std::unique_ptr<TSettingsStorage> store) {
  CurrentStore() = std::move(store);
}

}  // namespace qm
