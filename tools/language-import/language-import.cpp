// Converts a hyphenation pattern file (hyph_*.dic) into a ".hyph" file or a
// thesaurus data file (th_*_v2.dat) into a ".thes" file:
//   language_import hyph|thes <input> <output>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "language/LanguageDataImport.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: language_import hyph|thes <input> <output>\n";
    return 2;
  }
  const std::string_view kind = argv[1];
  std::ifstream input(argv[2], std::ios::binary);
  if (!input) {
    std::cerr << "cannot read " << argv[2] << "\n";
    return 1;
  }
  const std::string bytes{std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>()};
  std::optional<std::string> converted;
  if (kind == "hyph") {
    converted = qm::HyphFromPatternFile(bytes);
  } else if (kind == "thes") {
    converted = qm::ThesFromThesaurusData(bytes);
  } else {
    std::cerr << "unknown kind " << kind << "\n";
    return 2;
  }
  if (!converted) {
    std::cerr << argv[2] << ": unsupported character set\n";
    return 1;
  }
  std::ofstream output(argv[3], std::ios::binary | std::ios::trunc);
  output << *converted;
  if (!output.flush()) {
    std::cerr << "cannot write " << argv[3] << "\n";
    return 1;
  }
  return 0;
}
