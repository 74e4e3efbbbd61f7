/*
 * Hands out one static TTabManager, constructed on first call, even among threads.
 */
#include "core/SharedManagers.h"

namespace qm {

TTabManager& SharedTabManager() {
  static TTabManager manager;
  return manager;
}

}  // namespace qm
