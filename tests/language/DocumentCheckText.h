// The generated English document of the document-check tests and
// benchmark: American words with every twentieth replaced by a common
// misspelling, twelve to a paragraph, each paragraph ending with a period;
// the same text every run. Its paragraphs carry US English.
#pragma once

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/text/Unicode.h"
#include "document/ContentStream.h"
#include "document/Document.h"
#include "document/Paragraph.h"
#include "language/SpellTestSupport.h"

namespace qm::testing {

inline std::vector<std::u16string> GeneratedCheckParagraphs(std::size_t words) {
  std::vector<std::string> american;
  for (const std::string& word : ReadLines(kAmericanWords)) {
    if (std::all_of(word.begin(), word.end(),
                    [](char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }))
      american.push_back(word);
  }
  const auto pairs = CodespellPairs();
  std::vector<std::u16string> paragraphs;
  if (american.empty() || pairs.empty()) return paragraphs;
  std::u16string paragraph;
  for (std::size_t i = 0; i < words; ++i) {
    const std::string& word = i % 20 == 19 ? pairs[(i * 7919) % pairs.size()].first
                                           : american[(i * 104729) % american.size()];
    if (!paragraph.empty()) paragraph += u' ';
    paragraph += Utf8ToUtf16(word);
    if (i % 12 == 11) {
      paragraphs.push_back(paragraph + u'.');
      paragraph.clear();
    }
  }
  if (!paragraph.empty()) paragraphs.push_back(paragraph + u'.');
  return paragraphs;
}

// Appends the paragraphs to the document (its first, empty one used first)
// and writes their text, a line each, for the hunspell program.
inline void WriteCheckDocument(TDoc& document, const std::vector<std::u16string>& paragraphs,
                               const std::filesystem::path& textFile) {
  std::ofstream out(textFile);
  bool first = document.ParCount() == 1 && document.Par(0).length <= 1;
  for (const std::u16string& text : paragraphs) {
    TPar& par = first ? document.Par(0) : document.AppendPar();
    if (first) par.content.clear();
    first = false;
    par.AppendTag(kCharLanguage, 1033);
    par.AppendText(text);
    par.AppendTag(kTagSpecialChar, kSpecialParMark);
    out << Utf16ToUtf8(text) << '\n';
  }
}

}  // namespace qm::testing
