// The two-sided settings the user gave for each printer, kept in the
// settings as pairs of lines joined by "||": the printer's name, then its
// three digits (duplex, binding, output code). The last printer set up
// comes first.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "output/print/PrintChoice.h"

namespace qm {

class TPrinterDuplexList {
 public:
  // Reads the stored text; a code that does not read as three digits in
  // range counts as "000".
  static TPrinterDuplexList FromSetting(std::string_view stored);
  std::string ToSetting() const;

  // The printer's settings; none when the user never gave them. Names
  // compare exactly, as the system spells them.
  std::optional<TDuplexCode> Find(std::string_view printer) const;
  // Keeps the printer's settings first, in place of any before.
  void Set(std::string_view printer, TDuplexCode code);

 private:
  std::vector<std::pair<std::string, TDuplexCode>> entries_;
};

// "DBO" of a code, and back ("000" for anything else).
std::string DuplexDigits(TDuplexCode code);
TDuplexCode DuplexCodeFromDigits(std::string_view digits);

}  // namespace qm
