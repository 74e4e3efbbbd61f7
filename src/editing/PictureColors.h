// Reducing the colours of the selected pictures: each picture with more
// colours than asked for is quantized, dithered, and kept as a palette PNG.
#pragma once

#include <cstdint>

#include "document/Document.h"

namespace qm {

// Command 56: pictures with more than 2^(bits + 1) colours get that many.
// Returns the number of pictures changed.
std::int32_t FormatPictures(TDoc& document, int bits);

void InstallPictureColorsWorker();

}  // namespace qm
