/*
 * Turns the text of an address book file into a list of named addresses and back. Reading splits
 * the text into lines, gathers each block into an entry, cuts it to the length limits and hands
 * the list to the normaliser, which makes names unique and sorts them. Writing puts the entries
 * out as given, so an address must already be free of empty lines, or the next read would break
 * its block apart.
 */
#include "output/addresses/AddressBook.h"

#include <algorithm>
#include <map>
#include <set>

#include "core/settings/Settings.h"
#include "core/text/Unicode.h"
#include "platform/base/Limits.h"
#include "platform/base/Locale.h"

namespace qm {
namespace {

constexpr std::u16string_view kLineBreak = u"\r\n";
// A book is a list a person types; more than this is no address book.
constexpr std::size_t kMaxAddressBookBytes = 16 * 1024 * 1024;

// CR LF, a lone CR and a lone LF each end one line. A break at the very end adds no empty line
// after it.
std::vector<std::u16string> SplitLines(std::u16string_view text) {
  std::vector<std::u16string> lines;
  std::u16string line;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == u'\r' || c == u'\n') {
      lines.push_back(std::move(line));
      line.clear();
      if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    } else {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

// Cut first, so that a cut inside a line break cannot leave half of it.
std::u16string TrimmedAddress(const std::u16string& joined) {
  std::u16string address = CutAddressText(joined, kMaxAddressLength);
  while (!address.empty() && (address.back() == u'\r' || address.back() == u'\n')) address.pop_back();
  return address;
}

// Orders both the map of seen names and the final sort, so names differing only in case are one
// key.
struct TIgnoringCase {
  bool operator()(const std::u16string& a, const std::u16string& b) const {
    return platform::CompareIgnoringCase(platform::UserDefaultLocale(), a, b) < 0;
  }
};

bool EqualIgnoringCase(std::u16string_view a, std::u16string_view b) {
  return platform::CompareIgnoringCase(platform::UserDefaultLocale(), a, b) == 0;
}

bool IsNumberSuffixCharacter(char16_t c) {
  return c == u' ' || c == u'(' || c == u')' || (c >= u'0' && c <= u'9');
}

// "Home (2)" and "Home 3" lose their numbers before a new one is added.
std::u16string NameWithoutNumber(std::u16string name) {
  // Short names stay whole. In longer ones all trailing digits, blanks and brackets go, so "Flat
  // 12" becomes "Flat"; a name made only of such characters is kept.
  if (name.size() <= 4) return name;
  std::size_t end = name.size();
  while (end > 0 && IsNumberSuffixCharacter(name[end - 1])) --end;
  if (end > 0) name.resize(end);
  return name;
}

// Cut so that the numbered name still fits a name's length.
std::u16string NumberedName(const std::u16string& base, int number) {
  const std::u16string suffix = u" (" + Utf8ToUtf16(std::to_string(number)) + u")";
  return CutAddressText(base, kMaxAddressNameLength - suffix.size()) + suffix;
}

}  // namespace

TAddressList ReadAddressBook(std::string_view bytes) {
  const std::vector<std::u16string> lines = SplitLines(Utf8ToUtf16(FileTextAsUtf8(bytes)));
  TAddressList entries;
  for (std::size_t i = 0; i < lines.size();) {
    if (lines[i].empty()) {
      ++i;
      continue;
    }
    TEnvAddress entry{CutAddressText(lines[i], kMaxAddressNameLength), {}};
    for (++i; i < lines.size() && !lines[i].empty(); ++i) {
      if (!entry.address.empty()) entry.address += kLineBreak;
      entry.address += lines[i];
    }
    entry.address = TrimmedAddress(entry.address);
    if (!entry.name.empty() && !entry.address.empty()) entries.push_back(std::move(entry));
  }
  NormalizeAddressList(entries);
  return entries;
}

std::string AddressBookBytes(const TAddressList& entries) {
  std::u16string text;
  for (const TEnvAddress& entry : entries) {
    // The extra break makes the empty line between two blocks; the first block has none before it.
    if (&entry != &entries.front()) text += kLineBreak;
    text += entry.name;
    text += kLineBreak;
    text += entry.address;
    text += kLineBreak;
  }
  return Utf8FileBytes(Utf16ToUtf8(text));
}

TAddressList LoadAddressBook(const std::string& path) {
  std::string bytes;
  // A set result means the read failed.
  if (platform::ReadWholeFile(path, kMaxAddressBookBytes, bytes)) return {};
  return ReadAddressBook(bytes);
}

std::optional<platform::TFileError> SaveAddressBook(const std::string& path, const TAddressList& entries) {
  return platform::WriteFileAtomically(path, AddressBookBytes(entries));
}

void NormalizeAddressList(TAddressList& entries) {
  std::map<std::u16string, std::u16string, TIgnoringCase> seen;  // name → address
  TAddressList kept;
  kept.reserve(entries.size());
  for (TEnvAddress& entry : entries) {
    const auto found = seen.find(entry.name);
    // Given Home with address A, home with B and HOME with A, the second becomes "home (2)" and
    // the third is dropped.
    if (found != seen.end()) {
      if (EqualIgnoringCase(found->second, entry.address)) continue;
      const std::u16string base = NameWithoutNumber(entry.name);
      int number = 2;
      while (seen.contains(NumberedName(base, number))) ++number;
      entry.name = NumberedName(base, number);
    }
    // Copied before the move below takes the strings, and under the new name, so later numbering
    // skips it.
    seen.emplace(entry.name, entry.address);
    kept.push_back(std::move(entry));
  }
  std::stable_sort(kept.begin(), kept.end(), [](const TEnvAddress& a, const TEnvAddress& b) {
    return TIgnoringCase{}(a.name, b.name);
  });
  entries = std::move(kept);
}

std::u16string CutAddressText(std::u16string_view text, std::size_t limit) {
  if (text.size() <= limit) return std::u16string(text);
  // A high surrogate as the last kept unit would lose its partner, so the cut moves one unit back.
  if (limit > 0 && IsHighSurrogate(text[limit - 1])) --limit;
  return std::u16string(text.substr(0, limit));
}

std::u16string AddressForStoring(std::u16string_view typed) {
  std::u16string stored(typed);
  const std::u16string_view emptyLine = u"\r\n\r\n";
  // The search resumes at the inserted blank, so the second break can still pair with a third:
  // three breaks in a row get a blank between each two.
  for (std::size_t at = stored.find(emptyLine); at != std::u16string::npos;
       at = stored.find(emptyLine, at + 2)) {
    stored.insert(at + 2, u" ");
  }
  return stored;
}

}  // namespace qm
