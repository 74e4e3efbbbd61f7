// Address books: plain text files of named postal addresses, one block of
// non-empty lines per address (its name first), blocks apart by empty lines.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/FileIO.h"

namespace qm {

inline constexpr std::size_t kMaxAddressNameLength = 128;
inline constexpr std::size_t kMaxAddressLength = 512;

// One address; its lines are separated by CR LF.
struct TEnvAddress {
  std::u16string name;
  std::u16string address;
  bool operator==(const TEnvAddress&) const = default;
};
using TAddressList = std::vector<TEnvAddress>;

// The entries of a book file's bytes, normalised. Blocks without a name or
// without an address are dropped.
TAddressList ReadAddressBook(std::string_view bytes);
// The bytes of a book file: CR LF lines, UTF-8 with the byte-order mark only
// when some character is outside ASCII.
std::string AddressBookBytes(const TAddressList& entries);

// An unreadable or missing file gives an empty book.
TAddressList LoadAddressBook(const std::string& path);
// Replaces the file whole or leaves it as it was; the error says why not.
[[nodiscard]] std::optional<platform::TFileError> SaveAddressBook(const std::string& path,
                                                        const TAddressList& entries);

// Drops entries that repeat an earlier entry's name and address (ignoring
// case), renames entries that repeat only a name ("Home (2)"), and sorts the
// list by name. Names compare ignoring case, as addresses do.
void NormalizeAddressList(TAddressList& entries);

// The text cut to at most `limit` code units, never inside a surrogate pair.
std::u16string CutAddressText(std::u16string_view text, std::size_t limit);

// An address as typed, ready to be stored: an empty line inside it keeps one
// blank, so that it cannot split the address's block in the book file.
std::u16string AddressForStoring(std::u16string_view typed);

}  // namespace qm
