// The object commands of pictures, horizontal lines and drop caps: their
// format dialogs, selecting, copying and deleting them, the wrap and
// position of pictures, their stacking order and colour depth.
#pragma once

#include <cstdint>

namespace qm {

class TDoc;

// Runs one of these commands on the target; false when the number is not one
// of them.
bool ExecutePictureCommand(TDoc& target, std::int32_t command);

// The width a new horizontal line may take: the widest text width of the
// sections that hold the selected ranges' starts (the caret's without one).
std::int32_t HorizontalLineWidth(TDoc& doc);

// The drop cap dialog on the remembered settings, then a drop cap on the
// caret's or the selected paragraphs.
void InsertDropCap(TDoc& doc);

}  // namespace qm
