/*
 * Derives the keys of a password-protected PDF and enciphers its strings and streams. The
 * constructor works in a fixed order, because O goes into the file key and the file key into U.
 * Dictionary publishes O, U and the permissions, from which a reader repeats the derivation, and
 * Encrypt mixes the file key with an object number to get that object's own key.
 */
#include "output/pdf/PdfSecurity.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "output/pdf/PdfStrings.h"

namespace qm {
namespace {

constexpr std::array<std::uint8_t, 32> kPadding = {
    0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41, 0x64, 0x00, 0x4E, 0x56, 0xFF, 0xFA, 0x01, 0x08,
    0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68, 0x3E, 0x80, 0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A};

// Writes exactly 32 bytes: "abc" is followed by the first 29 padding bytes, an empty password
// gives the padding alone, and a longer one is cut.
void PadPassword(const TSecretBytes& password, std::uint8_t* out) {
  const std::size_t used = std::min<std::size_t>(password.size(), 32);
  std::copy_n(password.data(), used, out);
  std::copy_n(kPadding.begin(), 32 - used, out + used);
}

// MD5, then 50 more rounds over the digest: the key stretching of revision 3 and later.
void StretchedDigest(const std::uint8_t* data, std::size_t size, std::uint8_t* digest) {
  MD5Digest(data, size, digest);
  // Hashes in place, so MD5Digest must accept its output over its input.
  for (int round = 0; round < 50; ++round) MD5Digest(digest, 16, digest);
}

// RC4 under the key, then 19 passes under the key with each byte XORed with the pass number.
void Rc4TwentyPasses(const std::uint8_t* key, std::uint8_t* data, std::size_t size) {
  TSecretBlock<16> passKey;
  for (std::uint8_t pass = 0; pass < 20; ++pass) {
    // Pass 0 leaves the key as it is. Each pass starts a fresh RC4 state.
    for (std::size_t i = 0; i < 16; ++i) passKey.bytes[i] = key[i] ^ pass;
    TRc4Key(passKey.data(), 16).Crypt(data, size);
  }
}

}  // namespace

TPdfSecurity::TPdfSecurity(const TSecretBytes& password,
                           const std::array<std::uint8_t, 16>& fileId) {
  TSecretBlock<32> padded;
  PadPassword(password, padded.data());

  TSecretBlock<16> ownerKey;
  StretchedDigest(padded.data(), 32, ownerKey.data());
  // O is the padded password enciphered under a key made from that same password.
  std::copy(padded.bytes.begin(), padded.bytes.end(), o_.begin());
  Rc4TwentyPasses(ownerKey.data(), o_.data(), o_.size());

  TSecretBlock<32 + 32 + 4 + 16> keyInput;
  std::uint8_t* at = std::copy(padded.bytes.begin(), padded.bytes.end(), keyInput.data());
  at = std::copy(o_.begin(), o_.end(), at);
  // Low byte first: -1060 is FFFFFBDC, stored as DC FB FF FF. It must be the value Dictionary
  // writes as /P, or readers derive another key.
  const auto permissions = static_cast<std::uint32_t>(kPermissions);
  for (int shift = 0; shift < 32; shift += 8)
    *at++ = static_cast<std::uint8_t>(permissions >> shift);
  std::copy(fileId.begin(), fileId.end(), at);
  StretchedDigest(keyInput.data(), keyInput.bytes.size(), fileKey_.data());

  std::array<std::uint8_t, 32 + 16> check{};
  std::copy(kPadding.begin(), kPadding.end(), check.begin());
  std::copy(fileId.begin(), fileId.end(), check.begin() + 32);
  MD5Digest(check.data(), check.size(), u_.data());
  // Only the first 16 bytes are computed and compared by readers; the rest of U stays zero.
  Rc4TwentyPasses(fileKey_.data(), u_.data(), 16);
}

std::string TPdfSecurity::Dictionary() const {
  const auto hex = [](const std::array<std::uint8_t, 32>& bytes) {
    return PdfHexString({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
  };
  char permissions[16];
  std::snprintf(permissions, sizeof permissions, "%d", kPermissions);
  return "/CF<</StdCF<</AuthEvent/DocOpen/CFM/AESV2/Length 16>>>>/Filter/Standard/Length 128/O" +
         hex(o_) + "/P " + permissions + "/R 4/StmF/StdCF/StrF/StdCF/U" + hex(u_) + "/V 4";
}

std::string TPdfSecurity::Encrypt(std::uint32_t objectNumber, std::string_view data) const {
  TSecretBlock<16 + 5 + 4> keyInput;
  std::copy(fileKey_.bytes.begin(), fileKey_.bytes.end(), keyInput.data());
  // Object 258 gives 02 01 00. The next two bytes are the generation number, left as the block
  // starts out, which must be zero.
  for (int i = 0; i < 3; ++i)
    keyInput.bytes[16 + i] = static_cast<std::uint8_t>(objectNumber >> (8 * i));
  const char salt[] = "sAlT";
  std::copy_n(salt, 4, keyInput.data() + 21);
  TSecretBlock<16> objectKey;
  MD5Digest(keyInput.data(), keyInput.bytes.size(), objectKey.data());

  // Between 1 and 16: 5 bytes of data get 11, and 16 bytes get a whole extra block. The buffer is
  // filled with this value beforehand, so the tail is already right.
  const std::size_t padding = 16 - data.size() % 16;
  std::vector<std::uint8_t> buffer(16 + data.size() + padding, static_cast<std::uint8_t>(padding));
  FillWithRandomBytes(buffer.data(), 16);
  std::copy(data.begin(), data.end(), buffer.begin() + 16);
  // The block count includes the random vector at the front.
  AESEncryptCBC(buffer.data(), buffer.size() / 16, objectKey.data());
  return {buffer.begin(), buffer.end()};
}

}  // namespace qm
