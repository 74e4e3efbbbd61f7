// Tests of the document cipher (chained states, check block, password keys,
// the header's fresh body keys, the hash key from the settings), the memory
// that holds secrets, and the PDF writer's MD5, RC4 and AES-128 against
// their published test vectors.
#include "core/Encrypt.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/settings/Settings.h"

namespace qm {
namespace {

using THeader = std::array<std::uint8_t, TEncryptionManager::kHeaderSize>;

// The span is a view without a copy, so the text must outlive it. Literals, and views of them, do.
std::span<const std::uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Gives 3, 10, 17 and so on, modulo 256. The same size gives the same bytes each time, so a test
// can build a second copy of its body instead of keeping one.
std::vector<std::uint8_t> Plain(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
  return bytes;
}

// Writes the high half of a byte first and in lower case, so 0xd4 becomes "d4"; the expected
// digests have to be written the same way.
std::string Hex(const std::uint8_t* bytes, std::size_t size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (std::size_t i = 0; i < size; ++i) {
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 15];
  }
  return text;
}

// Reads two digits per byte, the reverse of Hex. The bound i + 1 < size leaves out an odd last
// digit instead of reading past the end.
std::vector<std::uint8_t> FromHex(std::string_view hex) {
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes.push_back(
        static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  return bytes;
}

class EncryptTest : public ::testing::Test {
 protected:
  // A manager with the body keys of `header` installed, as its reader would.
  static void Install(TEncryptionManager& manager, const THeader& header,
                      std::string_view password) {
    manager.BeginDecryption(header.data(), Bytes(password));
  }

  // BeginEncryption of this manager fills header_, and a reader then takes its body keys from
  // there. A test therefore has to begin encryption before it calls Install with header_; until
  // then the header is zeros.
  TEncryptionManager writer_{BuiltinDocumentHashKey()};
  THeader header_{};
};

TEST_F(EncryptTest, BodyEnciphersAndDeciphersInPiecesOfAnySizeWithTheSameCheckBlock) {
  writer_.BeginEncryption(header_.data(), Bytes("s3cret"));
  const std::vector<std::uint8_t> plain = Plain(1000);
  std::vector<std::uint8_t> whole = plain;
  writer_.Encrypt(whole.data(), whole.size());
  EXPECT_NE(whole, plain);

  // This manager gets its keys through BeginDecryption and still enciphers: both directions start
  // from the same state. The cut at 333 is an odd offset (20 * 16 + 13), so the state must carry
  // over between calls at a place that is no multiple of 16.
  TEncryptionManager pieces(BuiltinDocumentHashKey());
  Install(pieces, header_, "s3cret");
  std::vector<std::uint8_t> split = plain;
  pieces.Encrypt(split.data(), 333);
  pieces.Encrypt(split.data() + 333, split.size() - 333);
  EXPECT_EQ(split, whole);
  EXPECT_EQ(pieces.CheckBlock(), writer_.CheckBlock());

  TEncryptionManager reader(BuiltinDocumentHashKey());
  Install(reader, header_, "s3cret");
  std::vector<std::uint8_t> back = whole;
  // 1000 bytes make 58 steps of 17 and a last one of 14; the minimum keeps that last call inside
  // the buffer.
  for (std::size_t at = 0; at < back.size(); at += 17)
    reader.Decrypt(back.data() + at, std::min<std::size_t>(17, back.size() - at));
  EXPECT_EQ(back, plain);
  // Writer and reader have passed the same 1000 bytes, one in a single call and the other in 59,
  // so their check states must agree. That agreement is what lets a reader verify a body.
  EXPECT_EQ(reader.CheckBlock(), writer_.CheckBlock());
  EXPECT_EQ(reader.CheckValue(), writer_.CheckValue());
}

TEST_F(EncryptTest, WrongPasswordGivesGarbageAndAFailingCheckNotAnError) {
  writer_.BeginEncryption(header_.data(), Bytes("right"));
  const std::vector<std::uint8_t> plain = Plain(200);
  std::vector<std::uint8_t> body = plain;
  writer_.Encrypt(body.data(), body.size());
  // The check value is taken after the body and before the trailer is enciphered, because the
  // trailer runs through the same stream and moves the state on.
  TEncryptionManager::THash trailer = writer_.CheckValue();
  writer_.Encrypt(trailer.data(), trailer.size());

  TEncryptionManager reader(BuiltinDocumentHashKey());
  Install(reader, header_, "wrong");
  reader.Decrypt(body.data(), body.size());
  EXPECT_NE(body, plain);
  // Mirrors the writer's order: the reader's own value is fixed after the body, before the trailer
  // is deciphered. Swapping these two lines would compare against a later state. A wrong password
  // shows only in this comparison; no call reports it.
  const TEncryptionManager::THash expected = reader.CheckValue();
  reader.Decrypt(trailer.data(), trailer.size());
  EXPECT_NE(trailer, expected);
}

TEST_F(EncryptTest, HeaderCarriesTheSignatureAndFreshBodyKeysEverySave) {
  THeader second{};
  writer_.BeginEncryption(header_.data(), Bytes("same"));
  // Hash key and password equal those of writer_, so a difference between the two headers can come
  // only from what BeginEncryption makes afresh.
  TEncryptionManager other(BuiltinDocumentHashKey());
  other.BeginEncryption(second.data(), Bytes("same"));
  // The view is given its length of ten because the header holds raw bytes and no terminator after
  // the signature.
  EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(header_.data()), 10), "845S Cnbxe");
  EXPECT_NE(header_, second);

  // The same plain body under the same password enciphers differently.
  std::vector<std::uint8_t> a = Plain(64), b = Plain(64);
  writer_.Encrypt(a.data(), a.size());
  other.Encrypt(b.data(), b.size());
  EXPECT_NE(a, b);
}

TEST_F(EncryptTest, HashDependsOnlyOnTheBytesAndTheHashKey) {
  const std::string_view text = "the same bytes";
  // Taken before body keys are installed: Hash needs no more than the key given to the
  // constructor. The same call is repeated later, in the middle of a stream, and must give the
  // same value.
  const TEncryptionManager::THash before = writer_.Hash(Bytes(text).data(), text.size());
  writer_.BeginEncryption(header_.data(), Bytes("keys installed"));
  std::vector<std::uint8_t> body = Plain(50);
  // Only half of the body goes through here, so that the next Hash call falls between two pieces
  // of one stream. The twin below enciphers the same halves without hashing in between.
  writer_.Encrypt(body.data(), 25);
  EXPECT_EQ(writer_.Hash(Bytes(text).data(), text.size()), before);
  // The hash leaves key A's state as it was: the stream goes on unchanged.
  TEncryptionManager twin(BuiltinDocumentHashKey());
  Install(twin, header_, "keys installed");
  std::vector<std::uint8_t> copy = Plain(50);
  twin.Encrypt(copy.data(), 25);
  writer_.Encrypt(body.data() + 25, 25);
  twin.Encrypt(copy.data() + 25, 25);
  EXPECT_EQ(body, copy);

  TEncryptionManager::THash otherKey = BuiltinDocumentHashKey();
  // One flipped bit in the key is enough to demand another hash.
  otherKey[0] ^= 1;
  TEncryptionManager other(otherKey);
  EXPECT_NE(other.Hash(Bytes(text).data(), text.size()), before);
}

TEST_F(EncryptTest, HashKeyComesFromTheSettingsWhenOneIsStored) {
  // Relies on no key being stored when the test starts, which is why the test clears the settings
  // again at its end.
  EXPECT_EQ(DocumentHashKey(), BuiltinDocumentHashKey());
  // 32 digits for the 16 bytes of the key. They differ from byte to byte, so a swapped order would
  // show in the comparison.
  const std::string key = "00112233445566778899aabbccddeeff";
  SetCurrentSettings(TIniFile::FromBytes("[Encryption]\nDocumentHashKey=" + key + "\n"));
  const TEncryptionManager::THash stored = DocumentHashKey();
  EXPECT_EQ(Hex(stored.data(), stored.size()), key);
  // A value of the wrong length is not half a key: the built-in one stands.
  SetCurrentSettings(TIniFile::FromBytes("[Encryption]\nDocumentHashKey=0011\n"));
  EXPECT_EQ(DocumentHashKey(), BuiltinDocumentHashKey());
  // The current settings belong to the whole process; left in place they would reach later tests.
  // The checks above are EXPECT, which go on after a failure, so this line is still reached.
  SetCurrentSettings(nullptr);
}

TEST_F(EncryptTest, PasswordsAreKeptEncipheredAndComeBackWhole) {
  // The escape \xe9 is a single byte outside ASCII, so the password is nine bytes long and not
  // valid UTF-8. It must be kept as bytes, without a text conversion; the enciphered form has the
  // same length.
  const TSecretBytes kept = ProtectPassword(Bytes("pa\xe9ssword"));
  ASSERT_EQ(kept.size(), 9u);
  EXPECT_NE(std::string_view(reinterpret_cast<const char*>(kept.data()), kept.size()),
            "pa\xe9ssword");
  const TSecretBytes plain = RevealPassword(kept);
  EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(plain.data()), plain.size()),
            "pa\xe9ssword");
}

// ---- The PDF writer's primitives ---------------------------------------------------------------

TEST(CipherPrimitivesTest, Md5MatchesTheRfcTestSuite) {
  // The lengths are 0, 3, 14, 62 and 80 bytes. MD5 adds at least nine bytes of padding and works
  // in blocks of 64, so 62 bytes already need a second block for the padding, and 80 fill one
  // block and run into the next.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& [input, digest] : cases) {
    std::uint8_t out[16];
    MD5Digest(Bytes(input).data(), input.size(), out);
    EXPECT_EQ(Hex(out, 16), digest) << '"' << input << '"';
  }
}

TEST(CipherPrimitivesTest, Rc4MatchesKnownStreamsAndRestartsFromTheScheduleEveryCall) {
  const std::array<std::array<std::string_view, 3>, 3> cases = {{
      {"Key", "Plaintext", "bbf316e8d940af0ad3"},
      {"Wiki", "pedia", "1021bf0420"},
      {"Secret", "Attack at dawn", "4543cb48deea40ac797757fb1333"},
  }};
  for (const auto& [key, plain, cipher] : cases) {
    // The schedule is const, so Crypt cannot use it up. RC4 combines data with its key stream by
    // XOR, so a second call with the same stream gives the plain text back; a state carried over
    // from the first call would not.
    const TRc4Key schedule(Bytes(key).data(), key.size());
    std::vector<std::uint8_t> buffer(plain.begin(), plain.end());
    schedule.Crypt(buffer.data(), buffer.size());
    EXPECT_EQ(Hex(buffer.data(), buffer.size()), cipher) << key;
    schedule.Crypt(buffer.data(), buffer.size());
    EXPECT_EQ(std::string(buffer.begin(), buffer.end()), plain) << key;
  }
}

TEST(CipherPrimitivesTest, AesCbcMatchesFips197AndChainsBlocks) {
  // A zero vector makes the first block the cipher of the plain block alone.
  const std::array<std::array<std::string_view, 3>, 2> cases = {{
      {"000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff",
       "69c4e0d86a7b0430d8cdb78070b4c55a"},
      {"2b7e151628aed2a6abf7158809cf4f3c", "3243f6a8885a308d313198a2e0370734",
       "3925841d02dc09fbdc118597196a0b32"},
  }};
  for (const auto& [key, plain, cipher] : cases) {
    std::vector<std::uint8_t> buffer(16, 0);
    const std::vector<std::uint8_t> block = FromHex(plain);
    buffer.insert(buffer.end(), block.begin(), block.end());
    // The count of 2 includes the vector: block 0 holds it, block 1 holds the plain text and is
    // enciphered in place. A buffer therefore needs 16 bytes more than its text.
    AESEncryptCBC(buffer.data(), 2, FromHex(key).data());
    EXPECT_EQ(Hex(buffer.data(), 16), std::string(32, '0'));  // the vector stays
    EXPECT_EQ(Hex(buffer.data() + 16, 16), cipher);
  }
  // NIST SP 800-38A, CBC-AES128, the first two blocks.
  std::vector<std::uint8_t> buffer = FromHex(
      "000102030405060708090a0b0c0d0e0f6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af"
      "8e51");
  // Three blocks again mean the vector and two of text. The second cipher block depends on the
  // first, so it matches only if the chaining works.
  AESEncryptCBC(buffer.data(), 3, FromHex("2b7e151628aed2a6abf7158809cf4f3c").data());
  EXPECT_EQ(Hex(buffer.data() + 16, 32),
            "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2");
}

}  // namespace
}  // namespace qm
