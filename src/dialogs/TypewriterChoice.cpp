/*
 * Keeps a combo box of numbered typewriter entries in step with the sound scheme: the entries are
 * rebuilt only when their count is off, while the selection is set from the stored setting on each
 * call.
 */
#include "dialogs/TypewriterChoice.h"

#include <QComboBox>

#include <algorithm>

#include "core/Sounds.h"
#include "core/TextLocalization.h"
#include "resources/UiTexts.h"

namespace qm {

namespace {

// A scheme without sets still offers one entry: the first set plays.
int TypewriterChoiceCount(TSoundManager* manager) {
  TSoundScheme* scheme = manager ? manager->Scheme() : nullptr;
  if (!scheme || !scheme->Loaded()) return 1;
  return std::max(scheme->TypewriterSets(), 1);
}

}  // namespace

void FillTypewriterCombo(QComboBox& combo) {
  TSoundManager* manager = SoundManager();
  const int count = TypewriterChoiceCount(manager);
  if (combo.count() != count) {
    combo.clear();
    for (int set = 1; set <= count; ++set)
      combo.addItem(QString::fromStdString(FormatUiText(kTxtTypewriterN, set)));
  }
  const int stored = manager ? manager->Settings().typewriterSet : 0;
  // Sets count from 1 and entries from 0: with 5 entries a stored 3 selects index 2, a stored 7
  // the last one, and 0 gives -1, no selection.
  combo.setCurrentIndex(std::min(combo.count(), stored) - 1);
}

}  // namespace qm
