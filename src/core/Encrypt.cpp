// The document cipher, secret memory, MD5, RC4 and AES-128.
#include "core/Encrypt.h"

#include <sys/random.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>

#include "core/ProgramState.h"
#include "core/settings/Settings.h"

namespace qm {
namespace {

// Enciphers document bodies and in-memory passwords with two chained PC1 states, and supplies MD5,
// RC4 and AES-CBC as independent primitives. For a document, BeginEncryption or BeginDecryption
// derives the password key, uses it on the header's body keys and installs those; Encrypt or
// Decrypt then runs over the body, and CheckValue hashes the bytes folded on the way. The string
// operations share the same two states, so they must not run in the middle of a document. Buffers
// for keys are wiped through WipeMemory.
constexpr std::string_view kSettingsSection = "Encryption";
constexpr std::string_view kHashKeySetting = "DocumentHashKey";

// The built-in initial key of the document hash.
constexpr TEncryptionManager::THash kBuiltinHashKey = {0x5B, 0xC1, 0x07, 0x9E, 0x3A, 0xD4,
                                                       0x62, 0x18, 0xF0, 0x8D, 0x27, 0xB5,
                                                       0x4C, 0xE9, 0x91, 0x36};

// Joins two key bytes with the high byte first: 0x12, 0x34 at index 0 give 0x1234. `index` runs
// from 0 to 7.
std::uint16_t KeyWord(const std::array<std::uint8_t, 16>& key, int index) {
  return static_cast<std::uint16_t>(key[static_cast<std::size_t>(2 * index)] << 8 |
                                    key[static_cast<std::size_t>(2 * index + 1)]);
}

}  // namespace

// ---- Secrets in memory ----------------------------------------------------------------

void WipeMemory(void* data, std::size_t size) {
  // An ordinary memset just before the memory is released could be removed as a dead store;
  // explicit_bzero is not. The null test lets an empty TSecretBytes be cleared.
  if (data && size > 0) explicit_bzero(data, size);
}

// make_unique zeroes the bytes. Size 0 allocates nothing, so data() is then null.
TSecretBytes::TSecretBytes(std::size_t size)
    : bytes_(size > 0 ? std::make_unique<std::uint8_t[]>(size) : nullptr), size_(size) {}

TSecretBytes::TSecretBytes(const void* data, std::size_t size) : TSecretBytes(size) {
  if (size > 0) std::memcpy(bytes_.get(), data, size);
}

TSecretBytes::TSecretBytes(TSecretBytes&& other) noexcept
    : bytes_(std::move(other.bytes_)), size_(other.size_) {
  // The moved pointer is null by now; the size has to follow, or bytes() would describe a span
  // over null.
  other.size_ = 0;
}

TSecretBytes& TSecretBytes::operator=(TSecretBytes&& other) noexcept {
  if (this != &other) {
    // Assigning the pointer alone would free the old buffer with its secret still in it. The
    // self-assignment test keeps this call from destroying the value being moved.
    Clear();
    bytes_ = std::move(other.bytes_);
    size_ = other.size_;
    other.size_ = 0;
  }
  return *this;
}

void TSecretBytes::Clear() {
  // Wiping comes first, while the pointer and size are still valid. A second Clear finds null and
  // does nothing.
  WipeMemory(bytes_.get(), size_);
  bytes_.reset();
  size_ = 0;
}

bool TSecretBytes::operator==(const TSecretBytes& other) const {
  return size_ == other.size_ && (size_ == 0 || std::memcmp(data(), other.data(), size_) == 0);
}

void FillWithRandomBytes(std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    // getrandom may deliver fewer bytes than asked for or be interrupted by a signal, so the loop
    // continues from where it stopped. When it throws, the buffer may be partly filled.
    const ssize_t got = getrandom(data, size, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("the random source of the system is not available");
    }
    data += got;
    size -= static_cast<std::size_t>(got);
  }
}

// ---- PC1 ----------------------------------------------------------------------------------

void TPC1State::Install(const std::uint8_t* newKey) {
  // Resetting the running words together with the key makes the keystream start afresh, so the
  // same key gives the same sequence again.
  std::memcpy(key.data(), newKey, key.size());
  carry = 0;
  product = 0;
  words.fill(0);
}

std::uint8_t TPC1State::NextKeyByte() {
  // Eight rounds, one per key word, each feeding its word into the next through `words`. The call
  // advances carry, product and words, so both sides must make the same number of calls in the
  // same order.
  std::uint16_t combined = 0;
  for (int i = 0; i < 8; ++i) {
    const std::uint16_t keyWord = KeyWord(key, i);
    std::uint16_t w = i == 0 ? keyWord
                             : static_cast<std::uint16_t>(words[static_cast<std::size_t>(i - 1)] ^
                                                          keyWord);
    // The code round of the published PC1-128, in 16-bit arithmetic.
    const auto start = static_cast<std::uint16_t>(carry + i);
    const auto newProduct = static_cast<std::uint16_t>(0x015A * w);
    // Operands are promoted to int, and the largest product, 65535 * 0x4E35 = 1312076235, still
    // fits with both addends. The casts then keep the low 16 bits, which the cipher depends on.
    const auto mixed = static_cast<std::uint16_t>(product + start * 0x4E35 + newProduct);
    carry = mixed;
    product = newProduct;
    w = static_cast<std::uint16_t>(w * 0x4E35 + 1);
    words[static_cast<std::size_t>(i)] = w;
    const auto result = static_cast<std::uint16_t>(w ^ mixed);
    combined = i == 0 ? result : static_cast<std::uint16_t>(combined ^ result);
  }
  // Folds the two halves into one byte: 0xA1B2 gives 0xA1 ^ 0xB2 = 0x13.
  return static_cast<std::uint8_t>((combined >> 8) ^ (combined & 0xFF));
}

void TPC1State::Wipe() {
  WipeMemory(key.data(), key.size());
  // sizeof counts bytes (16), where words.size() would count elements (8) and leave half of them.
  WipeMemory(words.data(), sizeof words);
  carry = product = 0;
}

// ---- The manager ----------------------------------------------------------------------------

TEncryptionManager::TEncryptionManager(const THash& hashKey) : hashKey_(hashKey) {
  FillWithRandomBytes(seed_.data(), seed_.size());
}

TEncryptionManager::~TEncryptionManager() {
  stateA_.Wipe();
  stateB_.Wipe();
  WipeMemory(pool_.data(), pool_.size());
  WipeMemory(seed_.data(), seed_.size());
  WipeMemory(check_.data(), check_.size());
}

void TEncryptionManager::AddEntropy(std::uint8_t value) {
  const auto ticks = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::steady_clock::now().time_since_epoch())
                         .count();
  // XOR keeps what earlier events contributed, and the index wraps from 31 to 0. Only the low byte
  // of the millisecond clock is used.
  pool_[poolIndex_] ^= static_cast<std::uint8_t>(value ^ (ticks & 0xFF));
  poolIndex_ = (poolIndex_ + 1) % pool_.size();
}

TEncryptionManager::THash TEncryptionManager::Hash(const std::uint8_t* data, std::size_t size) {
  // Hash borrows state A, so the caller's state is saved here and put back at the end. That allows
  // a hash in the middle of a stream.
  TPC1State saved = stateA_;
  stateA_.Install(hashKey_.data());
  THash out{};
  std::size_t position = 0;
  for (std::size_t i = 0; i < size; ++i) {
    // Past 16 bytes, earlier output is overwritten, yet earlier input still counts because Mix has
    // changed the key.
    out[position] = stateA_.NextKeyByte();
    stateA_.Mix(data[i]);
    position = (position + 1) % kHashSize;
  }
  // Ten more passes over the 16 output bytes, starting where the input stopped: after 20 bytes, at
  // position 4. Empty input gets these rounds alone and so has a fixed digest for a given hash
  // key.
  for (int round = 0; round < 160; ++round) {
    const std::uint8_t previous = out[position];
    out[position] = stateA_.NextKeyByte();
    stateA_.Mix(previous);
    position = (position + 1) % kHashSize;
  }
  stateA_ = saved;
  saved.Wipe();
  return out;
}

void TEncryptionManager::Encrypt(std::uint8_t* buffer, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    // The plain byte is kept because the buffer is overwritten before Mix needs it. Mix must
    // follow NextKeyByte: the receiver knows a byte only after deciphering it, so that byte may
    // affect later key bytes only.
    const std::uint8_t plain = buffer[i];
    check_[checkIndex_] ^= plain;
    checkIndex_ = (checkIndex_ + 1) % kHashSize;
    buffer[i] = static_cast<std::uint8_t>(plain ^ stateA_.NextKeyByte());
    stateA_.Mix(plain);
  }
  // The second pass enciphers the output of the first and mixes in that intermediate byte. The
  // states do not touch each other, so two passes equal byte-by-byte work, and a body can be cut
  // at any point.
  for (std::size_t i = 0; i < size; ++i) {
    const std::uint8_t input = buffer[i];
    buffer[i] = static_cast<std::uint8_t>(input ^ stateB_.NextKeyByte());
    stateB_.Mix(input);
  }
}

void TEncryptionManager::Decrypt(std::uint8_t* buffer, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    // Undoes Encrypt in reverse order, state B first. After the XOR the buffer holds the
    // intermediate byte, the same one Encrypt mixed into B.
    buffer[i] = static_cast<std::uint8_t>(buffer[i] ^ stateB_.NextKeyByte());
    stateB_.Mix(buffer[i]);
  }
  for (std::size_t i = 0; i < size; ++i) {
    const auto plain = static_cast<std::uint8_t>(buffer[i] ^ stateA_.NextKeyByte());
    buffer[i] = plain;
    check_[checkIndex_] ^= plain;
    checkIndex_ = (checkIndex_ + 1) % kHashSize;
    stateA_.Mix(plain);
  }
}

void TEncryptionManager::InstallKeys(const std::uint8_t* keyA, const std::uint8_t* keyB) {
  stateA_.Install(keyA);
  stateB_.Install(keyB);
}

void TEncryptionManager::PasswordKey(std::span<const std::uint8_t> password, std::uint8_t* key,
                                     const TEncryptionProgress* progress) {
  const bool shows = progress && progress->start;
  if (shows) progress->start(kPasswordHashRounds);
  // One hash of the password, then kPasswordHashRounds hashes of the result, 2049 in all. Hash
  // restores state A, so the installed keys survive this call.
  THash value = Hash(password.data(), password.size());
  for (int round = 0; round < kPasswordHashRounds; ++round) {
    THash next = Hash(value.data(), value.size());
    value = next;
    WipeMemory(next.data(), next.size());
    // Steps count from 1 up to the maximum given to `start`. Without a `start` function, neither
    // `step` nor `end` is called.
    if (shows && progress->step) progress->step(round + 1);
  }
  if (shows && progress->end) progress->end();
  std::memcpy(key, value.data(), kHashSize);
  WipeMemory(value.data(), value.size());
}

void TEncryptionManager::BeginEncryption(std::uint8_t* header,
                                         std::span<const std::uint8_t> password,
                                         const TEncryptionProgress* progress) {
  // Header layout: signature in bytes 0 to 9, first body key in 10 to 25, second in 26 to 41.
  std::memcpy(header, kSignature.data(), kSignatureSize);
  {
    TSecretBlock<32> fresh;
    FillWithRandomBytes(fresh.data(), fresh.bytes.size());
    // Fresh random bytes are XORed over the collected input entropy, so the body keys depend on
    // both sources and differ from one call to the next.
    for (std::size_t i = 0; i < pool_.size(); ++i) pool_[i] ^= fresh.bytes[i];
  }
  TSecretBlock<kHashSize> bodyKey1, bodyKey2, passwordKey;
  bodyKey1.bytes = Hash(pool_.data(), 16);
  bodyKey2.bytes = Hash(pool_.data() + 16, 16);
  std::memcpy(header + kSignatureSize, bodyKey1.data(), kHashSize);
  std::memcpy(header + kSignatureSize + kHashSize, bodyKey2.data(), kHashSize);
  PasswordKey(password, passwordKey.data(), progress);
  InstallKeys(passwordKey.data(), passwordKey.data());
  // Enciphers the header copies in place; bodyKey1 and bodyKey2 keep the plain keys for the
  // installation below. The second call continues the states of the first, so BeginDecryption must
  // go through the keys in the same order.
  Encrypt(header + kSignatureSize, kHashSize);
  Encrypt(header + kSignatureSize + kHashSize, kHashSize);
  InstallKeys(bodyKey1.data(), bodyKey2.data());
  // Enciphering the keys has folded them into the check block. It must start empty for the body,
  // or the trailer would not match the one computed when reading.
  check_.fill(0);
  checkIndex_ = 0;
}

void TEncryptionManager::BeginDecryption(const std::uint8_t* header,
                                         std::span<const std::uint8_t> password) {
  TSecretBlock<2 * kHashSize> bodyKeys;
  TSecretBlock<kHashSize> passwordKey;
  PasswordKey(password, passwordKey.data(), nullptr);
  InstallKeys(passwordKey.data(), passwordKey.data());
  // The header is const, so the keys are deciphered in a copy that is wiped on return. The
  // signature is skipped, not compared.
  std::memcpy(bodyKeys.data(), header + kSignatureSize, 2 * kHashSize);
  Decrypt(bodyKeys.data(), kHashSize);
  Decrypt(bodyKeys.data() + kHashSize, kHashSize);
  InstallKeys(bodyKeys.data(), bodyKeys.data() + kHashSize);
  check_.fill(0);
  checkIndex_ = 0;
}

void TEncryptionManager::InstallSeedKey() {
  TSecretBlock<kHashSize> key;
  // The seed is set once in the constructor, so EncryptString and DecryptString start from
  // identical states as long as the same manager is used.
  key.bytes = Hash(seed_.data(), seed_.size());
  InstallKeys(key.data(), key.data());
}

TSecretBytes TEncryptionManager::EncryptString(std::span<const std::uint8_t> text) {
  // Replaces both installed keys, and the Encrypt below also folds the text into the check block.
  // The result has the length of the text, and an empty text gives an empty result.
  InstallSeedKey();
  TSecretBytes copy(text.data(), text.size());
  Encrypt(copy.data(), copy.size());
  return copy;
}

TSecretBytes TEncryptionManager::DecryptString(std::span<const std::uint8_t> text) {
  InstallSeedKey();
  TSecretBytes copy(text.data(), text.size());
  Decrypt(copy.data(), copy.size());
  return copy;
}

TEncryptionManager::THash TEncryptionManager::CheckValue() {
  // Leaves the stream states and the check block as they were, so it can be called at the end of a
  // body without upsetting anything.
  return Hash(check_.data(), check_.size());
}

const TEncryptionManager::THash& BuiltinDocumentHashKey() { return kBuiltinHashKey; }

TEncryptionManager::THash DocumentHashKey() {
  TEncryptionManager::THash key{};
  TSettingsStorage& settings = CurrentSettings();
  settings.OpenSection(kSettingsSection);
  settings.ReadBinaryInto(kHashKeySetting, key, kBuiltinHashKey);
  return key;
}

TEncryptionManager& GetEncryptionManager() {
  // The hash key is read when the manager is created and copied into it. A later change of the
  // setting does not reach an existing manager.
  return ProgramState().Part<TEncryptionManager>(
      [] { return std::make_unique<TEncryptionManager>(DocumentHashKey()); });
}

TSecretBytes ProtectPassword(std::span<const std::uint8_t> password) {
  return GetEncryptionManager().EncryptString(password);
}

TSecretBytes RevealPassword(const TSecretBytes& protectedPassword) {
  // Works only on the result of ProtectPassword from the same run, because the seed is random for
  // each manager. Like ProtectPassword, it replaces the installed document keys.
  return GetEncryptionManager().DecryptString(protectedPassword.bytes());
}

// ---- MD5 ----------------------------------------------------------------------------------

namespace {

constexpr std::uint32_t kMd5Sines[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613,
    0xfd469501, 0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193,
    0xa679438e, 0x49b40821, 0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d,
    0x02441453, 0xd8a1e681, 0xe7d3fbc8, 0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed,
    0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a, 0xfffa3942, 0x8771f681, 0x6d9d6122,
    0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70, 0x289b7ec6, 0xeaa127fa,
    0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665, 0xf4292244,
    0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb,
    0xeb86d391};
constexpr int kMd5Shifts[64] = {7,  12, 17, 22, 7,  12, 17, 22, 7,  12, 17, 22, 7,  12, 17, 22,
                                5,  9,  14, 20, 5,  9,  14, 20, 5,  9,  14, 20, 5,  9,  14, 20,
                                4,  11, 16, 23, 4,  11, 16, 23, 4,  11, 16, 23, 4,  11, 16, 23,
                                6,  10, 15, 21, 6,  10, 15, 21, 6,  10, 15, 21, 6,  10, 15, 21};

std::uint32_t RotateLeft(std::uint32_t value, int count) {
  // `count` must lie between 1 and 31, since a shift by 32 is undefined; the shift table holds 4
  // to 23.
  return (value << count) | (value >> (32 - count));
}

void Md5Block(const std::uint8_t* block, std::array<std::uint32_t, 4>& state) {
  std::uint32_t m[16];
  for (int i = 0; i < 16; ++i) {
    // Assembles words low byte first whatever the host's byte order: 01 02 03 04 becomes
    // 0x04030201.
    m[i] = static_cast<std::uint32_t>(block[4 * i]) |
           static_cast<std::uint32_t>(block[4 * i + 1]) << 8 |
           static_cast<std::uint32_t>(block[4 * i + 2]) << 16 |
           static_cast<std::uint32_t>(block[4 * i + 3]) << 24;
  }
  std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  for (int i = 0; i < 64; ++i) {
    std::uint32_t f;
    int g;
    if (i < 16) {
      f = (b & c) | (~b & d);
      g = i;
    } else if (i < 32) {
      f = (d & b) | (~d & c);
      g = (5 * i + 1) % 16;
    } else if (i < 48) {
      f = b ^ c ^ d;
      g = (3 * i + 5) % 16;
    } else {
      f = c ^ (b | ~d);
      g = (7 * i) % 16;
    }
    // The four registers rotate by one place. `a` is replaced last because the new `b` still needs
    // its old value.
    const std::uint32_t next = d;
    d = c;
    c = b;
    b = b + RotateLeft(a + f + kMd5Sines[i] + m[g], kMd5Shifts[i]);
    a = next;
  }
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
}

}  // namespace

void MD5Digest(const std::uint8_t* data, std::size_t size, std::uint8_t* digest) {
  std::array<std::uint32_t, 4> state = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
  // Full blocks are hashed straight from the input: for 150 bytes `whole` is 128 and 22 bytes go
  // to the tail.
  const std::size_t whole = size / 64 * 64;
  for (std::size_t at = 0; at < whole; at += 64) Md5Block(data + at, state);
  // The tail, padded in a buffer of its own: 0x80, zeros, the bit length.
  std::uint8_t tail[128] = {};
  const std::size_t rest = size - whole;
  if (rest > 0) std::memcpy(tail, data + whole, rest);
  tail[rest] = 0x80;
  // The 0x80 byte and the 8-byte length must fit behind the rest: 55 + 1 + 8 = 64 just does, while
  // 56 needs a second block.
  const std::size_t tailSize = rest < 56 ? 64 : 128;
  const auto bits = static_cast<std::uint32_t>(size << 3);
  // Writes the low four length bytes, low byte first; the upper four stay zero from the
  // initialiser.
  for (int i = 0; i < 4; ++i) tail[tailSize - 8 + i] = static_cast<std::uint8_t>(bits >> (8 * i));
  for (std::size_t at = 0; at < tailSize; at += 64) Md5Block(tail + at, state);
  for (int i = 0; i < 16; ++i) digest[i] = static_cast<std::uint8_t>(state[i / 4] >> (8 * (i % 4)));
}

// ---- RC4 ----------------------------------------------------------------------------------

TRc4Key::TRc4Key(const std::uint8_t* key, std::size_t keySize) {
  std::array<std::uint8_t, 256>& s = schedule_.bytes;
  for (int i = 0; i < 256; ++i) s[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
  // An empty key leaves the identity table, and returning here avoids a remainder by zero below.
  if (keySize == 0) return;
  std::uint8_t j = 0;
  for (std::size_t i = 0; i < 256; ++i) {
    j = static_cast<std::uint8_t>(j + s[i] + key[i % keySize]);
    std::swap(s[i], s[j]);
  }
}

void TRc4Key::Crypt(std::uint8_t* buffer, std::size_t size) const {
  TSecretBlock<256> s;
  // Works on a copy so that the schedule stays unchanged. Crypting the same buffer twice restores
  // it, but data split over two calls does not continue one keystream.
  s.bytes = schedule_.bytes;
  std::uint8_t i = 0, j = 0;
  for (std::size_t n = 0; n < size; ++n) {
    i = static_cast<std::uint8_t>(i + 1);
    j = static_cast<std::uint8_t>(j + s.bytes[i]);
    std::swap(s.bytes[i], s.bytes[j]);
    buffer[n] ^= s.bytes[static_cast<std::uint8_t>(s.bytes[i] + s.bytes[j])];
  }
}

// ---- AES-128 --------------------------------------------------------------------------------

namespace {

constexpr std::uint8_t kSBox[256] = {
    0x63, 0x7c, 0x77, 0x7b, 0xf2, 0x6b, 0x6f, 0xc5, 0x30, 0x01, 0x67, 0x2b, 0xfe, 0xd7, 0xab,
    0x76, 0xca, 0x82, 0xc9, 0x7d, 0xfa, 0x59, 0x47, 0xf0, 0xad, 0xd4, 0xa2, 0xaf, 0x9c, 0xa4,
    0x72, 0xc0, 0xb7, 0xfd, 0x93, 0x26, 0x36, 0x3f, 0xf7, 0xcc, 0x34, 0xa5, 0xe5, 0xf1, 0x71,
    0xd8, 0x31, 0x15, 0x04, 0xc7, 0x23, 0xc3, 0x18, 0x96, 0x05, 0x9a, 0x07, 0x12, 0x80, 0xe2,
    0xeb, 0x27, 0xb2, 0x75, 0x09, 0x83, 0x2c, 0x1a, 0x1b, 0x6e, 0x5a, 0xa0, 0x52, 0x3b, 0xd6,
    0xb3, 0x29, 0xe3, 0x2f, 0x84, 0x53, 0xd1, 0x00, 0xed, 0x20, 0xfc, 0xb1, 0x5b, 0x6a, 0xcb,
    0xbe, 0x39, 0x4a, 0x4c, 0x58, 0xcf, 0xd0, 0xef, 0xaa, 0xfb, 0x43, 0x4d, 0x33, 0x85, 0x45,
    0xf9, 0x02, 0x7f, 0x50, 0x3c, 0x9f, 0xa8, 0x51, 0xa3, 0x40, 0x8f, 0x92, 0x9d, 0x38, 0xf5,
    0xbc, 0xb6, 0xda, 0x21, 0x10, 0xff, 0xf3, 0xd2, 0xcd, 0x0c, 0x13, 0xec, 0x5f, 0x97, 0x44,
    0x17, 0xc4, 0xa7, 0x7e, 0x3d, 0x64, 0x5d, 0x19, 0x73, 0x60, 0x81, 0x4f, 0xdc, 0x22, 0x2a,
    0x90, 0x88, 0x46, 0xee, 0xb8, 0x14, 0xde, 0x5e, 0x0b, 0xdb, 0xe0, 0x32, 0x3a, 0x0a, 0x49,
    0x06, 0x24, 0x5c, 0xc2, 0xd3, 0xac, 0x62, 0x91, 0x95, 0xe4, 0x79, 0xe7, 0xc8, 0x37, 0x6d,
    0x8d, 0xd5, 0x4e, 0xa9, 0x6c, 0x56, 0xf4, 0xea, 0x65, 0x7a, 0xae, 0x08, 0xba, 0x78, 0x25,
    0x2e, 0x1c, 0xa6, 0xb4, 0xc6, 0xe8, 0xdd, 0x74, 0x1f, 0x4b, 0xbd, 0x8b, 0x8a, 0x70, 0x3e,
    0xb5, 0x66, 0x48, 0x03, 0xf6, 0x0e, 0x61, 0x35, 0x57, 0xb9, 0x86, 0xc1, 0x1d, 0x9e, 0xe1,
    0xf8, 0x98, 0x11, 0x69, 0xd9, 0x8e, 0x94, 0x9b, 0x1e, 0x87, 0xe9, 0xce, 0x55, 0x28, 0xdf,
    0x8c, 0xa1, 0x89, 0x0d, 0xbf, 0xe6, 0x42, 0x68, 0x41, 0x99, 0x2d, 0x0f, 0xb0, 0x54, 0xbb,
    0x16};

std::uint8_t TimesTwo(std::uint8_t value) {
  // Doubling in the AES field: when the top bit falls out, 0x1B is XORed in. 0x57 gives 0xAE, and
  // 0xAE gives 0x47.
  return static_cast<std::uint8_t>((value << 1) ^ ((value & 0x80) ? 0x1B : 0));
}

void AesEncryptBlock(std::uint8_t* state, const std::uint8_t* key) {
  TSecretBlock<16> roundKey;
  std::memcpy(roundKey.data(), key, 16);
  auto addRoundKey = [&] {
    for (int i = 0; i < 16; ++i) state[i] ^= roundKey.bytes[static_cast<std::size_t>(i)];
  };
  std::uint8_t rcon = 1;
  // Derives the next round key in place, so no full key schedule is stored. The last word is read
  // before anything changes, and the loop relies on k[i - 4] being already updated. rcon doubles
  // each time, passing from 0x80 to 0x1B for the ninth key.
  auto nextRoundKey = [&] {
    std::uint8_t* k = roundKey.data();
    const std::uint8_t t0 = static_cast<std::uint8_t>(kSBox[k[13]] ^ rcon);
    const std::uint8_t t1 = kSBox[k[14]], t2 = kSBox[k[15]], t3 = kSBox[k[12]];
    k[0] ^= t0;
    k[1] ^= t1;
    k[2] ^= t2;
    k[3] ^= t3;
    for (int i = 4; i < 16; ++i) k[i] ^= k[i - 4];
    rcon = TimesTwo(rcon);
  };
  // The cipher key itself is applied before the first round; the ten derived keys follow, one per
  // round.
  addRoundKey();
  for (int round = 1; round <= 10; ++round) {
    for (int i = 0; i < 16; ++i) state[i] = kSBox[state[i]];
    // Rows shifted left by their number; the state is column-major.
    std::uint8_t shifted[16];
    // A separate array is needed because sources would otherwise be overwritten before use. For
    // example, shifted[1] comes from state[5] and shifted[14] from state[6].
    for (int column = 0; column < 4; ++column) {
      for (int row = 0; row < 4; ++row) shifted[4 * column + row] = state[4 * ((column + row) % 4) + row];
    }
    std::memcpy(state, shifted, 16);
    // The last round has no column mixing, as the standard requires.
    if (round < 10) {
      for (int column = 0; column < 4; ++column) {
        std::uint8_t* c = state + 4 * column;
        // `all` and `first` hold values from before the column changes; the last line needs the
        // old c[0]. The first line works out to 2*c0 ^ 3*c1 ^ c2 ^ c3 in the field.
        const std::uint8_t all = static_cast<std::uint8_t>(c[0] ^ c[1] ^ c[2] ^ c[3]);
        const std::uint8_t first = c[0];
        c[0] ^= static_cast<std::uint8_t>(all ^ TimesTwo(static_cast<std::uint8_t>(c[0] ^ c[1])));
        c[1] ^= static_cast<std::uint8_t>(all ^ TimesTwo(static_cast<std::uint8_t>(c[1] ^ c[2])));
        c[2] ^= static_cast<std::uint8_t>(all ^ TimesTwo(static_cast<std::uint8_t>(c[2] ^ c[3])));
        c[3] ^= static_cast<std::uint8_t>(all ^ TimesTwo(static_cast<std::uint8_t>(c[3] ^ first)));
      }
    }
    nextRoundKey();
    addRoundKey();
  }
}

}  // namespace

void AESEncryptCBC(std::uint8_t* buffer, std::size_t blocks, const std::uint8_t* key) {
  // Blocks must be handled in ascending order, because each is XORed with its predecessor's
  // finished ciphertext. With 0 or 1 blocks nothing changes. Padding to whole blocks is left to
  // the caller.
  for (std::size_t block = 1; block < blocks; ++block) {
    std::uint8_t* current = buffer + 16 * block;
    const std::uint8_t* previous = current - 16;
    for (int i = 0; i < 16; ++i) current[i] ^= previous[i];
    AesEncryptBlock(current, key);
  }
}

}  // namespace qm
