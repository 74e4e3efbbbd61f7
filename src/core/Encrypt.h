// The cipher of encrypted documents (the PC1 stream cipher in two chained
// states, password keys, the 16-byte hash and running check block), the
// memory that holds passwords and keys, and the MD5, RC4 and AES-128
// primitives of the PDF writer.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string_view>

namespace qm {

// ---- Secrets in memory ----------------------------------------------------------------

// Overwrites the bytes in a way the compiler may not drop.
void WipeMemory(void* data, std::size_t size);

// Bytes of a password or key. They never move (the buffer is allocated once
// at its size) and are overwritten before the memory is given back, so no
// stale copy is left behind; copies are made only on purpose (Clone).
class TSecretBytes {
 public:
  TSecretBytes() = default;
  explicit TSecretBytes(std::size_t size);
  TSecretBytes(const void* data, std::size_t size);
  ~TSecretBytes() { Clear(); }
  TSecretBytes(TSecretBytes&& other) noexcept;
  TSecretBytes& operator=(TSecretBytes&& other) noexcept;
  TSecretBytes(const TSecretBytes&) = delete;
  TSecretBytes& operator=(const TSecretBytes&) = delete;

  TSecretBytes Clone() const { return TSecretBytes(data(), size_); }
  // Wipes the bytes and becomes empty.
  void Clear();

  std::uint8_t* data() { return bytes_.get(); }
  const std::uint8_t* data() const { return bytes_.get(); }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::span<const std::uint8_t> bytes() const { return {bytes_.get(), size_}; }
  bool operator==(const TSecretBytes& other) const;

 private:
  std::unique_ptr<std::uint8_t[]> bytes_;
  std::size_t size_ = 0;
};

// A fixed-size block of key material, wiped when it goes out of scope.
template <std::size_t N>
struct TSecretBlock {
  std::array<std::uint8_t, N> bytes{};
  TSecretBlock() = default;
  ~TSecretBlock() { WipeMemory(bytes.data(), N); }
  TSecretBlock(const TSecretBlock&) = delete;
  TSecretBlock& operator=(const TSecretBlock&) = delete;
  std::uint8_t* data() { return bytes.data(); }
  const std::uint8_t* data() const { return bytes.data(); }
};

// Fills the bytes from the operating system's cryptographically secure
// random source; throws std::runtime_error when it cannot.
void FillWithRandomBytes(std::uint8_t* data, std::size_t size);

// ---- The document cipher ------------------------------------------------------------------

// The status-bar progress of a long key derivation. Empty members show nothing.
struct TEncryptionProgress {
  std::function<void(std::int64_t maximum)> start;
  std::function<void(std::int64_t position)> step;
  std::function<void()> end;
};

// One PC1-128 key state: the key and the cipher's two running words.
struct TPC1State {
  std::array<std::uint8_t, 16> key{};
  std::uint16_t carry = 0;    // x1a2 of the published algorithm
  std::uint16_t product = 0;  // si
  std::array<std::uint16_t, 8> words{};

  void Install(const std::uint8_t* newKey);
  // The next keystream byte; it does not depend on the byte it enciphers.
  std::uint8_t NextKeyByte();
  // Every key byte XORed with the plain byte just processed.
  void Mix(std::uint8_t plain) {
    for (std::uint8_t& byte : key) byte ^= plain;
  }
  void Wipe();
};

class TEncryptionManager {
 public:
  static constexpr std::size_t kHashSize = 16;
  static constexpr std::size_t kSignatureSize = 10;
  static constexpr std::size_t kHeaderSize = 42;
  static constexpr std::string_view kSignature = "845S Cnbxe";
  using THash = std::array<std::uint8_t, kHashSize>;

  // `hashKey`: the fixed initial key of Hash (DocumentHashKey()). The seed of
  // the string operations is taken from the random source.
  explicit TEncryptionManager(const THash& hashKey);
  ~TEncryptionManager();
  TEncryptionManager(const TEncryptionManager&) = delete;
  TEncryptionManager& operator=(const TEncryptionManager&) = delete;

  // A byte of an input event folded into the entropy pool.
  void AddEntropy(std::uint8_t value);

  // A 16-byte digest that depends on nothing but the bytes (key A's state is
  // put back afterwards, key B is not touched).
  THash Hash(const std::uint8_t* data, std::size_t size);

  // In place; each call continues the states the previous one left, so a
  // stream may be cut into pieces anywhere. Encrypt folds every plain byte
  // into the check block, and so does Decrypt with every byte it restores.
  void Encrypt(std::uint8_t* buffer, std::size_t size);
  void Decrypt(std::uint8_t* buffer, std::size_t size);

  // Fills the 42-byte header of an encrypted document (signature, two fresh
  // body keys enciphered with the password's key) and installs the body
  // keys with an empty check block for the Encrypt calls that follow.
  void BeginEncryption(std::uint8_t* header, std::span<const std::uint8_t> password,
                       const TEncryptionProgress* progress = nullptr);
  // Installs the body keys that the header and the password give. A wrong
  // password is not detected here: it gives wrong keys, which the trailer
  // check at the end of the body finds.
  void BeginDecryption(const std::uint8_t* header, std::span<const std::uint8_t> password);

  // The form in which a password is kept in memory for the run of the
  // program (enciphered under this manager's random seed), and back. They
  // replace the installed states.
  TSecretBytes EncryptString(std::span<const std::uint8_t> text);
  TSecretBytes DecryptString(std::span<const std::uint8_t> text);

  const THash& CheckBlock() const { return check_; }
  void SetCheckBlock(const THash& block) { check_ = block; }
  // Hash of the check block: the trailer of an encrypted document.
  THash CheckValue();

 private:
  void InstallKeys(const std::uint8_t* keyA, const std::uint8_t* keyB);
  void PasswordKey(std::span<const std::uint8_t> password, std::uint8_t* key,
                   const TEncryptionProgress* progress);
  void InstallSeedKey();

  TPC1State stateA_;
  TPC1State stateB_;
  std::uint32_t checkIndex_ = 0;
  std::array<std::uint8_t, 32> pool_{};
  std::uint32_t poolIndex_ = 0;
  std::array<std::uint8_t, 16> seed_{};
  THash check_{};
  THash hashKey_{};
};

// Rounds of re-hashing that stretch a password into its key.
inline constexpr int kPasswordHashRounds = 2048;

// The fixed initial key of TEncryptionManager::Hash: the setting
// "DocumentHashKey" of section "Encryption" (32 hexadecimal digits), else
// the built-in value. Files enciphered under one key open only under the same.
TEncryptionManager::THash DocumentHashKey();
const TEncryptionManager::THash& BuiltinDocumentHashKey();

// The process's manager (entropy pool and in-memory passwords), created on
// first use.
TEncryptionManager& GetEncryptionManager();

// A password as a document keeps it in memory, and the plain bytes back.
TSecretBytes ProtectPassword(std::span<const std::uint8_t> password);
TSecretBytes RevealPassword(const TSecretBytes& protectedPassword);

// ---- Primitives of the PDF writer -----------------------------------------------------------

// RFC 1321. Inputs must stay below 512 MiB.
void MD5Digest(const std::uint8_t* data, std::size_t size, std::uint8_t* digest);

// An RC4 key schedule, wiped with the object: every Crypt XORs the buffer
// with the keystream starting again from the schedule.
class TRc4Key {
 public:
  TRc4Key(const std::uint8_t* key, std::size_t keySize);
  void Crypt(std::uint8_t* buffer, std::size_t size) const;

 private:
  TSecretBlock<256> schedule_;
};

// AES-128 (FIPS-197) in CBC mode, in place: the buffer holds `blocks`
// 16-byte blocks, the first being the initialisation vector, which stays.
void AESEncryptCBC(std::uint8_t* buffer, std::size_t blocks, const std::uint8_t* key);

}  // namespace qm
