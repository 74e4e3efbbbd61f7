// What line breaking needs of the language tools' hyphenation: the
// hyphenation data of a language and the hyphenation points of a word. The
// language tools install their manager; with none installed no word has
// hyphenation points.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace qm {

class TLangHyphData {
 public:
  virtual ~TLangHyphData() = default;
  virtual bool HasPatterns() const = 0;
  // Appends the word's hyphenation points: each k means that a hyphen may
  // follow the word's k-th character (0 < k < length).
  virtual void GetHyphenPoints(std::u16string_view word,
                               std::vector<std::int32_t>& points) const = 0;
};

class THyphManager {
 public:
  virtual ~THyphManager() = default;
  // The language's data, or none when the language has none.
  virtual const TLangHyphData* DataForLang(std::int32_t language) = 0;
};

// The installed manager, or none.
THyphManager* GetHyphManager();
// Installs a manager (none uninstalls); returns the one it replaces.
THyphManager* SetHyphManager(THyphManager* manager);

// French and Italian text treats apostrophes as part of words.
bool IsFrenchOrItalian(std::int32_t language);

}  // namespace qm
