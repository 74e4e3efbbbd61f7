// The encrypted-document framing: the cipher of the writer, the decipher of
// the reader with its whole-file password check, and their hooks.
#include "formats/EncryptedDocument.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/Files.h"
#include "core/TextLocalization.h"
#include "core/text/Unicode.h"
#include "core/UserInterface.h"
#include "document/Document.h"
#include "formats/OpeningContext.h"
#include "resources/UiTexts.h"

namespace qm {
namespace {

constexpr std::size_t kCheckBlockSize = 0x8000;

struct TPreviewPasswordCache {
  std::u16string fileName;
  TSecretBytes password;  // protected
};

TPreviewPasswordCache& PreviewCache() {
  static TPreviewPasswordCache cache;
  return cache;
}

// The cached password when it names the file; the cache is emptied either way
// for that file, so that it serves one opening.
bool TakePreviewPassword(const std::u16string& fileName, TSecretBytes& password) {
  if (!PreviewPasswordCachedFor(fileName)) return false;
  TPreviewPasswordCache& cache = PreviewCache();
  password = RevealPassword(cache.password);
  ForgetPreviewPassword();
  return !password.empty();
}

}  // namespace

void CachePreviewPassword(const std::u16string& fileName, const TSecretBytes& protectedPassword) {
  // The same file named another way (a link, "..") is the same file.
  PreviewCache().fileName = ShellCanonicalPath(fileName);
  PreviewCache().password = protectedPassword.Clone();
}

void ForgetPreviewPassword() {
  PreviewCache().fileName.clear();
  PreviewCache().password = TSecretBytes();
}

bool PreviewPasswordCachedFor(const std::u16string& fileName) {
  return !PreviewCache().fileName.empty() && PreviewCache().fileName == ShellCanonicalPath(fileName);
}

// ---- Writing --------------------------------------------------------------------------------

TDocumentCipher::TDocumentCipher(TSecretBytes password)
    : manager_(DocumentHashKey()), password_(std::move(password)) {}

std::array<std::uint8_t, TEncryptionManager::kHeaderSize> TDocumentCipher::BeginDocument(
    const TEncryptionProgress* progress) {
  std::array<std::uint8_t, TEncryptionManager::kHeaderSize> header{};
  // The password stays (wiped with the cipher): a save retried after a write
  // error begins the document again under the same password.
  manager_.BeginEncryption(header.data(), password_.bytes(), progress);
  return header;
}

void TDocumentCipher::Encipher(std::uint8_t* bytes, std::size_t count) {
  manager_.Encrypt(bytes, count);
}

std::unique_ptr<IDocumentCipher> MakeDocumentCipher(TDoc& document) {
  if (document.Password.empty()) return nullptr;
  return std::make_unique<TDocumentCipher>(RevealPassword(document.Password));
}

// ---- Reading --------------------------------------------------------------------------------

TDocumentDecipher::TDocumentDecipher() : manager_(DocumentHashKey()) {}

bool TDocumentDecipher::Proves(TDocOpeningContext& context, const std::uint8_t* header,
                               const TSecretBytes& password) {
  const std::int64_t size = context.sourceSize;
  const auto headerSize = static_cast<std::int64_t>(TEncryptionManager::kHeaderSize);
  const auto trailerSize = static_cast<std::int64_t>(kEncryptedTrailerSize);
  if (size < headerSize + trailerSize) return false;
  manager_.BeginDecryption(header, password.bytes());
  std::vector<std::uint8_t> block(kCheckBlockSize);
  const std::int64_t bodyEnd = size - trailerSize;
  for (std::int64_t at = headerSize; at < bodyEnd;) {
    const auto piece =
        static_cast<std::size_t>(std::min<std::int64_t>(bodyEnd - at, kCheckBlockSize));
    if (!context.ReadSourceAt(at, block.data(), piece)) return false;
    manager_.Decrypt(block.data(), piece);
    at += static_cast<std::int64_t>(piece);
  }
  const TEncryptionManager::THash expected = manager_.CheckValue();
  TEncryptionManager::THash trailer{};
  if (!context.ReadSourceAt(bodyEnd, trailer.data(), trailer.size())) return false;
  manager_.Decrypt(trailer.data(), trailer.size());
  WipeMemory(block.data(), block.size());
  return trailer == expected;
}

bool TDocumentDecipher::Begin(TDocOpeningContext& context, const std::uint8_t* header) {
  // A previewed file's password first; one that no longer fits is dropped
  // without a question and the user is asked.
  if (TSecretBytes cached; TakePreviewPassword(context.options.fileName, cached) &&
                           Proves(context, header, cached)) {
    context.document.Password = ProtectPassword(cached.bytes());
    manager_.BeginDecryption(header, cached.bytes());
    return true;
  }
  for (int attempt = 0;; ++attempt) {
    TSecretBytes password;
    if (!UserInterface().PromptPassword(context.options.fileName, attempt, password)) return false;
    if (Proves(context, header, password)) {
      context.document.Password = ProtectPassword(password.bytes());
      // The reader deciphers the body from its first byte again.
      manager_.BeginDecryption(header, password.bytes());
      return true;
    }
    const TMsgResult answer = UserInterface().MessageBox(
        UiText(kTxtIncorrectPasswordTryOpeningEncrypted), TMsgKind::kWarning, kBtnYes | kBtnNo);
    if (answer != kResultYes) return false;
  }
}

void TDocumentDecipher::Decipher(std::uint8_t* bytes, std::size_t count) {
  manager_.Decrypt(bytes, count);
}

// ---- Hooks ----------------------------------------------------------------------------------

void InstallDocumentEncryption(TFormatServices& services) {
  services.makeCipher = [](TDoc& document) { return MakeDocumentCipher(document); };
  services.makeDecipher = []() -> std::unique_ptr<IDocumentDecipher> {
    return std::make_unique<TDocumentDecipher>();
  };
}

TSecretBytes Latin1Password(std::string_view utf8) {
  TSecretBytes bytes(utf8.size());
  std::size_t length = 0;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto lead = static_cast<std::uint8_t>(utf8[i]);
    if (lead < 0x80) {
      bytes.data()[length++] = lead;
      continue;
    }
    // Latin-1 beyond ASCII is two bytes: C2 or C3 and a continuation byte.
    if ((lead != 0xC2 && lead != 0xC3) || i + 1 >= utf8.size()) return {};
    const auto next = static_cast<std::uint8_t>(utf8[++i]);
    if ((next & 0xC0) != 0x80) return {};
    bytes.data()[length++] = static_cast<std::uint8_t>((lead & 0x03) << 6 | (next & 0x3F));
  }
  return TSecretBytes(bytes.data(), length);
}

}  // namespace qm
