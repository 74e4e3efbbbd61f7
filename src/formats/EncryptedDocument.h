// The framing of encrypted documents (".cod"): a 42-byte plain header with
// two fresh body keys enciphered under the password's key, the RTF document
// (compact mode) enciphered with the body keys, and a 16-byte check value
// enciphered like the body. The cipher that the writer enciphers through,
// the decipher that proves a password against the whole file before the
// reader sees a byte, and the hooks that install both.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/Encrypt.h"
#include "formats/FormatServices.h"
#include "formats/OutputBuffer.h"

namespace qm {

class TDoc;

inline constexpr std::size_t kEncryptedTrailerSize = TEncryptionManager::kHashSize;

// Enciphers one encrypted document on its way to the file.
// The password is wiped when the cipher goes.
class TDocumentCipher final : public IDocumentCipher {
 public:
  explicit TDocumentCipher(TSecretBytes password);

  // The 42-byte header with fresh body keys (from the system's random
  // source); installs the body keys. Each call begins a new document.
  std::array<std::uint8_t, TEncryptionManager::kHeaderSize> BeginDocument(
      const TEncryptionProgress* progress);
  void Encipher(std::uint8_t* bytes, std::size_t count) override;
  // The check value of every byte enciphered so far (plain), which the
  // writer appends and which is enciphered like the rest.
  TEncryptionManager::THash CheckValue() { return manager_.CheckValue(); }

 private:
  TEncryptionManager manager_;
  TSecretBytes password_;
};

// Deciphers one encrypted document while it is read. Begin asks the
// user-interface service for the password and proves it against the whole file (the check value at
// its end), asking again after "Incorrect password. Would you like to try opening this encrypted
// document with another password?" until it fits or the user gives up; the password that fits is
// kept with the document (protected).
class TDocumentDecipher final : public IDocumentDecipher {
 public:
  TDocumentDecipher();

  bool Begin(TDocOpeningContext& context, const std::uint8_t* header) override;
  void Decipher(std::uint8_t* bytes, std::size_t count) override;

 private:
  bool Proves(TDocOpeningContext& context, const std::uint8_t* header,
              const TSecretBytes& password);

  TEncryptionManager manager_;
};

// The cipher for writing the document as an encrypted document: nullptr when
// the document has no password.
std::unique_ptr<IDocumentCipher> MakeDocumentCipher(TDoc& document);

// The password of the encrypted document a file dialog previewed last, so
// that opening that file right after the preview does not ask again. It is
// kept protected, serves one opening of that very file (a password that no
// longer fits is dropped and the user asked), and the dialog forgets it when
// it closes on anything but that file's opening.
void CachePreviewPassword(const std::u16string& fileName, const TSecretBytes& protectedPassword);
void ForgetPreviewPassword();
bool PreviewPasswordCachedFor(const std::u16string& fileName);

// Fills the services' makeCipher and makeDecipher hooks.
void InstallDocumentEncryption(TFormatServices& services);

// A Latin-1 password from UTF-8 text (the program's passwords are 8-bit);
// empty when a character lies beyond Latin-1.
TSecretBytes Latin1Password(std::string_view utf8);

}  // namespace qm
