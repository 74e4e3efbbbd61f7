// Border and shading groups: the run of neighbouring paragraphs that one
// paragraph border (or one background) encloses together. A group stays
// within the paragraph's cell, section, header or footer, or note story.
#pragma once

#include <cstdint>
#include <utility>

namespace qm {

class TDoc;

// The first and last paragraph of the paragraph's border group: its
// neighbours with the same border set and the same indents.
std::pair<std::int32_t, std::int32_t> BorderGroupOfPar(TDoc& document, std::int32_t paragraph);
// The same for a shaded paragraph; every paragraph of the group is shaded.
std::pair<std::int32_t, std::int32_t> ShadingGroupOfPar(TDoc& document, std::int32_t paragraph);

}  // namespace qm
