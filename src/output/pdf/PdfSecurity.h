// Password protection of a PDF file with the standard security handler
// (revision 4, AES-128 in CBC mode): the O and U entries, the file key, each
// object's key, and the encryption of strings and streams. The one password
// opens the file and owns it; the key material is wiped when the handler ends.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/Encrypt.h"

namespace qm {

class TPdfSecurity {
 public:
  // Printing, changing, copying, forms, accessibility and high-quality
  // printing allowed; changing annotations and assembling refused.
  static constexpr std::int32_t kPermissions = -1060;

  // `password`: one byte a character (Latin-1), used up to 32 bytes;
  // `fileId`: the first element of the file's /ID.
  TPdfSecurity(const TSecretBytes& password, const std::array<std::uint8_t, 16>& fileId);

  // The encryption dictionary's entries (without << >>).
  std::string Dictionary() const;
  // The data encrypted for the object: a random 16-byte vector, then the
  // data padded to whole blocks and enciphered.
  std::string Encrypt(std::uint32_t objectNumber, std::string_view data) const;

  const std::array<std::uint8_t, 32>& O() const { return o_; }
  const std::array<std::uint8_t, 32>& U() const { return u_; }

 private:
  std::array<std::uint8_t, 32> o_{};
  std::array<std::uint8_t, 32> u_{};
  TSecretBlock<16> fileKey_;
};

}  // namespace qm
