// The Hunspell engine over the system's libhunspell.
#include "language/SpellEngine.h"

#include <hunspell.h>
#include <unicode/ucnv.h>

#include <optional>

#include "core/Files.h"
#include "core/text/Unicode.h"

namespace qm {
// Not in the anonymous namespace: the engine's state, a member of a class
// with linkage, holds a converter.
namespace spell_engine {

// Opens a Hunspell dictionary pair and answers spelling and suggestion queries for UTF-16 words.
// Open chooses the converter once, from the encoding the dictionary reports; from then on a word
// passes through ToEngine on its way in and a suggestion through FromEngine on its way out. A null
// converter means UTF-8, so a converter that could not be opened must stop Open rather than be
// stored.
struct TConverterCloser {
  void operator()(UConverter* converter) const { ucnv_close(converter); }
};

}  // namespace spell_engine

namespace {

using TConverter = std::unique_ptr<UConverter, spell_engine::TConverterCloser>;

// Hunspell names encodings "ISO8859-1", "microsoft-cp1251", "KOI8-R"; ICU
// knows most of them as they are and the ISO ones with a hyphen.
TConverter OpenConverter(std::string name) {
  UErrorCode status = U_ZERO_ERROR;
  TConverter converter(ucnv_open(name.c_str(), &status));
  // "ISO8859-1" is retried as "ISO-8859-1": substr(3) drops "ISO" and keeps "8859-1". The status
  // is reset first because ICU calls do nothing when they are handed a failure.
  if (U_FAILURE(status) && name.rfind("ISO8859", 0) == 0) {
    name = "ISO-" + name.substr(3);
    status = U_ZERO_ERROR;
    converter.reset(ucnv_open(name.c_str(), &status));
  }
  if (U_FAILURE(status)) return nullptr;
  // A character the encoding lacks must fail, never become "?".
  ucnv_setFromUCallBack(converter.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr,
                        &status);
  // In the other direction a byte that cannot be decoded becomes a substitution character, so one
  // bad byte does not cost the whole suggestion. If the call above failed, this one does nothing
  // and the check below catches both.
  ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_SUBSTITUTE, nullptr, nullptr, nullptr,
                      &status);
  return U_SUCCESS(status) ? std::move(converter) : nullptr;
}

}  // namespace

struct TSpellEngine::TImpl {
  Hunhandle* handle = nullptr;
  TConverter converter;  // none for UTF-8

  ~TImpl() {
    // Also runs when Open gives up after the handle was created.
    if (handle) Hunspell_destroy(handle);
  }

  std::optional<std::string> ToEngine(std::u16string_view word) const {
    if (!converter) return Utf16ToUtf8(word);
    // Four bytes for each UTF-16 unit and four spare, so a word of 5 units gets 24. Running out of
    // room would be a failure status too and end as nullopt.
    std::string bytes(word.size() * 4 + 4, '\0');
    UErrorCode status = U_ZERO_ERROR;
    const std::int32_t length =
        ucnv_fromUChars(converter.get(), bytes.data(), static_cast<std::int32_t>(bytes.size()),
                        reinterpret_cast<const UChar*>(word.data()),
                        static_cast<std::int32_t>(word.size()), &status);
    if (U_FAILURE(status)) return std::nullopt;
    bytes.resize(static_cast<std::size_t>(length));
    return bytes;
  }

  std::u16string FromEngine(std::string_view bytes) const {
    if (!converter) return Utf8ToUtf16(bytes);
    std::u16string text(bytes.size() * 2 + 2, u'\0');
    UErrorCode status = U_ZERO_ERROR;
    const std::int32_t length =
        ucnv_toUChars(converter.get(), reinterpret_cast<UChar*>(text.data()),
                      static_cast<std::int32_t>(text.size()), bytes.data(),
                      static_cast<std::int32_t>(bytes.size()), &status);
    // A failed conversion yields an empty string, not a half-filled buffer.
    text.resize(U_SUCCESS(status) ? static_cast<std::size_t>(length) : 0);
    return text;
  }
};

TSpellEngine::TSpellEngine(std::unique_ptr<TImpl> impl) : impl_(std::move(impl)) {}
// Defined here because unique_ptr needs the complete TImpl to delete it.
TSpellEngine::~TSpellEngine() = default;

std::unique_ptr<TSpellEngine> TSpellEngine::Open(const std::u16string& dictionaryPath) {
  const std::size_t dot = dictionaryPath.rfind(u'.');
  const std::size_t slash = dictionaryPath.rfind(u'/');
  // Only a dot after the last "/" starts an extension: "/d/en.dic" gives "/d/en.aff", while
  // "/d.x/en" keeps its name and gives "/d.x/en.aff".
  const std::u16string stem =
      dot != std::u16string::npos && (slash == std::u16string::npos || dot > slash)
          ? dictionaryPath.substr(0, dot)
          : dictionaryPath;
  const std::u16string affixPath = stem + u".aff";
  // libhunspell reports unreadable files only on its standard error and
  // hands out a handle regardless.
  if (FileSizeByName(dictionaryPath) <= 0 || FileSizeByName(affixPath) <= 0) return nullptr;
  auto impl = std::make_unique<TImpl>();
  impl->handle =
      Hunspell_create(Utf16ToUtf8(affixPath).c_str(), Utf16ToUtf8(dictionaryPath).c_str());
  if (!impl->handle) return nullptr;
  const char* encoding = Hunspell_get_dic_encoding(impl->handle);
  const std::string name = encoding ? encoding : "ISO8859-1";
  if (name != "UTF-8" && name != "utf-8") {
    impl->converter = OpenConverter(name);
    // Going on with a null converter would send UTF-8 bytes to a dictionary in another encoding.
    if (!impl->converter) return nullptr;
  }
  return std::unique_ptr<TSpellEngine>(new TSpellEngine(std::move(impl)));
}

bool TSpellEngine::Spell(std::u16string_view word) const {
  const std::optional<std::string> bytes = impl_->ToEngine(word);
  return bytes && Hunspell_spell(impl_->handle, bytes->c_str()) != 0;
}

void TSpellEngine::Suggest(std::u16string_view word,
                           std::vector<std::u16string>& suggestions) const {
  const std::optional<std::string> bytes = impl_->ToEngine(word);
  if (!bytes) return;
  char** list = nullptr;
  const int count = Hunspell_suggest(impl_->handle, &list, bytes->c_str());
  for (int i = 0; i < count; ++i) suggestions.push_back(impl_->FromEngine(list[i]));
  // Hunspell allocated the list, so Hunspell frees it; the strings were copied by FromEngine
  // before.
  Hunspell_free_list(impl_->handle, &list, count);
}

}  // namespace qm
