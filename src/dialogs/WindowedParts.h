// What the windowed program installs once its services are in: the Format
// Palette and its panel, the clip library's panel and name popup, the
// dialogs and the Bookmarks panel.
#pragma once

namespace qm {

void InstallWindowedParts();

}  // namespace qm
