#include "language/SpellcheckerDownload.h"

#include <stdexcept>

namespace qm {

bool DownloadSpellchecker(bool /*automatic*/) {
  throw std::logic_error("spellchecker downloads are not built yet");
}

}  // namespace qm
